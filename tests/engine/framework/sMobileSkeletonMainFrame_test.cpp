// The game's main system: its frame timing and the unit passes of its frame.
#include <gtest/gtest.h>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMobileSkeletonMain.h"
#include "engine/framework/sUnit.h"
#include "tests/engine/framework/MainSystemFixture.h"

namespace {

class uFrameProbe : public cUnit {
  KX_DECLARE_DTI(uFrameProbe)
 public:
  void move() override { ++mMoves; }
  // Each pass appends its digit, so the number records order as well as count: second then third
  // gives 23, and another frame 23 * 100 + 23 = 2323.
  void moveSecond() override { mOrder = mOrder * 10 + 2; }
  void moveThird() override { mOrder = mOrder * 10 + 3; }
  u32 mMoves = 0;
  u32 mOrder = 0;
};
KX_DEFINE_DTI(uFrameProbe, cUnit, 0);

class sMobileSkeletonMainTest : public MainSystemTest {
 protected:
  // The base fixture gets its main system from here, which is what makes the static cast in game()
  // valid.
  sMain* createMain() override { return new sMobileSkeletonMain; }
  sMobileSkeletonMain* game() { return static_cast<sMobileSkeletonMain*>(mpMain); }
};

}  // namespace

TEST_F(sMobileSkeletonMainTest, SetsTheGamesFrameTiming) {
  EXPECT_EQ(mpMain->getDeltaTimeBorder(), 20.0f);
  EXPECT_EQ(mpMain->getDeltaTimeLimite(), 3.0f);
  EXPECT_EQ(mpMain->getFps(), 30.0f);
  EXPECT_EQ(mpMain->getMaxFps(), 60.0f);
  EXPECT_EQ(mpMain->getGameOrientation(), 1u);
  EXPECT_EQ(mpMain->getDeviceOrientation(), 4u);
  ASSERT_NE(game()->getUnit(), nullptr);
  EXPECT_EQ(game()->getUnit()->getLineCount(), 32u);
  KxPropertyList list;
  mpMain->registerProperties(&list);
  // The property has to lead to the very object getUnit() returns, not to another one.
  EXPECT_EQ(list.findProperty("mpUnit")->getClass(), game()->getUnit());
}

TEST_F(sMobileSkeletonMainTest, AFrameRunsTheThreeUnitPasses) {
  auto* unit = new uFrameProbe;
  ASSERT_TRUE(game()->getUnit()->addUnit(0, unit, 0));
  frame();
  frame(150 * 1000000u);  // 4.5 frames: the game's limit hands out 3
  // Two frames give two moves however much time passed: the long frame raises the delta time and
  // doesn't repeat the passes.
  EXPECT_EQ(unit->mMoves, 2u);
  EXPECT_EQ(unit->mOrder, 2323u);
  EXPECT_FLOAT_EQ(unit->getDeltaTime(), 3.0f);

  // A quit request still lets the frame's passes run.
  mpMain->requestQuit();
  // Update is called directly because a pending quit ends the frame wait, which would otherwise
  // block this thread.
  mpMain->update();
  EXPECT_EQ(unit->mMoves, 3u);
}
