// User processes: when a process runs and on what, member-function callbacks,
// containers and how a reference finds its container by category.
#include "engine/ai/cAIUserProcess.h"

#include <gtest/gtest.h>

#include "engine/ai/cAISvUserProcess.h"
#include "engine/ai/sAI.h"

namespace {

class cAITestOwner : public cAIObject {
  KX_DECLARE_DTI(cAITestOwner)
 public:
  // Returns at least 1, so a result of 0 from execute() means that the function wasn't called.
  virtual u64 onUpdate(KxObject* parameter, KxObject* context) {
    mLastParameter = parameter;
    mLastContext = context;
    return ++mRuns;
  }
  u64 mRuns = 0;
  KxObject* mLastParameter = nullptr;
  KxObject* mLastContext = nullptr;
};
KX_DEFINE_DTI(cAITestOwner, cAIObject, 0);

class cAITestOwnerEx : public cAITestOwner {
  KX_DECLARE_DTI(cAITestOwnerEx)
 public:
  // Adds 100 before the base adds its 1, so one call through the override leaves 101 and a call
  // bound to the base would leave 1.
  u64 onUpdate(KxObject* parameter, KxObject* context) override {
    mRuns += 100;
    return cAITestOwner::onUpdate(parameter, context);
  }
};
KX_DEFINE_DTI(cAITestOwnerEx, cAITestOwner, 0);

// Stands for the machine core: the context of a machine's processes.
class cAITestCore : public cAIObject {
  KX_DECLARE_DTI(cAITestCore)
 public:
  u64 onState(KxObject*, KxObject*) { return ++mRuns; }
  u64 mRuns = 0;
};
KX_DEFINE_DTI(cAITestCore, cAIObject, 0);

// Adds nothing but a class of its own, so a lookup by the FSM container class has to accept a
// subclass as well.
class cAITestBoxEx : public cAIFSMProcessContainer {
  KX_DECLARE_DTI(cAITestBoxEx)
};
KX_DEFINE_DTI(cAITestBoxEx, cAIFSMProcessContainer, 0);

}  // namespace

TEST(cAIUserProcess, MatchTable) {
  cAITestOwner owner;
  cAITestCore core;
  cAIObject parameter;
  struct Case {
    const char* what;
    const KxDTI* targetClass;
    const KxDTI* parameterClass;
    KxObject* target;
    KxObject* param;
    KxObject* context;
    bool allow;
    // What the process runs on: 0 for nothing, 1 for the target, 2 for the context. The context is
    // chosen only when it is allowed, there is a target, and the wanted class is the context's. A
    // parameter and a parameter class must be given together or both left out.
    u32 result;
  } cases[] = {
      {"no target, no class", nullptr, nullptr, nullptr, nullptr, nullptr, true, 1},
      {"no target, a class", &cAITestOwner::DTI, nullptr, nullptr, nullptr, nullptr, true, 0},
      {"a target, no class", nullptr, nullptr, &owner, nullptr, &core, true, 1},
      {"the owner's class", &cAITestOwner::DTI, nullptr, &owner, nullptr, &core, true, 1},
      {"the context's class", &cAITestCore::DTI, nullptr, &owner, nullptr, &core, true, 2},
      {"the context's class, not allowed", &cAITestCore::DTI, nullptr, &owner, nullptr, &core, false, 1},
      {"the context's class, no owner", &cAITestCore::DTI, nullptr, nullptr, nullptr, &core, true, 0},
      {"a parameter class without a parameter", nullptr, &cAIObject::DTI, &owner, nullptr, nullptr, true, 0},
      {"a parameter without a parameter class", nullptr, nullptr, &owner, &parameter, nullptr, true, 0},
      {"a parameter with its class", nullptr, &cAIObject::DTI, &owner, &parameter, nullptr, true, 1},
      {"context and parameter", &cAITestCore::DTI, &cAIObject::DTI, &owner, &parameter, &core, true, 2},
  };
  for (const Case& c : cases) {
    cAIUserProcess p;
    p.setTargetClass(c.targetClass);
    p.setParameterClass(c.parameterClass);
    // With the context not allowed, the core's class against an owner still gives 1. So a 1
    // doesn't prove that the target has the wanted class, and execute() has to check it again.
    EXPECT_EQ(p.match(c.target, c.param, c.context, c.allow), c.result) << c.what;
  }
}

TEST(cAIUserProcess, RunProcessCallsOnTheTargetOrTheContext) {
  cAITestOwnerEx owner;
  cAITestCore core;
  auto* onOwner = new cAIUserProcessCallback;
  onOwner->setFunction(&cAITestOwner::onUpdate);
  auto* onCore = new cAIUserProcessCallback;
  onCore->setFunction(&cAITestCore::onState);
  // setFunction() takes the target class from the class in the member pointer. That's the base
  // here, though the owner below is a cAITestOwnerEx, so matching must accept subclasses.
  EXPECT_EQ(onOwner->getTargetClass(), &cAITestOwner::DTI);

  runProcess(onOwner, &owner, nullptr, &core);
  EXPECT_EQ(owner.mRuns, 101u);  // virtual: the owner's own override runs
  EXPECT_EQ(owner.mLastContext, &core);
  // The owner isn't a cAITestCore but the context is, so the match gives 2 and the call goes to
  // core; the owner's count stays at 101.
  runProcess(onCore, &owner, nullptr, &core);
  EXPECT_EQ(core.mRuns, 1u);
  EXPECT_EQ(owner.mRuns, 101u);
  runProcess(onCore, nullptr, nullptr, &core);  // the target is checked first
  EXPECT_EQ(core.mRuns, 1u);
  // A null process is ignored, so callers may pass on a failed lookup without testing it.
  runProcess(nullptr, &owner, nullptr, &core);

  // A target of another class is never called with the process's code.
  cAITestCore stranger;
  // Called directly, execute() gets no help from match(), so it compares the class itself before
  // it uses the member pointer.
  EXPECT_EQ(onOwner->execute(&stranger, nullptr, nullptr), 0u);
  cAIUserProcessCallback empty;
  EXPECT_EQ(empty.execute(&owner, nullptr, nullptr), 0u);
  cAIUserProcess base;
  EXPECT_EQ(base.execute(&owner, nullptr, nullptr), 0u);

  cAIUserProcessContainer box;
  // Names are set before the processes go into the box, and findProcess() compares them exactly,
  // case included. Unlike in the enumeration lookup, an empty name finds nothing.
  onOwner->setName("update");
  onCore->setName("state");
  EXPECT_TRUE(box.addProcess(onOwner));
  EXPECT_TRUE(box.addProcess(onCore));
  // The same process a second time is refused, so the count below stays at 2 and the indexes keep
  // the order of adding.
  EXPECT_FALSE(box.addProcess(onCore));
  EXPECT_EQ(box.findProcess("state"), onCore);
  EXPECT_EQ(box.findProcess("State"), nullptr);
  EXPECT_EQ(box.findProcess(""), nullptr);
  EXPECT_EQ(box.getProcessNum(), 2u);
  EXPECT_EQ(box.getProcess(1), onCore);
}

TEST(cAIUserProcessReference, ResolveContainerByCategory) {
  cAIUserProcessReference ref;
  ref.mContainerName = "Box";
  // This has to come before ai is made: the reference reaches the containers through the live
  // system and gives null without one.
  EXPECT_EQ(ref.resolveContainer(), nullptr);  // no AI system
  sAI ai;
  auto* up = static_cast<cAISvUserProcess*>(ai.findService(&cAISvUserProcess::DTI, nullptr));
  auto* plain = new cAIUserProcessContainer;
  plain->setName("Box");
  auto* fsmBox = new cAITestBoxEx;
  fsmBox->setName("Box");
  auto* other = new cAIFSMProcessContainer;
  other->setName("Other");
  // The order of adding matters. Two containers are called "Box", and plain, added first, is the
  // one found when the category is empty or names the common base.
  up->addContainer(plain);
  up->addContainer(fsmBox);
  up->addContainer(other);
  struct Case {
    const char* name;
    const char* category;
    cAIUserProcessContainer* result;
  } cases[] = {
      {"Box", "", plain},
      {"Box", "cAIUserProcessContainer", plain},
      {"Box", "cAIFSMProcessContainer", fsmBox},
      {"Box", "cAITestBoxEx", fsmBox},
      {"Other", "cAITestBoxEx", nullptr},
      {"Box", "cAIObject", nullptr},   // above the container family
      {"Box", "sAI", nullptr},         // outside it
      {"Box", "cAINoSuchClass", nullptr},
      {"Nothing", "", nullptr},
  };
  // Name and category must both fit. For the FSM class, plain has the right name but the wrong
  // class, so the search goes on to fsmBox. "Other" is of the base of cAITestBoxEx, not of that
  // class, so it gives null.
  for (const Case& c : cases) {
    ref.mContainerName = c.name;
    ref.mCategoryName = c.category;
    EXPECT_EQ(ref.resolveContainer(), c.result) << c.name << " / " << c.category;
  }
}
