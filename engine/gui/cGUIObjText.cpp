/*
 * Runs a typed message by feeding one typer from three sides: new text restarts it, update
 * advances it with time, and the page and position calls move its cursor directly. The base class
 * builds the element chain first, and the typer then walks that chain. The typer's page and cursor
 * also bound what is drawn, so code that moves them by hand drops or invalidates the draw data.
 * What the typer reports comes back through a short-lived Hooks object made for each call.
 */
#include "engine/gui/cGUIObjText.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/uGUI.h"

KX_DEFINE_DTI(cGUIObjText, cGUIObjMessage, 0);

using nGUI::MessageElement;

// The typing's requests to this object and its reports to the unit.
class cGUIObjText::Hooks final : public cGUITextTyper::Hooks {
 public:
  explicit Hooks(cGUIObjText& text) : mText(text) {}
  void reportState(u32 state, u32 oldState) override {
    // An object without an owning unit still types; its reports are dropped.
    if (uGUI* unit = mText.getOwner()) unit->onTypingStateChanged(&mText, state, oldState);
  }
  void reportCharacters(s32 count) override {
    if (uGUI* unit = mText.getOwner()) unit->onTypingCharacters(&mText, count);
  }
  void reportGlyph(u32 code) override {
    if (uGUI* unit = mText.getOwner()) unit->onTypingGlyph(&mText, code);
  }
  void onUserElement(MessageElement* e) override { mText.onUserElement(e->payload.user.userData); }
  void invalidate() override { mText.invalidateDrawData(); }
  void releaseDrawData() override { mText.releaseDrawData(); }
  void hide() override { mText.setVisible(false); }

 private:
  cGUIObjText& mText;
};

void cGUIObjText::registerProperties(KxPropertyList* list) {
  cGUIObjMessage::registerProperties(list);
  list->addAccessor<KX_PROP_F32>("TypingSpeed", this, &cGUIObjText::getTypingSpeed, &cGUIObjText::setTypingSpeed);
  list->addAccessor<KX_PROP_BOOL>("TypingEvent", this, &cGUIObjText::isTypingEvent, &cGUIObjText::setTypingEvent);
}

cGUIMessageAnalyzer::Owner cGUIObjText::getAnalyzerOwner() const {
  cGUIMessageAnalyzer::Owner o = cGUIObjMessage::getAnalyzerOwner();
  o.typed = true;
  return o;
}

void cGUIObjText::setTypingSpeed(f32 speed) {
  mSettings.typingSpeed = speed;
  mTyper.mSpeed = speed;
}

void cGUIObjText::setTypingState(u32 state) {
  Hooks hooks(*this);
  mTyper.setState(state, hooks);
}

void cGUIObjText::setMessagePage(const char* text, u32 length, u32 page) {
  // The base call must come first: it sets up mpChain, which the typer starts from.
  cGUIObjMessage::setMessagePage(text, length, page);
  Hooks hooks(*this);
  mTyper.start(mpChain, hooks);
}

void cGUIObjText::setMessageVariant(const char* text, s32 speakerVariant, s32 listenerVariant, u32 length) {
  cGUIObjMessage::setMessageVariant(text, speakerVariant, listenerVariant, length);
  Hooks hooks(*this);
  mTyper.start(mpChain, hooks);
}

void cGUIObjText::clearMessage() {
  cGUIObjMessage::clearMessage();
  Hooks hooks(*this);
  mTyper.clear(hooks);
}

void cGUIObjText::finishPage() {
  MessageElement*& cursor = mTyper.mpCursor;
  // Skips to the next PAGE element or the end of the chain. The current page's own PAGE element
  // does not stop the walk, and nothing passed is reported through the hooks.
  for (; cursor; cursor = cursor->next) {
    if (cursor->getKind() == nGUI::ELEMENT_PAGE && cursor != mTyper.mpPage) {
      setTypingState(STATE_PAGE);
      break;
    }
  }
  invalidateDrawData();
  if (!cursor) setTypingState(STATE_IDLE);
}

void cGUIObjText::setPage(s32 n, bool typeIt) {
  MessageElement* page = cGUIMessageAnalyzer::findPage(mpChain, n);
  // An unknown page number leaves the typing as it was.
  if (!page) return;
  mTyper.mpPage = page;
  mTyper.mpCursor = page->next;
  releaseDrawData();
  mTyper.mElapsed = 0.0f;
  if (typeIt)
    setTypingState(STATE_TYPING);
  else
    finishPage();
}

u64 cGUIObjText::getTypingPosition() const {
  // The low half of this value reads as -1 when taken as s32, a count that setTypingPosition
  // refuses.
  if (!mpChain) return 0xFFFFFFFFu;
  u32 count = 0;
  for (const MessageElement* e = mpChain; e && e != mTyper.mpCursor; e = e->next) ++count;
  // State in the high 32 bits, chain elements before the cursor in the low 32: state 1 after 5
  // elements gives 0x100000005.
  return u64(mTyper.mState) << 32 | count;
}

bool cGUIObjText::setTypingPosition(s32 count, u32 state) {
  if (count < 0 || state > STATE_DISP) return false;
  mTyper.mTypedCount = 0;
  mTyper.mElapsed = 0.0f;
  bool ruby = false;
  MessageElement* e = mpChain;
  // Replays the first count elements to recover page, ruby state and typed count. With count 3
  // over PAGE, CHAR, CHAR the page is the first element, the typed count is 2 and the cursor rests
  // on the fourth.
  for (s32 i = 0; i < count && e; ++i, e = e->next) {
    const u32 k = e->getKind();
    if (k == nGUI::ELEMENT_PAGE) mTyper.mpPage = e;
    if (k == nGUI::ELEMENT_RUBY_TEXT) ruby = !e->isFlag(nGUI::ELEMENT_FLAG_REVERT);
    // Ruby characters take up a place in the chain but do not count as typed.
    if ((k == nGUI::ELEMENT_CHAR || k == nGUI::ELEMENT_ICON || k == nGUI::ELEMENT_TAB) && !ruby) ++mTyper.mTypedCount;
  }
  mTyper.mpCursor = e;
  mTyper.mInRubyText = ruby;
  setTypingState(state);
  invalidateDrawData();
  return true;
}

void cGUIObjText::update(f32 delta) {
  cGUIObjMessage::update(delta);
  if (!mpChain) return;
  if (mTyper.mFlags & REQUEST_FINISH_PAGE) {
    finishPage();
    // The request is used up here, and this update types nothing further.
    mTyper.mFlags &= ~REQUEST_FINISH_PAGE;
    return;
  }
  Hooks hooks(*this);
  // The absolute value makes a negative delta type forwards too.
  mTyper.advance(std::fabs(delta), hooks);
}
