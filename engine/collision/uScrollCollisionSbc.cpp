/*
 * Drives one registered collision mesh from an owner's transform. setResource or setResourceForUI
 * obtains the entry handle that the other calls pass to sCollision, and setOwner picks the unit to
 * follow. Each move() then checks that the owner still exists, switches the entry or its chosen
 * parts on or off, builds a transform from the owner or one of its joints, and sends it only when
 * something calls for it. The last transform seen, mMove and mLastReset carry over between frames
 * and decide whether a move, a reset or nothing goes out. releaseSbc ends the registration and is
 * shared by every path that drops or replaces the mesh.
 */
#include "engine/collision/uScrollCollisionSbc.h"

#include <cmath>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/framework/uCoord.h"
#include "engine/model/uModel.h"

KX_DEFINE_DTI(uScrollCollisionSbc, uScrollCollision, 0);

namespace {

constexpr f32 kEps = 1.1920929e-7f;  // 2^-23
// An owner whose move line has this value skips the order test in setOwner.
constexpr u32 kNoLine = 127;
// Means "no joint" both as a mJointIndex value and as an entry of the model's joint map.
constexpr u32 kNoJoint = 255;

// The tolerance is absolute, not relative. From magnitude 2 upward neighbouring floats lie farther
// apart than kEps, so the test becomes plain equality there. A NaN is near nothing and so counts
// as a change.
bool near(f32 a, f32 b) { return std::fabs(a - b) <= kEps; }

// The standard rotation of a vector by a unit quaternion.
KxVector3 rotate(const KxQuaternion& q, const KxVector3& v) {
  // t is twice the cross product of q's vector part and v; the result is v + w*t + the cross
  // product of q's vector part and t. A quarter turn about Z, q = (0, 0, 0.7071, 0.7071), on v =
  // (1, 0, 0) gives t = (0, 1.4142, 0) and the result (0, 1, 0).
  const f32 tx = 2 * (q.y * v.z - q.z * v.y);
  const f32 ty = 2 * (q.z * v.x - q.x * v.z);
  const f32 tz = 2 * (q.x * v.y - q.y * v.x);
  return {v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
          v.z + q.w * tz + (q.x * ty - q.y * tx)};
}

}  // namespace

uScrollCollisionSbc::~uScrollCollisionSbc() { releaseSbc(); }

void uScrollCollisionSbc::releaseSbc() {
  sCollision* system = sCollision::get();
  // Queued, never at once: the moves this unit queued this frame point into
  // the entry's parts, and a slot freed now could be taken by another mesh
  // before they are applied. The entry is switched off meanwhile.
  if (system && mSbcHandle >= 0) system->unregistSbc(mSbcHandle);
  // With the handle at -1 and the resource null, a second call does nothing, so kill() followed by
  // the destructor releases the mesh once.
  mSbcHandle = -1;
  if (mpResource) mpResource->release();
  mpResource = nullptr;
}

void uScrollCollisionSbc::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  constexpr u16 kHidden = KX_PROP_NO_TABLE | KX_PROP_NO_SAVE;
  constexpr u16 kEvent = KX_PROP_NO_SAVE | KX_PROP_TOOL_0008;
  using U = uScrollCollisionSbc;
  list->addAccessor<KX_PROP_CLASSREF>("Owner", this, &U::getOwnerProp, &U::setOwnerProp, KX_PROP_REFERENCE);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("Resource(rCollision)", this, "resource", &U::getResource, nullptr, &U::setResourceProp, nullptr,
                    0);
  // The handle field is s32 for the callers' -1 tests; the entry reads it as u32.
  list->addRaw("SbcHandle", KX_PROP_U32, this, &mSbcHandle, 0, kHidden);
  list->addAccessor<KX_PROP_U32>("SbcType", this, &U::getSbcType, &U::setSbcType);
  list->addAccessor<KX_PROP_U32>("SbcGroup", this, &U::getSbcGroup, &U::setSbcGroup);
  // Read only in effect: the setter ignores the value, and the two events below do the switching.
  list->addAccessor<KX_PROP_BOOL>("ConnectEnable", this, &U::isConnectEnable, &U::setDummyBool);
  list->addEvent("Connect ON", this, &U::connectOn, kEvent);
  list->addEvent("Connect OFF", this, &U::connectOff, kEvent);
  list->addAccessor<KX_PROP_BOOL>("UseJointNo(Flag)", this, &U::isUseJointNoFlag, &U::setUseJointNoFlag);
  list->addAccessor<KX_PROP_BOOL>("UseJointIndex(Flag)", this, &U::isUseJointIndexFlag, &U::setUseJointIndexFlag);
  // Written straight to the field: the number alone selects no joint until its flag is on.
  list->addField<KX_PROP_U32>("UseJointNo", this, &mUseJointNo, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("JointIndex", this, &mJointIndex, KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_BOOL>("UseJointWorldMatrix", this, &U::isUseWorldMatrix, &U::setUseWorldMatrix);
  list->addField<KX_PROP_BOOL>("EraseWorldMatrixScale", this, &mEraseWorldMatrixScale);
  list->addField<KX_PROP_U32>("OffsetMode", this, &mOffsetMode);
  list->addField<KX_PROP_VECTOR3>("Offset", this, &mOffset);
  list->addField<KX_PROP_U32>("LimitMode", this, &mLimitMode);
  list->addField<KX_PROP_U32>("TargetPartsIndex", this, &mTargetPartsIndex);
  list->addField<KX_PROP_U32>("TargetPartsID", this, &mTargetPartsID);
  list->addAccessor<KX_PROP_BOOL>("OwnerMoveSyncEnable", this, &U::isOwnerMoveSyncEnable, &U::setOwnerMoveSyncEnable);
  list->addAccessor<KX_PROP_BOOL>("Sbc Active", this, &U::isSbcActive, &U::setSbcActiveForUI);
  list->addField<KX_PROP_BOOL>("mFlgNextForceUpdate", this, &mFlgNextForceUpdate, kHidden);
  list->addField<KX_PROP_BOOL>("mFlgNextForceResetset", this, &mFlgNextForceResetset, kHidden);
  list->addField<KX_PROP_BOOL>("Move", this, &mMove, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_VECTOR3>("Pos", this, &mPos, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_QUATERNION>("Qt", this, &mQt, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_MATRIX44>("WMat", this, &mWMat, KX_PROP_NO_TABLE);
  // Second names of the joint fields: written straight, without the clearing.
  list->addField<KX_PROP_BOOL>("ConnectModelJoint(IO)", this, &mConnectEnable, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_BOOL>("ConnectModelJointIndex(IO)", this, &mUseJointIndexFlag, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_U32>("UseJointIndex(IO)", this, &mJointIndex, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_BOOL>("ConnectJointNo(IO)", this, &mConnectEnable, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_U32>("UseJointNo(IO)", this, &mUseJointNo, KX_PROP_NO_TABLE);
}

KxObject* uScrollCollisionSbc::getOwnerProp() const { return mOwner.get(); }

void uScrollCollisionSbc::setOwnerProp(KxObject* owner) { setOwner(owner ? kxCast<uCoord>(owner) : nullptr); }

void uScrollCollisionSbc::setResourceProp(cResource* resource) {
  // The class test has to come before the static_cast, which checks nothing itself. Null passes on
  // and releases the current mesh.
  if (resource && !resource->getDTI()->isKindOf(&rCollision::DTI)) return;
  setResourceForUI(static_cast<rCollision*>(resource));
}

u32 uScrollCollisionSbc::getSbcType() const {
  const sCollision* system = sCollision::get();
  return system ? system->getSbcType(mSbcHandle) : 0;
}

void uScrollCollisionSbc::setSbcType(u32 type) {
  if (sCollision* system = sCollision::get()) system->setSbcType(mSbcHandle, type);
}

u32 uScrollCollisionSbc::getSbcGroup() const {
  const sCollision* system = sCollision::get();
  return system ? system->getSbcGroup(mSbcHandle) : 0;
}

void uScrollCollisionSbc::setSbcGroup(u32 mask) {
  if (sCollision* system = sCollision::get()) system->setSbcGroup(mask, mSbcHandle);
}

bool uScrollCollisionSbc::isSbcActive() const {
  const sCollision* system = sCollision::get();
  return system && system->isSbcActive(mSbcHandle);
}

// Follows joint number 0.
void uScrollCollisionSbc::connectOn() {
  mConnectEnable = mUseJointNoFlag = true;
  mUseJointIndexFlag = false;
  mJointIndex = mUseJointNo = 0;
}

void uScrollCollisionSbc::connectOff() {
  mConnectEnable = mUseJointIndexFlag = mUseJointNoFlag = false;
  mJointIndex = mUseJointNo = 0;
}

// Following by number and following by index exclude each other, so either setter clears the other
// mode. Switching on keeps mUseJointNo, which may therefore be set beforehand. Switching off ends
// joint following altogether: with index mode on joint 5, a false here also drops that index and
// the unit follows the owner itself.
void uScrollCollisionSbc::setUseJointNoFlag(bool on) {
  mConnectEnable = on;
  if (!on) mUseJointNo = 0;
  mUseJointIndexFlag = false;
  mJointIndex = 0;
  mUseJointNoFlag = on;
}

void uScrollCollisionSbc::setUseJointIndexFlag(bool on) {
  mConnectEnable = on;
  if (!on) mJointIndex = 0;
  mUseJointNoFlag = false;
  mUseJointNo = 0;
  mUseJointIndexFlag = on;
}

bool uScrollCollisionSbc::setResource(rCollision* resource) {
  releaseSbc();
  if (!resource) return true;
  sCollision* system = sCollision::get();
  if (!system) return false;
  const s32 handle = system->registSbc(resource, 0xFFFFFFFF, 1u << 0, true, 0);
  // The resource and handle are stored only after the registration succeeded, so a refusal leaves
  // the unit empty, with no reference taken.
  if (handle < 0) return false;
  mSbcHandle = handle;
  mpResource = resource;
  resource->addRef();
  system->setSbcOwner(mOwner.get(), handle);
  return true;
}

void uScrollCollisionSbc::setResourceForUI(rCollision* resource) {
  sCollision* system = sCollision::get();
  // These defaults give the same registration as setResource and apply when there is no old entry
  // to copy from.
  u32 type = 0xFFFFFFFF;
  u32 groupNo = 0;
  if (system && mSbcHandle >= 0 && u32(mSbcHandle) < system->getSbcNum() && system->getSbc(mSbcHandle)) {
    if (system->getSbcResource(mSbcHandle) == resource) {
      // The entry already holds the right mesh, so only this unit's own reference is brought into
      // line with it. The new reference is taken before the old one is given up.
      if (mpResource != resource) {
        if (resource) resource->addRef();
        if (mpResource) mpResource->release();
        mpResource = resource;
      }
      return;
    }
    // Has to be read before releaseSbc, which clears the handle.
    type = system->getSbcType(mSbcHandle);
    groupNo = system->getSbcGroupNo(mSbcHandle);
  }
  releaseSbc();
  if (!resource || !system) return;
  // The group number turns back into a mask here: group 3 registers as 1 << 3 = 8.
  const s32 handle = system->registSbc(resource, type, 1u << groupNo, true, 0);
  if (handle < 0) return;
  mSbcHandle = handle;
  mpResource = resource;
  resource->addRef();
}

void uScrollCollisionSbc::setOwner(uCoord* owner) {
  if (owner == mOwner.get()) return;
  mOwner = owner;
  // Makes the next frame with a moving owner count as a start, which sends the transform even if
  // it did not change.
  mMove = false;
  if (!owner) return;
  if (owner->getMoveLine() != kNoLine && owner->getMoveLine() >= getMoveLine()) {
    mOwner = nullptr;
    return;
  }
  // Lets move() tell a unit that never had an owner, which just waits, from one that lost it,
  // which is killed. It stays set when the owner is later set to null, so that too ends the unit
  // at its next move().
  mOwnerBound = true;
  // Both sources read mOwner, so it must be assigned before this.
  mPos = positionSource();
  mQt = rotationSource();
  if (sCollision* system = sCollision::get()) system->setSbcOwner(owner, mSbcHandle);
}

s32 uScrollCollisionSbc::getSbcHandle(cResource* const* collision) {
  const sCollision* system = sCollision::get();
  if (!system || !collision || !*collision) return -1;
  // With the same mesh registered several times, the entry with the lowest number is returned.
  for (u32 i = 0; i < system->getSbcNum(); ++i)
    if (const sCollision::Sbc* sbc = system->getSbc(s32(i)); sbc && sbc->mpResource == *collision) return s32(i);
  return -1;
}

// Null also means "use the owner itself", and *rotation is then left untouched; rotationSource
// relies on that by presetting it. The pointers lead into the model's joint, so use them at once
// and do not keep them.
const KxMatrix* uScrollCollisionSbc::jointMatrix(const KxQuaternion** rotation) const {
  const uModel* model = mConnectEnable ? kxCast<uModel>(mOwner.get()) : nullptr;
  if (!model) return nullptr;
  u32 index = kNoJoint;
  // The index goes straight to the joint array and is checked against the joint count; the number
  // is translated by the joint map. An index out of range does not fall back to the number.
  if (mUseJointIndexFlag) {
    if (mJointIndex != kNoJoint && mJointIndex < model->getJointNum()) index = mJointIndex;
  } else if (mUseJointNoFlag) {
    index = model->getJointMap()[mUseJointNo & 0xFF];
  }
  const uModel::Joint* joint = index == kNoJoint ? nullptr : model->getJoint(index);
  if (!joint) return nullptr;
  if (rotation) *rotation = &joint->mQuat;
  return &joint->getWorldMatrix();
}

KxQuaternion uScrollCollisionSbc::rotationSource() const {
  const uCoord* owner = mOwner.get();
  if (!owner) return KxQuaternion::IDENTITY;
  const KxQuaternion* rotation = &owner->mQuat;
  jointMatrix(&rotation);
  return *rotation;
}

KxVector3 uScrollCollisionSbc::positionSource() const {
  const uCoord* owner = mOwner.get();
  if (!owner) return {};
  const KxMatrix* joint = jointMatrix(nullptr);
  KxVector3 p = joint ? KxVector3{joint->m[3][0], joint->m[3][1], joint->m[3][2]} : owner->mPos;
  // Mode 1 adds the offset along the world axes, mode 2 along the followed rotation. With a
  // quarter turn about Z, an offset of (1, 0, 0) adds (1, 0, 0) in mode 1 and (0, 1, 0) in mode 2.
  // Other values add nothing.
  if (mOffsetMode == 1) p = p + mOffset;
  if (mOffsetMode == 2) p = p + rotate(rotationSource(), mOffset);
  return p;
}

KxMatrix uScrollCollisionSbc::worldMatrixSource() const {
  const uCoord* owner = mOwner.get();
  if (!owner) return KxMatrix::IDENTITY;
  const KxMatrix* joint = jointMatrix(nullptr);
  KxMatrix m = joint ? *joint : owner->getWorldMatrix();
  // Done before the offset, since mode 2 multiplies the offset by these rows. With a first row of
  // (2, 0, 0) an offset x of 3 shifts by 6, or by 3 once the scale is erased.
  if (mEraseWorldMatrixScale) {
    for (int r = 0; r < 3; ++r) {
      const f32 len = std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2] +
                                m.m[r][3] * m.m[r][3]);
      // A collapsed axis has no direction to restore; it is kept as it is rather than divided by
      // almost zero.
      if (len < kEps) continue;
      for (int c = 0; c < 4; ++c) m.m[r][c] /= len;
    }
  }
  for (int c = 0; c < 3; ++c) {
    if (mOffsetMode == 1) m.m[3][c] += (&mOffset.x)[c];
    if (mOffsetMode == 2) m.m[3][c] += mOffset.x * m.m[0][c] + mOffset.y * m.m[1][c] + mOffset.z * m.m[2][c];
  }
  return m;
}

void uScrollCollisionSbc::switchActive(bool active) {
  sCollision* system = sCollision::get();
  if (!system) return;
  if (mLimitMode == 0) system->setSbcActive(mSbcHandle, active);
  if (mLimitMode == 1) system->setSbcPartActive(mSbcHandle, mTargetPartsIndex, active);
  if (mLimitMode != 2 || !mpResource) return;
  // The table's parts switch is by index; the parts of one ID are found here.
  const SbcPart* parts = mpResource->getParts();
  for (u32 i = 0; parts && i < mpResource->getPartNum(); ++i)
    if (u32(parts[i].userId) == mTargetPartsID) system->setSbcPartActive(mSbcHandle, i, active);
}

void uScrollCollisionSbc::sendReset() {
  sCollision* system = sCollision::get();
  if (!system) return;
  if (mLimitMode == 0 || mLimitMode == 2) system->resetSbc(mSbcHandle);
  if (mLimitMode == 1) system->resetSbcPart(mSbcHandle, mTargetPartsIndex);
}

// LimitMode chooses the target: 0 the whole entry, 1 the part at mTargetPartsIndex, 2 the parts
// with mTargetPartsID. Any other value sends nothing, yet the callers still record the transform
// as seen.
void uScrollCollisionSbc::sendMove(const KxVector3& pos, const KxQuaternion& rot, bool reset) {
  sCollision* system = sCollision::get();
  if (!system) return;
  if (mLimitMode == 0) system->moveSbc(mSbcHandle, pos, rot, reset);
  if (mLimitMode == 1) system->moveSbcPart(mSbcHandle, mTargetPartsIndex, pos, rot, reset);
  if (mLimitMode == 2) system->moveSbcParts(mSbcHandle, s32(mTargetPartsID), pos, rot, reset);
}

void uScrollCollisionSbc::sendMove(const KxMatrix& matrix, bool reset) {
  sCollision* system = sCollision::get();
  if (!system) return;
  if (mLimitMode == 0) system->moveSbc(mSbcHandle, matrix, reset);
  if (mLimitMode == 1) system->moveSbcPart(mSbcHandle, mTargetPartsIndex, matrix, reset);
  if (mLimitMode == 2) system->moveSbcParts(mSbcHandle, s32(mTargetPartsID), matrix, reset);
}

// Example with an owner that keeps moving: x goes from 0 to 1, so the move is sent with the reset
// flag false. Next frame x is still 1, the flag turns true, differs from mLastReset, and the same
// transform is sent once more. The frame after that sends nothing.
void uScrollCollisionSbc::updatePosRot(bool moving) {
  const KxVector3 p = positionSource();
  const KxQuaternion r = rotationSource();
  const bool changedPos = !near(p.x, mPos.x) || !near(p.y, mPos.y) || !near(p.z, mPos.z);
  const bool changedRot = !near(r.x, mQt.x) || !near(r.y, mQt.y) || !near(r.z, mQt.z) || !near(r.w, mQt.w);
  // Compared exactly, unlike the change tests: only a true zero position with identity rotation is
  // answered by a reset instead of a move.
  const bool atRest = p.x == 0 && p.y == 0 && p.z == 0 && r == KxQuaternion::IDENTITY;
  bool doReset = false;
  bool resetFlag = true;
  if (moving && mMove) {
    const bool changed = changedPos || changedRot;
    doReset = atRest && !changed;
    resetFlag = !changed;
  } else if (moving) {
    doReset = atRest;
  }
  // A forced update overrides the flag but not doReset, so at the origin a reset may still go out
  // in its place. The request is used up either way.
  if (mFlgNextForceUpdate) resetFlag = mFlgNextForceResetset;
  if (doReset)
    sendReset();
  else if (changedRot || changedPos || mFlgNextForceUpdate || resetFlag != mLastReset || (moving && !mMove))
    sendMove(p, r, resetFlag);
  mLastReset = resetFlag;
  mMove = moving;
  mPos = p;
  mQt = r;
  mFlgNextForceUpdate = false;
}

void uScrollCollisionSbc::updateWorldMatrix(bool moving) {
  const KxMatrix m = worldMatrixSource();
  bool same = true;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) same = same && near(m.m[r][c], mWMat.m[r][c]);
  // The reset needs an exact identity matrix that either did not change or belongs to the first
  // moving frame. A change to identity while already moving goes out as an ordinary move.
  const bool doReset = moving && m == KxMatrix::IDENTITY && (same || !mMove);
  // Unlike in updatePosRot, a change of transform does not lower this flag; only a forced update
  // can make it false.
  const bool resetFlag = mFlgNextForceUpdate ? mFlgNextForceResetset : true;
  if (doReset)
    sendReset();
  else if (!same || mFlgNextForceUpdate || resetFlag != mLastReset || (moving && !mMove))
    sendMove(m, resetFlag);
  mLastReset = resetFlag;
  mMove = moving;
  mWMat = m;
  mFlgNextForceUpdate = false;
}

void uScrollCollisionSbc::move() {
  const uCoord* owner = mOwner.get();
  if (mOwnerBound && (!owner || owner->getBeFlag() == STATE_KILL || owner->getBeFlag() == STATE_DEAD)) {
    // Only a new or active unit that is not fixed is killed; in other states the unit just stops
    // following.
    if (!isFix() && (getBeFlag() == STATE_NEW || getBeFlag() == STATE_ACTIVE)) setBeFlag(STATE_KILL);
    return;
  }
  if (!mOwnerBound && !owner) return;
  if (mSbcHandle < 0) {
    // The first frame that has an entry again then counts as a start and sends the transform.
    mMove = false;
    return;
  }
  const bool moving = owner && owner->isMove();
  // An unknown LimitMode switches nothing and always updates the transform.
  if (mOwnerMoveSyncEnable && mLimitMode <= 2) {
    switchActive(moving);
    if (!moving) {
      // A resting owner's transform is not sent while the states are in step. Clearing mMove makes
      // the first frame of the next movement send it, even from the same place.
      mMove = false;
      return;
    }
  }
  if (mUseJointWorldMatrix)
    updateWorldMatrix(moving);
  else
    updatePosRot(moving);
}

// A killed unit's mesh leaves the table at once: picking must not find it in
// the passes before the unit is deleted.
void uScrollCollisionSbc::kill() {
  releaseSbc();
  cUnit::kill();
}

// False means the request was not taken: no entry, no system, or the owner decides the state. True
// is also returned when the state already matched.
bool uScrollCollisionSbc::setSbcActive(bool active) {
  sCollision* system = sCollision::get();
  if (mSbcHandle < 0 || mOwnerMoveSyncEnable || !system) return false;
  if (active != system->isSbcActive(mSbcHandle)) {
    switchActive(active);
    // The owner may not have moved since the last send, so the change tests alone would send
    // nothing. This makes the next update send the transform with the reset flag set.
    if (active) mFlgNextForceUpdate = mFlgNextForceResetset = true;
  }
  return true;
}
