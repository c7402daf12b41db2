/*
 * Turns the platform's touch state into a pointer position, a wheel step and button masks on each
 * update. The edge masks compare the new buttons with those of the previous update, so they
 * describe one frame only if update runs once a frame. Auto-repeat takes its time from the main
 * system, or 0 while there is none.
 */
#include "engine/framework/sMouse.h"

#include "engine/core/KxPropertyList.h"
#include "engine/framework/InputRepeat.h"
#include "engine/framework/sMain.h"
#include "platform/ios/NativeBridge.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sMouse, cSystem, 0);

std::atomic<sMouse*> sMouse::spInstance{nullptr};

namespace {
s32 truncateToS32(f32 v) {
  // NaN is the one value unequal to itself. The limits are tested before the cast because
  // converting an out-of-range float to an integer is undefined.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0f) return 0x7fffffff;
  if (v <= -2147483648.0f) return s32(0x80000000u);
  return s32(v);
}
}  // namespace

sMouse::sMouse() { spInstance.store(this, std::memory_order_release); }

sMouse::~sMouse() {
  kxReleaseInstance(spInstance, this);
}

void sMouse::registerProperties(KxPropertyList* list) {
  cSystem::registerProperties(list);
  list->addField<KX_PROP_U32>("mRepeatStartTime", this, &mRepeatStartTime, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("mRepeatTime", this, &mRepeatTime, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_BOOL>("mActive", this, &mActive, KX_PROP_NO_SAVE);
}

void sMouse::update() {
  mOld = mButtons;
  mWheel = 0;
  mButtons = 0;
  if (mActive) {
    native::getTouchPosition(&mX, &mY);
    // Downs counted while inactive are not this frame's.
    const u32 downs = native::getTapDownCount();
    const bool downSinceLastRead = mTapDownsRead && downs != mTapDowns;
    mTapDowns = downs;
    mTapDownsRead = true;
    switch (native::getTapState()) {
      case 0: mButtons = BUTTON_LEFT; break;     // a finger is down
      case 1: mButtons = BUTTON_RIGHT; break;    // a long press
      case 2: mButtons = BUTTON_MIDDLE; break;   // a long press after a tap
      case 3: mWheel = truncateToS32(native::getPinchScaleDiff() * mWheelScale); break;
      case 4:
        if (downSinceLastRead) mButtons = BUTTON_LEFT;  // down and up since the last frame
        break;
      default: break;
    }
  } else {
    mTapDownsRead = false;
  }
  // Going from 0x1 to 0x2 gives trigger 0x2, release 0x1 and change 0x3. Clearing mActive leaves
  // mButtons at 0, so a held button still gets its release.
  mTrigger = mButtons & ~mOld;
  mRelease = mOld & ~mButtons;
  mChange = mButtons ^ mOld;
  mRepeat = 0;
  const sMain* main = sMain::get();
  const u64 now = main ? main->getTimer() : 0;
  for (u32 b = 0; b < REPEAT_BUTTONS; ++b)
    if (inputRepeatStep((mButtons >> b) & 1, &mRepeatStamp[b], now, mRepeatStartTime, mRepeatTime))
      mRepeat |= 1u << b;
}
