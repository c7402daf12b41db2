#pragma once
// The arithmetic the IK unit's solve, limits and write-back share: rows of
// frames, axis codes, rigid inverses and the quaternion blends.
#include <cmath>

#include "engine/constraint/uConstraint.h"
#include "engine/core/KxMath.h"

namespace nCnsIKMath {

constexpr f32 kEps = 1.1920929e-7f;  // 2^-23
// Not the nearest float to pi/180: the data's angles were tuned with this one.
constexpr f32 kDegToRad = 0.017453294f;

inline KxVector3 row(const KxMatrix& m, u32 r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }
inline KxVector3 pos(const KxMatrix& m) { return row(m, 3); }
inline void setRow(KxMatrix* m, u32 r, const KxVector3& v) {
  m->m[r][0] = v.x, m->m[r][1] = v.y, m->m[r][2] = v.z;
}
inline void setPos(KxMatrix* m, const KxVector3& v) { setRow(m, 3, v), m->m[3][3] = 1.0f; }

// Codes 0-5: the X, Y or Z row, or that row negated.
inline bool validAxis(s32 code) { return code >= 0 && code <= 5; }
inline KxVector3 axisRow(const KxMatrix& m, s32 code) {
  const KxVector3 r = row(m, u32(code % 3));
  return code >= 3 ? -r : r;
}

// An axis frame: axis a (1 X, 2 Y, 3 Z) along p, axis b toward s, at q.
// A degenerate pair keeps the frame's rotation rows.
inline void axisFrame(KxMatrix* out, u32 a, u32 b, const KxVector3& p, const KxVector3& s, const KxVector3& q) {
  uConstraint::makeAxisMatrix(out, a, b, p, s, KxVector4{q.x, q.y, q.z, 1.0f});
}

// Transposed rotation, negated and turned position.
inline KxMatrix rigidInverse(const KxMatrix& m) {
  KxMatrix r = KxMatrix::IDENTITY;
  for (u32 i = 0; i < 3; ++i)
    for (u32 j = 0; j < 3; ++j) r.m[i][j] = m.m[j][i];
  const KxVector3 p = pos(m);
  for (u32 j = 0; j < 3; ++j) r.m[3][j] = -(p.x * r.m[0][j] + p.y * r.m[1][j] + p.z * r.m[2][j]);
  return r;
}

inline f32 clampUnit(f32 v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }
// sqrt(1 - c^2) of a clamped cosine; never the root of a negative.
inline f32 sinOf(f32 c) {
  const f32 v = 1.0f - c * c;
  return v > 0.0f ? std::sqrt(v) : 0.0f;
}
// A law-of-cosines ratio, clamped; a vanishing denominator counts as straight.
inline f32 cosRatio(f32 num, f32 den) {
  if (!(den > kEps)) return 1.0f;
  const f32 c = num / den;
  return c == c ? clampUnit(c) : 1.0f;
}

inline f32 qdot(const KxQuaternion& a, const KxQuaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline KxQuaternion qscale(const KxQuaternion& q, f32 s) { return {q.x * s, q.y * s, q.z * s, q.w * s}; }
inline KxQuaternion qadd(const KxQuaternion& a, const KxQuaternion& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

// The polynomial slerp of the effector turn. The sixteen coefficients are
// part of the look of the motion and stay as they are.
inline KxQuaternion fastBlend(const KxQuaternion& q0, const KxQuaternion& q1, f32 w) {
  const f32 d = qdot(q0, q1);
  const f32 x = std::fabs(d), k = 1.0f / (1.0f + x);
  const f32 p1 = x * (x * (0.043199494f * x - 0.17836577f) + 0.56429297f) + 1.5709944f;
  const f32 p2 = x * (x * (-0.03465123f * x + 0.08610324f) + 0.5945658f) - 0.6461396f;
  const f32 p3 = x * (x * (-0.014393978f * x + 0.10792796f) - 0.1730437f) + 0.07949824f;
  const f32 p4 = x * (x * (0.0058487062f * x - 0.015671898f) + 0.014189627f) - 0.004354103f;
  auto f = [&](f32 u) {
    const f32 u2 = u * u;
    return u * (p1 + u2 * (p2 + u2 * (p3 + u2 * p4)));
  };
  const f32 a = k * f(1.0f - w), b = k * f(w);
  return qadd(qscale(q0, a), qscale(q1, d < 0.0f ? -b : b));
}

}  // namespace nCnsIKMath
