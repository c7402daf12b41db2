/*
 * Turns the base class's gesture state into a touch buffer and a small pinch record. The pinch
 * callbacks write the record under the Guard and then pass the event on to sGesture; update() lets
 * the base refresh its masks first and then copies them into the buffer. getPinch() and snapshot()
 * copy the results out under the same Guard.
 */
#include "engine/framework/sAppGesture.h"

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sAppGesture, sGesture, 0);

std::atomic<sAppGesture*> sAppGesture::spInstance{nullptr};

sAppGesture::sAppGesture() {
  mpTouchBuffer = new cTouchBuffer;
  if (!mpTouchBuffer) debugReport(&gKxDebugChannel, "sAppGesture: cannot create the touch buffer.\n");
  spInstance.store(this, std::memory_order_release);
  registerHandles();
}

sAppGesture::~sAppGesture() {
  // The handles go first and the buffer last, after the instance pointer has been released.
  destroyHandles();
  kxReleaseInstance(spInstance, this);
  delete mpTouchBuffer;
  mpTouchBuffer = nullptr;
}

void sAppGesture::registerHandles() {
  Guard guard(this);
  addHandle(new cTouchHandle);
  addHandle(new cPinchHandle);
  clearPinch();
  mPinchVelocity = 0.0f;
  mHandlesRegistered = 1;
}

// Leaves mPinchVelocity as it is, so the last velocity can still be read after a pinch has ended;
// registerHandles() zeroes it separately.
void sAppGesture::clearPinch() {
  mPinching = 0;
  mPinchScale = 1.0f;
  mPinchPosition0[0] = mPinchPosition0[1] = 0;
  mPinchPosition1[0] = mPinchPosition1[1] = 0;
}

void sAppGesture::storePinch(const NativeGesture::Info* info, bool changed) {
  const u32 n = info->num;
  mPinchPosition0[0] = n >= 1 ? info->touches[0].position.x : 0;
  mPinchPosition0[1] = n >= 1 ? info->touches[0].position.y : 0;
  mPinchPosition1[0] = n >= 2 ? info->touches[1].position.x : 0;
  mPinchPosition1[1] = n >= 2 ? info->touches[1].position.y : 0;
  mPinching = 1;
  mPinchScale = info->scale;
  // A change reported with fewer than two fingers has no velocity: n = 1 gives 0 when changed, but
  // scale_factor when the pinch has just begun. The missing finger's position is stored as 0, 0.
  mPinchVelocity = changed && n < 2 ? 0.0f : info->scale_factor;
}

void sAppGesture::onPinchBegan(const NativeGesture::Info* info) {
  Guard guard(this);
  storePinch(info, false);
  sGesture::onPinchBegan(info);
}

void sAppGesture::onPinchChanged(const NativeGesture::Info* info) {
  Guard guard(this);
  storePinch(info, true);
  sGesture::onPinchChanged(info);
}

void sAppGesture::onPinchEnded(const NativeGesture::Info* info) {
  Guard guard(this);
  clearPinch();
  sGesture::onPinchEnded(info);
}

void sAppGesture::onPinchCancelled(const NativeGesture::Info* info) {
  Guard guard(this);
  clearPinch();
  sGesture::onPinchCancelled(info);
}

void sAppGesture::update() {
  sGesture::update();
  Guard guard(this);
  cTouchBuffer& b = *mpTouchBuffer;
  b.mOn = s32(mOn);
  b.mOld = s32(mOld);
  b.mTrigger = s32(mTrg);
  b.mRelease = s32(mRel);
  b.mChange = s32(mChg);
  // Trg exactly 1: a finger came down and no other gesture started with it.
  if (mTrg == GESTURE_TOUCH) {
    b.mPress = mTouchPos[0];
    b.mCurrent = mTouchPos[0];
  } else if (mOn != 0 || mRel >= 1) {
    b.mCurrent = mTouchPos[0];
  }
  b.update();
}

sAppGesture::Pinch sAppGesture::getPinch() {
  Guard guard(this);
  Pinch p;
  p.pinching = mPinching != 0;
  p.scale = mPinchScale;
  p.velocity = mPinchVelocity;
  p.position[0][0] = mPinchPosition0[0];
  p.position[0][1] = mPinchPosition0[1];
  p.position[1][0] = mPinchPosition1[0];
  p.position[1][1] = mPinchPosition1[1];
  return p;
}

void sAppGesture::snapshot(cTouchBuffer* buffer, u32* touchNum, Pinch* pinch) {
  Guard guard(this);
  if (buffer) *buffer = *mpTouchBuffer;
  if (touchNum) *touchNum = mTouchNum;
  // getPinch() takes the Guard again while this method holds it, so the Guard has to allow nesting
  // on one thread.
  if (pinch) *pinch = getPinch();
}
