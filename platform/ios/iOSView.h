#pragma once
// The application's one view, headless: it receives touches and recognised
// gestures on the platform's main thread and turns them into the small state
// the engine's input systems read each frame: a single touch with a tap state
// and a pinch step (gesture set 1), a virtual pad (set 2), or touch lists and
// recogniser callbacks for the engine's gesture handles (set 3).
//
// There is no touch screen here: an event source calls the touch and gesture
// entry points on the main thread as the platform would (tests now, the
// windowed shell later). Work that other threads hand to the main thread
// (handle registration, a new gesture set) is run before every event.
#include <atomic>
#include <mutex>

#include "engine/core/KxTypes.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSGestureRecognizer.h"
#include "platform/ios/iOSPadMode.h"

class iOSGestureHandle;

// One platform touch of an event.
struct iOSTouch {
  u64 hash;  // identifies the touch while the finger is down; not 0
  f64 x, y;  // location in the view, points
  s32 phase;  // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled
};

class iOSView {
 public:
  // The main screen's bounds in points (made portrait-shaped) and the content
  // scale. The first view alive is the main view that the bridge reaches.
  explicit iOSView(f64 screenWidth = 320.0, f64 screenHeight = 480.0, f32 contentScale = 1.0f);
  ~iOSView();
  iOSView(const iOSView&) = delete;
  iOSView& operator=(const iOSView&) = delete;

  static iOSView* getMainView() { return spMainView.load(std::memory_order_acquire); }

  // Pixels, portrait-shaped.
  void getViewSize(s32* width, s32* height) const;
  f32 getContentScale() const { return mContentScale.load(std::memory_order_acquire); }
  void setContentScale(f32 scale);

  // 1 default, 2 pad, 3 user gestures; any other value disables every
  // recogniser and delivers no touches. Any thread: the recognisers follow
  // on the main thread. The same set again changes nothing.
  s32 getGestureSet() const { return mGestureSet.load(std::memory_order_acquire); }
  void setGestureSet(s32 set);

  // ---- event source, main thread ----
  // Every touch of the event for this view, each with its own phase.
  void touchesBegan(const iOSTouch* touches, u32 count);
  void touchesMoved(const iOSTouch* touches, u32 count);
  void touchesEnded(const iOSTouch* touches, u32 count);
  void touchesCancelled(const iOSTouch* touches, u32 count);
  // One physical gesture (or one phase of a continuous one) for the recognisers.
  void recognizeGesture(const iOSGestureRecognizer::Gesture& gesture);
  void tap(u32 taps, u32 touches, f64 x, f64 y);
  void longPress(u32 tapsBefore, s32 state, f64 x, f64 y);
  void swipe(u32 direction, u32 touches, f64 x, f64 y);  // device frame
  void pinch(s32 state, f32 scale, f32 velocity, const iOSTouch* touches, u32 count);
  void rotation(s32 state, f32 angle, f32 velocity, const iOSTouch* touches, u32 count);
  // Runs what other threads handed to the main thread.
  void runMainThreadWork();

  // ---- state the engine reads, any thread ----
  void getTouchPosition(s32* x, s32* y) const;
  s32 getTapState() const { return mTapState.load(std::memory_order_acquire); }
  f32 getPinchGestureScaleDiff() const { return mPinchScaleDiff.load(std::memory_order_acquire); }
  // True with a copy of the pad state while the gesture set is 2.
  bool getVirtualPad(iOSVirtualPad* out) const;
  void setVirtualPadAttribute(const iOSVPadAttrib& layout);
  iOSVPadAttrib getVirtualPadAttribute() const;

  // A location in portrait pixels turned into game-orientation pixels by the
  // device orientation.
  void convertViewPosition(f64 x, f64 y, f64* outX, f64* outY) const;
  // A touch's location in points, scaled and converted.
  void convertTouch(const iOSTouch& touch, f64* outX, f64* outY) const;

  // ---- gesture handles, main thread ----
  void registerGesture(iOSGestureHandle* handle);
  void unregisterGesture(iOSGestureHandle* handle);
  // Re-aims every registered swipe recogniser for the orientation (1-4).
  void changeSwipeGestureDirection(s32 orientation);
  u32 getUserTouchCount() const { return mUserTouchCount; }
  u32 getUserGestureCount() const { return mUserGestureCount; }

  // Any thread: the main view registers or unregisters the handle on its
  // main thread. Without a main view there is nothing to register with.
  static void postRegister(iOSGestureHandle* handle);
  static void postUnregister(iOSGestureHandle* handle);
  // Held while an event is dispatched; ending a handle takes it so that no
  // callback is running into the handle's engine object afterwards.
  static std::recursive_mutex& dispatchLock();

  static constexpr u32 MAX_HANDLES = 32;
  static constexpr u32 MAX_RECOGNIZERS = 64;

 private:
  enum Phase { PHASE_BEGAN, PHASE_MOVED, PHASE_ENDED, PHASE_CANCELLED };

  void dispatchTouches(Phase phase, const iOSTouch* touches, u32 count);
  void defaultTouches(Phase phase, const iOSTouch* touches, u32 count);
  void applyGestureSet(s32 set);
  void enableDefaultGesture(bool on);
  void enablePadGesture(bool on);
  void enableUserGesture(bool on);
  bool addGestureRecognizer(iOSGestureRecognizer* recognizer);
  void removeGestureRecognizer(iOSGestureRecognizer* recognizer);
  void createGestureRecognizer();
  void storeTouchPosition(f64 x, f64 y);
  void storeRecognizerPosition(const iOSGestureRecognizer* recognizer);

  static void handleLongSingleTapFrom(void* view, iOSGestureRecognizer* recognizer);
  static void handleLongDoubleTapFrom(void* view, iOSGestureRecognizer* recognizer);
  static void handleDoubleTapFrom(void* view, iOSGestureRecognizer* recognizer);
  static void handleTripleTapFrom(void* view, iOSGestureRecognizer* recognizer);
  static void handlePinchFrom(void* view, iOSGestureRecognizer* recognizer);
  static void handlePadTripleTapFrom(void* view, iOSGestureRecognizer* recognizer);
  // An entry of the touch event ring: a location in portrait pixels, not
  // turned to the game orientation.
  void pushTouchEvent(f64 x, f64 y, s32 event, s32 taps);
  void handleLongPress(iOSGestureRecognizer* recognizer, s32 heldState);

  // Portrait-shaped size in pixels.
  std::atomic<s32> mWidth{0};
  std::atomic<s32> mHeight{0};
  f64 mScreenWidth, mScreenHeight;  // points
  std::atomic<f32> mContentScale{1.0f};

  std::atomic<u64> mTouchPosition{0};  // x in the low 32 bits, y in the high
  std::atomic<s32> mTapState{4};
  std::atomic<f32> mPinchScaleDiff{0.0f};
  f32 mPinchScale = 1.0f;
  f32 mPinchTouchDistance = 0.0f;

  // Virtual pad: the layout, the state and the touch owning each control.
  iOSPadMode mPadMode;

  // Recognisers of gesture set 1, in the order they are added.
  iOSGestureRecognizer mLongSingleTap;
  iOSGestureRecognizer mLongDoubleTap;
  iOSGestureRecognizer mDoubleTap;
  iOSGestureRecognizer mTripleTap;
  iOSGestureRecognizer mPinch;
  // Gesture set 2's only recogniser: the corner triple tap.
  iOSGestureRecognizer mPadTripleTap;
  iOSGestureRecognizer* mRecognizer[MAX_RECOGNIZERS] = {};
  u32 mRecognizerCount = 0;

  // Registered handles: plain touch handles, and handles with a recogniser.
  iOSGestureHandle* mUserTouch[MAX_HANDLES] = {};
  u32 mUserTouchCount = 0;
  iOSGestureHandle* mUserGesture[MAX_HANDLES] = {};
  u32 mUserGestureCount = 0;

  std::atomic<s32> mGestureSet{0};
  s32 mAppliedGestureSet = 0;  // main thread: the set the recognisers follow

  static std::atomic<iOSView*> spMainView;
};
