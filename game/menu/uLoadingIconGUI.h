#pragma once
// The icon shown while data loads, as long as one request stands.
// Not yet: its layout and animation; the requests and the shown state are kept.
#include "game/framework/uAppGUI.h"

class uLoadingIconGUI : public uAppGUI {
  KX_DECLARE_DTI(uLoadingIconGUI)
 public:
  // Bit 0 of requestHide's argument: leave the icon shown until it has
  // finished its turn instead of hiding it at once.
  static constexpr u32 HIDE_LATER = 0x1;

  uLoadingIconGUI() = default;

  void requestShow(s32 type);
  // Withdraws one request.
  void requestHide(u32 flags);
  u32 getRequestCount() const { return mRequests; }
  bool isShown() const { return mShown; }
  s32 getType() const { return mType; }

 private:
  u32 mRequests = 0;
  bool mShown = false;
  s32 mType = 0;
};
