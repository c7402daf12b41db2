// The bundle's sample polygon strip in the debug viewer on the program's own
// road: a unit playing the strip list moves along X every frame, and the
// captured image shows one band along its path behind the particle, as wide
// as the band.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/core/KxMath.h"
#include "engine/core/sResource.h"
#include "engine/effect/generator/cParticleGeneratorLensFlare.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/aViewer.h"
#include "engine/framework/sMain.h"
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

constexpr f32 kStep = 3.0f;
constexpr u32 kPoints = 3;

struct StripSeen {
  std::mutex lock;
  bool drawn = false;
  KxVector2 at[kPoints];
  KxRect viewport;
  u32 orientation = 0;
};
StripSeen gStrip;

// The particle's place and a unit along X and along Y from it.
const KxVector3 kOffsets[kPoints] = {KxVector3(0, 0, 0), KxVector3(1, 0, 0), KxVector3(0, 1, 0)};

}  // namespace

class uViewerStrip : public uEffect {
  KX_DECLARE_DTI(uViewerStrip)
 public:
  void move() override {
    const sCamera* cameras = sCamera::get();
    auto* camera = cameras ? kxCast<uFreeCamera>(cameras->getViewport(0)->mpCamera.get()) : nullptr;
    if (!mPlaced && camera) {
      mPos = camera->mTargetPos + KxVector3(-60, 0, 0);
      mPlaced = true;
    } else if (mPlaced) {
      mPos = mPos + KxVector3(kStep, 0, 0);
    }
    uEffect::move();
  }
  void draw(cDraw* draw) override {
    if (draw->getViewportIndex() == 0) {
      std::lock_guard<std::mutex> hold(gStrip.lock);
      gStrip.drawn = true;
      for (u32 i = 0; i < kPoints; ++i) {
        const KxVector4 p = draw->projectToScreen(mPos + kOffsets[i]);
        gStrip.at[i] = KxVector2(p.x, p.y);
      }
      gStrip.viewport = draw->getViewport();
      gStrip.orientation = sMain::get()->getDeviceOrientation();
    }
    uEffect::draw(draw);
  }

 private:
  bool mPlaced = false;
};
KX_DEFINE_DTI(uViewerStrip, uEffect, 0);

namespace {

bool isClear(const std::array<u8, 3>& p) {
  return std::abs(p[0] - 0x40) <= 2 && std::abs(p[1] - 0x40) <= 2 && std::abs(p[2] - 0x40) <= 2;
}

void stripImage() {
  const std::string image = kxtest::captureGameImage(
      44, 48,
      [&] {
        sAppArea::get()->request(&aViewer::DTI);
        auto* list = static_cast<rEffectList*>(sResource::get()->requestResource(
            &rEffectList::DTI, "effect\\sample\\polygonstrip", sResource::REQUEST_NOW));
        ASSERT_NE(list, nullptr);
        auto* u = new uViewerStrip;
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
  ASSERT_TRUE(bmp.w > 0 && bmp.h > 0 && bmp.bytes.size() >= 54 + bmp.row * size_t(bmp.h));
  ASSERT_TRUE(gStrip.drawn);
  // The view's pixels turned with the device, as the capture holds them.
  const KxRect& v = gStrip.viewport;
  f32 W = f32(v.right - v.left), H = f32(v.bottom - v.top);
  const u32 kind = gStrip.orientation;
  if (kind == 2 || kind == 4) std::swap(W, H);
  auto turned = [&](u32 i) {
    return cParticleGeneratorLensFlare::orientPoint(gStrip.at[i].x, gStrip.at[i].y, W, H, kind);
  };
  // Pixels a world unit along the path and across it (the band lies across Y).
  const KxVector2 o = turned(0), x = turned(1), y = turned(2);
  const KxVector2 along(x.x - o.x, x.y - o.y), across(y.x - o.x, y.y - o.y);
  const f32 la = std::sqrt(along.x * along.x + along.y * along.y), lc = std::sqrt(across.x * across.x + across.y * across.y);
  ASSERT_GT(la, 0.1f);
  ASSERT_GT(lc, 0.1f);
  // The drawn pixels' extent along the path and across it, in world units.
  f32 lo = 1e9f, hi = -1e9f, clo = 1e9f, chi = -1e9f;
  u32 drawn = 0;
  for (s32 py = 0; py < bmp.h; ++py)
    for (s32 px = 0; px < bmp.w; ++px) {
      if (isClear(bmp.at(px, py))) continue;
      ++drawn;
      const f32 dx = f32(px) + 0.5f - o.x, dy = f32(py) + 0.5f - o.y;
      const f32 a = (dx * along.x + dy * along.y) / (la * la), c = (dx * across.x + dy * across.y) / (lc * lc);
      lo = std::min(lo, a), hi = std::max(hi, a), clo = std::min(clo, c), chi = std::max(chi, c);
    }
  // On the stepped clock the frame is the same on any machine: the band of
  // cross-sections behind the particle, its length along the path and its
  // 16 units across (less the edge pixels' half).
  EXPECT_EQ(drawn, 90u);
  EXPECT_GT(hi - lo, 2 * kStep);
  EXPECT_NEAR(hi - lo, 14.15f, 0.05f);
  EXPECT_NEAR(chi - clo, 15.92f, 0.05f);
}

TEST(PolygonStripFrames, TheBandTrailsBehindAMovingParticle) { KX_EXPECT_IN_CHILD(stripImage()); }

}  // namespace
