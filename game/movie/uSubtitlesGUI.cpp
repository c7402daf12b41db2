#include "game/movie/uSubtitlesGUI.h"

#include <cstring>

#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIObjMessage.h"

KX_DEFINE_DTI(uSubtitlesGUI, uAppGUI, 0);

void uSubtitlesGUI::setup() {
  uAppGUI::setup();
  setPriority(PRIORITY);
  // A layout without the text is data, not a program error: it is printed by
  // the lookup and the window then shows nothing.
  mpTextObject = getObject<cGUIObjMessage>(getInstance(u32(TEXT_INSTANCE)), isJapanese() ? TEXT_OBJECT : TEXT_OBJECT_OTHER);
  setText(PLACEHOLDER);
  if (cGUIInstNull* pass = kxCast<cGUIInstNull>(getInstance(u32(PASS_INSTANCE)))) pass->setDrawPass(PASS);
}

void uSubtitlesGUI::setText(const char* text) {
  if (!mpTextObject) return;
  char buffer[TEXT_SIZE];
  copyUtf8Text(text ? text : "", buffer, s32(sizeof buffer));
  mpTextObject->setMessage(buffer, u32(std::strlen(buffer)));
}
