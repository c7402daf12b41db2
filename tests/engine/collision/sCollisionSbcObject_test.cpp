// The geometry registry through the collision frame: registrations reach a
// tree at the next frame's start, the unit's update re-files its leaf by its
// moving state and group, removals leave at the frame's end, a removal
// before the flush withdraws the registration, and the clear-all, the world
// offset and registrations from several threads at once.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "engine/collision/sCollision.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/collision/CollisionTestMatrix.h"

namespace {

using kxtest::translation;

using Info = sCollision::SbcObject::cRegisterInfo;

// Fixture with one collision system and the units a test creates in it. The units get no pointer
// to the system, so it has to exist before the first setup() call.
class GeometryRegistry : public ::testing::Test {
 protected:
  void SetUp() override { mpSystem = std::make_unique<sCollision>(); }
  void TearDown() override {
    // Units go before the system: deleting one that was never killed still withdraws its
    // registration, which needs a live system.
    mUnits.clear();
    mpSystem.reset();
  }
  // Returns a unit whose registration is queued but not yet filed, because setup() queues it and
  // only a later frame() flushes it. The pointer is borrowed from mUnits and stays valid as the
  // vector grows, since only the unique_ptrs move.
  uScrollCollisionGeometry* unit(const KxAABB& box = {{-1, -1, -1}, {1, 1, 1}}) {
    mUnits.push_back(std::make_unique<uScrollCollisionGeometry>());
    KxGeomAABB shape;
    shape.mAABB = box;
    mUnits.back()->editGeometryInfo(0)->setGeometry(&shape);
    mUnits.back()->setup();
    return mUnits.back().get();
  }
  // Tests that must look between the flush, the update and the end of the frame call these three
  // steps themselves.
  void frame() {
    mpSystem->beginFrame();
    mpSystem->update();
    mpSystem->endFrame();
  }
  sCollision::SbcObject& registry() { return mpSystem->getSbcObject(); }
  // Kind 1 selects the group's moving tree; any other value selects its static tree.
  u32 leaves(s32 kind, u32 group = 0) {
    return (kind == 1 ? registry().getMovingTree(group) : registry().getStaticTree(group)).getLeafNum();
  }

  std::unique_ptr<sCollision> mpSystem;
  std::vector<std::unique_ptr<uScrollCollisionGeometry>> mUnits;
};

TEST_F(GeometryRegistry, ARegistrationIsFiledAtTheNextFrame) {
  uScrollCollisionGeometry* u = unit();
  Info* info = u->getRegisterInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(mpSystem->isRegistered(info));
  EXPECT_EQ(registry().getRegistPendingNum(), 1);
  EXPECT_EQ(leaves(0), 0u);
  frame();
  EXPECT_TRUE(mpSystem->isRegistered(info));
  EXPECT_EQ(registry().getRegistPendingNum(), 0);
  EXPECT_EQ(registry().getRegistNum(), 1u);
  EXPECT_EQ(info->mTreeKind, 0);
  EXPECT_EQ(leaves(0), 1u);
  // The default box reaches from -1 to 1, and no matrix was reserved, so the leaf keeps the upper
  // bound of 1.
  EXPECT_EQ(info->mpTreeLeaf->mAABB.maxpos.x, 1.0f);
  EXPECT_EQ(mpSystem->registGeometry(nullptr), nullptr);
}

// One unit through a row of changes; after each frame its leaf is in the one
// tree its state names, with its bounds.
TEST_F(GeometryRegistry, TheUpdateRefilesTheLeafByMotionAndGroup) {
  uScrollCollisionGeometry* u = unit();
  Info* info = u->getRegisterInfo();
  frame();
  struct Step {
    const char* what;
    KxMatrix matrix;
    bool reset;
    u32 groupIndex;
    s32 kind;
    f32 minX;
  } steps[] = {
      {"placed", translation(10, 0, 0), true, 0, 0, 9},
      {"moving", translation(20, 0, 0), false, 0, 1, 19},
      {"moving in another group", translation(30, 0, 0), false, 3, 1, 29},
      {"at rest there", translation(30, 0, 0), true, 3, 0, 29},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    u->getFilter().setScrGroupIndex(s.groupIndex);
    // The last argument places the unit without motion, so the leaf goes to the static tree (kind
    // 0); without it the unit counts as moving (kind 1). The box starts at -1, so a move to x = 20
    // gives a lower bound of 19.
    u->reserveMatrix(s.matrix, s.reset);
    frame();
    ASSERT_NE(info->mpTreeLeaf, nullptr);
    EXPECT_EQ(info->mTreeKind, s.kind);
    EXPECT_EQ(info->mGroupNo, s32(s.groupIndex));
    EXPECT_EQ(info->mpTreeLeaf->mAABB.minpos.x, s.minX);
    // Checks both trees of groups 0 and 3, so a stale leaf in the previous tree fails too. In the
    // third step only the moving tree of group 3 may hold one.
    for (u32 g : {0u, 3u})
      for (s32 k : {0, 1}) EXPECT_EQ(leaves(k, g), k == s.kind && g == s.groupIndex ? 1u : 0u) << k << g;
  }
}

TEST_F(GeometryRegistry, AKillQueuesTheRemovalForTheFramesEnd) {
  uScrollCollisionGeometry* u = unit();
  // Fetched before the kill, after which the unit returns null for its record.
  Info* info = u->getRegisterInfo();
  frame();
  u->kill();
  EXPECT_EQ(u->getRegisterInfo(), nullptr);
  EXPECT_EQ(u->getBeFlag(), u32(cUnit::STATE_KILL));
  EXPECT_FALSE(mpSystem->isRegistered(info));
  EXPECT_EQ(registry().getRemovePendingNum(), 1);
  mpSystem->removeGeometry(info);  // a second removal: nothing
  EXPECT_EQ(registry().getRemovePendingNum(), 1);
  mpSystem->beginFrame();
  mpSystem->update();
  EXPECT_EQ(leaves(0), 0u) << "a removal queued before the frame goes in its flush";
  mpSystem->endFrame();
  EXPECT_EQ(registry().getRegistNum(), 0u);
  EXPECT_EQ(registry().getRemovePendingNum(), 0);

  // One killed inside the frame leaves at its end.
  uScrollCollisionGeometry* v = unit();
  // A full frame files the registration first; otherwise the kill would withdraw a pending record
  // instead of queuing a removal.
  frame();
  mpSystem->beginFrame();
  mpSystem->update();
  v->kill();
  // This frame's flush ran before the kill, so the leaf is still in the tree until endFrame().
  EXPECT_EQ(leaves(0), 1u);
  mpSystem->endFrame();
  EXPECT_EQ(leaves(0), 0u);
  EXPECT_EQ(registry().getRegistNum(), 0u);
}

// A unit killed and deleted before its registration was flushed: the flush
// drops the record without reading the unit.
TEST_F(GeometryRegistry, ARemovalBeforeTheFlushWithdrawsTheRegistration) {
  // Owned by the test rather than by mUnits, so that it can be deleted before any frame runs.
  auto* u = new uScrollCollisionGeometry;
  u->setup();
  u->kill();
  delete u;
  auto* w = new uScrollCollisionGeometry;
  w->setup();
  delete w;  // deleted without a kill
  uScrollCollisionGeometry* kept = unit();
  frame();
  EXPECT_EQ(registry().getRegistNum(), 1u);
  EXPECT_EQ(registry().getRegistInfo(0), kept->getRegisterInfo());
  EXPECT_EQ(registry().getRegistPendingNum(), 0);
  EXPECT_EQ(leaves(0), 1u);
}

TEST_F(GeometryRegistry, TheClearAllRefilesRegisteredUnitsAtTheNextFlush) {
  uScrollCollisionGeometry* a = unit();
  uScrollCollisionGeometry* b = unit();
  frame();
  // Leaves a removal pending, so the clear-all has one to apply: b drops out and a stays
  // registered without a leaf.
  b->kill();
  mpSystem->clearAll();
  EXPECT_EQ(registry().mPurgePool, 1);
  EXPECT_EQ(leaves(0), 0u);
  EXPECT_EQ(registry().getRegistNum(), 1u) << "the pending removal was applied";
  uScrollCollisionGeometry* c = unit();
  frame();
  EXPECT_EQ(registry().mPurgePool, 0);
  // The two leaves are a, filed again, and c, filed for the first time.
  EXPECT_EQ(leaves(0), 2u);
  EXPECT_NE(a->getRegisterInfo()->mpTreeLeaf, nullptr);
  EXPECT_NE(c->getRegisterInfo()->mpTreeLeaf, nullptr);
}

TEST_F(GeometryRegistry, TheWorldOffsetPlacesEveryUnitKeepingItsMotion) {
  uScrollCollisionGeometry* still = unit();
  uScrollCollisionGeometry* moving = unit();
  still->reserveMatrix(translation(1, 2, 3), true);
  moving->reserveMatrix(translation(1, 0, 0), true);
  frame();
  // A second frame without the reset flag puts this unit in the moving tree before the offset is
  // applied.
  moving->reserveMatrix(translation(5, 0, 0), false);
  frame();
  ASSERT_EQ(moving->getRegisterInfo()->mTreeKind, 1);
  // No frame follows, so the matrices and the leaf must be up to date when the call returns. The
  // offset replaces the position instead of adding to it: x goes from 1 to 100, not 101, and the
  // lower bound becomes 100 - 1 = 99.
  mpSystem->setWorldOffset({}, {100, 0, 0});
  EXPECT_EQ(still->getMoveMatrix().getMatrix(0)->m[3][0], 100.0f);
  EXPECT_EQ(still->getRegisterInfo()->mTreeKind, 0);
  EXPECT_EQ(still->getRegisterInfo()->mpTreeLeaf->mAABB.minpos.x, 99.0f);
  EXPECT_EQ(moving->getMoveMatrix().getMatrix(0)->m[3][0], 100.0f);
  EXPECT_EQ(moving->getRegisterInfo()->mTreeKind, 1);
}

// Threads outside the framework share one slot; their appends are locked.
TEST_F(GeometryRegistry, RegistrationsFromSeveralThreadsAreAllFiled) {
  constexpr u32 kThreads = 3, kEach = 200;
  // Built before the threads start, so these only run setup(), each on its own index range; thread
  // 1 takes units 200 to 399.
  std::vector<std::unique_ptr<uScrollCollisionGeometry>> units(kThreads * kEach);
  for (auto& u : units) u = std::make_unique<uScrollCollisionGeometry>();
  std::vector<std::thread> threads;
  for (u32 t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (u32 i = 0; i < kEach; ++i) units[t * kEach + i]->setup();
    });
  for (u32 i = 0; i < 20; ++i) frame();  // beside the appends
  for (std::thread& t : threads) t.join();
  // The loop above may end before the last append, so one more frame after the joins files
  // whatever is still queued.
  frame();
  EXPECT_EQ(registry().getRegistNum(), kThreads * kEach);
  EXPECT_EQ(registry().getRegistPendingNum(), 0);
  EXPECT_EQ(leaves(0), kThreads * kEach);
  // Deleted without a kill, so the destructor alone must queue the removals that the next frame
  // applies.
  for (auto& u : units) u.reset();
  frame();
  EXPECT_EQ(registry().getRegistNum(), 0u);
}

}  // namespace
