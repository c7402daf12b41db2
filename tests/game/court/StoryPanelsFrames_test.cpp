// The sample story's backlog and menu on the built bundle, held landscape,
// opened and left as a player does: quick clicks and held taps on the bar's
// buttons, the pad's back key, a finger drag; the frames read back where the
// player looks. The backlog shows each page read as a row, the speaker's
// name on its own line above the page's text, scrolls once the rows pass
// the screen, and gives the page back; the menu shows the save screen over
// the paused story, gives the page back, and its title tab leaves for the
// title.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uSaveLoadGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/game/menu/SysMsgTestSupport.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using C = uSubPanelCtrlGUI;
using RGB = std::array<int, 3>;

// The message window's plate (tools/story/KxStorySample.cpp); a backlog
// row's plate and the scroll bar (data/gui/layouts.txt); the save screen's
// empty slot panel and its tabs; the system message window's frame.
constexpr RGB kWindowPlate = {24, 32, 72}, kRowPlate = {34, 46, 96}, kBar = {200, 210, 240};
constexpr RGB kEmptySlot = {30, 40, 70}, kTab = {90, 90, 140}, kQuestion = {40, 70, 150};
// Bar button kinds: the backlog, the menu, back.
constexpr s32 kLog = 5, kMenu = 7, kBack = 4;

bool near(const u8* p, const RGB& c, int tolerance = 3) {
  return std::abs(p[0] - c[0]) <= tolerance && std::abs(p[1] - c[1]) <= tolerance && std::abs(p[2] - c[2]) <= tolerance;
}
// The speaker's warm letters; the page's light ones (white, or a colour a
// text command gives).
bool isName(const u8* p) { return p[0] > 200 && p[1] > 170 && p[2] > 90 && p[2] < 190; }
bool isText(const u8* p) { return p[2] > 180 || (p[0] > 200 && p[1] > 200 && p[2] < 80); }

// One backlog row as the picture shows it: its plate's rows, and those of
// the name's and the text's letters on it (-1 when there are none).
struct Row {
  s32 top = -1, bottom = -1;
  s32 nameTop = -1, nameBottom = -1, textTop = -1, textBottom = -1;
};

class StoryPanelsFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = kxtest::bundleSkipReason(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(kxtest::startBundleStory(h, true));
  }
  static C* ctrl() { return kxtest::courtCtrl(); }
  static sAppUnit* units() { return sAppUnit::get(); }
  static uBackLogGUI* log() { return sAppUnit::findSlot<uBackLogGUI>(sAppUnit::SLOT_BackLogGUI); }
  static uSaveLoadGUI* screen() { return units()->getSaveLoadGUI().get(); }
  u32 pageNo() { return h.onGameValue([] { return sScenario::get()->getScriptPlayer(1)->mPageNo; }); }

  // Pages turned by quick clicks on the page, from page `from` on.
  void turnPages(u32 from, u32 count) {
    for (u32 page = from; page < from + count; ++page) {
      ASSERT_TRUE(h.waitAtPageEnd(page)) << page;
      h.quickTap(h.panelButton(0));
    }
  }
  // Where the bar's button of a kind takes a touch, once the bar takes input.
  std::array<f32, 2> barButton(s32 kind) {
    h.runUntil([] { return !ctrl()->isStateChanging() && !ctrl()->isBusy() && C::isInputEnable(); }, 120);
    return h.pointOn([kind]() -> ScenarioHarness::HitTarget {
      uSubPanelButtonGUI* bar = ctrl()->getButtonGUI();
      const cSubPanelButton* b = bar->getButton(kind);
      return {bar, b ? b->mTouch.getTarget() : nullptr};
    });
  }
  void tapBar(s32 kind, bool quick) {
    const auto at = barButton(kind);
    ASSERT_GE(at[0], 0.0f) << "kind " << kind << " is on the screen";
    quick ? h.quickTap(at) : h.tap(at);
  }
  bool backLogOpen() {
    return kxtest::waitCtrlState(h, 16, 120) && h.runUntil([] { return log()->mState == uBackLogGUI::STATE_OPEN; }, 60) < 60;
  }
  // Back at the page it left, in the reading state, the backlog or menu gone.
  ::testing::AssertionResult backAtPage(u32 page) {
    if (!kxtest::waitCtrlState(h, C::STATE_PLAIN, 120)) return ::testing::AssertionFailure() << "not reading again";
    if (h.runUntil([] { return log()->mState == uBackLogGUI::STATE_CLOSED; }, 60) >= 60)
      return ::testing::AssertionFailure() << "the backlog did not close";
    h.frames(2);
    if (pageNo() != page) return ::testing::AssertionFailure() << "on page " << pageNo();
    if (count(kWindowPlate) < 100000)
      return ::testing::AssertionFailure() << "the message window is not seen: " << count(kWindowPlate);
    if (count(kRowPlate) != 0 || count(kEmptySlot) > 1000 || count(kTab) != 0)
      return ::testing::AssertionFailure() << "a panel stays drawn: " << count(kRowPlate) << " " << count(kEmptySlot) << " " << count(kTab);
    return ::testing::AssertionSuccess();
  }

  std::vector<u8> view() { return h.readView(&mW, &mH); }
  const u8* at(const std::vector<u8>& px, s32 x, s32 y) const { return &px[(size_t(y) * size_t(mW) + size_t(x)) * 4]; }
  size_t count(const RGB& c) {
    const std::vector<u8> px = view();
    size_t n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4) n += near(&px[i], c);
    return n;
  }
  // The backlog's rows, top to bottom: the bands of the picture where a
  // row's plate runs across, each with its letters.
  std::vector<Row> rows() {
    const std::vector<u8> px = view();
    std::vector<Row> out;
    s32 left = mW, right = -1;
    for (s32 y = 0; y < mH; ++y)
      for (s32 x = 0; x < mW; ++x)
        if (near(at(px, x, y), kRowPlate)) left = std::min(left, x), right = std::max(right, x);
    for (s32 y = 0; y < mH; ++y) {
      // A line of letters covers much of its plate's colour.
      s32 plate = 0;
      for (s32 x = left; x <= right; ++x) {
        const u8* p = at(px, x, y);
        plate += near(p, kRowPlate) || isName(p) || isText(p);
      }
      if (plate < (right - left) / 2) continue;
      if (out.empty() || out.back().bottom != y - 1) out.push_back({y, y});
      Row& r = out.back();
      r.bottom = y;
      for (s32 x = left; x <= right; ++x) {
        const u8* p = at(px, x, y);
        if (isName(p)) {
          if (r.nameTop < 0) r.nameTop = y;
          r.nameBottom = y;
        } else if (isText(p)) {
          if (r.textTop < 0) r.textTop = y;
          r.textBottom = y;
        }
      }
    }
    return out;
  }
  // Every row whole on the screen shows a name line above a text line,
  // apart; a row whose record has a y on the screen begins there.
  void expectRows(const std::vector<Row>& seen, u32 whole) {
    std::vector<Row> full;
    for (const Row& r : seen)
      if (r.bottom - r.top >= 100) full.push_back(r);
    ASSERT_EQ(full.size(), whole);
    for (const Row& r : full) {
      SCOPED_TRACE(r.top);
      ASSERT_GE(r.nameTop, 0) << "the speaker's name";
      ASSERT_GE(r.textTop, 0) << "the page's text";
      EXPECT_LT(r.nameBottom, r.textTop) << "the name stands above the text, apart from it";
    }
    const std::vector<f32> ys = h.onGameValue([] {
      std::vector<f32> y;
      for (u32 slot = 0; slot < uBackLogGUI::LOG_MAX; ++slot)
        if (log()->getInfo(slot).active) y.push_back(log()->getRecordY(slot));
      return y;
    });
    for (f32 y : ys) {
      if (y < 0.0f || y > 520.0f) continue;
      const bool placed = std::any_of(full.begin(), full.end(), [&](const Row& r) { return std::abs(r.top - y) <= 3; });
      EXPECT_TRUE(placed) << "a row at y " << y;
    }
  }

  // The system message window asks `message`, drawn over the screens; a
  // tap on its yes button.
  void answerYes(s32 message) {
    ASSERT_LT(h.runUntil([&] { return kxtest::waitsInChoice(units()->getSysMsgGUI().get(), message); }, 120), 120u);
    h.frames(2);
    EXPECT_GT(count(kQuestion), 10000u) << "the question stands over the save screen";
    const auto yes = h.pointOn([]() -> ScenarioHarness::HitTarget {
      const uSysMsgGUI* w = units()->getSysMsgGUI().get();
      return {w, w->getButton(0).getInstance()};
    });
    ASSERT_GE(yes[0], 0.0f) << "the yes button is on the screen";
    h.tap(yes);
  }

  ScenarioHarness h;
  s32 mW = 0, mH = 0;
};

// Before any page is turned the backlog says so in one row of text, and is
// empty again once closed. Four pages read: it holds four rows, oldest at
// the top. A quick click on the log button opens it and one on its back
// button gives the page back; so do a held tap and the pad's back key.
TEST_F(StoryPanelsFrames, TheBacklogShowsEachPageReadAsARowAndGivesThePageBack) {
  ASSERT_TRUE(h.waitAtPageEnd(0));
  ASSERT_NO_FATAL_FAILURE(tapBar(kLog, true));
  ASSERT_TRUE(backLogOpen());
  h.frames(2);
  h.onGame([] { EXPECT_TRUE(log()->isPlaceholder()); });
  const std::vector<Row> empty = rows();
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_GE(empty[0].textTop, 0) << "the system script's words for an empty log";
  EXPECT_LT(empty[0].nameTop, 0) << "no speaker";
  ASSERT_NO_FATAL_FAILURE(tapBar(kBack, true));
  ASSERT_TRUE(backAtPage(0));
  EXPECT_EQ(h.onGameValue([] { return log()->mLogNum; }), 0u);

  ASSERT_NO_FATAL_FAILURE(turnPages(0, 4));
  ASSERT_TRUE(h.waitAtPageEnd(4));
  ASSERT_GT(count(kWindowPlate), 100000u);
  EXPECT_EQ(count(kRowPlate), 0u);
  for (const bool quick : {true, false}) {
    SCOPED_TRACE(quick ? "quick clicks" : "held taps and the pad");
    ASSERT_NO_FATAL_FAILURE(tapBar(kLog, quick));
    ASSERT_TRUE(backLogOpen());
    h.frames(2);
    EXPECT_EQ(h.onGameValue([] { return log()->mLogNum; }), 4u);
    ASSERT_NO_FATAL_FAILURE(expectRows(rows(), 4));
    EXPECT_LT(count(kWindowPlate), 1000u) << "the story's page is behind the backlog";
    if (quick) {
      ASSERT_NO_FATAL_FAILURE(tapBar(kBack, true));
    } else {
      h.runUntil([] { return !ctrl()->isStateChanging() && !ctrl()->isBusy() && C::isInputEnable(); }, 120);
      h.pressPad(uBackBtnGUI::PAD_BACK);
    }
    ASSERT_TRUE(backAtPage(4));
  }
  ASSERT_TRUE(h.advancePage()) << "the story goes on";
}

// Past the choice the log holds seven pages, more than the screen: the
// newest stand at the bottom, a drag down brings the older ones in with the
// scroll bar showing, the list springs back inside its ends, and the back
// button gives the page back.
TEST_F(StoryPanelsFrames, ALongBacklogScrollsWithAFingerAndShowsItsBar) {
  ASSERT_NO_FATAL_FAILURE(turnPages(0, 5));
  ASSERT_LT(h.runUntil([&] { return h.getPlayer()->mExtendRoutine == 223; }, 300), 300u);
  h.frames(3);
  // The log button stands in the half of the second answer: a tap on it is
  // no answer (nor, while the choice waits, a backlog).
  const u32 asked = h.onGameValue([&] { return h.getPlayer()->mLabelNo; });
  for (const bool quick : {true, false}) {
    ASSERT_NO_FATAL_FAILURE(tapBar(kLog, quick));
    h.frames(5);
    EXPECT_EQ(h.onGameValue([&] { return h.getPlayer()->mLabelNo; }), asked) << (quick ? "quick" : "held");
    EXPECT_EQ(h.onGameValue([] { return ctrl()->mState; }), C::STATE_PLAIN);
  }
  h.quickTap(h.viewPointOf(200, 300));  // the first answer
  for (u32 n = 0; n < 2; ++n) {
    ASSERT_TRUE(h.waitAtPageEnd(0)) << n;
    h.quickTap(h.panelButton(0));
    h.frames(3);
  }
  ASSERT_TRUE(h.waitAtPageEnd(0));
  const u32 page = pageNo();
  ASSERT_NO_FATAL_FAILURE(tapBar(kLog, true));
  ASSERT_TRUE(backLogOpen());
  h.frames(2);
  ASSERT_EQ(h.onGameValue([] { return log()->mLogNum; }), 7u) << "five pages before the choice, two after it";
  ASSERT_NO_FATAL_FAILURE(expectRows(rows(), 5));

  // A slow drag down by 200 points of the layout.
  const f32 x = 700;
  h.touchBegan(h.viewPointOf(x, 200));
  h.frame();
  for (f32 y = 220; y <= 400; y += 20) {
    h.touchMoved(h.viewPointOf(x, y));
    h.frame();
  }
  const f32 dragged = h.onGameValue([] { return log()->mBasePosY; });
  EXPECT_GT(dragged, 100.0f) << "the older pages come down";
  EXPECT_GT(count(kBar), 18u * 40u) << "the scroll bar shows while the list moves";
  h.touchEnded(h.viewPointOf(x, 400));
  h.frames(60);
  const f32 rest = h.onGameValue([] { return log()->mBasePosY; });
  EXPECT_GE(rest, 0.0f);
  EXPECT_LE(rest, h.onGameValue([] { return log()->mMaxScrollY; }));
  ASSERT_NO_FATAL_FAILURE(expectRows(rows(), 5));
  h.frames(30);
  EXPECT_EQ(count(kBar), 0u) << "at rest the bar fades out";

  ASSERT_NO_FATAL_FAILURE(tapBar(kBack, false));
  ASSERT_TRUE(backAtPage(page));
}

// The menu: a quick click shows the save screen over the paused story and
// a quick click on the back button gives the page back; a held tap shows it again, and its
// title tab, answered yes, leaves for the title through the start-up check.
TEST_F(StoryPanelsFrames, TheMenuShowsTheSaveScreenAndGivesThePageBackOrLeavesForTheTitle) {
  ASSERT_TRUE(h.waitAtPageEnd(0));
  for (const bool quick : {true, false}) {
    SCOPED_TRACE(quick ? "a quick click" : "a held tap");
    ASSERT_NO_FATAL_FAILURE(tapBar(kMenu, quick));
    ASSERT_TRUE(kxtest::waitCtrlState(h, 24, 120));
    ASSERT_LT(h.runUntil([] { return screen()->getState() == uSaveLoadGUI::STATE_WAIT; }, 120), 120u);
    ASSERT_LT(h.runUntil([] { return units()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_WAIT; }, 120), 120u);
    h.frames(2);
    EXPECT_GT(count(kEmptySlot), 2u * 100000u) << "the two empty files";
    EXPECT_GT(count(kTab), 5000u) << "the tabs";
    const u32 before = pageNo();
    h.frames(30);
    EXPECT_EQ(pageNo(), before) << "the story waits";
    if (quick) {
      // The bundle's back button, clicked quickly where its hit test takes it.
      const auto back = h.pointOn([]() -> ScenarioHarness::HitTarget {
        const uBackBtnGUI* b = units()->getBackBtnGUI().get();
        return {b, b ? b->mpInstBtn : nullptr};
      });
      ASSERT_GE(back[0], 0.0f) << "the back button is on the screen";
      h.quickTap(back);
      ASSERT_TRUE(backAtPage(0));
      continue;
    }
    const auto title = h.pointOn([]() -> ScenarioHarness::HitTarget {
      return {screen(), screen()->getTab(uSaveLoadGUI::TAB_TITLE).getInstance()};
    });
    ASSERT_GE(title[0], 0.0f) << "the title tab is on the screen";
    h.quickTap(title);
    // Asked whether to leave, then that the story since the last save is lost.
    for (const s32 message : {uSaveLoadGUI::MSG_TITLE, uSaveLoadGUI::MSG_UNSAVED}) {
      SCOPED_TRACE(message);
      ASSERT_NO_FATAL_FAILURE(answerYes(message));
    }
    EXPECT_TRUE(h.waitUntil(
        [] {
          const bool left = sAppArea::isCurrentArea(&aScrnCheck::DTI) || sAppArea::isCurrentArea(&aScrnTitleIOS::DTI);
          return left && sAppSaveData::get()->mReturnToTitle == 1;
        },
        200));
  }
}

}  // namespace
