#include "engine/core/KxShape.h"

namespace {
// The shortest rotation taking the y axis onto the unit vector n, applied to v.
KxVector3 turnFromY(const KxVector3& n, const KxVector3& v) {
  const KxVector3 y = KxVector3::UNIT_Y;
  const KxVector3 axis = y.cross(n);
  const f32 s = axis.length();
  const f32 c = y.dot(n);
  if (s < KX_FLT_EPSILON) {
    // Along y already, or opposite: half a turn about x.
    return c >= 0 ? v : KxVector3(v.x, -v.y, -v.z);
  }
  const KxVector3 k = axis * (1.0f / s);
  // Rodrigues: v cos + (k x v) sin + k (k . v)(1 - cos).
  return v * c + k.cross(v) * s + k * (k.dot(v) * (1.0f - c));
}
}  // namespace

void KxRect3DCollision::set(const KxVector3& normal, const KxVector3& center, f32 sizeU, f32 sizeV) {
  const KxVector3 n = normal.normalized();
  axisU = turnFromY(n, KxVector3::UNIT_X);
  axisV = turnFromY(n, KxVector3::UNIT_Z);
  lenU = sizeU;
  lenV = sizeV;
  pad[0] = pad[1] = 0;
  edgeU = axisU * sizeU;
  edgeV = axisV * sizeV;
  p0 = center - edgeU * 0.5f - edgeV * 0.5f;
  p1 = p0 + edgeV;
  p2 = p0 + edgeU;
  p3 = p0 + edgeU + edgeV;
  plane = {n.x, n.y, n.z, -n.dot(center)};
}

KxVector3 KxRect3DCollision::getCenter() const { return p0 + edgeU * 0.5f + edgeV * 0.5f; }

KxVector2 getRect3DXZCenter(const KxRect3DXZ& rect) {
  const KxVector2 first(rect.corner[0][0], rect.corner[0][1]);
  return first + getRect3DXZSize(rect) * 0.5f;
}

KxVector2 getRect3DXZSize(const KxRect3DXZ& rect) {
  return {rect.corner[3][0] - rect.corner[0][0], rect.corner[3][1] - rect.corner[0][1]};
}
