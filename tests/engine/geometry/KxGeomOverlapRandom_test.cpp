// The overlap tests on seeded random pairs against double-precision
// references written here: distances for the round shapes and boxes, slab
// clipping for triangles and boxes, edge crossings for triangle pairs, the
// solid cylinder by its closed-form distance, clipping and dense sampling.
// A pair closer to touching than its test's own tolerance is not judged.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/geometry/KxGeomOverlap.h"
#include "tests/engine/geometry/GeomDistanceReference.h"

namespace {

using kxgeomref::V;
using kxgeomref::v;

// Each Tally also demands that more than a quarter of this count was judged, so 25001 pairs or
// more must fall clear of touching.
constexpr int kPairs = 100000;
// Default half-width of the touching band in world units. The tested code works in f32 and the
// references in double, so a clearance smaller than this could round to either answer.
constexpr double kBand = 1e-4;

// One generator feeds all shapes of a test, so adding, dropping or reordering a draw changes the
// pairs that follow it. The standard fixes the mt19937 sequence but not how
// uniform_real_distribution maps it, so a failing pair index may differ between standard
// libraries.
struct Rng {
  std::mt19937 gen;
  explicit Rng(u32 seed) : gen(seed) {}
  f32 operator()(f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(gen); }
  KxVector3 point(f32 s = 4) { return {(*this)(-s, s), (*this)(-s, s), (*this)(-s, s)}; }
  // Rejection sampling: points of the cube are redrawn until they lie in the unit ball, which
  // keeps the directions evenly spread instead of crowding towards the cube's corners. The lower
  // limit of 0.01 on the squared length keeps near-zero vectors away from normalized().
  KxVector3 unit() {
    for (;;) {
      const KxVector3 p = point(1);
      const f32 q = p.dot(p);
      if (q > 0.01f && q <= 1) return p.normalized();
    }
  }
  // The size is drawn from 0 upwards, so minpos never exceeds maxpos, while very thin boxes remain
  // possible.
  KxAABB box() {
    const KxVector3 lo = point(), size{(*this)(0, 3), (*this)(0, 3), (*this)(0, 3)};
    return {lo, lo + size};
  }
  // A capsule, now and then without length.
  KxCapsule capsule() {
    const KxVector3 p0 = point();
    // About one capsule in ten gets p1 as an exact copy of p0. Its squared length is then exactly
    // 0, so nearlyParallel answers false and the pair is still judged.
    const KxVector3 p1 = (*this)(0, 1) < 0.1f ? p0 : p0 + point(2);
    return {p0, p1, (*this)(0, 1.5f)};
  }
  KxSphere sphere() {
    const KxVector3 c = point();
    return {c.x, c.y, c.z, (*this)(0, 2)};
  }
  KxOBB obb() {
    KxOBB b;
    b.coord.setRotationXYZ((*this)(-3, 3), (*this)(-3, 3), (*this)(-3, 3), point(3));
    // The extents start at 0.05, so the oriented box test can take 1e-3 off them without reaching
    // zero.
    b.extent = {(*this)(0.05f, 1.5f), (*this)(0.05f, 1.5f), (*this)(0.05f, 1.5f)};
    return b;
  }
  KxTriangle triangle(f32 size = 3) {
    const KxVector3 c = point();
    return {c + point(size), c + point(size), c + point(size)};
  }
  KxCylinder cylinder() {
    const KxVector3 p0 = point(3);
    // Length of at least 0.5 and radius of at least 0.1: RefCylinder divides by the length, and
    // the tests shrink the solid by up to 2e-3 in length and 1e-3 in radius, which must leave a
    // real cylinder.
    return {p0, p0 + unit() * (*this)(0.5f, 4), (*this)(0.1f, 2)};
  }
};

// Counts the judged pairs and the disagreements, with the first few shown.
struct Tally {
  const char* name;
  int judged = 0, wrong = 0;
  void check(bool got, bool want, int i) {
    ++judged;
    if (got == want) return;
    // The first five disagreements are reported with their pair index. Later ones just raise the
    // count, which still fails the test in the destructor.
    if (++wrong <= 5) ADD_FAILURE() << name << " pair " << i << ": got " << got << ", want " << want;
  }
  // By a signed clearance (negative: overlap) against the touching band.
  void byClearance(bool got, double clearance, int i, double band = kBand) {
    // With the default band a clearance of 0.00005 is skipped, -0.3 demands a hit and 0.3 demands
    // a miss.
    if (std::fabs(clearance) < band) return;
    check(got, clearance < 0, i);
  }
  // Runs when the test body ends, so a Tally must be declared outside the pair loop. The second
  // check stops a test from passing because its bands and filters skipped nearly everything.
  ~Tally() {
    EXPECT_EQ(wrong, 0) << name;
    EXPECT_GT(judged, kPairs / 4) << name << ": too few pairs away from touching";
  }
};

// The reference returns a squared distance, hence the root before the radius comes off. The result
// is negative when the path enters the capsule; callers subtract the partner's own radius, if it
// has one.
double capsuleToPath(const KxCapsule& c, const kxgeomref::Path& p) {
  return std::sqrt(kxgeomref::pathPath(kxgeomref::segment({c.p0, c.p1}), p)) - c.r;
}

bool nearlyParallel(const KxVector3& a0, const KxVector3& a1, const KxVector3& b0, const KxVector3& b1) {
  const V u = v(a1) - v(a0), w = v(b1) - v(b0);
  const double uu = kxgeomref::dot(u, u), ww = kxgeomref::dot(w, w), uw = kxgeomref::dot(u, w);
  // uw * uw / (uu * ww) is the squared cosine, so the left side is the squared sine of the angle;
  // 0.0011 is reached at about 1.9 degrees. The limit sits a little above the 0.001 of the tested
  // functions so that rounding cannot carry a judged pair into their band. The length checks come
  // first and keep a zero-length segment out of the division.
  return uu > 0 && ww > 0 && 1 - uw * uw / (uu * ww) <= 0.0011;
}

TEST(GeomOverlapRandom, RoundShapesAndBoxesAgreeWithTheirDistances) {
  Rng rng(2231);
  Tally ss{"sphere-sphere"}, sb{"sphere-box"}, cs{"capsule-sphere"}, cc{"capsule-capsule"}, cb{"capsule-box"},
      cp{"capsule-point"}, cl{"capsule-segment"}, sl{"sphere-line"}, sr{"sphere-ray"}, sg{"sphere-segment"},
      kl{"capsule-line"}, kr{"capsule-ray"};
  for (int i = 0; i < kPairs; ++i) {
    const KxSphere a = rng.sphere(), b = rng.sphere();
    const KxCapsule c = rng.capsule(), d = rng.capsule();
    const KxAABB box = rng.box();
    const KxLineSegment seg{rng.point(), rng.point()};
    const KxVector3 q = rng.point();
    const V ca{a.x, a.y, a.z}, cb2{b.x, b.y, b.z};
    // Centres 3 apart with radii 1 and 1.5 give a clearance of 0.5, a miss; with radii 2 and 1.5
    // it is -0.5, a hit.
    ss.byClearance(isHitSphereSphere(a, b), std::sqrt(kxgeomref::distSq(ca, cb2)) - a.r - b.r, i);
    sb.byClearance(isHitSphereAABB(box, a), std::sqrt(kxgeomref::pointBox(ca, box)) - a.r, i);
    cs.byClearance(isHitCapsuleSphere(c, a), capsuleToPath(c, kxgeomref::point(ca)) - a.r, i);
    // Within the distance functions' parallel band (1 - (u.v)^2 <= 0.001)
    // segment pairs are measured by end projections, an approximation.
    if (!nearlyParallel(c.p0, c.p1, d.p0, d.p1))
      cc.byClearance(isHitCapsuleCapsule(c, d), capsuleToPath(c, kxgeomref::segment({d.p0, d.p1})) - d.r, i);
    cb.byClearance(isHitCapsuleAABB(c, box),
                   std::sqrt(kxgeomref::pathBox(kxgeomref::segment({c.p0, c.p1}), box)) - c.r, i);
    // A point has no radius, so the distance to the capsule's surface is already the clearance.
    cp.byClearance(isHitCapsulePoint(c, q), capsuleToPath(c, kxgeomref::point(v(q))), i);
    const KxLine line{rng.point(), rng.unit()};
    const KxRay ray{rng.point(), rng.unit()};
    sl.byClearance(isHitSphereLine(a, line), std::sqrt(kxgeomref::pointPath(ca, kxgeomref::line(line))) - a.r, i);
    sr.byClearance(isHitSphereRay(a, ray), std::sqrt(kxgeomref::pointPath(ca, kxgeomref::ray(ray))) - a.r, i);
    sg.byClearance(isHitSphereSegment(a, seg), std::sqrt(kxgeomref::pointPath(ca, kxgeomref::segment(seg))) - a.r, i);
    if (!nearlyParallel(c.p0, c.p1, line.from, line.from + line.dir)) {
      kl.byClearance(isHitCapsuleLine(c, line), capsuleToPath(c, kxgeomref::line(line)), i);
      kr.byClearance(isHitCapsuleRay(c, ray), capsuleToPath(c, kxgeomref::ray(ray)), i);
    }
    if (!nearlyParallel(c.p0, c.p1, seg.p0, seg.p1))
      cl.byClearance(isHitCapsuleSegment(c, seg), capsuleToPath(c, kxgeomref::segment(seg)), i);
  }
}

// The oriented box's axes are unit here, so lengths in its frame are world lengths.
TEST(GeomOverlapRandom, OrientedBoxesAgreeWithTheTestsInTheirFrame) {
  Rng rng(2232);
  Tally so{"sphere-obb"}, co{"capsule-obb"}, po{"point-obb"}, ob{"obb-box"}, oo{"obb-obb"};
  // The result is positive exactly when some axis separates the boxes. When they overlap it is the
  // negated smallest overlap, so its size tells how far the pair is from touching.
  auto sat = [](const KxOBB& a, const KxOBB& b) {
    // Fifteen axes in double: the largest gap (negative: overlap on every axis).
    auto axes = [](const KxOBB& o, V out[3]) {
      // Rows 0 to 2 of the coord are the box's axes and row 3 is its centre.
      for (int k = 0; k < 3; ++k) out[k] = {o.coord.m[k][0], o.coord.m[k][1], o.coord.m[k][2]};
    };
    V A[3], B[3];
    axes(a, A);
    axes(b, B);
    const double ea[3] = {a.extent.x, a.extent.y, a.extent.z}, eb[3] = {b.extent.x, b.extent.y, b.extent.z};
    const V t = V{b.coord.m[3][0], b.coord.m[3][1], b.coord.m[3][2]} - V{a.coord.m[3][0], a.coord.m[3][1], a.coord.m[3][2]};
    // Three face axes of each box, then the nine cross products of their edges.
    std::vector<V> list(A, A + 3);
    list.insert(list.end(), B, B + 3);
    for (const V& x : A)
      for (const V& y : B) list.push_back(kxgeomref::cross(x, y));
    double gap = -1e30;
    for (const V& l : list) {
      const double n = std::sqrt(kxgeomref::dot(l, l));
      // Parallel edges give a cross product of almost no length, which cannot be made unit.
      // Skipping it loses nothing, as the face axes cover that case.
      if (n < 1e-6) continue;
      double ra = 0, rb = 0;
      for (int k = 0; k < 3; ++k) ra += ea[k] * std::fabs(kxgeomref::dot(A[k], l)) / n;
      for (int k = 0; k < 3; ++k) rb += eb[k] * std::fabs(kxgeomref::dot(B[k], l)) / n;
      // Centre distance along the axis less both boxes' reach: unturned boxes with extents of 1
      // and centres 2.5 apart on x give 2.5 - 1 - 1 = 0.5 on that axis. The largest value wins
      // because one separating axis is enough.
      gap = std::max(gap, std::fabs(kxgeomref::dot(t, l)) / n - ra - rb);
    }
    return gap;
  };
  for (int i = 0; i < kPairs; ++i) {
    const KxOBB o = rng.obb(), o2 = rng.obb();
    const KxSphere s = rng.sphere();
    const KxCapsule c = rng.capsule();
    const KxAABB box = rng.box();
    const KxVector3 q = rng.point();
    so.byClearance(isHitSphereOBB(s, o), std::sqrt(kxgeomref::pointOBB({s.x, s.y, s.z}, o)) - s.r, i);
    // The capsule is reduced to its centre segment: the smallest squared distance from a point of
    // it to the box, rooted, less the radius.
    const double capsuleGap =
        std::sqrt(kxgeomref::minimiseAlong(kxgeomref::segment({c.p0, c.p1}), [&](V p) { return kxgeomref::pointOBB(p, o); })) -
        c.r;
    co.byClearance(isHitCapsuleOBB(o, c), capsuleGap, i);
    // Inside is a gap of 0: judge the points clear of the faces by how far
    // the box shrunk or grown still decides.
    KxOBB shrunk = o, grown = o;
    shrunk.extent = o.extent - KxVector3(1e-3f, 1e-3f, 1e-3f);
    grown.extent = o.extent + KxVector3(1e-3f, 1e-3f, 1e-3f);
    // A point within about 1e-3 of a face is outside the shrunk box yet not outside the grown one,
    // so neither branch judges it.
    if (kxgeomref::pointOBB(v(q), shrunk) == 0) po.check(isHitOBBPoint(o, q), true, i);
    else if (kxgeomref::pointOBB(v(q), grown) > 0) po.check(isHitOBBPoint(o, q), false, i);
    // The axis-aligned box rewritten as an oriented one with identity axes, half its size as
    // extent and its middle in row 3, so that the same sat reference serves both tallies.
    KxOBB asOBB{KxMatrix::IDENTITY, (box.maxpos - box.minpos) * 0.5f};
    const KxVector3 k = (box.minpos + box.maxpos) * 0.5f;
    asOBB.coord.m[3][0] = k.x, asOBB.coord.m[3][1] = k.y, asOBB.coord.m[3][2] = k.z;
    // A wider band than the default: the tested code goes through matrices in f32, which adds
    // rounding.
    ob.byClearance(isHitOBBAABB(o, box), sat(o, asOBB), i, 1e-3);
    oo.byClearance(isHitOBBOBB(o, o2), sat(o, o2), i, 1e-3);
  }
}

// The triangle clipped by the box's six slabs, in double: empty or not.
bool clipsInto(const KxTriangle& t, const KxAABB& b, double grow) {
  // The polygon starts as the triangle and is cut by one box face after another. A negative grow
  // pulls the faces inwards; if the box is thinner than twice that, lo passes hi and the polygon
  // comes out empty.
  std::vector<V> poly{v(t.p0), v(t.p1), v(t.p2)};
  const double lo[3] = {b.minpos.x - grow, b.minpos.y - grow, b.minpos.z - grow};
  const double hi[3] = {b.maxpos.x + grow, b.maxpos.y + grow, b.maxpos.z + grow};
  auto at = [](const V& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; };
  for (int k = 0; k < 3; ++k)
    for (int side = 0; side < 2; ++side) {
      std::vector<V> out;
      // Signed distance to the current face, positive on the box's side: the low face for side 0,
      // the high face for side 1.
      auto keep = [&](const V& p) { return side == 0 ? at(p, k) - lo[k] : hi[k] - at(p, k); };
      for (size_t i = 0; i < poly.size(); ++i) {
        const V& a = poly[i];
        const V& c = poly[(i + 1) % poly.size()];
        const double fa = keep(a), fc = keep(c);
        if (fa >= 0) out.push_back(a);
        // An edge whose ends lie on different sides adds its crossing point. With fa = 1 and fc =
        // -3 that is 1 / 4 of the way from a to c. The signs differ here, so the divisor cannot be
        // zero.
        if ((fa >= 0) != (fc >= 0)) out.push_back(a + (c - a) * (fa / (fa - fc)));
      }
      // The cut polygon becomes the input for the next face.
      poly.swap(out);
      if (poly.empty()) return false;
    }
  return true;
}

TEST(GeomOverlapRandom, TrianglesAndBoxesAgreeWithSlabClipping) {
  Rng rng(2233);
  Tally tb{"triangle-box"}, to{"triangle-obb"};
  for (int i = 0; i < kPairs; ++i) {
    const KxTriangle t = rng.triangle();
    const KxAABB b = rng.box();
    // Two clips bracket the answer: a triangle that still meets the shrunk box must hit, one that
    // misses even the grown box must miss, and a pair between the two is left out.
    if (clipsInto(t, b, -kBand)) tb.check(isHitTriangleAABB(t, b), true, i);
    else if (!clipsInto(t, b, kBand)) tb.check(isHitTriangleAABB(t, b), false, i);
    // The same pair turned and moved as one: the box becomes oriented.
    KxMatrix m;
    m.setRotationXYZ(rng(-3, 3), rng(-3, 3), rng(-3, 3), rng.point(2));
    const KxVector3 k = (b.minpos + b.maxpos) * 0.5f;
    KxMatrix centre = KxMatrix::IDENTITY;
    centre.m[3][0] = k.x, centre.m[3][1] = k.y, centre.m[3][2] = k.z;
    // The matrices use row vectors, so centre * m first moves the local box to its middle k and
    // then applies m, the same motion the triangle's corners get below.
    const KxOBB o{centre * m, (b.maxpos - b.minpos) * 0.5f};
    const KxTriangle moved{m.transformCoord(t.p0), m.transformCoord(t.p1), m.transformCoord(t.p2)};
    // A rotation and a move do not change whether the shapes overlap, so the unmoved pair still
    // gives the reference answer. The limit is 1e-3 here to cover the rounding of the turned
    // coordinates.
    if (clipsInto(t, b, -1e-3)) to.check(isHitTriangleOBB(moved, o), true, i);
    else if (!clipsInto(t, b, 1e-3)) to.check(isHitTriangleOBB(moved, o), false, i);
  }
}

// Where the segment a-b crosses the triangle, in double: the margin by which
// it crosses (the smallest of the end heights' separation and the crossing's
// distances inside the edges), negative when it misses.
double crossingMargin(V a, V b, const KxTriangle& t) {
  const V p0 = v(t.p0), p1 = v(t.p1), p2 = v(t.p2);
  const V n = kxgeomref::cross(p1 - p0, p2 - p0);
  const double nn = std::sqrt(kxgeomref::dot(n, n));
  // A triangle with almost no area has no usable normal, so it counts as missed.
  if (nn < 1e-9) return -1;
  const V u = n * (1 / nn);
  const double ha = kxgeomref::dot(a - p0, u), hb = kxgeomref::dot(b - p0, u);
  // Both ends on one side of the plane: no crossing, and the nearer end's height is returned
  // negated.
  if ((ha > 0) == (hb > 0)) return -std::min(std::fabs(ha), std::fabs(hb));
  // Heights of 2 and -1 put the crossing at 2 / 3 of the way from a to b.
  const V x = a + (b - a) * (ha / (ha - hb));
  double m = std::min(std::fabs(ha), std::fabs(hb));
  const V vs[3] = {p0, p1, p2};
  for (int k = 0; k < 3; ++k) {
    const V e = vs[(k + 1) % 3] - vs[k];
    // u follows the corner order p0, p1, p2, so u x e points into the triangle whichever way it is
    // wound. A crossing outside an edge gets a negative distance there, which pulls the minimum
    // below zero.
    const V inward = kxgeomref::cross(u, e);
    m = std::min(m, kxgeomref::dot(x - vs[k], inward) / std::sqrt(kxgeomref::dot(inward, inward)));
  }
  return m;
}

TEST(GeomOverlapRandom, TrianglePairsAgreeWithTheirEdgeCrossings) {
  Rng rng(2234);
  Tally tt{"triangle-triangle"};
  for (int i = 0; i < kPairs; ++i) {
    const KxTriangle a = rng.triangle(), b = rng.triangle();
    // Triangles that cross in general position have an edge of one passing through the other, so
    // the best margin over all six edges decides, and a single clear crossing is enough.
    double margin = -1e30;
    const KxTriangle* tris[2] = {&a, &b};
    for (int s = 0; s < 2; ++s) {
      const KxTriangle& e = *tris[s];
      const KxTriangle& f = *tris[1 - s];
      const V ev[3] = {v(e.p0), v(e.p1), v(e.p2)};
      for (int k = 0; k < 3; ++k) margin = std::max(margin, crossingMargin(ev[k], ev[(k + 1) % 3], f));
    }
    if (margin > kBand) {
      tt.check(isHitTriangleTriangle(a, b), true, i);
      continue;
    }
    // A miss must clear the test's own touching band: the edge rules count
    // within a squared distance of 0.001, the inside test 0.01 past an edge.
    double apart = 1e30;
    // The smallest distance between two separate triangles is always reached on an edge of one of
    // them, so measuring the six edges against the opposite triangle is sufficient.
    for (int s = 0; s < 2; ++s) {
      const KxTriangle& e = *tris[s];
      const KxTriangle& f = *tris[1 - s];
      const KxLineSegment edges[3] = {{e.p0, e.p1}, {e.p1, e.p2}, {e.p2, e.p0}};
      for (const KxLineSegment& g : edges) apart = std::min(apart, kxgeomref::pathTriangle(kxgeomref::segment(g), f));
    }
    // A squared distance of 0.001 is about 0.032 in length, so 0.05 lies beyond both tolerances.
    // Pairs that neither cross clearly nor stand this far apart are not judged.
    if (std::sqrt(apart) > 0.05) tt.check(isHitTriangleTriangle(a, b), false, i);
  }
}

// The cylinder in double: its frame from the axis, a point's squared
// distance to the solid.
struct RefCylinder {
  // p0 is the centre of the first cap, a the unit axis, h the length and r the radius. The tests
  // copy the struct and change p0, h and r to get a slightly smaller solid.
  V p0, a;
  double h, r;
  explicit RefCylinder(const KxCylinder& c) : p0(v(c.p0)) {
    const V d = v(c.p1) - p0;
    h = std::sqrt(kxgeomref::dot(d, d));
    // Needs two different end points; equal ones would divide by zero.
    a = d * (1 / h);
    r = c.r;
  }
  double distSq(V q) const {
    const V w = q - p0;
    const double y = kxgeomref::dot(w, a);
    const V radial = w - a * y;
    const double rho = std::sqrt(kxgeomref::dot(radial, radial));
    // The excess across the axis and the excess past a cap are perpendicular, so their squares add
    // up. With r = 1 and h = 2, a point 4 from the axis and 6 along it gives dr = 3, dy = 4 and
    // the result 25. Inside, both are exactly 0, which the tests compare against with ==.
    const double dr = std::max(rho - r, 0.0), dy = y < 0 ? -y : y > h ? y - h : 0;
    return dr * dr + dy * dy;
  }
};

// The triangle clipped to the slab between the caps, then its distance from
// the axis across it: exact for a solid cylinder. Negative: the axis runs
// through the clipped part.
double cylinderTriangleClearance(const RefCylinder& c, const KxTriangle& t) {
  // A frame: e1, e2 across the axis.
  const V helper = std::fabs(c.a.x) < 0.6 ? V{1, 0, 0} : V{0, 1, 0};
  // The helper is x unless the axis leans towards x by 0.6 or more, then y. Either way the sine
  // between axis and helper is at least 0.6, so this cross product is never close to zero.
  V e1 = kxgeomref::cross(c.a, helper);
  e1 = e1 * (1 / std::sqrt(kxgeomref::dot(e1, e1)));
  const V e2 = kxgeomref::cross(c.a, e1);
  struct P {
    double x, y, z;
  };
  // Coordinates relative to the first cap: y runs along the axis, x and z across it, so the caps
  // lie at y = 0 and y = h.
  auto local = [&](const KxVector3& p) {
    const V w = v(p) - c.p0;
    return P{kxgeomref::dot(w, e1), kxgeomref::dot(w, c.a), kxgeomref::dot(w, e2)};
  };
  std::vector<P> poly{local(t.p0), local(t.p1), local(t.p2)};
  for (int side = 0; side < 2; ++side) {
    std::vector<P> out;
    auto keep = [&](const P& p) { return side == 0 ? p.y : c.h - p.y; };
    for (size_t i = 0; i < poly.size(); ++i) {
      const P& a = poly[i];
      const P& b = poly[(i + 1) % poly.size()];
      const double fa = keep(a), fb = keep(b);
      if (fa >= 0) out.push_back(a);
      if ((fa >= 0) != (fb >= 0)) {
        const double s = fa / (fa - fb);
        out.push_back({a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s});
      }
    }
    poly.swap(out);
    // No part lies between the caps; the huge value reads as a clear miss.
    if (poly.empty()) return 1e30;
  }
  // Distance from the origin to the polygon projected on (x, z).
  bool pos = false, neg = false;
  double best = 1e30;
  for (size_t i = 0; i < poly.size(); ++i) {
    const P& a = poly[i];
    const P& b = poly[(i + 1) % poly.size()];
    const double ex = b.x - a.x, ez = b.z - a.z;
    // The sign tells on which side of this edge the origin, and so the axis, lies in the (x, z)
    // view.
    const double cr = ex * (-a.z) - ez * (-a.x);
    (cr > 0 ? pos : neg) = true;
    const double ll = ex * ex + ez * ez;
    // Nearest point of the edge to the origin, held between its ends. An edge seen end-on has no
    // length and uses its start.
    const double s = ll > 0 ? std::clamp(-(a.x * ex + a.z * ez) / ll, 0.0, 1.0) : 0;
    const double dx = a.x + ex * s, dz = a.z + ez * s;
    best = std::min(best, std::sqrt(dx * dx + dz * dz));
  }
  // The clipped polygon is convex, so the origin is inside when it lies on the same side of all
  // edges. The result is then negative whatever the radius, with the distance to the nearest edge
  // as its size.
  if (!(pos && neg) && poly.size() >= 3) return -best;  // the axis passes inside
  return best - c.r;
}

TEST(GeomOverlapRandom, CylindersAgreeWithTheSolid) {
  Rng rng(2235);
  Tally cp{"cylinder-point"}, cs{"cylinder-sphere"}, cg{"cylinder-segment"}, cb{"cylinder-box"},
      ct{"cylinder-triangle"}, cn{"cylinder-plane"}, cl{"cylinder-line"}, cr{"cylinder-ray"}, cc{"cylinder-capsule"};
  for (int i = 0; i < kPairs; ++i) {
    const KxCylinder c = rng.cylinder();
    const RefCylinder ref(c);
    const KxVector3 q = rng.point();
    const KxSphere s = rng.sphere();
    const KxLineSegment seg{rng.point(), rng.point()};
    const KxAABB box = rng.box();
    const KxTriangle tri = rng.triangle(2);
    // A point inside has distance 0: judge it by the cylinder shrunk.
    const double dq = std::sqrt(ref.distSq(v(q)));
    if (dq > kBand) cp.check(isHitCylinderPoint(c, q), false, i);
    else {
      // Taking kBand off the radius, moving the start in by kBand and shortening by twice that
      // brings the side and both caps in equally. A point between the two solids is not judged.
      RefCylinder inner = ref;
      inner.r -= kBand;
      inner.p0 = inner.p0 + inner.a * kBand;
      inner.h -= 2 * kBand;
      if (inner.distSq(v(q)) == 0) cp.check(isHitCylinderPoint(c, q), true, i);
    }
    // A sphere centre inside the solid has distance 0, which leaves -s.r as the clearance.
    cs.byClearance(isHitCylinderSphere(c, s), std::sqrt(ref.distSq({s.x, s.y, s.z})) - s.r, i);
    const double dg = std::sqrt(kxgeomref::minimiseAlong(kxgeomref::segment(seg), [&](V p) { return ref.distSq(p); }));
    if (dg > kBand) {
      cg.check(isHitCylinderSegment(c, seg), false, i);
    } else {
      // A hit is demanded when the segment reaches a solid 1e-3 smaller all round; one that just
      // grazes the surface is left out.
      RefCylinder inner = ref;
      inner.r -= 1e-3;
      inner.p0 = inner.p0 + inner.a * 1e-3;
      inner.h -= 2e-3;
      if (kxgeomref::minimiseAlong(kxgeomref::segment(seg), [&](V p) { return inner.distSq(p); }) == 0)
        cg.check(isHitCylinderSegment(c, seg), true, i);
    }
    // Dense samples of the solid against the box: a sample inside decides a
    // hit; a miss needs the nearest sample farther than the spacing.
    double nearest = 1e30;
    bool inside = false;
    const V e1 = [&] {
      const V helper = std::fabs(ref.a.x) < 0.6 ? V{1, 0, 0} : V{0, 1, 0};
      const V x = kxgeomref::cross(ref.a, helper);
      return x * (1 / std::sqrt(kxgeomref::dot(x, x)));
    }();
    const V e2 = kxgeomref::cross(ref.a, e1);
    // Ring 0 is the axis itself and takes one sample instead of 24, so a full pass makes (1 + 4 *
    // 24) * 13 = 1261 samples. The outer ring and the end heights lie on the surface.
    constexpr int kRings = 4, kAngles = 24, kHeights = 13;
    for (int hi = 0; hi < kHeights && !inside; ++hi)
      for (int ri = 0; ri <= kRings && !inside; ++ri)
        for (int ai = 0; ai < (ri == 0 ? 1 : kAngles); ++ai) {
          const double ang = 2 * 3.141592653589793 * ai / kAngles, rad = ref.r * ri / kRings;
          const V p = ref.p0 + ref.a * (ref.h * hi / (kHeights - 1)) + e1 * (rad * std::cos(ang)) + e2 * (rad * std::sin(ang));
          const double d = kxgeomref::pointBox(p, box);
          if (kxgeomref::pointBox(p, box, kBand) == 0 && d == 0) {
            // The break leaves just the angle loop; the !inside conditions end the other two.
            inside = true;
            break;
          }
          nearest = std::min(nearest, d);
        }
    // The diagonal of one sampling cell at the outer ring: arc step, ring step and height step.
    // For r = 1 and h = 3 it is about 0.44. No point of the solid is farther than this from a
    // sample, so a box beyond it from all samples cannot touch. Between the two rules the pair is
    // not judged.
    const double spacing = std::sqrt(std::pow(ref.r * 2 * 3.141592653589793 / kAngles, 2) +
                                     std::pow(ref.r / kRings, 2) + std::pow(ref.h / (kHeights - 1), 2));
    if (inside) cb.check(isHitCylinderAABB(c, box), true, i);
    else if (std::sqrt(nearest) > spacing) cb.check(isHitCylinderAABB(c, box), false, i);
    ct.byClearance(isHitCylinderTriangle(c, tri), cylinderTriangleClearance(ref, tri), i, 1e-3);
    // The plane against the solid's extent along its normal.
    const KxVector3 n = rng.unit();
    const KxPlane plane{n.x, n.y, n.z, rng(-3, 3)};
    const V nv = v(n);
    // A cap's disc reaches r times the sine of the angle between normal and axis along the normal.
    // The max keeps rounding of na * na above 1 from giving a negative root.
    const double na = kxgeomref::dot(nv, ref.a), spread = ref.r * std::sqrt(std::max(0.0, 1 - na * na));
    // Signed heights of the two cap centres over the plane.
    const double s0 = kxgeomref::dot(nv, ref.p0) + plane.dist, s1 = s0 + na * ref.h;
    const double lo = std::min(s0, s1) - spread, hiS = std::max(s0, s1) + spread;
    // Negative only when the plane lies between lo and hiS: -1 and 2 give -1, a hit; 0.5 and 2
    // give 0.5, and -3 and -1 give 1, both misses.
    cn.byClearance(isHitCylinderPlane(c, plane), std::max(lo, -hiS), i);
    // Lines, rays and capsules along the path, by the solid's distance.
    const KxLine line{rng.point(), rng.unit()};
    const KxRay ray{rng.point(), rng.unit()};
    const KxCapsule cap = rng.capsule();
    auto along = [&](const kxgeomref::Path& path) {
      return std::sqrt(kxgeomref::minimiseAlong(path, [&](V p) { return ref.distSq(p); }, 40));
    };
    // True when the path reaches the solid made 1e-3 smaller all round, which makes a hit certain
    // enough to demand.
    auto deep = [&](const kxgeomref::Path& path) {
      RefCylinder inner = ref;
      inner.r -= 1e-3;
      inner.p0 = inner.p0 + inner.a * 1e-3;
      inner.h -= 2e-3;
      return kxgeomref::minimiseAlong(path, [&](V p) { return inner.distSq(p); }, 40) == 0;
    };
    const double dl = along(kxgeomref::line(line));
    // A path that comes within kBand but does not reach the smaller solid is too close to call and
    // is skipped; the ray below follows the same rule.
    if (dl > kBand) cl.check(isHitCylinderLine(c, line), false, i);
    else if (deep(kxgeomref::line(line))) cl.check(isHitCylinderLine(c, line), true, i);
    const double dr = along(kxgeomref::ray(ray));
    if (dr > kBand) cr.check(isHitCylinderRay(c, ray), false, i);
    else if (deep(kxgeomref::ray(ray))) cr.check(isHitCylinderRay(c, ray), true, i);
    // A capsule overlaps when its centre segment comes within its radius of the solid, so one
    // signed clearance replaces the two-step check used for lines and rays.
    cc.byClearance(isHitCylinderCapsule(c, cap), along(kxgeomref::segment({cap.p0, cap.p1})) - cap.r, i);
  }
}

}  // namespace
