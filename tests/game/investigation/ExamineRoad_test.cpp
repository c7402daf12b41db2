// The examination on the real main system, headless: a layout camera of
// still cuts made current, the script's start, and collision meshes from
// the mesh builder handed to the controller as the scene's collision hook
// would. The cursor's ray picks their parts; views, approaches, the
// look-around and the clear flags run on top; the save runs on the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/core/KxStream.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/character/uAppLayout.h"
#include "game/character/uScene.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "tests/game/investigation/ExamineCamera.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"
#include "tools/builders/SbcBuilder.h"

namespace {

using kxtest::ExamineCamera;
using kxtest::ScenarioHarness;
using Inv = uInvestigationGUI;
using Cursor = uInvestigationPointGUI;
using Ray = Inv::ScreenRay;

constexpr u32 kDone = 1;
constexpr s32 kMissNo = 9;
constexpr u32 kFrames = 8;
constexpr s32 kFlagType = 2, kFlagNo = 40;

ScriptFixture story() {
  ScriptFixture s("sce01");
  s.label("examine").command(311, {kMissNo}).command(20, {3, kDone}).text("e");
  return s;
}

uSubPanelCtrlGUI* panel() { return sAppUnit::get()->getSubPanelCtrlGUI().get(); }
Inv* inv() { return panel()->getInvestigationGUI(); }
Cursor* cursor() { return inv()->mpCursor.get(); }
using Main = uInvestigationMainGUI;
Main* caption() { return inv()->mpMainGUI.get(); }
uAppMotionCamera* camera() { return Inv::getLayoutCamera(); }

// The quad facing the camera (normal -z) at depth z, or away from it.
std::string quad(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, bool front) {
  auto p = [&](f32 x, f32 y) { return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "  "; };
  return "quad " + (front ? p(x0, y0) + p(x0, y1) + p(x1, y1) + p(x1, y0) : p(x1, y0) + p(x1, y1) + p(x0, y1) + p(x0, y0)) +
         "\n";
}

// Where a ray meets the plane z.
KxVector3 at(const Ray& r, f32 z) {
  const f32 t = (z - r.origin.z) / r.direction.z;
  return KxVector3(r.origin.x + t * r.direction.x, r.origin.y + t * r.direction.y, z);
}

class ExamineRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    row = h.addScript(story());
    ASSERT_TRUE(h.addBundleFiles({"UI/0_system/02_common/invest_cursor.gui", "UI/0_system/02_common/invest_sub.gui",
                                  "UI/0_system/02_common/invest_main.gui", "UI/0_system/02_common/invest_evidence_bg.gui",
                                  "UI/3_mg/35_sce2event/effect.gui", "msg/UI_eng.gmd", "gui/font/kw2font.gfd",
                                  "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex",
                                  "system/texture/NullWhite.tex"}));
    ASSERT_TRUE(h.addBundleShaders());
    ScenarioHarness::Options options;
    options.landscape = true;
    ASSERT_TRUE(h.start(options));
    ASSERT_NE(h.onGameValue([] { return ExamineCamera::start(ExamineCamera::makeList(8, kFrames, {10, 10, 10, 10})); }),
              nullptr);
    h.onGame([] { sScenario::get()->mReg[3] = 0; });
    ASSERT_TRUE(h.play(row));
    ASSERT_TRUE(h.waitUntil([] { return sScenario::get()->mReg[3] == kDone; }, 300));
    h.onGame([] { inv()->resumeMode(); });
    ASSERT_LT(h.runUntil([] { return cursor()->isShown() && !cursor()->isBusy() && inv()->mRoutine == Inv::ROUTINE_IDLE; },
                         120),
              120u);
  }
  void TearDown() override {
    if (mField) h.onGame([this] {
        inv()->setCollision(nullptr);
        mField->release();
        mField = nullptr;
      });
  }
  // The mesh of `source` as the controller's collision; a frame lets the
  // collision system take it.
  void mesh(const std::string& source) {
    kxtest::SbcBuilder b;
    std::string error;
    ASSERT_TRUE(b.readSource("attr 1\n" + source, &error)) << error;
    std::vector<u8> bytes = b.build();
    h.onGame([&] {
      auto* m = new rCollision;
      KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
      ASSERT_TRUE(m->load(&stream));
      // The collision unit holds its own reference to the mesh it has.
      if (mField) mField->release();
      mField = m;
      inv()->setCollision(&mField);
    });
    h.frames(2);
  }
  // The rays the pick casts at the cursor's place; game thread.
  static void rays(Ray* out) {
    const uCamera* c = sAppCamera::get()->getCurrentCamera();
    const KxRect& v = sAppCamera::get()->getMainViewport();
    const KxRect rect(0, 0, v.bottom - v.top, v.right - v.left);
    const s32 x = s32(cursor()->getPositionX()), y = s32(cursor()->getPositionY());
    ASSERT_TRUE(Inv::calcScreenRay(&out[0], x, y, c->getViewMatrix(), c->getProjectionMatrix(), rect));
    ASSERT_TRUE(Inv::calcScreenRay(&out[1], x + 1, y + 1, c->getViewMatrix(), c->getProjectionMatrix(), rect));
  }
  s32 pick() { return h.onGameValue([] { return inv()->pickHit(); }); }
  // Runs frames until the view move ends.
  void settle() {
    ASSERT_LT(h.runUntil([] { return !inv()->isCameraMoveRoutine(); }, 120), 120u);
  }

  ScenarioHarness h;
  u32 row = 0;
  cResource* mField = nullptr;
};

// A part's id names its entry: the hit look while the flag is clear, then
// set; the decide gives the first number and sets the flag, the next the
// checked number. Entries of 0x80 or more, ids past the table and disabled
// parts are not picked.
TEST_F(ExamineRoad, ThePickedPartNamesTheHitEntryAndItsFlag) {
  // Stacked in front of the camera's centre: the nearest enabled one counts.
  mesh("part 1 0\n" + quad(-20000, -20000, 20000, 20000, 0, true) + "part 3 0\n" + quad(-20000, -20000, 20000, 20000, 10, true) +
       "part 70 0\n" + quad(-20000, -20000, 20000, 20000, 20, true));
  h.onGame([] {
    inv()->setHit(1, 4, 5, kFlagType, kFlagNo);
    inv()->setHit(3, 0x80, 6, kFlagType, kFlagNo + 1);
    inv()->setHit(70, 7, 8, kFlagType, kFlagNo + 2);
    inv()->setHit(-1, 7, 8, kFlagType, kFlagNo + 2);
  });
  EXPECT_EQ(pick(), 1);
  h.onGame([] { inv()->updateCursorLook(); });
  EXPECT_EQ(h.onGameValue([] { return cursor()->getCursorInstance()->getSequenceId(); }), Cursor::SEQ_LOOK)
      << "the hit look, flag clear";
  EXPECT_EQ(h.onGameValue([] { return inv()->mIsOnHit; }), 1);
  h.onGame([] {
    sAppFlag::get()->onFlag(kFlagType, kFlagNo);
    inv()->updateCursorLook();
  });
  EXPECT_EQ(h.onGameValue([] { return cursor()->getCursorInstance()->getSequenceId(); }), Cursor::SEQ_LOOK + 1)
      << "the hit look, flag set";
  h.onGame([] { sAppFlag::get()->offFlag(kFlagType, kFlagNo); });

  const struct {
    const char* name;
    std::function<void()> edit;
    s32 pick;
  } cases[] = {
      {"a negative index is ignored", [] { inv()->setHitState(-1, 0); }, 1},
      {"part 1 disabled: the entry of 0x80 behind is not picked", [] { inv()->setHitState(1, 0); }, -1},
      {"both disabled: an id past the table is no entry", [] { inv()->setHitState(3, 0); }, -1},
      {"enabled again", [] { inv()->setHitState(1, 1); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.onGame(c.edit);
    h.frames(1);
    EXPECT_EQ(pick(), c.pick);
  }
  h.onGame([] {
    EXPECT_EQ(inv()->mHit[1].mState, 1);
    EXPECT_EQ(inv()->mHit[3].mState, 0);
    inv()->endMode();
    EXPECT_EQ(inv()->mHitIndex, 1);
    EXPECT_EQ(inv()->getExamineResult(), 4) << "the first number";
    EXPECT_TRUE(sAppFlag::get()->isFlag(kFlagType, kFlagNo));
    EXPECT_EQ(inv()->getExamineResult(), 5) << "then the checked one";
    inv()->mHitIndex = -1;
    EXPECT_EQ(inv()->getExamineResult(), kMissNo) << "no hit: the miss number";
  });
}

// With the effect decide, a decide on nothing is taken back and one on a
// hit sets no flag.
TEST_F(ExamineRoad, TheEffectDecideNeedsASpotAndSetsNoFlag) {
  mesh("part 1 0\n" + quad(-20000, -20000, 20000, 20000, 0, true));
  h.onGame([] {
    inv()->setHit(1, 4, 5, kFlagType, kFlagNo);
    inv()->setEffectDecide(true, 12);
    inv()->setHitState(1, 0);
    inv()->endMode();
    EXPECT_EQ(inv()->mIsDecided, 0) << "nothing under the cursor";
  });
  h.frames(1);
  h.onGame([] {
    inv()->setHitState(1, 1);
    inv()->endMode();
    EXPECT_EQ(inv()->mIsDecided, 1);
    EXPECT_EQ(inv()->getExamineResult(), 4);
    EXPECT_FALSE(sAppFlag::get()->isFlag(kFlagType, kFlagNo));
    EXPECT_EQ(inv()->getReturnTag(), 12);
  });
}

// The caption line on the examination: a drag hides it (10012) and it comes
// back 30 frames after the cursor last moved; a story flag that holds the
// timer keeps it hidden until it is cleared.
TEST_F(ExamineRoad, TheCaptionHidesWhileTheCursorMovesAndComesBack) {
  auto sequence = [&] { return h.onGameValue([] { return caption()->getSequence(); }); };
  ASSERT_TRUE(h.onGameValue([] { return caption()->isShown(); })) << "the start shows it";
  EXPECT_EQ(sequence(), Main::SEQ_PLAIN) << "no views: no arrows";
  EXPECT_EQ(h.onGameValue([] { return caption()->getCaptionNo(); }), s32(Main::MSG_EXAMINE));
  // Runs a drag and counts the frames from the cursor's last move to the
  // caption's return, at most `limit`.
  auto drag = [&](u32 limit) {
    h.touchBegan(h.viewPointOf(400.0f, 300.0f));
    h.frames(2);
    for (u32 i = 1; i <= 4; ++i) {
      h.touchMoved(h.viewPointOf(400.0f + 20.0f * f32(i), 300.0f));
      h.frame();
    }
    EXPECT_EQ(sequence(), Main::SEQ_HIDDEN) << "hidden while the cursor moves";
    h.touchEnded(h.viewPointOf(480.0f, 300.0f));
    EXPECT_LT(h.runUntil([] { return inv()->mpFrontGUI.get()->mState == uInvestigationFrontGUI::STATE_MAIN; }, 30), 30u);
    // The last move, as the front GUI hands it on.
    h.onGame([] { inv()->moveCursor(2.0f, 0.0f); });
    for (u32 f = 1; f <= limit; ++f) {
      h.frame();
      if (sequence() != Main::SEQ_HIDDEN) return f;
    }
    return limit + 1;
  };
  EXPECT_EQ(drag(120), 30u) << "back 30 frames after the last move";
  EXPECT_EQ(sequence(), Main::SEQ_PLAIN);

  struct Hold {
    u32 type, no;
  };
  for (const Hold hold : {Hold{0, Main::SYS_FLAG_HOLD}, Hold{Main::SCE05_FLAG_TYPE, Main::SCE05_FLAG_HOLD}}) {
    SCOPED_TRACE(testing::Message() << "flag " << hold.type << ":" << hold.no);
    h.onGame([=] { sAppFlag::get()->onFlag(hold.type, hold.no); });
    EXPECT_EQ(drag(90), 91u) << "held hidden";
    h.onGame([=] { sAppFlag::get()->offFlag(hold.type, hold.no); });
    u32 back = 0;
    while (sequence() == Main::SEQ_HIDDEN && back < 60) {
      h.frame();
      ++back;
    }
    EXPECT_EQ(back, 30u) << "the timer counts from the flag's end";
  }
}

// With views the caption shows its arrows; a view move presses the matching
// arrow and the move's end brings the caption back. Inside an approach it
// shows the plain text without arrows.
TEST_F(ExamineRoad, TheCaptionsArrowsFollowTheViews) {
  auto sequence = [&] { return h.onGameValue([] { return caption()->getSequence(); }); };
  h.onGame([] {
    inv()->mLayoutType = 2;
    for (s32 cut : {0, 1, 2}) inv()->addView(cut);
    inv()->setView(0, false);
    caption()->show();
    EXPECT_EQ(caption()->getSequence(), Main::SEQ_ARROWS);
    EXPECT_EQ(caption()->getCaptionNo(), s32(Main::MSG_EXAMINE_ARROWS));
    EXPECT_TRUE(caption()->mpArrowBack->isVisible());
    EXPECT_TRUE(caption()->mpArrowForward->isVisible());
    inv()->moveView(true, true);
    EXPECT_EQ(caption()->getSequence(), Main::SEQ_BACK_PRESSED);
    EXPECT_TRUE(caption()->mpArrowBack->isVisible());
  });
  settle();
  EXPECT_EQ(sequence(), Main::SEQ_ARROWS) << "the hint at the move's end";
  h.onGame([] { inv()->moveView(false, true); });
  EXPECT_EQ(sequence(), Main::SEQ_FORWARD_PRESSED);
  settle();
  EXPECT_EQ(sequence(), Main::SEQ_ARROWS);

  h.onGame([] { inv()->moveViewTo(0, 5, 7, false); });
  EXPECT_FALSE(h.onGameValue([] { return caption()->isShown(); })) << "hidden for the approach";
  settle();
  h.onGame([] {
    caption()->show();
    EXPECT_EQ(caption()->getSequence(), Main::SEQ_PLAIN);
    EXPECT_EQ(caption()->getCaptionNo(), s32(Main::MSG_EXAMINE));
    EXPECT_FALSE(caption()->mpArrowBack->isVisible());
    EXPECT_FALSE(caption()->mpArrowForward->isVisible());
  });
}

// The caption as the player sees it: its band at the top of the screen with
// light letters on it; hidden, the band is gone.
TEST_F(ExamineRoad, TheCaptionIsOnTheScreen) {
  // Band pixels and light pixels within the band's rectangle.
  auto look = [&](u32* band, u32* light) {
    h.frames(2);
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readView(&w, &ht);
    *band = *light = 0;
    // The band is 640 x 48 layout units round (533, 44).
    const s32 x0 = s32(213.0f * f32(w) / 1066.0f), x1 = s32(853.0f * f32(w) / 1066.0f);
    const s32 y0 = s32(20.0f * f32(ht) / 640.0f), y1 = s32(68.0f * f32(ht) / 640.0f);
    for (s32 y = y0; y < y1; ++y)
      for (s32 x = x0; x < x1; ++x) {
        const u8* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        if (std::abs(p[0] - 20) < 8 && std::abs(p[1] - 40) < 8 && std::abs(p[2] - 90) < 8) ++*band;
        if (p[0] > 150 && p[1] > 150 && p[2] > 150) ++*light;
      }
  };
  u32 band = 0, light = 0;
  look(&band, &light);
  EXPECT_GT(band, 1000u) << "the band";
  EXPECT_GT(light, 50u) << "the caption's letters";
  h.onGame([] { inv()->moveCursor(8.0f, 0.0f); });
  look(&band, &light);
  EXPECT_EQ(band, 0u) << "hidden while the cursor moves";
}

// The effect decide plays the effect at the cursor: its flow runs and stops
// itself at its rest, and the controller reads it as playing meanwhile.
TEST_F(ExamineRoad, TheEffectPlaysOnceAtTheCursor) {
  mesh("part 1 0\n" + quad(-20000, -20000, 20000, 20000, 0, true));
  h.onGame([] {
    inv()->setHit(1, 4, 5, kFlagType, kFlagNo);
    inv()->setEffectDecide(true, 12);
    inv()->endMode();
    const uInvestigationEffectGUI* effect = inv()->mpEffectGUI.get();
    EXPECT_TRUE(effect->isPlaying());
    EXPECT_TRUE(effect->isShown());
    EXPECT_EQ(effect->mPos.x, cursor()->getPositionX());
    EXPECT_TRUE(inv()->isEffectPlaying());
  });
  const u32 frames = h.runUntil([] { return !inv()->isEffectPlaying(); }, 60);
  EXPECT_GE(frames, 10u);
  EXPECT_LT(frames, 60u);
  EXPECT_FALSE(h.onGameValue([] { return inv()->mpEffectGUI.get()->isShown(); })) << "hidden at its rest";
  h.onGame([] { inv()->endMode(); });
  EXPECT_TRUE(h.onGameValue([] { return inv()->isEffectPlaying(); })) << "a second decide plays it again";
}

// The evidence background's two layers: each appears, stays, and a hide
// plays its disappearing sequence before it is hidden at the steady one.
TEST_F(ExamineRoad, TheBackgroundLayersHideAtTheirSteadySequence) {
  using Bg = uInvestigationEvidenceBgGUIImpl;
  auto layer = [](u32 i) { return inv()->mpEvidenceBgGUI.get()->getLayer(i); };
  h.onGame([&] {
    for (u32 i = 0; i < 2; ++i) {
      ASSERT_NE(layer(i), nullptr);
      inv()->mpEvidenceBgGUI.get()->show(i);
      EXPECT_TRUE(layer(i)->isShown());
      EXPECT_EQ(layer(i)->getSequence(), Bg::SEQ_APPEAR);
    }
  });
  h.frames(12);
  h.onGame([&] {
    for (u32 i = 0; i < 2; ++i) EXPECT_EQ(layer(i)->getSequence(), Bg::SEQ_STEADY) << i;
    inv()->mpEvidenceBgGUI.get()->hide(0);
  });
  h.frame();
  h.onGame([&] {
    inv()->mpEvidenceBgGUI.get()->hide(1);
    for (u32 i = 0; i < 2; ++i) EXPECT_EQ(layer(i)->getSequence(), Bg::SEQ_DISAPPEAR) << i;
  });
  h.frames(12);
  h.onGame([&] {
    for (u32 i = 0; i < 2; ++i) {
      EXPECT_FALSE(layer(i)->isShown()) << i;
      EXPECT_EQ(layer(i)->getSequence(), Bg::SEQ_STEADY) << i;
    }
  });
}

// Only front faces count: a back face under the first ray gives way to the
// second ray one pixel right and down, which misses it here and finds the
// front face behind; a back face under both is no hit.
TEST_F(ExamineRoad, ABackFaceIsLookedPastByTheSecondRay) {
  Ray r[2];
  h.onGame([&] { rays(r); });
  const KxVector3 a = at(r[0], -100.0f), b = at(r[1], -100.0f);
  ASSERT_NE(a.x, b.x);
  ASSERT_NE(a.y, b.y);
  // A small quad round the first ray's point whose edges pass between the two.
  const f32 midX = (a.x + b.x) / 2, midY = (a.y + b.y) / 2;
  const f32 x0 = std::min(midX, a.x + (a.x - midX)), x1 = std::max(midX, a.x + (a.x - midX));
  const f32 y0 = std::min(midY, a.y + (a.y - midY)), y1 = std::max(midY, a.y + (a.y - midY));
  const std::string front = "part 2 0\n" + quad(-20000, -20000, 20000, 20000, 0, true);
  h.onGame([] { inv()->setHit(2, 1, 1, -1, -1); });

  mesh("part 5 0\n" + quad(x0, y0, x1, y1, -100, false) + front);
  EXPECT_EQ(pick(), 2) << "grazed: the second ray finds the front face";
  mesh("part 5 0\n" + quad(-20000, -20000, 20000, 20000, -100, false) + front);
  EXPECT_EQ(pick(), -1) << "a back face under both rays";
  mesh("part 5 0\n" + quad(-20000, -20000, 20000, 20000, -100, true) + front);
  h.onGame([] { inv()->setHit(5, 3, 3, -1, -1); });
  EXPECT_EQ(pick(), 5) << "the same place as a front face";
}

TEST(ExamineScreenRay, TheRayGoesFromTheEyeThroughThePoint) {
  KxMatrix view, projection;
  view.lookAt(KxVector3(0, 100, -500), KxVector3(0, 100, 0), KxVector3(0, 1, 0));
  projection.perspective(10.0f, 1000.0f, 40.0f * 3.14159265f / 180.0f, 2.0f);
  const KxRect rect(0, 0, 200, 100);
  struct Row {
    const char* name;
    KxRect rect;
    s32 x, y;
    bool ray;
  } rows[] = {
      {"the centre", rect, 100, 50, true},
      {"a corner", rect, 0, 0, true},
      {"an empty width", KxRect(10, 0, 10, 100), 10, 50, false},
      {"an empty height", KxRect(0, 5, 200, 5), 100, 5, false},
      {"an inverted rectangle", KxRect(200, 0, 0, 100), 100, 50, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Ray out;
    out.origin = KxVector4(7, 7, 7, 7);
    ASSERT_EQ(Inv::calcScreenRay(&out, r.x, r.y, view, projection, r.rect), r.ray);
    if (!r.ray) {
      EXPECT_EQ(out.origin.x, 7.0f) << "nothing written";
      continue;
    }
    EXPECT_NEAR(out.origin.x, 0.0f, 1e-3f);
    EXPECT_NEAR(out.origin.y, 100.0f, 1e-3f);
    EXPECT_NEAR(out.origin.z, -500.0f, 1e-3f);
    EXPECT_EQ(out.origin.w, 0.0f);
    EXPECT_EQ(out.direction.w, 0.0f);
    EXPECT_NEAR(std::sqrt(out.direction.x * out.direction.x + out.direction.y * out.direction.y +
                          out.direction.z * out.direction.z),
                1.0f, 1e-4f);
    EXPECT_GT(out.direction.z, 0.0f) << "towards the target";
  }
  Ray centre;
  ASSERT_TRUE(Inv::calcScreenRay(&centre, 100, 50, view, projection, rect));
  EXPECT_NEAR(centre.direction.x, 0.0f, 1e-4f);
  EXPECT_NEAR(centre.direction.y, 0.0f, 1e-4f);
  // A projection whose inverse sends the point to the origin: the length
  // rule leaves the zero vector unnormalised.
  Ray zero;
  ASSERT_TRUE(Inv::calcScreenRay(&zero, 100, 50, view, KxMatrix::ZERO, rect));
  EXPECT_FALSE(std::isnan(zero.direction.x));
}

// The history: three entries at most, a negative tag on a cut it holds cuts
// it back to that entry.
TEST_F(ExamineRoad, TheHistoryHoldsThreeAndANegativeTagGoesBack) {
  auto approach = [&](s32 from, s32 to, s32 tag) {
    h.onGame([=] { inv()->moveViewTo(from, to, tag, true); });
    settle();
  };
  h.onGame([] {
    inv()->addView(0);
    inv()->setView(0, false);
  });
  approach(0, 3, 1);
  approach(3, 4, 2);
  approach(4, 3, -1);
  EXPECT_EQ(h.onGameValue([] { return inv()->mViewHistoryDepth; }), 0) << "back to the first entry";
  approach(3, 4, 2);
  approach(4, 5, 3);
  approach(5, 6, 4);
  h.onGame([] {
    EXPECT_EQ(inv()->mViewHistoryDepth, 2) << "a fourth is not recorded";
    EXPECT_EQ(inv()->mViewHistory[2].cut, 5);
    EXPECT_EQ(camera()->mCut, 6u) << "the camera still goes";
  });
  h.onGame([] { inv()->moveViewTo(2, 7, 9, false); });
  EXPECT_EQ(h.onGameValue([] { return s32(camera()->mCut); }), 6) << "not from the camera's cut";
}

// A failed synchronisation leaves the index past the views: the operations
// that would read a view there do nothing; without views no move starts.
TEST_F(ExamineRoad, AViewIndexPastTheViewsReadsNoView) {
  h.onGame([] {
    inv()->addView(0);
    inv()->addView(1);
    inv()->setView(4, false);
    EXPECT_EQ(inv()->mViewIndex, 2u) << "cut 4 is no view";
    inv()->setViewAndNext(4);
    EXPECT_EQ(inv()->mViewIndex, 2u);
    EXPECT_EQ(camera()->mCut, 4u);
    inv()->moveViewTo(4, 5, 1, false);
    EXPECT_EQ(inv()->mViewHistoryDepth, -1);
    inv()->moveView(true, true);
    EXPECT_FALSE(inv()->isCameraMoveRoutine());
    inv()->moveViewRequest();
    EXPECT_FALSE(inv()->isCameraMoveRoutine());
    inv()->clearViews();
    inv()->moveView(false, true);
    EXPECT_FALSE(inv()->isCameraMoveRoutine()) << "no views";
  });
}

// Style 1 turns at 2.5 degrees a unit of time while the cursor stays; at the
// left limit the cursor starts to move. Style 0 on a camera standing on its
// target turns nothing.
TEST_F(ExamineRoad, TheLookAroundStyles) {
  h.onGame([] {
    inv()->addView(0);
    inv()->setView(0, false);
    inv()->mCursorMoveType = 1;
    // Cursor and look point at the middle of the main viewport, so that a
    // drag left does not release the latch.
    const KxRect& v = sAppCamera::get()->getMainViewport();
    cursor()->setPositionX(f32(v.bottom - v.top) / 2.0f);
    cursor()->mViewX = cursor()->getPositionX();
    cursor()->mViewY = cursor()->getPositionY();
  });
  const f32 x0 = h.onGameValue([] { return cursor()->getPositionX(); });
  f32 yaw = 0.0f;
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    h.onGame([&] {
      const f32 step = inv()->getDeltaTime() * Inv::TURN_SPEED;
      inv()->moveCursor(-6.0f, 0.0f);
      yaw = std::max(yaw - step, -100.0f);
      EXPECT_FLOAT_EQ(camera()->mRotate.x, yaw);
      EXPECT_EQ(cursor()->getPositionX(), x0) << "the cursor stays while the view turns";
    });
    if (yaw <= -10.0f) break;
    h.frame();
  }
  ASSERT_LE(yaw, -10.0f) << "the limit is reached";
  h.onGame([&] {
    EXPECT_EQ(inv()->mEdgeLatchX, 1);
    inv()->moveCursor(-6.0f, 0.0f);
    EXPECT_FLOAT_EQ(camera()->mRotate.x, yaw) << "no further";
    EXPECT_EQ(cursor()->getPositionX(), x0 - 6.0f) << "the cursor moves";
    // Style 0 with the eye on the target: the cursor moves, nothing turns.
    inv()->mCursorMoveType = 0;
    camera()->mRotate = KxVector2();
    camera()->mCameraPos = camera()->mTargetPos;
    inv()->mLookArea[0] = 100000;
    const f32 x = cursor()->getPositionX();
    inv()->moveCursor(-4.0f, 0.0f);
    EXPECT_EQ(camera()->mRotate.x, 0.0f);
    EXPECT_EQ(cursor()->getPositionX(), x - 4.0f);
    // Style 2 follows the look point: at the usable edge the full limit,
    // stored also past it.
    inv()->mCursorMoveType = 2;
    const KxRect& v = sAppCamera::get()->getMainViewport();
    const f32 longSide = f32(v.bottom - v.top), shortSide = f32(v.right - v.left);
    cursor()->mViewX = longSide - Inv::FOLLOW_MARGIN;
    cursor()->mViewY = Inv::FOLLOW_MARGIN;
    inv()->moveCursor(0.0f, 0.0f);
    EXPECT_NEAR(camera()->mRotate.x, 10.0f, 1e-4f) << "the right limit";
    EXPECT_NEAR(camera()->mRotate.y, 10.0f, 1e-4f) << "the up limit";
    f32 yaw = 0.0f, pitch = 0.0f;
    cursor()->mViewX = longSide;
    cursor()->mViewY = shortSide / 2.0f;
    inv()->getLookAngles(&yaw, &pitch);
    EXPECT_FLOAT_EQ(yaw, 10.0f) << "the look angles clamp to the limit";
  });
}

TEST_F(ExamineRoad, TheLookAreaAndTheClearFlags) {
  h.onGame([] {
    const sAppCamera* c = sAppCamera::get();
    const s32 longSide = std::max(c->mScreenWidth, c->mScreenHeight), shortSide = std::min(c->mScreenWidth, c->mScreenHeight);
    s32 w = 0, hgt = 0;
    inv()->setLookArea(&w, &hgt);
    EXPECT_EQ(w, s32(1.0f / 400.0f * f32(longSide)));
    EXPECT_EQ(hgt, s32(1.0f / 240.0f * f32(shortSide)));
    EXPECT_EQ(inv()->mLookArea[0], longSide / 2 - w / 2);
    EXPECT_EQ(inv()->mLookArea[1], shortSide / 2 - hgt / 2);
    EXPECT_EQ(inv()->mLookArea[2], inv()->mLookArea[0] + w);
    EXPECT_EQ(inv()->mLookArea[3], inv()->mLookArea[1] + hgt);

    sAppFlag* flags = sAppFlag::get();
    EXPECT_FALSE(inv()->isAllClear()) << "none held";
    inv()->addClearFlag(kFlagType, kFlagNo);
    inv()->addClearFlag(kFlagType, kFlagNo + 1);
    flags->onFlag(kFlagType, kFlagNo);
    EXPECT_FALSE(inv()->isAllClear());
    flags->onFlag(kFlagType, kFlagNo + 1);
    EXPECT_TRUE(inv()->isAllClear());
    EXPECT_EQ(inv()->mIsAllClear, 1);
    inv()->addClearFlag(kFlagType, kFlagNo + 2);
    EXPECT_EQ(inv()->mIsAllClear, 0) << "adding forgets the answer";
    for (u32 i = 0; i < 70; ++i) inv()->addClearFlag(kFlagType, 0);
    EXPECT_EQ(inv()->mClearFlagNum, Inv::CLEAR_FLAG_NUM);
  });
}

}  // namespace

// The scene's road on the bundle's examination room (data/scenes/examine.txt,
// layout 8): a layout of type 2 with three still cuts, their camera index
// info, a collision mesh whose near wall (part 1) covers a far one (part 2)
// and hit groups that turn part 1 off in cut 1. The script starts the
// examination and adds the three views; the scene hands the layout's
// collision to the controller, whose pick looks through the layout's camera.
class ExamineSceneRoad : public ::testing::Test {
 protected:
  static constexpr s32 kLayout = 8;
  static constexpr s32 kHiddenCut = 1;
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles({"table/APP_PARAM_ID_BG.prp", "archive/bg_examine.arc",
                                  "UI/0_system/02_common/invest_cursor.gui", "UI/0_system/02_common/invest_sub.gui"}));
    // The background's materials need the shader package.
    ASSERT_TRUE(h.addBundleShaders());
    ScriptFixture s("sce01");
    s.label("start").command(77, {kLayout, 0, 0}).command(311, {kMissNo});
    for (s32 cut : {0, 1, 2}) s.command(312, {0, cut});
    s.command(20, {3, kDone}).text("e");
    // A player's approach and its back move: the move, its wait, then the
    // examination again, which opens the cursor.
    s.label("approach").command(315, {0, 0, kHiddenCut, 7}).command(316).command(20, {3, kDone}).command(324).text("a");
    s.label("back").command(317).command(316).command(20, {3, kDone}).command(324).text("b");
    row = h.addScript(s);
    ScenarioHarness::Options options;
    options.landscape = true;
    ASSERT_TRUE(h.start(options));
  }
  // Plays the script, waits for the layout with its collision, parameters
  // and camera, then shows the cursor in view 0 with parts 1 and 2 as hits.
  void enter() {
    h.onGame([] { sScenario::get()->mReg[3] = 0; });
    ASSERT_TRUE(h.play(row));
    ASSERT_TRUE(h.waitUntil([] { return sScenario::get()->mReg[3] == kDone; }, 300));
    ASSERT_NO_FATAL_FAILURE(waitForLayout());
    h.onGame([] {
      inv()->setHit(1, 4, 5, kFlagType, kFlagNo);
      inv()->setHit(2, 6, 7, kFlagType, kFlagNo + 1);
      inv()->setView(0, false);
      inv()->resumeMode();
    });
    ASSERT_NO_FATAL_FAILURE(settle());
  }
  // Frames until the scene has made the layout with its collision,
  // parameters and camera.
  void waitForLayout() {
    ASSERT_TRUE(h.waitUntil(
        [] {
          const uScene* scene = sScenario::get()->getScene();
          const uAppLayout* layout = scene ? scene->getLayout() : nullptr;
          return layout && scene->isLoadEnd() && layout->getCollisionResource() && layout->getLayoutParameter() &&
                 Inv::getLayoutCamera();
        },
        300));
  }
  s32 pick() { return h.onGameValue([] { return inv()->pickHit(); }); }
  // Runs frames until a view move has ended and the cursor is back.
  void settle() {
    ASSERT_LT(h.runUntil([] { return inv()->mRoutine == Inv::ROUTINE_IDLE && cursor()->isShown() && !cursor()->isBusy(); },
                         120),
              120u);
  }
  // Runs label `label` of the script to its end: the move, its wait and the
  // examination's resume, which shows the cursor again.
  void runLabel(u32 label) {
    h.onGame([] { sScenario::get()->mReg[3] = 0; });
    ASSERT_TRUE(h.play(row, label));
    ASSERT_TRUE(h.waitUntil([] { return sScenario::get()->mReg[3] == kDone; }, 300));
    EXPECT_EQ(h.onGameValue([] { return inv()->mRoutine; }), Inv::ROUTINE_IDLE) << "the wait outlasts the move";
    ASSERT_NO_FATAL_FAILURE(settle());
  }
  static f32 cutEnd() { return camera()->getCutFrameNum(); }

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(ExamineSceneRoad, TheLayoutsCollisionIsPickedThroughItsCamera) {
  ASSERT_NO_FATAL_FAILURE(enter());
  h.onGame([] {
    const uAppLayout* layout = sScenario::get()->getScene()->getLayout();
    EXPECT_EQ(Inv::getLayoutCamera(), layout->getAppCamera()) << "the layout's camera is current";
    // The scene handed the layout's collision over when it made the layout.
    EXPECT_EQ(inv()->mLayoutType, 2);
    EXPECT_EQ(inv()->mpCollision->getResource(), layout->getCollisionResource());
    EXPECT_EQ(inv()->mViewNum, 3u) << "the script's three views";
  });
  EXPECT_EQ(pick(), 1);
  // The decide on the near wall: its first number and flag, then the checked one.
  h.onGame([] {
    inv()->updateCursorLook();
    EXPECT_EQ(cursor()->getCursorInstance()->getSequenceId(), Cursor::SEQ_LOOK);
    inv()->endMode();
    EXPECT_EQ(inv()->mHitIndex, 1);
    EXPECT_EQ(inv()->getExamineResult(), 4);
    EXPECT_TRUE(sAppFlag::get()->isFlag(kFlagType, kFlagNo));
    EXPECT_EQ(inv()->getExamineResult(), 5);
  });
}

// The layout's parameters switch the mesh's hit groups with the view: in the
// view whose hit state turns group 1 off the pick looks past it to part 2.
TEST_F(ExamineSceneRoad, TheLayoutsHitGroupsFollowTheView) {
  ASSERT_NO_FATAL_FAILURE(enter());
  struct Case {
    s32 cut;
    s32 picked;
  };
  for (const Case& c : {Case{0, 1}, Case{kHiddenCut, 2}, Case{2, 1}}) {
    h.onGame([&] { inv()->setView(c.cut, false); });
    h.frames(1);
    EXPECT_EQ(pick(), c.picked) << "cut " << c.cut;
  }
}

// The back move at view 0 of three plays view 2's cut backwards from its
// end; the forward moves from there take view 0, then view 1, whose hit
// state hides the near wall.
TEST_F(ExamineSceneRoad, TheBackMoveAtTheFirstViewGoesToTheLast) {
  ASSERT_NO_FATAL_FAILURE(enter());
  h.onGame([] {
    EXPECT_FALSE(inv()->addView(3)) << "three views at most";
    inv()->moveView(true, true);
    EXPECT_EQ(inv()->mViewIndex, 2u);
    EXPECT_EQ(camera()->mCut, 2u);
    EXPECT_EQ(camera()->mFrame, cutEnd()) << "from the cut's end";
    EXPECT_TRUE(inv()->isCameraMoveRoutine());
  });
  bool backwards = false;
  ASSERT_LT(h.runUntil(
                [&] {
                  backwards |= camera()->mSpeed < 0.0f;
                  return !inv()->isCameraMoveRoutine();
                },
                120),
            120u);
  EXPECT_TRUE(backwards);
  h.onGame([] {
    EXPECT_EQ(camera()->mCut, 2u);
    EXPECT_EQ(camera()->mFrame, 0.0f);
    EXPECT_EQ(camera()->mSpeed, 0.0f) << "at rest in view 2";
  });
  EXPECT_LT(h.runUntil([] { return cursor()->isShown() && !cursor()->isBusy(); }, 60), 60u) << "the cursor is back";
  EXPECT_EQ(pick(), 1);
  struct Step {
    u32 view;
    s32 picked;
  };
  for (const Step& step : {Step{0, 1}, Step{1, 2}}) {
    SCOPED_TRACE(step.view);
    h.onGame([] { inv()->moveView(false, true); });
    settle();
    h.onGame([&] {
      EXPECT_EQ(inv()->mViewIndex, step.view) << "the next view, wrapping";
      EXPECT_EQ(camera()->mCut, step.view);
      EXPECT_EQ(camera()->mFrame, 0.0f);
    });
    EXPECT_EQ(pick(), step.picked);
  }
}

// An approach from view 0 to cut 1 and its back move: the approach's cut
// turns the near wall off through the layout, the script's state keeps the
// far wall off there too; the back move returns the tag and the outer
// view's states. The script's commands move, wait and resume.
TEST_F(ExamineSceneRoad, AnApproachAndItsBackMoveRestoreTheOuterView) {
  ASSERT_NO_FATAL_FAILURE(enter());
  h.onGame([] {
    inv()->clearViews();
    for (s32 cut : {0, 2}) inv()->addView(cut);
    inv()->setView(0, false);
    inv()->setHitState(2, 0);
  });
  EXPECT_EQ(pick(), 1);
  ASSERT_NO_FATAL_FAILURE(runLabel(1));
  h.onGame([] {
    ASSERT_EQ(inv()->mViewHistoryDepth, 0);
    EXPECT_EQ(inv()->mViewHistory[0].cut, kHiddenCut);
    EXPECT_EQ(inv()->mViewHistory[0].tag, 7);
    EXPECT_EQ(camera()->mCut, u32(kHiddenCut));
  });
  EXPECT_EQ(h.onGameValue([] { return camera()->mFrame; }), h.onGameValue([] { return cutEnd(); }) - 1.0f)
      << "played to its end";
  EXPECT_EQ(pick(), -1) << "the near wall off by the layout, the far one by the script";
  h.onGame([] { inv()->setHitState(2, 1); });
  EXPECT_EQ(pick(), 2);
  h.onGame([] { inv()->setHitState(2, 0); });
  ASSERT_NO_FATAL_FAILURE(runLabel(2));
  h.onGame([] {
    EXPECT_EQ(inv()->mViewHistoryDepth, -1);
    EXPECT_EQ(inv()->getReturnTag(), 7);
    EXPECT_EQ(camera()->mCut, 0u);
    EXPECT_EQ(camera()->mFrame, 0.0f);
    const sCollision::Sbc* sbc = sCollision::get()->getSbc(inv()->mpCollision->getSbcHandle());
    EXPECT_EQ(sbc->mpParts[0].mActive, 1) << "the near wall on again";
    EXPECT_EQ(sbc->mpParts[1].mActive, 0) << "the far wall as the script left it";
  });
  EXPECT_EQ(pick(), 1);
}

// A save in an open approach, continued in a fresh game: the layout comes
// back with its mesh and the saved hit states go onto it, with the views,
// the history, the hits, the clear flags and the look angles as saved.
TEST_F(ExamineSceneRoad, ASaveInAnApproachComesBackOnTheLayoutsMesh) {
  ASSERT_NO_FATAL_FAILURE(enter());
  h.onGame([] {
    inv()->setHitState(2, 0);
    inv()->addClearFlag(kFlagType, kFlagNo);
  });
  ASSERT_NO_FATAL_FAILURE(runLabel(1));
  h.onGame([] {
    camera()->mRotate = KxVector2(3.0f, -2.0f);
    sScenario::get()->save(sAppSaveData::get()->getGameBlock() + sAppSaveData::GAME_HEAD_SIZE);
  });
  ASSERT_TRUE(h.startStory(sAppSaveData::START_CONTINUE));
  ASSERT_NO_FATAL_FAILURE(waitForLayout());
  h.frames(2);
  h.onGame([] {
    const Inv* g = inv();
    EXPECT_EQ(g->mMode, Inv::MODE_EXAMINE);
    EXPECT_EQ(g->mpCollision->getResource(), sScenario::get()->getScene()->getLayout()->getCollisionResource())
        << "the layout's mesh, loaded again";
    EXPECT_EQ(g->mIsHitReapply, 0) << "taken at the mesh";
    EXPECT_EQ(g->mViewNum, 3u);
    EXPECT_EQ(g->mView[2], 2);
    EXPECT_EQ(g->mViewIndex, 0u);
    ASSERT_EQ(g->mViewHistoryDepth, 0);
    EXPECT_EQ(g->mViewHistory[0].cut, kHiddenCut);
    EXPECT_EQ(g->mViewHistory[0].tag, 7);
    EXPECT_EQ(g->mHit[1].mNo, 4);
    EXPECT_EQ(g->mHit[2].mState, 0);
    ASSERT_EQ(g->mClearFlagNum, 1u);
    EXPECT_EQ(g->mClearFlag[0].no, kFlagNo);
    EXPECT_EQ(g->mMissNo, kMissNo);
    EXPECT_EQ(camera()->mRotate.x, 3.0f);
    EXPECT_EQ(camera()->mRotate.y, -2.0f);
    const sCollision::Sbc* sbc = sCollision::get()->getSbc(g->mpCollision->getSbcHandle());
    EXPECT_EQ(sbc->mpParts[0].mActive, 0) << "the approach's cut turns the near wall off";
    EXPECT_EQ(sbc->mpParts[1].mActive, 0) << "the saved state of the far wall";
    EXPECT_EQ(camera()->mCut, u32(kHiddenCut)) << "the approach's cut";
  });
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(pick(), -1);
  h.onGame([] { inv()->setHitState(2, 1); });
  EXPECT_EQ(pick(), 2);
}

// Style 1 turns the layout's camera 2.5 degrees a frame while the cursor
// stays, up to the cut's 10-degree limit; then the cursor moves.
TEST_F(ExamineSceneRoad, StyleOneTurnsToTheCutsLimitThenTheCursorMoves) {
  ASSERT_NO_FATAL_FAILURE(enter());
  h.onGame([] {
    inv()->mCursorMoveType = 1;
    // Cursor and look point at the middle of the main viewport, so that a
    // drag left does not release the latch.
    const KxRect& v = sAppCamera::get()->getMainViewport();
    cursor()->setPositionX(f32(v.bottom - v.top) / 2.0f);
    cursor()->mViewX = cursor()->getPositionX();
    cursor()->mViewY = cursor()->getPositionY();
  });
  const f32 x0 = h.onGameValue([] { return cursor()->getPositionX(); });
  std::vector<f32> yaws;
  for (u32 i = 0; i < 6 && (yaws.empty() || yaws.back() > -10.0f); ++i) {
    h.onGame([&] {
      inv()->moveCursor(-6.0f, 0.0f);
      yaws.push_back(camera()->mRotate.x);
      EXPECT_EQ(cursor()->getPositionX(), x0) << "the cursor stays while the view turns";
    });
    h.frame();
  }
  EXPECT_EQ(yaws, (std::vector<f32>{-2.5f, -5.0f, -7.5f, -10.0f}));
  h.onGame([&] {
    EXPECT_EQ(inv()->mEdgeLatchX, 1);
    inv()->moveCursor(-6.0f, 0.0f);
    EXPECT_FLOAT_EQ(camera()->mRotate.x, -10.0f) << "no further";
    EXPECT_EQ(cursor()->getPositionX(), x0 - 6.0f) << "the cursor moves";
  });
}
