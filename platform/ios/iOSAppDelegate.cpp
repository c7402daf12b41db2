#include "platform/ios/iOSAppDelegate.h"

#include <cstdio>

#include "engine/core/NativeSystem.h"
#include "engine/framework/iOSAppProcedure.h"
#include "engine/framework/sCapture.h"
#include "platform/ios/NativeAutoreleasePool.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/TextConsoleObject.h"

std::atomic<iOSAppDelegate*> iOSAppDelegate::spDelegate{nullptr};
std::atomic<iOSAppProcedure*> iOSAppDelegate::spProcedure{nullptr};

iOSAppDelegate::iOSAppDelegate() { nativeThreadInit(&mGameThread); }

iOSAppDelegate::~iOSAppDelegate() {
  iOSAppDelegate* self = this;
  spDelegate.compare_exchange_strong(self, nullptr);
}

bool iOSAppDelegate::didFinishLaunching() {
  // Headless: a phone without a high-density screen.
  mDeviceType = 1;
  // The view's context is current on this thread before the game is created,
  // so that the render system finds it there.
  s32 width = 0, height = 0;
  native::getViewSize(&width, &height);
  if (!mGLView.create(width, height)) {
    std::fprintf(stderr, "cannot create the OpenGL ES context\n");
    return false;
  }
  native::createTextConsole();
  createGameApp();
  return true;
}

void iOSAppDelegate::createGameApp() {
  createDeviceOrientation();
  mFrameInterval = 1;
  mNextFrameInterval.store(1);
  mBackground = false;
  if (iOSAppProcedure* p = getAppProcedure()) p->init();
  mGameThreadTerminated.store(false);
  nativeThreadSetName(&mGameThread, "Game/main loop");
  nativeThreadCreate(&mGameThread, 0x100000, &iOSAppDelegate::gameLoop, this);
  mGameThreadCreated = true;
}

void iOSAppDelegate::createDeviceOrientation() {
  mRawDeviceOrientation = 0;
  mDeviceOrientation = 1;
  mGameOrientation = 2;
  mOrientationNotification = true;
}

void iOSAppDelegate::gameLoop(void* argument) {
  auto* self = static_cast<iOSAppDelegate*>(argument);
  native::beginAutoreleasePool();
  if (iOSAppProcedure* p = getAppProcedure()) p->run();
  native::endAutoreleasePool();
  self->mQuitRequested.store(true, std::memory_order_release);
  self->mGameThreadTerminated.store(true, std::memory_order_release);
}

void iOSAppDelegate::updateFrame() {
  if (!mBackground)
    if (iOSAppProcedure* p = getAppProcedure()) p->tick(false);
  if (TextConsoleObject* console = native::getTextConsole()) console->runMainThreadWork();
  const u32 next = mNextFrameInterval.load(std::memory_order_acquire);
  if (next != mFrameInterval && next != 0) mFrameInterval = next;
}

void iOSAppDelegate::captureFrame() {
  // Called inside the tick once the frame's list has executed, before the
  // game thread is let go: the capture's next update takes exactly this frame.
  sCapture* capture = sCapture::get();
  if (mBackground || !capture || !capture->wantsFrame() || !mGLView.isCreated()) return;
  const s32 w = mGLView.getWidth(), h = mGLView.getHeight();
  mCaptureFrame.resize(size_t(w) * size_t(h) * 4);
  mCaptureScreen.resize(mCaptureFrame.size());
  if (!mGLView.readPixels(mCaptureFrame.data(), w, h)) return;
  s32 sw = 0, sh = 0;
  if (iOSGLView::rotateToScreen(mCaptureFrame.data(), w, h, getDeviceOrientation(), mCaptureScreen.data(), &sw, &sh))
    capture->submitFrame(mCaptureScreen.data(), sw, sh);
}

void iOSAppDelegate::applicationDidEnterBackground() {
  mBackground = true;
  if (iOSAppProcedure* p = getAppProcedure()) p->didEnterBackground();
}

void iOSAppDelegate::applicationWillEnterForeground() {
  if (iOSAppProcedure* p = getAppProcedure()) p->willEnterForeground();
  mBackground = false;
}

void iOSAppDelegate::applicationWillResignActive() {
  if (iOSAppProcedure* p = getAppProcedure()) p->willResignActive();
}

void iOSAppDelegate::applicationDidBecomeActive() {
  if (iOSAppProcedure* p = getAppProcedure()) p->didBecomeActive();
}

void iOSAppDelegate::applicationDidReceiveMemoryWarning() {
  if (iOSAppProcedure* p = getAppProcedure()) p->didReceiveMemoryWarning();
}

void iOSAppDelegate::applicationWillTerminate() {
  native::beginAutoreleasePool();
  if (iOSAppProcedure* p = getAppProcedure()) {
    if (p->willTerminate()) {
      // Hand frames over without drawing until the game thread has left its
      // loop, so that it is never left waiting for a tick.
      while (mGameThreadCreated && !isGameThreadTerminated()) {
        p->tick(true);
        nativeSleep(1);
      }
    }
  }
  quitApp();
  native::endAutoreleasePool();
}

void iOSAppDelegate::quitApp() { deleteGameApp(); }

void iOSAppDelegate::deleteGameApp() {
  if (mGameDeleted) return;
  while (mGameThreadCreated && !isGameThreadTerminated()) nativeSleep(1);
  if (mGameThreadCreated) {
    nativeThreadJoin(&mGameThread);
    mGameThreadCreated = false;
  }
  if (iOSAppProcedure* p = getAppProcedure()) p->deleteGame();
  mGLView.destroy();
  native::releaseTextConsole();
  mGameDeleted = true;
  native::term();
}

bool SkeletonAppDelegate::didFinishLaunching() {
  setFrameworkAppDelegate(this);
  bool result = iOSAppDelegate::didFinishLaunching();
  mGameOrientation = 1;
  mRawDeviceOrientation = 3;
  mDeviceOrientation = 3;
  activateOrientationNotification(false);
  return result;
}
