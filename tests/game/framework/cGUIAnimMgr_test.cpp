// Animation end watches of a game GUI: the follow-up sequence or the owner's
// action when a watched instance or child animation ends, entries on a
// watched target and on a full table, cancels, actions that watch again
// from inside the update, and a kill that runs nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxStream.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "game/framework/cGUIAnimMgr.h"
#include "game/framework/uAppGUI.h"
#include "tests/support/KxAllocatorTestSupport.h"
#include "tests/support/KxTestAllocator.h"
#include "tools/builders/KxGuiBuilder.h"

// A GUI whose end actions log the watched target's id; "again" watches the
// same target once more from inside its own action.
class uAnimWatchTestGUI : public uAppGUI {
  KX_DECLARE_DTI(uAnimWatchTestGUI)
 public:
  void logEnd(const cGUIAnimMgr::Slot& s) { mLog.push_back("end " + idOf(s)); }
  void again(const cGUIAnimMgr::Slot& s) {
    mLog.push_back("again " + idOf(s));
    getAnimMgr().entry(s.mpTarget, s.mKind, cGUIAnimMgr::NO_SEQUENCE, static_cast<cGUIAnimMgr::EndCallback>(&uAnimWatchTestGUI::logEnd));
  }
  static std::string idOf(const cGUIAnimMgr::Slot& s) {
    if (auto* i = kxCast<cGUIInstance>(s.mpTarget)) return std::to_string(i->getId());
    if (auto* o = kxCast<cGUIObject>(s.mpTarget)) return "obj " + std::to_string(o->getId());
    return "?";
  }
  std::vector<std::string> mLog;
};
KX_DEFINE_DTI(uAnimWatchTestGUI, uAppGUI, 0);

namespace {

using V = KxGuiBuilder::Value;
const auto kLog = static_cast<cGUIAnimMgr::EndCallback>(&uAnimWatchTestGUI::logEnd);
const auto kAgain = static_cast<cGUIAnimMgr::EndCallback>(&uAnimWatchTestGUI::again);

// Two animation instances whose sequence 0 lasts 10 frames and 1 lasts 20;
// the first holds a child animation object of 5 frames.
KxGuiBuilder layout() {
  KxGuiBuilder b;
  auto& a = b.animation(1, "button");
  a.sequence(0, "idle", 10).sequence(1, "push", 20);
  a.object(100, "root", "cGUIObjRoot");
  std::vector<u8> child(8);
  const s32 own = -1, animation = 2;
  std::memcpy(child.data(), &own, 4);
  std::memcpy(child.data() + 4, &animation, 4);
  a.object(102, "child", "cGUIObjChildAnimationRoot", 0).init("ChildSequenceId", V::i(3)).extraData(child);
  auto& inner = b.animation(2, "inner");
  inner.sequence(3, "short", 5).sequence(4, "long", 50);
  inner.object(200, "root", "cGUIObjRoot");
  for (u32 id : {2u, 3u})
    b.instance(id, id == 2 ? "ok" : "cancel", "cGUIInstAnimation").init("AnimationId", V::i(1)).init("SequenceId", V::i(0));
  // The play clock stands on the start command: it jumps to the one that plays.
  b.flow(0, "start", nGUI::FLOW_JUMP, 1);
  b.flow(1, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  for (u32 id : {2u, 3u}) b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  return b;
}

class AnimMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mpGui = new sGUI();
    const std::string bytes = layout().build();
    KxMemoryStream stream(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    ASSERT_TRUE(mLayout.load(&stream));
    mpUnit = std::make_unique<uAnimWatchTestGUI>();
    mpUnit->setResource(&mLayout);
    mpUnit->setPlay(true);
    mpUnit->updateAnimation(0.0f);
    ok = kxCast<cGUIInstAnimation>(mpUnit->getInstance(2));
    cancel = kxCast<cGUIInstAnimation>(mpUnit->getInstance(3));
    child = uAppGUI::getObject<cGUIObjChildAnimationRoot>(ok, 102);
    ASSERT_TRUE(ok && cancel && child);
  }
  void TearDown() override {
    mpUnit.reset();
    delete mpGui;
  }
  cGUIAnimMgr& mgr() { return mpUnit->getAnimMgr(); }
  // Frames of the GUI's animation, each followed by the watches' update as
  // the unit's move runs them.
  void frames(u32 n) {
    for (u32 i = 0; i < n; ++i) {
      mpUnit->updateAnimation(1.0f);
      mpUnit->move();
    }
  }

  sGUI* mpGui = nullptr;
  rGUI mLayout;
  std::unique_ptr<uAnimWatchTestGUI> mpUnit;
  cGUIInstAnimation* ok = nullptr;
  cGUIInstAnimation* cancel = nullptr;
  cGUIObjChildAnimationRoot* child = nullptr;
};

TEST_F(AnimMgrTest, AnEndedWatchPlaysItsFollowUpSequenceOrCallsItsOwner) {
  mgr().setup(mpUnit.get(), 4);
  EXPECT_EQ(mgr().getOwner(), mpUnit.get());
  mgr().entry(ok, cGUIAnimMgr::KIND_INSTANCE, 1);
  mgr().entry(cancel, cGUIAnimMgr::KIND_INSTANCE, 1, kLog);
  mgr().entry(child, cGUIAnimMgr::KIND_CHILD, 4);
  EXPECT_EQ(mgr().getUsedNum(), 3u);
  frames(4);
  EXPECT_EQ(mgr().getUsedNum(), 3u);
  frames(1);  // the child's 5 frames
  EXPECT_EQ(child->getChildSequenceId(), 4u);
  EXPECT_EQ(child->getChildFrame(), 0.0f);
  EXPECT_EQ(mgr().getUsedNum(), 2u);
  frames(5);  // the instances' 10
  EXPECT_EQ(ok->getSequenceId(), 1);
  EXPECT_LT(ok->getFrame(), 1.0f);
  EXPECT_EQ(cancel->getSequenceId(), 0);  // a callback replaces the follow-up
  EXPECT_EQ(mpUnit->mLog, std::vector<std::string>{"end 3"});
  EXPECT_EQ(mgr().getUsedNum(), 0u);
  frames(30);
  EXPECT_EQ(mpUnit->mLog.size(), 1u);  // each watch ends once
}

TEST_F(AnimMgrTest, EntriesOnAWatchedTargetOrAFullTable) {
  mgr().setup(mpUnit.get(), 2);
  // The same target again: the first watch's action runs at once, one record stays.
  mgr().entry(ok, cGUIAnimMgr::KIND_INSTANCE, cGUIAnimMgr::NO_SEQUENCE, kLog);
  mgr().entry(ok, cGUIAnimMgr::KIND_INSTANCE, 1);
  EXPECT_EQ(mpUnit->mLog, std::vector<std::string>{"end 2"});
  EXPECT_EQ(mgr().getUsedNum(), 1u);
  EXPECT_EQ(mgr().getSlots()[0].mNextSequence, 1u);
  // A full table drops the entry.
  mgr().entry(cancel, cGUIAnimMgr::KIND_INSTANCE, 1);
  mgr().entry(child, cGUIAnimMgr::KIND_CHILD, 4, kLog);
  EXPECT_EQ(mgr().getUsedNum(), 2u);
  EXPECT_EQ(mgr().getSlots()[1].mpTarget, cancel);
  // No slots at all: nothing is kept.
  mgr().setup(mpUnit.get(), 0);
  mgr().entry(ok, cGUIAnimMgr::KIND_INSTANCE, 1);
  EXPECT_EQ(mgr().getUsedNum(), 0u);
  frames(10);
  EXPECT_EQ(ok->getSequenceId(), 0);
}

TEST_F(AnimMgrTest, CancelsRunTheEndActionOnlyWhenAsked) {
  struct Case {
    bool all, run;
    std::vector<std::string> log;
  } cases[] = {
      {false, false, {}},
      {false, true, {"end 3"}},
      {true, false, {}},
      {true, true, {"end 2", "end 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "all " << c.all << " run " << c.run);
    mpUnit->mLog.clear();
    mgr().setup(mpUnit.get(), 3);
    mgr().entry(ok, cGUIAnimMgr::KIND_INSTANCE, cGUIAnimMgr::NO_SEQUENCE, kLog);
    mgr().entry(cancel, cGUIAnimMgr::KIND_INSTANCE, cGUIAnimMgr::NO_SEQUENCE, kLog);
    if (c.all)
      mgr().cancelAll(c.run);
    else
      mgr().cancel(cancel, c.run);
    EXPECT_EQ(mpUnit->mLog, c.log);
    EXPECT_EQ(mgr().getUsedNum(), c.all ? 0u : 1u);
  }
}

TEST_F(AnimMgrTest, AnEndActionMayWatchTheSameTargetAgain) {
  mgr().setup(mpUnit.get(), 1);
  mgr().entry(ok, cGUIAnimMgr::KIND_INSTANCE, cGUIAnimMgr::NO_SEQUENCE, kAgain);
  frames(10);
  // The record was cleared before the action ran, so the new watch has a place.
  EXPECT_EQ(mpUnit->mLog, std::vector<std::string>{"again 2"});
  ASSERT_EQ(mgr().getUsedNum(), 1u);
  EXPECT_EQ(mgr().getSlots()[0].mpTarget, ok);
  EXPECT_EQ(mgr().getSlots()[0].mCallback, kLog);
  frames(1);  // still at its end: the new watch ends on the next update
  EXPECT_EQ(mpUnit->mLog, (std::vector<std::string>{"again 2", "end 2"}));
  EXPECT_EQ(mgr().getUsedNum(), 0u);
  // The same from an entry that ends a pending watch.
  mpUnit->mLog.clear();
  mgr().entry(cancel, cGUIAnimMgr::KIND_INSTANCE, cGUIAnimMgr::NO_SEQUENCE, kAgain);
  mgr().entry(cancel, cGUIAnimMgr::KIND_INSTANCE, 1);
  EXPECT_EQ(mpUnit->mLog, std::vector<std::string>{"again 3"});
  ASSERT_EQ(mgr().getUsedNum(), 1u);
  EXPECT_EQ(mgr().getSlots()[0].mNextSequence, 1u);  // the new entry replaced the action's
}

TEST_F(AnimMgrTest, KillFreesTheWatchesWithoutRunningThem) {
  mgr().setup(mpUnit.get(), 2);
  mgr().entry(ok, cGUIAnimMgr::KIND_INSTANCE, cGUIAnimMgr::NO_SEQUENCE, kLog);
  mgr().entry(cancel, cGUIAnimMgr::KIND_INSTANCE, 1);
  mpUnit->kill();
  EXPECT_EQ(mpUnit->getBeFlag(), u32(cUnit::STATE_KILL));
  EXPECT_EQ(mgr().getSlots(), nullptr);
  EXPECT_EQ(mgr().getUsedNum(), 0u);
  frames(12);
  EXPECT_TRUE(mpUnit->mLog.empty());
  EXPECT_EQ(cancel->getSequenceId(), 0);
}

TEST_F(AnimMgrTest, TheSlotsComeFromTheResourceCategoryAlignedTo16) {
  KxTestAllocator heap;
  KxAllocator* saved = gKxMemoryRoot->getCategoryAllocator(KX_CATEGORY_RESOURCE);
  gKxMemoryRoot->setCategoryAllocator(KX_CATEGORY_RESOURCE, &heap);
  mgr().setup(mpUnit.get(), 3);
  EXPECT_EQ(heap.allocations, 1);
  EXPECT_EQ(heap.lastSize, 3 * sizeof(cGUIAnimMgr::Slot));
  EXPECT_EQ(heap.lastAlignment, 16u);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(mgr().getSlots()[i].mpTarget, nullptr);
  void* block = heap.lastBlock;
  mgr().setup(mpUnit.get(), 2);  // the earlier array goes back first
  EXPECT_EQ(heap.lastFreed, block);
  mgr().release();
  EXPECT_EQ(heap.frees, 2);
  heap.fail = true;
  EXPECT_KX_REPORT(mgr().setup(mpUnit.get(), 5), "cGUIAnimMgr::setup\\(\\) Can't allocate slot buffer.\nsize=[0-9]+bytes.");
  gKxMemoryRoot->setCategoryAllocator(KX_CATEGORY_RESOURCE, saved);
}

}  // namespace
