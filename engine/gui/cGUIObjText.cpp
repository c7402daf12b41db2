#include "engine/gui/cGUIObjText.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/uGUI.h"

KX_DEFINE_DTI(cGUIObjText, cGUIObjMessage, 0);

using nGUI::MessageElement;

namespace {
// A frame count from the text, reached once elapsed gets there; a negative
// count from the text is no wait at all.
bool reached(f32 elapsed, s32 frames) { return elapsed >= f32(frames < 0 ? 0 : frames); }
}  // namespace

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
  mSpeed = speed;
}

void cGUIObjText::setTypingState(u32 state) {
  const u32 old = mState;
  mState = state;
  if (state != old)
    if (uGUI* unit = getOwner()) unit->onTypingStateChanged(this, state, old);
}

void cGUIObjText::startTyping() {
  mpPage = mpCursor = mpChain;
  mTypingFlags &= ~REQUESTS;
  mElapsed = 0.0f;
  mTypedCount = 0;
  mInRubyText = false;
}

void cGUIObjText::setMessagePage(const char* text, u32 length, u32 page) {
  cGUIObjMessage::setMessagePage(text, length, page);
  startTyping();
  setTypingState(STATE_TYPING);
}

void cGUIObjText::setMessageVariant(const char* text, s32 speakerVariant, s32 listenerVariant, u32 length) {
  cGUIObjMessage::setMessageVariant(text, speakerVariant, listenerVariant, length);
  startTyping();
  setTypingState(STATE_TYPING);
}

void cGUIObjText::clearMessage() {
  cGUIObjMessage::clearMessage();
  mpPage = mpCursor = nullptr;
  setTypingState(STATE_IDLE);
  mTypingFlags &= ~REQUESTS;
  mElapsed = 0.0f;
  mTypedCount = 0;
}

void cGUIObjText::finishPage() {
  for (; mpCursor; mpCursor = mpCursor->next) {
    if (mpCursor->getKind() == nGUI::ELEMENT_PAGE && mpCursor != mpPage) {
      setTypingState(STATE_PAGE);
      break;
    }
  }
  invalidateDrawData();
  if (!mpCursor) setTypingState(STATE_IDLE);
}

void cGUIObjText::setPage(s32 n, bool typeIt) {
  MessageElement* page = cGUIMessageAnalyzer::findPage(mpChain, n);
  if (!page) return;
  mpPage = page;
  mpCursor = page->next;
  releaseDrawData();
  mElapsed = 0.0f;
  if (typeIt)
    setTypingState(STATE_TYPING);
  else
    finishPage();
}

u64 cGUIObjText::getTypingPosition() const {
  if (!mpChain) return 0xFFFFFFFFu;
  u32 count = 0;
  for (const MessageElement* e = mpChain; e && e != mpCursor; e = e->next) ++count;
  return u64(mState) << 32 | count;
}

bool cGUIObjText::setTypingPosition(s32 count, u32 state) {
  if (count < 0 || state > STATE_DISP) return false;
  mTypedCount = 0;
  mElapsed = 0.0f;
  bool ruby = false;
  MessageElement* e = mpChain;
  for (s32 i = 0; i < count && e; ++i, e = e->next) {
    const u32 k = e->getKind();
    if (k == nGUI::ELEMENT_PAGE) mpPage = e;
    if (k == nGUI::ELEMENT_RUBY_TEXT) ruby = !e->isFlag(nGUI::ELEMENT_FLAG_REVERT);
    if ((k == nGUI::ELEMENT_CHAR || k == nGUI::ELEMENT_ICON || k == nGUI::ELEMENT_TAB) && !ruby) ++mTypedCount;
  }
  mpCursor = e;
  mInRubyText = ruby;
  setTypingState(state);
  invalidateDrawData();
  return true;
}

void cGUIObjText::update(f32 delta) {
  cGUIObjMessage::update(delta);
  if (!mpChain) return;
  if (mTypingFlags & REQUEST_FINISH_PAGE) {
    finishPage();
    mTypingFlags &= ~REQUEST_FINISH_PAGE;
    return;
  }
  mElapsed += std::fabs(delta);
  switch (mState) {
    case STATE_TYPING: {
      const s32 before = mTypedCount;
      typingStep();
      if (mTypedCount != before) {
        invalidateDrawData();
        if (isTypingEvent())
          if (uGUI* unit = getOwner()) unit->onTypingCharacters(this, mTypedCount - before);
      }
      break;
    }
    case STATE_TIME:
      if (mpCursor && reached(mElapsed, mpCursor->payload.time.frames)) {
        mElapsed -= f32(mpCursor->payload.time.frames < 0 ? 0 : mpCursor->payload.time.frames);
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
        mpPage = mpCursor;
        releaseDrawData();
      }
      break;
    case STATE_DISP:
      if (mpCursor && reached(mElapsed, mpCursor->payload.time.frames)) {
        setVisible(false);
        setTypingState(STATE_IDLE);
      }
      break;
    default:
      break;
  }
}

void cGUIObjText::typingStep() {
  const bool noWait = mTypingFlags & REQUEST_NO_WAIT;
  mTypingFlags &= ~REQUEST_NO_WAIT;
  if (!mpCursor) {
    setTypingState(STATE_IDLE);
    return;
  }
  auto takesTime = [&]() {
    if (mInRubyText) return true;
    if (!noWait && mElapsed < mSpeed) return false;
    ++mTypedCount;
    if (!noWait) mElapsed -= mSpeed;
    return true;
  };
  while (mState == STATE_TYPING && mpCursor) {
    MessageElement* e = mpCursor;
    bool stop = false;
    switch (e->getKind()) {
      case nGUI::ELEMENT_SPEED:
        mSpeed = e->payload.speed.framesPerChar;
        break;
      case nGUI::ELEMENT_CHAR:
      case nGUI::ELEMENT_ICON:
      case nGUI::ELEMENT_TAB:
        if (!takesTime()) return;
        if (e->getKind() == nGUI::ELEMENT_CHAR && e->payload.glyph.glyph && (mTypingFlags & TYPING_GLYPH_EVENT) &&
            !mInRubyText)
          if (uGUI* unit = getOwner()) unit->onTypingGlyph(this, e->payload.glyph.glyph->mCode);
        break;
      case nGUI::ELEMENT_RUBY_TEXT:
        mInRubyText = !e->isFlag(nGUI::ELEMENT_FLAG_REVERT);
        break;
      case nGUI::ELEMENT_TIME:
        mElapsed = 0.0f;
        setTypingState(STATE_TIME);
        stop = true;
        break;
      case nGUI::ELEMENT_STAY:
        setTypingState(STATE_STAY);
        stop = true;
        break;
      case nGUI::ELEMENT_PAGE:
        if (e != mpPage) {
          setTypingState(STATE_PAGE);
          stop = true;
        }
        break;
      case nGUI::ELEMENT_DISP:
        mElapsed = 0.0f;
        setTypingState(STATE_DISP);
        stop = true;
        break;
      case nGUI::ELEMENT_USER:
        if (e->isFlag(nGUI::ELEMENT_FLAG_VISIBLE) && !takesTime()) return;
        onUserElement(e->payload.user.userData);
        break;
      default:
        break;
    }
    if (stop || mState != STATE_TYPING) return;
    mpCursor = e->next;
  }
  if (!mpCursor && mState == STATE_TYPING) setTypingState(STATE_IDLE);
}
