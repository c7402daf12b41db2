#pragma once
// The application delegate: launches the game into the main window and its
// one view, runs the game thread, drives the display tick's half of every
// frame, turns life-cycle events into calls of the application and sound
// procedures, follows the device orientation and tears everything down.
// The window is headless or a desktop window, chosen before the launch.
#include <atomic>
#include <vector>

#include "engine/core/NativeThread.h"
#include "platform/ios/iOSAppProcedureSlots.h"
#include "platform/ios/iOSView.h"
#include "platform/ios/iOSViewController.h"
#include "platform/ios/iOSWindow.h"

class iOSCloudViewController;

class iOSAppDelegate {
 public:
  iOSAppDelegate();
  virtual ~iOSAppDelegate();
  iOSAppDelegate(const iOSAppDelegate&) = delete;
  iOSAppDelegate& operator=(const iOSAppDelegate&) = delete;

  static iOSAppDelegate* getFrameworkAppDelegate() { return spDelegate.load(std::memory_order_acquire); }
  static void setFrameworkAppDelegate(iOSAppDelegate* d) { spDelegate.store(d, std::memory_order_release); }
  static iOSAppProcedureSlots* getAppProcedure() { return spProcedure.load(std::memory_order_acquire); }
  static void setAppProcedure(iOSAppProcedureSlots* p) { spProcedure.store(p, std::memory_order_release); }
  static iOSSoundProcedure* getSoundProcedure() { return spSoundProcedure.load(std::memory_order_acquire); }
  static void setSoundProcedure(iOSSoundProcedure* p) { spSoundProcedure.store(p, std::memory_order_release); }
  static iOSCaptureProcedure* getCaptureProcedure() { return spCaptureProcedure.load(std::memory_order_acquire); }
  static void setCaptureProcedure(iOSCaptureProcedure* p) { spCaptureProcedure.store(p, std::memory_order_release); }

  // Which window the launch makes (headless unless told).
  void setWindowHost(iOSWindow::Host host) { mWindowHost = host; }

  // Life-cycle events, on the platform's main thread. The launch is false
  // when no window with a view could be made.
  virtual bool didFinishLaunching();
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
  void applicationWillResignActive();
  void applicationDidBecomeActive();
  void applicationDidReceiveMemoryWarning();
  void applicationWillTerminate();

  // The display tick.
  void updateFrame();
  // Main thread, when a frame's list has executed: hands its pixels, turned
  // to the screen's orientation, to a running capture.
  void captureFrame();
  // Performed on the main thread once the game thread has ended.
  void quitApp();

  // The main screen's scale; the game's delegate chooses its own.
  virtual f32 contentScale() const;
  const char* getVersion() const { return mVersion; }

  void setFrameInterval(u32 interval) { mNextFrameInterval.store(interval, std::memory_order_release); }
  u32 getFrameInterval() const { return mFrameInterval; }
  s32 getDeviceType() const { return mDeviceType; }
  // Another device type (1-7) than the launch decided: tests and tools set it.
  void setDeviceType(s32 type) {
    if (type >= 1 && type <= 7) mDeviceType = type;
  }
  s32 getRawDeviceOrientation() const { return mRawDeviceOrientation; }
  s32 getDeviceOrientation() const { return mDeviceOrientation.load(std::memory_order_acquire); }
  s32 getGameOrientation() const { return mGameOrientation.load(std::memory_order_acquire); }
  void setGameOrientation(s32 orientation) { mGameOrientation.store(orientation, std::memory_order_release); }
  // The interface turned to a new orientation (1-4) without a device
  // notification: tests and tools set it directly.
  void setDeviceOrientation(s32 orientation) {
    if (orientation >= 1 && orientation <= 4) mDeviceOrientation.store(orientation, std::memory_order_release);
  }
  // Whether the delegate follows device rotation (main thread).
  void activateOrientationNotification(bool on) {
    if (on != mOrientationNotification) mOrientationNotification = on;
  }
  bool isOrientationNotification() const { return mOrientationNotification; }

  // The device turned (UIDeviceOrientation values); nothing reports it on
  // this platform, so tests call it as the notification would.
  void rotateNotification(s32 deviceOrientation);
  // The audio route changed: the reason (1 a new device, 2 the old device
  // gone), whether the previous route's first output was headphones, and
  // how many outputs of the current route are headphones.
  void audioRouteChangeNotification(s32 reason, bool previousWasHeadphones, u32 currentHeadphones);
  void userTookScreenshot();

  // The application object's idle timer: while disabled the screen stays on.
  // Main thread; the window applies it at its next event pump.
  void setIdleTimerDisabled(bool disabled) { mIdleTimerDisabled.store(disabled, std::memory_order_release); }
  bool isIdleTimerDisabled() const { return mIdleTimerDisabled.load(std::memory_order_acquire); }

  bool isGameThreadTerminated() const { return mGameThreadTerminated.load(std::memory_order_acquire); }
  bool isQuitRequested() const { return mQuitRequested.load(std::memory_order_acquire); }
  bool isGameDeleted() const { return mGameDeleted; }
  bool isInBackground() const { return mBackground; }
  iOSWindow* getMainWindow() const { return mpMainWindow; }
  iOSView* getView() const { return mpView; }
  iOSViewController* getViewController() const { return mpViewController; }
  // Set on the main queue, read by the game thread's bridge.
  iOSCloudViewController* getCloudViewController() const {
    return mpCloudViewController.load(std::memory_order_acquire);
  }
  void setCloudViewController(iOSCloudViewController* c) { mpCloudViewController.store(c, std::memory_order_release); }

  // The device type (1-7) for a model text, an interface idiom (1 the pad)
  // and the main screen's scale; a screen that gives no scale passes 0.
  static s32 decideDeviceType(const char* model, s32 idiom, f32 screenScale);

 protected:
  void createGameApp();
  void deleteGameApp();
  bool createMainWindow();
  void deleteMainWindow();
  void showMainWindow();
  void createDeviceOrientation();
  void deleteDeviceOrientation();
  static void gameLoop(void* self);

  iOSWindow::Host mWindowHost = iOSWindow::HOST_HEADLESS;
  NativeThread mGameThread;
  bool mGameThreadCreated = false;
  std::atomic<bool> mGameThreadTerminated{false};
  std::atomic<bool> mQuitRequested{false};  // the game thread asked for quitApp
  std::atomic<bool> mIdleTimerDisabled{false};
  u32 mFrameInterval = 1;
  std::atomic<u32> mNextFrameInterval{1};
  bool mOrientationNotification = true;
  s32 mRawDeviceOrientation = 0;
  std::atomic<s32> mDeviceOrientation{1};  // read by the game thread's frame start
  std::atomic<s32> mGameOrientation{2};
  bool mBackground = false;
  bool mGameDeleted = false;
  iOSWindow* mpMainWindow = nullptr;
  iOSView* mpView = nullptr;
  iOSViewController* mpViewController = nullptr;
  s32 mDeviceType = 1;
  char mVersion[256] = {};
  std::atomic<iOSCloudViewController*> mpCloudViewController{nullptr};
  std::vector<u8> mCaptureFrame;  // main thread: the read-back for the capture system
  std::vector<u8> mCaptureScreen;  // the same in the screen's orientation

 private:
  static std::atomic<iOSAppDelegate*> spDelegate;
  static std::atomic<iOSAppProcedureSlots*> spProcedure;
  static std::atomic<iOSSoundProcedure*> spSoundProcedure;
  static std::atomic<iOSCaptureProcedure*> spCaptureProcedure;
};

// The game's delegate: landscape only, orientation notifications off, and a
// content scale of its own.
class SkeletonAppDelegate : public iOSAppDelegate {
 public:
  bool didFinishLaunching() override;
  f32 contentScale() const override;
  // A tablet (idiom 1) renders at most at scale 1, a phone at 2.
  static f32 contentScaleFor(f32 screenScale, s32 idiom);
};
