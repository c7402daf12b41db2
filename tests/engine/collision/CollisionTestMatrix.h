#pragma once
// The mesh and part matrices the collision tests move things with.
#include <cmath>

#include "engine/core/KxMath.h"

namespace kxtest {

inline KxMatrix translation(f32 x, f32 y, f32 z) {
  KxMatrix m = KxMatrix::IDENTITY;
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

// A turn about the y axis, placed at `at`.
inline KxMatrix turn(f32 angle, const KxVector3& at) {
  KxMatrix m = translation(at.x, at.y, at.z);
  const f32 c = std::cos(angle), s = std::sin(angle);
  m.m[0][0] = c;
  m.m[0][2] = -s;
  m.m[2][0] = s;
  m.m[2][2] = c;
  return m;
}

}  // namespace kxtest
