// The bundle's radial blur in the debug viewer on the program's own road:
// the game launched on the bundle, the sample sparks in front of the
// viewer's camera as the picture, and the sample blur list played by a
// second unit at the same point; its filter generator's particle makes a
// radial-blur filter whose centre follows it, the render scene's combined
// pass lays the blur over the frame, and the capture reads it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/KxMath.h"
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

struct BlurSeen {
  std::mutex lock;
  bool drawn = false;
  KxMatrix screen;  // world to screen pixels of view 0, row vectors
  KxMatrix view;
  KxVector3 at;
};
BlurSeen gBlurSeen;

}  // namespace

// A unit that goes beside the viewer camera's target on its first pass and
// notes view 0's matrices as it draws there.
class uViewerBlurProbe : public uEffect {
  KX_DECLARE_DTI(uViewerBlurProbe)
 public:
  void move() override {
    if (!mPlaced) {
      const sCamera* cameras = sCamera::get();
      if (const auto* camera = cameras ? kxCast<uCamera>(cameras->getViewport(0)->mpCamera.get()) : nullptr) {
        // Off the screen's middle: a blur left at the filter's own default
        // centre would streak the sparks from the middle instead.
        mPos = camera->mTargetPos + KxVector3(100.0f, 0.0f, 0.0f);
        mPlaced = true;
        std::lock_guard<std::mutex> hold(gBlurSeen.lock);
        gBlurSeen.at = mPos;
      }
    }
    uEffect::move();
  }
  void draw(cDraw* draw) override {
    const u32 v = draw->getViewportIndex();
    if (const sCamera::Viewport* port = sCamera::get() ? sCamera::get()->getViewport(v) : nullptr; port && v == 0) {
      std::lock_guard<std::mutex> hold(gBlurSeen.lock);
      gBlurSeen.drawn = true;
      gBlurSeen.screen = port->mScreenMatrix;
      gBlurSeen.view = port->mViewMatrix;
    }
    uEffect::draw(draw);
  }

 private:
  bool mPlaced = false;
};
KX_DEFINE_DTI(uViewerBlurProbe, uEffect, 0);

namespace {

// The sample's sparks (data/effects.txt): 12 units to each side of four
// points 60 units around the joint in its XY plane.
constexpr f32 kHalf = 12.0f, kRadius = 60.0f;

bool toScreen(const KxMatrix& m, const KxVector3& p, f32* x, f32* y) {
  const f32 w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  if (!(w > 1e-6f)) return false;
  *x = (p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0]) / w;
  *y = (p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1]) / w;
  return true;
}

void playList(const char* path) {
  auto* list = static_cast<rEffectList*>(sResource::get()->requestResource(&rEffectList::DTI, path, sResource::REQUEST_NOW));
  ASSERT_NE(list, nullptr) << path;
  auto* u = new uViewerBlurProbe;
  ASSERT_TRUE(sUnit::get()->addUnit(sAppEffect::get()->getEmitterMoveLine(), u, 1ull << sAppUnit::GROUP_STATIC));
  u->setEffectList(list, ~0u, ~0u);
  u->setDrawView(1u << 0);
  list->release();
}

// What the image shows along each spark's line from the blur centre: the
// brightest pixel just beyond the spark's quad, and the centre's pixels.
struct Profile {
  std::vector<int> beyond;  // per spark
  int centre = 0;           // the brightest within 8 pixels of the centre
};

Profile capture(bool blur) {
  {
    std::lock_guard<std::mutex> hold(gBlurSeen.lock);
    gBlurSeen.drawn = false;
  }
  const std::string image = kxtest::captureGameImage(
      44, 48,
      [blur] {
        sAppArea::get()->request(&aViewer::DTI);
        playList("effect\\sample\\sparkle");
        if (blur) playList("effect\\sample\\radialblur");
      },
      KX_BUNDLE_FOLDER);
  Profile out;
  kxtest::CapturedBmp bmp;
  bmp.bytes.assign(image.begin(), image.end());
  EXPECT_GE(bmp.bytes.size(), 54u);
  if (bmp.bytes.size() < 54) return out;
  std::memcpy(&bmp.w, &bmp.bytes[18], 4);
  std::memcpy(&bmp.h, &bmp.bytes[22], 4);
  bmp.row = (size_t(bmp.w) * 3 + 3) / 4 * 4;
  EXPECT_GE(bmp.bytes.size(), 54 + bmp.row * size_t(bmp.h));
  if (bmp.bytes.size() < 54 + bmp.row * size_t(bmp.h)) return out;
  std::lock_guard<std::mutex> hold(gBlurSeen.lock);
  EXPECT_TRUE(gBlurSeen.drawn);
  auto brightness = [&](s32 x, s32 y) {
    if (x < 0 || y < 0 || x >= bmp.w || y >= bmp.h) return 0;
    const std::array<u8, 3> p = bmp.at(x, y);
    return int(std::max({p[0], p[1], p[2]}));
  };
  f32 cx, cy;
  if (!toScreen(gBlurSeen.screen, gBlurSeen.at, &cx, &cy)) {
    ADD_FAILURE() << "the centre is behind the eye";
    return out;
  }
  for (s32 dy = -8; dy <= 8; ++dy)
    for (s32 dx = -8; dx <= 8; ++dx) out.centre = std::max(out.centre, brightness(s32(cx) + dx, s32(cy) + dy));
  for (u32 k = 0; k < 4; ++k) {
    const f32 theta = KX_2PI * f32(k) / 4.0f;
    const KxVector3 at = gBlurSeen.at + KxVector3(kRadius * kxCos(theta), kRadius * kxSin(theta), 0.0f);
    const KxVector3 edge = gBlurSeen.at + KxVector3((kRadius + kHalf) * kxCos(theta), (kRadius + kHalf) * kxSin(theta), 0.0f);
    f32 sx, sy, ex, ey;
    if (!toScreen(gBlurSeen.screen, at, &sx, &sy) || !toScreen(gBlurSeen.screen, edge, &ex, &ey)) continue;
    // From three pixels past the quad's outer edge, a few pixels on outward.
    const f32 lx = sx - cx, ly = sy - cy, len = std::sqrt(lx * lx + ly * ly);
    if (len < 1.0f) continue;
    const f32 ux = lx / len, uy = ly / len;
    const f32 from = std::sqrt((ex - cx) * (ex - cx) + (ey - cy) * (ey - cy)) + 3.0f;
    int most = 0;
    for (f32 d = from; d <= from + 6.0f; d += 1.0f) most = std::max(most, brightness(s32(cx + ux * d), s32(cy + uy * d)));
    out.beyond.push_back(most);
  }
  return out;
}

constexpr int kClear = 0x40;

void sharpWithoutTheBlur() {
  const Profile p = capture(false);
  ASSERT_EQ(p.beyond.size(), 4u);
  for (const int b : p.beyond) EXPECT_LE(b, kClear + 2) << "no light past a spark without the blur";
  EXPECT_LE(p.centre, kClear + 2);
}

void smearedWithTheBlur() {
  const Profile p = capture(true);
  ASSERT_EQ(p.beyond.size(), 4u);
  for (const int b : p.beyond) EXPECT_GT(b, kClear + 8) << "the spark's light streaks outward";
  // The centre of the blur keeps the picture as it was.
  EXPECT_LE(p.centre, kClear + 2);
}

TEST(FilterGeneratorFrames, TheSampleBlurSmearsTheSparksAwayFromItsCentre) {
  KX_EXPECT_IN_CHILD(sharpWithoutTheBlur());
  KX_EXPECT_IN_CHILD(smearedWithTheBlur());
}

}  // namespace
