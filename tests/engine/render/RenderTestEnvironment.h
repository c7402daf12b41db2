#pragma once
// The render tests run on Mesa's headless context, current on the test
// program's main thread as the platform shell keeps it on its main thread.
#include <GLES2/gl2.h>

#include <functional>

#include "engine/core/KxTypes.h"

class iOSGLView;

namespace kxtest {

// The view the environment created (480 x 320); null when EGL gave none.
iOSGLView* glView();

// Reads one RGBA pixel of the bound read framebuffer.
void readPixel(s32 x, s32 y, u8 out[4]);
// True when every channel is within `tolerance` of the expectation.
bool pixelNear(const u8 pixel[4], u8 r, u8 g, u8 b, u8 a, u8 tolerance = 2);

// Runs `body` with a new context of its own current, as a freshly created
// context sees the world, then makes the shared context current again.
// False when no second context could be made.
bool withFreshContext(const std::function<void()>& body);

// Puts the shared context back into its default state (every test ends so).
void resetGLState();

}  // namespace kxtest

// Skips a test when there is no GL context.
#define KX_REQUIRE_GL()                                      \
  do {                                                       \
    if (!kxtest::glView()) GTEST_SKIP() << "no EGL context"; \
  } while (0)
