#pragma once
// Reading a frame back on the Mesa road and comparing its pixels: a
// framebuffer's RGBA pixels (rows from the bottom), the back buffer, a pixel
// addressed from the top as GUI and screen coordinates are, and a pixel's
// colour against the expected one within a tolerance.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/render/sRender.h"

namespace kxtest {

// A framebuffer's w x h pixels, RGBA, rows from the bottom.
inline std::vector<u8> readFramebuffer(sRender* render, GLuint name, s32 w, s32 h) {
  std::vector<u8> px(size_t(w) * size_t(h) * 4);
  render->getStateCache().bindFramebuffer(name);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

// The back buffer as the last executed frame left it; its size in w and h.
inline std::vector<u8> readBackBuffer(sRender* render, s32* w, s32* h) {
  *w = render->getBackBufferWidth();
  *h = render->getBackBufferHeight();
  return readFramebuffer(render, render->getBackBuffer().getFrameBuffer(), *w, *h);
}

// The pixel at (x, y) from the top-left of a w x h picture stored bottom up.
inline const u8* pixelFromTop(const std::vector<u8>& pixels, s32 w, s32 h, s32 x, s32 y) {
  return &pixels[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
}

// Whether red, green and blue of p are each within tolerance of want; the
// failure names the place (x, y) and both colours.
template <class Coord>
::testing::AssertionResult pixelNear(const u8* p, Coord x, Coord y, const int want[3], int tolerance) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(int(p[i]) - want[i]) > tolerance)
      return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " "
                                           << int(p[2]) << ", expected " << want[0] << " " << want[1] << " " << want[2];
  return ::testing::AssertionSuccess();
}

}  // namespace kxtest
