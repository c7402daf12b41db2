#pragma once
// The message units' world: the input systems fed through the headless view
// and a pad fed through its raw bits, the flag, unit and camera systems, and
// the scenario system with the units it creates (message window, sub-panel
// controller, backlog, script players, message input); the controller gets a
// page-clear panel from the test, laid out over the builder's page-clear
// layouts (this world has no resource manager, so the test hands the panel
// its layout as the file would). frame() runs one game frame on the stepped
// clock at exactly one frame of delta: frame start, input systems, the unit
// passes.
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "tests/engine/framework/AppInputSystems.h"
#include "tests/engine/framework/InputFixture.h"
#include "tools/builders/SubPanelLayouts.h"

class MsgTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    native::setGestureSet(3);
    mpGui = new sGUI;
    mpCamera = new sAppCamera;
    mInput.create();
    mpFlag = new sAppFlag;
    mpUnits = new sAppUnit;
    spPrints = &mPrints;
    nativeSetDebugOutput(capture);
    mpScenario = new sScenario;
    mpScenario->createUnits();
    mpScenario->mState = 1;
    setPlayer(true, 0);
    mpCtrl = mpUnits->getSubPanelCtrlGUI().get();
    ASSERT_NE(mpCtrl, nullptr);
    frame();  // the main system's first frame has no delta
    // The controller enters its plain state over its first frames.
    for (u32 n = 0; n < 8 && mpCtrl->isStateChanging(); ++n) frame();
  }
  void TearDown() override {
    nativeSetDebugOutput(nullptr);
    spPrints = nullptr;
    delete mpScenario;
    delete mpUnits;
    delete mpFlag;
    mInput.destroy();
    delete mpCamera;
    delete mpGui;
    InputTest::TearDown();
  }

  // The page-clear panel in layout `type` (0, 1 or 3; 2 is the message
  // input's type of the same name, over the single layout) with page type
  // `state`, after its set-up pass. Its trackers are the layout's: in
  // layouts 0 and 3 the first takes a touch anywhere; in layout 1 the first
  // takes the left sign's plate (layout x 20-220, y 460-620, as the view's
  // points here) and the second a touch anywhere else.
  uSubPanelPageClearGUI* addPageClear(s32 type, s32 state) {
    if (!loadLayout(mSingle, SubPanelLayouts::pageClearLayout()) ||
        !loadLayout(mDouble, SubPanelLayouts::pageClearDoubleLayout()))
      return nullptr;
    if (uSubPanelPageClearGUI* before = mpCtrl->getPageClearGUI()) before->kill();
    auto* p = new uSubPanelPageClearGUI;
    if (!mpUnits->addUnit(sAppUnit::LINE_GUI, p, sAppUnit::MASK_GUI)) {
      delete p;
      return nullptr;
    }
    p->setResource(&mSingle);
    mpCtrl->mpPageClearGUI.setUnit(p);
    frame();  // its set-up: the single layout
    const bool doubled = type == uSubPanelPageClearGUI::LAYOUT_DOUBLE;
    p->setResource(doubled ? &mDouble : &mSingle);
    p->setLayout(type == 2 ? uSubPanelPageClearGUI::LAYOUT_SINGLE : type);
    p->mResType = type;
    p->setPageType(state);
    return p;
  }
  static bool loadLayout(rGUI& layout, const KxGuiBuilder& builder) {
    if (layout.isSetup()) return true;
    std::string bytes = builder.build();
    KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    return layout.load(&stream);
  }

  // Script player 1 runs (or not) with these further flag bits.
  void setPlayer(bool running, u32 flag) {
    uScriptPlayer* player = mpScenario->getScriptPlayer(1);
    ASSERT_NE(player, nullptr);
    player->storeFlag(running ? flag | uScriptPlayer::FLAG_RUN : 0u);
  }

  void frame(u32 raw = 0) {
    nativeStepClock(kTicksPerSecond / 30);
    mpMain->signalFrame();
    mpMain->update();
    mInput.update(raw);
    mpUnits->update();
    mpUnits->updateSecond();
    mpUnits->updateThird();
    // This world draws nothing: the page-clear panel's instances are placed
    // on the view as its draw places them, so that its hit test can land.
    uSubPanelCtrlGUI* c = mpUnits->isExistSubPanelCtrlGUI() ? mpUnits->getSubPanelCtrlGUI().get() : nullptr;
    if (uSubPanelPageClearGUI* p = c ? c->getPageClearGUI() : nullptr)
      p->fitLayout(KxRect(0, 0, s32(viewWidth()), s32(viewHeight())));
  }
  void touchBegan(f64 x, f64 y) {
    const iOSTouch t = touch(1, x, y, 0);
    mpView->touchesBegan(&t, 1);
  }
  void touchMoved(f64 x, f64 y) {
    const iOSTouch t = touch(1, x, y, 1);
    mpView->touchesMoved(&t, 1);
  }
  void touchEnded(f64 x, f64 y) {
    const iOSTouch t = touch(1, x, y, 3);
    mpView->touchesEnded(&t, 1);
  }

  static void capture(int level, const char* text) {
    if (spPrints && level == KX_DEBUG_ERROR) spPrints->push_back(text);
  }
  bool printed(const std::string& part) const {
    for (const std::string& p : mPrints)
      if (p.find(part) != std::string::npos) return true;
    return false;
  }

  static inline std::vector<std::string>* spPrints = nullptr;
  std::vector<std::string> mPrints;
  sGUI* mpGui = nullptr;
  sAppCamera* mpCamera = nullptr;
  AppInputSystems mInput;
  sAppFlag* mpFlag = nullptr;
  sAppUnit* mpUnits = nullptr;
  sScenario* mpScenario = nullptr;
  uSubPanelCtrlGUI* mpCtrl = nullptr;
  rGUI mSingle, mDouble;
};
