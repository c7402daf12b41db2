#include "platform/ios/iOSAppDelegate.h"

#include <cstdio>
#include <cstring>

#include "engine/core/KxSingleton.h"
#include "engine/core/NativeAutoreleasePool.h"
#include "engine/core/NativeSystem.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSCloudViewController.h"
#include "platform/ios/NativeMainQueue.h"
#include "platform/ios/NativeMovie.h"
#include "platform/ios/NativeSystemFontView.h"
#include "platform/ios/TextConsoleObject.h"

std::atomic<iOSAppDelegate*> iOSAppDelegate::spDelegate{nullptr};
std::atomic<iOSAppProcedureSlots*> iOSAppDelegate::spProcedure{nullptr};
std::atomic<iOSSoundProcedure*> iOSAppDelegate::spSoundProcedure{nullptr};
std::atomic<iOSCaptureProcedure*> iOSAppDelegate::spCaptureProcedure{nullptr};

namespace {
// This machine is neither a simulator nor a tablet.
constexpr const char* kDeviceModel = "Linux";
constexpr s32 kPhoneIdiom = 0;
}  // namespace

iOSAppDelegate::iOSAppDelegate() { nativeThreadInit(&mGameThread); }

iOSAppDelegate::~iOSAppDelegate() {
  deleteMainWindow();
  kxReleaseInstance(spDelegate, this);
}

s32 iOSAppDelegate::decideDeviceType(const char* model, s32 idiom, f32 scale) {
  const bool simulator = model && std::strstr(model, "Simulator");
  const bool pad = idiom == 1;
  const bool retina = scale > 1.0f;
  if (simulator) {
    if (pad) return 7;
    if (scale <= 0.0f) return 5;
    return retina ? 6 : 1;
  }
  if (pad) return retina ? 4 : 3;
  return retina ? 2 : 1;
}

f32 iOSAppDelegate::contentScale() const {
  return mpMainWindow ? mpMainWindow->getScreenScale() : 1.0f;
}

bool iOSAppDelegate::didFinishLaunching() {
  // The window decides the screen, so it comes before the device type.
  if (!createMainWindow()) {
    std::fprintf(stderr, "cannot create the main window with an OpenGL ES view\n");
    return false;
  }
  mDeviceType = decideDeviceType(kDeviceModel, kPhoneIdiom, mpMainWindow->getScreenScale());
  createGameApp();
  std::snprintf(mVersion, sizeof mVersion, "%s", KX_BUNDLE_SHORT_VERSION);
  return true;
}

void iOSAppDelegate::createGameApp() {
  showMainWindow();
  mFrameInterval = 1;
  mNextFrameInterval.store(1);
  mBackground = false;
  // The view's context is current on this thread: the render system finds it there.
  if (iOSAppProcedureSlots* p = getAppProcedure()) p->init();
  mGameThreadTerminated.store(false);
  nativeThreadSetName(&mGameThread, "Game/main loop");
  nativeThreadCreate(&mGameThread, 0x100000, &iOSAppDelegate::gameLoop, this);
  mGameThreadCreated = true;
  // The display link is the run loop's ticker, which calls updateFrame.
}

bool iOSAppDelegate::createMainWindow() {
  if (mpMainWindow) return mpView != nullptr;
  mpMainWindow = iOSWindow::initMainWindowWithTitle("", mWindowHost);
  if (mpMainWindow) mpView = iOSView::initMainViewWithWindow(mpMainWindow, contentScale());
  if (mpView) {
    mpViewController = new iOSViewController;
    mpViewController->setView(mpView);
    mpMainWindow->setRootViewController(mpViewController);
    mpView->setDeviceRotationDelegate(this);
  }
  if (!mpMainWindow || !mpView || !mpViewController) {
    deleteMainWindow();
    return false;
  }
  createDeviceOrientation();
  // The audio route and screenshot notifications have no source here; their
  // handlers are called directly.
  // The view keeps no transform: the window turns the picture at present.
  native::createTextConsole();
  return true;
}

void iOSAppDelegate::showMainWindow() {
  if (mpMainWindow) mpMainWindow->showWindow();
}

void iOSAppDelegate::deleteMainWindow() {
  deleteDeviceOrientation();
  if (mpView) {
    mpView->setDeviceRotationDelegate(nullptr);
    mpView->cleanUp();
  }
  delete mpView;
  mpView = nullptr;
  if (mpMainWindow) mpMainWindow->setRootViewController(nullptr);
  delete mpViewController;
  mpViewController = nullptr;
  delete mpMainWindow;
  mpMainWindow = nullptr;
}

void iOSAppDelegate::createDeviceOrientation() {
  mRawDeviceOrientation = 0;
  mDeviceOrientation = 1;
  mGameOrientation = 2;
  mOrientationNotification = true;
}

void iOSAppDelegate::deleteDeviceOrientation() {}

void iOSAppDelegate::gameLoop(void* argument) {
  auto* self = static_cast<iOSAppDelegate*>(argument);
  native::beginAutoreleasePool();
  if (iOSAppProcedureSlots* p = getAppProcedure()) p->run();
  native::endAutoreleasePool();
  self->mQuitRequested.store(true, std::memory_order_release);
  self->mGameThreadTerminated.store(true, std::memory_order_release);
}

void iOSAppDelegate::updateFrame() {
  // Work handed to the main thread (a new gesture set, a resize) first, so
  // that the frame executes on the drawable it was recorded for.
  if (mpView) mpView->runMainThreadWork();
  native::runMainQueue();
  native::movie::update();
  if (!mBackground) {
    if (mpView) mpView->setGLContext();
    if (iOSAppProcedureSlots* p = getAppProcedure()) p->tick(false);
  }
  if (TextConsoleObject* console = native::getTextConsole()) console->runMainThreadWork();
  const u32 next = mNextFrameInterval.load(std::memory_order_acquire);
  if (next != mFrameInterval && next != 0) mFrameInterval = next;
}

void iOSAppDelegate::captureFrame() {
  // Called inside the tick once the frame's list has executed, before the
  // game thread is let go: the capture's next update takes exactly this frame.
  iOSCaptureProcedure* capture = getCaptureProcedure();
  iOSGLView* gl = iOSGLView::get();
  if (mBackground || !capture || !capture->wantsFrame() || !gl) return;
  const s32 w = gl->getWidth(), h = gl->getHeight();
  mCaptureFrame.resize(size_t(w) * size_t(h) * 4);
  mCaptureScreen.resize(mCaptureFrame.size());
  if (!gl->readPixels(mCaptureFrame.data(), w, h)) return;
  s32 sw = 0, sh = 0;
  if (iOSGLView::rotateToScreen(mCaptureFrame.data(), w, h, getDeviceOrientation(), mCaptureScreen.data(), &sw, &sh))
    capture->submitFrame(mCaptureScreen.data(), sw, sh);
}

void iOSAppDelegate::rotateNotification(s32 o) {
  if (!mOrientationNotification) return;
  if (o == mRawDeviceOrientation) return;
  mRawDeviceOrientation = o;
  bool accepted = false;
  switch (getGameOrientation()) {
    case 0: accepted = o == 1 || o == 2; break;
    case 1: accepted = o == 3 || o == 4; break;
    case 2: accepted = o >= 1 && o <= 4; break;
    default: break;
  }
  if (!accepted) return;
  mDeviceOrientation.store(o, std::memory_order_release);
  // The status bar has no place in a window; the swipes follow the turn.
  if (mpView) mpView->changeSwipeGestureDirection(o);
  NativeSystemFontView::postOrientationChange();
}

void iOSAppDelegate::audioRouteChangeNotification(s32 reason, bool previousWasHeadphones, u32 currentHeadphones) {
  iOSSoundProcedure* sound = getSoundProcedure();
  if (!sound) return;
  if (reason == 2 && previousWasHeadphones) sound->headphonesChanged(false);
  if (reason == 1)
    for (u32 i = 0; i < currentHeadphones; ++i) sound->headphonesChanged(true);
  sound->audioRouteChanged();
}

void iOSAppDelegate::userTookScreenshot() {
  if (iOSSoundProcedure* sound = getSoundProcedure()) sound->screenshotTaken(true);
}

void iOSAppDelegate::applicationDidEnterBackground() {
  mBackground = true;
  if (iOSSoundProcedure* sound = getSoundProcedure()) sound->didEnterBackground();
  if (iOSAppProcedureSlots* p = getAppProcedure()) p->didEnterBackground();
}

void iOSAppDelegate::applicationWillEnterForeground() {
  if (iOSAppProcedureSlots* p = getAppProcedure()) p->willEnterForeground();
  if (iOSCloudViewController* cloud = getCloudViewController()) cloud->viewWillAppear();
  mBackground = false;
}

void iOSAppDelegate::applicationWillResignActive() {
  native::movie::suspend();
  if (iOSAppProcedureSlots* p = getAppProcedure()) p->willResignActive();
  if (iOSCloudViewController* cloud = getCloudViewController()) cloud->viewWillDisappear();
}

void iOSAppDelegate::applicationDidBecomeActive() {
  native::movie::resume();
  if (iOSAppProcedureSlots* p = getAppProcedure()) p->didBecomeActive();
  if (iOSCloudViewController* cloud = getCloudViewController()) cloud->applicationDidBecomeActive();
}

void iOSAppDelegate::applicationDidReceiveMemoryWarning() {
  if (iOSAppProcedureSlots* p = getAppProcedure()) p->didReceiveMemoryWarning();
}

void iOSAppDelegate::applicationWillTerminate() {
  native::beginAutoreleasePool();
  if (iOSAppProcedureSlots* p = getAppProcedure()) {
    if (p->willTerminate()) {
      // Hand frames over without drawing until the game thread has left its
      // loop, so that it is never left waiting for a tick.
      if (mpView) mpView->setGLContext();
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
  // The engine lets go of its GL objects in its own context.
  if (mpView) mpView->setGLContext();
  if (iOSAppProcedureSlots* p = getAppProcedure()) p->deleteGame();
  // What the engine's teardown queued for the main thread (releases) runs now.
  native::runMainQueue();
  deleteMainWindow();
  mpCloudViewController = nullptr;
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

f32 SkeletonAppDelegate::contentScaleFor(f32 s, s32 idiom) {
  if (idiom == 1) return s < 1.0f ? s : 1.0f;
  return s > 1.0f ? 2.0f : s;
}

f32 SkeletonAppDelegate::contentScale() const { return contentScaleFor(iOSAppDelegate::contentScale(), kPhoneIdiom); }
