// The assertion change panel from a script in the scenario harness, on the
// bundle's layout and kind 0's message file: command 537 opens it with a
// kept, a changed, a new and a second kept assertion; the rows scroll 7
// frames a row, the changed row turns to its new text, the new one comes in
// while the row below slides down, and each waits for a tap on the
// page-clear panel's sign; at the end the assertions go to the backlog and
// the script's wait ends once the panel is gone. Also lists without a row
// to change or add, a layout without the position markers, and the margin
// of a layout whose two position markers stand at one place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/cGUIInstance.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/court/uSubPanelPageClearGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/uSpiritAssertionChangeGUI.h"
#include "game/special/uSpiritVision.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using Gui = uSpiritAssertionChangeGUI;

Gui* gui() { return sAppUnit::findSlot<Gui>(sAppUnit::SLOT_SpiritAssertionChangeGUI); }

struct Look {
  u32 scrollPos = 0;
  f32 containerY = 0.0f;
  f32 panel3Y = 0.0f;
  bool waiting = false;
};

class uSpiritAssertionChangeGUIRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    KxArchiveBuilder archive = AppParamTables::encipheredArchive();
    ASSERT_TRUE(AppParamTables::addTo(archive, "APP_PARAM_ID_NAMETAG", {{{"seType", "2"}}}));
    ASSERT_TRUE(h.writeUserFile("nativeIOS/archive/spirit_eng.arc", archive.build()));
    ASSERT_TRUE(h.addBundleFiles({"UI/3_mg/37_sp/sp_assertion_change.gui", "UI/3_mg/37_sp/ios_sp_assertion.gui",
                                  "msg/spirit00_eng.gmd",
                                  "gui/font/kw2font.gfd", "UI/0_system/03_panel/sys_panel00.gui",
                                  "UI/0_system/03_panel/sys_panel01.gui"}));
  }
  // Kind 0, chapter 1 (assertions 1-3): 2 is to change and 9 comes in
  // before 3.
  void startScript() {
    ScriptFixture s("sce00");
    s.text("A").command(528, {0}).command(530, {1}).command(535, {2}).command(536, {3, 9, 0}).command(537);
    s.text("B").command(23).page();
    ASSERT_EQ(h.addScript(s), 0u);
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.onGameValue([&] { return h.addPanels(); }));
    ASSERT_TRUE(h.play(0));
    ASSERT_TRUE(h.waitUntil([] { return gui() != nullptr; }, 200));
  }
  Look look() {
    return h.onGameValue([] {
      Look l;
      const Gui* g = gui();
      if (!g) return l;
      l.scrollPos = g->mScrollPos;
      l.containerY = g->getContainer() ? g->getContainer()->getPositionY() : 0.0f;
      const auto* p3 = kxCast<cGUIInstNull>(g->getPanel(3));
      l.panel3Y = p3 ? p3->getPositionY() : 0.0f;
      l.waiting = g->mWaitInput;
      return l;
    });
  }
  // The looks frame by frame until the panel waits for a tap, at most 200.
  std::vector<Look> untilWaiting() {
    std::vector<Look> seen;
    for (int i = 0; i < 200; ++i) {
      h.frame();
      seen.push_back(look());
      if (seen.back().waiting) break;
    }
    return seen;
  }
  // The texts of the five row panels (empty for a panel without a row).
  std::vector<std::string> shownRows() {
    return h.onGameValue([] {
      std::vector<std::string> out;
      const Gui* g = gui();
      for (u32 i = 0; g && i < Gui::PANEL_NUM; ++i) {
        const s32 row = g->getPanelRow(i);
        const char* text = row >= 0 ? g->getRowText(u32(row)) : nullptr;
        out.push_back(text ? text : "");
      }
      return out;
    });
  }
  void tapSign() {
    const auto at = h.panelButton(0);
    ASSERT_GE(at[0], 0.0f);
    h.tap(at);
  }
  // Frames in a run whose container stood away from its rest at y.
  static u32 displaced(const std::vector<Look>& seen, f32 rest) {
    u32 n = 0;
    for (const Look& l : seen) n += l.containerY != rest;
    return n;
  }

  ScenarioHarness h;
};

TEST_F(uSpiritAssertionChangeGUIRoad, ChangesAndNewRowsWaitForTapsThenGoToTheBacklog) {
  startScript();
  struct Row {
    s32 kind;
    std::string label, newLabel;
    bool shown;
    bool operator==(const Row&) const = default;
  };
  const std::vector<Row> rows = h.onGameValue([] {
    std::vector<Row> out;
    for (u32 i = 0; i < gui()->getRowNum(); ++i) {
      const Gui::Row& r = gui()->getRow(i);
      out.push_back({r.mKind, r.mLabel, r.mNewLabel, r.mShown});
    }
    return out;
  });
  EXPECT_EQ(rows, (std::vector<Row>{{Gui::KIND_KEPT, "AST_1_1_0", "", true},
                                    {Gui::KIND_CHANGE, "AST_1_2_0", "AST_1_2_1", true},
                                    {Gui::KIND_ADD, "AST_1_9_0", "", false},
                                    {Gui::KIND_KEPT, "AST_1_3_0", "", true}}));
  const f32 rest = h.onGameValue([] { return gui()->getContainer()->getPositionY(); });
  const f32 margin = h.onGameValue([] { return gui()->mRowMargin.y; });
  EXPECT_EQ(margin, 56.0f) << "the layout's markers stand one row apart";

  // In, 30 frames, one row down to the changed one, which turns.
  std::vector<Look> seen = untilWaiting();
  ASSERT_TRUE(seen.back().waiting);
  EXPECT_EQ(displaced(seen, rest), 6u) << "7 frames a row: the seventh is back at rest one row on";
  EXPECT_EQ(h.onGameValue([] { return sAppUnit::get()->getSubPanelCtrlGUI()->getState(); }), 51);
  EXPECT_EQ(h.onGameValue([] { return sAppUnit::get()->getSubPanelCtrlGUI()->getPageClearGUI()->mState; }), 55)
      << "the page-clear panel takes the taps";
  EXPECT_EQ(h.onGameValue([] { return gui()->getRow(1).mKind; }), Gui::KIND_CHANGED);
  EXPECT_EQ(shownRows(), (std::vector<std::string>{"", "The witness saw the light.",
                                                   "The door was locked, as it turned out.",
                                                   "The clock had stopped.", ""}))
      << "the new row takes no place before it comes in";
  h.frames(10);
  EXPECT_TRUE(look().waiting) << "it waits for the tap";

  // The tap: one row on, the row below the new one slides down over 16
  // frames and the new one comes in.
  tapSign();
  seen = untilWaiting();
  ASSERT_TRUE(seen.back().waiting);
  std::vector<f32> slide;
  for (const Look& l : seen)
    if (l.scrollPos == 2 && (slide.empty() || slide.back() != l.panel3Y)) slide.push_back(l.panel3Y);
  ASSERT_GE(slide.size(), 17u);
  EXPECT_FLOAT_EQ(slide[16] - slide[0], margin) << "16 frames to slide a row";
  EXPECT_EQ(h.onGameValue([] { return gui()->getRow(2).mKind; }), Gui::KIND_ADDED);
  EXPECT_EQ(shownRows(), (std::vector<std::string>{"The witness saw the light.",
                                                   "The door was locked, as it turned out.",
                                                   "Someone else was there.", "The clock had stopped.", ""}));

  // Then to the last row, one more tap, and out to the backlog.
  tapSign();
  seen = untilWaiting();
  ASSERT_TRUE(seen.back().waiting);
  EXPECT_EQ(seen.back().scrollPos, 3u);
  tapSign();
  ASSERT_TRUE(h.runUntil([] { return gui() == nullptr; }, 60));
  ASSERT_TRUE(h.waitAtPageEnd(0));
  EXPECT_EQ(h.pages().back().text, "AB") << "the wait ended with the panel";
  std::vector<ScenarioHarness::BackLogEntry> logged;
  for (const auto& p : h.pages())
    for (const auto& e : p.logged)
      if (e.scriptType == 13) logged.push_back(e);
  EXPECT_EQ(logged, (std::vector<ScenarioHarness::BackLogEntry>{
                        {13, 21, 68, 0, 30}, {13, 21, 69, 0, 30}, {13, 21, 70, 0, 30}, {13, 21, 71, 0, 30}}));
  const ScenarioHarness::Page& page = h.pages().back();
  EXPECT_TRUE(page.played("playSe", 14, 3)) << "in";
  EXPECT_TRUE(page.played("playSe", 14, 4)) << "change and add";
  EXPECT_TRUE(page.played("playSe", 0, 5)) << "the taps";
  EXPECT_EQ(h.onGameValue([] { return sAppUnit::get()->getSubPanelCtrlGUI()->getState(); }), 1);
}

// Lists without a row to change or add: one row closes after the entry
// and its 30 frames without a tap; more rows scroll to the last one and
// wait for one tap.
TEST_F(uSpiritAssertionChangeGUIRoad, ListsWithoutChangesWaitOnceAtTheirLastRow) {
  ASSERT_TRUE(h.start());
  struct Case {
    const char* name;
    u32 rows;
    u32 taps;
  };
  for (const Case& c : {Case{"one row", 1, 0}, Case{"three rows", 3, 1}}) {
    SCOPED_TRACE(c.name);
    h.onGame([&] {
      sAppUnit::get()->deleteSpiritAssertionChangeGUI();
      sAppUnit::get()->createSpiritAssertionChangeGUI();
      for (u32 i = 0; i < c.rows; ++i) gui()->addRow("AST_0_1_0");
    });
    u32 taps = 0, frames = 0;
    ASSERT_TRUE(h.runUntil(
        [&] {
          ++frames;
          Gui* g = gui();
          if (g && g->mWaitInput && !g->mInputDone) g->mInputDone = true, ++taps;
          return g == nullptr;
        },
        200));
    EXPECT_EQ(taps, c.taps);
    if (c.rows == 1) {
      EXPECT_GE(frames, 30u + 10u) << "the entry, then 30 frames";
    }
  }
}

// A layout without the two position markers: printed, and the panel goes
// at its setup, which ends the script's wait as its end would.
TEST_F(uSpiritAssertionChangeGUIRoad, ALayoutWithoutItsMarkersEndsThePanel) {
  ASSERT_TRUE(h.start());
  h.onGame([] {
    sAppUnit::get()->createSpiritAssertionChangeGUI();
    gui()->setGUIPath("UI\\3_mg\\37_sp\\ios_sp_assertion");
    gui()->addRow("AST_0_1_0");
  });
  EXPECT_LE(h.runUntil([] { return gui() == nullptr; }, 10), 3u);
}

// A layout with both markers at one place gives a zero margin: the scroll
// and the slide, which end after a full margin, end at once.
TEST_F(uSpiritAssertionChangeGUIRoad, AZeroMarginEndsTheScrollAtOnce) {
  startScript();
  h.onGame([] { gui()->mRowMargin = KxVector4::ZERO; });
  std::vector<Look> seen = untilWaiting();
  ASSERT_TRUE(seen.back().waiting) << "the scroll ended";
  EXPECT_EQ(seen.back().scrollPos, 1u);
  tapSign();
  seen = untilWaiting();
  ASSERT_TRUE(seen.back().waiting) << "the slide ended";
  EXPECT_EQ(seen.back().scrollPos, 2u);
}

}  // namespace
