// The message window and text commands on the player's road: each case is a
// label of a script the fixture writes, typed by the main player frame by
// frame until its command runs; the state before and after and the frames
// its wait holds the text are the case's.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/gui/cGUIObjText.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/framework/ScriptGameFixture.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"
#include "engine/sound/NativeSystemApple.h"
#include "engine/sound/cAudioSink.h"
#include "tests/game/framework/GameSoundFiles.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/KxSoundWithoutThreads.h"

namespace {

constexpr u32 kWhite = 0xFFFFFFFFu;
constexpr u32 kColor19 = 0xFFA857A7u;
constexpr u32 kThought = 0xFFFAD718u;
// Talk sound types of the name-tag rows 0-3; row 4 and on do not exist.
const std::vector<u32> kNameTagSe = {0, 3, 5, 6};
constexpr s32 kBgm = 12, kStreamSe = 40;

class TextCommandsTest;

struct Case {
  const char* what;
  u32 id;
  std::vector<s32> args;
  bool windowOpen;
  std::function<void(TextCommandsTest&)> before;  // after the label is set, before its command runs
  std::function<void(TextCommandsTest&, const std::string&)> after;
  s32 waitFrames;  // frames after the command's frame that the text stays held; -1 no wait at all
};

class TextCommandsTest : public kxtest::ScriptGameFixture {
 public:  // the case tables reach the fixture
  using ScriptGameFixture::frame;
  using ScriptGameFixture::frames;
  using ScriptGameFixture::scenario;
  using ScriptGameFixture::sound;
  // One label per command, "A<command>B", in the order the tests name them.
  struct Label {
    u32 id;
    std::vector<s32> args;
  };
  static std::vector<Label>& labels() {
    static std::vector<Label> list;
    return list;
  }

  void writeFiles() override {
    ASSERT_TRUE(ScriptFixture::writeScriptTable(native, 0, {"sce01"}));
    ASSERT_TRUE(ScriptFixture::writeNameTagTable(native, kNameTagSe));
    ASSERT_TRUE(ScriptFixture::writeLayout(native, ScriptFixture::kWindowPath, ScriptFixture::windowLayout(false)));
    ASSERT_TRUE(ScriptFixture::writeNames(native, {"Nick", "Judge", "Maya", "Ema", "Kay"}, "eng"));
    ScriptFixture s("sce01");
    for (size_t i = 0; i < labels().size(); ++i)
      s.label("L" + std::to_string(i)).text("A").command(labels()[i].id, labels()[i].args).text("B");
    ASSERT_TRUE(s.writeScript(native, "eng"));
    // The sound layer's files: BGM 12 and stream SE 40 play a looping tone
    // whose marker regions begin at 6000 and 12000 samples.
    kxtest::GameSoundFiles sounds;
    sounds.bgm = {u16(kBgm)};
    sounds.streamSe = {u16(kStreamSe)};
    ASSERT_TRUE(sounds.write([&](const std::string& path, const std::string& bytes) { return mRoot.write(path, bytes); }));
  }
  void SetUp() override {
    ScriptGameFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    sound->init();
    player = scenario->getScriptPlayer(1);
    ASSERT_TRUE(player);
    frame();  // setup
    window = units->getMsgWndGUI();
    ASSERT_TRUE(window);
  }

  static u32 labelOf(u32 id, const std::vector<s32>& args) {
    for (u32 i = 0; i < labels().size(); ++i)
      if (labels()[i].id == id && labels()[i].args == args) return i;
    return ~0u;
  }

  // Runs the label of the command; answers the frames after the command's
  // frame during which its wait held the text (-1: it never waited).
  s32 runLabel(u32 id, const std::vector<s32>& args, const std::function<void(TextCommandsTest&)>& before) {
    const u32 label = labelOf(id, args);
    EXPECT_NE(label, ~0u) << "no label for command " << id;
    if (label == ~0u || !player->setScript(0, 0, label, false)) return -2;
    if (before) before(*this);
    for (u32 i = 0; i < 20 && player->mParam.id != s32(id); ++i) frame();
    EXPECT_EQ(player->mParam.id, s32(id)) << "the command never ran";
    // A wait that ended in its first run leaves the text held until its next
    // update, with the resume request set.
    const bool held = text()->getTypingState() == cGUIObjText::STATE_STAY;
    if (!held && player->mExtendRoutine != id) return -1;
    s32 frames = 0;
    while (player->mExtendRoutine == id && frames < 100) {
      frame();
      ++frames;
    }
    return frames;
  }

  void setWindow(bool open) {
    if (open)
      window->open(true);
    else
      window->close(true);
  }
  void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      setWindow(c.windowOpen);
      subPanel()->mState = 0;
      const s32 held = runLabel(c.id, c.args, c.before);
      EXPECT_EQ(held, c.waitFrames);
      if (c.after) c.after(*this, c.what);
    }
  }

  // The sound has no threads here: its update and load cycles by hand, each
  // after the pump rendered 256 frames.
  void pump(u32 cycles) { kxtest::pumpSound(sound, cycles); }
  // Streams stop with a short fade; the pump runs until it is over.
  void silence() {
    sound->stopAllStreamFade(0);
    for (u32 i = 0; i < 100 && (sound->isStreamPlaying(0) || sound->isStreamPlaying(1)); ++i) pump(1);
  }
  // Until the stream plays out of the pump.
  bool untilPlaying(s32 channel, s32 no) {
    for (u32 i = 0; i < 200; ++i) {
      if (sound->getStreamMarkerNo(channel, no) == 0) return true;
      pump(1);
    }
    return false;
  }

  uSubPanelCtrlGUI* subPanel() { return units->getSubPanelCtrlGUI().get(); }
  cGUIObjScript* text() { return player->getScriptObj(); }

  cUnitRef<uScriptPlayer> player;
  cUnitRef<uMsgWndGUI> window;
};

// Registers the labels a test needs before the fixture writes its script.
struct Labels {
  explicit Labels(std::initializer_list<TextCommandsTest::Label> list) {
    for (const auto& l : list) TextCommandsTest::labels().push_back(l);
  }
};

const Labels kLabels{
    {40, {1, 2}}, {40, {0, 0}}, {41, {3, 1}}, {41, {2, 0}}, {41, {3, 9}}, {41, {6, 3}}, {67, {5, 2}},  {63, {}},
    {86, {4}},    {87, {}},     {260, {8, 2}}, {7, {}},     {25, {15}},   {25, {-1}},    {25, {4}},
    {81, {2}},    {85, {1}},    {95, {}},     {96, {}},     {180, {3, 4, 2}}, {184, {}}, {185, {}},
};

// The window's open animation runs four frames and becomes steady on the
// fifth (opacity above 1); the player's line moves before the window's, so
// the wait sees it steady one frame later.
constexpr s32 kAnimation = 5;

TEST_F(TextCommandsTest, WindowAndSpeakerCommands) {
  if (!render) GTEST_SKIP();
  const std::vector<Case> cases = {
      {"40 opens a closed window with its name tag and waits for the animation", 40, {1, 2}, false, nullptr,
       [](TextCommandsTest& t, const std::string&) {
         EXPECT_TRUE(t.window->isOpen());
         EXPECT_EQ(t.window->mNameTagID, 2u);
         EXPECT_EQ(t.player->mTalkNameTagID, 2);
       },
       kAnimation},
      {"40 on an open window leaves the name tag", 40, {1, 2},
       true, [](TextCommandsTest& t) { t.window->setNameTag(0); },
       [](TextCommandsTest& t, const std::string&) { EXPECT_EQ(t.window->mNameTagID, 0u); }, -1},
      {"40 with 0 closes animated", 40, {0, 0}, true, nullptr,
       [](TextCommandsTest& t, const std::string&) {
         EXPECT_FALSE(t.window->isOpen());
         EXPECT_EQ(t.window->mAlphaScale, 0.0f);
       },
       kAnimation},
      {"41 on a closed window: speaker, the row's talk sound, white, opened animated", 41, {3, 1}, false,
       [](TextCommandsTest& t) {
         t.player->mTextColor = kThought;
         t.player->mBgmMarkerTarget = 4;
       },
       [](TextCommandsTest& t, const std::string&) {
         EXPECT_EQ(t.player->mTalkChrID, 3);
         EXPECT_EQ(t.player->mTalkTextSE, 3);
         EXPECT_EQ(t.player->mTextColor, kWhite);
         EXPECT_EQ(t.player->mTalkNameTagID, 1);
         EXPECT_EQ(t.window->mNameTagID, 1u);
         EXPECT_EQ(t.player->mBgmMarkerTarget, 0);
         EXPECT_TRUE(t.window->isOpen());
       },
       kAnimation},
      {"41 on an open window does not wait", 41, {3, 1}, true, nullptr,
       [](TextCommandsTest& t, const std::string&) { EXPECT_EQ(t.window->mNameTagID, 1u); }, -1},
      {"41 with bit 26 opens at once", 41, {3, 1}, false,
       [](TextCommandsTest& t) { t.player->storeFlag(t.player->loadFlag() | uScriptPlayer::FLAG_OPEN_WINDOW); },
       [](TextCommandsTest& t, const std::string&) { EXPECT_TRUE(t.window->isOpen()); }, 0},
      {"41 with a name tag the table lacks: no talk sound", 41, {3, 9}, true,
       [](TextCommandsTest& t) { t.player->mTalkTextSE = 2; },
       [](TextCommandsTest& t, const std::string&) {
         EXPECT_EQ(t.player->mTalkTextSE, 7);
         EXPECT_EQ(t.player->mTalkNameTagID, 9);
       },
       -1},
      {"41 in a testimony shows the mark and leaves the sub panel", 41, {6, 3}, true,
       [](TextCommandsTest&) { nScriptScenario::setSceFlag(sScenario::SCE_FLAG_TESTIMONY); },
       [](TextCommandsTest& t, const std::string&) {
         EXPECT_TRUE(t.window->isTestimonyMark());
         EXPECT_EQ(t.subPanel()->mState, 0);
         EXPECT_EQ(t.player->mTalkTextSE, 6);
         nScriptScenario::setSceFlag(0);
       },
       -1},
      {"67 is 41 in colour 19", 67, {5, 2}, true, nullptr,
       [](TextCommandsTest& t, const std::string&) {
         EXPECT_EQ(t.player->mTalkChrID, 5);
         EXPECT_EQ(t.player->mTalkTextSE, 5);
         EXPECT_EQ(t.player->mTextColor, kColor19);
       },
       -1},
      {"63 on an open window closes animated", 63, {}, true, nullptr,
       [](TextCommandsTest& t, const std::string&) { EXPECT_EQ(t.window->mAlphaScale, 0.0f); }, kAnimation},
      {"63 on a closed window closes at once", 63, {}, false, nullptr,
       [](TextCommandsTest& t, const std::string&) { EXPECT_FALSE(t.window->isBusy()); }, -1},
      {"86 opens a closed window at once with its name tag", 86, {4}, false, nullptr,
       [](TextCommandsTest& t, const std::string&) {
         EXPECT_TRUE(t.window->isOpen());
         EXPECT_EQ(t.window->mNameTagID, 4u);
         EXPECT_EQ(t.player->mTalkNameTagID, 4);
       },
       -1},
      {"86 on an open window changes nothing", 86, {4}, true, [](TextCommandsTest& t) { t.window->setNameTag(1); },
       [](TextCommandsTest& t, const std::string&) { EXPECT_EQ(t.window->mNameTagID, 1u); }, -1},
      {"87 closes an open window at once", 87, {}, true, nullptr,
       [](TextCommandsTest& t, const std::string&) {
         EXPECT_EQ(t.window->mAlphaScale, 0.0f);
         EXPECT_FALSE(t.window->isBusy());
       },
       -1},
      {"260 on a closed window: speaker, mark, opened animated", 260, {8, 2}, false, nullptr,
       [](TextCommandsTest& t, const std::string&) {
         EXPECT_EQ(t.player->mTalkChrID, 8);
         EXPECT_EQ(t.player->mTalkTextSE, 5);
         EXPECT_EQ(t.window->mNameTagID, 2u);
         EXPECT_TRUE(t.window->isTestimonyMark());
         EXPECT_TRUE(t.window->isOpen());
         EXPECT_EQ(t.subPanel()->mState, 0);
       },
       kAnimation},
      {"260 on an open window changes the name tag only", 260, {8, 2}, true,
       [](TextCommandsTest& t) { t.window->setTestimonyMark(false); },
       [](TextCommandsTest& t, const std::string&) {
         EXPECT_EQ(t.window->mNameTagID, 2u);
         EXPECT_TRUE(t.window->isTestimonyMark());
       },
       -1},
      {"7 colours the text that follows", 7, {}, true, nullptr,
       [](TextCommandsTest& t, const std::string&) { EXPECT_EQ(t.player->mTextColor, kThought); }, -1},
  };
  runCases(cases);
}

// The speaker puts the sub-panel controller into state 1 unless a system
// flag, a testimony or a spirit-vision tutorial holds it back.
TEST_F(TextCommandsTest, TheSpeakerStepsTheSubPanelOnlyOutsideItsFlags) {
  if (!render) GTEST_SKIP();
  window->open(true);
  struct Row {
    u32 systemFlag;  // 0: none
    s32 state;
  };
  for (const Row& r : {Row{0, 1}, Row{44, 0}, Row{118, 0}, Row{32, 0}}) {
    subPanel()->mState = 0;
    if (r.systemFlag) flags->onFlag(0, r.systemFlag);
    runLabel(41, {3, 1}, nullptr);
    EXPECT_EQ(subPanel()->mState, r.state) << "system flag " << r.systemFlag;
    if (r.systemFlag) flags->offFlag(0, r.systemFlag);
  }
}

// The speaker's name-tag row gives the talk sound of the characters typed
// after the command; a row the table lacks gives none.
TEST_F(TextCommandsTest, TheNameTagRowChoosesTheTalkSoundOfTheTextThatFollows) {
  if (!render) GTEST_SKIP();
  window->open(true);
  struct Row {
    std::vector<s32> args;
    std::vector<std::array<s32, 2>> sounds;  // kind, number
  };
  for (const Row& r : {Row{{2, 0}, {{0, 18}}}, Row{{3, 1}, {{56, 33}}}, Row{{3, 9}, {}}}) {
    SCOPED_TRACE(testing::Message() << "name tag " << r.args[1]);
    ASSERT_TRUE(player->setScript(0, 0, labelOf(41, r.args), false));
    player->mTalkTextSE = 7;  // "A" before the command is silent
    kxtest::soundCalls(sound).clear();
    frames(12);
    EXPECT_EQ(player->mDrawCharNum, 2u);
    std::vector<std::array<s32, 2>> played;
    for (const kxtest::SoundCall& c : kxtest::soundCalls(sound).calls())
      if (std::string(c.op) == "playSe") played.push_back({c.args[0], c.args[1]});
    EXPECT_EQ(played, r.sounds);
  }
}

// Unsigned index: a negative one is clamped like a large one, and the
// clamped index is what the player's copy of the command keeps.
TEST_F(TextCommandsTest, TextSpeedClampsItsIndexAndKeepsTheClampedValue) {
  if (!render) GTEST_SKIP();
  window->open(true);
  struct Row {
    s32 index;
    f32 speed;
    u32 kept;
  };
  for (const Row& r : {Row{15, 5.0f, 10}, Row{-1, 5.0f, 10}, Row{4, 2.0f, 4}}) {
    runLabel(25, {r.index}, nullptr);
    EXPECT_EQ(text()->getTypingSpeed(), r.speed) << r.index;
    EXPECT_EQ(player->mParam.arg[0], r.kept) << r.index;
  }
}

// The marker waits on the BGM (81, 95) and the stream SE (85, 96): skip and
// silence end them at once; a playing stream holds the text until its
// marker reaches the target, or is final (0xFFFF) or gone (-1).
TEST_F(TextCommandsTest, MarkerWaitsHoldTheTextUntilTheMarker) {
  if (!render) GTEST_SKIP();
  window->open(true);
  const auto skip = [](TextCommandsTest& t) { t.player->storeFlag(t.player->loadFlag() | uScriptPlayer::FLAG_SKIP); };
  const std::vector<Case> atOnce = {
      {"81 with skip does not wait", 81, {2}, true,
       [&](TextCommandsTest& t) {
         t.sound->playStream(0, kBgm);
         skip(t);
       },
       [](TextCommandsTest& t, const std::string&) { EXPECT_EQ(t.player->mBgmMarkerTarget, 2); }, -1},
      {"81 without music ends in its first run", 81, {2}, true,
       [](TextCommandsTest& t) { t.silence(); }, nullptr, 0},
      {"85 without a stream SE ends in its first run", 85, {1}, true, nullptr,
       [](TextCommandsTest& t, const std::string&) { EXPECT_EQ(t.player->mStreamMarkerTarget, 1); }, 0},
  };
  runCases(atOnce);

  // A playing stream: the wait steps to its marker test once a marker is
  // reported, then holds the text while the marker is below the target and
  // ends in the frame after it reaches the target or reads final (65535).
  struct Road {
    u32 id;
    std::vector<s32> args;
    s32 channel, no;
    s32 targetBefore, target;
  };
  const std::vector<Road> roads = {
      {81, {2}, 0, kBgm, 0, 2},
      {95, {}, 0, kBgm, 0, 1},
      {85, {1}, 1, kStreamSe, 0, 1},
      {96, {}, 1, kStreamSe, 4, 5},
  };
  for (const Road& r : roads) {
    SCOPED_TRACE(testing::Message() << "command " << r.id << " target " << r.target);
    silence();
    sound->playStream(r.channel, r.no);
    ASSERT_TRUE(untilPlaying(r.channel, r.no));
    ASSERT_EQ(sound->findPlayingStreamNo(r.channel), r.no);
    const u32 label = labelOf(r.id, r.args);
    ASSERT_TRUE(player->setScript(0, 0, label, false));
    player->mBgmMarkerTarget = player->mStreamMarkerTarget = r.targetBefore;
    for (u32 i = 0; i < 20 && player->mParam.id != s32(r.id); ++i) frame();
    ASSERT_EQ(player->mExtendRoutine, r.id);
    EXPECT_EQ(r.channel == 0 ? player->mBgmMarkerTarget : player->mStreamMarkerTarget, r.target);
    s32 held = 0, last = -2;
    while (player->mExtendRoutine == r.id && held < 100) {
      pump(4);
      last = sound->getStreamMarkerNo(r.channel, r.no);
      frame();
      ++held;
      if (player->mExtendRoutine == r.id) {
        EXPECT_LT(last, r.target) << "held at marker " << last;
      }
    }
    EXPECT_EQ(player->mExtendRoutine, 0u);
    EXPECT_TRUE(last >= r.target || last == 0xFFFF) << "ended at marker " << last;
    EXPECT_GT(held, 3);
  }
  silence();
}

// The two-speaker insight text and its pause: both speakers, the third
// name tag's talk sound, the language's typing speed, the window opened
// without a wait, the three layers shown and the insight flag byte.
TEST_F(TextCommandsTest, InsightTextCommands) {
  if (!render) GTEST_SKIP();
  const std::vector<Case> cases = {
      {"180 on a closed window", 180, {3, 4, 2}, false,
       [](TextCommandsTest& t) { t.scenario->mInsightInfo.mFlag = 1; },
       [](TextCommandsTest& t, const std::string&) {
         EXPECT_TRUE(t.player->loadFlag() & uScriptPlayer::FLAG_TWO_SPEAKERS);
         EXPECT_EQ(t.player->mTalkChrID, 3);
         EXPECT_EQ(t.player->mTalkSubChrID, 4);
         EXPECT_EQ(t.player->mTalkTextSE, 5);
         EXPECT_EQ(t.player->mTalkNameTagID, 2);
         EXPECT_EQ(t.window->mNameTagID, 2u);
         EXPECT_EQ(t.text()->getTypingSpeed(), 10.0f);  // English
         EXPECT_EQ(t.window->getDispState(), uMsgWndGUI::DISP_FADE_IN);
         for (cGUIObjText* layer : t.player->mpInsightObj) {
           ASSERT_NE(layer, nullptr);
           EXPECT_TRUE(layer->isVisible());
           EXPECT_EQ(layer->getTypingSpeed(), 0.0f);
         }
         t.frame();
         EXPECT_EQ(t.player->mpInsightObj[2]->getTypingState(), cGUIObjText::STATE_STAY);
         EXPECT_EQ(t.scenario->mInsightInfo.mFlag, 0);
       },
       -1},
      {"185 sets the insight flag byte", 185, {}, true, [](TextCommandsTest& t) { t.scenario->mInsightInfo.mFlag = 0; },
       [](TextCommandsTest& t, const std::string&) { EXPECT_EQ(t.scenario->mInsightInfo.mFlag, 1); }, -1},
      // The routine's clock counts frames from the command's own frame: 15
      // unscaled frames end it 14 frames later.
      {"184 pauses the layers for 15 frames", 184, {}, true,
       [](TextCommandsTest& t) {
         t.scenario->mInsightInfo.mFlag = 1;
         for (cGUIObjText* layer : t.player->mpInsightObj) layer->setTypingSpeed(100.0f);
         t.player->showInsightText(0);
         t.player->mpInsightObj[2]->request(cGUIObjText::REQUEST_STAY_CANCEL);
         t.frame();  // all three typing
         for (cGUIObjText* layer : t.player->mpInsightObj)
           ASSERT_EQ(layer->getTypingState(), cGUIObjText::STATE_TYPING);
       },
       [](TextCommandsTest& t, const std::string&) {
         EXPECT_EQ(t.scenario->mInsightInfo.mFlag, 0);
         EXPECT_EQ(t.player->mpInsightObj[0]->getTypingState(), cGUIObjText::STATE_TYPING);
         for (u32 i = 1; i < 3; ++i) {
           // Paused through the wait, resumed at its end.
           EXPECT_EQ(t.player->mpInsightObj[i]->getTypingState(), cGUIObjText::STATE_STAY) << i;
           EXPECT_TRUE(t.player->mpInsightObj[i]->getTypingFlags() & cGUIObjText::REQUEST_STAY_CANCEL) << i;
         }
       },
       14},
  };
  runCases(cases);
}

}  // namespace

// The whole road through the game's main system: a closed window opened by
// the speaker command, each page typed with the talk sound of its speaker's
// name-tag row (none for a row the table lacks) and ended by the pad.
namespace {

using kxtest::ScenarioHarness;

TEST(TextCommandsRoad, EachPageTalksWithTheSoundOfItsSpeakersNameTagRow) {
  if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  ScenarioHarness h;
  ScriptFixture s("sce01");
  s.label("start").command(41, {3, 1}).text("Hello").command(23).page();
  s.command(41, {2, 2}).text("Hi").command(23).page();
  s.command(41, {4, 9}).text("Yo").command(23).page();
  const u32 row = h.addScript(s);
  ASSERT_TRUE(ScriptFixture::writeNameTagTable(h.nativeFolder(), kNameTagSe));
  ScenarioHarness::Options options;
  options.openWindow = false;
  ASSERT_TRUE(h.start(options));
  ASSERT_TRUE(h.play(row));
  u32 tags[3] = {}, pageFrames[3] = {};
  for (u32 n = 0; n < 3; ++n) {
    const u32 frames = h.runUntil(
        [&] {
          const cGUIObjScript* text = h.getPlayer()->getScriptObj();
          return text && text->getTypingState() == cGUIObjText::STATE_PAGE;
        },
        100);
    pageFrames[n] = frames;
    h.onGame([&] { tags[n] = sAppUnit::get()->getMsgWndGUI()->mNameTagID; });
    h.frames(8);  // the page end takes input after its first frames
    h.pressPad(0);
    ASSERT_TRUE(h.runPages(n + 1, 5)) << "page " << n;
  }
  const auto& pages = h.pages();
  ASSERT_GE(pages.size(), 3u);
  const char* const texts[3] = {"Hello", "Hi", "Yo"};
  const u32 expectedTags[3] = {1, 2, 9};
  for (u32 n = 0; n < 3; ++n) {
    SCOPED_TRACE(testing::Message() << "page " << n);
    EXPECT_EQ(pages[n].text, texts[n]);
    EXPECT_EQ(tags[n], expectedTags[n]);
  }
  // Type 3 of row 1 and type 5 of row 2; row 9 is silent.
  EXPECT_TRUE(pages[0].played("playSe", 56, 33));
  EXPECT_TRUE(pages[1].played("playSe", 35, 10));
  for (const ScenarioHarness::Sound& sound : pages[2].sounds)
    EXPECT_FALSE(sound.op == "playSe" && (sound.args[0] == 56 || sound.args[0] == 35)) << sound.args[0];
  // The first page waited for the window's open animation; the window was
  // open for the others.
  EXPECT_GT(pageFrames[0], pageFrames[1] + 3);
}

}  // namespace
