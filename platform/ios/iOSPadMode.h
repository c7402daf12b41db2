#pragma once
// Gesture set 2: the view acts as a virtual game pad, one analogue stick and
// four round buttons (A, B, X, Y) that the game draws. The engine's pad
// system gives the layout in game-orientation pixels and reads back the
// stick's axes and the buttons once per frame; the view hands its touches
// here. Each control is owned by at most one touch at a time, known by the
// platform touch's hash, so several fingers can hold controls together.
#include <mutex>

#include "engine/core/KxTypes.h"

class iOSGestureRecognizer;
class iOSView;
struct iOSTouch;

// The layout, set by the engine: the stick's centre, its inner radius (the
// dead zone) and outer radius, then the buttons A, B, X and Y. The pad
// system hands the same 84-byte block.
struct iOSVPadAttrib {
  s32 dpad_x, dpad_y, dpad_in_r, dpad_out_r;
  bool enable_dpad;
  s32 btn_a_pos_x, btn_a_pos_y, btn_a_r;
  bool enable_btn_a;
  s32 btn_b_pos_x, btn_b_pos_y, btn_b_r;
  bool enable_btn_b;
  s32 btn_x_pos_x, btn_x_pos_y, btn_x_r;
  bool enable_btn_x;
  s32 btn_y_pos_x, btn_y_pos_y, btn_y_r;
  bool enable_btn_y;
};
static_assert(sizeof(iOSVPadAttrib) == 84, "the layout block is 84 bytes");

// The state, read by the engine: the stick's deflection (x grows to the
// right, y upwards; beyond 1 near the outer edge) and the buttons held.
struct iOSVirtualPad {
  f32 axis_x, axis_y;
  bool button_a, button_b, button_x, button_y;
};

class iOSPadMode {
 public:
  iOSPadMode() { initVirtualPad(); }
  iOSPadMode(const iOSPadMode&) = delete;
  iOSPadMode& operator=(const iOSPadMode&) = delete;

  // Disables all five controls and clears their owners.
  void initVirtualPad();

  // Any thread: the engine reads the state and replaces the layout between
  // touch events. Switching gesture sets leaves both alone.
  void getVirtualPad(iOSVirtualPad* out) const;
  iOSVPadAttrib getVirtualPadAttribute() const;
  void setVirtualPadAttribute(const iOSVPadAttrib& layout);

  // Main thread, from the view's touch dispatch in gesture set 2; a
  // cancelled touch is handled as ended.
  void padModeTouchesBegan(const iOSTouch* touches, u32 count, const iOSView& view);
  void padModeTouchesMoved(const iOSTouch* touches, u32 count, const iOSView& view);
  void padModeTouchesEnded(const iOSTouch* touches, u32 count, const iOSView& view);

  // The pad set's triple-tap action: true when the recogniser recognised a
  // triple tap in the top-right corner of the game screen, which the view
  // then pushes into its touch event ring (event 1, taps 2).
  static bool handlePadTripleTapFrom(const iOSGestureRecognizer& recognizer, const iOSView& view);
  // The corner's hit test: (x, y) in game-orientation pixels, the view's
  // portrait size in pixels and the device orientation (1-4).
  static bool isInTripleTapCorner(f64 x, f64 y, s32 viewWidth, s32 viewHeight, s32 orientation);

 private:
  enum Phase { BEGAN, MOVED, ENDED };
  void padModeTouches(Phase phase, const iOSTouch* touches, u32 count, const iOSView& view);

  mutable std::mutex mMutex;
  iOSVPadAttrib mVirtualPadAttr{};
  iOSVirtualPad mVirtualPad{};
  u64 mPadTouchHash = 0;  // 0: no owner
  u64 mButtonATouchHash = 0;
  u64 mButtonBTouchHash = 0;
  u64 mButtonXTouchHash = 0;
  u64 mButtonYTouchHash = 0;
};
