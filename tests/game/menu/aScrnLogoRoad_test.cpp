// The logo screen in the real main system, reached as the game reaches it:
// the start-up check over a fresh user root hands over to it, and it hands
// over to the title. Touches come through the headless view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/sAppArea.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/aScrnLogo.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/uDrologoGUI.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

const std::vector<std::string> kBundleFiles = {
    "UI/4_menu/40_title/drologo.gui", "UI/4_menu/40_title/check.gui", "msg/ios_system_eng.gmd",
    "msg/ios_system_jpn.gmd",         "gui/font/kw2font.gfd",         "gui/font/kw2font_00_BM_NOMIP.tex",
    "gui/font/kw2font_01_BM_NOMIP.tex",
};

class LogoScreenRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles(kBundleFiles));
    ScenarioHarness::Options options;
    options.ownFirstScreen = true;
    ASSERT_TRUE(h.start(options));
  }

  const KxDTI* current() {
    return h.onGameValue([] {
      const cArea* area = sAppArea::get()->getCurrentArea();
      return area ? area->getDTI() : static_cast<const KxDTI*>(nullptr);
    });
  }
  aScrnLogo* logoScreen() const { return kxCast<aScrnLogo>(sAppArea::get()->getCurrentArea()); }
  // Frames until the logo screen is in `state`, at most `limit`; the frames run.
  u32 until(u32 state, u32 limit) {
    return h.runUntil(
        [&] {
          const aScrnLogo* s = logoScreen();
          return s && s->isInit() && s->mRno == state;
        },
        limit);
  }
  // Frames until the title is the current screen, at most `limit`.
  u32 untilTitle(u32 limit) {
    return h.runUntil([] { return sAppArea::isCurrentArea(&aScrnTitleIOS::DTI); }, limit);
  }
  u32 untilLogo(u32 limit) {
    return h.runUntil(
        [&] {
          const aScrnLogo* s = logoScreen();
          return s && s->isInit();
        },
        limit);
  }
  bool covered() {
    return h.onGameValue([] { return sAppFade::get()->mpMasterFader[APP_DISP_M]->mValue.x >= 1.0f; });
  }
  void tap() {
    h.touchBegan(h.viewPointOf(240, 160));
    h.frame();
    h.touchEnded(h.viewPointOf(240, 160));
  }

  ScenarioHarness h;
};

TEST_F(LogoScreenRoad, TheCheckHandsOverAndTheLogoFadesInHoldsFadesOutAndLeavesForTheTitle) {
  ASSERT_LT(untilLogo(60), 60u) << "the check goes on to the logo";
  EXPECT_FALSE(h.onGameValue([&] { return logoScreen()->getLogo()->isShown(); })) << "hidden until shown";
  EXPECT_TRUE(covered()) << "both masters cover at the start";
  ASSERT_LT(until(aScrnLogo::STATE_HOLD, 10), 10u);
  EXPECT_TRUE(h.onGameValue([&] { return logoScreen()->getLogo()->isShown(); }));
  const u32 hold = until(aScrnLogo::STATE_FADE_OUT, 200);
  EXPECT_GE(hold, 90u);
  EXPECT_LE(hold, 92u);
  // The fade's frames, then the update that asks for the title.
  const u32 fade = untilTitle(60);
  EXPECT_GE(fade, 30u);
  EXPECT_LE(fade, 32u);
  EXPECT_TRUE(covered());
  EXPECT_FALSE(h.onGameValue([] { return sAppUnit::get()->isExistSlot(sAppUnit::SLOT_DrologoGUI); }))
      << "the logo went with its screen";
}

TEST_F(LogoScreenRoad, TouchesCutTheHoldOnlyAfterThirtyFramesAndATapEndsTheClosingFade) {
  struct Case {
    const char* name;
    u32 touchAt;      // frame of the hold the finger goes down
    bool lift;        // lifted two frames later, else held on
    u32 outAfter[2];  // the frames of the hold until the fade-out, least and most
  };
  const Case cases[] = {
      {"a touch in the first thirty frames", 10, true, {90, 92}},
      {"the same touch held past thirty", 10, false, {90, 92}},
      {"a touch after thirty covers at once", 40, true, {40, 42}},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) {
      // Back through the check to a new logo screen.
      h.onGame([] { sAppArea::get()->changeArea(&aScrnCheck::DTI); });
    }
    first = false;
    ASSERT_LT(until(aScrnLogo::STATE_HOLD, 200), 200u);
    h.frames(c.touchAt - 1);
    h.touchBegan(h.viewPointOf(240, 160));
    const u32 beforeOut = until(aScrnLogo::STATE_FADE_OUT, 200);
    if (c.lift) h.touchEnded(h.viewPointOf(240, 160));
    EXPECT_GE(c.touchAt - 1 + beforeOut, c.outAfter[0]);
    EXPECT_LE(c.touchAt - 1 + beforeOut, c.outAfter[1]);
    if (c.touchAt > 30) {
      EXPECT_TRUE(covered()) << "covered at once";
      EXPECT_EQ(untilTitle(1), 1u) << "the title follows in the next update";
    }
    if (!c.lift) h.touchEnded(h.viewPointOf(240, 160));
    h.frames(2);
  }

  // A tap during the 30-frame closing fade completes it.
  h.onGame([] { sAppArea::get()->changeArea(&aScrnCheck::DTI); });
  ASSERT_LT(until(aScrnLogo::STATE_FADE_OUT, 300), 300u);
  h.frames(5);
  EXPECT_FALSE(covered());
  tap();
  EXPECT_LT(untilTitle(4), 4u) << "well before the fade's end";
  EXPECT_TRUE(covered());
}

TEST_F(LogoScreenRoad, TheHoldLastsNinetyFramesAtSixtyFramesASecondToo) {
  ASSERT_LT(untilLogo(60), 60u);
  h.setFrameRate(60);
  h.onGame([] { kxCast<sMobileSkeletonMain>(sMain::get())->setFrameRateMode(true); });
  ASSERT_LT(until(aScrnLogo::STATE_HOLD, 10), 10u);
  const u32 hold = until(aScrnLogo::STATE_FADE_OUT, 300);
  EXPECT_GE(hold, 90u);
  EXPECT_LE(hold, 92u);
}

}  // namespace
