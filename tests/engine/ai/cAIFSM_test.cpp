// State machines at run time: entry order through sub-clusters, pre- and
// post-checked transitions, repeats, transitions from all and the once list,
// status changes, holds and countdowns, and registration with the service.
#include "engine/ai/cAIFSM.h"

#include <gtest/gtest.h>

#include <thread>

#include "FSMTestMachine.h"
#include "engine/ai/cAISvFSM.h"
#include "engine/ai/sAI.h"
#include "engine/core/KxStream.h"

using namespace fsmtest;
using Log = std::vector<std::string>;

namespace {

// Gives each test a fresh AI system, with the recorders registered and the machine service
// running. The usual course is start(), a few conditions set on mActor, then step() compared with
// the expected log.
class cAIFSMTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log().clear();
    mpUser = static_cast<cAISvUserProcess*>(mAI.findService(&cAISvUserProcess::DTI, nullptr));
    // The nodes name the container "Rec", so it has to be registered for their events to reach the
    // log.
    mpUser->addContainer(makeRecorderContainer());
    mpService = static_cast<cAISvFSM*>(mAI.createService("cAISvFSM", "FSM"));
  }
  void TearDown() override {
    // The machine goes before the resource it runs. start() overwrites both pointers, so a test
    // that calls it again must first dispose of the earlier pair itself.
    delete mpFSM;
    if (mpResource) mpResource->release();
  }

  // A machine over the root cluster, owned by mActor, reset and with the log cleared.
  cAIFSM* start(cAIFSMCluster* root) {
    mpResource = new rAIFSM;
    mpResource->setRootCluster(root);
    rAIConditionTree* conditions = makeConditions();
    mpResource->setConditionTree(conditions);
    // Gives up the reference from the creation; the machine's resource keeps the tree from here
    // on.
    conditions->release();
    mpResource->prepare();
    mpFSM = new cAIFSM;
    // Owner and resource are in place before the reset, which puts the initial nodes on the stack.
    // Their entry events wait for the first update.
    mpFSM->setOwner(&mActor);
    core()->setResource(mpResource);
    mpFSM->resetAll();
    log().clear();
    return mpFSM;
  }
  cAIFSM::Core* core() { return mpFSM->getCore(0); }
  // Returns only what this one update recorded, as a copy that later steps don't change.
  Log step() {
    log().clear();
    mpFSM->update();
    return log();
  }
  // The tag of the current node at a nesting level, 0 being the root; "-" if the level is not
  // active or has no node.
  const char* current(u32 level) {
    cAIFSM::Core::ClusterDriveInfo* r = core()->getDrive(level);
    if (!r || !r->mpCurrentNode) return "-";
    // Static so that the returned pointer stays valid, but only until the next call.
    static std::string tag;
    tag = static_cast<cAITestTag*>(r->mpCurrentNode->getProcess(0)->mpParameter)->mTag.c_str();
    return tag.c_str();
  }

  sAI mAI;
  cAISvUserProcess* mpUser = nullptr;
  cAISvFSM* mpService = nullptr;
  cAITestActor mActor;
  rAIFSM* mpResource = nullptr;
  cAIFSM* mpFSM = nullptr;
};

// Zero is simply the absence of the post-check bit, so PRE can be combined with other settings
// without effect.
constexpr u32 PRE = 0;  // transitions checked before the node's processes
constexpr u32 POST = cAIFSMNode::SETTING_POST_CHECK;

}  // namespace

TEST_F(cAIFSMTest, NewMachineHasOneCoreAndRegisters) {
  EXPECT_EQ(mpService->getFSMInfoNum(), 0u);
  auto* fsm = new cAIFSM;
  EXPECT_EQ(fsm->getCoreNum(), 1u);
  EXPECT_EQ(fsm->getCore(0)->getFSM(), fsm);
  EXPECT_EQ(fsm->getCore(1), nullptr);
  EXPECT_EQ(fsm->getCore(0)->mAttribute, 3u);
  EXPECT_EQ(fsm->mStatus, 0u);
  fsm->setCoreNum(4);
  // The request for four cores is ignored.
  EXPECT_EQ(fsm->getCoreNum(), 1u);
  ASSERT_EQ(mpService->getFSMInfoNum(), 1u);
  EXPECT_EQ(static_cast<cAISvFSM::FSMInfo*>(mpService->getFSMInfo(0))->mpFSM, fsm);
  delete fsm;
  // Registration follows the object's lifetime: the constructor adds the machine and the
  // destructor removes it.
  EXPECT_EQ(mpService->getFSMInfoNum(), 0u);
}

TEST_F(cAIFSMTest, MachinesRegisterFromManyThreads) {
  mAI.setOwnLock(true);  // the service locks as it does with job threads
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      // Four threads make 50 machines each, so 200 register and leave again while the main thread
      // adds its own.
      for (int i = 0; i < 50; ++i) {
        cAIFSM fsm;
        fsm.update();
      }
    });
  cAIFSM kept;
  for (auto& t : threads) t.join();
  // Only the machine still alive remains; a lost or doubled entry would change the count.
  EXPECT_EQ(mpService->getFSMInfoNum(), 1u);
}

TEST_F(cAIFSMTest, FirstUpdateEntersRootThenSubCluster) {
  cAIFSMCluster* sub = makeCluster(10, 1, {{10, "A1"}, {11, "A2"}});
  start(makeCluster(1, 0, {{1, "A", POST, {}, 0, sub}, {2, "B"}}));
  // Room for two levels, the root and the cluster nested in node A.
  EXPECT_EQ(core()->getDriveCapacity(), 2u);
  EXPECT_EQ(core()->getDepth(), 2u);
  // The event "update" runs once on entry and "state" in each update. The outer level runs both
  // before the inner level starts.
  EXPECT_EQ(step(), (Log{"A:update", "A:state", "A1:update", "A1:state"}));
  EXPECT_TRUE(core()->isChanged());
  EXPECT_EQ(step(), (Log{"A:state", "A1:state"}));
  EXPECT_FALSE(core()->isChanged());
}

TEST_F(cAIFSMTest, EmptyStackAndMissingInitialNodeRunNothing) {
  // Without a root cluster there is no level to drive.
  start(nullptr);
  EXPECT_EQ(core()->getDriveCapacity(), 0u);
  EXPECT_EQ(core()->getDepth(), 0u);
  EXPECT_TRUE(step().empty());
  // Disposes of the first machine and resource before start() replaces the pointers.
  delete mpFSM;
  mpResource->release();
  mpResource = nullptr;

  // No node has this initial id: the cluster is on the stack, but without a current node.
  start(makeCluster(0xFFFFFFFFu, 0, {{1, "A"}}));
  EXPECT_EQ(core()->getDepth(), 1u);
  EXPECT_STREQ(current(0), "-");
  mActor.c[0] = true;
  EXPECT_TRUE(step().empty());
  EXPECT_EQ(core()->getDepth(), 1u);
}

TEST_F(cAIFSMTest, TransitionTables) {
  // All cases start in A. Transitions from all are tried before links, and both in their listed
  // order, so the first that holds wins. A link whose condition holds but whose node doesn't exist
  // ends the search: {99, 1} hides {2, 2}. A pre-checked move runs exit, entry and state in one
  // update, while a post-checked one is only noted after the state processes. The new node
  // normally waits until the next update to test its own transitions; the repeat-on-transition
  // setting lets B go on to C at once.
  struct Case {
    const char* what;
    std::vector<NodeDef> nodes;
    std::vector<u32> conditions;  // made true after the first update
    Log second;                   // what the second update runs
    const char* after;            // the current node after it
  } cases[] = {
      {"pre-checked link taken in the same update",
       {{1, "A", PRE, {{2, 1}}}, {2, "B", PRE}}, {1}, {"A:exit", "B:update", "B:state"}, "B"},
      {"post-checked link found after the state processes",
       {{1, "A", POST, {{2, 1}}}, {2, "B", POST}}, {1}, {"A:state"}, "A"},
      {"link without condition never taken",
       {{1, "A", PRE, {{2, 0}}}, {2, "B"}}, {1, 2, 3}, {"A:state"}, "A"},
      {"dead destination stops the link check",
       {{1, "A", PRE, {{99, 1}, {2, 2}}}, {2, "B"}}, {1, 2}, {"A:state"}, "A"},
      {"earlier link wins",
       {{1, "A", PRE, {{2, 2}, {3, 1}}}, {2, "B", PRE}, {3, "C", PRE}}, {1, 2}, {"A:exit", "B:update", "B:state"}, "B"},
      {"from all beats a link",
       {{1, "A", PRE, {{2, 1}}}, {2, "B", PRE}, {3, "C", PRE, {}, 2}}, {1, 2},
       {"A:exit", "C:update", "C:state"}, "C"},
      {"earlier from-all node wins",
       {{1, "A", PRE}, {2, "B", PRE, {}, 3}, {3, "C", PRE, {}, 2}}, {2, 3}, {"A:exit", "B:update", "B:state"}, "B"},
      {"own from-all condition not tested while current",
       {{1, "A", PRE, {}, 1}, {2, "B", PRE}}, {1}, {"A:state"}, "A"},
      {"bit-2 successor checks its own transitions at once",
       {{1, "A", PRE, {{2, 1}}}, {2, "B", PRE | cAIFSMNode::SETTING_REPEAT_ON_TRANSITION, {{3, 2}}}, {3, "C", PRE}},
       {1, 2}, {"A:exit", "B:update", "B:state", "B:exit", "C:update", "C:state"}, "C"},
      {"without bit 2 the successor waits",
       {{1, "A", PRE, {{2, 1}}}, {2, "B", PRE, {{3, 2}}}, {3, "C", PRE}}, {1, 2},
       {"A:exit", "B:update", "B:state"}, "B"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The actor is shared by all cases, so conditions left on would steer the next one.
    for (bool& flag : mActor.c) flag = false;
    start(makeCluster(1, 0, c.nodes));
    EXPECT_EQ(step(), (Log{"A:update", "A:state"}));
    // Condition k is stored in c[k - 1].
    for (u32 k : c.conditions) mActor.c[k - 1] = true;
    EXPECT_EQ(step(), c.second);
    EXPECT_STREQ(current(0), c.after);
    delete mpFSM;
    // Cleared so that TearDown doesn't delete it a second time.
    mpFSM = nullptr;
    mpResource->release();
    mpResource = nullptr;
  }
}

TEST_F(cAIFSMTest, PostCheckedTransitionIsTakenNextUpdate) {
  start(makeCluster(1, 0, {{1, "A", POST, {{2, 1}}}, {2, "B", POST}}));
  step();
  mActor.c[0] = true;
  // The link is tested after A's state processes, so this update only leaves a request.
  EXPECT_EQ(step(), (Log{"A:state"}));
  // The request is carried out before B's processes run.
  EXPECT_EQ(step(), (Log{"A:exit", "B:update", "B:state"}));
}

TEST_F(cAIFSMTest, ExitRunsOuterFirstAndSubClusterRestarts) {
  cAIFSMCluster* sub = makeCluster(10, 1, {{10, "A1", PRE, {{11, 2}}}, {11, "A2", PRE}});
  start(makeCluster(1, 0, {{1, "A", PRE, {{2, 1}}, 0, sub}, {2, "B", PRE, {{1, 3}}}}));
  step();
  // Condition 2 belongs to the link from A1 to A2; the root's node A stays current and keeps
  // running.
  mActor.c[1] = true;  // the sub-cluster moves on
  EXPECT_EQ(step(), (Log{"A:state", "A1:exit", "A2:update", "A2:state"}));
  mActor.c[1] = false;
  mActor.c[0] = true;  // the root leaves A
  // A's exit comes before that of its inner node, and both come before B is entered.
  EXPECT_EQ(step(), (Log{"A:exit", "A2:exit", "B:update", "B:state"}));
  EXPECT_EQ(core()->getDepth(), 1u);
  mActor.c[0] = false;
  mActor.c[2] = true;  // back to A: its sub-cluster starts at its initial node
  // The nested cluster was left in A2, but it doesn't remember that and begins again with A1.
  EXPECT_EQ(step(), (Log{"B:exit", "A:update", "A:state", "A1:update", "A1:state"}));
  EXPECT_EQ(core()->getDepth(), 2u);
}

TEST_F(cAIFSMTest, FromAllOnceListAndLinkStillEnters) {
  // C can be entered in two ways: from all under condition 2, or by A's link under condition 5.
  // Condition 4 leads back to A.
  start(makeCluster(1, 0,
                    {{1, "A", PRE, {{3, 5}}},
                     {3, "C", PRE | cAIFSMNode::SETTING_FROM_ALL_ONCE, {{1, 4}}, 2}}));
  step();
  mActor.c[1] = true;
  EXPECT_EQ(step(), (Log{"A:exit", "C:update", "C:state"}));
  cAIFSM::Core::ClusterWork* work = core()->getDrive(0)->mpClusterWork;
  ASSERT_NE(work, nullptr);
  // Entering from all put C's id on the cluster's once list.
  EXPECT_TRUE(work->contains(3));
  mActor.c[1] = false;
  mActor.c[3] = true;
  EXPECT_EQ(step(), (Log{"C:exit", "A:update", "A:state"}));
  mActor.c[3] = false;
  mActor.c[1] = true;  // from all again: C is on the once list
  // The condition holds again, but the list blocks this way in.
  EXPECT_EQ(step(), (Log{"A:state"}));
  mActor.c[4] = true;  // the link still enters it
  EXPECT_EQ(step(), (Log{"A:exit", "C:update", "C:state"}));
  // Entering by the link adds no second entry.
  EXPECT_EQ(work->getCount(), 1u);
}

TEST_F(cAIFSMTest, StatusChangesRunOncePerActiveCluster) {
  cAIFSMCluster* sub = makeCluster(10, 1, {{10, "A1"}});
  start(makeCluster(1, 0, {{1, "A", POST, {}, 0, sub}}));
  step();
  log().clear();
  // Takes effect during the call, without an update: the current node of each active level is
  // told, outer level first.
  core()->setStatus(2);
  EXPECT_EQ(log(), (Log{"A:statuschange", "A1:statuschange"}));
  log().clear();
  // The same value again is no change, so no event runs.
  core()->setStatus(2);
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(core()->getStatus(), 2u);
}

TEST_F(cAIFSMTest, StatusOneFreezesTheCore) {
  start(makeCluster(1, 0, {{1, "A", PRE, {{2, 1}}}, {2, "B"}}));
  step();
  // Hold and countdown are set so that the frozen update has something it could wrongly advance.
  core()->setHold(0, 1);
  core()->setCountdown(0, 1.0f);
  core()->setStatus(1);
  mActor.c[0] = true;
  EXPECT_TRUE(step().empty());
  EXPECT_FALSE(core()->isChanged());
  // One normal update would have used up this countdown.
  EXPECT_EQ(core()->getDrive(0)->mCountdown, 1.0f);
  EXPECT_STREQ(current(0), "A");
}

TEST_F(cAIFSMTest, HoldBlocksTransitionsUntilTheCountdownEnds) {
  start(makeCluster(1, 0, {{1, "A", PRE, {{2, 1}}}, {2, "B", PRE}}));
  step();
  // A bit outside the low ones, to show that the end of the countdown leaves it alone: 0x10
  // becomes 0x12.
  mpFSM->mStatus = 0x10;
  core()->setHold(0, 1);
  // Each update takes 1 off: 2 becomes 1, then 0. The hold still blocks the update in which it
  // ends, so the link is taken in the third.
  core()->setCountdown(0, 2.0f);
  mActor.c[0] = true;
  EXPECT_EQ(step(), (Log{"A:state"}));  // countdown 1 left
  EXPECT_EQ(mpFSM->mStatus, 0x10u);
  EXPECT_EQ(step(), (Log{"A:state"}));  // ends: low bits 2, hold cleared
  EXPECT_EQ(mpFSM->mStatus, 0x12u);
  EXPECT_EQ(core()->getDrive(0)->mHold, 0u);
  EXPECT_EQ(step(), (Log{"A:exit", "B:update", "B:state"}));
}

TEST_F(cAIFSMTest, ForcedCheckKeepsTheRequestAsItWas) {
  start(makeCluster(1, 0, {{1, "A", PRE, {{2, 1}}}, {2, "B", PRE}}));
  step();
  mActor.c[0] = true;
  // For one update the forced flag takes the place of the condition test, so the true condition
  // goes unnoticed. The flag then clears itself, and the next update tests as usual.
  core()->setForced(0, true);
  EXPECT_EQ(step(), (Log{"A:state"}));  // no request was pending: none taken
  EXPECT_FALSE(core()->getDrive(0)->mForced);
  EXPECT_EQ(step(), (Log{"A:exit", "B:update", "B:state"}));
}

TEST_F(cAIFSMTest, RepeatingNodeIsBoundedPerUpdate) {
  start(makeCluster(1, 0, {{1, "A", PRE | cAIFSMNode::SETTING_REPEAT}}));
  Log first = step();
  // Without the bound, a node that repeats its state would never let the update return.
  EXPECT_EQ(first.size(), 1u + cAIFSM::REPEAT_MAX);  // one entry, then the bounded state runs
  EXPECT_EQ(step().size(), size_t(cAIFSM::REPEAT_MAX));
}

TEST_F(cAIFSMTest, CyclingBitTwoNodesAreBoundedPerUpdate) {
  const u32 s = PRE | cAIFSMNode::SETTING_REPEAT_ON_TRANSITION;
  // Both links use condition 1, so once it is on, A and B lead to each other without end.
  start(makeCluster(1, 0, {{1, "A", s, {{2, 1}}}, {2, "B", s, {{1, 1}}}}));
  // Enters A while the condition is still off, so the cycle is measured in the next update alone.
  step();
  mActor.c[0] = true;
  Log l = step();
  EXPECT_EQ(l.size(), 3u * cAIFSM::REPEAT_MAX);  // exit, update, state per processing
}

TEST_F(cAIFSMTest, ImportRunsAtTheNextUpdateAndEntryCallbackOnEntry) {
  start(makeCluster(1, 0, {{1, "A", PRE, {{2, 1}}}, {2, "B", PRE}}));
  // Set after the reset, yet the first entry is still reported, because entry happens in the
  // update.
  core()->setEntryCallback(&cAITestActor::onEntry);
  EXPECT_EQ(step(), (Log{"A:update", "A:state"}));
  EXPECT_EQ(mActor.mEntries, 1u);
  EXPECT_EQ(mActor.mLastContext, core());
  core()->setImportPending(true);
  // The import event runs once before the state, and A is not entered again.
  EXPECT_EQ(step(), (Log{"A:import", "A:state"}));
  EXPECT_FALSE(core()->isImportPending());
  mActor.c[0] = true;
  step();
  // The second entry is B's; the import did not count as one.
  EXPECT_EQ(mActor.mEntries, 2u);
}

TEST_F(cAIFSMTest, ResetsRestartWithoutExitAndIgnoreBadIndexes) {
  start(makeCluster(1, 0, {{1, "A", PRE, {{2, 1}}}, {2, "B", PRE}}));
  step();
  mActor.c[0] = true;
  step();
  EXPECT_STREQ(current(0), "B");
  mActor.c[0] = false;
  mpFSM->mStatus = 7;
  // There is only core 0, so this index is ignored and even the machine's status stays.
  mpFSM->resetCore(1);
  EXPECT_EQ(mpFSM->mStatus, 7u);
  EXPECT_STREQ(current(0), "B");
  log().clear();
  mpFSM->resetCore(0);
  // B is dropped without its exit event, so cleanup tied to exit doesn't run on a reset.
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(mpFSM->mStatus, 0u);
  EXPECT_STREQ(current(0), "A");
  // The initial node counts as newly entered and runs its entry event again.
  EXPECT_EQ(step(), (Log{"A:update", "A:state"}));
}

TEST(cAIFSMRecords, ClusterWorkOnceListAndClearParameter) {
  cAIFSM::Core::ClusterWork work;
  // Room for two ids.
  ASSERT_TRUE(work.setup(nullptr, 2));
  EXPECT_TRUE(work.add(5));
  // An id already on the list is refused and takes no room.
  EXPECT_FALSE(work.add(5));
  EXPECT_TRUE(work.add(6));
  EXPECT_FALSE(work.add(7));  // full
  EXPECT_TRUE(work.remove(5));
  // Removing 5 closes the gap, so 6 moves from entry 1 to entry 0.
  EXPECT_EQ(work.getEntry(0), 6u);
  cAIFSM::Core::ClearTransitionFromAllOnceParam a, b;
  a.mType = 3;
  a.mStateID = 9;
  b.copy(&a);
  EXPECT_EQ(b.mType, 3u);
  EXPECT_EQ(b.mStateID, 9u);
}

TEST_F(cAIFSMTest, DamagedFilesLoadAndRunOrFailCleanly) {
  cAIFSMCluster* sub = makeCluster(10, 1, {{10, "A1", PRE, {{11, 2}}}, {11, "A2", POST, {{10, 1}}}});
  rAIFSM source;
  source.setRootCluster(makeCluster(1, 0, {{1, "A", PRE, {{2, 1}}, 0, sub}, {2, "B", POST, {{1, 3}}, 2}}));
  KxMemoryStream out;
  ASSERT_TRUE(source.save(&out));
  const std::string bytes(static_cast<const char*>(out.getBuffer()), out.getPosition());
  u32 loaded = 0;
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string damaged = bytes;
    // Flips four bits of one byte, so the byte differs in every pass and the rest of the file
    // stays intact.
    damaged[at] = char(damaged[at] ^ 0x5a);
    auto* fsm = new rAIFSM;
    KxMemoryStream in(damaged.data(), u32(damaged.size()), KxMemoryStream::READABLE);
    // A refused file is a fine outcome too; only those that load are run.
    if (fsm->load(&in)) {
      ++loaded;
      rAIConditionTree* conditions = makeConditions();
      fsm->setConditionTree(conditions);
      conditions->release();
      // Scoped to this block, so the machine is gone before its resource is released below.
      cAIFSM machine;
      machine.setOwner(&mActor);
      machine.getCore(0)->setResource(fsm);
      machine.resetAll();
      for (u32 i = 0; i < 20; ++i) {
        // Exactly one of the three conditions holds in each update: c[0] at i = 0, c[2] at i = 1,
        // c[1] at i = 2. Over 20 updates each has several turns.
        for (u32 k = 0; k < 3; ++k) mActor.c[k] = ((i + k) % 3) == 0;
        machine.update();
      }
    }
    fsm->release();
  }
  // Keeps the test from passing without running a machine, as it would if every file were refused.
  EXPECT_GT(loaded, 0u);
}
