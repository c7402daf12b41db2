/*
 * Handles the command records met while backlog text is laid out, storing the speaker or
 * recolouring the text that follows.
 */
#include "game/script/cGUIObjBackLog.h"

#include "engine/gui/nGUITextDrawContext.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/cScriptCommand.h"

KX_DEFINE_DTI(cGUIObjBackLog, cGUIObjText, 0);

void cGUIObjBackLog::fillUserElement(nGUI::TextDrawContext* context, nGUI::MessageElement* user) {
  if (!context || !user) return;
  const auto* record = static_cast<const cScriptCommand*>(user->payload.user.userData);
  if (!record) return;
  // A later speaker command overwrites an earlier one, and without one the initial 0 and 10
  // remain.
  if (record->id == ID_SPEAKER) {
    mSpeaker[0] = s32(record->arg[0]);
    mSpeaker[1] = s32(record->arg[1]);
    return;
  }
  cGUIObjScript::applyTextColor(record->id, getIconColorType(), &context->textColor, &context->iconColor);
}
