// Three pages of a script written by the script fixture, through the real
// player, message window, message input and page-end routines on the game's
// main system: the first waits for the advance on the pad, the second (read
// before) is skipped while the skip input is held with every command on it
// still run, the third ends by itself; the backlog then holds the three.
#include <gtest/gtest.h>

#include <vector>

#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using Entry = ScenarioHarness::BackLogEntry;

// The test's command 3: a wait that ends after 30 runs, or at once while the
// page is skipped; it notes the colour the text had when it began.
struct WaitLog {
  u32 handled = 0, runs = 0;
  u32 colour = 0;
  bool skipping = false;
};
WaitLog gWait;

void waitHandler(uScriptPlayer* player, const cScriptCommand*) {
  ++gWait.handled;
  gWait.colour = player->mTextColor;
  player->setExtendRoutine(0);
}
void waitRoutine(uScriptPlayer* player) {
  ++gWait.runs;
  gWait.skipping |= (player->loadFlag() & uScriptPlayer::FLAG_SKIP) != 0;
  if ((player->loadFlag() & uScriptPlayer::FLAG_SKIP) || gWait.runs >= 30) player->endExtendRoutine();
}

constexpr u32 kFirstFlag = 10;
constexpr s32 kColour = 8;  // the game's colour command 8
constexpr u32 kSkipButton = 1, kAdvanceButton = 0;

class ScenarioPagesRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScriptFixture s("sce01");
    s.label("start").readFlag(kFirstFlag).text("One").command(23).page();
    s.text("Tw").command(u32(kColour)).text("o").command(3).text("!").command(23).page();
    s.text("Three").command(24).page();
    row = h.addScript(s);
    ASSERT_TRUE(h.start());
    gWait = {};
    h.onGame([] {
      uScriptPlayer::setHandler(3, waitHandler);
      uScriptPlayer::setRoutine(3, waitRoutine);
      // The second page was read before.
      sAppFlag::get()->mReadFlag.on(kFirstFlag + 1);
    });
    ASSERT_TRUE(h.play(row));
  }
  void TearDown() override {
    if (IsSkipped()) return;
    h.onGame([] {
      uScriptPlayer::setHandler(3, nullptr);
      uScriptPlayer::setRoutine(3, nullptr);
      uScriptPlayer::installCommands();
    });
  }

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(ScenarioPagesRoad, TypedSkippedAndAutomaticPagesEndThroughTheRealRoad) {
  // Page 1 types and waits for pad button 0.
  ASSERT_FALSE(h.runPages(1, 60));
  ASSERT_EQ(h.pages().size(), 1u);
  EXPECT_EQ(h.pages()[0].text, "One");
  EXPECT_EQ(h.pages()[0].clearType, 23u);
  h.pressPad(kAdvanceButton);
  ASSERT_TRUE(h.runPages(1, 3));
  // Page 2 skips while the skip input is held, and ends on it.
  h.holdPad(kSkipButton, true);
  ASSERT_TRUE(h.runPages(2, 60));
  h.holdPad(kSkipButton, false);
  // Page 3 ends by itself.
  ASSERT_TRUE(h.runPages(3, 60));

  const std::vector<ScenarioHarness::Page>& pages = h.pages();
  struct Want {
    const char* text;
    u32 clearType;
    bool readBefore, skipped;
    bool clearSound;  // effect kind 0 number 5
  };
  const Want want[3] = {
      {"One", 23, false, false, true},
      {"Two!", 23, true, true, true},
      {"Three", 24, false, false, false},
  };
  for (u32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ScenarioHarness::Page& p = pages[i];
    EXPECT_EQ(p.text, want[i].text);
    EXPECT_EQ(p.page, i);
    EXPECT_EQ(p.clearType, want[i].clearType);
    EXPECT_EQ(p.readFlag, kFirstFlag + i);
    EXPECT_EQ(p.readBefore, want[i].readBefore);
    EXPECT_TRUE(p.readAfter);
    EXPECT_EQ(p.skipped, want[i].skipped);
    EXPECT_EQ(p.played("playSe", 0, 5), want[i].clearSound);
    EXPECT_EQ(p.logged, (std::vector<Entry>{{0, row, 0, i, 0}}));
  }
  // The skipped page's commands ran: the colour before the wait, the wait
  // cut short, the page end.
  EXPECT_EQ(gWait.handled, 1u);
  EXPECT_EQ(gWait.colour, uScriptPlayer::getTextColor(kColour));
  EXPECT_TRUE(gWait.skipping);
  EXPECT_LT(gWait.runs, 30u);
  EXPECT_LT(pages[1].frames, pages[0].frames);

  h.onGame([&] {
    const uBackLogGUI& log = *sAppUnit::get()->getBackLogGUI();
    EXPECT_EQ(log.mLogNum, 3u);
    for (u32 i = 0; i < 3; ++i) {
      const uBackLogGUI::cBackLogInfo& info = log.getInfo(i);
      EXPECT_EQ(info.pageNo, i);
      EXPECT_EQ(info.index, row);
      EXPECT_TRUE(sAppFlag::get()->mReadFlag.is(kFirstFlag + i)) << i;
    }
  });
}

}  // namespace
