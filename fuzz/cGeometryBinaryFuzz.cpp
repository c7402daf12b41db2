// Any bytes given to the geometry objects' binary reader read or fail
// cleanly; the first byte picks the class (even: the expansion with its user
// object file, odd: the joint geometry) and the attach mode. What was read
// is used: updated on a model without joints, its world shapes read and set,
// its centre moved, activated, copied and written back, and a rewrite reads
// again.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/collision/cGeometryJoint.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"

namespace {

void checkAt(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "cGeometryBinaryFuzz: the check at line %d failed\n", line);
  std::abort();
}
#define check(ok) checkAt((ok), __LINE__)

std::vector<u8> write(nCollision::cGeometry& g) {
  KxMemoryStream out;
  {
    KxStreamWriter w(&out);
    g.writeBinary(&w, &out);
  }
  const auto* p = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(p, p + out.getPosition());
}

bool read(nCollision::cGeometry& g, std::vector<u8>& bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  KxStreamReader r(&in);
  return g.readBinary(&r, &in);
}

void use(nCollision::cGeometryJoint& g, uModel* model, u8 mode) {
  g.mAttachMode = mode;
  g.mJointNo[0] = mode;
  g.mJointNo[1] = 0xFFFFFFFF;
  g.setAttachModel(model);
  for (int i = 0; i < 3; ++i) g.update();
  g.setWorldSphere(g.getWorldSphere());
  g.setWorldCapsule(g.getWorldCapsule());
  g.setWorldOBB(g.getWorldOBB());
  g.setWorldCylinder(g.getWorldCylinder());
  g.setWorldSweptSphere(g.getWorldSweptSphere());
  g.setWorldCenter(KxVector3(1, 2, 3));
  g.resetSweep();
  g.setActive(false);
  g.setActive(true);
  nCollision::cGeometryJoint copy;
  copy.copyFrom(&g, true, true);
  copy.update();
  if (g.getGeometry()) check(g.getAttachGeometry() && g.getAttachGeometry()->getDTI() == g.getGeometry()->getDTI());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size < 1) return 0;
  const u8 pick = data[0];
  std::vector<u8> bytes(data + 1, data + size);
  if (pick & 1) {
    static uModel* model = [] {
      auto* m = new uModel;  // no joints: the joint matrices are the model's or the identity
      m->mPos = KxVector3(4, 5, 6);
      m->mScale = KxVector3(2, 0, 1);
      return m;
    }();
    nCollision::cGeometryJoint g;
    const bool ok = read(g, bytes);
    if (g.getGeometry()) check(g.getGeometry()->getDTI()->isKindOf(&KxGeometry::DTI));
    use(g, model, u8(pick >> 1) % 7);
    if (ok) {
      std::vector<u8> again = write(g);
      nCollision::cGeometryJoint back;
      check(read(back, again));
    }
  } else {
    nCollision::cGeometryExpansion g;
    const bool ok = read(g, bytes);
    if (g.getGeometry()) check(g.getGeometry()->getDTI()->isKindOf(&KxGeometry::DTI));
    g.update();
    nCollision::cGeometryExpansion copy;
    copy.copy(&g);
    if (ok) {
      std::vector<u8> again = write(g);
      nCollision::cGeometryExpansion back;
      read(back, again);
    }
  }
  return 0;
}
