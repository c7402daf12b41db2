// The state-machine file read from any bytes, prepared against a container of
// counting processes and run for 100 updates, its conditions reading fields
// of the owner that change from update to update.
#include "engine/ai/cAIFSM.h"
#include "engine/ai/cAISvFSM.h"
#include "engine/ai/cAISvUserProcess.h"
#include "engine/ai/sAI.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"

namespace {

class cFuzzCounter : public cAIUserProcess {
  KX_DECLARE_DTI(cFuzzCounter)
 public:
  // The count is raised before it is returned, so the first run gives 1 and no run gives 0 short
  // of a wrap.
  u64 execute(KxObject*, KxObject*, KxObject*) override { return ++mRuns; }
  u64 mRuns = 0;
};
KX_DEFINE_DTI(cFuzzCounter, cAIUserProcess, 0);

class cFuzzOwner : public cAIObject {
  KX_DECLARE_DTI(cFuzzOwner)
 public:
  void registerProperties(KxPropertyList* list) override {
    cAIObject::registerProperties(list);
    static const char* const kNames[4] = {"c1", "c2", "c3", "c4"};
    // Each property is bound to the address of its own flag, so a write to c[i] shows in the next
    // read by name.
    for (u32 i = 0; i < 4; ++i) list->addField<KX_PROP_BOOL>(kNames[i], this, &c[i]);
  }
  bool c[4] = {};
};
KX_DEFINE_DTI(cFuzzOwner, cAIObject, 0);

// Trees 1..4 read the owner's c1..c4 from the machine's local list.
rAIConditionTree* conditions() {
  auto* r = new rAIConditionTree;
  r->setTreeNum(4);
  // Ids run from 1 but slots from 0: k = 3 makes tree id 3, reading "c3", in slot 2.
  for (u32 k = 1; k <= 4; ++k) {
    auto* t = new rAIConditionTree::TreeInfo;
    t->mName.mId = k;
    auto* v = new rAIConditionTree::VariableNode;
    const char name[3] = {'c', char('0' + k), 0};
    v->mVariable.mPropertyName = name;
    t->mpRootNode = v;
    r->setTreeObject(t, k - 1);
  }
  return r;
}

void setUp() {
  // The static initializer runs once per process; the AI system and its containers then serve
  // every later input.
  static bool done = [] {
    auto* ai = new sAI;
    ai->createService("cAISvFSM", "FSM");
    auto* up = kxCast<cAISvUserProcess>(ai->findService(&cAISvUserProcess::DTI, nullptr));
    // Every container name the writer's seeds use.
    for (const char* name : {"Sample", "Rec", ""}) {
      auto* box = new cAIFSMProcessContainer;
      box->setName(name);
      for (u32 e = 0; e < cAIFSMNodeProcess::EVENT_NUM; ++e) {
        auto* p = new cFuzzCounter;
        p->setName(cAIFSMNodeProcess::getEventName(e));
        box->addProcess(p);
      }
      up->addContainer(box);
    }
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  setUp();
  if (size > (1u << 20)) return 0;
  auto* fsm = new rAIFSM;
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  if (fsm->load(&in)) {
    // A file that brings its own condition tree keeps it; the c1 to c4 trees only fill the gap.
    if (!fsm->getConditionTree()) {
      rAIConditionTree* trees = conditions();
      fsm->setConditionTree(trees);
      trees->release();
    }
    // Declared outside the machine's block, so the owner outlives the machine that points at it.
    cFuzzOwner owner;
    {
      cAIFSM machine;
      machine.setOwner(&owner);
      machine.getCore(0)->setResource(fsm);
      machine.resetAll();
      for (u32 i = 0; i < 100; ++i) {
        // The pattern depends only on i and k, so an input replays identically. At i = 5 the
        // shifted values are 35, 19, 10 and 5, so c1, c2 and c4 are true and c3 false.
        for (u32 k = 0; k < 4; ++k) owner.c[k] = ((i * 7 + k * 3) >> k) & 1;
        // Set between updates, after 50 have run, so the remaining ones start from a forced
        // status.
        if (i == 50) machine.getCore(0)->setStatus(2);
        if (i == 60) machine.getCore(0)->setImportPending(true);
        machine.update();
      }
    }
    cAIFSMCluster copy;
    copy.copy(fsm->getRootCluster());
  }
  // Reached after a failed load too; the machine and the cluster copy are already destroyed by
  // now.
  fsm->release();
  return 0;
}
