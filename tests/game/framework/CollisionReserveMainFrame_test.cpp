// The collision system inside the game's main system: a unit's first pass
// moves the bundle's room mesh and its parts from the game thread, from jobs
// and from delay jobs; the collision update right after that pass applies
// every move, slot by slot, and leaves every queue empty. The broadcasts then
// move and clear the registered meshes.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "tests/support/BundleMainTest.h"
#include "tests/engine/collision/CollisionTestMatrix.h"

namespace {

using kxtest::translation;

f32 translationY(const KxMatrix* m) { return m->m[3][1]; }

// Pushes its moves once, in the first pass after it is armed.
class uCollisionMover : public cUnit {
  KX_DECLARE_DTI(uCollisionMover)
 public:
  void move() override {
    if (!mArmed) return;
    mArmed = false;
    sCollision* collision = sCollision::get();
    sMain* main = sMain::get();
    // Game thread: part 0, and a whole-mesh move that the delay job's follows.
    mSlotSeen[sCollision::getThreadSlot()] = 1;
    mPushed += collision->reserveMoveParts(mParts, 0, translation(0, 10, 0), 1);
    mPushed += collision->reserveMoveAll(mWhole, translation(0, 1, 0), 1);
    for (u32 part = 1; part <= 2; ++part) main->addJob(this, &uCollisionMover::job, part);
    main->runJob(2);
    const u64 ticket = main->addDelayJob(this, &uCollisionMover::delayJob, 3u);
    main->waitDelayJob(ticket);
    mMoved = true;
  }
  void job(u32 part) {
    mSlotSeen[sCollision::getThreadSlot()] = 1;
    mPushed += sCollision::get()->reserveMoveParts(mParts, part, translation(0, 10.0f * f32(part + 1), 0), 1);
  }
  void delayJob(u32 part) {
    sCollision* collision = sCollision::get();
    mSlotSeen[sCollision::getThreadSlot()] = 1;
    mPushed += collision->reserveMoveParts(mParts, part, translation(0, 40, 0), 1);
    mPushed += collision->reserveMoveAll(mWhole, translation(0, 2, 0), 1);
  }

  s32 mParts = -1, mWhole = -1;
  bool mArmed = false;
  bool mMoved = false;
  std::atomic<u32> mPushed{0};
  std::atomic<u8> mSlotSeen[sCollision::kThreadSlotNum] = {};
};
KX_DEFINE_DTI(uCollisionMover, cUnit, 0);

// Once armed, pushes on the first delay-job thread's slot (2) and on the game
// thread's (0) in one first pass, in the order asked.
class uSlotPusher : public cUnit {
  KX_DECLARE_DTI(uSlotPusher)
 public:
  void move() override {
    if (!mArmed) return;
    mArmed = false;
    if (mZeroFirst) pushOnGameThread();
    // The delay job lands on either delay-job thread; only the first one's pushes.
    sMain* main = sMain::get();
    for (u32 i = 0; i < 200 && !mDelayPushed.load(); ++i) main->waitDelayJob(main->addDelayJob(this, &uSlotPusher::delayJob, 0u));
    if (!mZeroFirst) pushOnGameThread();
  }
  void pushOnGameThread() {
    mGameSlot = sCollision::getThreadSlot();
    mPushed += mOnSlot0();
  }
  void delayJob(u32) {
    if (sCollision::getThreadSlot() != 2) return;
    mPushed += mOnSlot2();
    mDelayPushed = true;
  }

  std::function<u32()> mOnSlot2, mOnSlot0;
  bool mZeroFirst = false;
  bool mArmed = false;
  u32 mGameSlot = ~0u;
  std::atomic<bool> mDelayPushed{false};
  std::atomic<u32> mPushed{0};
};
KX_DEFINE_DTI(uSlotPusher, cUnit, 0);

class CollisionReserveMainFrameTest : public kxtest::BundleMainTest {
 protected:
  void releaseOnGameThread() override {
    if (mpRoom) mpRoom->release();
  }

  rCollision* mpRoom = nullptr;
  uCollisionMover* mpMover = nullptr;
  uSlotPusher* mpPusher = nullptr;
};

}  // namespace

TEST_F(CollisionReserveMainFrameTest, MovesFromEveryThreadAreAppliedAfterTheFirstPass) {
  if (!mpMain) return;
  mpMain->setNextJobThreadNum(2);
  frame();
  ASSERT_EQ(mpMain->getJobThreadNum(), 2u);
  const bool forced = sMain::isJobShareForced();
  sMain::setJobShareForced(true);  // the worker takes jobs of every batch

  mpGame->run([this] {
    mpRoom = static_cast<rCollision*>(
        sResource::get()->requestResource(&rCollision::DTI, "collision\\sample\\room", sResource::REQUEST_NOW));
    if (!mpRoom) return;
    sCollision* collision = sCollision::get();
    mpMover = new uCollisionMover;
    mpMover->mParts = collision->registSbc(mpRoom, 0xFFFFFFFF, 1, true);
    mpMover->mWhole = collision->registSbc(mpRoom, 0xFFFFFFFF, 1, true);
    addTestUnit(mpMover);
  });
  ASSERT_NE(mpRoom, nullptr) << "no collision\\sample\\room in " KX_BUNDLE_FOLDER;
  ASSERT_GE(mpRoom->getPartNum(), 4u);
  ASSERT_GE(mpMover->mParts, 0);
  ASSERT_NE(mpMover->mParts, mpMover->mWhole);
  frame();  // the unit's first pass

  mpGame->run([this] { mpMover->mArmed = true; });
  bool checked = false;
  runGameFrame(mpMain, mpGame, kFrame30, [&] {
    // Still inside the frame, after every system's update.
    sCollision* collision = sCollision::get();
    ASSERT_TRUE(mpMover->mMoved);
    checked = true;
    EXPECT_EQ(mpMover->mPushed.load(), 6u);
    EXPECT_TRUE(mpMover->mSlotSeen[0].load());
    EXPECT_TRUE(mpMover->mSlotSeen[1].load()) << "the job worker pushed";
    EXPECT_TRUE(mpMover->mSlotSeen[2].load() || mpMover->mSlotSeen[3].load()) << "a delay-job thread pushed";
    const sCollision::Sbc* parts = collision->getSbc(mpMover->mParts);
    const sCollision::Sbc* whole = collision->getSbc(mpMover->mWhole);
    ASSERT_TRUE(parts && whole);
    const f32 heights[] = {10, 20, 30, 40};
    for (u32 i = 0; i < 4; ++i) {
      ASSERT_TRUE(parts->mpParts[i].hasTransform()) << i;
      EXPECT_EQ(translationY(parts->mpParts[i].getWorldMatrix(0)), heights[i]) << i;
      ASSERT_NE(parts->mpParts[i].mpTreeLeaf, nullptr) << i;
      EXPECT_GE(parts->mpParts[i].mpTreeLeaf->mAABB.minpos.y, heights[i] - 1) << i;
    }
    EXPECT_EQ(collision->getSbcArray().getTree(sCollision::cSbcArrayBP::TREE_PARTS_STATIC, 0).getLeafNum(), 4u);
    // The delay job's slot is applied after the game thread's.
    EXPECT_EQ(translationY(whole->getWorldMatrix(0)), 2.0f);
    ASSERT_NE(whole->mpTreeLeaf, nullptr);
    EXPECT_EQ(whole->mTreeKind, 0);
    for (u32 g = 0; g < sCollision::RESERVE_GROUP_NUM; ++g) {
      EXPECT_EQ(collision->getPendingNum(g), 0) << g;
      for (u32 s = 0; s < sCollision::kThreadSlotNum; ++s) EXPECT_EQ(collision->getReserveNum(g, s), 0u) << g << s;
    }
  });
  EXPECT_TRUE(checked);
  sMain::setJobShareForced(forced);

  // The world-offset broadcast puts every mesh and moved part at the offset;
  // the reset broadcast empties the system.
  mpGame->run([this] {
    sCollision* collision = sCollision::get();
    mpMain->shiftOrigin({0, 0, 0}, {5, 6, 7});
    EXPECT_EQ(collision->getWorldOffset(), (KxVector3{5, 6, 7}));
    for (s32 h : {mpMover->mParts, mpMover->mWhole}) {
      const sCollision::Sbc* sbc = collision->getSbc(h);
      ASSERT_NE(sbc, nullptr);
      EXPECT_EQ(translationY(sbc->getWorldMatrix(0)), 6.0f) << h;
    }
    EXPECT_EQ(translationY(collision->getSbc(mpMover->mParts)->mpParts[0].getWorldMatrix(0)), 6.0f);
    mpMain->reset();
    mpMover = nullptr;  // the reset deleted the units
    EXPECT_EQ(collision->getSbcNum(), 0u);
    EXPECT_EQ(collision->getWorldOffset(), KxVector3::ZERO);
  });
  frame();
}

// The flush takes group by group (part move, whole-mesh move, part reset,
// whole-mesh reset, release, registration) and, in a group, slot 0 before
// slot 2, whichever thread pushed first.
TEST_F(CollisionReserveMainFrameTest, PushesOnSlotsTwoAndZeroAreAppliedGroupByGroupSlotZeroFirst) {
  if (!mpMain) return;
  mpGame->run([this] {
    mpRoom = static_cast<rCollision*>(
        sResource::get()->requestResource(&rCollision::DTI, "collision\\sample\\room", sResource::REQUEST_NOW));
    if (!mpRoom) return;
    mpPusher = new uSlotPusher;
    addTestUnit(mpPusher);
  });
  ASSERT_NE(mpRoom, nullptr) << "no collision\\sample\\room in " KX_BUNDLE_FOLDER;
  frame();  // the unit's first pass

  s32 h = -1, registered = -2;
  sCollision* collision = nullptr;
  auto moveAll = [&](f32 y) { return collision->reserveMoveAll(h, translation(0, y, 0), 1); };
  auto placed = [&](bool transformed, f32 y) {
    const sCollision::Sbc* sbc = collision->getSbc(h);
    ASSERT_NE(sbc, nullptr);
    ASSERT_EQ(sbc->hasTransform(), transformed);
    if (transformed) {
      EXPECT_EQ(translationY(sbc->getWorldMatrix(0)), y);
    }
  };
  const struct Row {
    const char* what;
    bool zeroFirst;
    std::function<u32()> onSlot2, onSlot0;
    u32 pushed;
    std::function<void()> check;
  } rows[] = {
      {"one group, slot 0 pushed last", false, [&] { return moveAll(2); }, [&] { return moveAll(1); }, 2,
       [&] { placed(true, 2); }},
      {"one group, slot 0 pushed first", true, [&] { return moveAll(2); }, [&] { return moveAll(1); }, 2,
       [&] { placed(true, 2); }},
      {"parts in one group", false, [&] { return collision->reserveMoveParts(h, 1, translation(0, 20, 0), 1); },
       [&] { return collision->reserveMoveParts(h, 1, translation(0, 10, 0), 1); }, 2,
       [&] { EXPECT_EQ(translationY(collision->getSbc(h)->mpParts[1].getWorldMatrix(0)), 20.0f); }},
      {"a reset on slot 0 after a move on slot 2", false, [&] { return moveAll(3); },
       [&] { return collision->reserveMoveResetAll(h); }, 2, [&] { placed(false, 0); }},
      // The game thread releases the mesh at once and queues it again: the
      // queued move finds the released entry, and the registration that
      // takes the entry's handle comes after it, so the fresh entry stays put.
      {"a registration on slot 0 after a move on slot 2 of the same mesh", false, [&] { return moveAll(4); },
       [&] {
         collision->releaseSbc(u32(h));
         sCollision::cSbcRegistReserveInfo again;
         again.setResource(mpRoom);
         again.mpHandleOut = &registered;
         return collision->pushReserve(again);
       },
       2,
       [&] {
         EXPECT_EQ(registered, h) << "the released handle is taken again";
         placed(false, 0);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    mpGame->run([&] {
      collision = sCollision::get();
      h = collision->registSbc(mpRoom, 0xFFFFFFFF, 1, true);
      registered = -2;
      mpPusher->mOnSlot2 = row.onSlot2;
      mpPusher->mOnSlot0 = row.onSlot0;
      mpPusher->mZeroFirst = row.zeroFirst;
      mpPusher->mDelayPushed = false;
      mpPusher->mPushed = 0;
      mpPusher->mArmed = true;
    });
    ASSERT_GE(h, 0);
    frame();
    mpGame->run([&] {
      ASSERT_TRUE(mpPusher->mDelayPushed.load()) << "no delay job ran on slot 2";
      EXPECT_EQ(mpPusher->mGameSlot, 0u);
      EXPECT_EQ(mpPusher->mPushed.load(), row.pushed);
      row.check();
      for (u32 g = 0; g < sCollision::RESERVE_GROUP_NUM; ++g) EXPECT_EQ(collision->getPendingNum(g), 0) << g;
      collision->releaseSbc(u32(h));
      EXPECT_EQ(collision->getSbc(h), nullptr);
    });
  }
}
