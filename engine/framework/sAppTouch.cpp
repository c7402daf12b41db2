/*
 * Copies the gesture system's touch and pinch state once per update. The old current buffer moves
 * to the previous one before snapshot() overwrites it, and the scale is limited before it is
 * published. getPinchDistance() bypasses these copies and asks sGesture directly.
 */
#include "engine/framework/sAppTouch.h"

#include <cmath>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/sAppGesture.h"
#include "engine/framework/sGesture.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sAppTouch, cSystem, 0);

std::atomic<sAppTouch*> sAppTouch::spInstance{nullptr};

sAppTouch::sAppTouch() {
  spInstance.store(this, std::memory_order_release);
  mpCurrent = new cTouchBuffer;
  mpPrevious = new cTouchBuffer;
  if (!mpCurrent || !mpPrevious) debugReport(&gKxDebugChannel, "sAppTouch: cannot create the touch buffers.\n");
  reset();
  // Set last, because update() does nothing until the buffers exist and the values have been
  // reset.
  mConstructed = true;
}

sAppTouch::~sAppTouch() {
  kxReleaseInstance(spInstance, this);
  delete mpCurrent;
  delete mpPrevious;
}

void sAppTouch::registerProperties(KxPropertyList* list) {
  constexpr u16 hidden = KX_PROP_NO_TABLE;
  list->addField<KX_PROP_U32>("タッチ数", this, &mTouchCount, hidden);
  list->addField<KX_PROP_BOOL>("ピンチ判定フラグ", this, &mPinch, hidden);
  list->addField<KX_PROP_F32>("ピンチスケール", this, &mPinchScale, hidden);
  list->addField<KX_PROP_F32>("ピンチの変化量", this, &mPinchChange, hidden);
  // The live buffer's entries, owned by the game's gesture system.
  if (sAppGesture* gesture = sAppGesture::get())
    if (cTouchBuffer* live = gesture->getTouchBuffer()) live->registerProperties(list);
  cSystem::registerProperties(list);
}

void sAppTouch::reset() {
  mTouchCount = 0;
  mPinch = false;
  mPinchScale = 1.0f;
}

void sAppTouch::update() {
  if (!mConstructed) return;
  sAppGesture* gesture = sAppGesture::get();
  if (!gesture) return;
  *mpPrevious = *mpCurrent;
  sAppGesture::Pinch pinch;
  // One call fetches buffer, count and pinch under a single Guard, so the three belong to the same
  // moment.
  gesture->snapshot(mpCurrent, &mTouchCount, &pinch);
  mPinch = pinch.pinching;
  // Also keeps a NaN scale inside the range.
  mPinchScale = pinch.scale >= 0.01f ? (pinch.scale <= 100.0f ? pinch.scale : 100.0f) : 0.01f;
  mPinchChange = pinch.velocity;
}

f32 sAppTouch::getPinchDistance() {
  sGesture* gesture = sGesture::get();
  if (!gesture) return 0.0f;
  const KxVector2 a = gesture->getTouchPos(0), b = gesture->getTouchPos(1);
  // Plain Euclidean distance: touches at (0, 0) and (3, 4) are 5 apart. It does not check whether
  // a pinch is going on.
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}
