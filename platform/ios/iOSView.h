#pragma once
// The application's one view: it owns the OpenGL ES context and the back
// buffer's storage (its GL half) and receives every touch on the platform's
// main thread, turning touches and recognised gestures into the small state
// the engine's input systems read each frame: a single touch with a tap state
// and a pinch step (gesture set 1), a virtual pad (set 2), or touch lists and
// recogniser callbacks for the engine's gesture handles (set 3). It also
// keeps the keys held in the window and the ring of double and triple taps.
//
// The window it is shown in is its event source: it calls the touch entry
// points on the main thread with each event's time, as the platform would,
// and moves the time on once per display tick; the recognisers attached to
// the view watch those touches and recognise the gestures. Tests call the
// same entry points. Work that other threads hand to the main thread (handle
// registration, a new gesture set, a content scale change, an alert) is run
// before every event and at every display tick.
#include <atomic>
#include <mutex>

#include "engine/core/KxTypes.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSGLView.h"
#include "platform/ios/iOSGestureRecognizer.h"
#include "platform/ios/iOSPadMode.h"

class iOSAppDelegate;
class iOSGestureHandle;
class iOSWindow;

// One platform touch of an event.
struct iOSTouch {
  u64 hash;  // identifies the touch while the finger is down; not 0
  f64 x, y;  // location in the view, points
  s32 phase;  // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled
};

// An entry of the touch event ring: a recognised double or triple tap.
struct iOSTouchEvent {
  f32 x, y;   // location in portrait pixels, not turned to the game orientation
  s32 event;  // always 1
  s32 taps;   // 1 a double tap, 2 a triple tap
};

// The touch event ring: pushed on the main thread, read from any other, its
// indices and count moved with compare-and-swap. The oldest entry gives way
// when it is full.
struct iOSTouchEventBuffer {
  static constexpr u32 CAPACITY = 256;
  u32 capacity;
  std::atomic<u32> count;
  iOSTouchEvent* entries;
  std::atomic<u32> readIndex;
  std::atomic<u32> writeIndex;

  static iOSTouchEventBuffer* create();
  static void destroy(iOSTouchEventBuffer* ring);
  // Returns the count after the push.
  u32 push(const iOSTouchEvent& entry);
};

class iOSView {
 public:
  // The main screen's bounds in points (made portrait-shaped) and the content
  // scale. The first view alive is the main view that the bridge reaches.
  explicit iOSView(f64 screenWidth = 320.0, f64 screenHeight = 480.0, f32 contentScale = 1.0f);
  ~iOSView();
  iOSView(const iOSView&) = delete;
  iOSView& operator=(const iOSView&) = delete;

  // The main view on the window, with the context current on the calling
  // (main) thread; null when the window gives no context.
  static iOSView* initMainViewWithWindow(iOSWindow* window, f32 scale);

  static iOSView* getMainView() { return spMainView.load(std::memory_order_acquire); }

  // Pixels, portrait-shaped.
  void getViewSize(s32* width, s32* height) const;
  f32 getContentScale() const { return mContentScale.load(std::memory_order_acquire); }
  f32 contentScale() const { return getContentScale(); }
  // Any thread: the size follows at once; once the view draws, the drawable
  // is resized on the main thread at its next work.
  void setContentScale(f32 scale);
  // Main thread: the screen (the window) has new bounds in points; the
  // drawable is resized through the same road as a content scale change.
  void setScreenBounds(f64 width, f64 height);
  bool isResetRenderbufferStorage() const { return mResetRenderbufferStorage; }

  // ---- drawing, main thread ----
  iOSGLView& getGLView() { return mGL; }
  bool setGLContext() { return mGL.setGLContext(); }
  bool initBackbufferStorage() { return mGL.initBackbufferStorage(); }
  bool flushBuffer() { return mGL.flushBuffer(); }
  // Before the view goes: frees the touch event ring.
  void cleanUp();

  // 1 default, 2 pad, 3 user gestures; any other value disables every
  // recogniser and delivers no touches. Any thread: the recognisers follow
  // on the main thread. The same set again changes nothing.
  s32 getGestureSet() const { return mGestureSet.load(std::memory_order_acquire); }
  void setGestureSet(s32 set);

  // ---- event source, main thread ----
  // Every touch of the event for this view, each with its own phase, at the
  // event's time in seconds. The recognisers attached to the view watch the
  // touches first, then the touches are dispatched by the gesture set.
  // Without a time the event happens at the view's present time.
  void touchesBegan(const iOSTouch* touches, u32 count, f64 timestamp);
  void touchesMoved(const iOSTouch* touches, u32 count, f64 timestamp);
  void touchesEnded(const iOSTouch* touches, u32 count, f64 timestamp);
  void touchesCancelled(const iOSTouch* touches, u32 count, f64 timestamp);
  void touchesBegan(const iOSTouch* touches, u32 count) { touchesBegan(touches, count, mNow); }
  void touchesMoved(const iOSTouch* touches, u32 count) { touchesMoved(touches, count, mNow); }
  void touchesEnded(const iOSTouch* touches, u32 count) { touchesEnded(touches, count, mNow); }
  void touchesCancelled(const iOSTouch* touches, u32 count) { touchesCancelled(touches, count, mNow); }
  // Time passes without touches (seconds, the clock of the touch events):
  // the recognisers time out taps and begin held presses. The event source
  // calls it once per display tick; the clock never runs back.
  void advanceTime(f64 timestamp);
  f64 getTime() const { return mNow; }
  // One physical gesture (or one phase of a continuous one) that the event
  // source classified itself, for the recognisers to take whole.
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
  // The first touch of every touch event, in every gesture set: 0 down, 4 up.
  void getDebugTouchPosition(s32* x, s32* y) const;
  s32 getDebugTapState() const { return mDebugTapState.load(std::memory_order_acquire); }
  iOSTouchEventBuffer* getTouchEventBuffer() const { return mpTouchEventBuffer; }
  f32 getPinchGestureScale() const { return mPinchScale; }
  s32 getTapState() const { return mTapState.load(std::memory_order_acquire); }
  // Single touches that went down in gesture set 1, counted from creation:
  // a reader that saw no down in the state still learns of a short touch.
  u32 getTapDownCount() const { return mTapDowns.load(std::memory_order_acquire); }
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

  // ---- keys, main thread; read from any thread ----
  // Key codes are USB HID usages (as the platform's keyboard reports them);
  // codes from 256 on are not kept.
  void setKey(u32 code, bool down);
  void releaseKeys();
  // The keys held now, and those pressed since the last read even if already
  // released, so that a short press is seen by one frame.
  void readKeys(u32 words[8]);

  // ---- alert ----
  // Any thread: copies both texts (at most 255 bytes each) and the button
  // type (0 "Yes"; 1 "No", "Yes"; 2 "Cancel", "Yes", "No"; others none) and
  // shows the alert on the main thread at its next work, without waiting.
  // A newer alert before then takes the place of the older one.
  void openAlert(const char* caption, const char* message, s32 buttonType);
  // Main thread: shows the pending alert in the view's window.
  void openAlertMainThread();

  // The application delegate while the window exists (main thread).
  iOSAppDelegate* getDeviceRotationDelegate() const { return mpDeviceRotationDelegate; }
  void setDeviceRotationDelegate(iOSAppDelegate* delegate) { mpDeviceRotationDelegate = delegate; }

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

  void dispatchTouches(Phase phase, const iOSTouch* touches, u32 count, f64 timestamp);
  f64 takeTime(f64 timestamp);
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
  void pushTap(const iOSGestureRecognizer* recognizer, s32 taps);
  void setContentScaleMainThread();

  void updateViewRect();

  // Portrait-shaped size in pixels.
  std::atomic<s32> mWidth{0};
  std::atomic<s32> mHeight{0};
  std::atomic<f64> mScreenWidth{0}, mScreenHeight{0};  // points, portrait-shaped
  std::atomic<f32> mContentScale{1.0f};
  std::atomic<bool> mResizePending{false};
  bool mResetRenderbufferStorage = true;
  iOSGLView mGL;

  std::atomic<u64> mTouchPosition{0};  // x in the low 32 bits, y in the high
  std::atomic<s32> mTapState{4};
  std::atomic<u32> mTapDowns{0};
  std::atomic<u64> mDebugTouchPosition{0};
  std::atomic<s32> mDebugTapState{4};
  iOSTouchEventBuffer* mpTouchEventBuffer = nullptr;
  iOSAppDelegate* mpDeviceRotationDelegate = nullptr;
  std::atomic<u32> mKeysDown[8] = {};
  std::atomic<u32> mKeysPressed[8] = {};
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

  f64 mNow = 0;  // main thread: the latest time of the touch events

  // The pending alert, copied under its lock.
  std::mutex mAlertMutex;
  std::atomic<bool> mAlertPending{false};
  s32 mButtonType = 0;
  char mAlertCaption[256] = {};
  char mAlertMessage[256] = {};

  std::atomic<s32> mGestureSet{0};
  s32 mAppliedGestureSet = 0;  // main thread: the set the recognisers follow

  static std::atomic<iOSView*> spMainView;
};
