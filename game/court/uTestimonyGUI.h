#pragma once
// The testimony banner and statement marks.
// Not yet: its layout, banners and save block; here its consult animation.
#include "game/framework/uAppGUI.h"

class uTestimonyGUI : public uAppGUI {
  KX_DECLARE_DTI(uTestimonyGUI)
 public:
  uTestimonyGUI() = default;

  void setConsultAnime(bool on, s32 index) {
    mConsultAnime = on;
    mConsultIndex = index;
  }

  bool mConsultAnime = false;
  s32 mConsultIndex = 0;
};
