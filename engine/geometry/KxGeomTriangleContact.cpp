#include "engine/geometry/KxGeomTriangleContact.h"

#include <cmath>
#include <initializer_list>

#include "engine/geometry/KxGeomAABBContact.h"
#include "engine/geometry/KxGeomAABBPairContact.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomLineHit.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeomPlaneContact.h"
#include "engine/geometry/KxGeomRegion.h"

namespace {

constexpr f32 kTouchSq = 0.001f;   // squared distance at which shapes touch
constexpr f32 kTouch = 0.001f;     // plane distance over the face that touches
constexpr f32 kParallel = 0.001f;  // segment against plane and segment pairs

void put(f32* out, f32 v) {
  if (out) *out = v;
}
// Caller vectors may carry a pad word; records never do.
KxVector3 clean(const KxVector3& v) { return {v.x, v.y, v.z}; }

// The triangle's normal and whether it has an inside at all.
struct Face {
  KxVector3 n;
  bool flat;
  explicit Face(const KxTriangle& t) {
    const KxVector3 e1 = t.p2 - t.p0, e2 = t.p1 - t.p0;
    const KxVector3 c = e2.cross(e1);
    n = c.normalized();
    const f32 h = e1.dot(e1), l = e2.dot(e2), o = e2.dot(e1);
    // The same area test as the barycentric weights; a normal that cannot be
    // made unit has no plane to measure a height against either.
    flat = !(l * h - o * o > KX_FLT_EPSILON * l * h) || !(c.length() >= KX_FLT_EPSILON);
  }
  KxPlane plane(const KxTriangle& t) const { return {n.x, n.y, n.z, -n.dot(t.p0)}; }
};

KxLineSegment edgeOf(const KxTriangle& t, u32 code) {
  return code == 1 ? KxLineSegment{t.p0, t.p1} : code == 2 ? KxLineSegment{t.p2, t.p0} : KxLineSegment{t.p1, t.p2};
}
const KxVector3& vertexOf(const KxTriangle& t, u32 code) { return code == 3 ? t.p0 : code == 5 ? t.p1 : t.p2; }
bool isVertexCode(u32 code) { return code == 3 || code == 5 || code == 6; }
KxVector3 pointAlong(const KxLineSegment& s, f32 along) { return s.p0 + (s.p1 - s.p0).normalized() * along; }

// The nearest feature of a triangle without area: over its three edges
// (earlier edge on ties), an end of the best edge names that vertex.
u32 flatRegion(const KxTriangle& t, const KxVector3& p) {
  static constexpr u32 kEdge[3] = {1, 4, 2}, kStart[3] = {3, 5, 6}, kEnd[3] = {5, 6, 3};
  const KxLineSegment edges[3] = {{t.p0, t.p1}, {t.p1, t.p2}, {t.p2, t.p0}};
  u32 best = 0;
  f32 bestSq = KX_FLT_MAX, bestAlong = 0;
  for (u32 i = 0; i < 3; ++i) {
    f32 along = 0;
    const f32 sq = getClosestPointSegment(edges[i], p, &along);
    if (i == 0 || sq < bestSq) best = i, bestSq = sq, bestAlong = along;
  }
  const KxVector3 d = edges[best].p1 - edges[best].p0;
  if (!(bestAlong > 0)) return kStart[best];
  if (bestAlong * bestAlong >= d.dot(d)) return kEnd[best];
  return kEdge[best];
}

u32 regionOf(const KxTriangle& t, const Face& f, const KxVector3& p) {
  if (f.flat) return flatRegion(t, p);
  u32 codes[2];
  getTriangleRegionCodes(codes, t, p, p);
  return codes[0];
}

// The edge between the two vertices of largest weight and the vertex left.
KxLineSegment nearestEdge(const KxTriangle& t, f32 wA, f32 wB, f32 wC, const KxVector3** rest) {
  if (wA > wB) {
    if (wB > wC) return *rest = &t.p2, KxLineSegment{t.p0, t.p1};
    return *rest = &t.p1, KxLineSegment{t.p0, t.p2};
  }
  if (wA > wC) return *rest = &t.p2, KxLineSegment{t.p1, t.p0};
  return *rest = &t.p0, KxLineSegment{t.p1, t.p2};
}

// A segment's closest approach to one triangle feature.
struct Near {
  f32 sq = KX_FLT_MAX, along = 0;
  KxVector3 onSeg, onTri;
};
Near nearFeature(const KxTriangle& t, const KxLineSegment& seg, const KxVector3& u, u32 code) {
  Near r;
  if (isVertexCode(code)) {
    r.onTri = clean(vertexOf(t, code));
    r.sq = getClosestPointSegment(seg, r.onTri, &r.along);
  } else {
    const KxLineSegment e = edgeOf(t, code);
    f32 ea = 0;
    r.sq = getClosestPointsSegmentSegment(seg, e, &r.along, &ea, kParallel);
    r.onTri = pointAlong(e, ea);
  }
  r.onSeg = seg.p0 + u * r.along;
  return r;
}

// The point test with its closest point, normal and distance spelt out.
bool pointContact(const KxTriangle& tri, const Face& f, const KxVector3& point, KxVector3& closest,
                  KxVector3& normal, f32& distance) {
  normal = f.n;
  distance = 0;
  const u32 region = regionOf(tri, f, point);
  if (region == 0) {
    const f32 s = f.n.dot(point) - f.n.dot(tri.p0);
    const bool hit = std::fabs(s) < kTouch;
    closest = hit ? clean(point) : point - f.n * s;
    if (!hit) {
      distance = std::fabs(s);
      normal = s >= 0 ? f.n : -f.n;
    }
    return hit;
  }
  // Behind a vertex the nearest point may lie on either edge there (an
  // obtuse corner's region is wider than the vertex's own): both are measured,
  // the first kept unless the second is strictly closer.
  const u32 first = isVertexCode(region) ? (region == 6 ? 2 : 1) : region;
  const u32 second = isVertexCode(region) ? (region == 3 ? 2 : 4) : 0;
  f32 along = 0;
  f32 sq = getClosestPointSegment(edgeOf(tri, first), point, &along);
  closest = pointAlong(edgeOf(tri, first), along);
  if (second != 0) {
    const f32 sq2 = getClosestPointSegment(edgeOf(tri, second), point, &along);
    if (sq2 < sq) sq = sq2, closest = pointAlong(edgeOf(tri, second), along);
  }
  const bool hit = sq < kTouchSq;
  if (!hit) {
    const KxVector3 off = point - closest;
    distance = off.length();
    normal = off.normalized();
  }
  return hit;
}

// The line and ray tests after the plane crossing X at parameter t.
template <class Path, class EdgeFn, class VertexFn>
bool pathContact(const KxTriangle& tri, const Path& path, f32 t, bool isRay, KxGeomContact* rec, EdgeFn edgeNear,
                 VertexFn vertexNear) {
  const KxVector3 x = path.from + path.dir * t;
  f32 wA = 0, wB = 0, wC = 0;
  const u32 mask = getTriangleBarycentric(tri, x, &wA, &wB, &wC);
  if (!rec || mask > 6) return mask == 0;
  if (mask == 1 || mask == 2 || mask == 4) {
    const KxLineSegment edge = edgeOf(tri, mask);
    f32 pathT = 0, along = 0;
    edgeNear(edge, &pathT, &along);
    const KxVector3 p = path.from + path.dir * pathT, e = pointAlong(edge, along);
    fillContact(rec, p, (e - p).normalized(), (e - p).length(), false);
  } else if (mask != 0) {
    const KxVector3 v = clean(vertexOf(tri, mask));
    f32 pathT = 0;
    vertexNear(v, &pathT);
    const KxVector3 p = path.from + path.dir * pathT;
    fillContact(rec, p, (v - p).normalized(), (v - p).length(), false);
  } else {
    const KxVector3* rest = nullptr;
    const KxLineSegment edge = nearestEdge(tri, wA, wB, wC, &rest);
    KxVector3 off, e;
    f32 along = 0;
    const f32 h = getClosestPointSegmentVector(edge, x, off, e, along);
    if (isRay && h > t * t) fillContact(rec, x, clean(path.dir), -t, true);
    else fillContact(rec, clean(e), (e - x).normalized(), -std::sqrt(h), true);
  }
  return mask == 0;
}

struct SegmentCase {
  const KxTriangle& tri;
  const KxLineSegment& seg;
  const Face& face;
  KxVector3 u;
  f32 h0, h1, len;
};

bool coplanarCase(const SegmentCase& c, KxGeomContact* rec, f32* along) {
  const u32 c0 = regionOf(c.tri, c.face, c.seg.p0), c1 = regionOf(c.tri, c.face, c.seg.p1);
  if (c0 == 0 || c1 == 0) {
    fillContact(rec, clean(c0 == 0 ? c.seg.p0 : c.seg.p1), c.face.n, 0, true);
    put(along, c0 == 0 ? 0 : c.len);
    return true;
  }
  Near best;
  for (u32 code : {1u, 4u, 2u}) {
    const Near n = nearFeature(c.tri, c.seg, c.u, code);
    if (code == 1 || n.sq < best.sq) best = n;
  }
  put(along, best.along);
  const bool touching = best.sq < kTouchSq;
  if (touching) fillContact(rec, best.onTri, -c.u, 0, true);
  else fillContact(rec, best.onTri, (best.onSeg - best.onTri).normalized(), std::sqrt(best.sq), false);
  return false;
}

bool crossingCase(const SegmentCase& c, KxGeomContact* rec, f32* along, bool edgeRule) {
  const KxVector3 n = c.face.n, d = c.seg.p1 - c.seg.p0;
  const f32 f = n.dot(d);
  // Without a plane point between the ends the end nearer the plane stands in.
  const bool nearP0 = std::fabs(c.h0) <= std::fabs(c.h1);
  KxVector3 x = clean(nearP0 ? c.seg.p0 : c.seg.p1);
  f32 toiX = nearP0 ? 0 : c.len;
  if (std::fabs(f) >= 0.00001f) {
    const f32 t = -c.h0 / f;
    if (t >= 0 && t <= 1) x = c.seg.p0 + d * t, toiX = c.len * t;
  }
  f32 wA = 0, wB = 0, wC = 0;
  const u32 mask = getTriangleBarycentric(c.tri, x, &wA, &wB, &wC);
  if (mask != 0) {
    const Near m = nearFeature(c.tri, c.seg, c.u, mask > 6 ? 1 : mask);
    put(along, m.along);
    if (m.sq >= kTouchSq) {
      fillContact(rec, m.onTri, (m.onSeg - m.onTri).normalized(), std::sqrt(m.sq), false);
      return false;
    }
    fillContact(rec, m.onSeg, n, 0, true);
    return true;
  }
  const KxVector3* rest = nullptr;
  const KxLineSegment edge = nearestEdge(c.tri, wA, wB, wC, &rest);
  f32 ea = 0;
  const f32 h = getClosestPointSegment(edge, x, &ea);
  if (h < KX_FLT_EPSILON && edgeRule) {
    // On the edge: out across it, in the plane.
    const KxVector3 ue = (edge.p1 - edge.p0).normalized();
    const KxVector3 foot = edge.p0 + ue * ue.dot(*rest - edge.p0);
    fillContact(rec, x, (foot - *rest).normalized(), 0, true);
    put(along, toiX);
    return true;
  }
  KxGeomContact push;
  f32 pushAlong = 0;
  isHitPlaneSegmentContact(c.face.plane(c.tri), c.seg, nullptr, nullptr, &push, &pushAlong, false);
  Near best;
  best.sq = h, best.along = toiX, best.onSeg = x, best.onTri = pointAlong(edge, ea);
  const KxVector3 feet[2] = {c.seg.p0 - n * c.h0, c.seg.p1 - n * c.h1};
  for (const KxVector3& foot : feet) {
    const u32 code = regionOf(c.tri, c.face, foot);
    if (code == 0) continue;
    const Near m = nearFeature(c.tri, c.seg, c.u, code);
    if (m.sq < best.sq) best = m;
  }
  const f32 a = push.mDistance;
  if (best.sq > a * a) {
    if (rec) *rec = push;
    put(along, pushAlong);
  } else {
    fillContact(rec, best.onTri, (best.onTri - best.onSeg).normalized(), -std::sqrt(best.sq), true);
    put(along, best.along);
  }
  return true;
}

bool apartCase(const SegmentCase& c, KxGeomContact* rec, f32* along) {
  KxGeomContact foot;
  f32 footAlong = 0;
  isHitPlaneSegmentContact(c.face.plane(c.tri), c.seg, nullptr, nullptr, &foot, &footAlong, true);
  const u32 code = regionOf(c.tri, c.face, foot.mPos);
  // Over the face the foot is the nearest point, except for a segment nearly
  // parallel to the plane, whose foot is p0's whichever end is lower.
  const bool parallel = std::fabs(c.u.dot(c.face.n)) < kParallel;
  if (code == 0 && !parallel) {
    if (rec) *rec = foot;
    put(along, footAlong);
    return false;
  }
  Near best;
  if (code == 0) {
    best.sq = foot.mDistance * foot.mDistance, best.along = footAlong;
    best.onTri = foot.mPos, best.onSeg = foot.mPos + foot.mNormal * foot.mDistance;
  } else if (isVertexCode(code)) {
    // The two edges that meet at the vertex; the first unless the second is closer.
    const u32 first = code == 6 ? 2 : 1, second = code == 3 ? 2 : 4;
    best = nearFeature(c.tri, c.seg, c.u, first);
    const Near other = nearFeature(c.tri, c.seg, c.u, second);
    if (other.sq < best.sq) best = other;
  } else {
    best = nearFeature(c.tri, c.seg, c.u, code);
  }
  // The foot names where the segment meets the plane, not always where it
  // comes nearest: the other edges and an end over the face may be closer.
  const f32 footSq = best.sq;
  for (u32 e : {1u, 4u, 2u}) {
    const Near m = nearFeature(c.tri, c.seg, c.u, e);
    if (m.sq < best.sq) best = m;
  }
  const f32 heights[2] = {c.h0, c.h1};
  for (u32 i = 0; i < 2; ++i) {
    const KxVector3& end = i == 0 ? c.seg.p0 : c.seg.p1;
    const KxVector3 foot = end - c.face.n * heights[i];
    if (heights[i] * heights[i] < best.sq && regionOf(c.tri, c.face, foot) == 0) {
      best.sq = heights[i] * heights[i], best.along = i == 0 ? 0 : c.len;
      best.onSeg = clean(end), best.onTri = foot;
    }
  }
  if (code == 0 && best.sq == footSq) {
    if (rec) *rec = foot;
  } else {
    fillContact(rec, best.onTri, (best.onSeg - best.onTri).normalized(), std::sqrt(best.sq), false);
  }
  put(along, best.along);
  return false;
}

f32 boxGapSq(const KxLineSegment& s, const KxAABB& b) {
  const f32 lo[3] = {std::fmin(s.p0.x, s.p1.x), std::fmin(s.p0.y, s.p1.y), std::fmin(s.p0.z, s.p1.z)};
  const f32 hi[3] = {std::fmax(s.p0.x, s.p1.x), std::fmax(s.p0.y, s.p1.y), std::fmax(s.p0.z, s.p1.z)};
  const f32 bl[3] = {b.minpos.x, b.minpos.y, b.minpos.z}, bh[3] = {b.maxpos.x, b.maxpos.y, b.maxpos.z};
  f32 sq = 0;
  for (u32 k = 0; k < 3; ++k) {
    const f32 g = std::fmax(0.0f, std::fmax(lo[k] - bh[k], bl[k] - hi[k]));
    sq = sq + g * g;
  }
  return sq;
}

KxAABB boundsOf(const KxTriangle& t) {
  return {{std::fmin(t.p0.x, std::fmin(t.p1.x, t.p2.x)), std::fmin(t.p0.y, std::fmin(t.p1.y, t.p2.y)),
           std::fmin(t.p0.z, std::fmin(t.p1.z, t.p2.z))},
          {std::fmax(t.p0.x, std::fmax(t.p1.x, t.p2.x)), std::fmax(t.p0.y, std::fmax(t.p1.y, t.p2.y)),
           std::fmax(t.p0.z, std::fmax(t.p1.z, t.p2.z))}};
}

}  // namespace

bool isHitTrianglePointContact(const KxTriangle& tri, const KxVector3& point, KxGeomContact* out) {
  KxVector3 closest, normal;
  f32 distance = 0;
  const bool hit = pointContact(tri, Face(tri), point, closest, normal, distance);
  fillContact(out, closest, normal, distance, false);
  return hit;
}

bool isHitTriangleLineContact(const KxTriangle& tri, const KxLine& line, KxGeomContact* rec, f32* t) {
  const Face f(tri);
  f32 tt = 0;
  if (!getHitLinePlane(line, f.plane(tri), &tt, nullptr, nullptr)) {
    put(t, 0);
    return isHitTrianglePointContact(tri, line.from, rec);
  }
  put(t, tt);
  return pathContact(
      tri, line, tt, false, rec,
      [&](const KxLineSegment& e, f32* lt, f32* ea) { getClosestPointsSegmentLine(e, line, ea, lt, kParallel); },
      [&](const KxVector3& v, f32* lt) { getClosestPointLine(line, v, lt); });
}

bool isHitTriangleRayContact(const KxTriangle& tri, const KxRay& ray, KxGeomContact* rec, f32* t) {
  const Face f(tri);
  f32 tt = 0;
  if (!getHitRayPlane(ray, f.plane(tri), &tt, nullptr, nullptr)) {
    put(t, 0);
    return isHitTrianglePointContact(tri, ray.from, rec);
  }
  put(t, tt);
  return pathContact(
      tri, ray, tt, true, rec,
      [&](const KxLineSegment& e, f32* rt, f32* ea) { getClosestPointsRaySegment(ray, e, rt, ea, kParallel); },
      [&](const KxVector3& v, f32* rt) { getClosestPointRay(ray, v, rt); });
}

bool isHitTriangleSegmentContactEx(const KxTriangle& tri, const KxLineSegment& seg, KxVector3* normalOut, f32* h0,
                                   f32* h1, KxGeomContact* rec, f32* along, bool edgeRule) {
  const Face face(tri);
  const KxVector3 d = seg.p1 - seg.p0;
  const f32 a0 = face.n.dot(seg.p0) - face.n.dot(tri.p0), a1 = face.n.dot(seg.p1) - face.n.dot(tri.p0);
  if (normalOut) *normalOut = face.n;
  put(h0, a0);
  put(h1, a1);
  // Too short for a direction (a capsule axis of length 0): its point p0.
  if (!(d.dot(d) >= KX_FLT_EPSILON)) {
    put(along, 0);
    const bool hit = isHitTrianglePointContact(tri, seg.p0, rec);
    if (rec) rec->mHit = hit;
    return hit;
  }
  const f32 len = d.length();
  const SegmentCase c{tri, seg, face, d * (1.0f / len), a0, a1, len};
  if (std::fabs(c.u.dot(face.n)) < kParallel && std::fmin(std::fabs(a0), std::fabs(a1)) < kTouch)
    return coplanarCase(c, rec, along);
  if (isHitSegmentTriangle(tri, seg)) return crossingCase(c, rec, along, edgeRule);
  return apartCase(c, rec, along);
}

bool isHitTriangleSegmentContact(const KxTriangle& tri, const KxLineSegment& seg, KxGeomContact* rec, f32* along) {
  return isHitTriangleSegmentContactEx(tri, seg, nullptr, nullptr, nullptr, rec, along, false);
}

bool isHitTriangleSphereContact(const KxTriangle& tri, const KxSphere& sphere, KxGeomContact* recT,
                                KxGeomContact* recS) {
  const KxVector3 c(sphere.x, sphere.y, sphere.z);
  KxVector3 q, m;
  f32 g = 0;
  pointContact(tri, Face(tri), c, q, m, g);
  const f32 e = g - sphere.r;
  const bool hit = e < kTouch;
  fillContact(recT, q, m, e, hit);
  fillContact(recS, c - m * sphere.r, -m, e, hit);
  return hit;
}

bool isHitTriangleCapsuleContact(const KxTriangle& tri, const KxCapsule& capsule, KxGeomContact* recT,
                                 KxGeomContact* recC) {
  const KxVector3 d = capsule.p1 - capsule.p0;
  if (!(d.dot(d) >= KX_FLT_EPSILON))
    return isHitTriangleSphereContact(tri, {capsule.p0.x, capsule.p0.y, capsule.p0.z, capsule.r}, recT, recC);
  KxGeomContact k;
  f32 s = 0;
  isHitTriangleSegmentContactEx(tri, {capsule.p0, capsule.p1}, nullptr, nullptr, nullptr, &k, &s, true);
  const f32 e = k.mDistance - capsule.r;
  const bool hit = k.mDistance < capsule.r;
  fillContact(recT, k.mPos, k.mNormal, e, hit);
  fillContact(recC, capsule.p0 + d.normalized() * s - k.mNormal * capsule.r, -k.mNormal, e, hit);
  return hit;
}

bool getClosestPointsTriangleAABB(const KxTriangle& tri, const KxAABB& box, KxGeomContact* recT,
                                  KxGeomContact* recB) {
  const Face face(tri);
  KxGeomContact onBox, onPlane;
  KxVector3 triPoint;
  u32 code = 1;
  if (!face.flat) {
    isHitAABBPlaneContact(box, face.plane(tri), &onBox, &onPlane);
    code = regionOf(tri, face, onPlane.mPos);
    triPoint = onPlane.mPos;
    // A box across the plane may still pass beside the triangle.
    if (code == 0 && onBox.mDistance < 0) code = 1;
  }
  if (code != 0) {
    // The foot of the box's corner nearest the plane names a feature, but the
    // box may still come closer to another edge: the named vertex first, then
    // the three edges, each kept only when strictly closer.
    onBox = KxGeomContact();
    if (isVertexCode(code)) {
      triPoint = clean(vertexOf(tri, code));
      isHitAABBPointContact(box, triPoint, &onBox);
    }
    for (u32 e : {1u, 4u, 2u}) {
      const KxLineSegment edge = edgeOf(tri, e);
      // The gap between the edge's own box and the box bounds its distance
      // from below: most edges are passed without measuring them.
      if (onBox.mDistance > 0 && !(boxGapSq(edge, box) < onBox.mDistance * onBox.mDistance)) continue;
      KxGeomContact r;
      f32 along = 0;
      isHitAABBSegmentContact(box, edge, &r, &along);
      if (r.mDistance < onBox.mDistance) onBox = r, triPoint = pointAlong(edge, along);
    }
  }
  const bool touching = onBox.mDistance == 0;
  fillContact(recT, triPoint, -onBox.mNormal, onBox.mDistance, touching, onBox.mTravel);
  fillContact(recB, onBox.mPos, onBox.mNormal, onBox.mDistance, touching, onBox.mTravel);
  return touching;
}

bool isHitTriangleAABBContact(const KxTriangle& tri, const KxAABB& box, KxGeomContact* recT, KxGeomContact* recB) {
  const KxVector3 c = (box.minpos + box.maxpos) * 0.5f, half = (box.maxpos - box.minpos) * 0.5f;
  const KxVector3 q[3] = {tri.p0 - c, tri.p1 - c, tri.p2 - c};
  const Face face(tri);
  const KxVector3 n = face.n;
  const KxVector3 edges[3] = {tri.p1 - tri.p0, tri.p2 - tri.p1, tri.p0 - tri.p2};
  // The two vertices that differ along a cross axis of each edge.
  static constexpr u32 kFirst[3] = {0, 0, 1}, kSecond[3] = {2, 1, 2};
  f32 best = -KX_FLT_MAX;
  KxVector3 way;
  bool found = false;
  for (u32 k = 0; k < 3; ++k) {
    for (u32 i = 0; i < 3; ++i) {
      const KxVector3& e = edges[i];
      KxVector3 axis = k == 0 ? KxVector3(0, -e.z, e.y) : k == 1 ? KxVector3(e.z, 0, -e.x) : KxVector3(-e.y, e.x, 0);
      axis = axis.normalized();
      if (!(axis.dot(axis) >= KX_FLT_EPSILON)) continue;
      if (axis.dot(n) > 0) axis = -axis;
      const f32 s0 = axis.dot(q[kFirst[i]]), s1 = axis.dot(q[kSecond[i]]);
      const f32 r = (k == 0 ? 0 : half.x * std::fabs(axis.x)) + (k == 1 ? 0 : half.y * std::fabs(axis.y)) +
                    (k == 2 ? 0 : half.z * std::fabs(axis.z));
      f32 o = 0;
      u8 side = 0;
      const u32 code = getIntervalOverlap(std::fmin(s0, s1), std::fmax(s0, s1), -r, r, &o, &side);
      if (code == 2) continue;
      // Apart by a gap: without records there is nothing left to measure.
      if (code == 0) return (recT || recB || !(o > 0)) && getClosestPointsTriangleAABB(tri, box, recT, recB);
      if (o >= best) best = o, way = side ? axis : -axis, found = true;
    }
  }
  KxGeomContact pairT, boxPlane, plane;
  if (!isHitAABBAABBContact(boundsOf(tri), box, &pairT, nullptr))
    return (recT || recB) && getClosestPointsTriangleAABB(tri, box, recT, recB);
  // A triangle without area has no plane: its own box decides.
  if (!face.flat && !isHitAABBPlaneContact(box, face.plane(tri), &boxPlane, &plane))
    return getClosestPointsTriangleAABB(tri, box, recT, recB);
  if (pairT.mDistance > best) best = pairT.mDistance, way = pairT.mNormal, found = true;
  if (!face.flat && plane.mDistance > best) best = plane.mDistance, way = plane.mNormal, found = true;
  // Nothing measured (NaN everywhere): no push rather than one of -FLT_MAX.
  const KxVector3 shift = found ? way * (best * 1.1f) : KxVector3();
  const KxTriangle moved{tri.p0 + shift, tri.p1 + shift, tri.p2 + shift};
  KxGeomContact t, b;
  getClosestPointsTriangleAABB(moved, box, &t, &b);
  const KxVector3 onTri = t.mPos - shift;
  const KxVector3 dir = b.mPos - onTri;
  const f32 len = dir.length();
  const KxVector3 unit = dir.normalized();
  fillContact(recT, onTri, -unit, -len, true);
  fillContact(recB, b.mPos, unit, -len, true);
  return true;
}

bool isHitTriangleOBBContact(const KxTriangle& tri, const KxOBB& box, KxGeomContact* recT, KxGeomContact* recB) {
  KxMatrix inv;
  inv.inverse(box.coord);
  const KxTriangle local{inv.transformCoord(tri.p0), inv.transformCoord(tri.p1), inv.transformCoord(tri.p2)};
  const KxVector3 e(box.extent.x, box.extent.y, box.extent.z);
  const bool hit = isHitTriangleAABBContact(local, {-e, e}, recT, recB);
  for (KxGeomContact* r : {recT, recB}) {
    if (!r) continue;
    r->mPos = box.coord.transformCoord(r->mPos);
    r->mNormal = box.coord.transformNormal(r->mNormal);
  }
  return hit;
}
