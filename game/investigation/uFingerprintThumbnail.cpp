/*
 * Runs one card of the collation carousel as a small state machine kept in the low byte of mRno.
 * setup binds the card to its layout instance, and setEnabled picks the first step: small cards
 * open with an animation, the large one is shown by moveSecond. moveSecond advances the steps that
 * wait for an animation, while checkTouch handles those that wait for input. Every change of look
 * passes through setLook, which also restores the card's picture slot.
 */
#include "game/investigation/uFingerprintThumbnail.h"

#include <cstdio>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "game/court/uCourtFileGUIThumbnail.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppSound.h"

KX_DEFINE_DTI(uFingerprintThumbnail, uAppGUI, 0);

namespace {

constexpr u32 PAD_DECIDE = 14;

// Touch or pad is enough on its own; a missing touch buffer or pad counts as not held.
bool isHeld() {
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  const sAppPad::cPad* pad = sAppPad::getPlayerTable();
  return (touch && touch->mOn != 0) || (pad && pad->isOn(PAD_DECIDE));
}

bool isPressedNow() {
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  const sAppPad::cPad* pad = sAppPad::getPlayerTable();
  return (touch && touch->mTrigger != 0) || (pad && pad->isTrigger(PAD_DECIDE));
}

void playSelectSe() {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(0, 0);
}

}  // namespace

uFingerprintThumbnail::uFingerprintThumbnail(const KxVector2& position, s32 card, bool small, const KxVector2& scale)
    : mSize(small ? 1 : 0), mThumbnail(card) {
  mCardPos[0] = position.x, mCardPos[1] = position.y;
  mCardScale[0] = scale.x, mCardScale[1] = scale.y;
  // The fixed characters and the zero take 11 of the 15 bytes, so card numbers of up to four
  // digits fit; snprintf cuts a longer one.
  std::snprintf(mCardName, sizeof mCardName, "evidence[%d]", card);
  setPriority(DRAW_PRIORITY);
}

void uFingerprintThumbnail::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mThumbnail", this, &mThumbnail, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_S32>("mSize", this, &mSize, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpInstThumbnail", this, &mpInstThumbnail, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpObjNull", this, &mpObjNull, KX_PROP_NO_SAVE);
  uAppGUI::registerProperties(list);
}

void uFingerprintThumbnail::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW_GUI);
  loadGUI(LAYOUT, true);
  mpInstThumbnail = findLayoutInstance<cGUIInstAnimation>(INSTANCE);
  if (mpInstThumbnail) {
    mpInstThumbnail->setPosition(KxVector3(mCardPos[0], mCardPos[1], 0.0f));
    mpInstThumbnail->setMouseReaction(true);
  }
  // Relies on mSize being 0 or 1: 1000000 + 1 is LOOK_SMALL.
  setLook(LOOK_LARGE + mSize);
  mpObjNull = mpInstThumbnail ? getObject<cGUIObject>(mpInstThumbnail, NULL_OBJECT) : nullptr;
  // The scale given to the constructor affects the large card alone; a small card leaves it
  // unused.
  if (mSize == 0 && mpInstThumbnail) {
    mpInstThumbnail->setScaleX(mCardScale[0]);
    mpInstThumbnail->setScaleY(mCardScale[1]);
  }
}

void uFingerprintThumbnail::kill() {
  // The layout is shared with the other cards: only this unit's hold goes.
  setResource(nullptr);
  // Once cleared, the pointer turns later setLook calls into no-ops and makes isTouched false.
  mpInstThumbnail = nullptr;
  mpObjNull = nullptr;
  uAppGUI::kill();
}

// The picture object is pointed at the card's slot after the sequence is set, on each change of
// look, so callers need not do it themselves.
void uFingerprintThumbnail::setLook(s32 sequence) {
  if (!mpInstThumbnail) return;
  mpInstThumbnail->setSequenceId(sequence);
  if (auto* t = getObject<cGUIObjTexture>(mpInstThumbnail, PICTURE_OBJECT)) {
    t->setTextureId(getSlot());
    if (nCourtThumbnail::isPlainSampled(sequence)) t->setSamplerState(0);
  }
}

// The slot follows from the card number: card 2 uses slot 13. A number outside 0 to 4 falls back
// to slot 6, the slot of card 0.
void uFingerprintThumbnail::setPicture(const char* path) {
  nCourtThumbnail::setSlotPicture(this, getSlot(), path);
  nCourtThumbnail::refreshPicture(mpInstThumbnail, getSlot());
}

void uFingerprintThumbnail::setHighlight(bool on) {
  if (mSize != 0) setLook(on ? LOOK_HIGHLIGHT_SMALL : LOOK_SMALL);
  else setLook(on ? LOOK_HIGHLIGHT_LARGE : LOOK_LARGE);
}

// A small card waits in STEP_OPENING until its animation ends, and only then does moveSecond read
// mIsEnabled to choose between waiting for a tap and idling. The large card stays hidden until the
// next moveSecond shows it; both flags leave its look unchanged.
void uFingerprintThumbnail::setEnabled(bool enabled, bool marked) {
  mIsEnabled = enabled;
  if (mSize != 0) {
    setShown(true);
    setLook(marked ? LOOK_MARKED : LOOK_SMALL);
    setStep(STEP_OPENING);
  } else {
    setShown(false);
    setStep(STEP_LARGE);
  }
}

// Tests the position alone; whether the touch is down is left to isHeld and isPressedNow.
bool uFingerprintThumbnail::isTouched() const {
  if (!uSubPanelCtrlGUI::isInputEnable() || !isMove() || !mpInstThumbnail) return false;
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  if (!touch) return false;
  return isHitInstanceObject(mpInstThumbnail, HIT_OBJECT, KxPoint{s32(touch->mCurrent.x), s32(touch->mCurrent.y)});
}

void uFingerprintThumbnail::keepTouch() {
  if (const cTouchBuffer* touch = sAppTouch::getCurrentBuffer()) {
    mTouchPos[0] = f32(s32(touch->mCurrent.x));
    mTouchPos[1] = f32(s32(touch->mCurrent.y));
  }
  mIsTouched = true;
}

// An idle small card reports true as soon as it is touched, but a waiting card does so only on
// release: a press inside moves it to STEP_PRESSED, and letting go returns it to STEP_WAITING with
// true. Steps without a case, such as STEP_OPENED, ignore input.
bool uFingerprintThumbnail::checkTouch() {
  switch (getStep()) {
    case STEP_IDLE:
      if (mSize == 0 || !isTouched()) return false;
      setLook(LOOK_TOUCHED);
      keepTouch();
      setStep(STEP_TOUCHED);
      return true;
    case STEP_WAITING:
      if (isTouched() && isPressedNow()) {
        setLook(LOOK_TOUCHED);
        keepTouch();
        setStep(STEP_PRESSED);
      }
      return false;
    case STEP_PRESSED:
      if (isHeld()) {
        // Sliding off while held cancels the press without a sound or a tap. The release below
        // therefore needs no hit test of its own.
        if (!isTouched()) {
          setLook(LOOK_WAITING);
          setStep(STEP_WAITING);
        }
        return false;
      }
      setStep(STEP_WAITING);
      mIsTouched = false;
      setLook(LOOK_WAITING);
      playSelectSe();
      return true;
    case STEP_TOUCHED:
      if (isHeld()) {
        if (!isTouched()) {
          setLook(LOOK_SMALL);
          setStep(STEP_IDLE);
        }
      } else {
        playSelectSe();
      }
      return false;
    default: return false;
  }
}

void uFingerprintThumbnail::moveSecond() {
  uAppGUI::moveSecond();
  // A missing instance counts as an ended animation, so the opening steps still advance without
  // the layout.
  const bool ended = !mpInstThumbnail || mpInstThumbnail->isAnimationEnd();
  switch (getStep()) {
    case STEP_OPENED:
      if (ended) {
        setLook(LOOK_WAITING);
        setStep(STEP_WAITING);
      }
      break;
    case STEP_OPENING:
      if (!ended) break;
      if (mIsEnabled) {
        setLook(LOOK_WAITING);
        // The waiting look's own animation must end too before STEP_WAITING accepts a press.
        setStep(STEP_OPENED);
      } else {
        setLook(LOOK_SMALL);
        setStep(STEP_IDLE);
      }
      break;
    case STEP_LARGE:
      setShown(true);
      // Set once: setting it each frame would hold the look at its first frame.
      if (!isCurrentSequence(mpInstThumbnail, LOOK_LARGE_SHOWN)) setLook(LOOK_LARGE_SHOWN);
      break;
    default: break;
  }
}
