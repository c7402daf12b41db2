/*
 * Intersects solids and the horizontal plane with a ray that runs straight up or down, so x and z
 * stay fixed along it. Sphere, axis-aligned box and plane are solved directly. The capsule solves
 * its infinite cylinder and sends hits beyond the axis ends to the general cap test, while the
 * oriented box turns the ray into its own frame for the general box test. From inside a sphere,
 * capsule or axis-aligned box the answer is the point where the ray leaves.
 */
#include "engine/geometry/KxGeomRayYHit.h"

#include <cmath>

#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomLineHit.h"
#include "engine/geometry/KxGeomOverlap.h"

namespace {

void put(f32* out, f32 v) {
  if (out) *out = v;
}

KxVector3 originOf(const KxRayY& ray) { return {ray.x, ray.y, ray.z}; }
KxVector3 directionOf(const KxRayY& ray) { return {0, ray.dir, 0}; }
KxVector3 pointAt(const KxRayY& ray, f32 t) { return {ray.x, ray.y + ray.dir * t, ray.z}; }
KxSphere sphereAt(const KxVector3& c, f32 r) { return {c.x, c.y, c.z, r}; }

// Half the chord a line cuts from a sphere, with q the squared distance of the line from the
// centre. Differences up to 1e-4 count as grazing and give 0, which puts the hit at the closest
// point.
f32 chordHalf(f32 r2, f32 q) {
  const f32 d = r2 - q;
  return d > 1e-4f ? std::sqrt(d) : 0.0f;
}

void toWorld(const KxOBB& box, KxContactInfo* rec) {
  if (!rec) return;
  rec->mPos = box.coord.transformCoord(rec->mPos);
  rec->mNormal = box.coord.transformNormal(rec->mNormal).normalized();
}

}  // namespace

bool getHitRayYSphere(const KxRayY& ray, const KxSphere& sphere, f32* t, KxContactInfo* rec1,
                      KxContactInfo* rec2) {
  const KxVector3 c(sphere.x, sphere.y, sphere.z);
  const bool inside = isHitSpherePoint(sphere, originOf(ray));
  // s is where the ray passes closest to the centre. A sphere of radius 5 at height 10, offset by
  // 3 from a ray rising from 0, gives s 10, q 9 and h 4, so it is entered at 6. From inside, h
  // changes sign and the exit s + |h| is taken.
  const f32 s = (sphere.y - ray.y) * ray.dir;
  if (s < 0 && !inside) return false;
  const f32 dx = sphere.x - ray.x, dz = sphere.z - ray.z, dy = sphere.y - ray.y - ray.dir * s;
  const f32 q = dx * dx + dz * dz + dy * dy, r2 = sphere.r * sphere.r;
  if (r2 < q) return false;
  f32 h = chordHalf(r2, q);
  if (inside || s < 0) h = -h;
  const f32 tt = s - h;
  const KxVector3 P = pointAt(ray, tt);
  const KxVector3 out = (P - c).normalized();
  fillContact(rec1, P, -out, 0, true, tt);
  fillContact(rec2, P, out, 0, true, 0);
  put(t, tt);
  return true;
}

bool getHitRayYCapsule(const KxRayY& ray, const KxCapsule& capsule, f32* t, KxContactInfo* rec1,
                       KxContactInfo* rec2) {
  const KxVector3 A = capsule.p1 - capsule.p0;
  const f32 dd = A.dot(A), r = capsule.r;
  if (dd < KX_FLT_EPSILON) return getHitRayYSphere(ray, sphereAt(capsule.p0, r), t, rec1, rec2);
  const f32 len = std::sqrt(dd);
  const KxVector3 An = A * (1.0f / len);
  const KxLineSegment axis{capsule.p0, capsule.p1};
  const KxVector3 from = originOf(ray);
  // The cap steps run on the same ray as a general one.
  const KxRay general{from, directionOf(ray)};
  const f32 along = An.y * ray.dir;
  // Handled apart because a, the divisor of the cylinder roots below, goes to zero as the ray
  // lines up with the axis.
  if (1.0f - std::fabs(along) <= 0.001f) {
    if (getClosestPointsLineLine({capsule.p0, An}, {from, general.dir}, nullptr, nullptr, 0.001f) > r * r)
      return false;
    // From inside, the far cap; from outside, the first cap ahead.
    const bool inside = isHitCapsulePoint(capsule, from);
    const KxVector3 cap = ((along >= 0) == inside) ? capsule.p1 : capsule.p0;
    f32 tt = 0;
    KxContactInfo tmp;
    if (!getHitRayCapSphere(general, sphereAt(cap, r), inside, &tt, &tmp, nullptr) || tt < 0) return false;
    put(t, tt);
    fillContact(rec1, tmp.mPos, -tmp.mNormal, 0, true, tt);
    fillContact(rec2, tmp.mPos, tmp.mNormal, 0, true, getClosestPointSegmentDistance(axis, tmp.mPos));
    return true;
  }
  // The infinite cylinder with dir's x and z terms gone.
  const KxVector3 m = from - capsule.p0;
  // Coefficients of a * t^2 + 2 * b * t + c = 0, scaled by dd so that A need not be normalised. An
  // axis from the origin to (4, 0, 0) with r 1 and a ray falling from (2, 5, 0) give a 16, b -80
  // and c 384, hence sq 16 and the roots 64 / 16 = 4 and 96 / 16 = 6.
  const f32 nd = A.y * ray.dir, md = A.dot(m), mn = m.y * ray.dir, mm = m.dot(m);
  const f32 a = dd - nd * nd, b = dd * mn - nd * md, c = dd * (mm - r * r) - md * md;
  const f32 disc = b * b - a * c;
  if (disc < 0) return false;
  const f32 sq = std::sqrt(disc), nearNum = -b - sq;
  f32 ts[2] = {nearNum == 0 ? 0.0f : nearNum / a, (-b + sq) / a};
  f32 ks[2] = {};
  bool isCap[2] = {}, capHit[2] = {};
  KxContactInfo tmp[2];
  // A root whose axial position is not strictly between the ends belongs to a cap, and the cap's
  // parameter replaces it. Root 0 has to go first: the far side of the cap is asked for only when
  // the updated ts[0] lies behind the origin. A missed cap keeps the cylinder's parameter but
  // makes the result false if that root is chosen.
  for (int i = 0; i < 2; ++i) {
    ks[i] = (pointAt(ray, ts[i]) - capsule.p0).dot(An);
    if (!(ks[i] <= 0 || ks[i] >= len)) continue;
    isCap[i] = true;
    const bool far = i == 1 && ts[0] < 0;
    f32 tc = 0;
    capHit[i] = getHitRayCapSphere(general, sphereAt(ks[i] <= 0 ? capsule.p0 : capsule.p1, r), far, &tc, &tmp[i],
                                   nullptr);
    if (capHit[i]) ts[i] = tc;
  }
  if (ts[0] < 0 && ts[1] < 0) return false;
  // Picks the nearer root that is not behind the origin: 4 and 6 choose index 0, -1 and 6 choose
  // index 1.
  const int i = ts[0] < 0 ? 1 : (ts[1] < 0 ? 0 : (ts[0] >= ts[1] ? 1 : 0));
  put(t, ts[i]);
  if (isCap[i]) {
    fillContact(rec1, tmp[i].mPos, -tmp[i].mNormal, 0, capHit[i], ts[i]);
    fillContact(rec2, tmp[i].mPos, tmp[i].mNormal, 0, capHit[i], getClosestPointSegmentDistance(axis, tmp[i].mPos));
    return capHit[i];
  }
  const KxVector3 P = pointAt(ray, ts[i]);
  const KxVector3 in = (capsule.p0 + An * ks[i] - P).normalized();
  fillContact(rec1, P, in, 0, true, ts[i]);
  fillContact(rec2, P, -in, 0, true, getClosestPointSegmentDistance(axis, P));
  return true;
}

bool getHitRayYAABB(const KxRayY& ray, const KxAABB& box, f32* t, KxContactInfo* rec1, KxContactInfo* rec2) {
  const KxVector3 &lo = box.minpos, &hi = box.maxpos;
  const bool inside = lo.x <= ray.x && ray.x <= hi.x && lo.y <= ray.y && ray.y <= hi.y && lo.z <= ray.z &&
                      ray.z <= hi.z;
  // Outside, the face the ray enters through; inside, the one it leaves through.
  const f32 ny = ray.dir < 0 ? 1.0f : -1.0f;
  const KxVector3 c = (lo + hi) * 0.5f, e = hi - c;
  // Heights are measured from the box centre along ny. For a box from y 2 to 6 and a ray rising
  // from 0, o is 4 and d is -2, so tt is 2, the bottom face; from height 3 inside, o is 1 and d is
  // 2, so tt is 3, the top face.
  const f32 o = (ray.y - c.y) * ny, d = inside ? e.y : -e.y;
  if (d + o < 0) return false;
  const f32 g = ray.dir * ny;
  if (std::fabs(g) < 1e-5f) return false;
  const f32 tt = -(d + o) / g;
  // x and z do not change along the ray, so testing the origin against the sides settles the hit
  // point as well.
  if (tt < 0 || std::fabs(ray.x - c.x) > e.x || std::fabs(ray.z - c.z) > e.z) return false;
  const KxVector3 P = pointAt(ray, tt), n(0, ny, 0);
  fillContact(rec1, P, inside ? n : -n, 0, true, tt);
  fillContact(rec2, P, inside ? -n : n, 0, true, 0);
  put(t, tt);
  return true;
}

bool getHitRayYOBB(const KxRayY& ray, const KxOBB& box, f32* t, KxContactInfo* rec1, KxContactInfo* rec2) {
  KxMatrix inv;
  inv.inverse(box.coord);
  const KxVector3 e(box.extent.x, box.extent.y, box.extent.z);
  // (0, dir, 0) turned into the frame is dir times the inverse's second row.
  const KxRay local{inv.transformCoord(originOf(ray)),
                    {ray.dir * inv.m[1][0], ray.dir * inv.m[1][1], ray.dir * inv.m[1][2]}};
  // The parameter holds in both frames, so t needs no conversion; the records come back in box
  // space and are turned to world space below.
  if (!getHitRayAABB(local, {-e, e}, t, rec1, rec2)) return false;
  toWorld(box, rec1);
  toWorld(box, rec2);
  return true;
}

bool getHitRayYPlaneXZ(const KxRayY& ray, const KxPlaneXZ& plane, f32* t, KxContactInfo* rec1,
                       KxContactInfo* rec2) {
  if (!(std::fabs(ray.dir) >= 0.001f)) return false;
  const f32 c = ray.y + plane.d;
  const f32 tt = -c / ray.dir;
  if (tt < 0) return false;
  const KxVector3 m = c >= 0 ? KxVector3::UNIT_Y : -KxVector3::UNIT_Y;
  const KxVector3 P = pointAt(ray, tt);
  fillContact(rec1, P, -m, 0, true, tt);
  fillContact(rec2, P, m, 0, true, tt);
  put(t, tt);
  return true;
}
