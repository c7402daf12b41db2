// The bundle's sample lens flare in the debug viewer on the program's own
// road: the game launched on the bundle, a unit playing the flare list near
// the viewer camera's target, the primitive system drawing the flare's
// screen sprites through the screen technique's sprite pass, and the
// display ticks executing the frames on Mesa for the capture. The elements
// are looked for along the line from the light through the view's centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/KxMath.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/aViewer.h"
#include "engine/framework/sMain.h"
#include "engine/effect/generator/cParticleGeneratorLensFlare.h"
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

struct FlareSeen {
  std::mutex lock;
  bool drawn = false;
  KxVector2 light;
  KxRect viewport;
  KxSize defaultSize;
  u32 orientation = 0;
};
FlareSeen gFlare;

}  // namespace

// The flare list placed at an offset from the viewer camera's target.
class uViewerFlare : public uEffect {
  KX_DECLARE_DTI(uViewerFlare)
 public:
  KxVector3 mOffset;

  void move() override {
    const sCamera* cameras = sCamera::get();
    auto* camera = cameras ? kxCast<uFreeCamera>(cameras->getViewport(0)->mpCamera.get()) : nullptr;
    if (!mPlaced && camera) {
      mPos = camera->mTargetPos + mOffset;
      mPlaced = true;
    }
    uEffect::move();
  }
  void draw(cDraw* draw) override {
    if (draw->getViewportIndex() == 0) {
      const KxVector4 p = draw->projectToScreen(mPos);
      std::lock_guard<std::mutex> hold(gFlare.lock);
      gFlare.drawn = true;
      gFlare.light = KxVector2(p.x, p.y);
      gFlare.viewport = draw->getViewport();
      gFlare.defaultSize = sEffect::get()->getDefaultScreenSize();
      gFlare.orientation = sMain::get()->getDeviceOrientation();
    }
    uEffect::draw(draw);
  }

 private:
  bool mPlaced = false;
};
KX_DEFINE_DTI(uViewerFlare, uEffect, 0);

namespace {

// The sample's element positions along the line (data/effects.txt).
constexpr f32 kPositions[] = {0.0f, 0.3f, 0.5f, 0.75f, 1.0f};

kxtest::CapturedBmp capture(const KxVector3& offset) {
  const std::string image = kxtest::captureGameImage(
      44, 48,
      [&] {
        sAppArea::get()->request(&aViewer::DTI);
        auto* list = static_cast<rEffectList*>(
            sResource::get()->requestResource(&rEffectList::DTI, "effect\\sample\\lensflare", sResource::REQUEST_NOW));
        ASSERT_NE(list, nullptr);
        auto* u = new uViewerFlare;
        u->mOffset = offset;
        ASSERT_TRUE(sUnit::get()->addUnit(sAppEffect::get()->getEmitterMoveLine(), u, 1ull << sAppUnit::GROUP_STATIC));
        u->setEffectList(list, ~0u, ~0u);
        u->setDrawView(1u << 0);
        list->release();
      },
      KX_BUNDLE_FOLDER);
  kxtest::CapturedBmp bmp;
  bmp.bytes.assign(image.begin(), image.end());
  if (bmp.bytes.size() >= 54) {
    std::memcpy(&bmp.w, &bmp.bytes[18], 4);
    std::memcpy(&bmp.h, &bmp.bytes[22], 4);
    bmp.row = (size_t(bmp.w) * 3 + 3) / 4 * 4;
  }
  return bmp;
}

bool isClear(const std::array<u8, 3>& p) {
  return std::abs(p[0] - 0x40) <= 2 && std::abs(p[1] - 0x40) <= 2 && std::abs(p[2] - 0x40) <= 2;
}

void flareImage() {
  const kxtest::CapturedBmp bmp = capture(KxVector3(-120, 90, 0));
  ASSERT_TRUE(bmp.w > 0 && bmp.h > 0 && bmp.bytes.size() >= 54 + bmp.row * size_t(bmp.h));
  ASSERT_TRUE(gFlare.drawn);
  const KxRect& v = gFlare.viewport;
  f32 W = f32(v.right - v.left), H = f32(v.bottom - v.top);
  // The flare draws in the screen's own frame, turned from the view's with the
  // device: the capture's frame.
  const u32 kind = gFlare.orientation;
  if (kind == 2 || kind == 4) std::swap(W, H);
  ASSERT_EQ(s32(W), bmp.w);
  ASSERT_EQ(s32(H) + v.left, bmp.h);
  const KxVector2 light = cParticleGeneratorLensFlare::orientPoint(gFlare.light.x, gFlare.light.y, W, H, kind);
  const f32 p = light.x, q = light.y;
  ASSERT_TRUE(p > 0 && p < W && q > 0 && q < H) << p << "," << q;
  // Each element: 8 texels pivoted at their middle, two corner units of four
  // texels, at the sample's scale 4 and the screen scale.
  const f32 s = std::min(W / f32(gFlare.defaultSize.width), H / f32(gFlare.defaultSize.height));
  const f32 half = 4.0f * 4.0f * s;
  std::vector<KxVector2> centres;
  for (f32 f : kPositions) centres.push_back(KxVector2(p + f * (W - 2 * p), q + f * (H - 2 * q)));
  for (u32 j = 0; j < centres.size(); ++j) {
    SCOPED_TRACE(j);
    const KxVector2 c = centres[j];
    u32 drawn = 0, pixels = 0;
    for (s32 y = s32(c.y - half + 2); y < s32(c.y + half - 2); ++y)
      for (s32 x = s32(c.x - half + 2); x < s32(c.x + half - 2); ++x) {
        ++pixels;
        drawn += !isClear(bmp.at(x, y));
      }
    EXPECT_GT(pixels, 16u);
    EXPECT_EQ(drawn, pixels) << "every pixel inside the element at " << c.x << "," << c.y << " is drawn";
  }
  u32 strays = 0;
  for (s32 y = 0; y < bmp.h; ++y)
    for (s32 x = 0; x < bmp.w; ++x) {
      bool near = false;
      for (const KxVector2& c : centres)
        near = near || (std::abs(f32(x) + 0.5f - c.x) < half + 2 && std::abs(f32(y) + 0.5f - c.y) < half + 2);
      if (!near && !isClear(bmp.at(x, y)) && strays++ < 8) ADD_FAILURE() << "not the clear colour at " << x << "," << y;
    }
  EXPECT_EQ(strays, 0u);
  // The elements show the spark's cells in turn: white at the light, then
  // yellow, orange, red, and white again at the mirrored point.
  const std::array<u8, 3> white = bmp.at(s32(centres[0].x), s32(centres[0].y));
  const std::array<u8, 3> red = bmp.at(s32(centres[3].x), s32(centres[3].y));
  EXPECT_GT(white[2], 0xf0);
  EXPECT_LT(red[2], 0x80);
  EXPECT_GT(red[0], 0xf0);
}

TEST(LensFlareFrames, TheElementsLieAlongTheLineFromTheLightThroughTheCentre) { KX_EXPECT_IN_CHILD(flareImage()); }

}  // namespace
