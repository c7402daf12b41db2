#include "game/menu/uIOSTitleGUI.h"

KX_DEFINE_DTI(uIOSTitleGUI, uAppGUI, 0);

void uIOSTitleGUI::setInfoText(u32 kind, const char* text) {
  if (kind >= INFO_NUM) return;
  char* out = mInfoText[kind];
  u32 n = 0;
  while (text && text[n] && n < INFO_TEXT_SIZE - 1) ++n;
  // Never end inside a UTF-8 sequence.
  if (text && text[n])
    while (n > 0 && (u8(text[n]) & 0xC0) == 0x80) --n;
  for (u32 i = 0; i < n; ++i) out[i] = text[i];
  out[n] = '\0';
}
