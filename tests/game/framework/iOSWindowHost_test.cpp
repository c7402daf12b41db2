// The desktop window on a private Xvfb display: the presented picture turned
// to landscape and scaled with its aspect kept, input injected through SDL's
// event queue reaching the gesture and keyboard systems, the window's life
// cycle and size, and a whole run that the window's closing ends. Skipped
// where Xvfb is not installed.
#include "platform/ios/iOSWindowHost.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <SDL.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeThread.h"
#include "engine/core/NativeTime.h"
#include "engine/framework/iOSAppProcedure.h"
#include "engine/framework/sGesture.h"
#include "engine/framework/sKeyboard.h"
#include "engine/framework/sMain.h"
#include "game/framework/cGameAppProcedure.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSApplication.h"
#include "platform/ios/iOSGestureRecognizer.h"
#include "platform/ios/iOSView.h"
#include "tests/platform/ios/XvfbDisplay.h"
#include "tests/support/KxChildProcess.h"
#include "tests/support/KxTestMainSystem.h"

namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mDisplay.start()) GTEST_SKIP() << "no Xvfb to open a window on";
  }
  XvfbDisplay mDisplay;
};

// The procedure's life-cycle and resize slots, as letters in call order.
class LoggingProcedure : public cGameAppProcedure {
 public:
  using cGameAppProcedure::cGameAppProcedure;
  void didEnterBackground() override { mLog += 'B'; }
  void willEnterForeground() override { mLog += 'F'; }
  void willResignActive() override { mLog += 'i'; }
  void didBecomeActive() override { mLog += 'a'; }
  void willResizeDrawable() override { mLog += 'R'; }
  void didResizeDrawable() override { mLog += 'r'; }
  std::string mLog;
};

// A window with its view on a delegate in landscape (orientation 3), the
// main thread registered and the millisecond clock stepped by hand.
struct WindowWorld {
  WindowWorld() : procedure(&KxTestMainSystem::DTI, "KW2") {
    nativeSetManualClock(true, 1000);
    nativeStepClock(1000);
    nativeRegisterMainThread();
    native::setAppProcedure(&procedure);
    iOSAppDelegate::setFrameworkAppDelegate(&delegate);
    delegate.setDeviceOrientation(3);
    char why[256] = {};
    host = iOSWindowHost::open(why, sizeof why);
    EXPECT_NE(host, nullptr) << why;
    if (!host) return;
    view = iOSView::initMainViewWithWindow(host, 1.0f);
    EXPECT_NE(view, nullptr);
    host->showWindow();
    id = host->getWindowID();
  }
  ~WindowWorld() {
    delete view;
    delete host;
    iOSAppDelegate::setFrameworkAppDelegate(nullptr);
  }
  bool ready() const { return host && view; }
  bool pump() { return host->pumpEvents(view, &delegate); }
  void later(u32 ms) { nativeStepClock(ms); }

  void push(SDL_Event e) { EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  void button(bool down, s32 x, s32 y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    push(e);
  }
  void motion(s32 x, s32 y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
  }
  void wheel(s32 notches, s32 x, s32 y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = id;
    e.wheel.y = notches;
    e.wheel.preciseY = f32(notches);
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
    push(e);
  }
  void key(bool down, SDL_Scancode code) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = id;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    push(e);
  }
  void window(u8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = event;
    push(e);
  }

  LoggingProcedure procedure;
  iOSAppDelegate delegate;
  iOSWindowHost* host = nullptr;
  iOSView* view = nullptr;
  u32 id = 0;
};

// ---- the picture ----

struct Picture {
  std::vector<u8> rgba;
  s32 width = 0, height = 0;
  // Red, green, blue of a pixel counted from the top left.
  u32 at(s32 x, s32 y) const {
    const u8* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
    return u32(p[0]) << 16 | u32(p[1]) << 8 | p[2];
  }
};

constexpr u32 kRed = 0xff0000, kBlue = 0x0000ff, kBlack = 0;

void presentedPictureTurnsToLandscape() {
  WindowWorld w;
  ASSERT_TRUE(w.ready());
  s32 vw = 0, vh = 0;
  w.view->getViewSize(&vw, &vh);
  EXPECT_EQ(vw, iOSWindowHost::DEFAULT_HEIGHT);
  EXPECT_EQ(vh, iOSWindowHost::DEFAULT_WIDTH);
  // The renderer's way: a framebuffer over a render buffer whose storage the
  // view allocates. The portrait picture is blue with a red top-left quarter.
  GLuint framebuffer = 0, renderbuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glGenRenderbuffers(1, &renderbuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  ASSERT_TRUE(w.view->initBackbufferStorage());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, vh / 2, vw / 2, vh / 2);  // GL rows from the bottom: the top half
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  w.host->keepPresentedFrames(true);
  ASSERT_TRUE(w.view->flushBuffer());
  Picture p;
  ASSERT_TRUE(w.host->getPresentedFrame(&p.rgba, &p.width, &p.height));
  ASSERT_EQ(p.width, iOSWindowHost::DEFAULT_WIDTH);
  ASSERT_EQ(p.height, iOSWindowHost::DEFAULT_HEIGHT);
  // Held in landscape (home button right), the portrait top left is the
  // screen's bottom left.
  EXPECT_EQ(p.at(p.width / 4, p.height * 3 / 4), kRed);
  EXPECT_EQ(p.at(p.width * 3 / 4, p.height * 3 / 4), kBlue);
  EXPECT_EQ(p.at(p.width / 4, p.height / 4), kBlue);
  EXPECT_EQ(p.at(p.width * 3 / 4, p.height / 4), kBlue);
  // The renderer's context and bindings are as they were.
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(GLuint(bound), framebuffer);

  // A square window keeps the picture's aspect: bands above and below.
  SDL_SetWindowSize(SDL_GetWindowFromID(w.id), 800, 800);
  EXPECT_TRUE(kxWaitUntil([&] {
    s32 dw = 0, dh = 0;
    w.host->getDrawableSize(&dw, &dh);
    return dw == 800 && dh == 800;
  }));
  ASSERT_TRUE(w.view->flushBuffer());
  ASSERT_TRUE(w.view->flushBuffer());
  ASSERT_TRUE(w.host->getPresentedFrame(&p.rgba, &p.width, &p.height));
  ASSERT_EQ(p.width, 800);
  ASSERT_EQ(p.height, 800);
  // 1066 x 640 fitted to 800 wide is 480 high, from row 160 to 640.
  EXPECT_EQ(p.at(400, 100), kBlack);
  EXPECT_EQ(p.at(400, 700), kBlack);
  EXPECT_EQ(p.at(200, 580), kRed);
  EXPECT_EQ(p.at(600, 580), kBlue);
  EXPECT_EQ(p.at(200, 220), kBlue);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteRenderbuffers(1, &renderbuffer);
}

TEST_F(WindowTest, APresentedFrameShowsTheGameTurnedToLandscapeWithItsAspectKept) {
  KX_EXPECT_IN_CHILD(presentedPictureTurnsToLandscape());
}

// ---- input ----

struct GestureWorld : WindowWorld {
  GestureWorld() {
    if (!ready()) return;
    main = new sMain;
    main->setMainLoopThread(s32(nativeGetCurrentThreadId()));
    native::setGestureSet(3);
    gesture = new sGesture;
    gesture->update();         // registers the handles
    view->runMainThreadWork();  // the view takes them on its main thread
  }
  ~GestureWorld() {
    delete gesture;
    delete main;
  }
  u32 frame() {
    gesture->update();
    return gesture->getTrg();
  }
  sMain* main = nullptr;
  sGesture* gesture = nullptr;
};

void clickDragAndWheel() {
  GestureWorld w;
  ASSERT_TRUE(w.ready());
  ASSERT_EQ(w.view->getUserGestureCount(), 9u);
  // A click is a tap once no second click can follow. Down and up in one
  // pump, before any frame: the finger is still down for one frame, where
  // the click was, and up the next.
  w.button(true, 533, 320);
  w.button(false, 533, 320);
  w.pump();
  const u32 first = w.frame();
  EXPECT_EQ(first & sGesture::GESTURE_TOUCH, u32(sGesture::GESTURE_TOUCH)) << "a quick click is a touch";
  EXPECT_EQ(first & sGesture::GESTURE_TAP, 0u) << "a tap before the sequence could go on";
  EXPECT_EQ(w.gesture->getTouchNum(), 1u);
  const KxVector2 at = w.gesture->getTouchPos(0);
  w.later(u32(iOSGestureRecognizer::TAP_MAX_INTERVAL * 1000) + 1);
  w.pump();
  EXPECT_EQ(w.frame(), u32(sGesture::GESTURE_TAP));
  EXPECT_EQ(w.gesture->getRel(), u32(sGesture::GESTURE_TOUCH));
  EXPECT_EQ(w.gesture->getTouchNum(), 0u);
  // The landscape window's centre is the portrait screen's centre.
  s32 vw = 0, vh = 0;
  w.view->getViewSize(&vw, &vh);
  EXPECT_NEAR(at.x, vh / 2.0f, 2.0f);
  EXPECT_NEAR(at.y, vw / 2.0f, 2.0f);

  // A quick drag to the right across the landscape window is a swipe to the
  // game's right.
  w.later(1000);
  w.button(true, 300, 320);
  w.motion(360, 322);
  w.motion(420, 324);
  w.button(false, 480, 325);
  w.pump();
  EXPECT_EQ(w.frame() & sGesture::GESTURE_SWIPE, u32(sGesture::GESTURE_SWIPE));
  EXPECT_EQ(w.gesture->getSwipeDirection(), u32(native::SWIPE_RIGHT));

  // A wheel notch: a pinch that ends once the wheel is quiet.
  w.later(1000);
  w.wheel(1, 533, 320);
  w.pump();
  EXPECT_EQ(w.frame(), u32(sGesture::GESTURE_PINCH));
  // The next update holds the step still; the quiet ones after it end the pinch.
  for (u32 i = 0; i <= iOSTouchTracker::WHEEL_END_UPDATES; ++i) w.pump();
  w.gesture->update();
  EXPECT_EQ(w.gesture->getRel(), u32(sGesture::GESTURE_PINCH));

  // Ctrl held with the drag: two fingers mirrored around the centre pinch and turn.
  w.key(true, SDL_SCANCODE_LCTRL);
  w.button(true, 300, 200);
  w.pump();
  w.motion(250, 120);
  w.pump();
  w.gesture->update();
  EXPECT_EQ(w.gesture->getOn() & (sGesture::GESTURE_PINCH | sGesture::GESTURE_ROTATION),
            u32(sGesture::GESTURE_PINCH | sGesture::GESTURE_ROTATION));
  EXPECT_EQ(w.gesture->getTouchNum(), 2u);
  w.button(false, 250, 120);
  w.key(false, SDL_SCANCODE_LCTRL);
  w.pump();
  w.gesture->update();
  EXPECT_EQ(w.gesture->getRel() & (sGesture::GESTURE_PINCH | sGesture::GESTURE_ROTATION),
            u32(sGesture::GESTURE_PINCH | sGesture::GESTURE_ROTATION));
  EXPECT_EQ(w.gesture->getTouchNum(), 0u);
}

TEST_F(WindowTest, AClickIsATapADragASwipeInGameOrientationAndTheWheelAPinch) {
  KX_EXPECT_IN_CHILD(clickDragAndWheel());
}

void mouseInGestureSetOne() {
  WindowWorld w;
  ASSERT_TRUE(w.ready());
  // The single touch is the game's position of the pointer.
  w.button(true, 100, 50);
  w.pump();
  EXPECT_EQ(native::getTapState(), 0);
  s32 x = 0, y = 0;
  native::getTouchPosition(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  w.motion(120, 60);
  w.pump();
  native::getTouchPosition(&x, &y);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 60);
  // Losing the mouse cancels the finger.
  w.window(SDL_WINDOWEVENT_LEAVE);
  w.pump();
  EXPECT_EQ(native::getTapState(), 4);
  w.button(false, 120, 60);
  w.pump();
  // A wheel notch is one pinch step: two fingers 40 points apart spread by a tenth.
  w.wheel(1, 533, 320);
  w.pump();
  EXPECT_EQ(native::getTapState(), 3);
  EXPECT_NEAR(native::getPinchScaleDiff(), 1.0f, 1e-5f);
  w.pump();
  EXPECT_EQ(native::getPinchScaleDiff(), 0.0f) << "one step per notch";
  for (u32 i = 0; i < iOSTouchTracker::WHEEL_END_UPDATES; ++i) w.pump();
  EXPECT_EQ(native::getTapState(), 4);
  // A click on the band beside the picture is no touch.
  SDL_SetWindowSize(SDL_GetWindowFromID(w.id), 1066, 800);
  EXPECT_TRUE(kxWaitUntil([&] {
    s32 dw = 0, dh = 0;
    w.host->getDrawableSize(&dw, &dh);
    return dh == 800;
  }));
  f64 vx, vy;
  EXPECT_FALSE(w.host->windowToView(*w.view, 533, 20, &vx, &vy, false));
  EXPECT_TRUE(w.host->windowToView(*w.view, 533, 400, &vx, &vy, false));
}

TEST_F(WindowTest, TheLeftButtonIsOneFingerUntilTheWindowLosesTheMouse) { KX_EXPECT_IN_CHILD(mouseInGestureSetOne()); }

void keysAndLifeCycle() {
  WindowWorld w;
  ASSERT_TRUE(w.ready());
  sKeyboard keyboard;
  // A press and release between two frames still shows for one frame.
  w.key(true, SDL_SCANCODE_A);
  w.key(false, SDL_SCANCODE_A);
  w.key(true, SDL_SCANCODE_RETURN);
  w.pump();
  keyboard.update();
  EXPECT_TRUE(keyboard.getTrg().test(SDL_SCANCODE_A));
  EXPECT_TRUE(keyboard.getOn().test(SDL_SCANCODE_RETURN));
  keyboard.update();
  EXPECT_TRUE(keyboard.getRel().test(SDL_SCANCODE_A));
  EXPECT_TRUE(keyboard.getOn().test(SDL_SCANCODE_RETURN));

  // Focus and minimising are the application's life cycle; the keys held
  // are let go with the focus.
  w.procedure.mLog.clear();
  w.window(SDL_WINDOWEVENT_FOCUS_LOST);
  w.window(SDL_WINDOWEVENT_FOCUS_GAINED);
  w.window(SDL_WINDOWEVENT_MINIMIZED);
  w.window(SDL_WINDOWEVENT_FOCUS_LOST);
  w.window(SDL_WINDOWEVENT_RESTORED);
  w.pump();
  EXPECT_EQ(w.procedure.mLog.substr(0, 6), "iaiBFa");
  keyboard.update();
  EXPECT_FALSE(keyboard.getOn().test(SDL_SCANCODE_RETURN));

  // A new window size reaches the view through the resize road once.
  w.procedure.mLog.clear();
  SDL_SetWindowSize(SDL_GetWindowFromID(w.id), 800, 600);
  EXPECT_TRUE(kxWaitUntil([&] {
    w.pump();
    s32 vw = 0, vh = 0;
    w.view->getViewSize(&vw, &vh);
    return vw == 600 && vh == 800;
  }));
  EXPECT_EQ(w.procedure.mLog, "Rr");
  // The game's idle timer is the screen saver.
  native::setIdleTimerEnabled(false);
  w.pump();
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());
  native::setIdleTimerEnabled(true);
  w.pump();
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
  // Closing the window is the end of the run.
  w.window(SDL_WINDOWEVENT_CLOSE);
  EXPECT_FALSE(w.pump());
}

TEST_F(WindowTest, KeysReachTheKeyboardAndTheWindowDrivesTheLifeCycle) { KX_EXPECT_IN_CHILD(keysAndLifeCycle()); }

// ---- whole runs ----

class ClosingProcedure : public cGameAppProcedure {
 public:
  using cGameAppProcedure::cGameAppProcedure;
  void tick(bool terminating) override {
    if (!terminating && ++mTicks == 5) {
      iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate();
      SDL_Event e{};
      e.type = SDL_WINDOWEVENT;
      e.window.event = SDL_WINDOWEVENT_CLOSE;
      e.window.windowID = static_cast<iOSWindowHost*>(d->getMainWindow())->getWindowID();
      SDL_PushEvent(&e);
    }
    cGameAppProcedure::tick(terminating);
  }
  bool willTerminate() override {
    ++mTerminateRequests;
    return cGameAppProcedure::willTerminate();
  }
  u32 mTicks = 0;
  u32 mTerminateRequests = 0;
};

void closingEndsTheRun() {
  KxTestMainSystem::reset();
  ClosingProcedure procedure(&KxTestMainSystem::DTI, "KW2");
  native::setAppProcedure(&procedure);
  initMemory();
  iOSAppDelegate* d = iOSCreateDelegate("SkeletonAppDelegate");
  d->setWindowHost(iOSWindow::HOST_WINDOW);
  ASSERT_TRUE(d->didFinishLaunching());
  ASSERT_EQ(d->getMainWindow()->getHost(), iOSWindow::HOST_WINDOW);
  iOSApplicationOptions options;
  options.frames = 600;
  EXPECT_EQ(iOSRunLoop(d, options), 0);
  EXPECT_LT(procedure.mTicks, 600u);
  EXPECT_EQ(procedure.mTerminateRequests, 1u) << "the close goes through termination";
  EXPECT_TRUE(d->isGameThreadTerminated());
  EXPECT_TRUE(d->isGameDeleted());
  EXPECT_EQ(KxTestMainSystem::destroyed(), 1u);
  delete d;
}

TEST_F(WindowTest, ClosingTheWindowEndsTheRunAsTerminationDoes) { KX_EXPECT_IN_CHILD(closingEndsTheRun()); }

// With a display and no option the program opens a window.
class HostProcedure : public cGameAppProcedure {
 public:
  using cGameAppProcedure::cGameAppProcedure;
  void tick(bool terminating) override {
    if (iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate()) mHost = d->getMainWindow()->getHost();
    cGameAppProcedure::tick(terminating);
  }
  iOSWindow::Host mHost = iOSWindow::HOST_AUTO;
};

void displayMeansAWindow(const char* option, iOSWindow::Host expected) {
  KxTestMainSystem::reset();
  HostProcedure procedure(&KxTestMainSystem::DTI, "KW2");
  native::setAppProcedure(&procedure);
  initMemory();
  char program[] = "kw2", frames[] = "--frames", three[] = "3";
  std::string chosen = option ? option : "";
  char* argv[] = {program, frames, three, chosen.data(), nullptr};
  EXPECT_EQ(iOSApplicationMain(option ? 4 : 3, argv, "SkeletonAppDelegate"), 0);
  EXPECT_EQ(procedure.mHost, expected);
}

TEST_F(WindowTest, WithADisplayTheProgramOpensAWindowUnlessToldHeadless) {
  KX_EXPECT_IN_CHILD(displayMeansAWindow(nullptr, iOSWindow::HOST_WINDOW));
  KX_EXPECT_IN_CHILD(displayMeansAWindow("--headless", iOSWindow::HOST_HEADLESS));
}

}  // namespace
