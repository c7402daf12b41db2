/*
 * Runs a single captioned button through appear, wait and press routines. setConfig() must come
 * before setup(), which picks the instance and caption object from the slot and leaves the button
 * in its hidden sequence. start() then enters the appear or wait routine, and move() runs
 * whichever is set. A decision, from the wait routine or from a direct decide() call, sets
 * mIsDecided, which the owner can read.
 */
#include "game/court/uSubBtnGUI.h"

#include <cstring>

#include "engine/core/sResource.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "game/framework/sAppSound.h"

KX_DEFINE_DTI(uSubBtnGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uSubBtnGUI);

namespace {

constexpr u32 PAD_TOUCH = 14;

// Instance and caption object (Japanese, other languages) of each slot.
struct SlotPlace {
  s32 instance, caption, captionOther;
};
constexpr SlotPlace SLOTS[uSubBtnGUI::SLOT_NUM] = {{9, 14, 25},  {20, 14, 28}, {19, 14, 23},
                                                   {21, 14, 22}, {22, 14, 22}, {23, 14, 22}};

const cTouchBuffer* touchBuffer() { return sAppTouch::getCurrentBuffer(); }

bool padTrigger(u32 button) {
  const sAppPad::cPad* p = sAppPad::getPlayerTable();
  return p && p->isTrigger(button);
}

}  // namespace

uSubBtnGUI::uSubBtnGUI() : uAppGUI(LAYOUT_PATH) {}

uSubBtnGUI::~uSubBtnGUI() { releaseMessages(); }

void uSubBtnGUI::registerProperties(KxPropertyList* list) { uAppGUI::registerProperties(list); }

void uSubBtnGUI::releaseMessages() { releaseMessage(mpMessageRes); }

void uSubBtnGUI::setConfig(s32 slot, const char* text, s32 seKind, s32 seNo) {
  mSlotNo = slot;
  // Through a copy: the text may be this button's own caption.
  char caption[CAPTION_SIZE];
  copyUtf8Text(text, caption, CAPTION_SIZE);
  std::memcpy(mCaption, caption, sizeof caption);
  // Points into the button's own buffer or is null, so setup() can tell an absent caption from an
  // empty one.
  mpText = text ? mCaption : nullptr;
  mSeKind = seKind;
  mSeNo = seNo;
}

void uSubBtnGUI::setup() {
  uAppGUI::setup();
  const bool known = mSlotNo >= 0 && mSlotNo < SLOT_NUM;
  // An unknown slot gets -1 for its ids and no instance lookup, and the error print below shows
  // that -1.
  const SlotPlace place = known ? SLOTS[mSlotNo] : SlotPlace{-1, -1, -1};
  mpInst = known ? kxCast<cGUIInstAnimation>(getInstance(u32(place.instance))) : nullptr;
  if (!mpInst)
    nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n",
                      cGUIInstAnimation::DTI.getName(), place.instance);
  play(SEQ_HIDDEN);
  releaseMessages();
  mpMessageRes = requestMessage(MESSAGE_PATH);
  const sGUI* gui = sGUI::get();
  const bool japanese = !gui || gui->getLanguageId(0) == 0;
  // A missing instance leaves the button inert; the lookup has printed it.
  mpObjMess = mpInst ? getObject<cGUIObjMessage>(mpInst, japanese ? place.caption : place.captionOther) : nullptr;
  if (mpObjMess) {
    if (mpText)
      mpObjMess->setMessage(mpText, u32(std::strlen(mpText)));
    else
      mpObjMess->clearMessage();
  }
  setPriority(PRIORITY);
}

void uSubBtnGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
}

void uSubBtnGUI::kill() {
  releaseMessages();
  uAppGUI::kill();
}

void uSubBtnGUI::play(s32 sequence) {
  if (mpInst) mpInst->setSequenceId(sequence);
}

// A call during a running routine is ignored, so it cannot restart the appear animation.
void uSubBtnGUI::start(bool appear) {
  if (mRoutine.isExecute()) return;
  mRoutine.set(this, appear ? &uSubBtnGUI::routineAppear : &uSubBtnGUI::routineWait, 0);
}

// Needs the point on the button and a press that began this frame, either from the touch buffer or
// from pad button 14.
bool uSubBtnGUI::isTouched() const {
  const cTouchBuffer* t = touchBuffer();
  if (!mpInst || !t) return false;
  const KxPoint at{s32(t->mCurrent.x), s32(t->mCurrent.y)};
  return isHitObject(mpInst, at) && (t->mTrigger == 1 || padTrigger(PAD_TOUCH));
}

// Sets the press routine directly, without the running check of start(), because it is normally
// called from within the wait routine.
void uSubBtnGUI::decide() {
  mIsDecided = true;
  play(SEQ_DECIDED);
  if (mIsPlaySe)
    if (sAppSound* sound = sAppSound::get()) sound->playSe(mSeKind, mSeNo);
  mRoutine.set(this, &uSubBtnGUI::routinePress, 1);
}

void uSubBtnGUI::routineAppear() {
  // The first pass rewinds the animation to frame 0; later passes wait for its end. Without an
  // instance the end is reported at once and the wait routine follows.
  if (mRno == 0) {
    play(SEQ_APPEAR);
    if (mpInst) mpInst->setFrame(true, 0.0f);
    mRno = 1;
  } else if (isAnimationEnd()) {
    play(SEQ_NORMAL);
    mRoutine.set(this, &uSubBtnGUI::routineWait, 1);
  }
}

void uSubBtnGUI::routineWait() {
  // Nothing in this class clears mIsDecided, so the button takes no second decision by itself.
  if (!mpInst || mIsDecided) return;
  play(SEQ_NORMAL);
  if (mIsInputOff || !mIsSelfDecide) return;
  bool pad = false;
  // PAD_NONE (17) fails this range test and leaves only touches on the button. With button 14, a
  // touch anywhere on the screen decides.
  if (mPadButton >= 0 && mPadButton < PAD_NONE) {
    pad = padTrigger(u32(mPadButton));
    if (mPadButton == s32(PAD_TOUCH)) {
      const cTouchBuffer* t = touchBuffer();
      pad = pad || (t && t->mTrigger == 1);
    }
  }
  if (isTouched() || pad) decide();
}

void uSubBtnGUI::routinePress() {
  if (isAnimationEnd()) mRoutine.set(this, &uSubBtnGUI::routineWait, 1);
}
