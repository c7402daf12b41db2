// The special modes' caption band in the real main system, headless, on the
// bundle's caption layout (the message window's plate shares the file):
// show, a forced swap and the hide, frame by frame as the band's sequence
// and display bit follow its routines, the band read back on the screen,
// the English text object, rows past the caption table, and a layout that
// lacks the band.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gui/cGUIObjMessage.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/special/uCaptionGUI.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

struct State {
  s32 sequence = -1;
  bool shown = false, showing = false, idle = false;
  bool operator==(const State&) const = default;
};

class uCaptionGUIRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles(
        {"UI/0_system/02_common/caption.gui", "UI/0_system/06_subtitles/subtitles.gui", "msg/Caption_00_eng.gmd"}));
    ASSERT_TRUE(h.addBundleShaders());
    ScenarioHarness::Options o;
    o.scenario = false;
    ASSERT_TRUE(h.start(o));
  }
  uCaptionGUI* add(const char* layout = nullptr) {
    uCaptionGUI* c = h.onGameValue([&] {
      auto* gui = new uCaptionGUI();
      if (layout) gui->setGUIPath(layout);
      return h.getMain()->getUnit()->addUnit(sAppUnit::LINE_GUI_01, gui, sAppUnit::MASK_PAUSE_GUI) ? gui : nullptr;
    });
    h.frames(2);
    return c;
  }
  State state(uCaptionGUI* c) {
    return h.onGameValue([&] {
      State s;
      s.sequence = c->getCaptionInstance() ? c->getCaptionInstance()->getSequenceId() : -1;
      s.shown = c->isShown();
      s.showing = c->isShowing();
      s.idle = c->isIdle();
      return s;
    });
  }
  // The states frame by frame until the band rests or is gone, at most 40.
  std::vector<State> until(uCaptionGUI* c, bool rest) {
    std::vector<State> seen;
    for (int i = 0; i < 40; ++i) {
      h.frame();
      seen.push_back(state(c));
      if (rest ? seen.back().idle : !seen.back().showing) break;
    }
    return seen;
  }
  // Pixels of the band's colour on the screen, a few frames on (the screen
  // shows what was recorded two frames before).
  u32 bandPixels() {
    h.frames(3);
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readScreen(&w, &ht);
    u32 n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
      if (std::abs(px[i] - 20) <= 8 && std::abs(px[i + 1] - 40) <= 8 && std::abs(px[i + 2] - 90) <= 8) ++n;
    return n;
  }
  // The sequences a run of states went through, each once.
  static std::vector<s32> sequences(const std::vector<State>& seen) {
    std::vector<s32> out;
    for (const State& s : seen)
      if (out.empty() || out.back() != s.sequence) out.push_back(s.sequence);
    return out;
  }

  ScenarioHarness h;
};

TEST_F(uCaptionGUIRoad, ShowSwapAndHideFollowTheRoutines) {
  uCaptionGUI* c = add();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(state(c), (State{uCaptionGUI::SEQ_SHOWN, false, false, false})) << "set up hidden, at rest";
  EXPECT_EQ(h.onGameValue([&] { return c->getPriority(); }), 101u);
  EXPECT_EQ(bandPixels(), 0u);
  // The English setting: the other language's object stays hidden.
  EXPECT_TRUE(h.onGameValue([&] {
    cGUIObjMessage* eng = uAppGUI::getObject<cGUIObjMessage>(c->getCaptionInstance(), "m_caption_eng");
    cGUIObjMessage* jpn = uAppGUI::getObject<cGUIObjMessage>(c->getCaptionInstance(), "m_caption_jpn");
    return eng && jpn && c->getTextObject() == eng && eng->isVisible() && !jpn->isVisible();
  }));
  h.onGame([&] { c->hide(); });
  EXPECT_FALSE(state(c).showing) << "a band never shown is not touched";

  // Row 51 slides in: message 50 of the caption file.
  h.onGame([&] { c->setCaption(51, false); });
  std::vector<State> seen = until(c, true);
  ASSERT_TRUE(seen.back().idle);
  EXPECT_EQ(sequences(seen), (std::vector<s32>{uCaptionGUI::SEQ_IN, uCaptionGUI::SEQ_SHOWN}));
  for (const State& s : seen) EXPECT_TRUE(s.shown);
  EXPECT_GE(seen.size(), 5u) << "the in sequence: ten layout frames at 60 a second";
  EXPECT_EQ(h.onGameValue([&] { return std::string(c->getCaptionText(51)); }), "Sample caption 50");
  EXPECT_EQ(h.onGameValue([&] { return std::string(c->getCaptionText(44)); }), "Sample caption 0") << "an empty row";
  EXPECT_NE(h.onGameValue([&] { return c->getTextObject()->getChain(); }), nullptr) << "the text is set";
  EXPECT_GT(bandPixels(), 1000u) << "the band is drawn while shown";

  // The same row again does nothing; row 52 with force swaps out and in.
  h.onGame([&] { c->setCaption(51, false); });
  h.frame();
  EXPECT_TRUE(state(c).idle);
  h.onGame([&] { c->setCaption(52, true); });
  seen = until(c, true);
  ASSERT_TRUE(seen.back().idle);
  EXPECT_EQ(sequences(seen),
            (std::vector<s32>{uCaptionGUI::SEQ_OUT, uCaptionGUI::SEQ_IN, uCaptionGUI::SEQ_SHOWN}));
  for (const State& s : seen) EXPECT_TRUE(s.shown);
  EXPECT_EQ(h.onGameValue([&] { return c->getCaptionNo(); }), 52);

  // Rows past the table change nothing.
  h.onGame([&] {
    c->setCaption(101, true);
    c->setCaption(-1, true);
  });
  EXPECT_TRUE(state(c).idle);
  EXPECT_EQ(h.onGameValue([&] { return c->getCaptionNo(); }), 52);
  EXPECT_EQ(h.onGameValue([&] { return c->getCaptionText(101); }), nullptr);

  // The hide slides out and takes the display bit off at its end.
  h.onGame([&] { c->hide(); });
  seen = until(c, false);
  ASSERT_FALSE(seen.back().showing);
  EXPECT_EQ(sequences(seen), (std::vector<s32>{uCaptionGUI::SEQ_OUT}));
  for (size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_TRUE(seen[i].shown);
  EXPECT_FALSE(seen.back().shown);
  EXPECT_EQ(bandPixels(), 0u) << "gone after the hide";
}

TEST_F(uCaptionGUIRoad, ACaptionDuringTheHideTurnsItIntoAChange) {
  uCaptionGUI* c = add();
  ASSERT_NE(c, nullptr);
  h.onGame([&] { c->setCaption(3, false); });
  until(c, true);
  h.onGame([&] { c->hide(); });
  h.frames(3);
  h.onGame([&] { c->setCaption(4, false); });
  const std::vector<State> seen = until(c, true);
  ASSERT_TRUE(seen.back().idle) << "the band stays";
  for (const State& s : seen) EXPECT_TRUE(s.shown);
  EXPECT_EQ(sequences(seen).back(), uCaptionGUI::SEQ_SHOWN);
}

TEST_F(uCaptionGUIRoad, ALayoutWithoutTheBandNeverShowsIt) {
  uCaptionGUI* c = add("UI\\0_system\\06_subtitles\\subtitles");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(h.onGameValue([&] { return c->getCaptionInstance(); }), nullptr);
  h.onGame([&] { c->setCaption(51, true); });
  h.frames(3);
  EXPECT_FALSE(state(c).shown);
  h.onGame([&] {
    c->setCaption(52, true);
    c->hide();
  });
  h.frames(3);
  EXPECT_FALSE(state(c).shown);
  EXPECT_FALSE(state(c).showing);
}

}  // namespace
