// The evidence GUI's fingerprint controls on the real main system on Mesa,
// headless, with the bundle's layouts and evidence table: the fingerprint
// mode started and resumed as the script does it, its two evidence cameras
// made as the evidence scene makes them, and the player's taps and presses
// put in where the game reads them.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "engine/model/uCamera.h"
#include "engine/model/uRenderTexture.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/script/sScenario.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using Inv = uInvestigationGUI;
using Gui = uInvestigationEvidenceGUI;

// The bundle's evidence rows: 1 without the reset button, 2 with room to
// pan (40 by 20).
constexpr s32 kNoReset = 1, kRoomy = 2;
constexpr u32 kHold = 44, kPointOnly = 45, kLooks = 30;
constexpr s32 kFingerprintState = 65;
constexpr f32 kCameraZ = -800.0f, kSecondZ = -400.0f;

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

uFreeCamera* addCamera(f32 z) {
  auto* c = new uFreeCamera;
  c->mCameraPos = KxVector3(0.0f, 0.0f, z);
  c->mTargetPos = KxVector3(0.0f, 0.0f, 0.0f);
  sAppUnit::get()->addUnit(c, sAppUnit::LINE_CAMERA, sAppUnit::MASK_PAUSE);
  return c;
}

struct Flags {
  bool pointer, s44, s45, c30;
};

class InvestigationFingerprintControlsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    row = h.addScript(story());
    ASSERT_TRUE(h.addBundleFiles({"UI/0_system/02_common/invest_evidence.gui", "UI/0_system/02_common/invest_cursor.gui",
                                  "UI/6_scd/61_scd2/scd2_detect.gui", "system/texture/NullWhite.tex",
                                  "table/APP_PARAM_INV_EVI.prp", "msg/UI_eng.gmd"}));
    ASSERT_TRUE(h.addBundleShaders());
    ASSERT_TRUE(h.start());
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
  // The fingerprint mode of `evidence` with its two cameras, resumed up to
  // the input state.
  void open(s32 evidence, Flags f = {false, false, false, true}) {
    h.onGame([evidence, f] {
      flag(0, kHold, f.s44);
      flag(0, kPointOnly, f.s45);
      flag(2, kLooks, f.c30);
      Inv* g = inv();
      g->startFingerprint(evidence);
      g->mEvidenceNo = evidence;  // as the evidence scene's start keeps it
      g->mIsPointerMode = f.pointer;
      g->mEvidenceCamera = addCamera(kCameraZ);
      g->mEvidenceSubCamera = addCamera(kSecondZ);
      sAppCamera::get()->setMainViewCamera(g->mEvidenceCamera.get());
      gui()->initGauge();
      // The fingerprint sub-panel state resumes the mode and brings its buttons.
      sAppUnit::get()->setStateSubPanelCtrlGUI(kFingerprintState);
    });
    ASSERT_LT(h.runUntil([] { return gui()->mState == &Gui::processDigital && !inv()->isBusy(); }, 120), 120u);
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

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(InvestigationFingerprintControlsRoad, TheOpeningMakesTheScopeViewFromTheSecondCamera) {
  open(kRoomy);
  h.onGame([] {
    const Gui* g = gui();
    const uRenderTexture* texture = g->mRenderTexRef.get();
    ASSERT_NE(texture, nullptr);
    const uFreeCamera* camera = g->mpScopeCamera.get();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(texture->getCamera(), camera);
    EXPECT_FLOAT_EQ(camera->mCameraPos.z, kSecondZ);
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
    // -800 / -400 x 100 x 0.45 - 1.
    EXPECT_FLOAT_EQ(g->mGauge, 89.0f);
    EXPECT_FLOAT_EQ(g->mpScopeInst->getScaleX(), 1.0f);
  });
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
TEST_F(InvestigationFingerprintControlsRoad, TheScopePansTheCameraAndStopsAtTheLimits) {
  open(kRoomy);
  waitForInput();
  const f32 x0 = h.onGameValue([] { return gui()->mpScopeInst->getPositionX(); });
  const f32 y0 = h.onGameValue([] { return gui()->mpScopeInst->getPositionY(); });
  h.touchBegan(h.viewPointOf(x0, y0));
  h.frames(2);
  EXPECT_TRUE(h.onGameValue([] { return gui()->mScopeDrag; })) << "the first touch anchors";
  f32 lastScope = x0, lastCamera = 0.0f;
  bool clamped = false;
  for (int i = 1; i <= 9 && !clamped; ++i) {
    h.touchMoved(h.viewPointOf(x0 - 10.0f * f32(i), y0));
    h.frames(2);
    const f32 scope = h.onGameValue([] { return gui()->mpScopeInst->getPositionX(); });
    const f32 camera = h.onGameValue([] { return inv()->mEvidenceCamera->mCameraPos.x; });
    EXPECT_LE(std::fabs(camera), 40.0f);
    clamped = std::fabs(camera) == 40.0f;
    if (!clamped) {
      EXPECT_LT(scope, lastScope) << "the scope follows the finger";
      EXPECT_NE(camera, lastCamera) << "the camera pans";
    }
    lastScope = scope;
    lastCamera = camera;
  }
  ASSERT_TRUE(clamped) << "the pan reached its limit";
  h.onGame([] {
    EXPECT_FLOAT_EQ(inv()->mEvidenceCamera->mTargetPos.x, inv()->mEvidenceCamera->mCameraPos.x);
    EXPECT_EQ(sequenceOf(gui()->mpArrowInst[Gui::ARROW_LEFT]) == 3 || sequenceOf(gui()->mpArrowInst[Gui::ARROW_RIGHT]) == 3,
              true)
        << "an arrow shows the limit";
  });
  const f32 held = h.onGameValue([] { return gui()->mpScopeInst->getPositionX(); });
  h.touchMoved(h.viewPointOf(x0 - 95.0f, y0 + 10.0f));
  h.frames(2);
  h.onGame([held, y0] {
    EXPECT_FLOAT_EQ(gui()->mpScopeInst->getPositionX(), held) << "kept on the clamped axis";
    EXPECT_GT(gui()->mpScopeInst->getPositionY(), y0) << "free on the other";
    EXPECT_FLOAT_EQ(std::fabs(inv()->mEvidenceCamera->mCameraPos.x), 40.0f);
  });
  h.touchEnded(h.viewPointOf(x0 - 95.0f, y0 + 10.0f));
  h.frames(2);
}

// A long press on the left arrow walks the scope a step a frame until the
// pan meets its limit: the arrow shows the limit and the camera stops.
TEST_F(InvestigationFingerprintControlsRoad, AnArrowHeldAgainstItsLimitShowsItAndStopsTheCamera) {
  open(kRoomy);
  waitForInput();
  const f32 x0 = h.onGameValue([] { return gui()->mpScopeInst->getPositionX(); });
  const auto at = h.pointOn([] { return ScenarioHarness::HitTarget{gui(), gui()->mpArrowInst[Gui::ARROW_LEFT]}; });
  ASSERT_GE(at[0], 0.0f);
  h.touchBegan(at);
  h.frames(3);
  h.onGame([x0] {
    EXPECT_LT(gui()->mpScopeInst->getPositionX(), x0);
    EXPECT_LT(inv()->mEvidenceCamera->mCameraPos.x, 0.0f);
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

TEST_F(InvestigationFingerprintControlsRoad, Evidence1HalvesTheScope) {
  open(kNoReset);
  EXPECT_FLOAT_EQ(h.onGameValue([] { return gui()->mpScopeInst->getScaleX(); }), 0.5f);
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
