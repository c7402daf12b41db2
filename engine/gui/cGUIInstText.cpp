/*
 * Ties the message instance to the text typer. Setting or clearing a text first lets the base
 * class do its part, then starts or clears the typer; each update advances it. What the typer asks
 * for or reports during these calls comes back through a short-lived Hooks object, which forwards
 * it to the instance or to its unit.
 */
#include "engine/gui/cGUIInstText.h"

#include "engine/core/KxPropertyList.h"
#include "engine/gui/uGUI.h"

KX_DEFINE_DTI(cGUIInstText, cGUIInstMessage, 0);

// The typing's requests to this instance and its reports to the unit.
class cGUIInstText::Hooks final : public cGUITextTyper::Hooks {
 public:
  explicit Hooks(cGUIInstText& text) : mText(text) {}
  void reportState(u32 state, u32 oldState) override {
    if (uGUI* unit = mText.getOwner()) unit->onInstanceTypingStateChanged(&mText, state, oldState);
  }
  void reportCharacters(s32 count) override {
    if (uGUI* unit = mText.getOwner()) unit->onInstanceTypingCharacters(&mText, count);
  }
  void reportGlyph(u32) override {}  // instances have no glyph reports
  void onUserElement(nGUI::MessageElement* e) override { mText.onUserElement(e); }
  void invalidate() override { mText.invalidateVertices(); }
  void releaseDrawData() override { mText.releaseDrawData(); }
  void hide() override { mText.setVisible(false); }

 private:
  cGUIInstText& mText;
};

void cGUIInstText::registerProperties(KxPropertyList* list) {
  cGUIInstMessage::registerProperties(list);
  list->addAccessor<KX_PROP_F32>("TypingSpeed", this, &cGUIInstText::getTypingSpeed, &cGUIInstText::setTypingSpeed);
  list->addAccessor<KX_PROP_BOOL>("TypingEvent", this, &cGUIInstText::isTypingEvent, &cGUIInstText::setTypingEvent);
}

void cGUIInstText::registerEvents(KxPropertyList* list) {
  cGUIInstMessage::registerEvents(list);
  list->addEvent("StayCancel", this, &cGUIInstText::requestStayCancel, KX_PROP_NO_SAVE);
  list->addEvent("NextPage", this, &cGUIInstText::requestNextPage, KX_PROP_NO_SAVE);
}

cGUIMessageAnalyzer::Owner cGUIInstText::getAnalyzerOwner() const {
  cGUIMessageAnalyzer::Owner o = cGUIInstMessage::getAnalyzerOwner();
  o.typed = true;
  return o;
}

void cGUIInstText::setTypingSpeed(f32 speed) {
  // The speed is held twice: getTypingSpeed reads mSettings while the typer has its own copy, so
  // both change together.
  mSettings.typingSpeed = speed;
  mTyper.mSpeed = speed;
}

void cGUIInstText::setMessagePage(const char* text, u32 length, u32 page) {
  // The base call must come first: the typer starts on mpChain as that call leaves it.
  cGUIInstMessage::setMessagePage(text, length, page);
  Hooks hooks(*this);
  mTyper.start(mpChain, hooks);
}

void cGUIInstText::setMessageVariant(const char* text, s32 speakerVariant, s32 listenerVariant, u32 length) {
  cGUIInstMessage::setMessageVariant(text, speakerVariant, listenerVariant, length);
  Hooks hooks(*this);
  mTyper.start(mpChain, hooks);
}

void cGUIInstText::clearMessage() {
  cGUIInstMessage::clearMessage();
  Hooks hooks(*this);
  mTyper.clear(hooks);
}

void cGUIInstText::update(f32 delta) {
  cGUIInstMessage::update(delta);
  // Without a chain there is nothing to type, and the typer's time stands still.
  if (!mpChain) return;
  Hooks hooks(*this);
  mTyper.advance(delta, hooks);
}
