/*
 * Solves a two- or three-bone chain in world space and writes the result straight into the joints'
 * world matrices. Settings arrive through the property list or a resource; update() then measures
 * the bones and attaches the unit to the chain's last joint. On each run, applyJoint picks solve3
 * or solve4, and prelude first fills the shared solve state (root, target line, hinge, bend
 * direction). The solver places the joints in mPos, and rebuild turns those places into matrices.
 * The ground probe runs inside prelude, because rebuild later reads the state, height and normal
 * it leaves behind.
 */
#include "engine/constraint/uCnsTinyIK.h"

#include "engine/constraint/rCnsTinyIK.h"
#include "engine/core/KxProperty.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/uCoord.h"
#include "engine/geometry/KxGeometry.h"
#include "engine/model/nModelMath.h"

KX_DEFINE_DTI(uCnsTinyIK, uConstraint, 0);

namespace {

using nModelMath::qlerp;
using nModelMath::qmul;

constexpr f32 kTiny = 1.1920929e-7f;  // 2^-23
constexpr KxVector4 kNoTranslation{0.0f, 0.0f, 0.0f, 1.0f};

// Matrices here use row vectors: rows 0 to 2 hold the axes and row 3 the position, so a child's
// world matrix is local * parent.
KxVector3 rowOf(const KxMatrix& m, u32 r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }
KxVector3 posOf(const KxMatrix& m) { return rowOf(m, 3); }

void setPos(KxMatrix* m, const KxVector3& p) {
  m->m[3][0] = p.x, m->m[3][1] = p.y, m->m[3][2] = p.z, m->m[3][3] = 1.0f;
}

void scaleRows(KxMatrix* m, f32 f) {
  for (u32 r = 0; r < 3; ++r)
    for (u32 c = 0; c < 3; ++c) m->m[r][c] *= f;
}

// The world axis an axis code names among the rotation rows; zero for none.
KxVector3 axisOf(const KxMatrix& m, u32 code) {
  // The low two bits pick X, Y or Z as 1, 2 or 3, and bit 4 reverses the axis. Code 6 is 4 + 2, so
  // it gives the negated Y row.
  const u32 i = code & 3;
  if (!i) return {};
  const KxVector3 a = rowOf(m, i - 1);
  return (code & 4) ? -a : a;
}

// The rotation rows, divided by the scale s first, as a quaternion.
KxQuaternion quatOfRows(KxMatrix m, f32 s) {
  // The division relies on s not being 0; prelude turns a zero scale away before any caller gets
  // here.
  if (s != 1.0f) scaleRows(&m, 1.0f / s);
  return uCoord::matrixToQuat(m);
}

// Overwrites rows 0 to 2 only, so the position in row 3 survives. Any scale in the old rows is
// lost and has to be put back by the caller.
void setRotation(KxMatrix* m, const KxQuaternion& q) {
  const KxMatrix r = uCoord::quatToMatrix(q);
  for (u32 i = 0; i < 3; ++i)
    for (u32 c = 0; c < 4; ++c) m->m[i][c] = r.m[i][c];
}

// The shortest turn from unit vector a onto unit vector b; a nearly opposite
// pair turns half round an axis across a.
KxQuaternion shortestArc(const KxVector3& a, const KxVector3& b) {
  // A vector of no length has no direction to turn from or to, so the result is no turn at all.
  if (a.dot(a) < kTiny || b.dot(b) < kTiny) return KxQuaternion::IDENTITY;
  const f32 d = a.dot(b);
  if (d >= -0.999f) {
    // With an angle A between the vectors, sa is 2cos(A/2). The cross product has length sin(A),
    // so dividing it by sa leaves sin(A/2) along the axis, and sa / 2 is the matching w. At 90
    // degrees d is 0, sa is 1.414 and w is 0.707. Near 180 degrees sa goes to 0, which is why
    // those pairs take the other path.
    const f32 sa = std::sqrt(2.0f * (1.0f + d));
    const KxVector3 c = a.cross(b) * (1.0f / sa);
    return {c.x, c.y, c.z, sa * 0.5f};
  }
  // Picks a helper axis that cannot be parallel to a: one whose component in a is almost 0, or Z
  // once both x and y are known to be at least 0.01. The cross product below therefore has a
  // usable length.
  const KxVector3 r = std::fabs(a.x) < 0.01f ? KxVector3::UNIT_X
                      : std::fabs(a.y) < 0.01f ? KxVector3::UNIT_Y
                                                : KxVector3::UNIT_Z;
  const KxVector3 axis = a.cross(r).normalized();
  return {axis.x, axis.y, axis.z, -4.371139e-08f};
}

// The fraction k of a turn: the spherical interpolation from the identity.
KxQuaternion partOfTurn(KxQuaternion q, f32 k) {
  // q and -q are the same rotation; the one with w >= 0 describes the shorter way round, and that
  // is the turn to be divided.
  if (q.w < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
  const f32 sv = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  if (sv < kTiny) return KxQuaternion::IDENTITY;
  // Works on the half angle. For a 90 degree turn and k = 0.5, atan2 gives 45 degrees, half
  // becomes 22.5, and the result is a 45 degree turn.
  const f32 half = std::atan2(sv, q.w) * k;
  const f32 f = std::sin(half) / sv;
  return {q.x * f, q.y * f, q.z * f, std::cos(half)};
}

// Rounding can leave a square that should be 0 a little below it.
f32 rootOrZero(f32 v) { return v > 0.0f ? std::sqrt(v) : 0.0f; }

// Written as !(k > 0) so that a NaN also becomes 0. An infinite k, as a resist of 0 produces,
// becomes 1.
f32 clamp01(f32 k) { return !(k > 0.0f) ? 0.0f : k > 1.0f ? 1.0f : k; }

}  // namespace

uCnsTinyIK::uCnsTinyIK() {
  mParam.copy(sCollision::Param::getDefault());
  sCollision::initHitList(&mCache);
  // Called for the side codes as much as for the directions: the setters derive mIKSide and
  // mFitSide from the default up codes. Direction 6 with up 3 gives side 1.
  setIKDir(6);
  setFitDir(2);
}

uCnsTinyIK::~uCnsTinyIK() {
  // Detaches from the joint before the hit list and the resource reference are given up.
  remove();
  sCollision::releaseHitList(&mCache);
  if (mpResource) mpResource->release();
  mpResource = nullptr;
}

void uCnsTinyIK::registerProperties(KxPropertyList* list) {
  uConstraint::registerProperties(list);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpResource", this, "resource", &uCnsTinyIK::getResourceForProp, nullptr,
                    &uCnsTinyIK::setResourceForProp, nullptr, 0);
  // Each element written here goes through setJointNo and so re-links the unit.
  list->addArrayAccessor<KX_PROP_U8>("mJointNo", this, &uCnsTinyIK::getJointNo, &uCnsTinyIK::getJointNumMax,
                                     &uCnsTinyIK::setJointNo, &uCnsTinyIK::setJointNumMax);
  list->addAccessor<KX_PROP_U32>("mIKDir", this, &uCnsTinyIK::getIKDir, &uCnsTinyIK::setIKDir);
  list->addAccessor<KX_PROP_U32>("mIKUp", this, &uCnsTinyIK::getIKUp, &uCnsTinyIK::setIKUp);
  list->addAccessor<KX_PROP_U32>("mFitDir", this, &uCnsTinyIK::getFitDir, &uCnsTinyIK::setFitDir);
  list->addAccessor<KX_PROP_U32>("mFitUp", this, &uCnsTinyIK::getFitUp, &uCnsTinyIK::setFitUp);
  list->addAccessor<KX_PROP_U32>("mAttr", this, &uCnsTinyIK::getAttr, &uCnsTinyIK::setAttr);
  list->addAccessor<KX_PROP_U32>("mBlendMode", this, &uCnsTinyIK::getBlendMode, &uCnsTinyIK::setBlendMode);
  list->addAccessor<KX_PROP_U32>("mJntRotMode", this, &uCnsTinyIK::getJntRotMode, &uCnsTinyIK::setJntRotMode);
  list->addAccessor<KX_PROP_U32>("mEffRotMode", this, &uCnsTinyIK::getEffRotMode, &uCnsTinyIK::setEffRotMode);
  list->addAccessor<KX_PROP_U32>("mFitMode", this, &uCnsTinyIK::getFitMode, &uCnsTinyIK::setFitMode);
  list->addAccessor<KX_PROP_U32>("mFitBlendMode", this, &uCnsTinyIK::getFitBlendMode,
                                 &uCnsTinyIK::setFitBlendMode);
  // An input only when mFitBlendMode is 1. In the other modes rebuild overwrites it with the rate
  // it worked out from the ground height.
  list->addField<KX_PROP_F32>("mFitBlendRate", this, &mFitBlendRate);
  list->addField<KX_PROP_VECTOR3>("mEffPos", this, &mEffPos);
  list->addField<KX_PROP_F32>("m3BonePushResist", this, &m3BonePushResist);
  list->addField<KX_PROP_F32>("m3BonePullResist", this, &m3BonePullResist);
  list->addField<KX_PROP_U32>("mCollisionMode", this, &mCollisionMode);
  list->addField<KX_PROP_F32>("mGroundLevel", this, &mGroundLevel);
  list->addField<KX_PROP_F32>("mGroundOffset", this, &mGroundOffset);
  list->addField<KX_PROP_F32>("mGroundBlendDist", this, &mGroundBlendDist);
  list->addField<KX_PROP_F32>("mCheckGroundLengthUpper", this, &mCheckGroundLengthUpper);
  list->addField<KX_PROP_F32>("mCheckGroundLengthLower", this, &mCheckGroundLengthLower);
  // Data names the other unit: held weakly, and only a light IK is taken.
  list->addAccessor<KX_PROP_CLASSREF>("mpCashShareIK", this, &uCnsTinyIK::getCashShareIKForProp,
                                      &uCnsTinyIK::setCashShareIK, KX_PROP_REFERENCE);
  list->addField<KX_PROP_U32>("mCashTargetJntNo", this, &mCashTargetJntNo);
  list->addField<KX_PROP_F32>("mCashRange", this, &mCashRange);
  list->addField<KX_PROP_U32>("col_type", this, &mParam.mTypeMask, KX_PROP_TOOL_0800);
  list->addField<KX_PROP_U32>("col_group", this, &mParam.mGroupMask, KX_PROP_TOOL_0800);
  list->addField<KX_PROP_U32>("col_filter", this, &mParam.mAttributeMask, KX_PROP_TOOL_0800);
}

// ------------------------------------------------------------------ settings

u32 uCnsTinyIK::sideCode(u32 dir, u32 up) {
  const u32 d = dir & 3, u = up & 3;
  // Code 0 makes axisOf return a zero vector, so a missing or doubled axis leaves the solve
  // without a hinge.
  if (!d || !u || d == u) return 0;
  // up x dir of the positive axes: the third axis, positive when (up, dir)
  // runs in the cyclic order X, Y, Z.
  const u32 third = 6 - d - u;
  // For dir 1 (X) and up 3 (Z), 3 % 3 + 1 is 1, so the order is cyclic and Z x X gives +Y, code 2.
  // For dir 6 (-Y) and up 3, the order is not cyclic but one axis is reversed; the two signs
  // cancel and the result is +X, code 1.
  const bool cyclic = (u % 3) + 1 == d;
  const bool oneReversed = ((dir ^ up) & 4) != 0;
  return third | (cyclic == oneReversed ? 4u : 0u);
}

// Keeps the three code bits and derives the side again. The other direction and up setters do the
// same, so a stored side code matches its pair whichever half is set first.
void uCnsTinyIK::setIKDir(u32 code) {
  mIKDir = u8(code & 7);
  mIKSide = u8(sideCode(mIKDir, mIKUp));
}

void uCnsTinyIK::setIKUp(u32 code) {
  mIKUp = u8(code & 7);
  mIKSide = u8(sideCode(mIKDir, mIKUp));
}

void uCnsTinyIK::setFitDir(u32 code) {
  mFitDir = u8(code & 7);
  mFitSide = u8(sideCode(mFitDir, mFitUp));
}

void uCnsTinyIK::setFitUp(u32 code) {
  mFitUp = u8(code & 7);
  mFitSide = u8(sideCode(mFitDir, mFitUp));
}

void uCnsTinyIK::setJointNo(u8 value, u32 i) {
  // An index outside the chain is ignored; a valid one re-links at once, since the effector or the
  // bone lengths may have changed.
  if (i >= JOINT_MAX) return;
  mJointNo[i] = value;
  update();
}

cResource* uCnsTinyIK::getResource() const { return mpResource; }

void uCnsTinyIK::setResource(cResource* resource) {
  // A failed cast changes nothing, so the resource cannot be cleared through here; a null passed
  // to setIKLiteResource does that.
  if (rCnsTinyIK* r = kxCast<rCnsTinyIK>(resource)) setIKLiteResource(r);
}

void uCnsTinyIK::setResourceForProp(cResource* resource) {
  // A resource of another class from data is no light IK's settings.
  if (!resource || kxCast<rCnsTinyIK>(resource)) setIKLiteResource(static_cast<rCnsTinyIK*>(resource));
}

void uCnsTinyIK::setIKLiteResource(rCnsTinyIK* res) {
  // Setting the resource already held does not copy its values again, so settings changed one by
  // one since then are kept.
  if (res == mpResource) return;
  // The new reference first: the old one may be the same file's last.
  if (res) res->addRef();
  if (mpResource) mpResource->release();
  mpResource = res;
  // Without a resource the unit is unlinked, but the settings copied earlier stay as they are.
  if (!res) {
    remove();
    return;
  }
  // Goes through the setters where there is one, so that values are masked and side codes derived.
  // mEffPos, mGroundLevel, mFitBlendRate and mpCashShareIK are not taken from the resource and
  // keep their values.
  setAttr(res->mAttr);
  // Written directly rather than through setJointNo, which would re-link for every number. The
  // single update() at the end does it once all are in place.
  for (u32 i = 0; i < JOINT_MAX; ++i) mJointNo[i] = u8(res->mJointNo[i]);
  setIKDir(res->mIKDir);
  setIKUp(res->mIKUp);
  setFitDir(res->mFitDir);
  setFitUp(res->mFitUp);
  setBlendMode(res->mBlendMode);
  setJntRotMode(res->mJntRotMode);
  setEffRotMode(res->mEffRotMode);
  setFitMode(res->mFitMode);
  setFitBlendMode(res->mFitBlendMode);
  m3BonePushResist = res->m3BonePushResist;
  m3BonePullResist = res->m3BonePullResist;
  mCollisionMode = res->mCollisionMode;
  mGroundOffset = res->mGroundOffset;
  mGroundBlendDist = res->mGroundBlendDist;
  mCheckGroundLengthUpper = res->mCheckGroundLengthUpper;
  mCheckGroundLengthLower = res->mCheckGroundLengthLower;
  mParam.mTypeMask = res->mParam.mTypeMask;
  mParam.mGroupMask = res->mParam.mGroupMask;
  mParam.mAttributeMask = res->mParam.mAttributeMask;
  mCashTargetJntNo = u32(res->mCashTargetJntNo);
  mCashRange = res->mCashRange;
  update();
}

// ------------------------------------------------------------------ linking

u32 uCnsTinyIK::countChain(const uModel* model) const {
  if (!model || !model->getJoint(0)) return 0;
  // Counting stops at the first gap: the numbers 5, 6, 255, 8 give 2 even if joint 8 exists.
  u32 n = 0;
  while (n < JOINT_MAX && mJointNo[n] != NO_JOINT && model->getJointFromNo(mJointNo[n])) ++n;
  return n;
}

void uCnsTinyIK::update() {
  // Detaches first, so that a repeated call cannot leave the unit attached to a former effector. A
  // chain of fewer than three joints then stays detached.
  remove();
  uModel* model = getModel();
  if (!model) return;
  const u32 n = countChain(model);
  // mLength[i - 1] is the bone from joint i - 1 to joint i, measured from the child's offset
  // without model scale; the solvers multiply by the scale themselves.
  for (u32 i = 1; i < n; ++i) mLength[i - 1] = model->getJointFromNo(mJointNo[i])->mOffset.length();
  if (n >= 3) attachJointNo(model, mJointNo[n - 1]);
}

void uCnsTinyIK::remove() { detachJoint(); }

// ------------------------------------------------------------------ ground

f32 uCnsTinyIK::modelScale(const uModel* model) const { return model ? model->mScale.x : 1.0f; }

u32 uCnsTinyIK::checkGround(KxVector3* target) {
  // Cleared before anything can return early, so a miss reads as no ground and rebuild leaves the
  // effector's slope alone.
  mGroundState = GROUND_NONE;
  if (!target) return mGroundState;
  const f32 s = modelScale(getModel());
  const f32 off = mGroundOffset * s;
  const f32 y = target->y;
  // The probe is centred on the target less the scaled offset; the two check lengths are used
  // unscaled. With y = 50, an offset of 10 and both lengths 100, it runs from 140 down to -60.
  const KxLineSegment probe{{target->x, y - off + mCheckGroundLengthUpper, target->z},
                            {target->x, y - off - mCheckGroundLengthLower, target->z}};
  f32 ground;
  // The fixed level needs no collision system, and the probe's lengths do not limit it.
  if (mCollisionMode == 1) {
    ground = mGroundLevel;
    mGroundNormal = KxVector3{0.0f, 1.0f, 0.0f};
  } else {
    sCollision* system = sCollision::get();
    if (!system) return mGroundState;
    sCollision::TriangleInfo hit;
    u32 found = 0;
    if (mCollisionMode == 3) {
      // Units can share one gathered set of triangles: the named unit's cache is used, or this
      // unit's own if none is named.
      uCnsTinyIK* owner = getCashShareIK();
      if (!owner) owner = this;
      found = system->traceLineSegmentInCache(probe, &owner->mCache, false, &hit, mParam);
      if (!found) {
        // A miss may only mean that the cache was gathered elsewhere, so it is gathered anew
        // around the owner's model and traced once more. A second miss counts as no ground.
        owner->refreshCache();
        hit = sCollision::TriangleInfo();
        found = system->traceLineSegmentInCache(probe, &owner->mCache, false, &hit, mParam);
      }
    } else if (mCollisionMode == 2) {
      found = system->traceLineSegmentWithHint(probe, &mLastHit, false, &hit, mParam);
      // Stored only on a hit, so the hint for the next trace remains the last triangle that was
      // really found.
      if (found) mLastHit = hit;
    } else {
      found = system->traceLineSegment(probe, false, &hit, mParam);
    }
    if (!found) return mGroundState;
    ground = hit.mHitPos.y;
    mGroundNormal = KxVector3{hit.mPlane.nx, hit.mPlane.ny, hit.mPlane.nz};
  }
  // The height of the target above the ground once the offset is taken off. With an offset of 10
  // and ground at 5, a target at 12 gives -3 and is lifted to 15. One at 20 gives 5 and keeps its
  // place, but counts as near when the blend distance is 10.
  const f32 height = y - off - ground;
  if (height <= 0.0f) {
    mGroundHeight = 0.0f;
    mGroundState = GROUND_LIFTED;
    target->y = off + ground;
  } else {
    mGroundHeight = height;
    const f32 reach = s * mGroundBlendDist;
    // The fixed level counts its border as near, a cast hit does not.
    if (mCollisionMode == 1 ? reach >= height : reach > height) mGroundState = GROUND_NEAR;
  }
  return mGroundState;
}

void uCnsTinyIK::refreshCache() {
  sCollision* system = sCollision::get();
  if (!system) return;
  const uModel* model = getModel();
  KxVector3 centre = model ? model->mPos : KxVector3{};
  // The default number 255 names no joint, so the sphere is then centred on the model's position.
  if (model && mCashTargetJntNo <= 254 && model->getJoint(0))
    if (const uModel::Joint* j = model->getJointFromNo(s32(mCashTargetJntNo))) {
      // Only x and z follow the joint; y stays at the model's own height.
      centre.x = j->mWorldMatrix.m[3][0];
      centre.z = j->mWorldMatrix.m[3][2];
    }
  KxGeomSphere sphere;
  sphere.mSphere = KxSphere{centre.x, centre.y, centre.z, modelScale(model) * mCashRange};
  // The gather hands the old block back to the pool before it takes one.
  system->collectCandidates(&sphere, &mCache, mParam);
}

// ------------------------------------------------------------------ solve

void uCnsTinyIK::applyJoint(uModel::Joint*, uModel* model) {
  if (!mEnable) return;
  if (!model) model = getModel();
  // Counted again on each run, so a chain that no longer maps to three joints is left in its
  // animated pose.
  const u32 n = countChain(model);
  if (n < 3) return;
  uModel::Joint* j[JOINT_MAX] = {};
  for (u32 i = 0; i < n; ++i) j[i] = model->getJointFromNo(mJointNo[i]);
  // The x scale stands for all three axes throughout the solve.
  const f32 s = modelScale(model), w = mBlendWeight;
  if (n == 4) solve4(model, j, s, w);
  else solve3(model, j, s, w);
}

bool uCnsTinyIK::prelude(uModel*, uModel::Joint** j, u32 n, f32 s, f32 w, KxVector3* target) {
  // A weight of 0 keeps the animated pose, and a scale of 0 would be divided by in rebuild.
  if (w == 0.0f || s == 0.0f) return false;
  // Takes the bone lengths from the joints' current translations instead of the offsets measured
  // in update(), for chains whose bones are animated in length.
  if (mAttr & ATTR_LIVE_LENGTHS)
    for (u32 i = 0; i < n; ++i) mLength[i] = j[i + 1]->mTrans.length();
  mPos[0] = posOf(j[0]->mWorldMatrix);
  const KxVector3 eff = posOf(j[n]->mWorldMatrix);
  KxVector3 t = (mAttr & ATTR_EFF_POS) ? mEffPos : eff;
  // Comes before the weight is applied, so that a partial weight also eases the drop onto the
  // ground.
  if (mAttr & ATTR_GROUND) checkGround(&t);
  // In blend mode 1 the weight moves the target itself: at 0.25 the chain is solved for a point a
  // quarter of the way from the animated effector to the target. Mode 0 solves for the full target
  // and mixes rotations afterwards.
  if (w != 1.0f && mBlendMode == 1) t = eff + (t - eff) * w;
  mD = t - mPos[0];
  mDist = mD.length();
  mHinge = axisOf(j[0]->mWorldMatrix, mIKSide);
  // The bend direction is square to both the target line and the hinge, so the middle joints move
  // out in the plane the hinge defines.
  mBend = mD.cross(mHinge).normalized();
  *target = t;
  return true;
}

void uCnsTinyIK::solve3(uModel* model, uModel::Joint** j, f32 s, f32 w) {
  KxVector3 t;
  // With the target on the root there is no line to solve along, and the pose is left untouched.
  if (!prelude(model, j, 2, s, w, &t) || mDist < kTiny) return;
  const f32 l0 = s * mLength[0], l1 = s * mLength[1];
  const KxVector3 u = mD * (1.0f / mDist);
  // Out of reach: the chain is laid straight towards the target and the effector stops short of
  // it.
  if (mDist >= l0 + l1) {
    mPos[1] = mPos[0] + u * l0;
    mPos[2] = mPos[0] + u * (l0 + l1);
  } else if (mDist < std::fabs(l0 - l1)) {
    mPos[1] = mPos[0] - u * l0;
    mPos[2] = mPos[0] - u * (l0 - l1);
  } else {
    // Law of cosines: a is how far along the target line the middle joint lies, h how far out from
    // it. Bones of 13 and 15 with a distance of 14 give a = (169 - 225 + 196) / 28 = 5 and h =
    // sqrt(169 - 25) = 12.
    const f32 a = (l0 * l0 - l1 * l1 + mDist * mDist) / (2.0f * mDist);
    const f32 h = rootOrZero(l0 * l0 - a * a);
    mPos[1] = mPos[0] + u * a + mBend * ((mAttr & ATTR_BEND_FLIP) ? -h : h);
    mPos[2] = t;
  }
  rebuild(j, 2, s, w, mBend.cross(mD));
  if (w != 1.0f && mBlendMode == 0) blendRotations(model, j, 2, w);
}

void uCnsTinyIK::solve4(uModel* model, uModel::Joint** j, f32 s, f32 w) {
  KxVector3 t;
  if (!prelude(model, j, 3, s, w, &t) || mDist <= kTiny) return;
  const f32 l0 = s * mLength[0], l1 = s * mLength[1], l2 = s * mLength[2];
  const f32 total = l0 + l1 + l2, l01 = l0 + l1;
  const KxVector3 u = mD * (1.0f / mDist);
  // The hinge with its part along the target line removed, so it is square to both the line and
  // mBend. Its length is not 1.
  const KxVector3 side = mBend.cross(mD);
  if (mDist >= total) {
    mPos[1] = mPos[0] + u * l0;
    mPos[2] = mPos[0] + u * l01;
    mPos[3] = mPos[0] + u * total;
  } else {
    // The last bone keeps its animated angle to the root-to-end line.
    const KxVector3 p0 = posOf(j[0]->mWorldMatrix), p3 = posOf(j[3]->mWorldMatrix);
    // Both vectors are read from the animated matrices, which rebuild has not yet overwritten.
    const KxVector3 e0 = p3 - posOf(j[2]->mWorldMatrix), v = p3 - p0;
    KxMatrix ft = KxMatrix::IDENTITY, fc = KxMatrix::IDENTITY;
    // ft is a frame on the target line and fc the same frame on the animated line. Reading e0 in
    // fc and writing it out in ft carries the last bone over with its angle to the line unchanged.
    makeAxisMatrix(&ft, mIKDir, mIKSide, mD, mBend, kNoTranslation);
    makeAxisMatrix(&fc, mIKDir, mIKSide, v, v.cross(mHinge), kNoTranslation);
    // A rotation's inverse is its transpose.
    const KxVector3 inChain{e0.dot(rowOf(fc, 0)), e0.dot(rowOf(fc, 1)), e0.dot(rowOf(fc, 2))};
    KxVector3 e = ft.transformNormal(inChain);
    if (!(mAttr & ATTR_NO_RESIST)) {
      // c is the animated root-to-end distance: a positive diff means the chain is being pushed
      // together, a negative one that it is being pulled out.
      const f32 c = v.length(), diff = c - mDist;
      if (diff != 0.0f) {
        f32 k;
        KxVector3 goal;
        if (diff < 0.0f) {
          // With total 10, c = 6 and a target distance of 8, k is 2 / 4 = 0.5 at a resist of 1, so
          // the last bone turns halfway towards the target line. A resist of 2 halves that to
          // 0.25.
          k = -diff / ((total - c) * m3BonePullResist);
          goal = u;
        } else {
          // Pushed from 8 to 6 at a resist of 1, k is 2 / 8 = 0.25, and the last bone turns that
          // far towards the bend direction instead.
          k = diff / (c * m3BonePushResist);
          goal = (mAttr & ATTR_THIRD_FLIP) ? -mBend : mBend;
        }
        e = nModelMath::qturn(partOfTurn(shortestArc(e.normalized(), goal.normalized()), clamp01(k)), e);
      }
    }
    // The last bone is now fixed, so stepping back from the target by e gives the third joint's
    // place. What remains is a two-bone problem from the root to a3.
    const KxVector3 a3 = t - e, x3 = a3 - mPos[0];
    const f32 x = x3.length();
    if (x <= l01 && x > std::fabs(l0 - l1)) {
      const KxVector3 k = x3.cross(side).normalized();
      const f32 a = (l0 * l0 - l1 * l1 + x * x) / (2.0f * x);
      const f32 h = rootOrZero(l0 * l0 - a * a);
      mPos[1] = mPos[0] + x3 * (a / x) + k * ((mAttr & ATTR_BEND_FLIP) ? -h : h);
      mPos[2] = a3;
    } else if (x > l01) {
      // The third joint's wanted place is too far for the first two bones. They are treated as one
      // straight bone of length l01, which forms a triangle with the last bone and the target; the
      // bone's chosen angle is given up so that the effector still arrives.
      const f32 a = (l01 * l01 - l2 * l2 + mDist * mDist) / (2.0f * mDist);
      const f32 h = rootOrZero(l01 * l01 - a * a);
      // A last bone that leans towards mBend has its third joint on the opposite side of the line,
      // so the unflipped sign is negative here, in keeping with the goal chosen above.
      mPos[2] = mPos[0] + u * a + mBend * ((mAttr & ATTR_THIRD_FLIP) ? h : -h);
      mPos[1] = mPos[0] + (mPos[2] - mPos[0]).normalized() * l0;
    } else {
      // The third joint's place lies within |L0 - L1| of the root: the first
      // bone folds back away from it, and the third joint and the effector
      // end where the other cases put them. A place on the root (within a
      // ten-thousandth of the chain, where rounding alone sets the
      // direction) takes the target's direction.
      const KxVector3 along = x <= total * 1e-4f ? u : x3 * (1.0f / x);
      mPos[1] = mPos[0] - along * l0;
      mPos[2] = a3;
    }
    mPos[3] = t;
  }
  rebuild(j, 3, s, w, side);
  if (w != 1.0f && mBlendMode == 0) blendRotations(model, j, 3, w);
}

void uCnsTinyIK::rebuild(uModel::Joint** j, u32 n, f32 s, f32 w, const KxVector3& side) {
  // The animated effector matrix and joint positions are saved first: the loop below overwrites
  // them, while each turn needs both ends of the bone as animated, and fit mode 2 needs the old
  // effector rotation.
  const KxMatrix w0 = j[n]->mWorldMatrix;
  KxVector3 animated[JOINT_MAX];
  for (u32 i = 0; i <= n; ++i) animated[i] = posOf(j[i]->mWorldMatrix);
  for (u32 i = 0; i < n; ++i) {
    KxMatrix& m = j[i]->mWorldMatrix;
    const KxVector3 want = mPos[i + 1] - mPos[i];
    // Unscaled here, so that a turn that cannot be built leaves rows the
    // final scaling handles like the rest.
    if (s != 1.0f) scaleRows(&m, 1.0f / s);
    // Mode 0 builds the rotation anew from the bone's direction and the side axis. Mode 1 adds the
    // shortest turn from the animated bone to the solved one on top of the animated rotation, so
    // the joint's own twist is kept.
    if (mJntRotMode == 0) {
      makeAxisMatrix(&m, mIKDir, mIKSide, want, side, kNoTranslation);
    } else {
      const KxQuaternion arc = shortestArc((animated[i + 1] - animated[i]).normalized(), want.normalized());
      setRotation(&m, qmul(arc, uCoord::matrixToQuat(m)));
    }
    setPos(&m, mPos[i]);
  }
  KxMatrix& eff = j[n]->mWorldMatrix;
  // Mode 1 carries the effector along with the last bone by its local pose. The other modes keep
  // its animated world rotation.
  if (mEffRotMode == 1) {
    KxMatrix local = uCoord::quatToMatrix(j[n]->mQuat);
    setPos(&local, j[n]->mTrans);
    eff = local * j[n - 1]->mWorldMatrix;
    // The parent's rows are still unscaled at this point, so the product needs the scale here.
    // From now on eff is scaled whichever mode ran.
    if (s != 1.0f) scaleRows(&eff, s);
  }
  // The fits write unscaled rows into eff; this marks that the scale must be put back at the end,
  // since eff would otherwise be scaled twice.
  bool refitted = false;
  if ((mAttr & ATTR_FIT) && mGroundState != GROUND_NONE && mFitMode <= 2) {
    f32 r;
    if (mFitBlendMode == 1) {
      r = mFitBlendRate;
    } else {
      // Full fit when lifted onto the ground, fading out with height when near it: with a blend
      // distance of 10, scale 1 and height 2.5 the rate is 0.75. The test for 0 avoids the
      // division.
      r = mGroundState == GROUND_LIFTED || mGroundBlendDist == 0.0f ? 1.0f
                                                                    : 1.0f - mGroundHeight / (s * mGroundBlendDist);
      mFitBlendRate = r;
    }
    // In mode 1 no later step weights the rotation, so the weight goes in here. In mode 0
    // blendRotations applies it, and doing both would count it twice.
    if (mBlendMode == 1) r *= w;
    const KxQuaternion cur = quatOfRows(eff, s);
    const KxVector3 normal = mGroundNormal.normalized();
    // Mode 0 rebuilds the effector's frame on the normal, mode 1 only tips its fit axis onto the
    // normal and keeps the heading, and mode 2 tilts the animated rotation by the ground's slope
    // from upright.
    if (mFitMode == 0) {
      KxMatrix f = eff;
      if (s != 1.0f) scaleRows(&f, 1.0f / s);
      makeAxisMatrix(&f, mFitDir, mFitSide, normal, side, kNoTranslation);
      if (r == 1.0f) eff = f;
      else setRotation(&eff, qlerp(cur, uCoord::matrixToQuat(f), r));
    } else if (mFitMode == 1) {
      KxMatrix unscaled = eff;
      if (s != 1.0f) scaleRows(&unscaled, 1.0f / s);
      KxQuaternion arc = shortestArc(axisOf(unscaled, mFitDir).normalized(), normal);
      if (r != 1.0f) arc = qlerp(KxQuaternion::IDENTITY, arc, r);
      setRotation(&eff, qmul(arc, cur));
    } else {
      const KxQuaternion fit = qmul(shortestArc(KxVector3::UNIT_Y, normal), quatOfRows(w0, s));
      setRotation(&eff, qlerp(cur, fit, r));
    }
    refitted = true;
  }
  setPos(&eff, mPos[n]);
  if (s != 1.0f) {
    // Scaling waits until all rotations are built, since matrixToQuat and the local product above
    // work on unscaled rows. Positions are in row 3 and are not touched.
    for (u32 i = 0; i < n; ++i) scaleRows(&j[i]->mWorldMatrix, s);
    if (refitted) scaleRows(&eff, s);
  }
}

void uCnsTinyIK::blendRotations(uModel* model, uModel::Joint** j, u32 n, f32 w) {
  const uModel::Joint* up = j[0]->getParent();
  // A chain that starts at a joint with no parent is taken relative to the model's matrix for
  // index -1.
  const KxMatrix parent = up ? up->mWorldMatrix : model->getJointMatrix(-1);
  KxMatrix local[JOINT_MAX], inverse;
  // Every local matrix is taken from the solved world matrices before any of those is rewritten
  // below.
  for (u32 i = n; i >= 1; --i) {
    inverse.inverse(j[i - 1]->mWorldMatrix);
    local[i] = j[i]->mWorldMatrix * inverse;
  }
  inverse.inverse(parent);
  local[0] = j[0]->mWorldMatrix * inverse;
  for (u32 i = 0; i <= n; ++i) {
    f32 lengths[3];
    const KxQuaternion solved = uCoord::matrixToQuat(nModelMath::normalisedRows(local[i], lengths));
    // Mixes from the animated local rotation to the solved one. The local translation is kept from
    // the solve, so only the angles are weighted.
    KxMatrix m = uCoord::quatToMatrix(qlerp(j[i]->mQuat, solved, w));
    setPos(&m, posOf(local[i]));
    local[i] = m;
  }
  j[0]->mWorldMatrix = local[0] * parent;
  // Runs from root to effector, because each joint multiplies by its parent's matrix as already
  // blended.
  for (u32 i = 1; i <= n; ++i) j[i]->mWorldMatrix = local[i] * j[i - 1]->mWorldMatrix;
}
