/*
 * Runs typed text as a state machine over a chain of message elements. After start, the owner
 * passes the time gone by to advance, which lets the current state act; while typing, step walks
 * mpCursor along the chain until time runs short or an element makes it wait. A wait leaves the
 * cursor on its element, and advance moves past it when the time is up or the request comes. The
 * owner hears of all this through Hooks, called in the middle of the work.
 */
#include "engine/gui/cGUITextTyper.h"

using nGUI::MessageElement;

namespace {
// A frame count from the text; a negative one is no wait at all.
s32 framesOf(const MessageElement* e) { return e->payload.time.frames < 0 ? 0 : e->payload.time.frames; }
}  // namespace

void cGUITextTyper::setState(u32 state, Hooks& hooks) {
  const u32 old = mState;
  mState = state;
  if (state != old) hooks.reportState(state, old);
}

void cGUITextTyper::start(MessageElement* head, Hooks& hooks) {
  mpPage = mpCursor = head;
  // Clears just the request bits 8 to 11; the two event switches stay as the owner set them.
  // mSpeed is kept as well.
  mFlags &= ~REQUESTS;
  mElapsed = 0.0f;
  mTypedCount = 0;
  mInRubyText = false;
  setState(STATE_TYPING, hooks);
}

void cGUITextTyper::clear(Hooks& hooks) {
  mpPage = mpCursor = nullptr;
  setState(STATE_IDLE, hooks);
  mFlags &= ~REQUESTS;
  mElapsed = 0.0f;
  mTypedCount = 0;
}

void cGUITextTyper::advance(f32 delta, Hooks& hooks) {
  mElapsed += delta;
  switch (mState) {
    case STATE_TYPING: {
      const s32 before = mTypedCount;
      step(hooks);
      if (mTypedCount != before) {
        hooks.invalidate();
        if (mFlags & TYPING_EVENT) hooks.reportCharacters(mTypedCount - before);
      }
      break;
    }
    case STATE_TIME:
      if (mpCursor && mElapsed >= f32(framesOf(mpCursor))) {
        // Time left over counts towards typing: a 30-frame wait ended at 32 leaves 2.
        mElapsed -= f32(framesOf(mpCursor));
        setState(STATE_TYPING, hooks);
        mpCursor = mpCursor->next;
      }
      break;
    case STATE_STAY:
      if (mFlags & REQUEST_STAY_CANCEL) {
        mFlags &= ~REQUEST_STAY_CANCEL;
        setState(STATE_TYPING, hooks);
        // Without this reset the time spent waiting would come out as a burst of characters.
        mElapsed = 0.0f;
        if (mpCursor) mpCursor = mpCursor->next;
      }
      break;
    case STATE_PAGE:
      if (mFlags & REQUEST_NEXT_PAGE) {
        mFlags &= ~REQUEST_NEXT_PAGE;
        setState(STATE_TYPING, hooks);
        mElapsed = 0.0f;
        mTypedCount = 0;
        // At the mark, the cursor stays on the PAGE element, which step passes over because it is
        // now mpPage. Otherwise, with nothing after the mark, both become null and the next step
        // goes idle.
        if (mNextPageAtMark)
          mpPage = mpCursor;
        else
          mpPage = mpCursor = mpCursor ? mpCursor->next : nullptr;
        hooks.releaseDrawData();
      }
      break;
    case STATE_DISP:
      if (mpCursor && mElapsed >= f32(framesOf(mpCursor))) {
        hooks.hide();
        setState(STATE_IDLE, hooks);
      }
      break;
    default:
      break;
  }
}

void cGUITextTyper::step(Hooks& hooks) {
  // The request serves one step: the text up to the next stop is typed at once, without using up
  // elapsed time.
  const bool noWait = mFlags & REQUEST_NO_WAIT;
  mFlags &= ~REQUEST_NO_WAIT;
  if (!mpCursor) {
    setState(STATE_IDLE, hooks);
    return;
  }
  // Ruby text takes no time of its own.
  auto takesTime = [&]() {
    if (mInRubyText) return true;
    // At speed 10 with 25 elapsed, two characters pass and 5 is kept; the third stays under the
    // cursor for a later step.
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
        if (e->getKind() == nGUI::ELEMENT_CHAR && e->payload.glyph.glyph && (mFlags & TYPING_GLYPH_EVENT) &&
            !mInRubyText)
          hooks.reportGlyph(e->payload.glyph.glyph->mCode);
        break;
      case nGUI::ELEMENT_RUBY_TEXT:
        mInRubyText = !e->isFlag(nGUI::ELEMENT_FLAG_REVERT);
        break;
      case nGUI::ELEMENT_TIME:
        mElapsed = 0.0f;
        setState(STATE_TIME, hooks);
        stop = true;
        break;
      case nGUI::ELEMENT_STAY:
        setState(STATE_STAY, hooks);
        stop = true;
        break;
      case nGUI::ELEMENT_PAGE:
        if (e != mpPage) {
          setState(STATE_PAGE, hooks);
          stop = true;
        }
        break;
      case nGUI::ELEMENT_DISP:
        mElapsed = 0.0f;
        setState(STATE_DISP, hooks);
        stop = true;
        break;
      case nGUI::ELEMENT_USER:
        if (e->isFlag(nGUI::ELEMENT_FLAG_VISIBLE) && !takesTime()) return;
        hooks.onUserElement(e);
        break;
      default:
        break;
    }
    // The user-element hook may have left typing too.
    if (stop || mState != STATE_TYPING) return;
    mpCursor = e->next;
  }
  if (!mpCursor && mState == STATE_TYPING) setState(STATE_IDLE, hooks);
}
