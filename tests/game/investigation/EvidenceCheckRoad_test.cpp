// The evidence check on the bundle's sample clock (evidence 3 of the
// evidence table, its archive "archive\evidence_clock"): the start, the
// scene it builds (the model in its own camera, read back from the screen),
// turning and panning, and the tear-down. All through the scenario harness
// on the stepped clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/core/rArchive.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppResource.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uInvestigationGUI.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using Inv = uInvestigationGUI;

constexpr s32 kClock = 3, kOutside = 9;
constexpr const char* kArchive = "archive\\evidence_clock";

uSubPanelCtrlGUI* panel() { return sAppUnit::get()->getSubPanelCtrlGUI().get(); }
Inv* inv() { return panel()->getInvestigationGUI(); }

// How often list 5 holds the clock's archive.
u32 archiveHeld() {
  const sAppResource* resources = sAppResource::get();
  char local[sAppResource::LOCAL_PATH_SIZE];
  if (!resources || !sAppResource::localizePath(local, kArchive)) return 0;
  u32 n = 0;
  for (u32 i = 0; i < resources->getArchiveCount(sAppResource::LIST_BG); ++i) {
    const rArchive* held = resources->getArchive(sAppResource::LIST_BG, i);
    n += held && std::strcmp(held->getPath(), local) == 0;
  }
  return n;
}

std::vector<std::string>* gPrints = nullptr;
void capture(int, const char* text) {
  if (gPrints) gPrints->push_back(text);
}

class EvidenceCheckRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScriptFixture s("sce01");
    s.label("wait").text("e").page().text("f").page().text("g").page();
    row = h.addScript(s);
    ASSERT_TRUE(h.addBundleFiles({"UI/0_system/02_common/invest_evidence.gui",
                                  "UI/0_system/02_common/invest_cursor.gui", "system/texture/NullWhite.tex",
                                  "table/APP_PARAM_INV_EVI.prp", "table/APP_PARAM_INV_EVI_TGT.prp",
                                  "msg/UI_eng.gmd", "archive/evidence_clock.arc",
                                  "evidence/sample/tex/clock_albedo.tex", "evidence/sample/tex/powder.tex"}));
    ASSERT_TRUE(h.addBundleShaders());
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.play(row));
    h.frames(4);
  }
  // The check of the clock started and resumed, until its GUIs are idle.
  void open() {
    h.onGame([] {
      inv()->startEvidenceCheck(kClock);
      inv()->resumeMode();
    });
    ASSERT_LT(h.runUntil([] { return !inv()->isBusy() && inv()->mRoutine == Inv::ROUTINE_IDLE; }, 60), 60u);
    h.frames(4);
  }
  // The screen's picture of the next frame.
  std::vector<u8> screen() {
    h.frames(2);
    s32 w = 0, ht = 0;
    return h.readScreen(&w, &ht);
  }
  static u32 differing(const std::vector<u8>& a, const std::vector<u8>& b) {
    u32 n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
      n += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24;
    return n;
  }
  u32 soundCalls(const char* op, s32 kind) const {
    u32 n = 0;
    for (const ScenarioHarness::Page& p : h.pages())
      for (const ScenarioHarness::Sound& c : p.sounds) n += c.op == op && c.args[0] == kind;
    return n;
  }

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(EvidenceCheckRoad, TheModelShowsInItsCameraAndATurnChangesThePicture) {
  const std::vector<u8> before = screen();
  ASSERT_NO_FATAL_FAILURE(open());
  h.onGame([] {
    const Inv* g = inv();
    EXPECT_EQ(g->mMode, Inv::MODE_EVIDENCE);
    ASSERT_NE(g->mpEvidenceModel.get(), nullptr) << "the archive's model";
    EXPECT_NE(g->mpEvidenceModelSub.get(), nullptr) << "the mirror";
    EXPECT_FLOAT_EQ(g->mpEvidenceModelSub->mScale.x, Inv::MIRROR_SCALE);
    ASSERT_NE(g->mEvidenceCamera.get(), nullptr);
    EXPECT_NE(g->mEvidenceSubCamera.get(), nullptr);
    EXPECT_EQ(sAppCamera::get()->getViewport(0)->mpCamera.get(), g->mEvidenceCamera.get());
    EXPECT_FLOAT_EQ(g->mEvidenceCamera->mCameraPos.z, -200.0f) << "the record's camera z";
    EXPECT_FLOAT_EQ(g->mPanLimit[0], 30.0f);
    EXPECT_NE(g->getCollisionResource(), nullptr) << "the record's collision";
    EXPECT_EQ(archiveHeld(), 1u);
  });
  const std::vector<u8> shown = screen();
  EXPECT_GT(differing(before, shown), 2000u) << "the clock's face is drawn";
  h.onGame([] { inv()->rotateEvidence(0.0f, 0.9f); });
  const std::vector<u8> turned = screen();
  EXPECT_GT(differing(shown, turned), 500u) << "a turn about y narrows the face";
  h.onGame([] {
    // Rx(0) Ry(0.9) times the start's quarter of 20 degrees about y.
    const KxQuaternion q = inv()->mpEvidenceModel->mQuat;
    EXPECT_NEAR(2.0f * std::atan2(q.y, q.w), 0.9f + 20.0f * 3.14159265f / 180.0f, 1e-4f);
    EXPECT_EQ(inv()->mpEvidenceModelSub->mQuat, q) << "the mirror turns with it";
    inv()->resetEvidencePose();
    EXPECT_NEAR(2.0f * std::atan2(inv()->mpEvidenceModel->mQuat.y, inv()->mpEvidenceModel->mQuat.w),
                20.0f * 3.14159265f / 180.0f, 1e-4f);
  });
}

TEST_F(EvidenceCheckRoad, APanMovesTheModelOnlyWhenZoomedIn) {
  ASSERT_NO_FATAL_FAILURE(open());
  h.onGame([] {
    Inv* g = inv();
    g->panEvidence(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(g->mPanOffset.x, 0.0f) << "no room before a zoom";
    EXPECT_FLOAT_EQ(g->mpEvidenceModel->mPos.y, 0.0f);
    g->mpEvidenceGUI->mZoom = -uInvestigationEvidenceGUI::ZOOM_MAX;
    g->panEvidence(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(g->mPanOffset.x, 1.0f);
    EXPECT_FLOAT_EQ(g->mPanOffset.y, 1.0f);
    EXPECT_FLOAT_EQ(g->mpEvidenceModel->mPos.x, 1.0f);
    EXPECT_FLOAT_EQ(g->mpEvidenceModel->mPos.y, 1.0f);
    EXPECT_FLOAT_EQ(g->mpEvidenceModelSub->mPos.x, Inv::MIRROR_SCALE) << "the mirror at its scale";
  });
}

// A number outside the table (the script's or a save's) starts nothing;
// inside it, a second start keeps the one archive entry and the end removes it.
TEST_F(EvidenceCheckRoad, OnlyARowOfTheTableStartsAndTheArchiveIsAddedOnce) {
  std::vector<std::string> prints;
  h.onGame([&] {
    gPrints = &prints;
    nativeSetDebugOutput(capture);
    for (s32 no : {kOutside, -1}) inv()->startEvidenceCheck(no);
    nativeSetDebugOutput(nullptr);
    gPrints = nullptr;
    EXPECT_EQ(inv()->mMode, Inv::MODE_NONE);
    EXPECT_EQ(inv()->getEvidenceNo(), -1);
    EXPECT_EQ(archiveHeld(), 0u);
  });
  ASSERT_EQ(prints.size(), 2u);
  EXPECT_EQ(prints[0], "uInvestigationGUI::startEvidenceCheck() evidence 9 is not in the table\n");
  // The layout's collision, as the scene hands it over.
  static cResource* layoutCollision = nullptr;
  h.onGame([] { inv()->setCollision(&layoutCollision); });
  ASSERT_NO_FATAL_FAILURE(open());
  h.onGame([] {
    EXPECT_NE(inv()->getCollisionResource(), nullptr) << "the evidence's own";
    inv()->startEvidenceCheck(kClock);
    EXPECT_EQ(archiveHeld(), 1u) << "a second start adds it no more";
    inv()->endEvidenceExamine();
    EXPECT_EQ(inv()->getCollision(), &layoutCollision) << "the layout's comes back";
    EXPECT_EQ(archiveHeld(), 0u);
    EXPECT_EQ(inv()->mpEvidenceModel.get(), nullptr);
    EXPECT_EQ(inv()->mEvidenceCamera.get(), nullptr);
    EXPECT_NE(inv()->mpCollision.get(), nullptr) << "a fresh collision unit";
  });
  h.frames(2);
}

// Kind 19 of evidence 3 is the dusting's: the check loads no kind for it.
TEST_F(EvidenceCheckRoad, TheClocksCheckLoadsNoSoundKind) {
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(soundCalls("loadSe", 19), 0u);
  h.onGame([] { inv()->endEvidenceExamine(); });
  h.frames(2);
  EXPECT_EQ(soundCalls("releaseSe", 19), 0u);
}

// Target 2 is a quarter turn about y, nearer, over one frame (its frame
// of 0 counts as 1); it is a reset target, so the way back keeps the camera
// there. Target 1 takes 20 frames and its way back returns to the start.
TEST_F(EvidenceCheckRoad, AZoomToATargetAndBack) {
  ASSERT_NO_FATAL_FAILURE(open());
  const auto zoom = [&](bool back, s32 target) {
    h.onGame([&] { back ? inv()->zoomBack(target) : inv()->zoomToTarget(target); });
    return h.runUntil([] { return !inv()->isSubRoutineExecute(); }, 40);
  };
  const auto cameraAt = [&](f32 x, f32 y, f32 z) {
    h.onGame([&] {
      for (const uFreeCamera* c : {inv()->mEvidenceCamera.get(), inv()->mEvidenceSubCamera.get()}) {
        ASSERT_NE(c, nullptr);
        EXPECT_NEAR(c->mCameraPos.x, x, 1e-4f);
        EXPECT_NEAR(c->mCameraPos.y, y, 1e-4f);
        EXPECT_NEAR(c->mCameraPos.z, z, 1e-4f);
        EXPECT_NEAR(c->mTargetPos.x, x, 1e-4f);
        EXPECT_FLOAT_EQ(c->mTargetPos.z, 0.0f);
      }
    });
  };
  const KxQuaternion start = h.onGameValue([] { return inv()->mpEvidenceModel->mQuat; });
  EXPECT_LE(zoom(false, 2), 2u) << "one frame";
  cameraAt(0.0f, 0.0f, -100.0f);
  h.onGame([] {
    const KxQuaternion q = inv()->mpEvidenceModel->mQuat;
    EXPECT_NEAR(q.y, 0.70710678f, 1e-5f);
    EXPECT_NEAR(q.w, 0.70710678f, 1e-5f);
    EXPECT_EQ(inv()->mIsZoomReset, 1);
  });
  EXPECT_LE(zoom(true, 2), 2u);
  cameraAt(0.0f, 0.0f, -100.0f);

  // Target 1 from the start pose: there in 20 frames, back in 20.
  h.onGame([&] {
    inv()->mpEvidenceModel->mQuat = start;
    inv()->mEvidenceCamera->mCameraPos = KxVector3(0.0f, 0.0f, -200.0f);
  });
  const u32 there = zoom(false, 1);
  EXPECT_GE(there, 18u);
  EXPECT_LE(there, 21u);
  cameraAt(10.0f, -5.0f, -120.0f);
  zoom(true, 1);
  cameraAt(0.0f, 0.0f, -200.0f);
  h.onGame([&] {
    const KxQuaternion q = inv()->mpEvidenceModel->mQuat;
    EXPECT_NEAR(std::fabs(q.y), std::fabs(start.y), 1e-5f) << "back at the start's turn";
    EXPECT_NEAR(std::fabs(q.w), std::fabs(start.w), 1e-5f);
  });
}

TEST_F(EvidenceCheckRoad, ZoomEdgeCases) {
  ASSERT_NO_FATAL_FAILURE(open());
  // A number outside the target table (from the script) zooms nowhere.
  h.onGame([] {
    for (s32 target : {-1, 7}) {
      inv()->zoomToTarget(target);
      inv()->zoomBack(target);
      EXPECT_FALSE(inv()->isSubRoutineExecute()) << target;
    }
  });
  // Back from target 0 keeps the camera at the target and brings the pan there.
  h.onGame([] {
    inv()->mPanOffset = KxVector3(5.0f, 5.0f, 0.0f);
    inv()->zoomToTarget(0);
  });
  h.runUntil([] { return !inv()->isSubRoutineExecute(); }, 40);
  h.onGame([] {
    EXPECT_NEAR(inv()->mEvidenceCamera->mCameraPos.x, 5.0f, 1e-4f);
    inv()->zoomBack(0);
  });
  h.runUntil([] { return !inv()->isSubRoutineExecute(); }, 40);
  h.onGame([] {
    EXPECT_FLOAT_EQ(inv()->mPanOffset.x, 0.0f);
    EXPECT_NEAR(inv()->mEvidenceCamera->mCameraPos.x, 0.0f, 1e-4f);
    EXPECT_NEAR(inv()->mEvidenceCamera->mCameraPos.z, -150.0f, 1e-4f);
  });
}

// A decide over the clock's face picks part 1: the script reads its number.
TEST_F(EvidenceCheckRoad, ADecideOnTheFaceGivesTheScriptItsHit) {
  ASSERT_NO_FATAL_FAILURE(open());
  h.onGame([] {
    Inv* g = inv();
    g->setHit(1, 5, 6, -1, -1);
    g->showEvidenceCursors();
    // The picking's screen is the main viewport held long side first.
    const KxRect& r = sAppCamera::get()->getMainViewport();
    g->setCursor(f32(r.bottom - r.top) / 2.0f, f32(r.right - r.left) / 2.0f);
  });
  h.frames(2);
  h.onGame([] {
    Inv* g = inv();
    g->endMode();
    EXPECT_EQ(g->mHitIndex, 1);
    EXPECT_EQ(g->mIsDecided, 1);
    EXPECT_EQ(g->getExamineResult(), 5);
  });
  // The cursor's decide look runs first; a look while it runs keeps the hit.
  ASSERT_LT(h.runUntil([] { return !inv()->mpCursor->isBusy(); }, 120), 120u);
  h.onGame([] {
    Inv* g = inv();
    // Off the face nothing is hit.
    g->mIsDecided = 0;
    // A move looks under the cursor; the decide keeps what it found.
    g->setCursor(2.0f, 2.0f);
    g->updateCursorLook();
    g->endMode();
    EXPECT_EQ(g->mHitIndex, -1);
  });
}

// The drag moves the evidence cursor of the small view; the first cursor
// mirrors it at the view's scale.
TEST_F(EvidenceCheckRoad, ADragMovesTheEvidenceCursorAndTheFirstMirrorsIt) {
  ASSERT_NO_FATAL_FAILURE(open());
  h.onGame([] {
    Inv* g = inv();
    g->showEvidenceCursors();
    g->mpEvidenceCursor->setPositionX(150.0f);
    g->mpEvidenceCursor->setPositionY(100.0f);
    g->moveCursor(10.0f, 6.0f);
    const f32 x = g->mpEvidenceCursor->getPositionX(), y = g->mpEvidenceCursor->getPositionY();
    EXPECT_FLOAT_EQ(x, 160.0f);
    EXPECT_FLOAT_EQ(y, 106.0f);
    EXPECT_FLOAT_EQ(g->getCursorX(), (x - 160.0f) / Inv::MIRROR_SCALE + 200.0f);
    EXPECT_FLOAT_EQ(g->getCursorY(), (y - 120.0f) / Inv::MIRROR_SCALE + 120.0f);
    // Decided, the drag does nothing.
    g->mIsDecided = 1;
    g->moveCursor(10.0f, 6.0f);
    EXPECT_FLOAT_EQ(g->mpEvidenceCursor->getPositionX(), 160.0f);
    g->mIsDecided = 0;
  });
}

// Saved halfway to target 1 and continued in a fresh game: the model comes
// back at the zoom's rotation (the restore's spherical interpolation is
// within a hair of the zoom's normalised one over this short arc) and the
// camera at its position.
TEST_F(EvidenceCheckRoad, ASaveMidZoomRestoresTheSameRotation) {
  ASSERT_NO_FATAL_FAILURE(open());
  h.onGame([] { inv()->zoomToTarget(1); });
  h.frames(10);
  struct Pose {
    KxQuaternion q;
    KxVector3 camera;
    f32 t;
  };
  const Pose saved = h.onGameValue([] {
    EXPECT_TRUE(inv()->isSubRoutineExecute()) << "mid-zoom";
    return Pose{inv()->mpEvidenceModel->mQuat, inv()->mEvidenceCamera->mCameraPos, inv()->mZoomT};
  });
  ASSERT_GT(saved.t, 0.2f);
  ASSERT_LT(saved.t, 0.8f);
  h.onGame([] { sScenario::get()->save(sAppSaveData::get()->getGameBlock() + sAppSaveData::GAME_HEAD_SIZE); });
  ASSERT_TRUE(h.startStory(sAppSaveData::START_CONTINUE));
  h.frames(2);
  h.onGame([&] {
    const Inv* g = inv();
    EXPECT_EQ(g->mMode, Inv::MODE_EVIDENCE);
    EXPECT_EQ(g->getEvidenceNo(), kClock);
    EXPECT_FLOAT_EQ(g->mZoomT, saved.t);
    ASSERT_NE(g->mpEvidenceModel.get(), nullptr);
    const KxQuaternion q = g->mpEvidenceModel->mQuat;
    for (f32 a : {q.x - saved.q.x, q.y - saved.q.y, q.z - saved.q.z, q.w - saved.q.w}) EXPECT_NEAR(a, 0.0f, 1e-3f);
    ASSERT_NE(g->mEvidenceCamera.get(), nullptr);
    EXPECT_NEAR(g->mEvidenceCamera->mCameraPos.x, saved.camera.x, 1e-4f);
    EXPECT_NEAR(g->mEvidenceCamera->mCameraPos.z, saved.camera.z, 1e-4f);
    EXPECT_EQ(archiveHeld(), 1u);
  });
}

}  // namespace
