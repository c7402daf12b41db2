// The objection combo played by a script in the headless game, on the
// bundle's own combo archive: 463 loads it, the route stands on the marks
// the commands wait for, the cards come 35 frames after the answer is
// given, swipes around the cards turn the choice panel and ask for the
// rotations, the decision on the panel plays the answer (a right one shows
// level 5 on the route's markers and steps down), and the end takes every
// unit and the archive away. In the courtroom the player's character is
// moved for the combo. A combo saved while resting and at its objection
// comes back there; a record whose slot word names a row off its table is
// refused.
#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/render/nDrawMaterial.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/court/uObjectionComboController.h"
#include "game/court/uSubPanelChoiceGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/script/sScenario.h"
#include "game/script/sScenarioRecord.h"
#include "tests/game/character/CourtroomStage.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using Combo = uObjectionComboController;
using MainGUI = uObjectionComboMainGUI;

// The answers of the question; the right one is the middle card.
constexpr s32 kIds[3] = {10, 11, 12};
constexpr s32 kAnswer = 11;
constexpr s32 kTarget = 2;  // the level 484 sets

Combo* combo() { return sScenario::get()->mObjectionComboCtrl.get(); }
f32 routeFrame() {
  const Combo* c = combo();
  return c && c->getRouteScheduler() ? c->getRouteScheduler()->getFrameF() : -1.0f;
}
uSubPanelChoiceGUI* choicePanel() {
  const uSubPanelCtrlGUI* ctrl = sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI);
  return ctrl ? ctrl->getChoiceGUI() : nullptr;
}
// The level each route marker's material shows (slot 0), -2 for a marker without one.
std::vector<s32> markerLevels() {
  std::vector<s32> out;
  for (u32 i = 0; i < 3; ++i) {
    const uModel* m = combo()->getRouteModel(i);
    const nDraw::Material* mat = m ? m->getMaterial(0) : nullptr;
    out.push_back(mat ? mat->getAnimationSlot(0) : -2);
  }
  return out;
}

class ObjectionComboRoad : public ::testing::Test {
 protected:
  void SetUp() override { play(kTarget, kAnswer); }

  // The combo's script at target level `level`, the question's right answer `answer`.
  void play(s32 level, s32 answer) {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles({"archive/kangaeroot.arc", "UI/3_mg/33_combo/combo_main_eng.gui"}));
    ASSERT_TRUE(h.addBundleShaders());
    ScriptFixture s("sce01");
    s.label("start").command(463).command(465).command(484, {level}).command(468).text("Intro").command(23).page();
    // The stage stands at its rest already: 481 does nothing and its wait ends at once.
    s.command(466).command(468).command(481).text("Open").command(23).page();
    s.command(221);
    for (s32 id : kIds) s.command(222, {id, 0});
    s.command(469, {answer}).command(220).text("Ask").command(23).page();
    s.command(467).command(468).text("Objection").command(23).page();
    s.command(485).command(511).text("End").command(23).page();
    row = h.addScript(s);
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.play(row));
  }

  // A swipe on the view from (x, y) by (dx, dy) screen pixels, released
  // after the moves have been seen.
  void swipe(f32 x, f32 y, f32 dx, f32 dy) {
    h.touchBegan(h.viewPointOf(x, y));
    h.frames(2);
    h.touchMoved(h.viewPointOf(x + dx / 2, y + dy / 2));
    h.frame();
    h.touchMoved(h.viewPointOf(x + dx, y + dy));
    h.frame();
    h.touchEnded(h.viewPointOf(x + dx, y + dy));
  }

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(ObjectionComboRoad, AComboRunsFromItsArchiveToItsEnd) {
  ASSERT_TRUE(h.waitAtPageEnd(0));
  h.onGame([] {
    ASSERT_NE(combo(), nullptr);
    EXPECT_EQ(routeFrame(), 369.0f) << "the intro stands before its mark";
    EXPECT_NE(combo()->getRotateScheduler(), nullptr);
    EXPECT_TRUE(sAppResource::get()->isLoadedArchive(Combo::ARCHIVE));
    EXPECT_EQ(markerLevels(), (std::vector<s32>{0, 0, 0})) << "the start shows level 0";
    EXPECT_EQ(combo()->mLevelNow, kTarget);
    // The route's own camera taken as the scene's, as a layout hands its camera over.
    sAppCamera::get()->setCamera(kxCast<cUnit>(combo()->getRouteScheduler()->getUnit(3)));
  });
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(1));
  h.onGame([] {
    EXPECT_EQ(routeFrame(), 449.0f);
    EXPECT_TRUE(sAppFlag::isSystemFlag(Combo::SYS_FLAG_COMBO));
    ASSERT_NE(combo()->getStageScheduler(), nullptr);
    EXPECT_EQ(combo()->getStageScheduler()->getFrameF(), 2050.0f) << "stage 0 rests at 2050";
    const auto* cam = kxCast<uAppMotionCamera>(sAppCamera::get()->getCurrentCamera());
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->mCut, 29) << "the opening's cut from frame 394";
    EXPECT_EQ(markerLevels(), (std::vector<s32>{kTarget, kTarget, kTarget})) << "the opening shows 484's level";
  });

  // 469: the cards come 35 frames after the answer is given, the choice
  // panel's answers only once they are in.
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitUntil([] { return combo()->isCardWait(); }, 10));
  const u32 cards = h.runUntil([] { return combo()->getMainGUI()->getFlowEntry() == MainGUI::FLOW_CARDS_IN; }, 100);
  EXPECT_GE(cards, 34u);
  EXPECT_LE(cards, 36u);
  ASSERT_TRUE(h.waitUntil([] { return choicePanel()->mMode == uSubPanelChoiceGUI::MODE_CHOOSING; }, 60));
  EXPECT_EQ(h.onGameValue([] { return sScenario::get()->mChoiceNo; }), 0);

  // Swipes around the cards' centre: each turns the panel's cursor and asks
  // for the turn's rotation. The same turn twice plays twice.
  const auto [cx, cy, threshold] = h.onGameValue([] {
    const KxVector2 c = combo()->getMainGUI()->getCardCentre();
    const KxRect& r = sAppCamera::get()->getGameRect();
    return std::array<f32, 3>{c.x, c.y, 0.2f * f32((r.right - r.left) + (r.bottom - r.top)) / 2.0f};
  });
  const f32 far = threshold * 1.4f, near = threshold * 0.8f;
  struct Swipe {
    const char* what;
    f32 x, y, dx, dy;  // from the centre
    s32 cursor;        // the panel's cursor afterwards
    s32 rotation;      // the rotation asked; 0 none
  };
  const Swipe swipes[] = {
      {"upper left, upward: clockwise", -60, -20, 0, -far, 1, Combo::ROTATE_TURN_FORWARD},
      {"upper left, rightward: clockwise again", -60, -20, far, 0, 2, Combo::ROTATE_TURN_FORWARD},
      {"lower right, leftward: clockwise from the last to the first", 60, 20, -far, 0, 0,
       Combo::ROTATE_TURN_FORWARD},
      {"upper left, downward: counter-clockwise from the first to the last", -60, -20, 0, far, 2,
       Combo::ROTATE_TURN_BACK},
      {"upper right, upward: counter-clockwise again", 60, -20, 0, -far, 1, Combo::ROTATE_TURN_BACK},
      {"shorter than a fifth of the mean side", -60, -20, 0, -near, 1, 0},
  };
  for (const Swipe& sw : swipes) {
    SCOPED_TRACE(sw.what);
    std::vector<s32> asked;
    swipe(cx + sw.x, cy + sw.y, sw.dx, sw.dy);
    h.runUntil(
        [&] {
          const s32 r = s32(combo()->mRotateRequest);
          if (r != 0 && (asked.empty() || asked.back() != r)) asked.push_back(r);
          return false;
        },
        4);
    EXPECT_EQ(h.onGameValue([] { return sScenario::get()->mChoiceNo; }), sw.cursor);
    EXPECT_EQ(asked, sw.rotation ? std::vector<s32>{sw.rotation} : std::vector<s32>{});
    ASSERT_TRUE(h.waitUntil([] { return combo()->mRotateRequest == 0.0f; }, 30));
    if (sw.rotation) {
      EXPECT_EQ(h.onGameValue([] { return combo()->getRotateScheduler()->getFrameF(); }),
                Combo::rotateEndMark(sw.rotation))
          << "the turn stops on its end mark";
    }
  }

  // The right answer (the middle card, under the cursor now) decided on the
  // panel: level 5 at once, the route advancing to 619, then one step down
  // each 10 frames to the target.
  h.pressPad(0);
  ASSERT_TRUE(h.waitUntil([] { return combo()->mLevelNow == Combo::LEVEL_MAX; }, 150)) << "level 5 after a right answer";
  h.onGame([] {
    EXPECT_EQ(combo()->mLevel, kTarget);
    EXPECT_EQ(markerLevels(), (std::vector<s32>{5, 5, 5}));
    EXPECT_EQ(combo()->mStage, u32(kTarget)) << "the next stage is the target level's";
  });
  ASSERT_TRUE(h.waitUntil([] { return !combo()->isRoutine(); }, 200));
  EXPECT_EQ(h.onGameValue(routeFrame), 619.0f);
  std::vector<u32> stepFrames;
  std::vector<s32> shown;
  while (h.onGameValue([] { return combo()->mLevelNow; }) != kTarget && stepFrames.size() < 5) {
    const s32 before = h.onGameValue([] { return combo()->mLevelNow; });
    stepFrames.push_back(h.runUntil([before] { return combo()->mLevelNow != before; }, 30));
    shown.push_back(h.onGameValue([] { return markerLevels()[0]; }));
  }
  EXPECT_EQ(shown, (std::vector<s32>{4, 3, 2}));
  ASSERT_EQ(stepFrames.size(), 3u);
  EXPECT_EQ(stepFrames[1], 10u) << "one step each 10 frames";
  EXPECT_EQ(stepFrames[2], 10u);
  EXPECT_EQ(h.onGameValue(routeFrame), 619.0f) << "the route waits outside its routines";

  ASSERT_TRUE(h.waitAtPageEnd(2));
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(3));
  h.onGame([] {
    EXPECT_EQ(routeFrame(), 1000.0f) << "the objection stands on its mark";
    EXPECT_TRUE(combo()->getMainGUI()->isObjectionAtRest());
    EXPECT_EQ(kxCast<uAppMotionCamera>(sAppCamera::get()->getCurrentCamera())->mCut, 87);
    std::array<u8, Combo::SAVE_SIZE> block{};
    cSaveBlock out(block.data(), Combo::SAVE_SIZE);
    combo()->saveState(out);
    EXPECT_EQ(block[0], 3) << "a save at the objection is taken in the finale";
  });
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(4));
  h.onGame([] {
    const Combo* c = combo();
    EXPECT_EQ(c->getRouteScheduler(), nullptr);
    EXPECT_EQ(c->getStageScheduler(), nullptr);
    EXPECT_EQ(c->getRotateScheduler(), nullptr);
    EXPECT_EQ(c->getMainGUI(), nullptr);
    EXPECT_EQ(c->getRouteModel(0), nullptr);
    EXPECT_FALSE(sAppResource::get()->isLoadedArchive(Combo::ARCHIVE));
    EXPECT_FALSE(sAppFlag::isSystemFlag(Combo::SYS_FLAG_COMBO));
  });
  EXPECT_TRUE(h.pages()[4].played("releaseSe", Combo::SE_KIND, 0)) << "SE kind 12 released";
}

// The first card decided at once: a wrong answer plays its reaction and
// leaves the levels; a right one at level 5 plays sound 14 and leaves the
// route where it stands.
struct AnswerRow {
  const char* what;
  s32 level, answer;
  f32 stageStop;  // where the stage timeline stops (stage 0)
  s32 reactionSe;
  bool topSe;  // sound 14
};

class ObjectionComboAnswer : public ObjectionComboRoad, public ::testing::WithParamInterface<AnswerRow> {
 protected:
  void SetUp() override { play(GetParam().level, GetParam().answer); }
};

TEST_P(ObjectionComboAnswer, LeavesTheRouteStanding) {
  const AnswerRow& r = GetParam();
  ASSERT_TRUE(h.waitAtPageEnd(0));
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(1));
  EXPECT_EQ(h.onGameValue([] { return combo()->getStageScheduler()->getFrameF(); }), 2050.0f)
      << "481 left the resting stage alone";
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitUntil([] { return choicePanel()->mMode == uSubPanelChoiceGUI::MODE_CHOOSING; }, 120));
  // The panel takes its decision once its state waits for one.
  h.frames(3);
  h.pressPad(0);
  ASSERT_TRUE(h.waitAtPageEnd(2));
  ASSERT_TRUE(h.waitUntil([] { return !combo()->isRoutine(); }, 200));
  h.onGame([&] {
    const Combo* c = combo();
    EXPECT_EQ(routeFrame(), 449.0f) << "the route stands";
    EXPECT_EQ(c->getStageScheduler()->getFrameF(), r.stageStop);
    EXPECT_EQ(c->mLevel, r.level);
    EXPECT_EQ(c->mLevelNow, r.level);
    EXPECT_EQ(markerLevels(), (std::vector<s32>{r.level, r.level, r.level}));
  });
  bool reaction = false, top = false;
  for (const ScenarioHarness::Page& p : h.pages()) {
    reaction |= p.played("playSe", Combo::SE_KIND, r.reactionSe);
    top |= p.played("playSe", Combo::SE_KIND, 14);
  }
  EXPECT_TRUE(reaction);
  EXPECT_EQ(top, r.topSe);
}

INSTANTIATE_TEST_SUITE_P(Rows, ObjectionComboAnswer,
                         ::testing::Values(AnswerRow{"Wrong", kTarget, kIds[2], 1099.0f, 5, false},
                                           AnswerRow{"RightAtLevel5", Combo::LEVEL_MAX, kIds[0], 99.0f, 6, true}),
                         [](const ::testing::TestParamInfo<AnswerRow>& info) { return std::string(info.param.what); });

// In the bundle's courtroom with player 1: the start stands the defence
// (character 2) at her combo place and keeps where she stood; the end
// places her at the bench's combo exit and drops the kept place.
TEST(ObjectionComboCourtroom, TheStartMovesThePlayersCharacterAndTheEndPlacesHer) {
  if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  namespace court = kxtest::court;
  ScenarioHarness h;
  ASSERT_TRUE(court::addCourtroomFiles(h));
  ASSERT_TRUE(h.addBundleFiles({"archive/kangaeroot.arc", "UI/3_mg/33_combo/combo_main_eng.gui"}));
  ScriptFixture s("court");
  s.label("start").command(258, {1}).command(120, {court::kLayout});
  s.command(140, {court::kDefence, court::kIdle, court::kBench, 0, 0}).command(144, {court::kDefence});
  s.text("Court").command(23).page();
  s.command(463).command(465).command(468).text("Combo").command(23).page();
  s.command(485).command(511).text("End").command(23).page();
  const u32 row = h.addScript(s);
  ASSERT_TRUE(h.start());
  ASSERT_TRUE(h.play(row));
  auto defence = [] {
    const uScene* scene = sScenario::get()->getScene();
    return scene ? scene->getCharacter(court::kDefence, 0) : nullptr;
  };
  ASSERT_TRUE(h.waitAtPageEnd(0));
  KxVector3 bench;
  h.onGame([&] {
    ASSERT_NE(defence(), nullptr);
    bench = defence()->mPos;
  });
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(1));
  h.onGame([&] {
    const KxVector3 at = defence()->mPos;
    EXPECT_EQ((std::array<f32, 3>{at.x, at.y, at.z}), (std::array<f32, 3>{350, 16, -705}));
    const KxVector3 kept = combo()->mSavedPos;
    EXPECT_EQ((std::array<f32, 3>{kept.x, kept.y, kept.z}), (std::array<f32, 3>{bench.x, bench.y, bench.z}));
  });
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(2));
  h.onGame([&] {
    const KxVector3 at = defence()->mPos;
    EXPECT_EQ((std::array<f32, 3>{at.x, at.y, at.z}), (std::array<f32, 3>{370, 13, -705}));
    const KxVector3 kept = combo()->mSavedPos;
    EXPECT_EQ((std::array<f32, 3>{kept.x, kept.y, kept.z}), (std::array<f32, 3>{0, 0, 0}));
    EXPECT_EQ(combo()->getRouteScheduler(), nullptr);
  });
}

// The scenario's record taken while the stage rests and at the objection,
// stored again after the combo and its archive have gone, as a continue
// stores it: the store adds the archive and the restore brings the
// controller back.
TEST_F(ObjectionComboRoad, ASavedComboComesBackRestingOrAtItsObjection) {
  ASSERT_TRUE(h.waitAtPageEnd(0));
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(1));
  struct Row {
    const char* what;
    bool objection;
    u8 phase;
    f32 route;
  };
  for (const Row& r : {Row{"resting", false, 2, 449.0f}, Row{"objection", true, 3, 1000.0f}}) {
    SCOPED_TRACE(r.what);
    h.onGame([&] {
      Combo* c = combo();
      c->setLevel(3);
      c->mShowValue = 4;
      c->mAnswer = kAnswer;
      if (r.objection) c->objection(false);
    });
    if (r.objection) {
      ASSERT_TRUE(h.waitUntil([] { return !combo()->isRoutine(); }, 200));
    }
    std::vector<u8> record(sScenario::RECORD_SIZE);
    h.onGame([&] {
      sScenario* s = sScenario::get();
      s->save(record.data());
      EXPECT_EQ(record[ScenarioRecord::COMBO.offset], r.phase);
      EXPECT_EQ(record[ScenarioRecord::COMBO.offset + 1], 0) << "the stage rests";
      combo()->kill();
      s->mObjectionComboCtrl = nullptr;
      sAppFlag::get()->offFlag(0, Combo::SYS_FLAG_COMBO);
      sAppResource::get()->removeArchive(Combo::ARCHIVE);
    });
    h.frames(2);
    h.onGame([&] {
      EXPECT_EQ(combo(), nullptr);
      ASSERT_TRUE(sScenario::get()->store(record.data()));
      EXPECT_TRUE(sAppResource::get()->isLoadedArchive(Combo::ARCHIVE)) << "the store adds the archive";
    });
    ASSERT_TRUE(h.waitUntil([] { return !sScenario::get()->restoreUnit(); }, 30));
    h.onGame([&] {
      const Combo* c = combo();
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(routeFrame(), r.route);
      EXPECT_EQ(c->mLevel, 3);
      EXPECT_EQ(c->mLevelNow, 3);
      EXPECT_EQ(c->mShowValue, 4);
      EXPECT_EQ(c->mAnswer, kAnswer);
      EXPECT_EQ(markerLevels(), (std::vector<s32>{3, 3, 3}));
      if (r.objection) {
        EXPECT_TRUE(c->getMainGUI()->isObjectionAtRest()) << "the banner at rest in the finale";
      }
    });
    h.frames(3);
    h.onGame([&] {
      EXPECT_EQ(routeFrame(), r.route) << "the route does not advance by itself";
      EXPECT_EQ(combo()->mIsRest, 1);
      EXPECT_FALSE(combo()->isRoutine());
      EXPECT_TRUE(sAppFlag::isSystemFlag(Combo::SYS_FLAG_COMBO));
    });
  }
}

// A record whose combo block names a slot picture off its table is refused
// by the store, as a continue meets it: nothing is restored, no archive is
// added and the scenario is not left restoring. The same record unharmed
// brings the combo back.
TEST_F(ObjectionComboRoad, ARecordWithASlotWordOffItsTableIsRefused) {
  ASSERT_TRUE(h.waitAtPageEnd(0));
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(1));
  std::vector<u8> good(sScenario::RECORD_SIZE);
  h.onGame([&] {
    sScenario::get()->save(good.data());
    combo()->kill();
    sScenario::get()->mObjectionComboCtrl = nullptr;
    sAppFlag::get()->offFlag(0, Combo::SYS_FLAG_COMBO);
    sAppResource::get()->removeArchive(Combo::ARCHIVE);
  });
  h.frames(2);
  constexpr u32 F = MainGUI::WORD_FILLED, P = MainGUI::WORD_PERSON;
  struct Row {
    const char* what;
    u32 slot, word;
  };
  for (const Row& r : {Row{"evidence 248", 0, F | 248}, Row{"person file 174", 1, F | P | 174},
                       Row{"the largest index", 2, F | MainGUI::WORD_INDEX}}) {
    SCOPED_TRACE(r.what);
    std::vector<u8> bad = good;
    cSaveBlock(bad.data() + ScenarioRecord::COMBO.offset, ScenarioRecord::COMBO.room)
        .putU32(MainGUI::SAVE_WORDS + 4 * r.slot, r.word);
    const std::string printed = h.onGameValue([&] {
      static std::mutex lock;
      static std::string text;
      text.clear();
      nativeSetDebugOutput([](int, const char* t) {
        std::lock_guard<std::mutex> g(lock);
        text += t;
      });
      EXPECT_FALSE(sScenario::get()->store(bad.data()));
      nativeSetDebugOutput(nullptr);
      std::lock_guard<std::mutex> g(lock);
      return text;
    });
    EXPECT_NE(printed.find("objection combo block"), std::string::npos) << printed;
    h.frames(2);
    h.onGame([] {
      EXPECT_EQ(sScenario::get()->mIsRestore, 0);
      EXPECT_EQ(combo(), nullptr);
      EXPECT_FALSE(sAppResource::get()->isLoadedArchive(Combo::ARCHIVE));
    });
  }
  ASSERT_TRUE(h.onGameValue([&] { return sScenario::get()->store(good.data()); }));
  ASSERT_TRUE(h.waitUntil([] { return !sScenario::get()->restoreUnit(); }, 30));
  EXPECT_NE(h.onGameValue([] { return combo(); }), nullptr);
}

}  // namespace
