/*
 * Keeps texts of one script player in step by hiding glyphs. After its own typing, update()
 * applies a source text's typed count to this text, or this text's count to the script text.
 * onUserElement() stops a typing mirror of mode 1 or 2 at the pause command.
 */
#include "game/special/cGUIObjInsight.h"

#include "engine/core/KxPropertyList.h"
#include "engine/gui/nGUIMessageElement.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/cScriptCommand.h"
#include "game/script/uScriptPlayer.h"

KX_DEFINE_DTI(cGUIObjInsight, cGUIObjText, 0);

cGUIObjInsight::cGUIObjInsight() { setVisible(false); }

void cGUIObjInsight::registerProperties(KxPropertyList* list) {
  cGUIObjText::registerProperties(list);
  list->addField<KX_PROP_S32>("mMirrorMode", this, &mMirrorMode);
  list->addField<KX_PROP_U8>("mMirrorEnable", this, &mMirrorEnable);
}

void cGUIObjInsight::showFirstGlyphs(cGUIObjText* text, s32 count) {
  if (!text) return;
  for (nGUI::MessageElement* e = text->getChain(); e; e = e->next)
    if (e->isGlyph()) e->setFlag(nGUI::ELEMENT_FLAG_HIDDEN);
  // Counted from the page the text shows, as its typing counts.
  s32 left = count;
  // Elements that are not glyphs use up none of the count: with 2 left, glyph, control, glyph are
  // all passed and both glyphs shown. A count of 0 leaves everything hidden.
  for (nGUI::MessageElement* e = text->getDrawStart(); e && left > 0; e = e->next) {
    if (!e->isGlyph()) continue;
    e->clearFlag(nGUI::ELEMENT_FLAG_HIDDEN);
    --left;
  }
}

void cGUIObjInsight::showAllGlyphs(cGUIObjText* text) {
  if (!text) return;
  for (nGUI::MessageElement* e = text->getChain(); e; e = e->next) e->clearFlag(nGUI::ELEMENT_FLAG_HIDDEN);
}

void cGUIObjInsight::update(f32 delta) {
  // Runs first, so mode 2 passes on the count reached in this update.
  cGUIObjText::update(delta);
  if (!mMirrorEnable) return;
  uScriptPlayer* player = kxCast<uScriptPlayer>(getOwner());
  if (!player) return;
  switch (mMirrorMode) {
    case MIRROR_INSIGHT:
    case MIRROR_SCRIPT: {
      const cGUIObjText* source =
          mMirrorMode == MIRROR_SCRIPT ? static_cast<const cGUIObjText*>(player->getScriptObj()) : player->mpInsightObj[0];
      // The first insight text in mode 0 would be its own source, so it is left as it types.
      if (source && source != this) showFirstGlyphs(this, source->getTypedCount());
      return;
    }
    case MIRROR_DRIVE:
      if (cGUIObjText* script = player->getScriptObj()) showFirstGlyphs(script, getTypedCount());
      return;
    default: return;
  }
}

void cGUIObjInsight::onUserElement(void* userData) {
  cGUIObjText::onUserElement(userData);
  const auto* record = static_cast<const cScriptCommand*>(userData);
  if (!record || !kxCast<uScriptPlayer>(getOwner())) return;
  // Mode 0 is not stopped here, and a text not typing keeps its state.
  if ((mMirrorMode == MIRROR_SCRIPT || mMirrorMode == MIRROR_DRIVE) && record->id == PAUSE_COMMAND &&
      getTypingState() == STATE_TYPING)
    setTypingState(STATE_STAY);
}
