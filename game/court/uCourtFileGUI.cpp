#include "game/court/uCourtFileGUI.h"

KX_DEFINE_DTI(uCourtFileGUI, uAppGUI, 0);

void uCourtFileGUI::move() {
  uAppGUI::move();
  if (mPageTime > 0.0f) mPageTime = mPageTime > getDeltaTime() ? mPageTime - getDeltaTime() : 0.0f;
}

void uCourtFileGUI::openPage(s32 kind) {
  mDispState = DISP_OPEN;
  mPageKind = kind;
  mPageTime = PAGE_FRAMES;
}
