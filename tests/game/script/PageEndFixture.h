#pragma once
// The page ends on the real road: the script systems over the script
// fixture's files, with the input systems fed through a headless view and a
// pad's raw bits, the save data system for the auto-save, and the
// sub-panel controller given a page-clear panel over the builder's
// page-clear layouts and the button bar over the bundle's bar layout, whose
// testimony press and present buttons and consult slot are decided by their
// pad buttons. step() runs one game
// frame: frame start, input systems, the unit passes.
#include <string>
#include <vector>

#include "engine/framework/sAppPad.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/uScriptPlayer.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSView.h"
#include "tests/engine/framework/AppInputSystems.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/game/framework/ScriptGameFixture.h"
#include "tools/builders/SubPanelLayouts.h"

namespace kxtest {

class PageEndFixture : public ScriptGameFixture {
 protected:
  static constexpr u32 kPad0 = 0x2000;  // entry 0: advance
  static constexpr u32 kPad1 = 0x4000;  // entry 1: skip
  // The pad buttons of the press (34) and present (35) buttons and of the
  // consult kind (18).
  static constexpr u32 kPadPress = 6, kPadPresent = 7, kPadConsult = 2;

  void SetUp() override {
    if (!nativeIsMainThreadRegistered()) {
      nativeRegisterMainThread();
      mRegistered = true;
    }
    iOSAppDelegate::setFrameworkAppDelegate(&mDelegate);
    mpView = new iOSView(320.0, 480.0, 1.0f);
    native::setGestureSet(3);
    ScriptGameFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    mInput.create();
    mpSave = new sAppSaveData;
    ctrl = units->getSubPanelCtrlGUI().get();
    ASSERT_NE(ctrl, nullptr);
    // The page-clear panel over the builder's page-clear layouts.
    panel = new uSubPanelPageClearGUI;
    ASSERT_TRUE(units->addUnit(sAppUnit::LINE_GUI, panel, sAppUnit::MASK_GUI));
    ctrl->mpPageClearGUI.setUnit(panel);
    ASSERT_TRUE(writeNative("UI/0_system/03_panel/sys_panel00.gui", SubPanelLayouts::pageClearLayout().build()));
    ASSERT_TRUE(writeNative("UI/0_system/03_panel/sys_panel01.gui", SubPanelLayouts::pageClearDoubleLayout().build()));
    for (const char* f : {"UI/0_system/03_panel/sys_panel03.gui", "msg/UI_eng.gmd", "gui/font/kw2font.gfd",
                          "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex"}) {
      const std::string bytes = KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/" + f);
      ASSERT_FALSE(bytes.empty()) << f;
      ASSERT_TRUE(writeNative(f, bytes)) << f;
    }
    buttons = new uSubPanelButtonGUI;
    ASSERT_TRUE(units->addUnit(sAppUnit::LINE_GUI, buttons, sAppUnit::MASK_GUI));
    ctrl->mpButtonGUI.setUnit(buttons);
    player = scenario->getScriptPlayer(1);
    ASSERT_NE(player, nullptr);
    step();  // setup
    ASSERT_NE(buttons->getResource(), nullptr) << "the bar's layout";
    // The reading state's buttons appear through their animations first.
    for (u32 n = 0; n < 120 && (ctrl->isStateChanging() || ctrl->isBusy()); ++n) step();
    ASSERT_FALSE(ctrl->isStateChanging() || ctrl->isBusy());
  }
  void TearDown() override {
    restoreCommands();
    delete mpSave;
    mInput.destroy();
    ScriptGameFixture::TearDown();
    delete mpView;
    native::setGestureSet(1);
    iOSAppDelegate::setFrameworkAppDelegate(nullptr);
    if (mRegistered) nativeUnregisterMainThread();
  }

  // The tables as the scenario fills them, whatever a test installed.
  static void restoreCommands() {
    for (s32 id = 0; id < s32(uScriptPlayer::COMMAND_ID_NUM); ++id) {
      uScriptPlayer::setHandler(id, nullptr);
      uScriptPlayer::setRoutine(id, nullptr);
    }
    uScriptPlayer::installCommands();
  }

  void step(u32 raw = 0) {
    nativeStepClock(kTicksPerSecond / 30);
    main->signalFrame();
    main->update();
    mInput.update(raw);
    units->update();
    units->updateSecond();
    units->updateThird();
    // Nothing is drawn here: the page-clear panel's instances are placed on
    // the view as its draw places them, so that its hit test can land. (A
    // test may have ended the controller and its panel.)
    uSubPanelCtrlGUI* c = units->isExistSubPanelCtrlGUI() ? units->getSubPanelCtrlGUI().get() : nullptr;
    if (uSubPanelPageClearGUI* p = c ? c->getPageClearGUI() : nullptr) p->fitLayout(KxRect(0, 0, 320, 480));
  }
  void steps(u32 n, u32 raw = 0) {
    for (u32 i = 0; i < n; ++i) step(raw);
  }
  // Frames until the text stands at a page end (at most `limit`).
  bool toPageEnd(u32 limit = 60, u32 raw = 0) {
    for (u32 i = 0; i < limit; ++i) {
      if (player->getScriptObj()->getTypingState() == cGUIObjText::STATE_PAGE) return true;
      step(raw);
    }
    return player->getScriptObj()->getTypingState() == cGUIObjText::STATE_PAGE;
  }
  // Pad button `entry` pressed for one frame.
  void pressPad(u32 entry) {
    step(sAppPad::ENTRY_MASK[entry]);
    step();
  }
  // A tap at (x, y): pressed in one frame, released in the next.
  void tap(f64 x, f64 y) {
    const iOSTouch down{1, x, y, 0};
    mpView->touchesBegan(&down, 1);
    step();
    const iOSTouch up{1, x, y, 3};
    mpView->touchesEnded(&up, 1);
    step();
  }

  iOSAppDelegate mDelegate;
  iOSView* mpView = nullptr;
  bool mRegistered = false;
  AppInputSystems mInput;
  sAppSaveData* mpSave = nullptr;
  uSubPanelCtrlGUI* ctrl = nullptr;
  uSubPanelPageClearGUI* panel = nullptr;
  uSubPanelButtonGUI* buttons = nullptr;
  uScriptPlayer* player = nullptr;
};

}  // namespace kxtest
