// Fingerprint dusting on the bundle's clock. The first fixture hands the
// controller a model of its own (mpEvidenceModel, as the evidence scene
// does) for what needs hand-set counts or tuning: the single step, evidence
// 5's spacing, the check's edges, the dust decide, the collation. The
// second runs the real start of evidence 3 through the scenario: the scene
// build, the scope, the powder step's five points, its minimum and
// feedback, and the print checks as strokes change the model's counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/core/sResource.h"
#include "engine/effect/uEffect2D.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/investigation/rFinger.h"
#include "game/investigation/uInvestigationFingerPointGUI.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/investigation/uModelExt.h"
#include "tests/game/framework/GameModelFrameRoad.h"
#include "tests/game/investigation/FingerprintPrints.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using Inv = uInvestigationGUI;
constexpr const char* kClock = "evidence\\sample\\clock";
constexpr s32 kClockEvidence = 3;
constexpr u8 kBackground[3] = {20, 140, 60};

class FingerprintRoad : public kxtest::GameModelFrameRoad {
 protected:
  void SetUp() override {
    startOnBundle();
    if (IsSkipped() || HasFatalFailure()) return;
    sResource* resources = sResource::get();
    model = kxCast<rModel>(resources->requestResource(&rModel::DTI, kClock, sResource::REQUEST_NOW));
    finger = kxCast<rFinger>(resources->requestResource(&rFinger::DTI, kClock, sResource::REQUEST_NOW));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(finger, nullptr);
    models.push_back(model);
    lookAlongZUnfiltered(kBackground);
    if (HasFatalFailure()) return;
    ctrl = new Inv;
    ASSERT_TRUE(sUnit::get()->addUnit(sAppUnit::LINE_GUI, ctrl, 1ull << sAppUnit::GROUP_STATIC));
    unit = new uModelExt;
    unit->mUseExt = true;
    unit->mAnsDisable = true;
    unit->mpFinger = finger;  // no sub-panel controller here to hand it over
    // Near enough that the plus sign of 60-pixel arms lies on the face.
    place(model, 90.0f, 1, unit);
    for (int i = 0; i < 3; ++i) frame();
    ctrl->startFingerprint(kClockEvidence);
    ASSERT_EQ(ctrl->mMode, Inv::MODE_FINGERPRINT);
    ctrl->mpEvidenceModel = unit;
    ctrl->setupFingerprintScene(true);
    ASSERT_EQ(ctrl->mpFinger, finger) << "the record's model path names the clock's fng";
  }
  void TearDown() override {
    if (ctrl) {
      ctrl->tearDownFingerprintScene();
      ctrl->kill();
    }
    if (unit) unit->kill();
    if (finger) finger->release();
    GameModelFrameRoad::TearDown();
  }

  // Every mask pixel at full powder.
  void fillMask() {
    nDraw::Texture* t = unit->getMaskMap();
    nDraw::Texture::LockRecord* lock = t->lock(nDraw::LOCK_WRITE, 0);
    for (u32 y = 0; y < t->getHeight(); ++y) std::memset(lock->pData + u64(y) * lock->pitch, 255, t->getWidth());
    t->unlock();
  }
  u8 maskAt(u32 x, u32 y) {
    nDraw::Texture* t = unit->getMaskMap();
    nDraw::Texture::LockRecord* lock = t->lock(nDraw::LOCK_READ, 0);
    const u8 v = lock->pData[u64(y) * lock->pitch + x];
    t->unlock();
    return v;
  }
  // The mask pixel under a screen point; false on a miss.
  bool texelAt(f32 x, f32 y, u32* tx, u32* ty) {
    s32 prim = -1;
    f32 uv[2];
    if (!unit->pickScreen(s32(x), s32(y), 0, &prim, uv)) return false;
    *tx = u32(uv[0] * f32(unit->getMaskMapSize()));
    *ty = u32(uv[1] * f32(unit->getMaskMapSize()));
    return true;
  }
  // A stroke at (dx, dy) mask pixels from print 0's top-left corner.
  u32 stroke(f32 dx, f32 dy, u8 mode) {
    const rFinger::cFingerParam* print = finger->getFingerParam(0);
    const f32 size = f32(unit->getMaskMapSize());
    return unit->paintAt(0, (print->Point.x + dx) / size, (print->Point.y + dy) / size, mode);
  }

  rModel* model = nullptr;
  rFinger* finger = nullptr;
  uModelExt* unit = nullptr;
  Inv* ctrl = nullptr;
};

TEST_F(FingerprintRoad, TheSceneTakesTheClocksTuning) {
  EXPECT_FLOAT_EQ(ctrl->mPanSpeed, 1.5f);
  EXPECT_EQ(unit->mUpdateRange, 12u);
  EXPECT_EQ(unit->mUpdateRangeSub, 24u);
  EXPECT_EQ(ctrl->mPowderMax, 8000u);
  EXPECT_EQ(ctrl->mPowderLeft, 8000u);
  EXPECT_EQ(ctrl->mPowderFew, 4000);
  EXPECT_EQ(ctrl->mPowderSome, 1500);
  EXPECT_EQ(ctrl->mPowderMin, 150);
  EXPECT_FLOAT_EQ(ctrl->mRatio, 0.8f);
  EXPECT_TRUE(sAppFlag::isSystemFlag(Inv::SYS_FLAG_FINGERPRINT));
  // The powder left follows the mask's dusted pixels.
  stroke(16, 16, uModelExt::MODE_DUST);
  ASSERT_GT(unit->mRemainNum, 0u);
  ctrl->moveFingerprint();
  EXPECT_EQ(ctrl->mPowderLeft, 8000u - unit->mRemainNum);
  ctrl->mPowderMax = 1;
  ctrl->moveFingerprint();
  EXPECT_EQ(ctrl->mPowderLeft, 0u) << "not below 0";
}

// A pan speed of 0 or less would never reach the pan's target.
TEST_F(FingerprintRoad, APanSpeedThatIsNoStepTakesOne) {
  const rFinger::cTuning kept = finger->getTuning();
  for (const f32 speed : {0.0f, -2.0f, std::numeric_limits<f32>::quiet_NaN(), 0.25f}) {
    SCOPED_TRACE(speed);
    rFinger::cTuning t = kept;
    t.mPanSpeed = speed;
    finger->setTuning(t);
    ctrl->setupFingerprintScene(false);
    EXPECT_FLOAT_EQ(ctrl->mPanSpeed, speed > 0.0f ? speed : 1.0f);
  }
  finger->setTuning(kept);
}

TEST_F(FingerprintRoad, TheClocksStartLoadsTheExtraSoundKind) {
  kxtest::SoundCallLog& log = kxtest::soundCalls(sAppSound::get());
  for (const s32 evidence : {kClockEvidence, 2}) {
    SCOPED_TRACE(evidence);
    log.clear();
    ctrl->startFingerprint(evidence);
    bool kind15 = false, kind19 = false;
    for (const kxtest::SoundCall& call : log.calls()) {
      if (std::string(call.op) != "loadSe") continue;
      kind15 |= call.args[0] == 15;
      kind19 |= call.args[0] == 19;
    }
    EXPECT_TRUE(kind15);
    EXPECT_EQ(kind19, evidence == kClockEvidence);
  }
  // A number the table lacks starts nothing.
  ctrl->mMode = Inv::MODE_NONE;
  log.clear();
  ctrl->startFingerprint(9);
  EXPECT_EQ(ctrl->mMode, Inv::MODE_NONE);
  EXPECT_EQ(ctrl->mEvidenceNo, 2);
  EXPECT_TRUE(log.calls().empty());
}

// The single step removes a full-strength square of side 201 and puts the
// model's own radius back.
TEST_F(FingerprintRoad, ASingleStepClearsItsSquareAndKeepsTheModelsRadius) {
  fillMask();
  u32 tx, ty;
  const f32 x0 = std::trunc(mpMain->getViewportHeight() / 1066.0f * 420.0f);
  ASSERT_TRUE(texelAt(x0 + 60, std::trunc(mpMain->getViewportWidth() / 640.0f * 320.0f), &tx, &ty));
  const u32 f = ctrl->applyPowder(false, true);
  EXPECT_EQ(maskAt(tx, ty), 0) << "full strength at the last point";
  EXPECT_GT(f, 0u);
  EXPECT_LE(f, 201u * 201u) << "the last paint's count only";
  EXPECT_EQ(unit->mUpdateRangeSub, 24u);
  EXPECT_FALSE(unit->mUpdateNoFade);
}

TEST_F(FingerprintRoad, FeedbackKindsGoByTheThresholds) {
  struct Row {
    u32 f;
    bool finger;
    s32 kind;
  } rows[] = {
      {0, true, Inv::FEEDBACK_NONE},     {200, true, Inv::FEEDBACK_NONE},  {201, true, Inv::FEEDBACK_LITTLE},
      {1999, true, Inv::FEEDBACK_LITTLE}, {2000, true, Inv::FEEDBACK_SOME}, {4999, true, Inv::FEEDBACK_SOME},
      {5000, true, Inv::FEEDBACK_MUCH},  {201, false, Inv::FEEDBACK_MUCH}, {200, false, Inv::FEEDBACK_NONE},
  };
  for (const Row& r : rows) EXPECT_EQ(Inv::powderFeedback(r.f, r.finger, 5000, 2000, 200), r.kind) << r.f << " " << r.finger;
}

// Evidence 5 widens the plus sign step by step: 0.1, 0.2 ... 0.8, then again.
TEST_F(FingerprintRoad, EvidenceFivesStepsCycleTheirSpacing) {
  // The bundle's table has no fifth row: the number is set as its start would.
  ctrl->startFingerprint(kClockEvidence);
  ctrl->mEvidenceNo = 5;
  ctrl->mpEvidenceModel = unit;
  std::string spacing;
  for (u32 i = 0; i < 12; ++i) {
    spacing += std::to_string(ctrl->mPowderStep + 1) + " ";
    ctrl->applyPowder(false, false);
  }
  EXPECT_EQ(spacing, "1 2 3 4 5 6 7 8 1 2 3 4 ");
  // Other evidence keeps the full spacing.
  ctrl->startFingerprint(kClockEvidence);
  ctrl->applyPowder(false, false);
  EXPECT_EQ(ctrl->mPowderStep, 0);
  // A decided mode takes no step.
  ctrl->mIsDecided = 1;
  fillMask();
  EXPECT_EQ(ctrl->applyPowder(false, false), 0u);
}

// The check's edges on prints made in memory, counts set as the model
// would keep them (each print of 100 pixels unless the row says 0).
TEST_F(FingerprintRoad, ThePrintCheckAtItsEdges) {
  struct Row {
    const char* what;
    u32 pixels, profile;
    s32 powder, paint;
    s32 state;
  } rows[] = {
      {"a print of no pixels", 0, 0, 5, 5, Inv::PRINT_NONE},
      {"nothing counted", 100, 0, 0, 0, Inv::PRINT_NONE},
      {"a fifth still covered is not smudged", 100, 0, 20, 100, Inv::PRINT_FOUND},
      {"more than a fifth is", 100, 0, 21, 100, Inv::PRINT_SMUDGED},
      {"short of the ratio", 100, 0, 0, 79, Inv::PRINT_NOT_ENOUGH},
      {"at the ratio", 100, 0, 0, 80, Inv::PRINT_FOUND},
      {"found with a person file", 100, 9, 0, 100, Inv::PRINT_PROFILE},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    kxtest::FngPrint p = kxtest::printAt(0, r.profile, true);
    p.pixNum = r.pixels;
    uModelExt* bare = kxtest::givePrints(ctrl, {p});
    unit = nullptr;  // the controller's model was the clock; it is gone now
    ASSERT_NE(bare, nullptr);
    bare->Powder[1] = r.powder;
    bare->Paint[1] = r.paint;
    EXPECT_EQ(ctrl->checkPrint(0, false), r.state);
    EXPECT_EQ(ctrl->checkPrint(1, false), Inv::PRINT_NONE) << "past the prints";
    EXPECT_EQ(ctrl->isAllPrintsDone(), r.state >= Inv::PRINT_FOUND);
  }
  kxtest::dropPrints(ctrl);
  EXPECT_EQ(ctrl->checkPrint(0, true), Inv::PRINT_NONE) << "no resource";
}

// The dust decide in powder mode dusts the model under the evidence cursor
// on the model's next pass; in pointer mode it decides.
TEST_F(FingerprintRoad, TheDustDecideDustsUnderThePointerOrDecides) {
  uInvestigationPointGUI* pointer = ctrl->mpEvidenceCursor.get();
  ASSERT_NE(pointer, nullptr);
  const f32 x = std::trunc(mpMain->getViewportHeight() / 2), y = std::trunc(mpMain->getViewportWidth() / 2);
  pointer->setPositionX(x);
  pointer->setPositionY(y);
  u32 tx, ty;
  ASSERT_TRUE(texelAt(pointer->getPositionX(), pointer->getPositionY(), &tx, &ty));
  ASSERT_EQ(maskAt(tx, ty), 0);
  kxtest::SoundCallLog& log = kxtest::soundCalls(sAppSound::get());
  log.clear();
  ctrl->decideDust();
  bool played = false;
  for (const kxtest::SoundCall& call : log.calls())
    played |= std::string(call.op) == "playSe" && call.args[0] == 15 && call.args[1] == 24;
  EXPECT_TRUE(played);
  EXPECT_EQ(ctrl->mIsDecided, 0) << "powder mode goes on dusting";
  frame();
  EXPECT_EQ(maskAt(tx, ty), 255) << "the request is painted on the model's pass";
  ctrl->mIsPointerMode = 1;
  ctrl->mIsCursorGliding = 1;
  ctrl->decideDust();
  EXPECT_EQ(ctrl->mIsDecided, 1);
  EXPECT_EQ(ctrl->mIsCursorGliding, 0);
}

// The collation compares the chosen person file with the print's and shows
// that file's print; a miss keeps the screen for another choice.
TEST_F(FingerprintRoad, TheCollationComparesAndShowsThePersonFilesPrint) {
  EXPECT_TRUE(ctrl->isCheckGUIMiss()) << "no screen";
  EXPECT_FALSE(ctrl->isCheckGUIWaiting());
  ctrl->createCheckGUI();
  ASSERT_NE(ctrl->getCheckGUI(), nullptr);
  for (int i = 0; i < 120 && !ctrl->isCheckGUIWaiting(); ++i) frame();
  EXPECT_TRUE(ctrl->isCheckGUIWaiting()) << "after its intro";
  ctrl->mExpectedProfile = 5;
  ctrl->collate(6);
  EXPECT_FALSE(ctrl->isCheckGUIWaiting()) << "its result plays";
  const rTexture* shown = ctrl->getCheckGUI()->getCandidateTexture();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(std::string(shown->getPath()).find("prof_print06") != std::string::npos, true) << shown->getPath();
  // The result's animation first, then the screen waits again.
  for (int i = 0; i < 600 && !ctrl->isCheckGUIWaiting(); ++i) frame();
  EXPECT_TRUE(ctrl->isCheckGUIMiss());
  ctrl->collate(5);
  for (int i = 0; i < 600 && !ctrl->isCheckGUIWaiting(); ++i) frame();
  EXPECT_FALSE(ctrl->isCheckGUIMiss());
  EXPECT_TRUE(ctrl->isCheckGUIWaiting());
  ctrl->mIsDecided = 1;
  ctrl->endCollation();
  EXPECT_EQ(ctrl->getCheckGUI(), nullptr);
  EXPECT_EQ(ctrl->mIsDecided, 0);
}

// Leaving the mode lets go of what the mode took.
TEST_F(FingerprintRoad, TheTearDownLetsGoOfTheModesPart) {
  ctrl->createCheckGUI();
  ctrl->tearDownFingerprintScene();
  EXPECT_EQ(ctrl->mpFinger, nullptr);
  EXPECT_EQ(ctrl->getCheckGUI(), nullptr);
  EXPECT_FALSE(sAppFlag::isSystemFlag(Inv::SYS_FLAG_FINGERPRINT));
  // Without the resource the checks find nothing and the steps still run.
  EXPECT_EQ(ctrl->checkPrint(0, true), Inv::PRINT_NONE);
  ctrl->setupFingerprintScene(false);
  EXPECT_EQ(ctrl->mpFinger, finger) << "the next build takes it again";
}

}  // namespace

// ---- the real start: the clock's fingerprint mode through the scenario ----

namespace {

using kxtest::ScenarioHarness;

constexpr s32 kFingerprintState = 65;

uSubPanelCtrlGUI* subPanel() { return sAppUnit::get()->getSubPanelCtrlGUI().get(); }
Inv* inv() { return subPanel()->getInvestigationGUI(); }

class FingerprintSceneRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScriptFixture s("sce01");
    s.label("wait").text("e").page().text("f").page().text("g").page();
    row = h.addScript(s);
    ASSERT_TRUE(h.addBundleFiles(kxtest::clockFingerprintFiles()));
    ASSERT_TRUE(h.addBundleShaders());
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.play(row));
    h.frames(4);
    // The fingerprint sub-panel state resumes the mode, as the script's command does.
    h.onGame([] {
      inv()->startFingerprint(kClockEvidence);
      sAppUnit::get()->setStateSubPanelCtrlGUI(kFingerprintState);
    });
    ASSERT_LT(h.runUntil(
                  [] {
                    const uInvestigationEvidenceGUI* evidence = inv()->mpEvidenceGUI.get();
                    return evidence && evidence->mState == &uInvestigationEvidenceGUI::processDigital &&
                           !inv()->isBusy();
                  },
                  120),
              120u);
    h.frames(8);
  }
  u32 loads(s32 kind) const {
    u32 n = 0;
    for (const ScenarioHarness::Page& p : h.pages())
      for (const ScenarioHarness::Sound& c : p.sounds) n += std::string(c.op) == "loadSe" && c.args[0] == kind;
    return n;
  }

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(FingerprintSceneRoad, TheSceneBuildHandsOverTheModelCamerasPrintsAndGauge) {
  EXPECT_GT(loads(15), 0u);
  EXPECT_GT(loads(19), 0u) << "the clock's extra kind";
  h.onGame([] {
    const Inv* g = inv();
    EXPECT_EQ(g->mMode, Inv::MODE_FINGERPRINT);
    ASSERT_NE(g->mpEvidenceModel.get(), nullptr);
    EXPECT_TRUE(g->mpEvidenceModel->mUseExt);
    ASSERT_NE(g->mEvidenceCamera.get(), nullptr);
    ASSERT_NE(g->mEvidenceSubCamera.get(), nullptr);
    ASSERT_NE(g->mpFinger, nullptr) << "the record's model path names the clock's fng";
    EXPECT_EQ(g->mPowderMax, 8000u);
    EXPECT_FLOAT_EQ(g->mPanSpeed, 1.5f);
    const uInvestigationEvidenceGUI* evidence = g->mpEvidenceGUI.get();
    ASSERT_NE(evidence, nullptr);
    const f32 ratio = g->mEvidenceCamera->mCameraPos.z / g->mEvidenceSubCamera->mCameraPos.z;
    EXPECT_FLOAT_EQ(evidence->mGauge, std::max(0.0f, ratio * 100.0f * 0.45f - 1.0f)) << "set up with the tuning";
  });
}

// The scope goes where its own camera sees the point under (420, 320),
// and the cursor with it.
TEST_F(FingerprintSceneRoad, TheScopeFollowsThePointUnderTheReferencePoint) {
  h.onGame([] {
    Inv* g = inv();
    uInvestigationEvidenceGUI* evidence = g->mpEvidenceGUI.get();
    ASSERT_NE(evidence, nullptr);
    ASSERT_NE(evidence->mpScopeCamera.get(), nullptr) << "made at the opening";
    ASSERT_NE(evidence->mpScopeInst, nullptr);
    ASSERT_FALSE(evidence->isOpeningOrClosing());
    evidence->setScopePosition(0.0f, 0.0f);
    g->placeScope();
    const f32 x = evidence->mpScopeInst->getPositionX(), y = evidence->mpScopeInst->getPositionY();
    EXPECT_NE(x, 0.0f);
    EXPECT_EQ(x, std::trunc(x));
    EXPECT_EQ(y, std::trunc(y));
    // Within the square around the scope's home.
    EXPECT_GT(x, 701.0f - 1.0f);
    EXPECT_GT(y, -12.0f - 1.0f);
    ASSERT_NE(g->mpCursor.get(), nullptr);
    EXPECT_FLOAT_EQ(g->mpCursor->getPositionX(), x);
    EXPECT_FLOAT_EQ(g->mpCursor->getPositionY(), y);
    // A pan of the camera moves the scope with it.
    g->mPanTarget = KxVector3(3.0f, 0.0f, 0.0f);
    g->panEvidence(-2.0f, 0.0f);
    g->placeScope();
    EXPECT_NE(evidence->mpScopeInst->getPositionX(), x);
  });
}

// The powder step on the model the scene made: five points around the
// reference point, read back from the mask, and its feedback on the pad.
TEST_F(FingerprintSceneRoad, APowderStepPaintsFivePointsAndItsFeedbackReachesThePad) {
  // Nothing on this road opens the evidence cursor yet: opened as the
  // cursor's owner would, it makes the pad, and the pad's appear places the scope.
  h.onGame([] {
    inv()->mpEvidenceCursor->open();
    inv()->mpEvidenceGUI->setScopePosition(0.0f, 0.0f);
  });
  ASSERT_LT(h.runUntil(
                [] {
                  const uInvestigationFingerPointGUI* pad = inv()->mpEvidenceCursor->getFinger();
                  return pad && pad->getRoutine() == &uInvestigationFingerPointGUI::stateIdle;
                },
                60),
            60u);
  h.onGame([] {
    EXPECT_NE(inv()->mpEvidenceGUI->mpScopeInst->getPositionX(), 0.0f) << "placed when the pad appeared";
    Inv* g = inv();
    uModelExt* model = g->mpEvidenceModel.get();
    ASSERT_NE(model, nullptr);
    nDraw::Texture* t = model->getMaskMap();
    ASSERT_NE(t, nullptr);
    nDraw::Texture::LockRecord* lock = t->lock(nDraw::LOCK_WRITE, 0);
    for (u32 y = 0; y < t->getHeight(); ++y) std::memset(lock->pData + u64(y) * lock->pitch, 255, t->getWidth());
    t->unlock();
    const auto* main = kxCast<sMobileSkeletonMain>(sMain::get());
    const f32 x0 = std::trunc(main->getViewportHeight() / 1066.0f * 420.0f);
    const f32 y0 = std::trunc(main->getViewportWidth() / 640.0f * 320.0f);
    const f32 points[5][2] = {{x0, y0 - 60}, {x0, y0}, {x0, y0 + 60}, {x0 - 60, y0}, {x0 + 60, y0}};
    u32 texel[5][2];
    u32 hits = 0;
    for (u32 i = 0; i < 5; ++i) {
      s32 prim = -1;
      f32 uv[2];
      texel[i][0] = texel[i][1] = ~0u;
      if (!model->pickScreen(s32(points[i][0]), s32(points[i][1]), model->getViweportNo(), &prim, uv)) continue;
      texel[i][0] = u32(uv[0] * f32(model->getMaskMapSize()));
      texel[i][1] = u32(uv[1] * f32(model->getMaskMapSize()));
      ++hits;
    }
    // At the scene's camera distance the outer points of the arms can miss the face.
    ASSERT_GE(hits, 3u) << "the clock lies under the reference point";
    const u32 count = g->mPowderCount;
    const u32 f = g->applyPowder(false, false);
    EXPECT_GT(f, u32(g->mPowderMin));
    EXPECT_EQ(g->mPowderCount, count + 1);
    lock = t->lock(nDraw::LOCK_READ, 0);
    for (u32 i = 0; i < 5; ++i) {
      if (texel[i][0] != ~0u) {
        EXPECT_LT(lock->pData[u64(texel[i][1]) * lock->pitch + texel[i][0]], 255) << i;
      }
    }
    t->unlock();
    const uInvestigationPointGUI* pointer = g->mpEvidenceCursor.get();
    ASSERT_NE(pointer, nullptr);
    const uInvestigationFingerPointGUI* pad = pointer->getFinger();
    ASSERT_NE(pad, nullptr) << "the pad of the fingerprint mode";
    EXPECT_NE(pad->mKindEffect.get(), nullptr) << "the feedback's effect";
  });
}

// On the scene's own model: the print check follows the strokes to its
// person file, and a step of exactly the minimum gives no feedback.
TEST_F(FingerprintSceneRoad, TheMinimumAndThePrintCheckOnTheScenesModel) {
  h.onGame([] {
    Inv* g = inv();
    uModelExt* model = g->mpEvidenceModel.get();
    ASSERT_NE(model, nullptr);
    ASSERT_NE(g->mpFinger, nullptr);
    auto fill = [model] {
      nDraw::Texture* t = model->getMaskMap();
      nDraw::Texture::LockRecord* lock = t->lock(nDraw::LOCK_WRITE, 0);
      for (u32 y = 0; y < t->getHeight(); ++y) std::memset(lock->pData + u64(y) * lock->pitch, 255, t->getWidth());
      t->unlock();
    };
    // The scene hands over a clean mask.
    const rFinger::cFingerParam* print = g->mpFinger->getFingerParam(0);
    ASSERT_NE(print, nullptr);
    const f32 size = f32(model->getMaskMapSize());
    auto stroke = [&](f32 dx, f32 dy, u8 mode) {
      model->paintAt(0, (print->Point.x + dx) / size, (print->Point.y + dy) / size, mode);
    };
    EXPECT_EQ(g->checkPrint(0, true), Inv::PRINT_NONE);
    EXPECT_FALSE(g->isAllPrintsDone());
    stroke(16, 16, uModelExt::MODE_DUST);
    EXPECT_EQ(g->checkPrint(0, true), Inv::PRINT_SMUDGED);
    for (int i = 0; i < 12; ++i) stroke(16, 16, uModelExt::MODE_REMOVE);
    EXPECT_EQ(g->checkPrint(0, true), Inv::PRINT_NOT_ENOUGH);
    for (const u8 mode : {uModelExt::MODE_DUST, uModelExt::MODE_REMOVE})
      for (int pass = 0; pass < (mode == uModelExt::MODE_DUST ? 1 : 12); ++pass)
        for (f32 y = 2; y < 34; y += 6)
          for (f32 x = 2; x < 34; x += 6) stroke(x, y, mode);
    EXPECT_EQ(g->checkPrint(0, true), Inv::PRINT_PROFILE);
    EXPECT_TRUE(g->isAllPrintsDone());
    // The answer map afresh for each step: the strokes marked print pixels revealed.
    model->calcFingerPixel();
    fill();
    g->mPowderMin = 0;
    const u32 f = g->applyPowder(false, false);
    ASSERT_GT(f, 1u);
    for (const s32 minimum : {s32(f), s32(f) - 1}) {
      SCOPED_TRACE(minimum);
      model->calcFingerPixel();
      fill();
      g->mPowderMin = minimum;
      const u32 before = g->mPowderCount;
      EXPECT_EQ(g->applyPowder(false, false), f);
      EXPECT_EQ(g->mPowderCount, before + (minimum < s32(f) ? 1u : 0u));
    }
  });
}

}  // namespace
