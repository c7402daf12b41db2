/*
 * Gives yes-or-no overlap answers for pairs of simple shapes, and for some triangle tests the
 * meeting point as well. Many of them compare a squared distance with a squared radius or
 * tolerance, which saves a square root. Oriented boxes are mostly handled by carrying the partner
 * into the box's frame and calling the axis-aligned test. The cylinder tests usually find where
 * the partner comes nearest the axis: between the caps the radius decides, near or beyond an end
 * the cap does. The harder tests build on the simpler ones, so a changed tolerance in the
 * segment-triangle test, for instance, also reaches cylinders against triangles and boxes.
 */
#include "engine/geometry/KxGeomOverlap.h"

#include <cmath>

#include "engine/geometry/KxCollisionEpa.h"
#include "engine/geometry/KxCollisionGjk.h"
#include "engine/geometry/KxGeomAABBContact.h"
#include "engine/geometry/KxGeomDiscHit.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomLineHit.h"
#include "engine/geometry/KxGeomOBBPairContact.h"
#include "engine/geometry/KxGeomPlaneContact.h"

namespace {

constexpr f32 kParallel = 0.001f;  // passed to every distance function that takes one
constexpr f32 kEdgeSq = 0.001f;    // squared distance at which a path meets an edge

KxVector3 centre(const KxSphere& s) { return {s.x, s.y, s.z}; }
KxVector3 normalOf(const KxPlane& p) { return {p.nx, p.ny, p.nz}; }
f32 distSq(const KxVector3& a, const KxVector3& b) {
  const KxVector3 d = a - b;
  return d.dot(d);
}
// Compares a squared distance, so the ends may lie up to sqrt(KX_FLT_EPSILON) apart.
bool isPointLike(const KxVector3& a, const KxVector3& b) { return distSq(a, b) < KX_FLT_EPSILON; }
KxSphere sphereAt(const KxVector3& p, f32 r) { return {p.x, p.y, p.z, r}; }
void put(f32* out, f32 v) {
  if (out) *out = v;
}
void putPoint(KxVector3* out, const KxVector3& p) {
  if (out) *out = p;
}

// The unit direction and length of a segment; a point-like one has none
// (direction 0), so p0 + dir * t stays p0.
struct Direction {
  KxVector3 u;
  f32 len = 0;
  Direction(const KxVector3& p0, const KxVector3& p1) {
    const KxVector3 d = p1 - p0;
    // Written as a negated comparison so that a NaN also leaves the length at 0 and never reaches
    // the division.
    if (!(d.dot(d) >= KX_FLT_EPSILON)) return;
    len = d.length();
    u = {d.x / len, d.y / len, d.z / len};
  }
};

// The oriented box's frame: the inverse of coord, the box -extent..extent,
// and the factor sqrt(m) that radii take into it.
struct OBBFrame {
  KxMatrix inv;
  KxAABB local;
  explicit OBBFrame(const KxOBB& box) {
    inv.inverse(box.coord);
    const KxVector3 e(box.extent.x, box.extent.y, box.extent.z);
    local = {-e, e};
  }
  KxVector3 point(const KxVector3& p) const { return inv.transformCoord(p); }
  // The direction is made unit again, so a parameter along it counts lengths in the box's frame.
  KxVector3 dir(const KxVector3& d) const { return inv.transformNormal(d).normalized(); }
  // Takes the longest row of the inverse as the scale factor. A coord that scales by 2 has inverse
  // rows of length 0.5, so a radius of 1 becomes 0.5; a pure rotation leaves r unchanged.
  f32 radius(f32 r) const {
    f32 m = 0;
    for (u32 i = 0; i < 3; ++i) {
      const f32* row = inv.m[i];
      const f32 q = row[0] * row[0] + row[1] * row[1] + row[2] * row[2] + row[3] * row[3];
      if (q > m) m = q;
    }
    return r * std::sqrt(m);
  }
};

// The triangle's normal (left unnormalised when shorter than FLT_EPSILON) and
// whether it has an inside at all.
struct Face {
  KxVector3 n;
  bool flat = false;
  explicit Face(const KxTriangle& t) {
    const KxVector3 c = (t.p1 - t.p0).cross(t.p2 - t.p0);
    // The cross product's length is twice the area, so this catches both collapsed corners and
    // corners in one line.
    flat = !(c.length() >= KX_FLT_EPSILON);
    n = c.normalized();
  }
  // Built through p0, so n.x + dist is the signed height over the triangle.
  KxPlane plane(const KxTriangle& t) const { return {n.x, n.y, n.z, -n.dot(t.p0)}; }
};

// The limit is a squared distance: points within about 0.03 of an edge count.
bool nearEdges(const KxTriangle& t, const KxVector3& q) {
  return getClosestPointSegment({t.p0, t.p1}, q, nullptr) < kEdgeSq ||
         getClosestPointSegment({t.p1, t.p2}, q, nullptr) < kEdgeSq ||
         getClosestPointSegment({t.p0, t.p2}, q, nullptr) < kEdgeSq;
}

// The inside test with tolerance 0.01; without area only the edges count,
// since every point passes the products of a zero normal.
bool inside(const KxTriangle& t, const Face& f, const KxVector3& q) {
  return f.flat ? nearEdges(t, q) : isPointInTriangle(t.p0, t.p1, t.p2, f.n, q, 0.01f);
}

// The cylinder's axis; ok is false for one too short to have a direction.
struct Axis {
  KxVector3 p0, p1, a;
  f32 len = 0;
  bool ok = false;
  explicit Axis(const KxCylinder& c) : p0(c.p0), p1(c.p1) {
    const Direction d(c.p0, c.p1);
    a = d.u;
    len = d.len;
    // Cylinder tests that divide by, or project on, the axis check this flag first, as `a` is zero
    // without it.
    ok = d.len > 0;
  }
  KxLine line() const { return {p0, a}; }
  KxLineSegment segment() const { return {p0, p1}; }
  // The cap planes: at p0 facing away from p1, at p1 facing along the axis.
  KxPlane cap0() const { return {-a.x, -a.y, -a.z, a.dot(p0)}; }
  // An axis from y = 0 to y = 2 gives the plane (0, 1, 0, -2), which is zero at y = 2.
  KxPlane cap1() const { return {a.x, a.y, a.z, -a.dot(p1)}; }
  // Checks the far end only; each caller tests g against 0 itself. The last 0.001 before p1 is
  // left to the cap test.
  bool onSide(f32 g) const { return g < len - 0.001f; }
};

// Removes the part of v along the axis; `a` must be a unit vector for this to hold.
KxVector3 radial(const KxVector3& v, const KxVector3& a) { return v - a * a.dot(v); }

}  // namespace

// ---- lines, rays and segments ----

bool isHitLinePoint(const KxLine& l, const KxVector3& p, f32 tol) { return getDistSqLinePoint(l, p, nullptr) < tol; }
// In this group `tol` is compared with a squared distance: a tolerance of 0.01 accepts a gap of up
// to 0.1.
bool isHitLineLine(const KxLine& a, const KxLine& b, f32 tol) {
  return getDistSqLineLine(a, b, nullptr, nullptr, kParallel) < tol;
}
bool isHitLineRay(const KxLine& l, const KxRay& r, f32 tol) {
  return getDistSqRayLine(r, l, nullptr, nullptr, kParallel) < tol;
}
bool isHitLineSegment(const KxLine& l, const KxLineSegment& s, f32 tol) {
  return getDistSqSegmentLine(s, l, nullptr, nullptr, kParallel) < tol;
}
bool isHitRayPoint(const KxRay& r, const KxVector3& p, f32 tol) { return getDistSqRayPoint(r, p, nullptr) < tol; }
bool isHitRayLine(const KxRay& r, const KxLine& l, f32 tol) {
  return getDistSqRayLine(r, l, nullptr, nullptr, kParallel) < tol;
}
bool isHitRayRay(const KxRay& a, const KxRay& b, f32 tol) {
  return getDistSqRayRay(a, b, nullptr, nullptr, kParallel) < tol;
}
bool isHitRaySegment(const KxRay& r, const KxLineSegment& s, f32 tol) {
  return getDistSqRaySegment(r, s, nullptr, nullptr, kParallel) < tol;
}
bool isHitSegmentPoint(const KxLineSegment& s, const KxVector3& p, f32 tol) {
  return getClosestPointSegment(s, p, nullptr) < tol;
}
bool isHitSegmentLine(const KxLineSegment& s, const KxLine& l, f32 tol) {
  return getDistSqSegmentLine(s, l, nullptr, nullptr, kParallel) < tol;
}
// Without a tolerance argument, this one accepts no more than a squared distance of
// KX_FLT_EPSILON.
bool isHitSegmentRay(const KxLineSegment& s, const KxRay& r) {
  return getDistSqRaySegment(r, s, nullptr, nullptr, kParallel) < KX_FLT_EPSILON;
}
bool isHitSegmentSegment(const KxLineSegment& a, const KxLineSegment& b, f32 tol) {
  return getDistSqSegmentSegment(a, b, nullptr, nullptr, kParallel) < tol;
}

// ---- spheres and capsules ----

bool isHitSpherePoint(const KxSphere& s, const KxVector3& p) { return distSq(p, centre(s)) <= s.r * s.r; }
// As in the other sphere and capsule tests of this section, equality counts, so shapes that just
// touch do overlap.
bool isHitSphereLine(const KxSphere& s, const KxLine& l) {
  return getDistSqLinePoint(l, centre(s), nullptr) <= s.r * s.r;
}
bool isHitSphereRay(const KxSphere& s, const KxRay& r) { return getDistSqRayPoint(r, centre(s), nullptr) <= s.r * s.r; }
bool isHitSphereSegment(const KxSphere& s, const KxLineSegment& seg) {
  return getClosestPointSegment(seg, centre(s), nullptr) <= s.r * s.r;
}
// Radii are added before squaring: 1 and 2 reach to a centre distance of 3, thus a squared one of
// 9.
bool isHitSphereSphere(const KxSphere& a, const KxSphere& b) {
  const f32 r = a.r + b.r;
  return distSq(centre(a), centre(b)) <= r * r;
}
bool isHitSphereAABB(const KxAABB& box, const KxSphere& s) {
  KxVector3 closest;
  return getClosestPointAABB(box, centre(s), closest) <= s.r * s.r;
}
// Both the centre and the radius have to be taken into the box's frame, since the distance is
// measured there.
bool isHitSphereOBB(const KxSphere& s, const KxOBB& box) {
  const OBBFrame f(box);
  KxVector3 closest;
  const f32 r = f.radius(s.r);
  return getClosestPointAABB(f.local, f.point(centre(s)), closest) <= r * r;
}
bool isHitSphereOBB(const KxOBB& box, const KxSphere& s) { return isHitSphereOBB(s, box); }

// A capsule whose ends coincide has no usable direction, so it is tested as a sphere at p0. The
// capsule tests that follow make the same split before calling a segment function.
bool isHitCapsulePoint(const KxCapsule& c, const KxVector3& p) {
  if (isPointLike(c.p0, c.p1)) return distSq(p, c.p0) <= c.r * c.r;
  return getClosestPointSegment({c.p0, c.p1}, p, nullptr) <= c.r * c.r;
}
bool isHitCapsuleLine(const KxCapsule& c, const KxLine& l) {
  if (isPointLike(c.p0, c.p1)) return getDistSqLinePoint(l, c.p0, nullptr) <= c.r * c.r;
  return getDistSqSegmentLine({c.p0, c.p1}, l, nullptr, nullptr, kParallel) <= c.r * c.r;
}
bool isHitCapsuleRay(const KxCapsule& c, const KxRay& r) {
  if (isPointLike(c.p0, c.p1)) return getDistSqRayPoint(r, c.p0, nullptr) <= c.r * c.r;
  return getDistSqRaySegment(r, {c.p0, c.p1}, nullptr, nullptr, kParallel) <= c.r * c.r;
}
bool isHitCapsuleSegment(const KxCapsule& c, const KxLineSegment& s) {
  if (isPointLike(c.p0, c.p1)) return getClosestPointSegment(s, c.p0, nullptr) <= c.r * c.r;
  return getDistSqSegmentSegment({c.p0, c.p1}, s, nullptr, nullptr, kParallel) <= c.r * c.r;
}
bool isHitCapsuleSphere(const KxCapsule& c, const KxSphere& s) {
  const f32 r = c.r + s.r;
  if (isPointLike(c.p0, c.p1)) return distSq(centre(s), c.p0) <= r * r;
  return getClosestPointSegment({c.p0, c.p1}, centre(s), nullptr) <= r * r;
}
bool isHitCapsuleCapsule(const KxCapsule& a, const KxCapsule& b) {
  const bool za = isPointLike(a.p0, a.p1), zb = isPointLike(b.p0, b.p1);
  const f32 r = a.r + b.r;
  if (za && zb) return distSq(a.p0, b.p0) <= r * r;
  // The capsule that shrank to a point becomes the sphere argument, and the other keeps its
  // segment.
  if (za) return isHitCapsuleSphere(b, sphereAt(a.p0, a.r));
  if (zb) return isHitCapsuleSphere(a, sphereAt(b.p0, b.r));
  return getDistSqSegmentSegment({a.p0, a.p1}, {b.p0, b.p1}, nullptr, nullptr, kParallel) <= r * r;
}
bool isHitCapsuleAABB(const KxCapsule& c, const KxAABB& box) {
  if (isPointLike(c.p0, c.p1)) {
    KxVector3 closest;
    return getClosestPointAABB(box, c.p0, closest) <= c.r * c.r;
  }
  return getDistSqSegmentAABB(box, {c.p0, c.p1}, nullptr) <= c.r * c.r;
}
bool isHitCapsuleOBB(const KxCapsule& c, const KxOBB& box) {
  // Whether the ends coincide is judged on world lengths, before the box's frame can change them.
  if (isPointLike(c.p0, c.p1)) return isHitSphereOBB(sphereAt(c.p0, c.r), box);
  const OBBFrame f(box);
  return isHitCapsuleAABB({f.point(c.p0), f.point(c.p1), f.radius(c.r)}, f.local);
}
bool isHitCapsuleOBB(const KxOBB& box, const KxCapsule& c) { return isHitCapsuleOBB(c, box); }

bool isHitCapsulePlane(const KxCapsule& c, const KxPlane& plane) {
  const KxVector3 n = normalOf(plane);
  const f32 s0 = n.dot(c.p0) + plane.dist;
  const Direction d(c.p0, c.p1);
  if (d.len == 0) return std::fabs(s0) <= c.r;
  // The rate at which the height over the plane changes along the axis. Close to 0 the division
  // below is useless, and p0 stands for the whole axis.
  const f32 nu = n.dot(d.u);
  if (std::fabs(nu) < 0.001f) return s0 <= c.r;
  // Length along the axis at which it crosses the plane. A negative one means the axis leads away
  // from the plane, so p0 is the nearer end; one within the length is a true crossing, and one
  // past it leaves the decision to p1.
  const f32 t = -s0 / nu;
  if (t < 0) return s0 <= c.r;
  return t <= d.len || n.dot(c.p1) + plane.dist <= c.r;
}

// ---- planes and boxes ----

bool isHitAABBPlane(const KxAABB& box, const KxPlane& plane) {
  // The right-hand side below is the box's half width along n. Half extents (1, 2, 3) with n = (0,
  // 1, 0) give 2, so a centre 2 above the plane still touches.
  const KxVector3 k = (box.minpos + box.maxpos) * 0.5f, e = box.maxpos - k, n = normalOf(plane);
  return std::fabs(n.dot(k) + plane.dist) <=
         e.x * std::fabs(n.x) + e.y * std::fabs(n.y) + e.z * std::fabs(n.z);
}
bool isHitOBBPlane(const KxOBB& box, const KxPlane& plane) {
  // Projects the box's own axes on n in world space, so no inverse is needed.
  const KxMatrix& m = box.coord;
  const KxVector3 a0(m.m[0][0], m.m[0][1], m.m[0][2]), a1(m.m[1][0], m.m[1][1], m.m[1][2]),
      a2(m.m[2][0], m.m[2][1], m.m[2][2]), k(m.m[3][0], m.m[3][1], m.m[3][2]), n = normalOf(plane);
  return std::fabs(n.dot(k) + plane.dist) <= box.extent.x * std::fabs(n.dot(a0)) +
                                                 box.extent.y * std::fabs(n.dot(a1)) +
                                                 box.extent.z * std::fabs(n.dot(a2));
}
bool isHitOBBPoint(const KxOBB& box, const KxVector3& p) {
  const OBBFrame f(box);
  const KxVector3 q = f.point(p);
  const KxVector3& e = box.extent;
  // The bounds are inclusive, so a point on the surface is inside.
  return -e.x <= q.x && q.x <= e.x && -e.y <= q.y && q.y <= e.y && -e.z <= q.z && q.z <= e.z;
}
bool isHitLineOBB(const KxOBB& box, const KxLine& l) {
  const OBBFrame f(box);
  return isHitLineAABB(f.local, {f.point(l.from), f.dir(l.dir)}, nullptr);
}
bool isHitRayOBB(const KxOBB& box, const KxRay& r) {
  const OBBFrame f(box);
  return isHitRayAABB(f.local, {f.point(r.from), f.dir(r.dir)}, nullptr);
}
bool isHitSegmentOBB(const KxOBB& box, const KxLineSegment& s) {
  const OBBFrame f(box);
  return isHitSegmentAABB(f.local, {f.point(s.p0), f.point(s.p1)}, nullptr);
}
bool isHitAABBOBB(const KxAABB& box, const KxOBB& obb) {
  // Rewrites the axis-aligned box as an oriented one with identity axes and its centre in the last
  // row, so both box types share the separating-axis test.
  const KxVector3 k = (box.minpos + box.maxpos) * 0.5f;
  KxOBB asOBB{KxMatrix::IDENTITY, box.maxpos - k};
  asOBB.coord.m[3][0] = k.x;
  asOBB.coord.m[3][1] = k.y;
  asOBB.coord.m[3][2] = k.z;
  return isHitOBBOBB(asOBB, obb);
}
bool isHitOBBAABB(const KxOBB& obb, const KxAABB& box) { return isHitAABBOBB(box, obb); }
bool isHitOBBOBB(const KxOBB& a, const KxOBB& b) {
  // The axis test requires two records, but nothing is read from them here.
  KxGeomContact ra, rb;
  return testOBBSeparatingAxes(a, b, ra, rb, KxOBBAxisMode::Boolean);
}

// ---- triangles ----

bool isHitTrianglePoint(const KxTriangle& tri, const KxVector3& q, bool checkPlane, f32 tolerance) {
  const Face f(tri);
  // `tolerance` limits the height over the plane and nothing else. Without checkPlane a point far
  // above the face is judged by its position along the normal's projection.
  if (checkPlane && std::fabs(f.n.dot(q) - f.n.dot(tri.p0)) > tolerance) return false;
  return inside(tri, f, q);
}

namespace {

// A path lying in the triangle's plane meets it where it comes near an edge;
// `dist` gives the squared distance of an edge and the path parameter.
template <class Dist>
bool inPlaneEdges(const KxTriangle& tri, Dist dist, f32& t) {
  // Stops at the first edge that is near enough, so `t` belongs to that edge and is not
  // necessarily the smallest one along the path.
  const KxLineSegment edges[3] = {{tri.p0, tri.p1}, {tri.p1, tri.p2}, {tri.p0, tri.p2}};
  for (const KxLineSegment& e : edges)
    if (dist(e, t) < kEdgeSq) return true;
  return false;
}

// Writes the outputs on a hit alone, so a miss reported through here leaves the caller's values
// untouched.
bool answer(bool hit, const KxVector3& p, f32 t, KxVector3* point, f32* tOut) {
  if (hit) {
    putPoint(point, p);
    put(tOut, t);
  }
  return hit;
}

}  // namespace

bool isHitLineTriangle(const KxTriangle& tri, const KxLine& line, KxVector3* point, f32* tOut) {
  const Face f(tri);
  const KxPlane plane = f.plane(tri);
  f32 t = 0;
  const bool crossed = intersectLinePlane(line, plane, &t);
  // The parallel marker is tested before `crossed`, because a line lying in the plane can still
  // meet the triangle.
  if (t == KX_FLT_MAX) {
    // Parallel: the crossing is at infinity, so a line lying in the plane is
    // judged by the edges instead.
    if (!(std::fabs(f.n.dot(line.from) + plane.dist) < 0.001f)) return false;
    const bool hit = inPlaneEdges(
        tri, [&](const KxLineSegment& e, f32& lt) { return getDistSqSegmentLine(e, line, nullptr, &lt, kParallel); },
        t);
    return answer(hit, line.from + line.dir * t, t, point, tOut);
  }
  if (!crossed) return false;
  const KxVector3 x = line.from + line.dir * t;
  return answer(inside(tri, f, x), x, t, point, tOut);
}

bool isHitRayTriangle(const KxTriangle& tri, const KxRay& ray, KxVector3* point, f32* tOut) {
  const Face f(tri);
  f32 t = 0;
  // A ray that fails the plane test is a miss at once; unlike the line and the segment it gets no
  // second look at the edges.
  if (!isHitRayPlane(ray, f.plane(tri), &t)) return false;
  const KxVector3 x = ray.from + ray.dir * t;
  return answer(inside(tri, f, x), x, t, point, tOut);
}

bool isHitSegmentTriangle(const KxTriangle& tri, const KxLineSegment& seg, KxVector3* point, f32* tOut) {
  const Face f(tri);
  const Direction d(seg.p0, seg.p1);
  f32 t = 0;
  if (isHitSegmentPlane(seg, f.plane(tri), &t, KX_FLT_EPSILON)) {
    // t is a length along the unit direction, not a fraction of the segment.
    const KxVector3 x = seg.p0 + d.u * t;
    return answer(inside(tri, f, x), x, t, point, tOut);
  }
  // Past this point the segment is parallel to the plane and within 0.001 of it; all else is a
  // miss.
  if (!(t == KX_FLT_MAX && std::fabs(f.n.dot(seg.p0) - f.n.dot(tri.p0)) < 0.001f)) return false;
  if (inPlaneEdges(
          tri,
          [&](const KxLineSegment& e, f32& st) { return getDistSqSegmentSegment(e, seg, nullptr, &st, kParallel); },
          t))
    return answer(true, seg.p0 + d.u * t, t, point, tOut);
  // A segment wholly inside the triangle comes near no edge, so its ends are tested too. p1 is
  // reported with the full length as its parameter.
  if (inside(tri, f, seg.p0)) return answer(true, seg.p0, 0, point, tOut);
  if (inside(tri, f, seg.p1)) return answer(true, seg.p1, d.len, point, tOut);
  return false;
}

// The slack of 0.001 is on squared lengths: a radius of 1 still hits at a squared distance of
// 1.0005.
bool isHitTriangleSphere(const KxTriangle& tri, const KxSphere& s) {
  return getDistSqTrianglePoint(tri, centre(s)) - s.r * s.r <= 0.001f;
}

bool isHitTriangleCapsule(const KxTriangle& tri, const KxCapsule& c) {
  // A capsule shorter than about 0.03 is reduced to the point p0.
  const f32 q = distSq(c.p1, c.p0) < 0.001f ? getDistSqTrianglePoint(tri, c.p0)
                                             : getDistSqTriangleSegment(tri, {c.p0, c.p1}, nullptr);
  return q - c.r * c.r <= 0.001f;
}

// Looks for a separating axis among thirteen: nine cross products of a triangle edge and a box
// axis, the three box axes and the triangle's normal. The first one found ends the test with a
// miss.
bool isHitTriangleAABB(const KxTriangle& tri, const KxAABB& box) {
  const KxVector3 k = (box.minpos + box.maxpos) * 0.5f, e = box.maxpos - k;
  // With the box's centre at the origin, its projection on an axis is simply -r to r.
  const KxVector3 v[3] = {tri.p0 - k, tri.p1 - k, tri.p2 - k};
  const KxVector3 edge[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
  // Edge x box axis: (0, -f.z, f.y), (f.z, 0, -f.x), (-f.y, f.x, 0).
  for (const KxVector3& f : edge) {
    const KxVector3 axes[3] = {{0, -f.z, f.y}, {f.z, 0, -f.x}, {-f.y, f.x, 0}};
    for (const KxVector3& a : axes) {
      const f32 p0 = a.dot(v[0]), p1 = a.dot(v[1]), p2 = a.dot(v[2]);
      const f32 r = e.x * std::fabs(a.x) + e.y * std::fabs(a.y) + e.z * std::fabs(a.z);
      const f32 lo = std::fmin(p0, std::fmin(p1, p2)), hi = std::fmax(p0, std::fmax(p1, p2));
      // The comparisons are strict, so touching counts as a hit. An edge parallel to a box axis
      // yields a zero axis, where every value is 0 and nothing is rejected.
      if (lo > r || hi < -r) return false;
    }
  }
  for (u32 i = 0; i < 3; ++i) {
    const f32 a = i == 0 ? v[0].x : i == 1 ? v[0].y : v[0].z;
    const f32 b = i == 0 ? v[1].x : i == 1 ? v[1].y : v[1].z;
    const f32 c = i == 0 ? v[2].x : i == 1 ? v[2].y : v[2].z;
    const f32 r = i == 0 ? e.x : i == 1 ? e.y : e.z;
    // On a box axis the half width is the extent itself, so the corners' coordinates can be
    // compared directly.
    if (std::fmax(a, std::fmax(b, c)) < -r || std::fmin(a, std::fmin(b, c)) > r) return false;
  }
  // The normal comes last. A triangle collapsed to a zero normal gives 0 <= 0 here and leaves the
  // verdict to the axes above.
  return isHitAABBPlane(box, Face(tri).plane(tri));
}

bool isHitTriangleOBB(const KxTriangle& tri, const KxOBB& box) {
  const OBBFrame f(box);
  return isHitTriangleAABB({f.point(tri.p0), f.point(tri.p1), f.point(tri.p2)}, f.local);
}

bool isHitTriangleTriangle(const KxTriangle& tri, const KxTriangle& other) {
  const Face f(tri), g(other);
  if (f.n.dot(g.n) >= 0.9999999f) {
    return isHitSegmentTriangle(tri, {other.p0, other.p1}) || isHitSegmentTriangle(tri, {other.p0, other.p2}) ||
           isHitSegmentTriangle(tri, {other.p1, other.p2});
  }
  const f32 base = f.n.dot(tri.p0);
  const KxVector3 o[3] = {other.p0, other.p1, other.p2};
  // Signed heights of the other triangle's corners over this one's plane. When all three are
  // strictly on one side the triangles cannot meet.
  const f32 s[3] = {f.n.dot(o[0]) - base, f.n.dot(o[1]) - base, f.n.dot(o[2]) - base};
  if ((s[0] > 0 && s[1] > 0 && s[2] > 0) || (s[0] < 0 && s[1] < 0 && s[2] < 0)) return false;
  // The crossings of o0->o1, o0->o2, o1->o2: the first fills slot 0, later
  // ones slot 1. Only filled slots count: an empty one is no point at all.
  KxVector3 slot[2];
  u32 filled = 0;
  const u32 ends[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto& ab : ends) {
    const KxVector3 edge = o[ab[1]] - o[ab[0]];
    const f32 den = f.n.dot(edge);
    if (std::fabs(den) < 1e-5f) continue;
    // Fraction of the edge at which the height reaches 0: heights 2 and -1 give den = -3 and frac
    // = 2/3. Edges almost parallel to the plane were skipped because the division would be
    // unstable.
    const f32 frac = -s[ab[0]] / den;
    if (!(frac >= 0 && frac <= 1)) continue;
    slot[filled == 0 ? 0 : 1] = o[ab[0]] + edge * frac;
    if (filled < 2) ++filled;
  }
  if (filled == 0) return false;
  // A crossing point inside the triangle settles it. Otherwise the stretch between the crossings
  // may still pass right over the triangle, which the edge tests below catch.
  for (u32 i = 0; i < filled; ++i)
    if (inside(tri, f, slot[i])) return true;
  const KxLineSegment edges[3] = {{tri.p0, tri.p1}, {tri.p0, tri.p2}, {tri.p1, tri.p2}};
  // One crossing, or two that coincide, make no segment, so a point distance is used instead.
  const bool single = filled == 1 || distSq(slot[0], slot[1]) < KX_FLT_EPSILON;
  for (const KxLineSegment& e : edges) {
    const f32 q = single ? getClosestPointSegment(e, slot[0], nullptr)
                         : getDistSqSegmentSegment({slot[0], slot[1]}, e, nullptr, nullptr, kParallel);
    if (q < kEdgeSq) return true;
  }
  return false;
}

bool isHitRayYTriangle(const KxRayY& ray, const KxTriangle& tri, f32* tOut, KxGeomContact* rec1,
                       KxGeomContact* rec2) {
  const Face f(tri);
  const KxVector3 from(ray.x, ray.y, ray.z);
  // The ray runs along y, so the y component of the normal alone tells how fast it closes in on
  // the plane.
  const f32 w = ray.dir, den = f.n.y * w;
  if (std::fabs(den) < 1e-5f) return false;
  const f32 s = f.n.dot(from) - f.n.dot(tri.p0);
  const f32 t = -s / den;
  // Written before the remaining checks, so the caller gets a parameter even from a miss, unless
  // the ray is parallel to the face.
  put(tOut, t);
  if (t < 0) return false;
  auto side = [&](const KxVector3& a, const KxVector3& b) {
    // The triangle is seen from above: the sign tells on which side of a-b the ray lies in the xz
    // plane. Equal signs for all three edges mean inside, so either winding works, and 0 puts the
    // ray on an edge, which counts.
    const f32 ux = from.x - a.x, uz = from.z - a.z, vx = b.x - a.x, vz = b.z - a.z;
    return ux * vz - uz * vx;
  };
  const f32 c0 = side(tri.p2, tri.p0), c1 = side(tri.p0, tri.p1), c2 = side(tri.p1, tri.p2);
  if (!((c0 >= 0 && c1 >= 0 && c2 >= 0) || (c0 <= 0 && c1 <= 0 && c2 <= 0))) return false;
  const KxVector3 pos(from.x, from.y + w * t, from.z);
  // Turned to point from the side the ray starts on towards the face; rec2 receives the opposite.
  const KxVector3 m = s >= 0 ? -f.n : f.n;
  fillContact(rec1, pos, m, 0, true, t);
  fillContact(rec2, pos, -m, 0, true, t);
  return true;
}

// ---- cylinders ----

bool isHitCylinderPoint(const KxCylinder& c, const KxVector3& p) {
  const Axis ax(c);
  const KxVector3 d = c.p1 - c.p0;
  // An axis without length falls back on the distance to p0. The two cap tests need just signs, so
  // d is left unnormalised.
  const f32 q = ax.ok ? getDistSqLinePoint(ax.line(), p, nullptr) : distSq(p, c.p0);
  return q <= c.r * c.r && d.dot(p - c.p0) >= 0 && d.dot(c.p1 - p) >= 0;
}

bool isHitCylinderLine(const KxCylinder& c, const KxLine& line) {
  const Axis ax(c);
  if (!ax.ok) return false;
  f32 g = 0;
  // The distance to the endless axis comes first, since a line further away than r cannot enter
  // the cylinder at any height.
  if (getDistSqLineLine(ax.line(), line, &g, nullptr, kParallel) > c.r * c.r) return false;
  if (g >= 0 && ax.onSide(g)) return true;
  // The line's nearest approach lies outside the caps, so to get in it has to pass through the cap
  // on that side.
  return g < 0 ? isHitLineDisc(line, ax.cap0(), ax.p0, c.r) : isHitLineDisc(line, ax.cap1(), ax.p1, c.r);
}

bool isHitCylinderRay(const KxCylinder& c, const KxRay& ray) {
  const Axis ax(c);
  if (!ax.ok) return false;
  f32 g = 0;
  if (getDistSqRayLine(ray, ax.line(), nullptr, &g, kParallel) > c.r * c.r) return false;
  // The ray's closest point to the axis lies between the caps and within the radius, so it is
  // itself inside the cylinder.
  if (g >= 0 && ax.onSide(g)) return true;
  // Near a cap the disc decides, unless the ray starts inside and leaves by the side.
  if (isHitCylinderPoint(c, ray.from)) return true;
  return g < 0 ? isHitRayDisc(ray, ax.cap0(), ax.p0, c.r) : isHitRayDisc(ray, ax.cap1(), ax.p1, c.r);
}

bool isHitCylinderSegment(const KxCylinder& c, const KxLineSegment& seg) {
  const Axis ax(c);
  if (!ax.ok) return false;
  f32 g = 0;
  // Measured to the axis segment, which is a valid early exit because every point of the cylinder
  // is within r of it. The parameter is therefore clamped to the ends, and a value of 0 must go to
  // the cap test and not count as the side.
  if (getDistSqSegmentSegment(ax.segment(), seg, &g, nullptr, kParallel) > c.r * c.r) return false;
  if (g > 0 && ax.onSide(g)) return true;
  // Near a cap the disc decides, unless an end lies inside (come in by the side).
  if (isHitCylinderPoint(c, seg.p0) || isHitCylinderPoint(c, seg.p1)) return true;
  return g <= 0 ? isHitSegmentDisc(seg, ax.cap0(), ax.p0, c.r) : isHitSegmentDisc(seg, ax.cap1(), ax.p1, c.r);
}

// The point of a cap disc nearest the sphere lies on the radius pointing towards the sphere's
// centre, so one segment stands for the whole disc. For a disc of radius 2 in the plane y = 0 and
// a sphere of radius 1.5 at (3, 1, 0), that point is (2, 0, 0): the squared distance 2 is within
// 2.25.
bool isHitCylinderCapSphere(const KxVector3& k, const KxVector3& axis, const KxSphere& s, f32 radius) {
  const KxVector3 toward = radial(centre(s) - k, axis).normalized();
  return getClosestPointSegment({k, k + toward * radius}, centre(s), nullptr) <= s.r * s.r;
}

bool isHitCylinderSphere(const KxCylinder& c, const KxSphere& s) {
  const Axis ax(c);
  if (!ax.ok) return false;
  f32 g = 0;
  const f32 r = c.r + s.r;
  if (getClosestPointSegment(ax.segment(), centre(s), &g) > r * r) return false;
  if (!ax.onSide(g)) return isHitCylinderCapSphere(ax.p1, ax.a, s, c.r);
  // Strictly between the ends the nearest axis point lies square to the sphere, so the sum of the
  // radii tested above is exact. At an end it would describe a rounded cap, hence the disc test.
  if (g > 0) return true;
  return isHitCylinderCapSphere(ax.p0, ax.a, s, c.r);
}

namespace {

// A point's squared distance to the solid cylinder.
f32 distSqSolid(const Axis& ax, f32 r, const KxVector3& p) {
  // Splits the point into its height along the axis and its distance from it. The amounts by which
  // the two leave the cylinder are at right angles, so their squares add up; inside, both are 0.
  const KxVector3 w = p - ax.p0;
  const f32 y = w.dot(ax.a);
  const f32 rho = radial(w, ax.a).length();
  const f32 dr = rho > r ? rho - r : 0, dy = y < 0 ? -y : y > ax.len ? y - ax.len : 0;
  return dr * dr + dy * dy;
}

}  // namespace

bool isHitCylinderCapsule(const KxCylinder& c, const KxCapsule& cap) {
  const Axis ax(c);
  if (!ax.ok) return false;
  f32 s = 0;
  const f32 q = getDistSqSegmentSegment(ax.segment(), {cap.p0, cap.p1}, nullptr, &s, kParallel);
  const Direction d(cap.p0, cap.p1);
  // Tried first as the cheap answer. A point-like capsule has a zero direction, so this sphere
  // sits at p0.
  if (isHitCylinderSphere(c, sphereAt(cap.p0 + d.u * s, cap.r))) return true;
  // The point nearest the axis is not always the one nearest the solid (a
  // capsule slanting past a rim): beyond the bounding reach no hit, else the
  // smallest distance along the capsule, which is convex there, decides.
  const f32 reach = c.r + cap.r;
  // For a capsule without length the sphere test was already the full answer.
  if (!(q <= reach * reach) || d.len == 0) return false;
  // Golden-section search: each round keeps the part holding the minimum and reuses one of the two
  // samples, so it costs one new evaluation. Forty rounds shrink the interval by a factor of about
  // 4e-9.
  f32 lo = 0, hi = d.len;
  constexpr f32 kGolden = 0.618034f;
  f32 x1 = hi - kGolden * (hi - lo), x2 = lo + kGolden * (hi - lo);
  f32 f1 = distSqSolid(ax, c.r, cap.p0 + d.u * x1), f2 = distSqSolid(ax, c.r, cap.p0 + d.u * x2);
  for (u32 i = 0; i < 40; ++i) {
    if (f1 < f2) {
      hi = x2, x2 = x1, f2 = f1;
      x1 = hi - kGolden * (hi - lo), f1 = distSqSolid(ax, c.r, cap.p0 + d.u * x1);
    } else {
      lo = x1, x1 = x2, f1 = f2;
      x2 = lo + kGolden * (hi - lo), f2 = distSqSolid(ax, c.r, cap.p0 + d.u * x2);
    }
  }
  // The search samples points between the ends and never the ends themselves, so these are added
  // for a minimum lying there.
  const f32 best = std::fmin(std::fmin(f1, f2), std::fmin(distSqSolid(ax, c.r, cap.p0), distSqSolid(ax, c.r, cap.p1)));
  return best <= cap.r * cap.r;
}

bool isHitCylinderAABB(const KxCylinder& c, const KxAABB& box) {
  const Axis ax(c);
  if (!ax.ok) return false;
  KxGeomContact rec;
  f32 f = 0;
  if (isHitAABBSegmentContact(box, ax.segment(), &rec, &f)) return true;
  // The box's nearest point to the axis is more than the radius away, so no part of it can reach
  // the cylinder.
  if (rec.mDistance > c.r) return false;
  // Between the caps the shortest link is square to the axis and no longer than the radius, so it
  // lies within the cylinder.
  if (f > 0 && ax.onSide(f)) return true;
  const KxVector3 end = f <= 0 ? ax.p0 : ax.p1;
  // The part of the link square to the axis gives the direction in which the cap's radius comes
  // closest to the box's recorded point.
  const KxVector3 w = radial(rec.mPos - (ax.p0 + ax.a * f), ax.a);
  if (w.dot(w) >= KX_FLT_EPSILON) {
    if (isHitSegmentAABB(box, {end, end + w.normalized() * c.r}, nullptr)) return true;
  } else if (box.minpos.x <= end.x && end.x <= box.maxpos.x && box.minpos.y <= end.y && end.y <= box.maxpos.y &&
             box.minpos.z <= end.z && end.z <= box.maxpos.z) {
    return true;
  }
  // That one radius misses a box that meets the cap elsewhere or the side
  // next to it: the box's faces against the cylinder, and a corner inside it.
  const KxVector3 &lo = box.minpos, &hi = box.maxpos;
  KxVector3 k[8];
  for (u32 i = 0; i < 8; ++i) {
    // The bits of the index choose the high side of x, y and z: 5 is binary 101 and gives (hi.x,
    // lo.y, hi.z).
    k[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    if (isHitCylinderPoint(c, k[i])) return true;
  }
  // Corner indices running round each face, so that splitting along the first and third entries
  // gives two triangles that cover it.
  static constexpr u8 kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                      {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  for (const auto& q : kFaces)
    if (isHitCylinderTriangle(c, {k[q[0]], k[q[1]], k[q[2]]}) || isHitCylinderTriangle(c, {k[q[0]], k[q[2]], k[q[3]]}))
      return true;
  return false;
}

bool isHitCylinderOBB(const KxCylinder& c, const KxOBB& box) {
  const OBBFrame f(box);
  return isHitCylinderAABB({f.point(c.p0), f.point(c.p1), c.r}, f.local);
}

bool isHitCylinderPlane(const KxCylinder& c, const KxPlane& plane) {
  const Axis ax(c);
  if (!ax.ok) return false;
  KxGeomContact rec;
  f32 e = 0;
  // An axis that meets the plane is a hit regardless of the radius; the record is used further
  // down only when it does not.
  if (isHitPlaneSegmentContact(plane, ax.segment(), nullptr, nullptr, &rec, &e, false)) return true;
  // A nearest point away from both ends leaves the radius as the full reach towards the plane. The
  // comparison is strict here and below, so a side or rim that just touches is not a hit.
  if (e > 0 && ax.onSide(e)) return rec.mDistance < c.r;
  // The rim point closest to the plane lies along the normal with its axial part removed, so a ray
  // from the nearer cap's centre in that direction must meet the plane within the radius.
  const KxVector3 w = radial(rec.mNormal * -c.r, ax.a).normalized();
  f32 t = 0;
  if (!getHitRayPlane({e <= 0 ? ax.p0 : ax.p1, w}, plane, &t, nullptr, nullptr)) return false;
  return t < c.r;
}

namespace {

// Takes the unit axis a onto +y: the shortest arc, or, for an axis within
// about 2.6 degrees of -y where that arc is ill-conditioned, half a turn
// across it followed by the (then short) arc that finishes the job.
struct AxisFrame {
  KxVector3 flip;  // unit half-turn axis, or zero
  KxVector3 w;     // a' x y of the arc
  f32 c = 1;       // a' . y
  explicit AxisFrame(const KxVector3& a) {
    KxVector3 b = a;
    // The arc's formula divides by 1 + c, which goes to 0 as the axis nears -y. The flip axis is
    // square to a, so half a turn gives exactly -a, close to +y: (0, -1, 0) gets the flip axis (0,
    // 0, 1) and becomes (0, 1, 0), leaving c = 1.
    if (a.y < -0.999f) {
      const KxVector3 k = std::fabs(a.x) < 0.01f ? KxVector3::UNIT_X
                          : std::fabs(a.y) < 0.01f ? KxVector3::UNIT_Y
                                                   : KxVector3::UNIT_Z;
      flip = a.cross(k).normalized();
      b = halfTurn(a);
    }
    w = b.cross(KxVector3::UNIT_Y);
    c = b.y;
  }
  KxVector3 halfTurn(const KxVector3& v) const { return flip * (2 * flip.dot(v)) - v; }
  // Must repeat the steps of the constructor in the same order, first the half turn if there is
  // one and then the arc. With c no lower than about -0.999 the divisor stays clear of 0.
  KxVector3 apply(const KxVector3& v0) const {
    const KxVector3 v = flip.dot(flip) > 0 ? halfTurn(v0) : v0;
    return v * c + w.cross(v) + w * (w.dot(v) / (1 + c));
  }
};

// The triangle (in the cylinder's frame) cut to the slab between the caps,
// then seen along the axis: within the radius of it, or around it. This
// finds a triangle that passes through the side with no vertex, edge or axis
// contact.
bool meetsBetweenCaps(const KxVector3 (&V)[3], f32 h, f32 rr) {
  // Each clip of a convex polygon adds at most one point, so a triangle ends with five at the most
  // and eight slots suffice.
  KxVector3 a[8], b[8];
  f32 values[8];
  u32 n = 0, m = 0;
  if (!clipPolygonByPlane({0, 1, 0, 0}, V, 3, a, values, 8, n)) return false;
  if (!clipPolygonByPlane({0, -1, 0, h}, a, n, b, values, 8, m)) return false;
  bool pos = false, neg = false;
  f32 area = 0;
  for (u32 i = 0; i < m; ++i) {
    const KxVector3 &p = b[i], &q = b[(i + 1) % m];
    const f32 ex = q.x - p.x, ez = q.z - p.z;
    // Tells on which side of this edge the axis lies, seen along y. A convex outline has the axis
    // on one side of all its edges exactly when it surrounds it.
    const f32 cr = ex * -p.z - ez * -p.x;
    if (cr > 0) pos = true;
    if (cr < 0) neg = true;
    area = area + (p.x * q.z - q.x * p.z);
    const f32 ll = ex * ex + ez * ez;
    // Parameter of the edge's point nearest the axis, clamped to the edge below. An edge seen
    // end-on has no length and uses p itself.
    f32 s = ll > 0 ? -(p.x * ex + p.z * ez) / ll : 0;
    s = s < 0 ? 0 : s > 1 ? 1 : s;
    const f32 dx = p.x + ex * s, dz = p.z + ez * s;
    if (dx * dx + dz * dz < rr) return true;
  }
  // Without the area check a polygon seen edge-on, whose side values can all be 0, would pass as
  // surrounding the axis.
  return !(pos && neg) && std::fabs(area) > KX_FLT_EPSILON;
}

}  // namespace

// Works in a frame with p0 at the origin and the axis along +y, where the distance to the axis is
// just x and z. It then tries, in order, the axis through the triangle, a corner inside, an edge
// near the axis and finally the clipped outline.
bool isHitCylinderTriangle(const KxCylinder& c, const KxTriangle& tri) {
  const Axis ax(c);
  if (!ax.ok) return false;
  const AxisFrame frame(ax.a);
  const f32 h = ax.len, rr = c.r * c.r;
  const KxVector3 V[3] = {frame.apply(tri.p0 - c.p0), frame.apply(tri.p1 - c.p0), frame.apply(tri.p2 - c.p0)};
  const KxLineSegment axis{{0, 0, 0}, {0, h, 0}};
  if (isHitSegmentTriangle({V[0], V[1], V[2]}, axis)) return true;
  // Within the radius and between the caps.
  auto between = [&](const KxVector3& p) { return p.y >= 0 && p.y <= h; };
  for (const KxVector3& p : V)
    if (p.x * p.x + p.z * p.z < rr && between(p)) return true;
  for (u32 i = 0; i < 3; ++i) {
    const KxVector3 &a = V[i], &b = V[(i + 1) % 3];
    f32 s = 0;
    // s is a length from a, hence the unit direction below. The edge's nearest point must lie
    // between the caps as well, or a pass above or below an end would count.
    if (getDistSqSegmentSegment({a, b}, axis, &s, nullptr, kParallel) < rr &&
        between(a + Direction(a, b).u * s))
      return true;
  }
  return meetsBetweenCaps(V, h, rr);
}

bool isHitCylinderCylinder(const KxCylinder& a, const KxCylinder& b) {
  // Checked before the solver is built, so cylinders without a direction never reach it.
  if (!Axis(a).ok || !Axis(b).ok) return false;
  KxCollisionGjk solver(64, 0.002f, 0.001f, 0.001f);
  // No records are passed, as the answer alone is wanted. The solver is local to the call, so
  // nothing carries over between pairs.
  return isHitCylinderCylinderContact(solver, a, b, nullptr, nullptr);
}
