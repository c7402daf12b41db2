/*
 * Creates and binds OpenGL ES contexts on an EGL display that has neither a window nor a surface.
 * The context calls share the one display that getDisplay opens and initialises on first use. open
 * checks that display before it builds a host of the current view size, and createContext leaves
 * its new context current on the calling thread.
 */
#include "platform/ios/iOSHeadlessHost.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdlib>
#include <mutex>

#include "platform/ios/NativeBridge.h"

namespace {

EGLDisplay openSurfacelessDisplay() {
  // Mesa's surfaceless platform needs no window system and no device node.
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay) {
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d != EGL_NO_DISPLAY) return d;
  }
  // Reached when the extension call is absent or yields no display. Mesa reads this variable when
  // it picks a platform, so it is set before eglGetDisplay; the last argument, 0, keeps a value
  // already in the environment.
  setenv("EGL_PLATFORM", "surfaceless", 0);
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

void* iOSHeadlessHost::getDisplay() {
  // The display stays initialised for the process: a later context takes it
  // up again, and Mesa's terminate leaves a driver block behind.
  static EGLDisplay display = EGL_NO_DISPLAY;
  static std::once_flag once;
  // A failed attempt is not repeated: display then stays EGL_NO_DISPLAY for the rest of the
  // process.
  std::call_once(once, [] {
    EGLDisplay d = openSurfacelessDisplay();
    EGLint major = 0, minor = 0;
    if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) display = d;
  });
  return display;
}

iOSHeadlessHost* iOSHeadlessHost::open() {
  if (getDisplay() == EGL_NO_DISPLAY) return nullptr;
  s32 width = 0, height = 0;
  native::getViewSize(&width, &height);
  return new iOSHeadlessHost(width, height);
}

void* iOSHeadlessHost::createContext(s32* version) {
  EGLDisplay display = getDisplay();
  if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_ES_API)) return nullptr;
  const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configCount = 0;
  if (!eglChooseConfig(display, configAttribs, &config, 1, &configCount) || configCount < 1) config = nullptr;
  // A 3.x context brings multisample storage and framebuffer blits; 2.0 is the least.
  for (EGLint v : {3, 2}) {
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, v, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) continue;
    // Binding is part of the test: a context that cannot be made current without a surface is
    // destroyed and the next lower version tried.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
      eglDestroyContext(display, context);
      continue;
    }
    // The major version that was asked for, not one queried from the context.
    if (version) *version = v;
    return context;
  }
  return nullptr;
}

void iOSHeadlessHost::destroyContext(void* context) {
  if (!context) return;
  EGLDisplay display = getDisplay();
  // EGL puts off destroying a context while it is current, so it is unbound first.
  if (eglGetCurrentContext() == context) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, context);
}

bool iOSHeadlessHost::makeCurrent(void* context) {
  if (!context) return false;
  if (eglGetCurrentContext() == context) return true;
  return eglMakeCurrent(getDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, context);
}

void iOSHeadlessHost::present(void*, const Frame&) { glFlush(); }
