#include "game/menu/uOpTitleGUI.h"

KX_DEFINE_DTI(uOpTitleGUI, uAppGUI, 0);

void uOpTitleGUI::setup() {
  uAppGUI::setup();
  mpInstCard = kxCast<cGUIInstAnimation>(getInstance(u32(CARD_INSTANCE)));
  // Other numbers are not used by the story; they show the first card.
  if (mpInstCard) mpInstCard->setSequenceId(s32(SEQ_CARD + (mCardNo < CARD_NUM ? mCardNo : 0)));
  updateAnimation(1.0f);
}
