// The detective-part menu commands as the player runs them: the table of
// the data commands, the menu routine answered frame by frame as the panels
// would answer, and a detective-part loop over several openings of the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "game/character/uScene.h"
#include "game/framework/cAppParamInvestigation.h"
#include "game/framework/sAppFlag.h"
#include "game/investigation/uIOSSubPanelDetecMoveGUI.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/investigation/uSubPanelDetecGUI.h"
#include "game/investigation/uSubPanelTopicGUI.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/cDetectivePanelLink.h"
#include "game/script/uBackLogGUI.h"
#include "tests/game/script/CourtScriptFixture.h"
#include "game/script/uEventcutGUI.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/builders/PictureLayouts.h"

namespace {

using kxtest::CourtScriptFixture;
using Case = CourtScriptFixture::Case;
// Expected result where the script passes the command without a jump. A 0 is ambiguous: it stands
// for a command still waiting, but also for a jump to label 0. Tests that expect 0 therefore look
// at isWaiting() or at the script type too.
constexpr s32 GOES_ON = CourtScriptFixture::GOES_ON;

sScenario* sce() { return sScenario::get(); }
sAppUnit* hub() { return sAppUnit::get(); }
uSubPanelCtrlGUI* panel() { return hub()->getSubPanelCtrlGUI().get(); }

// The talk-topic, move and detective-part panels as the tests answer them.
struct TestPanels : cDetectivePanelLink {
  // The setters only record what the menu asked for, and the getters hand back what the test put
  // into the fields. No panel logic runs here, so a busy panel stays busy until the test clears
  // topicBusy.
  void setTopicMode(s32 mode) override { topicMode = mode; }
  bool isTopicBusy() const override { return topicBusy; }
  s32 getTopicNo() const override { return topicNo; }
  s32 getTopicLabel() const override { return topicLabel; }
  s32 getMoveLayoutNo() const override { return moveLayout; }
  s32 getMoveBgScript() const override { return moveBgScript; }
  void setRememberedButton(s32 button) override { remembered = button; }
  void resetDtcPanel() override { ++resets; }
  // -1 means that the menu has not asked for a mode yet; the pending-topic test waits for 7 here.
  s32 topicMode = -1;
  bool topicBusy = false;
  s32 topicNo = 0, topicLabel = 0;
  s32 moveLayout = 0, moveBgScript = 0;
  // -1 tells "never called" from a call with button 0, which the menu makes when a topic has
  // changed.
  s32 remembered = -1;
  u32 resets = 0;
};

// One bit per topic, 32 to a word: topic 37 is bit 5 of word 1. There is no range check, so
// callers must pass a number that lies inside the array.
bool topicRead(u32 t) { return sce()->mTopicReadBits[t / 32] & (1u << (t % 32)); }

// A menu test goes through freshMenu(), its own story values, openMenu(), answer() and runOn(), in
// this order. The menu gets its input from three places: the story in sScenario, the values in
// panels, and the event words of the panel controller, which step() fills from mAnswer.
class DetectiveCommandsTest : public CourtScriptFixture {
 protected:
  void writeFiles() override {
    // Eight backgrounds, numbered like their rows, so that row 2, where the move tests go, has the
    // layout path l2 and the archive bg2.
    AppParamTables::Rows bg;
    for (u32 i = 0; i < 8; ++i)
      bg.push_back({{"path", "layout\\l" + std::to_string(i)}, {"archive", "archive\\bg" + std::to_string(i)}});
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_ID_BG", bg));
    // The table of background scripts has a single row, so script 0 of that type is whatever
    // bgScript() names.
    ASSERT_TRUE(ScriptFixture::writeScriptTable(native, uScriptPlayer::SCRIPT_TYPE_BG, {bgScript()}));
    // The frame counts 0 and 4 serve the check of getStep(): the first is the special case, the
    // second gives a quarter.
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_INV_EVI_TGT",
                                          {{{"frame", "0"}, {"camX", "2"}}, {{"frame", "4"}, {"Qw", "1"}}}));
    ASSERT_TRUE(AppParamTables::writeFile(
        native, "APP_PARAM_INV_EVI", {{{"model", "evi\\m"}, {"startY", "90"}, {"frame", "3"}, {"moveY", "2.5"}}}));
    CourtScriptFixture::writeFiles();
  }
  // Virtual so that a derived fixture can put its own script behind row 0 while the rest of
  // writeFiles() stays the same.
  virtual std::string bgScript() const { return "sce01"; }
  void SetUp() override {
    CourtScriptFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    save = new sAppSaveData;
    // The link is static and points into this test object, so it must be cleared in releaseOwn()
    // before the object goes away.
    cDetectivePanelLink::set(&panels);
  }
  void releaseOwn() override {
    cDetectivePanelLink::set(nullptr);
    delete save;
    save = nullptr;
  }

  // Same order as the labels below, counted from 0. DetectiveLoopTest continues the count at 5, so
  // a label added here moves its numbers too.
  enum : u32 { MENU, MENU_LABELS, MENU_BUTTON1, BG_SCRIPT, WAIT };
  void moreLabels(ScriptFixture& s) override {
    s.label("menu").text("A").command(371).command(20, {3, 99}).text("B");
    // Command 365 takes four pairs of switch and label, where a switch of 1 turns the button's
    // label off. These arguments therefore store -1, 6, -1 and 7, and button 3 leads to label 7.
    s.label("menu with labels").text("A").command(365, {1, 0, 0, 6, 1, 0, 0, 7}).command(20, {3, 99}).text("B");
    s.label("menu, button 1").text("A").command(366, {5}).command(20, {3, 99}).text("B");
    // Goes to background script 0 and keeps label 6 as the place to return to.
    s.label("background script").text("A").command(393, {0, 6}).command(20, {3, 99}).text("B");
    s.label("wait").text("A").command(387).command(20, {3, 99}).text("B");
  }
  // A fresh story and an idle panel without events.
  void freshMenu() {
    resetStory();
    panel()->setState(0);
    panel()->mStateProc = 0;
    panel()->mEventFlag[0] = panel()->mEventFlag[1] = 0;
    // An answer still queued from the last row would otherwise reach the next menu as its own
    // event.
    mAnswer[0] = mAnswer[1] = 0;
    // Assigning keeps the object's address, so the link set in SetUp() stays valid. Values for a
    // row have to be put into panels after freshMenu(), or they are lost here.
    panels = TestPanels{};
  }

  std::vector<Case> makeCases() override {
    // The checks run long after makeCases() has returned, so those that use this lambda capture it
    // by value with [=]; a reference to it would dangle by then. It returns a copy of the entry,
    // good for reading only.
    auto topic = [](u32 place, u32 i) { return sce()->mTopic[place].mEntry[i]; };
    return {
        {"labels by switch", 365, {0, 4, 1, 5, 0, 6, 1, 7}, nullptr, 0, nullptr},  // waits: checked below
        {"talk first", 376, {}, [] { sce()->mDetectivePhase = 4; }, GOES_ON,
         [] { EXPECT_EQ(sce()->mDetectivePhase, 0); }},
        {"button switches", 372, {3}, nullptr, GOES_ON, [] { EXPECT_EQ(sce()->mDetectiveFlag.button[0], 1); }},
        {"button 1 off", 373, {0}, [] { sce()->mDetectiveFlag.button[1] = 1; }, GOES_ON,
         [] { EXPECT_EQ(sce()->mDetectiveFlag.button[1], 0); }},
        {"374 is button 3", 374, {1}, nullptr, GOES_ON, [] { EXPECT_EQ(sce()->mDetectiveFlag.button[3], 1); }},
        {"375 is button 2", 375, {1}, nullptr, GOES_ON, [] { EXPECT_EQ(sce()->mDetectiveFlag.button[2], 1); }},
        {"a new topic", 377, {2, 9, 40}, nullptr, GOES_ON,
         [=] {
           EXPECT_EQ(topic(2, 0).id, 9);
           EXPECT_EQ(topic(2, 0).labelNo, 40);
           EXPECT_EQ(sce()->mTopicChanged, 1);
         }},
        {"a listed topic changes its label only", 377, {2, 9, 41},
         [] {
           // Topic 8 fills entry 0, so topic 9 sits in entry 1. This shows that the command
           // searches the list by id and does not simply write the first entry.
           sce()->setTopic(2, 8, 30);
           sce()->setTopic(2, 9, 40);
         },
         GOES_ON,
         [=] {
           EXPECT_EQ(topic(2, 1).labelNo, 41);
           // Entry 2 is still empty: topic 9 was found and relabelled from 40 to 41, not added a
           // second time.
           EXPECT_EQ(topic(2, 2).id, 0);
           EXPECT_EQ(sce()->mTopicChanged, 1);
         }},
        {"a place past the records", 377, {35, 9, 40}, nullptr, GOES_ON,
         [] { EXPECT_EQ(sce()->mTopicChanged, 0); }},
        {"a pending topic", 378, {2, 9, 10, 50}, [] { sce()->setTopic(2, 9, 40); }, GOES_ON,
         [=] {
           // The follow-up is stored beside topic 9's own entry; it does not replace the id or
           // make a new entry.
           EXPECT_EQ(topic(2, 0).nextId, 10);
           EXPECT_EQ(topic(2, 0).nextLabelNo, 50);
         }},
        {"a pending topic past the records", 378, {99, 9, 10, 50}, nullptr, GOES_ON, nullptr},
        {"the present cleared", 379, {},
         [] {
           sce()->mDetectivePresent[1] = 3;
           sce()->mDetectivePresentLabel = 4;
         },
         GOES_ON,
         [] {
           EXPECT_EQ(sce()->mDetectivePresent[1], 0);
           EXPECT_EQ(sce()->mDetectivePresentLabel, 0);
         }},
        {"the present label", 380, {6}, nullptr, GOES_ON, [] { EXPECT_EQ(sce()->mDetectivePresentLabel, 6); }},
        {"the presented item", 381, {0, 3, 5},
         [] {
           // The stored present is a pair, here 0 and 3, and both halves have to match the first
           // two arguments. {0, 3} jumps to label 5, while {1, 3} in the next case goes on.
           sce()->mDetectivePresent[0] = 0;
           sce()->mDetectivePresent[1] = 3;
         },
         5, nullptr},
        {"another item", 381, {1, 3, 5},
         [] {
           sce()->mDetectivePresent[0] = 0;
           sce()->mDetectivePresent[1] = 3;
         },
         GOES_ON, nullptr},
        {"nothing presented", 381, {0, 0, 5}, nullptr, GOES_ON, nullptr},
        {"382 does nothing", 382, {}, nullptr, GOES_ON, nullptr},
        {"examination labels", 383, {2, 3}, nullptr, GOES_ON,
         [] {
           EXPECT_EQ(sce()->mDetectiveFlag.label[0], 2);
           EXPECT_EQ(sce()->mDetectiveFlag.label[1], 3);
         }},
        {"a place's first visit", 384, {4, 7}, nullptr, 7, [] { EXPECT_EQ(sce()->mTopic[4].mFlag, 1); }},
        {"a place visited", 384, {4, 7}, [] { sce()->mTopic[4].mFlag = 1; }, GOES_ON, nullptr},
        {"a visit past the records", 384, {35, 7}, nullptr, GOES_ON, nullptr},
        {"a place cleared", 385, {4},
         [] {
           sce()->setTopic(4, 1, 2);
           sce()->mTopic[4].mFlag = 1;
           // A selection other than 0 makes the reset visible. The case with place 35 uses the
           // same value and expects it to survive, as a refused place must not touch the
           // selection.
           sce()->mTopicSel = 3;
         },
         GOES_ON,
         [=] {
           EXPECT_EQ(topic(4, 0).id, 0);
           EXPECT_EQ(sce()->mTopic[4].mFlag, 0);
           EXPECT_EQ(sce()->mTopicSel, 0);
         }},
        {"a clear past the records", 385, {35}, [] { sce()->mTopicSel = 3; }, GOES_ON,
         [] { EXPECT_EQ(sce()->mTopicSel, 3); }},
        {"a value", 386, {7, 70}, [] { sce()->mDetectiveValue[0] = {1, 7, 1}; }, GOES_ON,
         [] {
           // The entry's fields are used, id and value. Id 7 was there with value 1, so it is
           // overwritten with 70 and the second entry stays unused.
           EXPECT_EQ(sce()->mDetectiveValue[0].value, 70);
           EXPECT_EQ(sce()->mDetectiveValue[1].used, 0);
         }},
        {"values full", 386, {9, 90},
         [] {
           // Fills the eight entries with ids 10 to 17. Id 9 then finds neither its own entry nor
           // a free one, and the command has to drop it without replacing another.
           for (s32 i = 0; i < 8; ++i) sce()->mDetectiveValue[i] = {1, i + 10, 0};
         },
         GOES_ON,
         [] {
           for (const auto& v : sce()->mDetectiveValue) EXPECT_NE(v.id, 9);
         }},
        {"388 does nothing", 388, {}, nullptr, GOES_ON, nullptr},
        {"end registrations", 391, {1, 4}, [] { sce()->addDetectiveEndItem(1, 4); }, GOES_ON,
         [] {
           // The preparation has already registered the pair 1 and 4, so the command must
           // recognise it and leave the second entry empty.
           EXPECT_EQ(sce()->mDetectiveEndItem[0].itemId, 4);
           EXPECT_EQ(sce()->mDetectiveEndItem[1].itemId, 0);
         }},
        {"an end flag", 392, {2, 6}, nullptr, GOES_ON, [] { EXPECT_EQ(sce()->mDetectiveEndFlag[0].no, 6); }},
        {"end conditions cleared", 390, {}, [] { sce()->addDetectiveEndFlag(2, 6); }, GOES_ON,
         [] { EXPECT_EQ(sce()->mDetectiveEndFlag[0].no, 0); }},
        {"no end conditions count as ended", 394, {}, [] { sce()->mStoredScript[2] = 3; }, 3, nullptr},
        {"an end flag not set", 394, {},
         [] {
           // Element 2 of the stored script is the label command 394 jumps to once the conditions
           // hold. Here flag 6 of group 2 is registered but not set, so the script goes on.
           sce()->mStoredScript[2] = 3;
           sce()->addDetectiveEndFlag(2, 6);
         },
         GOES_ON, nullptr},
        {"an end item not held", 394, {},
         [] {
           sce()->mStoredScript[2] = 3;
           sce()->addDetectiveEndItem(0, 4);
         },
         GOES_ON, nullptr},
        {"all met", 394, {},
         [] {
           // One item and one flag are registered, and both are then fulfilled. The jump to label
           // 3 needs the two together, and it also empties the list, as the check of entry 0
           // shows.
           sce()->mStoredScript[2] = 3;
           sce()->addDetectiveEndItem(0, 4);
           sce()->addEvidence(4);
           sce()->addDetectiveEndFlag(2, 6);
           sAppFlag::get()->onFlag(2, 6);
         },
         3, [] { EXPECT_EQ(sce()->mDetectiveEndItem[0].itemId, 0); }},
    };
  }

  // Answers the panel's state change at once: the menu reads the events of
  // the panel it asked for.
  // The panels' answer. The controller clears its event words at the start
  // of its update each frame and its panels set them after, for the script's
  // routines of the next frame: the answer goes in once, at the end of a
  // frame.
  // The test's panels change at once: a state change asked for completes now.
  void settle() {
    uSubPanelCtrlGUI* c = panel();
    // A value of 2 marks a state change that is still under way. mStatePrev has to be saved before
    // mState is overwritten, or the old state would be lost.
    if (c->mStateProc == 2) {
      c->mStatePrev = c->mState;
      c->mState = c->mStateNext;
    }
    // Done even when no change was pending, since the menu takes up events only from a panel that
    // is at rest.
    c->mStateProc = 0;
  }
  // The state settles at once, but the bits are only queued until the end of the next step().
  // Several calls before that step add up and arrive in the same frame, which the test of event
  // priority relies on.
  void answer(u32 word, u32 bit) {
    settle();
    mAnswer[word] |= bit;
  }
  void step() override {
    // The frame has to run first: the controller clears its event words in it, and bits set
    // earlier would be gone before the script could read them.
    CourtScriptFixture::step();
    if (!(mAnswer[0] | mAnswer[1]) || !panel()) return;
    panel()->mEventFlag[0] |= mAnswer[0];
    panel()->mEventFlag[1] |= mAnswer[1];
    // Emptying the queue makes each answer last for one frame; otherwise the next opening of the
    // menu would see the same event again.
    mAnswer[0] = mAnswer[1] = 0;
  }  // Runs the menu label until the panel has been asked for a state.
  void openMenu(u32 label) {
    // Register 3 is the one named by the command 20 behind each menu command, so a value from an
    // earlier run must not remain.
    scenario->mReg[3] = 0;
    ASSERT_TRUE(player->setScript(0, 0, label, false));
    for (u32 i = 0; i < 10 && !isWaiting(player->mExtendRoutine); ++i) step();
    // The bar's buttons leave before the new state is entered.
    steps(12);
  }

  TestPanels panels;
  sAppSaveData* save = nullptr;
  // Queued event bits, with the same two words as the controller's mEventFlag.
  u32 mAnswer[2] = {};
};

TEST_F(DetectiveCommandsTest, TheDataCommands) {
  // The first case waits in the menu; its labels are set by then.
  resetStory();
  // Command 365 fills the labels and then stays in the menu, so ten frames end with 0. The
  // switches 0, 1, 0, 1 keep labels 4 and 6 and turn 5 and 7 into -1.
  EXPECT_EQ(runLabel(kFirstCase, 10), 0);
  EXPECT_EQ(sce()->mDetectiveSel[0], 4);
  EXPECT_EQ(sce()->mDetectiveSel[1], -1);
  EXPECT_EQ(sce()->mDetectiveSel[2], 6);
  EXPECT_EQ(sce()->mDetectiveSel[3], -1);
  // The first case has been checked by hand. After the erase, mCases[0] belongs to the second
  // label, hence the + 1 in the loop.
  mCases.erase(mCases.begin());
  for (u32 i = 0; i < mCases.size(); ++i) {
    const Case& c = mCases[i];
    SCOPED_TRACE(std::to_string(c.id) + " " + c.what);
    resetStory();
    // Must come after resetStory(), which would wipe the prepared values.
    if (c.before) c.before();
    EXPECT_EQ(runLabel(kFirstCase + 1 + i), c.label);
    if (c.after) c.after();
  }
}

TEST_F(DetectiveCommandsTest, ClearingAndClosingThePart) {
  resetStory();
  sce()->setTopic(3, 1, 2);
  sce()->mTopicSel = 2;
  sce()->mDetectiveValue[0] = {1, 1, 1};
  sce()->addDetectiveEndFlag(1, 1);
  sce()->mDetectiveFlag.button[2] = 1;
  sce()->mDetectiveFlag.label[1] = 7;
  sce()->mSceFlag2 = 0x300;
  sce()->mDetectiveSel[1] = 4;
  sce()->mTopicChanged = 1;
  // The command is given to analyze() directly, without a script around it. Clearing mParam first
  // sets all arguments to 0.
  player->mParam = {};
  player->mParam.id = 370;
  player->analyze(&player->mParam);
  EXPECT_EQ(sce()->mDetectivePhase, 5);
  EXPECT_EQ(sce()->mDetectiveFlag.button[2], 0);
  EXPECT_EQ(sce()->mDetectiveFlag.label[1], 0);
  EXPECT_EQ(sce()->mSceFlag2 & 0x300, 0u);
  EXPECT_EQ(sce()->mDetectiveSel[1], -1);
  EXPECT_EQ(sce()->mTopicChanged, 0);
  EXPECT_EQ(panels.remembered, 5);
  EXPECT_EQ(sce()->mTopic[3].mEntry[0].id, 1) << "closing keeps the topics";
  // Command 369 runs on what 370 left behind, with no reset between them. Topics, selection,
  // values and end conditions are checked only now, and of these only the topics were looked at
  // after 370.
  player->mParam.id = 369;
  player->analyze(&player->mParam);
  EXPECT_EQ(sce()->mTopic[3].mEntry[0].id, 0);
  EXPECT_EQ(sce()->mTopicSel, 0);
  EXPECT_EQ(sce()->mDetectiveValue[0].used, 0);
  EXPECT_EQ(sce()->mDetectiveEndFlag[0].no, 0);
}

TEST_F(DetectiveCommandsTest, TheMenuOpensThePanelOfItsMode) {
  // Phase 0 opens state 10, phase 2 state 11, phase 3 state 14, phases 4 and 5 state 9. A changed
  // topic turns phase 2 into state 10, the same panel as phase 0.
  struct Row {
    s32 phase;
    bool changed;
    s32 state;
  } rows[] = {{0, false, 10}, {2, false, 11}, {2, true, 10}, {3, false, 14}, {4, false, 9}, {5, false, 9}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.phase);
    freshMenu();
    panels.remembered = -1;
    sce()->mDetectivePhase = r.phase;
    sce()->mTopicChanged = r.changed;
    openMenu(labelAfterCases(MENU));
    EXPECT_EQ(panel()->mState, r.state);
    // Button 0 is remembered only when a topic has changed; in the other rows the setter must not
    // be called at all, which leaves the -1.
    EXPECT_EQ(panels.remembered, r.changed ? 0 : -1);
    EXPECT_TRUE(isWaiting(371));
  }
}

// The panel's answer after the menu opened: the label jumped to.
TEST_F(DetectiveCommandsTest, TheFirstEventBitWins) {
  struct Row {
    const char* what;
    u32 menu;
    u32 word, bits;
    // Despite its name this runs after the menu has opened and after the row's answer is queued,
    // but before the next frame. That lets the third row add a second event to the same frame:
    // label 5 of command 366 must win over the stored label.
    std::function<void()> before;
    s32 label;
  };
  const std::vector<Row> rows = {
      {"topic before present", MENU, 0, 0x800 | 0x2000, [this] { panels.topicLabel = 2; }, 2},
      {"present", MENU, 0, 0x2000, [] { sce()->mDetectivePresentLabel = 3; }, 3},
      {"own label before stored label", MENU_BUTTON1, 0, 0x10000, [this] { answer(1, 0x4000000); }, 5},
      {"stored label", MENU_LABELS, 1, 0x4000000, [] { sce()->mDetectiveSub = 3; }, 7},
      // The controller's own investigation GUI, with no clear flag held:
      // none held is not all clear.
      {"check, no flag held", MENU, 0, 0x100000,
       [] {
         // Of the two examination labels the first, 6, is expected. Treating an empty list of
         // flags as all set would give 8.
         sce()->mDetectiveFlag.label[0] = 6;
         sce()->mDetectiveFlag.label[1] = 8;
       },
       6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    freshMenu();
    sce()->mDetectivePhase = 4;
    const u32 label = labelAfterCases(r.menu);
    openMenu(label);
    answer(r.word, r.bits);
    if (r.before) r.before();
    EXPECT_EQ(runOn(label, 30), r.label);
    EXPECT_EQ(player->mExtendRoutine, 0u) << "the jump ends the menu";
  }
}

// The insight button's road: the demo, the white cover held over the
// screen, then the insight label. The cover stays up once its fade has run.
TEST_F(DetectiveCommandsTest, TheInsightRoadJumpsOnceTheWhiteCoverHasFadedIn) {
  freshMenu();
  sce()->mDetectivePhase = 4;
  const u32 label = labelAfterCases(MENU);
  openMenu(label);
  answer(0, 0x1000000);
  // The panel is put into state 0 by hand, as the test has no running panel that would leave the
  // menu by itself.
  panel()->mState = 0;
  // The label the road ends at; the 120 frames below leave time for the demo and for the fade of
  // the cover.
  sce()->mInsightInfo.mCarried = 4;
  EXPECT_EQ(runOn(label, 120), 4);
  EXPECT_FALSE(sAppUnit::get()->isExistSlot(sAppUnit::SLOT_InsightDemoGUI)) << "the demo goes before the jump";
}

TEST_F(DetectiveCommandsTest, CheckFlagsChooseTheExaminationLabel) {
  auto* inv = new uInvestigationGUI;
  ASSERT_TRUE(units->addUnit(sAppUnit::LINE_GUI, inv, sAppUnit::MASK_GUI));
  panel()->setInvestigationGUI(inv);
  for (bool set : {false, true}) {
    SCOPED_TRACE(set);
    freshMenu();
    // The GUI lives through both passes, so its list is emptied each time and holds just the one
    // flag added next.
    inv->clearCheckFlag();
    inv->addCheckFlag(2, 9);
    // Only after freshMenu(), which resets the story. With the flag set the second label, 8, is
    // taken, without it the first, 6.
    if (set) flags->onFlag(2, 9);
    sce()->mDetectivePhase = 4;
    sce()->mDetectiveFlag.label[0] = 6;
    sce()->mDetectiveFlag.label[1] = 8;
    openMenu(labelAfterCases(MENU));
    answer(0, 0x100000);
    EXPECT_EQ(runOn(labelAfterCases(MENU), 30), set ? 8 : 6);
  }
  // The controller's pointer is cleared before the GUI is killed, so that it never refers to a GUI
  // that is on its way out.
  panel()->setInvestigationGUI(nullptr);
  inv->kill();
}

// A stored-label choice outside the four buttons (the reset value 5 among
// them) opens the menu again instead of reading past the labels.
TEST_F(DetectiveCommandsTest, AStoredLabelChoiceOffTheButtonsOpensTheMenuAgain) {
  // 4 is the first number past buttons 0 to 3, and -1 lies just below them, so both ends of the
  // range are covered along with the reset value.
  for (s32 sub : {5, -1, 4}) {
    SCOPED_TRACE(sub);
    freshMenu();
    sce()->mDetectivePhase = 4;
    sce()->mDetectiveSub = sub;
    const u32 label = labelAfterCases(MENU_LABELS);
    openMenu(label);
    answer(1, 0x4000000);
    // Only two frames: long enough for the event to be read, short enough to catch the menu just
    // after it has opened again with phase 5.
    EXPECT_EQ(runOn(label, 2), 0);
    EXPECT_EQ(sce()->mDetectivePhase, 5);
    EXPECT_EQ(panel()->mState, 9) << "the button panel again";
    EXPECT_TRUE(isWaiting(365));
  }
}

TEST_F(DetectiveCommandsTest, AChosenTopicIsLoggedMarkedAndJumped) {
  // Topics 0 to 7 are logged in group 1 with label 23 + topic, topics 8 to 37 in group 2 with
  // label 40 + topic: 7 gives 30 and 8 gives 48. From 38 on nothing is logged, but topics up to
  // 575 are still marked as read.
  struct Row {
    s32 topic;
    bool logged;
    s32 group, logLabel;
  } rows[] = {{0, true, 1, 23}, {7, true, 1, 30}, {8, true, 2, 48}, {37, true, 2, 77},
              {38, false, 0, 0}, {575, false, 0, 0}, {576, false, 0, 0}, {-1, false, 0, 0}};
  uBackLogGUI* log = units->getBackLogGUI().get();
  ASSERT_NE(log, nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.topic);
    freshMenu();
    // The log is compared with its state before the choice, so entries from earlier rows do not
    // matter.
    const u32 logs = log->mLogNum;
    const s32 top = log->mLogTop;
    sce()->mDetectivePhase = 0;
    sce()->mTopicChanged = 1;
    panels.topicNo = r.topic;
    panels.topicLabel = 4;
    openMenu(labelAfterCases(MENU));
    answer(0, 0x800);
    EXPECT_EQ(runOn(labelAfterCases(MENU), 30), 4) << "the jump happens whatever the number";
    EXPECT_EQ(sce()->mTopicChanged, 0);
    EXPECT_EQ(sce()->mDetectivePhase, 0);
    if (r.logged) {
      // A full log stays at LOG_MAX entries, so the count grows by one only while there is room.
      ASSERT_EQ(log->mLogNum, std::min(logs + 1, u32(uBackLogGUI::LOG_MAX)));
      const auto& info = log->getInfo(u32(log->mLogTop));
      EXPECT_EQ(info.scriptType, 13);
      EXPECT_EQ(info.index, u32(r.group));
      EXPECT_EQ(info.labelNo, u32(r.logLabel));
      EXPECT_EQ(info.nameTag, 10);
    } else {
      EXPECT_EQ(log->mLogNum, logs);
      EXPECT_EQ(log->mLogTop, top);
    }
    // Counts the bits of the whole array, so a mark set for the wrong topic is noticed as well.
    // For 576 and -1 the count must be 0.
    u32 set = 0;
    for (u32 w : sce()->mTopicReadBits) set += u32(__builtin_popcount(w));
    const bool inSet = r.topic >= 0 && r.topic < 576;
    EXPECT_EQ(set, inSet ? 1u : 0u);
    // The guard is needed because topicRead() does not check its argument: -1 as an unsigned
    // number would index far outside the array.
    if (inSet) {
      EXPECT_TRUE(topicRead(u32(r.topic)));
    }
  }
}

TEST_F(DetectiveCommandsTest, APendingTopicPutsTheTalkPanelInItsNextMode) {
  struct Row {
    s32 phase;
    bool jumps;
  } rows[] = {{0, false}, {2, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.phase);
    freshMenu();
    // The follow-up has to be stored under the place of the current scene, since that is where the
    // menu looks for one.
    const u32 place = u32(sce()->getScene()->mBgNo);
    sce()->setTopic(place, 3, 2);
    sce()->setTopicNext(place, 3, 4, 5);
    sce()->mDetectivePhase = r.phase;
    panels.topicMode = -1;
    // Keeps the menu in its waiting step, so that mode 7 can be seen before any event is read.
    // Phase 2 would open state 11 without the follow-up; with it, state 10 is expected in both
    // rows.
    panels.topicBusy = true;
    openMenu(labelAfterCases(MENU));
    panel()->mStateProc = 0;
    steps(3);
    EXPECT_EQ(panels.topicMode, 7);
    EXPECT_EQ(panel()->mState, 10);
    // First the panel becomes idle, then the choice is answered. With topicBusy still set, the
    // menu would go on waiting and the jump to label 3 would not come.
    panels.topicBusy = false;
    answer(0, 0x800);
    panels.topicNo = 1;
    panels.topicLabel = 3;
    EXPECT_EQ(runOn(labelAfterCases(MENU), 30), 3);
  }
}

TEST_F(DetectiveCommandsTest, TheMenuSavesOncePerOpening) {
  freshMenu();
  save->clearSnapshot();
  // A panel state of the scenario flags makes the story operable.
  const u32 operable = sScenario::SCE_FLAG_PANEL_0;
  sce()->mSceFlag |= operable;
  sce()->mDetectivePhase = 4;
  openMenu(labelAfterCases(MENU));
  settle();
  steps(3);
  ASSERT_TRUE(save->isSnapshotValid()) << "the opening saved";
  // Clearing the snapshot while the menu stays open lets the next check tell a second save from
  // the first one.
  save->clearSnapshot();
  steps(5);
  EXPECT_FALSE(save->isSnapshotValid()) << "not again while the menu stays open";
  freshMenu();
  // freshMenu() has reset the story, so the operable state is set again. Flag 63 is then the only
  // difference from the first opening, and the snapshot is still clear from before.
  sce()->mSceFlag |= operable;
  flags->onFlag(0, 63);
  openMenu(labelAfterCases(MENU));
  settle();
  steps(3);
  EXPECT_FALSE(save->isSnapshotValid()) << "system flag 63 keeps it from saving";
}

TEST_F(DetectiveCommandsTest, TheBackgroundScriptCommandStoresTheReturn) {
  resetStory();
  // Here 0 is a label reached, not a wait. The script type checked at the end confirms that the
  // player has changed to the background script.
  EXPECT_EQ(runLabel(labelAfterCases(BG_SCRIPT), 10), 0) << "the background script's first label";
  EXPECT_EQ(sce()->mStoredScript[0], 0);
  EXPECT_EQ(sce()->mStoredScript[1], 0);
  EXPECT_EQ(sce()->mStoredScript[2], 6);
  EXPECT_EQ(player->mScriptType, s32(uScriptPlayer::SCRIPT_TYPE_BG));
}

TEST_F(DetectiveCommandsTest, Command387WaitsUntilAJump) {
  resetStory();
  const u32 label = labelAfterCases(WAIT);
  EXPECT_EQ(runLabel(label, 30), 0);
  EXPECT_TRUE(isWaiting(387));
  // The label is stored before the flag that announces it, and the flag is added to the others the
  // player already holds. The wait of 387 then ends with a jump to 2.
  player->mReqLabelNo = 2;
  player->storeFlag(player->loadFlag() | uScriptPlayer::FLAG_REQ_LABEL);
  EXPECT_EQ(runOn(label, 5), 2);
  EXPECT_EQ(player->mExtendRoutine, 0u);
}

TEST_F(DetectiveCommandsTest, TheInvestigationTablesReadTheirRecords) {
  cAppParamHolder<APP_PARAM_INV_EVI_TGT> targets;
  targets.load();
  ASSERT_EQ(targets.rowCount(), 2u);
  EXPECT_FLOAT_EQ(targets.row(0)->camX, 2.0f);
  EXPECT_FLOAT_EQ(targets.row(0)->getStep(), 1.0f) << "a frame count of 0 counts as 1";
  // The step is one divided by the frame count, so 4 frames give 0.25; row 0 is the exception that
  // avoids dividing by 0.
  EXPECT_FLOAT_EQ(targets.row(1)->getStep(), 0.25f);
  EXPECT_FLOAT_EQ(targets.row(1)->Qw, 1.0f);
  cAppParamHolder<APP_PARAM_INV_EVI> evidence;
  evidence.load();
  ASSERT_EQ(evidence.rowCount(), 1u);
  const APP_PARAM_INV_EVI::PARAM* e = evidence.row(0);
  EXPECT_STREQ(e->model.c_str(), "evi\\m");
  EXPECT_EQ(e->frame, 3u);
  EXPECT_FLOAT_EQ(e->moveY, 2.5f);
  // The table holds degrees: 90 times the factor is half of pi. The small tolerance allows for
  // float rounding.
  EXPECT_NEAR(e->startY * APP_PARAM_INV_EVI::PARAM::DEG_TO_RAD, 1.5707963f, 1e-5f);
}

// The menu on the controller's own panels, with no stand-in: the test plays
// the controller's part (opening the talk panel, the player's pick, its
// decision) and the menu reads what the panels hold.
class DetectivePanelsTest : public DetectiveCommandsTest {
 protected:
  void SetUp() override {
    DetectiveCommandsTest::SetUp();
    if (!render || HasFatalFailure()) return;
    // The base SetUp() has just linked the test's own panels. Without a link the menu falls back
    // to the controller's panels, which this class is about.
    cDetectivePanelLink::set(nullptr);
  }
  uSubPanelTopicGUI* topicPanel() { return panel()->getTopicGUI(); }
  uSubPanelDetecGUI* detecPanel() { return panel()->getDetecGUI(); }
  uIOSSubPanelDetecMoveGUI* movePanel() { return panel()->getDetecMoveGUI(); }
  // Topics are kept per place, and the place is the background number of the current scene. Topics
  // stored under another number would not be offered.
  u32 place() { return u32(sce()->getScene()->mBgNo); }
};

TEST_F(DetectivePanelsTest, TheTalkPanelsDecidedTopicIsLoggedMarkedAndJumped) {
  uSubPanelTopicGUI* t = topicPanel();
  ASSERT_NE(t, nullptr);
  freshMenu();
  sce()->setTopic(place(), 3, 2);
  sce()->setTopic(place(), 9, 5);
  sce()->mDetectivePhase = 0;
  const u32 label = labelAfterCases(MENU);
  openMenu(label);
  EXPECT_EQ(panel()->mState, 10);
  // Opened on the place's two topics, the player on the second (choosing
  // follows the player under the talk bit), decided.
  t->setMode(uSubPanelTopicGUI::MODE_OPEN);
  EXPECT_TRUE(t->isBusy());
  // The limit of 30 frames turns a panel that never gets there into a failed check instead of an
  // endless loop.
  for (u32 i = 0; i < 30 && t->getMode() != uSubPanelTopicGUI::MODE_CHOOSE; ++i) step();
  EXPECT_EQ(t->getMode(), uSubPanelTopicGUI::MODE_CHOOSE);
  EXPECT_FALSE(t->isBusy());
  EXPECT_EQ(t->mTopicNum, 2u);
  // The panel copies the player's selection only while this bit is set. Index 1 is the second
  // topic in the list, number 9 with label 5.
  sce()->mSceFlag |= uSubPanelTopicGUI::MODE_FLAG_TALK;
  sce()->mTopicSel = 1;
  step();
  EXPECT_EQ(t->mSelect, 1u);
  t->setMode(uSubPanelTopicGUI::MODE_DECIDE);
  for (u32 i = 0; i < 30 && t->getMode() != uSubPanelTopicGUI::MODE_HIDDEN; ++i) step();
  EXPECT_EQ(t->getMode(), uSubPanelTopicGUI::MODE_HIDDEN);
  // Taken back before the menu is answered, so the rest of the test runs without the talk bit.
  sce()->mSceFlag &= ~uSubPanelTopicGUI::MODE_FLAG_TALK;
  uBackLogGUI* log = units->getBackLogGUI().get();
  const u32 logs = log->mLogNum;
  answer(0, 0x800);
  EXPECT_EQ(runOn(label, 30), 5);
  EXPECT_TRUE(topicRead(9));
  EXPECT_FALSE(topicRead(3));
  ASSERT_EQ(log->mLogNum, logs + 1);
  // Topic 9 belongs to the second group, where the label is 40 + 9 = 49.
  EXPECT_EQ(log->getInfo(u32(log->mLogTop)).labelNo, 49u) << "topic 9's row";
}

TEST_F(DetectivePanelsTest, APendingTopicHoldsTheMenuWhileTheTalkPanelEvolves) {
  uSubPanelTopicGUI* t = topicPanel();
  freshMenu();
  sce()->setTopic(place(), 3, 2);
  sce()->setTopicNext(place(), 3, 4, 5);
  sce()->mDetectivePhase = 0;
  t->setMode(uSubPanelTopicGUI::MODE_OPEN);
  for (u32 i = 0; i < 30 && t->getMode() != uSubPanelTopicGUI::MODE_CHOOSE; ++i) step();
  // openMenu() is avoided here: its extra frames could pass the evolving mode before anyone looks.
  // The loop below samples the mode after each frame and settles the state change itself.
  ASSERT_TRUE(player->setScript(0, 0, labelAfterCases(MENU), false));
  bool evolved = false;
  for (u32 i = 0; i < 20; ++i) {
    step();
    settle();
    evolved |= t->getMode() == uSubPanelTopicGUI::MODE_EVOLVE;
  }
  EXPECT_TRUE(evolved) << "the menu asked for the next-topic mode";
  EXPECT_EQ(t->getMode(), uSubPanelTopicGUI::MODE_CHOOSE);
  EXPECT_TRUE(isWaiting(371));
  // Step 2 is where the menu reads events, the same step that DetectiveLoopTest::waitMenu() looks
  // for.
  EXPECT_EQ(player->mRoutineNo, 2u) << "reading the events again once the panel is idle";
}

TEST_F(DetectivePanelsTest, TheMovePanelsChosenPlaceIsWhereTheSceneGoes) {
  uIOSSubPanelDetecMoveGUI* m = movePanel();
  ASSERT_NE(m, nullptr);
  freshMenu();
  sce()->mDetectivePhase = 3;
  // The move state opens the panel on the scenario's move list.
  sce()->mDetectiveValue[0] = {1, 0, 0};
  // Two entries in use, with the ids 0 and 2; the move panel lists them in this order, so index 1
  // leads to background 2.
  sce()->mDetectiveValue[1] = {1, 2, 0};
  const u32 label = labelAfterCases(MENU);
  openMenu(label);
  EXPECT_EQ(panel()->mState, 14);
  EXPECT_EQ(m->mPlace[1].mBgNo, 2);
  m->mCursor = 1;
  m->setMode(uIOSSubPanelDetecMoveGUI::MODE_DECIDE);
  EXPECT_TRUE(m->isBusy());
  steps(2);
  EXPECT_EQ(m->mState, uIOSSubPanelDetecMoveGUI::MODE_DECIDED);
  EXPECT_FALSE(m->isBusy()) << "decided, still shown";
  // The panel has been decided directly, and this event tells the menu so. The 0 expected next is
  // the first label of the background script, with the layout already changed to 2.
  answer(0, 0x8000);
  EXPECT_EQ(runOn(label, 120), 0);
  EXPECT_EQ(player->mScriptType, s32(uScriptPlayer::SCRIPT_TYPE_BG));
  EXPECT_EQ(sce()->getScene()->mLayoutNo, 2);
}

TEST_F(DetectivePanelsTest, ClosingThePartForgetsTheRememberedButtonAndAPendingTopicSetsTalk) {
  uSubPanelDetecGUI* d = detecPanel();
  ASSERT_NE(d, nullptr);
  resetStory();
  d->setRememberedButton(2);
  player->mParam = {};
  player->mParam.id = 370;
  player->analyze(&player->mParam);
  EXPECT_EQ(d->getRememberedButton(), uSubPanelDetecGUI::PART_NONE);
  freshMenu();
  sce()->mDetectivePhase = 2;
  // Together with phase 2 this makes the menu open the talk panel, and the real panel then has to
  // remember the talk part.
  sce()->mTopicChanged = 1;
  openMenu(labelAfterCases(MENU));
  EXPECT_EQ(d->getRememberedButton(), uSubPanelDetecGUI::PART_TALK);
}

// Returning from an examination whose camera has come back resets the
// detective-part panel to its first step and the panel button of kind 4.
TEST_F(DetectivePanelsTest, TheExaminationsReturnResetsTheDetectivePanel) {
  auto* inv = new uInvestigationGUI;
  ASSERT_TRUE(units->addUnit(sAppUnit::LINE_GUI, inv, sAppUnit::MASK_GUI));
  panel()->setInvestigationGUI(inv);
  buttons->setButtonKind(4);
  cSubPanelButton* b = buttons->getButton(4);
  ASSERT_NE(b, nullptr);
  freshMenu();
  uSubPanelDetecGUI* d = detecPanel();
  // Both the panel's step and the button's state are moved away from their reset values, so the
  // checks can tell that they were reset.
  d->mRno = 3;
  b->mProc = cSubPanelButton::PROC_IDLE;
  sce()->mDetectivePhase = 1;
  // Bit 17 stands before the return. The check at the end masks bits 16 and 17 together and wants
  // only 16 left, so one has to go and the other has to come.
  sce()->mSceFlag |= 1u << 17;
  sce()->mDetectiveFlag.label[0] = 6;
  // No event is answered here: in phase 1 the menu jumps to the first examination label by itself.
  EXPECT_EQ(runLabel(labelAfterCases(MENU), 10), 6);
  EXPECT_EQ(d->mRno, 0u);
  // Steady, and the frame after ready.
  EXPECT_TRUE(b->mProc == cSubPanelButton::PROC_SHOW || b->mProc == cSubPanelButton::PROC_READY) << b->mProc;
  EXPECT_EQ(sce()->mSceFlag & (3u << 16), 1u << 16);
  panel()->setInvestigationGUI(nullptr);
  inv->kill();
}

// The detective-part panel's opening: the offered parts laid out, the cursor
// on the part remembered when a button shows it.
TEST_F(DetectivePanelsTest, TheDetectivePanelLaysOutTheOfferedPartsAndFindsTheRememberedOne) {
  uSubPanelDetecGUI* d = detecPanel();
  struct Row {
    const char* what;
    // The position in this array is the part number used in the rest of the row: 0 talk, 1
    // examine, 2 present, 3 move.
    u8 offered[4];  // talk, examine, present, move
    s32 remembered;
    s32 layout;
    std::vector<std::pair<u32, s32>> shown;  // slot, part
    // With nothing remembered the cursor takes talk if it is offered, as in slot 2 of the full
    // layout. If a part is remembered but not shown, the cursor stays on no button: part 5, slot
    // -1.
    s32 cursor, cursorSlot;
  };
  const std::vector<Row> rows = {
      {"move only", {0, 0, 0, 1}, 5, 0, {{0, 3}}, 3, 0},
      {"talk and present, no move", {1, 0, 1, 0}, 5, 5, {{11, 0}, {12, 2}}, 0, 11},
      {"all four", {1, 1, 1, 1}, 5, 3, {{1, 3}, {2, 0}, {3, 1}, {4, 2}}, 0, 2},
      {"the remembered part shown", {1, 1, 1, 1}, 2, 3, {{1, 3}, {2, 0}, {3, 1}, {4, 2}}, 2, 4},
      {"the remembered part not shown", {1, 0, 0, 1}, 2, 1, {{1, 3}, {7, 0}}, 5, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    resetStory();
    for (u32 k = 0; k < 4; ++k) sce()->mDetectiveFlag.button[k] = r.offered[k];
    // Hides the panel left open by the row before. The remembered part must be set before
    // MODE_OPEN, because opening is what places the cursor.
    d->setMode(uSubPanelDetecGUI::MODE_HIDDEN);
    d->setRememberedButton(r.remembered);
    d->setMode(uSubPanelDetecGUI::MODE_OPEN);
    EXPECT_TRUE(d->isBusy());
    // The buttons appear first.
    for (u32 i = 0; i < 30 && d->mState != uSubPanelDetecGUI::MODE_WAIT; ++i) step();
    EXPECT_EQ(d->mState, uSubPanelDetecGUI::MODE_WAIT);
    EXPECT_FALSE(d->isBusy());
    EXPECT_EQ(d->mLayout, r.layout);
    // Counts all the buttons that show a part, so that a surplus one fails even if every listed
    // slot is right.
    u32 visible = 0;
    for (u32 slot = 0; slot < uSubPanelDetecGUI::BUTTON_NUM; ++slot) visible += d->shownPart(slot) >= 0;
    EXPECT_EQ(visible, r.shown.size());
    for (const auto& [slot, part] : r.shown) EXPECT_EQ(d->shownPart(slot), part) << "slot " << slot;
    EXPECT_EQ(d->mCursor, r.cursor);
    EXPECT_EQ(d->mCursorInst, r.cursorSlot);
  }
  // Deciding remembers the cursor's part for the next opening.
  d->mCursor = 1;
  // The last row left the cursor on no part, so it was put on part 1 first; after closing, that
  // part must be the remembered one.
  d->setMode(uSubPanelDetecGUI::MODE_DECIDE);
  for (u32 i = 0; i < 30 && d->mState != uSubPanelDetecGUI::MODE_HIDDEN; ++i) step();
  EXPECT_EQ(d->mState, uSubPanelDetecGUI::MODE_HIDDEN);
  EXPECT_EQ(d->getRememberedButton(), 1);
}

// A detective part from its start: the part stores its return and goes to
// the place's background script, whose menu is answered as a player would:
// a topic, an item presented (with an event cut opened, zoomed and closed
// on the way), then a move; back at the background script the end
// conditions hold and the part returns to the stored script.
class DetectiveLoopTest : public DetectiveCommandsTest {
 protected:
  // Label numbers inside the background script, in the order in which writeFiles() adds them to
  // bg01.
  enum : u32 { BG_START, BG_TOPIC, BG_PRESENT };
  static constexpr u32 kPlace = 1;
  std::string bgScript() const override { return "bg01"; }
  void writeFiles() override {
    // The tables name their files with backslashes, while the files are written under paths with
    // forward slashes, so the separators are changed here.
    auto write = [&](std::string path, const std::string& bytes) {
      for (char& c : path)
        if (c == '\\') c = '/';
      ASSERT_TRUE(mRoot.write("nativeIOS/" + path, bytes)) << path;
    };
    KxTexBuilder t;
    t.width = t.height = 4;
    const u8 rgba[4] = {255, 0, 0, 255};
    t.data = KxTexBuilder::solid(4, 4, 1, rgba);
    write(std::string(PictureLayouts::kEventcutPath) + ".gui", PictureLayouts::eventcutLayout().build());
    write(std::string(uEventcutGUIImpl::DUMMY_PATH) + ".tex", t.build());
    write("evt\\a.tex", t.build());
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_EVENTCUT",
                                          {{{"type", "0"}, {"iospath", "evt\\a"}, {"topview", "-1"}}}));
    // The first label starts with the end check, command 394. On arrival item 4 is not held, so
    // the script goes on to offer a topic, set the present label and open the menu. After the move
    // the same check holds and leaves the script.
    ScriptFixture bg("bg01");
    bg.label("place").text("P").command(394).command(377, {kPlace, 5, s32(BG_TOPIC)})
        .command(380, {s32(BG_PRESENT)}).command(371).text("X");
    bg.label("topic").text("T").command(371).text("X");
    // The cut is opened, zoomed and closed before the menu opens again, so it can be seen only
    // while the script is on its way there.
    bg.label("present").text("E").command(300, {0}).command(440, {0, 0, 10, 4, 0}).command(441).command(301)
        .command(371).text("X");
    ASSERT_TRUE(bg.writeScript(native, "eng"));
    DetectiveCommandsTest::writeFiles();
  }
  // Positions after the five labels of the base class, 0 to 4, which is why moreLabels() calls the
  // base version first.
  enum : u32 { PART = 5, BACK = 6 };
  void moreLabels(ScriptFixture& s) override {
    DetectiveCommandsTest::moreLabels(s);
    // Registers item 4 as the only end condition, then goes to background script 0 with the label
    // "back" stored as the return.
    s.label("part").text("A").command(391, {0, 4}).command(393, {0, s32(labelAfterCases(BACK))}).text("B");
    s.label("back").text("R").command(20, {3, 99}).text("B");
  }
  void SetUp() override {
    DetectiveCommandsTest::SetUp();
    if (!render || HasFatalFailure()) return;
    if (!units->isExistEventcutGUI()) units->createEventcutGUI();
    step();
  }
  // Frames until the menu reads the panel's events again: past its reading
  // step (when it stands there) and back to it.
  bool waitMenu(const std::function<void()>& each = {}) {
    auto reading = [&] { return isWaiting(371) && player->mRoutineNo == 2; };
    // If the menu is reading events right now, it must first leave that step. Otherwise the wait
    // would end at once on the old opening, before the queued answer had any effect.
    bool left = !reading();
    for (u32 i = 0; i < 120; ++i) {
      step();
      settle();
      // Runs after every frame of the loop, for things that are over again by the time the menu is
      // back.
      if (each) each();
      if (!reading()) {
        left = true;
      } else if (left) {
        step();
        return true;
      }
    }
    // Reached when 120 frames were not enough, so a menu that never returns fails the caller's
    // check.
    return false;
  }
};

TEST_F(DetectiveLoopTest, TopicPresentMoveAndTheReturn) {
  freshMenu();
  // The topic is registered under kPlace by the script, so the scene has to stand there for the
  // menu to offer it.
  sce()->getScene()->mBgNo = kPlace;
  sce()->mSceFlag |= sScenario::SCE_FLAG_PANEL_0;  // operable
  sce()->mDetectivePhase = 4;
  save->clearSnapshot();
  ASSERT_TRUE(player->setScript(0, 0, labelAfterCases(PART), false));
  ASSERT_TRUE(waitMenu());
  EXPECT_EQ(player->mScriptType, s32(uScriptPlayer::SCRIPT_TYPE_BG));
  EXPECT_EQ(player->mLabelNo, u32(BG_START));
  EXPECT_EQ(panel()->mState, 9) << "the button panel";
  EXPECT_TRUE(save->isSnapshotValid()) << "the opening saved";
  save->clearSnapshot();

  // A topic.
  uBackLogGUI* log = units->getBackLogGUI().get();
  // Topic 5 is in the first group, so one new entry with label 23 + 5 = 28 is expected.
  const u32 logs = log->mLogNum;
  panels.topicNo = 5;
  panels.topicLabel = s32(BG_TOPIC);
  answer(0, 0x800);
  ASSERT_TRUE(waitMenu());
  EXPECT_EQ(player->mLabelNo, u32(BG_TOPIC));
  EXPECT_TRUE(topicRead(5));
  EXPECT_EQ(log->mLogNum, logs + 1);
  EXPECT_EQ(log->getInfo(u32(log->mLogTop)).labelNo, 28u);
  EXPECT_TRUE(save->isSnapshotValid()) << "each opening saves once";

  // An item presented: the present label shows the event cut on the way.
  answer(0, 0x2000);
  uEventcutGUI* cut = units->getEventcutGUI().get();
  bool shown = false, zoomed = false;
  // Sampled in each frame, because the cut is shown and zoomed only between two openings of the
  // menu; afterwards its row is -1 again.
  ASSERT_TRUE(waitMenu([&] {
    shown |= cut->getShownRow() == 0;
    zoomed |= cut->isZooming();
  }));
  EXPECT_EQ(player->mLabelNo, u32(BG_PRESENT));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(zoomed);
  EXPECT_EQ(cut->getShownRow(), -1) << "closed again";

  // A move: the screen covers, the layout changes and the place's
  // background script runs; its end check now holds.
  sce()->addEvidence(4);
  // Item 4 is held now, so the registered condition is met. The move names layout 2 and background
  // script 0, and the script therefore starts again at its end check.
  panels.moveLayout = 2;
  panels.moveBgScript = 0;
  answer(0, 0x8000);
  EXPECT_EQ(runOn(u32(BG_PRESENT), 120), 0) << "the background script's first label";
  EXPECT_EQ(sce()->getScene()->mLayoutNo, 2);
  // Continues from label 0 of the background script: command 394 finds the condition met and jumps
  // to the stored label, which lies in the script of type 0.
  EXPECT_EQ(runOn(0, 120), s32(labelAfterCases(BACK)));
  EXPECT_EQ(player->mScriptType, 0);
  EXPECT_EQ(sce()->mDetectiveEndItem[0].itemId, 0) << "the end conditions are spent";
}

TEST(CommandTables, TheDetectiveMenuFamilyIsInstalled) {
  uScriptPlayer::installCommands();
  for (s32 id = 365; id <= 394; ++id) {
    if (id == 367 || id == 389) continue;  // the investigation commands' and none
    EXPECT_TRUE(uScriptPlayer::getHandler(id)) << id;
    // The routine and the wait query have to agree in both directions: a command that waits needs
    // a routine, and one that does not must have none.
    EXPECT_EQ(uScriptPlayer::getRoutine(id) != nullptr, uScriptPlayer::hasWaitRoutine(u32(id))) << id;
  }
}

}  // namespace
