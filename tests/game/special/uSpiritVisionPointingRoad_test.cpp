// Spirit vision's pointing played as a player plays it, on the bundle's
// spirit archive and movie and the court bar, on the stepped clock: kind 0
// segment 1 in mode 1; the bar's point-out button, the cursor dragged or
// tapped over the movie picture, the confirmation; the script
// branches on the answer (543), the miss kind (587) and the hint (546).
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/effect/uEffect2D.h"
#include "game/court/cSubPanelButton.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/uMovieSpiritualism.h"
#include "game/special/uSpiritMainGUI.h"
#include "game/special/uSpiritVision.h"
#include "game/special/uSpiritVisualCursorGUI.h"
#include "game/special/uSubPanelAssertionSelectGUI.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

uSpiritVision* vision() { return sAppUnit::findSlot<uSpiritVision>(sAppUnit::SLOT_SpiritVision); }
uSubPanelCtrlGUI* ctrl() { return kxtest::courtCtrl(); }

enum : s32 { LABEL_START, LABEL_RIGHT, LABEL_MISSED, LABEL_NO_HINT };
constexpr s32 POINT_OUT_BUTTON = 22;
constexpr s32 CONFIRM_BUTTON = 1, COURT_RECORD_BUTTON = 3, BACK_BUTTON = 4;

class uSpiritVisionPointingRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtFiles(
        {kxtest::courtBarFiles(),
         {"archive/spirit_eng.arc", "movie/sp_0000.mp4", "effect/sample/sparkle.efl", "effect/sample/spark.tex",
          "effect/sample/spark.ean"}})));
    ScriptFixture s("sce00");
    s.label("start").text("A").command(528, {0}).command(530, {1}).command(529, {1});
    s.command(543, {1, LABEL_RIGHT}).text("X").page();
    s.label("right").text("R").command(529, {1}).command(587, {2, LABEL_MISSED}).text("Y").page();
    // 546 jumps while there is no hint; after two misses the script goes on.
    s.label("missed").text("M").command(529, {1}).command(546, {LABEL_NO_HINT}).text("Z").command(531).text("E").page();
    s.label("no hint").text("N").page();
    ASSERT_EQ(h.addScript(s), 0u);
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.play(0));
  }
  s32 label() { return h.onGameValue([&] { return h.getPlayer()->mLabelNo; }); }
  // The cursor in layout units (the 1066 x 640 space the walls and the
  // movie window are given in).
  std::array<f32, 2> cursorLayout() {
    return h.onGameValue([] {
      const auto* main = kxCast<sMobileSkeletonMain>(sMain::get());
      const KxVector4 c = vision()->getCursor()->getPosition();
      return std::array<f32, 2>{c.x * 1066.0f / main->getViewportWidth(), c.y * 640.0f / main->getViewportHeight()};
    });
  }
  // A play of the investigation past its start wait, then the point-out
  // button with assertion `select` chosen in the panel, up to the pointing.
  void pointOut(u32 select) {
    ASSERT_TRUE(h.waitUntil([] { return vision() && vision()->isMainRoutine() && !vision()->isStartWait(); }, 600))
        << "the play takes input";
    h.onGame([select] { vision()->getAssertionPanel()->mScrollPos = select; });
    ASSERT_LT(h.runUntil([] { return ctrl()->getState() == uSpiritVision::PANEL_PLAY && !ctrl()->isStateChanging(); },
                         60),
              60u);
    kxtest::tapBarButton(h, POINT_OUT_BUTTON);
    ASSERT_TRUE(h.waitUntil([] { return vision()->isSenseSelect(); }, 60)) << "the pointing";
    EXPECT_TRUE(h.onGameValue([] { return vision()->mPause; })) << "the movie stops for it";
    ASSERT_TRUE(kxtest::waitCtrlState(h, uSpiritVision::PANEL_POINTING, 60));
    EXPECT_EQ(h.onGameValue([] { return vision()->mAssertionTag.mData; }),
              (cAssertionTag::Data{s32(select) + 1, 0}))
        << "the panel's assertion";
    h.frames(3);  // the cursor appears
  }
  // The view point of a layout point: touches come in the game viewport's
  // pixels, which show the 1066 x 640 layout.
  std::array<f32, 2> view(f32 x, f32 y) {
    const auto size = h.onGameValue([] {
      const auto* main = kxCast<sMobileSkeletonMain>(sMain::get());
      return std::array<f32, 2>{main->getViewportWidth(), main->getViewportHeight()};
    });
    return h.viewPointOf(x * size[0] / 1066.0f, y * size[1] / 640.0f);
  }
  // A drag of the finger by (dx, dy) layout units in small steps, so that
  // nothing glides on after the release.
  void drag(f32 dx, f32 dy, u32 steps) {
    const std::array<f32, 2> from = view(533.0f, 450.0f);
    const std::array<f32, 2> to = view(533.0f + dx, 450.0f + dy);
    h.touchBegan(from);
    h.frames(1);
    for (u32 i = 1; i <= steps; ++i) {
      const f32 k = f32(i) / f32(steps);
      h.touchMoved(from[0] + (to[0] - from[0]) * k, from[1] + (to[1] - from[1]) * k);
      h.frames(1);
    }
    h.frames(2);
    h.touchEnded(to);
    h.frames(6);
  }
  // A button of state 48's bar, once it has come back from the drag's
  // disabled look.
  void press(s32 kind) {
    ASSERT_TRUE(h.waitUntil([kind] {
      const cSubPanelButton* b = ctrl()->getButtonGUI()->getButton(kind);
      return b && b->getType() == kind && b->mProc == cSubPanelButton::PROC_READY;
    }, 30)) << "button " << kind;
    kxtest::tapBarButton(h, kind);
  }
  // The confirmation (the present button), then the objection and the
  // play's end.
  void confirm() {
    ASSERT_NO_FATAL_FAILURE(press(CONFIRM_BUTTON));
    ASSERT_TRUE(h.waitUntil([] { return vision()->isObjection(); }, 60)) << "the objection";
    ASSERT_TRUE(h.waitUntil([] { return vision()->mDecided; }, 5));
    ASSERT_TRUE(h.waitUntil([] { return vision()->mEnded != 0; }, 300)) << "the play's end";
  }

  ScenarioHarness h;
};

TEST_F(uSpiritVisionPointingRoad, APlaceAnIconAndTwoMissesBranchTheScript) {
  // The first play: a miss counted before is reset by the right place.
  ASSERT_TRUE(h.waitUntil([] { return sScenario::get() && vision(); }, 600));
  h.onGame([] { sScenario::get()->mSpiritHintFailureCount = 1; });
  ASSERT_NO_FATAL_FAILURE(pointOut(1));
  const std::array<f32, 2> home = cursorLayout();
  // Onto the picture's lower right (the place of id 0), clear of the icons.
  ASSERT_NO_FATAL_FAILURE(drag(780.0f - home[0], 300.0f - home[1], 30));
  const std::array<f32, 2> at = cursorLayout();
  EXPECT_NEAR(at[0], 780.0f, 12.0f);
  EXPECT_NEAR(at[1], 300.0f, 12.0f);
  EXPECT_EQ(h.onGameValue([] { return vision()->mSenseTag.mData; }), nSpirit::PLACE_SENSE);
  EXPECT_EQ(h.onGameValue([] { return vision()->mHitId; }), 0);
  // The objection puts the play's camera back at its fixed view.
  h.onGame([] { sAppCamera::get()->getSecondCamera()->mCameraPos = KxVector3(5, 5, 5); });
  ASSERT_NO_FATAL_FAILURE(press(CONFIRM_BUTTON));
  ASSERT_TRUE(h.waitUntil([] { return vision()->mDecided; }, 60)) << "the objection's judgement";
  EXPECT_TRUE(h.onGameValue([] {
    const sAppCamera* cameras = sAppCamera::get();
    return cameras->getSecondCamera()->mCameraPos == KxVector3(0, 0, 1000) &&
           cameras->getViewport(0)->getCamera() == cameras->getSecondCamera();
  }));
  ASSERT_TRUE(h.waitUntil([] { return vision()->mEnded != 0; }, 300)) << "the play's end";
  EXPECT_EQ(h.onGameValue([] { return vision()->mAnswer; }), 1);
  EXPECT_EQ(h.onGameValue([] { return vision()->mMissKind; }), 0u);
  EXPECT_EQ(h.onGameValue([] { return sScenario::get()->mSpiritHintFailureCount; }), 0u) << "the match resets";
  EXPECT_NEAR(h.onGameValue([] { return vision()->mPointPos.x; }),
              h.onGameValue([] { return vision()->getCursor()->getPosition().x; }), 0.5f);
  ASSERT_TRUE(h.waitUntil([&] { return h.getPlayer()->mLabelNo == LABEL_RIGHT; }, 60)) << "543 jumps";

  // The second play: a tap glides the cursor up to a point of the picture
  // where nothing is.
  ASSERT_NO_FATAL_FAILURE(pointOut(1));
  h.touchBegan(view(533.0f, 250.0f));
  h.frames(2);
  h.touchEnded(view(533.0f, 250.0f));
  EXPECT_LT(h.runUntil([] { return vision()->mAutoMove; }, 3), 3u) << "the glide";
  h.frames(12);
  EXPECT_FALSE(h.onGameValue([] { return vision()->mAutoMove; })) << "landed";
  EXPECT_NEAR(cursorLayout()[0], 533.0f, 12.0f);
  EXPECT_NEAR(cursorLayout()[1], 250.0f, 12.0f);
  EXPECT_EQ(h.onGameValue([] { return vision()->mSenseTag.mData; }), nSpirit::NO_SENSE);
  // Then dragged onto icon 0's outer hit area (80 x 80 about (300, 200),
  // clear of its inner one and of icon 1): the right assertion on an icon
  // that is not the answer's is miss kind 2.
  const std::array<f32, 2> glided = cursorLayout();
  ASSERT_NO_FATAL_FAILURE(drag(270.0f - glided[0], 170.0f - glided[1], 40));
  const cSenseTag::Data icon{0, 0, 0, 1};
  EXPECT_EQ(h.onGameValue([] { return vision()->mSenseTag.mData; }), icon) << "the icon under the cursor";
  ASSERT_NO_FATAL_FAILURE(confirm());
  EXPECT_EQ(h.onGameValue([] { return vision()->mSenseTag.mData; }), icon) << "the icon's sense judged";
  EXPECT_EQ(h.onGameValue([] { return vision()->mHitId; }), -1);
  EXPECT_EQ(h.onGameValue([] { return vision()->mAnswer; }), -1);
  EXPECT_EQ(h.onGameValue([] { return vision()->mMissKind; }), 2u);
  EXPECT_EQ(h.onGameValue([] { return sScenario::get()->mSpiritHintFailureCount; }), 1u);
  ASSERT_TRUE(h.waitUntil([&] { return h.getPlayer()->mLabelNo == LABEL_MISSED; }, 60)) << "587 jumps";

  // The third play: a tap beyond the top wall is ignored, a drag stops at
  // the wall; another place is the second miss and 546 jumps.
  ASSERT_NO_FATAL_FAILURE(pointOut(1));
  // A cancel first: back to the play, the movie going on as it was.
  ASSERT_NO_FATAL_FAILURE(press(BACK_BUTTON));
  ASSERT_TRUE(h.waitUntil([] { return vision()->isMainRoutine(); }, 10)) << "the cancel";
  EXPECT_FALSE(h.onGameValue([] { return vision()->mPause; })) << "it played before the pointing";
  EXPECT_EQ(h.onGameValue([] { return vision()->mSenseTag.mData; }), nSpirit::NO_SENSE);
  ASSERT_NO_FATAL_FAILURE(pointOut(1));
  // The court record from the pointing, and back into it.
  ASSERT_NO_FATAL_FAILURE(press(COURT_RECORD_BUTTON));
  ASSERT_TRUE(h.waitUntil([] { return vision()->isDetour(); }, 5)) << "the court record";
  ASSERT_TRUE(h.waitUntil([] { return ctrl()->getState() == uSubPanelCtrlGUI::STATE_CFILE; }, 120));
  h.frames(3);
  h.onGame([] { sAppUnit::get()->setStateSubPanelCtrlGUI(uSpiritVision::PANEL_POINTING); });
  ASSERT_TRUE(h.waitUntil([] { return vision()->isSenseSelect(); }, 200)) << "back to the pointing";
  EXPECT_TRUE(h.onGameValue([] { return vision()->mPause; })) << "the movie still stopped";
  h.frames(3);
  const std::array<f32, 2> before = cursorLayout();
  h.tap(view(before[0], 20.0f));
  h.frames(8);
  EXPECT_FALSE(h.onGameValue([] { return vision()->mAutoMove; }));
  EXPECT_NEAR(cursorLayout()[0], before[0], 0.5f);
  EXPECT_NEAR(cursorLayout()[1], before[1], 0.5f) << "the tap across the wall";
  ASSERT_NO_FATAL_FAILURE(drag(0.0f, -400.0f, 60));
  // The top wall is the first, from adj00 to adj01.
  const std::array<f32, 2> wall = h.onGameValue([] {
    const cSpiritAdjustSegment& w = vision()->getMainGUI()->getWall(0);
    return std::array<f32, 2>{w.mStart.y, vision()->getCursor()->getPosition().y};
  });
  EXPECT_GE(wall[1], wall[0]) << "the drag stops at the wall";
  EXPECT_LT(wall[1], wall[0] + 4.0f) << "and goes up to it";
  // Onto the lower left place (id 1): a place, but not the answer's.
  const std::array<f32, 2> top = cursorLayout();
  ASSERT_NO_FATAL_FAILURE(drag(364.0f - top[0], 353.0f - top[1], 40));
  EXPECT_EQ(h.onGameValue([] { return vision()->mSenseTag.mData; }), nSpirit::PLACE_SENSE);
  EXPECT_EQ(h.onGameValue([] { return vision()->mHitId; }), 1);
  ASSERT_NO_FATAL_FAILURE(confirm());
  EXPECT_EQ(h.onGameValue([] { return vision()->mMissKind; }), 2u);
  EXPECT_TRUE(h.onGameValue([] { return uSpiritVision::isHintReady(); }));
  ASSERT_TRUE(h.waitUntil([] { return !vision(); }, 120)) << "546 goes on to 531";
  EXPECT_NE(label(), LABEL_NO_HINT);
  EXPECT_EQ(h.pages().back().text, "MZE") << "the hint is there: no jump";
}

// The hint, offered after two misses with consulting on, ends the play
// unjudged: no answer, nothing decided, the hint marked used.
TEST_F(uSpiritVisionPointingRoad, TheHintEndsThePlayUnjudged) {
  ASSERT_TRUE(h.waitUntil([] { return sScenario::get() && vision(); }, 600));
  h.onGame([] { sScenario::get()->mSpiritHintFailureCount = 2; });
  ASSERT_TRUE(h.waitUntil([] { return vision()->isMainRoutine() && !vision()->isStartWait(); }, 600));
  h.onGame([] { vision()->getAssertionPanel()->mScrollPos = 2; });
  h.onGame([] { ctrl()->mEventFlag[1] |= uSubPanelCtrlGUI::EVENT1_SPIRIT_31; });
  ASSERT_TRUE(h.waitUntil([] { return vision()->isHint(); }, 5));
  ASSERT_TRUE(h.waitUntil([] { return vision()->mEnded != 0; }, 120)) << "the play's end";
  EXPECT_EQ(h.onGameValue([] { return vision()->mAnswer; }), -1);
  EXPECT_FALSE(h.onGameValue([] { return vision()->mDecided; }));
  EXPECT_TRUE(h.onGameValue([] { return vision()->mHintUsed; }));
  EXPECT_EQ(h.onGameValue([] { return vision()->mPanelSelect; }), 2u) << "the panel's selection kept";
  h.frames(10);
  EXPECT_EQ(label(), LABEL_START) << "543 does not jump without an answer";
}

}  // namespace
