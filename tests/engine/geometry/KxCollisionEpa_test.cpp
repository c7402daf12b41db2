// The expanding polytope and the cylinder pair solved over it: rows worked
// out by hand, closed forms of parallel and crossing cylinders, seeded random
// pairs against a dense double-precision sampling of both surfaces, the caps
// of the fixed capacities, and four threads expanding at once (tsan).
#include "engine/geometry/KxCollisionEpa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/geometry/KxGeometry.h"
#include "tests/engine/geometry/GeomContactSupport.h"

namespace {

const KxCylinder kUpright{{0, -1, 0}, {0, 1, 0}, 1};

// The records a failed expansion hands out.
bool isPreset(const KxContactInfo& r) {
  return r.mPos == KxVector3() && r.mNormal == KxVector3() && r.mDistance == KX_FLT_MAX && r.mTravel == 0 && !r.mHit;
}

KxCylinder along(const KxVector3& centre, const KxVector3& halfAxis, f32 r) {
  return {centre - halfAxis, centre + halfAxis, r};
}

TEST(KxCollisionEpa, CylindersApartGiveTheGapAndOppositeNormals) {
  KxCollisionGjk solver;
  const KxCylinder b{{2.5f, -1, 0}, {2.5f, 1, 0}, 1};
  KxContactInfo ra = kxgeomtest::poisoned(), rb = kxgeomtest::poisoned();
  EXPECT_FALSE(isHitCylinderCylinderContact(solver, kUpright, b, &ra, &rb));
  EXPECT_NEAR(ra.mDistance, 0.5f, 1e-3f);
  EXPECT_EQ(ra.mDistance, rb.mDistance);
  kxgeomtest::expectNear(ra.mNormal, {1, 0, 0}, 1e-3f);
  kxgeomtest::expectNear(rb.mNormal, {-1, 0, 0}, 1e-3f);
  EXPECT_NEAR(ra.mPos.x, 1, 1e-3f);
  EXPECT_NEAR(rb.mPos.x, 1.5f, 1e-3f);
  EXPECT_FALSE(ra.mHit);
  EXPECT_FALSE(rb.mHit);
  EXPECT_EQ(ra.mTravel, 0);
  EXPECT_FALSE(isHitCylinderCylinderContact(solver, kUpright, b, nullptr, nullptr));
}

TEST(KxCollisionEpa, CrossingCylindersPenetratingBy03) {
  KxCollisionGjk solver;
  const KxCylinder b = along({1.7f, 0, 0}, {0, 0, 2}, 1);
  KxContactInfo ra, rb;
  ASSERT_TRUE(isHitCylinderCylinderContact(solver, kUpright, b, &ra, &rb));
  EXPECT_TRUE(ra.mHit);
  EXPECT_TRUE(rb.mHit);
  EXPECT_NEAR(ra.mDistance, -0.3f, 0.01f);
  EXPECT_EQ(ra.mDistance, rb.mDistance);
  kxgeomtest::expectNear(ra.mNormal, {1, 0, 0}, 0.02f);
  kxgeomtest::expectNear(rb.mNormal, {-1, 0, 0}, 0.02f);
  EXPECT_TRUE(isHitCylinderCylinderContact(solver, kUpright, b, nullptr, nullptr));
}

TEST(KxCollisionEpa, OverlapDepthsByTheirClosedForms) {
  KxCollisionGjk solver;
  const struct {
    const char* what;
    KxCylinder b;
    f32 depth;
    KxVector3 normal;  // A's, towards B
  } rows[] = {
      {"parallel, sides overlapping", {{1.5f, -1, 0}, {1.5f, 1, 0}, 1}, 0.5f, {1, 0, 0}},
      {"crossing, thin partner", along({1.2f, 0, 0}, {0, 0, 2}, 0.5f), 0.3f, {1, 0, 0}},
      {"stacked, caps overlapping", {{0.2f, 0.9f, 0}, {0.2f, 3, 0}, 0.5f}, 0.1f, {0, 1, 0}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    KxContactInfo ra, rb;
    ASSERT_TRUE(isHitCylinderCylinderContact(solver, kUpright, r.b, &ra, &rb));
    EXPECT_NEAR(ra.mDistance, -r.depth, 0.01f);
    // Within the expansion's tolerance a rounded side is a facet: its normal
    // may lean by about sqrt(2 * 0.001 / r).
    kxgeomtest::expectNear(ra.mNormal, r.normal, 0.05f);
    kxgeomtest::expectNear(rb.mNormal, -r.normal, 0.05f);
  }
}

// The cylinder class answers its cylinder partner by the solver, without records.
TEST(KxCollisionEpa, TheCylinderClassSlotRunsThePair) {
  KxGeomCylinder c;
  c.mCylinder = kUpright;
  const KxGeometry& g = c;
  EXPECT_TRUE(g.isHit(along({1.7f, 0, 0}, {0, 0, 2}, 1)));
  EXPECT_FALSE(g.isHit(KxCylinder{{2.5f, -1, 0}, {2.5f, 1, 0}, 1}));
}

TEST(KxCollisionEpa, NoIterationsAnswerByTheMidpoints) {
  KxCollisionGjk none(0, 0.002f, 0.001f, 0.001f);
  EXPECT_TRUE(isHitCylinderCylinderContact(none, kUpright, along({0.01f, 0, 0}, {0, 0, 1}, 1), nullptr, nullptr));
  // Overlapping, but the midpoints are apart and no step runs.
  EXPECT_FALSE(isHitCylinderCylinderContact(none, kUpright, along({0.5f, 0, 0}, {0, 0, 1}, 1), nullptr, nullptr));
}

// The loop ends on one vertex: overlapping without records; with records the
// expansion cannot start and the preset records come back.
TEST(KxCollisionEpa, CoincidentMidpointsAnswerFalseWithThePresetRecords) {
  KxCollisionGjk solver;
  const KxCylinder b = along({0, 0, 0}, {1, 0, 0}, 0.5f);
  EXPECT_TRUE(isHitCylinderCylinderContact(solver, kUpright, b, nullptr, nullptr));
  KxContactInfo ra = kxgeomtest::poisoned(), rb = kxgeomtest::poisoned();
  EXPECT_FALSE(isHitCylinderCylinderContact(solver, kUpright, b, &ra, &rb));
  EXPECT_EQ(solver.mSimplex.mCount, 1u);
  EXPECT_TRUE(isPreset(ra));
  EXPECT_TRUE(isPreset(rb));
}

TEST(KxCollisionEpa, OriginInTetrahedron) {
  const KxCollisionEpa epa;
  const KxVector3 a(-1, -1, -1), b(3, -1, -1), c(-1, 3, -1), d(-1, -1, 3);
  EXPECT_TRUE(epaIsOriginInTetrahedron(epa, a, b, c, d));
  // The origin on face ABC: the product is 0.
  EXPECT_FALSE(epaIsOriginInTetrahedron(epa, {-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}, d));
  // Beyond face BCD alone.
  const KxVector3 shift(1.2f, 1.2f, 1.2f);
  EXPECT_FALSE(epaIsOriginInTetrahedron(epa, a - shift, b - shift, c - shift, d - shift));
}

TEST(KxCollisionEpa, FacesComeFromThePoolThenTheFreeListLastInFirstOut) {
  KxCollisionEpa epa;
  ASSERT_TRUE(epa.allocateBuffers());
  epa.appendVertex({0, 0, 0}, {}, {});
  epa.appendVertex({1, 0, 0}, {}, {});
  epa.appendVertex({0, 1, 0}, {}, {});
  epa.appendVertex({2, 0, 0}, {}, {});
  EXPECT_EQ(epaCreateFace(epa, 0, 1, 3), nullptr);  // collinear
  EXPECT_EQ(epaCreateFace(epa, 0, 1, 9), nullptr);  // no such vertex
  std::vector<KxEpaFace*> made;
  for (u32 i = 0; i < KxCollisionEpa::MAX_FACES; ++i) made.push_back(epaCreateFace(epa, 0, 1, 2));
  for (KxEpaFace* f : made) ASSERT_NE(f, nullptr);
  EXPECT_EQ(epa.mPoolUsed, 128u);
  const KxEpaFace* f = made[5];
  EXPECT_NEAR(f->n.z, 1, 1e-6f);
  EXPECT_EQ(f->negDist, 0);
  EXPECT_EQ(f->outward, 0);
  // A full list takes no more; once two are given back the later comes first.
  EXPECT_EQ(epaCreateFace(epa, 0, 1, 2), nullptr);
  epa.mFaceCount -= 2;
  epa.mpFreeFaces[epa.mFreeCount++] = made[3];
  epa.mpFreeFaces[epa.mFreeCount++] = made[7];
  EXPECT_EQ(epaCreateFace(epa, 0, 1, 2), made[7]);
  EXPECT_EQ(epaCreateFace(epa, 0, 1, 2), made[3]);
  EXPECT_EQ(epaCreateFace(epa, 0, 1, 2), nullptr);
}

// A chain of faces that w sees, each with a neighbour turned away from it:
// every link adds one horizon edge. 64 fit; the 65th ends the walk with false
// and nothing written past the list.
TEST(KxCollisionEpa, AFullHorizonEndsTheWalk) {
  for (const u32 links : {64u, 65u}) {
    SCOPED_TRACE(links);
    KxCollisionEpa epa;
    ASSERT_TRUE(epa.allocateBuffers());
    for (const KxVector3& v : {KxVector3(0, 0, 1), KxVector3(1, 0, 1), KxVector3(0, 1, 1), KxVector3(0, 0, 3),
                               KxVector3(1, 0, 3), KxVector3(0, 1, 3)})
      epa.appendVertex(v, {}, {});
    KxEpaFace* removed = epaCreateFace(epa, 0, 1, 2);
    KxEpaFace* away = epaCreateFace(epa, 3, 4, 5);  // z = 3: its back to w at z = 2
    std::vector<KxEpaFace*> seen;
    for (u32 i = 0; i < links; ++i) seen.push_back(epaCreateFace(epa, 0, 1, 2));  // z = 1: w sees it
    ASSERT_NE(seen.back(), nullptr);
    removed->adj[0] = seen[0];
    for (u32 i = 0; i < links; ++i) {
      // Entered by edge 0: edge 2 leads away, edge 1 to the next link.
      seen[i]->adj[2] = away;
      seen[i]->adj[1] = i + 1 < links ? seen[i + 1] : nullptr;
    }
    const bool whole = epaFindHorizon(epa, removed, {0.2f, 0.2f, 2});
    EXPECT_EQ(whole, links <= KxCollisionEpa::MAX_HORIZON);
    EXPECT_EQ(epa.mHorizonCount, 64u);
    EXPECT_EQ(epa.mHorizon[0].face, away);
  }
}

// NaN, infinities, huge values and axes without length: every pair answers
// within its bounds (the sanitizer builds run it).
TEST(KxCollisionEpa, BadCylindersAnswer) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  KxCollisionGjk solver;
  u32 answered = 0;
  for (f32 v : {nan, inf, -inf, 3e38f, 0.0f}) {
    const KxCylinder bad[] = {{{v, 0, 0}, {0, 1, 0}, 1}, {{0, 0, 0}, {0, 1, 0}, v}, {{0, 0, 0}, {0, 0, 0}, 1},
                              {{0.2f, 0, 0}, {0.2f, 0, 0}, v}};
    for (const KxCylinder& c : bad) {
      KxContactInfo ra, rb;
      isHitCylinderCylinderContact(solver, kUpright, c, &ra, &rb);
      isHitCylinderCylinderContact(solver, c, kUpright, nullptr, nullptr);
      isHitCylinderCylinderContact(solver, c, c, &ra, &rb);
      ++answered;
    }
  }
  EXPECT_EQ(answered, 20u);
}

// Upright cylinders have parallel axes: GJK often ends on a triangle with
// the origin in its plane, where the first tetrahedron has the origin on a
// face. The double pyramid over the triangle starts those expansions.
TEST(KxCollisionEpa, CoplanarAxesEndingOnATriangleStillExpand) {
  std::mt19937 rng(1951);
  std::uniform_real_distribution<f32> u(-1, 1);
  u32 triangles = 0;
  for (int i = 0; i < 400; ++i) {
    KxCollisionGjk solver;
    const KxCylinder a = along({0, 0, 0}, {0, 1, 0}, 0.5f);
    const KxCylinder b = along({u(rng), 2 * u(rng), u(rng)}, {0, 1, 0}, 0.5f);
    if (!isHitCylinderCylinderContact(solver, a, b, nullptr, nullptr) || solver.mSimplex.mCount != 3) continue;
    ++triangles;
    KxContactInfo ra, rb;
    EXPECT_TRUE(isHitCylinderCylinderContact(solver, a, b, &ra, &rb)) << i;
    // Side by side with their spans meeting: the gap, or the lesser of the
    // two ways out.
    const f32 across = std::sqrt(b.p0.x * b.p0.x + b.p0.z * b.p0.z) - 1;
    const f32 want = across > 0 ? across : -std::min(-across, 2 - std::fabs(b.p0.y + 1));
    EXPECT_NEAR(ra.mDistance, want, 0.032) << i;
    kxgeomtest::expectNear(ra.mNormal, -rb.mNormal, 1e-5f);
  }
  EXPECT_GT(triangles, 20u);
}

// ---- closed forms and sampled distances ----

struct D3 {
  double x, y, z;
};
D3 d3(const KxVector3& v) { return {v.x, v.y, v.z}; }

// A cylinder's surface, densely: both caps as discs of rings and the side.
std::vector<D3> sampleSurface(const KxCylinder& c, int rings, int around) {
  const D3 p0 = d3(c.p0), p1 = d3(c.p1);
  D3 axis{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
  const double len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  axis = {axis.x / len, axis.y / len, axis.z / len};
  D3 e = std::fabs(axis.x) < 0.9 ? D3{1, 0, 0} : D3{0, 1, 0};
  D3 u{axis.y * e.z - axis.z * e.y, axis.z * e.x - axis.x * e.z, axis.x * e.y - axis.y * e.x};
  const double ul = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
  u = {u.x / ul, u.y / ul, u.z / ul};
  const D3 w{axis.y * u.z - axis.z * u.y, axis.z * u.x - axis.x * u.z, axis.x * u.y - axis.y * u.x};
  std::vector<D3> out;
  for (int i = 0; i < around; ++i) {
    const double a = 2 * M_PI * i / around, ca = std::cos(a), sa = std::sin(a);
    const D3 dir{u.x * ca + w.x * sa, u.y * ca + w.y * sa, u.z * ca + w.z * sa};
    for (int k = 0; k <= rings; ++k) {
      // The side, from cap to cap.
      const double t = len * k / rings;
      out.push_back({p0.x + axis.x * t + dir.x * c.r, p0.y + axis.y * t + dir.y * c.r, p0.z + axis.z * t + dir.z * c.r});
      // The caps, from the centre out.
      const double r = c.r * k / rings;
      out.push_back({p0.x + dir.x * r, p0.y + dir.y * r, p0.z + dir.z * r});
      out.push_back({p1.x + dir.x * r, p1.y + dir.y * r, p1.z + dir.z * r});
    }
  }
  return out;
}
// How far a point lies outside the solid cylinder.
double outside(const KxVector3& p, const KxCylinder& c) {
  const D3 a = d3(c.p0), b = d3(c.p1), q = d3(p);
  const D3 ax{b.x - a.x, b.y - a.y, b.z - a.z}, aq{q.x - a.x, q.y - a.y, q.z - a.z};
  const double len = std::sqrt(ax.x * ax.x + ax.y * ax.y + ax.z * ax.z);
  const double t = (aq.x * ax.x + aq.y * ax.y + aq.z * ax.z) / len;
  const double rho = std::sqrt(std::max(0.0, aq.x * aq.x + aq.y * aq.y + aq.z * aq.z - t * t));
  const double dx = std::max({0.0, -t, t - len}), dr = std::max(0.0, rho - c.r);
  return std::sqrt(dx * dx + dr * dr);
}

double sampledDistance(const KxCylinder& a, const KxCylinder& b) {
  const std::vector<D3> sa = sampleSurface(a, 24, 120), sb = sampleSurface(b, 24, 120);
  double best = 1e30;
  for (const D3& p : sa)
    for (const D3& q : sb) {
      const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
      best = std::min(best, dx * dx + dy * dy + dz * dz);
    }
  return std::sqrt(best);
}

TEST(KxCollisionEpa, ParallelAndPerpendicularPairsByTheirClosedForms) {
  KxCollisionGjk solver;
  const struct {
    const char* what;
    KxCylinder b;
    f32 distance;  // the gap between the sides
  } rows[] = {
      {"parallel, side by side", {{0, -2, 3}, {0, 2, 3}, 0.5f}, 1.5f},
      {"parallel, shifted along", {{2, 0.5f, 2}, {2, 3, 2}, 0.25f}, std::sqrt(8.0f) - 1.25f},
      {"perpendicular, skew", along({0, 0, 2.2f}, {2, 0, 0}, 0.7f), 0.5f},
      {"perpendicular, skew and turned", along({1.5f, 0.2f, 0}, {0, 0, 3}, 0.3f), 0.2f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    KxContactInfo ra, rb;
    EXPECT_FALSE(isHitCylinderCylinderContact(solver, kUpright, r.b, &ra, &rb));
    EXPECT_NEAR(ra.mDistance, r.distance, 1e-3f);
    kxgeomtest::expectNear(ra.mNormal, -rb.mNormal, 1e-5f);
  }
}

TEST(KxCollisionEpa, RandomPairsApartAgreeWithSampledSurfaces) {
  std::mt19937 rng(195);
  std::uniform_real_distribution<f32> u(-1, 1);
  KxCollisionGjk solver;
  u32 checked = 0;
  double worst = 0;
  for (int i = 0; i < 60 && checked < 30; ++i) {
    const KxVector3 ha(u(rng), u(rng), u(rng)), hb(u(rng), u(rng), u(rng));
    const KxCylinder a = along({0, 0, 0}, ha, 0.3f + 0.3f * std::fabs(u(rng)));
    const KxCylinder b = along({2.5f * u(rng), 2.5f * u(rng), 2.5f * u(rng)}, hb, 0.3f + 0.3f * std::fabs(u(rng)));
    const double want = sampledDistance(a, b);
    if (want < 0.1) continue;  // sampling cannot tell an overlap
    KxContactInfo ra, rb;
    EXPECT_FALSE(isHitCylinderCylinderContact(solver, a, b, &ra, &rb));
    // GJK stops once a new point lies within squared distance 0.001 of its
    // segment: along a cylinder's side that leaves up to sqrt(0.001).
    EXPECT_NEAR(ra.mDistance, want, 0.032) << i;
    EXPECT_GE(ra.mDistance, want - 1e-3) << i;
    worst = std::max(worst, double(ra.mDistance) - want);
    kxgeomtest::expectNear(ra.mNormal, -rb.mNormal, 1e-5f);
    EXPECT_EQ(ra.mDistance, rb.mDistance);
    EXPECT_LT(outside(ra.mPos, a), 1e-4);
    EXPECT_LT(outside(rb.mPos, b), 1e-4);
    ++checked;
  }
  EXPECT_GE(checked, 20u);
  RecordProperty("worstExcess", std::to_string(worst));
}

// ---- capacities and threads ----

// A tolerance that can never be met grows the polytope until a cap stops it:
// the 129th vertex ends it with false and no record written; a face that
// cannot be made ends it with that iteration's best face.
TEST(KxCollisionEpa, ExpansionsEndAtTheirCaps) {
  std::mt19937 rng(1950);
  std::uniform_real_distribution<f32> u(-1, 1);
  u32 capped = 0;
  for (int i = 0; i < 200; ++i) {
    KxCollisionGjk solver(64, 0.002f, -1e30f, 0.001f);
    const KxCylinder a = along({0, 0, 0}, {u(rng), u(rng), u(rng)}, 1);
    const KxCylinder b = along({0.5f * u(rng), 0.5f * u(rng), 0.5f * u(rng)}, {u(rng), u(rng), u(rng)}, 1);
    KxContactInfo ra = kxgeomtest::poisoned(), rb = kxgeomtest::poisoned();
    const bool hit = isHitCylinderCylinderContact(solver, a, b, &ra, &rb);
    if (!hit) {
      ++capped;
      EXPECT_TRUE(isPreset(ra));
    } else {
      EXPECT_LE(ra.mDistance, 0);
    }
  }
  EXPECT_GT(capped, 20u);
  EXPECT_LT(capped, 180u);
}

TEST(KxCollisionEpa, FourThreadsExpandAtOnce) {
  auto work = [](u32 seed, u32* hits) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<f32> u(-1, 1);
    KxCollisionGjk solver;
    for (int i = 0; i < 200; ++i) {
      const KxCylinder a = along({0, 0, 0}, {u(rng), u(rng), u(rng)}, 1);
      const KxCylinder b = along({u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}, 1);
      KxContactInfo ra, rb;
      *hits += isHitCylinderCylinderContact(solver, a, b, &ra, &rb);
    }
  };
  u32 hits[4] = {};
  std::vector<std::thread> threads;
  for (u32 t = 0; t < 4; ++t) threads.emplace_back(work, 7 + t, &hits[t]);
  for (std::thread& t : threads) t.join();
  for (u32 h : hits) EXPECT_GT(h, 100u);
}

}  // namespace

// Cylinders apart by less than the margin touch without records; with them
// the grown shapes hold no origin for a polytope to start from, and the touch
// is where GJK ended: true, with the gap. Upright pairs side by side have the
// gap in closed form.
TEST(KxCollisionEpa, PairsApartWithinTheMarginTouchWithTheirGap) {
  std::mt19937 rng(1951);
  std::uniform_real_distribution<f32> u(-1, 1);
  KxCollisionGjk solver;
  u32 touching = 0;
  for (int i = 0; i < 4000; ++i) {
    const f32 rA = 0.3f + 0.3f * std::fabs(u(rng)), rB = 0.3f + 0.3f * std::fabs(u(rng));
    const f32 angle = 3.14159f * u(rng), gap = 0.15f * std::fabs(u(rng));
    const f32 d = rA + rB + gap;
    const KxCylinder a = along({0, 0, 0}, {0, 1, 0}, rA);
    const KxCylinder b = along({d * std::cos(angle), 0.5f * u(rng), d * std::sin(angle)}, {0, 0.5f + std::fabs(u(rng)), 0}, rB);
    if (!isHitCylinderCylinderContact(solver, a, b, nullptr, nullptr)) continue;
    ++touching;
    KxContactInfo ra, rb;
    ASSERT_TRUE(isHitCylinderCylinderContact(solver, a, b, &ra, &rb)) << i << " gap " << gap;
    EXPECT_NEAR(ra.mDistance, gap, 0.032) << i;
    EXPECT_EQ(ra.mDistance, rb.mDistance);
    kxgeomtest::expectNear(ra.mNormal, -rb.mNormal, 1e-5f);
    // Points a polytope's face gives lie within its approximation of the side.
    EXPECT_LT(outside(ra.mPos, a), 5e-3);
    EXPECT_LT(outside(rb.mPos, b), 5e-3);
  }
  EXPECT_GT(touching, 1000u);
}

// Over random pairs the answer with records is the answer without; a started
// expansion that fails (a face it cannot make) still answers false, about
// once in ten thousand pairs.
TEST(KxCollisionEpa, AnswersWithAndWithoutRecordsAgree) {
  std::mt19937 rng(1952);
  std::uniform_real_distribution<f32> u(-1, 1);
  KxCollisionGjk solver;
  u32 hits = 0, disagree = 0;
  for (int i = 0; i < 10000; ++i) {
    const KxCylinder a = along({0, 0, 0}, {u(rng), u(rng), u(rng)}, 0.3f + 0.3f * std::fabs(u(rng)));
    const KxCylinder b = along({1.2f * u(rng), 1.2f * u(rng), 1.2f * u(rng)}, {u(rng), u(rng), u(rng)},
                               0.3f + 0.3f * std::fabs(u(rng)));
    if (!isHitCylinderCylinderContact(solver, a, b, nullptr, nullptr)) continue;
    ++hits;
    KxContactInfo ra, rb;
    disagree += !isHitCylinderCylinderContact(solver, a, b, &ra, &rb);
  }
  EXPECT_GT(hits, 3000u);
  EXPECT_LE(disagree, hits / 1000) << hits;
}
