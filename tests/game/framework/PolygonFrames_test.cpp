// The bundle's sample polygons in the debug viewer on the program's own
// road: the game launched on the bundle, units playing the polygon lists
// placed around the viewer camera's target, the primitive system drawing
// their quads through the sprite strips' technique, and the display ticks
// executing the frames on Mesa for the capture. The quads are checked
// against corners computed here from each unit's place and the view.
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

constexpr u32 kUnits = 3;

struct PolygonsSeen {
  std::mutex lock;
  bool drawn[kUnits] = {};
  bool otherViews = false;
  KxMatrix screen;  // world to screen pixels of the viewer's view, row vectors
  KxMatrix view;
  KxVector3 at[kUnits];
};
PolygonsSeen gSeen;

}  // namespace

// A polygon list placed at an offset from the viewer camera's target on its
// first pass; one may hold the camera on the target's +X side.
class uViewerPolygon : public uEffect {
  KX_DECLARE_DTI(uViewerPolygon)
 public:
  u32 mSlot = 0;
  KxVector3 mOffset;
  bool mMoveCamera = false;

  void move() override {
    const sCamera* cameras = sCamera::get();
    auto* camera = cameras ? kxCast<uFreeCamera>(cameras->getViewport(0)->mpCamera.get()) : nullptr;
    // Every pass: the viewer's camera takes the place of the default one.
    if (camera && mMoveCamera) camera->mCameraPos = camera->mTargetPos + KxVector3(700, 0, 0);
    if (!mPlaced) {
      if (camera) {
        mPos = camera->mTargetPos + mOffset;
        mPlaced = true;
        std::lock_guard<std::mutex> hold(gSeen.lock);
        gSeen.at[mSlot] = mPos;
      }
    }
    uEffect::move();
  }
  void draw(cDraw* draw) override {
    const u32 v = draw->getViewportIndex();
    if (const sCamera::Viewport* port = sCamera::get() ? sCamera::get()->getViewport(v) : nullptr) {
      std::lock_guard<std::mutex> hold(gSeen.lock);
      if (v == 0) {
        gSeen.drawn[mSlot] = true;
        gSeen.screen = port->mScreenMatrix;
        gSeen.view = port->mViewMatrix;
      } else {
        gSeen.otherViews = true;
      }
    }
    uEffect::draw(draw);
  }

 private:
  bool mPlaced = false;
};
KX_DEFINE_DTI(uViewerPolygon, uEffect, 0);

namespace {

// The sample quads (data/effects.txt): 20 by 12 units to each side.
constexpr f32 kHalfWidth = 20.0f, kHalfHeight = 12.0f;
constexpr f32 kTurn = 30.0f * 3.14159265f / 180.0f;

struct Point {
  f32 x = 0, y = 0;
};

bool toScreen(const KxMatrix& m, const KxVector3& p, Point* out) {
  const f32 w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  if (!(w > 1e-6f)) return false;
  out->x = (p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0]) / w;
  out->y = (p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1]) / w;
  return true;
}

// A quad on the screen, corners in order around it.
struct ScreenQuad {
  Point c[4];
  // The least distance of a point inside from the edges, negative outside.
  f32 depth(f32 x, f32 y) const {
    f32 area = 0;
    for (u32 i = 0; i < 4; ++i) area += c[i].x * c[(i + 1) % 4].y - c[(i + 1) % 4].x * c[i].y;
    const f32 side = area > 0 ? 1.0f : -1.0f;
    f32 least = 1e9f;
    for (u32 i = 0; i < 4; ++i) {
      const Point a = c[i], b = c[(i + 1) % 4];
      const f32 ex = b.x - a.x, ey = b.y - a.y, len = std::sqrt(ex * ex + ey * ey);
      if (len < 1e-6f) continue;
      least = std::min(least, side * (ex * (y - a.y) - ey * (x - a.x)) / len);
    }
    return least;
  }
  f32 area() const {
    f32 a = 0;
    for (u32 i = 0; i < 4; ++i) a += c[i].x * c[(i + 1) % 4].y - c[(i + 1) % 4].x * c[i].y;
    return std::abs(a) / 2;
  }
};

// The quad of half sizes along two world axes around a centre.
bool quadOn(const KxVector3& at, const KxVector3& x, const KxVector3& y, ScreenQuad* q) {
  const f32 sx[4] = {-1, 1, 1, -1}, sy[4] = {1, 1, -1, -1};
  for (u32 i = 0; i < 4; ++i)
    if (!toScreen(gSeen.screen, at + x * (sx[i] * kHalfWidth) + y * (sy[i] * kHalfHeight), &q->c[i])) return false;
  return true;
}

// The view's right and up rows in the world.
void viewAxes(KxVector3* right, KxVector3* up) {
  const KxMatrix& m = gSeen.view;
  *right = KxVector3(m.m[0][0], m.m[1][0], m.m[2][0]);
  *up = KxVector3(m.m[0][1], m.m[1][1], m.m[2][1]);
}

kxtest::CapturedBmp capture(const char* const (&lists)[kUnits], const KxVector3 (&offsets)[kUnits], bool side) {
  const std::string image = kxtest::captureGameImage(
      44, 48,
      [&] {
        sAppArea::get()->request(&aViewer::DTI);
        for (u32 i = 0; i < kUnits; ++i) {
          auto* list = static_cast<rEffectList*>(
              sResource::get()->requestResource(&rEffectList::DTI, lists[i], sResource::REQUEST_NOW));
          ASSERT_NE(list, nullptr) << lists[i];
          auto* u = new uViewerPolygon;
          u->mSlot = i;
          u->mOffset = offsets[i];
          u->mMoveCamera = side && i == 0;
          ASSERT_TRUE(
              sUnit::get()->addUnit(sAppEffect::get()->getEmitterMoveLine(), u, 1ull << sAppUnit::GROUP_STATIC));
          u->setEffectList(list, ~0u, ~0u);
          u->setDrawView(1u << 0);
          list->release();
        }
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

bool wholeImage(const kxtest::CapturedBmp& bmp) {
  return bmp.bytes.size() >= 54 && bmp.w > 0 && bmp.h > 0 && bmp.bytes.size() >= 54 + bmp.row * size_t(bmp.h);
}

bool isClear(const std::array<u8, 3>& p) {
  return std::abs(p[0] - 0x40) <= 2 && std::abs(p[1] - 0x40) <= 2 && std::abs(p[2] - 0x40) <= 2;
}

// Pixels two inside a quad that are the clear colour, and pixels of it.
struct Coverage {
  u32 clear = 0, pixels = 0;
};
Coverage inside(const kxtest::CapturedBmp& bmp, const ScreenQuad& q, f32 margin) {
  Coverage c;
  for (s32 y = 0; y < bmp.h; ++y)
    for (s32 x = 0; x < bmp.w; ++x)
      if (q.depth(f32(x) + 0.5f, f32(y) + 0.5f) >= margin) {
        ++c.pixels;
        c.clear += isClear(bmp.at(x, y));
      }
  return c;
}

// Pixels two outside every quad that are not the clear colour.
u32 strays(const kxtest::CapturedBmp& bmp, const std::vector<ScreenQuad>& quads) {
  u32 n = 0;
  for (s32 y = 0; y < bmp.h; ++y)
    for (s32 x = 0; x < bmp.w; ++x) {
      bool near = false;
      for (const ScreenQuad& q : quads) near = near || q.depth(f32(x) + 0.5f, f32(y) + 0.5f) > -2.0f;
      if (!near && !isClear(bmp.at(x, y)) && n++ < 8) ADD_FAILURE() << "not the clear colour at " << x << "," << y;
    }
  return n;
}

// From the front: the plain quad turned 30 degrees in its plane and its lit
// copy, and the facing one, which faces the camera there as it is.
void frontImage() {
  const char* const lists[kUnits] = {"effect\\sample\\polygon", "effect\\sample\\polygonlit",
                                     "effect\\sample\\polygonfacing"};
  const KxVector3 offsets[kUnits] = {KxVector3(-100, 40, 0), KxVector3(100, 40, 0), KxVector3(0, -60, 0)};
  const kxtest::CapturedBmp bmp = capture(lists, offsets, false);
  ASSERT_TRUE(wholeImage(bmp));
  for (u32 i = 0; i < kUnits; ++i) ASSERT_TRUE(gSeen.drawn[i]) << "unit " << i << " drew in the viewer's view";
  EXPECT_FALSE(gSeen.otherViews);

  // The plain and the lit quad: along the unit's X and Y turned about Z.
  const KxVector3 x(std::cos(kTurn), std::sin(kTurn), 0), y(-std::sin(kTurn), std::cos(kTurn), 0);
  KxVector3 right, up;
  viewAxes(&right, &up);
  std::vector<ScreenQuad> quads(kUnits);
  ASSERT_TRUE(quadOn(gSeen.at[0], x, y, &quads[0]));
  ASSERT_TRUE(quadOn(gSeen.at[1], x, y, &quads[1]));
  ASSERT_TRUE(quadOn(gSeen.at[2], right, up, &quads[2]));
  for (u32 i = 0; i < kUnits; ++i) {
    SCOPED_TRACE(i);
    const Coverage c = inside(bmp, quads[i], 2.0f);
    EXPECT_GT(c.pixels, 100u);
    EXPECT_EQ(c.clear, 0u) << "every pixel two inside the quad is drawn";
  }
  EXPECT_EQ(strays(bmp, quads), 0u);

  // The plate's mid grey added to the clear colour; the lit copy differs by
  // the scene's light on its normal, alike in every pixel.
  auto centre = [&](u32 i) {
    Point p{0, 0};
    EXPECT_TRUE(toScreen(gSeen.screen, gSeen.at[i], &p));
    return bmp.at(s32(p.x), s32(p.y));
  };
  const std::array<u8, 3> plain = centre(0), lit = centre(1);
  for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(plain[k], 0x40 + 0x80, 3) << "channel " << k;
  s32 difference = 0;
  for (u32 k = 0; k < 3; ++k) difference = std::max(difference, std::abs(s32(lit[k]) - s32(plain[k])));
  EXPECT_GE(difference, 6) << "lit " << int(lit[0]) << " " << int(lit[1]) << " " << int(lit[2]);
  Coverage unlike;
  for (s32 py = 0; py < bmp.h; ++py)
    for (s32 px = 0; px < bmp.w; ++px)
      if (quads[1].depth(f32(px) + 0.5f, f32(py) + 0.5f) >= 2.0f) {
        ++unlike.pixels;
        const std::array<u8, 3> p = bmp.at(px, py);
        for (u32 k = 0; k < 3; ++k)
          if (std::abs(s32(p[k]) - s32(lit[k])) > 3) {
            ++unlike.clear;
            break;
          }
      }
  EXPECT_EQ(unlike.clear, 0u) << "the lit quad is one colour";
}

// From the target's +X side the plain quad lies edge-on, and the facing one
// is turned toward the viewer.
void sideImage() {
  const char* const lists[kUnits] = {"effect\\sample\\polygonfacing", "effect\\sample\\polygon",
                                     "effect\\sample\\polygonfacing"};
  const KxVector3 offsets[kUnits] = {KxVector3(0, 0, -100), KxVector3(0, 0, 100), KxVector3(0, 80, 0)};
  const kxtest::CapturedBmp bmp = capture(lists, offsets, true);
  ASSERT_TRUE(wholeImage(bmp));
  for (u32 i = 0; i < kUnits; ++i) ASSERT_TRUE(gSeen.drawn[i]) << "unit " << i;
  KxVector3 right, up;
  viewAxes(&right, &up);
  ASSERT_GT(std::abs(right.z), 0.99f) << "the camera looks along X";
  std::vector<ScreenQuad> faced(kUnits);
  for (u32 i = 0; i < kUnits; ++i) ASSERT_TRUE(quadOn(gSeen.at[i], right, up, &faced[i]));
  for (const u32 i : {0u, 2u}) {
    SCOPED_TRACE(i);
    const Coverage c = inside(bmp, faced[i], 2.0f);
    EXPECT_GT(c.pixels, 100u);
    EXPECT_EQ(c.clear, 0u);
  }
  // Where a faced plain quad would be, only its edge shows.
  const Coverage plain = inside(bmp, faced[1], 0.0f);
  ASSERT_GT(plain.pixels, 100u);
  EXPECT_GT(plain.clear, plain.pixels * 8 / 10);
  // The edge itself: the screen box of the turned quad's corners.
  const KxVector3 x(std::cos(kTurn), std::sin(kTurn), 0), y(-std::sin(kTurn), std::cos(kTurn), 0);
  ScreenQuad edge;
  ASSERT_TRUE(quadOn(gSeen.at[1], x, y, &edge));
  f32 l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
  for (const Point& c : edge.c) l = std::min(l, c.x), r = std::max(r, c.x), t = std::min(t, c.y), b = std::max(b, c.y);
  EXPECT_LT(r - l, 4.0f) << "edge-on";
  faced[1] = ScreenQuad{{{l - 1, t}, {r + 1, t}, {r + 1, b}, {l - 1, b}}};
  EXPECT_EQ(strays(bmp, faced), 0u);
}

TEST(PolygonFrames, TheSamplePolygonsLieInTheirPlaneTurnedByTheirAngleAndLit) { KX_EXPECT_IN_CHILD(frontImage()); }

TEST(PolygonFrames, ACameraFacingPolygonTurnsTowardTheViewer) { KX_EXPECT_IN_CHILD(sideImage()); }

}  // namespace
