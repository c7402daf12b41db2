/*
 * Turns a unit's position, quaternion and scale into matrices. Angles go in through
 * eulerRotation() and matrixToQuat() and come out through quatToMatrix() and eulerOf(), so mQuat
 * is the one store of rotation. updateWorldMatrix() combines the stored local matrix with the
 * parent's world or joint matrix and does not refresh the local one, so updateLocalMatrix() and
 * the parent's update have to come first.
 */
#include "engine/framework/uCoord.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(uCoord, cUnit, KX_DTI_ABSTRACT);

namespace {

// With row vectors, a positive angle turns +Y towards +Z here, +Z towards +X in rotationY() and +X
// towards +Y in rotationZ().
KxMatrix rotationX(f32 a) {
  const f32 c = std::cos(a), s = std::sin(a);
  return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}
KxMatrix rotationY(f32 a) {
  const f32 c = std::cos(a), s = std::sin(a);
  return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}
KxMatrix rotationZ(f32 a) {
  const f32 c = std::cos(a), s = std::sin(a);
  return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

f32 rowLength(const f32* row) { return std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2] + row[3] * row[3]); }

}  // namespace

uCoord::uCoord() = default;

void uCoord::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mPos", this, &mPos, KX_PROP_CONFIG_ALSO);
  // Not saved, since mQuat carries the rotation. The setter reads the angles in the current
  // mOrder, whatever that is.
  list->addAccessor<KX_PROP_VECTOR3>("mAngle", this, &uCoord::getAngle, &uCoord::setAngleZXY, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_VECTOR3>("mScale", this, &mScale, KX_PROP_CONFIG_ALSO);
  list->addField<KX_PROP_QUATERNION>("mQuat", this, &mQuat, KX_PROP_CONFIG_ALSO);
  list->addAccessor<KX_PROP_U32>("mParentFlags", this, &uCoord::getParentFlags, &uCoord::setParentFlags);
  list->addAccessor<KX_PROP_U32>("mOrder", this, &uCoord::getOrder, &uCoord::setOrder);
  list->addField<KX_PROP_S32>("mParentNo", this, &mParentNo);
  // The parent is held by a weak reference, so it is listed through accessors.
  list->addAccessor<KX_PROP_CLASSREF>("mpParent", this, &uCoord::getParentObject, &uCoord::setParentObject,
                                      KX_PROP_REFERENCE);
}

KxMatrix uCoord::quatToMatrix(const KxQuaternion& q) {
  const f32 x = q.x, y = q.y, z = q.z, w = q.w;
  return {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),     0,
          2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),     0,
          2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y), 0,
          0,                       0,                       0,                       1};
}

KxQuaternion uCoord::matrixToQuat(const KxMatrix& matrix) {
  const auto& m = matrix.m;
  const f32 trace = m[0][0] + m[1][1] + m[2][2];
  KxQuaternion q;
  if (trace > 0) {
    const f32 s = std::sqrt(trace + 1) * 2;  // 4w
    q = {(m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, s * 0.25f};
  } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
    // The branches keep the divisor away from zero. A half turn about X has the diagonal 1, -1,
    // -1: s is 4, so x = 1 and w = 0, where dividing by 4w would fail.
    const f32 s = std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]) * 2;  // 4x
    q = {s * 0.25f, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] - m[2][1]) / s};
  } else if (m[1][1] >= m[2][2]) {
    const f32 s = std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]) * 2;  // 4y
    q = {(m[0][1] + m[1][0]) / s, s * 0.25f, (m[1][2] + m[2][1]) / s, (m[2][0] - m[0][2]) / s};
  } else {
    const f32 s = std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]) * 2;  // 4z
    q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, s * 0.25f, (m[0][1] - m[1][0]) / s};
  }
  if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
  return q;
}

KxVector3 uCoord::eulerOf(const KxMatrix& r, u32 order) {
  switch (order) {
    case ORDER_XYZ: return r.getEulerXYZ();
    case ORDER_XZY: return r.getEulerXZY();
    case ORDER_YXZ: return r.getEulerYXZ();
    case ORDER_YZX: return r.getEulerYZX();
    case ORDER_ZXY: return r.getEulerZXY();
    case ORDER_ZYX: return r.getEulerZYX();
    default: return KxVector3::ZERO;
  }
}

KxMatrix uCoord::eulerRotation(u32 order, f32 x, f32 y, f32 z) {
  const KxMatrix rx = rotationX(x), ry = rotationY(y), rz = rotationZ(z);
  switch (order) {
    // The leftmost factor turns a row vector first, so this applies X, then Y, then Z.
    case ORDER_XYZ: return rx * ry * rz;
    case ORDER_XZY: return rx * rz * ry;
    case ORDER_YXZ: return ry * rx * rz;
    case ORDER_YZX: return ry * rz * rx;
    case ORDER_ZXY: return rz * rx * ry;
    case ORDER_ZYX: return rz * ry * rx;
    default: return KxMatrix::IDENTITY;
  }
}

KxVector3 uCoord::getAngle() const { return eulerOf(quatToMatrix(mQuat), mOrder); }

void uCoord::setAngle(f32 x, f32 y, f32 z) { mQuat = matrixToQuat(eulerRotation(mOrder, x, y, z)); }

void uCoord::setAngleY(f32 y) {
  // The other two angles are derived again from mQuat, so they can differ from the values once
  // set.
  const KxVector3 a = getAngle();
  setAngle(a.x, y, a.z);
}

void uCoord::setParent(uCoord* parent, s32 jointNo) {
  mpParent = parent;
  mParentNo = jointNo;
}

void uCoord::updateLocalMatrix() {
  // Scale is left out here; updateWorldMatrix() applies it last.
  mLocalMatrix = quatToMatrix(mQuat);
  mLocalMatrix.m[3][0] = mPos.x;
  mLocalMatrix.m[3][1] = mPos.y;
  mLocalMatrix.m[3][2] = mPos.z;
  mLocalMatrix.m[3][3] = 1;
}

const KxMatrix& uCoord::getJointMatrix(s32) { return mWorldMatrix; }

void uCoord::updateWorldMatrix() {
  uCoord* parent = mpParent.get();
  const u32 state = parent ? parent->getBeFlag() : STATE_NONE;
  if (parent && (state == STATE_NEW || state == STATE_ACTIVE)) {
    const KxMatrix& pm = mParentNo < 0 ? parent->mWorldMatrix : parent->getJointMatrix(mParentNo);
    mWorldMatrix = mLocalMatrix * pm;
    auto& w = mWorldMatrix.m;
    switch (mParentFlags) {
      case PARENT_POSITION:
        // Only the translation row of the product survives; the unit's own rotation is dropped
        // along with the parent's.
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 4; ++j) w[i][j] = i == j ? 1.0f : 0.0f;
        break;
      case PARENT_ROTATION:
        for (int i = 0; i < 3; ++i) {
          // Dividing by the length takes the scale out, so (0, 2, 0, 0) becomes (0, 1, 0, 0). Rows
          // of almost no length stay as they are, to avoid dividing by zero.
          const f32 l = rowLength(w[i]);
          if (l >= KX_FLT_EPSILON)
            for (int j = 0; j < 4; ++j) w[i][j] /= l;
        }
        break;
      case PARENT_SCALE:
        for (int i = 0; i < 3; ++i) {
          // Keeps the length alone, on the diagonal: a first row of (0, 2, 0, 0) becomes (2, 0, 0,
          // 0).
          const f32 l = rowLength(w[i]);
          for (int j = 0; j < 4; ++j) w[i][j] = i == j ? l : 0.0f;
        }
        break;
      default: break;
    }
  } else {
    // A parent in any other state is let go for good, and the local matrix then serves as the
    // world matrix.
    mpParent = nullptr;
    mWorldMatrix = mLocalMatrix;
  }
  // Applied after the parent modes, so they cannot normalise the unit's own scale away. Row 3 is
  // skipped, which leaves the position unscaled.
  const f32 scale[3] = {mScale.x, mScale.y, mScale.z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) mWorldMatrix.m[i][j] *= scale[i];
}

void uCoord::shiftOrigin(const KxVector3& offset, const KxVector3&) {
  mWorldMatrix.m[3][0] += offset.x;
  mWorldMatrix.m[3][1] += offset.y;
  mWorldMatrix.m[3][2] += offset.z;
  // With a parent, mPos is relative to it, so adding the offset here would count it twice once the
  // parent has shifted.
  if (!mpParent.get()) mPos = mPos + offset;
}
