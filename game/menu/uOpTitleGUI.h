#pragma once
// The episode's opening title card, shown by a script command at the start
// of an episode: one card of six, its first frame applied at set-up so the
// card is on screen from its first draw.
#include "game/framework/uAppGUI.h"

class uOpTitleGUI : public uAppGUI {
  KX_DECLARE_DTI(uOpTitleGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\0_system\\02_common\\opening_title_jpn";
  static constexpr s32 CARD_INSTANCE = 2;
  static constexpr u32 SEQ_CARD = 1000000;
  static constexpr u32 CARD_NUM = 6;

  uOpTitleGUI() : uAppGUI(LAYOUT_PATH) {}

  void setup() override;

  // Before the unit's first update.
  void setCardNo(u32 cardNo) { mCardNo = cardNo; }
  u32 getCardNo() const { return mCardNo; }

  cGUIInstAnimation* mpInstCard = nullptr;

 private:
  u32 mCardNo = 0;
};
