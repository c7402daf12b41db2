// The capsule's convex ray cast: the cases worked out by hand (a motion
// away, beyond the motion, exactly at its end, a short ray, the iteration
// limit), the support mappings' ties, random pairs of every partner against
// a double-precision bisection on the grown distance, and NaN, infinite and
// zero values.
#include "engine/geometry/KxGeomCapsuleCast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "engine/geometry/KxGeometry.h"
#include "tests/engine/geometry/GeomContactSupport.h"
#include "tests/engine/geometry/GeomDistanceReference.h"

namespace {

using kxgeomtest::expectNear;

// The capsule (0, -1, 0)-(0, 1, 0) of radius 0.5 against the unit sphere at
// (5, 0, 0): 3.5 apart, the margin reached after 3.42.
const KxCapsule kUpright{{0, -1, 0}, {0, 1, 0}, 0.5f};
const KxSphere kAhead{5, 0, 0, 1};

bool castSphere(const KxCollisionGjk& solver, const KxSphere& b, const KxVector3& motion, KxContactInfo* r1,
                KxContactInfo* r2 = nullptr) {
  KxCapsuleCastPair<KxSphere> pair{kUpright, b, {}, {}};
  KxGjkSimplex simplex;
  return castCapsuleSphere(solver, pair, -motion, simplex, r1, r2);
}

}  // namespace

TEST(KxGeomCapsuleCast, TheMotionDecidesHitAndLambda) {
  const KxCollisionGjk solver;  // 64 iterations, hitTolerance 0.002
  const f32 reach = 3.42f, slack = std::sqrt(0.002f);
  struct Row {
    const char* name;
    KxVector3 motion;
    bool hit;
  };
  const Row rows[] = {
      {"towards it", {4, 0, 0}, true},
      {"exactly to the margin", {reach, 0, 0}, true},
      {"short of it", {3.3f, 0, 0}, false},
      {"moving away", {-4, 0, 0}, false},
      {"passing beside it", {0, 0, 8}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    KxContactInfo a = kxgeomtest::poisoned(), b = kxgeomtest::poisoned();
    ASSERT_EQ(castSphere(solver, kAhead, r.motion, &a, &b), r.hit);
    if (!r.hit) {
      EXPECT_TRUE(kxgeomtest::isPoisoned(a));  // a miss leaves the records alone
      continue;
    }
    const f32 len = r.motion.length(), lambda = a.mTravel;
    EXPECT_LE(lambda, 1);
    EXPECT_LE(lambda * len, reach + 1e-4f);
    EXPECT_GE(lambda * len, reach - slack - 1e-4f);
    // The search direction at the last advance: from the capsule towards the sphere.
    expectNear(a.mNormal, {1, 0, 0}, 0.05f);
    EXPECT_NEAR(a.mNormal.length(), 1, 1e-5f);
    expectNear(b.mNormal, -a.mNormal, 0);
    EXPECT_EQ(a.mDistance, 0);
    EXPECT_TRUE(a.mHit && b.mHit);
    expectNear(a.mPos, {}, 0);
  }
  // Already within the margin: lambda 0 and a zero normal.
  KxContactInfo a;
  ASSERT_TRUE(castSphere(solver, {1.55f, 0, 0, 1}, {4, 0, 0}, &a));
  EXPECT_EQ(a.mTravel, 0);
  expectNear(a.mNormal, {}, 0);
}

// A ray shorter than sqrt(hitTolerance) becomes the unit x axis: the cast
// searches along +x of the ray, which is a motion towards -x, whatever the
// motion was.
TEST(KxGeomCapsuleCast, AShortRayIsReplacedByTheXAxis) {
  const KxCollisionGjk solver(64, 0.75f, 0.001f, 0.001f);
  const KxVector3 up(0, 0.5f, 0);
  KxContactInfo a;
  EXPECT_TRUE(castSphere(solver, {-2.5f, 0, 0, 1}, up, &a));
  EXPECT_GT(a.mTravel, 0);
  EXPECT_LE(a.mTravel, 1);
  EXPECT_FALSE(castSphere(solver, {2.5f, 0, 0, 1}, up, &a));
}

// Running out of iterations is a hit at the lambda reached: a capsule
// passing beside the sphere, which a full cast misses, hits after one.
TEST(KxGeomCapsuleCast, TheIterationLimitCountsAsAHit) {
  const KxSphere above{5, 3.2f, 0, 1};
  KxContactInfo full, limited;
  EXPECT_FALSE(castSphere(KxCollisionGjk(64, 0.002f, 0.001f, 0.001f), above, {10, 0, 0}, &full));
  ASSERT_TRUE(castSphere(KxCollisionGjk(1, 0.002f, 0.001f, 0.001f), above, {10, 0, 0}, &limited));
  EXPECT_GE(limited.mTravel, 0);
  EXPECT_LE(limited.mTravel, 1);
  // With no iteration at all the first two queries alone answer: lambda 0.
  ASSERT_TRUE(castSphere(KxCollisionGjk(0, 0.002f, 0.001f, 0.001f), kAhead, {10, 0, 0}, &limited));
  EXPECT_EQ(limited.mTravel, 0);
}

TEST(KxGeomCapsuleCast, SupportMappingsBreakTiesAsTheCastExpects) {
  // The capsule's ends equally far along d: c1.
  const KxCapsule c{{-1, 0, 0}, {1, 0, 0}, 0.5f};
  expectNear(getSupportCapsule(c, {0, 1, 0}), {1, 0.5f, 0}, 0);
  expectNear(getSupportCapsule(c, {-1, 0, 0}), {-1.5f, 0, 0}, 0);

  KxCapsuleCastPair<KxTriangle> tri{c, {{0, 0, 0}, {2, 0, 0}, {1, 0, 2}}, {}, {}};
  struct Row {
    const char* name;
    KxVector3 d, want;
  };
  const Row rows[] = {
      {"p0 and p1 tie: p1", {0, 0, 1}, {2, 0, 0}},  // -d = (0, 0, -1): p0 and p1 at 0
      {"p2 alone", {0, 0, -1}, {1, 0, 2}},
      {"p0 alone", {1, 0, 0}, {0, 0, 0}},
      {"p1 ties p2: not p2", {-1, 0, -0.5f}, {2, 0, 0}},
      {"zero direction: (1, 1, 1)", {0, 0, 0}, {1, 0, 2}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    getSupportCapsuleTriangle(tri, r.d);
    expectNear(tri.mSupportB, r.want, 0);
  }
  // p0 ties p2 (p1 lower): p0, since p2 must be strictly the farthest.
  KxCapsuleCastPair<KxTriangle> tie{c, {{0, 0, 0}, {2, 0, -3}, {0, 0, 2}}, {}, {}};
  getSupportCapsuleTriangle(tie, {1, 0, 0});
  expectNear(tie.mSupportB, {0, 0, 0}, 0);

  // The quad adds an edge only when its axis points strictly along -d.
  KxQuad q;
  setQuad(q, {0, 1, 0}, {0, 0, 0}, {2, 2});
  KxCapsuleCastPair<KxQuad> quad{c, q, {}, {}};
  getSupportCapsuleQuad(quad, {0, -1, 0});  // perpendicular to both axes: p0
  expectNear(quad.mSupportB, q.p0, 0);
  getSupportCapsuleQuad(quad, {-1, 0, -1});
  expectNear(quad.mSupportB, q.p3, 0);
}

// ---- against a double-precision bisection ----

namespace {

using namespace kxgeomref;

struct Gen {
  std::mt19937 rng;
  explicit Gen(u32 seed) : rng(seed) {}
  f32 uni(f32 a, f32 b) { return std::uniform_real_distribution<f32>(a, b)(rng); }
  KxVector3 point(f32 r) { return {uni(-r, r), uni(-r, r), uni(-r, r)}; }
};

KxMatrix randomTurn(Gen& g, const KxVector3& c) {
  double q[4], n = 0;
  for (double& x : q) x = g.uni(-1, 1), n += x * x;
  n = std::sqrt(n);
  const double x = q[0] / n, y = q[1] / n, z = q[2] / n, w = q[3] / n;
  return KxMatrix(f32(1 - 2 * (y * y + z * z)), f32(2 * (x * y + z * w)), f32(2 * (x * z - y * w)), 0,
                  f32(2 * (x * y - z * w)), f32(1 - 2 * (x * x + z * z)), f32(2 * (y * z + x * w)), 0,
                  f32(2 * (x * z + y * w)), f32(2 * (y * z - x * w)), f32(1 - 2 * (x * x + y * y)), 0, c.x, c.y, c.z, 1);
}

enum class Partner { Sphere, Capsule, AABB, OBB, Triangle, QuadXZ, Quad };

struct Case {
  Partner kind;
  KxCapsule a;
  KxSphere sphere;
  KxCapsule capsule;
  KxAABB box;
  KxOBB obb;
  KxTriangle tri;
  KxQuadXZ quadXZ;
  KxQuad quad;
};

double quadDist(const Path& p, const KxVector3& a, const KxVector3& b, const KxVector3& c, const KxVector3& d) {
  return std::min(pathTriangle(p, {a, b, c}), pathTriangle(p, {b, d, c}));
}

// The distance between the capsule moved by s and the partner.
double gap(const Case& k, V s) {
  const V p0 = v(k.a.p0) + s;
  const Path axis{p0, v(k.a.p1) - v(k.a.p0), 0, 1};
  double d = 0;
  switch (k.kind) {
    case Partner::Sphere:
      d = std::sqrt(pointPath({k.sphere.x, k.sphere.y, k.sphere.z}, axis)) - k.sphere.r;
      break;
    case Partner::Capsule:
      d = std::sqrt(pathPath(axis, segment({k.capsule.p0, k.capsule.p1}))) - k.capsule.r;
      break;
    case Partner::AABB: d = std::sqrt(pathBox(axis, k.box)); break;
    case Partner::OBB: d = std::sqrt(minimiseAlong(axis, [&](V q) { return pointOBB(q, k.obb); })); break;
    case Partner::Triangle: d = std::sqrt(pathTriangle(axis, k.tri)); break;
    case Partner::QuadXZ: {
      const KxQuadXZ& q = k.quadXZ;
      d = std::sqrt(quadDist(axis, {q.corner[0][0], q.y, q.corner[0][1]}, {q.corner[1][0], q.y, q.corner[1][1]},
                             {q.corner[2][0], q.y, q.corner[2][1]}, {q.corner[3][0], q.y, q.corner[3][1]}));
      break;
    }
    case Partner::Quad: d = std::sqrt(quadDist(axis, k.quad.p0, k.quad.p1, k.quad.p2, k.quad.p3)); break;
  }
  return d - k.a.r;
}

template <class P, class F>
bool castWith(F f, const KxCollisionGjk& s, const KxCapsule& a, const P& b, const KxVector3& ray, KxContactInfo* r) {
  KxCapsuleCastPair<P> pair{a, b, {}, {}};
  KxGjkSimplex simplex;
  return f(s, pair, ray, simplex, r, nullptr);
}

bool run(const Case& k, const KxCollisionGjk& s, const KxVector3& ray, KxContactInfo* r) {
  switch (k.kind) {
    case Partner::Sphere: return castWith(castCapsuleSphere, s, k.a, k.sphere, ray, r);
    case Partner::Capsule: return castWith(gjkRayCastCapsuleCapsule, s, k.a, k.capsule, ray, r);
    case Partner::AABB: return castWith(castCapsuleAABB, s, k.a, k.box, ray, r);
    case Partner::OBB: return castWith(castCapsuleOBB, s, k.a, k.obb, ray, r);
    case Partner::Triangle: return castWith(castCapsuleTriangle, s, k.a, k.tri, ray, r);
    case Partner::QuadXZ: return castWith(castCapsuleQuadXZ, s, k.a, k.quadXZ, ray, r);
    case Partner::Quad: return castWith(castCapsuleQuad, s, k.a, k.quad, ray, r);
  }
  return false;
}

}  // namespace

TEST(KxGeomCapsuleCast, CastsAgreeWithABisectionOnTheGrownDistance) {
  Gen gen(19820);
  const KxCollisionGjk solver;
  const double margin = 0.08, reach = margin + std::sqrt(double(solver.mTolerance));
  int hits = 0, misses = 0;
  double worst = 0, worstApart = 0;
  const Partner kinds[] = {Partner::Sphere, Partner::Capsule, Partner::AABB, Partner::OBB,
                           Partner::Triangle, Partner::QuadXZ, Partner::Quad};
  for (int n = 0; n < 7000; ++n) {
    Case k{};
    k.kind = kinds[n % 7];
    const KxVector3 cb = gen.point(1);
    k.sphere = {cb.x, cb.y, cb.z, gen.uni(0.2f, 1.5f)};
    const KxVector3 half = gen.point(1.5f);
    k.capsule = {cb - half, cb + half, gen.uni(0.2f, 1)};
    const KxVector3 h(gen.uni(0.2f, 1.5f), gen.uni(0.2f, 1.5f), gen.uni(0.2f, 1.5f));
    k.box = {cb - h, cb + h};
    k.obb = {randomTurn(gen, cb), h};
    k.tri = {cb + gen.point(2), cb + gen.point(2), cb + gen.point(2)};
    const f32 sx = gen.uni(0.5f, 3), sz = gen.uni(0.5f, 3);
    k.quadXZ = {{{cb.x - sx, cb.z - sz}, {cb.x - sx, cb.z + sz}, {cb.x + sx, cb.z - sz}, {cb.x + sx, cb.z + sz}},
                cb.y};
    setQuad(k.quad, gen.point(1).normalized(), cb, {gen.uni(1, 5), gen.uni(1, 5)});
    const KxVector3 start = cb + gen.point(8), axis = gen.point(1.5f);
    k.a = {start - axis, start + axis, gen.uni(0.1f, 1)};
    const KxVector3 aim = cb + gen.point(2.5f) - start;
    const KxVector3 motion = aim * (gen.uni(2, 12) / aim.length());
    const V r = v(motion);
    auto g = [&](double t) { return gap(k, r * t) - margin; };
    const double g0 = g(0);
    if (g0 < 0.06) continue;  // within the margin and tolerance at the start
    double lo = 0, hi = 1;
    for (int i = 0; i < 100; ++i) {
      const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
      if (g(m1) < g(m2)) hi = m2;
      else lo = m1;
    }
    const double tMin = (lo + hi) / 2, gMin = std::min(g(tMin), g(1.0));
    if (std::fabs(gMin) < 0.06) continue;  // grazing, within the tolerance's reach
    SCOPED_TRACE(testing::Message() << "case " << n << " partner " << int(k.kind));
    KxContactInfo rec;
    const bool hit = run(k, solver, -motion, &rec);
    ASSERT_EQ(hit, gMin < 0) << "min gap " << gMin;
    if (!hit) {
      ++misses;
      continue;
    }
    ++hits;
    double l = 0, hh = g(1.0) < g(tMin) ? 1 : tMin;
    for (int i = 0; i < 80; ++i) {
      const double mid = (l + hh) / 2;
      (g(mid) > 0 ? l : hh) = mid;
    }
    const double len = std::sqrt(dot(r, r)), off = (hh - rec.mTravel) * len;
    worst = std::max(worst, std::fabs(off));
    // Never past the grown contact; there the shapes are apart by at most
    // the margin's reach.
    ASSERT_GE(off, -1e-3) << "lambda " << rec.mTravel << " bisected " << hh;
    const double apart = gap(k, r * rec.mTravel);
    worstApart = std::max(worstApart, apart);
    ASSERT_LE(apart, reach) << "lambda " << rec.mTravel << " bisected " << hh;
  }
  std::printf("hits %d misses %d worst lambda short %.3g, apart at most %.3g\n", hits, misses, worst, worstApart);
  EXPECT_GT(hits, 1500);
  EXPECT_GT(misses, 1000);
}

// ---- NaN, infinite, huge and zero values ----

// A value that is not finite ends the cast with false; the others answer
// within the iteration limit (the sanitizer builds run this table).
TEST(KxGeomCapsuleCast, NaNInfiniteAndZeroValuesAnswerCleanly) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  const f32 values[] = {nan, inf, -inf, 1e30f, -1e30f, 0};
  const KxCollisionGjk solver;
  for (f32 bad : values)
    for (int slot = 0; slot < 6; ++slot) {
      SCOPED_TRACE(testing::Message() << bad << " in slot " << slot);
      Case k{};
      k.a = kUpright;
      k.sphere = kAhead;
      k.capsule = {{5, -1, 0}, {5, 1, 0}, 0.5f};
      k.box = {{4, -1, -1}, {6, 1, 1}};
      k.obb = {KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1), {1, 1, 1}};
      k.tri = {{4, -1, -1}, {4, 1, 0}, {4, -1, 1}};
      k.quadXZ = {{{4, -1}, {4, 1}, {6, -1}, {6, 1}}, 0};
      setQuad(k.quad, {-1, 0, 0}, {4, 0, 0}, {2, 2});
      KxVector3 ray(-4, 0, 0);
      switch (slot) {
        case 0: ray.x = bad; break;
        case 1: ray = {0, bad, 0}; break;
        case 2: k.a.r = bad; break;
        case 3: k.a.p1.y = bad; break;
        case 4:
          k.sphere.x = bad, k.capsule.p0.x = bad, k.box.maxpos.x = bad, k.obb.coord.m[0][0] = bad;
          k.tri.p1.x = bad, k.quadXZ.y = bad, k.quad.p0.x = bad;
          break;
        case 5: k.tri = {k.tri.p0, k.tri.p0, k.tri.p0}, k.a.p1 = k.a.p0, ray = {}; break;
      }
      for (Partner p : {Partner::Sphere, Partner::Capsule, Partner::AABB, Partner::OBB, Partner::Triangle,
                        Partner::QuadXZ, Partner::Quad}) {
        k.kind = p;
        KxContactInfo rec;
        const bool hit = run(k, solver, ray, &rec);
        if (!std::isfinite(bad)) {
          // Only a non-finite value that never reaches the cast (a flipped
          // support choice, a zero motion) may still answer.
          if (slot <= 2) {
            EXPECT_FALSE(hit);
          }
        }
        if (hit) {
          EXPECT_TRUE(std::isfinite(rec.mTravel) && rec.mTravel >= 0 && rec.mTravel <= 1);
        }
      }
    }
}
