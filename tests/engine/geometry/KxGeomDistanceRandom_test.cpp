// Every distance and crossing function against the double-precision
// reference on random shapes (fixed seeds). Squared distances agree within
// 1e-4 of max(reference, 1) (the shapes lie within a few units of the
// origin), and the returned parameters give back the returned distance.
// Crossing answers agree except within 1e-4 of touching.
//
// Directions keep clear of the 0.001 parallel band, where the functions
// measure near-parallel pairs as parallel by design; exactly parallel and
// axis-aligned cases are made on purpose.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "engine/geometry/KxGeomDistance.h"
#include "tests/engine/geometry/GeomDistanceReference.h"

namespace {

using namespace kxgeomref;

// Loop count of each test below. Every test builds its own Gen from its own seed, so the cases do
// not depend on which tests run or in what order.
constexpr u32 kCases = 100000;
// Handed to the pair functions as their parallel tolerance. The generator keeps 1 - w * w at twice
// this value or more, so rounding in the directions cannot carry a pair into the band.
constexpr f32 kTol = 0.001f;

// Nine significant digits identify a float exactly, so a printed case can be typed back in as the
// same input.
std::string fmt(const KxVector3& p) {
  char b[96];
  std::snprintf(b, sizeof b, "(%.9g, %.9g, %.9g)", p.x, p.y, p.z);
  return b;
}

// Counts disagreements and keeps the first for the message.
struct Tally {
  // Only the pointer is kept, so the name must outlive the tally; the callers pass string
  // literals.
  explicit Tally(const char* name) : what(name) {}
  const char* what;
  u32 failures = 0;
  std::string first;
  // Takes a callable instead of a string, so the text is built for the first failure alone and
  // passing cases cost no formatting.
  template <class Describe>
  void check(bool ok, Describe describe) {
    if (ok) return;
    if (failures++ == 0) first = describe();
  }
  // The expectation runs when the tally leaves the test's scope, giving one failure per function
  // with a count instead of one per case.
  ~Tally() { EXPECT_EQ(failures, 0u) << what << ", first: " << first; }
};

// The error allowed is absolute up to 1 and relative above it: 1e-4 for a squared distance of 0.5,
// 0.0016 for 16. The reference goes second, since it sets the scale. A NaN makes the comparison
// false and so counts as a failure.
bool near(double got, double want) { return std::fabs(got - want) <= 1e-4 * std::max(want, 1.0); }

// All shapes come from one random stream, so adding, removing or reordering a draw changes every
// later case of that test. The braced initialisers matter here: they draw their values left to
// right, where ordinary function arguments have no fixed order.
struct Gen {
  std::mt19937 rng;
  explicit Gen(u32 seed) : rng(seed) {}
  f32 uni(f32 a, f32 b) { return std::uniform_real_distribution<f32>(a, b)(rng); }
  u32 pick(u32 n) { return u32(rng() % n); }
  KxVector3 point(f32 r = 4) { return {uni(-r, r), uni(-r, r), uni(-r, r)}; }

  // Accepts components that are exactly 0 or 1 and rejects those merely close to it. 0 passes and
  // 0.001 does not; 0.9995 fails too, as 1 - a * a is about 0.001.
  static bool clearOfAxes(const KxVector3& u) {
    for (f32 a : {std::fabs(u.x), std::fabs(u.y), std::fabs(u.z)})
      if ((a > 0 && a < 0.002f) || (a < 1 && 1 - a * a < 0.002f)) return false;
    return true;
  }
  // Points outside the unit ball are thrown away so that directions come out evenly spread;
  // scaling every point of the cube would favour its corners. The lower bound keeps the division
  // away from tiny lengths.
  KxVector3 unitAny() {
    for (;;) {
      const KxVector3 p = point(1);
      const f32 l = p.length();
      if (l > 0.1f && l <= 1) return p * (1.0f / l);
    }
  }
  // A unit direction, one in ten along an axis or in a coordinate plane.
  KxVector3 unit() {
    for (;;) {
      KxVector3 u = unitAny();
      // Of the 20 values, 0 to 2 choose the x, y or z axis with a random sign, 3 flattens the
      // direction into the plane z = 0, and the rest keep it as drawn.
      const u32 k = pick(20);
      if (k < 3) {
        u = KxVector3{};
        (k == 0 ? u.x : k == 1 ? u.y : u.z) = pick(2) ? 1.0f : -1.0f;
      } else if (k == 3) {
        u.z = 0, u = u.normalized();
      }
      // A rejected direction starts over with a new k as well.
      if (clearOfAxes(u)) return u;
    }
  }
  // b's direction clear of a's parallel band, or exactly (anti)parallel.
  KxVector3 unitAgainst(const KxVector3& a) {
    // Returned as a or its exact negation, so the pair is parallel to the last bit and skips the
    // margin test below.
    if (pick(10) == 0) return pick(2) ? a : -a;
    for (;;) {
      const KxVector3 u = unit();
      const f32 w = u.dot(a);
      // 1 - w * w is the squared sine of the angle between the two, so 0.002 keeps them at least
      // about 2.6 degrees apart, in either sense.
      if (1 - w * w >= 2 * kTol) return u;
    }
  }
  // u must have unit length for the 0.2 to 6 to be the segment's length. A zero component of u
  // leaves both ends with the same coordinate, so axis-aligned segments stay exactly aligned.
  KxLineSegment segmentAlong(const KxVector3& u) {
    const KxVector3 p0 = point();
    return {p0, p0 + u * uni(0.2f, 6)};
  }
  KxAABB box() {
    const KxVector3 lo = point(3);
    return {lo, lo + KxVector3{uni(0.2f, 3), uni(0.2f, 3), uni(0.2f, 3)}};
  }
  // Triangles with edges of at least 0.5 and no sliver.
  KxTriangle triangle() {
    for (;;) {
      const KxTriangle t{point(3), point(3), point(3)};
      const KxVector3 a = t.p1 - t.p0, b = t.p2 - t.p1, c = t.p0 - t.p2;
      if (a.length() < 0.5f || b.length() < 0.5f || c.length() < 0.5f) continue;
      // The cross product's length is the product of the two edges and the sine of the angle at
      // p0, so this asks for a sine of at least 0.25, an angle between about 14.5 and 165.5
      // degrees.
      if (a.cross(c).length() < 0.25f * a.length() * c.length()) continue;
      return t;
    }
  }
};

// Segment-and-path helpers in double for the parameter checks.
V along(const KxLineSegment& s, double t) {
  // t is a length from p0, not a fraction, hence the division by l. On a segment from x = 0 to x =
  // 4, t = 1 gives x = 1. Without length the answer is p0.
  const V d = v(s.p1) - v(s.p0);
  const double l = std::sqrt(dot(d, d));
  return l > 0 ? v(s.p0) + d * (t / l) : v(s.p0);
}
V along(const KxLine& l, double t) { return v(l.from) + v(l.dir) * t; }
V along(const KxRay& r, double t) { return v(r.from) + v(r.dir) * t; }
double length(const KxLineSegment& s) { return std::sqrt(distSq(v(s.p1), v(s.p0))); }

TEST(GeomDistanceRandom, PointsAgainstLinesRaysAndSegments) {
  Gen g(101);
  Tally line{"getDistSqLinePoint"}, ray{"getDistSqRayPoint"}, seg{"getClosestPointSegment"},
      on{"getClosestPointOnSegment"};
  for (u32 i = 0; i < kCases; ++i) {
    const KxVector3 q = g.point(), u = g.unit();
    const KxLine l{g.point(), u};
    const KxRay r{g.point(), u};
    const KxLineSegment s = g.segmentAlong(u);
    f32 t = 0;
    const f32 dl = getDistSqLinePoint(l, q, &t);
    // Two checks in one: the distance against the reference, and the point at t against the
    // distance, which catches a right distance returned with a wrong parameter. The namespace is
    // spelled out because the tally named line hides the function.
    line.check(near(dl, pointPath(v(q), kxgeomref::line(l))) && near(dl, distSq(along(l, t), v(q))), [&] { return fmt(q); });
    const f32 dr = getDistSqRayPoint(r, q, &t);
    ray.check(t >= 0 && near(dr, pointPath(v(q), kxgeomref::ray(r))) && near(dr, distSq(along(r, t), v(q))),
              [&] { return fmt(q); });
    const f32 ds = getClosestPointSegment(s, q, &t);
    // The upper bound has a little slack because t is a float and length(s) is computed in double.
    seg.check(t >= 0 && t <= length(s) * (1 + 1e-6) && near(ds, pointPath(v(q), segment(s))) &&
                  near(ds, distSq(along(s, t), v(q))),
              [&] { return fmt(s.p0) + fmt(s.p1) + fmt(q); });
    KxVector3 offset, closest;
    // Both functions must agree to the last bit, and offset runs from the closest point to q. This
    // call writes t again, so along(s, t) tests the new value; with a reference of 0 the two
    // points may be 0.01 apart.
    const f32 dv = getClosestPointOnSegment(s, q, offset, closest, t);
    on.check(dv == ds && offset == q - closest && near(distSq(v(closest), along(s, t)), 0), [&] { return fmt(q); });
  }
}

TEST(GeomDistanceRandom, PairsOfLinesRaysAndSegments) {
  Gen g(202);
  Tally ll{"getDistSqLineLine"}, rl{"getDistSqRayLine"}, rr{"getDistSqRayRay"}, rs{"getDistSqRaySegment"},
      sl{"getDistSqSegmentLine"}, ss{"getDistSqSegmentSegment"};
  for (u32 i = 0; i < kCases; ++i) {
    // The line, ray and segment of each side share one direction, so the parallel pairs reach all
    // six functions.
    const KxVector3 ua = g.unit(), ub = g.unitAgainst(ua);
    const KxLine la{g.point(), ua}, lb{g.point(), ub};
    const KxRay ra{g.point(), ua}, rb{g.point(), ub};
    const KxLineSegment sa = g.segmentAlong(ua), sb = g.segmentAlong(ub);
    f32 p = 0, q = 0;
    auto where = [&] { return fmt(ua) + fmt(ub); };

    f32 d = getDistSqLineLine(la, lb, &p, &q, kTol);
    // Parallel lines have many equally near pairs of points, so the parameters are judged by the
    // distance between the points they name, not against fixed values.
    ll.check(near(d, pathPath(line(la), line(lb))) && near(d, distSq(along(la, p), along(lb, q))), where);
    d = getDistSqRayLine(ra, lb, &p, &q, kTol);
    rl.check(p >= 0 && near(d, pathPath(ray(ra), line(lb))) && near(d, distSq(along(ra, p), along(lb, q))), where);
    d = getDistSqRayRay(ra, rb, &p, &q, kTol);
    rr.check(p >= 0 && q >= 0 && near(d, pathPath(ray(ra), ray(rb))) && near(d, distSq(along(ra, p), along(rb, q))),
             where);
    d = getDistSqRaySegment(ra, sb, &p, &q, kTol);
    rs.check(p >= 0 && q >= 0 && q <= length(sb) * (1 + 1e-6) && near(d, pathPath(ray(ra), segment(sb))) &&
                 near(d, distSq(along(ra, p), along(sb, q))),
             where);
    d = getDistSqSegmentLine(sa, lb, &p, &q, kTol);
    sl.check(p >= 0 && p <= length(sa) * (1 + 1e-6) && near(d, pathPath(segment(sa), line(lb))) &&
                 near(d, distSq(along(sa, p), along(lb, q))),
             where);
    d = getDistSqSegmentSegment(sa, sb, &p, &q, kTol);
    ss.check(p >= 0 && q >= 0 && p <= length(sa) * (1 + 1e-6) && q <= length(sb) * (1 + 1e-6) &&
                 near(d, pathPath(segment(sa), segment(sb))) && near(d, distSq(along(sa, p), along(sb, q))),
             [&] { return fmt(sa.p0) + fmt(sa.p1) + fmt(sb.p0) + fmt(sb.p1); });
  }
}

TEST(GeomDistanceRandom, PointsAgainstBoxes) {
  Gen g(303);
  Tally aabb{"getClosestPointAABB"}, obb{"getClosestPointOBB"};
  for (u32 i = 0; i < kCases; ++i) {
    const KxAABB b = g.box();
    const KxVector3 q = g.point(6);
    KxVector3 c;
    const f32 d = getClosestPointAABB(b, q, c);
    // The closest point must lie in the box exactly, with no allowance for rounding.
    aabb.check(near(d, pointBox(v(q), b)) && near(d, distSq(v(c), v(q))) && pointBox(v(c), b) == 0,
               [&] { return fmt(q); });

    // Orthogonal axes, scaled one in four.
    const KxVector3 x = g.unitAny();
    // x and y are perpendicular unit vectors, so z needs no normalising.
    const KxVector3 y = x.cross(g.unitAny()).normalized(), z = x.cross(y);
    const f32 sx = g.pick(4) ? 1.0f : g.uni(0.5f, 2), sy = g.pick(4) ? 1.0f : g.uni(0.5f, 2);
    const KxVector3 o = g.point(2);
    KxOBB box;
    // The rows hold the axes and the last row the centre. Only the x and y rows are ever scaled.
    box.coord = KxMatrix(x.x * sx, x.y * sx, x.z * sx, 0, y.x * sy, y.y * sy, y.z * sy, 0, z.x, z.y, z.z, 0, o.x, o.y,
                         o.z, 1);
    box.extent = {g.uni(0.1f, 2), g.uni(0.1f, 2), g.uni(0.1f, 2)};
    const f32 e = getClosestPointOBB(box, q, c);
    // The point passes through the box's rotation, so it may be off by rounding: 1e-8 squared is
    // 1e-4 in length.
    obb.check(near(e, pointOBB(v(q), box)) && pointOBB(v(c), box) < 1e-8, [&] { return fmt(q); });
  }
}

TEST(GeomDistanceRandom, LinesRaysAndSegmentsAgainstBoxes) {
  Gen g(404);
  Tally line{"getDistSqLineAABB"}, ray{"getDistSqRayAABB"}, seg{"getDistSqSegmentAABB"}, hitL{"isHitLineAABB"},
      hitR{"isHitRayAABB"}, hitS{"isHitSegmentAABB"};
  for (u32 i = 0; i < kCases; ++i) {
    const KxAABB b = g.box();
    const KxLine l{g.point(6), g.unit()};
    const KxRay r{g.point(6), g.unit()};
    const KxLineSegment s = g.segmentAlong(g.unit());
    auto boxAt = [&](V p) { return pointBox(p, b); };
    auto where = [&] { return fmt(b.minpos) + fmt(b.maxpos); };
    f32 t = 0;

    double ref = pathBox(kxgeomref::line(l), b);
    f32 d = getDistSqLineAABB(b, l, &t);
    line.check(near(d, ref) && near(d, boxAt(along(l, t))), [&] { return where() + fmt(l.from) + fmt(l.dir); });
    bool hit = isHitLineAABB(b, l, &t);
    // The hit checks are one-sided. This one forbids a hit when the path is more than 1e-4 away;
    // the next demands one, with t giving a point in the box, when its reference distance is 0. A
    // path that grazes the box passes with either answer. The ray and segment checks work the same
    // way.
    hitL.check(ref <= 1e-8 || !hit, where);
    hitL.check(pathBox(kxgeomref::line(l), b, 1e-4) > 0 || (hit && boxAt(along(l, t)) < 1e-8), where);

    ref = pathBox(kxgeomref::ray(r), b);
    d = getDistSqRayAABB(b, r, &t);
    ray.check(near(d, ref) && near(d, boxAt(along(r, t))), [&] { return where() + fmt(r.from) + fmt(r.dir); });
    hit = isHitRayAABB(b, r, &t);
    hitR.check(ref <= 1e-8 || !hit, where);
    hitR.check(pathBox(kxgeomref::ray(r), b, 1e-4) > 0 || (hit && boxAt(along(r, t)) < 1e-8), where);

    ref = pathBox(segment(s), b);
    d = getDistSqSegmentAABB(b, s, &t);
    seg.check(near(d, ref) && near(d, boxAt(along(s, t))), [&] { return where() + fmt(s.p0) + fmt(s.p1); });
    hit = isHitSegmentAABB(b, s, &t);
    hitS.check(ref <= 1e-8 || !hit, where);
    hitS.check(pathBox(segment(s), b, 1e-4) > 0 || (hit && boxAt(along(s, t)) < 1e-8), where);
  }
}

TEST(GeomDistanceRandom, PointsAndSegmentsAgainstTriangles) {
  Gen g(505);
  Tally point{"getDistSqTrianglePoint"}, seg{"getDistSqTriangleSegment"}, inside{"isPointInTriangle"};
  for (u32 i = 0; i < kCases; ++i) {
    const KxTriangle tri = g.triangle();
    const KxVector3 q = g.point();
    auto where = [&] { return fmt(tri.p0) + fmt(tri.p1) + fmt(tri.p2) + fmt(q); };
    const f32 d = getDistSqTrianglePoint(tri, q);
    point.check(near(d, pointTriangle(v(q), tri)), where);

    // The segment clear of the parallel band of every edge.
    KxLineSegment s;
    // Unlike unitAgainst, this also rejects segments exactly parallel to an edge.
    for (;;) {
      s = g.segmentAlong(g.unit());
      const KxVector3 u = (s.p1 - s.p0).normalized();
      bool clear = true;
      for (KxVector3 e : {tri.p1 - tri.p0, tri.p2 - tri.p1, tri.p0 - tri.p2}) {
        const f32 w = u.dot(e.normalized());
        clear = clear && 1 - w * w >= 2 * kTol;
      }
      if (clear) break;
    }
    f32 t = 0;
    const f32 ds = getDistSqTriangleSegment(tri, s, &t);
    seg.check(near(ds, pathTriangle(segment(s), tri)) && near(ds, pointTriangle(along(s, t), tri)),
              [&] { return where() + fmt(s.p0) + fmt(s.p1); });

    // A point in the plane against the three edge products in double.
    const KxVector3 n = (tri.p1 - tri.p0).cross(tri.p2 - tri.p0).normalized();
    // Drops q onto the triangle's plane by taking off its height along n.
    const KxVector3 inPlane = q - n * (q - tri.p0).dot(n);
    const f32 tol = g.pick(2) ? 0.0f : 0.01f;
    const bool in = isPointInTriangle(tri.p0, tri.p1, tri.p2, n, inPlane, tol);
    const V vn = v(n), vq = v(inPlane), a = v(tri.p0), b = v(tri.p1), c = v(tri.p2);
    // Each product is the edge's length times the distance of the point inside that edge, negative
    // outside, so the smallest one decides. The tolerance therefore shrinks with edge length: 0.01
    // on an edge of length 2 allows 0.005 outside.
    const double m = std::min({dot(vn, cross(b - a, vq - a)), dot(vn, cross(c - b, vq - b)), dot(vn, cross(a - c, vq - c))});
    // Near the limit float and double may fall on different sides, so those points are skipped.
    // With tol 0.01, m = -0.005 must be inside, -0.02 outside, and -0.01005 is not judged.
    if (std::fabs(m + tol) > 1e-4) inside.check(in == (m >= -tol), where);
  }
}

TEST(GeomDistanceRandom, CrossingsOfPlanes) {
  Gen g(606);
  Tally line{"isHitLinePlane"}, at{"intersectLinePlane"}, ray{"isHitRayPlane"}, rayY{"isHitRayYPlane"},
      seg{"isHitSegmentPlane"};
  for (u32 i = 0; i < kCases; ++i) {
    const KxVector3 n = g.unit(), o = g.point(2);
    const KxPlane pl{n.x, n.y, n.z, -n.dot(o)};
    // Signed height above the plane, in double and measured from o, so the rounding of the plane's
    // stored constant does not enter the reference.
    auto side = [&](const KxVector3& p) { return dot(v(n), v(p) - v(o)); };
    auto where = [&] { return fmt(n) + fmt(o); };

    // One line in ten along the plane, on it or clearly off it.
    KxVector3 u = g.unit();
    KxVector3 from = g.point();
    if (g.pick(10) == 0) {
      u = n.cross(g.unitAny()).normalized();
      // Subtracting the height moves the start onto the plane, so the whole line lies in it.
      if (g.pick(2)) from = from - n * f32(side(from));
    }
    const KxLine l{from, u};
    const double nd = dot(v(n), v(u));
    const double off = std::fabs(side(from));
    f32 t = 0;
    const bool hit = intersectLinePlane(l, pl, &t);
    if (std::fabs(nd) > 0.01) {
      line.check(isHitLinePlane(l, pl), where);
      // The crossing is at -side / nd: from 3 above with nd = -0.5, t is 6 and may be off by 6e-4.
      at.check(hit && std::fabs(t + side(from) / nd) <= 1e-4 * std::max(1.0, std::fabs(side(from) / nd)), where);
    } else if (std::fabs(nd) < 1e-6 && off > 1e-4) {
      // A parallel line off the plane must miss and set t to KX_FLT_MAX. Parallel lines within
      // 1e-4 of the plane, and slopes between the two limits, are not judged.
      line.check(!isHitLinePlane(l, pl), where);
      at.check(!hit && t == KX_FLT_MAX, where);
    }

    const KxRay r{g.point(), g.unit()};
    const double rs = side(r.from), rd = dot(v(n), v(r.dir));
    if (std::fabs(rs) > 1e-4 && std::fabs(rd) > 1e-4) {
      // The plane is ahead when height and slope have opposite signs: 2 above with slope -0.5
      // meets it at 4, with slope 0.5 at -4, behind the start.
      const bool want = -rs / rd >= 0;
      ray.check(isHitRayPlane(r, pl, &t) == want && (!want || std::fabs(t + rs / rd) <= 1e-4 * std::max(1.0, -rs / rd)),
                where);
    }

    // Starts where r does, so rs still holds; its slope against the plane is just n.y times the
    // sign.
    const KxRayY ry{r.from.x, r.from.y, r.from.z, g.pick(2) ? 1.0f : -1.0f};
    if (std::fabs(rs) > 1e-4 && std::fabs(n.y) > 1e-4) rayY.check(isHitRayYPlane(ry, pl) == (-rs / (n.y * ry.dir) >= 0), where);

    const KxLineSegment s = g.segmentAlong(g.unit());
    const double s0 = side(s.p0), s1 = side(s.p1);
    if (std::fabs(s0) > 1e-4 && std::fabs(s1) > 1e-4) {
      // A segment crosses when its ends lie on opposite sides. Ends within 1e-4 of the plane are
      // left out above, as their sign could be rounding.
      const bool want = (s0 < 0) != (s1 < 0);
      const bool got = isHitSegmentPlane(s, pl, &t, KX_FLT_EPSILON);
      seg.check(got == want && (!want || std::fabs(side(s.p0 + (s.p1 - s.p0).normalized() * t)) < 1e-4), where);
    }
  }
}

}  // namespace
