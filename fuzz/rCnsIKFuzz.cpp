// Any bytes given to the IK reader ("ik") load or fail cleanly. A refused
// file leaves the resource's values as they were. Each loaded input is then
// used: loaded on the resource manager's road, handed to an IK unit on a
// model unit with joints 0-7 through its "mpCnsIKRes" property, updated onto
// the model and moved for some frames, with its targets on the IK's own
// model, re-prioritised and taken apart.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/constraint/rCnsIK.h"
#include "engine/constraint/uCnsIK.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "fuzz/rModelFuzzSystems.h"

namespace {

void checkAt(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "rCnsIKFuzz: the check at line %d failed\n", line);
  std::abort();
}
#define check(ok) checkAt((ok), __LINE__)

bool loadBytes(rCnsIK& r, const void* data, size_t size) {
  KxMemoryStream in(const_cast<void*>(data), u32(size), KxMemoryStream::READABLE);
  return r.load(&in);
}

std::string saved(rCnsIK& r) {
  KxMemoryStream out;
  check(r.save(&out));
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

// Every counted entry hangs on its joint, or on none the model lacks; the rest on none.
void checkChain(uCnsIK* ik, uModel* u) {
  check(ik->getJointNum() >= 0 && ik->getJointNum() <= 4);
  for (s32 i = 0; i < 4; ++i) {
    const uCnsIK::JointInfo* e = ik->getJointInfo(i);
    const uModel::Joint* at = i == 0 ? ik->getParentJnt() : e->mCnsJoint.getParentJnt();
    if (i < ik->getJointNum()) check(at == u->getJointFromNo(e->mJntNo & 0xff));
    else check(at == nullptr);
  }
}

void play(kxfuzz::ModelFuzzSystems& s, rModel* model, cResource* res) {
  auto* ik = new uCnsIK;
  uModel* u = kxfuzz::constrainedModel(s, model, ik, "mpCnsIKRes", res);
  check(u != nullptr);
  u->mMotionCalcFlag |= uModel::CALC_CONSTRAINTS;
  checkChain(ik, u);
  u->updateJointDependency();
  for (int i = 0; i < 3; ++i) s.frame();
  check(ik->getDependNum() <= 2);
  for (u32 i = 0; i < 3; ++i) {
    const uModel::Joint* j = ik->getDependJoint(i);
    check(!j || j->getOwner() == u);
  }
  ik->setPri(0xFFFFFFFFu);
  ik->update();
  checkChain(ik, u);
  s.frame();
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
  static rModel* const model = kxfuzz::chainJointModel();

  rCnsIK r;
  r.mJointNum = 2, r.mJoint[0].mJntNo = 5, r.mHeelHeight = 3;
  const std::string before = saved(r);
  if (!loadBytes(r, data, size)) {
    check(saved(r) == before);
    return 0;
  }

  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  cResource* held = resources->loadFromStream(&in, &rCnsIK::DTI, "fuzz\\ik", 0);
  check(held && held->isLoaded());
  play(systems, model, held);
  held->release();
  check(resources->getResourceCount() == 0);
  return 0;
}
