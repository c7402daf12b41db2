/*
 * Gives the test program one shared GL view and helpers that read from its context and reset it.
 * Static initialisation registers an environment, which creates the view before the first test and
 * destroys it after the last, and a listener that resets the GL state after each test. Both go
 * through one pointer, which stays null when creation fails.
 */
#include "tests/engine/render/RenderTestEnvironment.h"

#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

#include <cstdlib>

#include "platform/ios/iOSGLView.h"

namespace kxtest {
namespace {

iOSGLView* sView = nullptr;

class GLEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static iOSGLView view;
    if (view.create(480, 320)) sView = &view;
  }
  void TearDown() override {
    if (sView) sView->destroy();
    sView = nullptr;
  }
};

// Tests share one context: each leaves it as a new context would be.
class GLStateReset : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (sView) resetGLState();
  }
};

// Before main: Mesa reads the platform when the display is opened.
const bool sRegistered = [] {
  setenv("EGL_PLATFORM", "surfaceless", 1);
  ::testing::AddGlobalTestEnvironment(new GLEnvironment);
  ::testing::UnitTest::GetInstance()->listeners().Append(new GLStateReset);
  return true;
}();

}  // namespace

iOSGLView* glView() { return sView; }

void readPixel(s32 x, s32 y, u8 out[4]) { glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out); }

bool withFreshContext(const std::function<void()>& body) {
  EGLDisplay display = eglGetCurrentDisplay();
  EGLContext shared = eglGetCurrentContext();
  if (display == EGL_NO_DISPLAY || shared == EGL_NO_CONTEXT || !sView) return false;
  const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // With no match the null config stands for EGL_NO_CONFIG_KHR; an EGL that refuses it gives no
  // context, and the function returns false.
  if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) config = nullptr;
  const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, sView->getContextVersion(), EGL_NONE};
  EGLContext fresh = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
  if (fresh == EGL_NO_CONTEXT) return false;
  const bool current = eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, fresh);
  if (current) body();
  // Runs even when the first switch failed, and before the destroy, since EGL keeps a current
  // context alive until it is released.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, shared);
  eglDestroyContext(display, fresh);
  return current;
}

void resetGLState() {
  static auto bindVertexArray = reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(eglGetProcAddress("glBindVertexArrayOES"));
  // Goes first, because the element buffer binding and the attribute arrays belong to the bound
  // vertex array; otherwise the resets below would alter a test's own object.
  if (bindVertexArray) bindVertexArray(0);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  for (GLenum unit = 0; unit < 16; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_CULL_FACE}) glDisable(cap);
  glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
  glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  glBlendColor(0.0f, 0.0f, 0.0f, 0.0f);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glStencilFunc(GL_ALWAYS, 0, ~0u);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glCullFace(GL_BACK);
  glViewport(0, 0, 0, 0);
  glScissor(0, 0, 0, 0);
  for (GLuint i = 0; i < 16; ++i) {
    glDisableVertexAttribArray(i);
    // Records the array buffer bound now, which is 0, so the attribute lets go of a test's buffer.
    glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttrib4f(i, 0.0f, 0.0f, 0.0f, 1.0f);
  }
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClearDepthf(1.0f);
  glClearStencil(0);
  // glGetError hands out one flag at a time; draining them keeps a test's errors, or those from
  // indices past the driver's limits above, out of the next test.
  while (glGetError() != GL_NO_ERROR) {
  }
}

bool pixelNear(const u8 p[4], u8 r, u8 g, u8 b, u8 a, u8 tolerance) {
  const u8 e[4] = {r, g, b, a};
  for (int i = 0; i < 4; ++i) {
    // A channel of 54 against 51 gives 3 and fails at tolerance 2, while 49 gives -2 and passes.
    const int d = int(p[i]) - int(e[i]);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

}  // namespace kxtest

