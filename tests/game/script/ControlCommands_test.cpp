// The control commands on the script player's road, as the scene commands
// are tested: a label per case typed by player 1 over the game's script
// systems and the scenario, with the state before and after and the frames
// the text stood paused. Then the command tables as a whole: the ids with a
// handler and those with a wait routine against the game's two lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/framework/uScheduler.h"
#include "game/character/uScene.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/menu/uIOSWallpaperGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tools/builders/AppParamTables.h"
#include "tests/game/script/SceneLayoutFiles.h"
#include "tests/game/script/ScriptCommandFixture.h"
#include "tools/builders/ScriptFixture.h"
#include "tools/builders/SdlBuilder.h"

namespace {

class ControlCommandsTest;

struct Case {
  const char* what;
  s32 id;
  std::vector<s32> args;
  void (*before)(ControlCommandsTest&);
  s32 waitFrames;  // -1: longer than a wait that ends on its first run
  void (*after)(ControlCommandsTest&);
};

const std::vector<Case>& cases();
constexpr u32 kBaseline = 1;
// A wait that ends on its routine's first run holds the text two frames: the
// routine runs on the frame after the command, the text types on the next.
constexpr s32 kFirstRun = 2;
constexpr u32 kJumpLabel = 2;  // sets register 2 to 7, then the case's marker
constexpr u32 kFirstCase = 3;
constexpr u32 kRelicFrames = 6;

class ControlCommandsTest : public kxtest::ScriptCommandFixture {
 protected:
  Systems systems() const override { return {}; }
  void writeFiles() override {
    ASSERT_TRUE(ScriptFixture::writeScenarioTable(native, 0, {{"sce01", 1, 3}}));
    ASSERT_TRUE(ScriptFixture::writeNameTagTable(native, {0, 1, 2, 3, 4, 5}));
    // The relic demo's timeline, kRelicFrames long.
    kxtest::SdlBuilder relic;
    relic.setFrameCount(kRelicFrames);
    ASSERT_TRUE(kxtest::SceneLayoutFiles::writeFile(native + "/scene/demo/demo_relic/demo_relic.sdl", relic.build()));
    // The script in both languages: 728 is tried in each.
    ScriptFixture s("sce01");
    s.label("start").text("S");
    endCase(s.label("baseline").text("A"));
    endCase(s.label("jumped").command(20, {2, 7}));
    for (const Case& c : cases()) addCase(s, c.what, u32(c.id), c.args);
    // The commands that must not be used, after the cases.
    for (s32 id : {730, 731, 732}) s.label("invalid " + std::to_string(id)).text("A").command(u32(id)).text("B");
    ASSERT_TRUE(s.writeScript(native, "eng"));
    ASSERT_TRUE(s.writeScript(native, "jpn"));
  }
  void SetUp() override {
    ScriptCommandFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    save = new sAppSaveData;
  }
  void releaseOwn() override {
    delete save;
    save = nullptr;
  }

 public:  // the case table reaches the fixture
  using ScriptGameFixture::gui;

  // The frames a case's text took to its marker beyond those of the
  // baseline label, which has no command: a wait that ends on its first
  // run still shows.
  s32 extraFrames(u32 label, u32 limit = 300) {
    if (baseline < 0) baseline = framesToMarker(kBaseline, limit);
    const s32 frames = framesToMarker(label, limit);
    return frames < 0 ? -100 : frames - baseline;
  }
  s32 baseline = -1;
  u32 labelAfterCases(u32 n) const { return kFirstCase + u32(cases().size()) + n; }

  sAppSaveData* save = nullptr;
};

bool topicBit(const ControlCommandsTest& t, u32 n) { return t.scenario->mTopicReadBits[n / 32] & (1u << (n % 32)); }
void allTopicsRead(ControlCommandsTest& t) {
  for (u32& w : t.scenario->mTopicReadBits) w = 0xFFFFFFFFu;
}
void sevenNotGuilty(ControlCommandsTest& t) {
  t.player->mNotGuiltyNum = 7;
  t.player->mNotGuilty[7][0] = -1;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"consulted on", 354, {1}, nullptr, 0, [](ControlCommandsTest& t) { EXPECT_EQ(t.scenario->mIsConsulted, 1); }},
      {"consulted off", 354, {0}, [](ControlCommandsTest& t) { t.scenario->mIsConsulted = 1; }, 0,
       [](ControlCommandsTest& t) { EXPECT_EQ(t.scenario->mIsConsulted, 0); }},
      {"nothing 357", 357, {}, nullptr, 0, nullptr},
      {"nothing 702", 702, {}, nullptr, 0, nullptr},
      {"nothing 797", 797, {}, nullptr, 0, nullptr},
      // the name tag's row gives the talk sound
      {"name tag", 389, {4}, nullptr, 0,
       [](ControlCommandsTest& t) {
         EXPECT_EQ(t.player->mTalkTextSE, 4);
         EXPECT_EQ(t.player->mTalkNameTagID, 4);
         EXPECT_EQ(t.units->getMsgWndGUI()->mNameTagID, 4u);
       }},
      {"name tag past the table keeps silence", 389, {50}, nullptr, 0,
       [](ControlCommandsTest& t) {
         EXPECT_EQ(t.player->mTalkTextSE, 7);
         EXPECT_EQ(t.player->mTalkNameTagID, 50);
       }},
      {"topic unread", 490, {37}, allTopicsRead, 0,
       [](ControlCommandsTest& t) {
         EXPECT_FALSE(topicBit(t, 37));
         EXPECT_TRUE(topicBit(t, 36));
         EXPECT_TRUE(topicBit(t, 575));
       }},
      // A bit past the set is ignored; unchecked it would write past the words.
      {"topic past the set", 490, {576}, allTopicsRead, 0,
       [](ControlCommandsTest& t) {
         for (u32 w : t.scenario->mTopicReadBits) EXPECT_EQ(w, 0xFFFFFFFFu);
       }},
      {"move bit on", 512, {40, 1}, nullptr, 0, [](ControlCommandsTest& t) { EXPECT_EQ(t.scenario->mMoveBit[1], 1u << 8); }},
      {"move bit off", 512, {3, 0}, [](ControlCommandsTest& t) { t.scenario->mMoveBit[0] = 0xF; }, 0,
       [](ControlCommandsTest& t) { EXPECT_EQ(t.scenario->mMoveBit[0], 0x7u); }},
      {"move bit past the set", 512, {64, 1}, [](ControlCommandsTest& t) { t.scenario->mMoveBit[0] = t.scenario->mMoveBit[1] = 0; },
       0,
       [](ControlCommandsTest& t) {
         EXPECT_EQ(t.scenario->mMoveBit[0], 0u);
         EXPECT_EQ(t.scenario->mMoveBit[1], 0u);
       }},
      {"move bit negative", 512, {-1, 1}, nullptr, 0, [](ControlCommandsTest& t) { EXPECT_EQ(t.scenario->mMoveBit[1], 0u); }},
      {"scene byte", 524, {5}, nullptr, 0, [](ControlCommandsTest& t) { EXPECT_EQ(t.scene()->mSavedByte, 1); }},
      {"not guilty entry", 595, {1, -2, 3}, [](ControlCommandsTest& t) { t.player->mNotGuiltyNum = 0; }, 0,
       [](ControlCommandsTest& t) {
         ASSERT_EQ(t.player->mNotGuiltyNum, 1u);
         EXPECT_EQ(t.player->mNotGuilty[0][0], 1);
         EXPECT_EQ(t.player->mNotGuilty[0][1], -2);
         EXPECT_EQ(t.player->mNotGuilty[0][2], 3);
       }},
      {"the eighth entry", 595, {8, 8, 8}, sevenNotGuilty, 0,
       [](ControlCommandsTest& t) {
         EXPECT_EQ(t.player->mNotGuiltyNum, 8u);
         EXPECT_EQ(t.player->mNotGuilty[7][0], 8);
       }},
      {"a ninth entry is ignored", 595, {9, 9, 9}, nullptr, 0,
       [](ControlCommandsTest& t) {
         EXPECT_EQ(t.player->mNotGuiltyNum, 8u);
         EXPECT_EQ(t.player->mNotGuilty[7][0], 8);
       }},
      {"one frame", 644, {}, nullptr, kFirstRun, nullptr},
      {"one frame 645", 645, {}, nullptr, kFirstRun, nullptr},
      {"spare value", 703, {12}, [](ControlCommandsTest& t) { t.scenario->mSceFlag2 = 0x1F; }, 0,
       [](ControlCommandsTest& t) {
         EXPECT_EQ(t.player->mCommandWord, 12u);
         EXPECT_EQ(t.scenario->mSceFlag2, 0x0Fu);
       }},
      // The jumped label reaches its marker a frame sooner than a case's own.
      {"english jump", 728, {kJumpLabel}, nullptr, kFirstRun - 1,
       [](ControlCommandsTest& t) { EXPECT_EQ(t.scenario->mReg[2], 7u); }},
      {"jump 729", 729, {kJumpLabel}, [](ControlCommandsTest& t) { t.scenario->mReg[2] = 0; }, kFirstRun - 1,
       [](ControlCommandsTest& t) { EXPECT_EQ(t.scenario->mReg[2], 7u); }},
      {"jump 775", 775, {kJumpLabel}, [](ControlCommandsTest& t) { t.scenario->mReg[2] = 0; }, kFirstRun - 1,
       [](ControlCommandsTest& t) { EXPECT_EQ(t.scenario->mReg[2], 7u); }},
      {"play sce0", 776, {}, nullptr, 0, [](ControlCommandsTest& t) { EXPECT_TRUE(t.save->isPlaySce0()); }},
      {"bit 23 on", 795, {}, nullptr, 0,
       [](ControlCommandsTest& t) { EXPECT_TRUE(t.player->loadFlag() & uScriptPlayer::FLAG_SKIP_WAIT); }},
      {"bit 23 off", 796, {}, nullptr, 0,
       [](ControlCommandsTest& t) { EXPECT_FALSE(t.player->loadFlag() & uScriptPlayer::FLAG_SKIP_WAIT); }},
      {"excel row", 800, {33}, nullptr, 0, [](ControlCommandsTest& t) { EXPECT_EQ(t.player->mExcelRow, 33u); }},
      // a scene mode: the detective wallpaper of the player (5 for player 2)
      {"wallpaper in a scene mode", 676, {},
       [](ControlCommandsTest& t) {
         if (!t.units->isExistIOSWallpaperGUI()) t.units->createIOSWallpaperGUI();
         t.scenario->mSceMode = 1;
         t.scenario->mPlayer = 2;
       },
       0, [](ControlCommandsTest& t) { EXPECT_EQ(t.units->getIOSWallpaperGUI()->getWallpaper(), 5); }},
      {"wallpaper outside one, system flag 28", 676, {},
       [](ControlCommandsTest& t) {
         t.scenario->mSceMode = 0;
         t.flags->onFlag(0, 28);
       },
       0,
       [](ControlCommandsTest& t) {
         EXPECT_EQ(t.units->getIOSWallpaperGUI()->getWallpaper(), 2);
         t.flags->offFlag(0, 28);
       }},
      {"panel extra part", 677, {1}, nullptr, 0,
       [](ControlCommandsTest& t) {
         const uSubPanelButtonGUI* b = t.units->getSubPanelCtrlGUI()->getButtonGUI();
         ASSERT_NE(b, nullptr);
         EXPECT_TRUE(b->mIsExtraPart);
       }},
      {"parts flag", 678, {0, 2}, [](ControlCommandsTest& t) { t.flags->onFlag(0, 94); }, 0,
       [](ControlCommandsTest& t) {
         EXPECT_FALSE(t.flags->isFlag(0, 94));
         EXPECT_TRUE(t.flags->isFlag(0, 96));
       }},
      {"frame kept", 701, {0}, nullptr, kFirstRun, [](ControlCommandsTest& t) { EXPECT_EQ(t.scenario->mFrameKeep, 1); }},
      {"frame not kept", 701, {1}, nullptr, kFirstRun, [](ControlCommandsTest& t) { EXPECT_EQ(t.scenario->mFrameKeep, 0); }},
      {"screen frame without a frame", 700, {1, 1}, nullptr, 0, nullptr},
      // The relic demo plays its timeline to its frame count and stays held.
      {"relic demo", 660, {}, [](ControlCommandsTest& t) { t.scenario->mSceFlag2 = 0; }, -1,
       [](ControlCommandsTest& t) {
         EXPECT_EQ(t.scenario->mSceFlag2 & 0x4u, 0x4u);
         const auto* relic = kxCast<uScheduler>(t.player->mRelicDemo.get());
         ASSERT_NE(relic, nullptr);
         EXPECT_EQ(relic->getFrameNum(), kRelicFrames);
         EXPECT_GE(relic->getFrame(), kRelicFrames);
         EXPECT_EQ(relic->getMoveLine(), u32(sAppUnit::LINE_SCHEDULER));
       }},
      {"relic demo released", 661, {}, nullptr, 0,
       [](ControlCommandsTest& t) {
         EXPECT_EQ(t.scenario->mSceFlag2 & 0x4u, 0u);
         EXPECT_EQ(t.player->mRelicDemo.get(), nullptr);
       }},
  };
  return table;
}

TEST_F(ControlCommandsTest, EachCommand) {
  if (!render) GTEST_SKIP() << "no GL";
  for (u32 n = 0; n < cases().size(); ++n) {
    const Case& c = cases()[n];
    SCOPED_TRACE(c.what);
    if (c.before) c.before(*this);
    if (HasFatalFailure()) return;
    const s32 wait = extraFrames(kFirstCase + n);
    if (c.waitFrames < 0)
      EXPECT_GT(wait, kFirstRun);
    else
      EXPECT_EQ(wait, c.waitFrames);
    if (c.after) c.after(*this);
  }
}

// 728 jumps only in English; in Japanese the text goes on.
TEST_F(ControlCommandsTest, TheEnglishJumpContinuesInJapanese) {
  if (!render) GTEST_SKIP() << "no GL";
  gui->setLanguageIdForProperty(0, 0);
  scenario->mReg[2] = 0;
  u32 n = 0;
  while (cases()[n].id != 728) ++n;
  EXPECT_EQ(extraFrames(kFirstCase + n), 0);
  EXPECT_EQ(scenario->mReg[2], 0u);
}

TEST_F(ControlCommandsTest, TheCommandsThatMustNotBeUsedEndInTheFatalReport) {
  if (!render) GTEST_SKIP() << "no GL";
  for (u32 n = 0; n < 3; ++n) {
    SCOPED_TRACE(730 + n);
    EXPECT_EXIT(
        {
          // The report as the application shows it: on standard error.
          setDebugReportHandler(&gKxDebugChannel, [](const char* text, void*) { std::fputs(text, stderr); }, nullptr);
          player->setScript(0, 0, labelAfterCases(n), false);
          steps(10);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), "現在この命令は無効です。");
  }
}

// ---- the command tables ----

// "1, 3-33, 35" as ids.
std::set<s32> parseIds(const std::string& text) {
  std::set<s32> ids;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    const size_t dash = item.find('-');
    const s32 from = std::atoi(item.c_str());
    const s32 to = dash == std::string::npos ? from : std::atoi(item.c_str() + dash + 1);
    for (s32 id = from; id <= to; ++id) ids.insert(id);
  }
  return ids;
}

const std::set<s32>& handlerIds() {
  static const std::set<s32> ids = parseIds(
      "1, 3-33, 35-54, 56-58, 60-63, 65-67, 70-98, 100-111, 114-131, 138-154, 156-198, 201-263, 265-268, 270-397, 402, "
      "406-407, 414, 423, 437, 440-444, 449-455, 460-476, 481-482, 484-485, 487, 490-497, 511-512, 515-541, 543, 545-550, "
      "552-568, 570-576, 578-592, 595-624, 630-646, 660-665, 675-678, 700-703, 728-736, 775-776, 795-797, 800");
  return ids;
}
const std::set<s32>& routineIds() {
  static const std::set<s32> ids = parseIds(
      "3-4, 21-22, 26, 30-33, 39-41, 50, 52, 54, 56-58, 60-63, 66-67, 71, 73, 75, 77-79, 81, 84-85, 88-98, 107-108, "
      "110-111, 119-120, 123, 126-127, 138-140, 142-144, 149, 152, 158-159, 162, 171, 173-175, 178, 180, 184, 186, "
      "188-189, 191-192, 194-195, 198, 202, 204-205, 208-209, 211, 216-220, 223-227, 230-234, 238-239, 243, 247-249, "
      "253-255, 257, 260, 265, 272, 274, 277, 282, 284-285, 288, 290, 293-294, 305, 307, 314, 316, 320, 324-325, 327, "
      "340, 344, 365-366, 368, 371, 381, 384, 387, 393-397, 402, 407, 423, 437, 441, 463, 468-469, 475-476, 481, "
      "493-497, 511, 515-517, 520, 523, 525, 527-529, 532-534, 537, 539-540, 543, 545-550, 557, 560-563, 567-568, "
      "570-571, 573-575, 579-580, 584, 586-589, 592, 599, 601-602, 610, 616-617, 622, 624, 633, 644-646, 660, 662-664, "
      "700-702, 728-733, 735-736, 775, 797");
  return ids;
}
// The ids of the staging, control and chapter-end commands.
const std::set<s32>& stageAndControlIds() {
  static const std::set<s32> ids = parseIds(
      "319-320, 329, 354, 357-364, 389, 395-397, 490, 494-497, 512, 515, 523-527, 540, 552-555, 576, 584-586, "
      "588-591, 595-599, 644-645, 660-663, 675-678, 700-703, 728-736, 775-776, 795-797, 800");
  return ids;
}

// The lists hold 575 and 232 ids, every waiting id has a handler, and the
// player's own test of a saved wait agrees with the list.
TEST(CommandTables, TheListsThemselves) {
  EXPECT_EQ(handlerIds().size(), 575u);
  EXPECT_EQ(routineIds().size(), 232u);
  for (s32 id : routineIds()) EXPECT_TRUE(handlerIds().count(id)) << id;
  for (s32 id = 0; id < s32(uScriptPlayer::COMMAND_ID_NUM); ++id)
    EXPECT_EQ(uScriptPlayer::hasWaitRoutine(u32(id)), routineIds().count(id) == 1) << id;
}

// Every command family is installed: the ids with a handler and with a wait
// routine are exactly the two lists.
TEST(CommandTables, TheInstalledHandlersAndRoutinesAreThoseOfTheLists) {
  uScriptPlayer::installCommands();
  for (s32 id = 0; id < s32(uScriptPlayer::COMMAND_ID_NUM); ++id) {
    const bool handler = uScriptPlayer::getHandler(id) != nullptr, routine = uScriptPlayer::getRoutine(id) != nullptr;
    EXPECT_EQ(handler, handlerIds().count(id) == 1) << "handler " << id;
    EXPECT_EQ(routine, routineIds().count(id) == 1) << "routine " << id;
  }
  for (s32 id : stageAndControlIds()) {
    EXPECT_TRUE(uScriptPlayer::getHandler(id)) << id;
    EXPECT_TRUE(!routineIds().count(id) || uScriptPlayer::getRoutine(id)) << id;
  }
}

}  // namespace
