#include "tests/engine/render/RenderTestEnvironment.h"

#include <gtest/gtest.h>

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

// Before main: Mesa reads the platform when the display is opened.
const bool sRegistered = [] {
  setenv("EGL_PLATFORM", "surfaceless", 1);
  ::testing::AddGlobalTestEnvironment(new GLEnvironment);
  return true;
}();

}  // namespace

iOSGLView* glView() { return sView; }

void readPixel(s32 x, s32 y, u8 out[4]) { glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out); }

bool pixelNear(const u8 p[4], u8 r, u8 g, u8 b, u8 a, u8 tolerance) {
  const u8 e[4] = {r, g, b, a};
  for (int i = 0; i < 4; ++i) {
    const int d = int(p[i]) - int(e[i]);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

}  // namespace kxtest

