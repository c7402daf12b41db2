// The page ends end to end: the game's main system headless with a
// scenario, a three-page script typed by the real player through its
// window and input, the pad fed where the game reads it.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "engine/gui/cGUIObjText.h"
#include "game/framework/sAppFlag.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/nScriptScenario.h"
#include "game/script/uScriptPlayer.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;

// Test command 3 waits for as many runs as its argument; 7 is a colour.
std::atomic<u32> gColours{0}, gWaits{0};

void colourHandler(uScriptPlayer* p, const cScriptCommand* r) {
  p->mTextColor = uScriptPlayer::getTextColor(r->id);
  ++gColours;
}
void waitHandler(uScriptPlayer* p, const cScriptCommand*) { p->setExtendRoutine(0); }
void waitRoutine(uScriptPlayer* p) {
  ++gWaits;
  if (++p->mRoutineNo >= p->mParam.arg[0]) p->endExtendRoutine();
}

TEST(PageEndHarness, ThreePagesAreAdvancedSkippedAndEndedByThemselvesAndAllLoggedAsRead) {
  if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  ScenarioHarness h;
  ScriptFixture s("sce01");
  s.label("start").readFlag(50).text("One").command(23).page();
  s.readFlag(51).command(7).text("Two").command(3, {2}).text("more").command(23).page();
  s.readFlag(52).text("Three").command(24).page();
  const u32 row = h.addScript(s);
  ASSERT_TRUE(h.start());
  gColours = gWaits = 0;
  h.onGame([] {
    uScriptPlayer::setHandler(7, colourHandler);
    uScriptPlayer::setHandler(3, waitHandler);
    uScriptPlayer::setRoutine(3, waitRoutine);
    sAppFlag::get()->mReadFlag.on(51);  // page 2 was read before
    nScriptScenario::setSkipMode(0);
  });
  ASSERT_TRUE(h.play(row));

  // Page 1 types, then waits for pad button 0.
  const u32 typing = h.runUntil(
      [&h] { return h.getPlayer()->getScriptObj()->getTypingState() == cGUIObjText::STATE_PAGE; }, 100);
  ASSERT_LT(typing, 100u);
  h.frames(20);
  EXPECT_EQ(h.endedPages(), 0u);
  h.pressPad(0);
  ASSERT_TRUE(h.runPages(1, 3));
  // Page 2 is skipped while the skip input is held; its commands still run.
  h.holdPad(1, true);
  ASSERT_TRUE(h.runPages(2, 60));
  h.holdPad(1, false);
  // Page 3 ends by itself.
  ASSERT_TRUE(h.runPages(3, 60));

  const std::vector<ScenarioHarness::Page>& p = h.pages();
  ASSERT_GE(p.size(), 3u);
  EXPECT_EQ(p[0].text, "One");
  EXPECT_EQ(p[0].clearType, 23u);
  EXPECT_TRUE(p[0].played("playSe", 0, 5));
  EXPECT_FALSE(p[0].skipped);
  EXPECT_GE(p[0].frames, typing + 20);
  EXPECT_EQ(p[1].text, "Twomore");
  EXPECT_EQ(p[1].clearType, 23u);
  EXPECT_TRUE(p[1].readBefore);
  EXPECT_TRUE(p[1].skipped);
  EXPECT_LT(p[1].frames, p[0].frames);
  EXPECT_EQ(p[2].text, "Three");
  EXPECT_EQ(p[2].clearType, 24u);
  EXPECT_FALSE(p[2].played("playSe", 0, 5));
  for (u32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p[i].readFlag, 50u + i);
    EXPECT_TRUE(p[i].readAfter);
    EXPECT_EQ(p[i].logged, (std::vector<ScenarioHarness::BackLogEntry>{{0, row, 0, i, 0}}));
  }
  u32 colours = 0, waits = 0;
  h.onGame([&] {
    colours = gColours;
    waits = gWaits;
    uScriptPlayer::setHandler(3, nullptr);
    uScriptPlayer::setRoutine(3, nullptr);
    uScriptPlayer::setHandler(7, nullptr);
    uScriptPlayer::installCommands();
  });
  EXPECT_EQ(colours, 1u);
  EXPECT_EQ(waits, 2u);
}

}  // namespace
