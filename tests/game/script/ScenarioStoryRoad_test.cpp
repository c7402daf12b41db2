// Stories started the way the title and the game start them: through the
// pre-jump and scenario screens, with the story typed page by page, the
// auto-save at a page end, a continue from the game block it wrote and a
// retry after a scene jump.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/gui/cGUIObjText.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/aScenario.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/sScenario.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;

// Frames until the story has left for the title: the scenario asked for the
// start-up check with the title after it, and the check or the title runs.
bool leftForTitle(ScenarioHarness& h, u32 limit = 60) {
  return h.runUntil(
             [&] {
               const sAppSaveData* save = h.getMain()->getSavedata();
               const bool left = sAppArea::isCurrentArea(&aScrnCheck::DTI) || sAppArea::isCurrentArea(&aScrnTitleIOS::DTI);
               return left && save->mAreaChange == 1;
             },
             limit) < limit;
}

class ScenarioStoryRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  }

  sScenario* scenario() const { return h.getMain()->getScenario(); }
  sAppSaveData* save() const { return h.getMain()->getSavedata(); }
  sAppFlag* flags() const { return h.getMain()->getAppFlag(); }
  std::vector<u8> record() const {
    const u8* r = save()->getGameBlock() + sAppSaveData::GAME_HEAD_SIZE;
    return {r, r + sAppSaveData::GAME_RECORD_SIZE};
  }
  std::vector<u8> backlog() const {
    std::vector<u8> block(uBackLogGUI::SAVE_SIZE);
    h.getMain()->getUnit()->getBackLogGUI()->save(block.data());
    return block;
  }
  ScenarioHarness h;
};

// What the bundle lacks ends the story, never the game: a new game whose
// first scene has no table row or no script file, and a scene jump to a
// scene whose script file is missing, leave for the title.
TEST_F(ScenarioStoryRoad, AStoryTheBundleLacksLeavesForTheTitle) {
  enum Lack { NO_FIRST_ROW, NO_FIRST_SCRIPT, NO_JUMP_SCRIPT };
  for (Lack lack : {NO_FIRST_ROW, NO_FIRST_SCRIPT, NO_JUMP_SCRIPT}) {
    SCOPED_TRACE(lack);
    ScenarioHarness game;
    ScriptFixture first("sce00");
    first.label("start").text("One").command(23).page().command(31, {0, 1});
    ScriptFixture second("sce01");
    second.label("start").text("Court").command(23).page();
    // Without a row of scenario 0 only another table's script exists.
    ASSERT_EQ(game.addScript(first, lack == NO_FIRST_ROW ? 1 : 0), 0u);
    if (lack != NO_FIRST_ROW) {
      ASSERT_EQ(game.addScript(second), 1u);
    }
    ASSERT_TRUE(game.start());
    if (lack != NO_FIRST_ROW) {
      const std::string name = lack == NO_FIRST_SCRIPT ? "sce00" : "sce01";
      ASSERT_EQ(std::remove((game.nativeFolder() + "/" + ScriptFixture::scriptFile(name, "eng")).c_str()), 0);
    }
    const bool started = game.startStory(sAppSaveData::START_NEW_GAME);
    EXPECT_EQ(started, lack == NO_JUMP_SCRIPT);
    if (started) {
      ASSERT_TRUE(game.waitAtPageEnd(0));
      ASSERT_TRUE(game.advancePage());
    }
    EXPECT_TRUE(leftForTitle(game));
  }
}

// The end command of the main script ends the story: the game goes back to
// the title through the start-up check, as the title's way back does.
TEST_F(ScenarioStoryRoad, TheEndOfTheStoryReturnsToTheTitle) {
  ScriptFixture s("sce00");
  s.label("start").text("One").command(23).page().text("Last").command(23).page().command(1);
  ASSERT_EQ(h.addScript(s), 0u);
  ASSERT_TRUE(h.start());
  ASSERT_TRUE(h.startStory(sAppSaveData::START_NEW_GAME));
  ASSERT_TRUE(h.waitAtPageEnd(0));
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(1));
  h.onGame([&] { EXPECT_EQ(save()->mpNextArea, nullptr); });  // not before the last page is done
  ASSERT_TRUE(h.advancePage());
  EXPECT_TRUE(leftForTitle(h));
  h.onGame([&] { EXPECT_EQ(save()->mReturnToTitle, 1); });
  ASSERT_GE(h.pages().size(), 2u);
  EXPECT_EQ(h.pages()[1].text, "Last");
}

// A new game starts scenario 0, scene 0, label 0 without the preset; the
// page end auto-saves into the game block; a continue from that block comes
// back to the page it saved at with its flags, holdings, testimony and
// backlog, not with what the story changed after it.
TEST_F(ScenarioStoryRoad, AContinueFromThePageEndsAutoSaveComesBackToThatPage) {
  ScriptFixture s("sce00");
  s.label("start").text("One").command(23).page();
  s.command(28, {1, 40}).text("Two").command(23).page();
  // No auto-save from here on, and flags changed past the save.
  s.command(28, {0, 39}).command(29, {1, 40}).command(28, {1, 41}).text("Three").command(23).page();
  s.label("other").text("Never").command(23).page();
  ASSERT_EQ(h.addScript(s), 0u);
  // A preset that a start at a chosen scene would run.
  ScriptFixture preset("sce00_preset");
  preset.label("start").command(751, {0, 9});
  ASSERT_TRUE(preset.writeScript(h.nativeFolder(), "eng"));
  ASSERT_TRUE(h.start());
  h.onGame([&] {
    // Left over from an earlier story: a new game takes no target.
    scenario()->mScenarioNo = 3;
    scenario()->mSceneNo = 2;
    scenario()->addEvidence(30);
  });
  ASSERT_TRUE(h.startStory(sAppSaveData::START_NEW_GAME, 3, 100, 1));
  h.onGame([&] {
    const sScenario* sc = scenario();
    EXPECT_EQ(sc->mScenarioNo, 0u);
    EXPECT_EQ(sc->mChapterNo, 0u);
    EXPECT_EQ(sc->mSceneNo, 0u);
    EXPECT_EQ(sc->getEvidenceNum(), 0u);  // neither the old holdings nor the preset's
    const uScriptPlayer* p = h.getPlayer();
    ASSERT_TRUE(p && p->isRunning());
    EXPECT_EQ(p->mScriptType, 0);
    EXPECT_EQ(p->mScriptIndex, 0u);
    EXPECT_EQ(p->mLabelNo, 0u);
    EXPECT_EQ(p->mPageNo, 0u);
    // Holdings and testimony the story took meanwhile.
    scenario()->addEvidence(12);
    scenario()->addProfile(3);
    scenario()->addStatement(1, 40, 7, 70, 0);
    scenario()->addStatement(0, 0, 8, 80, 0);
    scenario()->mStatementNo = 1;
  });
  ASSERT_TRUE(h.waitAtPageEnd(0));
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(1));
  std::vector<u8> saved, savedLog;
  h.onGame([&] {
    saved = record();
    savedLog = backlog();
  });
  ASSERT_GE(h.pages().size(), 2u);
  EXPECT_EQ(h.pages()[0].text, "One");
  EXPECT_EQ(h.pages()[1].text, "Two");
  ASSERT_EQ(h.pages()[0].logged.size(), 1u);  // the first page is in the saved backlog

  // The story goes on past the save.
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(2));
  h.onGame([&] {
    EXPECT_EQ(record(), saved);  // the later page end saved nothing
    EXPECT_NE(backlog(), savedLog);
    EXPECT_TRUE(flags()->isFlag(1, 41));
    scenario()->removeEvidence(12);
    scenario()->addEvidence(20);
    scenario()->mStatementNo = 0;
  });

  ASSERT_TRUE(h.startStory(sAppSaveData::START_CONTINUE));
  ASSERT_TRUE(h.runUntil([&] { return !h.pages().empty(); }, 10) < 10u);
  h.onGame([&] {
    const uScriptPlayer* p = h.getPlayer();
    ASSERT_TRUE(p && p->isRunning());
    EXPECT_EQ(p->mScriptType, 0);
    EXPECT_EQ(p->mScriptIndex, 0u);
    EXPECT_EQ(p->mLabelNo, 0u);
    EXPECT_EQ(p->mPageNo, 1u);
    const sScenario* sc = scenario();
    EXPECT_EQ(sc->mScenarioNo, 0u);
    EXPECT_EQ(sc->mSceneNo, 0u);
    EXPECT_TRUE(flags()->isFlag(1, 40));
    EXPECT_FALSE(flags()->isFlag(1, 41));
    EXPECT_FALSE(flags()->isFlag(0, 39));
    EXPECT_TRUE(sc->hasEvidence(12));
    EXPECT_FALSE(sc->hasEvidence(20));
    EXPECT_EQ(sc->getEvidenceNum(), 1u);
    EXPECT_TRUE(sc->hasProfile(3));
    EXPECT_EQ(sc->getStatementCount(), 2);
    EXPECT_EQ(sc->mStatementNo, 1);
    EXPECT_TRUE(sc->isStatementEnable(0));
    EXPECT_EQ(backlog(), savedLog);
  });
  EXPECT_EQ(h.pages().back().text, "Two");
  // And the story goes on from there.
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(2));
  EXPECT_EQ(h.pages().back().text, "Three");
}

// A retry after a game over brings back the court record held when the
// scene-jump command started the scene, not the one held at the game over.
TEST_F(ScenarioStoryRoad, ARetryRestoresTheEvidenceHeldAtTheSceneStart) {
  ScriptFixture first("sce00");
  first.label("start").text("One").command(23).page().command(31, {0, 1});
  ScriptFixture second("sce01");
  second.label("start").text("Court").command(23).page();
  ASSERT_EQ(h.addScript(first), 0u);
  ASSERT_EQ(h.addScript(second), 1u);
  ASSERT_TRUE(h.start());
  ASSERT_TRUE(h.startStory(sAppSaveData::START_NEW_GAME));
  h.onGame([&] {
    scenario()->addEvidence(5);
    scenario()->addProfile(3);
  });
  ASSERT_TRUE(h.waitAtPageEnd(0));
  ASSERT_TRUE(h.advancePage());
  ASSERT_LT(h.runUntil([&] { return scenario()->mSceneNo == 1 && h.getPlayer()->mScriptIndex == 1; }, 60), 60u);
  ASSERT_TRUE(h.waitAtPageEnd(0));
  // The game over: the story has gone on holding other things.
  h.onGame([&] {
    scenario()->addEvidence(7);
    scenario()->removeEvidence(5);
    scenario()->removeProfile(3);
    scenario()->keepRetryData();
    h.getMain()->getArea()->restartScenarioKeep();
  });
  ASSERT_TRUE(h.runStory());
  h.onGame([&] {
    const sScenario* sc = scenario();
    EXPECT_EQ(sc->mScenarioNo, 0u);
    EXPECT_EQ(sc->mSceneNo, 1u);
    ASSERT_EQ(sc->getEvidenceNum(), 1u);
    EXPECT_EQ(sc->getEvidence(0), 5u);
    ASSERT_EQ(sc->getProfileNum(), 1u);
    EXPECT_EQ(sc->getProfile(0), 3u);
    const uScriptPlayer* p = h.getPlayer();
    ASSERT_TRUE(p && p->isRunning());
    EXPECT_EQ(p->mScriptIndex, 1u);
    EXPECT_EQ(p->mLabelNo, 0u);
  });
  ASSERT_TRUE(h.waitAtPageEnd(0));
  EXPECT_EQ(h.pages().back().text, "Court");
}

}  // namespace

namespace {

// The story's own page-clear panel takes the mouse and the keyboard as the
// window hands them over: a click anywhere on the screen and the Return,
// Space and keypad Enter keys each turn a waiting page; another key does not.
TEST(ScenarioStoryInput, AClickAnywhereOrAnAdvanceKeyTurnsThePage) {
  if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  struct Input {
    const char* name;
    f32 x, y;  // a click there, or
    u32 key;   // this key (0: none)
    bool turns;
  };
  const Input inputs[] = {
      {"click top left", 5, 5, 0, true}, {"click centre", 240, 160, 0, true}, {"Return", 0, 0, 40, true},
      {"Space", 0, 0, 44, true},         {"keypad Enter", 0, 0, 88, true},    {"A", 0, 0, 4, false},
  };
  ScenarioHarness h;
  ScriptFixture s("sce00");
  s.label("start");
  for (u32 i = 0; i <= std::size(inputs); ++i) s.text("Page " + std::to_string(i)).command(23).page();
  ASSERT_EQ(h.addScript(s), 0u);
  // The panel's trackers take their signs from its layouts.
  ASSERT_TRUE(h.addBundleFiles({"UI/0_system/03_panel/sys_panel00.gui", "UI/0_system/03_panel/sys_panel01.gui"}));
  ASSERT_TRUE(h.start());
  ASSERT_TRUE(h.startStory(sAppSaveData::START_NEW_GAME));
  u32 page = 0;
  for (const Input& in : inputs) {
    SCOPED_TRACE(in.name);
    ASSERT_TRUE(h.waitAtPageEnd(page));
    if (in.key) {
      h.key(in.key, true);
      h.frames(2);
      h.key(in.key, false);
      h.frames(2);
    } else {
      h.tap(h.viewPointOf(in.x, in.y));
    }
    const bool turned = h.runUntil([&] { return h.getPlayer()->mPageNo != page; }, 10) < 10;
    EXPECT_EQ(turned, in.turns);
    if (turned) ++page;
  }
}

}  // namespace

namespace {

// A choice of two waits for the player's pick and jumps to the picked
// entry's label: a click on the left or the right half of the screen, or the
// key 1 or 2; other input picks nothing and the choice keeps waiting.
TEST(ScenarioStoryInput, AChoiceWaitsForAClickOrANumberKeyAndJumpsToThePickedLabel) {
  if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  enum : u32 { START, FIRST, SECOND };
  struct Pick {
    const char* name;
    f32 x;     // a click at this share of the screen's width, or
    u32 key;   // this key
    s32 label;  // the label it leads to; -1 none
  };
  const Pick picks[] = {
      {"left half", 0.125f, 0, FIRST}, {"right half", 0.875f, 0, SECOND}, {"key 1", 0, 30, FIRST},
      {"key 2", 0, 31, SECOND},    {"key 3", 0, 32, -1},          {"Return", 0, 40, -1},
  };
  for (const Pick& pick : picks) {
    SCOPED_TRACE(pick.name);
    ScenarioHarness h;
    ScriptFixture s("sce00");
    s.label("start").text("Which?").command(221).command(222, {0, FIRST}).command(222, {1, SECOND}).command(223);
    s.text("Never");
    s.label("first").text("First").command(23).page();
    s.label("second").text("Second").command(23).page();
    ASSERT_EQ(h.addScript(s), 0u);
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.play(0));
    ASSERT_LT(h.runUntil([&] { return h.getPlayer()->mExtendRoutine == 223; }, 60), 60u);
    h.frames(3);
    if (pick.key) {
      h.key(pick.key, true);
      h.frames(2);
      h.key(pick.key, false);
    } else {
      // The game is landscape: its width is the screen's longer side.
      const f32 width = h.onGameValue([&] {
        s32 w = 0, hh = 0;
        h.getMain()->getScreenSize(&w, &hh);
        return f32(std::max(w, hh));
      });
      h.tap(h.viewPointOf(pick.x * width, 160));
    }
    const u32 label = START;
    const bool jumped = h.runUntil([&] { return h.getPlayer()->mLabelNo != label; }, 10) < 10;
    EXPECT_EQ(jumped, pick.label >= 0);
    if (!jumped) continue;
    h.onGame([&] {
      EXPECT_EQ(h.getPlayer()->mLabelNo, u32(pick.label));
      EXPECT_EQ(h.getMain()->getScenario()->mChoiceNo, pick.label == FIRST ? 0 : 1);
    });
    ASSERT_TRUE(h.waitAtPageEnd(0));
    EXPECT_EQ(h.pages().back().text, pick.label == FIRST ? "First" : "Second");
  }
}

}  // namespace

namespace {

// The master fade commands: a cover in black and the fade back to the
// picture, each over a fade time that the wait command waits out before the
// page types, and a display past 1 that changes nothing.
TEST(ScenarioStoryFade, TheMasterFadeCoversAndUncoversAndItsWaitHoldsTheText) {
  if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  ScenarioHarness h;
  ScriptFixture s("sce00");
  s.label("start").command(70, {1, 2, 0}).command(71).text("Dark").command(23).page();
  s.command(70, {0, 2, 0}).command(71).command(70, {1, 0, 2}).text("Light").command(23).page();
  ASSERT_EQ(h.addScript(s), 0u);
  ASSERT_TRUE(h.start());
  ASSERT_TRUE(h.play(0));
  auto level = [&] {
    return h.onGameValue([&] { return h.getMain()->getAppFade()->mpMasterFader[APP_DISP_M]->mValue.x; });
  };
  // The wait ends when the cover is made, not when it is lifted; covered,
  // the page end takes no auto-save: it only waits to be turned.
  const u32 covered = h.runUntil([&] { return h.getPlayer()->getDrawCharCount() > 0; }, 60);
  EXPECT_GE(covered, 14u);
  EXPECT_LT(covered, 60u);
  EXPECT_EQ(level(), 1.0f);
  ASSERT_LT(h.runUntil([&] { return h.getPlayer()->loadFlag() & uScriptPlayer::FLAG_OPERABLE; }, 300), 300u);
  ASSERT_TRUE(h.advancePage());
  // 30/60 s at 30 frames a second: 15 frames of fade before the text types.
  const u32 typed = h.runUntil([&] { return h.getPlayer()->getDrawCharCount() > 0; }, 60);
  EXPECT_GE(typed, 14u);
  EXPECT_LT(typed, 60u);
  EXPECT_EQ(level(), 0.0f);
  ASSERT_TRUE(h.waitAtPageEnd(1));
  EXPECT_EQ(h.pages().back().text, "Light");
  EXPECT_EQ(level(), 0.0f);  // the cover on display 2 was not made
}

}  // namespace
