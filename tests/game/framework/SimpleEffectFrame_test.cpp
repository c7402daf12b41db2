// The bundle's sample points under a simple effect in the debug viewer on the
// program's own road: the game launched on the bundle, the unit made by the
// game's effect system playing the sample sparkle list, and the capture of
// the frames the display executes on Mesa.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/core/KxMath.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/rVertices.h"
#include "engine/effect/uSimpleEffect.h"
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

struct PointsSeen {
  std::mutex lock;
  bool drawn = false;
  KxMatrix screen;
  KxVector3 at;
};
PointsSeen gPoints;

// The viewer's view as the unit draws in it, and the unit's place.
void notePoints(uSimpleEffect* u, cDraw* draw) {
  const sCamera::Viewport* port = sCamera::get() ? sCamera::get()->getViewport(draw->getViewportIndex()) : nullptr;
  if (!port || draw->getViewportIndex() != 0) return;
  std::lock_guard<std::mutex> hold(gPoints.lock);
  gPoints.drawn = true;
  gPoints.screen = port->mScreenMatrix;
  gPoints.at = u->mPos;
}

bool toScreen(const KxMatrix& m, const KxVector3& p, f32* x, f32* y) {
  const f32 w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  if (!(w > 1e-6f)) return false;
  *x = (p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0]) / w;
  *y = (p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1]) / w;
  return true;
}

// A probe beside the unit: places it at the viewer camera's target once and
// notes the view it draws in.
class uPointsProbe : public cUnit {
 public:
  explicit uPointsProbe(uSimpleEffect* u) : mpUnit(u) {}
  void move() override {
    uSimpleEffect* u = mpUnit.get();
    const sCamera* cameras = sCamera::get();
    const auto* camera = cameras ? kxCast<uCamera>(cameras->getViewport(0)->mpCamera.get()) : nullptr;
    if (u && camera && !mPlaced) {
      u->translate(camera->mTargetPos - u->mPos);
      mPlaced = true;
    }
  }
  cUnitRef<uSimpleEffect> mpUnit;
  bool mPlaced = false;
};

}  // namespace

// Notes the view through the unit's own draw: the unit is the game's, this
// only watches it.
class uWatchedSimpleEffect : public uSimpleEffect {
  KX_DECLARE_DTI(uWatchedSimpleEffect)
 public:
  void draw(cDraw* draw) override {
    notePoints(this, draw);
    uSimpleEffect::draw(draw);
  }
};
KX_DEFINE_DTI(uWatchedSimpleEffect, uSimpleEffect, 0);

namespace {

// `group` the unit's culling group; group 7 reaches only 100 units, short of the camera.
void pointsInViewerImages(u32 group) {
  const std::string image = kxtest::captureGameImage(
      44, 48,
      [group] {
        sAppArea::get()->request(&aViewer::DTI);
        sAppEffect::get()->setCullingDist(100.0f, 7);
        auto* list = static_cast<rEffectList*>(
            sResource::get()->requestResource(&rEffectList::DTI, "effect\\sample\\sparkle", sResource::REQUEST_NOW));
        auto* points = static_cast<rVertices*>(
            sResource::get()->requestResource(&rVertices::DTI, "effect\\sample\\points", sResource::REQUEST_NOW));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(points, nullptr);
        auto* u = new uWatchedSimpleEffect;
        const u32 line = sAppEffect::get()->getEmitterMoveLine();
        ASSERT_TRUE(sUnit::get()->addUnit(line, u, 1ull << sAppUnit::GROUP_STATIC));
        u->setEffectList(list);
        u->setVertices(points);
        u->setDrawView(1u << 0);
        u->setCullingGroup(group);
        ASSERT_TRUE(u->isBuilt());
        ASSERT_TRUE(sUnit::get()->addUnit(line - 1, new uPointsProbe(u), 1ull << sAppUnit::GROUP_STATIC));
        list->release();
        points->release();
      },
      KX_BUNDLE_FOLDER);
  kxtest::CapturedBmp bmp;
  bmp.bytes.assign(image.begin(), image.end());
  ASSERT_GE(bmp.bytes.size(), 54u);
  std::memcpy(&bmp.w, &bmp.bytes[18], 4);
  std::memcpy(&bmp.h, &bmp.bytes[22], 4);
  bmp.row = (size_t(bmp.w) * 3 + 3) / 4 * 4;
  ASSERT_GE(bmp.bytes.size(), 54 + bmp.row * size_t(bmp.h));
  ASSERT_TRUE(gPoints.drawn);
  // One billboard at each vertex, relative to the unit.
  const KxVector3 vertices[] = {{0, 0, 0}, {40, 0, 0}, {-40, 0, 0}, {0, 40, 0}};
  for (const KxVector3& v : vertices) {
    f32 x, y;
    ASSERT_TRUE(toScreen(gPoints.screen, gPoints.at + v, &x, &y));
    const std::array<u8, 3> p = bmp.at(s32(x), s32(y));
    if (group == 7) {
      EXPECT_LE(std::abs(p[0] - 0x40), 2) << "culled: " << x << "," << y;
      continue;
    }
    EXPECT_GT(p[0], 0x40 + 24) << "the billboard at vertex " << v.x << "," << v.y << " (" << x << "," << y << ")";
  }
  // Away from the points the clear colour stays.
  for (const auto& [x, y] : {std::pair{1, 1}, std::pair{42, 1}, std::pair{1, 46}, std::pair{42, 46}}) {
    const std::array<u8, 3> p = bmp.at(x, y);
    EXPECT_LE(std::abs(p[0] - 0x40), 2) << x << "," << y;
  }
}

TEST(SimpleEffectFrames, TheSamplePointsShowOneBillboardEach) { KX_EXPECT_IN_CHILD(pointsInViewerImages(8)); }
// Group 8 never culls (above); a group whose distance the camera is beyond draws nothing.
TEST(SimpleEffectFrames, ACullingGroupBeyondTheCameraHidesThePoints) { KX_EXPECT_IN_CHILD(pointsInViewerImages(7)); }

}  // namespace
