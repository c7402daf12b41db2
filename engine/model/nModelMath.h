#pragma once
// The arithmetic the model unit's jobs share: the quaternions of the poses,
// the mirror image of a pose, the rows of a matrix and the truncation of
// frames. Normalising goes through the portable reciprocal-square-root
// estimate, so poses come out the same on every machine.
#include <cmath>

#include "engine/core/KxMath.h"
#include "engine/model/nMotion.h"

namespace nModelMath {

inline f32 rowLength(const KxMatrix& m, u32 r) {
  return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
}

// The first three rows of a matrix divided by their lengths; a row shorter
// than 2^-23 is left as it is.
KxMatrix normalisedRows(const KxMatrix& p, f32 lengths[3]);

inline KxQuaternion qmul(const KxQuaternion& a, const KxQuaternion& b) {
  return {a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
          a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z)};
}

inline KxQuaternion qinverse(const KxQuaternion& q) {
  const f32 n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (n == 0.0f) return KxQuaternion::IDENTITY;
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

inline KxQuaternion qnormalise(const KxQuaternion& q) {
  const f32 r = nMotion::rsqrtEstimate(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x * r, q.y * r, q.z * r, q.w * r};
}

// Along the short way, normalised.
inline KxQuaternion qlerp(const KxQuaternion& a, KxQuaternion b, f32 t) {
  if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  const f32 s = 1.0f - t;
  return qnormalise({a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t, a.w * s + b.w * t});
}

// The vector turned by the rotation: q v q^-1, so a quaternion that the
// normalising estimate left a little short still turns without scaling.
inline KxVector3 qturn(const KxQuaternion& q, const KxVector3& v) {
  const f32 n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (n == 0.0f) return v;
  const KxVector3 u{q.x, q.y, q.z};
  const KxVector3 t = u.cross(v) * 2.0f;
  return v + (t * q.w + u.cross(t)) * (1.0f / n);
}

inline KxVector3 lerp3(const KxVector3& a, const KxVector3& b, f32 t) { return a * (1.0f - t) + b * t; }

inline KxVector3 mul3(const KxVector3& a, const KxVector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

inline KxVector3 xyz(const KxVector4& v) { return {v.x, v.y, v.z}; }
inline KxQuaternion quat(const KxVector4& v) { return {v.x, v.y, v.z, v.w}; }

// The mirror image across the x = 0 plane: x of a translation negated; a
// rotation through its Euler angles of order ZYX with y and z negated.
inline KxVector3 mirrorTrans(const KxVector3& t) { return {-t.x, t.y, t.z}; }
KxQuaternion mirrorQuat(const KxQuaternion& q);

// Truncation toward zero that stays defined for any float.
inline s32 whole(f32 f) {
  if (!(f == f)) return 0;
  if (f >= 2147483520.0f) return 0x7fffff80;
  if (f <= -2147483520.0f) return -0x7fffff80;
  return s32(f);
}

}  // namespace nModelMath
