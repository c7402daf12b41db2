// The system message window through the unit hub on the bundle's layout, a
// message file of the test's own, the headless view's touches and the pad:
// its states, the text's tags, the buttons and their sounds, the back size
// and a layout that lacks what the window looks up.
#include "game/menu/uSysMsgGUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/cGUIObjText.h"
#include "engine/gui/rGUIFont.h"
#include "engine/sound/cAudioSink.h"
#include "game/framework/cGUIObjSysMsg.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppSound.h"
#include "game/menu/uLoadingIconGUI.h"
#include "tests/game/framework/CommonGUITestSupport.h"
#include "tests/support/KxSoundWithoutThreads.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/support/KxSoundCalls.h"

namespace {

using namespace commongui;

// Message numbers below 120 are filled with labels, so a text of a test's own can never take the
// number of a button label; the highest label expected here is 108.
constexpr s32 FIRST_TEST_TEXT = 120;
// Three different numbers, so that sePlayed() tells which of the sounds given to open() was
// chosen.
constexpr s32 SE1 = 21, SE2 = 22, SE3 = 23;

// The bundle's files the window reads: its layout, with the font and the
// texture the layout names.
const char* const kBundleFiles[] = {
    "UI/4_menu/40_title/check.gui",
    "gui/font/kw2font.gfd",
    "gui/font/kw2font_00_BM_NOMIP.tex",
    "gui/font/kw2font_01_BM_NOMIP.tex",
    "system/texture/NullWhite.tex",
};

// Fixture that owns the sound system and borrows the window from the unit hub. A test calls
// createWindow() with its texts, opens them by number from FIRST_TEST_TEXT on, and steps frames
// with the helpers until the state it wants to look at.
class SysMsgTest : public CommonGUITest {
 protected:
  // The layout's own size: view points are layout units.
  f64 viewWidth() const override { return 960.0; }
  f64 viewHeight() const override { return 640.0; }

  void SetUp() override {
    CommonGUITest::SetUp();
    // An ASSERT in the base SetUp leaves just that function, so its failure has to be looked for
    // here before mpGui is replaced.
    if (HasFatalFailure()) return;
    cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
    mpSound.reset(kxtest::newSoundWithoutThreads());
    // The game's GUI system: it hands the window's tags to the window.
    delete mpGui;
    // Kept under its own type until the font choice is made, then handed to the base's pointer,
    // which the helpers use from there on.
    auto* gui = new sAppGUI;
    gui->setUseSystemFont(false);
    mpGui = gui;
    for (const char* f : kBundleFiles) {
      const std::string bytes = KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/" + f);
      // Stops at the first bundle file that cannot be read and names it, instead of letting a
      // later test fail on a half-built layout.
      ASSERT_FALSE(bytes.empty()) << f;
      ASSERT_TRUE(mRoot.write(std::string("nativeIOS/") + f, bytes));
    }
  }
  // The order matters: the borrowed window pointer is dropped first, the base then takes down its
  // systems while the sound still exists, and the sound goes last.
  void TearDown() override {
    mpWindow = nullptr;
    CommonGUITest::TearDown();
    mpSound.reset();
  }

  // The window's message files: the labels at their numbers, then the
  // test's texts from FIRST_TEST_TEXT on.
  void writeMessages(const std::vector<std::string>& texts) {
    // Both languages are written each time, so a test changes language by number alone. A
    // message's number is its place in the file: "L16eng" is number 16 of the English file, and
    // the first of the texts lands on 120 in both.
    for (const char* lang : {"eng", "jpn"}) {
      KxGmdBuilder b;
      b.setName(std::string("ios_system_") + lang);
      for (s32 n = 0; n < FIRST_TEST_TEXT; ++n) b.add("L" + std::to_string(n) + lang);
      for (const std::string& t : texts) b.add(t);
      ASSERT_TRUE(write(std::string("msg\\ios_system_") + lang + ".gmd", b.build()));
    }
  }
  // Files and language must be in place before the hub makes the window, since the window takes
  // its messages from them. Language 1 reads the "eng" file and 0 the "jpn" one. The pointer is
  // fetched after one frame, and a second frame runs before the test goes on.
  void createWindow(const std::vector<std::string>& texts, u32 language = 1) {
    writeMessages(texts);
    // Sets all the language settings alike, so the result does not depend on which of them the
    // window asks for.
    for (u32 i = 0; i < sGUI::LANGUAGE_SETTINGS; ++i) mpGui->setLanguageIdForProperty(language, i);
    mpUnits->createSysMsgGUI();
    frame();
    mpWindow = mpUnits->getSysMsgGUI().get();
    ASSERT_NE(mpWindow, nullptr);
    mpFitted = mpWindow;
    frame();
  }
  // Both pointers are cleared before the hub deletes the unit, so the frame that follows cannot
  // reach the window through them. A test that wants another layout or language calls this before
  // the next createWindow().
  void deleteWindow() {
    mpFitted = nullptr;
    mpWindow = nullptr;
    mpUnits->deleteSysMsgGUI();
    frame();
  }
  // Frames until the state is `state` (at most `limit`); the states passed.
  std::vector<u8> runUntil(u8 state, int limit = 300) {
    // The list opens with the state at the call, and a state is added when it differs from the
    // last one noted. It is sampled once a frame, so a state entered and left within one frame
    // does not show. When the limit runs out the list ends in some other state, which is why
    // callers check back() or the whole list.
    std::vector<u8> seen{mpWindow->getState()};
    for (int i = 0; i < limit && mpWindow->getState() != state; ++i) {
      frame();
      if (seen.back() != mpWindow->getState()) seen.push_back(mpWindow->getState());
    }
    return seen;
  }
  // Until the choice's buttons have opened and wait.
  void runUntilButtonsWait() {
    // Reaching the choice state is not enough: a tap sent while the buttons still open would not
    // test a waiting button. This goes on for up to 60 frames until no button is opening.
    ASSERT_EQ(runUntil(uSysMsgGUI::STATE_CHOICE).back(), uSysMsgGUI::STATE_CHOICE);
    for (int i = 0; i < 60; ++i) {
      // Counting step 0 as opening keeps the loop from returning before the buttons have begun to
      // open, when none of them reports BTN_OPENING yet.
      bool opening = mpWindow->getStep() == 0;  // the buttons open in the state's first step
      for (s32 n = 0; n < uSysMsgGUI::BUTTON_NUM; ++n)
        opening |= mpWindow->getButton(n).getState() == uSysMsgGUI::cButton::BTN_OPENING;
      if (!opening) return;
      frame();
    }
    FAIL() << "the buttons never finished opening";
  }
  // A button's centre as the layout places it.
  static std::pair<f64, f64> buttonAt(s32 index) {
    // Indices 0 and 1 are the pair, 2 the single centre button, 3 to 5 the row of three. Buttons 2
    // and 4 share a place, x 480 being the middle of the 960 wide view.
    static const f64 x[] = {330, 630, 480, 240, 480, 720};
    return {x[index], 410.0};
  }
  // Press and release (kinds 0 and 3) get a frame each, so the window sees the button held before
  // it is let go.
  void tap(s32 index) {
    const auto [x, y] = buttonAt(index);
    touch(0, x, y);
    frame();
    touch(3, x, y);
    frame();
  }
  // Sound numbers in the order played since the record was last cleared. A test with several cases
  // must clear the record itself, or sounds of earlier cases stay in the list.
  std::vector<s32> sePlayed() const {
    std::vector<s32> out;
    for (const auto& c : kxtest::soundCalls(mpSound).calls())
      if (std::string(c.op) == "playSe" && c.args[0] == 0) out.push_back(c.args[1]);
    return out;
  }
  // A button that is opening or closing counts as shown too; the indices come out in rising order.
  std::vector<s32> shownButtons() const {
    std::vector<s32> out;
    for (s32 n = 0; n < uSysMsgGUI::BUTTON_NUM; ++n)
      if (mpWindow->getButton(n).getState() != uSysMsgGUI::cButton::BTN_HIDDEN) out.push_back(n);
    return out;
  }
  // Labels follow the order of shownButtons(), so a swapped pair is visible: {17, 16} means button
  // 0 carries label 17.
  std::vector<s32> shownLabels() const {
    std::vector<s32> out;
    for (s32 n : shownButtons()) out.push_back(mpWindow->getButton(n).getLabel());
    return out;
  }
  // Collects the characters of the element chain and skips the rest, so tags leave no trace:
  // "Q<CHOI 2 1 1>" reads back as "Q". A null message gives an empty string. The cast to char
  // suits the plain ASCII texts used here.
  static std::string textOf(const cGUIObjMessage* m) {
    std::string out;
    for (const nGUI::MessageElement* e = m ? m->getChain() : nullptr; e; e = e->next)
      if (e->getKind() == nGUI::ELEMENT_CHAR && e->payload.glyph.glyph) out += char(e->payload.glyph.glyph->mCode);
    return out;
  }

  std::unique_ptr<sAppSound> mpSound;
  // Not owned: the unit hub holds the window, so this is valid from createWindow() to
  // deleteWindow() or TearDown().
  uSysMsgGUI* mpWindow = nullptr;
};

// Checks the window before any open(): bound to its instances, hidden, with buttons that carry no
// label (-1).
TEST_F(SysMsgTest, SetupBindsTheLayoutHiddenAndIdle) {
  createWindow({"x"});
  EXPECT_EQ(mpWindow->getState(), uSysMsgGUI::STATE_IDLE);
  ASSERT_NE(mpWindow->getWindowInstance(), nullptr);
  ASSERT_NE(mpWindow->getBackInstance(), nullptr);
  EXPECT_EQ(mpWindow->getWindowInstance()->getSequenceId(), uSysMsgGUI::SEQ_HIDDEN);
  EXPECT_FALSE(mpWindow->getInstance(u32(uSysMsgGUI::INST_NULL))->isVisible());
  EXPECT_FALSE(mpWindow->getInstance(u32(uSysMsgGUI::INST_PROGRESS))->isVisible());
  for (s32 n = 0; n < uSysMsgGUI::BUTTON_NUM; ++n) {
    const uSysMsgGUI::cButton& b = mpWindow->getButton(n);
    ASSERT_NE(b.getInstance(), nullptr) << n;
    EXPECT_TRUE(b.getInstance()->isMouseReaction());
    EXPECT_EQ(b.getState(), uSysMsgGUI::cButton::BTN_HIDDEN);
    EXPECT_EQ(b.getLabel(), -1);
  }
  // The slot panel is bound to instance 13 of the window's own layout and is flagged as living
  // inside a message.
  EXPECT_EQ(mpWindow->getSlotPanel().getInstance(), mpWindow->getInstance(13u));
  EXPECT_TRUE(mpWindow->getSlotPanel().getDispFlags() & uSaveLoadGUI::cSlot::DISP_IN_MESSAGE);
  // No render scene here: the back takes the size of a screen without a surface.
  auto* shade = kxCast<cGUIObjPolygon>(mpWindow->getBackInstance()->getAnimationRoot()->getObject(6));
  ASSERT_NE(shade, nullptr);
  // 1066 by 640 is what calcBackSize() gives for a 0 by 0 surface.
  EXPECT_EQ(shade->getSize().v[0], 1066.0f);
  EXPECT_EQ(shade->getSize().v[1], 640.0f);
  EXPECT_STREQ(mpWindow->getMessageText(16), "L16eng");
  // A number past the end of the file yields an empty string, not null, so callers may use the
  // result as text directly.
  EXPECT_STREQ(mpWindow->getMessageText(100000), "");

  KxPropertyList list;
  mpWindow->registerProperties(&list);
  for (const char* name : {"mButton[ BUTTON_L ]", "mButton[ BUTTON_R ]", "mButton[ BUTTON_C ]", "mpInstNull", "mpInstWnd",
                           "mpInstBack", "mpObjSysMsg", "mpObjQueMsg", "mpObjSceMsg", "mpGUIMsg", "Loading", "PageClear"})
    EXPECT_NE(list.findProperty(name), nullptr) << name;
  EXPECT_STREQ(uSysMsgGUI::cButton::DTI.getName(), "uSysMsgGUI::cButton");
}

// Runs the same two texts in both languages. Window type 2 prints into the question object and
// type 3 into the system object, and each language has its own pair of object ids: 25 and 34 for
// Japanese, 36 and 38 for English.
TEST_F(SysMsgTest, TheLanguagePicksTheFileAndTheTextObjects) {
  struct Case {
    u32 language;
    const char* label16;
    s32 questionId, systemId;
  };
  for (const Case& c : {Case{0, "L16jpn", 25, 34}, Case{1, "L16eng", 36, 38}}) {
    SCOPED_TRACE(c.language);
    createWindow({"Question", "System"}, c.language);
    EXPECT_STREQ(mpWindow->getMessageText(16), c.label16);
    mpWindow->open(FIRST_TEST_TEXT, 0, 2);
    frame();
    ASSERT_NE(mpWindow->getPrintingText(), nullptr);
    EXPECT_EQ(mpWindow->getPrintingText()->getId(), c.questionId);
    EXPECT_EQ(mpWindow->getPrintingText()->getLayout(), 17u);
    EXPECT_EQ(kxCast<cGUIObjSysMsg>(mpWindow->getPrintingText())->getSysMsgOwner(), mpWindow);
    // The first text has to finish and close before the next open(), so the second check starts
    // from an idle window.
    runUntil(uSysMsgGUI::STATE_IDLE);
    mpWindow->open(FIRST_TEST_TEXT + 1, 0, 3);
    frame();
    ASSERT_NE(mpWindow->getPrintingText(), nullptr);
    EXPECT_EQ(mpWindow->getPrintingText()->getId(), c.systemId);
    EXPECT_EQ(textOf(mpWindow->getPrintingText()), "System");
    runUntil(uSysMsgGUI::STATE_IDLE);
    // The window must go before the next round, which writes the files again and makes a new one
    // in the other language.
    deleteWindow();
  }
}

// A message can go to one of several text objects by window type. The first number given to open()
// lands in the system object for types 1, 3 and 5, in the question object for 0, 2 and 4, and
// nowhere for 6.
TEST_F(SysMsgTest, WindowTypesFillTheirTextsAndTheSlotPanel) {
  // English ids: system 38, question 36, scenario 37, second scenario 48.
  struct Case {
    s32 type;
    std::vector<std::string> texts;  // system, question, scenario, second scenario
    s32 printing;                    // object id, -1 none
    // 0 means the layout is not checked for this row, because the comparison below is skipped.
    u32 layoutMode;
    bool slot;
    s64 row;
    s32 windowOpen;
  };
  const std::vector<Case> cases = {
      {0, {"", "M", "", ""}, 36, 17, false, 0, 1000006},
      {1, {"M", "", "", ""}, 38, 0, true, 1, 2},
      {2, {"", "M", "", ""}, 36, 17, false, 0, 2},
      {3, {"M", "", "P", "S"}, 38, 0, false, 0, 2},
      {4, {"", "M", "", ""}, 36, 1, false, 0, 1000010},
      {5, {"M", "", "", ""}, 38, 0, true, 2, 2},
      {6, {"", "", "", ""}, -1, 0, false, 0, 2},
  };
  createWindow({"M", "P", "S"});
  // The save and load screen has chosen slot 1: window type 1 asks about it.
  mpUnits->createSaveLoadGUI();
  frame();
  ASSERT_NE(mpUnits->getSaveLoadGUI().get(), nullptr);
  // Type 1 then shows row 1, the chosen slot, while type 5 is expected to show row 2 with the same
  // choice.
  mpUnits->getSaveLoadGUI()->decideSlot(1);
  cGUIInstAnimation* wnd = mpWindow->getWindowInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // open() takes two message numbers, so the third text goes in beforehand. It is set for all
    // types, yet type 3 alone may show it.
    mpWindow->setSecondParam(FIRST_TEST_TEXT + 2);
    mpWindow->open(FIRST_TEST_TEXT, FIRST_TEST_TEXT + 1, c.type);
    frame();
    EXPECT_EQ(wnd->getSequenceId(), c.windowOpen);
    const s32 ids[] = {38, 36, 37, 48};
    // All four objects are checked for each type, so a text left over from the type before would
    // be caught as well as a missing one.
    for (u32 i = 0; i < 4; ++i) {
      const cGUIObjMessage* m = uAppGUI::getObject<cGUIObjMessage>(wnd, ids[i]);
      EXPECT_EQ(textOf(m), c.texts[i]) << ids[i];
      EXPECT_EQ(m->isVisible(), !c.texts[i].empty()) << ids[i];
    }
    const cGUIObjText* printing = mpWindow->getPrintingText();
    EXPECT_EQ(printing ? printing->getId() : -1, c.printing);
    if (printing && c.layoutMode) {
      EXPECT_EQ(printing->getLayout(), c.layoutMode);
    }
    EXPECT_EQ(mpWindow->getSlotPanel().getInstance()->isVisible(), c.slot);
    if (c.slot) {
      EXPECT_EQ(mpWindow->getSlotPanel().getRow(), c.row);
      EXPECT_TRUE(mpWindow->getSlotPanel().getDispFlags() & uSaveLoadGUI::cSlot::DISP_EMPTY) << "no save data here";
    }
    // Closes at once without the closing states, so the next type opens a fresh window.
    mpWindow->forceClose(false);
    frame();
  }
  mpUnits->deleteSaveLoadGUI();
  frame();
}

// A text without a choice passes through its states untouched by input, and the result stays
// RESULT_NONE.
TEST_F(SysMsgTest, ANoticeClosesByItselfAndKeepsTheResult) {
  createWindow({"Saved."});
  ASSERT_EQ(mpWindow->getResult(), uSysMsgGUI::RESULT_NONE);
  EXPECT_FALSE(mpWindow->isShown()) << "the draw gate opens with the window";
  // The hub may have the icon already; it is made here just when it is absent.
  if (!mpUnits->getLoadingIconGUI().get()) mpUnits->createCommonGUI();
  uLoadingIconGUI* icon = mpUnits->getLoadingIconGUI().get();
  ASSERT_NE(icon, nullptr);
  icon->requestShow(0);
  mpWindow->open(FIRST_TEST_TEXT, 0, 2);
  // No frame runs between open() and these checks, so the icon, the draw gate and the state must
  // all change inside the call itself.
  EXPECT_FALSE(icon->isNowLoading()) << "opening withdraws the loading icon";
  EXPECT_TRUE(mpWindow->isShown());
  EXPECT_EQ(mpWindow->getState(), uSysMsgGUI::STATE_OPENING);
  const std::vector<u8> seen = runUntil(uSysMsgGUI::STATE_IDLE);
  // 0 is the opening state checked above and 7 the idle state at which runUntil() stops.
  EXPECT_EQ(seen, (std::vector<u8>{0, 2, 1, 7}));
  EXPECT_EQ(mpWindow->getResult(), uSysMsgGUI::RESULT_NONE);
  EXPECT_FALSE(mpWindow->getFlags() & uSysMsgGUI::FLAG_OPEN);
  EXPECT_TRUE(shownButtons().empty());
  // The printed text stays readable after the window has closed.
  EXPECT_EQ(textOf(mpWindow->getPrintingText()), "Saved.");
}

// The tag's numbers are the choice type, the focused button and the cancel button. <CHOI 2 1 1>
// shows buttons 0 and 1 with the focus on 1. <CHOI 5 0 0> shows 3 to 5, so focus 0 is not among
// them and falls to the first shown, 3.
TEST_F(SysMsgTest, ChoiceTypesOpenTheirButtonsWithLabelsAndFocus) {
  struct Case {
    const char* choi;
    std::vector<s32> buttons, labels;
    s32 result;
  };
  const std::vector<Case> cases = {
      {"<CHOI 1 0 0>", {2}, {16}, 2},
      {"<CHOI 2 1 1>", {0, 1}, {16, 17}, 1},
      {"<CHOI 3 0 1>", {0, 1}, {17, 16}, 0},
      {"<CHOI 4 1 0>", {0, 1}, {18, 19}, 1},
      {"<CHOI 5 0 0>", {3, 4, 5}, {80, 81, 82}, 3},
      {"<CHOI 6 0 1>", {0, 1}, {107, 108}, 0},
      // The focus is message text: one off the shown buttons takes the first.
      {"<CHOI 2 9 1>", {0, 1}, {16, 17}, 0},
      {"<CHOI 2 -1 1>", {0, 1}, {16, 17}, 0},
      {"<CHOI 6 2 1>", {0, 1}, {107, 108}, 0},
  };
  std::vector<std::string> texts;
  for (const Case& c : cases) texts.push_back(std::string("Q") + c.choi);
  createWindow(texts);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.choi);
    mpWindow->open(FIRST_TEST_TEXT + s32(i), 0, 2, SE1, SE2, SE3);
    runUntilButtonsWait();
    EXPECT_EQ(shownButtons(), c.buttons);
    EXPECT_EQ(shownLabels(), c.labels);
    // The result holds the focused button before anything is decided.
    EXPECT_EQ(mpWindow->getResult(), c.result);
    for (s32 n : c.buttons) {
      const uSysMsgGUI::cButton& b = mpWindow->getButton(n);
      EXPECT_EQ(b.getState(), n == c.result ? uSysMsgGUI::cButton::BTN_FOCUSED : uSysMsgGUI::cButton::BTN_SHOWN);
      EXPECT_EQ(b.getInstance()->getSequenceId(), uSysMsgGUI::SEQ_IDLE);
    }
    // The label's text object has id 9 in buttons 0 to 2 and id 7 in buttons 3 to 5.
    const s32 labelObject = c.buttons[0] < 3 ? 9 : 7;
    EXPECT_EQ(textOf(uAppGUI::getObject<cGUIObjMessage>(mpWindow->getButton(c.buttons[0]).getInstance(), labelObject)),
              "L" + std::to_string(c.labels[0]) + "eng");
    mpWindow->forceClose(false);
    frame();
  }
}

TEST_F(SysMsgTest, AChoiceTypeAboveSixOpensNoButtonAndCloses) {
  // 4000000000 does not fit a signed 32-bit number and would wrap to -294967296, which a plain
  // "above 6" test on a signed value would let through. Both texts must end as choice type 0.
  createWindow({"Q<CHOI 7 0 0>", "Q<CHOI 4000000000 0 0>"});
  for (s32 m : {FIRST_TEST_TEXT, FIRST_TEST_TEXT + 1}) {
    mpWindow->open(m, 0, 2, SE1, SE2, SE3);
    const std::vector<u8> seen = runUntil(uSysMsgGUI::STATE_IDLE);
    EXPECT_EQ(seen, (std::vector<u8>{0, 2, 1, 7})) << "it does not wait in the choice for ever";
    EXPECT_EQ(mpWindow->getChoiceType(), 0);
    EXPECT_TRUE(shownButtons().empty());
  }
}

// The cancel button plays the second sound and other buttons the first, except in window type 4,
// where buttons 3, 4 and 5 take sounds one, two and three. So <CHOI 5 0 4> gives button 5 SE3 in
// type 4 but SE1 in type 2.
TEST_F(SysMsgTest, DecidingPlaysTheCancelOrTheDecideSound) {
  struct Case {
    const char* text;
    s32 windowType, button, se;
  };
  const std::vector<Case> cases = {
      {"Q<CHOI 2 1 1>", 2, uSysMsgGUI::BUTTON_R, SE2},  // the cancel button
      {"Q<CHOI 2 1 1>", 2, uSysMsgGUI::BUTTON_L, SE1},
      {"Q<CHOI 2 1 9>", 2, uSysMsgGUI::BUTTON_R, SE1},  // a cancel off the buttons is none
      {"Q<CHOI 2 1 -1>", 2, uSysMsgGUI::BUTTON_L, SE1},
      {"Q<CHOI 5 0 4>", 4, 3, SE1},  // window type 4: buttons 3-5 take the three sounds
      {"Q<CHOI 5 0 4>", 4, 4, SE2},
      {"Q<CHOI 5 0 4>", 4, 5, SE3},
      {"Q<CHOI 5 0 4>", 2, 4, SE2},
      {"Q<CHOI 5 0 4>", 2, 5, SE1},
  };
  std::vector<std::string> texts;
  for (const Case& c : cases) texts.push_back(c.text);
  createWindow(texts);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << c.text << " type " << c.windowType << " button " << c.button);
    // Cleared for each case, so the list compared below holds exactly the one sound of this
    // decision.
    kxtest::soundCalls(mpSound).clear();
    mpWindow->open(FIRST_TEST_TEXT + s32(i), 0, c.windowType, SE1, SE2, SE3);
    runUntilButtonsWait();
    tap(c.button);
    EXPECT_EQ(sePlayed(), (std::vector<s32>{c.se}));
    EXPECT_EQ(mpWindow->getResult(), c.button);
    runUntil(uSysMsgGUI::STATE_IDLE);
    EXPECT_EQ(mpWindow->getResult(), c.button);
    EXPECT_TRUE(mpWindow->getFlags() & uSysMsgGUI::FLAG_OPEN) << "no CLS: it stays shown";
    // Without a close tag the window is still open here, and an open window is reused by the next
    // open(), so it is shut before the next case.
    mpWindow->forceClose(false);
  }
}

// First the text with <CLS>, which closes after the decision, then the one without, which stays
// open until requestClose().
TEST_F(SysMsgTest, WithCloseTheWindowClosesAfterTheDecision) {
  createWindow({"Q<CHOI 2 1 1><CLS>", "Q<CHOI 2 1 1>"});
  mpWindow->open(FIRST_TEST_TEXT, 0, 2, SE1, SE2, SE3);
  runUntilButtonsWait();
  EXPECT_TRUE(mpWindow->getFlags() & uSysMsgGUI::FLAG_CLOSE_AFTER);
  tap(uSysMsgGUI::BUTTON_L);
  const std::vector<u8> seen = runUntil(uSysMsgGUI::STATE_IDLE);
  EXPECT_EQ(seen.back(), uSysMsgGUI::STATE_IDLE);
  // Looks for the closing state anywhere on the way and does not fix the full list of states.
  EXPECT_NE(std::find(seen.begin(), seen.end(), uSysMsgGUI::STATE_CLOSING), seen.end());
  frame();  // the idle state keeps no flag but the open one
  EXPECT_EQ(mpWindow->getFlags(), 0u);
  EXPECT_EQ(mpWindow->getResult(), uSysMsgGUI::BUTTON_L);

  // A window left open is reused without its open look.
  mpWindow->open(FIRST_TEST_TEXT + 1, 0, 2, SE1, SE2, SE3);
  runUntilButtonsWait();
  tap(uSysMsgGUI::BUTTON_L);
  runUntil(uSysMsgGUI::STATE_IDLE);
  ASSERT_TRUE(mpWindow->getFlags() & uSysMsgGUI::FLAG_OPEN);
  mpWindow->open(FIRST_TEST_TEXT + 1, 0, 2, SE1, SE2, SE3);
  frame();
  // One frame after open() the window must not be in its open sequence, since it was never closed.
  EXPECT_NE(mpWindow->getWindowInstance()->getSequenceId(), uSysMsgGUI::SEQ_OPEN);
  runUntil(uSysMsgGUI::STATE_CHOICE);
  mpWindow->requestClose();
  EXPECT_EQ(runUntil(uSysMsgGUI::STATE_IDLE).back(), uSysMsgGUI::STATE_IDLE);
  EXPECT_FALSE(mpWindow->getFlags() & uSysMsgGUI::FLAG_OPEN);
}

// A page end brings up the single centre button with label 16, though the text has no choice tag.
// Deciding it resumes the print instead of ending the message.
TEST_F(SysMsgTest, APageEndWaitsOnTheCentreButtonAndContinues) {
  createWindow({"First.<PAGE>Second."});
  mpWindow->open(FIRST_TEST_TEXT, 0, 2, SE1, SE2, SE3);
  runUntilButtonsWait();
  EXPECT_TRUE(mpWindow->isPageClear());
  EXPECT_EQ(shownButtons(), (std::vector<s32>{uSysMsgGUI::BUTTON_C}));
  EXPECT_EQ(shownLabels(), (std::vector<s32>{16}));
  EXPECT_EQ(mpWindow->getResult(), uSysMsgGUI::BUTTON_C);
  EXPECT_EQ(mpWindow->getPrintingText()->getTypingState(), cGUIObjText::STATE_PAGE);
  // The pad's decide button while the touch rests on the button.
  const auto [x, y] = buttonAt(uSysMsgGUI::BUTTON_C);
  touch(0, x, y);
  frame();
  EXPECT_EQ(mpWindow->getButton(uSysMsgGUI::BUTTON_C).getInstance()->getSequenceId(), uSysMsgGUI::SEQ_PRESSED);
  // The touch is still held, so this decision comes from the pad alone.
  frame(padBit(0));
  EXPECT_EQ(mpWindow->getState(), uSysMsgGUI::STATE_DECIDED);
  // The release arrives after the decision and must not decide again; the single SE1 at the end
  // proves it.
  touch(3, x, y);
  const std::vector<u8> seen = runUntil(uSysMsgGUI::STATE_IDLE);
  EXPECT_EQ(seen, (std::vector<u8>{4, 2, 1, 7})) << "the second page prints, then the window closes";
  EXPECT_FALSE(mpWindow->isPageClear());
  // The second page is appended to the chain, so both pages read back as one text.
  EXPECT_EQ(textOf(mpWindow->getPrintingText()), "First.Second.");
  EXPECT_EQ(sePlayed(), (std::vector<s32>{SE1}));
}

TEST_F(SysMsgTest, ATouchThatSlidesOffDecidesNothing) {
  createWindow({"Q<CHOI 2 0 1>"});
  mpWindow->open(FIRST_TEST_TEXT, 0, 2, SE1, SE2, SE3);
  runUntilButtonsWait();
  const auto [x, y] = buttonAt(uSysMsgGUI::BUTTON_L);
  const cGUIInstAnimation* inst = mpWindow->getButton(uSysMsgGUI::BUTTON_L).getInstance();
  touch(0, x, y);
  frame();
  EXPECT_EQ(inst->getSequenceId(), uSysMsgGUI::SEQ_PRESSED);
  // Moves the held touch up to y 20, far from the buttons' row at y 410, so the button drops its
  // pressed look before the release.
  touch(1, x, 20);
  frame();
  EXPECT_EQ(inst->getSequenceId(), uSysMsgGUI::SEQ_IDLE);
  touch(3, x, 20);
  frames(5);
  EXPECT_EQ(mpWindow->getState(), uSysMsgGUI::STATE_CHOICE);
  EXPECT_TRUE(sePlayed().empty());
  // Outside the choice state a button ignores the touch.
  mpWindow->decide(uSysMsgGUI::BUTTON_L);
  EXPECT_EQ(mpWindow->getState(), uSysMsgGUI::STATE_DECIDED);
  // A second decision is ignored once the state has left the choice: the result stays on BUTTON_L
  // and no SE2 joins the list, although BUTTON_R is the cancel button here.
  mpWindow->decide(uSysMsgGUI::BUTTON_R);
  EXPECT_EQ(mpWindow->getResult(), uSysMsgGUI::BUTTON_L);
  EXPECT_EQ(sePlayed(), (std::vector<s32>{SE1}));
}

TEST_F(SysMsgTest, TagsSetTheProgressMarkAndItsLook) {
  createWindow({"Saving.<PRGS>", "Done.<PRGD>"});
  cGUIInstance* mark = mpWindow->getInstance(u32(uSysMsgGUI::INST_PROGRESS));
  mpWindow->open(FIRST_TEST_TEXT, 0, 2);
  // The tag takes effect when the print reaches it, so the frame is not fixed; 200 is just an
  // upper bound.
  for (int i = 0; i < 200 && !mpWindow->isLoading(); ++i) frame();
  ASSERT_TRUE(mpWindow->isLoading());
  // The flag is set first and the mark follows it, so one more frame runs before its visibility is
  // checked. The same holds after closing.
  frame();
  EXPECT_TRUE(mark->isVisible());
  EXPECT_EQ(static_cast<cGUIInstAnimation*>(mark)->getSequenceId(), uSysMsgGUI::SEQ_PROGRESS_START);
  runUntil(uSysMsgGUI::STATE_IDLE);
  frame();
  EXPECT_FALSE(mpWindow->isLoading()) << "closing clears it";
  EXPECT_FALSE(mark->isVisible());
}

// Compares the two forced closings: false shuts the window within the call, true lets it run
// through a closing state (6) to idle (7).
TEST_F(SysMsgTest, ForcedClosingBackOnlyAndTheMarks) {
  createWindow({"Q<CHOI 2 0 1>"});
  mpWindow->open(FIRST_TEST_TEXT, 0, 2);
  runUntilButtonsWait();
  mpWindow->forceClose(false);
  EXPECT_EQ(mpWindow->getState(), uSysMsgGUI::STATE_IDLE);
  EXPECT_EQ(mpWindow->getFlags(), 0u);
  EXPECT_FALSE(mpWindow->getInstance(u32(uSysMsgGUI::INST_NULL))->isVisible());
  EXPECT_EQ(mpWindow->getWindowInstance()->getSequenceId(), uSysMsgGUI::SEQ_HIDDEN);
  EXPECT_EQ(mpWindow->getBackInstance()->getSequenceId(), uSysMsgGUI::SEQ_CLOSE);
  EXPECT_TRUE(shownButtons().empty());

  mpWindow->open(FIRST_TEST_TEXT, 0, 2);
  runUntilButtonsWait();
  mpWindow->forceClose(true);
  EXPECT_EQ(runUntil(uSysMsgGUI::STATE_IDLE), (std::vector<u8>{6, 7}));
  EXPECT_FALSE(mpWindow->getInstance(u32(uSysMsgGUI::INST_NULL))->isVisible());
  EXPECT_FALSE(mpWindow->getFlags() & (uSysMsgGUI::FLAG_OPEN | uSysMsgGUI::FLAG_BACK));

  mpWindow->showBackOnly();
  EXPECT_TRUE(mpWindow->getInstance(u32(uSysMsgGUI::INST_NULL))->isVisible());
  EXPECT_EQ(mpWindow->getBackInstance()->getSequenceId(), uSysMsgGUI::SEQ_BACK_ALONE);
  // Showing the back alone has its own state, 8, and settles to idle without the window itself
  // opening.
  EXPECT_EQ(runUntil(uSysMsgGUI::STATE_IDLE), (std::vector<u8>{8, 7}));

  auto* loading = static_cast<cGUIInstAnimation*>(mpWindow->getInstance(u32(uSysMsgGUI::INST_LOADING)));
  mpWindow->showLoadingMark(true);
  EXPECT_TRUE(loading->isVisible());
  EXPECT_EQ(loading->getSequenceId(), uSysMsgGUI::SEQ_IDLE);
  mpWindow->forceClose(false);
  EXPECT_EQ(loading->getSequenceId(), uSysMsgGUI::SEQ_HIDDEN);
  mpWindow->setNullVisible(true);
  EXPECT_TRUE(mpWindow->getInstance(u32(uSysMsgGUI::INST_NULL))->isVisible());
}

// The figures follow two forms, split at l = 5 * s / 3 in whole numbers. Up to it the width is
// 1066 and the height s * 1066 / l + 0.5: 768 * 1066 / 1024 = 799.5, giving 800. Above it the
// height is 640 and the width l * 640 / s + 0.5: 1136 gives 1136.5. A side of 0 would be a
// divisor, so it yields the fixed 1066 by 640.
TEST(SysMsgBackSize, CoversTheScreenInItsVirtualSpace) {
  struct Case {
    s32 l, s;
    f32 w, h;
  };
  const Case cases[] = {
      {1024, 768, 1066.0f, 800.0f},  // 4:3
      {2048, 1536, 1066.0f, 800.0f},
      {1136, 640, 1136.5f, 640.0f},  // 16:9
      {1066, 640, 1066.0f, 640.5f},  // 5 * 640 / 3 = 1066: still the first form
      {1067, 640, 1067.5f, 640.0f},
      {0, 640, 1066.0f, 640.0f},     // no surface yet
      {1136, 0, 1066.0f, 640.0f},
      {0, 0, 1066.0f, 640.0f},
  };
  for (const Case& c : cases) {
    const KxVector2 size = uSysMsgGUI::calcBackSize(c.l, c.s);
    EXPECT_FLOAT_EQ(size.x, c.w) << c.l << "x" << c.s;
    EXPECT_FLOAT_EQ(size.y, c.h) << c.l << "x" << c.s;
  }
}

// A layout that lacks what the window looks up leaves those parts inert.
TEST_F(SysMsgTest, MissingInstancesAndObjectsLeaveTheWindowInert) {
  struct Case {
    const char* what;
    std::string layout;  // empty: no layout file at all
  };
  // Has the root and the window instance but no buttons, back, slot panel or text objects, so the
  // lookups for those find nothing.
  KxGuiBuilder bare;
  auto& anim = bare.animation(1, "a");
  anim.sequence(0, "s", 1);
  anim.object(1, "root", "cGUIObjRoot");
  bare.instance(6, "root", "cGUIInstNull");
  bare.instance(9, "window", "cGUIInstAnimation", 0).init("AnimationId", V::i(1));
  mainFlow(bare);
  for (const Case& c : {Case{"no layout", ""}, Case{"root and an empty window", bare.build()}}) {
    SCOPED_TRACE(c.what);
    // The layout must be replaced before createWindow(), which loads it.
    mRoot.write("nativeIOS/UI/4_menu/40_title/check.gui", c.layout);
    createWindow({"Q<CHOI 2 1 1><PRGS>", "Saved.<CLS>"});
    EXPECT_EQ(mpWindow->getState(), uSysMsgGUI::STATE_IDLE);
    // Goes one past type 6, the highest in the type table above, so a type without an entry there
    // is covered as well.
    for (s32 type = 0; type <= 7; ++type) {
      mpWindow->open(FIRST_TEST_TEXT, 2, type, SE1, SE2, SE3);
      mpWindow->setSecondParam(FIRST_TEST_TEXT + 1);
      frames(3);
      // There are no buttons to tap in these layouts, so the decision is made by a direct call.
      // What counts is that the window gets back to idle for every type.
      mpWindow->decide(uSysMsgGUI::BUTTON_L);
      EXPECT_EQ(runUntil(uSysMsgGUI::STATE_IDLE).back(), uSysMsgGUI::STATE_IDLE) << type;
    }
    mpWindow->showBackOnly();
    mpWindow->showLoadingMark(true);
    mpWindow->setNullVisible(true);
    frames(2);
    mpWindow->forceClose(true);
    EXPECT_EQ(runUntil(uSysMsgGUI::STATE_IDLE).back(), uSysMsgGUI::STATE_IDLE);
    mpWindow->forceClose(false);
    // Deleted so that the next round makes a window from its own layout.
    deleteWindow();
  }
}

}  // namespace
