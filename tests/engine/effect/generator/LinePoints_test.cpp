// The writers of the line draws over one line particle's two point lists:
// blended by the interpolation rate, trimmed of near-coincident ends, and
// smoothed on the cubic of every four neighbours, in a vertex run reserved
// to the byte as a line draw reserves it.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "engine/core/KxCurve.h"
#include "engine/effect/generator/cParticleGeneratorTypes.h"

namespace {

constexpr u32 DATA_AT = 128;

// A line generator whose scale and interpolation rate the tests choose.
class WriterGenerator : public cParticleGeneratorLine {
 public:
  WriterGenerator(f32 scale, f32 t) {
    mScale = scale;
    mTimeInterpolationRate = t;
  }
};

// A particle at rest whose two lists hold `prev` and `cur` (offsets from 0).
struct LineParticle {
  alignas(16) u8 bytes[DATA_AT + 2 * 16 * 64] = {};
  cParticle* p = reinterpret_cast<cParticle*>(bytes);
  LineParticle(const std::vector<KxVector3>& prev, const std::vector<KxVector3>& cur,
               const KxVector3& at0 = KxVector3(), const KxVector3& at1 = KxVector3()) {
    p->mState = cParticle::IN_USE | cParticle::CURRENT_1;  // current 1, previous 0
    p->mPos[0] = at0;
    p->mPos[1] = at1;
    auto* lists = reinterpret_cast<KxVector3*>(bytes + DATA_AT);
    const size_t n = cur.size();
    for (size_t i = 0; i < n; ++i) {
      lists[i] = prev[i];
      lists[n + i] = cur[i];
    }
  }
};

// A run of exactly the vertices and scratch a smoothing writer may use.
struct VertexRun {
  std::vector<u8> bytes;
  VertexRun(u32 n, u32 a) : bytes(size_t(n + a * (n - 1)) * 64 + size_t(n) * 16, 0xcd) {}
  KxVector3 at(u32 i) const {
    f32 v[3];
    std::memcpy(v, bytes.data() + size_t(i) * 64, 12);
    return KxVector3(v[0], v[1], v[2]);
  }
  void* data() { return bytes.data(); }
};

void expectNear(const KxVector3& got, const KxVector3& want, f32 eps = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

std::vector<KxVector3> spaced(u32 n, f32 step, f32 y = 0.0f) {
  std::vector<KxVector3> v;
  for (u32 i = 0; i < n; ++i) v.emplace_back(step * f32(i), y, 0);
  return v;
}

TEST(LinePointsTest, BlendsBothStatesAndWritesOnlyPositions) {
  const WriterGenerator g(1.0f, 0.25f);
  const LineParticle lp(spaced(3, 1.0f), spaced(3, 2.0f, 4.0f), KxVector3(0, 0, 8), KxVector3(4, 0, 0));
  VertexRun run(3, 0);
  g.blendLinePoints(lp.p, DATA_AT, run.data(), 3);
  for (u32 i = 0; i < 3; ++i) {
    const KxVector3 prev = KxVector3(f32(i), 0, 8), cur = KxVector3(2.0f * f32(i) + 4, 4, 0);
    expectNear(run.at(i), prev * 0.75f + cur * 0.25f);
    // The rest of the record is the caller's.
    for (u32 b = 12; b < 64; ++b) EXPECT_EQ(run.bytes[i * 64 + b], 0xcd);
  }
}

TEST(LinePointsTest, TrimmedWritersDropNearCoincidentEnds) {
  // Scale 2: neighbours within sqrt(0.1) x 2 (squared 0.4) count as one point.
  const WriterGenerator g(2.0f, 1.0f);
  struct Row {
    const char* name;
    std::vector<KxVector3> points;
    u32 kept, first;  // the kept run and where it started
  } rows[] = {
      {"all close", spaced(5, 0.6f), 0, 0},
      {"one point", spaced(1, 0.0f), 0, 0},
      {"close pairs", spaced(2, 0.6f), 0, 0},
      {"all apart", spaced(6, 1.0f), 6, 0},
      {"close head", {{0, 0, 0}, {0.1f, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}}, 4, 1},
      {"close tail", {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4.1f, 0, 0}, {4.2f, 0, 0}}, 3, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const u32 n = u32(r.points.size());
    const LineParticle lp(r.points, r.points);
    VertexRun blend(n, 0);
    EXPECT_EQ(g.blendLinePointsTrimmed(lp.p, DATA_AT, blend.data(), n), r.kept);
    for (u32 i = 0; i < r.kept; ++i) expectNear(blend.at(i), r.points[r.first + i]);
    VertexRun smooth(n, 2);
    const u32 got = g.smoothLinePointsTrimmed(lp.p, DATA_AT, smooth.data(), n, 2);
    if (r.kept == 0) {
      EXPECT_EQ(got, 0u);
    }
  }
}

TEST(LinePointsTest, ShortLinesAreNotSmoothedButShortKeptRunsAreWidenedToFour) {
  const WriterGenerator g(0.1f, 1.0f);
  const u32 a = 2;
  for (u32 k : {2u, 3u}) {
    SCOPED_TRACE(k);
    const std::vector<KxVector3> head = k == 2 ? std::vector<KxVector3>{{0, 0, 0}, {3, 0, 0}}
                                               : std::vector<KxVector3>{{0, 0, 0}, {3, 3, 0}, {6, 0, 0}};
    // A line of just these points is written as it is by both writers.
    const LineParticle shortLine(head, head);
    VertexRun plain(k, a);
    EXPECT_EQ(g.smoothLinePoints(shortLine.p, DATA_AT, plain.data(), k, a), k);
    for (u32 i = 0; i < k; ++i) expectNear(plain.at(i), head[i]);
    VertexRun plainTrimmed(k, a);
    EXPECT_EQ(g.smoothLinePointsTrimmed(shortLine.p, DATA_AT, plainTrimmed.data(), k, a), k);
    // Five points whose tail sits on the last head point keep k, widened to four.
    std::vector<KxVector3> pts = head;
    while (pts.size() < 5) pts.push_back(head.back());
    const LineParticle lp(pts, pts);
    VertexRun wide(5, a);
    ASSERT_EQ(g.smoothLinePointsTrimmed(lp.p, DATA_AT, wide.data(), 5, a), 4 + 3 * a);
    const KxVector3 p0 = head[0], p2 = head[k - 1];
    const KxVector3 q1 = k == 2 ? p0 + (p2 - p0) * (1.0f / 3.0f) : p0 + (head[1] - p0) * (2.0f / 3.0f);
    const KxVector3 q2 = k == 2 ? p0 + (p2 - p0) * (2.0f / 3.0f) : p2 + (head[1] - p2) * (2.0f / 3.0f);
    expectNear(wide.at(0), p0);
    expectNear(wide.at(a + 1), q1);
    expectNear(wide.at(2 * (a + 1)), q2);
    expectNear(wide.at(3 * (a + 1)), p2);
  }
}

TEST(LinePointsTest, SmoothingWithoutInsertedPointsKeepsTheControlPoints) {
  const WriterGenerator g(0.1f, 1.0f);
  const std::vector<KxVector3> pts = {{0, 0, 0}, {1, 2, 0}, {3, 1, 1}, {4, 4, 2}, {6, 0, 0}};
  const LineParticle lp(pts, pts);
  VertexRun run(5, 0), trimmed(5, 0);
  ASSERT_EQ(g.smoothLinePoints(lp.p, DATA_AT, run.data(), 5, 0), 5u);
  ASSERT_EQ(g.smoothLinePointsTrimmed(lp.p, DATA_AT, trimmed.data(), 5, 0), 5u);
  for (u32 i = 0; i < 5; ++i) {
    expectNear(run.at(i), pts[i]);
    expectNear(trimmed.at(i), pts[i]);
  }
}

TEST(LinePointsTest, SubdivisionWritesItsPointsOnTheCubicOfEachSegment) {
  const std::vector<KxVector3> P = {{0, 0, 0}, {1, 2, 0}, {3, 1, 1}, {4, 4, 2}, {6, 0, 0}};
  for (u32 c : {1u, 2u, 5u}) {
    for (u32 a : {0u, 1u, 3u}) {
      SCOPED_TRACE(testing::Message() << c << " control points, " << a << " inserted");
      // Exactly the vertices the count promises: asan sees any write past them.
      std::vector<u8> out(size_t(c + a * (c - 1)) * 64);
      ASSERT_EQ(cParticleGenerator::subdivideLinePoints(out.data(), P.data(), c, a), c + a * (c - 1));
      auto at = [&](u32 i) {
        f32 v[3];
        std::memcpy(v, out.data() + size_t(i) * 64, 12);
        return KxVector3(v[0], v[1], v[2]);
      };
      expectNear(at(c + a * (c - 1) - 1), P[c - 1]);
      for (u32 k = 0; k + 1 < c; ++k) {
        const KxVector3 q0 = k ? P[k - 1] : P[0] * 2.0f - P[1];
        const KxVector3 q3 = k + 2 < c ? P[k + 2] : P[c - 1] * 2.0f - P[c - 2];
        const KxCubicCurve3 curve(q0, P[k], P[k + 1], q3);
        expectNear(at(k * (a + 1)), P[k]);
        for (u32 j = 1; j <= a; ++j) expectNear(at(k * (a + 1) + j), curve.get(1.0f + f32(j) / f32(a + 1)));
      }
    }
  }
}

TEST(LinePointsTest, SmoothedRunsStayInsideTheReservedRun) {
  const WriterGenerator g(0.1f, 0.5f);
  const std::vector<KxVector3> pts = spaced(16, 1.0f);
  const LineParticle lp(pts, spaced(16, 2.0f));
  for (u32 a : {0u, 1u, 4u}) {
    SCOPED_TRACE(a);
    VertexRun run(16, a);
    EXPECT_EQ(g.smoothLinePoints(lp.p, DATA_AT, run.data(), 16, a), 16 + 15 * a);
    VertexRun trimmed(16, a);
    EXPECT_EQ(g.smoothLinePointsTrimmed(lp.p, DATA_AT, trimmed.data(), 16, a), 16 + 15 * a);
    for (u32 i = 0; i < 16; ++i) expectNear(run.at(i * (a + 1)), KxVector3(1.5f * f32(i), 0, 0));
  }
}

}  // namespace
