// The bundle's sample ribbon and line in the debug viewer on the program's
// own road: the game launched on the bundle, the list of one rigid ribbon
// and one rigid line played in front of the viewer's camera, the unit stepping and
// drawing in the frame's passes, the primitive system drawing the strips
// through the ribbon and line techniques, and the display ticks executing
// the frames on Mesa for the capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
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

namespace {

struct RibbonSeen {
  std::mutex lock;
  bool drawn = false;
  KxMatrix screen;
  KxVector3 at;
};
RibbonSeen gRibbon;

}  // namespace

class uViewerRibbon : public uEffect {
  KX_DECLARE_DTI(uViewerRibbon)
 public:
  void move() override {
    if (!mPlaced) {
      const sCamera* cameras = sCamera::get();
      if (const auto* camera = cameras ? kxCast<uCamera>(cameras->getViewport(0)->mpCamera.get()) : nullptr) {
        mPos = camera->mTargetPos;
        mPlaced = true;
        std::lock_guard<std::mutex> hold(gRibbon.lock);
        gRibbon.at = mPos;
      }
    }
    uEffect::move();
  }
  void draw(cDraw* draw) override {
    const u32 v = draw->getViewportIndex();
    if (const sCamera::Viewport* port = sCamera::get() ? sCamera::get()->getViewport(v) : nullptr; port && v == 0) {
      std::lock_guard<std::mutex> hold(gRibbon.lock);
      gRibbon.drawn = true;
      gRibbon.screen = port->mScreenMatrix;
    }
    uEffect::draw(draw);
  }

 private:
  bool mPlaced = false;
};
KX_DEFINE_DTI(uViewerRibbon, uEffect, 0);

namespace {

// The sample (data/effects.txt): the ribbon along X, 8 units to each side;
// the line along X, 60 units above.
constexpr f32 kLength = 120.0f, kHalfWidth = 8.0f, kLineY = 60.0f;

bool toScreen(const KxMatrix& m, const KxVector3& p, f32* x, f32* y) {
  const f32 w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  if (!(w > 1e-6f)) return false;
  *x = (p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0]) / w;
  *y = (p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1]) / w;
  return true;
}

void ribbonsInViewerImages() {
  const std::string image = kxtest::captureGameImage(
      44, 48,
      [] {
        sAppArea::get()->request(&aViewer::DTI);
        auto* list = static_cast<rEffectList*>(
            sResource::get()->requestResource(&rEffectList::DTI, "effect\\sample\\ribbons", sResource::REQUEST_NOW));
        ASSERT_NE(list, nullptr);
        auto* u = new uViewerRibbon;
        ASSERT_TRUE(sUnit::get()->addUnit(sAppEffect::get()->getEmitterMoveLine(), u, 1ull << sAppUnit::GROUP_STATIC));
        u->setEffectList(list, ~0u, ~0u);
        u->setDrawView(1u << 0);
        list->release();
      },
      KX_BUNDLE_FOLDER);
  kxtest::CapturedBmp bmp;
  bmp.bytes.assign(image.begin(), image.end());
  ASSERT_GE(bmp.bytes.size(), 54u);
  std::memcpy(&bmp.w, &bmp.bytes[18], 4);
  std::memcpy(&bmp.h, &bmp.bytes[22], 4);
  bmp.row = (size_t(bmp.w) * 3 + 3) / 4 * 4;
  ASSERT_GE(bmp.bytes.size(), 54 + bmp.row * size_t(bmp.h));
  ASSERT_TRUE(gRibbon.drawn);

  auto at = [&](f32 x, f32 y, f32* sx, f32* sy) {
    return toScreen(gRibbon.screen, gRibbon.at + KxVector3(x, y, 0), sx, sy);
  };
  auto lit = [&](s32 x, s32 y) { return x >= 0 && y >= 0 && x < bmp.w && y < bmp.h && bmp.at(x, y)[0] > 0x40 + 24; };
  auto clear = [&](s32 x, s32 y) {
    const std::array<u8, 3> p = bmp.at(x, y);
    return std::abs(p[0] - 0x40) <= 2 && std::abs(p[1] - 0x40) <= 2 && std::abs(p[2] - 0x40) <= 2;
  };
  // The ribbon: a band of its width around its points.
  f32 l, t, r, bottom, lineY, dummy;
  ASSERT_TRUE(at(-kLength, kHalfWidth, &l, &t));
  ASSERT_TRUE(at(kLength, -kHalfWidth, &r, &bottom));
  ASSERT_TRUE(at(0, kLineY, &dummy, &lineY));
  if (t > bottom) std::swap(t, bottom);
  if (l > r) std::swap(l, r);
  ASSERT_GE(r - l, 20.0f);
  ASSERT_GE(bottom - t, 3.0f);
  u32 dark = 0;
  for (s32 y = s32(t) + 1; y <= s32(bottom) - 1; ++y)
    for (s32 x = s32(l) + 2; x <= s32(r) - 2; ++x) dark += !lit(x, y);
  EXPECT_EQ(dark, 0u) << "the band " << l << "," << t << " - " << r << "," << bottom;
  // The line: a thin strip lit along its row.
  u32 gaps = 0;
  for (s32 x = s32(l) + 2; x <= s32(r) - 2; ++x)
    gaps += !(lit(x, s32(lineY) - 1) || lit(x, s32(lineY)) || lit(x, s32(lineY) + 1));
  EXPECT_EQ(gaps, 0u) << "the line at " << lineY;
  // The clear colour two pixels off both.
  u32 strays = 0;
  for (s32 y = 0; y < bmp.h; ++y)
    for (s32 x = 0; x < bmp.w; ++x) {
      const bool nearX = f32(x) >= l - 3 && f32(x) <= r + 3;
      const bool near = nearX && ((f32(y) >= t - 3 && f32(y) <= bottom + 3) || std::abs(f32(y) - lineY) <= 3);
      if (!near && !clear(x, y) && strays++ < 8) ADD_FAILURE() << "not the clear colour at " << x << "," << y;
    }
  EXPECT_EQ(strays, 0u);
}

TEST(PolylineGeneratorFrames, ARibbonAndALineAreInTheViewersImages) { KX_EXPECT_IN_CHILD(ribbonsInViewerImages()); }

}  // namespace
