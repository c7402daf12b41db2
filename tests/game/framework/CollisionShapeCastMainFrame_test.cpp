// Sphere casts from jobs in the game's main system: a unit reserves a move of
// the bundle's room mesh in the first unit pass and casts from two jobs at
// once; the casts of that pass still see the room where it was, those of the
// second pass (after the collision update) where the move put it, and both
// agree with the same casts on the game thread.
#include <gtest/gtest.h>

#include <vector>

#include "engine/collision/sCollision.h"
#include "game/framework/sAppUnit.h"
#include "tests/support/CollisionMainFrameTest.h"

namespace {

constexpr f32 kShift = 1000.0f;
const KxSphere kBall{0, 0, 0, 20};

struct SphereCast {
  KxVector3 start, end;
  u32 result = 0;
  KxVector3 stop;
  u32 slot = 99;
};

class uShapeCastDriver : public cUnit {
  KX_DECLARE_DTI(uShapeCastDriver)
 public:
  void move() override {
    if (!mArmed) return;
    KxMatrix away = KxMatrix::IDENTITY;
    away.m[3][0] = kShift;
    mReserved = sCollision::get()->moveSbc(mHandle, away, 1);
    runCasts(mBefore);
  }
  void moveSecond() override {
    if (!mArmed) return;
    mArmed = false;
    runCasts(mAfter);
  }
  void runCasts(std::vector<SphereCast>* set) {
    mpSet = set;
    kxtest::runJobPair(this, &uShapeCastDriver::job);
  }
  void job(u32 i) {
    for (SphereCast& c : mpSet[i]) {
      c.slot = sCollision::getThreadSlot();
      c.stop = c.end;
      c.result = sCollision::get()->castSphere(&c.stop, c.start, kBall, nullptr);
    }
  }
  std::vector<SphereCast> mBefore[2], mAfter[2];
  std::vector<SphereCast>* mpSet = nullptr;
  s32 mHandle = -1;
  u32 mReserved = 0;
  bool mArmed = false;
};
KX_DEFINE_DTI(uShapeCastDriver, cUnit, 0);

class CollisionShapeCastMainFrameTest : public kxtest::CollisionMainFrameTest {
 protected:
  rCollision* mpRoom = nullptr;
  uShapeCastDriver* mpCaster = nullptr;
};

}  // namespace

TEST_F(CollisionShapeCastMainFrameTest, AJobSeesTheRoomWhereTheFramesMovePutIt) {
  if (!mpMain) return;
  ASSERT_TRUE(startTwoJobThreads());
  s32 handle = -1;
  mpGame->run([&] {
    mpRoom = load<rCollision>("collision\\sample\\room");
    if (!mpRoom) return;
    handle = sCollision::get()->registSbc(mpRoom, 0xFFFFFFFF, 1, true);
    mpCaster = new uShapeCastDriver;
    mpCaster->mHandle = handle;
    // Falls onto the room where it stands and where the move takes it; the
    // first job takes the one set, the second the other.
    for (u32 i = 0; i < 2; ++i)
      for (s32 x = -240; x <= 240; x += 60)
        for (s32 z = -240; z <= 200; z += 55) {
          SphereCast c;
          c.start = {f32(x) + (i ? kShift : 0), 600, f32(z)};
          c.end = c.start + KxVector3{15, -900, -10};
          mpCaster->mBefore[i].push_back(c);
          mpCaster->mAfter[i].push_back(c);
        }
    addDriver(mpCaster);
  });
  ASSERT_NE(mpRoom, nullptr) << "no collision\\sample\\room in " KX_BUNDLE_FOLDER;
  ASSERT_GE(handle, 0);
  frame();  // the unit's setup
  // The game thread's view of the room where it stands.
  std::vector<SphereCast> still[2];
  mpGame->run([&] {
    for (u32 i = 0; i < 2; ++i) {
      still[i] = mpCaster->mBefore[i];
      for (SphereCast& c : still[i]) {
        c.stop = c.end;
        c.result = sCollision::get()->castSphere(&c.stop, c.start, kBall, nullptr);
      }
    }
    mpCaster->mArmed = true;
  });
  frame();
  mpGame->run([&] {
    EXPECT_EQ(mpCaster->mReserved, 1u);
    EXPECT_NE(mpCaster->mBefore[0][0].slot, mpCaster->mBefore[1][0].slot) << "the two jobs ran on two threads";
    u32 hits[2][2] = {};
    for (u32 i = 0; i < 2; ++i) {
      for (size_t k = 0; k < still[i].size(); ++k) {
        const SphereCast& before = mpCaster->mBefore[i][k];
        ASSERT_EQ(before.result, still[i][k].result) << i << " " << k;
        EXPECT_EQ(before.stop.y, still[i][k].stop.y);
        hits[0][i] += before.result != 0;
        // The same cast now, with the move applied.
        const SphereCast& after = mpCaster->mAfter[i][k];
        KxVector3 stop = after.end;
        ASSERT_EQ(after.result, sCollision::get()->castSphere(&stop, after.start, kBall, nullptr)) << i << " " << k;
        EXPECT_EQ(after.stop.y, stop.y);
        hits[1][i] += after.result != 0;
      }
    }
    // Before the update only the casts over the room's old place hit; after
    // it only those over its new place.
    EXPECT_EQ(hits[0][0], still[0].size());
    EXPECT_EQ(hits[0][1], 0u);
    EXPECT_EQ(hits[1][0], 0u);
    EXPECT_EQ(hits[1][1], still[1].size());
    sCollision::get()->releaseSbc(u32(handle));
  });
  frame();
}
