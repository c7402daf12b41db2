#pragma once
// The platform side of an engine gesture object: owns the recogniser of the
// object's type (none for raw touches), fills the touch list of every touch
// event, turns swipe directions between the device's frame and the game's,
// and calls the engine object's callbacks on the main thread.
//
// Shared by the engine object, the view's registration and the main-thread
// queue, so it is reference counted; ending it clears the engine object
// under the view's dispatch lock, after which no callback reaches it.
#include <atomic>

#include "platform/ios/NativeGesture.h"
#include "platform/ios/iOSGestureRecognizer.h"

class iOSView;
struct iOSTouch;

class iOSGestureHandle {
 public:
  // Makes the handle and its recogniser and asks the main view to register
  // it on the main thread. Null when memory runs out.
  static iOSGestureHandle* initWithGesture(NativeGesture* gesture, NativeGesture* dependOn);

  void retain() { mRefs.fetch_add(1, std::memory_order_relaxed); }
  void release();
  // Any thread: no callback reaches the engine object after this returns;
  // the view unregisters the handle on its main thread.
  void terminate();
  // Any thread: the main view registers or unregisters the handle on its
  // main thread, without waiting.
  void registerHandle();
  void unregisterHandle();

  NativeGesture* getObject() const { return mpObject.load(std::memory_order_acquire); }
  iOSGestureRecognizer* getRecognizer() const { return mpRecognizer; }
  s32 getType() const { return mType; }
  const NativeGesture::Info& getInfo() const { return mInfo; }

  // Main thread, from the view in gesture set 3.
  void touchesBegan(const iOSTouch* touches, u32 count, const iOSView& view);
  void touchesMoved(const iOSTouch* touches, u32 count, const iOSView& view);
  void touchesEnded(const iOSTouch* touches, u32 count, const iOSView& view);
  void touchesCancelled(const iOSTouch* touches, u32 count, const iOSView& view);

  // Fills an info from a touch set: at most ten touches in the set's order,
  // each at its converted position truncated to integers; a phase outside
  // 0-4 leaves the slot's previous phase.
  static void create(NativeGesture::Info* info, const iOSTouch* touches, u32 count, const iOSView& view);

  // Swipe handles: aims the recogniser at the wanted directions as seen in
  // the device orientation (1-4; others count as 1). An empty result keeps
  // the recogniser's directions.
  void adjustSwipeGestureDeviceOrientation(s32 orientation);
  // Recognised directions (device frame) to the game's frame, and wanted
  // directions (game frame) to the device's, bit by bit.
  static u32 toGameDirection(u32 recognised, s32 orientation);
  static u32 toDeviceDirection(u32 wanted, s32 orientation);

 private:
  friend class iOSView;

  iOSGestureHandle(NativeGesture* gesture, s32 type);
  ~iOSGestureHandle();

  enum Call { CALL_BEGAN, CALL_MOVED, CALL_ENDED, CALL_CANCELLED };
  // The engine object when its callbacks are enabled, else null.
  NativeGesture* enabledObject() const;
  void touches(Call call, const iOSTouch* touches, u32 count, const iOSView& view);
  void call(NativeGesture* object, Call call);
  void continuous(iOSGestureRecognizer* recognizer, f32 value);

  static void handleTapGesture(void* self, iOSGestureRecognizer* recognizer);
  static void handleSwipeGesture(void* self, iOSGestureRecognizer* recognizer);
  static void handlePinchGesture(void* self, iOSGestureRecognizer* recognizer);
  static void handleRotateGesture(void* self, iOSGestureRecognizer* recognizer);

  std::atomic<NativeGesture*> mpObject;
  NativeGesture::Info mInfo{};
  NativeGesture::Touch mTouches[native::GESTURE_MAX_TOUCHES]{};
  iOSGestureRecognizer* mpRecognizer = nullptr;
  // Kept alive while this recogniser waits for its recogniser to fail.
  iOSGestureHandle* mpDependOn = nullptr;
  std::atomic<u32> mRefs{1};
  s32 mType;

  // Registration: the queue fields are guarded by the view's queue lock; the
  // view is written on the main thread only.
  iOSGestureHandle* mpNextPending = nullptr;
  bool mQueued = false;
  bool mWantRegistered = false;
  iOSView* mpView = nullptr;
};
