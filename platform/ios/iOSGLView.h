#pragma once
// The OpenGL ES half of the view: the context and the back buffer's storage.
// The context comes from the window the view is shown in (headless or a
// desktop window); the render buffer the renderer binds stands in for the
// view's drawable layer, and presenting hands it to the window, which shows
// it turned to the interface orientation.
#include <atomic>

#include "engine/core/KxTypes.h"

class iOSWindow;

class iOSGLView {
 public:
  iOSGLView() = default;
  ~iOSGLView();
  iOSGLView(const iOSGLView&) = delete;
  iOSGLView& operator=(const iOSGLView&) = delete;

  // A context of the window's, current on the calling thread, which stays the
  // only thread that calls GL; the drawable is width x height pixels. False
  // when the window gives no context.
  bool create(iOSWindow* window, s32 width, s32 height);
  // The same without a view: a headless context of its own (renderer tests
  // and benchmarks).
  bool create(s32 width, s32 height);
  void destroy();
  bool isCreated() const { return mContext != nullptr; }
  iOSWindow* getWindow() const { return mpWindow; }

  s32 getWidth() const { return mWidth.load(std::memory_order_acquire); }
  s32 getHeight() const { return mHeight.load(std::memory_order_acquire); }
  // The drawable's size for the next storage allocation (a resize).
  void setDrawableSize(s32 width, s32 height);
  // Major version of the context (3 on Mesa, 2 at the least).
  s32 getContextVersion() const { return mVersion; }

  // Makes the context current on the calling thread.
  bool setGLContext();
  // Allocates the storage of the bound render buffer as the drawable would.
  bool initBackbufferStorage();
  // Presents the bound render buffer.
  bool flushBuffer();
  u32 getPresentCount() const { return mPresentCount.load(std::memory_order_acquire); }

  // Reads the bound framebuffer's pixels, RGBA with rows from the bottom,
  // into out (width x height x 4 bytes). False without a context.
  bool readPixels(u8* out, s32 width, s32 height);

  static void* getProcAddress(const char* name);

  // Where a point of the screen, as the player sees it in the interface
  // orientation (1-4, from the top left, in view pixels), lies in the
  // portrait view (from the top left): the inverse of the touch conversion.
  // Landscape (3, 4) exchanges width and height. False for another orientation.
  static bool screenToView(s32 orientation, f64 viewWidth, f64 viewHeight, f64 sx, f64 sy, f64* vx, f64* vy);
  // The screen's size for a view of width x height in the orientation.
  static void screenSize(s32 orientation, s32 width, s32 height, s32* screenWidth, s32* screenHeight);
  // Turns pixels read from the view (rows from the bottom, width x height)
  // into the screen's orientation, rows from the bottom too. False for an
  // unknown orientation.
  static bool rotateToScreen(const u8* view, s32 width, s32 height, s32 orientation, u8* out, s32* outWidth,
                             s32* outHeight);

  // The GL half that presents: the main view's, or a standalone one.
  static iOSGLView* get() { return spView.load(std::memory_order_acquire); }

 private:
  iOSWindow* mpWindow = nullptr;
  iOSWindow* mpOwnWindow = nullptr;  // the headless window of a standalone context
  void* mContext = nullptr;
  std::atomic<s32> mWidth{0};
  std::atomic<s32> mHeight{0};
  s32 mVersion = 0;
  u32 mStorageGeneration = 0;
  std::atomic<u32> mPresentCount{0};

  static std::atomic<iOSGLView*> spView;
};
