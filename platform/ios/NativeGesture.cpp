/*
 * Ties an engine gesture to its platform handle, from creation through direction changes to the
 * release of the reference.
 */
#include "platform/ios/NativeGesture.h"

#include "engine/core/KxMemoryRoot.h"
#include "platform/ios/iOSGestureHandle.h"

NativeGesture::NativeGesture(s32 type) : mType(type) {}

NativeGesture::~NativeGesture() { terminate(); }

void NativeGesture::terminate() {
  // Makes a second call harmless, as when the owner terminates first and the destructor follows.
  if (!mpHandle) return;
  mpHandle->terminate();
  mpHandle->release();
  mpHandle = nullptr;
}

void* NativeGesture::operator new(size_t size) noexcept { return KxMemoryRoot::nativeAllocate(size); }
void NativeGesture::operator delete(void* p) noexcept { KxMemoryRoot::nativeFree(p); }

namespace native::gesture {

bool createHandle(NativeGesture* gesture, NativeGesture* dependOn) {
  // A gesture that already has a handle keeps it and the call fails.
  if (!gesture || gesture->mpHandle) return false;
  gesture->mpHandle = iOSGestureHandle::initWithGesture(gesture, dependOn);
  return gesture->mpHandle != nullptr;
}

void setSwipeDirection(NativeGesture* gesture, s32 direction) {
  if (!gesture || gesture->mType != GESTURE_SWIPE) return;
  // The field is a plain union member, so every access shared between threads needs an atomic_ref,
  // as in getDirection.
  std::atomic_ref<s32> wanted(gesture->mAttribute.direction);
  if (wanted.load(std::memory_order_acquire) == direction) return;
  wanted.store(direction, std::memory_order_release);
  if (gesture->mpHandle)
    if (iOSGestureRecognizer* r = gesture->mpHandle->getRecognizer()) r->setDirection(u32(direction));
}

}  // namespace native::gesture
