// The skinned-mesh registry on its own (no main system, so one job thread):
// the exact-class rule, the queued registration and release with their
// flushes and the tree of the units' boxes. The units here have no owner, so
// their boxes stay empty; the refresh of owned units is in uDynamicSbc_test.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/collision/sCollision.h"
#include "engine/collision/uDynamicSbc.h"

namespace {

class SkinMeshChild : public uDynamicSbc {
  KX_DECLARE_DTI(SkinMeshChild)
};
KX_DEFINE_DTI(SkinMeshChild, uDynamicSbc, 0);

using Info = sCollision::cSbcSkinMesh::cRegisterInfo;

class SkinMeshes : public ::testing::Test {
 protected:
  void SetUp() override {
    mpSystem = new sCollision();
    ASSERT_NE(mpSystem, nullptr);
  }
  void TearDown() override { delete mpSystem; }
  uDynamicSbc* movingUnit(f32) {
    auto* u = new uDynamicSbc();
    u->setBeFlag(cUnit::STATE_ACTIVE);
    u->setMove(true);
    return u;
  }
  sCollision::cSbcSkinMesh& registry() { return mpSystem->getSbcSkinMesh(); }
  sCollision* mpSystem = nullptr;
};

TEST_F(SkinMeshes, OnlyTheExactClassIsRegistered) {
  SkinMeshChild child;
  cUnit plain;
  EXPECT_EQ(mpSystem->registerSkinMesh(&child), nullptr);
  EXPECT_EQ(mpSystem->registerSkinMesh(&plain), nullptr);
  EXPECT_EQ(mpSystem->registerSkinMesh(nullptr), nullptr);
  EXPECT_EQ(registry().getRegistPendingNum(), 0);
  uDynamicSbc* unit = movingUnit(0);
  Info* info = mpSystem->registerSkinMesh(unit);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->mIsRegist.load(), 0);
  EXPECT_EQ(info->getUnit(), unit);
  EXPECT_EQ(info->mpLeaf, nullptr);
  EXPECT_EQ(registry().getRegistPendingNum(), 1);
  mpSystem->update();
  EXPECT_EQ(info->mIsRegist.load(), 1);
  EXPECT_EQ(registry().getRegisterNum(), 1u);
  ASSERT_NE(info->mpLeaf, nullptr);
  EXPECT_EQ(info->mpLeaf->mAABB.minpos.x, unit->getBox().minpos.x);
  EXPECT_EQ(registry().getTree().getLeafNum(), 1u);
  mpSystem->unregisterSkinMesh(info);
  mpSystem->beginFrame();
  EXPECT_EQ(registry().getRegisterNum(), 0u);
  EXPECT_EQ(registry().getTree().getLeafNum(), 0u);
  delete unit;
}

TEST_F(SkinMeshes, ReleasesTakeEffectOnceWhereverTheRecordIs) {
  struct Case {
    const char* name;
    bool registeredFirst;  // an update between registration and release
    bool twice;            // the release asked for twice
    bool beginFrameOnly;   // only the frame start flushes
  } cases[] = {{"registration and release in one frame", false, false, false},
               {"released while still queued, frame start", false, false, true},
               {"registered, released twice", true, true, false},
               {"queued, released twice, frame start", false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uDynamicSbc* unit = movingUnit(2);
    Info* info = mpSystem->registerSkinMesh(unit);
    ASSERT_NE(info, nullptr);
    if (c.registeredFirst) mpSystem->update();
    mpSystem->unregisterSkinMesh(info);
    EXPECT_EQ(info->mIsRegist.load(), 0);
    if (c.twice) mpSystem->unregisterSkinMesh(info);
    EXPECT_EQ(registry().getReleasePendingNum(), 1);
    if (c.beginFrameOnly) mpSystem->beginFrame();
    else mpSystem->update();
    // The record is gone (asan sees a second delete); later flushes find nothing.
    EXPECT_EQ(registry().getRegisterNum(), 0u);
    EXPECT_EQ(registry().getTree().getLeafNum(), 0u);
    mpSystem->update();
    EXPECT_EQ(registry().getRegisterNum(), 0u);
    delete unit;
  }
}

TEST_F(SkinMeshes, AUnitDeletedWhileRegisteredIsDroppedAndItsRecordStillReleases) {
  uDynamicSbc* unit = movingUnit(0);
  Info* info = mpSystem->registerSkinMesh(unit);
  mpSystem->update();
  ASSERT_EQ(registry().getTree().getLeafNum(), 1u);
  delete unit;
  EXPECT_EQ(info->getUnit(), nullptr);
  mpSystem->update();
  EXPECT_EQ(registry().getRegisterNum(), 0u);
  EXPECT_EQ(registry().getTree().getLeafNum(), 0u);
  // Whoever kept the record may still release it, once.
  mpSystem->unregisterSkinMesh(info);
  mpSystem->unregisterSkinMesh(info);
  mpSystem->beginFrame();
  EXPECT_EQ(registry().getReleasePendingNum(), 0);
}

TEST_F(SkinMeshes, WithoutUnitsTheUpdateRefreshesNothing) {
  mpSystem->update();
  EXPECT_EQ(registry().getRegisterNum(), 0u);
  // Records left at the end are deleted with the system.
  uDynamicSbc* unit = movingUnit(0);
  mpSystem->registerSkinMesh(unit);
  mpSystem->registerSkinMesh(unit);
  mpSystem->update();
  EXPECT_EQ(registry().getRegisterNum(), 2u);
  mpSystem->registerSkinMesh(unit);
  delete mpSystem;
  mpSystem = nullptr;
  delete unit;
}

TEST_F(SkinMeshes, RegistrationsAndReleasesFromOtherThreadsReachTheRegistryOnce) {
  // Threads outside the main system share one slot; each pushes under its mutex.
  constexpr u32 kThreads = 4, kEach = 8;
  std::vector<uDynamicSbc*> units;
  for (u32 i = 0; i < kThreads * kEach; ++i) units.push_back(movingUnit(f32(i)));
  std::vector<Info*> infos(units.size(), nullptr);
  std::vector<std::thread> threads;
  for (u32 t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (u32 k = 0; k < kEach; ++k) infos[t * kEach + k] = mpSystem->registerSkinMesh(units[t * kEach + k]);
    });
  for (std::thread& t : threads) t.join();
  mpSystem->update();
  EXPECT_EQ(registry().getRegisterNum(), kThreads * kEach);
  EXPECT_EQ(registry().getTree().getLeafNum(), kThreads * kEach);
  threads.clear();
  for (u32 t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (u32 k = 0; k < kEach; ++k) mpSystem->unregisterSkinMesh(infos[t * kEach + k]);
    });
  for (std::thread& t : threads) t.join();
  mpSystem->beginFrame();
  EXPECT_EQ(registry().getRegisterNum(), 0u);
  EXPECT_EQ(registry().getTree().getLeafNum(), 0u);
  for (uDynamicSbc* u : units) delete u;
}

}  // namespace
