#include "game/investigation/uSubPanelPuzzleBoxGUI.h"

#include "game/court/uSubPanelCtrlGUI.h"
#include "game/investigation/uPuzzleBoxModel.h"

KX_DEFINE_DTI(uSubPanelPuzzleBoxGUI, uSubPanelBaseGUI, 0);

uSubPanelPuzzleBoxGUI::uSubPanelPuzzleBoxGUI(uSubPanelCtrlGUI* owner, uPuzzleBoxModel* model)
    : uSubPanelBaseGUI(owner, nullptr), mpModel(model) {}

uPuzzleBoxModel* uSubPanelPuzzleBoxGUI::getModel() const { return static_cast<uPuzzleBoxModel*>(mpModel.get()); }

void uSubPanelPuzzleBoxGUI::setup() {
  uSubPanelBaseGUI::setup();
  setPlay(false);
  if (uPuzzleBoxModel* model = getModel()) model->setDrawView();
  setZoom(false);
}

void uSubPanelPuzzleBoxGUI::start() {
  setPlay(true);
  setShown(true);
  if (uPuzzleBoxModel* model = getModel()) model->setDrawView();
  mInputCode = INPUT_NONE;
  mIsZoomButton = false;
  mIsStarted = true;
}

void uSubPanelPuzzleBoxGUI::setZoom(bool zoom) {
  mIsZoom = zoom;
  mIsZoomButton = zoom;
  setDialNo(mDialNo);
}

void uSubPanelPuzzleBoxGUI::setDialNo(u32 d) {
  mDialNo = d;
  mArrowVisible[0] = mIsZoom && d != 0;
  mArrowVisible[1] = mIsZoom && d < 3;
  mArrowVisible[2] = mIsZoom;
  mArrowVisible[3] = mIsZoom;
}

void uSubPanelPuzzleBoxGUI::zoomInAnim() {
  setPlay(true);
  setShown(true);
  setZoom(true);
  if (uPuzzleBoxModel* model = getModel()) model->setDrawView();
  mInputCode = INPUT_NONE;
  mIsStarted = true;
}

void uSubPanelPuzzleBoxGUI::zoomOutAnim() {
  setZoom(false);
  mInputCode = INPUT_NONE;
}

bool uSubPanelPuzzleBoxGUI::hasInput() const {
  if (mpOwner && mpOwner->mStateProc != uSubPanelCtrlGUI::PROC_WAIT) return false;
  return mIsStarted;
}
