// The point-out's regions in the real main system, landscape: a start by the
// script from examine loads the bundle's 'h2d' file of the point-out table's
// row, the resume hands the caption to the message window, the cursor's spot
// is looked up in region space, a decide sets the spot's flag and the next
// resume clears it; leaving lets the file go and puts the cursor back.
#include <gtest/gtest.h>

#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/investigation/rHit2D.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgCaptionGUI.h"
#include "game/script/uMsgWndGUI.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using Inv = uInvestigationGUI;

// The bundle's picture (data/investigation/pointout.txt): region 0 the safe's
// dial (150, 80)-(250, 160), region 1 the whole picture under it.
constexpr u32 kDone = 1, kFlagType = 1;
constexpr s32 kCentreFlag = 10, kWholeFlag = 11, kCaption = 2;

Inv* inv() { return sAppUnit::get()->getSubPanelCtrlGUI().get()->getInvestigationGUI(); }
bool flag(s32 no) { return sAppFlag::get()->isFlag(kFlagType, u32(no)); }

class PointOutRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScriptFixture s("sce01");
    s.label("start").command(311, {9}).command(20, {3, kDone}).text("e");
    s.label("point out").command(306, {0, 0, kCaption}).command(20, {3, kDone}).text("p");
    s.label("past the table").command(306, {5, 0, 0}).command(20, {3, kDone}).text("q");
    row = h.addScript(s);
    ASSERT_TRUE(h.addBundleFiles({"UI/0_system/02_common/invest_cursor.gui", "UI/0_system/02_common/invest_sub.gui",
                                  "table/APP_PARAM_POINTOUT.prp", "investigation/pointout/po00.h2d"}));
    ScenarioHarness::Options o;
    o.landscape = true;
    ASSERT_TRUE(h.start(o));
  }
  void playTo(u32 label) {
    h.onGame([] { sScenario::get()->mReg[3] = 0; });
    ASSERT_TRUE(h.play(row, label));
    ASSERT_TRUE(h.waitUntil([] { return sScenario::get()->mReg[3] == kDone; }, 300));
  }
  // The cursor at a point in region space, through the viewport's extents;
  // half a unit in, so the truncation lands on the point.
  void cursorAt(f32 x, f32 y) {
    h.onGame([x, y] {
      const auto* main = kxCast<sMobileSkeletonMain>(sMain::get());
      inv()->setCursor((x + 0.5f) * main->getViewportHeight() / 400.0f, (y + 0.5f) * main->getViewportWidth() / 240.0f);
    });
  }
  s32 found() { return h.onGameValue([] { return inv()->findRegion(); }); }

  ScenarioHarness h;
  u32 row = 0;
};

}  // namespace

TEST_F(PointOutRoad, ADecideSetsTheSpotsFlagAndTheNextRunClearsIt) {
  playTo(0);
  h.onGame([] { inv()->setCursor(33.0f, 44.0f); });
  playTo(1);
  EXPECT_NE(h.onGameValue([] { return inv()->getHit2D() != nullptr; }), false);
  EXPECT_EQ(h.onGameValue([] { return inv()->mPointOutNo; }), -1);
  h.onGame([] { inv()->resumeMode(); });
  EXPECT_EQ(h.onGameValue([] { return inv()->mPointOutNo; }), 1);
  EXPECT_EQ(h.onGameValue([] { return sAppUnit::get()->getMsgWndGUI().get()->getCaption()->getCaption(); }),
            kCaption);

  // Inclusive edges, the lower index first, outside every region none.
  const struct {
    f32 x, y;
    s32 region;
  } cases[] = {{200, 120, 0}, {150, 80, 0}, {250, 160, 0}, {251, 120, 1}, {10, 10, 1}, {399, 239, 1}, {401, 100, -1}};
  for (const auto& c : cases) {
    cursorAt(c.x, c.y);
    EXPECT_EQ(found(), c.region) << c.x << "," << c.y;
  }

  cursorAt(200, 120);
  h.onGame([] { inv()->endMode(); });
  EXPECT_TRUE(h.onGameValue([] { return flag(kCentreFlag); }));
  EXPECT_FALSE(h.onGameValue([] { return flag(kWholeFlag); }));
  h.onGame([] { inv()->suspendMode(false); });
  EXPECT_EQ(h.onGameValue([] { return inv()->mPointOutNo; }), -1);
  h.onGame([] { inv()->resumeMode(); });
  EXPECT_FALSE(h.onGameValue([] { return flag(kCentreFlag); }));

  h.onGame([] { inv()->endEvidenceExamine(); });
  EXPECT_EQ(h.onGameValue([] { return inv()->mPointOutNo; }), 0);
  EXPECT_FALSE(h.onGameValue([] { return inv()->getHit2D() != nullptr; }));
  EXPECT_EQ(h.onGameValue([] { return inv()->getCursorX(); }), 33.0f);
  EXPECT_EQ(h.onGameValue([] { return inv()->getCursorY(); }), 44.0f);
}

// A row past the table requests nothing: no regions, and the decide sets no flag.
TEST_F(PointOutRoad, AnEntryPastTheTableHasNoRegions) {
  playTo(2);
  EXPECT_FALSE(h.onGameValue([] { return inv()->getHit2D() != nullptr; }));
  EXPECT_EQ(h.onGameValue([] { return inv()->mPointOutNo; }), -6);
  h.onGame([] { inv()->resumeMode(); });
  cursorAt(200, 120);
  EXPECT_EQ(found(), -1);
  h.onGame([] { inv()->endMode(); });
  EXPECT_FALSE(h.onGameValue([] { return flag(kCentreFlag) || flag(kWholeFlag); }));
}

// The screen-to-region step on its own: on 1136 x 640 the centre is (200, 120);
// an empty extent (no camera yet), no file or a point off the s32 range finds
// nothing.
TEST(PointOutRegion, TheScreenPointGoesIntoRegionSpace) {
  rHit2D hit;
  hit.mRegionNum = 2;
  hit.mRegion[0].mRect = KxRect(200, 120, 200, 120);
  hit.mRegion[1].mRect = KxRect(0, 0, 399, 239);
  const struct {
    const rHit2D* hit;
    f32 x, y, longSide, shortSide;
    s32 region;
  } cases[] = {
      {&hit, 568, 320, 1136, 640, 0},  {&hit, 567, 320, 1136, 640, 1}, {&hit, 1136, 640, 1136, 640, -1},
      {&hit, 568, 320, 0, 640, -1},    {&hit, 568, 320, 1136, 0, -1},  {nullptr, 568, 320, 1136, 640, -1},
      {&hit, 1e30f, 0, 1136, 640, -1}, {&hit, -1e30f, 5, 1136, 640, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(uInvestigationGUI::findRegion(c.hit, c.x, c.y, c.longSide, c.shortSide), c.region)
        << c.x << "," << c.y << " on " << c.longSide << "x" << c.shortSide;
}
