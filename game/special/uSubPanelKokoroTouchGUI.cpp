/*
 * Turns the current touch into a position, a per-frame drag and flag bits for others to read.
 * setTouchMode() starts the appearing and disappearing looks, and moveSecond() waits for them to
 * end before going on to tracking or off. track() runs in the tracking mode alone, so in other
 * modes it leaves position, drag and flags as they were.
 */
#include "game/special/uSubPanelKokoroTouchGUI.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppTouch.h"
#include "game/court/uSubPanelCtrlGUI.h"

KX_DEFINE_DTI(uSubPanelKokoroTouchGUI, uSubPanelBaseGUI, 0);

namespace {
constexpr KxColor WHITE{255, 255, 255, 255};

void play(cGUIInstAnimation* instance, s32 sequence) {
  if (!instance) return;
  instance->setSequenceId(sequence);
  instance->setFrame(true, 0.0f);
}
}  // namespace

void uSubPanelKokoroTouchGUI::registerProperties(KxPropertyList* list) {
  uSubPanelBaseGUI::registerProperties(list);
  using T = uSubPanelKokoroTouchGUI;
  list->addAccessor<KX_PROP_BOOL>("Trigger", this, &T::isTrigger, &T::setTrigger);
  list->addAccessor<KX_PROP_BOOL>("On", this, &T::isOn, &T::setOn);
}

void uSubPanelKokoroTouchGUI::setup() {
  uSubPanelBaseGUI::setup();
  auto take = [this](s32 id) { return findLayoutInstance<cGUIInstAnimation>(id); };
  mpInstNull = take(INST_NULL);
  mpInstGrid = take(INST_GRID);
  mpInstMarker = take(INST_MARKER);
  if (mpInstNull) mpInstNull->setMouseReaction(true);
  if (mpInstGrid) mpInstGrid->setMouseReaction(true);
  // The layout is the one the button panel uses, and these four instances are its icons, which the
  // pad must not show.
  for (s32 id : HIDDEN_ICONS)
    if (cGUIInstance* i = getInstance(u32(id))) i->setVisible(false);
}

void uSubPanelKokoroTouchGUI::draw(cDraw* draw) {
  if (mTouchMode != MODE_OFF) uSubPanelBaseGUI::draw(draw);
}

void uSubPanelKokoroTouchGUI::setTouchMode(s32 mode) {
  if (mode < 0 || mode >= TOUCH_MODE_NUM) return;
  if (mode != mTouchMode) {
    if (mode == MODE_APPEAR || mode == MODE_DISAPPEAR) {
      // The mode number doubles as the sequence: 2 appears, 3 disappears. Setting the same mode
      // again does not replay it.
      play(mpInstGrid, mode);
      play(mpInstMarker, mode);
    }
    mStep = 0;
  }
  mTouchMode = mode;
  mRoutineNo = mode == MODE_OFF ? 0 : mode == MODE_TRACKING ? 1 : 2;
}

void uSubPanelKokoroTouchGUI::setEnable(bool on) {
  const uSubPanelCtrlGUI* ctrl = mpOwner;
  if (mpInstGrid) {
    mpInstGrid->setAmbientColor(on && ctrl ? ctrl->mBlinkColor : WHITE);
    mpInstGrid->setColorControl(on ? 0 : 2);
  }
  setFlag(FLAG_ENABLE_COLOR, on);
}

// Missing instances have nothing left to play.
bool uSubPanelKokoroTouchGUI::isLookEnd() const {
  return (!mpInstGrid || mpInstGrid->isAnimationEnd()) && (!mpInstMarker || mpInstMarker->isAnimationEnd());
}

void uSubPanelKokoroTouchGUI::moveSecond() {
  uSubPanelBaseGUI::moveSecond();
  switch (mTouchMode) {
    case MODE_TRACKING: track(); break;
    case MODE_APPEAR:
      if (isLookEnd()) setTouchMode(MODE_TRACKING);
      break;
    case MODE_DISAPPEAR:
      if (isLookEnd()) setTouchMode(MODE_OFF);
      break;
    default: break;
  }
  if ((mTouchFlags & FLAG_ENABLE_COLOR) && mpInstGrid && mpOwner) mpInstGrid->setAmbientColor(mpOwner->mBlinkColor);
}

void uSubPanelKokoroTouchGUI::track() {
  const sAppTouch* system = sAppTouch::get();
  const cTouchBuffer* touch = system ? system->getCurrent() : nullptr;
  const bool buttonHolds = mpOwner && mpOwner->mIsTouchButton;
  if (touch && touch->mOn) {
    const KxVector2 at(f32(s32(touch->mCurrent.x)), f32(s32(touch->mCurrent.y)));
    if (buttonHolds) {
      // The position still follows a touch held by a button, so when the button lets go the next
      // drag is measured from here and does not jump.
      mTouchPos = at;
      mDelta = KxVector2(0.0f, 0.0f);
    } else if (touch->mTrigger == 1) {
      mTouchPos = at;
      mDelta = KxVector2(0.0f, 0.0f);
      mTouchFlags |= FLAG_TRIGGER | FLAG_ON;
    } else {
      // Screen Y grows downwards and is turned round: from (100, 80) to (103, 76) gives a drag of
      // (3, 4).
      mDelta = KxVector2(at.x - mTouchPos.x, mTouchPos.y - at.y);
      mTouchPos = at;
      // The trigger lasts for one tracked frame of a touch.
      mTouchFlags = (mTouchFlags & ~FLAG_TRIGGER) | FLAG_ON;
    }
  } else {
    mTouchFlags &= ~(FLAG_TRIGGER | FLAG_ON | FLAG_MOVED);
    mDelta = KxVector2(0.0f, 0.0f);
  }
  setFlag(FLAG_SECOND_TOUCH, system && system->getTouchCount() >= 2 && !buttonHolds);
  // Compares squares, so no root is needed: (3, 4) gives 25 > 4 and counts, exactly (2, 0) gives 4
  // and does not. The mark stays until the touch ends, while a slow drag of 1 pixel a frame does
  // not set it.
  if (isOn() && !isMoved() && mDelta.x * mDelta.x + mDelta.y * mDelta.y > MOVE_LIMIT * MOVE_LIMIT)
    mTouchFlags |= FLAG_MOVED;
}

// ------------------------------------------------------------------ save

void uSubPanelKokoroTouchGUI::saveState(cSaveBlock& out) const {
  getRoutineNo(out, 0);
  out.putS32(4, mTouchMode);
  out.putU32(8, mTouchFlags);
}

bool uSubPanelKokoroTouchGUI::checkState(const cSaveBlockView& in) {
  const s32 mode = in.getS32(4);
  return in.room() >= SAVE_SIZE && mode >= 0 && mode < TOUCH_MODE_NUM;
}

void uSubPanelKokoroTouchGUI::loadState(const cSaveBlockView& in) {
  setRoutineNo(in, 0);
  // An unknown mode is refused and leaves the current one. Position and drag are not in the block.
  setTouchMode(in.getS32(4));
  mTouchFlags = in.getU32(8);
}
