// Orientation of drawn particles: the angles that face a particle's axis
// onto its direction, and the rotation-and-scale matrices of the particle
// shapes and model particles. Row 3 of every matrix stays zero: the caller
// adds the particle's position.
#include <cmath>

#include "engine/effect/generator/cParticleGenerator.h"
#include "engine/effect/generator/nParticleOrient.h"
#include "engine/effect/nEffectHelper.h"

namespace nParticleOrient {

// Both vectors must have unit length, since their dot product is used as the cosine of the angle
// between them.
KxQuaternion shortestArc(const KxVector3& from, const KxVector3& to) {
  const f32 v = from.dot(to);
  // Near opposite directions s goes to 0 and the division below breaks down, so a half turn about
  // a perpendicular axis is returned instead.
  if (v < -0.999f) {
    // Picks a helper axis that is not parallel to from, so the cross product does not vanish. For
    // (1, 0, 0) it is Y, and the turn is about Z.
    const KxVector3 h = std::fabs(from.x) < 0.01f ? KxVector3::UNIT_X
                        : std::fabs(from.y) < 0.01f ? KxVector3::UNIT_Y
                                                    : KxVector3::UNIT_Z;
    const KxVector3 a = from.cross(h).normalized();
    return KxQuaternion(a.x, a.y, a.z, -4.371139e-8f);
  }
  // s is twice the cosine of half the angle. At 90 degrees v is 0 and s is 1.414, which gives an
  // axis part of length 0.707 and w = 0.707.
  const f32 s = std::sqrt(2.0f * (v + 1.0f));
  const KxVector3 c = from.cross(to) * (1.0f / s);
  return KxQuaternion(c.x, c.y, c.z, s * 0.5f);
}

// Expects a unit quaternion and builds a matrix for row vectors: row 0 is where X ends up. A
// quarter turn about Z gives row 0 = (0, 1, 0).
KxMatrix quatToMatrix(const KxQuaternion& q) {
  const f32 x = q.x, y = q.y, z = q.z, w = q.w;
  KxMatrix r = KxMatrix::IDENTITY;
  r.m[0][0] = 1 - 2 * y * y - 2 * z * z, r.m[0][1] = 2 * x * y + 2 * z * w, r.m[0][2] = 2 * x * z - 2 * y * w;
  r.m[1][0] = 2 * x * y - 2 * z * w, r.m[1][1] = 1 - 2 * x * x - 2 * z * z, r.m[1][2] = 2 * y * z + 2 * x * w;
  r.m[2][0] = 2 * x * z + 2 * y * w, r.m[2][1] = 2 * y * z - 2 * x * w, r.m[2][2] = 1 - 2 * x * x - 2 * y * y;
  return r;
}

KxQuaternion matrixToQuat(const KxMatrix& m) {
  const f32 trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
  // A positive trace keeps the divisor s above 1. For the identity the trace is 3, so s = 2 and w
  // = 1.
  if (trace > 0.0f) {
    const f32 s = std::sqrt(trace + 1.0f), k = 0.5f / s;
    return KxQuaternion((m.m[1][2] - m.m[2][1]) * k, (m.m[2][0] - m.m[0][2]) * k, (m.m[0][1] - m.m[1][0]) * k, s * 0.5f);
  }
  // From the largest diagonal element, with its cyclic successors.
  u32 i = 0;
  if (m.m[1][1] > m.m[0][0]) i = 1;
  if (m.m[2][2] > m.m[i][i]) i = 2;
  const u32 j = (i + 1) % 3, k = (j + 1) % 3;
  // Starting from the largest diagonal element keeps s well away from 0. A half turn about X has
  // the diagonal (1, -1, -1), so i = 0, s = 2, x = 1 and w = 0.
  const f32 s = std::sqrt(m.m[i][i] - m.m[j][j] - m.m[k][k] + 1.0f), t = 0.5f / s;
  f32 q[3];
  q[i] = s * 0.5f;
  q[j] = (m.m[i][j] + m.m[j][i]) * t;
  q[k] = (m.m[i][k] + m.m[k][i]) * t;
  return KxQuaternion(q[0], q[1], q[2], (m.m[j][k] - m.m[k][j]) * t);
}

// The order number is the one handed to makeEulerRotationMatrix when a matrix is rebuilt from the
// angles. A number above 5 yields a default vector.
KxVector3 quatToEuler(const KxQuaternion& q, u32 order) {
  const KxMatrix m = quatToMatrix(q);
  switch (order) {
    case 0: return m.getEulerXYZ();
    case 1: return m.getEulerXZY();
    case 2: return m.getEulerYXZ();
    case 3: return m.getEulerYZX();
    case 4: return m.getEulerZXY();
    case 5: return m.getEulerZYX();
    default: return KxVector3();
  }
}

}  // namespace nParticleOrient

namespace O = nParticleOrient;

namespace {

constexpr u32 FLAG_DIRECTION = 0x0080, FLAG_WORLD_DIRECTION = 0x0100;
// Bits of mDrawByte, while the two below belong to the 64-bit mOrientWord and lie above its low
// half.
constexpr u32 SWITCH_FACE_MOTION = 1u << 1, SWITCH_STRETCH = 1u << 2;
constexpr u64 ORIENT_NO_FACING = 1ull << 44, ORIENT_ROTATE_FIRST = 1ull << 45;

KxMatrix diag(f32 x, f32 y, f32 z) {
  KxMatrix m = KxMatrix::IDENTITY;
  m.m[0][0] = x, m.m[1][1] = y, m.m[2][2] = z;
  return m;
}

// Code 6 is handled here and never reaches getAxisVector; the callers that honour directions treat
// it as no facing.
KxVector3 facingAxis(u32 code) { return code == 6 ? KxVector3::UNIT_Z : nEffectHelper::getAxisVector(code); }

}  // namespace

KxVector3 cParticleGenerator::calcFacingAngles(const cParticle* p) const {
  // Drawing uses the order and axis at bits 16 and 24, separate from those at bits 32 and 36 that
  // convertDirection reads for motion.
  const u32 order = u32(mOrientWord >> 16) & 0xf, code = u32(mOrientWord >> 24) & 0xf;
  const auto* m = reinterpret_cast<const cParticleMotion*>(p ? getMotionRecord(p) : nullptr);
  if (code != 6 && m && (p->getFlags() & FLAG_DIRECTION)) {
    KxVector3 d = m->mDir.normalized();
    // A direction without the world flag, such as a local surface normal, is still in joint space
    // and has to be turned first.
    if (!(p->getFlags() & FLAG_WORLD_DIRECTION)) d = rotateByJoint(d);
    const KxMatrix r = O::quatToMatrix(O::shortestArc(facingAxis(code), d));
    return O::quatToEuler(O::matrixToQuat(r), order);
  }
  // Without a usable direction the angles are those of the joint, or of the identity when there is
  // none.
  return O::quatToEuler(O::matrixToQuat(mpJoint ? mpJoint->mMatrix : KxMatrix::IDENTITY), order);
}

namespace {

// The facing of the emitter's motion: the axis turned onto the joint's way since its second frame.
KxMatrix faceEmitterMotion(const KxMatrix& m, const KxMatrix& joint, const KxMatrix& second, u32 code) {
  const KxVector3 d = KxVector3(second.m[3][0] - joint.m[3][0], second.m[3][1] - joint.m[3][1], second.m[3][2] - joint.m[3][2])
                          .normalized();
  // Multiplied on the right, so the facing turn is applied after everything already in m.
  return m * O::quatToMatrix(O::shortestArc(facingAxis(code), d));
}

}  // namespace

// Combines scale and Euler rotation, then applies one of three facings: the emitter's motion, the
// particle's direction, or the emitter's own axes.
KxMatrix cParticleGenerator::calcParticleMatrix3(u32 flags, const KxVector3& angles, const KxVector3& dir,
                                                 const KxVector3& scale) const {
  KxMatrix m;
  nEffectHelper::makeEulerRotationMatrix(&m, angles.x, angles.y, angles.z, u32(mOrientWord >> 16) & 0xf);
  // The rotation and the scale's diagonal: its columns scaled when the
  // rotation comes first, its rows otherwise (the product without its zeros).
  const f32 k[3] = {scale.x, scale.y, scale.z};
  // Unrolled, so that the matrix stays in registers.
  if (mOrientWord & ORIENT_ROTATE_FIRST) {
#pragma GCC unroll 3
    // Scaling columns stretches the turned shape along the outer axes; scaling rows, in the other
    // branch, stretches it along its own axes before the turn.
    for (u32 i = 0; i < 3; ++i)
#pragma GCC unroll 3
      for (u32 j = 0; j < 3; ++j) m.m[i][j] = m.m[i][j] * k[j];
  } else {
#pragma GCC unroll 3
    for (u32 i = 0; i < 3; ++i)
#pragma GCC unroll 3
      for (u32 j = 0; j < 3; ++j) m.m[i][j] = k[i] * m.m[i][j];
  }
  const u32 code = u32(mOrientWord >> 24) & 0xf;
  if (mDrawByte & SWITCH_FACE_MOTION) {
    const KxMatrix& joint = mpJoint ? mpJoint->mMatrix : KxMatrix::IDENTITY;
    const KxMatrix& second = mpJoint ? mpJoint->mSecondMatrix : KxMatrix::IDENTITY;
    m = faceEmitterMotion(m, joint, second, code);
  } else if ((flags & FLAG_DIRECTION) && !(mOrientWord & ORIENT_NO_FACING) && code != 6) {
    const KxVector3 d = (flags & FLAG_WORLD_DIRECTION) ? dir : rotateByJoint(dir);
    // The emitter's scale comes last, after the facing, so it acts along the axes the direction is
    // given in.
    m = m * O::quatToMatrix(O::shortestArc(facingAxis(code), d)) * diag(mScaleVec.x, mScaleVec.y, mScaleVec.z);
  } else {
    // m times the emitter's axes with its position in row 3, rows 0-2 alone
    // (row 3 is cleared below), each element summed as the full product sums it.
    const KxVector3 &x = mAxis[0], &y = mAxis[1], &z = mAxis[2], &t = mEmitterPos;
    KxMatrix r;
#pragma GCC unroll 3
    for (u32 i = 0; i < 3; ++i) {
      const f32 a = m.m[i][0], b = m.m[i][1], c = m.m[i][2], d = m.m[i][3];
      r.m[i][0] = ((a * x.x + b * y.x) + c * z.x) + d * t.x;
      r.m[i][1] = ((a * x.y + b * y.y) + c * z.y) + d * t.y;
      r.m[i][2] = ((a * x.z + b * y.z) + c * z.z) + d * t.z;
      r.m[i][3] = ((a * 0.0f + b * 0.0f) + c * 0.0f) + d * 1.0f;
    }
    return r;
  }
  // Clears the whole row, w included, so that no translation is left for the caller to add twice.
  m.m[3][0] = m.m[3][1] = m.m[3][2] = m.m[3][3] = 0.0f;
  return m;
}

// Differs from calcParticleMatrix3 only when the emitter's motion sets the facing; then it can
// also stretch the model along its facing axis.
KxMatrix cParticleGenerator::calcModelMatrix(u32 flags, const KxVector3& angles, const KxVector3& dir,
                                             const KxVector3& scale) const {
  if (!(mDrawByte & SWITCH_FACE_MOTION)) return calcParticleMatrix3(flags, angles, dir, scale);
  const KxMatrix& joint = mpJoint ? mpJoint->mMatrix : KxMatrix::IDENTITY;
  const KxMatrix& second = mpJoint ? mpJoint->mSecondMatrix : KxMatrix::IDENTITY;
  const u32 code = u32(mOrientWord >> 24) & 0xf;
  KxMatrix m = KxMatrix::IDENTITY;
  if (mDrawByte & SWITCH_STRETCH) {
    const f32 l = KxVector3(second.m[3][0] - joint.m[3][0], second.m[3][1] - joint.m[3][1], second.m[3][2] - joint.m[3][2])
                      .length();
    // The stretch grows with the distance between the joint's two positions: a distance of 2 with
    // mTypeFloat 1.5 gives a factor of 3, on X for codes 0 and 1, Y for 2 and 3, Z otherwise.
    const f32 j = l * mTypeFloat;
    m = code <= 1 ? diag(j, 1, 1) : code <= 3 ? diag(1, j, 1) : diag(1, 1, j);
  }
  KxMatrix r;
  nEffectHelper::makeEulerRotationMatrix(&r, angles.x, angles.y, angles.z, u32(mOrientWord >> 16) & 0xf);
  const KxMatrix s = diag(scale.x, scale.y, scale.z);
  // The stretch stands on the left, so it acts on the model's own axes before scale and rotation.
  m = m * ((mOrientWord & ORIENT_ROTATE_FIRST) ? r * s : s * r);
  m = faceEmitterMotion(m, joint, second, code);
  m.m[3][0] = m.m[3][1] = m.m[3][2] = m.m[3][3] = 0.0f;
  return m;
}
