// The headless page harness over the game's main system: pages of a script
// written by the script fixture, typed by player 1, ended by a page-end
// routine the test installs, advanced by pad buttons and touches on the view
// (the page-clear panel's buttons among them), and recorded page by page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/cGUIObjText.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/nScriptScenario.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uMsgInput.h"
#include "game/script/uScriptPlayer.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;

// Page-end command 23 of the test: the page waits for an advance or a page
// tap, then is logged, marked read and cleared with effect kind 0 number 5.
void pageEndHandler(uScriptPlayer* player, const cScriptCommand* record) {
  player->mPageClearType = u32(record->id);
  player->resetRoutineNo();
}
void pageEndRoutine(uScriptPlayer* player) {
  const uMsgInput* input = nScriptScenario::getMsgInput();
  if (!input || !(input->getInputMask() & (uMsgInput::INPUT_ADVANCE_TRG | uMsgInput::INPUT_PAGE_TAP))) return;
  if (uBackLogGUI* log = sAppUnit::get()->getBackLogGUI().get())
    log->addLog(player->mScriptType, s32(player->mScriptIndex), s32(player->mLabelNo), s32(player->mPageNo),
                player->mTalkNameTagID);
  sAppSound::get()->playSe(0, 5);
  if (player->mReadFlgPageNo != uScriptPlayer::NO_READ_FLAG) sAppFlag::get()->mReadFlag.on(player->mReadFlgPageNo++);
  ++player->mPageNo;
  player->getScriptObj()->request(cGUIObjText::REQUEST_NEXT_PAGE);
  player->mPageClearType = 0;
  player->mDrawCharNum = 0;
  player->clearDrawChar();
}

class ScenarioHarnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScriptFixture s("sce01");
    s.label("start").readFlag(40).text("Hello").command(23).page().text("Bye").command(23).page();
    s.text("Again").command(23).page();
    row = h.addScript(s);
    ASSERT_TRUE(h.start());
    h.onGame([] {
      uScriptPlayer::setHandler(23, pageEndHandler);
      uScriptPlayer::setPageClearRoutine(23, pageEndRoutine);
    });
    ASSERT_TRUE(h.play(row));
  }
  void TearDown() override {
    if (IsSkipped()) return;
    h.onGame([] {
      uScriptPlayer::setHandler(23, nullptr);
      uScriptPlayer::setPageClearRoutine(23, nullptr);
      uScriptPlayer::installCommands();
    });
  }
  // Frames until player 1 waits at its page end.
  u32 untilPageEnd() {
    return h.runUntil(
        [this] {
          const cGUIObjScript* text = h.getPlayer()->getScriptObj();
          return text && text->getTypingState() == cGUIObjText::STATE_PAGE;
        },
        100);
  }

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(ScenarioHarnessTest, APadAdvanceEndsEachPageWithItsTextLogReadFlagSoundAndFrames) {
  for (u32 n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    const u32 typing = untilPageEnd();
    ASSERT_LT(typing, 100u);
    h.frames(3);  // it waits
    ASSERT_EQ(h.endedPages(), n);
    h.pressPad(0);
    ASSERT_TRUE(h.runPages(n + 1, 3));
    const ScenarioHarness::Page& p = h.pages()[n];
    EXPECT_EQ(p.text, n == 0 ? "Hello" : "Bye");
    EXPECT_EQ(p.clearType, 23u);
    EXPECT_EQ(p.page, n);
    EXPECT_EQ(p.readFlag, 40u + n);
    EXPECT_FALSE(p.readBefore);
    EXPECT_TRUE(p.readAfter);
    EXPECT_FALSE(p.skipped);
    EXPECT_EQ(p.logged, (std::vector<ScenarioHarness::BackLogEntry>{{0, row, 0, n, 0}}));
    EXPECT_TRUE(p.played("playSe", 0, 5));
    EXPECT_GE(p.frames, typing + 3);
  }
}

// A touch reaches the message input through the view, the touch buffer and
// the page-clear panel's buttons: shown (type 0), its first button taps the
// page; hidden, a touch outside the tutorials does nothing.
TEST_F(ScenarioHarnessTest, ATouchAdvancesThroughTheViewAndThePageClearPanelsFirstButton) {
  struct Case {
    const char* name;
    s32 panelState;  // 0 hidden
    u32 button;
    bool advances;
  };
  const Case cases[] = {
      {"hidden panel", 0, 0, false},
      {"shown panel, first button", 1, 0, true},
      {"shown panel, second button", 1, 1, false},
  };
  u32 ended = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.setPanel(0, c.panelState);
    ASSERT_LT(untilPageEnd(), 100u);
    const auto at = ScenarioHarness::panelButton(c.button);
    h.touchBegan(at[0], at[1]);
    h.frames(2);
    h.touchEnded(at[0], at[1]);
    h.frames(2);
    ended += c.advances;
    EXPECT_EQ(h.endedPages(), ended);
    if (!c.advances) {
      h.pressPad(0);
      ASSERT_TRUE(h.runPages(++ended, 3));
    }
  }
  EXPECT_EQ(h.endedPages(), 3u);
}

}  // namespace
