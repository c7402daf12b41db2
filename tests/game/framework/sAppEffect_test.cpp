// The game's effect system on the stepped clock: flashes through the master
// fader, quakes and their offsets, the saved quake blocks, the reset hook and
// the display rules of the game's effect unit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "game/character/uAppLayout.h"
#include "game/character/uQuakeEffect.h"
#include "game/character/uScene.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/uAppCameraEffect.h"
#include "game/framework/uAppEffect.h"
#include "game/framework/uFlashEffect.h"
#include "game/script/sScenario.h"
#include "tests/game/framework/AppEffectFixture.h"

namespace {

class AppEffectTest : public AppEffectSystemsTest {
 protected:
  void SetUp() override {
    // Runs the base set-up directly and then starts the effect systems itself, so that a callback
    // can reach the effect system while it is being started.
    MainSystemTest::SetUp();
    // Plants a value that the start must replace; the first test finds 3 instead of 0.
    startEffectSystems([](sAppEffect& effect) { effect.setDefaultSizeAdjustType(0); });
  }
  static f32 length(const KxVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
  // Reads the reference at every call, so it gives null once the unit is gone. Callers here use it
  // while quake 0 is alive.
  uQuakeEffect* quake() { return mpEffect->mpQuakeEffect[0]; }
};

TEST_F(AppEffectTest, TheFourUnitsLiveOnTheEffectLineUntilKilled) {
  // The casts bring quakes and flashes to the common base so that one list can hold them.
  for (cUnit* u : {static_cast<cUnit*>(mpEffect->mpQuakeEffect[0].get()), static_cast<cUnit*>(mpEffect->mpQuakeEffect[1].get()),
                   static_cast<cUnit*>(mpEffect->mpFlashEffect[0].get()), static_cast<cUnit*>(mpEffect->mpFlashEffect[1].get())}) {
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->getMoveLine(), sAppUnit::LINE_EFFECT);
    EXPECT_EQ(u->getUnitGroup(), sAppUnit::MASK_STATIC | sAppUnit::MASK_PAUSE);
  }
  EXPECT_EQ(mpEffect->mpFlashEffect[0]->getDrawView(), 1u);
  EXPECT_EQ(mpEffect->mpFlashEffect[1]->getDrawView(), 2u);
  // SetUp put 0 here during the start, so 3 shows that a later step of the start wrote it.
  EXPECT_EQ(mpEffect->getDefaultSizeAdjustType(), 3u);
  KxPropertyList list;
  mpEffect->registerProperties(&list);
  for (u32 p = 0; p < 2; ++p) {
    // Each property stands for an array of two. setIndex() picks the element that getClass() then
    // returns, so the index has to be set before each read.
    KxProperty* entry = list.getProperty(p);
    EXPECT_STREQ(entry->getName(), p == 0 ? "mpQuakeEffect" : "mpFlashEffect");
    ASSERT_EQ(entry->getArrayCount(), 2u);
    for (u32 i = 0; i < 2; ++i) {
      entry->setIndex(i);
      const KxObject* want = p == 0 ? static_cast<KxObject*>(mpEffect->mpQuakeEffect[i].get())
                                    : static_cast<KxObject*>(mpEffect->mpFlashEffect[i].get());
      EXPECT_EQ(entry->getClass(), want);
    }
  }
  // A reference of the test's own, to watch the unit itself. killEffectUnits() empties the
  // system's references at once, while the unit goes with the next frame.
  cUnitRef<uQuakeEffect> ref(quake());
  mpEffect->killEffectUnits();
  EXPECT_EQ(mpEffect->mpQuakeEffect[0].get(), nullptr);
  EXPECT_EQ(mpEffect->mpFlashEffect[1].get(), nullptr);
  gameFrame();
  EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(AppEffectTest, TwoFlashesOfFourFramesCoverFromPointSixAndEndIdle) {
  uFlashEffect* flash = mpEffect->mpFlashEffect[0];
  uMasterFader* m = mpFade->mpMasterFader[APP_DISP_M];
  // Two flashes of four frames: the cover starts at 0.6 and drops by 0.6 / 4 = 0.15 a frame. One
  // pause frame lies between them, so the second starts on the sixth frame, and the tenth brings
  // the cover to 0.
  flash->request(2, 4.0f, 0.0f);
  // The cover after each frame; the pause frame between the flashes keeps the last.
  const f32 covers[] = {0.6f, 0.45f, 0.3f, 0.15f, 0.15f, 0.6f, 0.45f, 0.3f, 0.15f, 0.0f};
  for (u32 i = 0; i < std::size(covers); ++i) {
    SCOPED_TRACE(i);
    // Checked before each frame, so the flash must still be busy going into the tenth and idle
    // right after it, neither earlier nor later.
    EXPECT_NE(flash->mRno, u32(uFlashEffect::RNO_IDLE));
    gameFrame();
    EXPECT_FLOAT_EQ(m->mValue.x, covers[i]);
    EXPECT_EQ(m->getColor(), KxColor(255, 255, 255, 255));
  }
  EXPECT_EQ(flash->mRno, u32(uFlashEffect::RNO_IDLE));
  EXPECT_EQ(flash->mCount, 0);
}

TEST_F(AppEffectTest, AUnitSystemResetLeavesNoDanglingEffectUnit) {
  mpUnits->reset();  // deletes every unit without the kill states
  // The reference notices the deletion although the unit never passed through a kill state. The
  // two calls after it then have to cope with empty references.
  EXPECT_EQ(mpEffect->mpQuakeEffect[0].get(), nullptr);
  mpEffect->reset();
  mpEffect->killEffectUnits();
}

TEST_F(AppEffectTest, TheResetHookStopsQuakesAndLeavesFlashes) {
  // An endless quake, which would not end by itself, so finding it stopped below is the reset's
  // doing.
  quake()->requestLoop(1);
  mpEffect->mpFlashEffect[0]->request(1, 4, 0);
  mpEffect->reset();
  EXPECT_FALSE(quake()->isRunning());
  EXPECT_EQ(mpEffect->mpFlashEffect[0]->mRno, u32(uFlashEffect::RNO_SHOW));
}

TEST_F(AppEffectTest, AQuakeShakesWithinItsAmplitudeThenStopsAndPausingKeepsTheOffsets) {
  // Power 2 for three frames, which is why the quake is over after the loop.
  quake()->request(2, 3);
  f32 largest = 0;
  for (int i = 0; i < 3; ++i) {
    gameFrame();
    const f32 r = length(mpEffect->mRawQuakeOffset[0]);
    EXPECT_LE(r, 3.5f);
    largest = std::max(largest, r);
    // With no close-up camera in play the camera offset is the raw one, undivided.
    EXPECT_EQ(mpEffect->mCameraQuakeOffset[0].x, mpEffect->mRawQuakeOffset[0].x);
  }
  // Without this, a quake that never moved would pass the upper bound too.
  EXPECT_GT(largest, 0.0f);
  EXPECT_FALSE(quake()->isRunning());
  const KxVector3 kept = mpEffect->mCameraQuakeOffset[0];
  mpMain->setPause(true);
  // While the game is paused the clear does nothing, so the picture stays where the quake left it.
  // The frame after the pause clears both offsets, the quake having ended.
  mpEffect->clearCameraQuakeOffsets();
  EXPECT_EQ(mpEffect->mCameraQuakeOffset[0].x, kept.x);
  mpMain->setPause(false);
  gameFrame();
  EXPECT_EQ(length(mpEffect->mCameraQuakeOffset[0]), 0.0f);
  EXPECT_EQ(length(mpEffect->mRawQuakeOffset[0]), 0.0f);
}

TEST_F(AppEffectTest, AnEndlessQuakeRefusesRequestsUntilStopped) {
  quake()->requestLoop(0);
  // Refused because the endless quake is running: the power stays 0, and the offsets below keep to
  // that power's smaller bound of 0.5.
  quake()->request(2, 5);
  EXPECT_EQ(quake()->getPower(), 0);
  for (int i = 0; i < 5; ++i) gameFrame();
  EXPECT_TRUE(quake()->isRunning());
  EXPECT_LE(length(mpEffect->mRawQuakeOffset[0]), 0.5f);
  // After the stop the same kind of request is taken, so it was the running loop that blocked it
  // and not the unit.
  quake()->stop();
  quake()->request(3, 5);
  EXPECT_EQ(quake()->getPower(), 3);
}

TEST_F(AppEffectTest, CloseUpsDivideTheCameraOffsetAndTheOptionSilencesBoth) {
  uScene* scene = mpUnits->createScene(5);
  auto* layout = new uAppLayout;
  ASSERT_TRUE(mpUnits->addUnit(layout, sAppUnit::LINE_LAYOUT, 0));
  scene->setLayout(layout);
  auto* camera = new uMotionCamera;
  ASSERT_TRUE(mpUnits->addUnit(camera, sAppUnit::LINE_LAYOUT, 0));
  layout->mpCamera = camera;
  // An index that counts as a close-up, for which the camera offset is a third of the raw one. The
  // raw offset keeps its size.
  layout->mCameraIndex = 47;
  // Nothing hands this object over; the effect system finds it by itself, so it has to exist
  // before the first frame.
  sScenario scenario;
  // Long enough to be still running at the second frame, so the zero offsets there come from the
  // option and not from the quake's end.
  quake()->request(1, 100);
  gameFrame();
  const KxVector3 raw = mpEffect->mRawQuakeOffset[0], cam = mpEffect->mCameraQuakeOffset[0];
  EXPECT_GT(length(raw), 0.0f);
  EXPECT_FLOAT_EQ(cam.x, raw.x / 3.0f);
  EXPECT_FLOAT_EQ(cam.z, raw.z / 3.0f);
  scenario.mScreenQuake = false;
  gameFrame();
  EXPECT_EQ(length(mpEffect->mRawQuakeOffset[0]), 0.0f);
  EXPECT_EQ(length(mpEffect->mCameraQuakeOffset[0]), 0.0f);
}

TEST_F(AppEffectTest, APowerOutsideTheTableGivesNoOffsetAndItsBlockRoundTrips) {
  // The request is taken, but a power without a table entry moves nothing. Such a quake is no
  // endless one, so the next request may replace it.
  quake()->request(4, 10);
  gameFrame();
  EXPECT_EQ(length(mpEffect->mRawQuakeOffset[0]), 0.0f);

  quake()->request(2, 10);
  gameFrame();
  // Room for the state of both quakes; the checks read the first one's.
  u8 block[2 * sAppEffect::QUAKE_STATE_SIZE];
  mpEffect->saveQuake(block);
  // Offset 8 holds the power, 12 the frames run so far and 16 the requested length. One frame has
  // passed, hence 1.0 of 10.0.
  EXPECT_EQ(kxRead32(block + 8), 2u);
  EXPECT_EQ(kxReadF32(block + 12), 1.0f);
  EXPECT_EQ(kxReadF32(block + 16), 10.0f);
  // Stopped first, so that running again at frame 1 can come only from the block.
  quake()->stop();
  ASSERT_TRUE(mpEffect->loadQuake(block));
  EXPECT_TRUE(quake()->isRunning());
  EXPECT_EQ(quake()->mFrame, 1.0f);

  // The damaged blocks: the quake's own tests.
}

TEST_F(AppEffectTest, TheEffectDrawsByItsStoryFlagRule) {
  sAppFlag flags;
  uAppEffect e;
  // Rule 0 draws whatever the flag says, rule 1 when it is on and rule 2 when it is off. The loop
  // switches flag 10 alone, and the rows naming 132 expect no drawing under either rule 1 or rule
  // 2.
  const struct {
    s32 ctrl, flag;
    bool on, drawn;
  } rows[] = {{0, 132, false, true}, {1, 132, true, false}, {2, 132, false, false}, {2, 10, false, true},
              {2, 10, true, false},  {1, 10, true, true},   {1, 10, false, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.ctrl << " " << r.flag << " " << r.on);
    e.mDispCtrl = r.ctrl;
    e.mDispCtrlSysFlag = r.flag;
    if (r.on)
      flags.onFlag(0, 10);
    else
      flags.offFlag(0, 10);
    EXPECT_EQ(e.isDrawn(), r.drawn);
  }
  e.mDispCtrl = 0;
  // Rule 0 would draw, so this shows that an invisible effect stays hidden whatever its rule.
  e.mVisible = false;
  EXPECT_FALSE(e.isDrawn());
}

TEST_F(AppEffectTest, ThePlaceRuleFollowsTheSceneLayout) {
  sScenario scenario;
  uScene* scene = mpUnits->createScene(5);
  auto* e = new uAppEffect;
  ASSERT_TRUE(mpUnits->addUnit(e, sAppUnit::LINE_EFFECT, 0));
  // Rule 1 shows the effect with layout 5 and hides it with layout 8, and rule 2 does the
  // opposite. With 0 or 7 it is visible.
  const struct {
    s32 byPlace, bg;
    bool visible;
  } rows[] = {{1, 5, true}, {2, 5, false}, {1, 8, false}, {2, 8, true}, {0, 8, true}, {7, 8, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.byPlace << " " << r.bg);
    scene->mLayoutNo = r.bg;
    e->mVisibleByPlace = r.byPlace;
    // The rule is applied as the unit moves, so a new layout number takes effect with the next
    // frame.
    gameFrame();
    EXPECT_EQ(e->mVisible, r.visible);
  }
  EXPECT_EQ(e->getDrawView(), 1u);
}

TEST_F(AppEffectTest, TheCameraEffectDrawsInTheSceneViewOnly) {
  auto* e = new uAppCameraEffect;
  ASSERT_TRUE(mpUnits->addUnit(e, sAppUnit::LINE_EFFECT, 0));
  // The view is read after the effect has been through one frame on its line.
  gameFrame();
  EXPECT_EQ(e->getDrawView(), 1u);
}

}  // namespace
