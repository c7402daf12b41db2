// A segment cast on the game's main system against the bundle's figure and
// its skinned collision mesh: the cast hits the arm's triangle where the
// idling figure has swung it, and the hit follows the joints frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/collision/rDynamicSbc.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/uDynamicSbc.h"
#include "tests/game/framework/FigureFrameRoad.h"

namespace {

constexpr u32 kIdleMotion = 0;
// Vertices 3, 2 and 6: the spine's blended corner, the other one and the hand
// on the swinging arm (data/models/figure_collision.txt).
constexpr u32 kArmTriangle = 4;

class SkinCastFrameRoad : public kxtest::FigureFrameRoad {
 protected:
  void dropAttached() override {
    if (uDynamicSbc* u = mesh.get()) u->kill();
  }
  cUnitRef<uDynamicSbc> mesh;
};

TEST_F(SkinCastFrameRoad, ACastHitsTheArmWhereTheIdlingFigureHasSwungIt) {
  h.onGame([&] {
    uModel* m = startFigure();
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->setMotion(0, kIdleMotion, 0, 0.0f, 0.0f, 1.0f));
    auto* u = new uDynamicSbc;
    ASSERT_TRUE(sUnit::get()->addUnit(sAppUnit::LINE_ETC, u, sAppUnit::MASK_STATIC));
    u->setOwner(m, nullptr);
    ASSERT_NE(u->getStaticData(), nullptr) << "no " << kFigure << ".dsc in the bundle";
    mesh = u;
  });
  if (HasFatalFailure()) return;
  std::vector<KxVector3> hits;
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    h.frames(2);
    h.onGame([&] {
      uDynamicSbc* u = mesh.get();
      ASSERT_TRUE(u && u->isQueryable());
      const rDynamicSbc::Triangle& t = u->getStaticData()->getTriangle()[kArmTriangle];
      const KxVector4* v = u->getSkinPositions();
      KxVector3 p[3];
      for (u32 i = 0; i < 3; ++i) p[i] = {v[t.vertex[i]].x, v[t.vertex[i]].y, v[t.vertex[i]].z};
      // Inside the triangle, towards the hand, away from the face's triangle.
      const KxVector3 aim = (p[0] + p[1]) * 0.15f + p[2] * 0.7f;
      KxVector3 n = (p[1] - p[0]).cross(p[2] - p[1]);
      n = n * (1.0f / n.length());
      // A short cast across that point, along the triangle's current normal.
      sCollision::TriangleInfo hit;
      const KxLineSegment cast{aim + n * 0.05f, aim - n * 0.05f};
      ASSERT_NE(sCollision::get()->traceLineSegment(cast, true, &hit, sCollision::Param::getDefault()), 0u);
      EXPECT_TRUE(hit.isSkinned());
      EXPECT_EQ(hit.mpMesh, u);
      EXPECT_EQ(hit.mTriangleIndex, kArmTriangle);
      EXPECT_NEAR(hit.mHitRate, 0.5f, 1e-3f);
      EXPECT_NEAR(hit.mHitPos.x, aim.x, 1e-4f);
      EXPECT_NEAR(hit.mHitPos.y, aim.y, 1e-4f);
      EXPECT_NEAR(hit.mHitPos.z, aim.z, 1e-4f);
      hits.push_back(hit.mHitPos);
    });
    if (HasFatalFailure()) return;
  }
  // The arm swings, and the hit with it.
  ASSERT_EQ(hits.size(), 6u);
  const KxVector3 d = hits.front() - hits.back();
  EXPECT_GT(std::sqrt(d.dot(d)), 0.005f);
}

}  // namespace
