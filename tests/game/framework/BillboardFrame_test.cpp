// The bundle's sample billboards in the debug viewer on the program's own
// road: the game launched on the bundle, the viewer's camera 700 units in
// front of the effect, the unit stepping and drawing in the frame's passes,
// the primitive system drawing its quads through the particle technique,
// and the display ticks executing the frames on Mesa for the capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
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

// Where each view that draws the sample puts the world on the screen, taken
// as the view starts drawing its units (draws may run on job threads).
struct ViewSeen {
  bool drawn = false;
  KxMatrix screen;  // world to screen pixels, row vectors
  KxMatrix view;
};
struct SparkleSeen {
  std::mutex lock;
  ViewSeen views[3];
  KxVector3 at;
};
SparkleSeen gSeen;

}  // namespace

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
        std::lock_guard<std::mutex> hold(gSeen.lock);
        gSeen.at = mPos;
      }
    }
    uEffect::move();
  }
  void draw(cDraw* draw) override {
    const u32 v = draw->getViewportIndex();
    if (const sCamera::Viewport* port = sCamera::get() ? sCamera::get()->getViewport(v) : nullptr; port && v < 3) {
      std::lock_guard<std::mutex> hold(gSeen.lock);
      gSeen.views[v] = ViewSeen{true, port->mScreenMatrix, port->mViewMatrix};
    }
    uEffect::draw(draw);
  }

 private:
  bool mPlaced = false;
};
KX_DEFINE_DTI(uViewerSparkle, uEffect, 0);

namespace {

// The sample's sparks (data/effects.txt): 12 units to each side of four
// points 60 units around the joint in its XY plane.
constexpr f32 kHalf = 12.0f, kRadius = 60.0f;

struct Quad {
  f32 l, t, r, b;
  bool contains(f32 x, f32 y, f32 margin) const {
    return x >= l - margin && x <= r + margin && y >= t - margin && y <= b + margin;
  }
};

// A world point through a view's screen matrix; false behind the eye.
bool toScreen(const KxMatrix& m, const KxVector3& p, f32* x, f32* y) {
  const f32 w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  if (!(w > 1e-6f)) return false;
  *x = (p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0]) / w;
  *y = (p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1]) / w;
  return true;
}

// The screen bounds of a spark's quad: the point spread along the view's
// right and up rows (aspect 1, no turn).
bool sparkQuad(const ViewSeen& v, const KxVector3& at, Quad* q) {
  const KxMatrix& m = v.view;
  const KxVector3 right(m.m[0][0], m.m[1][0], m.m[2][0]), up(m.m[0][1], m.m[1][1], m.m[2][1]);
  *q = Quad{1e9f, 1e9f, -1e9f, -1e9f};
  for (const f32 sx : {-1.0f, 1.0f})
    for (const f32 sy : {-1.0f, 1.0f}) {
      f32 x, y;
      if (!toScreen(v.screen, at + right * (sx * kHalf) + up * (sy * kHalf), &x, &y)) return false;
      q->l = std::min(q->l, x), q->r = std::max(q->r, x), q->t = std::min(q->t, y), q->b = std::max(q->b, y);
    }
  return true;
}

void sparksInViewerImages() {
  const std::string image = kxtest::captureGameImage(
      44, 48,
      [] {
        sAppArea::get()->request(&aViewer::DTI);
        auto* list = static_cast<rEffectList*>(
            sResource::get()->requestResource(&rEffectList::DTI, "effect\\sample\\sparkle", sResource::REQUEST_NOW));
        ASSERT_NE(list, nullptr);
        auto* u = new uViewerSparkle;
        ASSERT_TRUE(sUnit::get()->addUnit(sAppEffect::get()->getEmitterMoveLine(), u, 1ull << sAppUnit::GROUP_STATIC));
        u->setEffectList(list, ~0u, ~0u);
        // A unit starts in all three views, and the viewer also shows the
        // sub-scene camera's view: the sample stands for the viewer's own.
        u->setDrawView(1u << 0);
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

  // The computed quads: each ring point in each view that drew the unit.
  std::vector<Quad> quads;
  for (u32 v = 0; v < 3; ++v) {
    const ViewSeen& view = gSeen.views[v];
    if (!view.drawn) continue;
    for (u32 k = 0; k < 4; ++k) {
      const f32 theta = KX_2PI * f32(k) / 4.0f;
      const KxVector3 at = gSeen.at + KxVector3(kRadius * kxCos(theta), kRadius * kxSin(theta), 0.0f);
      Quad q;
      if (sparkQuad(view, at, &q)) quads.push_back(q);
    }
  }
  ASSERT_TRUE(gSeen.views[0].drawn) << "the viewer's own view drew the unit";
  EXPECT_FALSE(gSeen.views[1].drawn || gSeen.views[2].drawn) << "only the viewer's view draws it";
  ASSERT_EQ(quads.size(), 4u);

  auto clear = [&](s32 x, s32 y) {
    const std::array<u8, 3> p = bmp.at(x, y);
    return std::abs(p[0] - 0x40) <= 2 && std::abs(p[1] - 0x40) <= 2 && std::abs(p[2] - 0x40) <= 2;
  };
  auto lit = [&](s32 x, s32 y) { return bmp.at(x, y)[0] > 0x40 + 24; };
  // Lit over each quad, two pixels inside its edges: by now every point
  // has a spark past its fade-in.
  for (const Quad& q : quads) {
    u32 dark = 0;
    for (s32 y = s32(q.t) + 2; y <= s32(q.b) - 2; ++y)
      for (s32 x = s32(q.l) + 2; x <= s32(q.r) - 2; ++x)
        if (x >= 0 && y >= 0 && x < bmp.w && y < bmp.h && !lit(x, y)) ++dark;
    EXPECT_EQ(dark, 0u) << "the spark at " << q.l << "," << q.t << " - " << q.r << "," << q.b;
    EXPECT_GE(q.r - q.l, 8.0f);
  }
  // The clear colour everywhere else, two pixels off the quads' edges.
  u32 strays = 0;
  for (s32 y = 0; y < bmp.h; ++y)
    for (s32 x = 0; x < bmp.w; ++x) {
      bool near = false;
      for (const Quad& q : quads) near = near || q.contains(f32(x) + 0.5f, f32(y) + 0.5f, 2.0f);
      if (!near && !clear(x, y) && strays++ < 8) ADD_FAILURE() << "not the clear colour at " << x << "," << y;
    }
  EXPECT_EQ(strays, 0u);
}

TEST(BillboardFrames, TheSamplesSparksAreInTheViewersImages) { KX_EXPECT_IN_CHILD(sparksInViewerImages()); }

}  // namespace
