// Fingerprint dusting on the bundle's clock, through the investigation
// controller: the powder step's five points read back from the mask, its
// minimum, evidence 5's spacing cycle, the print checks as strokes change
// the model's counts, and the scene's tuning from the clock's "fng" file.
// The controller gets the model through mpEvidenceModel as the evidence
// scene hands it over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/core/sResource.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/investigation/rFinger.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/investigation/uModelExt.h"
#include "tests/game/framework/GameModelFrameRoad.h"
#include "tests/game/investigation/FingerprintPrints.h"
#include "tests/support/KxSoundCalls.h"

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
  for (const s32 evidence : {kClockEvidence, 4}) {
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
}

// Five points: a plus sign with arms of 60 pixels around (420, 320) of the
// 1066 by 640 screen, whose x runs along the viewport's long side.
TEST_F(FingerprintRoad, APowderStepTakesPowderOffAtFivePointsAroundTheReferencePoint) {
  fillMask();
  const f32 x0 = std::trunc(mpMain->getViewportHeight() / 1066.0f * 420.0f);
  const f32 y0 = std::trunc(mpMain->getViewportWidth() / 640.0f * 320.0f);
  const f32 points[5][2] = {{x0, y0 - 60}, {x0, y0}, {x0, y0 + 60}, {x0 - 60, y0}, {x0 + 60, y0}};
  u32 tx[5], ty[5];
  for (u32 i = 0; i < 5; ++i) ASSERT_TRUE(texelAt(points[i][0], points[i][1], &tx[i], &ty[i])) << i;
  // Between two arms nothing is taken off: the step samples, it does not sweep.
  u32 between[2];
  ASSERT_TRUE(texelAt(x0 + 40, y0 - 40, &between[0], &between[1]));
  ctrl->mPowderMin = 0;
  const u32 before = ctrl->mPowderCount;
  EXPECT_GT(ctrl->applyPowder(false, false), 0u);
  for (u32 i = 0; i < 5; ++i) EXPECT_LT(maskAt(tx[i], ty[i]), 255) << i;
  EXPECT_EQ(maskAt(between[0], between[1]), 255);
  EXPECT_EQ(ctrl->mPowderCount, before + 1);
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

// A step that takes off exactly the minimum gives no feedback; one more
// pixel of minimum's room does.
TEST_F(FingerprintRoad, AStepOfExactlyTheMinimumGivesNoFeedback) {
  fillMask();
  ctrl->mPowderMin = 0;
  const u32 f = ctrl->applyPowder(false, false);
  ASSERT_GT(f, 1u);
  for (const s32 minimum : {s32(f), s32(f) - 1}) {
    SCOPED_TRACE(minimum);
    // The answer map afresh too: the first step marked print pixels revealed.
    unit->calcFingerPixel();
    fillMask();
    ctrl->mPowderMin = minimum;
    const u32 before = ctrl->mPowderCount;
    EXPECT_EQ(ctrl->applyPowder(false, false), f) << "the same mask gives the same count";
    EXPECT_EQ(ctrl->mPowderCount, before + (minimum < s32(f) ? 1u : 0u));
  }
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
  ctrl->startFingerprint(5);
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

// Dusting a print smudges it, taking the powder off reveals what was
// dusted, and a print revealed all over is found with its person file.
TEST_F(FingerprintRoad, ThePrintCheckFollowsTheStrokes) {
  EXPECT_EQ(ctrl->checkPrint(0, true), Inv::PRINT_NONE) << "untouched";
  EXPECT_FALSE(ctrl->isAllPrintsDone());
  stroke(16, 16, uModelExt::MODE_DUST);
  EXPECT_EQ(ctrl->checkPrint(0, true), Inv::PRINT_SMUDGED) << unit->Powder[1] << " of " << 620;
  for (int i = 0; i < 12; ++i) stroke(16, 16, uModelExt::MODE_REMOVE);
  EXPECT_EQ(ctrl->checkPrint(0, true), Inv::PRINT_NOT_ENOUGH) << unit->Powder[1] << " " << unit->Paint[1];
  EXPECT_FALSE(ctrl->isAllPrintsDone());
  for (const u8 mode : {uModelExt::MODE_DUST, uModelExt::MODE_REMOVE})
    for (int pass = 0; pass < (mode == uModelExt::MODE_DUST ? 1 : 12); ++pass)
      for (f32 y = 2; y < 34; y += 6)
        for (f32 x = 2; x < 34; x += 6) stroke(x, y, mode);
  ctrl->mExpectedProfile = 0;
  EXPECT_EQ(ctrl->checkPrint(0, false), Inv::PRINT_PROFILE) << unit->Powder[1] << " " << unit->Paint[1];
  EXPECT_EQ(ctrl->mExpectedProfile, 0) << "not remembered";
  EXPECT_EQ(ctrl->checkPrint(0, true), Inv::PRINT_PROFILE);
  EXPECT_EQ(ctrl->mExpectedProfile, 5) << "the guard's file";
  EXPECT_TRUE(ctrl->isAllPrintsDone()) << "print 1 is no tutorial print";
  ctrl->mHitIndex = 0;
  EXPECT_EQ(ctrl->checkCurrentPrint(false), Inv::PRINT_PROFILE);
  ctrl->mHitIndex = 7;
  EXPECT_EQ(ctrl->checkCurrentPrint(false), Inv::PRINT_NONE) << "no print has that hit";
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
