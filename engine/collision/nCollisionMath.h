#pragma once
// The small matrix and vector steps the joint-carried geometries share:
// a row of a matrix as a point, the inverse as a value, the division that
// takes a model's scale back off, and the per-axis bounds of two points.
#include <algorithm>

#include "engine/core/KxMath.h"

namespace nCollisionMath {

// The point at a distance along a segment from p0, as the distance
// functions give their parameter (a distance, not a fraction).
inline KxVector3 pointAlong(const KxVector3& p0, const KxVector3& p1, f32 distance) {
  const KxVector3 d = p1 - p0;
  const f32 length = d.length();
  return length > 0 ? p0 + d * (distance / length) : p0;
}

// The first three values of a row (row 3 is the translation).
inline KxVector3 rowOf(const KxMatrix& m, u32 row) { return KxVector3(m.m[row][0], m.m[row][1], m.m[row][2]); }

// The first three values of a row; the fourth stays.
inline void setRow(KxMatrix* m, u32 row, const KxVector3& v) {
  m->m[row][0] = v.x;
  m->m[row][1] = v.y;
  m->m[row][2] = v.z;
}

// The identity for a singular matrix, as KxMatrix::inverse gives.
inline KxMatrix inverseOf(const KxMatrix& m) {
  KxMatrix inv;
  inv.inverse(m);
  return inv;
}

// A radius or extent scaled up; divided back only by a factor that is not 0.
inline f32 unscale(f32 value, f32 factor, f32 current) { return factor != 0.0f ? value / factor : current; }

inline KxVector3 minOf(const KxVector3& a, const KxVector3& b) {
  return KxVector3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}
inline KxVector3 maxOf(const KxVector3& a, const KxVector3& b) {
  return KxVector3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

}  // namespace nCollisionMath
