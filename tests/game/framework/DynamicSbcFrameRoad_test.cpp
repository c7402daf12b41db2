// The bundle's figure and its skinned collision mesh ("dsc", found by the
// figure's path through the resource manager) on the game's main system: as
// the figure idles, the skinned vertices stay where their joints carry them,
// the total box follows, and one and two job threads give the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/collision/rDynamicSbc.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/framework/sMain.h"
#include "tests/game/framework/FigureFrameRoad.h"

namespace {

constexpr u32 kIdleMotion = 0;
constexpr u32 kFigureJoints = 5;

KxVector3 carried(const KxMatrix& m, const KxVector3& p) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

class DynamicSbcFrameRoad : public kxtest::FigureFrameRoad {
 protected:
  void dropAttached() override {
    if (uDynamicSbc* u = mesh.get()) u->kill();
  }

  // The figure idling with `threads` job threads: per sample the mesh's
  // skinned positions and total box as bytes; empty when the machine cannot
  // run that many threads.
  std::vector<u8> run(u32 threads) {
    // The setter behind the "JobThread" setting (this harness runs without the app's settings).
    h.onGame([&] { sMain::get()->setNextJobThreadNum(threads); });
    h.frame();  // the count is taken at the frame start
    bool started = false;
    h.onGame([&] {
      if (sMain::get()->getJobThreadNum() != threads) return;
      uModel* m = startFigure();
      ASSERT_NE(m, nullptr);
      ASSERT_TRUE(m->setMotion(0, kIdleMotion, 0, 0.0f, 0.0f, 1.0f));
      auto* u = new uDynamicSbc;
      ASSERT_TRUE(sUnit::get()->addUnit(sAppUnit::LINE_ETC, u, sAppUnit::MASK_STATIC));
      u->setOwner(m, nullptr);
      ASSERT_NE(u->getStaticData(), nullptr) << "no " << kFigure << ".dsc in the bundle";
      EXPECT_EQ(u->getStaticData()->getJointNum(), kFigureJoints);
      for (u32 no = 0; no < kFigureJoints; ++no) {
        EXPECT_NE(u->getStaticData()->getJointMap()[no], 255) << no;
        EXPECT_NE(m->getJointFromNo(s32(no)), nullptr) << no;
      }
      mesh = u;
      started = true;
    });
    if (!started) return {};
    std::vector<u8> bytes;
    std::vector<KxVector3> hands;
    std::vector<KxAABB> boxes;
    for (int f = 0; f < 6; ++f) {
      SCOPED_TRACE(f);
      h.frames(2);
      h.onGame([&] {
        uDynamicSbc* u = mesh.get();
        uModel* m = figure.get();
        ASSERT_TRUE(u && m);
        ASSERT_TRUE(u->isUpdated());
        ASSERT_TRUE(u->isQueryable());
        ASSERT_EQ(u->getSkinPositionNum(), 8u);
        const KxVector4* v = u->getSkinPositions();
        // The hands and the face are rigid on their joints (data/models/figure_collision.txt).
        const struct {
          u32 vertex, joint;
          KxVector3 offset;
        } rigid[] = {{6, 3, {0.35f, 0, 0.15f}}, {7, 4, {-0.35f, 0, 0.15f}}, {4, 2, {-0.1f, 0, 0.1f}}};
        for (const auto& r : rigid) {
          const KxVector3 want = carried(m->getJointMatrix(s32(r.joint)), r.offset);
          EXPECT_NEAR(v[r.vertex].x, want.x, 1e-4f) << r.vertex;
          EXPECT_NEAR(v[r.vertex].y, want.y, 1e-4f) << r.vertex;
          EXPECT_NEAR(v[r.vertex].z, want.z, 1e-4f) << r.vertex;
        }
        // Every vertex is in a triangle of a part that is on: the box is theirs, 1 wider.
        KxAABB want{{v[0].x, v[0].y, v[0].z}, {v[0].x, v[0].y, v[0].z}};
        for (u32 i = 1; i < 8; ++i) {
          want.minpos = {std::min(want.minpos.x, v[i].x), std::min(want.minpos.y, v[i].y),
                         std::min(want.minpos.z, v[i].z)};
          want.maxpos = {std::max(want.maxpos.x, v[i].x), std::max(want.maxpos.y, v[i].y),
                         std::max(want.maxpos.z, v[i].z)};
        }
        const KxAABB& box = u->getBox();
        EXPECT_EQ(box.minpos.x, want.minpos.x - 1);
        EXPECT_EQ(box.minpos.y, want.minpos.y - 1);
        EXPECT_EQ(box.maxpos.x, want.maxpos.x + 1);
        EXPECT_EQ(box.maxpos.z, want.maxpos.z + 1);
        hands.push_back({v[6].x, v[6].y, v[6].z});
        boxes.push_back(box);
        const u8* p = reinterpret_cast<const u8*>(v);
        bytes.insert(bytes.end(), p, p + 8 * sizeof(KxVector4));
        const u8* b = reinterpret_cast<const u8*>(&box);
        bytes.insert(bytes.end(), b, b + sizeof box);
      });
    }
    // The arm swings: the hand and the box move with it.
    if (hands.size() == 6) {
      const KxVector3 d = hands.front() - hands.back();
      EXPECT_GT(std::sqrt(d.dot(d)), 0.01f);
      EXPECT_NE(std::memcmp(&boxes.front(), &boxes.back(), sizeof(KxAABB)), 0);
    }
    h.onGame([&] {
      dropAttached();
      if (uModel* m = figure.get()) m->kill();
    });
    h.frames(3);
    return bytes;
  }

  cUnitRef<uDynamicSbc> mesh;
};

TEST_F(DynamicSbcFrameRoad, TheMeshFollowsTheIdlingFigureAlikeWithOneAndTwoJobThreads) {
  const std::vector<u8> two = run(2);
  if (HasFatalFailure()) return;
  if (two.empty()) GTEST_SKIP() << "one processor";
  const std::vector<u8> one = run(1);
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(one, two);
}

}  // namespace
