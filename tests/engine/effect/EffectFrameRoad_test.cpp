// The effect system and the effect units on the engine's main system: the
// frame's update drives the wind, and the unit system's passes run and end
// the units the effect system creates.
#include <gtest/gtest.h>

#include "engine/core/KxPropertyList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/effect/uEffect2D.h"
#include "engine/effect/uSimpleEffect.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/sUnit.h"
#include "tests/support/EngineEffectRoad.h"

namespace {

using EffectFrameRoadTest = kxtest::EngineEffectTest;

TEST_F(EffectFrameRoadTest, WindMovesTheForceEveryFrameButNotWhilePaused) {
  sEffect* effect = mpMain->getEffect();
  ASSERT_NE(effect, nullptr);
  // A copy of the wind as it is now, stepped by each frame's delta time.
  cWind reference;
  reference.mBaseDir = effect->getWind()->mBaseDir;

  // Without the switch the force stays where reset left it.
  frame();
  EXPECT_EQ(effect->getForceVec(), KxVector3::ZERO);
  effect->setPropertyBool("mWindMove", true);

  KxVector3 last = effect->getForceVec();
  for (u32 i = 0; i < 5; ++i) {
    frame();
    const KxVector3 want = reference.calcWindVector(mpMain->getDeltaTime());
    EXPECT_NE(effect->getForceVec(), last) << "frame " << i;
    EXPECT_EQ(effect->getForceVec(), want) << "frame " << i;
    EXPECT_NEAR(effect->getForcePower(), want.length(), 1e-5f);
    last = effect->getForceVec();
  }

  // Paused, the counter still runs and the wind holds.
  mpMain->setPause(true);
  const u32 count = effect->getFrameCount();
  frame();
  frame();
  EXPECT_EQ(effect->getForceVec(), last);
  EXPECT_EQ(effect->getFrameCount(), count + 2);

  // One stepped frame moves it once.
  mpMain->skip();
  frame();
  EXPECT_EQ(effect->getForceVec(), reference.calcWindVector(mpMain->getDeltaTime()));
  last = effect->getForceVec();
  frame();
  EXPECT_EQ(effect->getForceVec(), last);

  // A fixed wind step replaces the frame's delta time.
  mpMain->setPause(false);
  effect->setPropertyBool("mWindDeltaTimeActive", true);
  effect->setPropertyF32("mWindDeltaTime", 3.0f);
  frame();
  EXPECT_EQ(effect->getForceVec(), reference.calcWindVector(3.0f));
}

TEST_F(EffectFrameRoadTest, CreatedUnitsRunTheirPassesAndEndWhenKilled) {
  sEffect* effect = mpMain->getEffect();
  sUnit* units = sUnit::get();
  ASSERT_NE(units, nullptr);
  const u32 line = effect->getEmitterMoveLine();
  const sUnit::MoveLine* moveLine = units->getMoveLine(line);
  ASSERT_NE(moveLine, nullptr);
  const u32 before = moveLine->getUnitNum();
  cUnit* made[3] = {effect->createEffect(), effect->createEffect2D(), effect->createSimpleEffect()};
  for (cUnit* u : made) {
    ASSERT_NE(u, nullptr);
    // In the group that outlives the start-up screens the first frames run through.
    ASSERT_TRUE(units->addUnit(line, u, kxtest::EngineEffectTest::kStaticMask));
  }
  cUnitRef<cUnit> refs[3] = {made[0], made[1], made[2]};
  frame();
  for (cUnit* u : made) EXPECT_EQ(u->getBeFlag(), u32(cUnit::STATE_ACTIVE)) << u->getName();
  frame();
  EXPECT_EQ(moveLine->getUnitNum(), before + 3);
  for (cUnit* u : made) u->kill();
  // Dead after the next first pass, when weak references let go; deleted at the one after.
  frame();
  EXPECT_EQ(moveLine->getUnitNum(), before + 3);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(made[i]->getBeFlag(), u32(cUnit::STATE_DEAD)) << made[i]->getName();
    EXPECT_EQ(refs[i].get(), nullptr);
  }
  frame();
  EXPECT_EQ(moveLine->getUnitNum(), before);
}

}  // namespace
