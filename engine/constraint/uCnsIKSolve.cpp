// The IK unit's per-frame solve at the root joint: gather the chain from the
// pose, decide target and pole, limit, solve, and leave every entry its new
// world and local matrices.
#include <cmath>

#include "engine/constraint/nCnsIKMath.h"
#include "engine/constraint/uCnsIK.h"
#include "engine/framework/uCoord.h"
#include "engine/model/nModelMath.h"

using namespace nCnsIKMath;

namespace {

// Joint numbers are looked up by their low eight bits, so -1 becomes 255.
constexpr u32 kJointNoMask = 0xff;

const KxMatrix& parentWorld(const uModel::Joint* joint, uModel* model) {
  const uModel::Joint* parent = joint->getParent();
  return parent ? parent->mWorldMatrix : model->getJointMatrix(-1);
}

uModel::Joint* jointOf(uModel* model, s32 number) {
  if (!model || !model->getJoint(0) || !model->getJointMap()) return nullptr;
  return model->getJointFromNo(s32(u32(number) & kJointNoMask));
}

bool finite(const KxVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// The count is clamped first, so an invalid mJointNum cannot index past the entries. Two entries
// on one joint would overwrite each other's result.
bool uCnsIK::hasDuplicateJoints() const {
  const s32 n = mJointNum < 0 ? 0 : mJointNum > s32(JOINT_MAX) ? s32(JOINT_MAX) : mJointNum;
  for (s32 i = 0; i < n; ++i)
    for (s32 j = i + 1; j < n; ++j)
      if (mJointInfo[i].mJntNo == mJointInfo[j].mJntNo) return true;
  return false;
}

// Called for the root, this solves the whole chain and then writes the root alone. The other
// joints' write-back reads mSolved and the solved matrices, so it must come later in the frame;
// clearing mSolved first keeps a failed solve from passing on old results.
void uCnsIK::applyJoint(uModel::Joint* joint, uModel* model) {
  mSolved = false;
  if (!joint || !model || !solve(model)) return;
  mSolved = true;
  mJointInfo[0].mCnsJoint.applyJoint(joint, model);
}

// Each step feeds the next: the gathered frames give the target, the target sets the pole plane,
// and that plane gives the limit frame. Only then do the ground and the limits move the target
// that the solver receives. A false result leaves the solved matrices unusable for this frame.
bool uCnsIK::solve(uModel* model) {
  if (!mEnable || mBlendWeight <= kEps || (mJointNum != 3 && mJointNum != 4) || hasDuplicateJoints()) return false;
  // Axis codes outside 0-5 name no row to build the frames from.
  if (!validAxis(mDir) || !validAxis(mUp)) return false;
  mStatus = 0;
  const u32 count = u32(mJointNum);
  if (!gather(model, count)) return false;

  JointInfo& root = mJointInfo[0];
  JointInfo& eff = mJointInfo[mEffNo];
  const KxVector3 rootPos = pos(root.mFrame);
  KxMatrix U = KxMatrix::IDENTITY;
  // Default solving plane: X from root to effector, Z as close as possible to the root's own Z.
  axisFrame(&U, 1, 3, pos(eff.mFrame) - rootPos, row(root.mFrame, 2), rootPos);

  // One joint cannot serve as both target and pole, so in that case neither is read.
  const bool coincide = mEffectorTargetModelEnable && mUpVectorTargetModelEnable &&
                        mEffectorTargetJointNo == mUpVectorTargetJointNo;
  KxVector3 E = effectorTarget(model, coincide);
  pole(model, E, coincide, &U);
  const KxMatrix L = limitFrame(model, U);

  // Comes after effectorTarget, which may have replaced the effector's world matrix.
  if (!mManipulateEffectorRot) mEffectorRot = eff.mpJoint->mWorldMatrix;
  // The solvers leave the last entry's frame alone, but localMatrices reads it.
  eff.mSolvedFrame = eff.mFrame;

  if (mCollisionEnable && mCollisionMode == 0) {
    // May raise or lower E, so it has to run before D is taken from it.
    const s32 r = checkGround(&E, &mGroundHitInfo);
    if (r == 2) mStatus |= STATUS_NEAR_GROUND;
    else if (r == 1) mStatus |= STATUS_NEAR_GROUND | STATUS_ON_GROUND;
  }

  const f32 s = getChainScale();
  KxVector3 D = E - pos(U);
  const KxVector3 S2 = row(U, 2);
  mEffectorLimited = 0;
  KxMatrix F = KxMatrix::IDENTITY;
  KxVector3 limited = E;
  if (!mEffectorLimitEnable) {
    axisFrame(&F, 1, 3, D, S2, pos(U));
  } else {
    // The angles are in degrees; the distances follow the chain's scale.
    mEffectorLimited = limitEffector(&F, &D, &limited, S2, mEffLimitMode == 0 ? &mEffectorSide : nullptr, L,
                                     mEffPitchMin, mEffPitchMax, mEffRotMin, mEffRotMax, mEffDistMin * s,
                                     s * mEffDistMax);
  }
  if (!mManipulateEffectorPos) mEffectorPos = limited;

  // A target on the solve frame's position gives no direction to bend toward.
  if (!(D.length() > kEps)) return false;
  if (count == 3) solveThree(D, F, L);
  else solveFour(D, F, L);
  localMatrices(model, count);
  return true;
}

// Rebuilds each joint's world matrix below the root from its local values and derives a clean bone
// frame from it. Parents must come before children, since each step reads the parent's fresh
// matrix. It fails on a missing joint or a bone without length.
bool uCnsIK::gather(uModel* model, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    JointInfo& e = mJointInfo[i];
    e.mpJoint = jointOf(model, e.mJntNo);
    if (!e.mpJoint) return false;
    e.mCnsJoint.mIsEffector = i + 1 == count;
    uModel::Joint& j = *e.mpJoint;

    if (i >= 1) {
      const KxMatrix& pw = parentWorld(&j, model);
      KxMatrix local = uCoord::quatToMatrix(j.mQuat);
      if (!mUseScale) {
        setPos(&local, j.mTrans);
        j.mWorldMatrix = local * pw;
      } else {
        f32 p[3];
        const KxMatrix pn = nModelMath::normalisedRows(pw, p);
        const f32 sc[3] = {j.mScale.x, j.mScale.y, j.mScale.z};
        // Scale is passed down row by row onto unit axes, so uneven scales do not shear the joint:
        // a parent row of length 2 and an own scale of 1.5 give a row of length 3.
        for (u32 r = 0; r < 3; ++r)
          for (u32 c = 0; c < 3; ++c) local.m[r][c] *= sc[r] * p[r];
        setPos(&local, KxVector3{j.mTrans.x * p[0], j.mTrans.y * p[1], j.mTrans.z * p[2]});
        j.mWorldMatrix = local * pn;
      }
    }

    const KxMatrix& world = j.mWorldMatrix;
    const KxVector3 P = axisRow(world, mDir), S = axisRow(world, mUp);
    KxMatrix copy = world;
    if (!mUseScale) {
      e.mAxisScale = KxVector3::ONE;
      e.mBoneAxisScale = 1.0f;
    } else {
      e.mBoneAxisScale = P.length();
      f32 l[3];
      for (u32 r = 0; r < 3; ++r)
        l[r] = std::sqrt(world.m[r][0] * world.m[r][0] + world.m[r][1] * world.m[r][1] +
                         world.m[r][2] * world.m[r][2] + world.m[r][3] * world.m[r][3]);
      e.mAxisScale = KxVector3{l[0], l[1], l[2]};
      f32 unused[3];
      // Unit rows keep scale out of mFrameOffset; the lengths just stored bring it back at
      // write-back.
      copy = nModelMath::normalisedRows(world, unused);
    }

    KxVector3 at = pos(world);
    if (i >= 1) {
      const KxMatrix& prev = mJointInfo[i - 1].mFrame;
      const KxVector3 x = row(prev, 0);
      // Drops the joint onto the previous bone's X axis so that the solver sees straight bones.
      // With the previous frame at the origin along X, a joint at (5, 1, 0) gets its frame at (5,
      // 0, 0), and the sideways 1 survives in mFrameOffset.
      at = pos(prev) + x * (at - pos(prev)).dot(x);
    }
    axisFrame(&e.mFrame, 1, 2, P, S, at);
    // Leads from the solver's frame back to the joint's real matrix; localMatrices multiplies it
    // with the solved frame.
    e.mFrameOffset = copy * rigidInverse(e.mFrame);
  }
  for (u32 i = 0; i + 1 < count; ++i) {
    JointInfo& e = mJointInfo[i];
    // A distance of 5 with an offset of 1 and a factor of 2 gives a length of 12. This needs a
    // second loop because it reads the next entry's frame.
    e.mLen = e.mScaleOffset * (e.mOffset + (pos(mJointInfo[i + 1].mFrame) - pos(e.mFrame)).length());
    if (!(e.mLen > kEps)) return false;
  }
  mJointInfo[count - 1].mLen = 0.0f;
  return true;
}

// Later sources override earlier ones: the pose, the control bits, the target joint, and finally a
// position set from outside. The control bits still change the effector's matrix or mEffectorRot
// when their position is discarded.
KxVector3 uCnsIK::effectorTarget(uModel* model, bool coincide) {
  const KxVector3 saved = mEffectorPos;
  JointInfo& eff = mJointInfo[mEffNo];
  KxVector3 E = mEffectorPos;
  if (!mManipulateEffectorPos && !mEffectorTargetModelEnable) E = pos(eff.mFrame);

  if (mEffectorControl != 0) {
    KxMatrix W = eff.mFrame;
    if (mEffectorControl & 8) {
      // The pose of the local values alone, no constraint results.
      W = KxMatrix::IDENTITY;
      u32 guard = 0;
      // The guard ends the walk if the parent links should form a loop.
      for (const uModel::Joint* j = eff.mpJoint; j && guard < 256; j = j->getParent(), ++guard) {
        KxMatrix l = uCoord::quatToMatrix(j->mQuat);
        setPos(&l, j->mTrans);
        W = W * l;
      }
      W = W * model->getJointMatrix(-1);
    }
    E = pos(W);
    const KxMatrix& mw = model->getJointMatrix(-1);
    if (mEffectorControl & 4) {
      const KxVector3 offset = mw.transformNormal(mCenterPosOffset);
      const uModel::Joint* centre = mCenterRefJntNo == -1 ? nullptr : jointOf(model, mCenterRefJntNo);
      const KxVector3 K = (centre ? centre->mTrans : model->mPos) + offset;
      const KxVector3 rel = E - K;
      // Into the model's frame, scaled there, and back.
      const KxVector3 in{rel.dot(row(mw, 0)), rel.dot(row(mw, 1)), rel.dot(row(mw, 2))};
      // Scales the distance from the centre K along the model's axes, so a scale of 1 leaves E
      // where it was.
      E = K + mw.transformNormal(nModelMath::mul3(in, mTransScale));
    }
    if (mEffectorControl & 1) {
      const KxVector3 v = mOffsetMat.transformNormal(KxVector3{E.x - model->mPos.x, 0, E.z - model->mPos.z});
      // What remains is v.y squared; rounding can push it just below zero, hence the test before
      // the root. With the sign restored, E gains v.y on top of the matrix's own offset.
      const f32 sq = v.dot(v) - v.x * v.x - v.z * v.z;
      const f32 h = sq > 0.0f ? std::sqrt(sq) : 0.0f;
      const KxVector3 t = pos(mOffsetMat);
      E = E + KxVector3{t.x, t.y + (v.y < 0.0f ? -h : h), t.z};
    }
    if (mEffectorControl & 2) eff.mpJoint->mWorldMatrix = W * mOffsetMat;
    else mEffectorRot = W;
  }

  if (mEffectorTargetModelEnable && !coincide)
    if (const uModel::Joint* t = jointOf(getEffectorTargetModel(), s32(mEffectorTargetJointNo))) E = pos(t->mWorldMatrix);
  if (mManipulateEffectorPos) E = saved;
  return E;
}

// Without a pole source, U stays as it is and only mUpVectorPos is refreshed; otherwise U is
// turned so that its Y axis leans toward the pole.
void uCnsIK::pole(uModel*, const KxVector3& E, bool coincide, KxMatrix* U) {
  const KxVector3 rootPos = pos(mJointInfo[0].mFrame);
  const KxVector3 T = E - rootPos;
  const KxVector3 Z0 = row(mJointInfo[0].mFrame, 2);
  if (!mManipulateUpVector && !mUpVectorTargetModelEnable) {
    // A target along the root's Z axis names no side: keep the last pole.
    const KxVector3 c = Z0.cross(T);
    const f32 l2 = c.dot(c);
    // A point 100 units to the side of the midpoint between root and target. For a tiny cross
    // product the division may give infinity, so the result is checked before it is stored.
    const KxVector3 up = (rootPos + E) * 0.5f + c * (100.0f / std::sqrt(l2));
    if (l2 >= kEps && finite(up)) mUpVectorPos = up;
    return;
  }
  bool taken = false;
  if (mUpVectorTargetModelEnable && !coincide)
    if (const uModel::Joint* t = jointOf(getUpVectorTargetModel(), s32(mUpVectorTargetJointNo))) {
      mUpVectorPos = pos(t->mWorldMatrix);
      taken = true;
    }
  // Only an up-vector target that is off or coincides leaves the plane; a
  // missing joint still turns it toward the last pole.
  if (!mManipulateUpVector && !taken && (!mUpVectorTargetModelEnable || coincide)) return;
  // X stays on the target and only the roll around it follows the pole.
  axisFrame(U, 1, 2, T, mUpVectorPos - rootPos, rootPos);
}

// Gives the axes that the limits are measured in: the solving plane, or the reference joint turned
// by an offset whose angles are in radians.
KxMatrix uCnsIK::limitFrame(uModel* model, const KxMatrix& U) const {
  if (mLimitCoord != 1) return U;
  const f32 cx = std::cos(mLimitCoordOffset.x), sx = std::sin(mLimitCoordOffset.x);
  const f32 cy = std::cos(mLimitCoordOffset.y), sy = std::sin(mLimitCoordOffset.y);
  const f32 cz = std::cos(mLimitCoordOffset.z), sz = std::sin(mLimitCoordOffset.z);
  // Turns about X, then Y, then Z, for row vectors.
  const KxMatrix Q{cy * cz, cy * sz, -sy, 0,
                   sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0,
                   cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0,
                   0, 0, 0, 1};
  // With Q on the left, the offset turns about the reference joint's own axes.
  const KxMatrix N = Q * uConstraint::getRefJointMatrix(model, u32(mJointInfo[0].mJntNo) & kJointNoMask);
  KxMatrix L = KxMatrix::IDENTITY;
  // Picks the same bone and up axes as the gathered frames, so the limit angles refer to the bone.
  axisFrame(&L, 1, 2, axisRow(N, mDir), axisRow(N, mUp), pos(N));
  return L;
}

// Walks down the chain with P as the solved world matrix of the entry before, so every local
// matrix is relative to the solved parent and not the posed one.
void uCnsIK::localMatrices(uModel* model, u32 count) {
  KxMatrix P = parentWorld(mJointInfo[0].mpJoint, model);
  for (u32 i = 0; i < count; ++i) {
    JointInfo& e = mJointInfo[i];
    e.mSolvedWorld = e.mFrameOffset * e.mSolvedFrame;
    if (!mUseScale) {
      e.mSolvedLocal = e.mSolvedWorld * rigidInverse(P);
    } else {
      f32 l[3];
      const KxMatrix pn = nModelMath::normalisedRows(P, l);
      e.mSolvedLocal = e.mSolvedWorld * rigidInverse(pn);
      // Takes the parent's scale out of the offset: 6 under a row of length 2 is stored as 3. Rows
      // with no length are skipped to avoid a division by zero.
      for (u32 c = 0; c < 3; ++c)
        if (l[c] >= kEps) e.mSolvedLocal.m[3][c] /= l[c];
    }
    P = e.mSolvedWorld;
  }
}
