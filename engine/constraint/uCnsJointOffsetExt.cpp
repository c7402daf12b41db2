/*
 * Puts an extra scale, rotation and shift on one joint on top of its motion, each faded in by the
 * blend weight. The joint number is kept apart from the attachment, so it can be set before a
 * model exists and is attached again on update. When the joint is applied, its world matrix is
 * taken into the parent's space, split into row lengths and unit axes, offset there and written
 * back. The rotation passes through a quaternion, because a fraction of a turn cannot be read off
 * a matrix directly.
 */
#include "engine/constraint/uCnsJointOffsetExt.h"

#include <cmath>

#include "engine/core/KxProperty.h"
#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(uCnsJointOffsetExt, uConstraint, 0);

namespace {

constexpr f32 kDegToRad = 0.017453292f;
constexpr f32 kShortRow = 1.1920929e-7f;  // 2^-23

// Right-handed elementary rotations for row vectors (v x R).
KxMatrix rotX(f32 a) {
  const f32 c = std::cos(a), s = std::sin(a);
  KxMatrix r = KxMatrix::IDENTITY;
  // A positive quarter turn takes Y to Z; likewise rotY takes Z to X and rotZ takes X to Y.
  r.m[1][1] = c, r.m[1][2] = s, r.m[2][1] = -s, r.m[2][2] = c;
  return r;
}
KxMatrix rotY(f32 a) {
  const f32 c = std::cos(a), s = std::sin(a);
  KxMatrix r = KxMatrix::IDENTITY;
  r.m[0][0] = c, r.m[0][2] = -s, r.m[2][0] = s, r.m[2][2] = c;
  return r;
}
KxMatrix rotZ(f32 a) {
  const f32 c = std::cos(a), s = std::sin(a);
  KxMatrix r = KxMatrix::IDENTITY;
  r.m[0][0] = c, r.m[0][1] = s, r.m[1][0] = -s, r.m[1][1] = c;
  return r;
}

// The unit quaternion (x, y, z, w) of a rotation matrix, w not negative.
void toQuat(const KxMatrix& r, f32 q[4]) {
  const f32 trace = r.m[0][0] + r.m[1][1] + r.m[2][2];
  // The trace is 4w² - 1, so a positive one means w is large enough to divide by.
  if (trace > 0.0f) {
    const f32 s = std::sqrt(trace + 1.0f);
    q[3] = s * 0.5f;
    q[0] = (r.m[1][2] - r.m[2][1]) * 0.5f / s;
    q[1] = (r.m[2][0] - r.m[0][2]) * 0.5f / s;
    q[2] = (r.m[0][1] - r.m[1][0]) * 0.5f / s;
  } else {
    // Otherwise the largest diagonal element picks the largest component, which keeps the divisor
    // away from zero. A half turn about Z has the diagonal -1, -1, 1, so i is 2, s is 2, and the
    // result is z 1, w 0.
    u32 i = r.m[1][1] > r.m[0][0] ? 1 : 0;
    if (r.m[2][2] > r.m[i][i]) i = 2;
    const u32 j = (i + 1) % 3, k = (i + 2) % 3;
    const f32 s = std::sqrt(r.m[i][i] - r.m[j][j] - r.m[k][k] + 1.0f);
    q[i] = s * 0.5f;
    q[3] = (r.m[j][k] - r.m[k][j]) * 0.5f / s;
    q[j] = (r.m[i][j] + r.m[j][i]) * 0.5f / s;
    q[k] = (r.m[i][k] + r.m[k][i]) * 0.5f / s;
  }
  // Both signs mean the same rotation; a positive w makes the later blend from identity go the
  // short way.
  if (q[3] < 0.0f)
    for (u32 n = 0; n < 4; ++n) q[n] = -q[n];
}

// Needs a unit quaternion; any other length would bring scale into the rows.
KxMatrix fromQuat(const f32 q[4]) {
  const f32 x = q[0], y = q[1], z = q[2], w = q[3];
  KxMatrix r = KxMatrix::IDENTITY;
  r.m[0][0] = 1 - 2 * (y * y + z * z), r.m[0][1] = 2 * (x * y + z * w), r.m[0][2] = 2 * (x * z - y * w);
  r.m[1][0] = 2 * (x * y - z * w), r.m[1][1] = 1 - 2 * (x * x + z * z), r.m[1][2] = 2 * (y * z + x * w);
  r.m[2][0] = 2 * (x * z + y * w), r.m[2][1] = 2 * (y * z - x * w), r.m[2][2] = 1 - 2 * (x * x + y * y);
  return r;
}

}  // namespace

void uCnsJointOffsetExt::registerProperties(KxPropertyList* list) {
  uConstraint::registerProperties(list);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpCnsJointOffsetRes", this, "resource", &uCnsJointOffsetExt::getResource, nullptr,
                    &uCnsJointOffsetExt::setResource, nullptr, 0);
  list->addAccessor<KX_PROP_S32>("Joint", this, &uCnsJointOffsetExt::getJointForProperty,
                                 &uCnsJointOffsetExt::setJointForProperty);
  list->addField<KX_PROP_VECTOR3>("mScl", this, &mScl);
  list->addField<KX_PROP_U32>("mOrder", this, &mOrder);
  list->addField<KX_PROP_VECTOR3>("mRot", this, &mRot);
  list->addField<KX_PROP_VECTOR3>("mTrans", this, &mTrans);
}

// The number is stored even without a model, so that update can attach it later.
u32 uCnsJointOffsetExt::setJoint(u32 jointNo) {
  mJointNo = jointNo;
  if (uModel* model = getModel()) attachJointNo(model, jointNo);
  return 0;
}

void uCnsJointOffsetExt::setupJoint(uModel* model, u32 jointNo, u32 priority) {
  changeModel(model);
  setPri(priority);
  // Comes last because it attaches to the model that changeModel has just set.
  setJoint(jointNo);
}

void uCnsJointOffsetExt::update() { attachJointNo(getModel(), mJointNo); }

void uCnsJointOffsetExt::remove() { detachJoint(); }

void uCnsJointOffsetExt::setJoints(uModel::Joint** joints, u32 count) {
  // Only the first joint counts; an empty list leaves the current joint in place.
  if (count && joints && joints[0]) setJoint(joints[0]->mNo);
}

// The angles are in degrees. With row vectors the leftmost factor acts first, so XYZ turns about
// X, then Y, then Z.
KxMatrix uCnsJointOffsetExt::getRotation() const {
  const KxMatrix x = rotX(mRot.x * kDegToRad), y = rotY(mRot.y * kDegToRad), z = rotZ(mRot.z * kDegToRad);
  switch (mOrder) {
    case ORDER_XYZ: return x * y * z;
    case ORDER_XZY: return x * z * y;
    case ORDER_YXZ: return y * x * z;
    case ORDER_YZX: return y * z * x;
    case ORDER_ZXY: return z * x * y;
    case ORDER_ZYX: return z * y * x;
    default: return KxMatrix::IDENTITY;  // no order of that number: no extra rotation
  }
}

// Writes the joint only at the very end, so an early return leaves the motion's matrix untouched.
void uCnsJointOffsetExt::applyJoint(uModel::Joint* joint, uModel* model) {
  if (!mEnable || !joint || !model) return;
  const f32 w = mBlendWeight;
  const KxMatrix rotation = getRotation();
  const uModel::Joint* parent = joint->getParent();
  const KxMatrix p = parent ? parent->mWorldMatrix : model->getJointMatrix(-1);
  KxMatrix inverse;
  inverse.inverse(p);
  const KxMatrix local = joint->mWorldMatrix * inverse;

  f32 s[3];
  KxMatrix n = local;
  for (u32 r = 0; r < 3; ++r) {
    const f32* row = local.m[r];
    s[r] = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2] + row[3] * row[3]);
    // An axis scaled to nothing has no direction to turn: the motion's matrix stays.
    if (!(s[r] >= kShortRow)) return;
    for (u32 c = 0; c < 4; ++c) n.m[r][c] = row[c] / s[r];
  }
  const f32 scl[3] = {mScl.x, mScl.y, mScl.z};
  f32 blended[3];
  // The scale fades from the motion's own length: length 2, factor 1.5 and weight 0.5 give 2.5.
  for (u32 r = 0; r < 3; ++r) blended[r] = s[r] * (1.0f - w) + w * s[r] * scl[r];

  f32 q[4];
  toQuat(rotation, q);
  const f32 identity[4] = {0, 0, 0, 1};
  f32 mixed[4], length2 = 0.0f;
  for (u32 i = 0; i < 4; ++i) {
    // Blends from no rotation toward the full one, then restores unit length. A half turn about Z
    // at weight 0.5 becomes (0, 0, 0.5, 0.5) and, once normalised, a quarter turn.
    mixed[i] = identity[i] + w * (q[i] - identity[i]);
    length2 += mixed[i] * mixed[i];
  }
  if (length2 > 0.0f) {
    const f32 inv = 1.0f / std::sqrt(length2);
    for (f32& v : mixed) v *= inv;
  } else {
    for (u32 i = 0; i < 4; ++i) mixed[i] = identity[i];
  }
  const KxMatrix rq = fromQuat(mixed);

  // The shift is added to the local position, so it runs along the parent's axes and is not turned
  // by the offset rotation.
  n.m[3][0] = local.m[3][0] + w * mTrans.x;
  n.m[3][1] = local.m[3][1] + w * mTrans.y;
  n.m[3][2] = local.m[3][2] + w * mTrans.z;
  n.m[3][3] = local.m[3][3];
  // With the rotation on the left, the joint turns about its own axes and its position stays put.
  KxMatrix world = (rq * n) * p;
  // Scaling after the turn makes the lengths follow the turned axes; the position row is left out.
  for (u32 r = 0; r < 3; ++r)
    for (u32 c = 0; c < 4; ++c) world.m[r][c] *= blended[r];
  joint->mWorldMatrix = world;
}
