/*
 * Finds where an unbounded line or a forward ray first touches a sphere, capsule, box, plane or
 * triangle. Round shapes are solved from the closest approach to a centre or from a quadratic
 * around the capsule axis, with hits beyond the axis ends passed to a sphere test. Oriented boxes
 * are solved as axis-aligned ones in their own frame and the contacts carried back; triangles take
 * a plane hit, then check it against the edges. Line tests accept crossings behind the start; ray
 * tests reject them, except the cap helper, which leaves that to its caller.
 */
#include "engine/geometry/KxGeomLineHit.h"

#include <cmath>

#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomOverlap.h"

namespace {

void put(f32* out, f32 v) {
  if (out) *out = v;
}

KxVector3 centreOf(const KxSphere& s) { return {s.x, s.y, s.z}; }

// Half the chord a line cuts through a sphere; near-tangent lines touch at one point.
f32 chordHalf(f32 r2, f32 q) {
  const f32 d = r2 - q;
  // With r2 = 1 and q = 0.36 the half chord is sqrt(0.64) = 0.8. With q = 0.99995 only 0.00005
  // remains, which counts as 0, so entry and exit fall together on the point nearest the centre.
  return d > 1e-4f ? std::sqrt(d) : 0.0f;
}

KxVector3 turn(const KxMatrix& m, const KxVector3& v) { return m.transformNormal(v); }

// The signed distance of p from `from` along dir, measured by its length.
f32 signedDistance(const KxVector3& from, const KxVector3& dir, const KxVector3& p) {
  const KxVector3 w = p - from;
  const f32 l = w.length();
  // The size is the full distance, not a projection, so it equals the line parameter only when p
  // lies on the line and dir has unit length.
  return w.normalized().dot(dir) < 0 ? -l : l;
}

// A capsule's axis as a vector, a unit vector and a length. The constructor divides by len, so
// callers first divert capsules that isPointCapsule accepts. len is initialised from A, so A has
// to stay declared before it.
struct Axis {
  KxVector3 p0, p1, A, An;
  f32 len;
  explicit Axis(const KxCapsule& k) : p0(k.p0), p1(k.p1), A(k.p1 - k.p0), len(A.length()) { An = A * (1.0f / len); }
  // Clamped to the axis segment: a point on the cap beyond p1 gives len, one beyond p0 gives 0.
  f32 axial(const KxVector3& p) const { return getClosestPointSegmentDistance({p0, p1}, p); }
  // Accepts either sense of dir, up to about 2.6 degrees off the axis. Such directions have to
  // bypass the cylinder roots, whose divisor shrinks towards 0 as dir lines up with the axis.
  bool parallel(const KxVector3& dir) const { return 1.0f - std::fabs(An.dot(dir)) <= 0.001f; }
};

bool isPointCapsule(const KxCapsule& k) {
  const KxVector3 A = k.p1 - k.p0;
  return A.dot(A) < KX_FLT_EPSILON;
}

}  // namespace

bool getCapsuleCylinderRoots(const KxVector3& from, const KxVector3& dir, const KxCapsule& k, f32& t0, f32& t1) {
  const KxVector3 m = from - k.p0, A = k.p1 - k.p0;
  const f32 dd = A.dot(A), nd = A.dot(dir), md = A.dot(m), mn = m.dot(dir), mm = m.dot(m);
  // Squared distance to the axis equal to r squared, multiplied through by dd, gives a t^2 + 2 b t
  // + c = 0; a relies on dir being a unit vector. For an axis from (0,0,0) to (4,0,0), r = 1, from
  // (2,5,0) and dir (0,-1,0): a = 16, b = -80, c = 384, disc = 256, and the roots are 4 and 6.
  const f32 a = dd - nd * nd, b = dd * mn - nd * md, c = dd * (mm - k.r * k.r) - md * md;
  const f32 disc = b * b - a * c;
  if (disc < 0) return false;
  const f32 sq = std::sqrt(disc);
  const f32 nearNum = -b - sq;
  t0 = nearNum == 0 ? 0.0f : nearNum / a;
  t1 = (-b + sq) / a;
  return true;
}

bool getHitLineSphere(const KxLine& line, const KxSphere& sphere, f32* t, KxContactInfo* rec1,
                      KxContactInfo* rec2) {
  const KxVector3 c = centreOf(sphere);
  const f32 r = sphere.r;
  // Re-based two radii back, so the entry point has a parameter on both sides of `from`.
  const KxVector3 F = line.from - line.dir * (2 * r);
  f32 s = 0;
  const f32 q = getClosestPointLine({F, line.dir}, c, &s);
  if (r * r < q) return false;
  const f32 h = chordHalf(r * r, q);
  const KxVector3 P = F + line.dir * s - line.dir.normalized() * h;
  // s counts from F, so the two radii come off again. For a unit sphere at the origin and a line
  // from (-5,0,0) along +x, s = 7 and h = 1, giving 7 - 2 - 1 = 4. The result is negative once
  // `from` is past the entry point.
  const f32 tt = s - 2 * r * line.dir.length() - h;
  const KxVector3 out = (P - c).normalized();
  fillContact(rec1, P, -out, 0, true, tt);
  fillContact(rec2, P, out, 0, true, 0);
  put(t, tt);
  return true;
}

bool getHitLineCapsule(const KxLine& line, const KxCapsule& capsule, f32* t, KxContactInfo* rec1,
                       KxContactInfo* rec2) {
  if (isPointCapsule(capsule)) return getHitLineSphere(line, {capsule.p0.x, capsule.p0.y, capsule.p0.z, capsule.r}, t, rec1, rec2);
  const Axis ax(capsule);
  const f32 r = capsule.r, s = ax.len + 3 * r;
  const KxLine shifted{line.from - line.dir * s, line.dir};
  f32 tt = 0;
  bool parallel = ax.parallel(line.dir);
  if (parallel) {
    if (getClosestPointsLineLine({ax.p0, ax.An}, shifted, nullptr, nullptr, 0.001f) > r * r) return false;
    // Only places Q at the shifted start; the cap branch below replaces this value.
    tt = -s * line.dir.length();
  } else {
    f32 t1 = 0;
    if (!getCapsuleCylinderRoots(line.from, line.dir, capsule, tt, t1)) return false;
  }
  const KxVector3 Q = line.from + line.dir * tt;
  const f32 k = (Q - ax.p0).dot(ax.An);
  // The capsule lies within its infinite cylinder, so a line that enters the cylinder beyond one
  // end can reach the body only through that end's cap, and may still miss it.
  if (parallel || k <= 0 || k >= ax.len) {
    // Along the axis the entry is always the cap the line meets first: the
    // shifted start lies behind the capsule only when `from` is not already
    // past that cap, so the cap is chosen by direction, not by k.
    const KxVector3 cap = parallel ? (ax.An.dot(line.dir) >= 0 ? ax.p0 : ax.p1) : (k <= 0 ? ax.p0 : ax.p1);
    f32 tc = 0;
    KxContactInfo tmp;
    const bool hit = getHitLineSphere(shifted, {cap.x, cap.y, cap.z, r}, &tc, &tmp, nullptr);
    // tc counts from the shifted start; this brings it back to the caller's `from`.
    tt = tc - s * line.dir.length();
    put(t, tt);
    fillContact(rec1, tmp.mPos, tmp.mNormal, 0, hit, tt);
    fillContact(rec2, tmp.mPos, -tmp.mNormal, 0, hit, ax.axial(tmp.mPos));
    return hit;
  }
  const f32 toi = signedDistance(line.from, line.dir, Q);
  put(t, toi);
  const KxVector3 out = (Q - (ax.p0 + ax.An * k)).normalized();
  fillContact(rec1, Q, -out, 0, true, toi);
  fillContact(rec2, Q, out, 0, true, ax.axial(Q));
  return true;
}

bool getHitRayAABB(const KxRay& ray, const KxAABB& box, f32* t, KxContactInfo* rec1, KxContactInfo* rec2) {
  const KxVector3 &lo = box.minpos, &hi = box.maxpos, &f = ray.from;
  const bool inside = lo.x <= f.x && f.x <= hi.x && lo.y <= f.y && f.y <= hi.y && lo.z <= f.z && f.z <= hi.z;
  const KxVector3 c = (lo + hi) * 0.5f, e = hi - c, o = f - c;
  const f32 ext[3] = {e.x, e.y, e.z}, org[3] = {o.x, o.y, o.z}, dir[3] = {ray.dir.x, ray.dir.y, ray.dir.z};
  for (int k = 0; k < 3; ++k) {
    // Outside, the face the ray enters through; inside, the one it leaves
    // through. The plane test of (n, d) with n = +-unit_k, worked out on the
    // one axis (the same float operations, no record).
    const f32 sn = dir[k] < 0 ? 1.0f : -1.0f;
    // With half extents of 1 and a start at x = -3 heading +x: sn = -1, d = -1, side = 2, g = -1
    // and tt = 2, the face at x = -1. From the centre, d = 1 and side = 1 give tt = 1, the face at
    // x = 1.
    const f32 d = inside ? ext[k] : -ext[k];
    const f32 side = sn * org[k] + d;
    // From outside, a negative side means the start is already beyond this axis's entry face, so
    // that face cannot be the one hit.
    if (side < 0) continue;
    const f32 g = sn * dir[k];
    if (-1e-5f < g && g < 1e-5f) continue;
    const f32 tt = -side / g;
    if (tt < 0) continue;
    const int j0 = (k + 1) % 3, j1 = (k + 2) % 3;
    const f32 h0 = org[j0] + dir[j0] * tt, h1 = org[j1] + dir[j1] * tt;
    // The plane crossing counts only within the face, edges included. A convex box has one entry
    // and one exit point, so the first axis to pass can return at once; on a shared edge or corner
    // the lowest axis supplies the normal.
    if (!(std::fabs(h0) <= ext[j0] && std::fabs(h1) <= ext[j1])) continue;
    put(t, tt);
    if (rec1 || rec2) {
      KxVector3 n;
      (&n.x)[k] = sn;
      const KxVector3 P = c + (o + ray.dir * tt);
      // n points against the ray in both cases: outward on an entry face, inward on an exit face.
      // Swapping by `inside` keeps rec1 pointing into the box and rec2 out of it.
      fillContact(rec1, P, inside ? n : -n, 0, true, tt);
      fillContact(rec2, P, inside ? -n : n, 0, true, 0);
    }
    return true;
  }
  return false;
}

bool getHitLineAABB(const KxLine& line, const KxAABB& box, f32*, KxContactInfo* rec1, KxContactInfo* rec2) {
  // Started three half-diagonals back, the ray is outside and sees the entry face.
  const f32 k = 3 * (box.maxpos - (box.minpos + box.maxpos) * 0.5f).length();
  KxContactInfo tmp;
  if (!getHitRayAABB({line.from - line.dir * k, line.dir}, box, nullptr, &tmp, nullptr)) return false;
  // Measured from the caller's start rather than the shifted one, so it is negative when the entry
  // face lies behind `from`.
  const f32 toi = signedDistance(line.from, line.dir, tmp.mPos);
  fillContact(rec1, tmp.mPos, tmp.mNormal, 0, true, toi);
  fillContact(rec2, tmp.mPos, -tmp.mNormal, 0, true, 0);
  return true;
}

namespace {

// The box's frame; a coord without an inverse stands for the identity.
struct BoxFrame {
  KxMatrix inv;
  KxAABB local;
  explicit BoxFrame(const KxOBB& box) {
    inv.inverse(box.coord);
    const KxVector3 e(box.extent.x, box.extent.y, box.extent.z);
    local = {-e, e};
  }
};

void toWorld(const KxOBB& box, KxContactInfo* rec) {
  if (!rec) return;
  rec->mPos = box.coord.transformCoord(rec->mPos);
  // The coord may scale, so the normal is brought back to unit length. The travel is not
  // converted.
  rec->mNormal = turn(box.coord, rec->mNormal).normalized();
}

}  // namespace

bool getHitLineOBB(const KxLine& line, const KxOBB& box, f32* t, KxContactInfo* rec1, KxContactInfo* rec2) {
  const BoxFrame fr(box);
  // The travel in rec1 is a length in the box's frame: under a coord that scales by 2, a world
  // distance of 4 is recorded as 2.
  if (!getHitLineAABB({fr.inv.transformCoord(line.from), turn(fr.inv, line.dir)}, fr.local, t, rec1, rec2))
    return false;
  toWorld(box, rec1);
  toWorld(box, rec2);
  return true;
}

bool getHitRayOBB(const KxRay& ray, const KxOBB& box, f32* t, KxContactInfo* rec1, KxContactInfo* rec2) {
  const BoxFrame fr(box);
  // The turned direction must not be normalised: start and direction go through the same matrix,
  // so t still fits the world ray. With a coord scaling by 2, extent 1 and a ray from (-6,0,0)
  // along +x, the local start is -3 and the local step 0.5, so t = 2 / 0.5 = 4, which reaches the
  // world face at x = -2.
  if (!getHitRayAABB({fr.inv.transformCoord(ray.from), turn(fr.inv, ray.dir)}, fr.local, t, rec1, rec2))
    return false;
  toWorld(box, rec1);
  toWorld(box, rec2);
  return true;
}

bool getHitLinePlane(const KxLine& line, const KxPlane& plane, f32* t, KxContactInfo* rec1, KxContactInfo* rec2) {
  const KxVector3 n(plane.nx, plane.ny, plane.nz);
  const f32 g = n.dot(line.dir);
  f32 tt = 0;
  const bool hit = !(-1e-5f < g && g < 1e-5f);
  if (hit) {
    const f32 c = n.dot(line.from) + plane.dist;
    // A start within epsilon of the plane counts as lying on it and gives exactly 0, whatever the
    // slope.
    tt = std::fabs(c) <= KX_FLT_EPSILON ? 0.0f : -c / g;
  }
  put(t, tt);
  const KxVector3 P = line.from + line.dir * tt;
  // These normals ignore which side the line starts on, unlike the ray test. A parallel line still
  // fills the records, at `from` and marked as no hit.
  fillContact(rec1, P, -n, 0, hit, tt);
  fillContact(rec2, P, n, 0, hit, 0);
  return hit;
}

bool getHitRayPlane(const KxRay& ray, const KxPlane& plane, f32* t, KxContactInfo* rec1, KxContactInfo* rec2) {
  const KxVector3 n(plane.nx, plane.ny, plane.nz);
  const f32 g = n.dot(ray.dir);
  if (-1e-5f < g && g < 1e-5f) return false;
  const f32 c = n.dot(ray.from) + plane.dist;
  const f32 tt = -c / g;
  if (tt < 0) return false;
  // The plane's normal turned to the side the ray starts from, so rec1 points onward through the
  // plane and rec2 back towards the start.
  const KxVector3 m = c >= 0 ? n : -n;
  const KxVector3 P = ray.from + ray.dir * tt;
  put(t, tt);
  fillContact(rec1, P, -m, 0, true, tt);
  fillContact(rec2, P, m, 0, true, tt);
  return true;
}

bool getHitRayPlaneXZ(const KxRay& ray, const KxPlaneXZ& plane, f32* t, KxContactInfo* rec1,
                      KxContactInfo* rec2) {
  // A wider parallel limit than the general plane test's 1e-5. The plane is y = -d: with d = -2, a
  // start at y = 5 and dir.y = -0.5, c = 3 and tt = 6.
  if (std::fabs(ray.dir.y) < 0.001f) return false;
  const f32 c = ray.from.y + plane.d;
  const f32 tt = -c / ray.dir.y;
  if (tt < 0) return false;
  const KxVector3 m = c >= 0 ? KxVector3(0, 1, 0) : KxVector3(0, -1, 0);
  const KxVector3 P = ray.from + ray.dir * tt;
  put(t, tt);
  fillContact(rec1, P, -m, 0, true, tt);
  fillContact(rec2, P, m, 0, true, tt);
  return true;
}

namespace {

KxVector3 triangleNormal(const KxTriangle& tri) { return (tri.p1 - tri.p0).cross(tri.p2 - tri.p0).normalized(); }

bool inTriangle(const KxTriangle& tri, const KxVector3& n, const KxVector3& p) {
  return isPointInTriangle(tri.p0, tri.p1, tri.p2, n, p, 0.01f);
}

}  // namespace

bool getHitLineTriangle(const KxLine& line, const KxTriangle& tri, f32* t, KxContactInfo* rec1,
                        KxContactInfo* rec2) {
  const KxVector3 n = triangleNormal(tri);
  KxContactInfo tmp;
  // The plane passes through p0. t and both records are filled from the plane crossing before the
  // edges are checked, so they can hold a point outside the triangle when the result is false.
  if (!getHitLinePlane(line, {n.x, n.y, n.z, -tri.p0.dot(n)}, t, &tmp, nullptr)) return false;
  if (rec1) *rec1 = tmp;
  fillContact(rec2, tmp.mPos, -tmp.mNormal, 0, true, 0);
  return inTriangle(tri, n, tmp.mPos);
}

bool getHitRayTriangle(const KxRay& ray, const KxTriangle& tri, f32* t, KxContactInfo* rec1,
                       KxContactInfo* rec2) {
  const KxVector3 n = triangleNormal(tri);
  KxContactInfo tmp;
  // The plane test turns the normal towards the ray's start, so the winding of the triangle does
  // not affect the contact normals.
  if (!getHitRayPlane(ray, {n.x, n.y, n.z, -tri.p0.dot(n)}, t, &tmp, nullptr)) return false;
  if (rec1) *rec1 = tmp;
  fillContact(rec2, tmp.mPos, -tmp.mNormal, 0, true, tmp.mTravel);
  return inTriangle(tri, n, tmp.mPos);
}

bool getHitRaySphere(const KxRay& ray, const KxSphere& sphere, f32* t, KxContactInfo* rec1, KxContactInfo* rec2) {
  const KxVector3 c = centreOf(sphere);
  const f32 r = sphere.r;
  const bool inside = isHitSpherePoint(sphere, ray.from);
  f32 s = 0;
  const f32 q = getClosestPointLine({ray.from, ray.dir}, c, &s);
  if (r * r < q) return false;
  // The centre is behind an outside start, so the whole sphere is too. An inside start may have s
  // < 0 and still has an exit ahead.
  if (s < 0 && !inside) return false;
  f32 h = chordHalf(r * r, q);
  // A negated h turns the entry s - h into the exit s + h. For radius 2 at the origin and a start
  // at (1,0,0) heading +x, s = -1 and h = -2, so tt = 1 and the exit is (2,0,0).
  if (inside || s < 0) h = -h;
  const f32 tt = s - h;
  const KxVector3 P = ray.from + ray.dir * tt;
  const KxVector3 out = (P - c).normalized();
  fillContact(rec1, P, -out, 0, true, tt);
  fillContact(rec2, P, out, 0, true, 0);
  put(t, tt);
  return true;
}

bool getHitRayCapSphere(const KxRay& ray, const KxSphere& sphere, bool far, f32* t, KxContactInfo* rec1,
                        KxContactInfo* rec2) {
  const KxVector3 c = centreOf(sphere);
  const f32 r = sphere.r;
  f32 s = 0;
  const f32 q = getClosestPointLine({ray.from, ray.dir}, c, &s);
  if (r * r < q) return false;
  f32 h = chordHalf(r * r, q);
  if (far) h = -h;
  const f32 tt = s - h;
  const KxVector3 P = ray.from + ray.dir * tt;
  const KxVector3 out = (P - c).normalized();
  // Normals are the reverse of getHitRaySphere's, so getHitRayCapsule negates them when it fills
  // its own records.
  fillContact(rec1, P, out, 0, true, tt);
  fillContact(rec2, P, -out, 0, true, 0);
  put(t, tt);
  return true;
}

bool getHitRayCapsule(const KxRay& ray, const KxCapsule& capsule, f32* t, KxContactInfo* rec1,
                      KxContactInfo* rec2) {
  if (isPointCapsule(capsule)) return getHitRaySphere(ray, {capsule.p0.x, capsule.p0.y, capsule.p0.z, capsule.r}, t, rec1, rec2);
  const Axis ax(capsule);
  const f32 r = capsule.r;
  auto capSphere = [r](const KxVector3& p) { return KxSphere{p.x, p.y, p.z, r}; };
  if (ax.parallel(ray.dir)) {
    if (getClosestPointsLineLine({ax.p0, ax.An}, {ray.from, ray.dir}, nullptr, nullptr, 0.001f) > r * r)
      return false;
    // From inside, the far cap; from outside, the first cap ahead.
    const bool inside = isHitCapsulePoint(capsule, ray.from);
    const KxVector3 cap = ((ax.An.dot(ray.dir) >= 0) == inside) ? ax.p1 : ax.p0;
    f32 tt = 0;
    KxContactInfo tmp;
    // The cap test accepts crossings behind the start, so the sign is checked here. For an axis
    // from (0,0,0) to (4,0,0), r = 1 and a start at (2,0,0) heading +x, the far cap gives 2 + 1 =
    // 3.
    if (!getHitRayCapSphere(ray, capSphere(cap), inside, &tt, &tmp, nullptr) || tt < 0) return false;
    put(t, tt);
    fillContact(rec1, tmp.mPos, -tmp.mNormal, 0, true, tt);
    fillContact(rec2, tmp.mPos, tmp.mNormal, 0, true, ax.axial(tmp.mPos));
    return true;
  }
  f32 ts[2];
  if (!getCapsuleCylinderRoots(ray.from, ray.dir, capsule, ts[0], ts[1])) return false;
  f32 ks[2] = {};
  bool isCap[2] = {}, capHit[2] = {};
  KxContactInfo tmp[2];
  for (int i = 0; i < 2; ++i) {
    ks[i] = (ray.from + ray.dir * ts[i] - ax.p0).dot(ax.An);
    if (!(ks[i] <= 0 || ks[i] >= ax.len)) continue;
    isCap[i] = true;
    // Relies on the first pass having already replaced ts[0] with its cap crossing. If that entry
    // is behind the start, the second root has to be the exit, so the far side of the cap is
    // taken.
    const bool far = i == 1 && ts[0] < 0;
    f32 tc = 0;
    capHit[i] = getHitRayCapSphere(ray, capSphere(ks[i] <= 0 ? ax.p0 : ax.p1), far, &tc, &tmp[i], nullptr);
    if (capHit[i]) ts[i] = tc;
  }
  if (ts[0] < 0 && ts[1] < 0) return false;
  // Takes the smaller root that is not negative. Both may name one cap crossing: from (4.5,3,0)
  // heading -y at a unit capsule with its axis from (0,0,0) to (4,0,0), the cylinder roots 2 and 4
  // both become about 2.134, and the tie goes to index 1.
  const int i = ts[0] < 0 ? 1 : (ts[1] < 0 ? 0 : (ts[0] >= ts[1] ? 1 : 0));
  put(t, ts[i]);
  if (isCap[i]) {
    // When the ray passes the cap, the cylinder root stays in ts[i] and capHit[i] turns the result
    // into a miss.
    fillContact(rec1, tmp[i].mPos, -tmp[i].mNormal, 0, capHit[i], ts[i]);
    fillContact(rec2, tmp[i].mPos, tmp[i].mNormal, 0, capHit[i], ax.axial(tmp[i].mPos));
    return capHit[i];
  }
  const KxVector3 P = ray.from + ray.dir * ts[i];
  // From the surface point back to its foot on the axis, so it points into the capsule for entry
  // and exit alike.
  const KxVector3 in = (ax.p0 + ax.An * ks[i] - P).normalized();
  fillContact(rec1, P, in, 0, true, ts[i]);
  fillContact(rec2, P, -in, 0, true, ax.axial(P));
  return true;
}
