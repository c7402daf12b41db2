/*
 * Turns an overlap of two shapes into a horizontal push and writes it as a contact record for
 * both. The sphere and capsule tests run the plain contact test first and take a horizontal
 * direction from its normal; pushBack then displaces one shape along it, sweeps it back and
 * measures where it touches. The capsule-box tests share capsuleBoxXZ, while the sphere-box tests
 * take their direction from the box, by its nearest side face or its section at the centre's
 * height. Capsules without an axis go to the sphere tests. Where no push is found, the plain test
 * answers.
 */
#include "engine/geometry/KxGeomContactXZ.h"

#include "engine/geometry/KxGeomAABBContact.h"
#include "engine/geometry/KxGeomCapsuleContact.h"
#include "engine/geometry/KxGeomCapsuleSweep.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomOBBContact.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeomRegion.h"
#include "engine/geometry/KxGeomSphereContact.h"
#include "engine/geometry/KxGeomSphereSweep.h"

namespace {

bool isPointLike(const KxCapsule& k) {
  const KxVector3 a = k.p1 - k.p0;
  return a.dot(a) < KX_FLT_EPSILON;
}
KxVector3 centre(const KxSphere& s) { return {s.x, s.y, s.z}; }
KxSphere moved(const KxSphere& s, const KxVector3& d) { return {s.x + d.x, s.y + d.y, s.z + d.z, s.r}; }
KxCapsule moved(const KxCapsule& k, const KxVector3& d) { return {k.p0 + d, k.p1 + d, k.r}; }
// Any point fixed to the shape would do, since a translation moves them all alike; pushBack reads
// the displacement from it.
KxVector3 reference(const KxSphere& s) { return centre(s); }
KxVector3 reference(const KxCapsule& k) { return k.p0; }

void copyOut(KxContactInfo* out, const KxContactInfo& rec) {
  if (out) *out = rec;
}

// The horizontal part of a normal made unit; the fallback when it has no
// length, and zero when the fallback has none either.
template <class Fallback>
KxVector3 horizontalDir(const KxVector3& normal, Fallback&& fallback) {
  KxVector3 d(normal.x, 0, normal.z);
  // The fallback runs only for a vertical or nearly vertical normal; (0.6, 0.8, 0) gives (1, 0, 0)
  // without it.
  if (d.x * d.x + d.z * d.z < KX_FLT_EPSILON) d = fallback();
  d = KxVector3(d.x, 0, d.z);
  // The zero vector tells the callers that there is no direction, which they test with
  // dir.dot(dir) == 0. The negated >= sends a NaN there too.
  if (!(d.x * d.x + d.z * d.z >= KX_FLT_EPSILON)) return KxVector3();
  return d.normalized();
}

// The push: the shape displaced by dir * f and swept back by -2 f dir
// against the other; P the move of its reference point to the touch.
struct Push {
  KxVector3 p, n;
  f32 length = 0;
  KxContactInfo touch;  // the moving shape's record of the sweep
};
// The push works out as dir * (f - e): with f = 10 and a touch after e = 7 it is 3 along dir. f
// has to carry the shape clear of the other one, because a capsule sweep that starts in contact
// answers with travel 0 and the push would come out as long as f.
template <class Shape, class Sweep>
bool pushBack(const Shape& shape, const KxVector3& dir, f32 f, Sweep&& sweep, Push& out) {
  const Shape start = moved(shape, dir * f);
  // Twice f, so the path runs back through the shape's own place and as far again beyond it.
  const KxVector3 motion = dir * (-2 * f);
  f32 e = 0;
  if (!sweep(start, motion, &e, &out.touch)) return false;
  out.p = (reference(start) + motion.normalized() * e) - reference(shape);
  out.length = out.p.length();
  out.n = out.p.normalized();
  // Large finite input can still overflow on the way; the callers then keep the plain test's
  // records.
  return areFinite(out.p, out.touch.mPos);
}

void pushRecord(KxContactInfo* rec, const KxVector3& pos, const KxVector3& normal, f32 length) {
  fillContact(rec, pos, normal, -length, true, 0);
}

}  // namespace

KxVector3 getCapsuleSideDirXZ(const KxCapsule& k, const KxVector3& a, const KxVector3& q) {
  const KxVector3 axis = k.p1 - k.p0;
  const f32 len2 = axis.dot(axis);
  // s is a fraction of the axis and is not clamped, so c runs from Q to its foot on the endless
  // axis line, past the ends as well.
  const f32 s = len2 > 0 ? (q - k.p0).dot(axis) / len2 : 0;
  const KxVector3 c = (k.p0 + a * s) - q;
  KxVector3 v;
  if (c.dot(c) >= KX_FLT_EPSILON) {
    // Perpendicular to both the axis and c. For an axis a = (2, 0, 0) and Q one above it, c is (0,
    // -1, 0) and the product (0, 0, -2), so the answer is (0, 0, -1), sideways off a lying
    // capsule.
    v = a.cross(c);
  } else {
    const KxVector3 ref = std::fabs(a.dot(KxVector3::UNIT_X)) > 0.999f ? KxVector3::UNIT_Y : KxVector3::UNIT_X;
    // Equals ref * (a.a) - a * (a.ref), the part of ref across the axis. An upright a = (0, 2, 0)
    // with ref x gives (4, 0, 0), which becomes (1, 0, 0).
    v = -(a.cross(a.cross(ref)));
  }
  return KxVector3(v.x, 0, v.z).normalized();
}

bool getPushOutAABBPointXZ(const KxAABB& box, const KxVector3& p, KxContactInfo* out) {
  if (!areFinite(box, p)) return false;
  KxContactInfo local;
  KxContactInfo& rec = out ? *out : local;
  if (!isHitAABBPointOutsideContact(box, p, &rec)) return false;
  const KxVector3 c = (box.minpos + box.maxpos) * 0.5f;
  const bool lowX = p.x < c.x, lowZ = p.z < c.z;
  // dx and dz are signed distances to the nearer side face of their axis, negative inside, so the
  // larger one marks the nearest face. With x from 0 to 10, z from 0 to 4 and p at x = 9, z = 2
  // they are -1 and -2: the x face wins and the foot lies at x = 10.
  const f32 dx = lowX ? box.minpos.x - p.x : p.x - box.maxpos.x;
  const f32 dz = lowZ ? box.minpos.z - p.z : p.z - box.maxpos.z;
  KxVector3 normal;
  f32 dist;
  if (dx > dz) normal = KxVector3(lowX ? -1.0f : 1.0f, 0, 0), dist = dx;
  else normal = KxVector3(0, 0, lowZ ? -1.0f : 1.0f), dist = dz;
  fillContact(&rec, p - normal * dist, normal, dist, true, 0);
  return true;
}

bool isHitSphereSphereContactXZ(const KxSphere& a, const KxSphere& b, KxContactInfo* recA, KxContactInfo* recB) {
  if (!areFinite(a, b)) return false;
  KxContactInfo tA, tB;
  const bool hit = isHitSphereSphereContact(a, b, &tA, &tB);
  const KxVector3 dir = hit ? horizontalDir(tA.mNormal, [] { return KxVector3::UNIT_X; }) : KxVector3();
  Push push;
  // Two unit spheres with b 1.2 straight above a have a plain depth of 0.8 and take the fallback
  // x. f is -0.8 + 4 = 3.2, the sweep back touches after 1.6, and the push is 1.6, longer than the
  // depth because the height difference stays.
  if (!hit || dir.dot(dir) == 0 ||
      !pushBack(b, dir, tA.mDistance + 2 * (a.r + b.r),
                [&](const KxSphere& s, const KxVector3& m, f32* e, KxContactInfo* c) {
                  return sweepSphereSphere(s, a, m, e, c, nullptr);
                },
                push)) {
    copyOut(recA, tA);
    copyOut(recB, tB);
    return hit;
  }
  // At the touch the contact point lies on both surfaces, so a takes it as it stands; for b it is
  // shifted back by the push to where b really is.
  pushRecord(recA, push.touch.mPos, push.n, push.length);
  pushRecord(recB, push.touch.mPos - push.n * push.length, -push.n, push.length);
  return true;
}

bool isHitCapsuleSphereContactXZ(const KxCapsule& k, const KxSphere& s, KxContactInfo* recK, KxContactInfo* recS) {
  if (!areFinite(k, s)) return false;
  if (isPointLike(k)) return isHitSphereSphereContactXZ({k.p0.x, k.p0.y, k.p0.z, k.r}, s, recK, recS);
  KxContactInfo tK, tS;
  const bool hit = isHitCapsuleSphereContact(k, s, &tK, &tS);
  const KxVector3 axis = k.p1 - k.p0;
  // A normal that is already horizontal leaves dir zero on purpose, since the plain contact is
  // then a sideways push itself.
  const KxVector3 dir = hit && tK.mNormal.y != 0
                            ? horizontalDir(tK.mNormal, [&] { return getCapsuleSideDirXZ(k, axis, centre(s)); })
                            : KxVector3();
  Push push;
  // The axis length is part of the reach because the sphere may have to leave along the axis, past
  // an end.
  if (dir.dot(dir) == 0 ||
      !pushBack(s, dir, tK.mDistance + axis.length() + 2 * (k.r + s.r),
                [&](const KxSphere& moving, const KxVector3& m, f32* e, KxContactInfo* c) {
                  return sweepSphereCapsule(moving, k, m, e, c, nullptr);
                },
                push)) {
    copyOut(recK, tK);
    copyOut(recS, tS);
    return hit;
  }
  pushRecord(recK, push.touch.mPos, push.n, push.length);
  pushRecord(recS, push.touch.mPos - push.n * push.length, -push.n, push.length);
  return true;
}

bool isHitCapsuleCapsuleContactXZ(const KxCapsule& a, const KxCapsule& b, KxContactInfo* recA, KxContactInfo* recB) {
  if (!areFinite(a, b)) return false;
  if (isPointLike(a)) {
    const KxSphere sa{a.p0.x, a.p0.y, a.p0.z, a.r};
    if (isPointLike(b)) return isHitSphereSphereContactXZ(sa, {b.p0.x, b.p0.y, b.p0.z, b.r}, recA, recB);
    // The capsule comes first in the sphere form, so shapes and records swap together and recA
    // still describes a.
    return isHitCapsuleSphereContactXZ(b, sa, recB, recA);
  }
  if (isPointLike(b)) return isHitCapsuleSphereContactXZ(a, {b.p0.x, b.p0.y, b.p0.z, b.r}, recA, recB);
  KxContactInfo tA, tB;
  const bool hit = isHitCapsuleCapsuleContact(a, b, &tA, &tB);
  const KxVector3 axisA = a.p1 - a.p0, axisB = b.p1 - b.p0;
  // The contact point on b serves as Q for the side direction, where the sphere test uses the
  // sphere's centre.
  const KxVector3 dir = hit && tA.mNormal.y != 0
                            ? horizontalDir(tA.mNormal, [&] { return getCapsuleSideDirXZ(a, axisA, tB.mPos); })
                            : KxVector3();
  Push push;
  if (dir.dot(dir) == 0 ||
      !pushBack(b, dir, axisB.length() + 2 * (a.r + b.r),
                [&](const KxCapsule& moving, const KxVector3& m, f32* e, KxContactInfo* c) {
                  return sweepCapsuleCapsule(moving, a, m, e, c, nullptr);
                },
                push)) {
    copyOut(recA, tA);
    copyOut(recB, tB);
    return hit;
  }
  pushRecord(recA, push.touch.mPos, push.n, push.length);
  pushRecord(recB, push.touch.mPos - push.n * push.length, -push.n, push.length);
  return true;
}

namespace {

// The capsule against either box: the box's record gives the direction, the
// capsule moves. halfSize is the box's reach from its centre.
template <class Box, class Plain, class Sweep>
bool capsuleBoxXZ(const KxCapsule& k, const Box& box, f32 halfSize, KxContactInfo* recK, KxContactInfo* recBox,
                  Plain&& plain, Sweep&& sweep) {
  KxContactInfo tBox, tK;
  const bool hit = plain(&tBox, &tK);
  const KxVector3 axis = k.p1 - k.p0;
  // The box's normal points towards the capsule, which is the shape that moves here, so it gives
  // the direction without a change of sign.
  const KxVector3 dir = hit && tK.mNormal.y != 0
                            ? horizontalDir(tBox.mNormal, [&] { return getCapsuleSideDirXZ(k, axis, tBox.mPos); })
                            : KxVector3();
  Push push;
  if (dir.dot(dir) == 0 ||
      !pushBack(k, dir, axis.length() + 2 * (k.r + halfSize),
                [&](const KxCapsule& moving, const KxVector3& m, f32* e, KxContactInfo* c) {
                  return sweep(moving, box, m, e, c, nullptr);
                },
                push)) {
    copyOut(recK, tK);
    copyOut(recBox, tBox);
    return hit;
  }
  // The resting shape is now the box, so the touch point goes to its record unchanged and the
  // capsule's is the one shifted back.
  pushRecord(recK, push.touch.mPos - push.n * push.length, -push.n, push.length);
  pushRecord(recBox, push.touch.mPos, push.n, push.length);
  return true;
}

}  // namespace

bool isHitCapsuleAABBContactXZ(const KxCapsule& k, const KxAABB& box, KxContactInfo* recK, KxContactInfo* recBox) {
  if (!areFinite(k, box)) return false;
  if (isPointLike(k)) return isHitAABBSphereContactXZ(box, {k.p0.x, k.p0.y, k.p0.z, k.r}, recBox, recK);
  const KxVector3 c = (box.minpos + box.maxpos) * 0.5f;
  // The reach is half the diagonal: a box of 2 by 4 by 4 gives (1, 2, 2) and so 3.
  return capsuleBoxXZ(
      k, box, (box.maxpos - c).length(), recK, recBox,
      [&](KxContactInfo* rb, KxContactInfo* rk) { return isHitAABBCapsuleContact(box, k, rb, rk); },
      sweepCapsuleAABB);
}

bool isHitCapsuleOBBContactXZ(const KxCapsule& k, const KxOBB& box, KxContactInfo* recK, KxContactInfo* recBox) {
  if (!areFinite(k, box)) return false;
  if (isPointLike(k)) return isHitOBBSphereContactXZ(box, {k.p0.x, k.p0.y, k.p0.z, k.r}, recBox, recK);
  return capsuleBoxXZ(
      k, box, box.extent.length(), recK, recBox,
      [&](KxContactInfo* rb, KxContactInfo* rk) { return isHitOBBCapsuleContact(box, k, rb, rk); },
      sweepCapsuleOBB);
}

bool isHitAABBSphereContactXZ(const KxAABB& box, const KxSphere& s, KxContactInfo* recBox, KxContactInfo* recS) {
  if (!areFinite(box, s)) return false;
  auto plain = [&] { return isHitSphereAABBContact(s, box, recS, recBox); };
  if (!isHitSphereAABB(box, s)) return plain();
  const KxVector3 p = centre(s), r(s.r, s.r, s.r);
  KxContactInfo face;
  // The grown box serves to pick the side. Its corners are square where the sphere would round
  // them, so the length is left to the sweep against the real box.
  getPushOutAABBPointXZ({box.minpos - r, box.maxpos + r}, p, &face);
  const KxVector3 m(face.mNormal.x, 0, face.mNormal.z);
  const KxVector3 c = (box.minpos + box.maxpos) * 0.5f;
  Push push;
  // A normal without a horizontal part offers no side to leave by and ends in the plain test.
  if (!(m.dot(m) >= KX_FLT_EPSILON) ||
      !pushBack(s, m, 2 * (s.r + (box.maxpos - c).length()),
                [&](const KxSphere& moving, const KxVector3& mo, f32* e, KxContactInfo* t) {
                  return sweepSphereAABB(moving, box, mo, e, t, nullptr);
                },
                push))
    return plain();
  const bool outside = p.x < box.minpos.x || p.x > box.maxpos.x || p.y < box.minpos.y || p.y > box.maxpos.y ||
                       p.z < box.minpos.z || p.z > box.maxpos.z;
  if (outside) {
    KxVector3 k;
    getClosestPointAABB(box, p, k);
    // With the box face at x = 10, a centre at 10.5 and r = 1, the push is 0.5: the box's point is
    // at 10 and the sphere's at 9.5, its deepest point.
    pushRecord(recBox, k, push.n, push.length);
    pushRecord(recS, k - push.p, -push.n, push.length);
  } else {
    // A centre inside has no closest surface point to use, so the sphere's point opposite the push
    // is taken. For a face at x = 10, a centre at 9.5 and r = 1, h is at 8.5 and the push of 1.5
    // brings it to 10.
    const KxVector3 h = p - m * s.r;
    pushRecord(recBox, h + push.p, push.n, push.length);
    pushRecord(recS, h, -push.n, push.length);
  }
  return true;
}

bool isHitOBBSphereContactXZ(const KxOBB& box, const KxSphere& s, KxContactInfo* recBox, KxContactInfo* recS) {
  if (!areFinite(box, s)) return false;
  auto plain = [&] { return isHitOBBSphereContact(box, s, recBox, recS); };
  if (!isHitSphereOBB(box, s)) return plain();
  const KxVector3 p = centre(s);
  // A plane cuts a box in at most six sides, hence the size. The plane passed below is y = s.y,
  // given as normal and offset.
  KxLineSegment section[6];
  const u32 count = getOBBPlaneSection(box, {0, 1, 0, -s.y}, section);
  if (count == 0) return plain();
  f32 best = KX_FLT_MAX;
  KxVector3 q;
  for (u32 i = 0; i < count; ++i) {
    f32 along = 0;
    const f32 d = getClosestPointSegment(section[i], p, &along);
    // Negated so that a NaN distance is skipped; a tie keeps the earlier segment.
    if (!(d < best)) continue;
    best = d;
    const KxVector3 u = section[i].p1 - section[i].p0;
    // along is a distance from p0, so it needs a unit direction; a side shrunk to a point has none
    // and gives p0.
    q = u.dot(u) < KX_FLT_EPSILON ? section[i].p0 : section[i].p0 + u.normalized() * along;
  }
  // A centre outside the box has its nearest way out away from the section,
  // not through the box towards it.
  const KxVector3 b = isHitOBBPoint(box, p) ? (q - p).normalized() : (p - q).normalized();
  const f32 f = (q - p).length() + 2 * s.r + box.extent.length();
  // A centre on the section leaves no way out to take.
  if (!(b.dot(b) >= KX_FLT_EPSILON)) return plain();
  const KxSphere start = moved(s, b * f);
  f32 e = 0;
  // A path of f is enough here, since it ends at the sphere's own place, where it overlaps the
  // box.
  if (!sweepSphereOBB(start, box, b * -f, &e, nullptr, nullptr)) return plain();
  const KxVector3 touch = centre(start) - b * e;
  const KxVector3 push = touch - p;
  const f32 length = push.length();
  const KxVector3 n = push.normalized();
  if (!areFinite(push)) return plain();
  // Both records use the sphere's point opposite the push, for the box after the move and for the
  // sphere before it.
  pushRecord(recBox, touch - n * s.r, n, length);
  pushRecord(recS, p - n * s.r, -n, length);
  return true;
}
