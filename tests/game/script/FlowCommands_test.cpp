// The flow and branch commands on the script player's road: each command is a
// tag in a label the fixture writes, typed by player 1 over the game's script
// systems, with the state before and after it and the frames the text stood
// paused for it. After every command the label goes on to a marker command
// (register 3 = 99), so a jump that let the page run on shows as the marker.
// Then one story through them on the game's main system, page by page.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgInput.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/framework/ScriptGameFixture.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

class FlowCommandsTest;

// What a case's label does after its command.
enum : s32 {
  GOES_ON = -1,  // the page runs on to the marker
  STOPS = -2,    // the script ends
  SCENE = -3,    // a scene jump moved the story position
  JUMPS = -4,    // a jump to one of labels 1-4 (which one is chance)
};
constexpr u32 kTargetNum = 8;     // labels 1-8 are jump targets
constexpr u32 kSubLabel = 9;      // ends at once on player 0 after register 2 = 55
constexpr u32 kFirstCase = 10;

struct Case {
  const char* what;
  s32 id;
  std::vector<s32> args;
  void (*before)(FlowCommandsTest&);
  s32 label;  // the label after it, or one of the outcomes above
  u32 waitFrames;
  void (*after)(FlowCommandsTest&);
  const char* str = nullptr;  // command 33's label name
};

const std::vector<Case>& cases();

void printReport(const char* message, void*) {
  std::fputs(message, stderr);
  std::fflush(stderr);
}

class FlowCommandsTest : public kxtest::ScriptGameFixture {
 protected:
  void writeFiles() override {
    ASSERT_TRUE(ScriptFixture::writeScenarioTable(native, 0, {{"sce01", 1, 3}, {"sce02", 2, 5}, {"sce03", 2, 6}}));
    ScriptFixture s("sce01");
    s.label("start").text("S");
    for (u32 n = 1; n <= kTargetNum; ++n) s.label("t" + std::to_string(n)).text("T" + std::to_string(n));
    s.label("sub").text("U").command(20, {2, 55}).command(1);
    for (const Case& c : cases()) {
      s.label(c.what).text("A");
      if (c.str)
        s.stringCommand(c.args, c.str);
      else
        s.command(u32(c.id), c.args);
      s.command(20, {3, 99}).text("B");
    }
    // The misuses that end in the fatal report, then the mouth labels.
    s.label("scene jump").text("A").command(31, {0, 1});
    s.label("next scene").text("A").command(39);
    s.label("scenario 11").text("A").command(31, {11, 0});
    s.label("scenario -1").text("A").command(31, {-1, 0});
    s.label("ninth flag").text("A");
    for (s32 i = 1; i <= 9; ++i) s.command(51, {1, i});
    s.label("ninth item").text("A");
    for (s32 i = 1; i <= 9; ++i) s.command(109, {0, i});
    s.label("long wait").text("Hello").command(3, {40}).command(3, {10}).text("more");
    s.label("short wait").text("Hello").command(3, {20}).command(3, {10}).text("more");
    s.label("typing sounds off").text("A").command(54, {0}).text("B");
    ASSERT_TRUE(s.writeScript(native, "eng"));
    ScriptFixture other("sce02");
    other.label("first").text("F").label("named").text("N").command(20, {2, 77}).command(1);
    ASSERT_TRUE(other.writeScript(native, "eng"));
  }
  // The labels after the table's.
  static u32 labelAfterCases(u32 n) { return kFirstCase + u32(cases().size()) + n; }

  void SetUp() override {
    ScriptGameFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    player[0] = scenario->getScriptPlayer(0);
    player[1] = scenario->getScriptPlayer(1);
    ASSERT_TRUE(player[0] && player[1]);
    frame();  // setup
    units->getMsgWndGUI()->open(true);
    // The tests give the input its mask.
    scenario->getMsgInput()->setMove(false);
    setDebugReportHandler(&gKxDebugChannel, printReport, nullptr);
  }

  void resetStory() {
    player[0]->stop();
    player[1]->stop();
    scenario->reset();
    scenario->mState = 1;
    nScriptScenario::setSkipMode(0);
    scenario->getMsgInput()->setInputMask(0);
    flags->clearGameData();
  }

  u32 reg(u32 i) const { return scenario->mReg[i]; }

 public:  // the case table reaches the fixture
  // Runs a label on player 1 until its command is done; the frames at whose
  // end the text stood paused by the command.
  struct Outcome {
    s32 label;
    u32 waitFrames;
  };
  Outcome runCase(u32 label, const Case& c) {
    uScriptPlayer& p = *player[1];
    const u32 position[2] = {scenario->mChapterNo, scenario->mSceneNo};
    auto done = [&]() -> s32 {
      // A scene jump starts the new scene's main script in the same frame.
      if (scenario->mChapterNo != position[0] || scenario->mSceneNo != position[1]) return SCENE;
      if (!p.isRunning()) return STOPS;
      if (p.mLabelNo != label) return s32(p.mLabelNo);
      if (reg(3) == 99) return GOES_ON;
      return 0;
    };
    bool reached = false;
    u32 wait = 0;
    for (u32 i = 0; i < 120; ++i) {
      frame();
      if (const s32 outcome = done()) return {outcome, wait};
      reached = reached || p.mParam.id == c.id;
      if (reached && p.mExtendRoutine == u32(c.id) &&
          p.getScriptObj()->getTypingState() == cGUIObjText::STATE_STAY)
        ++wait;
    }
    return {0, wait};
  }
  void setSkip(bool skipWait) {
    nScriptScenario::setSkipMode(2);
    scenario->getMsgInput()->setInputMask(uMsgInput::INPUT_SKIP_TRG);
    if (skipWait) player[1]->storeFlag(player[1]->loadFlag() | uScriptPlayer::FLAG_SKIP_WAIT);
  }

  cUnitRef<uScriptPlayer> player[2];
};

// ---- the cases ----

void setReg0To5(FlowCommandsTest&) { sScenario::get()->mReg[0] = 5; }
void setFlag15(FlowCommandsTest&) { sAppFlag::get()->onFlag(1, 5); }
void holdItems(FlowCommandsTest&) {
  sScenario::get()->addEvidence(3);
  sScenario::get()->addProfile(4);
}

const std::vector<Case>& cases() {
  static const std::vector<Case> table = [] {
    std::vector<Case> v = {
        {"end", 1, {}, nullptr, STOPS, 0, nullptr},
        {"wait 0", 3, {0}, nullptr, GOES_ON, 0, nullptr},
        {"wait 6/60 s", 3, {6}, nullptr, GOES_ON, 3,
         [](FlowCommandsTest& t) {
           EXPECT_FALSE(t.player[1]->loadFlag() & (uScriptPlayer::FLAG_WAIT | uScriptPlayer::FLAG_LONG_WAIT));
           EXPECT_EQ(t.player[1]->mTalkMuteFrame, 0);
         }},
        {"wait 40/60 s", 3, {40}, nullptr, GOES_ON, 20,
         [](FlowCommandsTest& t) { EXPECT_FALSE(t.player[1]->loadFlag() & uScriptPlayer::FLAG_WAIT); }},
        {"wait under skip", 3, {20}, [](FlowCommandsTest& t) { t.setSkip(false); }, GOES_ON, 10, nullptr},
        {"wait under skip and skip-wait", 3, {20}, [](FlowCommandsTest& t) { t.setSkip(true); }, GOES_ON, 1, nullptr},
        {"jump", 4, {3}, nullptr, 3, 0, nullptr},

        {"set register", 20, {1, -7}, nullptr, GOES_ON, 0,
         [](FlowCommandsTest&) { EXPECT_EQ(sScenario::get()->mReg[1], u32(-7)); }},
        {"set register 4", 20, {4, 5}, nullptr, GOES_ON, 0,
         [](FlowCommandsTest&) { EXPECT_EQ(sScenario::get()->mPlayer, 0); }},
        {"set register -1", 20, {-1, 5}, nullptr, GOES_ON, 0,
         [](FlowCommandsTest&) { EXPECT_EQ(sScenario::get()->mSceFlag2, 0u); }},
        {"increment", 37, {0}, setReg0To5, GOES_ON, 0,
         [](FlowCommandsTest&) { EXPECT_EQ(sScenario::get()->mReg[0], 6u); }},
        {"decrement", 38, {0}, setReg0To5, GOES_ON, 0,
         [](FlowCommandsTest&) { EXPECT_EQ(sScenario::get()->mReg[0], 4u); }},
        {"increment register 4", 37, {4}, nullptr, GOES_ON, 0,
         [](FlowCommandsTest&) { EXPECT_EQ(sScenario::get()->mPlayer, 0); }},
        {"decrement register -1", 38, {-1}, nullptr, GOES_ON, 0,
         [](FlowCommandsTest&) { EXPECT_EQ(sScenario::get()->mSceFlag2, 0u); }},

        // register 0 holds 5
        {"5 == 5", 21, {0, 0, 5, 2}, setReg0To5, 2, 0, nullptr},
        {"5 == 6", 21, {0, 0, 6, 2}, setReg0To5, GOES_ON, 0, nullptr},
        {"5 != 6", 21, {0, 1, 6, 2}, setReg0To5, 2, 0, nullptr},
        {"5 < 6", 21, {0, 2, 6, 2}, setReg0To5, 2, 0, nullptr},
        {"5 > 6", 21, {0, 3, 6, 2}, setReg0To5, GOES_ON, 0, nullptr},
        {"5 <= 5", 21, {0, 4, 5, 2}, setReg0To5, 2, 0, nullptr},
        {"5 >= 6", 21, {0, 5, 6, 2}, setReg0To5, GOES_ON, 0, nullptr},
        {"operator 6", 21, {0, 6, 99, 2}, setReg0To5, 2, 0, nullptr},
        {"operator -1", 21, {0, -1, 99, 2}, setReg0To5, 2, 0, nullptr},
        {"-1 > 0 signed", 21, {0, 3, 0, 2}, [](FlowCommandsTest&) { sScenario::get()->mReg[0] = u32(-1); }, GOES_ON, 0,
         nullptr},
        {"register 4 never jumps", 21, {4, 6, 0, 2}, nullptr, GOES_ON, 0, nullptr},

        {"weights 0 0 0 0", 22, {0, 1, 0, 2, 0, 3, 0, 4}, nullptr, 1, 0, nullptr},
        {"weights 1 0 0 0", 22, {1, 1, 0, 2, 0, 3, 0, 4}, nullptr, 1, 0, nullptr},
        {"weights 0 0 0 5", 22, {0, 1, 0, 2, 0, 3, 5, 4}, nullptr, 4, 0, nullptr},
        {"weights -100 0 0 5", 22, {-100, 1, 0, 2, 0, 3, 5, 4}, nullptr, 4, 0, nullptr},
        {"weights past 32 bits", 22, {INT_MAX, 1, INT_MAX, 2, INT_MAX, 3, INT_MAX, 4}, nullptr, JUMPS, 0, nullptr},

        // Player 1 waits while player 0 runs the label (three frames).
        {"sub-script call", 26, {s32(kSubLabel)}, nullptr, GOES_ON, 3,
         [](FlowCommandsTest& t) {
           EXPECT_EQ(sScenario::get()->mReg[2], 55u);
           EXPECT_FALSE(t.player[0]->isRunning());
         }},
        {"label by name", 33, {0, 1}, nullptr, GOES_ON, 3,
         [](FlowCommandsTest& t) {
           EXPECT_EQ(sScenario::get()->mReg[2], 77u);
           EXPECT_STREQ(t.player[1]->mJumpLabelName, "named");
         },
         "named"},
        {"label by name, no such label", 33, {0, 1}, nullptr, GOES_ON, 1,
         [](FlowCommandsTest& t) { EXPECT_FALSE(t.player[0]->isRunning()); }, "nameless"},

        {"flag on", 28, {1, 5}, nullptr, GOES_ON, 0, [](FlowCommandsTest&) { EXPECT_TRUE(sAppFlag::get()->isFlag(1, 5)); }},
        {"flag off", 29, {1, 5}, setFlag15, GOES_ON, 0,
         [](FlowCommandsTest&) { EXPECT_FALSE(sAppFlag::get()->isFlag(1, 5)); }},
        {"flag on, bad type", 28, {9, 5}, nullptr, GOES_ON, 0, nullptr},
        {"flag on, wanted on", 30, {1, 5, 1, 2}, setFlag15, 2, 0, nullptr},
        {"flag on, wanted off", 30, {1, 5, 0, 2}, setFlag15, GOES_ON, 0, nullptr},
        {"flag off, wanted off", 30, {1, 5, 0, 2}, nullptr, 2, 0, nullptr},
        {"bad flag type reads off", 30, {9, 5, 0, 2}, nullptr, 2, 0, nullptr},
        {"bad flag type is never on", 30, {9, 5, 1, 2}, nullptr, GOES_ON, 0, nullptr},

        {"scene jump", 31, {0, 1},
         [](FlowCommandsTest&) {
           sScenario* s = sScenario::get();
           s->addEvidence(3);
           s->mMissCount = 2;
           sAppUnit::get()->getMentalGaugeGUI()->setDamage(20);
           sAppFlag::get()->onFlag(0, sAppSound::SYS_FLAG_BGM_LOCK);
         },
         SCENE, 0,
         [](FlowCommandsTest&) {
           const sScenario* s = sScenario::get();
           EXPECT_EQ(s->mScenarioNo, 0u);
           EXPECT_EQ(s->mChapterNo, 2u);
           EXPECT_EQ(s->mSceneNo, 1u);
           EXPECT_EQ(s->mEvidenceSnapshot[0], 3u);
           EXPECT_EQ(s->mMissCount, 0);
           EXPECT_EQ(sAppUnit::get()->getMentalGaugeGUI()->mDamage, 0u);
           EXPECT_FALSE(sAppFlag::get()->isFlag(0, sAppSound::SYS_FLAG_BGM_LOCK));
         }},
        {"scene past the table", 31, {0, 3}, [](FlowCommandsTest&) { sScenario::get()->mMissCount = 2; }, GOES_ON, 0,
         [](FlowCommandsTest&) {
           EXPECT_EQ(sScenario::get()->mSceneNo, 0u);
           EXPECT_EQ(sScenario::get()->mMissCount, 2);
         }},
        {"scene -1", 31, {0, -1}, nullptr, GOES_ON, 0, nullptr},
        {"scenario without a table", 31, {2, 0}, nullptr, GOES_ON, 0, nullptr},
        {"next scene", 39, {}, nullptr, SCENE, 0,
         [](FlowCommandsTest&) {
           EXPECT_EQ(sScenario::get()->mSceneNo, 1u);
           EXPECT_EQ(sScenario::get()->mChapterNo, 2u);
         }},
        {"next scene past the table", 39, {}, [](FlowCommandsTest&) { sScenario::get()->mSceneNo = 2; }, GOES_ON, 0,
         [](FlowCommandsTest&) { EXPECT_EQ(sScenario::get()->mSceneNo, 2u); }},

        {"chapter start", 32, {5}, [](FlowCommandsTest&) { sScenario::get()->mSceFlag = 0x4; }, 5, 0,
         [](FlowCommandsTest&) { EXPECT_EQ(sScenario::get()->mSceFlag & 0x4, 0u); }},
        {"no chapter start", 32, {5}, nullptr, GOES_ON, 0, nullptr},

        {"no branch flag", 50, {0, 2}, nullptr, 2, 0, nullptr},
        {"branch flag off, wanted on", 50, {1, 2}, [](FlowCommandsTest&) { sScenario::get()->addBranchFlag(1, 5); },
         GOES_ON, 0, [](FlowCommandsTest&) { EXPECT_EQ(sScenario::get()->mBranchFlag[0].no, 0); }},
        {"branch flag off, wanted off", 50, {0, 2}, [](FlowCommandsTest&) { sScenario::get()->addBranchFlag(1, 5); }, 2,
         0, [](FlowCommandsTest&) { EXPECT_EQ(sScenario::get()->mBranchFlag[0].no, 0); }},
        {"branch flags on, wanted on", 50, {1, 2},
         [](FlowCommandsTest& t) {
           setFlag15(t);
           sAppFlag::get()->onFlag(2, 1);
           sScenario::get()->addBranchFlag(1, 5);
           sScenario::get()->addBranchFlag(2, 1);
         },
         2, 0, nullptr},
        {"register a branch flag", 51, {1, 5}, nullptr, GOES_ON, 0,
         [](FlowCommandsTest&) {
           EXPECT_EQ(sScenario::get()->mBranchFlag[0].type, 1);
           EXPECT_EQ(sScenario::get()->mBranchFlag[0].no, 5);
         }},

        // position: scenario 0, chapter 0 set to 1, scene 0 whose row holds 3
        {"story position", 52, {0, 1, 3, 2}, [](FlowCommandsTest&) { sScenario::get()->mChapterNo = 1; }, 2, 0, nullptr},
        {"other progress value", 52, {0, 1, 4, 2}, [](FlowCommandsTest&) { sScenario::get()->mChapterNo = 1; }, GOES_ON,
         0, nullptr},
        {"other chapter", 52, {0, 2, 3, 2}, [](FlowCommandsTest&) { sScenario::get()->mChapterNo = 1; }, GOES_ON, 0,
         nullptr},

        {"skip forbidden", 53, {1}, nullptr, GOES_ON, 0,
         [](FlowCommandsTest&) { EXPECT_TRUE(sScenario::get()->mSceFlag & 0x200000); }},
        {"skip allowed", 53, {0}, [](FlowCommandsTest&) { sScenario::get()->mSceFlag = 0x200000; }, GOES_ON, 0,
         [](FlowCommandsTest&) { EXPECT_FALSE(sScenario::get()->mSceFlag & 0x200000); }},
        {"typing sounds off", 54, {0}, nullptr, GOES_ON, 1,
         [](FlowCommandsTest&) { EXPECT_TRUE(sScenario::get()->mSceFlag & 0x400000); }},
        {"typing sounds on", 54, {1}, [](FlowCommandsTest&) { sScenario::get()->mSceFlag = 0x400000; }, GOES_ON, 1,
         [](FlowCommandsTest&) { EXPECT_FALSE(sScenario::get()->mSceFlag & 0x400000); }},

        {"evidence held", 107, {0, 3, 2}, holdItems, 2, 0, nullptr},
        {"person file 3 not held", 107, {1, 3, 2}, holdItems, GOES_ON, 0, nullptr},
        {"person file held", 107, {1, 4, 2}, holdItems, 2, 0, nullptr},
        {"branch items held", 108, {2},
         [](FlowCommandsTest& t) {
           holdItems(t);
           sScenario::get()->addBranchItem(0, 3);
           sScenario::get()->addBranchItem(1, 4);
         },
         2, 0, [](FlowCommandsTest&) { EXPECT_EQ(sScenario::get()->mBranchItem[0].itemId, 0); }},
        {"a branch item missing", 108, {2},
         [](FlowCommandsTest& t) {
           holdItems(t);
           sScenario::get()->addBranchItem(0, 3);
           sScenario::get()->addBranchItem(0, 4);
         },
         GOES_ON, 0, [](FlowCommandsTest&) { EXPECT_EQ(sScenario::get()->mBranchItem[1].itemId, 0); }},
        {"register a branch item", 109, {1, 4}, nullptr, GOES_ON, 0,
         [](FlowCommandsTest&) {
           EXPECT_EQ(sScenario::get()->mBranchItem[0].itemKind, 1);
           EXPECT_EQ(sScenario::get()->mBranchItem[0].itemId, 4);
         }},

        {"scenario mode", 207, {5}, nullptr, GOES_ON, 0, [](FlowCommandsTest&) { EXPECT_EQ(sScenario::get()->mSceMode, 5); }},
        {"now", 214, {1, 2, 3}, nullptr, GOES_ON, 0,
         [](FlowCommandsTest&) {
           const sScenario* s = sScenario::get();
           EXPECT_EQ(s->mNowMode, 1);
           EXPECT_EQ(s->mNowDay, 2);
           EXPECT_EQ(s->mNowPart, 3);
         }},
    };
    static const char* const kNothing[] = {"27", "35", "36", "42", "43", "44", "45", "46", "47", "48", "49"};
    for (const char* id : kNothing) v.push_back({id, std::atoi(id), {1, 2, 3}, nullptr, GOES_ON, 0, nullptr});
    return v;
  }();
  return table;
}

TEST_F(FlowCommandsTest, TheCommandTable) {
  if (!render) GTEST_SKIP();
  const std::vector<Case>& table = cases();
  for (u32 i = 0; i < table.size(); ++i) {
    const Case& c = table[i];
    SCOPED_TRACE(std::to_string(c.id) + " " + c.what);
    resetStory();
    const u32 label = kFirstCase + i;
    ASSERT_TRUE(player[1]->setScript(0, 0, label, false));
    if (c.before) c.before(*this);
    const Outcome o = runCase(label, c);
    if (c.label == JUMPS) {
      EXPECT_GE(o.label, 1);
      EXPECT_LE(o.label, 4);
    } else {
      EXPECT_EQ(o.label, c.label);
    }
    EXPECT_EQ(o.waitFrames, c.waitFrames);
    // A jump lets nothing more of the page run (the end comes after the frame).
    if (c.label != GOES_ON && c.label != STOPS) {
      EXPECT_EQ(reg(3), 0u);
    }
    if (c.after) c.after(*this);
  }
}

// The Part's misuses stay program errors: the fatal report, in a child.
TEST_F(FlowCommandsTest, ScriptMisuseEndsInTheFatalReport) {
  if (!render) GTEST_SKIP();
  struct Misuse {
    const char* what;
    u32 player;
    u32 label;
    const char* report;
  };
  const Misuse misuses[] = {
      {"scene jump on player 0", 0, 0, "シーンジャンプはメインのスクリプトでしか使用できません。"},
      {"next scene on player 0", 0, 1, "シーンジャンプはメインのスクリプトでしか使用できません。"},
      {"scenario 11", 1, 2, "シーンジャンプ命令はシナリオスクリプトのみ使用できます。"},
      {"scenario -1", 1, 3, "シーンジャンプ命令はシナリオスクリプトのみ使用できます。"},
      {"a ninth branch flag", 1, 4, "分岐の条件となるフラグの登録数がオーバーしました。最大8個です。"},
      {"a ninth branch item", 1, 5, "分岐の条件となるアイテムの登録数がオーバーしました。最大8個です。"},
  };
  for (const Misuse& m : misuses) {
    SCOPED_TRACE(m.what);
    EXPECT_EXIT(
        {
          player[m.player]->setScript(0, 0, labelAfterCases(m.label), false);
          frames(10);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), m.report);
  }
}

// After a wait of more than 30/60 s the mouth stays closed until the next
// character is typed, even through a short wait that follows; after a short
// wait it moves all along.
TEST_F(FlowCommandsTest, ALongWaitClosesTheMouthUntilTheNextCharacter) {
  if (!render) GTEST_SKIP();
  struct Mouth {
    u32 label;
    bool talksWhileWaiting;
  };
  for (const Mouth& m : {Mouth{6, false}, Mouth{7, true}}) {
    SCOPED_TRACE(m.label);
    resetStory();
    uScriptPlayer& p = *player[1];
    ASSERT_TRUE(p.setScript(0, 0, labelAfterCases(m.label), false));
    u32 waiting = 0, talking = 0;
    bool ended = false;
    for (u32 i = 0; i < 60 && p.getDrawCharCount() < 7; ++i) {
      frame();
      const bool talks = p.isTalking(p.mTalkChrID);
      if (p.getDrawCharCount() == 5 && p.mExtendRoutine == 3) {
        ++waiting;
        EXPECT_EQ(talks, m.talksWhileWaiting) << "frame " << i;
      } else if (waiting && !ended) {
        // The frame the first wait ended in.
        ended = true;
        EXPECT_EQ(p.mTalkMuteFrame, m.talksWhileWaiting ? 0 : 2);
        EXPECT_EQ(bool(p.loadFlag() & uScriptPlayer::FLAG_LONG_WAIT), !m.talksWhileWaiting);
        EXPECT_EQ(talks, m.talksWhileWaiting);
      }
      if (p.getDrawCharCount() >= 6) talking += talks;
    }
    EXPECT_EQ(waiting, m.talksWhileWaiting ? 15u : 25u);  // 10 + 5 frames, 20 + 5
    EXPECT_GT(talking, 0u);
  }
}

// The switch changes in the frame after the command, not in its own.
TEST_F(FlowCommandsTest, TheTypingSoundSwitchChangesOneFrameLate) {
  if (!render) GTEST_SKIP();
  resetStory();
  uScriptPlayer& p = *player[1];
  ASSERT_TRUE(p.setScript(0, 0, labelAfterCases(8), false));
  for (u32 i = 0; i < 10 && p.mExtendRoutine != 54; ++i) frame();
  ASSERT_EQ(p.mExtendRoutine, 54u);
  EXPECT_FALSE(scenario->mSceFlag & nScriptScenario::SCE_FLAG_TALK_MUTE);
  frame();
  EXPECT_TRUE(scenario->mSceFlag & nScriptScenario::SCE_FLAG_TALK_MUTE);
}

}  // namespace

namespace {

using kxtest::ScenarioHarness;

// One story through the flow commands on the game's main system, page by
// page: flags and registers set and tested, a weighted jump, a label of the
// same script on player 0, a label of another script by name, a timed wait
// cut short by skip with skip-wait, the window opened by a speaker whose
// name-tag row gives the talk sound, and the end.
TEST(FlowStory, PageByPage) {
  if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  enum : s32 { MAIN, CHECK, WEIGHTED, CALL, SUB, WRONG };
  ScriptFixture s("sce01");
  s.label("main").text("Go").command(28, {1, 5}).command(20, {0, 3}).command(30, {1, 5, 1, CHECK}).text("X");
  s.label("check").text("Ok").command(21, {0, 0, 3, WEIGHTED}).command(4, {WRONG});
  s.label("weighted").text("W").command(22, {0, WRONG, 0, WRONG, 0, WRONG, 5, CALL});
  s.label("call").text("C").command(26, {SUB}).text("c").command(23).page();
  s.text("D").stringCommand({0, 1}, "named").text("d").command(23).page();
  s.text("E").command(3, {600}).text("e").command(23).page();
  // The window closed at once, then opened by the speaker (name tag 1).
  s.command(87).command(41, {3, 1}).text("Hello").command(23).page();
  s.command(1).text("Z");
  s.label("sub").text("U").command(37, {0}).command(1);
  s.label("wrong").text("Wrong").command(20, {3, 1});
  ScriptFixture other("sce02");
  other.label("first").text("F").label("named").text("N").command(29, {1, 5}).command(38, {1}).command(1);
  ScenarioHarness h;
  const u32 row = h.addScript(s);
  ASSERT_EQ(h.addScript(other), row + 1);
  // Talk sound types of name tags 0-3: row 1 gives type 3.
  ASSERT_TRUE(ScriptFixture::writeNameTagTable(h.nativeFolder(), {0, 3, 5, 6}));
  ASSERT_TRUE(h.start());
  ASSERT_TRUE(h.play(row));
  auto atPageEnd = [&h] { return h.getPlayer()->getScriptObj()->getTypingState() == cGUIObjText::STATE_PAGE; };
  struct Story {
    bool flag;
    u32 reg[4];
    bool subRunning;
  };
  auto story = [&h] {
    Story st{};
    h.onGame([&] {
      const sScenario* sc = sScenario::get();
      st.flag = sAppFlag::get()->isFlag(1, 5);
      for (u32 i = 0; i < 4; ++i) st.reg[i] = sc->mReg[i];
      st.subRunning = sc->getScriptPlayer(0)->isRunning();
    });
    return st;
  };

  // The flag set and found on, register 0 = 3 found equal, the jump to the
  // only weight, and player 0's label counting register 0 up before the
  // first page of the called label ends. Each jump replaced its page in the
  // frame the page reached the jump.
  ASSERT_LT(h.runUntil(atPageEnd, 200), 200u);
  ASSERT_EQ(h.pages().size(), 4u);
  const s32 labels[] = {MAIN, CHECK, WEIGHTED, CALL};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(h.pages()[i].label, u32(labels[i])) << i;
    EXPECT_EQ(h.pages()[i].ended, i < 3) << i;
  }
  EXPECT_EQ(h.pages()[3].text, "Cc");
  Story st = story();
  EXPECT_TRUE(st.flag);
  EXPECT_EQ(st.reg[0], 4u);
  EXPECT_EQ(st.reg[3], 0u);  // no wrong label ran
  EXPECT_FALSE(st.subRunning);

  // The other script's label by name clears the flag and counts register 1
  // down. The page end takes input once it has waited.
  h.frames(7);
  h.pressPad(0);
  ASSERT_TRUE(h.runPages(4, 5));
  ASSERT_LT(h.runUntil(atPageEnd, 200), 200u);
  EXPECT_EQ(h.pages().back().label, u32(CALL));
  EXPECT_EQ(h.pages().back().page, 1u);
  EXPECT_EQ(h.pages().back().text, "Dd");
  st = story();
  EXPECT_FALSE(st.flag);
  EXPECT_EQ(st.reg[1], u32(-1));
  EXPECT_FALSE(st.subRunning);

  // Ten seconds' wait (300 frames), cut to its second run by skip with
  // skip-wait once the held skip button counts as held; the skip ends the page.
  h.onGame([&h] {
    nScriptScenario::setSkipMode(2);
    uScriptPlayer* p = h.getPlayer();
    p->storeFlag(p->loadFlag() | uScriptPlayer::FLAG_SKIP_WAIT);
  });
  h.frames(7);
  h.holdPad(1, true);
  h.pressPad(0);
  ASSERT_TRUE(h.runPages(6, 60));
  const ScenarioHarness::Page& waited = h.pages()[5];
  EXPECT_EQ(waited.label, u32(CALL));
  EXPECT_EQ(waited.page, 2u);
  EXPECT_EQ(waited.text, "Ee");
  EXPECT_TRUE(waited.skipped);
  EXPECT_LT(waited.frames, 30u);
  h.holdPad(1, false);
  h.onGame([] { nScriptScenario::setSkipMode(0); });

  // The speaker opens the closed window animated and waits for it; its
  // name-tag row's type 3 types the page with sound (56, 33), which no page
  // before it played. The last page ends the script and drops its text.
  bool open = false;
  s32 chr = 0, se = 0, tag = 0;
  u32 windowTag = 0, opening = 0, typedWhileOpening = 0;
  const u32 typed = h.runUntil(
      [&] {
        const uScriptPlayer* p = h.getPlayer();
        if (p->mExtendRoutine == 41 && sAppUnit::get()->getMsgWndGUI()->isBusy()) {
          ++opening;
          typedWhileOpening += p->getDrawCharCount();
        }
        if (p->getScriptObj()->getTypingState() != cGUIObjText::STATE_PAGE) return false;
        open = sAppUnit::get()->getMsgWndGUI()->isOpen();
        windowTag = sAppUnit::get()->getMsgWndGUI()->mNameTagID;
        chr = p->mTalkChrID;
        se = p->mTalkTextSE;
        tag = p->mTalkNameTagID;
        return true;
      },
      100);
  ASSERT_LT(typed, 100u);
  EXPECT_TRUE(open);
  EXPECT_EQ(windowTag, 1u);
  EXPECT_EQ(chr, 3);
  EXPECT_EQ(se, 3);
  EXPECT_EQ(tag, 1);
  EXPECT_GE(opening, 3u);
  EXPECT_EQ(typedWhileOpening, 0u);
  h.frames(7);
  h.pressPad(0);
  ASSERT_TRUE(h.runPages(8, 20));
  const ScenarioHarness::Page& spoken = h.pages()[6];
  EXPECT_EQ(spoken.label, u32(CALL));
  EXPECT_EQ(spoken.page, 3u);
  EXPECT_EQ(spoken.text, "Hello");
  EXPECT_TRUE(spoken.played("playSe", 56, 33));
  EXPECT_FALSE(spoken.skipped);
  for (u32 i = 0; i < 6; ++i) EXPECT_FALSE(h.pages()[i].played("playSe", 56, 33)) << "page " << i;
  ASSERT_EQ(h.pages().size(), 8u);
  EXPECT_EQ(h.pages()[7].label, u32(CALL));
  EXPECT_EQ(h.pages()[7].page, 4u);
  EXPECT_EQ(h.pages()[7].text, "");
  bool running = true;
  h.onGame([&] { running = h.getPlayer()->isRunning(); });
  EXPECT_FALSE(running);
}

}  // namespace
