// Any bytes given to the spring-chain reader ("ctc") load or fail cleanly.
// A refused file leaves a cleared resource, even one that held records; a
// loaded one holds at most 255 groups whose node counts share out exactly its
// node records. Each loaded input is then used: loaded on the resource
// manager's road, handed to a group constraint through its "mpResource"
// property, built into groups on a model unit with joints 0-7, moved and
// evaluated for some frames, re-prioritised, resized and taken apart.
#include <cstdio>
#include <cstdlib>

#include "engine/constraint/rCnsTinyChain.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "fuzz/rModelFuzzSystems.h"
#include "tests/engine/constraint/CnsGroupTestSupport.h"
#include "tools/builders/CtcBuilder.h"

namespace {

void checkAt(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "rCnsTinyChainFuzz: the check at line %d failed\n", line);
  std::abort();
}
#define check(ok) checkAt((ok), __LINE__)

bool loadBytes(rCnsTinyChain& r, const void* data, size_t size) {
  KxMemoryStream in(const_cast<void*>(data), u32(size), KxMemoryStream::READABLE);
  return r.load(&in);
}

void checkHeld(const rCnsTinyChain& r) {
  const u32 groups = r.getGroupNum(), nodes = r.getNodeNum();
  check(groups <= nConstraintFile::CTC_GROUP_MAX);
  u64 shared = 0;
  for (u32 g = 0; g < groups; ++g) shared += r.getGroup(g)->mNodeNum;
  check(shared == nodes);
  for (u32 n = 0; n < nodes; ++n) (void)r.getNode(n)->mElasticCoef;
  check(!r.getGroup(groups) && !r.getNode(nodes));
}

void play(kxfuzz::ModelFuzzSystems& s, rModel* model, cResource* chain) {
  model->addRef();
  auto* u = new uModel;
  u->setModel(model);
  model->release();
  u->mMotionCalcFlag |= uModel::CALC_CONSTRAINTS;
  auto* g = new kxtest::uTestCnsGroup;
  g->addGroup({7, 6});
  if (!s.units->addUnit(0, u, 0) || !s.units->addUnit(1, g, 0)) std::abort();
  KxPropertyList list;
  g->registerProperties(&list);
  KxProperty* p = list.findProperty("mpResource");
  check(p != nullptr);
  p->callSetter<cResource*>(chain);
  g->setModel(u);
  for (int i = 0; i < 3; ++i) s.frame();
  const u32 groups = static_cast<rCnsTinyChain*>(chain)->getGroupNum();
  check(g->getGroupNum() == (groups < uCnsGroup::GROUP_MAX ? groups + 1 : groups));
  for (u32 i = 0; i < g->getGroupNum(); ++i) {
    const uCnsGroup::cGroup* grp = g->getGroup(i);
    for (u32 n = 0; n < grp->getChildNum(); ++n) {
      const uModel::Joint* at = grp->getChild(n)->getParentJnt();
      check(grp->isAttached() ? at == u->getJointFromNo(s32(grp->getNode(n)->mJointNo)) : at == nullptr);
    }
  }
  g->setPri(0xFFFFFFFFu);
  if (g->getGroupNum()) g->getGroup(0)->resizeNodes(g->getGroup(0)->getNodeNum() + 1);
  s.frame();
  g->update();
  s.frame();
  while (g->removeGroup(g->getGroupNum() / 2)) {
  }
  check(!g->removeGroup(0));
  s.frame();
  g->kill();
  s.retire(u);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  kxfuzz::ModelFuzzSystems& systems = kxfuzz::ModelFuzzSystems::get();
  static sResource* resources = new sResource();
  static rModel* const model = kxfuzz::chainJointModel();
  static const std::vector<u8> good = [] {
    kxtest::CtcBuilder b;
    b.groups.resize(2);
    b.groups[0].nodes.resize(3);
    b.groups[1].nodes.resize(1);
    return b.build();
  }();

  rCnsTinyChain r;
  check(loadBytes(r, good.data(), good.size()));
  if (!loadBytes(r, data, size)) {
    check(r.getGroupNum() == 0 && r.getNodeNum() == 0 && !r.getGroup(0) && !r.getNode(0));
    check(r.getHeader().mGroupNum == 0 && r.getHeader().mNodeNum == 0);
    return 0;
  }
  checkHeld(r);

  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  cResource* held = resources->loadFromStream(&in, &rCnsTinyChain::DTI, "fuzz\\chain", 0);
  check(held && held->isLoaded());
  checkHeld(*static_cast<rCnsTinyChain*>(held));
  play(systems, model, held);
  held->release();
  check(resources->getResourceCount() == 0);
  return 0;
}
