#pragma once
// The court banner over the court screen, one of three titles, hidden while
// the backlog is open. The save keeps whether it shows, its sequence and
// its index.
#include "engine/gui/cGUIInstAnimation.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppGUI.h"

class uTestimonyGUI : public uAppGUI {
  KX_DECLARE_DTI(uTestimonyGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\1_ig\\11_crt\\court_main";
  static constexpr s32 BANNER_INSTANCE = 4;
  static constexpr s32 BANNER_NUM = 3;
  static constexpr s32 BANNER_SEQUENCE[BANNER_NUM] = {1000000, 1000007, 1000008};
  static constexpr u32 PRIORITY = 10;

  uTestimonyGUI() : uAppGUI(LAYOUT_PATH) {}

  void setup() override;
  void draw(cDraw* draw) override;

  // On shows the banner of an index (0-2; another index is ignored), off
  // hides it.
  void show(bool on, s32 index);
  static bool isBannerIndex(s32 index) { return index >= 0 && index < BANNER_NUM; }

  void setConsultAnime(bool on, s32 index) {
    mConsultAnime = on;
    mConsultIndex = index;
  }
  bool mConsultAnime = false;
  s32 mConsultIndex = 0;

  // ---- save block: shown, sequence of the banner instance, index ----
  static constexpr u32 SAVE_SIZE = 12;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  cGUIInstAnimation* mpInstBanner = nullptr;
  s32 mBanner = 0;           // the index shown
  s32 mSequence = 1000000;   // the banner instance's sequence
};
