// The headless page harness's touches: pages waiting at their page end
// (command 23) advanced by touches on the headless view, on the page-clear
// panel's signs, as the harness records them.
#include <gtest/gtest.h>

#include "engine/gui/cGUIObjText.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/uScriptPlayer.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;

// The page end takes the advance after its first 6 frames.
constexpr u32 kAdvanceFrom = 7;

class ScenarioHarnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScriptFixture s("sce01");
    s.label("start").readFlag(40).text("Hello").command(23).page().text("Bye").command(23).page();
    s.text("Again").command(23).page();
    row = h.addScript(s);
    // The page-clear panel's layouts, for its signs' places.
    ASSERT_TRUE(h.addBundleFiles({"UI/0_system/03_panel/sys_panel00.gui", "UI/0_system/03_panel/sys_panel01.gui"}));
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.play(row));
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

// A touch reaches the message input through the view, the touch buffer and
// the page-clear panel's trackers: shown, a touch on a sign's place taps the
// page (in the single layouts the first sign takes a touch anywhere, so the
// second sign's place of layout 3 is the first sign's too); hidden, a touch
// outside the tutorials does nothing.
TEST_F(ScenarioHarnessTest, ATouchAdvancesThroughTheViewAndThePageClearPanelsFirstButton) {
  struct Case {
    const char* name;
    s32 layout;
    s32 panelState;  // 0 hidden
    u32 button;
    bool advances;
  };
  const Case cases[] = {
      {"hidden panel", 0, 0, 0, false},
      {"shown panel, first sign", 0, 1, 0, true},
      {"shown panel, the second sign's place", 3, 1, 1, true},
  };
  u32 ended = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(untilPageEnd(), 100u);
    h.frames(kAdvanceFrom);
    // Once the controller has settled its reading state's panel.
    h.setPanel(c.layout, c.panelState);
    h.frame();  // the new layout placed by its draw
    const auto at = h.panelButton(c.button);
    ASSERT_GE(at[0], 0.0f);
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

// A click shorter than a frame turns the page as a held touch does.
TEST_F(ScenarioHarnessTest, AQuickClickOnTheSignTurnsThePage) {
  for (u32 ended = 1; ended <= 2; ++ended) {
    ASSERT_LT(untilPageEnd(), 100u);
    h.frames(kAdvanceFrom);
    h.setPanel(0, 1);
    h.frame();
    const auto at = h.panelButton(0);
    ASSERT_GE(at[0], 0.0f);
    h.quickTap(at);
    EXPECT_EQ(h.endedPages(), ended);
  }
}

}  // namespace
