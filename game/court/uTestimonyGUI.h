#pragma once
// The testimony banner and statement marks.
// Not yet: its layout and banners; here its consult animation and save block.
#include "game/framework/uAppGUI.h"
#include "game/framework/cSaveBlock.h"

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

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 12;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  s32 mBanner = -1;  // the banner shown, 0-2; -1 none
};
