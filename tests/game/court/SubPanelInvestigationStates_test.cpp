// The sub-panel states of investigation play in the real main system,
// headless, on the bundle's bar, detective-part, move and topic layouts: the
// detective menu turns the chosen part into a state or an event, the talk
// state reports its topic, the examine state takes the characters off the
// stage where the cursor looks and puts them back when the player backs out,
// and the evidence, dusting and collation states run against the
// investigation GUI's present forms. Parts are chosen with the pad's decide
// key, buttons by taps; the one-frame events are gathered as the script
// reads them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/court/cSubPanelButton.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uIOSSubPanelDetecMoveGUI.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/investigation/uSubPanelDetecGUI.h"
#include "game/investigation/uSubPanelTopicGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/game/investigation/FingerprintPrints.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using C = uSubPanelCtrlGUI;
using D = uSubPanelDetecGUI;
using T = uSubPanelTopicGUI;

constexpr u32 kSysFlagViewMove = 42;
// The characters the tests stand have table rows but no archive here.
constexpr s32 kActor = 12;

class SubPanelInvestigationStates : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_EQ(h.addScript(kxtest::courtTwoPageScript()), 0u);
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtFiles(
        {kxtest::courtBarFiles(),
         {"UI/1_ig/13_dtc/dtc_index.gui", "UI/1_ig/13_dtc/ios_dtc_move.gui", "UI/0_system/02_common/topic.gui",
          "UI/1_ig/13_dtc/tex/dtc_move_pic00_BM_NOMIP.tex", "msg/bg_eng.gmd", "msg/topic_sce00_eng.gmd",
          "msg/topic_sce01_eng.gmd", "table/APP_PARAM_ID_BG.prp", "system/texture/NullWhite.tex", "table/APP_PARAM_ID_CHARACTER.prp"}})));
    addMoreFiles();
    ASSERT_TRUE(kxtest::startCourtStory(h));
    ASSERT_TRUE(h.onGameValue([] { return ctrl()->getButtonGUI()->getResource() != nullptr; }));
    h.onGame([] {
      for (u8& on : sce()->mDetectiveFlag.button) on = 1;
    });
  }
  virtual void addMoreFiles() {}
  static sAppUnit* units() { return sAppUnit::get(); }
  static C* ctrl() { return kxtest::courtCtrl(); }
  static D* detec() { return ctrl()->getDetecGUI(); }
  static T* topics() { return ctrl()->getTopicGUI(); }
  static uInvestigationGUI* inv() { return ctrl()->getInvestigationGUI(); }
  static sScenario* sce() { return sScenario::get(); }
  static cSubPanelButton* button(s32 kind) { return ctrl()->getButtonGUI()->getButton(kind); }
  static bool ready(s32 kind) {
    const s32 p = button(kind)->mProc;
    return p == cSubPanelButton::PROC_SHOW || p == cSubPanelButton::PROC_READY;
  }
  static bool waiting(s32 state) { return ctrl()->mState == state && ctrl()->mStateProc == C::PROC_WAIT; }
  void ask(s32 state) {
    h.onGame([&] { units()->setStateSubPanelCtrlGUI(state); });
  }
  bool until(const std::function<bool()>& done, u32 limit = 90) { return h.runUntil(done, limit) < limit; }
  // Runs until `done`, gathering the event words of every frame on the way.
  bool gather(const std::function<bool()>& done, u32 limit = 90) {
    return until(
        [&] {
          events[0] |= ctrl()->mEventFlag[0];
          events[1] |= ctrl()->mEventFlag[1];
          return done();
        },
        limit);
  }
  // The menu waiting with the part panel open and at rest, its cursor on
  // the part.
  void openMenu(s32 part) {
    h.onGame([&] { detec()->setRememberedButton(part); });
    ask(9);
    ASSERT_TRUE(until([] { return waiting(9) && detec()->mState == D::MODE_WAIT; }));
    h.frames(2);
    ASSERT_EQ(h.onGameValue([] { return detec()->mCursor; }), part);
  }
  void backToReading() {
    ask(1);
    ASSERT_TRUE(until([] { return waiting(1) && !ctrl()->isBusy(); }, 120));
  }
  void tapWhenReady(s32 kind) {
    ASSERT_TRUE(until([&] { return ready(kind); }, 60)) << kind;
    kxtest::tapBarButton(h, kind);
  }

  u32 events[2] = {};
  ScenarioHarness h;
};

// Each part with and without a jump label and, for examine and move, while
// the scenario forbids it: the state it opens, or the event the script reads
// with the part kept in mDetecPart.
TEST_F(SubPanelInvestigationStates, TheDetectiveMenuTurnsThePartIntoAStateOrAnEvent) {
  constexpr u32 kNoMove = 1u << 8, kNoExamine = 1u << 9;
  const struct {
    s32 part;
    bool label;
    u32 forbid;
    s32 state;
    u32 step;
    u32 event0, event1;
  } rows[] = {
      {D::PART_TALK, false, 0, 10, 0, 0, 0},
      {D::PART_TALK, true, 0, 1, 0, 0, 0x4000000},
      {D::PART_EXAMINE, false, kNoExamine, 1, 0, 0x10000, 0},
      {D::PART_EXAMINE, false, 0, 9, 11, 0x100000, 0},
      {D::PART_EXAMINE, true, 0, 1, 0, 0, 0x4000000},
      {D::PART_PRESENT, true, 0, 1, 0, 0, 0x4000000},
      {D::PART_MOVE, false, kNoMove, 1, 0, 0x10000, 0},
      {D::PART_MOVE, false, 0, 14, 0, 0, 0},
      {D::PART_MOVE, true, 0, 1, 0, 0, 0x4000000},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "part " << r.part << " label " << r.label << " forbid " << r.forbid);
    h.onGame([&] {
      sScenario* s = sce();
      for (s32& label : s->mDetectiveSel) label = -1;
      if (r.label) s->mDetectiveSel[r.part] = 700 + r.part;
      s->mSceFlag2 = (s->mSceFlag2 & ~(kNoMove | kNoExamine)) | r.forbid;
      s->mDetectiveSub = 5;
      s->mTopicSel = 3;
    });
    openMenu(r.part);
    events[0] = events[1] = 0;
    h.pressPad(0);
    ASSERT_TRUE(gather([&] { return waiting(r.state) && ctrl()->mLocalRno == r.step && (r.state == 9 || ctrl()->mStatePrev == 9); }))
        << h.onGameValue([] { return ctrl()->mState; });
    h.frame();
    EXPECT_EQ(events[0] & (0x10000 | 0x100000), r.event0);
    EXPECT_EQ(events[1] & 0x4000000, r.event1);
    h.onGame([&] {
      EXPECT_EQ(sce()->mDetectiveSub, r.event1 ? r.part : 5);
      if (r.state == 10) {
        EXPECT_EQ(sce()->mTopicSel, 0) << "talk opens on the first topic";
      }
      EXPECT_EQ(sce()->mSceFlag & (1u << 8), 0u) << "the menu's mode bit goes with the choice";
    });
    backToReading();
  }
}

// The part comes from the panel's cursor, which a save or the cursor on no
// button can leave off the four parts: the menu says so and opens again.
TEST_F(SubPanelInvestigationStates, APartOffTheFourReopensTheMenu) {
  for (s32 cursor : {s32(D::PART_NONE), 4, -1, 99}) {
    SCOPED_TRACE(cursor);
    openMenu(D::PART_TALK);
    h.onGame([&] {
      detec()->mCursor = cursor;
      ctrl()->mLocalRno = 10;
    });
    h.frame();
    h.onGame([] {
      EXPECT_EQ(ctrl()->mState, 9);
      EXPECT_EQ(ctrl()->mLocalRno, 0u);
      EXPECT_EQ(detec()->mState, D::MODE_WAIT);
      EXPECT_NE(sce()->mSceFlag & (1u << 8), 0u) << "still in the menu";
    });
    backToReading();
  }
}

// Talk without a label: the decided topic raises 0x800 once the panel has
// played its decide; the back button returns to the menu.
TEST_F(SubPanelInvestigationStates, TalkReportsTheDecidedTopicAndBacksToTheMenu) {
  static constexpr u32 kPlace = 1;
  h.onGame([] {
    sScenario* s = sce();
    s->getScene()->mBgNo = s32(kPlace);
    s->mTopic[kPlace] = {};
    s->setTopic(kPlace, 8, 100);
    s->setTopic(kPlace, 9, 101);
  });
  openMenu(D::PART_TALK);
  h.pressPad(0);
  ASSERT_TRUE(until([] { return waiting(10) && topics()->getMode() == T::MODE_CHOOSE; }));
  h.frame();
  h.onGame([] { EXPECT_NE(sce()->mSceFlag & (1u << 9), 0u) << "the talk mode bit"; });
  tapWhenReady(4);
  ASSERT_TRUE(until([] { return waiting(9); }, 120)) << "back to the menu";
  ASSERT_TRUE(until([] { return detec()->mState == D::MODE_WAIT; }));
  h.frames(2);

  h.pressPad(0);
  ASSERT_TRUE(until([] { return waiting(10) && topics()->getMode() == T::MODE_CHOOSE; }));
  h.frame();
  const auto at = h.pointOn([]() -> ScenarioHarness::HitTarget { return {topics(), topics()->mTopicButton[1].mpInst}; });
  ASSERT_GE(at[0], 0.0f);
  h.touchBegan(at);
  h.frames(2);
  h.touchEnded(at);
  events[0] = 0;
  ASSERT_TRUE(gather([] { return ctrl()->mLocalRno == 11; }));
  h.frame();
  EXPECT_NE(events[0] & 0x800, 0u);
  h.onGame([] {
    EXPECT_EQ(topics()->getTopicLabel(), 101);
    EXPECT_EQ(sce()->mSceFlag & (1u << 9), 0u);
  });
}

// The script's menu, played: its routine opens the parts, the player takes
// talk with the pad and a topic with a touch, and the menu logs the topic
// and jumps to its label, whose page is the next the player reads.
class SubPanelMenuScript : public SubPanelInvestigationStates {
 protected:
  enum : u32 { L_MENU, L_HEARD };
  void addMoreFiles() override {
    ScriptFixture s("sce02");
    s.label("menu").text("Look").command(371).text("X");
    s.label("heard").text("Heard").command(23).page();
    row = h.addScript(s);
    ScriptFixture bg("bg00");
    bg.label("arrived").text("Moved").command(23).page();
    ASSERT_EQ(h.addScript(bg, uScriptPlayer::SCRIPT_TYPE_BG), 0u);
    ASSERT_TRUE(h.addBundleShaders());
    ASSERT_TRUE(h.addBundleFiles({"archive/bg010_eng.arc"}));
  }
  u32 row = 0;
};

TEST_F(SubPanelMenuScript, TalkThroughTheMenuLogsTheTopicAndJumpsToIt) {
  static constexpr u32 kPlace = 1;
  static constexpr s32 kTopic = 9;
  h.onGame([] {
    sScenario* s = sce();
    s->getScene()->mBgNo = s32(kPlace);
    s->mTopic[kPlace] = {};
    s->setTopic(kPlace, 8, s32(L_MENU));
    s->setTopic(kPlace, kTopic, s32(L_HEARD));
    for (s32& label : s->mDetectiveSel) label = -1;
    s->mDetectivePhase = 5;
    detec()->setRememberedButton(D::PART_TALK);
  });
  ASSERT_TRUE(h.play(row, L_MENU));
  ASSERT_TRUE(until([] { return waiting(9) && detec()->mState == D::MODE_WAIT; }, 120));
  h.frames(2);
  h.pressPad(0);
  ASSERT_TRUE(until([] { return waiting(10) && topics()->getMode() == T::MODE_CHOOSE; }, 120));
  h.frame();
  const auto at = h.pointOn([]() -> ScenarioHarness::HitTarget { return {topics(), topics()->mTopicButton[1].mpInst}; });
  ASSERT_GE(at[0], 0.0f);
  h.touchBegan(at);
  h.frames(2);
  h.touchEnded(at);
  ASSERT_TRUE(until([this] { return h.getPlayer()->mLabelNo == u32(L_HEARD); }, 200)) << "the topic's label";
  ASSERT_TRUE(h.waitAtPageEnd(h.pages().back().page));
  const auto& page = h.pages().back();
  EXPECT_EQ(page.label, u32(L_HEARD));
  EXPECT_EQ(page.text, "Heard");
  h.onGame([] {
    EXPECT_NE(sce()->mTopicReadBits[kTopic / 32] & (1u << (kTopic % 32)), 0u) << "the topic is read";
    EXPECT_EQ(ctrl()->mState, 1) << "the panel back to reading";
  });
  bool logged = false;
  for (const auto& p : h.pages())
    for (const auto& e : p.logged) logged |= e.scriptType == 13;
  EXPECT_TRUE(logged) << "the topic's log entry";
}

// Move through the menu: the place chosen on the move panel is where the
// stage goes, and the place's background script is what plays next.
TEST_F(SubPanelMenuScript, MoveThroughTheMenuChangesTheBackground) {
  h.onGame([] {
    sScenario* s = sce();
    for (auto& v : s->mDetectiveValue) v = {};
    s->mDetectiveValue[0] = {1, 2, 0};
    s->mDetectiveValue[1] = {1, 0, 0};
    s->getScene()->mLayoutNo = 2;
    for (s32& label : s->mDetectiveSel) label = -1;
    s->mDetectivePhase = 5;
    detec()->setRememberedButton(D::PART_MOVE);
  });
  ASSERT_TRUE(h.play(row, L_MENU));
  ASSERT_TRUE(until([] { return waiting(9) && detec()->mState == D::MODE_WAIT; }, 120));
  h.frames(2);
  h.pressPad(0);
  ASSERT_TRUE(until([] {
    return waiting(14) && ctrl()->getDetecMoveGUI()->mState == uIOSSubPanelDetecMoveGUI::MODE_WAIT;
  }, 120));
  h.frame();
  h.pressPad(12);
  h.frames(2);
  ASSERT_EQ(h.onGameValue([] { return ctrl()->getDetecMoveGUI()->mCursor; }), 1);
  h.pressPad(0);
  ASSERT_TRUE(h.waitUntil([this] {
    return h.getPlayer()->mScriptType == s32(uScriptPlayer::SCRIPT_TYPE_BG);
  }, 300)) << "the place's background script";
  ASSERT_TRUE(h.waitAtPageEnd(h.pages().back().page));
  EXPECT_EQ(h.pages().back().text, "Moved");
  h.onGame([] {
    EXPECT_EQ(sce()->getScene()->mLayoutNo, 0) << "the chosen place";
    EXPECT_TRUE(sce()->getScene()->isLoadEnd());
  });
}

// Insight from talk: button 9 raises 0x1000000, and the talk state leaves
// for state 0 with the insight look: sound 2/14, the background towards
// black over 5 frames, button 9 playing its decide.
TEST_F(SubPanelInvestigationStates, InsightLeavesTalkWithItsOwnLook) {
  h.onGame([] {
    sce()->mSceFlag |= sScenario::SCE_FLAG_INSIGHT_ANYWHERE;
    sce()->mTopic[0] = {};
    sce()->setTopic(0, 8, 100);
    sce()->getScene()->mBgNo = 0;
  });
  openMenu(D::PART_TALK);
  h.pressPad(0);
  ASSERT_TRUE(until([] { return waiting(10); }, 120));
  const size_t seen = h.pages().back().sounds.size();
  tapWhenReady(9);
  events[0] = 0;
  ASSERT_TRUE(gather([] { return ctrl()->mStateProc == C::PROC_OUT && ctrl()->mLocalRno == 1; }, 30));
  EXPECT_NE(events[0] & 0x1000000, 0u);
  h.onGame([] {
    EXPECT_NE(sce()->mSceFlag & (1u << 19), 0u) << "the insight mode bit";
    EXPECT_GE(button(9)->mProc, cSubPanelButton::PROC_DECIDE) << "its decide plays";
    const uBgFader* bg = sAppFade::get()->mpBgFader.get();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->mEnd, KxVector4(0, 0, 0, 1));
  });
  u32 insightSounds = 0;
  const auto& calls = h.pages().back().sounds;
  for (size_t i = seen; i < calls.size(); ++i)
    insightSounds += calls[i].op == "playSe" && calls[i].args[0] == 2 && calls[i].args[1] == 14;
  EXPECT_EQ(insightSounds, 1u);
  ASSERT_TRUE(until([] { return ctrl()->mState == 0; }, 120));
}

// Move without a label: the destination decided on the move panel raises
// 0x8000 once the panel has played its decide.
TEST_F(SubPanelInvestigationStates, MoveReportsTheDecidedDestination) {
  h.onGame([] {
    sScenario* s = sce();
    for (auto& v : s->mDetectiveValue) v = {};
    s->mDetectiveValue[0] = {1, 0, 10};
    s->mDetectiveValue[1] = {1, 1, 11};
    s->getScene()->mLayoutNo = 0;
  });
  openMenu(D::PART_MOVE);
  h.pressPad(0);
  ASSERT_TRUE(until([] {
    return waiting(14) && ctrl()->getDetecMoveGUI()->mState == uIOSSubPanelDetecMoveGUI::MODE_WAIT;
  }, 120));
  h.frame();
  h.pressPad(12);
  h.frames(2);
  ASSERT_EQ(h.onGameValue([] { return ctrl()->getDetecMoveGUI()->mCursor; }), 1);
  events[0] = 0;
  h.pressPad(0);
  ASSERT_TRUE(gather([] { return ctrl()->mLocalRno == 11; }, 120));
  h.frame();
  EXPECT_NE(events[0] & 0x8000, 0u);
  h.onGame([] { EXPECT_EQ(ctrl()->getDetecMoveGUI()->getChosenPlace()->mValue, 11); });
}

// The present part without a label opens the court record's investigation
// present view on the item chosen last time; a present copies the chosen
// item into the scenario and raises 0x2000; back returns to the menu.
TEST_F(SubPanelInvestigationStates, ThePresentOpensOnTheItemChosenLastTime) {
  h.onGame([] {
    for (u32 id = 1; id <= 4; ++id) sce()->mEvidenceList.push(id);
  });
  openMenu(D::PART_PRESENT);
  h.onGame([] { sce()->mPresentSelect = 2; });
  h.pressPad(0);
  ASSERT_TRUE(until([] { return waiting(11); }, 120));
  h.onGame([] {
    EXPECT_EQ(sce()->mPresentSelect, 0) << "the menu starts the present on the first item";
    EXPECT_EQ(kxtest::courtFile()->getMode(), 4);
    EXPECT_EQ(kxtest::courtFile()->getSelectItem(), 0);
    EXPECT_NE(sce()->mSceFlag2 & (1u << 6), 0u);
  });
  h.onGame([] {
    kxtest::courtFile()->mSelectItem = 3;
    kxtest::courtFile()->mSelectKind = 0;
    kxtest::courtFile()->mSelectId = 4;
    kxtest::courtFile()->setSelectIOS(true);
  });
  h.frame();
  tapWhenReady(1);
  events[0] = 0;
  ASSERT_TRUE(gather([] { return ctrl()->mLocalRno == 100; }, 120));
  h.frame();
  EXPECT_NE(events[0] & 0x2000, 0u);
  h.onGame([] {
    EXPECT_EQ(sce()->mDetectivePresent[0], 0);
    EXPECT_EQ(sce()->mDetectivePresent[1], 4);
    EXPECT_EQ(sce()->mDetectivePresent[2], 3);
    EXPECT_EQ(sce()->mPresentSelect, 3);
    EXPECT_EQ(sce()->mSceFlag2 & (1u << 6), 0u);
  });
  // Asked for again, the view opens on the item presented.
  backToReading();
  ask(11);
  ASSERT_TRUE(until([] { return waiting(11); }, 120));
  h.onGame([] { EXPECT_EQ(kxtest::courtFile()->getSelectItem(), 3); });
  tapWhenReady(4);
  ASSERT_TRUE(until([] { return waiting(9); }, 120));
}

// Pointing out (15): the investigation GUI's decision raises 0x400 at once;
// the court-record button leaves for state 5 with the GUI suspended.
TEST_F(SubPanelInvestigationStates, PointingOutReportsTheDecisionAndLeavesForTheRecord) {
  ask(15);
  ASSERT_TRUE(until([] { return waiting(15); }, 120));
  h.onGame([] { inv()->mIsDecided = 1; });
  events[0] = 0;
  ASSERT_TRUE(gather([] { return ctrl()->mLocalRno == 1; }, 10));
  h.frame();
  EXPECT_NE(events[0] & 0x400, 0u);
  backToReading();
  h.onGame([] { inv()->mIsDecided = 0; });
  ask(15);
  ASSERT_TRUE(until([] { return waiting(15); }, 120));
  tapWhenReady(3);
  ASSERT_TRUE(until([] { return ctrl()->mState == 5; }, 120));
  h.onGame([] { EXPECT_TRUE(inv()->mSuspended); });
}

// ---- examining ----

class SubPanelExamineState : public SubPanelInvestigationStates {
 protected:
  // A character of that id standing at the position, in the scene slot.
  static uCharacter* stand(u32 slot, s32 id, s32 position) {
    auto* c = new uCharacter(id);
    if (!units()->addUnit(c, sAppUnit::LINE_CHARACTER, sAppUnit::MASK_PAUSE_CHARACTER)) return nullptr;
    c->mStagePos = position;
    sce()->getScene()->setCharacterSlot(slot, c);
    return c;
  }
  static bool standsAt(s32 id, s32 position) {
    const uCharacter* c = sce()->getScene()->getCharacterByPosition(position);
    return c && c->mId == id;
  }
  void placeFour() {
    h.onGame([] {
      ASSERT_NE(stand(0, 11, 3), nullptr);
      ASSERT_NE(stand(1, kActor, 6), nullptr);
      ASSERT_NE(stand(2, 13, 41), nullptr);
      ASSERT_NE(stand(3, 14, 45), nullptr);
    });
    h.frames(2);
  }
  void enterExamine() {
    ask(12);
    ASSERT_TRUE(until([] { return waiting(12) && ctrl()->mLocalRno == 3; }, 120));
  }
};

// Positions 6-9 and 40-46 leave the stage while the cursor looks, the first
// two kept; backing out of a view-less examination raises 0x200000 and asks
// the stage for the kept two again. Without their archives the stage
// refuses them: the entries go and nothing stands there.
TEST_F(SubPanelExamineState, TheLookedAtCharactersLeaveAndAreAskedBackOnTheBackButton) {
  placeFour();
  enterExamine();
  h.frames(12);
  h.onGame([] {
    EXPECT_EQ(ctrl()->mSavedChr[0], kActor);
    EXPECT_EQ(ctrl()->mSavedChrPos[0], 6);
    EXPECT_EQ(ctrl()->mSavedChr[1], 13);
    EXPECT_EQ(ctrl()->mSavedChrPos[1], 41);
    EXPECT_TRUE(standsAt(11, 3)) << "position 3 is out of the look";
    for (s32 position : {6, 41, 45}) EXPECT_FALSE(sce()->getScene()->getCharacterByPosition(position)) << position;
    EXPECT_NE(sce()->mSceFlag & (1u << 16), 0u) << "the examine mode bit";
  });
  tapWhenReady(4);
  events[0] = 0;
  ASSERT_TRUE(gather([] { return ctrl()->mLocalRno == 14; }));
  h.frame();
  EXPECT_NE(events[0] & 0x200000, 0u);
  h.onGame([] {
    EXPECT_FALSE(sce()->getScene()->getCharacterByPosition(6));
    EXPECT_FALSE(sce()->getScene()->getCharacterByPosition(41));
    EXPECT_FALSE(sce()->getScene()->getCharacterByPosition(45)) << "only two are kept";
    EXPECT_EQ(ctrl()->mSavedChr[0], -1);
    EXPECT_EQ(ctrl()->mSavedChr[1], -1);
  });
}

// Two characters the bundle has figures for, stood by the stage itself, so
// the kept pair really comes back through the stage on the way out.
class SubPanelExamineKeptFigures : public SubPanelExamineState {
 protected:
  static constexpr s32 kFirst = 4, kSecond = 87;
  void addMoreFiles() override {
    ASSERT_TRUE(h.addBundleShaders());
    ASSERT_TRUE(h.addBundleFiles({"table/APP_PARAM_CHARACTER_POS.prp", "archive/chr_kokoro_004.arc",
                                  "archive/chr_kokoro_087.arc"}));
  }
};

TEST_F(SubPanelExamineKeptFigures, TheKeptCharactersComeBackWhereTheyStood) {
  // Their archives in first, as the stage's own load command asks for them
  // (the two wear no costume: the row is the id).
  h.onGame([] {
    sce()->getScene()->requestCharacterArchive(kFirst);
    sce()->getScene()->requestCharacterArchive(kSecond);
  });
  ASSERT_TRUE(h.waitUntil([] {
    return sAppResource::get()->isLoadedArchive("archive\\chr_kokoro_004") &&
           sAppResource::get()->isLoadedArchive("archive\\chr_kokoro_087");
  }, 120));
  h.onGame([] {
    ASSERT_NE(sce()->getScene()->addCharacter(kFirst, 6, 64, 0, 1.0f), nullptr);
    ASSERT_NE(sce()->getScene()->addCharacter(kSecond, 41, 64, 0, 1.0f), nullptr);
  });
  ASSERT_TRUE(until([] { return standsAt(kFirst, 6) && standsAt(kSecond, 41); }, 120));
  enterExamine();
  ASSERT_TRUE(until([] {
    return !sce()->getScene()->getCharacterByPosition(6) && !sce()->getScene()->getCharacterByPosition(41);
  }, 30));
  h.onGame([] {
    EXPECT_EQ(ctrl()->mSavedChr[0], kFirst);
    EXPECT_EQ(ctrl()->mSavedChr[1], kSecond);
  });
  tapWhenReady(4);
  events[0] = 0;
  ASSERT_TRUE(gather([] { return ctrl()->mLocalRno == 14; }));
  h.frame();
  EXPECT_NE(events[0] & 0x200000, 0u);
  ASSERT_TRUE(until([] { return standsAt(kFirst, 6) && standsAt(kSecond, 41); }, 120));
  h.onGame([] {
    EXPECT_EQ(ctrl()->mSavedChr[0], -1);
    EXPECT_EQ(ctrl()->mSavedChr[1], -1);
    for (s32 position : {6, 41}) {
      const uCharacter* c = sce()->getScene()->getCharacterByPosition(position);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->mAction, 64) << "the creation value of an id without its own";
    }
  });
}

// A view move asked for through system flag 42 runs before any button is
// read: the state goes straight to its back-out, the flag cleared, and no
// character leaves the stage.
TEST_F(SubPanelExamineState, APendingViewMoveRunsBeforeAnyButton) {
  placeFour();
  h.onGame([] { sAppFlag::get()->onFlag(0, kSysFlagViewMove); });
  ask(12);
  ASSERT_TRUE(gather([] { return waiting(12) && ctrl()->mLocalRno == 14; }, 120));
  h.frame();
  EXPECT_NE(events[0] & 0x200000, 0u);
  h.onGame([] {
    EXPECT_FALSE(sAppFlag::isSystemFlag(kSysFlagViewMove));
    EXPECT_EQ(ctrl()->mButtonDecType, C::DEC_NONE) << "no button was read";
    EXPECT_TRUE(standsAt(kActor, 6));
    EXPECT_EQ(ctrl()->mSavedChr[0], -1);
  });
}

// The investigation GUI's decision ends the examination: 0x80000 every frame
// until the script moves on, the examine mode bit cleared.
TEST_F(SubPanelExamineState, ADecisionRaisesTheExamineEventEveryFrame) {
  enterExamine();
  h.onGame([] { inv()->mIsDecided = 1; });
  ASSERT_TRUE(until([] { return ctrl()->mLocalRno == 7; }));
  u32 raised = 0;
  h.runUntil(
      [&] {
        raised += (ctrl()->mEventFlag[0] & 0x80000) != 0;
        return false;
      },
      5);
  EXPECT_EQ(raised, 5u);
  h.onGame([] { EXPECT_EQ(sce()->mSceFlag & (1u << 16), 0u); });
}

// Leaving for the court record, the backlog or the menu: the state each
// button leads to, the investigation GUI suspended on the way.
TEST_F(SubPanelExamineState, TheCommonButtonsLeaveForTheirStates) {
  const struct {
    s32 kind, state;
  } rows[] = {{3, 5}, {6, 16}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.kind);
    enterExamine();
    tapWhenReady(r.kind);
    ASSERT_TRUE(until([&] { return ctrl()->mState == r.state; }, 120));
    h.onGame([] { EXPECT_TRUE(inv()->mSuspended); });
    backToReading();
  }
}

// ---- the save block ----

// The kept characters come from the save and go to the stage: an id off
// the character table or a position off the stage refuses the block.
TEST_F(SubPanelInvestigationStates, TheBlockRefusesKeptCharactersOffTheStage) {
  const struct {
    s32 id, pos;
    bool ok;
  } rows[] = {
      {-1, -1, true}, {12, 6, true},  {156, 47, true}, {157, 6, false},
      {-2, 6, false}, {12, 48, false}, {12, -2, false},
  };
  h.onGame([&] {
    std::vector<u8> bytes(C::SAVE_SIZE);
    cSaveBlock block(bytes.data(), C::SAVE_SIZE);
    ctrl()->saveState(block);
    ASSERT_TRUE(C::checkState(block));
    for (const auto& r : rows) {
      for (u32 entry = 0; entry < 2; ++entry) {
        std::vector<u8> copy = bytes;
        cSaveBlock changed(copy.data(), C::SAVE_SIZE);
        changed.putS32(C::OFS_SAVED_CHR + 4 * entry, r.id);
        changed.putS32(0x9a8 + 4 * entry, r.pos);
        EXPECT_EQ(C::checkState(changed), r.ok) << r.id << " at " << r.pos << " entry " << entry;
      }
    }
  });
}

// ---- the evidence check, dusting and collation ----

// The evidence check (33): the investigation GUI's decision takes the
// examine button away, suspends fully and raises 0x2000000 on the way back
// to reading.
TEST_F(SubPanelInvestigationStates, TheEvidenceCheckEndsOnTheDecision) {
  ask(33);
  ASSERT_TRUE(until([] { return waiting(33) && ctrl()->mLocalRno == 2; }, 120));
  h.onGame([] {
    EXPECT_EQ(inv()->mIsPanelLock, 0);
    inv()->mIsDecided = 1;
  });
  events[0] = 0;
  ASSERT_TRUE(gather([] { return waiting(1); }, 120));
  EXPECT_NE(events[0] & 0x2000000, 0u);
  h.onGame([] { EXPECT_TRUE(inv()->mSuspended); });
}

// Dusting (65) in powder mode shows the dust button and takes its taps as
// powder; the evidence GUI's mode switch swaps it for the collate button.
TEST_F(SubPanelInvestigationStates, DustingDustsAndSwapsItsButtonsOnTheModeSwitch) {
  constexpr u32 kFingerprintScreen = 1u << 1;
  ask(65);
  ASSERT_TRUE(until([] { return waiting(65) && ready(25); }, 120));
  h.frame();
  h.onGame([] {
    EXPECT_NE(sce()->mSceFlag2 & kFingerprintScreen, 0u);
    EXPECT_EQ(inv()->mIsPanelLock, 0) << "the lock goes once the button is ready";
  });
  // Evidence 5's spacing cycle counts the powder steps that reach a model.
  h.onGame([] {
    ASSERT_NE(kxtest::givePrints(inv(), {kxtest::printAt(0)}), nullptr);
    inv()->mEvidenceNo = 5;
    inv()->mPowderStep = 0;
    inv()->mIsDecided = 0;
  });
  kxtest::tapBarButton(h, 25);
  ASSERT_TRUE(until([&] { return inv()->mPowderStep == 1; }, 20));
  h.onGame([] { kxtest::dropPrints(inv()); });

  h.onGame([] {
    inv()->mIsPointerMode = 1;
    inv()->mpEvidenceGUI->mIsModeSwitched = true;
  });
  h.frame();
  h.onGame([] {
    inv()->mpEvidenceGUI->mIsModeSwitched = false;
    EXPECT_EQ(ctrl()->mLocalRno, 7u);
    EXPECT_EQ(inv()->mIsPanelLock, 1);
  });
  ASSERT_TRUE(until([] { return ctrl()->mLocalRno == 2 && ready(28); }, 120));
  h.frame();
  h.onGame([] { EXPECT_EQ(inv()->mIsPanelLock, 0); });
}

// Collation (67): the screen in its selecting look is switched back on
// entry; turned to it again it plays the decide sound and, once its inner
// step has run, the state goes on to the backlog with the look restored.
TEST_F(SubPanelInvestigationStates, CollationLeavesOnceTheScreenHasRunItsStep) {
  h.onGame([] { inv()->createCheckGUI(); });
  h.frames(2);
  ASSERT_TRUE(h.onGameValue([] { return inv()->getCheckGUI() != nullptr; }));
  h.onGame([] { inv()->getCheckGUI()->setSelectMode(true); });
  ask(67);
  ASSERT_TRUE(until([] { return waiting(67) && ctrl()->mLocalRno == 1; }, 120));
  h.onGame([] {
    EXPECT_FALSE(inv()->getCheckGUI()->getSelectMode());
    inv()->getCheckGUI()->setSelectMode(true);
  });
  ASSERT_TRUE(until([] { return ctrl()->mState == 16; }, 120));
  h.onGame([] { EXPECT_TRUE(inv()->getCheckGUI()->getSelectMode()); });
}

}  // namespace
