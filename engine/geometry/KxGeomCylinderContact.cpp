/*
 * Builds the contact records of a flat-capped cylinder against six partner shapes. Each test first
 * derives the cylinder's axis and answers from p0 when there is none. The line, ray and segment
 * tests find the axis point X nearest the partner and look for the partner's crossing of the disc
 * of radius r at X; where that settles nothing, the line and ray tests hand one chosen point to
 * the point test. The sphere and capsule tests measure their core without its radius, and
 * roundAnswer then takes the radius off. No state outlives a call.
 */
#include "engine/geometry/KxGeomCylinderContact.h"

#include <cmath>
#include <initializer_list>

#include "engine/geometry/KxGeomDiscHit.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeomSegmentHit.h"

namespace {

void put(f32* out, f32 v) {
  if (out) *out = v;
}

// The axis, or nothing for a cylinder too short to have a direction.
struct Axis {
  // u is a unit vector and H the axis length only once ok is set; the tests check ok before using
  // either.
  KxVector3 p0, p1, u;
  f32 H = 0;
  bool ok = false;
  explicit Axis(const KxCylinder& c) : p0(c.p0), p1(c.p1) {
    const KxVector3 d = c.p1 - c.p0;
    const f32 h2 = d.dot(d);
    // The negated >= also catches a NaN length, which leaves ok false instead of reaching the
    // divisions.
    if (!(h2 >= KX_FLT_EPSILON)) return;
    H = std::sqrt(h2);
    u = {d.x / H, d.y / H, d.z / H};
    ok = true;
  }
  KxLineSegment segment() const { return {p0, p1}; }
  // The plane through x across the axis.
  KxPlane discPlane(const KxVector3& x) const { return {u.x, u.y, u.z, -u.dot(x)}; }
  // Slides p along the axis into the plane through x: the axial part of p - x is taken out and the
  // radial part stays.
  KxVector3 foot(const KxVector3& p, const KxVector3& x) const { return p - u * u.dot(p - x); }
};

// A cylinder without volume: the record from p0 to the partner's point q.
bool flatAnswer(const KxVector3& p0, const KxVector3& q, KxContactInfo* rec) {
  const KxVector3 w = q - p0;
  fillContact(rec, p0, w.normalized(), w.length(), false);
  return false;
}

// Two records of a rounded partner whose core point c lies at the signed
// distance g from the cylinder's surface point q along m.
bool roundAnswer(const KxVector3& q, const KxVector3& m, f32 g, f32 radius, const KxVector3& partnerPoint,
                 KxContactInfo* recC, KxContactInfo* recP) {
  // A core distance equal to the radius is a hit. With g 0.3 and radius 0.5 both records carry
  // -0.2.
  const bool hit = g <= radius;
  fillContact(recC, q, m, g - radius, hit);
  fillContact(recP, partnerPoint, -m, g - radius, hit);
  return hit;
}

}  // namespace

bool isHitCylinderPointContact(const KxCylinder& cyl, const KxVector3& P, KxContactInfo& rec) {
  const Axis ax(cyl);
  if (!ax.ok) return flatAnswer(cyl.p0, P, &rec);
  const f32 r = cyl.r;
  f32 g = 0;
  getClosestPointSegment(ax.segment(), P, &g);
  // g is clamped to 0..H, so g <= 0 means P lies on or behind p0's cap plane; at p1 the cap region
  // starts 0.001 short of the end.
  if (g <= 0 || g >= ax.H - 0.001f) {
    // The cap region: the foot on the cap plane, pulled to the rim when beyond it.
    const KxVector3 K = g <= 0 ? ax.p0 : ax.p1;
    // Radius 1, p1 at (0, 2, 0), axis along y and P (4, 6, 0): the foot (4, 2, 0) is pulled to (1,
    // 2, 0), w is (3, 4, 0) and the distance 5.
    KxVector3 Q = ax.foot(P, K);
    const KxVector3 radial = Q - K;
    if (radial.dot(radial) > r * r) Q = K + radial.normalized() * r;
    const KxVector3 w = P - Q;
    fillContact(&rec, Q, w.normalized(), w.length(), false);
    return false;
  }
  const KxVector3 X = ax.p0 + ax.u * g, w = P - X;
  const f32 l = w.length();
  const KxVector3 m = w.normalized(), S = X + m * r;
  // A point exactly on the side has l equal to r and gets distance 0 without a hit.
  if (l >= r) {
    fillContact(&rec, S, m, l - r, false);
    return false;
  }
  // Inside: the shallower of the side and the nearer cap.
  const bool nearP0 = g <= ax.H * 0.5f;
  const KxVector3 cn = nearP0 ? -ax.u : ax.u;
  // The height over the nearer cap along its outward normal, negative inside. With r 1 and l 0.75
  // the side depth is -0.25: a c of -0.5 leaves the side record, -0.1 takes the cap, and a tie
  // goes to the cap.
  const f32 c = cn.dot(P - (nearP0 ? ax.p0 : ax.p1));
  if (c < -(r - l)) fillContact(&rec, S, m, -(r - l), true);
  else fillContact(&rec, P - cn * c, cn, c, true);
  return true;
}

bool isHitCylinderLineContact(const KxCylinder& cyl, const KxLine& line, KxContactInfo* rec, f32* lineParam) {
  const Axis ax(cyl);
  if (!ax.ok) {
    f32 s = 0;
    getClosestPointLine(line, cyl.p0, &s);
    put(lineParam, s);
    return flatAnswer(cyl.p0, line.from + line.dir * s, rec);
  }
  const f32 r = cyl.r;
  f32 g = 0, tl = 0;
  getClosestPointsSegmentLine(ax.segment(), line, &g, &tl, 0.001f);
  const KxVector3 X = ax.p0 + ax.u * g;
  f32 tq = 0;
  KxVector3 Q;
  // A crossing within the disc gives a side record, and lineParam is that of the crossing rather
  // than of the closest approach tl. With r 1, a crossing 0.25 off the axis yields distance -0.75.
  if (getHitLineDisc(line, ax.discPlane(X), X, tq, Q, r)) {
    const KxVector3 w = Q - X;
    const f32 D = w.dot(w);
    put(lineParam, tq);
    const KxVector3 m = w.normalized();
    fillContact(rec, X + m * r, m, std::sqrt(D) - r, D <= r * r);
    return D <= r * r;
  }
  // A line square to the axis also comes here: it runs parallel to the disc plane and reports no
  // crossing even when it passes through the cylinder. Its point nearest the axis decides.
  put(lineParam, tl);
  KxContactInfo tmp;
  const bool hit = isHitCylinderPointContact(cyl, line.from + line.dir * tl, tmp);
  if (rec) *rec = tmp;
  return hit;
}

bool isHitCylinderRayContact(const KxCylinder& cyl, const KxRay& ray, KxContactInfo* rec, f32* rayParam) {
  const Axis ax(cyl);
  if (!ax.ok) {
    f32 s = 0;
    getClosestPointRay(ray, cyl.p0, &s);
    put(rayParam, s);
    return flatAnswer(cyl.p0, ray.from + ray.dir * s, rec);
  }
  const f32 r = cyl.r;
  f32 tr = 0, g = 0;
  getClosestPointsRaySegment(ray, ax.segment(), &tr, &g, 0.001f);
  // F is the ray's start moved along the axis into the disc plane at X. The path from F to Q is
  // then the ray seen along the axis, and a sphere round X cuts that plane in the circle of the
  // cylinder's side.
  const KxVector3 X = ax.p0 + ax.u * g, F = ax.foot(ray.from, X);
  const KxSphere round{X.x, X.y, X.z, r};
  f32 tq = 0, e = 0;
  KxVector3 Q;
  if (getHitRayDisc(ray, ax.discPlane(X), X, tq, Q, r)) {
    put(rayParam, tq);
    const KxVector3 w = Q - X;
    const f32 k = w.length();
    const KxVector3 m = w.normalized(), S = X + m * r;
    // Negative here, since getHitRayDisc accepts only crossings strictly inside r.
    const f32 depth = -(r - k);
    const KxLineSegment across{F, Q};
    if (getHitSegmentSphere(across, round, &e, nullptr, nullptr)) {
      const bool capP1 = ax.u.dot(ray.dir) >= 0.999f;
      const KxVector3 cn = capP1 ? ax.u : -ax.u, K = capP1 ? ax.p1 : ax.p0;
      const f32 a = cn.dot(ray.dir);
      const bool originInside = isHitCylinderPoint(cyl, ray.from);
      // e is a distance along F to Q, so e / |FQ| is the fraction of the way from the ray's start
      // to Q: with |FQ| 4 and e 1, E lies a quarter of the way along.
      const KxVector3 FQ = Q - F;
      // A ray starting on the disc plane at Q has nothing to scale by: its
      // origin is the entry.
      const KxVector3 E = originInside || FQ.dot(FQ) < KX_FLT_EPSILON
                              ? ray.from
                              : ray.from + (Q - ray.from) * (e / FQ.length());
      const f32 c = cn.dot(E - K);
      // The cap replaces the side when E lies behind its plane, no deeper than the side depth, and
      // the ray does not run inwards from it: depth -0.75 and c -0.25 give the cap record.
      if (depth <= c && c < 0 && a >= 0) {
        put(rayParam, originInside ? e : (E - ray.from).length());
        fillContact(rec, E - cn * c, cn, c, true);
        return true;
      }
    }
    fillContact(rec, S, m, depth, true);
    return true;
  }
  put(rayParam, tr);
  // Q is set even after a miss: it is the crossing outside the radius or behind the start, or the
  // start itself for a ray parallel to the disc.
  const KxLineSegment across{F, Q};
  const KxVector3 point = getHitSegmentSphere(across, round, &e, nullptr, nullptr)
                              ? F + (Q - F).normalized() * e
                              : ray.from + ray.dir * tr;
  KxContactInfo tmp;
  const bool hit = isHitCylinderPointContact(cyl, point, tmp);
  if (rec) *rec = tmp;
  return hit;
}

bool isHitCylinderSegmentContact(const KxCylinder& cyl, const KxLineSegment& seg, KxContactInfo* rec,
                                 f32* segParam) {
  const Axis ax(cyl);
  if (!ax.ok) {
    f32 s = 0;
    KxVector3 offset, closest;
    getClosestPointOnSegment(seg, cyl.p0, offset, closest, s);
    put(segParam, s);
    return flatAnswer(cyl.p0, closest, rec);
  }
  const f32 r = cyl.r, H = ax.H;
  const KxVector3 dseg = seg.p1 - seg.p0, v = dseg.normalized();
  // w is the cosine between axis and segment; its sign tells which cap the segment runs towards.
  const f32 L = dseg.length(), w = ax.u.dot(v);
  f32 g = 0, ls = 0;
  const f32 q = getClosestPointsSegmentSegment(ax.segment(), seg, &g, &ls, 0.001f);
  const KxVector3 X = ax.p0 + ax.u * g, Y = seg.p0 + v * ls;
  if (std::fabs(w) <= KX_FLT_EPSILON) {
    // Across the axis: the segment's point nearest it decides.
    put(segParam, ls);
    KxContactInfo tmp;
    const bool hit = isHitCylinderPointContact(cyl, Y, tmp);
    if (rec) *rec = tmp;
    return hit;
  }
  const KxPlane disc = ax.discPlane(X);
  f32 lq = 0;
  KxVector3 Q;
  // The tolerance 0.1 is added to the squared length, so a segment of length 1 still crosses up to
  // about 1.049 from p0.
  bool crossed = getHitSegmentDisc(seg, disc, X, lq, Q, r, 0.1f);
  if (!crossed && isHitCylinderPoint(cyl, Y)) {
    // The disc plane runs through the segment's point nearest the axis, so
    // a segment reaching inside crosses it there; rounding can put the
    // crossing just behind p0, or far off for a segment nearly across the
    // axis, where the crossing divides by u . v.
    crossed = true;
    lq = ls;
    Q = ax.foot(Y, X);
  }
  if (crossed) {
    f32 along = lq;
    const KxVector3 wq = Q - X;
    const f32 D = wq.dot(wq);
    f32 k = 0;
    KxVector3 m;
    // On the axis wq has no direction to scale, so m comes from a substitute and k stays 0.
    if (D > KX_FLT_EPSILON) {
      k = std::sqrt(D);
      m = wq * (1.0f / k);
    } else {
      // Crossing on the axis: a direction off a point two units along the
      // segment (or along the unit axis nearest the cylinder's).
      KxVector3 gp = v;
      if (!(w < 0.999f)) {
        gp = KxVector3::UNIT_Z;
        for (const KxVector3& e : {KxVector3::UNIT_X, KxVector3::UNIT_Y, KxVector3::UNIT_Z}) {
          if (e.dot(ax.u) >= 0.999f) {
            gp = e;
            break;
          }
        }
      }
      m = (ax.foot(seg.p0 + gp * 2, X) - X).normalized();
    }
    const KxVector3 S = X + m * r;
    if (D <= r * r) {
      const f32 depth = -(r - k);
      // An end inside may leave through the cap ahead of it more shallowly.
      struct Candidate {
        KxVector3 end, cn;
        f32 c, along;
      };
      auto candidate = [&](const KxVector3& end, bool capP1, f32 at) {
        const KxVector3 cn = capP1 ? ax.u : -ax.u;
        return Candidate{end, cn, cn.dot(end - (capP1 ? ax.p1 : ax.p0)), at};
      };
      const bool in0 = isHitCylinderPoint(cyl, seg.p0), in1 = isHitCylinderPoint(cyl, seg.p1);
      // Each end is paired with the cap ahead on the way to the other end: for w > 0 that is p1's
      // cap for seg.p0 and p0's cap for seg.p1.
      const Candidate c0 = candidate(seg.p0, w > 0, 0), c1 = candidate(seg.p1, w < 0, L);
      const Candidate* best = in0 ? &c0 : nullptr;
      // c is negative inside, so the larger value is the shallower one, and seg.p0 keeps a tie.
      // With depth -0.5, c0.c -0.3 and c1.c -0.8, the cap record of seg.p0 is written with
      // parameter 0.
      if (in1 && (!in0 || c0.c < c1.c)) best = &c1;
      if (best && best->c >= depth) {
        along = best->along;
        fillContact(rec, best->end - best->cn * best->c, best->cn, best->c, true);
      } else {
        fillContact(rec, S, m, depth, true);
      }
      put(segParam, along);
      return true;
    }
    put(segParam, along);
    fillContact(rec, S, m, k - r, false);
    return false;
  }
  if (g <= 0.001f || g >= H - 0.001f) {
    // Beyond a cap: the nearer of the rim and an end's foot on the cap.
    const bool atP0 = g <= 0.001f;
    const KxVector3 K = atP0 ? ax.p0 : ax.p1, cn = atP0 ? -ax.u : ax.u;
    // R is the rim point on the side of Y.
    const KxVector3 R = K + (ax.foot(Y, K) - K).normalized() * r;
    f32 ar = 0;
    getClosestPointSegment(seg, R, &ar);
    const KxVector3 Sp = seg.p0 + v * ar;
    const f32 a = (Sp - R).length();
    const f32 h0 = ax.u.dot(seg.p0 - X), h1 = ax.u.dot(seg.p1 - X);
    const f32 e0 = std::fabs(h0), e1 = std::fabs(h1);
    const KxVector3 F0 = seg.p0 - ax.u * h0, F1 = seg.p1 - ax.u * h1;
    const KxVector3 k0 = F0 - K, k1 = F1 - K;
    // An end's foot counts only strictly inside the rim circle and nearer than the rim distance a;
    // seg.p1 must also beat a valid seg.p0. With a 0.9, e0 0.6, e1 0.4 and both feet inside, F1 is
    // reported with parameter L.
    const bool end0 = k0.dot(k0) < r * r && e0 < a;
    const bool end1 = e1 < (end0 ? e0 : a) && k1.dot(k1) < r * r;
    if (end1) {
      put(segParam, L);
      fillContact(rec, F1, cn, e1, false);
    } else if (end0) {
      put(segParam, 0);
      fillContact(rec, F0, cn, e0, false);
    } else {
      put(segParam, ar);
      fillContact(rec, R, (Sp - R).normalized(), a, false);
    }
    return false;
  }
  // Between the caps without a crossing, the closest pair X and Y sets the normal, and q is its
  // squared distance.
  const KxVector3 m = (Y - X).normalized();
  put(segParam, ls);
  fillContact(rec, X + m * r, m, std::sqrt(q) - r, false);
  return false;
}

bool isHitCylinderSphereContact(const KxCylinder& cyl, const KxSphere& sphere, KxContactInfo* recC,
                                KxContactInfo* recS) {
  const KxVector3 c(sphere.x, sphere.y, sphere.z);
  const Axis ax(cyl);
  if (!ax.ok) {
    const KxVector3 w = c - cyl.p0, m = w.normalized();
    fillContact(recC, cyl.p0, m, w.length() - sphere.r, false);
    fillContact(recS, c - m * sphere.r, -m, w.length() - sphere.r, false);
    return false;
  }
  KxContactInfo tmp;
  // The returned flag is ignored: a sphere can touch while its centre lies outside, and
  // roundAnswer decides that from the distance.
  isHitCylinderPointContact(cyl, c, tmp);
  return roundAnswer(tmp.mPos, tmp.mNormal, tmp.mDistance, sphere.r, c - tmp.mNormal * sphere.r, recC, recS);
}

bool isHitCylinderCapsuleContact(const KxCylinder& cyl, const KxCapsule& capsule, KxContactInfo* recC,
                                 KxContactInfo* recK) {
  const Axis ax(cyl);
  if (!ax.ok) {
    KxVector3 offset, closest;
    f32 s = 0;
    getClosestPointOnSegment({capsule.p0, capsule.p1}, cyl.p0, offset, closest, s);
    const KxVector3 w = closest - cyl.p0, m = w.normalized();
    fillContact(recC, cyl.p0, m, w.length() - capsule.r, false);
    fillContact(recK, closest - m * capsule.r, -m, w.length() - capsule.r, false);
    return false;
  }
  KxContactInfo tmp;
  isHitCylinderSegmentContact(cyl, {capsule.p0, capsule.p1}, &tmp, nullptr);
  // The core's point is mPos + mNormal * g, and going back by the capsule's radius gives its
  // surface point. With g 0.3 and radius 0.5 that point lies 0.2 behind the cylinder's surface.
  const f32 g = tmp.mDistance;
  return roundAnswer(tmp.mPos, tmp.mNormal, g, capsule.r, tmp.mPos + tmp.mNormal * (g - capsule.r), recC, recK);
}
