#pragma once
// The small picture of an item shown beside the text.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uThumbnailGUI : public uAppGUI {
  KX_DECLARE_DTI(uThumbnailGUI)
 public:
  uThumbnailGUI() = default;
};
