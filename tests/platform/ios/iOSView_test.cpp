// The headless view: position conversion, the single-touch state of gesture
// set 1, the pinch step, gesture sets and the virtual pad of set 2.
#include "platform/ios/iOSView.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSGLView.h"

namespace {

using R = iOSGestureRecognizer;

// A view on a delegate whose device orientation the test sets.
class iOSViewTest : public ::testing::Test {
 protected:
  void SetUp() override { iOSAppDelegate::setFrameworkAppDelegate(&mDelegate); }
  void TearDown() override {
    delete mpView;
    mpView = nullptr;
    native::setGestureSet(1);
    iOSAppDelegate::setFrameworkAppDelegate(nullptr);
  }
  iOSView* makeView(f64 w = 320, f64 h = 480, f32 scale = 1.0f) {
    delete mpView;
    mpView = new iOSView(w, h, scale);
    return mpView;
  }
  void orient(s32 o) { mDelegate.setDeviceOrientation(o); }
  static iOSTouch touch(u64 hash, f64 x, f64 y, s32 phase) { return iOSTouch{hash, x, y, phase}; }

  iOSAppDelegate mDelegate;
  iOSView* mpView = nullptr;
};

TEST_F(iOSViewTest, ConvertsPortraitPixelsByTheDeviceOrientation) {
  // 375 x 667 points at scale 2: a view of 750 x 1334 pixels.
  iOSView* v = makeView(667, 375, 2.0f);  // given landscape, kept portrait-shaped
  s32 w, h;
  v->getViewSize(&w, &h);
  EXPECT_EQ(w, 750);
  EXPECT_EQ(h, 1334);
  struct Case {
    s32 orientation;
    f64 x, y;
  };
  for (const Case& c : {Case{1, 100, 200}, Case{2, 650, 1134}, Case{3, 200, 650}, Case{4, 1134, 100}}) {
    SCOPED_TRACE(c.orientation);
    orient(c.orientation);
    f64 x, y;
    v->convertViewPosition(100, 200, &x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    // A touch location is in points: (50, 100) is the same pixel.
    const iOSTouch t = touch(1, 50, 100, 0);
    v->touchesBegan(&t, 1);
    s32 tx, ty;
    native::getTouchPosition(&tx, &ty);
    EXPECT_EQ(tx, s32(c.x));
    EXPECT_EQ(ty, s32(c.y));
  }
}

// A captured frame is turned as touches are: the screen pixel a touch on a
// view pixel lands on shows that view pixel.
TEST_F(iOSViewTest, CapturedPixelsTurnAsTouchesDo) {
  constexpr s32 kW = 3, kH = 5;
  iOSView* v = makeView(kW, kH, 1.0f);
  std::vector<u32> view(kW * kH), screen(kW * kH);
  for (s32 i = 0; i < kW * kH; ++i) view[size_t(i)] = 0x1000u + u32(i);  // GL rows: from the bottom
  for (s32 o = 1; o <= 4; ++o) {
    SCOPED_TRACE(o);
    orient(o);
    s32 sw = 0, sh = 0;
    ASSERT_TRUE(iOSGLView::rotateToScreen(reinterpret_cast<const u8*>(view.data()), kW, kH, o,
                                          reinterpret_cast<u8*>(screen.data()), &sw, &sh));
    EXPECT_EQ(sw, o >= 3 ? kH : kW);
    EXPECT_EQ(sh, o >= 3 ? kW : kH);
    for (s32 vy = 0; vy < kH; ++vy)
      for (s32 vx = 0; vx < kW; ++vx) {
        f64 x, y;
        v->convertViewPosition(vx + 0.5, vy + 0.5, &x, &y);
        const s32 sx = s32(x), sy = s32(y);
        ASSERT_EQ(screen[size_t(sh - 1 - sy) * size_t(sw) + size_t(sx)], view[size_t(kH - 1 - vy) * kW + size_t(vx)])
            << vx << "," << vy;
      }
  }
  EXPECT_FALSE(iOSGLView::rotateToScreen(reinterpret_cast<const u8*>(view.data()), kW, kH, 0,
                                         reinterpret_cast<u8*>(screen.data()), nullptr, nullptr));
}

TEST_F(iOSViewTest, TheEngineReadsTouchPositionsTruncated) {
  makeView(1000, 2000, 1.0f);
  const iOSTouch t = touch(1, 1333.7, 10.2, 0);
  mpView->touchesBegan(&t, 1);
  s32 x, y;
  native::getTouchPosition(&x, &y);
  EXPECT_EQ(x, 1333);
  EXPECT_EQ(y, 10);
}

TEST_F(iOSViewTest, StartsInGestureSetOneWithNothingHeld) {
  makeView();
  EXPECT_EQ(native::getGestureSet(), 1u);
  EXPECT_EQ(native::getTapState(), 4);
  EXPECT_EQ(native::getPinchScaleDiff(), 0.0f);
  s32 x = -1, y = -1;
  native::getTouchPosition(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(iOSViewTest, SingleTouchStateFollowsTheFirstTouchOfEachEvent) {
  makeView();
  enum { BEGAN, MOVED, ENDED, CANCELLED };
  struct Step {
    int call;
    f64 x, y;
    s32 tapState;
  };
  const Step steps[] = {
      {BEGAN, 10, 20, 0}, {MOVED, 30, 40, 0}, {ENDED, 50, 60, 4},
      {BEGAN, 70, 80, 0}, {CANCELLED, 90, 100, 4},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.x);
    // The event lists a second, later touch: only the first one counts.
    const iOSTouch t[2] = {touch(1, s.x, s.y, 0), touch(2, 300, 300, 2)};
    switch (s.call) {
      case BEGAN: mpView->touchesBegan(t, 2); break;
      case MOVED: mpView->touchesMoved(t, 2); break;
      case ENDED: mpView->touchesEnded(t, 2); break;
      default: mpView->touchesCancelled(t, 2); break;
    }
    s32 x, y;
    native::getTouchPosition(&x, &y);
    EXPECT_EQ(x, s32(s.x));
    EXPECT_EQ(y, s32(s.y));
    EXPECT_EQ(native::getTapState(), s.tapState);
  }
}

TEST_F(iOSViewTest, LongPressesSetTheirTapStates) {
  makeView();
  struct Case {
    u32 tapsBefore;
    s32 held;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 2}}) {
    SCOPED_TRACE(c.tapsBefore);
    mpView->longPress(c.tapsBefore, R::BEGAN, 5, 6);
    EXPECT_EQ(native::getTapState(), c.held);
    mpView->longPress(c.tapsBefore, R::CHANGED, 7, 8);
    EXPECT_EQ(native::getTapState(), c.held);
    s32 x, y;
    native::getTouchPosition(&x, &y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    mpView->longPress(c.tapsBefore, R::ENDED, 9, 10);
    EXPECT_EQ(native::getTapState(), 4);
    native::getTouchPosition(&x, &y);
    EXPECT_EQ(x, 9);

    // Cancelled: released without a new position.
    mpView->longPress(c.tapsBefore, R::BEGAN, 11, 12);
    mpView->longPress(c.tapsBefore, R::CANCELLED, 99, 99);
    EXPECT_EQ(native::getTapState(), 4);
    native::getTouchPosition(&x, &y);
    EXPECT_EQ(x, 11);
  }
}

TEST_F(iOSViewTest, PinchStepUsesTheStartDistanceOfAtLeastTwentyPoints) {
  makeView();
  struct Case {
    f64 apart;  // points between the two touches at the start
    f32 diff;   // of a step from 1.0 to 1.5
  };
  for (const Case& c : {Case{5, 2.5f}, Case{100, 12.5f}}) {
    SCOPED_TRACE(c.apart);
    const iOSTouch t[2] = {touch(1, 100, 100, 0), touch(2, 100 + c.apart, 100, 0)};
    mpView->pinch(R::BEGAN, 1.0f, 0.0f, t, 2);
    EXPECT_EQ(native::getTapState(), 3);
    // The first step of the first pinch does not turn the wheel.
    EXPECT_EQ(native::getPinchScaleDiff(), 0.0f);
    mpView->pinch(R::CHANGED, 1.5f, 0.0f, t, 2);
    EXPECT_FLOAT_EQ(native::getPinchScaleDiff(), c.diff);
    mpView->pinch(R::ENDED, 1.5f, 0.0f, t, 2);
    EXPECT_EQ(native::getTapState(), 4);
    EXPECT_EQ(native::getPinchScaleDiff(), 0.0f);
  }
  // One touch: the distance is 20.
  const iOSTouch one = touch(1, 100, 100, 0);
  mpView->pinch(R::BEGAN, 2.0f, 0.0f, &one, 1);
  mpView->pinch(R::CHANGED, 2.2f, 0.0f, &one, 1);
  EXPECT_FLOAT_EQ(native::getPinchScaleDiff(), (2.2f - 2.0f) * 20.0f * 0.25f);
  // A cancelled pinch leaves the tap state at 3.
  mpView->pinch(R::CANCELLED, 2.2f, 0.0f, &one, 1);
  EXPECT_EQ(native::getTapState(), 3);
}

// Double and triple taps go to the ring unturned; a full ring drops its
// oldest entry, and a triple tap is no double tap as well.
TEST_F(iOSViewTest, TheTapRingKeepsTheNewestTwoHundredFiftySixTaps) {
  makeView(320, 480, 2.0f);
  orient(3);
  iOSTouchEventBuffer* ring = mpView->getTouchEventBuffer();
  ASSERT_NE(ring, nullptr);
  mpView->tap(3, 1, 10, 20);
  ASSERT_EQ(ring->count.load(), 1u);
  const iOSTouchEvent& first = ring->entries[ring->writeIndex.load()];
  EXPECT_EQ(first.taps, 2);
  EXPECT_EQ(first.event, 1);
  EXPECT_EQ(first.x, 20.0f);  // points times the scale, not turned
  EXPECT_EQ(first.y, 40.0f);
  s32 x = 0, y = 0;
  native::getTouchPosition(&x, &y);
  EXPECT_EQ(x, 40);  // the touch position is turned: (y, W - x) in pixels
  EXPECT_EQ(y, 620);
  EXPECT_EQ(native::getTapState(), 4) << "taps leave the tap state alone";

  for (u32 i = 1; i < iOSTouchEventBuffer::CAPACITY; ++i) mpView->tap(2, 1, 1, 1);
  EXPECT_EQ(ring->count.load(), iOSTouchEventBuffer::CAPACITY);
  EXPECT_EQ(ring->readIndex.load(), 0u);
  mpView->tap(2, 1, 1, 1);
  EXPECT_EQ(ring->count.load(), iOSTouchEventBuffer::CAPACITY);
  EXPECT_EQ(ring->readIndex.load(), 1u) << "the oldest entry gave way";
  EXPECT_EQ(ring->entries[ring->writeIndex.load()].taps, 1);
}

TEST_F(iOSViewTest, OnlyTheActiveSetReceivesTouches) {
  makeView();
  struct Case {
    s32 set;
    bool defaultState;  // the single-touch state follows
  };
  for (const Case& c : {Case{1, true}, Case{2, false}, Case{3, false}, Case{0, false}, Case{4, false}}) {
    SCOPED_TRACE(c.set);
    mpView->setGestureSet(1);
    const iOSTouch reset = touch(1, 1, 1, 3);
    mpView->touchesEnded(&reset, 1);
    mpView->setGestureSet(c.set);
    EXPECT_EQ(mpView->getGestureSet(), c.set);
    const iOSTouch t = touch(1, 40, 50, 0);
    mpView->touchesBegan(&t, 1);
    mpView->longPress(0, R::BEGAN, 40, 50);
    EXPECT_EQ(native::getTapState(), c.defaultState ? 1 : 4);
    mpView->longPress(0, R::ENDED, 40, 50);
  }
}

TEST_F(iOSViewTest, LeavingTheSetCancelsARunningGestureAndTheSameSetChangesNothing) {
  makeView();
  const iOSTouch t[2] = {touch(1, 0, 0, 0), touch(2, 50, 0, 0)};
  mpView->pinch(R::BEGAN, 1.0f, 0.0f, t, 2);
  mpView->setGestureSet(1);  // the same set: the pinch goes on
  mpView->pinch(R::CHANGED, 1.2f, 0.0f, t, 2);
  EXPECT_FLOAT_EQ(native::getPinchScaleDiff(), 0.2f * 50.0f * 0.25f);
  mpView->setGestureSet(3);
  mpView->pinch(R::CHANGED, 1.4f, 0.0f, t, 2);
  // The pinch recogniser was cancelled when set 1 was left; its step stays.
  EXPECT_FLOAT_EQ(native::getPinchScaleDiff(), 0.2f * 50.0f * 0.25f);
  mpView->setGestureSet(1);
  mpView->pinch(R::CHANGED, 1.6f, 0.0f, t, 2);
  EXPECT_FLOAT_EQ(native::getPinchScaleDiff(), 0.2f * 50.0f * 0.25f);
}

TEST_F(iOSViewTest, BridgeAnswersWithoutAView) {
  ASSERT_EQ(iOSView::getMainView(), nullptr);
  EXPECT_EQ(native::getTapState(), 4);
  EXPECT_EQ(native::getPinchScaleDiff(), 0.0f);
  iOSVirtualPad pad;
  EXPECT_FALSE(native::getVirtualPad(&pad));
  s32 w, h;
  native::getViewSize(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 480);
}

// ---- virtual pad ----

iOSVPadAttrib padLayout() {
  iOSVPadAttrib a{};
  a.dpad_x = 100;
  a.dpad_y = 300;
  a.dpad_in_r = 10;
  a.dpad_out_r = 60;
  a.enable_dpad = true;
  a.btn_a_pos_x = 250;
  a.btn_a_pos_y = 300;
  a.btn_a_r = 20;
  a.enable_btn_a = true;
  a.btn_b_pos_x = 200;
  a.btn_b_pos_y = 300;
  a.btn_b_r = 0;
  a.enable_btn_b = true;
  a.btn_x_pos_x = 250;
  a.btn_x_pos_y = 250;
  a.btn_x_r = 20;
  a.enable_btn_x = true;
  a.btn_y_pos_x = 200;
  a.btn_y_pos_y = 250;
  a.btn_y_r = 20;
  a.enable_btn_y = false;
  return a;
}

class iOSViewPadTest : public iOSViewTest {
 protected:
  void SetUp() override {
    iOSViewTest::SetUp();
    makeView();
    const iOSVPadAttrib a = padLayout();
    native::setVirtualPadAttribute(&a);
    native::setGestureSet(2);
  }
  iOSVirtualPad pad() {
    iOSVirtualPad p{};
    EXPECT_TRUE(native::getVirtualPad(&p));
    return p;
  }
  void event(int phase, u64 hash, f64 x, f64 y) {
    const iOSTouch t = touch(hash, x, y, phase);
    if (phase == 0) mpView->touchesBegan(&t, 1);
    if (phase == 1) mpView->touchesMoved(&t, 1);
    if (phase == 3) mpView->touchesEnded(&t, 1);
    if (phase == 4) mpView->touchesCancelled(&t, 1);
  }
};

TEST_F(iOSViewPadTest, OnlyGestureSetTwoHasAPad) {
  for (u32 set : {1u, 3u}) {
    native::setGestureSet(set);
    iOSVirtualPad p;
    EXPECT_FALSE(native::getVirtualPad(&p)) << set;
  }
  native::setGestureSet(2);
  iOSVirtualPad p;
  EXPECT_TRUE(native::getVirtualPad(&p));
}

TEST_F(iOSViewPadTest, StickRingGivesTheDeflection) {
  struct Case {
    f64 x, y;
    f32 axisX, axisY;
  };
  const Case cases[] = {
      {140, 300, 0.8f, 0.0f},   // 40 right of the centre
      {100, 245, 0.0f, 1.1f},   // 55 above: beyond 1 near the outer edge
      {100, 300, 0.0f, 0.0f},   // the centre does not take the stick
      {105, 300, 0.0f, 0.0f},   // nor does the dead zone
      {161, 300, 0.0f, 0.0f},   // beyond the outer radius
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    event(0, 7, c.x, c.y);
    EXPECT_FLOAT_EQ(pad().axis_x, c.axisX);
    EXPECT_FLOAT_EQ(pad().axis_y, c.axisY);
    event(3, 7, c.x, c.y);
    EXPECT_EQ(pad().axis_x, 0.0f);
  }
}

TEST_F(iOSViewPadTest, StickOwnerSlidesThroughTheDeadZoneAndBack) {
  event(0, 7, 140, 300);
  event(1, 7, 102, 300);  // dead zone
  EXPECT_EQ(pad().axis_x, 0.0f);
  event(1, 8, 130, 300);  // another finger: the stick has an owner
  EXPECT_EQ(pad().axis_x, 0.0f);
  event(1, 7, 125, 300);  // back out, no new touch needed
  EXPECT_FLOAT_EQ(pad().axis_x, 0.5f);
  event(3, 7, 125, 300);
  EXPECT_EQ(pad().axis_x, 0.0f);
  event(1, 8, 130, 300);  // without an owner a moving touch takes the stick
  EXPECT_FLOAT_EQ(pad().axis_x, 0.6f);
}

TEST_F(iOSViewPadTest, ButtonsFollowTheirOwningTouch) {
  // Button B has radius 0: only its exact centre presses it.
  event(0, 1, 200, 300);
  EXPECT_TRUE(pad().button_b);
  event(3, 1, 200, 300);
  EXPECT_FALSE(pad().button_b);

  event(0, 1, 255, 300);
  EXPECT_TRUE(pad().button_a);
  event(1, 1, 290, 300);  // slides off
  EXPECT_FALSE(pad().button_a);
  event(1, 1, 260, 300);  // and back
  EXPECT_TRUE(pad().button_a);
  event(0, 2, 250, 300);  // a second finger takes it over
  event(3, 1, 260, 300);  // the first lifting leaves it held
  EXPECT_TRUE(pad().button_a);
  event(4, 2, 250, 300);  // a cancel ends like an end
  EXPECT_FALSE(pad().button_a);
}

TEST_F(iOSViewPadTest, DisabledControlsReadZero) {
  event(0, 3, 200, 250);  // under the disabled button Y
  EXPECT_FALSE(pad().button_y);
  iOSVPadAttrib a = padLayout();
  a.enable_dpad = false;
  native::setVirtualPadAttribute(&a);
  event(0, 4, 140, 300);
  EXPECT_EQ(pad().axis_x, 0.0f);
  event(1, 4, 150, 300);
  EXPECT_EQ(pad().axis_x, 0.0f);
}

}  // namespace
