// The page ends through the real road: scripts written by the script
// fixture typed by player 1, the page-end commands dispatched from the
// text, the input read by the message input from the pad and the touches,
// and the routines run at the page end each frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/court/uMentalGaugeGUI.h"
#include "game/court/uObjectionGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uMsgInput.h"
#include "game/script/uMsgWndGUI.h"
#include "tests/game/script/PageEndFixture.h"

namespace {

// Labels of the script below.
enum : u32 { LABEL_TWO_PAGES, LABEL_AUTO, LABEL_T0, LABEL_T1, LABEL_T2, LABEL_PRESS, LABEL_WRONG, LABEL_RIGHT };

class PageEndTest : public kxtest::PageEndFixture {
 protected:
  void writeFiles() override {
    ASSERT_TRUE(ScriptFixture::writeScriptTable(native, 0, {"sce01"}));
    ASSERT_TRUE(ScriptFixture::writeNameTagTable(native, {0, 3}));
    ScriptFixture s("sce01");
    s.label("two").readFlag(5).text("Ab").command(23).page().readFlag(6).text("Cd").command(23).page().text("E");
    s.label("auto").readFlag(7).text("Ab").command(24).page().text("Cd");
    for (const char* t : {"t0", "t1", "t2"}) s.label(t).text(t).command(23).page().text("x");
    s.label("press").text("P").command(23).page();
    s.label("wrong").text("W").command(23).page();
    s.label("right").text("R").command(23).page();
    ASSERT_TRUE(s.writeScript(native, "eng"));
  }
  void SetUp() override {
    PageEndFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    window = units->getMsgWndGUI().get();
    ASSERT_NE(window, nullptr);
    window->open(true);
  }

  // Frames until the page number moves, at most `limit`; limit + 1 when it did not.
  u32 framesToClear(u32 limit, u32 raw) {
    const u32 page = player->mPageNo;
    for (u32 i = 1; i <= limit; ++i) {
      step(raw);
      if (player->mPageNo != page) return i;
    }
    return limit + 1;
  }
  u32 countSe(s32 kind, s32 no) const {
    u32 n = 0;
    for (const sAppSound::Call& c : sound->getLog())
      n += std::strcmp(c.op, "playSe") == 0 && c.args[0] == kind && c.args[1] == no;
    return n;
  }
  uBackLogGUI* backlog() const { return units->getBackLogGUI().get(); }

  uMsgWndGUI* window = nullptr;
};

TEST_F(PageEndTest, TheAdvanceTakesTheBitsOfTheSkipModeAndTheReadStateAndTheLateBitsAfter30Frames) {
  if (!render) GTEST_SKIP();
  enum Expect { EARLY, LATE, NEVER };
  struct Case {
    const char* what;
    s32 skipMode;
    bool read;
    u32 held;  // pad bits held from the start of the label
    bool lock;
    Expect expect;
  } cases[] = {
      {"skip mode 1: a held skip waits for its long bit", 1, true, kPad1, false, LATE},
      {"skip mode 0, read page: the held skip advances", 0, true, kPad1, false, EARLY},
      {"skip mode 0, unread page: the held skip never does", 0, false, kPad1, false, NEVER},
      {"skip mode 2, unread page: the held skip advances", 2, false, kPad1, false, EARLY},
      {"skip mode 0, unread page: a held advance gives its long bit late", 0, false, kPad0, false, LATE},
      {"the controller's lock byte holds the page", 0, true, kPad1, true, NEVER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    flags->mReadFlag.off(5);
    if (c.read) flags->mReadFlag.on(5);
    nScriptScenario::setSkipMode(c.skipMode);
    ctrl->mLock = c.lock;
    ASSERT_TRUE(player->setScript(0, 0, LABEL_TWO_PAGES, true));
    ASSERT_TRUE(toPageEnd(60, c.held));
    EXPECT_EQ(player->mPageClearType, 23u);
    const u32 n = framesToClear(70, c.held);
    if (c.expect == EARLY) {
      EXPECT_LE(n, 10u);
    }
    if (c.expect == LATE) {
      EXPECT_GT(n, 25u);
      EXPECT_LE(n, 70u);
    }
    if (c.expect == NEVER) {
      EXPECT_EQ(n, 71u);
    }
    ctrl->mLock = 0;
    steps(2);  // the pad let go
  }
  nScriptScenario::setSkipMode(0);
}

TEST_F(PageEndTest, AnAdvancedPageIsLoggedMarkedReadAndClearedWithItsSound) {
  if (!render) GTEST_SKIP();
  ASSERT_TRUE(player->setScript(0, 0, LABEL_TWO_PAGES, true));
  ASSERT_TRUE(toPageEnd());
  steps(8);  // the routine waits before it takes input
  sound->clearLog();
  EXPECT_LE(framesToClear(3, kPad0), 3u);
  EXPECT_EQ(countSe(0, 5), 1u);
  EXPECT_TRUE(flags->mReadFlag.is(5));
  EXPECT_EQ(player->mPageNo, 1u);
  EXPECT_EQ(player->mPageClearType, 0u);
  EXPECT_EQ(player->mDrawCharNum, 0u);
  EXPECT_FALSE(player->loadFlag() & (uScriptPlayer::FLAG_OPERABLE | uScriptPlayer::FLAG_SKIP));
  ASSERT_EQ(backlog()->mLogNum, 1u);
  EXPECT_EQ(backlog()->mBackLogInfo[0].labelNo, u32(LABEL_TWO_PAGES));
  EXPECT_EQ(backlog()->mBackLogInfo[0].pageNo, 0u);
  // The next page types, and its own read flag is marked at its end.
  steps(2);
  ASSERT_TRUE(toPageEnd());
  EXPECT_EQ(player->mReadFlgPageNo, 6u);
  steps(8);
  EXPECT_LE(framesToClear(3, kPad0), 3u);
  EXPECT_TRUE(flags->mReadFlag.is(6));
  EXPECT_EQ(backlog()->mLogNum, 2u);
}

TEST_F(PageEndTest, APageIsAutoSavedOnceAndNotInATestimonyOrWithTheSaveFlagsSet) {
  if (!render) GTEST_SKIP();
  struct Case {
    const char* what;
    u32 sceFlag;
    u32 sysFlag;  // 0: none
    bool saves;
  } cases[] = {
      {"a plain page", 0, 0, true},
      {"in a testimony", sScenario::SCE_FLAG_TESTIMONY, 0, false},
      {"system flag 39", 0, 39, false},
      {"system flag 37", 0, 37, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each auto-save takes the save data's snapshot: cleared, it shows the next one.
    mpSave->clearSnapshot();
    nScriptScenario::setSceFlag(c.sceFlag);
    if (c.sysFlag) flags->onFlag(0, c.sysFlag);
    ASSERT_TRUE(player->setScript(0, 0, LABEL_TWO_PAGES, true));
    ASSERT_TRUE(toPageEnd());
    steps(8);
    EXPECT_EQ(mpSave->isSnapshotValid(), c.saves);
    mpSave->clearSnapshot();
    steps(32);  // the player stays on the page: no second save
    EXPECT_FALSE(mpSave->isSnapshotValid());
    if (c.sysFlag) flags->offFlag(0, c.sysFlag);
    nScriptScenario::setSceFlag(0);
  }
  // The next page saves again.
  ASSERT_TRUE(player->setScript(0, 0, LABEL_TWO_PAGES, true));
  ASSERT_TRUE(toPageEnd());
  steps(8);
  mpSave->clearSnapshot();
  ASSERT_LE(framesToClear(3, kPad0), 3u);
  steps(2);
  ASSERT_TRUE(toPageEnd());
  steps(10);
  EXPECT_TRUE(mpSave->isSnapshotValid());
}

TEST_F(PageEndTest, TheAutomaticPageEndLogsAndClearsAtOnceWithoutSound) {
  if (!render) GTEST_SKIP();
  ASSERT_TRUE(player->setScript(0, 0, LABEL_AUTO, true));
  ASSERT_TRUE(toPageEnd());
  EXPECT_EQ(player->mPageClearType, 24u);
  sound->clearLog();
  EXPECT_LE(framesToClear(3, 0), 3u);
  EXPECT_EQ(countSe(0, 5) + countSe(0, 1), 0u);
  EXPECT_EQ(backlog()->mLogNum, 1u);
  EXPECT_TRUE(flags->mReadFlag.is(7));
  steps(6);
  EXPECT_EQ(player->mDrawCharNum, 2u);  // "Cd"
}

TEST_F(PageEndTest, WithoutTheControllerOrItsPanelButtonsThePageStays) {
  if (!render) GTEST_SKIP();
  struct Case {
    const char* what;
    bool noButtons;
  } cases[] = {{"no panel-button GUI", true}, {"no sub-panel controller", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(player->setScript(0, 0, LABEL_AUTO, true));
    if (c.noButtons)
      ctrl->mpButtonGUI.setUnit(nullptr);
    else
      units->deleteSubPanelCtrlGUI();
    ASSERT_TRUE(toPageEnd());
    EXPECT_EQ(framesToClear(10, kPad0), 11u);
    EXPECT_EQ(player->mRoutineNo, 0u);
    if (c.noButtons) ctrl->mpButtonGUI.setUnit(buttons);
  }
}

}  // namespace
