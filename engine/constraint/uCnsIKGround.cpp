// The IK unit's contact with the world outside the chain: the ground probe
// below the target, and the write-back of every chain joint with the foot's
// turn toward the wanted rotation or flat onto the ground.
#include <cmath>

#include "engine/constraint/nCnsIKMath.h"
#include "engine/constraint/uCnsIK.h"
#include "engine/framework/uCoord.h"
#include "engine/model/nModelMath.h"

using namespace nCnsIKMath;

namespace {

// Without a parent the joint hangs from the model's matrix at index -1, so the root and the inner
// joints go through the same code.
const KxMatrix& parentWorld(const uModel::Joint* joint, uModel* model) {
  const uModel::Joint* parent = joint->getParent();
  return parent ? parent->mWorldMatrix : model->getJointMatrix(-1);
}

KxMatrix normalised(const KxMatrix& m) {
  f32 l[3];
  return nModelMath::normalisedRows(m, l);
}

// The first three rows are replaced whole, so a scale held in them is lost and callers that need
// it put it back.
void setRotation(KxMatrix* m, const KxQuaternion& q) {
  const KxMatrix r = uCoord::quatToMatrix(q);
  for (u32 i = 0; i < 3; ++i) setRow(m, i, row(r, i));
}

void scaleRow(KxMatrix* m, u32 r, f32 s) {
  for (u32 c = 0; c < 4; ++c) m->m[r][c] *= s;
}

}  // namespace

// Measures how high the target's sole stands over the ground. The result is 0 when it is beyond
// heel reach or an argument is null, 2 when it is within reach, and 1 when it touches, in which
// case E is set to heel height over the ground. The solve turns 2 into the near flag and 1 into
// both near and on-ground.
s32 uCnsIK::checkGround(KxVector3* E, sCollision::TriangleInfo* hit) {
  if (!E || !hit) return 0;
  const f32 s = getChainScale();
  const KxVector3 from{E->x, E->y + mCheckUpper * s, E->z}, to{E->x, E->y - mCheckLower * s, E->z};
  mGroundDistance = mCheckLower * s;
  sCollision* collision = sCollision::get();
  const bool found = collision && collision->traceLineSegment(from, to, false, hit, mGroundParam) != 0;
  mGroundHit = found ? 1 : 0;

  const f32 heel = mHeelOffset * s, reach = mHeelHeight * s;
  const uModel* model = getModel();
  const f32 modelY = model ? model->mPos.y : 0.0f;
  // The target's height follows the ground only while nobody else dictates its position.
  const bool adapt = mGroundDistAdapt && !mManipulateEffectorPos;
  f32 r;
  if (found) {
    const f32 groundY = hit->mHitPos.y;
    if (!adapt) {
      // With the target at 12, a heel of 2 and ground at 7, the sole is 3 above the ground.
      r = E->y - heel - groundY;
    } else {
      // The target keeps its height above the model's origin as its height
      // above the ground.
      r = E->y - heel - modelY;
      if (r < 0.0f) r = 0.0f;
      // For a model at height 0, a target at 12, a heel of 2 and ground at 5, r is 10 and the
      // target rises to 17.
      E->y = heel + groundY + r;
      // Kept for frames in which the probe finds nothing.
      mGroundHeight = groundY;
      mGroundRemembered = 1;
    }
    if (r < 0.0f) r = 0.0f;
    mGroundDistance = r;
    if (r > reach) return 0;
    // Stored only for a hit within reach; otherwise the last normal stays and serves the assumed
    // plane below.
    mGroundNormal = KxVector3{hit->mPlane.nx, hit->mPlane.ny, hit->mPlane.nz}.normalized();
  } else {
    const f32 g = mGroundLevel, u = E->y - heel;
    r = u - g > 0.0f ? u - g : 0.0f;
    mGroundDistance = r;
    if (adapt && mGroundRemembered) {
      const f32 above = u - modelY > 0.0f ? u - modelY : 0.0f;
      E->y = heel + above + (r < mCheckLower ? r : mGroundHeight);
    }
    if (r > reach) return 0;
    // The assumed ground plane stands in for a hit.
    mGroundHit = 1;
    const KxVector3 n = mGroundNormal;
    hit->mHitPos = KxVector3{E->x, g, E->z};
    hit->mPlane = KxPlane{n.x, n.y, n.z, -n.dot(hit->mHitPos)};
  }
  // Both branches clamp r at zero, so the exact comparison holds for a sole on or under the
  // ground.
  if (r != 0.0f) return 2;
  E->y = heel + hit->mHitPos.y;
  return 1;
}

// Chain joints take the solved matrix, blended by weight, while the effector gets only a rotation
// and, with scale in use, a refitted offset and row lengths. The solve must have run first in the
// frame, because this reads its matrices, lengths and status flags.
void uCnsIK::uCnsJoint::applyJoint(uModel::Joint* joint, uModel* model) {
  uCnsIK* o = mpOwner;
  JointInfo* e = mpJointInfo;
  if (!o || !e || !joint || !model) return;
  const f32 w = o->mBlendWeight;
  if ((o->mJointNum != 3 && o->mJointNum != 4) || w <= kEps || !o->mEnable || !mEnable || o->hasDuplicateJoints())
    return;
  // Nothing solved this frame: the motion's pose stays.
  if (!o->mSolved) return;
  const bool useScale = o->mUseScale;
  // Length of the bone that leads to this joint; the root has none, hence the index tests further
  // down.
  const f32 prevLen = e->mIndex > 0 ? o->mJointInfo[e->mIndex - 1].mLen : 0.0f;
  KxMatrix& world = joint->mWorldMatrix;

  if (!mIsEffector) {
    if (w == 1.0f) {
      world = e->mSolvedWorld;
    } else {
      KxMatrix P = parentWorld(joint, model);
      KxMatrix current = world;
      if (useScale) P = normalised(P), current = normalised(current);
      const KxMatrix inv = rigidInverse(P);
      const KxMatrix lc = current * inv, li = e->mSolvedWorld * inv;
      KxVector3 t = pos(lc);
      // The offset keeps the motion's direction but takes the solver's bone length, so a partial
      // weight does not stretch or shorten the limb.
      if (t.dot(t) > kEps && e->mIndex > 0) t = t * (prevLen / t.length());
      const KxQuaternion qc = uCoord::matrixToQuat(lc), qi = uCoord::matrixToQuat(li);
      const f32 c = qdot(qc, qi), ac = std::fabs(c);
      f32 wc = 1.0f - w, wi = w;
      // Spherical blend weights: at w 0.25 and 60 degrees between the quaternions they are about
      // 0.82 and 0.30. For nearly equal rotations the sine nears zero, so the plain linear weights
      // stay.
      if (ac < 0.99999994f) {
        const f32 theta = std::acos(clampUnit(ac)), st = std::sin(theta);
        wc = std::sin((1.0f - w) * theta) / st;
        wi = std::sin(w * theta) / st;
      }
      // Opposite signs describe the long way round; negating one weight takes the short way.
      if (c < 0.0f) wc = -wc;
      KxMatrix local = uCoord::quatToMatrix(qadd(qscale(qc, wc), qscale(qi, wi)));
      setPos(&local, t);
      world = local * P;
    }
    // Both paths above leave unit rows, so the lengths measured while gathering are multiplied
    // back in.
    if (useScale) {
      scaleRow(&world, 0, e->mAxisScale.x);
      scaleRow(&world, 1, e->mAxisScale.y);
      scaleRow(&world, 2, e->mAxisScale.z);
      // The bone's own axis also takes the factor that lengthened mLen. Codes 3 to 5 share the
      // rows of 0 to 2, so code 4 scales row 1.
      if (validAxis(o->mDir)) scaleRow(&world, u32(o->mDir % 3), e->mScaleOffset);
    }
    return;
  }

  const bool wanted = o->mManipulateEffectorRot || o->mEffectorBehavior == 1;
  // The ground fit comes before the wanted rotation, which then serves only as its starting point.
  if (o->mFitHeel && (o->mStatus & STATUS_NEAR_GROUND)) {
    const KxQuaternion q0 = uCoord::matrixToQuat(wanted ? o->mEffectorRot : useScale ? normalised(world) : world);
    KxQuaternion q = q0;
    const s32 fd = o->mFitDir, fu = o->mFitUp;
    // Invalid or equal fit codes build no fitted frame: the foot keeps q0.
    if (validAxis(fd) && validAxis(fu) && fd % 3 != fu % 3) {
      KxMatrix fitted = normalised(world);
      // A code of 3 or more means the foot's axis points against the ground normal. The axis
      // numbers passed on below count from 1.
      const KxVector3 n = fd >= 3 ? -o->mGroundNormal : o->mGroundNormal;
      axisFrame(&fitted, u32(fd % 3) + 1, u32(fu % 3) + 1, n, row(world, u32(fu % 3)), pos(world));
      KxQuaternion qf = uCoord::matrixToQuat(fitted);
      const f32 reach = o->mHeelHeight * o->getChainScale();
      // So short a reach is no usable divisor, so the foot switches to the fitted rotation on
      // contact instead of fading.
      if (reach <= 0.1f) {
        q = (o->mStatus & STATUS_ON_GROUND) ? qf : q0;
      } else {
        const f32 d = o->mGroundDistance < reach ? o->mGroundDistance : reach;
        // Runs from 0 at the limit of reach to 1 on the ground: reach 4 and distance 1 give 0.75.
        const f32 t = (reach - d) / reach;
        if (qdot(q0, qf) < 0.0f) qf = qscale(qf, -1.0f);
        q = nModelMath::qnormalise(qadd(q0, qscale(qadd(qf, qscale(q0, -1.0f)), t)));
        o->mStatus |= STATUS_FIT_TO_GROUND;
      }
    }
    setRotation(&world, q);
  } else if (wanted) {
    // Measured before setRotation overwrites the rows that hold these lengths.
    const f32 len[3] = {nModelMath::rowLength(world, 0), nModelMath::rowLength(world, 1),
                        nModelMath::rowLength(world, 2)};
    const KxQuaternion q = fastBlend(uCoord::matrixToQuat(world), uCoord::matrixToQuat(o->mEffectorRot), w);
    setRotation(&world, q);
    if (useScale)
      for (u32 r = 0; r < 3; ++r) scaleRow(&world, r, len[r]);
  }

  if (useScale) {
    const KxMatrix P = normalised(parentWorld(joint, model));
    // Working against a unit parent lets the bone length and the joint's own scale be set exactly,
    // without the parent's scale entering twice.
    KxMatrix L = normalised(world) * rigidInverse(P);
    KxVector3 t = pos(L);
    if (t.length() > kEps && e->mIndex > 0) setPos(&L, t * (prevLen / t.length()));
    scaleRow(&L, 0, e->mAxisScale.x);
    scaleRow(&L, 1, e->mAxisScale.y);
    scaleRow(&L, 2, e->mAxisScale.z);
    world = L * P;
  }
}
