#pragma once
// The testimony banner and statement marks.
// Not yet: its layout and pictures; here the banner shown with its sequence,
// its consult animation and save block.
#include "game/framework/uAppGUI.h"
#include "game/framework/cSaveBlock.h"

class uTestimonyGUI : public uAppGUI {
  KX_DECLARE_DTI(uTestimonyGUI)
 public:
  uTestimonyGUI() = default;

  // The banner sequences by banner 0-2.
  static constexpr s32 BANNER_SEQUENCE[3] = {1000000, 1000007, 1000008};
  // A banner outside 0-2 names no sequence: it hides the banner.
  void show(s32 banner) {
    if (banner < 0 || banner > 2) {
      hide();
      return;
    }
    mBanner = banner;
    mSequence = BANNER_SEQUENCE[banner];
  }
  void hide() {
    mBanner = -1;
    mSequence = -1;
  }
  bool isShown() const { return mBanner >= 0; }
  s32 mSequence = -1;  // the sequence the banner plays; -1 hidden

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
