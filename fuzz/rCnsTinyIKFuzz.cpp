// Any bytes given to the light IK reader ("tik") load or fail cleanly. Each
// loaded input is then used: loaded on the resource manager's road, handed
// to a light IK through its "mpResource" property on a model unit with
// joints 0-7, aimed at a target and solved once in the model's joint update,
// with a collision system there for its ground casts and triangle cache.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/collision/sCollision.h"
#include "engine/constraint/rCnsTinyIK.h"
#include "engine/constraint/uCnsTinyIK.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "fuzz/rModelFuzzSystems.h"

namespace {

void checkAt(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "rCnsTinyIKFuzz: the check at line %d failed\n", line);
  std::abort();
}
#define check(ok) checkAt((ok), __LINE__)

// A linked unit sits on its chain's effector: the third or fourth valid joint.
void checkLink(uCnsTinyIK* ik, uModel* u) {
  const u32 n = ik->countChain(u);
  check(n <= 4);
  if (n < 3) check(ik->getParentJnt() == nullptr);
  else check(ik->getParentJnt() == u->getJointFromNo(ik->getJointNo(n - 1)));
}

void play(kxfuzz::ModelFuzzSystems& s, rModel* model, cResource* res, const u8* data, size_t size) {
  auto* ik = new uCnsTinyIK;
  uModel* u = kxfuzz::constrainedModel(s, model, ik, "mpResource", res);
  check(u != nullptr);
  checkLink(ik, u);
  // The target and a few settings the file has no place for come from the input's last bytes.
  f32 tail[3] = {0.5f, 2.0f, 0.25f};
  if (size >= sizeof tail) std::memcpy(tail, data + size - sizeof tail, sizeof tail);
  ik->mEffPos = KxVector3{tail[0], tail[1], tail[2]};
  ik->setAttr(ik->getAttr() | uCnsTinyIK::ATTR_EFF_POS);
  ik->mBlend = ik->mBlendWeight = (size & 1) ? 1.0f : 0.5f;
  s.frame();
  check(ik->getGroundState() <= 2);
  ik->kill();
  s.frame();
  check(ik->getParentJnt() == nullptr);
  s.retire(u);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  kxfuzz::ModelFuzzSystems& systems = kxfuzz::ModelFuzzSystems::get();
  static sResource* resources = new sResource();
  static sCollision* collision = new sCollision();
  static rModel* const model = kxfuzz::chainJointModel();
  (void)collision;

  rCnsTinyIK r;
  KxMemoryStream probe(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  if (!r.load(&probe)) return 0;

  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  cResource* held = resources->loadFromStream(&in, &rCnsTinyIK::DTI, "fuzz\\tik", 0);
  check(held && held->isLoaded());
  play(systems, model, held, data, size);
  held->release();
  check(resources->getResourceCount() == 0);
  return 0;
}
