/*
 * Shows the engine's portrait picture in a desktop SDL window and turns that window's input back
 * into touches on the view. Two GL contexts share their objects: the engine draws its render
 * buffer in one, and `present` copies it to a texture in the other and draws it turned and
 * letterboxed. `pictureRect` places the picture for drawing and for input alike. Each tick,
 * `pumpEvents` runs the tracker's time-outs, then the queued events, then a pending screen change.
 * Mouse, wheel and fingers go through `mTracker`, while keys go straight to the view.
 */
#include "platform/ios/iOSWindowHost.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/NativeTime.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSGLView.h"
#include "platform/ios/iOSView.h"

namespace {

const char* const kVertexShader =
    "attribute vec2 aPosition;\n"
    "attribute vec2 aTexCoord;\n"
    "varying vec2 vTexCoord;\n"
    "void main() {\n"
    "  vTexCoord = aTexCoord;\n"
    "  gl_Position = vec4(aPosition, 0.0, 1.0);\n"
    "}\n";

const char* const kFragmentShader =
    "precision mediump float;\n"
    "varying vec2 vTexCoord;\n"
    "uniform sampler2D uPicture;\n"
    "void main() { gl_FragColor = texture2D(uPicture, vTexCoord); }\n";

// Returns 0 when the source does not compile, with the shader object already deleted, so the
// caller has nothing to free for it.
GLuint compile(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// A null buffer or a size of 0 drops the text; a text that is too long is cut and still
// terminated.
void setWhy(char* why, u64 size, const char* text) {
  if (why && size) std::snprintf(why, size_t(size), "%s", text);
}

// The video subsystem and its GL library, once loaded, stay for the process,
// as the headless display does: unloading the GL library terminates its EGL
// display, and Mesa then unloads its driver with blocks still held from the
// driver's own globals. Windows come and go on top.
bool holdVideo(char* why, u64 whySize) {
  // Set only after both steps below succeed, so a failed attempt can be repeated by a later
  // `open`.
  static bool held = false;
  if (held) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    setWhy(why, whySize, SDL_GetError());
    return false;
  }
  if (SDL_GL_LoadLibrary(nullptr) != 0) {
    setWhy(why, whySize, SDL_GetError());
    // Undoes the first step, so that a retry starts from the same state as the first attempt.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  held = true;
  return true;
}

// Touch-screen fingers get hashes of their own, clear of the mouse's.
u64 fingerHash(const SDL_TouchFingerEvent& f) {
  // Both ids are cut to 32 bits and packed, device high and finger low. Device 1 with finger 2
  // gives 16 + 4294967298 = 4294967314, so the same finger number on two devices stays apart.
  return 16 + ((u64(u32(f.touchId)) << 32) | u64(u32(f.fingerId)));
}

}  // namespace

// Takes over the window and both contexts; the destructor frees them. The default size given to
// the base is only a start value, replaced at the end by the window's real size.
iOSWindowHost::iOSWindowHost(SDL_Window* window, void* engineContext, void* presentContext, s32 version)
    : iOSWindow(DEFAULT_HEIGHT, DEFAULT_WIDTH, 1.0f),
      mpWindow(window),
      mEngineContext(engineContext),
      mPresentContext(presentContext),
      mVersion(version),
      mLastMs(nativeGetTimeMs()) {
  // The swap waits for the display's refresh when the driver allows it.
  SDL_GL_MakeCurrent(mpWindow, mPresentContext);
  // The swap interval belongs to the current context, so it is set while the presenter's context,
  // the one that swaps, is current. A refusal leaves `mVsync` false, and the tick then gets no
  // lead.
  mVsync = SDL_GL_SetSwapInterval(1) == 0;
  // The engine's context is left current, as it was on entry.
  SDL_GL_MakeCurrent(mpWindow, mEngineContext);
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(mpWindow, &ww, &wh);
  SDL_GL_GetDrawableSize(mpWindow, &dw, &dh);
  // The scale is drawable pixels per window point: a window 800 points wide with a 1600 pixel
  // drawable gives 2.0. A width of 0 falls back to 1.0 instead of dividing by it.
  setScreen(ww, wh, ww > 0 ? f32(dw) / f32(ww) : 1.0f);
}

iOSWindowHost* iOSWindowHost::open(char* why, u64 whySize) {
  if (!hasDisplay()) {
    setWhy(why, whySize, "no display");
    return nullptr;
  }
  // The run's own signal handlers end it; the wheel and the fingers are not
  // turned into each other; the idle timer decides about the screen saver.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL reads this hint while it loads the GL library, so it has to be set before `holdVideo`.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (!holdVideo(why, whySize)) return nullptr;
  // The first size fits the display's usable area.
  f64 w = DEFAULT_WIDTH, h = DEFAULT_HEIGHT;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    // One factor for both sides keeps the shape, and the 1.0 in the list means the window is only
    // ever made smaller. A usable height of 640 under a default height of 640 would give at most
    // 0.9, leaving room for the window's frame.
    const f64 fit = std::min({1.0, usable.w * 0.9 / w, usable.h * 0.9 / h});
    w *= fit;
    h *= fit;
  }
  // ES 3 is tried before ES 2. SDL applies these attributes when it makes the window and the
  // context, so each version gets a window of its own, and a failed round destroys what it made.
  for (s32 version : {3, 2}) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, version);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window =
        SDL_CreateWindow("kw2", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(w), int(h),
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window) {
      setWhy(why, whySize, SDL_GetError());
      continue;
    }
    SDL_GLContext engine = SDL_GL_CreateContext(window);
    SDL_GLContext presenter = nullptr;
    if (engine) {
      // A new context shares objects with the one current at that moment, which is the engine's,
      // just created. Without sharing, the engine's render buffer name would mean nothing to the
      // presenter. The attribute is put back so that it does not reach later contexts.
      SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
      presenter = SDL_GL_CreateContext(window);
      SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    }
    if (engine && presenter) return new iOSWindowHost(window, engine, presenter, version);
    // The second round overwrites the first one's text, so the caller reads the reason of the last
    // failure.
    setWhy(why, whySize, SDL_GetError());
    if (presenter) SDL_GL_DeleteContext(presenter);
    if (engine) SDL_GL_DeleteContext(engine);
    SDL_DestroyWindow(window);
  }
  return nullptr;
}

// The presenter's GL objects go first, because deleting them needs their context alive and
// current. The contexts follow, then the window they were made on. The engine's context is already
// null here if the view gave it back through `destroyContext`.
iOSWindowHost::~iOSWindowHost() {
  releasePresenter();
  if (mPresentContext) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(mPresentContext));
  if (mEngineContext) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(mEngineContext));
  SDL_GL_MakeCurrent(mpWindow, nullptr);
  SDL_DestroyWindow(mpWindow);
  // The screen saver setting is process-wide in SDL, so a window that turned it off turns it on
  // again.
  if (mScreenSaverDisabled) SDL_EnableScreenSaver();
}

// The window is created hidden, so nothing appears on screen until this call.
void iOSWindowHost::showWindow() {
  SDL_ShowWindow(mpWindow);
  SDL_RaiseWindow(mpWindow);
}

u32 iOSWindowHost::getWindowID() const { return SDL_GetWindowID(mpWindow); }

void iOSWindowHost::getDrawableSize(s32* width, s32* height) const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(mpWindow, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

// The counter wraps; its steps add up to a clock that does not.
u64 iOSWindowHost::nowMs() {
  const u32 t = nativeGetTimeMs();
  // Unsigned subtraction gives the right step across the wrap: from 0xFFFFFFF0 to 0x10 it is 32.
  // This holds as long as two calls are less than one full turn of the counter apart, about 49
  // days.
  mElapsedMs += u32(t - mLastMs);
  mLastMs = t;
  return mElapsedMs;
}

// A swap that waits for the refresh needs the tick started a little early.
u64 iOSWindowHost::getTickLeadNs() const { return mVsync ? 2000000u : 0; }

// ---- contexts ----

void* iOSWindowHost::createContext(s32* version) {
  // One view draws in the window: it takes the context made with it.
  if (!mEngineContext || mEngineContextTaken) return nullptr;
  if (SDL_GL_MakeCurrent(mpWindow, mEngineContext) != 0) return nullptr;
  // Marked as taken only after the context became current, so a failed call can be repeated.
  mEngineContextTaken = true;
  if (version) *version = mVersion;
  return mEngineContext;
}

// Only the engine's own context is accepted; null or another pointer is ignored. Once it is gone,
// `createContext` returns null for the rest of this window's life, since no new one is made.
void iOSWindowHost::destroyContext(void* context) {
  if (!context || context != mEngineContext) return;
  SDL_GL_MakeCurrent(mpWindow, nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
  mEngineContext = nullptr;
  mEngineContextTaken = false;
}

bool iOSWindowHost::makeCurrent(void* context) {
  if (!context) return false;
  // Asking for the context that is already current skips the switch, which would otherwise flush
  // the pending GL work.
  if (SDL_GL_GetCurrentContext() == context) return true;
  return SDL_GL_MakeCurrent(mpWindow, static_cast<SDL_GLContext>(context)) == 0;
}

// ---- present ----

bool iOSWindowHost::buildPresenter() {
  // Built once, at the first present, with the presenter's context current. The framebuffer object
  // made here is not shared between contexts, so it is usable in that context alone.
  if (mProgram) return true;
  if (mPresenterFailed) return false;
  const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  GLuint program = 0;
  if (vs && fs) {
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
      glDeleteProgram(program);
      program = 0;
    }
  }
  // Deleting an attached shader only marks it: the linked program keeps it until the program
  // itself goes.
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  if (!program) {
    // The failure is remembered, so later frames neither compile again nor repeat the message.
    mPresenterFailed = true;
    std::fprintf(stderr, "kw2: the window cannot draw its picture: its shader does not build\n");
    return false;
  }
  mProgram = program;
  mPositionLocation = glGetAttribLocation(program, "aPosition");
  mTexCoordLocation = glGetAttribLocation(program, "aTexCoord");
  glUseProgram(program);
  // The sampler reads texture unit 0, the unit `present` binds the picture to.
  glUniform1i(glGetUniformLocation(program, "uPicture"), 0);
  GLuint names[1];
  glGenBuffers(1, names);
  mBuffer = names[0];
  glGenFramebuffers(1, names);
  mReadFramebuffer = names[0];
  glGenTextures(1, names);
  mTexture = names[0];
  glBindTexture(GL_TEXTURE_2D, mTexture);
  // A size such as 640 x 1066 is no power of two, and ES 2 samples such a texture only with
  // clamped edges and a filter without mipmaps. Other settings would give black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

void iOSWindowHost::releasePresenter() {
  // A zero program means the presenter was never built, so there is nothing to delete.
  if (!mProgram || !mPresentContext) return;
  SDL_GL_MakeCurrent(mpWindow, mPresentContext);
  glDeleteProgram(mProgram);
  const GLuint buffer = mBuffer, framebuffer = mReadFramebuffer, texture = mTexture;
  glDeleteBuffers(1, &buffer);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
  mProgram = mBuffer = mReadFramebuffer = mTexture = 0;
}

// Fits the turned picture into the drawable, centred, in drawable pixels. A 1066 x 640 picture in
// a 1280 x 640 drawable has fit min(1.2, 1.0) = 1.0, so it keeps its size and starts at x = (1280
// - 1066) / 2 = 107. An empty picture or drawable gives a width and height of 0, which both
// callers test for.
void iOSWindowHost::pictureRect(s32 fw, s32 fh, s32 o, f64* x, f64* y, f64* w, f64* h) const {
  s32 sw = 0, sh = 0, dw = 0, dh = 0;
  iOSGLView::screenSize(o, fw, fh, &sw, &sh);
  getDrawableSize(&dw, &dh);
  const f64 fit = sw > 0 && sh > 0 ? std::min(f64(dw) / sw, f64(dh) / sh) : 0.0;
  *w = sw * fit;
  *h = sh * fit;
  *x = (dw - *w) * 0.5;
  *y = (dh - *h) * 0.5;
}

void iOSWindowHost::present(void* context, const Frame& f) {
  // Nothing to show leaves the window as it is, with no swap and no change of context.
  if (!mPresentContext || f.renderbuffer == 0 || f.width <= 0 || f.height <= 0) return;
  // The presenter reads what the renderer's context drew: that work is done first.
  glFinish();
  if (SDL_GL_MakeCurrent(mpWindow, mPresentContext) != 0) return;
  s32 dw = 0, dh = 0;
  getDrawableSize(&dw, &dh);
  if (buildPresenter()) {
    glBindFramebuffer(GL_FRAMEBUFFER, mReadFramebuffer);
    // The attachment is renewed when the name or the generation changes. Storage allocated again
    // in the engine's context under the same name is only sure to be seen here after a new attach.
    if (f.renderbuffer != mFrameRenderbuffer || f.generation != mFrameGeneration) {
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, f.renderbuffer);
      mFrameRenderbuffer = f.renderbuffer;
      mFrameGeneration = f.generation;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mTexture);
    // The texture's storage is made again only for a new size; other frames overwrite its pixels
    // in place.
    if (f.width != mTextureWidth || f.height != mTextureHeight) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, f.width, f.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      mTextureWidth = f.width;
      mTextureHeight = f.height;
    }
    const bool readable = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // A render buffer cannot be sampled by a shader, so its pixels are copied into the texture
    // first. This reads from the framebuffer bound above, so it must come before the switch to the
    // window's own framebuffer 0.
    if (readable) glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, f.width, f.height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, dw, dh);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Clears the whole drawable, which blackens the bars beside the picture. When the render
    // buffer cannot be read, the black is all that is shown.
    glClear(GL_COLOR_BUFFER_BIT);
    f64 rx, ry, rw, rh;
    pictureRect(f.width, f.height, f.orientation, &rx, &ry, &rw, &rh);
    if (readable && rw >= 1 && rh >= 1) {
      // The strip's corners, screen top left, bottom left, top right, bottom
      // right, and the view's point each shows.
      s32 sw = 0, sh = 0;
      iOSGLView::screenSize(f.orientation, f.width, f.height, &sw, &sh);
      const f32 corner[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
      f32 vertex[4][4];
      for (u32 i = 0; i < 4; ++i) {
        f64 vx = 0, vy = 0;
        // The turn lies entirely in the texture coordinates: the four screen corners stay put, and
        // each asks which view point it shows.
        iOSGLView::screenToView(f.orientation, f.width, f.height, corner[i][0] * sw, corner[i][1] * sh, &vx, &vy);
        // Maps 0..1 to clip space -1..1, with y turned over because the screen counts down and GL
        // counts up: the top left corner (0, 0) becomes (-1, 1).
        vertex[i][0] = corner[i][0] * 2.0f - 1.0f;
        vertex[i][1] = 1.0f - corner[i][1] * 2.0f;
        vertex[i][2] = f32(vx / f.width);
        vertex[i][3] = f32(1.0 - vy / f.height);  // texture rows run from the bottom
      }
      // GL counts the viewport's y from the bottom, but the picture is centred, so the margin is
      // the same from either edge and needs no conversion.
      glViewport(GLint(std::lround(rx)), GLint(std::lround(ry)), GLsizei(std::lround(rw)), GLsizei(std::lround(rh)));
      glUseProgram(mProgram);
      glBindBuffer(GL_ARRAY_BUFFER, mBuffer);
      glBufferData(GL_ARRAY_BUFFER, sizeof vertex, vertex, GL_STREAM_DRAW);
      glEnableVertexAttribArray(GLuint(mPositionLocation));
      glEnableVertexAttribArray(GLuint(mTexCoordLocation));
      // Each vertex is four floats, 16 bytes: the position in the first 8, the texture coordinate
      // from byte 8 on.
      glVertexAttribPointer(GLuint(mPositionLocation), 2, GL_FLOAT, GL_FALSE, sizeof vertex[0], nullptr);
      glVertexAttribPointer(GLuint(mTexCoordLocation), 2, GL_FLOAT, GL_FALSE, sizeof vertex[0],
                            reinterpret_cast<const void*>(2 * sizeof(f32)));
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
  }
  // The copy is taken before the swap, because the back buffer's contents are undefined after it.
  // Its size is the drawable's, so the bars are included.
  if (mKeepPresented && dw > 0 && dh > 0) {
    mPresented.resize(size_t(dw) * size_t(dh) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, dw, dh, GL_RGBA, GL_UNSIGNED_BYTE, mPresented.data());
    mPresentedWidth = dw;
    mPresentedHeight = dh;
  }
  SDL_GL_SwapWindow(mpWindow);
  // Puts the caller's context back, as the engine goes on drawing right after this returns.
  SDL_GL_MakeCurrent(mpWindow, static_cast<SDL_GLContext>(context));
}

// Gives a copy of the last kept frame, its rows from the bottom up as GL reads them. False until a
// present has run with `mKeepPresented` set.
bool iOSWindowHost::getPresentedFrame(std::vector<u8>* rgba, s32* width, s32* height) const {
  if (mPresented.empty()) return false;
  if (rgba) *rgba = mPresented;
  if (width) *width = mPresentedWidth;
  if (height) *height = mPresentedHeight;
  return true;
}

// ---- input ----

bool iOSWindowHost::windowToView(const iOSView& view, f64 wx, f64 wy, f64* vx, f64* vy, bool clamp) const {
  // Goes from window points to drawable pixels, to the picture, to the view's pixels, and last to
  // the view's points. With the window and drawable both 1280 x 640 and a 1066 x 640 picture
  // starting at 107, the pointer at (640, 320) lands on (533, 320), the picture's middle.
  s32 w = 0, h = 0, ww = 0, wh = 0, dw = 0, dh = 0;
  view.getViewSize(&w, &h);
  SDL_GetWindowSize(mpWindow, &ww, &wh);
  getDrawableSize(&dw, &dh);
  const s32 o = native::getDeviceOrientation();
  f64 rx, ry, rw, rh;
  pictureRect(w, h, o, &rx, &ry, &rw, &rh);
  if (ww <= 0 || wh <= 0 || rw <= 0 || rh <= 0) return false;
  s32 sw = 0, sh = 0;
  iOSGLView::screenSize(o, w, h, &sw, &sh);
  f64 sx = (wx * dw / ww - rx) * sw / rw;
  f64 sy = (wy * dh / wh - ry) * sh / rh;
  // In that example a pointer at x = 50 gives -57, which lies on the bar. With `clamp` it becomes
  // 0, the picture's edge; without it the point is refused.
  if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) {
    if (!clamp) return false;
    sx = std::clamp(sx, 0.0, f64(sw));
    sy = std::clamp(sy, 0.0, f64(sh));
  }
  f64 px = 0, py = 0;
  if (!iOSGLView::screenToView(o, w, h, sx, sy, &px, &py)) return false;
  // A content scale that is not positive counts as 1, which keeps the division defined.
  const f64 scale = view.getContentScale() > 0 ? f64(view.getContentScale()) : 1.0;
  *vx = px / scale;
  *vy = py / scale;
  return true;
}

void iOSWindowHost::mouseDown(iOSView* view, f64 wx, f64 wy, u64 ms) {
  f64 x, y;
  // A press on the bars starts no touch, and a second press while one is down is ignored, so the
  // tracker gets one mouse touch at a time.
  if (!view || mMouseDown || !windowToView(*view, wx, wy, &x, &y, false)) return;
  mMouseDown = true;
  // Ctrl is read once, at the press. Letting go of it during the drag therefore leaves the second
  // finger down until the button is released.
  mMirror = mCtrl;
  mTracker.began(MOUSE_TOUCH, x, y, ms);
  if (!mMirror) return;
  s32 w = 0, h = 0;
  view->getViewSize(&w, &h);
  const f64 scale = view->getContentScale() > 0 ? f64(view->getContentScale()) : 1.0;
  // The second finger is the first one mirrored through the view's centre: in a view of 640 x 1066
  // points, (100, 200) gives (540, 866). Moving away from the centre spreads the two fingers,
  // moving around it turns them.
  mTracker.began(MIRROR_TOUCH, w / scale - x, h / scale - y, ms);
}

void iOSWindowHost::mouseMoved(iOSView* view, f64 wx, f64 wy, u64 ms, bool up) {
  f64 x, y;
  // Positions are clamped here, so a drag that runs onto the bars goes on along the picture's
  // edge, and a release there still ends the touch.
  if (!view || !mMouseDown || !windowToView(*view, wx, wy, &x, &y, true)) return;
  s32 w = 0, h = 0;
  view->getViewSize(&w, &h);
  const f64 scale = view->getContentScale() > 0 ? f64(view->getContentScale()) : 1.0;
  const f64 mx = w / scale - x, my = h / scale - y;
  if (up) {
    mTracker.ended(MOUSE_TOUCH, x, y, ms);
    if (mMirror) mTracker.ended(MIRROR_TOUCH, mx, my, ms);
    mMouseDown = mMirror = false;
  } else {
    mTracker.moved(MOUSE_TOUCH, x, y, ms);
    if (mMirror) mTracker.moved(MIRROR_TOUCH, mx, my, ms);
  }
}

// Ends the mouse touch, and its mirror if there is one, without a position. A button release that
// arrives later finds `mMouseDown` false and does nothing.
void iOSWindowHost::cancelMouse(u64 ms) {
  if (!mMouseDown) return;
  mTracker.cancelled(MOUSE_TOUCH, ms);
  if (mMirror) mTracker.cancelled(MIRROR_TOUCH, ms);
  mMouseDown = mMirror = false;
}

// The flag lets the delegate hear of a change once: losing the focus and then being minimised
// makes one call, not two.
void iOSWindowHost::resignActive(iOSAppDelegate* delegate) {
  if (!mActive) return;
  mActive = false;
  if (delegate) delegate->applicationWillResignActive();
}

void iOSWindowHost::becomeActive(iOSAppDelegate* delegate) {
  // Focus gained while still in the background is not passed on; the restore event clears
  // `mBackground` first and then calls this itself.
  if (mActive || mBackground) return;
  mActive = true;
  if (delegate) delegate->applicationDidBecomeActive();
}

void iOSWindowHost::applyScreen(iOSView* view, iOSAppDelegate* delegate) {
  mScreenChanged = false;
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(mpWindow, &ww, &wh);
  SDL_GL_GetDrawableSize(mpWindow, &dw, &dh);
  // A window without a size keeps the last good bounds and scale, and avoids a division by zero.
  if (ww <= 0 || wh <= 0) return;
  const f32 scale = f32(dw) / f32(ww);
  const bool scaleChanged = scale != getScreenScale();
  const bool boundsChanged = ww != getScreenWidth() || wh != getScreenHeight();
  // Stored before the delegate is asked for its content scale, so that it finds the new screen
  // already in the window.
  setScreen(ww, wh, scale);
  if (!view) return;
  // A display of another density gives the content scale the launch would
  // have chosen there; the new bounds resize the drawable once for both.
  if (scaleChanged && delegate) view->setContentScale(delegate->contentScale());
  if (scaleChanged || boundsChanged) view->setScreenBounds(ww, wh);
}

void iOSWindowHost::handle(const SDL_Event& e, iOSView* view, iOSAppDelegate* delegate, bool* open) {
  // One clock value serves the whole event, so a finger and its mirror share the same time.
  const u64 ms = nowMs();
  const u32 id = getWindowID();
  switch (e.type) {
    case SDL_QUIT: *open = false; break;
    case SDL_WINDOWEVENT:
      if (e.window.windowID != id && e.window.windowID != 0) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: *open = false; break;
        // A pointer leaving the window cancels the mouse touch rather than ending it.
        case SDL_WINDOWEVENT_LEAVE: cancelMouse(ms); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          cancelMouse(ms);
          // The releases of keys held now may go to another window, so they are all let go here,
          // and Ctrl with them.
          if (view) view->releaseKeys();
          mCtrl = false;
          resignActive(delegate);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: becomeActive(delegate); break;
        case SDL_WINDOWEVENT_MINIMIZED:
          cancelMouse(ms);
          resignActive(delegate);
          if (!mBackground) {
            mBackground = true;
            if (delegate) delegate->applicationDidEnterBackground();
          }
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          if (mBackground) {
            // Cleared before `becomeActive`, which refuses to run in the background. The delegate
            // hears of the foreground first and of being active second.
            mBackground = false;
            if (delegate) delegate->applicationWillEnterForeground();
            becomeActive(delegate);
          }
          mScreenChanged = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: mScreenChanged = true; break;
        default: break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Mouse events that SDL made from a finger are dropped, since the finger events already
      // carry that touch.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (e.button.windowID != id && e.button.windowID != 0) break;
      if (e.type == SDL_MOUSEBUTTONDOWN)
        mouseDown(view, e.button.x, e.button.y, ms);
      else
        mouseMoved(view, e.button.x, e.button.y, ms, true);
      break;
    case SDL_MOUSEMOTION:
      // Only a pointer moving with the left button held drags the finger.
      if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) break;
      mouseMoved(view, e.motion.x, e.motion.y, ms, false);
      break;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID || !view) break;
      f32 notches = e.wheel.preciseY;
      // A flipped wheel reports its values with the sign reversed; negating them makes the same
      // turn mean the same on every desktop setting.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      f64 x, y;
      if (windowToView(*view, e.wheel.mouseX, e.wheel.mouseY, &x, &y, false)) mTracker.wheel(x, y, notches, ms);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (!view) break;
      int ww = 0, wh = 0;
      SDL_GetWindowSize(mpWindow, &ww, &wh);
      const u64 hash = fingerHash(e.tfinger);
      f64 x, y;
      const bool down = e.type == SDL_FINGERDOWN;
      // SDL gives finger positions as fractions of the window, 0 to 1, hence the products. A
      // finger going down must hit the picture, while its later moves and its end are clamped to
      // the edge so that the touch is not lost.
      if (!windowToView(*view, e.tfinger.x * ww, e.tfinger.y * wh, &x, &y, !down)) break;
      if (down)
        mTracker.began(hash, x, y, ms);
      else if (e.type == SDL_FINGERMOTION)
        mTracker.moved(hash, x, y, ms);
      else
        mTracker.ended(hash, x, y, ms);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      const SDL_Scancode code = e.key.keysym.scancode;
      if (code == SDL_SCANCODE_LCTRL || code == SDL_SCANCODE_RCTRL) mCtrl = down;
      // SDL's scancodes follow the USB HID usages the view expects, so they are passed on
      // unchanged.
      if (view) view->setKey(u32(code), down);
      break;
    }
    default: break;
  }
}

bool iOSWindowHost::pumpEvents(iOSView* view, iOSAppDelegate* delegate) {
  bool open = true;
  // The tracker needs its view before the update, which may already complete a gesture.
  mTracker.setView(view);
  // Time-outs first: a gesture that ends by waiting ends before new input.
  mTracker.update(nowMs());
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e, view, delegate, &open);
  // Done once after the queue is empty, so that a burst of size events during a drag of the
  // window's edge resizes the drawable once per tick.
  if (mScreenChanged) applyScreen(view, delegate);
  // The idle timer is the screen saver.
  const bool keepOn = delegate && delegate->isIdleTimerDisabled();
  // SDL is called only when the delegate's wish changes, not at every tick. Without a delegate the
  // screen saver stays allowed.
  if (keepOn != mScreenSaverDisabled) {
    mScreenSaverDisabled = keepOn;
    if (keepOn)
      SDL_DisableScreenSaver();
    else
      SDL_EnableScreenSaver();
  }
  // A close request does not stop the loop above: the events queued behind it are still handled
  // before false is returned.
  return open;
}

void iOSWindowHost::openURL(const char* url) {
  if (SDL_OpenURL(url) != 0) std::fprintf(stderr, "kw2: cannot open %s: %s\n", url, SDL_GetError());
}

// The box is modal: the main thread waits in `SDL_ShowMessageBox` until it is closed, so no ticks
// run meanwhile.
void iOSWindowHost::presentAlert(const iOSAlert& alert) {
  constexpr u32 kMaxButtons = 3;
  SDL_MessageBoxButtonData buttons[kMaxButtons] = {};
  const u32 n = alert.buttonCount < kMaxButtons ? alert.buttonCount : kMaxButtons;
  for (u32 i = 0; i < n; ++i) {
    // The id is the index into the alert's own list, so the answer maps back to its code however
    // the desktop arranges the buttons.
    buttons[i].buttonid = int(i);
    buttons[i].text = alert.buttons[i].title;
  }
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION;
  box.window = mpWindow;
  box.title = alert.caption;
  box.message = alert.message;
  box.numbuttons = int(n);
  box.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    std::fprintf(stderr, "kw2: cannot show an alert: %s\n", SDL_GetError());
    return;
  }
  // Closing the box without a button answers nothing.
  if (pressed >= 0 && u32(pressed) < n) alert.deliver(alert.buttons[pressed].code);
}
