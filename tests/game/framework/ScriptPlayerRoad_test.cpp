// The script player over files the script fixture writes: its layout's text
// object, the script table and the message file, loaded through the
// resource manager; the reload rule, the refused layouts and names, and a
// label typed out frame by frame through the unit system with its command
// tags dispatched, a wait routine holding the text and the jump requests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeThread.h"
#include "engine/core/NativeTime.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/sound/cAudioSink.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/framework/ScriptGameFixture.h"
#include "tools/builders/ScriptFixture.h"
#include "tests/support/KxSoundCalls.h"

namespace {

// Replaces script command handlers with small ones that record or steer, then types labels frame
// by frame and checks the player's state. Handlers and routines are registered by command id on
// the class, not on one player, so what they see is kept in these file-level vectors, which SetUp
// empties and TearDown's unregistering protects from later tests. A handler does little itself: it
// starts a routine or raises a request flag, and the player acts on that during its own update.
// The two vectors grow together, one entry per recorded command.
std::vector<s32> gHandled;
std::vector<u32> gTypedAtCommand;

void recordHandler(uScriptPlayer* player, const cScriptCommand* record) {
  gHandled.push_back(record->id);
  gTypedAtCommand.push_back(player->getDrawCharCount());
}
// The 0 is not the routine's id. The player takes the routine registered under the running
// command's id, so mExtendRoutine reads 3 afterwards.
void waitHandler(uScriptPlayer* player, const cScriptCommand*) { player->setExtendRoutine(0); }
// Ends after as many runs as its first argument says.
void waitRoutine(uScriptPlayer* player) {
  // The count goes up before the comparison. With the argument 2, the first run makes it 1 and the
  // text stays held; the second makes it 2 and ends the routine.
  if (++player->mRoutineNo >= player->mParam.arg[0]) player->endExtendRoutine();
}
// Leaves the label running and only files a request. The flag is combined with those already set,
// so other pending requests are kept.
void jumpHandler(uScriptPlayer* player, const cScriptCommand* record) {
  player->mReqLabelNo = record->arg[0];
  player->storeFlag(player->loadFlag() | uScriptPlayer::FLAG_REQ_LABEL);
}
// Files a request like the jump, but also starts a routine, which holds the calling player's text
// while the other player runs the label. The routine registered for this id never ends itself.
void subLabelHandler(uScriptPlayer* player, const cScriptCommand* record) {
  player->mReqLabelNo = record->arg[0];
  player->storeFlag(player->loadFlag() | uScriptPlayer::FLAG_REQ_SUB_LABEL);
  player->setExtendRoutine(0);
}
void endHandler(uScriptPlayer* player, const cScriptCommand*) {
  player->storeFlag(player->loadFlag() | uScriptPlayer::FLAG_REQ_STOP);
}

// Test command ids: 2 records, 3 waits, 6 jumps, 8 runs a label on player 0, 1 ends.
class ScriptPlayerRoadTest : public kxtest::ScriptGameFixture {
 protected:
  // Label numbers follow the order of the label calls, from 0 for "start" to 5 for "talk", and the
  // tests and the jump arguments use those numbers. A label inserted in between would shift them:
  // the argument 4 of "call" means "sub" only by position. The third table row has no script file,
  // as its name is there to be refused.
  void writeFiles() override {
    ASSERT_TRUE(ScriptFixture::writeScriptTable(native, 0, {"sce01", "sce02", "a_script_name_of_24_char"}));
    ASSERT_TRUE(ScriptFixture::writeNameTagTable(native, {0, 3}));
    ScriptFixture s("sce01");
    s.label("start").text("Hi").command(2, {5}).text("yo").page().readFlag(9).text("Ok");
    s.label("wait").text("A").command(3, {2}).text("B");
    s.label("jump").text("J").command(6, {0});
    s.label("call").text("C").command(8, {4}).text("D");
    s.label("sub").text("S").command(1);
    s.label("talk").text("Hello there").command(7).text("now");
    ASSERT_TRUE(s.writeScript(native, "eng"));
    ScriptFixture other("sce02");
    other.text("Other");
    ASSERT_TRUE(other.writeScript(native, "eng"));
  }
  void SetUp() override {
    ScriptGameFixture::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before the systems are used.
    if (!render || HasFatalFailure()) return;
    gHandled.clear();
    gTypedAtCommand.clear();
    uScriptPlayer::setHandler(1, endHandler);
    uScriptPlayer::setHandler(2, recordHandler);
    uScriptPlayer::setHandler(3, waitHandler);
    uScriptPlayer::setRoutine(3, waitRoutine);
    uScriptPlayer::setHandler(6, jumpHandler);
    uScriptPlayer::setHandler(8, subLabelHandler);
    // Deliberately empty: it keeps the caller held without doing anything.
    uScriptPlayer::setRoutine(8, [](uScriptPlayer*) {});
    player[0] = scenario->getScriptPlayer(0);
    player[1] = scenario->getScriptPlayer(1);
    ASSERT_TRUE(player[0] && player[1]);
    frame();  // setup
    window = units->getMsgWndGUI();
    ASSERT_TRUE(window);
    window->open(true);
  }
  // Handlers outlive the fixture, so the borrowed ids are cleared and the game's own put back
  // before the next test runs.
  void TearDown() override {
    for (s32 id : {1, 2, 3, 6, 8}) {
      uScriptPlayer::setHandler(id, nullptr);
      uScriptPlayer::setRoutine(id, nullptr);
    }
    uScriptPlayer::installCommands();  // the real handlers of the ids the tests borrowed
    ScriptGameFixture::TearDown();
  }

  // Indexed by player number: 1 runs the script in most tests, 0 takes the label called from it.
  cUnitRef<uScriptPlayer> player[2];
  cUnitRef<uMsgWndGUI> window;
};

TEST_F(ScriptPlayerRoadTest, SetupFindsTheTextObjectAndTheReloadRuleKeepsALoadedScript) {
  if (!render) GTEST_SKIP();
  uScriptPlayer& p = *player[1];
  ASSERT_NE(p.getScriptObj(), nullptr);
  ASSERT_TRUE(p.setScript(0, 0, 0, false));
  EXPECT_TRUE(p.isRunning());
  EXPECT_STREQ(p.getLoadedScriptName(), "sce01");
  rGUIMessage* loaded = p.getMessageResource();
  ASSERT_NE(loaded, nullptr);
  // Both values differ from their starting ones, so the checks below can tell a reset from a value
  // never touched.
  p.mPageNo = 3;
  p.mTextColor = 0xFF0000FFu;
  ASSERT_TRUE(p.setScript(0, 0, 1, false));
  // The same pointer shows that changing the label did not load the message file again.
  EXPECT_EQ(p.getMessageResource(), loaded);
  EXPECT_EQ(p.mPageNo, 0u);
  EXPECT_EQ(p.mLabelNo, 1u);
  EXPECT_EQ(p.mTextColor, 0xFFFFFFFFu);
  // Another script is loaded in its place.
  ASSERT_TRUE(p.setScript(0, 1, 0, false));
  EXPECT_STREQ(p.getLoadedScriptName(), "sce02");
  p.stop();
  EXPECT_FALSE(p.isRunning());
  EXPECT_EQ(p.getMessageResource(), nullptr);
  EXPECT_STREQ(p.getLoadedScriptName(), "");
}

TEST_F(ScriptPlayerRoadTest, InsightTextShowsTheLabelInThreeLayersAndColoursTheScript) {
  if (!render) GTEST_SKIP();
  uScriptPlayer& p = *player[1];
  for (cGUIObjText* o : p.mpInsightObj) {
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->isVisible());
  }
  ASSERT_TRUE(p.setScript(0, 0, 0, false));
  p.showInsightText(1);
  // Listed in the order of mpInsightObj, so each colour is tied to its layer's index.
  const KxColor layers[3] = {{0x35, 0x35, 0x35, 0xFF}, {0xA6, 0xA6, 0xA6, 0xFF}, {0x00, 0xD7, 0xB5, 0xFF}};
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_TRUE(p.mpInsightObj[i]->isVisible());
    EXPECT_EQ(p.mpInsightObj[i]->getColor(), layers[i]);
  }
  EXPECT_EQ(p.getScriptObj()->getColor(), KxColor(0xEE, 0x00, 0x00, 0xFF));
  p.hideInsightText();
  for (cGUIObjText* o : p.mpInsightObj) EXPECT_FALSE(o->isVisible());
  EXPECT_EQ(p.getScriptObj()->getColor(), KxColor(255, 255, 255, 255));
}

TEST_F(ScriptPlayerRoadTest, ARestoredRecordShowsTheSameLabelAtTheSameTextPosition) {
  if (!render) GTEST_SKIP();
  uScriptPlayer& p = *player[1];
  ASSERT_TRUE(p.setScript(0, 0, 5, false));
  frames(4);
  const u64 position = p.getScriptObj()->getTypingPosition();
  const u32 typed = p.mDrawCharNum;
  ASSERT_GT(typed, 0u);
  u8 record[uScriptPlayer::STATE_SIZE];
  p.saveState(record);
  p.stop();
  ASSERT_TRUE(p.restoreState(record));
  EXPECT_TRUE(p.isRunning());
  EXPECT_EQ(p.mLabelNo, 5u);
  EXPECT_EQ(p.mDrawCharNum, typed);
  EXPECT_EQ(p.getScriptObj()->getTypingPosition(), position);
  // A record whose script row is gone is refused before anything changes.
  record[12] = 7;
  // The successful restore left the player running. Only from a stopped state does the last check
  // show that the refused record, whose row 7 lies beyond rows 0 to 2, started nothing.
  p.stop();
  EXPECT_FALSE(p.restoreState(record));
  EXPECT_FALSE(p.isRunning());
}

TEST_F(ScriptPlayerRoadTest, NamesTheLoadedNameCannotHoldAndMissingScriptsAreRefused) {
  if (!render) GTEST_SKIP();
  uScriptPlayer& p = *player[1];
  EXPECT_FALSE(p.setScript(0, 2, 0, false));  // 24 characters
  EXPECT_FALSE(p.isRunning());
  EXPECT_FALSE(p.setScript(0, 7, 0, false));  // no such row
  EXPECT_FALSE(p.setScript(99, 0, 0, false));
  // The table still lists the script, so this refusal comes from the missing file. The script has
  // not been loaded earlier in this test.
  std::remove((native + "/" + ScriptFixture::scriptFile("sce02", "eng")).c_str());
  EXPECT_FALSE(p.setScript(0, 1, 0, true));
  EXPECT_FALSE(p.isRunning());
}

TEST_F(ScriptPlayerRoadTest, ALayoutWhoseObject4IsNotAScriptObjectLeavesThePlayerStopped) {
  if (!render) GTEST_SKIP();
  ASSERT_TRUE(ScriptFixture::writePlayerLayout(native, "eng", ScriptFixture::playerLayout(false, 1.0f, "cGUIObjText")));
  // The changed layout is only picked up by newly created units, so the old ones go first. The
  // player reference must then be fetched again, and a frame run for its setup.
  scenario->deleteUnits();
  frame();
  scenario->createUnits();
  player[1] = scenario->getScriptPlayer(1);
  frame();
  EXPECT_EQ(player[1]->getScriptObj(), nullptr);
  EXPECT_FALSE(player[1]->setScript(0, 0, 0, false));
  EXPECT_FALSE(player[1]->isRunning());
}

TEST_F(ScriptPlayerRoadTest, TypingReachesTheCommandsAndTheReadFlagNumbersThePage) {
  if (!render) GTEST_SKIP();
  uScriptPlayer& p = *player[1];
  ASSERT_TRUE(p.setScript(0, 0, 0, false));
  // More frames than needed do no harm, because the text stops at the page break until the next
  // page is requested.
  frames(12);
  // "Hi" was typed when the command ran.
  ASSERT_EQ(gHandled, std::vector<s32>{2}) << "typed " << p.mDrawCharNum << ", state " << p.getScriptObj()->getTypingState();
  EXPECT_EQ(gTypedAtCommand[0], 2u);
  EXPECT_EQ(p.mParam.arg[0], 5u);
  EXPECT_EQ(p.getScriptObj()->getTypingState(), cGUIObjText::STATE_PAGE);
  // "Hi" and "yo" make four; the command between them is not counted as a character.
  EXPECT_EQ(p.mDrawCharNum, 4u);
  p.getScriptObj()->request(cGUIObjText::REQUEST_NEXT_PAGE);
  frames(6);
  EXPECT_EQ(p.mReadFlgPageNo, 9u);
}

TEST_F(ScriptPlayerRoadTest, AWaitRoutineHoldsTheTextUntilItEnds) {
  if (!render) GTEST_SKIP();
  uScriptPlayer& p = *player[1];
  ASSERT_TRUE(p.setScript(0, 0, 1, false));
  // The routine first runs in the frame whose typing reached the command.
  for (u32 i = 0; i < 10 && p.mExtendRoutine != 3; ++i) frame();
  ASSERT_EQ(p.mExtendRoutine, 3u);
  EXPECT_EQ(p.mRoutineNo, 1u);
  EXPECT_EQ(p.getScriptObj()->getTypingState(), cGUIObjText::STATE_STAY);
  EXPECT_EQ(p.getDrawCharCount(), 1u);  // "A"
  frame();  // the second run ends it; the text goes on with its next update
  EXPECT_EQ(p.mExtendRoutine, 0u);
  // Ending the routine does not type in the same frame, so "B" is still to come.
  EXPECT_EQ(p.getDrawCharCount(), 1u);
  frames(3);
  EXPECT_EQ(p.getDrawCharCount(), 2u);
}

TEST_F(ScriptPlayerRoadTest, AJumpReplacesTheLabelAfterTheFrame) {
  if (!render) GTEST_SKIP();
  uScriptPlayer& p = *player[1];
  ASSERT_TRUE(p.setScript(0, 0, 2, false));
  // Stops at the first frame that shows another label; the limit keeps a jump that never happens
  // from looping forever.
  for (u32 i = 0; i < 10 && p.mLabelNo == 2; ++i) frame();
  EXPECT_EQ(p.mLabelNo, 0u);
  EXPECT_TRUE(p.isRunning());
  // The request is cleared once it has been served.
  EXPECT_FALSE(p.loadFlag() & uScriptPlayer::FLAG_REQ_LABEL);
}

TEST_F(ScriptPlayerRoadTest, ALabelOnPlayer0SuspendsPlayer1WhichThenGoesOn) {
  if (!render) GTEST_SKIP();
  // This local name hides the fixture's member of the same name; frame() still uses the member.
  uScriptPlayer& main = *player[1];
  uScriptPlayer& sub = *player[0];
  ASSERT_TRUE(main.setScript(0, 0, 3, false));
  for (u32 i = 0; i < 10 && !sub.isRunning(); ++i) frame();
  ASSERT_TRUE(sub.isRunning());
  EXPECT_EQ(sub.mLabelNo, 4u);
  EXPECT_EQ(nScriptScenario::getActivePlayerNo(), 0);
  // Taken while player 0 runs, to show that player 1 types nothing until "sub" has stopped.
  const u32 typed = main.mDrawCharNum;
  for (u32 i = 0; i < 10 && sub.isRunning(); ++i) frame();
  EXPECT_FALSE(sub.isRunning());
  EXPECT_EQ(main.mDrawCharNum, typed);
  frames(4);
  EXPECT_GT(main.mDrawCharNum, typed);
}

// The whole road: typing at the layout's speed, one talk sound for each
// frame that types a character other than a space, and the colour command
// handed the record the text carries.
TEST_F(ScriptPlayerRoadTest, CharactersAppearAtTheTypingSpeedWithOneTalkSoundAFrame) {
  if (!render) GTEST_SKIP();
  uScriptPlayer& p = *player[1];
  p.mTalkTextSE = 2;
  s32 colour = 0;
  uScriptPlayer::setHandler(7, [](uScriptPlayer* player, const cScriptCommand* record) {
    // The colour depends on the command's id, not its arguments; the script's command 7 carries
    // none.
    player->mTextColor = uScriptPlayer::getTextColor(record->id);
  });
  ASSERT_TRUE(p.setScript(0, 0, 5, false));
  std::vector<u32> typed;
  u32 soundFrames = 0, sounds = 0;
  for (u32 i = 0; i < 20; ++i) {
    // Emptied before each frame, so the count below covers that frame alone.
    kxtest::soundCalls(sound).clear();
    frame();
    typed.push_back(p.mDrawCharNum);
    u32 n = 0;
    for (const kxtest::SoundCall& c : kxtest::soundCalls(sound).calls()) n += std::strcmp(c.op, "playSe") == 0;
    EXPECT_LE(n, 1u) << "frame " << i;
    sounds += n;
    soundFrames += typed.size() > 1 && typed.back() > typed[typed.size() - 2];
    if (p.mTextColor != 0xFFFFFFFFu && !colour) colour = s32(i);
  }
  uScriptPlayer::installCommands();
  for (size_t i = 1; i < typed.size(); ++i) EXPECT_GE(typed[i], typed[i - 1]);
  // The space counts as typed although it makes no sound: 11 characters and 3 make 14.
  EXPECT_EQ(typed.back(), 14u);  // "Hello there" and "now"
  EXPECT_GT(sounds, 0u);
  // The first frame has no earlier count to compare with and is never in soundFrames, so one extra
  // sound is allowed for it. Frames that type only a space can make the sounds fewer.
  EXPECT_LE(sounds, soundFrames + 1);
  EXPECT_EQ(p.mTextColor, 0xFFFAD718u);
  EXPECT_GT(colour, 0);
}

// The text follows the window's base position each frame, 16 higher in the
// display layout that raises the window; the insight layers take its height.
TEST_F(ScriptPlayerRoadTest, TheTextStandsAtTheWindowsHeight) {
  if (!render) GTEST_SKIP();
  sAppCamera camera;
  uScriptPlayer& p = *player[1];
  ASSERT_TRUE(p.setScript(0, 0, 0, false));
  struct Case {
    f32 baseY;
    s32 layout;
    f32 textY;
  };
  // Smaller y is higher, so layout 4 subtracts 16: -20.5 becomes -36.5. Layout 3 leaves the base
  // as it is. These values are exact in floating point, which allows a plain equality check.
  for (const Case& c : {Case{0.0f, 3, 0.0f}, Case{-64.0f, 3, -64.0f}, Case{-20.5f, 4, -36.5f}, Case{0.0f, 4, -16.0f}}) {
    camera.mLayoutClass = c.layout;
    window->mBasePos.y = c.baseY;
    // The text moves only when the player updates, so each case needs its own frame.
    frame();
    EXPECT_EQ(p.getScriptObj()->getPositionY(), c.textY) << c.baseY << " layout " << c.layout;
  }
  p.showInsightText(1);
  // Uses what the last case left behind, base 0 in layout 4. No frame runs in between, so the
  // layers must get their height from showInsightText itself.
  for (cGUIObjText* o : p.mpInsightObj) EXPECT_EQ(o->getPositionY(), -16.0f);
}

}  // namespace
