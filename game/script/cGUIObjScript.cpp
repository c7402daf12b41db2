/*
 * Connects text typing with script commands: colours are applied to the drawing context, while
 * records reached by the typing go to the owning player.
 */
#include "game/script/cGUIObjScript.h"

#include "engine/gui/nGUITextDrawContext.h"
#include "engine/gui/uGUI.h"
#include "game/script/cScriptCommand.h"
#include "game/script/uScriptPlayer.h"

KX_DEFINE_DTI(cGUIObjScript, cGUIObjText, 0);

void cGUIObjScript::update(f32 delta) { cGUIObjText::update(mPause ? 0.0f : delta); }

bool cGUIObjScript::applyTextColor(s32 id, u32 iconColorType, KxColor* text, KxColor* icon) {
  if (id < 5 || id > 19) return false;
  const u32 c = uScriptPlayer::getTextColor(id);
  // The lowest byte is the first component, so 0x80402010 becomes (16, 32, 64, 128).
  const KxColor color(u8(c), u8(c >> 8), u8(c >> 16), u8(c >> 24));
  if (text) *text = color;
  if (icon) {
    // Type 0 is opaque white, 1 is white with the text's alpha, and 2 follows the text; other
    // types leave the icon colour alone.
    switch (iconColorType) {
      case 0: *icon = KxColor(255, 255, 255, 255); break;
      case 1: *icon = KxColor(255, 255, 255, color.a); break;
      case 2: *icon = color; break;
      default: break;
    }
  }
  return true;
}

void cGUIObjScript::fillUserElement(nGUI::TextDrawContext* context, nGUI::MessageElement* user) {
  if (!context || !user) return;
  const auto* record = static_cast<const cScriptCommand*>(user->payload.user.userData);
  if (!record) return;
  applyTextColor(record->id, getIconColorType(), &context->textColor, &context->iconColor);
}

void cGUIObjScript::onUserElement(void* userData) {
  if (!userData) return;
  // The cast gives null for an owner of another class, and the record is then dropped.
  if (uScriptPlayer* player = kxCast<uScriptPlayer>(getOwner()))
    player->analyze(static_cast<const cScriptCommand*>(userData));
}
