#pragma once
// The extras gallery.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uIOSExtraGalleryGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSExtraGalleryGUI)
 public:
  uIOSExtraGalleryGUI() = default;
};
