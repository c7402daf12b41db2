// The system message window end to end in the real main system, headless:
// the bundle's layout and message files, slot 2 written by the save data's
// own snapshot save and read back as the start-up check reads it, touches
// through the headless view and the sound layer's log. The frame road on Mesa
// is SysMsgWindowFrameRoad_test's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/sAppFade.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uSysMsgGUI.h"
#include "tests/game/menu/SysMsgTestSupport.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

// The bundle's message numbers of the window's test texts.
constexpr s32 MSG_SLOT_QUESTION = 109, MSG_SLOT_QUESTION_CLS = 114, MSG_PAGES = 111;
constexpr s32 SE_DECIDE = 1, SE_CANCEL = 0;

const std::vector<std::string> kBundleFiles = {
    "UI/4_menu/40_title/check.gui", "msg/ios_system_eng.gmd", "msg/ios_system_jpn.gmd",
    "msg/ios_saveload_eng.gmd",     "msg/title_eng.gmd",      "gui/font/kw2font.gfd",
    "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex",
};

class SysMsgWindowRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles(kBundleFiles));
    ScenarioHarness::Options options;
    options.scenario = false;
    ASSERT_TRUE(h.start(options));
    main = h.getMain();
  }

  uSysMsgGUI* window() const { return main->getUnit()->getSysMsgGUI().get(); }
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  u8 state() { return read([&] { return window()->getState(); }); }
  // Frames until the window waits in its choice with its buttons open.
  bool runUntilChoice() {
    return h.runUntil(
               [&] { return kxtest::waitsInChoice(window()); },
               300) < 300;
  }
  bool runUntilIdle() {
    return h.runUntil([&] { return window()->getState() == uSysMsgGUI::STATE_IDLE; }, 300) < 300;
  }
  // A touch on a button's centre through the headless view.
  // A touch on a button's centre through the headless view. The units see
  // a touch one frame after the view reports it.
  void tap(s32 button) {
    static const f32 x[] = {330, 630, 480, 240, 480, 720};
    const auto at = h.viewPointOf(x[button], 410);
    h.touchBegan(at);
    h.frames(2);
    h.touchEnded(at);
    h.frames(2);
  }
  std::vector<s32> sePlayed() {
    return read([&] {
      std::vector<s32> out;
      for (const auto& c : kxtest::soundCalls(main->getSound()).calls())
        if (std::string(c.op) == "playSe" && c.args[0] == 0) out.push_back(c.args[1]);
      return out;
    });
  }
  std::vector<s32> shownButtons() {
    return read([&] {
      std::vector<s32> out;
      for (s32 n = 0; n < uSysMsgGUI::BUTTON_NUM; ++n)
        if (window()->getButton(n).getState() != uSysMsgGUI::cButton::BTN_HIDDEN) out.push_back(n);
      return out;
    });
  }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
};

TEST_F(SysMsgWindowRoad, AsksAboutTheSnapshotSlotDecidesClosesAndTurnsAPage) {
  // Slot 2 through the real snapshot save, read back as the start-up check does.
  bool saved = false;
  h.onGame([&] {
    sAppSaveData* save = main->getSavedata();
    save->takeSnapshot();
    saved = save->isSnapshotValid() && save->saveSnapshot() == 0 && save->readSystemFile() == 0 && save->loadSystem();
  });
  ASSERT_TRUE(saved);
  ASSERT_TRUE(read([] { return nSaveData::isSlotValid(2); }));
  h.onGame([&] { main->getUnit()->createSysMsgGUI(); });
  h.frames(2);
  ASSERT_NE(read([&] { return window(); }), nullptr);
  ASSERT_EQ(state(), uSysMsgGUI::STATE_IDLE);

  // Opening under a covering master fader clears the cover at once.
  h.onGame([&] { sAppFade::get()->fadeOutMaster(0.0f); });
  h.frame();
  ASSERT_TRUE(read([] { return sAppFade::get()->mpMasterFader[APP_DISP_M]->isCover(); }));
  h.onGame([&] {
    kxtest::soundCalls(main->getSound()).clear();
    window()->open(MSG_SLOT_QUESTION, 0, 5, SE_DECIDE, SE_CANCEL, 0);
  });
  h.frame();
  EXPECT_FALSE(read([] { return sAppFade::get()->mpMasterFader[APP_DISP_M]->isCover(); }));

  // CHOI 2 1 1 over window type 5: the slot 2 panel, two buttons, the right one focused.
  ASSERT_TRUE(runUntilChoice());
  EXPECT_EQ(read([&] { return window()->getResult(); }), uSysMsgGUI::BUTTON_R) << "before any touch";
  EXPECT_EQ(shownButtons(), (std::vector<s32>{uSysMsgGUI::BUTTON_L, uSysMsgGUI::BUTTON_R}));
  EXPECT_EQ(read([&] { return window()->getButton(uSysMsgGUI::BUTTON_L).getLabel(); }), 16);
  EXPECT_EQ(read([&] { return window()->getButton(uSysMsgGUI::BUTTON_R).getLabel(); }), 17);
  EXPECT_EQ(read([&] { return window()->getSlotPanel().getRow(); }), 2);
  const u32 disp = read([&] { return window()->getSlotPanel().getDispFlags(); });
  EXPECT_TRUE(disp & uSaveLoadGUI::cSlot::DISP_IN_MESSAGE);
  EXPECT_FALSE(disp & uSaveLoadGUI::cSlot::DISP_EMPTY) << "the snapshot slot holds data";
  EXPECT_TRUE(read([&] { return window()->getSlotPanel().getInstance()->isVisible(); }));

  // A touch on the left button: the decide sound, result 0, idle and still open.
  tap(uSysMsgGUI::BUTTON_L);
  EXPECT_EQ(sePlayed(), (std::vector<s32>{SE_DECIDE}));
  ASSERT_TRUE(runUntilIdle());
  EXPECT_EQ(read([&] { return window()->getResult(); }), uSysMsgGUI::BUTTON_L);
  EXPECT_TRUE(read([&] { return window()->getFlags() & uSysMsgGUI::FLAG_OPEN; }));
  h.frames(3);
  EXPECT_EQ(state(), uSysMsgGUI::STATE_IDLE);

  // With CLS the window closes after the decision.
  h.onGame([&] { window()->open(MSG_SLOT_QUESTION_CLS, 0, 5, SE_DECIDE, SE_CANCEL, 0); });
  ASSERT_TRUE(runUntilChoice());
  tap(uSysMsgGUI::BUTTON_R);
  EXPECT_EQ(read([&] { return window()->getState(); }), uSysMsgGUI::STATE_DECIDED);
  ASSERT_TRUE(h.runUntil([&] { return window()->getState() == uSysMsgGUI::STATE_CLOSING; }, 60) < 60);
  ASSERT_TRUE(runUntilIdle());
  EXPECT_FALSE(read([&] { return window()->getFlags() & uSysMsgGUI::FLAG_OPEN; }));
  EXPECT_EQ(read([&] { return window()->getResult(); }), uSysMsgGUI::BUTTON_R);

  // A page end waits on the centre button and goes on.
  h.onGame([&] { window()->open(MSG_PAGES, 0, 2, SE_DECIDE, SE_CANCEL, 0); });
  ASSERT_TRUE(runUntilChoice());
  EXPECT_TRUE(read([&] { return window()->isPageClear(); }));
  EXPECT_EQ(shownButtons(), (std::vector<s32>{uSysMsgGUI::BUTTON_C}));
  EXPECT_EQ(read([&] { return window()->getResult(); }), uSysMsgGUI::BUTTON_C);
  tap(uSysMsgGUI::BUTTON_C);
  ASSERT_TRUE(h.runUntil([&] { return window()->getState() == uSysMsgGUI::STATE_PRINTING; }, 60) < 60);
  EXPECT_FALSE(read([&] { return window()->isPageClear(); }));
  ASSERT_TRUE(runUntilIdle());
  EXPECT_FALSE(read([&] { return window()->getFlags() & uSysMsgGUI::FLAG_OPEN; }))
      << "no choice after the last page: it closes";
}

}  // namespace
