/*
 * Runs a back button as a step machine: open and close choose the step, and moveSecond advances it
 * once per call. mRno holds the step, and mSubRno tells whether the opening or closing animation
 * has been started, so both are set together. A press on the button passes through the pressed
 * step and decides on release, while the pad's back button decides at once. BTN_ACTIVATED marks
 * the start of a decision and BTN_DECIDED the end of its animation.
 */
#include "game/framework/uBackBtnGUI.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uScreenFrameGUI.h"
#include "game/menu/uSaveLoadGUI.h"

KX_DEFINE_DTI(uBackBtnGUI, uAppGUI, 0);

namespace {

constexpr u32 PRIORITY = 280;
constexpr u32 SEQ_SHOW = 1, SEQ_SHOW_ALT = 2, SEQ_HIDE = 3, SEQ_INACTIVE = 7;
constexpr u32 SEQ_PRESSED = 10006, SEQ_DECIDE = 10009;
constexpr u32 SE_KIND = 0, SE_DECIDE = 2;
const KxVector4 kEnabledColor(1.0f, 1.0f, 1.0f, 1.0f);
const KxVector4 kDisabledColor(0.38f, 0.40f, 0.48f, 1.0f);

bool padOn(u32 button) {
  const sAppPad::cPad* p = sAppPad::getPlayerTable();
  return p && p->isOn(button);
}

bool padTrigger(u32 button) {
  const sAppPad::cPad* p = sAppPad::getPlayerTable();
  return p && p->isTrigger(button);
}

void playDecideSe() {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, SE_DECIDE);
}

}  // namespace

uBackBtnGUI::~uBackBtnGUI() {
  if (mpMsg)
    if (sResource* manager = sResource::get()) manager->releaseResource(mpMsg);
}

void uBackBtnGUI::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASSREF>("mpInstBtn", this, &mpInstBtn);
  uAppGUI::registerProperties(list);
}

void uBackBtnGUI::setup() {
  uAppGUI::setup();
  if (sResource* manager = sResource::get()) {
    char path[sGUI::PATH_SIZE];
    // The default path is copied first so that the buffer holds a valid string even when there is
    // no sGUI to replace it.
    std::strcpy(path, MESSAGE_PATH);
    if (const sGUI* gui = sGUI::get()) gui->replaceLanguagePath(path, MESSAGE_PATH, 0);
    mpMsg = static_cast<rGUIMessage*>(manager->requestResource(&rGUIMessage::DTI, path, sResource::REQUEST_NOW));
  }
  mpInstBtn = kxCast<cGUIInstAnimation>(getInstance(u32(BUTTON_INSTANCE)));
  if (mpInstBtn) mpInstBtn->setColorControl(0);
  setPriority(PRIORITY);
}

void uBackBtnGUI::open(bool alternative) {
  // Reopening also enables the button, so a caller that wants it disabled must set BTN_DISABLED
  // after this call.
  mBtnFlags &= ~(BTN_DECIDED | BTN_ALTERNATIVE | BTN_DISABLED | BTN_ACTIVATED);
  if (alternative) mBtnFlags |= BTN_ALTERNATIVE;
  mRno = STEP_OPEN;
  mSubRno = 0;
}

void uBackBtnGUI::close() {
  mRno = STEP_CLOSE;
  mSubRno = 0;
}

void uBackBtnGUI::setActive(bool on) { playButton(on ? SEQ_SHOW : SEQ_INACTIVE); }

bool uBackBtnGUI::isEnabled() const {
  // The save and load screen holds the button while it is not settled; the
  // system message window has no open or idle state of its own yet.
  if (const sAppUnit* units = sAppUnit::get(); units && units->isExistSaveLoadGUI())
    if (const uSaveLoadGUI* screen = units->getSaveLoadGUI().get(); screen && !screen->isSettled()) return false;
  return !(mBtnFlags & BTN_DISABLED);
}

// A disabled button never counts as touched, so disabling it during a hold also sends the pressed
// step back to waiting.
bool uBackBtnGUI::isTouch() const {
  if (!mpInstBtn || !isEnabled()) return false;
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  if (!t) return false;
  const KxPoint at{s32(t->mCurrent.x), s32(t->mCurrent.y)};
  return getHitObjectId(at) == mpInstBtn->getId();
}

void uBackBtnGUI::playButton(u32 sequence) {
  if (mpInstBtn) mpInstBtn->setSequenceId(s32(sequence));
}

// A missing instance counts as an ended animation, so the open, close and decide steps still
// finish.
bool uBackBtnGUI::isButtonEnd() const { return !mpInstBtn || mpInstBtn->isAnimationEnd(); }

void uBackBtnGUI::activate() {
  playDecideSe();
  playButton(SEQ_DECIDE);
  mRno = STEP_DECIDE;
  mBtnFlags |= BTN_ACTIVATED;
}

void uBackBtnGUI::moveSecond() {
  uAppGUI::moveSecond();
  // Cleared before the steps run, so an activation stays visible until the next call of this
  // method.
  mBtnFlags &= ~BTN_ACTIVATED;
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  switch (mRno) {
    case STEP_OPEN:
      // The first pass only starts the animation; its end is tested from the next call on.
      if (mSubRno == 0) {
        playButton(mBtnFlags & BTN_ALTERNATIVE ? SEQ_SHOW_ALT : SEQ_SHOW);
        const s32 inset = uScreenFrameGUI::readLayout().mSafeAreaInset;
        if (inset != 0 && mpInstBtn) mpInstBtn->setPositionY(f32(inset));
        mSubRno = 1;
      } else if (isButtonEnd()) {
        mRno = STEP_WAIT;
      }
      break;
    case STEP_CLOSE:
      if (mSubRno == 0) {
        playButton(SEQ_HIDE);
        mSubRno = 1;
      } else if (isButtonEnd()) {
        mRno = STEP_IDLE;
      }
      break;
    case STEP_WAIT:
      // The pad press needs the pointer over the button too, while PAD_BACK below works wherever
      // the pointer is.
      if (isTouch() && ((t && t->mTrigger == 1) || padTrigger(PAD_PRESS))) {
        playButton(SEQ_PRESSED);
        mRno = STEP_PRESSED;
      } else if (isEnabled() && padTrigger(PAD_BACK)) {
        activate();
      }
      break;
    case STEP_PRESSED:
      // While touch or pad is held, only sliding off is tested; the decision waits until both are
      // released.
      if ((t && t->mOn != 0) || padOn(PAD_HOLD)) {
        // Slid off before the release: no decision.
        if (!isTouch()) {
          playButton(SEQ_SHOW);
          mRno = STEP_WAIT;
        }
      } else if (isEnabled()) {
        activate();
      } else {
        playButton(SEQ_SHOW);
        mRno = STEP_WAIT;
      }
      break;
    case STEP_DECIDE:
      if (isButtonEnd()) {
        // Stays set until the next open clears it.
        mBtnFlags |= BTN_DECIDED;
        mRno = STEP_IDLE;
      }
      break;
    default:
      break;
  }
  updateColor();
}

void uBackBtnGUI::updateColor() {
  if (!mpInstBtn) return;
  const KxVector4& target = mBtnFlags & BTN_DISABLED ? kDisabledColor : kEnabledColor;
  const KxVector4 c = mpInstBtn->getColorScaleForProperty();
  const f32 dx = target.x - c.x, dy = target.y - c.y, dz = target.z - c.z, dw = target.w - c.w;
  // The two colours lie about 1.007 apart, just over the limit: a full change first goes halfway,
  // and the remaining 0.504 is then set outright.
  if (std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw) > 1.0f)
    mpInstBtn->setColorScale(KxVector4(c.x + dx * 0.5f, c.y + dy * 0.5f, c.z + dz * 0.5f, c.w + dw * 0.5f));
  else
    mpInstBtn->setColorScale(target);
}
