/*
 * Hands each info tag element to the system message window, or drops it when no window is set.
 */
#include "game/framework/cGUIObjSysMsg.h"

#include "game/framework/cInfoTagElement.h"
#include "game/menu/uSysMsgGUI.h"

KX_DEFINE_DTI(cGUIObjSysMsg, cGUIObjText, 0);

void cGUIObjSysMsg::onUserElement(void* userData) {
  if (mpSysMsg) mpSysMsg->onTextCommand(static_cast<const cInfoTagElement*>(userData));
}
