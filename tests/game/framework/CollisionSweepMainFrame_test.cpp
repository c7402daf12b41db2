// Sweeps from four threads at once in the game's main system: chains of
// spheres and capsules fall through the bundle's room mesh and ground, every
// node swept each frame from its previous to its new position as a spring
// chain moves its nodes; two chains on the job threads, one in a delay job
// and one on the game thread. No node ends inside a wall or below the floor,
// and every sweep equals the same sweep run alone on the game thread.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/collision/sCollision.h"
#include "game/framework/sAppUnit.h"
#include "tests/support/CollisionMainFrameTest.h"

namespace {

constexpr u32 kChainNum = 4, kNodeNum = 6, kFrameNum = 60;
constexpr f32 kRadius = 15, kAxis = 25;
// The room's floor is at y = 0, its walls at x = -300 and z = -300; the
// ground's flat left part lies on the floor's plane.
constexpr f32 kWall = -300;

struct Sweep {
  KxVector3 start, end;
  bool capsule = false;
  KxVector3 axis;
  u32 result = 0;
  KxVector3 stop;
};

struct Chain {
  KxVector3 pos[kNodeNum], vel[kNodeNum];
  std::vector<Sweep> sweeps;
  u32 slot = 99;
};

u32 runSweep(const Sweep& s, KxVector3* stop, const sCollision::Param& param) {
  *stop = s.end;
  if (s.capsule) return sCollision::get()->sweepCapsule(stop, s.start, {KxVector3{}, s.axis, kRadius}, param);
  return sCollision::get()->sweepSphere(stop, s.start, {0, 0, 0, kRadius}, param);
}

class uChainDriver : public cUnit {
  KX_DECLARE_DTI(uChainDriver)
 public:
  void move() override {
    if (!mArmed) return;
    sMain* main = sMain::get();
    main->addJob(this, &uChainDriver::step, 0u);
    main->addJob(this, &uChainDriver::step, 1u);
    const u64 ticket = main->addDelayJob(this, &uChainDriver::step, 2u);
    step(3);
    main->runJob(2);
    main->waitDelayJob(ticket);
  }
  // One frame of one chain: odd nodes are capsules reaching toward the
  // node before them, as it stood when the frame began.
  void step(u32 index) {
    Chain& c = mChains[index];
    c.slot = sCollision::getThreadSlot();
    KxVector3 before[kNodeNum];
    for (u32 i = 0; i < kNodeNum; ++i) before[i] = c.pos[i];
    for (u32 i = 0; i < kNodeNum; ++i) {
      Sweep s;
      s.start = c.pos[i];
      s.end = c.pos[i] + c.vel[i];
      s.capsule = i % 2 == 1;
      if (s.capsule) {
        const KxVector3 d = before[i - 1] - before[i];
        const f32 l = d.length();
        s.axis = l > 0 ? d * (kAxis / l) : KxVector3{0, kAxis, 0};
      }
      s.result = runSweep(s, &s.stop, mParam);
      c.pos[i] = s.stop;
      c.vel[i].y = (s.result & 1) ? 0 : c.vel[i].y - 2;
      c.sweeps.push_back(s);
    }
  }
  Chain mChains[kChainNum];
  sCollision::Param mParam;
  bool mArmed = false;
};
KX_DEFINE_DTI(uChainDriver, cUnit, 0);

class CollisionSweepMainFrameTest : public kxtest::CollisionMainFrameTest {};

}  // namespace

TEST_F(CollisionSweepMainFrameTest, ChainsSweptFromFourThreadsMatchTheGameThread) {
  if (!mpMain) return;
  ASSERT_TRUE(startTwoJobThreads());
  ASSERT_GE(mpMain->getDelayJobThreadNum(), 1u);
  uChainDriver* driver = nullptr;
  s32 handle = -1, field = -1;
  mpGame->run([&] {
    rCollision* room = load<rCollision>("collision\\sample\\room");
    rCollisionHeightField* ground = load<rCollisionHeightField>("collision\\sample\\ground");
    if (!room || !ground) return;
    handle = sCollision::get()->registSbc(room, 0xFFFFFFFF, 1, true);
    field = sCollision::get()->addHeightField(ground, 0xFFFFFFFF, 1);
    driver = new uChainDriver;
    // Falling toward the corner of the two walls, clear of the furniture.
    for (u32 k = 0; k < kChainNum; ++k)
      for (u32 i = 0; i < kNodeNum; ++i) {
        driver->mChains[k].pos[i] = {-190.0f - 20 * f32(k), 60.0f + 35 * f32(i), -150.0f + 80 * f32(k) - 10 * f32(i)};
        driver->mChains[k].vel[i] = {-12.0f - 2 * f32(k), -6, -14.0f + 3 * f32(k)};
      }
    addDriver(driver);
  });
  ASSERT_NE(driver, nullptr) << "no collision\\sample\\room or ground in " KX_BUNDLE_FOLDER;
  ASSERT_GE(handle, 0);
  ASSERT_GE(field, 0);
  frame();  // the unit's setup
  mpGame->run([&] { driver->mArmed = true; });
  for (u32 f = 0; f < kFrameNum; ++f) frame();
  mpGame->run([&] {
    // The start-up's screen changes came and went meanwhile.
    ASSERT_TRUE(testUnitsAlive());
    driver->mArmed = false;
    u32 touched = 0, walls = 0;
    for (u32 k = 0; k < kChainNum; ++k) {
      const Chain& c = driver->mChains[k];
      EXPECT_EQ(c.sweeps.size(), kFrameNum * kNodeNum);
      for (size_t n = 0; n < c.sweeps.size(); ++n) {
        const Sweep& s = c.sweeps[n];
        KxVector3 stop;
        ASSERT_EQ(runSweep(s, &stop, driver->mParam), s.result) << k << " " << n;
        EXPECT_EQ(stop.x, s.stop.x) << k << " " << n;
        EXPECT_EQ(stop.y, s.stop.y) << k << " " << n;
        EXPECT_EQ(stop.z, s.stop.z) << k << " " << n;
        // Nothing ends in a wall or under the floor.
        EXPECT_GE(s.stop.y, kRadius - 0.01f) << k << " " << n;
        EXPECT_GE(s.stop.x, kWall + kRadius - 0.01f) << k << " " << n;
        EXPECT_GE(s.stop.z, kWall + kRadius - 0.01f) << k << " " << n;
        touched += s.result != 0;
        walls += (s.result & 4) != 0;
      }
    }
    // The chains reached the floor and the walls.
    EXPECT_GT(touched, kChainNum * kNodeNum * kFrameNum / 2);
    EXPECT_GT(walls, 0u);
    // The jobs and the delay job each had a thread of their own.
    const u32 slots[kChainNum] = {driver->mChains[0].slot, driver->mChains[1].slot, driver->mChains[2].slot,
                                  driver->mChains[3].slot};
    EXPECT_NE(slots[0], slots[1]) << "the two jobs ran on two threads";
    EXPECT_NE(slots[2], slots[0]);
    EXPECT_NE(slots[2], slots[1]);
    sCollision::get()->removeHeightField(field);
    sCollision::get()->releaseSbc(u32(handle));
  });
  frame();
}
