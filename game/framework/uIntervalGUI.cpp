/*
 * Fills two text lines from a message resource, starts the animation and reports when it has
 * ended; attach must come before show for anything to appear.
 */
#include "game/framework/uIntervalGUI.h"

#include <algorithm>
#include <cstring>

#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUIMessage.h"

KX_DEFINE_DTI(uIntervalGUI, uAppGUI, 0);

uIntervalGUI::~uIntervalGUI() {
  if (mpMessage) mpMessage->release();
}

void uIntervalGUI::attach(cGUIInstAnimation* animation, rGUIMessage* message, cGUIObjMessage* first,
                          cGUIObjMessage* second) {
  // The new reference is taken first, so attaching the same resource again cannot free it.
  if (message) message->addRef();
  if (mpMessage) mpMessage->release();
  mpMessage = message;
  mpAnimation = animation;
  mpText[0] = first;
  mpText[1] = second;
}

void uIntervalGUI::show(u32 n) {
  n = std::min(n, SHOW_MAX);
  // Page 2 reads messages 12 and 19.
  const u32 base[2] = {10, 17};
  for (u32 i = 0; i < 2; ++i) {
    if (!mpText[i]) continue;
    const char* text = mpMessage ? mpMessage->getMessage(s32(n + base[i])) : nullptr;
    if (text && *text)
      mpText[i]->setMessage(text, u32(std::strlen(text)));
    else
      mpText[i]->clearMessage();
  }
  if (mpAnimation) mpAnimation->setSequenceId(3);
}

bool uIntervalGUI::isEnd() const { return !mpAnimation || mpAnimation->isAnimationEnd(); }
