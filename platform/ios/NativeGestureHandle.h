#pragma once
// The engine side of a platform gesture: an object with four callbacks that
// the platform calls on its main thread, paired with a platform handle that
// owns the recogniser and registers itself with the view.
#include <atomic>

#include "engine/core/KxTypes.h"

class iOSGestureHandle;

namespace native {

enum GestureKind : s32 {
  GESTURE_TOUCH = 0,  // raw touches, no recogniser
  GESTURE_TAP = 1,
  GESTURE_SWIPE = 2,
  GESTURE_PINCH = 3,
  GESTURE_ROTATION = 4,
};

// Swipe directions, combinable.
enum : u32 {
  SWIPE_RIGHT = 1,
  SWIPE_LEFT = 2,
  SWIPE_UP = 4,
  SWIPE_DOWN = 8,
};

// Touch phases.
enum : u32 {
  TOUCH_PHASE_BEGAN = 0,
  TOUCH_PHASE_MOVED = 1,
  TOUCH_PHASE_STATIONARY = 2,
  TOUCH_PHASE_ENDED = 3,
  TOUCH_PHASE_CANCELLED = 4,
};

constexpr u32 GESTURE_MAX_TOUCHES = 10;

struct GestureTouch {
  u32 touch_id;     // low 32 bits of the platform touch's hash
  u32 touch_phase;  // TOUCH_PHASE_...
  s32 x, y;         // game-orientation pixels
};

// Filled by the platform before every callback.
struct GestureInfo {
  u32 num;  // touches listed, at most 10
  GestureTouch touches[GESTURE_MAX_TOUCHES];
  f32 value;      // pinch scale or rotation angle
  f32 velocity;   // of the pinch or rotation
  u32 swipe_dir;  // swipe: the recognised directions in the game's frame
};

class GestureHandle;

namespace gesture {
// Makes the platform handle and its recogniser (none for raw touches); the
// recogniser of `dependOn`, when given, must fail before this one succeeds.
// The view registers it on its main thread. False when it cannot be made.
bool createHandle(GestureHandle* gesture, GestureHandle* dependOn);
// Swipe handles: stores the wanted directions and gives them to the
// recogniser when they differ.
void setSwipeDirection(GestureHandle* gesture, u32 direction);
}  // namespace gesture

class GestureHandle {
 public:
  // Kind, the touches the recogniser requires, and the taps (tap) or the
  // wanted directions (swipe). The platform side is made by
  // gesture::createHandle once the object is fully constructed, so that no
  // callback can reach a half-built object.
  explicit GestureHandle(s32 kind, u32 touches = 1, u32 tapsOrDirection = 0);
  // Ends the platform side: no callback arrives once this has begun.
  virtual ~GestureHandle();                        // slots 0, 1
  virtual void began(const GestureInfo*) {}        // slot 2
  virtual void changed(const GestureInfo*) {}      // slot 3
  virtual void ended(const GestureInfo*) {}        // slot 4: also a recognised tap or swipe
  virtual void cancelled(const GestureInfo*) {}    // slot 5

  // Ends the platform side at once; owners call it before deleting so that
  // no callback can meet the object while it is being destroyed.
  void terminate();

  GestureHandle(const GestureHandle&) = delete;
  GestureHandle& operator=(const GestureHandle&) = delete;

  // Native memory; null on failure.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p) noexcept;

  s32 getKind() const { return mKind; }
  u32 getTouches() const { return mTouches; }
  u32 getTaps() const { return mTapsOrDirection.load(std::memory_order_acquire); }
  u32 getDirection() const { return mTapsOrDirection.load(std::memory_order_acquire); }
  // Callbacks arrive only while set; the recogniser itself is left alone.
  bool isEnabled() const { return mEnabled.load(std::memory_order_acquire); }
  void setEnabled(bool on) { mEnabled.store(on, std::memory_order_release); }
  iOSGestureHandle* getPlatformHandle() const { return mpHandle; }

  // List links kept by the owner of the handles.
  GestureHandle* mpPrev = nullptr;
  GestureHandle* mpNext = nullptr;

 private:
  friend bool gesture::createHandle(GestureHandle*, GestureHandle*);
  friend void gesture::setSwipeDirection(GestureHandle*, u32);

  u32 mTouches;
  std::atomic<u32> mTapsOrDirection;
  iOSGestureHandle* mpHandle = nullptr;
  std::atomic<bool> mEnabled{true};
  s32 mKind;
};

}  // namespace native
