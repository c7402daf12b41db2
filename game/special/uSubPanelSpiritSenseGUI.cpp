/*
 * Shows one button, hidden until its decision is started, and waits for a press by pad or touch.
 * setup has to find the button and its text first, or the panel kills itself. After that
 * moveSecond runs whichever routine is set; startDecide sets moveDecide, which leaves its result
 * in mDecided.
 */
#include "game/special/uSubPanelSpiritSenseGUI.h"

#include <cstring>

#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUIMessage.h"
#include "game/court/uSubPanelCtrlGUI.h"

KX_DEFINE_DTI(uSubPanelSpiritSenseGUI, uSubPanelBaseGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uSubPanelSpiritSenseGUI);

namespace {
constexpr u32 PAD_DECIDE = 14;  // the pad's decision button
}  // namespace

void uSubPanelSpiritSenseGUI::setup() {
  uSubPanelBaseGUI::setup();
  mpButton = getInstance<cGUIInstAnimation>(BUTTON);
  mpText = mpButton ? getObject<cGUIObjMessage>(mpButton, TEXT) : nullptr;
  // Layouts are data: without the button or its text the panel goes.
  if (!mpButton || !mpText) {
    mpButton = nullptr;
    mpText = nullptr;
    kill();
    return;
  }
  select("INVISIBLE");
  mActive = true;
  rGUIMessage* file = requestMessage(MESSAGE_PATH);
  const char* text = file ? file->getMessage(MESSAGE_NO) : nullptr;
  if (text)
    mpText->setMessage(text, u32(std::strlen(text)));
  else
    mpText->clearMessage();
  releaseMessage(file);
}

void uSubPanelSpiritSenseGUI::moveSecond() { mRoutine.run(this); }

void uSubPanelSpiritSenseGUI::select(const char* sequence) {
  if (!mpButton) return;
  // A negative id means the layout has no such sequence; the button then keeps the one it has.
  const s32 id = getSequenceId(mpButton, sequence);
  if (id >= 0) mpButton->setSequenceId(id);
}

bool uSubPanelSpiritSenseGUI::isDecision() const {
  // Disabled input blocks the pad and the touch alike, so this test comes before both.
  if (!uSubPanelCtrlGUI::isInputEnable()) return false;
  sAppPad* pad = kxCast<sAppPad>(sPad::get());
  if (pad && pad->getTable(0).isOn(PAD_DECIDE)) return true;
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  if (!t || t->mTrigger != 1 || !mpButton) return false;
  return getHitObjectId3D(KxPoint{s32(t->mCurrent.x), s32(t->mCurrent.y)}) == mpButton->getId();
}

// Step 0 only shows the button; input is first read on the next run, in step 1, which repeats
// until a decision comes and then ends the routine.
void uSubPanelSpiritSenseGUI::moveDecide() {
  switch (mRno) {
    case 0:
      mActive = false;
      select("DEFAULT");
      mRno = 1;
      break;
    case 1:
      if (!isDecision()) break;
      mActive = false;
      select("DECIDE");
      mDecided = true;
      mRoutine.clear();
      break;
    default: break;
  }
}
