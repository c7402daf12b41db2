// Any bytes given to the node object's binary reader read or fail cleanly,
// leaving no half-read element. What was read is used: updated, tested
// against a fixed node with every test kind (the counts must agree with the
// hits the callback saw), clustered in a node group, copied (the copy is
// deleted first, so a shared user object must survive it), written back,
// and a rewrite reads again.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/collision/cCollisionNodeGroup.h"
#include "engine/collision/cCollisionNodeObject.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"

namespace {

void checkAt(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "nCollisionNodeFuzz: the check at line %d failed\n", line);
  std::abort();
}
#define check(ok) checkAt((ok), __LINE__)

using Node = nCollision::cCollisionNodeObject;

struct Owner : public KxObject {
  void onHit(Node*, Node*, u32 i, u32 j, KxGeomContact* contact, void*) {
    check(contact != nullptr);
    check(i < limitI && j < limitJ);
    ++hits;
  }
  u32 hits = 0;
  u32 limitI = 0, limitJ = 0;
};

std::vector<u8> write(Node& n) {
  KxMemoryStream out;
  {
    KxStreamWriter w(&out);
    n.writeBinary(&w, &out);
  }
  const auto* p = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(p, p + out.getPosition());
}

bool read(Node& n, std::vector<u8>& bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  KxStreamReader r(&in);
  return n.readBinary(&r, &in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  std::vector<u8> bytes(data, data + size);
  Node n;
  const bool ok = read(n, bytes);
  if (!ok) check(n.getGeometryNum() == 0);
  for (u32 i = 0; i < n.getGeometryNum(); ++i) {
    if (KxGeometry* g = n.getGeometry(i)) check(g->getDTI()->isKindOf(&KxGeometry::DTI));
  }
  n.update();
  n.updateBoundingAABB();

  Node other;
  KxGeomSphere s;
  s.mSphere = {0, 0, 0, 2};
  KxGeomCapsule c;
  c.mCapsule = {KxVector3(-1, 0, 0), KxVector3(1, 1, 0), 0.5f};
  other.addGeometry(&s, nCollision::cGeometry::SET_COPY);
  other.addGeometry(&c, nCollision::cGeometry::SET_COPY);
  other.Group = n.Group ^ 1;
  other.mMoveVector = KxVector3(0.5f, 0, 0);
  n.mMoveVector = KxVector3(0, -1, 0);
  other.update();
  Owner owner;
  owner.limitI = n.getGeometryNum();
  owner.limitJ = other.getGeometryNum();
  for (u32 kind = 0; kind <= 5; ++kind) {
    owner.hits = 0;
    const Node::HitResult r = n.testNodePair(&other, kind, &owner, static_cast<Node::HitCallback>(&Owner::onHit),
                                             nullptr, nullptr, nullptr);
    check(r.mHitCount == owner.hits);
    check(r.mHitCount <= r.mTestCount);
  }

  nCollision::cCollisionNodeGroup group;
  group.addNode(&n);
  group.addNode(&other);
  group.getSweptAreaAABB();

  {
    Node copy;
    copy.copy(&n);
    check(copy.getGeometryNum() == n.getGeometryNum());
    copy.update();
  }
  if (n.getUserDataObject()) check(n.getUserDataObject()->getDTI() != nullptr);
  for (u32 i = 0; i < n.getGeometryNum(); ++i) {
    if (KxObject* user = n.getElementUserPtr(i)) check(user->getDTI() != nullptr);
  }
  if (ok) {
    std::vector<u8> again = write(n);
    Node back;
    check(read(back, again));
    check(back.getGeometryNum() == n.getGeometryNum());
  }
  return 0;
}
