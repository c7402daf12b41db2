#pragma once
// The desktop window host (SDL2): a resizable window with an OpenGL ES
// context, shown as a player holding the phone in landscape sees it. The
// portrait back buffer is turned to the interface orientation at present and
// scaled to the window with its aspect kept, by a small textured quad that a
// second context of the same share group draws, so that the renderer's
// context and its state cache are never touched.
//
// Input: the left mouse button is one finger (cancelled when the window
// loses the mouse); touch-screen fingers are fingers, several at once; the
// wheel gives pinch steps; Ctrl held while the button goes down adds a second
// finger mirrored around the window's centre, for pinch and rotation by hand.
// Keys reach the view as key states. Focus and minimising become the
// application's life cycle; closing the window ends the run.
#include <vector>

#include "platform/ios/iOSTouchTracker.h"
#include "platform/ios/iOSWindow.h"

struct SDL_Window;
union SDL_Event;

class iOSWindowHost : public iOSWindow {
 public:
  // The window's first size in points, landscape (shrunk to fit the display).
  static constexpr s32 DEFAULT_WIDTH = FIRST_SCREEN_HEIGHT;
  static constexpr s32 DEFAULT_HEIGHT = FIRST_SCREEN_WIDTH;
  // Touch hashes of the mouse's finger and of its mirrored twin.
  static constexpr u64 MOUSE_TOUCH = 1;
  static constexpr u64 MIRROR_TOUCH = 2;

  // Opens a hidden window with its contexts; null, with the reason in `why`,
  // when there is no display or no OpenGL ES context on it.
  static iOSWindowHost* open(char* why, u64 whySize);
  ~iOSWindowHost() override;

  Host getHost() const override { return HOST_WINDOW; }
  void showWindow() override;
  void* createContext(s32* version) override;
  void destroyContext(void* context) override;
  bool makeCurrent(void* context) override;
  void present(void* context, const Frame& frame) override;
  bool pumpEvents(iOSView* view, iOSAppDelegate* delegate) override;
  // A message box over the window, waiting for its answer.
  void presentAlert(const iOSAlert& alert) override;
  void openURL(const char* url) override;
  u64 getTickLeadNs() const override;

  u32 getWindowID() const;
  // The window's size in pixels (its drawable).
  void getDrawableSize(s32* width, s32* height) const;
  // Where a point of the window (points, from the top left) lies on the
  // view, in view points; false outside the picture unless clamped to it.
  bool windowToView(const iOSView& view, f64 wx, f64 wy, f64* vx, f64* vy, bool clamp) const;

  // Keeps a copy of every presented window picture (RGBA, rows from the
  // bottom), read back before the swap.
  void keepPresentedFrames(bool on) { mKeepPresented = on; }
  bool getPresentedFrame(std::vector<u8>* rgba, s32* width, s32* height) const;

 protected:
  iOSWindowHost(SDL_Window* window, void* engineContext, void* presentContext, s32 version);
  // The clock of touch timings, milliseconds.
  virtual u64 nowMs();  // the native millisecond counter, which tests can step

 private:
  void handle(const SDL_Event& e, iOSView* view, iOSAppDelegate* delegate, bool* open);
  void mouseDown(iOSView* view, f64 wx, f64 wy, u64 ms);
  void mouseMoved(iOSView* view, f64 wx, f64 wy, u64 ms, bool up);
  void cancelMouse(u64 ms);
  void resignActive(iOSAppDelegate* delegate);
  void becomeActive(iOSAppDelegate* delegate);
  void applyScreen(iOSView* view, iOSAppDelegate* delegate);
  bool buildPresenter();
  void releasePresenter();
  void pictureRect(s32 frameWidth, s32 frameHeight, s32 orientation, f64* x, f64* y, f64* w, f64* h) const;

  SDL_Window* mpWindow;
  void* mEngineContext;
  bool mEngineContextTaken = false;
  void* mPresentContext;
  s32 mVersion;
  bool mVsync = false;

  // The presenter's objects, in its own context.
  u32 mProgram = 0;
  u32 mBuffer = 0;
  u32 mReadFramebuffer = 0;
  u32 mTexture = 0;
  u32 mFrameRenderbuffer = 0;
  u32 mFrameGeneration = 0;
  s32 mTextureWidth = 0, mTextureHeight = 0;
  s32 mPositionLocation = -1, mTexCoordLocation = -1;
  bool mPresenterFailed = false;
  bool mKeepPresented = false;
  std::vector<u8> mPresented;
  s32 mPresentedWidth = 0, mPresentedHeight = 0;

  iOSTouchTracker mTracker;
  bool mMouseDown = false;
  bool mMirror = false;
  bool mCtrl = false;
  bool mActive = true;  // the run loop makes the application active first
  bool mBackground = false;
  bool mScreenChanged = false;
  bool mScreenSaverDisabled = false;
  u32 mLastMs;
  u64 mElapsedMs = 0;
};
