// The evidence check's controls on the real main system, headless: the
// bundle's layout and evidence table, the check started and resumed as the
// script does it, and touches, fingers and the pad put in where the game
// reads them. The controller's evidence operations keep what they were
// asked until the evidence scene lands, so the road is read from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sPad.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/script/sScenario.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using Inv = uInvestigationGUI;
using Gui = uInvestigationEvidenceGUI;

// The bundle's evidence rows: 0 without a zoom range, 1 without the reset
// button, 2 with room to pan and the sample clock; 9 lies outside the table.
constexpr s32 kPlain = 0, kNoReset = 1, kRoomy = 2, kOutside = 9;
// As the tests expect it, row 2 puts the camera at kStartZ + kScaleZ * zoom / 46: zoom 46 gives
// -240 + 120 = -120, and zoom 23 gives -180.
constexpr f32 kStartZ = -240.0f, kScaleZ = 120.0f;
constexpr f32 kPi = 3.14159265358979f;

// The script holds text pages only and no command that starts the check; open() makes those calls
// on the controller itself.
ScriptFixture story() {
  ScriptFixture s("sce01");
  s.label("wait").text("e").page().text("f").page().text("g").page();
  return s;
}

// These three follow the pointers without a null check, so the main system must have started
// first. Call them inside the lambdas given to the harness, as all the tests here do.
uSubPanelCtrlGUI* panel() { return sAppUnit::get()->getSubPanelCtrlGUI().get(); }
Inv* inv() { return panel()->getInvestigationGUI(); }
Gui* gui() { return inv()->mpEvidenceGUI.get(); }
// A missing instance reads as -1, so a comparison fails with a message where a dereference would
// crash the run.
s32 sequenceOf(const cGUIInstAnimation* i) { return i ? i->getSequenceId() : -1; }

struct Pos {
  f32 x, y;
};

// The debug output hook is a plain function pointer and carries no state, so the list it fills has
// to be reachable from a global. While this is null the text is dropped.
std::vector<std::string>* gPrints = nullptr;
void capture(int, const char* text) {
  if (gPrints) gPrints->push_back(text);
}

// Each test gets its own harness with the script already playing, but no check open yet: a test
// calls open() with its evidence row before it uses gui()'s state.
class InvestigationEvidenceGUIRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    // The script, the files and the shaders all go in before start(), and play() needs the row
    // number returned here.
    row = h.addScript(story());
    ASSERT_TRUE(h.addBundleFiles({"UI/0_system/02_common/invest_evidence.gui", "UI/0_system/02_common/invest_cursor.gui",
                                  "system/texture/NullWhite.tex",
                                  "table/APP_PARAM_INV_EVI.prp", "msg/UI_eng.gmd", "archive/evidence_clock.arc",
                                  "evidence/sample/tex/clock_albedo.tex", "evidence/sample/tex/powder.tex"}));
    ASSERT_TRUE(h.addBundleShaders());
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.play(row));
    h.frames(4);
  }
  // The evidence check of `evidence` started and resumed, up to its input state.
  void open(s32 evidence) {
    // Start and resume run in one visit to the game, so no frame passes between them.
    h.onGame([evidence] {
      inv()->startEvidenceCheck(evidence);
      inv()->resumeMode();
    });
    // runUntil gives the number of frames it took, and a result below the limit means the
    // condition came true. Both halves are needed: the GUI can be in its input state while the
    // controller is still busy.
    ASSERT_LT(h.runUntil([] { return gui()->mState == &Gui::processDigital && !inv()->isBusy(); }, 60), 60u);
    h.frames(10);  // the arrows and the reset button settle
  }
  // The touch as the game holds it, in the game's own pixels. Expected movements are taken from
  // this and not from the view points sent in, so rounding on the way does not upset them.
  Pos touchPos() {
    return h.onGameValue([] {
      const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
      return Pos{t->mCurrent.x, t->mCurrent.y};
    });
  }
  // The turn about x and y of the model's rotation, as one turn from its
  // start pose (row 2 starts unturned) leaves it: Rx(a) Ry(b) has
  // x / w = tan(a / 2) and y / w = tan(b / 2).
  Pos turn() {
    // The common factor cos(b / 2) or cos(a / 2) cancels in each quotient, and atan2 copes with w
    // = 0. A turn of 0.5 about x alone gives 2 * atan2(sin 0.25, cos 0.25) = 0.5. Without a model
    // the expectation fails and zeros come back.
    return h.onGameValue([] {
      const uModelExt* m = inv()->mpEvidenceModel.get();
      EXPECT_NE(m, nullptr);
      return m ? Pos{2.0f * std::atan2(m->mQuat.x, m->mQuat.w), 2.0f * std::atan2(m->mQuat.y, m->mQuat.w)}
               : Pos{0.0f, 0.0f};
    });
  }
  f32 zoom() { return h.onGameValue([] { return gui()->mZoom; }); }
  // 360 degrees over the mean screen side, in radians a pixel.
  f32 dragFactor() {
    // On a 960 by 640 screen the mean side is 800, so a pixel turns 360 / 800 = 0.45 degrees,
    // about 0.00785 radians. The sum becomes a float before it is halved, so an odd sum keeps its
    // half.
    return h.onGameValue([] {
      const sAppCamera* c = sAppCamera::get();
      return 360.0f / (f32(c->mScreenWidth + c->mScreenHeight) / 2.0f) * kPi / 180.0f;
    });
  }

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(InvestigationEvidenceGUIRoad, TheLayoutsPartsAreFoundAndTheCheckOpensIntoInput) {
  open(kRoomy);
  h.onGame([] {
    const Gui* g = gui();
    // The parts have different pointer types; the casts to const void* let them share one list for
    // the null check.
    for (const void* part : {(const void*)g->mpFrameInst, (const void*)g->mpDragArea, (const void*)g->mpZoomInst,
                             (const void*)g->mpZoomKnob, (const void*)g->mpResetBtn, (const void*)g->mpScrollKnobV,
                             (const void*)g->mpScrollKnobH, (const void*)g->mpModeBtn, (const void*)g->mpSubBtn,
                             (const void*)g->mpScopeTex, (const void*)g->mpScopeInst, (const void*)g->mpFingerInst})
      EXPECT_NE(part, nullptr);
    for (const cGUIInstAnimation* i : g->mpScrollInst) EXPECT_NE(i, nullptr);
    for (const cGUIInstAnimation* i : g->mpArrowInst) EXPECT_NE(i, nullptr);
    for (const cGUIObject* o : g->mpGaugeObj) EXPECT_NE(o, nullptr);
    EXPECT_EQ(g->getPriority(), Gui::PRIORITY);
    EXPECT_TRUE(g->isShown());
    EXPECT_FALSE(g->isBusy());
    EXPECT_FALSE(g->isInactive());
    EXPECT_FALSE(inv()->isEvidenceGUIClosed());
    EXPECT_EQ(sequenceOf(g->mpModeBtn), Gui::SEQ_HIDDEN);
    EXPECT_EQ(sequenceOf(g->mpResetBtn), Gui::SEQ_IDLE);
    // The frame instance must be found in the layout, yet it is not shown in this state.
    EXPECT_FALSE(g->mpFrameInst->isVisible());
    // (40 + 20) / 2 x 0.05 = 1.5, the step's top.
    EXPECT_FLOAT_EQ(g->mPanStep, 1.5f);
    EXPECT_TRUE(inv()->isCursorShown());
  });
}

TEST_F(InvestigationEvidenceGUIRoad, ADragTurnsByTheScreenFactorAndOnePixelDoesNothing) {
  open(kRoomy);
  const auto start = h.viewPointOf(300.0f, 300.0f);
  // The game sees a touch in the frame after it comes.
  h.touchBegan(start);
  h.frames(2);
  const Pos p0 = touchPos();
  h.touchMoved(start[0] + 1.0f, start[1]);
  h.frames(2);
  const Pos p1 = touchPos();
  // The move was sent in view points, so this checks that it really came to no more than the one
  // pixel the test is about.
  ASSERT_LE(std::fabs(p1.x - p0.x), 1.0f) << "a move of one pixel at most";
  EXPECT_FLOAT_EQ(turn().x, 0.0f) << "a pixel neither turns";
  EXPECT_FLOAT_EQ(turn().y, 0.0f);
  // With the anchor still at p0, small moves add up until they count; if it followed each pixel, a
  // slow drag would never turn anything.
  EXPECT_FLOAT_EQ(h.onGameValue([] { return gui()->mDragX; }), p0.x) << "nor moves the anchor";
  EXPECT_TRUE(h.onGameValue([] { return gui()->isDragging(); }));

  h.touchMoved(start[0] + 10.0f, start[1] + 5.0f);
  h.frames(2);
  const Pos p2 = touchPos();
  ASSERT_GE(std::fabs(p2.x - p0.x), 10.0f) << "a move of ten pixels or more";
  const f32 k = dragFactor();
  // The turn is measured from p0 and not p1, since the ignored pixel left the anchor alone. The
  // axes cross over: vertical movement turns about x, horizontal movement about y.
  EXPECT_NEAR(turn().x, (p2.y - p0.y) * k, 1e-5f);
  EXPECT_NEAR(turn().y, (p2.x - p0.x) * k, 1e-5f);
  h.touchEnded(start[0] + 10.0f, start[1] + 5.0f);
  h.frames(2);
  EXPECT_EQ(h.onGameValue([] { return gui()->mState; }), &Gui::processDigital);
}

TEST_F(InvestigationEvidenceGUIRoad, ThePadTurnsPansAndZoomsWithinItsRange) {
  open(kRoomy);
  h.holdRawPad(sPad::PAD_RIGHT);
  h.frame();
  h.holdRawPad(0);
  h.frame();
  // The turn speed is in degrees per unit of delta time, so the expected step is built from the
  // GUI's own delta time and not from a fixed angle.
  const f32 step = h.onGameValue([] { return kPi / 180.0f * gui()->getDeltaTime() * Gui::PAD_TURN_DEGREES; });
  EXPECT_FLOAT_EQ(turn().x, 0.0f);
  EXPECT_FLOAT_EQ(turn().y, step) << "one frame of the right direction";

  // Button 7 with a direction pans instead; not zoomed in, the model has
  // no room to move.
  h.holdPad(7, true);
  h.holdRawPad(sPad::PAD_LEFT);
  h.frame();
  h.holdRawPad(0);
  h.holdPad(7, false);
  h.frame();
  EXPECT_FLOAT_EQ(h.onGameValue([] { return inv()->mPanOffset.x; }), 0.0f);
  EXPECT_FLOAT_EQ(h.onGameValue([] { return inv()->mpEvidenceModel->mPos.x; }), 0.0f);
  EXPECT_FLOAT_EQ(turn().y, step) << "no turn while panning";

  struct Case {
    const char* name;
    u32 button;
    f32 afterOne, end;
  };
  // The order of the cases matters, as both work on one zoom. The first goes from 0 to -46 in 46
  // frames, then a single frame of button 4 brings it to -45. The second climbs from there to 46
  // in 91 frames, within the 101 it is held.
  for (const Case& c : {Case{"button 2 zooms in", 2, -1.0f, -46.0f}, Case{"button 4 zooms out", 4, -45.0f, 46.0f}}) {
    SCOPED_TRACE(c.name);
    h.holdPad(c.button, true);
    h.frame();
    if (c.button == 2) {
      EXPECT_FLOAT_EQ(zoom(), c.afterOne);
    }
    h.frames(100);
    h.holdPad(c.button, false);
    h.frame();
    EXPECT_FLOAT_EQ(zoom(), c.end) << "stops at the end";
    if (c.button == 2) {
      h.holdPad(4, true);
      h.frame();
      h.holdPad(4, false);
      h.frame();
      EXPECT_FLOAT_EQ(zoom(), -45.0f) << "one a frame";
    }
  }
  // The cameras of viewports 0 and 1 take the distance.
  h.onGame([] {
    // The zoom now stands at 46, the far end, so the whole of kScaleZ is added. A viewport that
    // has no free camera is passed over.
    for (u32 v : {0u, 1u}) {
      const sCamera::Viewport* view = sAppCamera::get()->getViewport(v);
      if (const uFreeCamera* camera = view ? kxCast<uFreeCamera>(view->getCamera()) : nullptr) {
        EXPECT_FLOAT_EQ(camera->mCameraPos.z, kStartZ + kScaleZ);
      }
    }
  });
}

TEST_F(InvestigationEvidenceGUIRoad, APinchMovesTheZoomAndNeverLeavesZeroToOne) {
  open(kRoomy);
  h.fingersBegan({200.0f, 160.0f}, {280.0f, 160.0f});
  h.frames(2);
  // The pinch is reported once the fingers move apart.
  for (u32 i = 1; i <= 4; ++i) {
    // Half the gap between the fingers, around x = 240: it grows from 47.5 to 70 in four steps, so
    // the fingers go from 80 to 140 points apart.
    const f32 d = 40.0f + 30.0f * f32(i) / 4.0f;
    h.fingersMoved({240.0f - d, 160.0f}, {240.0f + d, 160.0f});
    h.frame();
  }
  h.frames(2);
  EXPECT_EQ(h.onGameValue([] { return gui()->mSubState; }), Gui::SUB_PINCH);
  const f32 apart = h.onGameValue([] { return gui()->mPinchRatio; });
  EXPECT_LT(apart, 0.5f) << "fingers apart bring the evidence closer";
  // The ratio 0 to 1 maps onto the zoom range: 0 gives -46, 0.5 gives 0 and 1 gives 46.
  EXPECT_FLOAT_EQ(zoom(), apart * 92.0f - 46.0f);
  // The corners of the view, about 575 points apart, then 2 points, then the corners again: each
  // jump is large enough to push the ratio towards an end, in both directions.
  for (const auto& [a, b] : {std::pair{std::array<f32, 2>{0.0f, 0.0f}, std::array<f32, 2>{479.0f, 319.0f}},
                              std::pair{std::array<f32, 2>{239.0f, 160.0f}, std::array<f32, 2>{241.0f, 160.0f}},
                              std::pair{std::array<f32, 2>{0.0f, 0.0f}, std::array<f32, 2>{479.0f, 319.0f}}}) {
    h.fingersMoved(a, b);
    h.frames(2);
    const f32 ratio = h.onGameValue([] { return gui()->mPinchRatio; });
    EXPECT_GE(ratio, 0.0f);
    EXPECT_LE(ratio, 1.0f);
    EXPECT_GE(zoom(), -46.0f);
    EXPECT_LE(zoom(), 46.0f);
  }
  h.fingersEnded({0.0f, 0.0f}, {479.0f, 319.0f});
  h.frames(3);
  EXPECT_EQ(h.onGameValue([] { return gui()->mState; }), &Gui::processDigital);
}

TEST_F(InvestigationEvidenceGUIRoad, AReleaseOnTheResetButtonResetsThePose) {
  open(kRoomy);
  // The pose is turned through the controller and not by a drag, so the release on the button is
  // the only touch in this test.
  h.onGame([] { inv()->rotateEvidence(0.5f, 0.0f); });
  EXPECT_NEAR(turn().x, 0.5f, 1e-5f);
  const auto at = h.pointOn([]() -> ScenarioHarness::HitTarget { return {gui(), gui()->mpResetBtn}; });
  ASSERT_GE(at[0], 0.0f);
  h.tap(at);
  EXPECT_FLOAT_EQ(turn().x, 0.0f);
  // The tap must not also count as a decide, which would raise the controller's end count.
  EXPECT_EQ(h.onGameValue([] { return inv()->mEndCount; }), 0u) << "and nothing else";
}

TEST_F(InvestigationEvidenceGUIRoad, ATapOffTheCursorGlidesItAndOnItEndsTheMode) {
  open(kRoomy);
  h.onGame([] { inv()->mpCursor->open(); });
  h.frames(10);
  const auto off = h.viewPointOf(300.0f, 300.0f);
  h.tap(off);
  // Either sign will do, because the glide may already be over when the tap returns; the goal
  // stays set after it.
  EXPECT_TRUE(h.onGameValue([] { return inv()->mIsCursorGliding != 0 || inv()->mCursorGoal[0] != 0.0f; }))
      << "the tap's point is the cursor's goal";
  EXPECT_EQ(h.onGameValue([] { return inv()->mEndCount; }), 0u);
  // The glide's road is the controller's; the cursor is put at its goal.
  h.onGame([] { inv()->glideCursorTo(inv()->mCursorGoal[0], inv()->mCursorGoal[1], false); });
  h.frames(5);
  // The same point as before, but the cursor now stands there, so this tap ends the mode where the
  // first one only moved the cursor.
  h.tap(off);
  EXPECT_GE(h.onGameValue([] { return inv()->mEndCount; }), 1u);
  EXPECT_EQ(h.onGameValue([] { return gui()->mState; }), &Gui::stateIdle);
}

TEST_F(InvestigationEvidenceGUIRoad, TheIndicatorsShowThePanWithinTheZoomedLimits) {
  open(kRoomy);
  struct Case {
    const char* name;
    f32 limit[2], zoom, pan[2];
    bool shown;
    f32 w, h, wPos, hPos;
  };
  // The knob sizes are w = 1.333 and hh = 1.647. A pan of -10 within 40 then puts the horizontal
  // knob at 0.1333 * 10 / 40 * 285 = 9.5, and a pan of 5 within 20 puts the vertical one at 0.1647
  // * 5 / 20 * 153 = 6.3. On x the knob's sign is opposite to the pan's, on y it is the same.
  const f32 w = (1.0f - 260.0f / 300.0f) * 10.0f, hh = (1.0f - 101.4f / 121.4f) * 10.0f;
  const Case cases[] = {
      {"no room", {0, 0}, -46, {0, 0}, false, 0, 0, 0, 0},
      {"room but not zoomed in", {40, 20}, 0, {0, 0}, false, 0, 0, 0, 0},
      {"zoomed in, panned", {40, 20}, -46, {-10, 5}, true, w, hh, w / 10 * 10 / 40 * 285, hh / 10 * 5 / 20 * 153},
      {"zoomed in, panned the other way", {40, 20}, -46, {10, -5}, true, w, hh, -(w / 10 * 10 / 40 * 285),
       -(hh / 10 * 5 / 20 * 153)},
      {"a zero limit gives its knob 0", {40, 0}, -46, {-10, 5}, true, w, 0, w / 10 * 10 / 40 * 285, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.onGame([&] {
      inv()->mPanLimit[0] = c.limit[0];
      inv()->mPanLimit[1] = c.limit[1];
      gui()->mZoom = c.zoom;
      inv()->mPanOffset.x = c.pan[0];
      inv()->mPanOffset.y = c.pan[1];
    });
    // The values above are written straight into the fields; the indicators are worked out from
    // them in the next frame.
    h.frame();
    h.onGame([&] {
      const Gui* g = gui();
      for (const cGUIInstAnimation* i : g->mpScrollInst) EXPECT_EQ(i->isVisible(), c.shown);
      // While the indicators are hidden their sizes and positions are not looked at.
      if (!c.shown) return;
      EXPECT_NEAR(g->mScrollW, c.w, 1e-4f);
      EXPECT_NEAR(g->mScrollH, c.h, 1e-4f);
      EXPECT_NEAR(g->mScrollWPos, c.wPos, 1e-3f);
      EXPECT_NEAR(g->mScrollHPos, c.hPos, 1e-3f);
      // The case with a zero limit has a pan of 5 over a limit of 0, which must not reach the knob
      // as an infinity.
      EXPECT_TRUE(std::isfinite(g->mScrollHPos));
      EXPECT_FLOAT_EQ(g->mpScrollKnobH->getPositionX(), g->mScrollWPos);
      EXPECT_FLOAT_EQ(g->mpScrollKnobV->getPositionY(), g->mScrollHPos);
    });
  }
}

TEST_F(InvestigationEvidenceGUIRoad, TheArrowsHideAtTheirLimitsAndPanWhileHeld) {
  open(kRoomy);
  h.onGame([] {
    EXPECT_EQ(sequenceOf(gui()->mpArrowInst[Gui::ARROW_LEFT]), Gui::SEQ_HIDDEN) << "no room at zoom 0";
    inv()->mPanLimit[0] = 40.0f;
    inv()->mPanLimit[1] = 20.0f;
    // Room and zoom are both needed for an arrow to appear, so the limits are set first and the
    // zoom then goes to its near end.
    gui()->setZoom(-46.0f);
  });
  h.frames(12);
  EXPECT_EQ(h.onGameValue([] { return sequenceOf(gui()->mpArrowInst[Gui::ARROW_LEFT]); }), Gui::SEQ_IDLE);
  // The left arrow stands at (60, 320) of the layout.
  const auto at = h.viewPointOf(60.0f, 320.0f);
  h.touchBegan(at);
  h.frames(5);
  EXPECT_EQ(h.onGameValue([] { return sequenceOf(gui()->mpArrowInst[Gui::ARROW_LEFT]); }), Gui::SEQ_HELD);
  h.touchEnded(at);
  h.frames(2);
  const f32 x = h.onGameValue([] { return inv()->mPanOffset.x; });
  EXPECT_GT(x, 0.0f) << "left moves the evidence by +step on X";
  EXPECT_LE(x, 40.0f);
  // The step is 1.5, whose multiples are exact in a float. The touch lasts about seven frames,
  // some 10 pixels at most, so the limit of 40, which is no multiple of 1.5, is not reached.
  EXPECT_FLOAT_EQ(std::fmod(x, 1.5f), 0.0f) << "a step a frame";
}

TEST_F(InvestigationEvidenceGUIRoad, EvidenceOneHidesTheResetButton) {
  open(kNoReset);
  h.onGame([] {
    EXPECT_FALSE(gui()->mpResetBtn->isVisible());
    EXPECT_EQ(sequenceOf(gui()->mpResetBtn), Gui::SEQ_HIDDEN);
  });
}

// The row is the controller's evidence number, which the script and the save give.
TEST_F(InvestigationEvidenceGUIRoad, ZoomReadsTheRowOfTheEvidenceNumber) {
  open(kRoomy);
  struct Case {
    const char* name;
    s32 evidence;
    f32 cameraZ;  // the camera's distance before syncZoom
    f32 setTo, zoomAfterSet, synced;
  };
  // syncZoom works back from the camera: (-180 + 240) / 120 * 46 = 23. With a scale of 0 that
  // quotient has no value, so 0 is expected. Outside the table both calls leave the 5 set
  // beforehand.
  const Case cases[] = {
      {"a row with a range", kRoomy, kStartZ + kScaleZ * 0.5f, -23.0f, -23.0f, 23.0f},
      {"a number outside the table leaves zoom and pan alone", kOutside, -100.0f, -23.0f, 5.0f, 5.0f},
      {"a scale of 0 syncs to 0", kPlain, -100.0f, -23.0f, -23.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.onGame([&] {
      Gui* g = gui();
      // Only the number changes; the check opened for row 2 stays open, so each case tests the
      // lookup alone.
      inv()->mEvidenceNo = c.evidence;
      g->mZoom = 5.0f;
      // A pan past every limit: the zoom's pan pulls it back, but not outside the table.
      inv()->mPanOffset.x = 100.0f;
      g->setZoom(c.setTo);
      EXPECT_FLOAT_EQ(g->mZoom, c.zoomAfterSet);
      if (c.evidence == kOutside) {
        EXPECT_FLOAT_EQ(inv()->mPanOffset.x, 100.0f);
      } else {
        EXPECT_LT(inv()->mPanOffset.x, 100.0f);
      }
      inv()->mPanOffset.x = 0.0f;
      const sCamera::Viewport* view = sAppCamera::get()->getViewport(0);
      uFreeCamera* camera = view ? kxCast<uFreeCamera>(view->getCamera()) : nullptr;
      ASSERT_NE(camera, nullptr);
      // The camera is placed after setZoom, so the synced zoom can only come from this distance
      // and not from the zoom just set.
      camera->mCameraPos.z = c.cameraZ;
      g->syncZoom();
      EXPECT_FLOAT_EQ(g->mZoom, c.synced);
      EXPECT_TRUE(std::isfinite(g->mZoom));
    });
  }
}

TEST_F(InvestigationEvidenceGUIRoad, WithoutAScreenSizeDragsAndPinchesDoNothing) {
  open(kRoomy);
  const auto start = h.viewPointOf(300.0f, 300.0f);
  h.touchBegan(start);
  h.frames(2);
  h.onGame([] {
    Gui* g = gui();
    sAppCamera* c = sAppCamera::get();
    const s32 w = c->mScreenWidth, ht = c->mScreenHeight;
    // A zero mean side would be the divisor in the turn per pixel. The size is put back within the
    // same visit to the game, so no frame runs with it at zero.
    c->mScreenWidth = c->mScreenHeight = 0;
    const uModelExt* m = inv()->mpEvidenceModel.get();
    ASSERT_NE(m, nullptr);
    const KxQuaternion turned = m->mQuat;
    // Moving the anchor has the effect of a drag of ten pixels, well over the one pixel that is
    // ignored, so only the screen size can hold back the turn.
    g->mDragX -= 10.0f;
    g->stateTouchHold();
    EXPECT_EQ(m->mQuat, turned) << "no turn";
    g->mSubState = Gui::SUB_PINCH;
    g->mPinchDist = 10.0f;
    g->mPinchRatio = 0.5f;
    const f32 before = g->mZoom;
    g->stateTouchHold();
    EXPECT_FLOAT_EQ(g->mZoom, before) << "no zoom";
    EXPECT_FLOAT_EQ(g->mPinchRatio, 0.5f);
    c->mScreenWidth = w;
    c->mScreenHeight = ht;
  });
  h.touchEnded(start);
  h.frames(2);
}

TEST_F(InvestigationEvidenceGUIRoad, TheSaveKeepsTheZoomAndThePan) {
  open(kRoomy);
  std::vector<u8> block(Inv::SAVE_SIZE, 0);
  h.onGame([&] {
    inv()->mPanLimit[0] = 40.0f;
    inv()->mPanLimit[1] = 20.0f;
    gui()->setZoom(-30.0f);
    // The pan is set after the zoom, because setZoom pulls the pan back within the limits of the
    // new zoom.
    inv()->mPanOffset.x = 6.0f;
    inv()->mPanOffset.y = -3.0f;
    cSaveBlock out(block.data(), Inv::SAVE_SIZE);
    inv()->store(out);
    EXPECT_FLOAT_EQ(out.getF32(Gui::SAVE_ZOOM), -30.0f);
    EXPECT_FLOAT_EQ(out.getF32(Gui::SAVE_PAN), 6.0f);
    EXPECT_FLOAT_EQ(out.getF32(Gui::SAVE_PAN + 4), -3.0f);
    // Both are cleared first, so the values checked below can only have come out of the block.
    gui()->mZoom = 0.0f;
    inv()->mPanOffset.x = inv()->mPanOffset.y = 0.0f;
    gui()->restoreState(cSaveBlockView(block.data(), Inv::SAVE_SIZE));
    EXPECT_FLOAT_EQ(gui()->mZoom, -30.0f);
    EXPECT_FLOAT_EQ(inv()->mPanOffset.x, 6.0f);
    EXPECT_FLOAT_EQ(inv()->mPanOffset.y, -3.0f);
  });
}

TEST_F(InvestigationEvidenceGUIRoad, ASuspendClosesTheGUIAndTheWaitEnds) {
  open(kRoomy);
  h.onGame([] { inv()->suspendMode(); });
  // suspendMode only begins the close: the GUI is busy until its closing has run, and the
  // controller's wait looks at isEvidenceGUIClosed().
  EXPECT_TRUE(h.onGameValue([] { return gui()->isBusy(); }));
  ASSERT_LT(h.runUntil([] { return inv()->isEvidenceGUIClosed(); }, 30), 30u);
  h.onGame([] {
    EXPECT_FALSE(gui()->isShown());
    EXPECT_FALSE(gui()->isBusy());
    EXPECT_TRUE(gui()->isInactive());
  });
}

// A GUI made by its class name has no controller: it says so once and does nothing.
TEST(InvestigationEvidenceGUI, WithoutAControllerItPrintsOnceAndDoesNothing) {
  std::vector<std::string> prints;
  // The list must be in place before the hook is installed, and the hook comes off before the list
  // is let go.
  gPrints = &prints;
  nativeSetDebugOutput(capture);
  {
    Gui g;
    // Three calls and one print: the message must not come back every frame.
    for (int i = 0; i < 3; ++i) g.processDigital();
    g.setZoom(-10.0f);
    EXPECT_FLOAT_EQ(g.mZoom, 0.0f);
    // With no layout parts to animate, the close is complete as soon as the call returns.
    g.close();
    EXPECT_TRUE(g.isClosed());
  }
  nativeSetDebugOutput(nullptr);
  gPrints = nullptr;
  const auto n = std::count(prints.begin(), prints.end(),
                            std::string("uInvestigationEvidenceGUI::processDigital() mpController is nullptr.\n"));
  EXPECT_EQ(n, 1);
}

}  // namespace
