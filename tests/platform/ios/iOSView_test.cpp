// The headless view: position conversion, the single-touch state of gesture
// set 1, the pinch step and gesture sets (the virtual pad of set 2 has its
// own tests).
#include "platform/ios/iOSView.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSGLView.h"
#include "platform/ios/iOSWindow.h"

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
    // The event lists a second, later touch: only the first one counts. It
    // keeps its distance, so the two make no pinch.
    const iOSTouch t[2] = {touch(1, s.x, s.y, 0), touch(2, s.x + 200, s.y + 200, 2)};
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

// In pad mode the corner's triple tap, recognised from the view's touches,
// goes to the ring as a triple tap; taps elsewhere do not.
TEST_F(iOSViewTest, ThePadsCornerTripleTapGoesToTheRing) {
  makeView(375, 667, 2.0f);
  orient(3);
  native::setGestureSet(2);
  const iOSTouchEventBuffer* ring = mpView->getTouchEventBuffer();
  f64 now = 1.0;
  for (f64 x : {300.0, 337.5}) {  // game pixels (1259, 150), then the corner (1259, 75)
    for (u32 i = 0; i < 3; ++i, now += 0.2) {
      const iOSTouch t{9, x, 629.5, 0};
      mpView->touchesBegan(&t, 1, now);
      mpView->touchesEnded(&t, 1, now + 0.05);
    }
    mpView->advanceTime(now + 1.0);
    now += 2.0;
  }
  ASSERT_EQ(ring->count.load(), 1u);
  const iOSTouchEvent& e = ring->entries[ring->writeIndex.load()];
  EXPECT_EQ(e.event, 1);
  EXPECT_EQ(e.taps, 2);
  EXPECT_EQ(e.x, 675.0f);
  EXPECT_EQ(e.y, 1259.0f);
}

// The alert waits for the main thread; headless, the answer hook presses a
// button, whose code reaches the bridge's alert-result hook.
std::vector<std::string> gShown;
s32 gPress = -1;
std::vector<s32> gResults;

TEST_F(iOSViewTest, AnAlertShowsOnTheMainThreadAndHandsItsButtonsCode) {
  makeView();
  iOSWindow::setAlertAnswer([](const iOSAlert& a) {
    std::string shown = std::string(a.caption) + "/" + a.message + ":";
    for (u32 i = 0; i < a.buttonCount; ++i)
      shown += std::string(a.buttons[i].title) + "=" + std::to_string(a.buttons[i].code) + " ";
    gShown.push_back(shown);
    return gPress;
  });
  native::setAlertResultHook([](s32 code) {
    gResults.push_back(code);
    return code;
  });
  struct Case {
    s32 type;
    s32 press;
    const char* shown;
    std::vector<s32> results;
  };
  const Case cases[] = {
      {0, 0, "Save/Done?:Yes=0 ", {0}},
      {1, 0, "Save/Done?:No=2 Yes=1 ", {2}},
      {1, 1, "Save/Done?:No=2 Yes=1 ", {1}},
      {2, 0, "Save/Done?:Cancel=3 Yes=1 No=2 ", {3}},
      {2, 2, "Save/Done?:Cancel=3 Yes=1 No=2 ", {2}},
      {2, -1, "Save/Done?:Cancel=3 Yes=1 No=2 ", {}},  // nobody answers
      {7, 0, "Save/Done?:", {}},                       // no buttons
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    gShown.clear();
    gResults.clear();
    gPress = c.press;
    std::thread game([&] { mpView->openAlert("Save", "Done?", c.type); });
    game.join();
    EXPECT_TRUE(gShown.empty()) << "shown on the main thread only";
    mpView->runMainThreadWork();
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_EQ(gShown[0], c.shown);
    EXPECT_EQ(gResults, c.results);
    mpView->runMainThreadWork();
    EXPECT_EQ(gShown.size(), 1u) << "once";
  }
  // Texts are cut to 255 bytes.
  gShown.clear();
  gPress = -1;
  const std::string longText(400, 'm');
  mpView->openAlert(longText.c_str(), "", 0);
  mpView->runMainThreadWork();
  ASSERT_EQ(gShown.size(), 1u);
  EXPECT_EQ(gShown[0], std::string(255, 'm') + "/:Yes=0 ");
  iOSWindow::setAlertAnswer(nullptr);
  native::setAlertResultHook(nullptr);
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

}  // namespace
