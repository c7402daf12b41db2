#include "engine/gui/cGUIInstText.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/uGUI.h"

KX_DEFINE_DTI(cGUIInstText, cGUIInstMessage, 0);

using nGUI::MessageElement;

namespace {
// A frame count from the text; a negative one is no wait at all.
s32 framesOf(const MessageElement* e) { return e->payload.time.frames < 0 ? 0 : e->payload.time.frames; }
}  // namespace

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
  mSettings.typingSpeed = speed;
  mSpeed = speed;
}

void cGUIInstText::setTypingState(u32 state) {
  const u32 old = mState;
  mState = state;
  if (state != old)
    if (uGUI* unit = getOwner()) unit->onInstanceTypingStateChanged(this, state, old);
}

void cGUIInstText::startTyping() {
  mpPage = mpCursor = mpElement;
  mTypingFlags &= ~REQUESTS;
  mElapsed = 0.0f;
  mTypedCount = 0;
  mInRubyText = false;
}

void cGUIInstText::setMessagePage(const char* text, u32 length, u32 page) {
  cGUIInstMessage::setMessagePage(text, length, page);
  startTyping();
  setTypingState(STATE_TYPING);
}

void cGUIInstText::setMessageVariant(const char* text, s32 speakerVariant, s32 listenerVariant, u32 length) {
  cGUIInstMessage::setMessageVariant(text, speakerVariant, listenerVariant, length);
  startTyping();
  setTypingState(STATE_TYPING);
}

void cGUIInstText::clearMessage() {
  cGUIInstMessage::clearMessage();
  mpPage = mpCursor = nullptr;
  setTypingState(STATE_IDLE);
  mTypingFlags &= ~REQUESTS;
  mElapsed = 0.0f;
  mTypedCount = 0;
}

void cGUIInstText::update(f32 delta) {
  cGUIInstMessage::update(delta);
  if (!mpElement) return;
  mElapsed += delta;
  switch (mState) {
    case STATE_TYPING: {
      const s32 before = mTypedCount;
      typingStep();
      if (mTypedCount != before) {
        invalidateVertices();
        if (isTypingEvent())
          if (uGUI* unit = getOwner()) unit->onInstanceTypingCharacters(this, mTypedCount - before);
      }
      break;
    }
    case STATE_TIME:
      if (mpCursor && mElapsed >= f32(framesOf(mpCursor))) {
        mElapsed -= f32(framesOf(mpCursor));
        setTypingState(STATE_TYPING);
        mpCursor = mpCursor->next;
      }
      break;
    case STATE_STAY:
      if (mTypingFlags & REQUEST_STAY_CANCEL) {
        mTypingFlags &= ~REQUEST_STAY_CANCEL;
        setTypingState(STATE_TYPING);
        mElapsed = 0.0f;
        if (mpCursor) mpCursor = mpCursor->next;
      }
      break;
    case STATE_PAGE:
      if (mTypingFlags & REQUEST_NEXT_PAGE) {
        mTypingFlags &= ~REQUEST_NEXT_PAGE;
        setTypingState(STATE_TYPING);
        mElapsed = 0.0f;
        mTypedCount = 0;
        mpPage = mpCursor = mpCursor ? mpCursor->next : nullptr;
        releaseDrawData();
      }
      break;
    case STATE_DISP:
      if (mpCursor && mElapsed >= f32(framesOf(mpCursor))) {
        setVisible(false);
        setTypingState(STATE_IDLE);
      }
      break;
    default:
      break;
  }
}

void cGUIInstText::typingStep() {
  while (mState == STATE_TYPING && mpCursor) {
    MessageElement* e = mpCursor;
    switch (e->getKind()) {
      case nGUI::ELEMENT_SPEED:
        mSpeed = e->payload.speed.framesPerChar;
        break;
      case nGUI::ELEMENT_CHAR:
      case nGUI::ELEMENT_ICON:
      case nGUI::ELEMENT_TAB:
      case nGUI::ELEMENT_USER: {
        const bool room = e->getKind() != nGUI::ELEMENT_USER || e->isFlag(nGUI::ELEMENT_FLAG_VISIBLE);
        if (room && !mInRubyText) {
          if (mElapsed < mSpeed) return;
          ++mTypedCount;
          mElapsed -= mSpeed;
        }
        if (e->getKind() == nGUI::ELEMENT_USER) onUserElement(e);
        break;
      }
      case nGUI::ELEMENT_RUBY_TEXT:
        mInRubyText = !e->isFlag(nGUI::ELEMENT_FLAG_REVERT);
        break;
      case nGUI::ELEMENT_TIME:
        mElapsed = 0.0f;
        setTypingState(STATE_TIME);
        return;
      case nGUI::ELEMENT_STAY:
        setTypingState(STATE_STAY);
        return;
      case nGUI::ELEMENT_PAGE:
        if (e != mpPage) {
          setTypingState(STATE_PAGE);
          return;
        }
        break;
      case nGUI::ELEMENT_DISP:
        mElapsed = 0.0f;
        setTypingState(STATE_DISP);
        return;
      default:
        break;
    }
    mpCursor = e->next;
  }
  if (!mpCursor && mState == STATE_TYPING) setTypingState(STATE_IDLE);
}
