// The insight and psycho-display commands as the player runs them: the
// settings as a table, the insight
// start and hit through their steps with the panel's button answered as
// the player would, the insight GUI's waits, and a psycho display opened,
// stepped and closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <string>
#include <vector>

#include "engine/framework/sAppPad.h"
#include "game/character/uCharacter.h"
#include "game/character/uQuakeEffect.h"
#include "game/character/uScene.h"
#include "game/framework/uFlashEffect.h"
#include "game/special/uInsightDemoGUI.h"
#include "game/special/uInsightGUI.h"
#include "game/special/uPsychoGUI.h"
#include "tests/game/script/InsightCommandsRoad.h"

namespace {

using kxtest::CourtScriptFixture;
using Case = CourtScriptFixture::Case;
constexpr s32 GOES_ON = CourtScriptFixture::GOES_ON;

sScenario* sce() { return sScenario::get(); }
uPsychoGUI* psycho() { return sAppUnit::findSlot<uPsychoGUI>(sAppUnit::SLOT_PsychoGUI); }
uInsightGUI* insight() { return sAppUnit::findSlot<uInsightGUI>(sAppUnit::SLOT_InsightGUI); }
uInsightDemoGUI* demo() { return sAppUnit::findSlot<uInsightDemoGUI>(sAppUnit::SLOT_InsightDemoGUI); }

constexpr u32 kPsychoBit = 1u << 23, kSwitchBit = 1u << 28, kInsightTextBit = 1u << 19, kStartBit = 1u << 20,
              kMouthBit = 1u << 26;

class InsightCommandsTest : public kxtest::ModeCommandFixture {
 protected:
  Systems systems() const override { return {.fade = true, .effect = true}; }
  // The insight GUI reads its records from the bundle's table.
  void writeFiles() override {
    kxtest::ModeCommandFixture::writeFiles();
    std::ifstream in(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/table/APP_PARAM_INSIGHT.prp", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ASSERT_FALSE(bytes.str().empty()) << "the bundle's insight table";
    std::filesystem::create_directories(native + "/table");
    std::ofstream(native + "/table/APP_PARAM_INSIGHT.prp", std::ios::binary) << bytes.str();
  }

  enum : u32 { PSYCHO, PSYCHO_2, PSYCHO_END, START, HIT, OPEN, ALT, CLOSE, SIGN, FLOW, FLOW_TWO, WITHOUT_GUI };
  // The commands that step a GUI made earlier.
  static constexpr u32 kStepIds[] = {217, 230, 231, 233, 234, 247, 256, 257, 189, 192};
  void moreLabels(ScriptFixture& s) override {
    auto body = [&](const std::string& name, const std::vector<std::pair<u32, std::vector<s32>>>& commands) {
      s.label(name).text("A");
      for (const auto& [id, args] : commands) s.command(id, args);
      endCase(s);
    };
    body("psycho", {{235, {3}}, {232, {}}, {230, {}}, {256, {}}, {257, {}}, {233, {}}});
    body("psycho 2", {{235, {2}}, {239, {}}, {247, {}}, {217, {}}});
    body("psycho end", {{239, {}}, {238, {}}});
    body("insight start", {{179, {3}}, {174, {2}}});
    body("insight hit", {{186, {5, 12}}});
    body("insight open", {{179, {4}}, {178, {1}}});
    body("insight alternate start", {{179, {5}}, {188, {1}}, {192, {}}});
    body("insight close", {{188, {0}}, {189, {}}});
    body("insight sign", {{175, {}}});
    // The labels of the outcomes (targets 1-5), the tell window, the mode
    // started; the page after it waits while the player looks.
    for (s32 type : {0, 3}) {
      s.label("insight flow " + std::to_string(type)).text("A");
      s.command(177, {1, 2, 3, 4}).command(182, {5}).command(185).command(178, {type});
      s.text("The tell shows now.").page().text("B");
      endCase(s);
    }
    for (u32 id : kStepIds) addCase(s, "without its GUI " + std::to_string(id), id, {});
  }

  std::vector<Case> makeCases() override {
    auto ii = []() -> const sScenario::cInsightInfo& { return sce()->mInsightInfo; };
    auto pi = []() -> const sScenario::cPsychoInfo& { return sce()->mPsychoInfo; };
    return {
        {"a place", 176, {1, 4, 7}, nullptr, GOES_ON, [=] { EXPECT_TRUE(sce()->isInsightPlace(4, 7)); }},
        {"a place past the table", 176, {1, 35, 7}, nullptr, GOES_ON, [=] { EXPECT_EQ(ii().mPlaceBit, 0u); }},
        {"the target", 176, {0, 3, 1}, nullptr, GOES_ON,
         [=] { EXPECT_EQ((std::vector<s32>{ii().mTarget[0], ii().mTarget[1]}), (std::vector<s32>{3, 1})); }},
        {"four values", 177, {1, 2, 3, 4}, nullptr, GOES_ON, [=] {
           EXPECT_EQ((std::vector<s32>(ii().mCommandValue, ii().mCommandValue + 4)), (std::vector<s32>{1, 2, 3, 4}));
         }},
        {"a history entry", 179, {6}, nullptr, GOES_ON, [] { EXPECT_EQ(sce()->getInsightHistory(), 6); }},
        {"a fifth history entry", 179, {9},
         [] {
           for (s32 v : {1, 2, 3, 4}) sce()->addInsightHistory(v);
         },
         GOES_ON,
         [=] {
           for (s32 i = 0; i < 4; ++i) EXPECT_EQ(ii().mHistory[i].value, i + 1);
         }},
        {"the start values", 181, {2, 5, 3, 1}, nullptr, GOES_ON, [=] {
           EXPECT_EQ((std::vector<s32>(ii().mStartValue, ii().mStartValue + 4)), (std::vector<s32>{2, 5, 3, 1}));
         }},
        {"the single value", 182, {8}, nullptr, GOES_ON, [=] { EXPECT_EQ(ii().mSelectValue, 8); }},
        {"the history emptied", 187, {},
         [] {
           sce()->addInsightHistory(3);
           sce()->mInsightInfo.mHistoryIndex = 2;
         },
         GOES_ON,
         [=] {
           EXPECT_EQ(ii().mHistory[0].used, 0);
           EXPECT_EQ(ii().mHistoryIndex, 0);
         }},
        {"the pair of 215", 215, {5, 6}, nullptr, GOES_ON, [=] {
           EXPECT_EQ(ii().mWord[1], 5);
           EXPECT_EQ(ii().mWord[2], 6);
         }},
        {"a psycho place", 228, {1, 3, 9}, nullptr, GOES_ON, [] { EXPECT_TRUE(sce()->isPsychoPlace(3, 9)); }},
        {"a psycho place past the table", 228, {1, 40, 9}, nullptr, GOES_ON, [=] { EXPECT_EQ(pi().mPlaceBit, 0u); }},
        {"the psycho target", 228, {0, 2, 0}, nullptr, GOES_ON, [=] { EXPECT_EQ(pi().mTarget[0], 2); }},
        {"the lock count", 235, {3}, nullptr, GOES_ON, [] { EXPECT_EQ(sce()->getPsychoValue(), 3); }},
        {"a lock", 236, {1, 4, 5}, nullptr, GOES_ON, [] { EXPECT_TRUE(sce()->isPsychoMatch(4, 5)); }},
        {"no lock", 236, {0, 4, 5}, [] { sce()->mPsychoInfo.mLock = 1; }, GOES_ON, [=] {
           EXPECT_EQ(pi().mLock, 0);
           EXPECT_EQ(pi().mLockPair[0], 0);
         }},
        {"the switch on", 237, {1}, nullptr, GOES_ON, [] { EXPECT_TRUE(sce()->mSceFlag & kSwitchBit); }},
        {"the switch off", 237, {0}, [] { sce()->mSceFlag |= kSwitchBit; }, GOES_ON,
         [] { EXPECT_FALSE(sce()->mSceFlag & kSwitchBit); }},
    };
  }

  // The panel button of `kind` shown and ready, as its state's item leaves
  // it, and decided by its pad trigger (pad button 2), which stays
  // triggered until release(): the fixture's frames do not step the pad.
  void decide(s32 kind) {
    buttons->setButtonKind(kind);
    cSubPanelButton* b = buttons->getButton(kind);
    ASSERT_NE(b, nullptr);
    b->setState(cSubPanelButton::STATE_NORMAL, false);
    b->mProc = cSubPanelButton::PROC_READY;
    if (!mPad) {
      mPad = std::make_unique<sAppPad>();
      mPad->setup();
      mPad->getPad().Kind = 3;
    }
    mPad->getPad().mRawBits = sAppPad::ENTRY_MASK[2];
    mPad->update();
  }
  void release() {
    if (!mPad) return;
    mPad->getPad().mRawBits = 0;
    mPad->update();
  }
  void TearDown() override {
    mPad.reset();
    kxtest::ModeCommandFixture::TearDown();
  }
  std::unique_ptr<sAppPad> mPad;
};

TEST_F(InsightCommandsTest, TheSettingCommands) { runTable(); }

// Without the GUI they step, these commands print and go on at once.
TEST_F(InsightCommandsTest, WithoutTheirGUIThePsychoAndInsightStepsGoOnAtOnce) {
  for (u32 n = 0; n < std::size(kStepIds); ++n) {
    const u32 id = kStepIds[n];
    SCOPED_TRACE(id);
    resetStory();
    bool waited = false;
    EXPECT_EQ(runLabel(labelAfterCases(WITHOUT_GUI + n), 30, [&] { waited = waited || player->mExtendRoutine == id; }),
              GOES_ON);
    EXPECT_FALSE(waited);
    EXPECT_FALSE(psycho() || insight());
  }
}

// 257 with a display that runs no request ends on its first run; with one
// running it waits the request out.
TEST_F(InsightCommandsTest, TheIdleWaitEndsAtOnceWithoutARequest) {
  const u32 label = labelAfterCases(WITHOUT_GUI + 7);
  ASSERT_EQ(kStepIds[7], 257u);
  for (bool busy : {false, true}) {
    SCOPED_TRACE(busy);
    resetStory();
    sAppUnit::get()->createPsychoGUI();
    if (busy) psycho()->reactRock();
    u32 waits = 0;
    EXPECT_EQ(runLabel(label, 60, [&] { waits += isWaiting(257); }), GOES_ON);
    if (busy) {
      EXPECT_GT(waits, 1u);
    } else {
      EXPECT_LE(waits, 1u);
    }
    sAppUnit::get()->deletePsychoGUI();
    steps(2);
  }
}

// The sequence a routine step belongs to, by its first step; 0 idle.
s32 sequenceOf(u32 rno) {
  for (u32 first : {49u, 45u, 29u, 23u, 20u, 16u, 1u})
    if (rno >= first) return s32(first);
  return 0;
}

TEST_F(InsightCommandsTest, APsychoDisplayOpensWithItsLocksStepsAndCloses) {
  resetStory();
  std::vector<s32> requests;
  s32 locks = -1;
  bool flagWithGUI = true;
  EXPECT_EQ(runLabel(labelAfterCases(PSYCHO), 400,
                     [&] {
                       if (const uPsychoGUI* gui = psycho()) {
                         const s32 seq = sequenceOf(gui->mRno);
                         if (seq > 0 && (requests.empty() || requests.back() != seq)) requests.push_back(seq);
                         locks = gui->mRockType;
                         flagWithGUI = flagWithGUI && (sce()->mSceFlag & kPsychoBit);
                       }
                     }),
            GOES_ON);
  EXPECT_EQ(requests, (std::vector<s32>{1, 23, 49, 20}));
  EXPECT_EQ(locks, 3);
  EXPECT_TRUE(flagWithGUI);
  EXPECT_EQ(psycho(), nullptr);
  EXPECT_FALSE(sce()->mSceFlag & kPsychoBit);

  // The second start and the close with its flag byte.
  resetStory();
  u8 closeFlag = 0;
  EXPECT_EQ(runLabel(labelAfterCases(PSYCHO_2), 200, [&] {
              if (const uPsychoGUI* gui = psycho()) closeFlag = gui->mNoFinale;
            }),
            GOES_ON);
  EXPECT_EQ(closeFlag, 1);
  EXPECT_EQ(psycho(), nullptr);
  EXPECT_FALSE(sce()->mSceFlag & kPsychoBit);

  // 238 takes the display down and gives the scene its colour back.
  resetStory();
  scene()->mBgDark = 1;
  scene()->setColorRate(0.0f);
  EXPECT_EQ(runLabel(labelAfterCases(PSYCHO_END), 200), GOES_ON);
  EXPECT_EQ(psycho(), nullptr);
  EXPECT_EQ(scene()->mBgDark, 0);
  EXPECT_FLOAT_EQ(scene()->mColorRate, 1.0f);
}

// The insight start: the panel opens its insight state, the player taps the
// insight button, the screen darkens, the opening demo plays behind a white
// cover, the insight GUI comes up and its answer jumps to the history's label.
TEST_F(InsightCommandsTest, AnInsightStartRunsItsStepsToTheAnswerLabel) {
  resetStory();
  buttons->setButtonKind(9);
  scene()->mBgNo = 3;
  bool started = false, decided = false, pressed = false, demoOne = false, whiteCover = false, dark = false;
  s32 jumped = runLabel(labelAfterCases(START), 400, [&] {
    const u32 flag = sce()->mSceFlag;
    if (!started && (flag & kStartBit) && (flag & kMouthBit) && ctrl->mState == 28 && !ctrl->isStateChanging()) {
      started = true;
      decide(9);
      return;
    }
    if (started && !decided && (flag & kInsightTextBit)) {
      decided = true;
      release();
      EXPECT_FALSE(flag & kMouthBit);
    }
    // Leaving the insight state presses the button: its decided look runs
    // to 15, which the routine waits for.
    pressed = pressed || buttons->getButton(9)->mProc == cSubPanelButton::PROC_DECIDED;
    if (const uInsightDemoGUI* d = demo()) demoOne = demoOne || d->mDemoKind == 1;
    dark = dark || fade->mpBgFader->mValue.x == 0.0f;
    if (const uMasterFader* f = fade->mpMasterFader[0].get()) whiteCover = whiteCover || f->mValue.x > 0.0f;
    if (uInsightGUI* gui = insight()) {
      EXPECT_EQ(gui->mInsightType, 2);
      EXPECT_EQ(demo(), nullptr);
      gui->requestState(uInsightGUI::STATE_ANSWERED);
    }
  });
  EXPECT_TRUE(started);
  EXPECT_TRUE(decided);
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(demoOne);
  EXPECT_TRUE(whiteCover);
  EXPECT_TRUE(dark);
  EXPECT_EQ(jumped, 3);
  EXPECT_EQ(scene()->mBgDark, 1);
  EXPECT_NE(scene()->getInsightBg(), nullptr);
  // The decided look ran to its end before the demo; the button is gone.
  EXPECT_EQ(buttons->getButton(9)->mProc, cSubPanelButton::PROC_IDLE);
  EXPECT_EQ(buttons->getButton(9)->mState, cSubPanelButton::STATE_HIDDEN);
  // The background went dark for the demo and is back from its tint.
  EXPECT_FLOAT_EQ(fade->mpBgFader->mValue.x, 1.0f);
}

TEST_F(InsightCommandsTest, AnInsightHitFlashesQuakesAndPlaysItsDemo) {
  resetStory();
  uCharacter* c = add(5);
  scene()->createInsightBg();
  bool flashed = false, quaked = false, covered = false, hitDemo = false;
  EXPECT_EQ(runLabel(labelAfterCases(HIT), 400,
                     [&] {
                       flashed = flashed || effect->mpFlashEffect[0]->mRno != uFlashEffect::RNO_IDLE;
                       quaked = quaked || effect->mpQuakeEffect[0]->isRunning();
                       covered = covered || fade->mpMasterFader[0]->mValue.x > 0.0f;
                       if (const uInsightDemoGUI* d = demo()) hitDemo = hitDemo || d->mDemoKind == 2;
                     }),
            GOES_ON);
  EXPECT_TRUE(flashed);
  EXPECT_TRUE(quaked);
  EXPECT_TRUE(covered);
  EXPECT_TRUE(hitDemo);
  EXPECT_EQ(c->mAction, 12);
  EXPECT_FALSE(c->mSeCtrl.mPlayFlag);
  EXPECT_EQ(demo(), nullptr);
  EXPECT_EQ(scene()->getInsightBg(), nullptr);
}

TEST_F(InsightCommandsTest, TheInsightGUIsWaits) {
  // 178 opens the GUI and jumps by its answer.
  resetStory();
  EXPECT_EQ(runLabel(labelAfterCases(OPEN), 60, [&] {
              if (uInsightGUI* gui = insight()) gui->requestState(uInsightGUI::STATE_ANSWERED);
            }),
            4);
  EXPECT_EQ(insight()->mInsightType, 1);

  // 188 opens it with its alternate start and the hold timing; 192 leaves
  // through the panel's state 29 and jumps to the answer.
  resetStory();
  sAppUnit::get()->deleteInsightGUI();
  steps(2);
  // The start values name the base character, which takes its action at the
  // GUI's start; 192 fades the close-up's insight layer out. This road has no
  // character table to make the close-up from: a bare one stands in for it.
  uCharacter* base = add(6);
  uCharacter* closeUp = add(8);
  sce()->mInsightInfo.mStartValue[0] = 6;
  sce()->mInsightInfo.mStartValue[1] = 7;
  bool left = false;
  EXPECT_EQ(runLabel(labelAfterCases(ALT), 120,
                     [&] {
                       left = left || ctrl->mState == 29;
                       if (uInsightGUI* gui = insight(); gui && !gui->getTarget()) gui->mpTargetChar = closeUp;
                     }),
            5);
  EXPECT_EQ(base->mAction, 7);
  EXPECT_TRUE(left);
  ASSERT_NE(insight(), nullptr);
  EXPECT_EQ(closeUp->getMotion(uInsightGUI::TARGET_LAYER)->getMotionNo(), uInsightGUI::LAYER_CLEAR_MOTION);
  EXPECT_EQ(insight()->mAltStart, 1);
  EXPECT_EQ(insight()->getState(), uInsightGUI::STATE_ANSWERED);
  EXPECT_TRUE(scenario->getMsgInput()->mAutoHoldEnable);

  // 175 plays the sign demo to its end and deletes it.
  resetStory();
  bool sign = false;
  u32 waits = 0;
  EXPECT_EQ(runLabel(labelAfterCases(SIGN), 120,
                     [&] {
                       if (const uInsightDemoGUI* d = demo()) sign = sign || d->mDemoKind == 0;
                       waits += isWaiting(175);
                     }),
            GOES_ON);
  EXPECT_TRUE(sign);
  EXPECT_GT(waits, 1u);
  EXPECT_EQ(demo(), nullptr);

  // 189 starts the scripted hit and waits until the cursor has reached the tell.
  resetStory();
  sAppUnit::get()->deleteInsightGUI();
  steps(2);
  add(6);
  sce()->mInsightInfo.mStartValue[0] = 6;
  bool hitShown = false, hiddenBefore = true;
  EXPECT_EQ(runLabel(labelAfterCases(CLOSE), 120,
                     [&] {
                       uInsightGUI* gui = insight();
                       if (gui && gui->getState() == 17) hiddenBefore = hiddenBefore && !gui->mCursorShown;
                       if (!gui || !gui->getSub() || gui->getState() != 19) return;
                       hitShown = gui->mCursorShown;
                       gui->getSub()->mCursorPos = KxVector2(0, -35);  // record 0's tell
                     }),
            GOES_ON);
  EXPECT_TRUE(hitShown);
  EXPECT_TRUE(hiddenBefore) << "the cursor stays hidden until the scripted hit";
  ASSERT_NE(insight(), nullptr);
  EXPECT_EQ(insight()->getState(), uInsightGUI::STATE_CLOSED);
}

// The player at the insight GUI as the pad and panel give it: the cursor on
// the tell, the insight button and the confirm; backing out first; a miss
// with the tell window closed; the second tell of type 3; leaving.
struct FlowCase {
  const char* name;
  u32 label;  // FLOW or FLOW_TWO
  KxVector2 cursor;
  bool tellWindow;
  bool backFirst;
  bool leave;
  s32 jumped;  // outcome labels: 1 success, 2 second tell, 3 miss, 5 leave
};

TEST_F(InsightCommandsTest, TheOutcomeJumpsToItsLabel) {
  const FlowCase cases[] = {
      {"the tell found", FLOW, {0, -35}, true, false, false, 1},
      {"backed out, then found", FLOW, {0, -35}, true, true, false, 1},
      {"the window closed is a miss", FLOW, {0, -35}, false, false, false, 3},
      {"off the rectangle is a miss", FLOW, {100, 80}, true, false, false, 3},
      {"the second tell of type 3", FLOW_TWO, {-95, 55}, true, false, false, 2},
      {"left", FLOW, {0, -35}, true, false, true, 5},
  };
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    resetStory();
    sAppUnit::get()->deleteInsightGUI();
    steps(2);
    add(6);
    sce()->mInsightInfo.mStartValue[0] = 6;
    s32 pressed = -1;  // the button decided last
    bool backedOut = !c.backFirst, resumed = false;
    const s32 jumped = runLabel(labelAfterCases(c.label), 600, [&] {
      uInsightGUI* gui = insight();
      if (pressed >= 0) {
        release();
        pressed = -1;
      }
      if (!gui || !gui->getSub()) return;
      if (!c.tellWindow) sce()->mInsightInfo.mFlag = 0;
      const s32 rno = gui->getState();
      if (rno == 3 && backedOut && c.backFirst && !resumed)
        resumed = !(player->loadFlag() & uScriptPlayer::FLAG_ANALYZE_PAUSE);
      // The pad decides every ready button: only the one pressed is ready.
      // Back and leave take pad entry 1, the others entry 2.
      auto press = [&](s32 kind) {
        for (s32 k : {4, 11, 13, 14})
          if (cSubPanelButton* b = buttons->getButton(k)) b->mProc = cSubPanelButton::PROC_IDLE;
        decide(pressed = kind);
        if (kind == 4 || kind == 11) {
          mPad->getPad().mRawBits = sAppPad::ENTRY_MASK[1];
          mPad->update();
        }
      };
      if (rno == 3) {
        gui->getSub()->mCursorPos = c.cursor;
        press(c.leave ? 11 : 14);
      } else if (rno == 6) {
        press(backedOut ? 13 : 4);
        backedOut = true;
      }
    });
    EXPECT_EQ(jumped, c.jumped);
    if (c.backFirst) {
      EXPECT_TRUE(resumed) << "the text was released in cursor mode again";
    }
    EXPECT_EQ(insight(), nullptr);
    EXPECT_FALSE(sce()->mSceFlag & kInsightTextBit);
    release();
  }
}

}  // namespace

namespace {

// The three families fill their ids whole: a handler for each, and a wait
// routine exactly where the command takes time.
TEST(CommandTables, TheInsightScopeAndComboFamiliesAreInstalled) {
  uScriptPlayer::installCommands();
  std::vector<s32> ids = {172, 173, 174, 175, 176, 177, 178, 179, 181, 182, 186, 187, 188, 189, 192, 215, 217,
                          227, 228, 246, 247, 256, 257, 402, 406, 407, 414, 423, 437, 481, 482, 484, 485, 487,
                          511, 541, 664, 665};
  for (s32 id = 230; id <= 239; ++id) ids.push_back(id);
  for (s32 id = 460; id <= 476; ++id) ids.push_back(id);
  for (s32 id = 516; id <= 521; ++id) ids.push_back(id);
  for (s32 id : ids) {
    EXPECT_TRUE(uScriptPlayer::getHandler(id)) << id;
    EXPECT_EQ(uScriptPlayer::getRoutine(id) != nullptr, uScriptPlayer::hasWaitRoutine(u32(id))) << id;
  }
}

}  // namespace
