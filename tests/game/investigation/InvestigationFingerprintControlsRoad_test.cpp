// The evidence GUI's fingerprint controls on the real main system on Mesa,
// headless, with the bundle's layouts, evidence table and sample clock: the
// fingerprint mode started and resumed as the script does it (the scene
// build makes the model and its two cameras), and the player's taps and
// presses put in where the game reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/nGUIUtility.h"
#include "engine/gui/rGUI.h"
#include "engine/model/uCamera.h"
#include "engine/model/uRenderTexture.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/investigation/uModelExt.h"
#include "tests/game/investigation/FingerprintPrints.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using Inv = uInvestigationGUI;
using Gui = uInvestigationEvidenceGUI;

// The bundle's evidence rows: 1 without a model (and without the reset
// button), 2 the clock with room to pan (40 by 20), 3 the sample clock.
constexpr s32 kNoReset = 1, kRoomy = 2, kClock = 3;
constexpr u32 kHold = 44, kPointOnly = 45, kLooks = 30;
constexpr s32 kFingerprintState = 65;
// The clock's albedo and the fingerprint plate behind the scope's picture.
constexpr u8 kClockGrey = 180, kPlate[3] = {30, 30, 40};

ScriptFixture story() {
  ScriptFixture s("sce01");
  s.label("wait").text("e").page().text("f").page().text("g").page();
  return s;
}

uSubPanelCtrlGUI* panel() { return sAppUnit::get()->getSubPanelCtrlGUI().get(); }
Inv* inv() { return panel()->getInvestigationGUI(); }
Gui* gui() { return inv()->mpEvidenceGUI.get(); }
s32 sequenceOf(const cGUIInstAnimation* i) { return i ? i->getSequenceId() : -1; }
void flag(u32 type, u32 no, bool on) {
  if (on)
    sAppFlag::get()->onFlag(type, no);
  else
    sAppFlag::get()->offFlag(type, no);
}

struct Flags {
  bool pointer, s44, s45, c30;
};

class InvestigationFingerprintControlsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    row = h.addScript(story());
    ASSERT_TRUE(h.addBundleFiles(kxtest::clockFingerprintFiles()));
    ASSERT_TRUE(h.addBundleShaders());
    ScenarioHarness::Options options;
    options.landscape = mLandscape;
    ASSERT_TRUE(h.start(options));
    ASSERT_TRUE(h.play(row));
    h.frames(4);
  }
  void TearDown() override {
    if (!ScenarioHarness::isAvailable()) return;
    h.onGame([] {
      flag(0, kHold, false);
      flag(0, kPointOnly, false);
      flag(2, kLooks, false);
    });
  }
  // The fingerprint mode of `evidence` started and resumed by the
  // fingerprint sub-panel state, as the script's command does, up to the
  // input state. The start always enters powder mode: a pointer-mode case
  // sets the controller's flag by hand before the resume.
  void open(s32 evidence, Flags f = {false, false, false, true}) {
    h.onGame([evidence, f] {
      flag(0, kHold, f.s44);
      flag(0, kPointOnly, f.s45);
      flag(2, kLooks, f.c30);
      inv()->startFingerprint(evidence);
      inv()->mIsPointerMode = f.pointer;
      sAppUnit::get()->setStateSubPanelCtrlGUI(kFingerprintState);
    });
    ASSERT_LT(h.runUntil([] { return gui() && gui()->mState == &Gui::processDigital && !inv()->isBusy(); }, 120),
              120u);
    h.frames(8);
  }
  // Until the controls take input again.
  void waitForInput() {
    ASSERT_LT(h.runUntil([] { return gui()->mState == &Gui::processDigital && !inv()->mIsPanelLock; }, 120), 120u);
  }
  s32 modeLook() { return h.onGameValue([] { return sequenceOf(gui()->mpModeBtn); }); }
  std::array<f32, 2> on(cGUIInstAnimation* Gui::*part) {
    return h.pointOn([part] { return ScenarioHarness::HitTarget{gui(), gui()->*part}; });
  }

  // What a frame read back shows in a band of rows of the scope's picture
  // (instance 30's texture object, 200 layout units square about the
  // instance), from `top` to `bottom` layout units below its upper edge:
  // the share of the clock's pixels among the clock's and the plate's
  // (other parts drawn over the picture count as neither).
  f64 clockShare(f32 top, f32 bottom) {
    h.frames(3);  // the change drawn and executed
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readView(&w, &ht);
    struct At {
      KxPoint corner;
      f32 x, y, half;
    };
    const At at = h.onGameValue([] {
      const auto* picture = kxCast<cGUIObjPolygon>(gui()->mpScopeTex);
      return At{nGUI::toViewportPosition(KxPoint{0, 0}, 2, 0), gui()->mpScopeView->getPositionX(),
                gui()->mpScopeView->getPositionY(), picture ? picture->getSize().v[0] / 2 : 0.0f};
    });
    // Landscape, a layout unit is a pixel of the view, past the GUI viewport's corner.
    const s32 x0 = s32(at.x - at.half) - at.corner.x + 4, x1 = s32(at.x + at.half) - at.corner.x - 4;
    const s32 y0 = s32(at.y - at.half + top) - at.corner.y, y1 = s32(at.y - at.half + bottom) - at.corner.y;
    u32 clock = 0, plate = 0;
    for (s32 y = std::max(y0, 0); y < std::min(y1, ht); ++y)
      for (s32 x = std::max(x0, 0); x < std::min(x1, w); ++x) {
        const u8* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        auto near = [p](u8 r, u8 g, u8 b) {
          return std::abs(p[0] - r) <= 6 && std::abs(p[1] - g) <= 6 && std::abs(p[2] - b) <= 6;
        };
        clock += near(kClockGrey, kClockGrey, kClockGrey);
        plate += near(kPlate[0], kPlate[1], kPlate[2]);
      }
    return clock + plate ? f64(clock) / f64(clock + plate) : -1.0;
  }

  // The clock's pixels in a square of `half` layout units around a layout
  // point of the landscape view.
  u32 clockPixelsAround(f32 x, f32 y, s32 half) {
    h.frames(3);
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readView(&w, &ht);
    const KxPoint corner = h.onGameValue([] { return nGUI::toViewportPosition(KxPoint{0, 0}, 2, 0); });
    u32 n = 0;
    for (s32 py = std::max(s32(y) - half - corner.y, 0); py < std::min(s32(y) + half - corner.y, ht); ++py)
      for (s32 px0 = std::max(s32(x) - half - corner.x, 0); px0 < std::min(s32(x) + half - corner.x, w); ++px0) {
        const u8* p = &px[(size_t(py) * size_t(w) + size_t(px0)) * 4];
        n += std::abs(p[0] - kClockGrey) <= 6 && std::abs(p[1] - kClockGrey) <= 6 && std::abs(p[2] - kClockGrey) <= 6;
      }
    return n;
  }

  // A drag from the scope's middle upward until the pan meets its limit,
  // then on past it and to the left.
  void dragScopeToTheLimit() {
    open(kRoomy);
    waitForInput();
    const f32 x0 = h.onGameValue([] { return gui()->mpScopeInst->getPositionX(); });
    const f32 y0 = h.onGameValue([] { return gui()->mpScopeInst->getPositionY(); });
    h.touchBegan(h.viewPointOf(x0, y0));
    h.frames(2);
    EXPECT_TRUE(h.onGameValue([] { return gui()->mScopeDrag; })) << "the first touch anchors";
    f32 lastScope = y0, lastCamera = 0.0f, y = y0;
    bool clamped = false;
    for (int i = 1; i <= 9 && !clamped; ++i) {
      y = y0 - 10.0f * f32(i);
      h.touchMoved(h.viewPointOf(x0, y));
      h.frames(2);
      const f32 scope = h.onGameValue([] { return gui()->mpScopeInst->getPositionY(); });
      const f32 camera = h.onGameValue([] { return inv()->mEvidenceCamera->mCameraPos.y; });
      EXPECT_LE(std::fabs(camera), 20.0f);
      clamped = std::fabs(camera) == 20.0f;
      if (!clamped) {
        EXPECT_LT(scope, lastScope) << "the scope follows the finger";
        EXPECT_NE(camera, lastCamera) << "the camera pans";
      }
      lastScope = scope;
      lastCamera = camera;
    }
    ASSERT_TRUE(clamped) << "the pan reached its limit";
    h.onGame([] {
      EXPECT_FLOAT_EQ(inv()->mEvidenceCamera->mTargetPos.y, inv()->mEvidenceCamera->mCameraPos.y);
      const s32 up = sequenceOf(gui()->mpArrowInst[Gui::ARROW_UP]);
      const s32 down = sequenceOf(gui()->mpArrowInst[Gui::ARROW_DOWN]);
      EXPECT_TRUE(up == 3 || down == 3) << "an arrow shows the limit";
    });
    const f32 held = h.onGameValue([] { return gui()->mpScopeInst->getPositionY(); });
    h.touchMoved(h.viewPointOf(x0 - 10.0f, y - 10.0f));
    h.frames(2);
    h.onGame([held, x0] {
      EXPECT_FLOAT_EQ(gui()->mpScopeInst->getPositionY(), held) << "kept on the clamped axis";
      EXPECT_LT(gui()->mpScopeInst->getPositionX(), x0) << "free on the other";
      EXPECT_FLOAT_EQ(std::fabs(inv()->mEvidenceCamera->mCameraPos.y), 20.0f);
    });
    h.touchEnded(h.viewPointOf(x0 - 10.0f, y - 10.0f));
    h.frames(2);
  }

  ScenarioHarness h;
  u32 row = 0;
  bool mLandscape = false;
};

// Held landscape, for frames read back as the player sees them.
class InvestigationFingerprintScopeFrame : public InvestigationFingerprintControlsRoad {
 protected:
  InvestigationFingerprintScopeFrame() { mLandscape = true; }
};

TEST_F(InvestigationFingerprintControlsRoad, TheOpeningMakesTheScopeViewFromTheSecondCamera) {
  open(kClock);
  h.onGame([] {
    const Gui* g = gui();
    const uRenderTexture* texture = g->mRenderTexRef.get();
    ASSERT_NE(texture, nullptr);
    const uFreeCamera* camera = g->mpScopeCamera.get();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(texture->getCamera(), camera);
    const uFreeCamera* first = inv()->mEvidenceCamera.get();
    const uFreeCamera* second = inv()->mEvidenceSubCamera.get();
    const uModelExt* model = inv()->mpEvidenceModel.get();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(model, nullptr);
    EXPECT_FLOAT_EQ(camera->mCameraPos.x, model->mPos.x);
    EXPECT_FLOAT_EQ(camera->mCameraPos.y, second->mCameraPos.y);
    EXPECT_FLOAT_EQ(camera->mCameraPos.z, second->mCameraPos.z);
    EXPECT_FLOAT_EQ(camera->mTargetPos.x, model->mPos.x);
    EXPECT_FLOAT_EQ(camera->mTargetPos.z, second->mTargetPos.z);
    EXPECT_FLOAT_EQ(camera->mFov, second->mFov);
    EXPECT_FLOAT_EQ(camera->mNearPlane, second->mNearPlane);
    EXPECT_FLOAT_EQ(camera->mAspect, 1.0f);
    const nGUI::TextureInfo* slot = g->getResource()->getTexture(Gui::SCOPE_TEXTURE_SLOT);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->mpDrawTexture, texture->getColorTexture());
    const auto* picture = kxCast<cGUIObjTexture>(g->mpScopeTex);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getTextureEntry(), slot) << "the picture takes the slot's new texture";
    EXPECT_TRUE(g->mpFingerInst->isVisible());
    EXPECT_FALSE(g->mpZoomInst->isVisible());
    EXPECT_EQ(sequenceOf(g->mpFrameInst), Gui::SEQ_FRAME_POWDER);
    EXPECT_TRUE(g->mScopePlaced);
    // The clock's camera distance over the second camera's.
    ASSERT_NE(second->mCameraPos.z, 0.0f);
    EXPECT_FLOAT_EQ(g->mGauge, std::max(0.0f, first->mCameraPos.z / second->mCameraPos.z * 100.0f * 0.45f - 1.0f));
    EXPECT_FLOAT_EQ(g->mpScopeInst->getScaleX(), 1.0f);
  });
}

// A frame read back shows the clock in the scope's picture, upright, and
// the empty plate once the clock leaves the scope camera's sight.
TEST_F(InvestigationFingerprintScopeFrame, TheScopeViewShowsTheEvidenceModel) {
  open(kClock);
  waitForInput();
  EXPECT_GT(clockShare(10, 60), 0.95) << "the clock fills the picture";
  EXPECT_GT(clockShare(140, 190), 0.95);
  // The scope's plate stays under its picture: the clock is in sight under
  // the screen's reference point, where the player dusts.
  EXPECT_GT(clockPixelsAround(420.0f, 320.0f, 80), 80u * 80u) << "a quarter of the square at least";
  // Raised by 30 (Y up), the clock's lower edge comes 10 below the scope
  // camera's axis: in the picture's lower half, the plate below it.
  h.onGame([] { inv()->mpEvidenceModel->mPos.y += 30.0f; });
  EXPECT_GT(clockShare(10, 60), 0.95) << "upright: the clock stays above";
  EXPECT_LT(clockShare(140, 190), 0.05) << "and leaves the lower rows";
  h.onGame([] { inv()->mpEvidenceModel->mPos = KxVector3(1000.0f, 0.0f, 0.0f); });
  EXPECT_LT(clockShare(10, 60), 0.05) << "out of sight, the empty scope";
  EXPECT_LT(clockShare(140, 190), 0.05);
}

struct LooksCase {
  const char* name;
  Flags flags;
  s32 mode;
};
class InvestigationFingerprintOpeningLooks : public InvestigationFingerprintControlsRoad,
                                             public ::testing::WithParamInterface<LooksCase> {};

TEST_P(InvestigationFingerprintOpeningLooks, TheModeButtonRestsOnTheLookOfTheStoryFlags) {
  open(kRoomy, GetParam().flags);
  EXPECT_EQ(modeLook(), GetParam().mode) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Flags, InvestigationFingerprintOpeningLooks,
                         ::testing::Values(LooksCase{"no flags", {false, false, false, false}, Gui::SEQ_HIDDEN},
                                           LooksCase{"powder", {false, false, false, true}, 1000008},
                                           LooksCase{"pointer", {true, false, false, true}, 1000009},
                                           LooksCase{"powder, 44", {false, true, false, true}, 1000015},
                                           LooksCase{"pointer, 45", {true, false, true, false}, 1000014}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (!std::isalnum(u8(c))) c = '_';
                           return n;
                         });

// Powder to pointer and back through the look chain; the switch is seen
// for one frame, with its click.
TEST_F(InvestigationFingerprintControlsRoad, TheModeButtonSwitchesThroughItsLookChain) {
  open(kRoomy);
  ASSERT_EQ(modeLook(), 1000008);
  const auto clicks = [&] {
    u32 n = 0;
    for (const ScenarioHarness::Page& p : h.pages())
      for (const auto& c : p.sounds) n += c.op == "playSe" && c.args[0] == 0 && c.args[1] == 1;
    return n;
  };
  const u32 clicks0 = clicks();
  const auto at = on(&Gui::mpModeBtn);
  ASSERT_GE(at[0], 0.0f);
  h.touchBegan(at);
  h.frames(2);
  h.onGame([] {
    EXPECT_EQ(inv()->mIsPointerMode, 1);
    EXPECT_EQ(gui()->mState, &Gui::stateToggle);
    EXPECT_TRUE(gui()->isBusy());
  });
  EXPECT_EQ(clicks(), clicks0 + 1) << "the switch clicks";
  EXPECT_EQ(h.onGameValue([] { return inv()->mIsPanelLock; }), 1) << "the sub-panel swaps its buttons";
  h.touchEnded(at);
  waitForInput();
  EXPECT_EQ(modeLook(), 1000009) << "pointing";
  EXPECT_EQ(h.onGameValue([] { return sequenceOf(gui()->mpFrameInst); }), Gui::SEQ_FRAME_POINTER);
  EXPECT_FALSE(h.onGameValue([] { return gui()->mIsModeSwitched; }));

  h.quickTap(at);
  waitForInput();
  EXPECT_EQ(modeLook(), 1000008) << "dusting again";
  EXPECT_EQ(h.onGameValue([] { return inv()->mIsPointerMode; }), 0);
  EXPECT_EQ(h.onGameValue([] { return sequenceOf(gui()->mpFrameInst); }), Gui::SEQ_FRAME_POWDER);

  // With flag 45 the way out of the dusting ends on the flag's look.
  h.onGame([] { flag(0, kPointOnly, true); });
  h.frames(2);
  h.quickTap(at);
  waitForInput();
  EXPECT_EQ(modeLook(), 1000014);
}

TEST_F(InvestigationFingerprintControlsRoad, Flag44DisablesTheButtonsAndStopsInputUntilItClears) {
  open(kRoomy);
  h.onGame([] { inv()->mIsPointerMode = 1; });
  ASSERT_EQ(h.onGameValue([] { return sequenceOf(gui()->mpResetBtn); }), Gui::SEQ_IDLE);
  h.onGame([] { flag(0, kHold, true); });
  h.frames(2);
  h.onGame([] {
    EXPECT_EQ(sequenceOf(gui()->mpResetBtn), Gui::SEQ_INACTIVE);
    EXPECT_TRUE(gui()->mArrowsDisabled);
  });
  const auto at = on(&Gui::mpModeBtn);
  h.quickTap(at);
  EXPECT_EQ(h.onGameValue([] { return inv()->mIsPointerMode; }), 1) << "no input";
  h.onGame([] { flag(0, kHold, false); });
  h.frames(12);
  h.onGame([] {
    EXPECT_EQ(sequenceOf(gui()->mpResetBtn), Gui::SEQ_IDLE);
    EXPECT_FALSE(gui()->mArrowsDisabled);
    for (const cGUIInstAnimation* a : gui()->mpArrowInst) EXPECT_NE(sequenceOf(a), Gui::SEQ_HIDDEN);
  });
}

// A drag in the scope view pans the camera within the pan limits; on a
// clamped axis the camera stops at the limit and the scope keeps its place.
// The clock's cameras pan about a third of a unit a pixel, so the drag
// meets the shorter limit (20, up and down) inside the scope's picture.
// Held landscape, as the program runs: the opening has put the scope where
// its camera sees the screen's reference point.
TEST_F(InvestigationFingerprintScopeFrame, TheScopePansTheCameraAndStopsAtTheLimits) { dragScopeToTheLimit(); }

// A long press on the left arrow walks the scope a step a frame until the
// pan meets its limit: the arrow shows the limit and the camera stops.
TEST_F(InvestigationFingerprintScopeFrame, AnArrowHeldAgainstItsLimitShowsItAndStopsTheCamera) {
  open(kRoomy);
  waitForInput();
  const f32 x0 = h.onGameValue([] { return gui()->mpScopeInst->getPositionX(); });
  const auto at = h.pointOn([] { return ScenarioHarness::HitTarget{gui(), gui()->mpArrowInst[Gui::ARROW_LEFT]}; });
  ASSERT_GE(at[0], 0.0f);
  h.touchBegan(at);
  h.frames(3);
  // The first step takes the pan the scope's place gives (the opening put
  // the scope where its camera sees the reference point); each next one
  // moves it left.
  const f32 pan0 = h.onGameValue([] { return inv()->mEvidenceCamera->mCameraPos.x; });
  h.frames(3);
  h.onGame([x0, pan0] {
    EXPECT_LT(gui()->mpScopeInst->getPositionX(), x0);
    EXPECT_LT(inv()->mEvidenceCamera->mCameraPos.x, pan0);
    EXPECT_EQ(sequenceOf(gui()->mpArrowInst[Gui::ARROW_LEFT]), Gui::SEQ_HELD);
  });
  ASSERT_LT(h.runUntil([] { return inv()->mEvidenceCamera->mCameraPos.x == -40.0f; }, 600), 600u);
  const f32 held = h.onGameValue([] { return gui()->mpScopeInst->getPositionX(); });
  h.frames(10);
  h.onGame([held] {
    EXPECT_FLOAT_EQ(inv()->mEvidenceCamera->mCameraPos.x, -40.0f);
    EXPECT_FLOAT_EQ(gui()->mpScopeInst->getPositionX(), held) << "the scope stays where the pan stopped";
    const s32 left = sequenceOf(gui()->mpArrowInst[Gui::ARROW_LEFT]);
    EXPECT_TRUE(left == Gui::SEQ_CLOSE || left == Gui::SEQ_HIDDEN) << left;
    EXPECT_EQ(sequenceOf(gui()->mpArrowInst[Gui::ARROW_RIGHT]), Gui::SEQ_IDLE) << "only the arrow at its limit";
  });
  h.touchEnded(at);
  h.frames(2);
}

// A tap on the reset button puts the pose back and the scope home.
TEST_F(InvestigationFingerprintControlsRoad, TheResetButtonPutsTheScopeHome) {
  open(kRoomy);
  waitForInput();
  h.onGame([] { gui()->moveScopeTo(930.0f, 235.0f, true); });
  ASSERT_NE(h.onGameValue([] { return gui()->mpScopeInst->getPositionX(); }), Gui::SCOPE_HOME_X);
  h.onGame([] { inv()->mPanOffset = KxVector3(5.0f, 5.0f, 0.0f); });
  h.quickTap(on(&Gui::mpResetBtn));
  h.onGame([] {
    EXPECT_EQ(inv()->mPanOffset.x, 0.0f) << "the pose reset takes the pan back";
    EXPECT_EQ(inv()->mPanOffset.y, 0.0f);
    EXPECT_FLOAT_EQ(gui()->mpScopeInst->getPositionX(), Gui::SCOPE_HOME_X);
    EXPECT_FLOAT_EQ(gui()->mpScopeInst->getPositionY(), Gui::SCOPE_HOME_Y);
  });
}

// Flag 45 greys the second button on its first frame, and its clearing
// brings it back.
TEST_F(InvestigationFingerprintControlsRoad, Flag45GreysTheSecondButtonUntilItClears) {
  open(kRoomy);
  waitForInput();
  ASSERT_EQ(h.onGameValue([] { return sequenceOf(gui()->mpSubBtn); }), Gui::SEQ_IDLE);
  h.onGame([] { flag(0, kPointOnly, true); });
  h.frames(2);
  EXPECT_EQ(h.onGameValue([] { return sequenceOf(gui()->mpSubBtn); }), Gui::SEQ_INACTIVE);
  h.onGame([] { flag(0, kPointOnly, false); });
  h.frames(2);
  EXPECT_EQ(h.onGameValue([] { return sequenceOf(gui()->mpSubBtn); }), Gui::SEQ_IDLE);
}

// The bundle's evidence 1 has no fingerprint file, so its scene build
// leaves the gauge alone: it is set up as the build does with one.
TEST_F(InvestigationFingerprintControlsRoad, Evidence1HalvesTheScope) {
  open(kNoReset);
  h.onGame([] {
    ASSERT_NE(inv()->mEvidenceSubCamera.get(), nullptr);
    gui()->initGauge();
    EXPECT_FLOAT_EQ(gui()->mpScopeInst->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(gui()->mpScopeInst->getScaleY(), 0.5f);
  });
}

// A second camera at z 0 gives no ratio; without both cameras nothing changes.
TEST_F(InvestigationFingerprintControlsRoad, ASecondCameraAtZ0GivesGauge0) {
  open(kRoomy);
  h.onGame([] {
    inv()->mEvidenceSubCamera->mCameraPos.z = 0.0f;
    gui()->initGauge();
    EXPECT_EQ(gui()->mGauge, 0.0f);
    inv()->mEvidenceSubCamera = nullptr;
    gui()->mGauge = 5.0f;
    gui()->initGauge();
    EXPECT_EQ(gui()->mGauge, 5.0f) << "fingerprint mode only";
  });
}

}  // namespace
