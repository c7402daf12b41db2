// The three-button choice, made by its class name as data would make it, in
// the real main system, headless, over the bundle's button-bar layout and
// the options' message file: pad buttons 1, 0 and 7 or a touch choose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/court/uSubBtnGUI.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/uOptionSubBtn.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

const std::vector<std::string> kBundleFiles = {"UI/0_system/03_panel/sys_panel03.gui", "msg/Option_eng.gmd",
                                               "gui/font/kw2font.gfd", "gui/font/kw2font_00_BM_NOMIP.tex",
                                               "gui/font/kw2font_01_BM_NOMIP.tex"};

class OptionSubButtonRoad : public ::testing::Test {
 protected:
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles(kBundleFiles));
    ScenarioHarness::Options options;
    options.scenario = false;
    ASSERT_TRUE(h.start(options));
    main = h.getMain();
  }
  // Made by name and run until its buttons have appeared.
  uOptionSubBtn* make() {
    uOptionSubBtn* choice = read([&] {
      const KxDTI* dti = KxDTI::findByName("uOptionSubBtn");
      auto* unit = dti ? kxCast<uOptionSubBtn>(dti->newInstance()) : nullptr;
      if (unit && !main->getUnit()->addUnit(unit, sAppUnit::LINE_GUI, sAppUnit::MASK_GUI)) return (uOptionSubBtn*)nullptr;
      return unit;
    });
    h.frames(14);
    return choice;
  }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
};

TEST_F(OptionSubButtonRoad, PadButtonsOrATouchChooseOneOfTheThree) {
  struct Case {
    const char* name;
    s32 pad;     // -1: a touch at (x, y)
    f32 x, y;
    s32 chosen;
    s32 seNo;
  };
  // Buttons 0, 1 and 2 are slots 3, 5 and 2 of the layout.
  const Case cases[] = {
      {"pad 1", 1, 0, 0, 0, 2}, {"pad 0", 0, 0, 0, 1, 1}, {"pad 7", 7, 0, 0, 2, 1},
      {"touch on button 0", -1, 160, 440, 0, 2}, {"touch on button 2", -1, 560, 430, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uOptionSubBtn* choice = make();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(read([&] { return choice->getChosen(); }), -1);
    EXPECT_EQ(read([&] { return choice->getButton(0)->mpText; }), std::string("Apply"));
    h.onGame([&] { kxtest::soundCalls(main->getSound()).clear(); });
    if (c.pad >= 0) {
      h.pressPad(u32(c.pad));
      h.frame();
    } else {
      h.touchBegan(h.viewPointOf(c.x, c.y));
      h.frame();
      h.touchEnded(h.viewPointOf(c.x, c.y));
    }
    h.frame();
    EXPECT_EQ(read([&] { return choice->getChosen(); }), c.chosen);
    EXPECT_TRUE(read([&] { return choice->getButton(c.chosen)->mIsDecided; }));
    EXPECT_TRUE(read([&] {
      for (const kxtest::SoundCall& call : kxtest::soundCalls(main->getSound()).calls())
        if (std::string(call.op) == "playSe" && call.args[0] == 0 && call.args[1] == c.seNo) return true;
      return false;
    }));
    // Finished once the decided look has played.
    const u32 limit = 30;
    EXPECT_LT(h.runUntil([&] { return !choice->isExecute(); }, limit), limit);
    h.onGame([&] { choice->kill(); });
    h.frames(2);
    EXPECT_FALSE(read([&] { return main->getUnit()->countUnit(sAppUnit::LINE_GUI_01, &uSubBtnGUI::DTI) != 0; }));
  }
}

}  // namespace
