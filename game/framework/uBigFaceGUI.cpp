/*
 * Watches for the face animation's end only while mRno is 1; setup and that end leave it 2.
 */
#include "game/framework/uBigFaceGUI.h"

KX_DEFINE_DTI(uBigFaceGUI, uAppGUI, 0);

namespace {
}  // namespace

void uBigFaceGUI::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW_GUI);
  mRno = 2;
}

void uBigFaceGUI::move() {
  uAppGUI::move();
  if (mRno == 1 && mpInstFace && mpInstFace->isAnimationEnd()) {
    mRno = 2;
    setMove(false);
    setDraw(false);
  }
}
