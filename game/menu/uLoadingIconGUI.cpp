#include "game/menu/uLoadingIconGUI.h"

KX_DEFINE_DTI(uLoadingIconGUI, uAppGUI, 0);

void uLoadingIconGUI::requestShow(s32 type) {
  ++mRequests;
  mType = type;
  mShown = true;
}

void uLoadingIconGUI::requestHide(u32 flags) {
  if (mRequests) --mRequests;
  if (!mRequests && !(flags & HIDE_LATER)) mShown = false;
}
