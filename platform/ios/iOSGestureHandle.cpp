#include "platform/ios/iOSGestureHandle.h"

#include <new>

#include "engine/core/KxDebugReport.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSView.h"

namespace {

// Per orientation 1-4, the image of right, left, up and down.
constexpr u32 kToGame[4][4] = {
    {1, 2, 4, 8},
    {2, 1, 8, 4},
    {4, 8, 2, 1},
    {8, 4, 1, 2},
};
constexpr u32 kToDevice[4][4] = {
    {1, 2, 4, 8},
    {2, 1, 8, 4},
    {8, 4, 1, 2},
    {4, 8, 2, 1},
};

u32 mapDirections(const u32 (&table)[4][4], u32 bits, s32 orientation) {
  const u32 row = orientation >= 1 && orientation <= 4 ? u32(orientation - 1) : 0;
  u32 out = 0;
  for (u32 b = 0; b < 4; ++b)
    if (bits & (1u << b)) out |= table[row][b];
  return out;
}

}  // namespace

iOSGestureHandle::iOSGestureHandle(NativeGesture* gesture, s32 type) : mpObject(gesture), mType(type) {
  mInfo.touches = mTouches;
}

iOSGestureHandle::~iOSGestureHandle() {
  delete mpRecognizer;
  if (mpDependOn) mpDependOn->release();
}

iOSGestureHandle* iOSGestureHandle::initWithGesture(NativeGesture* gesture, NativeGesture* dependOn) {
  if (!gesture) return nullptr;
  const s32 type = gesture->getType();
  auto* h = new (std::nothrow) iOSGestureHandle(gesture, type);
  if (!h) return nullptr;
  iOSGestureRecognizer* r = nullptr;
  switch (type) {
    case native::GESTURE_TOUCH: break;
    case native::GESTURE_TAP:
      r = new (std::nothrow) iOSGestureRecognizer(iOSGestureRecognizer::TAP, &handleTapGesture, h);
      if (r) {
        r->numberOfTapsRequired = gesture->mAttribute.taps;
        r->numberOfTouchesRequired = gesture->mAttribute.touches;
      }
      break;
    case native::GESTURE_SWIPE:
      r = new (std::nothrow) iOSGestureRecognizer(iOSGestureRecognizer::SWIPE, &handleSwipeGesture, h);
      if (r) {
        r->numberOfTouchesRequired = gesture->mAttribute.touches;
        r->setDirection(u32(gesture->getDirection()));
      }
      break;
    case native::GESTURE_PINCH:
      r = new (std::nothrow) iOSGestureRecognizer(iOSGestureRecognizer::PINCH, &handlePinchGesture, h);
      break;
    case native::GESTURE_ROTATION:
      r = new (std::nothrow) iOSGestureRecognizer(iOSGestureRecognizer::ROTATION, &handleRotateGesture, h);
      break;
    default: nativeReportError("Logical error."); break;
  }
  if (type >= native::GESTURE_TAP && type <= native::GESTURE_ROTATION && !r) {
    delete h;
    return nullptr;
  }
  if (r) {
    r->delaysTouchesEnded = false;
    r->cancelsTouchesInView = false;
    r->setEnabled(false);  // the view enables it while gesture set 3 is active
    h->mpRecognizer = r;
    iOSGestureHandle* other = dependOn ? dependOn->getHandle() : nullptr;
    if (other && other->mpRecognizer) {
      r->requireGestureRecognizerToFail(other->mpRecognizer);
      other->retain();
      h->mpDependOn = other;
    }
  }
  h->registerHandle();
  return h;
}

void iOSGestureHandle::release() {
  if (mRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void iOSGestureHandle::terminate() {
  {
    std::lock_guard<std::recursive_mutex> dispatch(iOSView::dispatchLock());
    mpObject.store(nullptr, std::memory_order_release);
  }
  unregisterHandle();
}

void iOSGestureHandle::registerHandle() { iOSView::postRegister(this); }
void iOSGestureHandle::unregisterHandle() { iOSView::postUnregister(this); }

NativeGesture* iOSGestureHandle::enabledObject() const {
  NativeGesture* o = getObject();
  return o && o->isEnabled() ? o : nullptr;
}

// ---- touches ----

void iOSGestureHandle::create(NativeGesture::Info* info, const iOSTouch* touches, u32 count, const iOSView& view) {
  info->num = 0;
  for (u32 i = 0; i < count && info->num < native::GESTURE_MAX_TOUCHES; ++i) {
    NativeGesture::Touch& t = info->touches[info->num];
    f64 x, y;
    view.convertTouch(touches[i], &x, &y);
    t.position.x = native::truncateToS32(x);
    t.position.y = native::truncateToS32(y);
    if (touches[i].phase >= native::TOUCH_PHASE_BEGAN && touches[i].phase <= native::TOUCH_PHASE_CANCELLED)
      t.touch_phase = touches[i].phase;
    t.touch_id = u32(touches[i].hash);
    ++info->num;
  }
}

void iOSGestureHandle::call(NativeGesture* o, Call c) {
  switch (c) {
    case CALL_BEGAN: o->began(&mInfo); break;
    case CALL_MOVED: o->moved(&mInfo); break;
    case CALL_ENDED: o->ended(&mInfo); break;
    case CALL_CANCELLED: o->cancelled(&mInfo); break;
  }
}

void iOSGestureHandle::touches(Call c, const iOSTouch* list, u32 count, const iOSView& view) {
  NativeGesture* o = enabledObject();
  if (!o) return;
  create(&mInfo, list, count, view);
  // Recogniser handles keep the touch list only; their callbacks come from
  // the recogniser.
  if (mType == native::GESTURE_TOUCH) call(o, c);
}

void iOSGestureHandle::touchesBegan(const iOSTouch* t, u32 n, const iOSView& v) { touches(CALL_BEGAN, t, n, v); }
void iOSGestureHandle::touchesMoved(const iOSTouch* t, u32 n, const iOSView& v) { touches(CALL_MOVED, t, n, v); }
void iOSGestureHandle::touchesEnded(const iOSTouch* t, u32 n, const iOSView& v) { touches(CALL_ENDED, t, n, v); }
void iOSGestureHandle::touchesCancelled(const iOSTouch* t, u32 n, const iOSView& v) {
  touches(CALL_CANCELLED, t, n, v);
}

// ---- recogniser actions ----

void iOSGestureHandle::handleTapGesture(void* self, iOSGestureRecognizer* r) {
  auto* h = static_cast<iOSGestureHandle*>(self);
  NativeGesture* o = h->enabledObject();
  if (o && r->getState() == iOSGestureRecognizer::RECOGNIZED) o->ended(&h->mInfo);
}

void iOSGestureHandle::handleSwipeGesture(void* self, iOSGestureRecognizer* r) {
  auto* h = static_cast<iOSGestureHandle*>(self);
  NativeGesture* o = h->enabledObject();
  if (!o || r->getState() != iOSGestureRecognizer::RECOGNIZED) return;
  h->mInfo.swipe_dir = s32(toGameDirection(r->getDirection(), native::getDeviceOrientation()));
  o->ended(&h->mInfo);
}

// The first value is the pinch's scale or the rotation's angle, the second
// the recogniser's velocity; both union members share these two slots.
void iOSGestureHandle::continuous(iOSGestureRecognizer* r, f32 value) {
  NativeGesture* o = enabledObject();
  if (!o) return;
  Call c;
  switch (r->getState()) {
    case iOSGestureRecognizer::BEGAN: c = CALL_BEGAN; break;
    case iOSGestureRecognizer::CHANGED: c = CALL_MOVED; break;
    case iOSGestureRecognizer::ENDED: c = CALL_ENDED; break;
    case iOSGestureRecognizer::CANCELLED: c = CALL_CANCELLED; break;
    default: return;
  }
  if (mType == native::GESTURE_PINCH) {
    mInfo.scale = value;
    mInfo.scale_factor = r->getVelocity();
  } else {
    mInfo.rotation = value;
    mInfo.velocity = r->getVelocity();
  }
  call(o, c);
}

void iOSGestureHandle::handlePinchGesture(void* self, iOSGestureRecognizer* r) {
  static_cast<iOSGestureHandle*>(self)->continuous(r, r->getScale());
}

void iOSGestureHandle::handleRotateGesture(void* self, iOSGestureRecognizer* r) {
  static_cast<iOSGestureHandle*>(self)->continuous(r, r->getRotation());
}

// ---- swipe directions ----

u32 iOSGestureHandle::toGameDirection(u32 recognised, s32 orientation) {
  return mapDirections(kToGame, recognised, orientation);
}

u32 iOSGestureHandle::toDeviceDirection(u32 wanted, s32 orientation) {
  return mapDirections(kToDevice, wanted, orientation);
}

void iOSGestureHandle::adjustSwipeGestureDeviceOrientation(s32 orientation) {
  if (mType != native::GESTURE_SWIPE || !mpRecognizer) return;
  NativeGesture* o = getObject();
  if (!o) return;
  const u32 mapped = toDeviceDirection(u32(o->getDirection()), orientation);
  if (mapped) mpRecognizer->setDirection(mapped);
}
