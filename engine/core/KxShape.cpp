#include "engine/core/KxShape.h"

namespace {
// v turned by the quaternion (x, y, z, w) as q v q*: for a normal that is not
// of unit length the quaternion is not either, and the caller normalises.
KxVector3 turn(const KxQuaternion& q, const KxVector3& v) {
  const KxVector3 u(q.x, q.y, q.z);
  return v * (q.w * q.w - u.dot(u)) + u * (2.0f * u.dot(v)) + u.cross(v) * (2.0f * q.w);
}
}  // namespace

void KxRect3DCollision::set(const KxVector3& n, const KxVector3& center, f32 sizeU, f32 sizeV) {
  // The rotation taking the y axis onto n; near -y the half-angle form loses
  // its axis, so a half turn about y x x stands in.
  const KxVector3 y = KxVector3::UNIT_Y;
  const f32 k = n.dot(y);
  KxQuaternion q;
  if (k < -0.999f) {
    const KxVector3 axis = y.cross(KxVector3::UNIT_X).normalized();
    q = {axis.x, axis.y, axis.z, -4.371139e-8f};
  } else {
    const f32 s = std::sqrt((k + 1.0f) * 2.0f);
    const KxVector3 a = y.cross(n);
    q = {a.x / s, a.y / s, a.z / s, s * 0.5f};
  }
  const KxVector3 g = turn(q, KxVector3::UNIT_X).normalized() * (sizeU * 0.5f);
  const KxVector3 o = turn(q, KxVector3::UNIT_Z).normalized() * (sizeV * 0.5f);
  p0 = center - g - o;
  p1 = center - g + o;
  p2 = center + g - o;
  p3 = center + g + o;
  plane = {n.x, n.y, n.z, -center.dot(n)};
  edgeU = p2 - p0;
  edgeV = p1 - p0;
  lenU = edgeU.length();
  lenV = edgeV.length();
  pad[0] = pad[1] = 0;
  axisU = lenU < KX_FLT_EPSILON ? edgeU : KxVector3(edgeU.x / lenU, edgeU.y / lenU, edgeU.z / lenU);
  axisV = lenV < KX_FLT_EPSILON ? edgeV : KxVector3(edgeV.x / lenV, edgeV.y / lenV, edgeV.z / lenV);
}

KxVector3 KxRect3DCollision::getCenter() const { return p0 + edgeU * 0.5f + edgeV * 0.5f; }

KxVector2 getRect3DXZCenter(const KxRect3DXZ& rect) {
  const KxVector2 first(rect.corner[0][0], rect.corner[0][1]);
  return first + getRect3DXZSize(rect) * 0.5f;
}

KxVector2 getRect3DXZSize(const KxRect3DXZ& rect) {
  return {rect.corner[3][0] - rect.corner[0][0], rect.corner[3][1] - rect.corner[0][1]};
}
