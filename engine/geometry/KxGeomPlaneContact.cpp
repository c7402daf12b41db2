/*
 * Finds where points, lines, rays, segments and a moving sphere meet a plane by comparing signed
 * heights: n . p + dist for a general plane, y + d for the horizontal one. Heights serve directly
 * as distances, so a general plane needs a unit normal. The segment tests hand point-like segments
 * and crossing ends to the point tests, and for a crossing they flip the returned record into a
 * penetration. Nothing is kept between calls.
 */
#include "engine/geometry/KxGeomPlaneContact.h"

#include "engine/geometry/KxGeomSphereContact.h"

namespace {

KxVector3 normalOf(const KxPlane& p) { return {p.nx, p.ny, p.nz}; }

void fill(KxContactInfo* rec, const KxVector3& pos, const KxVector3& normal, f32 distance, f32 travel, bool hit) {
  fillContact(rec, pos, normal, distance, hit, travel);
}
void put(f32* out, f32 v) {
  if (out) *out = v;
}
bool isPointLike(const KxLineSegment& s) {
  const KxVector3 d = s.p1 - s.p0;
  return d.dot(d) < KX_FLT_EPSILON;
}
// The foot of p on the plane at signed distance h, with the normal of p's side.
void sideRecord(KxContactInfo* rec, const KxVector3& p, const KxVector3& n, f32 h) {
  fill(rec, p - n * h, h >= 0 ? n : -n, std::fabs(h), 0, false);
}

}  // namespace

// For the plane y = 2 (normal up, dist -2) and a point at height 5, f is 3, the foot lies at
// height 2 and the distance is 3. A point exactly on the plane gets -n, since n needs f > 0.
bool isHitPlanePointContact(const KxPlane& plane, const KxVector3& p, KxContactInfo* rec) {
  const KxVector3 n = normalOf(plane);
  const f32 f = n.dot(p) + plane.dist;
  const bool hit = std::fabs(f) < 0.001f;
  fill(rec, p - n * f, f > 0 ? n : -n, std::fabs(f), 0, hit);
  return hit;
}

bool isHitPlaneXZPointContact(const KxPlaneXZ& plane, const KxVector3& p, KxContactInfo* rec) {
  const f32 f = p.y + plane.d;
  const bool hit = std::fabs(f) < 0.001f;
  fill(rec, {p.x, p.y - f, p.z}, f > 0 ? KxVector3::UNIT_Y : -KxVector3::UNIT_Y, std::fabs(f), 0, hit);
  return hit;
}

bool isHitLinePlaneContact(const KxLine& line, const KxPlane& plane, f32* lineParam, KxContactInfo* rec) {
  const KxVector3 n = normalOf(plane);
  const f32 dn = n.dot(line.dir), h0 = n.dot(line.from) + plane.dist;
  // The height along the line is h0 + t * dn, which reaches zero at -h0 / dn: 3 above the plane
  // with dn -0.5 gives t 6. The limit also keeps the divisor away from zero.
  if (std::fabs(dn) >= 0.001f) {
    const f32 t = -h0 / dn;
    put(lineParam, t);
    fill(rec, line.from + line.dir * t, n, 0, t, true);
    return true;
  }
  put(lineParam, 0);
  const bool in = std::fabs(h0) <= 0.001f;
  fill(rec, in ? line.from : line.from - n * h0, n, in ? 0 : std::fabs(h0), 0, in);
  return in;
}

bool isHitRayPlaneContact(const KxRay& ray, const KxPlane& plane, f32* rayParam, KxContactInfo* rec) {
  const KxVector3 n = normalOf(plane);
  const f32 dn = n.dot(ray.dir), h0 = n.dot(ray.from) + plane.dist;
  bool hit;
  if (std::fabs(dn) >= 0.001f) {
    const f32 t = -h0 / dn;
    // A ray pointing away leaves hit false and falls through to the miss record below: parameter 0
    // and the foot of the origin.
    hit = t >= 0;
    if (hit) {
      put(rayParam, t);
      fill(rec, ray.from + ray.dir * t, n, 0, t, true);
      return true;
    }
  } else {
    hit = std::fabs(h0) < 0.001f;
  }
  put(rayParam, 0);
  fill(rec, hit ? ray.from : ray.from - n * h0, n, hit ? 0 : std::fabs(h0), 0, hit);
  return hit;
}

bool isHitPlaneSegmentContact(const KxPlane& plane, const KxLineSegment& seg, f32* h0Out, f32* h1Out,
                              KxContactInfo* rec, f32* segParam, bool crossingPoint) {
  const KxVector3 n = normalOf(plane), d = seg.p1 - seg.p0;
  const f32 h0 = n.dot(seg.p0) + plane.dist, h1 = n.dot(seg.p1) + plane.dist;
  put(h0Out, h0);
  put(h1Out, h1);
  if (isPointLike(seg)) {
    put(segParam, 0);
    return isHitPlanePointContact(plane, seg.p0, rec);
  }
  const f32 L = d.length();
  const f32 dn = n.dot(d);
  // dn / L is the sine of the angle to the plane, so the limit does not depend on the segment's
  // length: 10 long and rising by 0.005 gives 0.0005 and counts as parallel.
  if (std::fabs(dn / L) < 0.001f) {
    put(segParam, 0);
    if (std::fabs(h0) < 0.001f) {
      fill(rec, seg.p0, n, 0, 0, true);
      return true;
    }
    sideRecord(rec, seg.p0, n, h0);
    return false;
  }
  // With h0 -3 and h1 1 the end p1 is shallower: segParam becomes L, the point test yields normal
  // n and distance 1, and the flips below turn these into -n and -1. Equal depths keep p0. mHit is
  // set by hand because the point test reports a hit only within 0.001.
  if (!crossingPoint && ((h1 > 0 && h0 < 0) || (h1 < 0 && h0 > 0))) {
    const bool far1 = std::fabs(h1) < std::fabs(h0);
    put(segParam, far1 ? L : 0);
    if (rec) {
      isHitPlanePointContact(plane, far1 ? seg.p1 : seg.p0, rec);
      rec->mNormal = -rec->mNormal;
      rec->mDistance = -rec->mDistance;
      rec->mHit = true;
    }
    return true;
  }
  // A fraction of d, not a length. With both ends on one side it falls outside 0..1 and names the
  // nearer end: heights 3 and 1 give 3 / 2 = 1.5, so p1 is recorded.
  const f32 t = -h0 / dn;
  if (t < 0) {
    put(segParam, 0);
    sideRecord(rec, seg.p0, n, h0);
    return false;
  }
  if (t > 1) {
    put(segParam, L);
    sideRecord(rec, seg.p1, n, h1);
    return false;
  }
  put(segParam, L * t);
  // The distance is the lower of the two signed heights, not the gap at the crossing: heights -3
  // and 1 give t 0.75 and distance -3.
  fill(rec, seg.p0 + d * t, n, h0 < h1 ? h0 : h1, 0, true);
  return true;
}

bool isHitSegmentPlaneXZContact(const KxLineSegment& seg, const KxPlaneXZ& plane, f32* segParam,
                                KxContactInfo* rec) {
  if (isPointLike(seg)) {
    put(segParam, 0);
    return isHitPlaneXZPointContact(plane, seg.p0, rec);
  }
  const KxVector3 up = KxVector3::UNIT_Y;
  const f32 h0 = seg.p0.y + plane.d, h1 = seg.p1.y + plane.d, dy = seg.p1.y - seg.p0.y;
  const f32 L = (seg.p1 - seg.p0).length();
  // This limit is on the height difference itself, not on the angle as in the general form, so a
  // long, slightly tilted segment may be parallel there and not here.
  if (std::fabs(dy) < 0.001f) {
    put(segParam, 0);
    const bool in = std::fabs(h0) < 0.001f;
    fill(rec, in ? seg.p0 : KxVector3(seg.p0.x, seg.p0.y - h0, seg.p0.z), up, in ? 0 : std::fabs(h0), 0, in);
    return in;
  }
  if ((h0 < 0 && h1 > 0) || (h0 > 0 && h1 < 0)) {
    const bool first = std::fabs(h0) <= std::fabs(h1);
    put(segParam, first ? 0 : L);
    if (rec) {
      isHitPlaneXZPointContact(plane, first ? seg.p0 : seg.p1, rec);
      rec->mNormal = -rec->mNormal;
      rec->mDistance = -rec->mDistance;
      rec->mHit = true;
    }
    return true;
  }
  const f32 s = -h0 / dy;
  if (s < 0 || s > 1) {
    const bool first = s < 0;
    const KxVector3& p = first ? seg.p0 : seg.p1;
    const f32 h = first ? h0 : h1;
    put(segParam, first ? 0 : L);
    fill(rec, {p.x, p.y - h, p.z}, h < 0 ? -up : up, std::fabs(h), 0, false);
    return false;
  }
  put(segParam, s * L);
  fill(rec, seg.p0 + (seg.p1 - seg.p0) * s, up, h0 < h1 ? h0 : h1, 0, true);
  return true;
}

bool getPlanePlaneIntersection(const KxPlane& a, const KxPlane& b, KxLine* out) {
  const KxVector3 na = normalOf(a), nb = normalOf(b);
  // Written as a negated test so that a NaN normal is refused too.
  if (!(na.dot(nb) < 0.9999999f)) return false;
  if (!out) return true;
  const KxVector3 u = na.cross(nb);
  const f32 len = u.length();
  out->dir = u.normalized();
  if (len < KX_FLT_EPSILON) {
    // No single line: the foot of the origin on plane a stands in.
    out->from = na * -a.dist;
    return true;
  }
  // In the span of both normals, so perpendicular to the line: the nearest
  // point to the origin. Planes are n . x + dist = 0.
  const f32 lsq = u.dot(u);
  // For y = 2 as plane a and x = 3 as plane b, u is (0, 0, -1), the first term gives (0, 2, 0) and
  // the second (3, 0, 0), so the line passes through (3, 2, 0). Dividing by lsq makes up for u not
  // being of unit length.
  const KxVector3 p = (nb.cross(u) * -a.dist + u.cross(na) * -b.dist);
  out->from = {p.x / lsq, p.y / lsq, p.z / lsq};
  return true;
}

bool sweepSpherePlaneXZ(const KxSphere& s, const KxPlaneXZ& plane, const KxVector3& v, f32* travel,
                        KxContactInfo* recSphere, KxContactInfo* recPlane) {
  const f32 c = s.y + plane.d;
  if (std::fabs(c) <= s.r) {
    isHitSpherePlaneXZContact(s, plane, recSphere, recPlane);
    return true;
  }
  if (!(std::fabs(v.y) >= 0.001f)) return false;
  const bool above = c >= 0;
  // h is the fraction of v at which the centre stands one radius from the plane: c 5, r 1 and v.y
  // -8 give 4 / 8 = 0.5, so a straight drop of 8 travels 4.
  const f32 h = above ? -(c - s.r) / v.y : (s.r + c) / -v.y;
  const f32 y = s.y + v.y * h + (above ? -s.r : s.r);
  const KxVector3 point(s.x + v.x * h, y, s.z + v.z * h);
  const KxVector3 m = above ? KxVector3::UNIT_Y : -KxVector3::UNIT_Y;
  const f32 toi = h * v.length();
  // A touch outside the motion still writes travel and both records, with hit false; moving away
  // gives a negative h and a negative travel.
  const bool hit = h >= 0 && h <= 1;
  put(travel, toi);
  fill(recSphere, point, -m, 0, toi, hit);
  fill(recPlane, point, m, 0, 0, hit);
  return hit;
}

bool getHitSegmentPlaneXZ(const KxLineSegment& seg, const KxPlaneXZ& plane, f32* segParam, KxContactInfo* recSeg,
                          KxContactInfo* recPlane) {
  const KxVector3 d = seg.p1 - seg.p0;
  if (!(std::fabs(d.y) >= 0.001f)) return false;
  const f32 c = seg.p0.y + plane.d, f = -c / d.y;
  if (!(f >= 0 && f <= 1)) return false;
  const KxVector3 point = seg.p0 + d * f;
  const f32 toi = d.length() * f;
  const KxVector3 m = c >= 0 ? KxVector3::UNIT_Y : -KxVector3::UNIT_Y;
  put(segParam, toi);
  fill(recSeg, point, -m, 0, toi, true);
  fill(recPlane, point, m, 0, toi, true);
  return true;
}
