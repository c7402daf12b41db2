#pragma once
// The gesture system: registers gesture handles with the platform, receives
// their callbacks on the platform's main thread, keeps the fingers on the
// screen with their positions and ids, records gestures as pending bits, and
// once per frame on the game thread turns the pending bits into the frame's
// masks (On, Old, Trg, Rel, Chg). Callbacks and the update hold the system's
// mutex whatever its lock flags say.
//
// A touch shorter than a frame (a quick click) would set and clear the
// pending touch bit before any update saw it. So a touch event that would
// turn the bit back before an update has seen its change waits in a small
// queue, with every touch event after it, and the updates take the queue in
// order, one change of the bit a frame: such a touch is one frame down and
// one frame up, as a longer one.
#include <atomic>

#include "engine/core/KxMath.h"
#include "engine/framework/cSystem.h"
#include "platform/ios/NativeGesture.h"

class sGesture : public cSystem {
  KX_DECLARE_DTI(sGesture)
 public:
  static constexpr u32 MAX_FINGERS = 16;

  // Gesture bits of every mask.
  enum : u32 {
    GESTURE_TOUCH = 0x01,  // at least one finger is touching
    GESTURE_TAP = 0x02,
    GESTURE_DOUBLE_TAP = 0x04,
    GESTURE_TRIPLE_TAP = 0x08,
    GESTURE_SWIPE = 0x10,
    GESTURE_ROTATION = 0x20,
    GESTURE_PINCH = 0x40,
    // Kept pending across frames; the others are one-frame events.
    GESTURE_KEPT = GESTURE_TOUCH | GESTURE_ROTATION | GESTURE_PINCH,
  };

  // The handles: each forwards its callbacks to the system's instance.
  class cTouchHandle : public NativeGesture {
   public:
    cTouchHandle() : NativeGesture(native::GESTURE_TOUCH) {}
    void began(const NativeGesture::Info* info) override;
    void moved(const NativeGesture::Info* info) override;
    void ended(const NativeGesture::Info* info) override;
    void cancelled(const NativeGesture::Info* info) override;
  };
  class cTapHandle : public NativeGesture {
   public:
    cTapHandle() : NativeGesture(native::GESTURE_TAP) { mAttribute.taps = 1; }
    void ended(const NativeGesture::Info* info) override;
  };
  class cDoubleTapHandle : public NativeGesture {
   public:
    cDoubleTapHandle() : NativeGesture(native::GESTURE_TAP) { mAttribute.taps = 2; }
    void ended(const NativeGesture::Info* info) override;
  };
  class cTripleTapHandle : public NativeGesture {
   public:
    cTripleTapHandle() : NativeGesture(native::GESTURE_TAP) { mAttribute.taps = 3; }
    void ended(const NativeGesture::Info* info) override;
  };
  class cSwipeHandle : public NativeGesture {
   public:
    explicit cSwipeHandle(u32 direction) : NativeGesture(native::GESTURE_SWIPE) { mAttribute.direction = s32(direction); }
    void ended(const NativeGesture::Info* info) override;
  };
  class cRotationHandle : public NativeGesture {
   public:
    cRotationHandle() : NativeGesture(native::GESTURE_ROTATION) {}
    void began(const NativeGesture::Info* info) override;
    void moved(const NativeGesture::Info* info) override;
    void ended(const NativeGesture::Info* info) override;
    void cancelled(const NativeGesture::Info* info) override;
  };
  class cPinchHandle : public NativeGesture {
   public:
    cPinchHandle() : NativeGesture(native::GESTURE_PINCH) {}
    void began(const NativeGesture::Info* info) override;
    void moved(const NativeGesture::Info* info) override;
    void ended(const NativeGesture::Info* info) override;
    void cancelled(const NativeGesture::Info* info) override;
  };

  sGesture();
  ~sGesture() override;

  static sGesture* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void update() override;  // slot 7

  virtual void registerHandles();                                   // slot 10
  virtual void onTouchBegan(const NativeGesture::Info* info);       // slot 11
  virtual void onTouchMoved(const NativeGesture::Info* info);       // slot 12
  virtual void onTouchEnded(const NativeGesture::Info* info);       // slot 13
  virtual void onTouchCancelled(const NativeGesture::Info* info);   // slot 14
  virtual void onTap(const NativeGesture::Info* info);              // slot 15
  virtual void onDoubleTap(const NativeGesture::Info* info);        // slot 16
  virtual void onTripleTap(const NativeGesture::Info* info);        // slot 17
  virtual void onSwipe(const NativeGesture::Info* info);            // slot 18
  virtual void onRotationBegan(const NativeGesture::Info* info);    // slot 19
  virtual void onRotationChanged(const NativeGesture::Info* info);  // slot 20
  virtual void onRotationEnded(const NativeGesture::Info* info);    // slot 21
  virtual void onRotationCancelled(const NativeGesture::Info* info);  // slot 22
  virtual void onPinchBegan(const NativeGesture::Info* info);       // slot 23
  virtual void onPinchChanged(const NativeGesture::Info* info);     // slot 24
  virtual void onPinchEnded(const NativeGesture::Info* info);       // slot 25
  virtual void onPinchCancelled(const NativeGesture::Info* info);   // slot 26

  u32 getGestureSet() const { return mGestureSet; }
  // Stores the set and asks the platform to switch to it.
  void setGestureSet(u32 set);

  // The frame's state. Each read takes the mutex, since the platform's
  // callbacks change the finger list at any moment.
  u32 getOn();
  u32 getOld();
  u32 getTrg();
  u32 getRel();
  u32 getChg();
  u32 getTouchNum();
  KxVector2 getTouchPos(u32 index);
  u32 getTouchId(u32 index);
  u32 getReleaseNum();
  u32 getMultiTouchReleaseNum();
  KxVector2 getReleasePos(u32 index);
  u32 getSwipeDirection();
  bool isHandlesRegistered() const { return mHandlesRegistered != 0; }
  u32 getHandleCount() const;

  // Holds the system's mutex for a scope, whatever the lock flags say.
  class Guard {
   public:
    explicit Guard(sGesture* s) : mp(s) { nativeMutexLock(&mp->mMutex); }
    ~Guard() { nativeMutexUnlock(&mp->mMutex); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    sGesture* mp;
  };

 protected:
  // Takes the handle into the list and makes its platform side.
  NativeGesture* addHandle(NativeGesture* handle, NativeGesture* dependOn = nullptr);
  // Ends and deletes every handle; subclasses call it first in their
  // destructors so that no callback reaches a half-destroyed system.
  void destroyHandles();
  u32 findFinger(u32 id) const;  // index, or Touch Num when absent

  // The raw touch events, applied at once or held back (see the top).
  enum TouchKind : u8 { TOUCH_BEGAN, TOUCH_MOVED, TOUCH_ENDED, TOUCH_CANCELLED };
  static constexpr u32 TOUCH_QUEUE_SIZE = 16;
  struct QueuedTouch {
    TouchKind kind;
    u32 num;
    NativeGesture::Touch touches[native::GESTURE_MAX_TOUCHES];
  };
  void takeTouch(TouchKind kind, const NativeGesture::Info* info);
  void applyTouch(TouchKind kind, const NativeGesture::Info* info);
  static NativeGesture::Info infoOf(QueuedTouch& q);
  bool flipsTouchBit(TouchKind kind, const NativeGesture::Info* info) const;
  void drainTouches();

  NativeGesture* mpHandles = nullptr;
  u8 mHandlesRegistered = 0;
  u32 mOn = 0;
  u32 mOld = 0;
  u32 mTrg = 0;
  u32 mRel = 0;
  u32 mChg = 0;
  u32 mPending = 0;
  u32 mTouchNum = 0;
  KxVector2 mTouchPos[MAX_FINGERS];
  u32 mTouchId[MAX_FINGERS];
  u32 mReleaseNum = 0;
  u32 mMultiTouchReleaseNum = 0;
  KxVector2 mReleasePos[MAX_FINGERS];
  u32 mSwipeDirection = 0;
  u32 mGestureSet = 1;

  QueuedTouch mTouchQueue[TOUCH_QUEUE_SIZE];
  u32 mTouchQueueHead = 0;
  u32 mTouchQueueCount = 0;
  bool mTouchBitChanged = false;  // since the last update

 private:
  static std::atomic<sGesture*> spInstance;
};
