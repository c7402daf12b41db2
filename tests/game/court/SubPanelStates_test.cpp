// The reading, testimony, court-record and choice states of the sub-panel
// controller in the real main system, headless, under a story waiting at a
// page end: buttons are decided by taps through the touch layer, the court
// record opens and closes with the states that list it, the choice panel
// answers the pad, and the one-frame events reach the script's side.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "game/court/cSubPanelButton.h"
#include "game/court/uCourtFileGUI.h"
#include "game/court/uPageNoGUI.h"
#include "game/court/uSubPanelChoiceGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/court/uSubPanelVisualSelectGUI.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uSaveLoadGUI.h"
#include "game/script/sScenario.h"
#include "game/character/uScene.h"
#include "game/script/uMsgWndGUI.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using C = uSubPanelCtrlGUI;

class SubPanelStates : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_EQ(h.addScript(kxtest::courtTwoPageScript()), 0u);
    // The bundle's bar layout: the buttons take touches where it puts them.
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtFiles({kxtest::courtBarFiles(), moreFiles()})));
    ASSERT_TRUE(kxtest::startCourtStory(h));
    ASSERT_TRUE(h.onGameValue([] { return ctrl()->getButtonGUI()->getResource() != nullptr; }));
  }
  // Bundle files a test's screens need beside the bar's.
  virtual std::vector<std::string> moreFiles() const { return {}; }
  static sAppUnit* units() { return sAppUnit::get(); }
  static C* ctrl() { return kxtest::courtCtrl(); }
  static uCourtFileGUI* file() { return kxtest::courtFile(); }
  // The state waiting with no decision pending.
  bool waitState(s32 state, u32 limit = 60) { return kxtest::waitCtrlState(h, state, limit); }
  void ask(s32 state) {
    h.onGame([&] { units()->setStateSubPanelCtrlGUI(state); });
  }
  // Taps the bar's button of a kind where the layout puts its slot.
  // Without the frames after the release the one-frame events of the tap
  // are still ahead.
  void tapKind(s32 kind, bool settle = true) {
    kxtest::tapBarButton(h, kind);
    if (settle) h.frames(2);
  }
  // Runs until the event bit was raised once; the bit lives one frame.
  bool seeEvent(u32 word, u32 bit, u32 limit = 60) {
    return h.runUntil([&] { return (ctrl()->mEventFlag[word] & bit) != 0; }, limit) < limit;
  }

  ScenarioHarness h;
};

TEST_F(SubPanelStates, TheCourtRecordButtonOpensTheRecordAndBackReturnsToTheEarlierState) {
  h.onGame([] { EXPECT_TRUE(file()->isClosed()); });
  tapKind(3);
  ASSERT_TRUE(waitState(C::STATE_CFILE, 120));
  h.onGame([] {
    EXPECT_EQ(ctrl()->mStateCFilePrev, 1);
    EXPECT_TRUE(file()->isAtRest());
    EXPECT_EQ(file()->getMode(), 1) << "the courtroom's record";
    EXPECT_TRUE(sScenario::get()->mSceFlag2 & 0x40) << "the panel is operable while it is open";
  });
  tapKind(4);
  ASSERT_TRUE(waitState(1, 120));
  h.onGame([] {
    EXPECT_TRUE(file()->isClosed());
    EXPECT_FALSE(sScenario::get()->mSceFlag2 & 0x40);
  });
}

// The record covers the text in two modes: only there the window fades out
// as the record opens.
TEST_F(SubPanelStates, TheRecordClosesTheMessageWindowOnlyInTheModesThatAskIt) {
  struct Case {
    u32 modeBits;
    bool closes;
  };
  for (const Case c : {Case{0u, false}, Case{1u << 1, true}, Case{1u << 7, true}, Case{1u << 3, false}}) {
    SCOPED_TRACE(c.modeBits);
    h.onGame([&] {
      sAppUnit::findSlot<uMsgWndGUI>(sAppUnit::SLOT_MsgWndGUI)->open(true);
      sScenario::get()->mSceFlag |= c.modeBits;
    });
    tapKind(3);
    ASSERT_TRUE(waitState(C::STATE_CFILE, 120));
    h.onGame([&] {
      const uMsgWndGUI* wnd = sAppUnit::findSlot<uMsgWndGUI>(sAppUnit::SLOT_MsgWndGUI);
      EXPECT_EQ(wnd->mAlphaScale < 1.0f, c.closes);
      sScenario::get()->mSceFlag &= ~c.modeBits;
    });
    tapKind(4);
    ASSERT_TRUE(waitState(1, 120));
  }
}

// The psycho-display, insight and consult-hint buttons come only with their
// scenario's answer; the others of the state come either way.
TEST_F(SubPanelStates, TheModeButtonsShowOnlyWhileTheirScenarioAnswerHolds) {
  struct Case {
    const char* name;
    s32 state;
    s32 kind;
    void (*enable)(sScenario*, bool);
  };
  const Case cases[] = {
      {"insight", 10, 9, [](sScenario* s, bool on) {
         s->mSceFlag = on ? s->mSceFlag | sScenario::SCE_FLAG_INSIGHT_ANYWHERE
                          : s->mSceFlag & ~u32(sScenario::SCE_FLAG_INSIGHT_ANYWHERE);
       }},
      {"psycho-display", 10, 8, [](sScenario* s, bool on) {
         const s32 place = s->getScene() ? s->getScene()->mBgNo : -1;
         ASSERT_GE(place, 0) << "the story's scene has a place";
         s->setPsychoPlace(on, u32(place), 0);
       }},
      {"consult hint", 2, 18, [](sScenario* s, bool on) {
         s->mIsConsult = on;
         s->mMissCount = on ? 2 : 0;
       }},
  };
  for (const Case& c : cases)
    for (const bool on : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (on ? " on" : " off"));
      h.onGame([&] { c.enable(sScenario::get(), on); });
      ask(c.state);
      ASSERT_TRUE(waitState(c.state, 120));
      h.frames(2);
      h.onGame([&] {
        const cSubPanelButton* b = ctrl()->getButtonGUI()->getButton(c.kind);
        EXPECT_EQ(b && b->getType() == c.kind && b->mProc != 0, on);
      });
      ask(1);
      ASSERT_TRUE(waitState(1, 120));
      h.onGame([&] { c.enable(sScenario::get(), false); });
    }
}

// Testimony: the court record from state 2 returns to 2; entering the
// record from its detail pages keeps the earlier return state.
TEST_F(SubPanelStates, ATestimonyCourtRecordReturnsToTheTestimonyAndTheDetailPagesKeepTheReturn) {
  ask(2);
  ASSERT_TRUE(waitState(2));
  tapKind(3);
  ASSERT_TRUE(waitState(C::STATE_CFILE, 120));
  EXPECT_EQ(h.onGameValue([] { return ctrl()->mStateCFilePrev; }), 2);
  ask(6);
  ASSERT_TRUE(waitState(6, 120));
  ask(C::STATE_CFILE);
  ASSERT_TRUE(waitState(C::STATE_CFILE, 120));
  EXPECT_EQ(h.onGameValue([] { return ctrl()->mStateCFilePrev; }), 2);
  tapKind(4);
  ASSERT_TRUE(waitState(2, 120));
}

TEST_F(SubPanelStates, APresentNeedsAChosenItemThenClosesTheRecordAtOnce) {
  ask(3);
  ASSERT_TRUE(waitState(3, 120));
  h.onGame([] {
    EXPECT_EQ(file()->getMode(), 2) << "the present view";
    EXPECT_FALSE(ctrl()->mIsTukitukeIOS);
  });
  // Ignored however often it is touched until an item is chosen.
  for (int i = 0; i < 2; ++i) {
    tapKind(1);
    EXPECT_EQ(h.onGameValue([] { return ctrl()->mState; }), 3);
  }
  h.onGame([] {
    file()->mSelectKind = 0;
    file()->mSelectId = 42;
    file()->setSelectIOS(true);
  });
  h.frame();
  EXPECT_TRUE(h.onGameValue([] { return ctrl()->mIsTukitukeIOS; }));
  tapKind(1, false);
  ASSERT_TRUE(seeEvent(0, C::EVENT_PRESENT));
  EXPECT_EQ(h.onGameValue([] { return ctrl()->mStateNext; }), 4);
  // The leaving frame closes the record at once, without its animation.
  h.frame();
  h.onGame([] {
    EXPECT_TRUE(file()->isClosed());
    EXPECT_NE(ctrl()->mState, 3);
    EXPECT_EQ(file()->getSelectInfo() >> 32, 42u);
    EXPECT_EQ(file()->mSelectItem, -1) << "the immediate close forgets the item";
  });
}

TEST_F(SubPanelStates, AThreeAnswerChoiceTurnsWithThePadAndRaisesTheAnswerEvent) {
  h.onGame([] {
    sScenario* s = sScenario::get();
    s->clearChoice();
    for (s32 i = 0; i < 3; ++i) s->addChoice(i, 10 + i);
    s->mChoiceNo = 0;
  });
  ask(7);
  ASSERT_TRUE(h.runUntil([] { return ctrl()->getChoiceGUI()->mMode == uSubPanelChoiceGUI::MODE_CHOOSING; }, 120) <
              120);
  EXPECT_EQ(h.onGameValue([] { return ctrl()->getChoiceGUI()->mChoiceNum; }), 3u);
  h.pressPad(10);
  h.frames(2);
  EXPECT_EQ(h.onGameValue([] { return sScenario::get()->mChoiceNo; }), 2) << "back from 0 wraps to the last";
  h.pressPad(12);
  h.frames(2);
  EXPECT_EQ(h.onGameValue([] { return sScenario::get()->mChoiceNo; }), 0) << "on from the last wraps to 0";
  h.pressPad(10);
  h.frames(2);
  h.pressPad(0);
  ASSERT_TRUE(seeEvent(0, C::EVENT_ANSWER, 120));
  h.onGame([] {
    EXPECT_EQ(sScenario::get()->mChoiceNo, 2);
    EXPECT_EQ(ctrl()->getChoiceGUI()->mMode, uSubPanelChoiceGUI::MODE_HIDDEN);
    EXPECT_TRUE(ctrl()->mIsDecided) << "the state waits for the script";
  });
}

TEST_F(SubPanelStates, TheBacklogFromTheOpenRecordReopensTheRememberedPageAndItem) {
  ask(8);
  ASSERT_TRUE(waitState(8, 120));
  h.onGame([] {
    uCourtFileGUI* f = file();
    for (u32 id = 1; id <= 4; ++id) sScenario::get()->addProfile(id);
    f->open(1, 1, 3, true);  // the player turns to the person files, item 3
  });
  ask(16);
  ASSERT_TRUE(waitState(16, 120));
  h.onGame([] {
    EXPECT_TRUE(file()->isClosed());
    EXPECT_EQ(ctrl()->mCourtOpenTab, 1);
    EXPECT_EQ(ctrl()->mCourtOpenList, 1);
    EXPECT_EQ(ctrl()->mCuurtOpenIndex, 3);
  });
  ask(8);
  ASSERT_TRUE(waitState(8, 120));
  h.onGame([] {
    EXPECT_EQ(file()->getMode(), 1);
    EXPECT_EQ(file()->getList(), 1);
    EXPECT_EQ(file()->mSelectItem, 3);
  });
}

TEST_F(SubPanelStates, ADecisionTheStateDoesNotAnswerStandsUntilTheScriptAsks) {
  h.onGame([] {
    uSubPanelButtonGUI* bar = ctrl()->getButtonGUI();
    bar->setButtonKind(0);
    bar->getButton(0)->mProc = cSubPanelButton::PROC_SHOW;
  });
  h.frames(4);
  tapKind(0);
  h.frames(10);
  h.onGame([] {
    EXPECT_EQ(ctrl()->mState, 1);
    EXPECT_TRUE(ctrl()->mIsDecided);
    EXPECT_TRUE(ctrl()->isStateChanging());
    EXPECT_EQ(ctrl()->mButtonDecType, 0);
  });
  ask(2);
  ASSERT_TRUE(waitState(2, 120));
  EXPECT_FALSE(h.onGameValue([] { return ctrl()->mIsDecided; }));
}

// The menu button opens the save screen (to save, from the game, no slot
// asked for) over the paused story and waits for it; its back resumes the
// units and returns to the reading state.
TEST_F(SubPanelStates, TheMenuWaitsForTheSaveScreenOverThePausedStory) {
  const u64 pause = 1ull << sAppUnit::GROUP_PAUSE;
  tapKind(7);
  ASSERT_TRUE(waitState(24, 120));
  ASSERT_LT(h.runUntil([] { return units()->getSaveLoadGUI()->getState() == uSaveLoadGUI::STATE_WAIT; }, 120), 120u);
  h.onGame([&] {
    const uSaveLoadGUI* screen = units()->getSaveLoadGUI().get();
    EXPECT_EQ(screen->getMode(), uSaveLoadGUI::MODE_SAVE);
    EXPECT_EQ(screen->getContext(), 1);
    EXPECT_EQ(screen->getRequestedSlot(), uSaveLoadGUI::SLOT_NONE);
    EXPECT_EQ(units()->getMoveMask() & pause, 0u) << "the story is paused";
  });
  ASSERT_LT(h.runUntil([] { return units()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_WAIT; }, 120), 120u);
  h.pressPad(uBackBtnGUI::PAD_BACK);
  ASSERT_TRUE(waitState(1, 120));
  h.onGame([&] {
    EXPECT_EQ(units()->getSaveLoadGUI()->getResult(), uSaveLoadGUI::RESULT_BACK);
    EXPECT_NE(units()->getMoveMask() & pause, 0u) << "the story goes on";
  });
  ASSERT_TRUE(h.advancePage());
}

// The chapter end's save states open the save screen over the paused story:
// 30 to save into a slot, which waits for the player and returns to the
// state before; 31 and 32 to write the system file, which ends by itself;
// 31 then returns, 32 leaves for the title through the start-up check after
// a moment on the last picture.
// The system message window, which shows the save's notice.
class SubPanelSaveStates : public SubPanelStates {
 protected:
  std::vector<std::string> moreFiles() const override {
    return {"UI/4_menu/40_title/check.gui", "msg/ios_system_eng.gmd", "system/texture/NullWhite.tex"};
  }
};

TEST_F(SubPanelSaveStates, TheSaveStatesOpenTheSaveScreenAndLeaveAsTheirEndAsks) {
  const u64 pause = 1ull << sAppUnit::GROUP_PAUSE;
  constexpr u32 kChapterEndBit = 1u << 31;
  const struct {
    s32 state, mode, context;
    s64 slot;
    bool gameEnd, continueSave, toTitle;
  } rows[] = {
      {C::STATE_SAVE, uSaveLoadGUI::MODE_SAVE, 2, uSaveLoadGUI::SLOT_NONE, false, false, false},
      {C::STATE_SAVE_CONTINUE, uSaveLoadGUI::MODE_SYSTEM, 2, 0, false, true, false},
      // 32 leaves the continue flag as 31 set it.
      {C::STATE_SAVE_GAME_END, uSaveLoadGUI::MODE_SYSTEM, 3, 0, true, true, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.state);
    h.onGame([] {
      sScenario::get()->mSceFlag |= kChapterEndBit;
      sAppSaveData::get()->mGameEnd = 0;
    });
    ask(r.state);
    ASSERT_TRUE(
        h.waitUntil([&] { return ctrl()->mState == r.state && units()->getSaveLoadGUI()->getState() != 0; }, 120));
    h.onGame([&] {
      const uSaveLoadGUI* screen = units()->getSaveLoadGUI().get();
      EXPECT_EQ(screen->getMode(), r.mode);
      EXPECT_EQ(screen->getContext(), r.context);
      EXPECT_EQ(screen->getRequestedSlot(), r.slot);
      EXPECT_EQ(ctrl()->mIsGameEndSave, r.gameEnd);
      EXPECT_EQ(ctrl()->mIsContinueSave, r.continueSave);
      EXPECT_EQ(units()->getMoveMask() & pause, 0u) << "the story is paused";
    });
    if (r.mode == uSaveLoadGUI::MODE_SAVE) {
      ASSERT_LT(h.runUntil([] { return units()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_WAIT; }, 120), 120u);
      h.pressPad(uBackBtnGUI::PAD_BACK);
    }
    if (r.toTitle) {
      // The system file is written, then the title after the last picture's 90 frames.
      ASSERT_TRUE(h.waitUntil([] { return units()->getSaveLoadGUI()->getState() == 0; }, 300));
      const u32 frames = h.runUntil([] { return sAppSaveData::get()->mGoToTitle == 1; }, 200);
      EXPECT_GE(frames, 80u);
      EXPECT_LT(frames, 100u);
      h.onGame([] {
        sAppSaveData* save = sAppSaveData::get();
        EXPECT_EQ(save->mpAreaAfterCheck, &aScrnTitleIOS::DTI);
        EXPECT_EQ(save->mGameEnd, 1) << "the end of an episode other than 2 and 5";
        EXPECT_TRUE(save->isSystemFileExist());
        EXPECT_EQ(sScenario::get()->mSceFlag & kChapterEndBit, 0u);
      });
      continue;
    }
    // The system file is written on the storage thread.
    ASSERT_TRUE(h.waitUntil([] { return ctrl()->mState == 1 && ctrl()->mStateProc == C::PROC_WAIT; }, 300));
    h.onGame([&] {
      EXPECT_EQ(units()->getSaveLoadGUI()->getResult(),
                r.mode == uSaveLoadGUI::MODE_SAVE ? uSaveLoadGUI::RESULT_BACK : uSaveLoadGUI::RESULT_SYSTEM_WRITTEN);
      EXPECT_NE(units()->getMoveMask() & pause, 0u) << "the story goes on";
      EXPECT_EQ((sScenario::get()->mSceFlag & kChapterEndBit) == 0, r.continueSave);
      EXPECT_EQ(sAppSaveData::get()->mGameEnd, 0);
    });
  }
}

// A script choice of three answers: the decision command shows the panel,
// the pad turns the cursor back from 0 to 2, the advance key takes it, the
// decision wait sees the answer event and the choice jump branches on it.
class SubPanelChoiceStory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScriptFixture s("sce00");
    s.label("start").command(221);
    for (s32 i = 0; i < 3; ++i) s.command(222, {i, i + 1});
    s.command(220).command(223);
    for (const char* answer : {"Zero", "One", "Two"}) s.label(answer).text(answer).command(23).page();
    ASSERT_EQ(h.addScript(s), 0u);
    // The bundle's choice layout, whose answers play their real looks.
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtFiles({{"UI/0_system/02_common/topic.gui"}, kxtest::courtFontFiles()})));
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.startStory(sAppSaveData::START_NEW_GAME));
  }
  static C* ctrl() { return kxtest::courtCtrl(); }
  // The choice panel choosing among the answers.
  bool choosing() {
    return h.waitUntil(
        [] { return ctrl()->mState == 7 && ctrl()->getChoiceGUI()->mMode == uSubPanelChoiceGUI::MODE_CHOOSING; }, 200);
  }
  // The answer page the script branched to; empty when none came.
  std::string answered() {
    std::string out;
    h.waitUntil(
        [&] {
          for (const ScenarioHarness::Page& page : h.pages())
            if (page.text == "Zero" || page.text == "One" || page.text == "Two") out = page.text;
          return !out.empty();
        },
        300);
    return out;
  }
  ScenarioHarness h;
};

TEST_F(SubPanelChoiceStory, ThePadTurnsTheAnswerAndTheScriptBranchesOnIt) {
  ASSERT_TRUE(choosing());
  EXPECT_EQ(h.onGameValue([] { return ctrl()->getChoiceGUI()->mChoiceNum; }), 3u);
  h.pressPad(10);
  h.frames(2);
  ASSERT_EQ(h.onGameValue([] { return sScenario::get()->mChoiceNo; }), 2);
  h.pressPad(0);
  EXPECT_EQ(answered(), "Two");
}

// The same choice taken by touch: a touch on the second answer moves the
// cursor there, its release decides it.
TEST_F(SubPanelChoiceStory, ATouchOnAnAnswerMovesTheCursorAndItsReleaseDecides) {
  ASSERT_TRUE(choosing());
  // A point on the second answer, found by the panel's own hit test.
  const auto at = h.pointOn([]() -> ScenarioHarness::HitTarget {
    const uSubPanelChoiceGUI* panel = ctrl()->getChoiceGUI();
    return {panel, panel->mChoiceButton[1].mTouch.getTarget()};
  });
  ASSERT_GE(at[0], 0.0f) << "the second answer is on the screen";
  h.touchBegan(at);
  h.frames(3);
  EXPECT_EQ(h.onGameValue([] { return sScenario::get()->mChoiceNo; }), 1);
  h.touchEnded(at);
  EXPECT_EQ(answered(), "One");
}

// The detail pages: entering state 6 opens the page number on page 0 of the
// item's pages; a swipe to the left slides the record out, turns to the
// next page and slides it back; back returns to the state before.
TEST_F(SubPanelStates, ASwipeAcrossTheDetailPagesTurnsOnePageAndBackLeaves) {
  ask(C::STATE_CFILE);
  ASSERT_TRUE(waitState(C::STATE_CFILE, 120));
  h.onGame([] {
    // Evidence 50 holds four details.
    sScenario::get()->addEvidence(50);
    file()->selectItem(0);
    sScenario::get()->mSceFlag |= 0x40;  // the record's detail pages are open
  });
  ASSERT_TRUE(waitState(6, 120)) << "the detail bit takes the record to its pages";
  ASSERT_TRUE(h.runUntil([] { return ctrl()->getPageNoGUI()->mRno == uPageNoGUI::RNO_SHOWN; }, 60) < 60);
  h.onGame([] {
    const uPageNoGUI* pages = ctrl()->getPageNoGUI();
    EXPECT_EQ(pages->getPage(), 0);
    EXPECT_EQ(pages->getPageMax(), 3);
    EXPECT_TRUE(pages->isShown());
  });
  // A quick swipe of 400 pixels to the left: a left flick (a held drag
  // needs 576).
  h.touchBegan(h.viewPointOf(440, 160));
  h.frame();
  h.touchMoved(h.viewPointOf(40, 160));
  h.touchEnded(h.viewPointOf(40, 160));
  ASSERT_TRUE(h.runUntil([] { return ctrl()->getPageNoGUI()->getPage() == 1; }, 120) < 120);
  h.frames(20);
  h.onGame([] {
    EXPECT_EQ(ctrl()->getPageNoGUI()->getPage(), 1) << "one page for one swipe";
    EXPECT_EQ(file()->mDetailKind, uCourtFileGUI::DETAIL_TEXTCUT) << "page 1 is a text cut";
    EXPECT_FALSE(ctrl()->getPageNoGUI()->mIsBusy);
    EXPECT_EQ(ctrl()->mLocalRno, 0u);
    sScenario::get()->mSceFlag &= ~0x40u;
  });
  tapKind(4);
  ASSERT_TRUE(waitState(C::STATE_CFILE, 120));
}

// Only data makes the visual-select panel, by class name. Without its
// layout's variable 1 and instance 4 it ends itself and its cursor with it.
TEST_F(SubPanelStates, AVisualSelectPanelWithoutItsLayoutPartsEndsItselfAndItsCursor) {
  cUnitRef<uSubPanelVisualSelectGUI> panel;
  h.onGame([&] {
    const KxDTI* type = KxDTI::findByName("uSubPanelVisualSelectGUI");
    ASSERT_NE(type, nullptr);
    auto* made = kxCast<uSubPanelVisualSelectGUI>(type->newInstance());
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(units()->addUnit(made, sAppUnit::LINE_GUI_00, sAppUnit::MASK_PAUSE_GUI));
    panel.setUnit(made);
  });
  h.frames(3);
  h.onGame([&] {
    EXPECT_EQ(panel.get(), nullptr) << "killed at its set-up";
    const uSpiritVisualCursorGUI* cursor = nullptr;
    for (cUnit* u = units()->getMoveLine(sAppUnit::LINE_GUI_01)->getHead(); u; u = u->getNext())
      if (kxCast<uSpiritVisualCursorGUI>(u) && u->isAlive()) cursor = kxCast<uSpiritVisualCursorGUI>(u);
    EXPECT_EQ(cursor, nullptr) << "its cursor went with it";
  });
}

// ---- the save block's fields that reach the court record and the choice panel ----

TEST(SubPanelStatesBlock, CourtRecordAndChoiceFieldsOutOfRangeRefuseTheBlock) {
  auto good = [] {
    std::vector<u8> b(C::SAVE_SIZE);
    cSaveBlock out(b.data(), u32(b.size()));
    out.putS32(0x08, 1);
    out.putS32(0x0c, 1);
    out.putS32(0x10, 1);
    out.putS32(C::OFS_KOKORO_TOUCH + 4, 3);
    return b;
  };
  struct Case {
    const char* name;
    u32 offset;
    s32 value;
    bool ok;
  };
  const Case cases[] = {
      {"tab 4", 0x28, 4, true},           {"tab 5", 0x28, 5, false},
      {"tab -1", 0x28, -1, false},        {"list 2", 0x2c, 2, true},
      {"list 3", 0x2c, 3, false},         {"choice mode 6", C::OFS_CHOICE, 6, true},
      {"choice mode 7", C::OFS_CHOICE, 7, false}, {"choice count 3", C::OFS_CHOICE + 4, 3, true},
      {"choice count 4", C::OFS_CHOICE + 4, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> b = good();
    cSaveBlock(b.data(), u32(b.size())).putS32(c.offset, c.value);
    EXPECT_EQ(C::checkState(cSaveBlockView(b.data(), u32(b.size()))), c.ok);
  }
}

}  // namespace
