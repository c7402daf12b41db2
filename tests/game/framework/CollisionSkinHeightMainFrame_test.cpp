// The collision system's height fields, mesh handles and skinned meshes in
// the game's main system with two job threads: the bundle's ground loads
// through the resource manager and is added; a unit's first pass moves the
// room mesh by part id from a job and switches it by handle; skinned mesh
// units registered from a job stay registered (without an owner they build
// nothing) and are then released.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "tests/support/BundleMainTest.h"

namespace {

using Info = sCollision::cSbcSkinMesh::cRegisterInfo;

class uSkinMeshDriver : public cUnit {
  KX_DECLARE_DTI(uSkinMeshDriver)
 public:
  void move() override {
    if (!mArmed) return;
    mArmed = false;
    sMain* main = sMain::get();
    main->addJob(this, &uSkinMeshDriver::job, 0u);
    main->addJob(this, &uSkinMeshDriver::job, 1u);
    main->runJob(2);
  }
  void job(u32 i) {
    sCollision* collision = sCollision::get();
    mpInfo[i].store(collision->registerSkinMesh(mpMesh[i]));
    // Part id 1 (the desk) lifted from a job thread.
    if (i == 0) mMoved = collision->reserveMovePartsByID(mRoom, 1, {0, 50, 0}, KxQuaternion(0, 0, 0, 1), 1);
  }

  uDynamicSbc* mpMesh[2] = {};
  std::atomic<Info*> mpInfo[2] = {};
  s32 mRoom = -1;
  std::atomic<u32> mMoved{0};
  bool mArmed = false;
};
KX_DEFINE_DTI(uSkinMeshDriver, cUnit, 0);

class CollisionSkinHeightMainFrameTest : public kxtest::BundleMainTest {
 protected:
  void releaseOnGameThread() override {
    if (mpRoom) mpRoom->release();
    if (mpGround) mpGround->release();
  }

  rCollision* mpRoom = nullptr;
  rCollisionHeightField* mpGround = nullptr;
  uSkinMeshDriver* mpDriver = nullptr;
  uDynamicSbc* mpMeshes[2] = {};
};

}  // namespace

TEST_F(CollisionSkinHeightMainFrameTest, GroundMeshHandlesAndSkinnedMeshesRunInTheFrame) {
  if (!mpMain) return;
  mpMain->setNextJobThreadNum(2);
  frame();
  ASSERT_EQ(mpMain->getJobThreadNum(), 2u);
  const bool forced = sMain::isJobShareForced();
  sMain::setJobShareForced(true);

  mpGame->run([this] {
    sCollision* collision = sCollision::get();
    mpGround = static_cast<rCollisionHeightField*>(sResource::get()->requestResource(
        &rCollisionHeightField::DTI, "collision\\sample\\ground", sResource::REQUEST_NOW));
    mpRoom = static_cast<rCollision*>(
        sResource::get()->requestResource(&rCollision::DTI, "collision\\sample\\room", sResource::REQUEST_NOW));
    if (!mpGround || !mpRoom) return;
    EXPECT_EQ(collision->addHeightField(mpGround, 0xFFFFFFFF, 1), 0);
    mpDriver = new uSkinMeshDriver;
    mpDriver->mRoom = collision->registSbc(mpRoom, 0xFFFFFFFF, 1, true);
    for (u32 i = 0; i < 2; ++i) {
      mpMeshes[i] = new uDynamicSbc;
      mpDriver->mpMesh[i] = mpMeshes[i];
      addTestUnit(mpMeshes[i]);
    }
    addTestUnit(mpDriver);
  });
  ASSERT_NE(mpGround, nullptr) << "no collision\\sample\\ground in " KX_BUNDLE_FOLDER;
  ASSERT_NE(mpRoom, nullptr);
  EXPECT_EQ(mpGround->getCellNum(), 24u);
  EXPECT_EQ(mpGround->getHeightNum(), 35u);
  EXPECT_EQ(sCollision::get()->getHeightField(0)->getResource(), mpGround);
  // The ramp's triangles carry the slope attribute.
  EXPECT_EQ(sCollision::get()->getSbcHeightField().getTriangleAttribute(0, 2, 1, 0), 8u);
  frame();  // the units' setup

  mpGame->run([this] { mpDriver->mArmed = true; });
  frame();
  mpGame->run([&] {
    sCollision* collision = sCollision::get();
    EXPECT_EQ(mpDriver->mMoved.load(), 1u);
    const sCollision::Sbc* room = collision->getSbc(mpDriver->mRoom);
    ASSERT_NE(room, nullptr);
    const SbcPart* parts = mpRoom->getParts();
    for (u32 i = 0; i < room->mPartNum; ++i)
      if (parts[i].userId == 1) {
        ASSERT_TRUE(room->mpParts[i].hasTransform()) << i;
        EXPECT_EQ(room->mpParts[i].getWorldMatrix(0)->m[3][1], 50.0f);
      }
    // Switched off by handle: the part, then the whole mesh, refuse moves.
    collision->setSbcPartsActive(mpDriver->mRoom, 0, false);
    EXPECT_EQ(collision->reserveMoveParts(mpDriver->mRoom, 0, KxMatrix::IDENTITY, 0), 0u);
    collision->setSbcActive(mpDriver->mRoom, false);
    EXPECT_EQ(collision->reserveMoveAll(mpDriver->mRoom, KxMatrix::IDENTITY, 0), 0u);
    collision->setSbcActive(mpDriver->mRoom, true);
    EXPECT_EQ(collision->reserveMoveAll(mpDriver->mRoom, KxMatrix::IDENTITY, 0), 1u);
    // Both registrations reached the registry; each got its leaf.
    EXPECT_EQ(collision->getSbcSkinMesh().getRegisterNum(), 2u);
    EXPECT_EQ(collision->getSbcSkinMesh().getTree().getLeafNum(), 2u);
    for (u32 i = 0; i < 2; ++i) {
      Info* info = mpDriver->mpInfo[i].load();
      ASSERT_NE(info, nullptr);
      EXPECT_EQ(info->mIsRegist.load(), 1);
      EXPECT_NE(info->mpLeaf, nullptr);
    }
  });

  // Meshes without an owner stay registered and unbuilt frame after frame.
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    frame();
    mpGame->run([&] {
      EXPECT_EQ(sCollision::get()->getSbcSkinMesh().getRegisterNum(), 2u);
      for (uDynamicSbc* m : mpMeshes) EXPECT_FALSE(m->isUpdated());
    });
  }

  mpGame->run([this] {
    sCollision* collision = sCollision::get();
    for (u32 i = 0; i < 2; ++i) {
      collision->unregisterSkinMesh(mpDriver->mpInfo[i].load());
      collision->unregisterSkinMesh(mpDriver->mpInfo[i].load());  // ignored
    }
  });
  frame();
  mpGame->run([this] {
    EXPECT_EQ(sCollision::get()->getSbcSkinMesh().getRegisterNum(), 0u);
    EXPECT_EQ(sCollision::get()->getSbcSkinMesh().getTree().getLeafNum(), 0u);
    EXPECT_EQ(sCollision::get()->getSbcSkinMesh().getReleasePendingNum(), 0);
    for (uDynamicSbc*& m : mpMeshes) {
      m->kill();
      m = nullptr;
    }
  });
  frame();
  sMain::setJobShareForced(forced);
}
