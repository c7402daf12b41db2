/*
 * Splits a matrix into row lengths and unit rows, and mirrors a rotation by rebuilding it from its
 * Euler angles as three half-angle quaternions.
 */
#include "engine/model/nModelMath.h"

#include <cmath>

#include "engine/framework/uCoord.h"

namespace nModelMath {

KxMatrix normalisedRows(const KxMatrix& p, f32 lengths[3]) {
  KxMatrix n = p;
  for (u32 r = 0; r < 3; ++r) {
    lengths[r] = rowLength(p, r);
    // The short length is still handed back; dividing by it could give infinities or NaN.
    if (lengths[r] < KX_FLT_EPSILON) continue;
    for (u32 c = 0; c < 3; ++c) n.m[r][c] = p.m[r][c] / lengths[r];
  }
  return n;
}

KxQuaternion mirrorQuat(const KxQuaternion& q) {
  const KxVector3 e = uCoord::quatToMatrix(q).getEulerZYX();
  auto axis = [](f32 a, f32 x, f32 y, f32 z) {
    const f32 h = a * 0.5f, s = std::sin(h);
    return KxQuaternion{x * s, y * s, z * s, std::cos(h)};
  };
  // Z applied first: the rotation Rz Ry Rx of row vectors.
  return qmul(axis(e.x, 1, 0, 0), qmul(axis(-e.y, 0, 1, 0), axis(-e.z, 0, 0, 1)));
}

}  // namespace nModelMath
