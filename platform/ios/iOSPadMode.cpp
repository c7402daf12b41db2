/*
 * Turns touches on the view into the state of an on-screen pad with one stick and four buttons,
 * and tests whether a tap gesture fell in a corner of the game screen. Each control remembers the
 * hash of the touch that owns it, with 0 for none, so several fingers can work different controls
 * at once. The touch handlers convert each position, match it against the layout and update the
 * pad, while readers take copies; layout, owners and pad state are all guarded by mMutex. The
 * corner test uses none of that state.
 */
#include "platform/ios/iOSPadMode.h"

#include "engine/core/KxDebugReport.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSGestureRecognizer.h"
#include "platform/ios/iOSView.h"

namespace {

// Squared distance in 32-bit integers, compared unsigned.
u32 squaredDistance(s32 cx, s32 cy, s32 px, s32 py) {
  // Unsigned arithmetic wraps, so the sign of the difference does not matter: 10 - 13 wraps, yet
  // its square is 9.
  const u32 dx = u32(cx) - u32(px);
  const u32 dy = u32(cy) - u32(py);
  return dx * dx + dy * dy;
}

u32 squared(s32 r) { return u32(r) * u32(r); }

bool insideCircle(s32 cx, s32 cy, s32 r, s32 px, s32 py) {
  const u32 d2 = squaredDistance(cx, cy, px, py);
  // The edge is outside: with radius 10 a distance of 9 hits and 10 does not. The centre hits even
  // when the radius is 0.
  return d2 < squared(r) || d2 == 0;
}

// The ring between the inner and the outer radius.
bool onStick(const iOSVPadAttrib& a, s32 px, s32 py) {
  u32 d2 = squaredDistance(a.dpad_x, a.dpad_y, px, py);
  // Folding the inner disc to 0 lets one test reject it along with the exact centre. With radii 20
  // and 60, distances from 20 up to but not including 60 are on the stick.
  if (d2 < squared(a.dpad_in_r)) d2 = 0;
  return d2 != 0 && d2 < squared(a.dpad_out_r);
}

}  // namespace

void iOSPadMode::initVirtualPad() {
  std::lock_guard<std::mutex> guard(mMutex);
  mVirtualPadAttr.enable_dpad = false;
  mVirtualPadAttr.enable_btn_a = false;
  mVirtualPadAttr.enable_btn_b = false;
  mVirtualPadAttr.enable_btn_x = false;
  mVirtualPadAttr.enable_btn_y = false;
  mPadTouchHash = mButtonATouchHash = mButtonBTouchHash = mButtonXTouchHash = mButtonYTouchHash = 0;
}

void iOSPadMode::getVirtualPad(iOSVirtualPad* out) const {
  std::lock_guard<std::mutex> guard(mMutex);
  if (out) *out = mVirtualPad;
}

iOSVPadAttrib iOSPadMode::getVirtualPadAttribute() const {
  std::lock_guard<std::mutex> guard(mMutex);
  return mVirtualPadAttr;
}

void iOSPadMode::setVirtualPadAttribute(const iOSVPadAttrib& layout) {
  std::lock_guard<std::mutex> guard(mMutex);
  mVirtualPadAttr = layout;
}

void iOSPadMode::padModeTouchesBegan(const iOSTouch* t, u32 n, const iOSView& v) { padModeTouches(BEGAN, t, n, v); }
void iOSPadMode::padModeTouchesMoved(const iOSTouch* t, u32 n, const iOSView& v) { padModeTouches(MOVED, t, n, v); }
void iOSPadMode::padModeTouchesEnded(const iOSTouch* t, u32 n, const iOSView& v) { padModeTouches(ENDED, t, n, v); }

void iOSPadMode::padModeTouches(Phase phase, const iOSTouch* touches, u32 count, const iOSView& view) {
  if (!touches) return;
  // Held for the whole batch, so a reader sees the pad before or after an event, not halfway. The
  // view's convertTouch runs under this lock and must not call back into a method here that takes
  // it.
  std::lock_guard<std::mutex> guard(mMutex);
  const iOSVPadAttrib& a = mVirtualPadAttr;
  iOSVirtualPad& pad = mVirtualPad;
  struct Button {
    bool enabled;
    s32 x, y, r;
    bool* held;
    u64* owner;
  };
  const Button buttons[4] = {
      {a.enable_btn_a, a.btn_a_pos_x, a.btn_a_pos_y, a.btn_a_r, &pad.button_a, &mButtonATouchHash},
      {a.enable_btn_b, a.btn_b_pos_x, a.btn_b_pos_y, a.btn_b_r, &pad.button_b, &mButtonBTouchHash},
      {a.enable_btn_x, a.btn_x_pos_x, a.btn_x_pos_y, a.btn_x_r, &pad.button_x, &mButtonXTouchHash},
      {a.enable_btn_y, a.btn_y_pos_x, a.btn_y_pos_y, a.btn_y_r, &pad.button_y, &mButtonYTouchHash},
  };
  // From the unrounded position; the ring keeps the span above zero for
  // every touch that reaches it.
  const f64 span = f64(a.dpad_out_r) - f64(a.dpad_in_r);
  // Offset from the centre divided by the ring's width, not clamped: with radii 20 and 60, a touch
  // 30 to the right gives 0.75 and one 50 to the right gives 1.25. The y axis is negated, so a
  // touch with a smaller y than the centre reads positive.
  auto setAxes = [&](f64 x, f64 y) {
    pad.axis_x = f32((x - f64(a.dpad_x)) / span);
    pad.axis_y = f32(-(y - f64(a.dpad_y)) / span);
  };

  for (u32 t = 0; t < count; ++t) {
    const u64 hash = touches[t].hash;
    f64 x, y;
    view.convertTouch(touches[t], &x, &y);
    // Hits are tested on whole coordinates, while the axes use the fractional position.
    const s32 px = native::truncateToS32(x), py = native::truncateToS32(y);
    switch (phase) {
      case BEGAN:
        // A new touch takes the control even from a finger that already owns it; the earlier
        // finger's later moves and lift then no longer affect it. One touch may take several
        // controls where they overlap.
        if (a.enable_dpad && onStick(a, px, py)) {
          mPadTouchHash = hash;
          setAxes(x, y);
        }
        for (const Button& b : buttons) {
          if (b.enabled && insideCircle(b.x, b.y, b.r, px, py)) {
            *b.owner = hash;
            *b.held = true;
          }
        }
        break;
      case MOVED:
        if (a.enable_dpad) {
          const bool on = onStick(a, px, py);
          if (mPadTouchHash == hash) {
            if (on) {
              setAxes(x, y);
            } else {
              // The stick centres when its finger leaves the ring, but the owner stays: sliding
              // back resumes the stick, and another finger's move cannot claim it meanwhile.
              pad.axis_x = 0.0f;
              pad.axis_y = 0.0f;
            }
          } else if (mPadTouchHash == 0 && on) {
            mPadTouchHash = hash;
            setAxes(x, y);
          }
        }
        // Buttons follow the same rule: the owner presses and releases by sliding in and out, and
        // a free button is taken by a finger that slides onto it.
        for (const Button& b : buttons) {
          if (!b.enabled) continue;
          const bool inside = insideCircle(b.x, b.y, b.r, px, py);
          if (*b.owner == hash) {
            *b.held = inside;
          } else if (*b.owner == 0 && inside) {
            *b.owner = hash;
            *b.held = true;
          }
        }
        break;
      case ENDED:
        // Neither position nor the enable flags are checked, so a finger lifted elsewhere, or
        // after its control was disabled, still gives up ownership.
        if (mPadTouchHash == hash) {
          pad.axis_x = 0.0f;
          pad.axis_y = 0.0f;
          mPadTouchHash = 0;
        }
        for (const Button& b : buttons) {
          if (*b.owner != hash) continue;
          *b.held = false;
          *b.owner = 0;
        }
        break;
    }
  }
  // Disabled controls read as at rest; their owners stay.
  if (!a.enable_dpad) {
    pad.axis_x = 0.0f;
    pad.axis_y = 0.0f;
  }
  for (const Button& b : buttons)
    if (!b.enabled) *b.held = false;
}

bool iOSPadMode::isInTripleTapCorner(f64 x, f64 y, s32 viewWidth, s32 viewHeight, s32 orientation) {
  s32 gameWidth;  // the game screen's width in its orientation
  switch (orientation) {
    case 1:
    case 2: gameWidth = viewWidth; break;
    case 3:
    case 4: gameWidth = viewHeight; break;
    default: nativeReportError("Logical error."); return false;
  }
  // The game screen's top-right corner, a tenth of the portrait width across.
  const s32 g = native::truncateToS32(f64(viewWidth) * 0.1);
  // The circle touches the top and right edges. For a 320 x 480 view g is 32: the centre is (288,
  // 32) in orientations 1 and 2, and (448, 32) in 3 and 4. The point (310, 20) is inside, as 22² +
  // 12² = 628 is below 1024.
  return insideCircle(gameWidth - g, g, g, native::truncateToS32(x), native::truncateToS32(y));
}

bool iOSPadMode::handlePadTripleTapFrom(const iOSGestureRecognizer& r, const iOSView& view) {
  if (r.getState() != iOSGestureRecognizer::RECOGNIZED) return false;
  // The recogniser reports view points; the content scale is applied before convertViewPosition
  // maps them to the game screen.
  const f64 scale = f64(view.getContentScale());
  f64 x, y;
  view.convertViewPosition(r.getLocationX() * scale, r.getLocationY() * scale, &x, &y);
  s32 w = 0, h = 0;
  native::getViewSize(&w, &h);
  return isInTripleTapCorner(x, y, w, h, native::getDeviceOrientation());
}
