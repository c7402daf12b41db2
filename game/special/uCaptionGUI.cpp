/*
 * Runs a caption band as a small state machine: callers choose a row or hide the band, and a
 * routine run from move() plays the slides over the following frames. The wanted row is kept in
 * mCaptionNo and reaches the text object only when a slide-in starts. The routines step through
 * mRno and wait for the band's animation to end between steps. A set routine is also what marks
 * the band as showing, so hiding finishes by clearing it.
 */
#include "game/special/uCaptionGUI.h"

#include <cstring>

#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUIMessage.h"
#include "game/script/uMsgCaptionGUI.h"

KX_DEFINE_DTI(uCaptionGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uCaptionGUI);

uCaptionGUI::uCaptionGUI() : uAppGUI(LAYOUT_PATH) { setPriority(PRIORITY); }

uCaptionGUI::~uCaptionGUI() { releaseCaptionMessage(); }

void uCaptionGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addField<KX_PROP_CLASS>("mRoutine", this, &mRoutine, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_S32>("mCaptionNo", this, &mCaptionNo, KX_PROP_NO_SAVE);
}

void uCaptionGUI::releaseCaptionMessage() { uAppGUI::releaseMessage(mpMessage); }

void uCaptionGUI::setup() {
  uAppGUI::setup();
  setPriority(PRIORITY);
  // Gives back the message of an earlier setup before the pointer is overwritten.
  releaseCaptionMessage();
  mpMessage = requestMessage(MESSAGE_PATH);
  playSequence(BAND_FLOW);
  mpInstNull = getInstance<cGUIInstNull>("Null");
  mpInstCaption = getInstance<cGUIInstAnimation>("i_caption");
  cGUIObjMessage* jpn = mpInstCaption ? getObject<cGUIObjMessage>(mpInstCaption, "m_caption_jpn") : nullptr;
  cGUIObjMessage* eng = mpInstCaption ? getObject<cGUIObjMessage>(mpInstCaption, "m_caption_eng") : nullptr;
  if (jpn) jpn->setVisible(false);
  if (eng) eng->setVisible(false);
  // Both texts were hidden above, so just the current language's one shows.
  mpText = isJapanese() ? jpn : eng;
  if (mpText) mpText->setVisible(true);
  // A band without its null or its texts would show wrong or not at all: it stays away.
  if (!mpInstNull || !jpn || !eng) mpInstCaption = nullptr;
  if (mpInstCaption) mpInstCaption->setSequenceId(SEQ_SHOWN);
  setShown(false);
  mRno = 0;
  mRoutine.clear();
}

void uCaptionGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
}

void uCaptionGUI::kill() {
  releaseCaptionMessage();
  uAppGUI::kill();
}

void uCaptionGUI::setCaption(s32 row, bool force) {
  // Rows come from scripts: one past the table has no text and changes nothing.
  if (!uMsgCaptionGUI::getRow(row)) return;
  const s32 previous = mCaptionNo;
  mCaptionNo = row;
  // With a routine set, the band slides out before the new text comes in. Without one the old row
  // is not compared, so the same caption can be shown again after a finished hide().
  if (mRoutine.isExecute()) {
    if (row == previous && !force) return;
    setRoutine(&uCaptionGUI::moveChange, 0);
  } else {
    setRoutine(&uCaptionGUI::moveShow, 0);
  }
}

void uCaptionGUI::hide() {
  // A band already sliding out is left alone, so repeated calls do not restart the slide.
  if (!mRoutine.isExecute() || mRoutine.get() == &uCaptionGUI::moveHide) return;
  setRoutine(&uCaptionGUI::moveHide, 0);
}

const char* uCaptionGUI::getCaptionText(s32 row) const {
  const uMsgCaptionGUI::Row* r = uMsgCaptionGUI::getRow(row);
  return r && mpMessage ? mpMessage->getMessage(s32(r->label)) : nullptr;
}

// A row without text clears the object, so the previous caption does not stay on the band.
void uCaptionGUI::setText(s32 row) {
  if (!mpMessage || !mpText) return;
  const char* text = getCaptionText(row);
  if (text)
    mpText->setMessage(text, u32(std::strlen(text)));
  else
    mpText->clearMessage();
}

void uCaptionGUI::playBand(s32 sequence, bool fromStart) {
  if (!mpInstCaption) return;
  mpInstCaption->setSequenceId(sequence);
  if (fromStart) mpInstCaption->setFrame(true, 0.0f);
}

// A missing band counts as ended, so no step waits for it forever.
bool uCaptionGUI::isBandEnd() const { return !mpInstCaption || mpInstCaption->isAnimationEnd(); }

void uCaptionGUI::slideIn() {
  setText(mCaptionNo);
  playBand(SEQ_IN, true);
  setShown(true);
}

void uCaptionGUI::restWhenIn() {
  if (!isBandEnd()) return;
  playBand(SEQ_SHOWN, false);
  setRoutine(&uCaptionGUI::moveIdle, 1);
}

// Without a band it goes straight to idle: isShowing() still answers true and hide() still works.
void uCaptionGUI::moveShow() {
  if (!mpInstCaption) {
    setRoutine(&uCaptionGUI::moveIdle, 0);
    return;
  }
  switch (mRno) {
    case 0:
      slideIn();
      mRno = 1;
      break;
    case 1: restWhenIn(); break;
    default: break;
  }
}

void uCaptionGUI::moveChange() {
  if (!mpInstCaption) {
    setRoutine(&uCaptionGUI::moveIdle, 0);
    return;
  }
  switch (mRno) {
    case 0:
      playBand(SEQ_OUT, false);
      mRno = 1;
      break;
    case 1:
      if (!isBandEnd()) break;
      // The text is swapped only now, with the old caption fully out. mCaptionNo is read at this
      // moment, so the latest row asked for is the one that appears.
      slideIn();
      mRno = 2;
      break;
    case 2: restWhenIn(); break;
    default: break;
  }
}

void uCaptionGUI::moveHide() {
  if (!mpInstCaption) {
    setShown(false);
    mRoutine.clear();
    return;
  }
  switch (mRno) {
    case 0:
      playBand(SEQ_OUT, false);
      mRno = 1;
      break;
    case 1:
      if (!isBandEnd()) break;
      // Hidden only after the slide has ended, or the band would vanish at once. Clearing the
      // routine makes the next setCaption() start with moveShow.
      setShown(false);
      mRoutine.clear();
      break;
    default: break;
  }
}
