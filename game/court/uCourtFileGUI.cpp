#include "game/court/uCourtFileGUI.h"

KX_DEFINE_DTI(uCourtFileGUI, uAppGUI, 0);

void uCourtFileGUI::move() {
  uAppGUI::move();
  if (mPageTime > 0.0f) mPageTime = mPageTime > getDeltaTime() ? mPageTime - getDeltaTime() : 0.0f;
  updateCutScroll();
}

void uCourtFileGUI::openPage(s32 kind) {
  mDispState = DISP_OPEN;
  mPageKind = kind;
  mPageTime = PAGE_FRAMES;
}

void uCourtFileGUI::open(s32 mode, s32 list, s32 item, bool keep) {
  // Saves and scripts reach here: a mode or list off the tables opens the court view.
  mOpenMode = mode >= 0 && mode < OPEN_MODE_NUM ? mode : 1;
  mOpenList = list >= 0 && list < LIST_NUM ? list : 0;
  mSelectItem = item < 0 ? 0 : item;
  if (mOpenMode == 2 || mOpenMode == 4) {
    if (!keep) mIsSelectIOS = false;
  } else {
    mIsSelectIOS = true;
  }
  mDispState = DISP_OPEN;
  mRno = STEP_REST;
}

void uCourtFileGUI::close(bool immediate) {
  mDispState = DISP_CLOSED;
  mRno = STEP_CLOSED;
  if (!immediate) return;
  mPage = -1;
  mSelectItem = -1;
  mOpenList = 0;
}

void uCourtFileGUI::updateCutScroll() {
  if (mCutX == mCutTarget) return;
  const f32 dt = getDeltaTime() < 1.0f ? getDeltaTime() : 1.0f;
  mCutX += (mCutTarget - mCutX) * 0.6f * dt;
  const f32 rest = mCutTarget - mCutX;
  if (rest < mCutTolerance && rest > -mCutTolerance) mCutX = mCutTarget;
}

void uCourtFileGUI::selectList(s32 list, bool sound) {
  (void)sound;
  if (list < 0 || list >= LIST_NUM) return;
  mOpenList = list;
}
