#pragma once
// The application's main window: what the view is shown in and draws with.
// There are two hosts, chosen once at launch: headless (an OpenGL ES context
// on Mesa's surfaceless platform, nothing on screen) and a desktop window
// (SDL2, an OpenGL ES context on the window). The window stands in for the
// phone's screen as well: its size in points is the main screen's bounds and
// its pixel density the screen's scale.
#include <atomic>
#include <string>

#include "engine/core/KxTypes.h"

class iOSAppDelegate;
class iOSView;
class iOSViewController;

// An alert as the window shows it: a caption, a message and its buttons in
// order, each with the result code it hands to the alert-result hook.
struct iOSAlertButton {
  const char* title;
  s32 code;
};
// The pressed button's code goes to `answer` when one is given, else to the
// bridge's alert-result hook.
struct iOSAlert {
  const char* caption;
  const char* message;
  const iOSAlertButton* buttons;
  u32 buttonCount;
  void (*answer)(void* owner, s32 code) = nullptr;
  void* answerOwner = nullptr;

  void deliver(s32 code) const;
};

class iOSWindow {
 public:
  enum Host : s32 {
    HOST_AUTO,      // a window when a display exists, else headless
    HOST_HEADLESS,
    HOST_WINDOW,
  };
  // The screen both hosts start with, in points, portrait-shaped: held
  // sideways, its picture is the GUIs' 1066 x 640 layout screen.
  static constexpr s32 FIRST_SCREEN_WIDTH = 640;
  static constexpr s32 FIRST_SCREEN_HEIGHT = 1066;

  // What the view hands over at present: the bound render buffer holding the
  // portrait picture, its size in pixels and the interface orientation (1-4)
  // it is to be shown in.
  struct Frame {
    u32 renderbuffer;
    u32 generation;  // changes whenever the storage was allocated again
    s32 width, height;
    s32 orientation;
  };

  virtual ~iOSWindow();
  iOSWindow(const iOSWindow&) = delete;
  iOSWindow& operator=(const iOSWindow&) = delete;

  // Makes the main window of the given host (the title is not used). A
  // window that cannot be opened falls back to headless with one message on
  // standard error. Null only when not even headless can be had.
  static iOSWindow* initMainWindowWithTitle(const char* title, Host host);
  // A display to open a window on: X11 or Wayland is named in the environment.
  static bool hasDisplay();

  virtual Host getHost() const = 0;
  // Makes the window key and visible.
  virtual void showWindow() {}

  // The main screen's bounds in points (any shape) and its scale.
  f64 getScreenWidth() const { return mScreenWidth.load(std::memory_order_acquire); }
  f64 getScreenHeight() const { return mScreenHeight.load(std::memory_order_acquire); }
  f32 getScreenScale() const { return mScreenScale.load(std::memory_order_acquire); }

  iOSViewController* getRootViewController() const { return mpRootViewController; }
  void setRootViewController(iOSViewController* controller) { mpRootViewController = controller; }

  // ---- OpenGL ES, on the main thread ----
  // A new context, current on return, with its major version; null on failure.
  virtual void* createContext(s32* version) = 0;
  virtual void destroyContext(void* context) = 0;
  virtual bool makeCurrent(void* context) = 0;
  // Shows the frame; the context is current before and after.
  virtual void present(void* context, const Frame& frame) = 0;

  // ---- main thread, once per display tick before it runs ----
  // Turns the window's events into touches, keys, life-cycle calls of the
  // delegate (when given) and size changes of the view. False once the
  // window was closed: the run is to end as a termination signal ends it.
  virtual bool pumpEvents(iOSView* view, iOSAppDelegate* delegate);
  // How long before a tick's deadline the ticker lets it run, so that a swap
  // that waits for the display's refresh, not the timer, places the frame.
  virtual u64 getTickLeadNs() const { return 0; }

  // Main thread: shows the alert; the button pressed hands its code on
  // (`iOSAlert::deliver`). Headless nobody sees it: the answer hook
  // (tests) picks the button, and without one the alert goes unanswered.
  virtual void presentAlert(const iOSAlert& alert) { answerAlert(alert); }
  // Main thread: opens a web address in the desktop's browser. Headless it
  // is only recorded, so that nothing leaves a test run.
  virtual void openURL(const char* url) { recordOpenedURL(url); }
  // The address recorded last, cleared by the call; empty for none.
  static std::string takeOpenedURL();
  static void recordOpenedURL(const char* url);
  // The button index the headless answer picks, or -1 for none.
  using AlertAnswer = s32 (*)(const iOSAlert& alert);
  static void setAlertAnswer(AlertAnswer answer);
  static void answerAlert(const iOSAlert& alert);

 protected:
  iOSWindow(f64 screenWidth, f64 screenHeight, f32 screenScale);
  void setScreen(f64 width, f64 height, f32 scale);

 private:
  std::atomic<f64> mScreenWidth;
  std::atomic<f64> mScreenHeight;
  std::atomic<f32> mScreenScale;
  iOSViewController* mpRootViewController = nullptr;
};
