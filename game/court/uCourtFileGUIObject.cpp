#include "game/court/uCourtFileGUIObject.h"

#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppTouch.h"
#include "game/court/uSubPanelCtrlGUI.h"

KX_DEFINE_DTI_NAMED(uCourtFileGUI::uObject, "uCourtFileGUI::uObject", uAppGUI, 0);

namespace {
}

void uCourtFileGUI::uObject::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW_GUI);
  setPriority(PRIORITY);
  mRno = STATE_IDLE;
}

void uCourtFileGUI::uObject::request(s32 kind) {
  mRequest = kind;
  switch (kind) {
    case 0: mRno = STATE_WAIT_READY; break;
    case 1: mRno = STATE_OPENING; break;
    case 2:
      mIsClosing = true;
      mRno = STATE_CLOSING;
      break;
    case 3: mRno = STATE_DETAIL_OPEN; break;
    case 4: mRno = STATE_DETAIL_CLOSE; break;
    default: break;
  }
}

void uCourtFileGUI::uObject::moveSecond() {
  uAppGUI::moveSecond();
  const u32 state = getState();
  if (state == STATE_IDLE) return;
  // Ready once its layout has loaded; the animations of the other steps
  // have none to wait on yet, so they end on the frame after the request.
  if (state == STATE_WAIT_READY && !getResource()) return;
  if (state == STATE_CLOSING) mIsClosing = false;
  mRno = STATE_IDLE;
}

bool uCourtFileGUI::uObject::isArrowTouched(s32 side) const {
  if (side != 0 && side != 1) return false;
  if (!mArrowOn[side] || !uSubPanelCtrlGUI::isInputEnable()) return false;
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  if (!touch) return false;
  const Area& a = mArrowArea[side];
  const f32 x = touch->mCurrent.x, y = touch->mCurrent.y;
  return a.w > 0 && a.h > 0 && x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h;
}

void uCourtFileGUI::uObject::pressArrow(s32 side) {
  mPressedArrow = side;
  mRno = STATE_ARROW;
}

void uCourtFileGUI::uObject::showMemo() {
  mIsMemoActive = true;
  mScroll = 0;
}

bool uCourtFileGUI::uObject::openSummary() {
  if (getState() == STATE_CARD_OPEN || getState() == STATE_CARD_CLOSE) return false;
  mRno = STATE_CARD_OPEN;
  return true;
}

bool uCourtFileGUI::uObject::closeSummary() {
  if (getState() == STATE_CARD_OPEN || getState() == STATE_CARD_CLOSE) return false;
  mRno = STATE_CARD_CLOSE;
  return true;
}
