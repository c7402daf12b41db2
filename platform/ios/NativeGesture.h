#pragma once
// The engine side of a platform gesture (gesture set 3): an object with four
// callbacks that the platform calls on its main thread, paired with a
// platform handle that owns the recogniser of the matching kind and
// registers itself with the view.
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
enum : s32 {
  TOUCH_PHASE_BEGAN = 0,
  TOUCH_PHASE_MOVED = 1,
  TOUCH_PHASE_STATIONARY = 2,
  TOUCH_PHASE_ENDED = 3,
  TOUCH_PHASE_CANCELLED = 4,
};

constexpr u32 GESTURE_MAX_TOUCHES = 10;

}  // namespace native

class NativeGesture {
 public:
  struct Point {
    s32 x, y;  // game-orientation pixels
  };
  struct Touch {
    u32 touch_id;     // low 32 bits of the platform touch's hash
    s32 touch_phase;  // native::TOUCH_PHASE_...
    Point position;
  };
  // Filled by the platform handle before every callback.
  struct Info {
    u32 num;         // touches listed, at most 10
    Touch* touches;  // the handle's records
    union {
      struct {
        f32 rotation, velocity;  // rotation gestures
      };
      struct {
        f32 scale, scale_factor;  // pinch gestures; scale_factor is the velocity
      };
      s32 swipe_dir;  // swipe gestures: the recognised directions in the game's frame
    };
  };
  // What the recogniser requires; filled by the owner before the handle is made.
  struct Attribute {
    u32 touches = 1;
    union {
      u32 taps = 0;   // tap objects
      s32 direction;  // swipe objects: the wanted directions in the game's frame
    };
  };

  explicit NativeGesture(s32 type);
  // Ends the platform side: no callback arrives once this has begun.
  virtual ~NativeGesture();                 // slots 0, 1
  virtual void began(const Info*) {}        // slot 2
  virtual void moved(const Info*) {}        // slot 3: a continuous gesture's change
  virtual void ended(const Info*) {}        // slot 4: also a recognised tap or swipe
  virtual void cancelled(const Info*) {}    // slot 5

  // Ends the platform side at once; owners call it before deleting so that
  // no callback can meet the object while its subclass is being destroyed.
  void terminate();

  NativeGesture(const NativeGesture&) = delete;
  NativeGesture& operator=(const NativeGesture&) = delete;

  // Native memory; null on failure.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p) noexcept;

  s32 getType() const { return mType; }
  // The wanted swipe directions; the platform's main thread reads them while
  // the engine may change them.
  s32 getDirection() const {
    return std::atomic_ref<s32>(const_cast<s32&>(mAttribute.direction)).load(std::memory_order_acquire);
  }
  // Callbacks arrive only while set; the recogniser itself is left alone.
  bool isEnabled() const { return mEnabled.load(std::memory_order_acquire); }
  void setEnabled(bool on) { mEnabled.store(on, std::memory_order_release); }
  iOSGestureHandle* getHandle() const { return mpHandle; }

  Attribute mAttribute;
  // Retained; made by native::gesture::createHandle.
  iOSGestureHandle* mpHandle = nullptr;
  std::atomic<bool> mEnabled{true};
  s32 mType;
  // List links kept by the owner of the objects.
  NativeGesture* mpPrev = nullptr;
  NativeGesture* mpNext = nullptr;
};

namespace native::gesture {
// Makes the platform handle and its recogniser (none for raw touches); the
// recogniser of `dependOn`, when given, must fail before this one succeeds.
// The view registers it on its main thread. False when it cannot be made.
bool createHandle(NativeGesture* gesture, NativeGesture* dependOn);
// Swipe objects: stores the wanted directions and gives them to the
// recogniser unmapped when they differ; the orientation mapping follows at
// registration and at every orientation change.
void setSwipeDirection(NativeGesture* gesture, s32 direction);
}  // namespace native::gesture
