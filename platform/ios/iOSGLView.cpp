/*
 * Holds the GL context a window makes, and passes finished frames from the bound renderbuffer to
 * that window. A create call must succeed first; until then the context, storage, read and flush
 * calls return false. The static helpers need no context: they map between the upright screen and
 * the view's own axes for orientations 1 to 4.
 */
#include "platform/ios/iOSGLView.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cmath>

#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSHeadlessHost.h"
#include "engine/core/KxSingleton.h"

std::atomic<iOSGLView*> iOSGLView::spView{nullptr};

iOSGLView::~iOSGLView() { destroy(); }

bool iOSGLView::create(iOSWindow* window, s32 width, s32 height) {
  // A repeated create succeeds but keeps the first window, context and size; setDrawableSize
  // changes the size.
  if (mContext) return true;
  if (!window) return false;
  s32 version = 0;
  void* context = window->createContext(&version);
  if (!context) return false;
  mpWindow = window;
  mContext = context;
  mVersion = version;
  mWidth.store(width, std::memory_order_release);
  mHeight.store(height, std::memory_order_release);
  mPresentCount.store(0);
  spView.store(this, std::memory_order_release);
  return true;
}

bool iOSGLView::create(s32 width, s32 height) {
  if (mContext) return true;
  if (!mpOwnWindow) mpOwnWindow = iOSHeadlessHost::open();
  // On failure the window opened here is deleted, so the next call opens a new one.
  if (create(mpOwnWindow, width, height)) return true;
  delete mpOwnWindow;
  mpOwnWindow = nullptr;
  return false;
}

void iOSGLView::destroy() {
  kxReleaseInstance(spView, this);
  // The context goes before mpOwnWindow is deleted, since mpWindow may point to that same window.
  if (mContext) mpWindow->destroyContext(mContext);
  mContext = nullptr;
  mpWindow = nullptr;
  delete mpOwnWindow;
  mpOwnWindow = nullptr;
}

void iOSGLView::setDrawableSize(s32 width, s32 height) {
  mWidth.store(width, std::memory_order_release);
  mHeight.store(height, std::memory_order_release);
}

bool iOSGLView::setGLContext() { return mContext && mpWindow->makeCurrent(mContext); }

bool iOSGLView::initBackbufferStorage() {
  if (!mContext) return false;
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, getWidth(), getHeight());
  // The number travels with each frame in flushBuffer, so the window can tell that the storage was
  // allocated again, even at an unchanged size.
  ++mStorageGeneration;
  return glGetError() == GL_NO_ERROR;
}

bool iOSGLView::readPixels(u8* out, s32 width, s32 height) {
  if (!mContext || !out || width <= 0 || height <= 0) return false;
  // Rows are packed without padding and arrive bottom row first; out needs width * height * 4
  // bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
  return glGetError() == GL_NO_ERROR;
}

bool iOSGLView::flushBuffer() {
  if (!mContext) return false;
  GLint renderbuffer = 0;
  // The frame shown is whichever renderbuffer is bound at this moment, so the caller binds its
  // colour buffer first.
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
  iOSWindow::Frame frame;
  frame.renderbuffer = u32(renderbuffer);
  frame.generation = mStorageGeneration;
  frame.width = getWidth();
  frame.height = getHeight();
  frame.orientation = native::getDeviceOrientation();
  mpWindow->present(mContext, frame);
  mPresentCount.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

// Both points count from the top left, while w and h are the view's size, not the screen's. With a
// 320 by 480 view in orientation 3, screen point (100, 20) becomes x = 320 - 20 = 300, y = 100.
bool iOSGLView::screenToView(s32 orientation, f64 w, f64 h, f64 sx, f64 sy, f64* vx, f64* vy) {
  f64 x, y;
  switch (orientation) {
    case 1: x = sx; y = sy; break;
    case 2: x = w - sx; y = h - sy; break;
    case 3: x = w - sy; y = sx; break;
    case 4: x = sy; y = h - sx; break;
    default: return false;
  }
  if (vx) *vx = x;
  if (vy) *vy = y;
  return true;
}

void iOSGLView::screenSize(s32 orientation, s32 width, s32 height, s32* sw, s32* sh) {
  const bool landscape = orientation == 3 || orientation == 4;
  if (sw) *sw = landscape ? height : width;
  if (sh) *sh = landscape ? width : height;
}

bool iOSGLView::rotateToScreen(const u8* view, s32 width, s32 height, s32 orientation, u8* out, s32* outWidth,
                               s32* outHeight) {
  if (!view || !out || width <= 0 || height <= 0 || orientation < 1 || orientation > 4) return false;
  s32 sw = 0, sh = 0;
  screenSize(orientation, width, height, &sw, &sh);
  const u32* in = reinterpret_cast<const u32*>(view);
  u32* o = reinterpret_cast<u32*>(out);
  for (s32 sy = 0; sy < sh; ++sy) {
    for (s32 sx = 0; sx < sw; ++sx) {
      // Screen pixel (sx, sy) from the top left, and the view pixel under its centre.
      f64 fx = 0, fy = 0;
      // The half keeps the point inside a pixel: in orientation 3, sy = 0 without it would give x
      // = width, one past the row.
      screenToView(orientation, width, height, sx + 0.5, sy + 0.5, &fx, &fy);
      const s32 vx = s32(std::floor(fx)), vy = s32(std::floor(fy));
      // Both images store the bottom row first, hence the flipped rows. For a 2 by 3 view in
      // orientation 3 the screen is 3 by 2, and its top left pixel, out index 3, takes view pixel
      // (1, 0), in index 5.
      o[size_t(sh - 1 - sy) * size_t(sw) + size_t(sx)] = in[size_t(height - 1 - vy) * size_t(width) + size_t(vx)];
    }
  }
  if (outWidth) *outWidth = sw;
  if (outHeight) *outHeight = sh;
  return true;
}

void* iOSGLView::getProcAddress(const char* name) {
  return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// Mesa's software rasteriser runs threads of its own that the thread
// sanitizer cannot see into; what it reports inside them is about Mesa.
extern "C" const char* __tsan_default_suppressions() { return "race:swrast_dri.so\nmutex:swrast_dri.so\n"; }
