/*
 * Swaps a caption between page numbers and texts, letting the old content leave before the new
 * comes in. start and setText record what is wanted and pick the first state; update then plays
 * the sequences, waiting for the running one to end between steps. mKind names the content being
 * brought in, while mState says how far the change has got. Without an instance, waits end at once
 * and the states still run through.
 */
#include "game/special/cKokoroScopeMainCaption.h"

#include <cstring>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"

KX_DEFINE_DTI(cKokoroScopeMainCaption, cAppObjUnit, 0);

// Gives -1 for a count out of range. One page has its own sequence; from two on they are
// consecutive, so 2 gives 1000037 and 3 gives 1000038.
s32 cKokoroScopeMainCaption::getPageSequence(s32 count) {
  if (count < 0 || count > PAGE_COUNT_MAX) return -1;
  if (count == 0) return SEQ_NONE;
  if (count == 1) return 1000034;
  return 1000037 + (count - 2);
}

void cKokoroScopeMainCaption::initialize(cGUIInstAnimation* instance, cGUIObjMessage* text) {
  mpInstance = instance;
  mpMessage = text;
  mState = STATE_IDLE;
  mStep = 0;
  mKind = KIND_NONE;
}

bool cKokoroScopeMainCaption::isEnd() const { return !mpInstance || mpInstance->isAnimationEnd(); }

void cKokoroScopeMainCaption::play(s32 sequence) {
  if (!mpInstance) return;
  mpInstance->setSequenceId(sequence);
  mpInstance->setFrame(true, 0.0f);
}

void cKokoroScopeMainCaption::showPage() {
  // The page track: frame page + 1 shows the page's number.
  if (cGUIObjRoot* root = mpInstance ? mpInstance->getAnimationRoot() : nullptr)
    if (cGUIObject* track = root->getObject(1)) track->setFrame(true, f32(mPage + 1));
}

void cKokoroScopeMainCaption::start(s32 count, u32 page) {
  // A count of zero or less is ignored and the current caption stays.
  if (count <= 0) return;
  mPageCount = count;
  mPage = page;
  showPage();
  // mKind still holds the previous content here, so it has to be read before it is overwritten
  // below. The comparison relies on the text kinds having the higher values.
  mState = mKind < KIND_TEXT ? STATE_PAGE : STATE_LEAVE;
  mStep = 0;
  mKind = KIND_PAGE;
}

void cKokoroScopeMainCaption::setPage(u32 page) {
  mPage = page;
  // During a change the page is just stored; STATE_PAGE shows it when the caption comes in.
  if (mState == STATE_IDLE && mKind == KIND_PAGE) showPage();
}

void cKokoroScopeMainCaption::setText(bool pointing, const char* text) {
  // The pointer is kept and read in a later update, so the text must stay valid until STATE_TEXT
  // has passed it on.
  mpText = text;
  mState = mKind == KIND_NONE ? STATE_PAGE : STATE_LEAVE;
  mStep = 0;
  mKind = pointing ? KIND_POINTING_TEXT : KIND_TEXT;
}

void cKokoroScopeMainCaption::update() {
  switch (mState) {
    case STATE_LEAVE:
      if (mStep == 0) {
        play(SEQ_LEAVE);
        mStep = 1;
        // The end is tested from the next update on, so that it refers to the leave sequence just
        // started.
        break;
      }
      if (!isEnd()) break;
      play(mKind == KIND_NONE ? SEQ_NONE : SEQ_LEFT);
      mState = mKind == KIND_NONE ? STATE_IDLE : (mKind == KIND_PAGE ? STATE_PAGE : STATE_TEXT);
      mStep = 0;
      break;
    case STATE_PAGE:
      if (!isEnd()) break;
      if (mKind == KIND_PAGE) {
        const s32 sequence = getPageSequence(mPageCount);
        if (sequence >= 0) play(sequence);
        // Comes after play, which puts the instance back to frame 0.
        showPage();
      } else {
        // A text asked for while nothing showed: it comes in by itself.
        mState = STATE_TEXT;
        break;
      }
      mState = STATE_IDLE;
      break;
    case STATE_TEXT:
      if (!isEnd()) break;
      // From a page to a text, the leave sequence, SEQ_LEFT and then this one play in turn, and
      // the message changes only now, when the old content is gone.
      play(mKind == KIND_TEXT ? SEQ_TEXT : SEQ_POINTING_TEXT);
      if (mpMessage) {
        if (mpText)
          mpMessage->setMessage(mpText, u32(std::strlen(mpText)));
        else
          mpMessage->clearMessage();
      }
      mState = STATE_IDLE;
      break;
    default: break;
  }
}
