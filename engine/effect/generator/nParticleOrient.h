#pragma once
// The rotations the particle matrices are made of: the shortest turn of one
// axis onto a direction, quaternions as row-vector matrices and back, and
// quaternions as Euler angles of the six rotation orders.
#include "engine/core/KxMath.h"

namespace nParticleOrient {

// The shortest turn of the unit axis `from` onto the unit direction `to`;
// a half turn about an axis across `from` when they are (nearly) opposite.
KxQuaternion shortestArc(const KxVector3& from, const KxVector3& to);
// The rotation rows of q (row 3 the identity's).
KxMatrix quatToMatrix(const KxQuaternion& q);
// The quaternion of a rotation's three rows (the trace method).
KxQuaternion matrixToQuat(const KxMatrix& m);
// Euler angles of order 0-5 (XYZ, XZY, YXZ, YZX, ZXY, ZYX); zero for other orders.
KxVector3 quatToEuler(const KxQuaternion& q, u32 order);

}  // namespace nParticleOrient
