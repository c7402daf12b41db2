#include "game/investigation/uIOSSubPanelDetecMoveGUI.h"

KX_DEFINE_DTI(uIOSSubPanelDetecMoveGUI, uSubPanelBaseGUI, 0);

void uIOSSubPanelDetecMoveGUI::setMode(s32 mode) {
  if (mode < MODE_HIDDEN || mode >= MODE_NUM || mode == mState) return;
  mState = mode;
  mRno = 0;
  mRoutineNo = mode == MODE_HIDDEN || mode == MODE_DECIDED ? 0 : mode == MODE_WAIT ? 1 : 2;
}

const uIOSSubPanelDetecMoveGUI::Place* uIOSSubPanelDetecMoveGUI::getChosenPlace() const {
  if (mCursor < 0 || u32(mCursor) >= PLACE_NUM || !mPlace[mCursor].mUsed) return nullptr;
  return &mPlace[mCursor];
}

void uIOSSubPanelDetecMoveGUI::moveSecond() {
  uSubPanelBaseGUI::moveSecond();
  switch (mState) {
    case MODE_OPEN: setMode(MODE_WAIT); return;
    case MODE_CLOSE: setMode(MODE_HIDDEN); return;
    case MODE_DECIDE: setMode(MODE_DECIDED); return;
    default: return;
  }
}
