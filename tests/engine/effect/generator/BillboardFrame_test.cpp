// The bundle's sample billboards in the debug viewer on the program's own
// road: the game launched on the bundle, the viewer's camera 700 units in
// front of the effect, the unit stepping and drawing in the frame's passes,
// the primitive system drawing its quads through the particle technique,
// and the display ticks executing the frames on Mesa for the capture.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/aViewer.h"
#include "engine/framework/sUnit.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/render/cDraw.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppUnit.h"
#include "tests/support/KxCapturedGame.h"
#include "tests/support/KxChildProcess.h"

// The sample in front of the viewer's camera: on its first pass the unit
// goes to the camera's target.
class uViewerSparkle : public uEffect {
  KX_DECLARE_DTI(uViewerSparkle)
 public:
  void move() override {
    if (!mPlaced) {
      const sCamera* cameras = sCamera::get();
      if (const auto* camera = cameras ? kxCast<uCamera>(cameras->getViewport(0)->mpCamera.get()) : nullptr) {
        mPos = camera->mTargetPos;
        mPlaced = true;
      }
    }
    uEffect::move();
  }
 private:
  bool mPlaced = false;
};
KX_DEFINE_DTI(uViewerSparkle, uEffect, 0);

namespace {

void sparksInViewerImages() {
  const std::string image = kxtest::captureGameImage(
      14, 18,
      [] {
        sAppArea::get()->request(&aViewer::DTI);
        auto* list = static_cast<rEffectList*>(
            sResource::get()->requestResource(&rEffectList::DTI, "effect\\sample\\sparkle", sResource::REQUEST_NOW));
        ASSERT_NE(list, nullptr);
        auto* u = new uViewerSparkle;
        ASSERT_TRUE(sUnit::get()->addUnit(sAppEffect::get()->getEmitterMoveLine(), u, 1ull << sAppUnit::GROUP_STATIC));
        u->setEffectList(list, ~0u, ~0u);
        list->release();  // the unit holds it
      },
      KX_BUNDLE_FOLDER);
  kxtest::CapturedBmp bmp;
  bmp.bytes.assign(image.begin(), image.end());
  ASSERT_GE(bmp.bytes.size(), 54u);
  std::memcpy(&bmp.w, &bmp.bytes[18], 4);
  std::memcpy(&bmp.h, &bmp.bytes[22], 4);
  bmp.row = (size_t(bmp.w) * 3 + 3) / 4 * 4;
  ASSERT_GE(bmp.bytes.size(), 54 + bmp.row * size_t(bmp.h));

  // The viewer's clear colour, and what an additive spark makes of it.
  auto inside = [&](s32 x, s32 y) { return x >= 0 && y >= 0 && x < bmp.w && y < bmp.h; };
  auto clear = [&](s32 x, s32 y) {
    const std::array<u8, 3> p = bmp.at(x, y);
    return std::abs(p[0] - 0x40) <= 2 && std::abs(p[1] - 0x40) <= 2 && std::abs(p[2] - 0x40) <= 2;
  };
  auto lit = [&](s32 x, s32 y) { return bmp.at(x, y)[0] > 0x40 + 24; };
  // The sparks: lit squares (aspect 1, no turn) on the clear colour, one
  // on each point of the ring; the picture's corners clear.
  for (const auto& [x, y] : {std::pair{1, 1}, std::pair{bmp.w - 2, 1}, std::pair{1, bmp.h - 2},
                             std::pair{bmp.w - 2, bmp.h - 2}})
    EXPECT_TRUE(clear(x, y)) << x << "," << y;
  std::vector<u8> seen(size_t(bmp.w) * bmp.h, 0);
  u32 squares = 0;
  for (s32 y = 0; y < bmp.h; ++y)
    for (s32 x = 0; x < bmp.w; ++x) {
      if (seen[size_t(y) * bmp.w + x] || !lit(x, y)) continue;
      // One spark's pixels and their bounds.
      s32 l = x, r = x, t = y, b = y;
      std::vector<std::pair<s32, s32>> todo{{x, y}};
      seen[size_t(y) * bmp.w + x] = 1;
      while (!todo.empty()) {
        const auto [px, py] = todo.back();
        todo.pop_back();
        l = std::min(l, px), r = std::max(r, px), t = std::min(t, py), b = std::max(b, py);
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
          const s32 nx = px + dx, ny = py + dy;
          if (!inside(nx, ny) || seen[size_t(ny) * bmp.w + nx] || !lit(nx, ny)) continue;
          seen[size_t(ny) * bmp.w + nx] = 1;
          todo.push_back({nx, ny});
        }
      }
      const s32 w = r - l + 1, h = b - t + 1;
      // Square in the world; the view's pixels need not be.
      EXPECT_LE(std::abs(w - h), std::max(w, h) / 4 + 1) << "a spark at " << l << "," << t;
      EXPECT_GE(std::min(w, h), 4);
      EXPECT_LE(std::max(w, h), 80);
      ++squares;
    }
  EXPECT_GE(squares, 4u);
}

TEST(BillboardFrames, TheSamplesSparksAreInTheViewersImages) { KX_EXPECT_IN_CHILD(sparksInViewerImages()); }

}  // namespace
