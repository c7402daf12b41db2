// The joint pass: world matrices from each joint's local pose in one of the
// matrix modes, the bounds they leave, and the way back from world matrices
// to local poses.
#include "engine/model/uModel.h"

#include <algorithm>
#include <cmath>

#include "engine/framework/uCoord.h"
#include "engine/model/nModelMath.h"
#include "engine/model/rModel.h"

using namespace nModelMath;

namespace {
enum class Mode { NONE, ROTATE_TRANSLATE, SCALED, BY_PARENT_SCALE, BY_UNIT_SCALE };
}  // namespace

// Walks mpCalcOrder, in which parents come first, so a parent's world matrix is ready when its
// child multiplies by it. Matrices act on row vectors: the local one stands on the left and row 3
// holds the translation.
void uModel::jointPass(u32 flags) {
  if (!mpModel || !mJointNum) return;
  const bool constraints = (mMotionCalcFlag & CALC_CONSTRAINTS) && !(flags & UPDATE_NO_CONSTRAINTS);
  // Must come before the walk, because new constraint dependencies can change both the order and
  // which joints are marked needed.
  if (mDependencyDirty) {
    buildFullOrder();
    mDependencyDirty = false;
  }
  Mode mode;
  const u32 calc = mMotionCalcFlag;
  if (calc & CALC_NO_MATRICES) {
    mode = Mode::NONE;
  } else if (calc & CALC_NO_SCALE) {
    mode = Mode::ROTATE_TRANSLATE;
  } else if (!(calc & CALC_SCALE_TRACKS)) {
    mode = Mode::SCALED;
  } else {
    setFlagBits(10, 1, 1);
    mode = (calc & CALC_SCALED) ? Mode::SCALED : (calc & CALC_SCALE_BY_UNIT) ? Mode::BY_UNIT_SCALE : Mode::BY_PARENT_SCALE;
  }
  for (u32 k = 0; k < mJointNum; ++k) {
    Joint& j = mpJoints[mpCalcOrder[k]];
    // A skipped joint keeps its old world matrix, which its children still use, and its constraint
    // is not applied either.
    if (j.mAttr & Joint::ATTR_SKIP) continue;
    if ((flags & UPDATE_NEEDED_ONLY) && !j.mNeeded) continue;
    // Without a matrix mode the world matrices stay as they are, but constraints still run on
    // them.
    if (mode != Mode::NONE) {
      const Joint* parent = j.getParent();
      const KxMatrix& p = parent ? parent->mWorldMatrix : mWorldMatrix;
      KxMatrix local = uCoord::quatToMatrix(j.mQuat);
      const f32 scale[3] = {j.mScale.x, j.mScale.y, j.mScale.z};
      f32 trans[3] = {j.mTrans.x, j.mTrans.y, j.mTrans.z};
      // Here the child inherits whatever scale the parent matrix holds. Roots take this path in
      // the two BY modes too, having no parent joint to take a scale from.
      if (mode == Mode::ROTATE_TRANSLATE || ((mode == Mode::SCALED || !parent))) {
        if (mode != Mode::ROTATE_TRANSLATE)
          for (u32 r = 0; r < 3; ++r)
            for (u32 c = 0; c < 3; ++c) local.m[r][c] *= scale[r];
        for (u32 c = 0; c < 3; ++c) local.m[3][c] = trans[c];
        j.mWorldMatrix = local * p;
      } else {
        // The parent's scale is split off its rotation and applied along the child's own rows, so
        // an uneven parent scale does not skew a turned child. With parent row lengths of 2, a
        // joint scale of 3 and a translation of 1, the rows get length 6 and the offset becomes 2.
        // By unit scale 1 the rows get 3, but the offset is still 2.
        f32 s[3];
        const KxMatrix pn = normalisedRows(p, s);
        const f32 unit[3] = {mScale.x, mScale.y, mScale.z};
        const f32* by = mode == Mode::BY_PARENT_SCALE ? s : unit;
        for (u32 r = 0; r < 3; ++r)
          for (u32 c = 0; c < 3; ++c) local.m[r][c] *= scale[r] * by[r];
        for (u32 c = 0; c < 3; ++c) local.m[3][c] = trans[c] * s[c];
        j.mWorldMatrix = local * pn;
      }
    }
    // Applied before the walk goes on, so children visited later build on the adjusted matrix.
    if (constraints && j.mpConstraint) j.mpConstraint->apply(&j, this);
  }
}

// Two passes: the first finds the box around the joint spheres, the second the sphere radius about
// the box centre. Joints at x 0 and 10 with radius 1 give a box from -1 to 11, centre 5 and sphere
// radius 6.
void uModel::boundsFromJoints() {
  if (!mpModel || !mJointNum) return;
  const rModel::Joint* records = mpModel->getJoints();
  const bool rotated = (mModelFlags >> 10) & 1;
  KxVector3 lo = KxVector3::MAX, hi = KxVector3::MIN;
  auto grow = [&](const KxMatrix& m, f32 r) {
    const f32 p[3] = {m.m[3][0], m.m[3][1], m.m[3][2]};
    lo = KxVector3{std::min(lo.x, p[0] - r), std::min(lo.y, p[1] - r), std::min(lo.z, p[2] - r)};
    hi = KxVector3{std::max(hi.x, p[0] + r), std::max(hi.y, p[1] + r), std::max(hi.z, p[2] + r)};
  };
  auto radiusOf = [&](u32 i) {
    f32 r = records[i].radius;
    // Despite its name, this flag makes the radius follow scale: it is multiplied by the longest
    // matrix row.
    if (rotated) {
      const KxMatrix& m = mpJoints[i].mWorldMatrix;
      r *= std::max(rowLength(m, 0), std::max(rowLength(m, 1), rowLength(m, 2)));
    }
    return r;
  };
  for (u32 i = 0; i < mJointNum; ++i) {
    const f32 r = radiusOf(i);
    grow(mpJoints[i].mWorldMatrix, r);
    // Also puts this joint's radius around the parent's position, which can widen the box there
    // beyond the parent's own radius.
    if (!rotated)
      if (const Joint* parent = mpJoints[i].getParent()) grow(parent->mWorldMatrix, r);
  }
  const KxVector3 centre{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
  f32 radius = 0.0f;
  for (u32 i = 0; i < mJointNum; ++i) {
    const KxMatrix& m = mpJoints[i].mWorldMatrix;
    const KxVector3 d{m.m[3][0] - centre.x, m.m[3][1] - centre.y, m.m[3][2] - centre.z};
    radius = std::max(radius, d.length() + radiusOf(i));
  }
  mWorldSphere = KxSphere{centre.x, centre.y, centre.z, radius};
  // The box stays aligned to the world axes: its matrix holds only the centre, and the extent
  // holds half sizes.
  mWorldBox = KxMatrix::IDENTITY;
  mWorldBox.m[3][0] = centre.x, mWorldBox.m[3][1] = centre.y, mWorldBox.m[3][2] = centre.z;
  mWorldBoxExtent = KxVector3{hi.x - centre.x, hi.y - centre.y, hi.z - centre.z};
  const KxMatrix& root = mpJoints[0].mWorldMatrix;
  mLightReceiver.x = root.m[3][0], mLightReceiver.y = root.m[3][1], mLightReceiver.z = root.m[3][2];
}

void uModel::updateWorldMatrix() { updateWorldMatrixEx(0); }

void uModel::updateWorldMatrixEx(u32 flags) {
  // Comes first because root joints multiply by the unit's world matrix. The bounds come last, and
  // are left alone in a needed-only update, where other joints may still hold old matrices.
  uBaseModel::updateWorldMatrix();
  if (!(flags & UPDATE_NO_JOINTS)) jointPass(flags);
  if (mpModel) mModelStatus |= 1;
  if (!(flags & UPDATE_NEEDED_ONLY)) boundsFromJoints();
}

// Undoes the BY_PARENT_SCALE form of jointPass: row length 6 over a parent length of 2 gives scale
// 3, and offset 2 gives translation 1. World matrices are only read here, so the joints can be
// taken in index order.
void uModel::updateLocalFromWorld() {
  for (u32 i = 0; i < mJointNum; ++i) {
    Joint& j = mpJoints[i];
    const Joint* parent = j.getParent();
    f32 lp[3];
    const KxMatrix pn = normalisedRows(parent ? parent->mWorldMatrix : mWorldMatrix, lp);
    KxMatrix inverse;
    inverse.inverse(pn);
    const KxMatrix local = j.mWorldMatrix * inverse;
    f32 lengths[3];
    const KxMatrix rotation = normalisedRows(local, lengths);
    j.mQuat = uCoord::matrixToQuat(rotation);
    // A parent row of length 0 cannot be divided out, so the value is kept undivided.
    auto ratio = [](f32 a, f32 b) { return b != 0.0f ? a / b : a; };
    j.mScale = KxVector3{ratio(rowLength(j.mWorldMatrix, 0), lp[0]), ratio(rowLength(j.mWorldMatrix, 1), lp[1]),
                         ratio(rowLength(j.mWorldMatrix, 2), lp[2])};
    j.mTrans = KxVector3{ratio(local.m[3][0], lp[0]), ratio(local.m[3][1], lp[1]), ratio(local.m[3][2], lp[2])};
  }
}
