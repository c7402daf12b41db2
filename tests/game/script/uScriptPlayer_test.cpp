// The script player on the unit system's frame road: which player works,
// dispatch through the text object, wait routines and their late frames,
// skip, talk sounds and the lip-sync test, the shared services and the
// player state record with its checks.
#include "game/script/uScriptPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/gui/nGUITextDrawContext.h"
#include "engine/gui/sGUI.h"
#include "engine/sound/cAudioSink.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgInput.h"
#include "game/script/uMsgWndGUI.h"
#include "tests/engine/framework/MainSystemFixture.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/ScriptFixture.h"
#include "tests/support/KxSoundWithoutThreads.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/game/framework/GameSoundFiles.h"
#include "engine/sound/NativeSystemApple.h"

namespace {

std::vector<s32> gHandled;
s32 gRoutineRuns = 0;

void recordHandler(uScriptPlayer*, const cScriptCommand* record) { gHandled.push_back(record->id); }
// Command 3's stand-in: waits with two late frames, ends on its second run.
void waitHandler(uScriptPlayer* player, const cScriptCommand*) { player->setExtendRoutine(2); }
void waitRoutine(uScriptPlayer* player) {
  ++gRoutineRuns;
  if (++player->mRoutineNo == 2) player->endExtendRoutine();
}

cScriptCommand command(s32 id, std::initializer_list<u32> args = {}) {
  cScriptCommand c = {};
  c.id = id;
  u32 i = 0;
  for (u32 a : args) c.arg[i++] = a;
  return c;
}

class ScriptPlayerTest : public MainSystemTest {
 protected:
  void SetUp() override {
    MainSystemTest::SetUp();
    units = new sAppUnit;
    flags = new sAppFlag;
    cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
    sound = kxtest::newSoundWithoutThreads();
    gui = new sGUI;
    gui->setLanguageIdForProperty(1, 0);  // English text
    nScriptScenario::setSceFlag(0);
    nScriptScenario::setState(1);
    nScriptScenario::setSkipMode(0);
    units->createMsgWndGUI();
    input = units->createMsgInput();
    // The tests give the player its input mask; the input's own reading of
    // the pad and touch is left out.
    input->setMove(false);
    player[0] = units->createScriptPlayer(0);
    player[1] = units->createScriptPlayer(1);
    gameFrame();  // setup: no layout here, so the tests give each player its text object
    for (u32 n = 0; n < 2; ++n) {
      text[n].setOwner(player[n]);
      player[n]->setScriptObj(&text[n]);
    }
    window = units->getMsgWndGUI();
    ASSERT_TRUE(window);
    window->open(true);
    gHandled.clear();
    gRoutineRuns = 0;
    uScriptPlayer::setHandler(2, recordHandler);
    uScriptPlayer::setHandler(3, waitHandler);
    uScriptPlayer::setRoutine(3, waitRoutine);
  }
  void TearDown() override {
    uScriptPlayer::setHandler(2, nullptr);
    uScriptPlayer::setHandler(3, nullptr);
    uScriptPlayer::setRoutine(3, nullptr);
    uScriptPlayer::installCommands();  // the real command 3 back
    for (u32 n = 0; n < 2; ++n)
      if (player[n]) player[n]->setScriptObj(nullptr);
    delete units;
    delete sound;
    delete flags;
    delete gui;
    nScriptScenario::setSceFlag(0);
    MainSystemTest::TearDown();
  }
  void gameFrame() {
    frame();
    units->update();
    units->updateSecond();
    units->updateThird();
  }
  // A player that shows a label: running, with a typing page.
  void run(u32 n) {
    player[n]->storeFlag(player[n]->loadFlag() | uScriptPlayer::FLAG_RUN);
    text[n].setTypingState(cGUIObjText::STATE_TYPING);
  }

 public:  // the case tables reach the fixture
  sAppUnit* units = nullptr;
  sAppFlag* flags = nullptr;
  sAppSound* sound = nullptr;
  sGUI* gui = nullptr;
  cUnitRef<uScriptPlayer> player[2];
  cUnitRef<uMsgInput> input;
  cUnitRef<uMsgWndGUI> window;
  cGUIObjScript text[2];
};

TEST_F(ScriptPlayerTest, TheActivePlayerIsTheFirstRunningOne) {
  EXPECT_EQ(nScriptScenario::getActivePlayerNo(), -1);
  run(1);
  EXPECT_EQ(nScriptScenario::getActivePlayerNo(), 1);
  run(0);
  EXPECT_EQ(nScriptScenario::getActivePlayerNo(), 0);
  // Player 1 does no work while player 0 runs: its wait routine waits.
  cScriptCommand wait = command(3);
  text[1].onUserElement(&wait);
  player[1]->mExtendRoutineLateFrame = 0;
  gameFrame();
  EXPECT_EQ(gRoutineRuns, 0);
  player[0]->storeFlag(player[0]->loadFlag() | uScriptPlayer::FLAG_REQ_STOP);
  gameFrame();
  EXPECT_FALSE(player[0]->isRunning());
  EXPECT_EQ(gRoutineRuns, 0);
  // The next frame player 1 goes on where it paused.
  gameFrame();
  EXPECT_EQ(gRoutineRuns, 1);
}

TEST_F(ScriptPlayerTest, TheJumpPassClearsItsRequestsButKeepsTheScreenChangeBits) {
  run(1);
  player[1]->storeFlag(player[1]->loadFlag() | 0xFFE0u);
  player[1]->storeFlag(player[1]->loadFlag() & ~u32(uScriptPlayer::FLAG_REQ_STOP | uScriptPlayer::FLAG_ANALYZE_PAUSE));
  gameFrame();
  const u32 flag = player[1]->loadFlag();
  EXPECT_EQ(flag & uScriptPlayer::REQUEST_CLEAR_MASK, 0u);
  EXPECT_EQ(flag & 0x3800u, 0x3800u);
}

TEST_F(ScriptPlayerTest, ASceneJumpMovesTheScenarioAndReloadsItsArchivesOnlyForAnotherScenario) {
  // Script tables of scenarios 1 and 3 with five rows each.
  KxTestFileRoot root;
  nativeSetResourceRoot(root.path().c_str());
  for (u32 type : {1u, 3u}) ASSERT_TRUE(ScriptFixture::writeScriptTable(root.path() + "/nativeIOS", type, {"a", "b", "c", "d", "e"}));
  sAppResource resource;
  sScenario scenario;
  scenario.createUnits();
  gameFrame();
  uScriptPlayer* main = scenario.getScriptPlayer(1);
  ASSERT_NE(main, nullptr);
  scenario.mState = 1;
  scenario.mScenarioNo = 1;
  resource.addArchive(2, "archive\\marker_jpn", false);
  struct Case {
    u32 scenarioNo, sceneNo;
    bool reloads;
  };
  for (const Case& c : {Case{1, 4, false}, Case{3, 2, true}}) {
    const u32 before = resource.getArchiveCount(2);
    scenario.mSceFlag = 0x4;
    main->storeFlag(uScriptPlayer::FLAG_RUN | uScriptPlayer::FLAG_REQ_SCENE);
    main->mJumpScenarioNo = c.scenarioNo;
    main->mJumpSceneNo = c.sceneNo;
    gameFrame();
    EXPECT_EQ(scenario.mScenarioNo, c.scenarioNo);
    EXPECT_EQ(scenario.mSceneNo, c.sceneNo);
    EXPECT_EQ(scenario.mSceFlag & 0x4, 0u);
    EXPECT_FALSE(main->loadFlag() & uScriptPlayer::FLAG_REQ_SCENE);
    if (c.reloads) {
      EXPECT_GE(resource.getArchiveCount(2), 6u);
    } else {
      EXPECT_EQ(resource.getArchiveCount(2), before);
    }
  }
  // A target the tables do not hold leaves the story where it is.
  for (const Case& c : {Case{3, 5, false}, Case{11, 0, false}, Case{7, 0, false}}) {
    const u32 before = resource.getArchiveCount(2);
    scenario.mSceFlag = 0x4;
    main->storeFlag(uScriptPlayer::FLAG_RUN | uScriptPlayer::FLAG_REQ_SCENE);
    main->mJumpScenarioNo = c.scenarioNo;
    main->mJumpSceneNo = c.sceneNo;
    gameFrame();
    EXPECT_EQ(scenario.mScenarioNo, 3u) << c.scenarioNo;
    EXPECT_EQ(scenario.mSceneNo, 2u) << c.scenarioNo;
    EXPECT_EQ(scenario.mSceFlag & 0x4, 0x4u) << c.scenarioNo;
    EXPECT_EQ(resource.getArchiveCount(2), before) << c.scenarioNo;
    EXPECT_FALSE(main->loadFlag() & uScriptPlayer::FLAG_REQ_SCENE);
  }
  scenario.deleteUnits();
  gameFrame();
}

TEST_F(ScriptPlayerTest, DispatchThroughTheTextObject) {
  run(1);
  struct Case {
    s32 id;
    bool keepsOpenBit;
  };
  for (const Case& c : {Case{41, true}, Case{800, true}, Case{2, false}, Case{0, false}, Case{802, false}, Case{803, false}}) {
    player[1]->storeFlag(player[1]->loadFlag() | uScriptPlayer::FLAG_OPEN_WINDOW);
    cScriptCommand record = command(c.id, {7, 8});
    text[1].onUserElement(&record);
    EXPECT_EQ(bool(player[1]->loadFlag() & uScriptPlayer::FLAG_OPEN_WINDOW), c.keepsOpenBit) << c.id;
    EXPECT_EQ(player[1]->mParam.id, c.id);
    EXPECT_EQ(player[1]->mParam.arg[1], 8u);
    // Commands without a handler leave the text typing.
    EXPECT_EQ(text[1].getTypingState(), cGUIObjText::STATE_TYPING) << c.id;
  }
  EXPECT_EQ(gHandled, std::vector<s32>{2});
  cScriptCommand read = command(801, {42});
  text[1].onUserElement(&read);
  EXPECT_EQ(player[1]->mReadFlgPageNo, 42u);
}

TEST_F(ScriptPlayerTest, AWaitWithTwoLateFramesFirstRunsOnTheThirdPausedFrame) {
  run(1);
  cScriptCommand wait = command(3);
  text[1].onUserElement(&wait);
  EXPECT_EQ(text[1].getTypingState(), cGUIObjText::STATE_STAY);
  EXPECT_EQ(player[1]->mExtendRoutine, 3u);
  gameFrame();
  gameFrame();
  EXPECT_EQ(gRoutineRuns, 0);
  gameFrame();
  EXPECT_EQ(gRoutineRuns, 1);
  EXPECT_GT(player[1]->mRoutineTimer, 0.0f);
  gameFrame();
  EXPECT_EQ(gRoutineRuns, 2);
  EXPECT_EQ(player[1]->mExtendRoutine, 0u);
  EXPECT_TRUE(text[1].getTypingFlags() & cGUIObjText::REQUEST_STAY_CANCEL);
}

TEST_F(ScriptPlayerTest, APageEndRunsTheRoutineTheLastPageEndCommandChose) {
  static s32 runs = 0;
  runs = 0;
  uScriptPlayer::setPageClearRoutine(23, [](uScriptPlayer*) { ++runs; });
  run(1);
  text[1].setTypingState(cGUIObjText::STATE_PAGE);
  player[1]->mPageClearType = 23;
  gameFrame();
  EXPECT_EQ(runs, 0);  // no sub-panel controller yet
  units->createSubPanelCtrlGUI();
  gameFrame();
  EXPECT_EQ(runs, 0);  // nor its panel buttons
  auto* buttons = new uSubPanelButtonGUI;
  ASSERT_TRUE(units->addUnit(sAppUnit::LINE_GUI, buttons, sAppUnit::MASK_GUI));
  units->getSubPanelCtrlGUI()->mpButtonGUI.setUnit(buttons);
  player[1]->mPageClearType = 0;
  gameFrame();
  EXPECT_EQ(runs, 0);  // no page-end command yet
  player[1]->mPageClearType = 23;
  gameFrame();
  gameFrame();
  EXPECT_EQ(runs, 2);
  uScriptPlayer::installCommands();
  // Only the page-end commands choose a routine.
  uScriptPlayer::setPageClearRoutine(25, [](uScriptPlayer*) { ++runs; });
  EXPECT_EQ(uScriptPlayer::getPageClearRoutine(25), nullptr);
}

TEST_F(ScriptPlayerTest, AnAnalyzePauseHoldsTheWaitRoutineAndTheTyping) {
  run(1);
  cScriptCommand wait = command(3);
  text[1].onUserElement(&wait);
  player[1]->mExtendRoutineLateFrame = 0;
  player[1]->setAnalyzePause(true, 5);
  EXPECT_TRUE(text[1].isPause());
  EXPECT_EQ(player[1]->mAnalyzePauseRno, 5);
  gameFrame();
  EXPECT_EQ(gRoutineRuns, 0);
  player[1]->setAnalyzePause(false, 5);
  EXPECT_FALSE(text[1].isPause());
  EXPECT_EQ(player[1]->mAnalyzePauseRno, 0);
  gameFrame();
  EXPECT_EQ(gRoutineRuns, 1);
}

TEST_F(ScriptPlayerTest, SkipNeedsAReadPageAndLastsWhileTheInputIsReleased) {
  run(1);
  player[1]->mReadFlgPageNo = 10;
  input->setInputMask(0x2);
  gameFrame();
  // Skip mode 0 and an unread page: no skip.
  EXPECT_FALSE(player[1]->loadFlag() & uScriptPlayer::FLAG_SKIP);
  flags->mReadFlag.on(10);
  gameFrame();
  EXPECT_TRUE(player[1]->loadFlag() & uScriptPlayer::FLAG_SKIP);
  EXPECT_TRUE(input->isTapLatch());
  input->setInputMask(0);
  gameFrame();
  EXPECT_TRUE(player[1]->loadFlag() & uScriptPlayer::FLAG_SKIP);
  // A skipping page types through its commands rather than jumping to its end.
  EXPECT_TRUE(text[1].getTypingFlags() & cGUIObjText::REQUEST_NO_WAIT);
  EXPECT_FALSE(text[1].getTypingFlags() & cGUIObjText::REQUEST_FINISH_PAGE);
}

TEST_F(ScriptPlayerTest, SkipStopsAtTheRulesThatForbidIt) {
  struct Case {
    const char* name;
    void (*apply)(ScriptPlayerTest*);
  };
  const Case cases[] = {
      {"page end waits", [](ScriptPlayerTest* t) { t->player[1]->storeFlag(t->player[1]->loadFlag() | uScriptPlayer::FLAG_OPERABLE); }},
      {"window moved", [](ScriptPlayerTest* t) { t->window->mBasePos.y = 12.0f; }},
      {"window closed", [](ScriptPlayerTest* t) { t->window->close(true); }},
      {"skip mode 1", [](ScriptPlayerTest*) { nScriptScenario::setSkipMode(1); }},
      {"two speakers", [](ScriptPlayerTest* t) { t->player[1]->storeFlag(t->player[1]->loadFlag() | uScriptPlayer::FLAG_TWO_SPEAKERS); }},
      {"skipping forbidden", [](ScriptPlayerTest*) { nScriptScenario::setSceFlag(nScriptScenario::SCE_FLAG_NO_SKIP); }},
  };
  for (const Case& c : cases) {
    run(1);
    window->open(true);
    window->mBasePos.y = 0.0f;
    nScriptScenario::setSkipMode(2);
    nScriptScenario::setSceFlag(0);
    player[1]->storeFlag(uScriptPlayer::FLAG_RUN | uScriptPlayer::FLAG_SKIP);
    input->setInputMask(0x10);
    c.apply(this);
    gameFrame();
    EXPECT_FALSE(player[1]->loadFlag() & uScriptPlayer::FLAG_SKIP) << c.name;
  }
}

TEST_F(ScriptPlayerTest, TheBacklogStopsEveryPlayerStep) {
  run(1);
  cScriptCommand wait = command(3);
  text[1].onUserElement(&wait);
  player[1]->mExtendRoutineLateFrame = 0;
  nScriptScenario::setSceFlag(nScriptScenario::SCE_FLAG_BACKLOG);
  player[1]->storeFlag(player[1]->loadFlag() | uScriptPlayer::FLAG_REQ_STOP);
  gameFrame();
  EXPECT_EQ(gRoutineRuns, 0);
  EXPECT_TRUE(player[1]->isRunning());
}

TEST_F(ScriptPlayerTest, OneTalkSoundAFrameAndNoneForSpaces) {
  // The talk sounds' kinds from builder files; the sound is pumped by hand.
  KxTestFileRoot root;
  nativeSetResourceRoot(root.path().c_str());
  kxtest::GameSoundFiles files;
  files.seKinds = {0, 10};
  ASSERT_TRUE(files.write([&](const std::string& path, const std::string& bytes) { return root.write(path, bytes); }));
  sAppResource resource;
  sound->init();
  ASSERT_TRUE(sound->isSeLoaded(0));
  sound->loadSe(10);
  auto pump = [&](u32 cycles) { kxtest::pumpSound(sound, cycles); };
  auto played = [&] {
    std::vector<std::pair<s32, s32>> out;
    for (const kxtest::SoundCall& c : kxtest::soundCalls(sound).calls())
      if (std::strcmp(c.op, "playSe") == 0) out.emplace_back(c.args[0], c.args[1]);
    kxtest::soundCalls(sound).clear();
    return out;
  };
  using Played = std::vector<std::pair<s32, s32>>;
  player[1]->mTalkTextSE = 2;  // a sound that is not tested for playing
  player[1]->pushDrawChar(' ');
  EXPECT_FALSE(player[1]->loadFlag() & uScriptPlayer::FLAG_TALK_SE);
  player[1]->pushDrawChar('a');
  player[1]->pushDrawChar('b');
  EXPECT_TRUE(player[1]->loadFlag() & uScriptPlayer::FLAG_TALK_SE);
  EXPECT_EQ(played(), (Played{{0, 6}}));
  gameFrame();
  player[1]->pushDrawChar('c');
  EXPECT_EQ(played(), (Played{{0, 6}}));
  // A sound tested for playing waits until the last one has ended.
  gameFrame();
  sound->getNativeSystem()->getProcedure()->headphonesChanged(true);
  player[1]->mTalkTextSE = 0;
  player[1]->pushDrawChar('d');
  EXPECT_EQ(played(), (Played{{0, 3}}));
  pump(1);
  gameFrame();
  ASSERT_TRUE(sound->isSePlaying(0, 3));
  player[1]->pushDrawChar('e');
  EXPECT_EQ(played(), Played{});
  // Number 3 is a looping sound here: it ends by its stop.
  sound->stopSeFade(0, 3, 0);
  for (u32 i = 0; i < 40 && !sound->isSeStopped(0, 3); ++i) pump(1);
  ASSERT_TRUE(sound->isSeStopped(0, 3));
  player[1]->pushDrawChar('f');
  EXPECT_EQ(played(), (Played{{0, 3}}));
  // Types without a sound never mark the frame; the two-speaker sound plays for every character.
  gameFrame();
  player[1]->mTalkTextSE = 7;
  player[1]->pushDrawChar('g');
  EXPECT_FALSE(player[1]->loadFlag() & uScriptPlayer::FLAG_TALK_SE);
  player[1]->storeFlag(uScriptPlayer::FLAG_TWO_SPEAKERS);
  nScriptScenario::setSceFlag(nScriptScenario::SCE_FLAG_TWO_SPEAKER_SE);
  player[1]->pushDrawChar(' ');
  player[1]->pushDrawChar('h');
  EXPECT_EQ(played(), (Played{{10, 3}, {10, 3}}));
  sound->getNativeSystem()->getProcedure()->headphonesChanged(false);
  // The layer's tables go back to this test's resource manager.
  delete sound;
  sound = nullptr;
}

TEST(ScriptPlayerTalkSe, SoundsByTypeHeadphonesAndVariant) {
  struct Case {
    s32 type;
    bool headphones;
    s32 variant;
    s32 kind, no;
    bool check;
  };
  const Case cases[] = {
      {0, false, 0, 0, 18, true}, {0, true, 0, 0, 3, true},    {1, false, 0, 0, 19, true}, {1, true, 0, 0, 4, true},
      {2, true, 0, 0, 6, false},  {3, false, 0, 56, 33, true}, {3, true, 0, 56, 0, true},  {4, false, 1, 54, 15, true},
      {4, false, 2, 54, 14, true}, {4, false, 3, 54, 16, true}, {4, false, 9, 0, 4, true},  {5, false, 0, 35, 10, true},
      {6, false, 0, 0, 17, true}, {7, false, 0, -1, 0, false}, {-1, false, 0, -1, 0, false},
  };
  for (const Case& c : cases) {
    const uScriptPlayer::TalkSe se = uScriptPlayer::getTalkSe(c.type, c.headphones, c.variant);
    EXPECT_EQ(se.kind, c.kind) << c.type << "/" << c.variant;
    if (c.kind >= 0) {
      EXPECT_EQ(se.no, c.no) << c.type << "/" << c.variant;
    }
    EXPECT_EQ(se.checkPlaying, c.check) << c.type;
  }
}

TEST_F(ScriptPlayerTest, ALongPageKeepsItsFirst128CharactersWithoutAReport) {
  for (u32 i = 0; i < 200; ++i) player[1]->pushDrawChar('a' + i % 26);
  EXPECT_EQ(player[1]->getDrawCharCount(), 128u);
  EXPECT_EQ(player[1]->getDrawChar(127), u32('a' + 127 % 26));
}

TEST_F(ScriptPlayerTest, ThoughtColourParenthesesCloseTheMouth) {
  player[1]->pushDrawChar('(');
  EXPECT_FALSE(player[1]->loadFlag() & uScriptPlayer::FLAG_THOUGHT);
  player[1]->mTextColor = uScriptPlayer::getTextColor(7);
  ASSERT_EQ(player[1]->mTextColor, u32(uScriptPlayer::COLOR_THOUGHT));
  player[1]->pushDrawChar('(');
  EXPECT_TRUE(player[1]->loadFlag() & uScriptPlayer::FLAG_THOUGHT);
  player[1]->pushDrawChar(')');
  EXPECT_FALSE(player[1]->loadFlag() & uScriptPlayer::FLAG_THOUGHT);
}

TEST_F(ScriptPlayerTest, TheMouthFollowsTheTypedPunctuation) {
  struct Case {
    std::u32string typed;
    bool japanese;
    bool talking;
  };
  const Case cases[] = {
      {U"a", false, true},      {U"!", false, false},     {U".", false, false},     {U"ab", false, true},
      {U"a.", false, true},     {U"..", false, false},    {U".!", false, false},    {U".?", false, false},
      {U".,", false, false},    {U".)", false, false},    {U".a", false, true},     {U"a)", false, false},
      {U"\u2025", true, false}, {U"\uFF01", true, false}, {U"a\u2025", true, false}, {U"\u2025\u3002", true, false},
      {U"\u2025\uFF1F", true, false}, {U"\u2025a", true, true}, {U"a\uFF09", true, false}, {U"a\uFF01", true, true},
  };
  for (const Case& c : cases) {
    player[1]->clearDrawChar();
    for (char32_t ch : c.typed) player[1]->pushDrawChar(u32(ch));
    EXPECT_EQ(player[1]->isTalkingPunctuation(c.japanese), c.talking) << c.typed.size() << " " << u32(c.typed.back());
  }
}

TEST_F(ScriptPlayerTest, TheTalkTestAnswersFalseAtTheFirstRuleThatHolds) {
  player[1]->mTalkChrID = 5;
  player[1]->addDrawCharNum(1);
  player[1]->pushDrawChar('a');
  EXPECT_TRUE(player[1]->isTalking(5));
  EXPECT_FALSE(player[1]->isTalking(6));
  struct Case {
    const char* name;
    void (*apply)(ScriptPlayerTest*);
  };
  const Case cases[] = {
      {"muted", [](ScriptPlayerTest* t) { t->player[1]->mTalkMuteFrame = 2; }},
      {"scenario mute", [](ScriptPlayerTest*) { nScriptScenario::setSceFlag(nScriptScenario::SCE_FLAG_NO_TALK); }},
      {"page end", [](ScriptPlayerTest* t) { t->player[1]->storeFlag(uScriptPlayer::FLAG_OPERABLE); }},
      {"window closed", [](ScriptPlayerTest* t) { t->window->close(true); }},
      {"decision", [](ScriptPlayerTest*) { nScriptScenario::setSceFlag(nScriptScenario::SCE_FLAG_DECISION); }},
      {"routine 220", [](ScriptPlayerTest* t) { t->player[1]->mExtendRoutine = 220; }},
      {"long wait", [](ScriptPlayerTest* t) {
         t->player[1]->storeFlag(uScriptPlayer::FLAG_WAIT);
         t->player[1]->mParam.arg[0] = 31;
       }},
      {"thought", [](ScriptPlayerTest* t) { t->player[1]->storeFlag(uScriptPlayer::FLAG_THOUGHT); }},
      {"long wait bit", [](ScriptPlayerTest* t) { t->player[1]->storeFlag(uScriptPlayer::FLAG_LONG_WAIT); }},
      {"typing waits for the next page", [](ScriptPlayerTest* t) { t->text[1].setTypingState(cGUIObjText::STATE_PAGE); }},
  };
  for (const Case& c : cases) {
    c.apply(this);
    EXPECT_FALSE(player[1]->isTalking(5)) << c.name;
    player[1]->mTalkMuteFrame = 0;
    player[1]->storeFlag(0);
    player[1]->mExtendRoutine = 0;
    player[1]->mParam.arg[0] = 0;
    nScriptScenario::setSceFlag(0);
    window->open(true);
    text[1].setTypingState(cGUIObjText::STATE_TYPING);
    EXPECT_TRUE(player[1]->isTalking(5)) << c.name;
  }
  // Two speakers: either one talks.
  player[1]->mTalkSubChrID = 9;
  player[1]->storeFlag(uScriptPlayer::FLAG_TWO_SPEAKERS);
  EXPECT_TRUE(player[1]->isTalking(9));
  // A mute counted down each frame.
  player[1]->storeFlag(0);
  player[1]->mTalkMuteFrame = 1;
  gameFrame();
  EXPECT_TRUE(player[1]->isTalking(5));
}

TEST(ScriptPlayerServices, SmallTablesReadEntryZeroOutsideTheirRange) {
  struct Case {
    u32 index;
    f32 wait, shortWait;
    u32 fade;
  };
  // Without a main system the frame rate is 30: each entry is halved.
  const Case cases[] = {{0, 0, 0, 0}, {1, 7.5f, 2.5f, 100}, {7, 90, 25, 3000}, {8, 2, 2, 0},
                        {9, 0, 0, 0}, {0xFFFFFFFFu, 0, 0, 0}, {0x80000000u, 0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(uScriptPlayer::getWaitFrame(c.index), c.wait) << c.index;
    EXPECT_FLOAT_EQ(uScriptPlayer::getShortWaitFrame(c.index), c.shortWait) << c.index;
    EXPECT_EQ(uScriptPlayer::getFadeTime(c.index), c.fade) << c.index;
  }
}

TEST(ScriptPlayerServices, ColourCommandsColourTextAndIcons) {
  EXPECT_EQ(uScriptPlayer::getTextColor(7), 0xFFFAD718u);
  EXPECT_EQ(uScriptPlayer::getTextColor(19), 0xFFA857A7u);
  for (s32 id : {0, 4, 20, 41}) EXPECT_EQ(uScriptPlayer::getTextColor(id), 0xFFFFFFFFu) << id;
  struct Case {
    u32 iconType;
    KxColor icon;
  };
  const KxColor seven(0x18, 0xD7, 0xFA, 0xFF), before(1, 2, 3, 4);
  for (const Case& c : {Case{0, KxColor(255, 255, 255, 255)}, Case{1, KxColor(255, 255, 255, 0xFF)}, Case{2, seven},
                        Case{3, before}}) {
    cGUIObjScript text;
    text.setIconColorType(c.iconType);
    cScriptCommand record = command(7);
    nGUI::MessageElement user = {};
    user.payload.user.userData = &record;
    nGUI::TextDrawContext context;
    context.iconColor = before;
    text.fillUserElement(&context, &user);
    EXPECT_EQ(context.textColor, seven) << c.iconType;
    EXPECT_EQ(context.iconColor, c.icon) << c.iconType;
  }
  // Other commands leave the colour alone.
  cGUIObjScript text;
  cScriptCommand speaker = command(41);
  nGUI::MessageElement user = {};
  user.payload.user.userData = &speaker;
  nGUI::TextDrawContext context;
  context.textColor = before;
  text.fillUserElement(&context, &user);
  EXPECT_EQ(context.textColor, before);
}

TEST(ScriptPlayerServices, ScriptPathsGetTheLanguageAfterTheSuffix) {
  sGUI gui;
  char path[256];
  gui.setLanguageIdForProperty(1, 0);
  ASSERT_TRUE(uScriptPlayer::getScriptPath("sce01", path, sizeof path));
  EXPECT_STREQ(path, "script\\output\\_sce01_eng");
  gui.setLanguageIdForProperty(0, 0);
  ASSERT_TRUE(uScriptPlayer::getScriptPath("sce01", path, sizeof path));
  EXPECT_STREQ(path, "script\\output\\_sce01_jpn");
  EXPECT_FALSE(uScriptPlayer::getScriptPath("sce01", path, 8));
  EXPECT_STREQ(path, "");
}

TEST(ScriptPlayerServices, PlayerCharaTypes) {
  for (s32 n : {0, 1, 2}) EXPECT_EQ(uScriptPlayer::getPlayerCharaType(n), n);
  for (s32 n : {-1, 3, 100}) EXPECT_EQ(uScriptPlayer::getPlayerCharaType(n), 0);
}

TEST_F(ScriptPlayerTest, StateRecordRoundTripAtItsOffsets) {
  uScriptPlayer& p = *player[1];
  p.mReadFlgPageNo = 77;
  p.mTalkChrID = 12;
  p.mTalkTextSE = 3;
  p.mTextColor = 0xFF112233u;
  p.mExtendRoutine = 3;
  p.mRoutineNo = 4;
  p.mRoutineTimer = 2.5f;
  p.mParam = command(3, {1, 2, 3, 4, 5, 6, 7, 0xFFFFFFFFu});
  std::strcpy(p.mParam.str, "label");
  p.mWork[2] = 99;
  p.mBgScriptjumpIndex = 6;
  p.pushDrawChar('x');
  p.pushDrawChar('y');
  p.mPageNo = 5;  // not written while the player is stopped
  u8 record[uScriptPlayer::STATE_SIZE];
  p.saveState(record);
  auto u32At = [&](u32 offset) {
    u32 v;
    std::memcpy(&v, record + offset, 4);
    return v;
  };
  EXPECT_EQ(u32At(0), 1u);
  EXPECT_EQ(u32At(20), 0u);
  EXPECT_EQ(u32At(24), 77u);
  EXPECT_EQ(u32At(36), 3u);
  EXPECT_EQ(u32At(56), 0xFF112233u);
  EXPECT_EQ(u32At(64), 3u);
  EXPECT_EQ(u32At(80), 3u);
  EXPECT_EQ(u32At(112), 0xFFFFFFFFu);
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 116), "label");
  EXPECT_EQ(u32At(156), 99u);
  EXPECT_EQ(u32At(164), 4u);
  EXPECT_EQ(u32At(192), 6u);
  EXPECT_EQ(u32At(196), u32('x'));
  EXPECT_EQ(record[710], 2u);
  EXPECT_EQ(u32At(712), 0xFFFFFFFFu);

  // Restored into the player it came from, after its fields changed.
  p.mReadFlgPageNo = 1;
  p.mTextColor = 0;
  p.mExtendRoutine = 0;
  p.mRoutineTimer = 0.0f;
  p.mParam = {};
  p.clearDrawChar();
  ASSERT_TRUE(p.restoreState(record));
  EXPECT_EQ(p.mID, 1);
  EXPECT_EQ(p.mReadFlgPageNo, 77u);
  EXPECT_EQ(p.mTextColor, 0xFF112233u);
  EXPECT_EQ(p.mExtendRoutine, 3u);
  EXPECT_FLOAT_EQ(p.mRoutineTimer, 2.5f);
  EXPECT_EQ(p.mParam.arg[7], 0xFFFFFFFFu);
  EXPECT_STREQ(p.mParam.str, "label");
  EXPECT_EQ(p.getDrawCharCount(), 2u);
  EXPECT_EQ(p.getDrawChar(1), u32('y'));
}

TEST_F(ScriptPlayerTest, ABadStateRecordChangesNothing) {
  u8 good[uScriptPlayer::STATE_SIZE];
  player[0]->saveState(good);
  ASSERT_TRUE(uScriptPlayer::checkState(good, 0));
  struct Case {
    const char* name;
    u32 offset;
    u32 value;
    u32 width;
  };
  const f32 nan = std::nanf("");
  u32 nanBits;
  std::memcpy(&nanBits, &nan, 4);
  const Case cases[] = {
      {"the other player's record", 0, 1, 4},
      {"player 2", 0, 2, 4},
      {"running without a script", 4, uScriptPlayer::FLAG_RUN, 4},
      {"buffer start 128", 708, 128, 2},
      {"buffer count 129", 710, 129, 2},
      {"wait of a command that takes no time", 64, 2, 4},
      {"wait of command 804", 64, 804, 4},
      {"page-end type 25", 68, 25, 4},
      {"line effect -2", 712, 0xFFFFFFFEu, 4},
      {"line effect 3", 712, 3, 4},
      {"typing state 6", 724, 6, 4},
      {"timer not finite", 168, nanBits, 4},
  };
  for (const Case& c : cases) {
    u8 bad[uScriptPlayer::STATE_SIZE];
    std::memcpy(bad, good, sizeof bad);
    std::memcpy(bad + c.offset, &c.value, c.width);
    player[0]->mTalkChrID = 44;
    EXPECT_FALSE(player[0]->restoreState(bad)) << c.name;
    EXPECT_EQ(player[0]->mTalkChrID, 44) << c.name;
    EXPECT_EQ(player[0]->mID, 0) << c.name;
  }
  EXPECT_FALSE(uScriptPlayer::checkState(nullptr, 0));
  // Commands that take time, the page-end types and line positions 0-2 pass.
  u8 ok[uScriptPlayer::STATE_SIZE];
  std::memcpy(ok, good, sizeof ok);
  const u32 wait = 797, type = 206, line = 2;
  std::memcpy(ok + 64, &wait, 4);
  std::memcpy(ok + 68, &type, 4);
  std::memcpy(ok + 712, &line, 4);
  EXPECT_TRUE(uScriptPlayer::checkState(ok, 0));
}

TEST_F(ScriptPlayerTest, WithoutItsTextObjectAPlayerRefusesScripts) {
  player[1]->setScriptObj(nullptr);
  EXPECT_FALSE(player[1]->setScript(0, 0, 0, false));
  EXPECT_FALSE(player[1]->isRunning());
}

}  // namespace
