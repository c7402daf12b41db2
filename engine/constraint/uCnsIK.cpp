/*
 * Sets up and links a chain of up to four joints for an inverse kinematics solve; the solve itself
 * is not in this code. The chain is the run of leading entries in mJointInfo that name a joint:
 * the unit itself is the constraint of entry 0, and each later entry attaches its own mCnsJoint.
 * Joint numbers come in from the constructor, a resource, the property list or setJoints, and pass
 * through setJntNo, which stores the number, attaches or detaches the constraint and recounts the
 * chain. Without a model the numbers are merely stored, and update() turns them into links once
 * there is one. The target getters tell which joints of other models have to be ready before this
 * unit.
 */
#include "engine/constraint/uCnsIK.h"

#include "engine/constraint/rCnsIK.h"
#include "engine/core/KxProperty.h"
#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(uCnsIK, uConstraint, 0);
KX_DEFINE_DTI_NAMED(uCnsIK::uCnsJoint, "uCnsIK::uCnsJoint", uConstraint, 0);
KX_DEFINE_DTI_NAMED(uCnsIK::JointInfo, "uCnsIK::JointInfo", KxObject, 0);

namespace {
// Joint numbers are looked up by their low byte, as the solve does.
constexpr u32 kJointNoMask = 0xff;
}  // namespace

// ------------------------------------------------------------------ the chain's pieces

void uCnsIK::uCnsJoint::registerProperties(KxPropertyList* list) {
  uConstraint::registerProperties(list);
  list->addField<KX_PROP_BOOL>("mIsEffector", this, &mIsEffector);
}

void uCnsIK::JointInfo::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_S32>("mJntNo", this, &JointInfo::getJntNo, &JointInfo::setJntNoForProperty);
  list->addField<KX_PROP_F32>("mRotMin", this, &mRotMin);
  list->addField<KX_PROP_F32>("mRotMax", this, &mRotMax);
  list->addField<KX_PROP_BOOL>("mReverse", this, &mReverse);
  list->addField<KX_PROP_F32>("mOffset", this, &mOffset);
  list->addField<KX_PROP_F32>("mScaleOffset", this, &mScaleOffset);
  list->addField<KX_PROP_F32>("mLen", this, &mLen, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_CLASS>("mCnsJoint", this, &mCnsJoint, KX_PROP_NO_SAVE);
  // Listed only if the joint pointer is set at the moment the list is built.
  if (mpJoint) list->addField<KX_PROP_CLASSREF>("mpJoint", this, &mpJoint, KX_PROP_NO_SAVE | KX_PROP_REFERENCE);
}

// With an owner the change goes through setJntNo, so that the attachment and the chain count
// follow the number. An entry without an owner has nothing to attach and just stores the number,
// with negatives folded to -1 in the same way.
void uCnsIK::JointInfo::setJntNoForProperty(s32 number) {
  if (mpOwner) mpOwner->setJntNo(this, number);
  else mJntNo = number < 0 ? -1 : number;
}

// ------------------------------------------------------------------ the unit

uCnsIK::uCnsIK() {
  mGroundParam.copy(sCollision::Param::getDefault());
  // Index and back pointers have to be in place before the first setJntNo below, because it picks
  // the constraint to attach by mIndex.
  for (u32 i = 0; i < JOINT_MAX; ++i) {
    JointInfo& e = mJointInfo[i];
    e.mIndex = s32(i);
    e.mpOwner = this;
    e.mCnsJoint.mpOwner = this;
    e.mCnsJoint.mpJointInfo = &e;
  }
  // The default chain is joints 1, 2 and 3. Entry 3 stays at -1, so the count comes to 3 and the
  // effector index to 2.
  for (u32 i = 0; i < 3; ++i) setJntNo(&mJointInfo[i], s32(i + 1));
}

uCnsIK::~uCnsIK() {
  // Detaches the unit and its children from their joints while the entries that hold the children
  // still exist.
  remove();
  if (mpCnsIKRes) mpCnsIKRes->release();
  mpCnsIKRes = nullptr;
}

void uCnsIK::registerProperties(KxPropertyList* list) {
  uConstraint::registerProperties(list);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpCnsIKRes", this, "resource", &uCnsIK::getResource, nullptr, &uCnsIK::setResource, nullptr, 0);
  list->addField<KX_PROP_S32>("Dir", this, &mDir);
  list->addField<KX_PROP_S32>("Up", this, &mUp);
  list->addField<KX_PROP_BOOL>("mUseScale", this, &mUseScale);
  list->addField<KX_PROP_S32>("mJointNum", this, &mJointNum, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_S32>("mEffNo", this, &mEffNo, KX_PROP_NO_TABLE);
  // The array always reports four entries and ignores a new size. Writing an element takes over
  // its joint number and nothing else; the other values of an entry are set through that entry's
  // own properties.
  list->addArrayAccessor<KX_PROP_CLASSREF>("mJointInfo", this, &uCnsIK::getJointInfoForProp, &uCnsIK::getJointInfoNum,
                                           &uCnsIK::setJointInfoForProp, &uCnsIK::setJointInfoNum);
  // There is no setter, so the status can be read but not written here.
  list->addAccessor<KX_PROP_U32>("IK Status", this, &uCnsIK::getStatus, nullptr, KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("mEffectorControl", this, &mEffectorControl);
  list->addField<KX_PROP_MATRIX44>("mOffsetMat", this, &mOffsetMat);
  list->addField<KX_PROP_S32>("mCenterRefJntNo", this, &mCenterRefJntNo);
  list->addField<KX_PROP_VECTOR3>("mCenterPosOffset", this, &mCenterPosOffset);
  list->addField<KX_PROP_VECTOR3>("mTransScale", this, &mTransScale);
  list->addField<KX_PROP_BOOL>("Manipulate EffectorPos", this, &mManipulateEffectorPos);
  list->addField<KX_PROP_BOOL>("Manipulate Up Vector", this, &mManipulateUpVector);
  list->addField<KX_PROP_VECTOR3>("mEffectorPos", this, &mEffectorPos);
  list->addField<KX_PROP_VECTOR3>("mUpVectorPos", this, &mUpVectorPos);
  list->addField<KX_PROP_BOOL>("Manipulate EffectorRot", this, &mManipulateEffectorRot);
  list->addAccessor<KX_PROP_MATRIX44>("mEffectorRot", this, &uCnsIK::getEffectorRot, &uCnsIK::setEffectorRot,
                                      KX_PROP_TOOL_0800);
  list->addField<KX_PROP_BOOL>("mEffectorTargetModelEnable", this, &mEffectorTargetModelEnable);
  list->addField<KX_PROP_BOOL>("mUpVectorTargetModelEnable", this, &mUpVectorTargetModelEnable);
  list->addAccessor<KX_PROP_CLASSREF>("mpEffectorTargetModel", this, &uCnsIK::getEffectorTargetModelForProp,
                                      &uCnsIK::setEffectorTargetModelForProp, KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_CLASSREF>("mpUpVectorTargetModel", this, &uCnsIK::getUpVectorTargetModelForProp,
                                      &uCnsIK::setUpVectorTargetModelForProp, KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_U32>("mEffectorTargetJointNo", this, &uCnsIK::getEffectorTargetJointNo,
                                 &uCnsIK::setEffectorTargetJointNo);
  list->addAccessor<KX_PROP_U32>("mUpVectorTargetJointNo", this, &uCnsIK::getUpVectorTargetJointNo,
                                 &uCnsIK::setUpVectorTargetJointNo);
  list->addField<KX_PROP_BOOL>("mEffectorLimitEnable", this, &mEffectorLimitEnable, KX_PROP_TOOL_0800);
  list->addField<KX_PROP_BOOL>("mJointLimitEnable", this, &mJointLimitEnable, KX_PROP_TOOL_0800);
  list->addField<KX_PROP_F32>("mEffPitchMin", this, &mEffPitchMin);
  list->addField<KX_PROP_F32>("mEffPitchMax", this, &mEffPitchMax);
  list->addField<KX_PROP_F32>("mEffRotMin", this, &mEffRotMin);
  list->addField<KX_PROP_F32>("mEffRotMax", this, &mEffRotMax);
  list->addField<KX_PROP_F32>("mEffDistMin", this, &mEffDistMin);
  list->addField<KX_PROP_F32>("mEffDistMax", this, &mEffDistMax);
  list->addField<KX_PROP_S32>("Effector Limit Mode", this, &mEffLimitMode, KX_PROP_TOOL_0800);
  list->addField<KX_PROP_S32>("Joint Limit Mode", this, &mJointLimitMode, KX_PROP_TOOL_0800);
  list->addField<KX_PROP_S32>("Limit Coordinate", this, &mLimitCoord);
  list->addField<KX_PROP_VECTOR3>("Limit Coordinate Offset", this, &mLimitCoordOffset);
  list->addField<KX_PROP_S32>("Effector Behavior", this, &mEffectorBehavior, KX_PROP_TOOL_0800);
  list->addField<KX_PROP_BOOL>("mCollisionEnable", this, &mCollisionEnable, KX_PROP_TOOL_0800);
  list->addField<KX_PROP_S32>("Collision Mode", this, &mCollisionMode, KX_PROP_TOOL_0800);
  list->addField<KX_PROP_F32>("mHeelOffset", this, &mHeelOffset, KX_PROP_TOOL_0800);
  list->addField<KX_PROP_F32>("mHeelHeight", this, &mHeelHeight, KX_PROP_TOOL_0800);
  list->addField<KX_PROP_BOOL>("Fit Heel", this, &mFitHeel);
  list->addField<KX_PROP_BOOL>("Ground Distance Adapt", this, &mGroundDistAdapt);
  list->addField<KX_PROP_S32>("mFitDir", this, &mFitDir);
  list->addField<KX_PROP_S32>("mFitUp", this, &mFitUp);
  list->addField<KX_PROP_F32>("Check Upper", this, &mCheckUpper, KX_PROP_TOOL_0800);
  list->addField<KX_PROP_F32>("Check Lower", this, &mCheckLower, KX_PROP_TOOL_0800);
  list->addField<KX_PROP_F32>("Ground Level", this, &mGroundLevel, KX_PROP_TOOL_0800);
  list->addField<KX_PROP_VECTOR3>("Ground Normal", this, &mGroundNormal, KX_PROP_TOOL_0800);
  list->addField<KX_PROP_F32>("mGroundDistance", this, &mGroundDistance, KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
  // Virtual, so a subclass can replace the collision part without repeating the list above.
  registerCollisionProperties(list);
}

void uCnsIK::registerCollisionProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("CollisionType", this, &mGroundParam.mTypeMask);
  list->addField<KX_PROP_U32>("CollisionFilter", this, &mGroundParam.mAttributeMask);
  list->addField<KX_PROP_U32>("CollisionCheckGroupBit", this, &mGroundParam.mGroupMask);
}

const char* uCnsIK::getName() const {
  return mpCnsIKRes ? mpCnsIKRes->getPath() : uConstraint::getName();
}

// A plain addition to the two stored positions. The second argument is ignored, which is why
// translate() can pass a zero vector for it.
void uCnsIK::shiftOrigin(const KxVector3& offset, const KxVector3&) {
  mEffectorPos = KxVector3{mEffectorPos.x + offset.x, mEffectorPos.y + offset.y, mEffectorPos.z + offset.z};
  mUpVectorPos = KxVector3{mUpVectorPos.x + offset.x, mUpVectorPos.y + offset.y, mUpVectorPos.z + offset.z};
}

// ------------------------------------------------------------------ entries

uCnsIK::JointInfo* uCnsIK::getJointInfo(s32 i) {
  return i >= 0 && u32(i) < JOINT_MAX ? &mJointInfo[i] : nullptr;
}

void uCnsIK::setJointInfo(const JointInfo* info, s32 i) {
  JointInfo* entry = getJointInfo(i);
  if (entry && info) setJntNo(entry, info->mJntNo);
}

KxObject* uCnsIK::getJointInfoForProp(u32 i) const {
  return i < JOINT_MAX ? const_cast<JointInfo*>(&mJointInfo[i]) : nullptr;
}

// An object of another type ends up as null after the cast, and setJointInfo then leaves the entry
// as it was.
void uCnsIK::setJointInfoForProp(KxObject* info, u32 i) {
  if (i < JOINT_MAX) setJointInfo(kxCast<JointInfo>(info), s32(i));
}

// Counts up to the first -1, so entries behind a gap do not belong to the chain: 5, 6, -1, 8 gives
// 2. Comparing with -1 alone is enough because the setters store every negative number as -1.
u32 uCnsIK::countChain() const {
  u32 n = 0;
  while (n < JOINT_MAX && mJointInfo[n].mJntNo != -1) ++n;
  return n;
}

// The entry must be one of this unit's own four. Its mIndex decides which constraint is moved, and
// an entry that was never wired up has index 0 and would be taken for the root.
bool uCnsIK::setJntNo(JointInfo* entry, s32 number) {
  if (!entry) return false;
  entry->mJntNo = number < 0 ? -1 : number;
  if (uModel* model = getModel()) {
    uConstraint* cns = this;
    // Entry 0 is carried by the unit itself, so only the later entries switch to their child
    // constraint.
    if (entry->mIndex != 0) {
      // The chain shares the unit's priority, also one a resource gave it
      // without a sort.
      cns = &entry->mCnsJoint;
      cns->uConstraint::setPri(mPri);
    }
    // The stored number keeps its full value and only the lookup is masked: 300 stays 300 in the
    // entry but attaches to joint 44.
    if (entry->mJntNo == -1) cns->detachJoint();
    else cns->attachJointNo(model, u32(entry->mJntNo) & kJointNoMask);
  }
  const u32 count = countChain();
  mJointNum = s32(count);
  // The effector is the last counted entry, for instance index 1 in a chain of two. An empty chain
  // leaves mEffNo at its previous value, so check mJointNum before using it as an index.
  if (count > 0) mEffNo = s32(count) - 1;
  return true;
}

// ------------------------------------------------------------------ targets

void uCnsIK::setEffectorTargetModel(uModel* model) {
  // Naming a target model switches off the manually set effector position. changeModel writes the
  // reference directly and leaves that flag alone.
  mpEffectorTargetModel = model;
  mManipulateEffectorPos = false;
}

void uCnsIK::setUpVectorTargetModel(uModel* model) {
  mpUpVectorTargetModel = model;
  mManipulateUpVector = false;
}

KxMatrix uCnsIK::getEffectorRot() const {
  KxMatrix m = mEffectorRot;
  // The translation always comes from mEffectorPos. setEffectorRot stores a whole matrix without
  // touching mEffectorPos, so a translation passed in there does not come back out here.
  m.m[3][0] = mEffectorPos.x, m.m[3][1] = mEffectorPos.y, m.m[3][2] = mEffectorPos.z, m.m[3][3] = 1.0f;
  return m;
}

uModel::Joint* uCnsIK::findTargetJoint(uModel* model, u32 jointNo) {
  // A model without a first joint has no joints to search yet and counts as no target.
  if (!model || !model->getJoint(0)) return nullptr;
  return model->getJointFromNo(s32(jointNo & kJointNoMask));
}

// Counts just the enabled targets whose joint is found right now, so the result can change as
// models come and go. getDependJoint has to number its answers to match.
u32 uCnsIK::getDependNum() const {
  u32 n = 0;
  if (mEffectorTargetModelEnable && findTargetJoint(getEffectorTargetModel(), mEffectorTargetJointNo)) ++n;
  if (mUpVectorTargetModelEnable && findTargetJoint(getUpVectorTargetModel(), mUpVectorTargetJointNo)) ++n;
  return n;
}

uModel::Joint* uCnsIK::getDependJoint(u32 i) const {
  uModel::Joint* effector = findTargetJoint(getEffectorTargetModel(), mEffectorTargetJointNo);
  uModel::Joint* up = findTargetJoint(getUpVectorTargetModel(), mUpVectorTargetJointNo);
  if (mEffectorTargetModelEnable && mUpVectorTargetModelEnable) {
    // The found joints are packed to the front. If the effector's joint is missing, getDependNum
    // gives 1 and index 0 must yield the pole's joint; if both are found, 0 is the effector and 1
    // the pole.
    if (i == 0) return effector ? effector : up;
    return i == 1 ? up : nullptr;
  }
  // With one target enabled the index is not looked at, so callers should stay below
  // getDependNum().
  if (mEffectorTargetModelEnable) return effector;
  if (mUpVectorTargetModelEnable) return up;
  return nullptr;
}

// ------------------------------------------------------------------ overrides

void uCnsIK::setPri(u32 priority) {
  uConstraint::setPri(priority);
  // Starts at 1 because the call above has already covered entry 0, and stops at the end of the
  // chain. An entry joining later gets the priority in setJntNo.
  for (u32 i = 1; i < JOINT_MAX && mJointInfo[i].mJntNo != -1; ++i) mJointInfo[i].mCnsJoint.uConstraint::setPri(mPri);
}

// Relinks the whole chain from the stored numbers. The count is taken before the loop, and every
// entry from there on is set to -1, so numbers behind a gap are lost for good: 5, -1, 7, 8 becomes
// 5 alone. As it starts with remove(), it also clears mManipulateEffectorPos.
void uCnsIK::update() {
  remove();
  const u32 count = countChain();
  mJointNum = s32(count);
  if (count > 0) mEffNo = s32(count) - 1;
  for (u32 i = 0; i < JOINT_MAX; ++i) setJntNo(&mJointInfo[i], i < count ? mJointInfo[i].mJntNo : -1);
}

// Takes the constraints off their joints but keeps the joint numbers, which is what lets update()
// link the same chain again.
void uCnsIK::remove() {
  detachJoint();
  for (u32 i = 1; i < JOINT_MAX; ++i) mJointInfo[i].mCnsJoint.detachJoint();
  mManipulateEffectorPos = false;
}

cResource* uCnsIK::getResource() const { return mpCnsIKRes; }

void uCnsIK::setResource(cResource* resource) {
  rCnsIK* res = kxCast<rCnsIK>(resource);
  // A resource of another type is refused before anything changes. Null gets past this test: it
  // releases the current resource and returns below, with the joints and settings left as they
  // were.
  if (resource && !res) return;
  // The new reference first: the old one may be the same resource's last.
  if (res) res->addRef();
  if (mpCnsIKRes) mpCnsIKRes->release();
  mpCnsIKRes = res;
  if (!res) return;
  // Comes before the joints are set, since setJntNo copies the unit's priority into the later
  // entries.
  uConstraint::setResource(res);

  // Empties the old chain first. Otherwise going from four joints to three would leave the old
  // entry 3 in place and the count at four.
  for (u32 i = 0; i < JOINT_MAX; ++i) setJntNo(&mJointInfo[i], -1);
  // The resource's count is limited to the four entries; zero or less copies none and leaves the
  // chain empty.
  for (s32 i = 0; i < res->mJointNum && u32(i) < JOINT_MAX; ++i) {
    const rCnsIK::JointInfo& from = res->mJoint[i];
    JointInfo& to = mJointInfo[i];
    setJntNo(&to, from.mJntNo);
    to.mRotMin = from.mRotMin;
    to.mRotMax = from.mRotMax;
    to.mReverse = from.mReverse;
    to.mOffset = from.mOffset;
    to.mScaleOffset = from.mScaleOffset;
  }

  auto vec = [](f32 x, f32 y, f32 z) { return KxVector3{x, y, z}; };
  mUseScale = res->mUseScale;
  mDir = res->mDir;
  mUp = res->mUp;
  mFitDir = res->mFitDir;
  mFitUp = res->mFitUp;
  mEffPitchMin = res->mEffPitchMin;
  mEffPitchMax = res->mEffPitchMax;
  mEffRotMin = res->mEffRotMin;
  mEffRotMax = res->mEffRotMax;
  mEffDistMin = res->mEffDistMin;
  mEffDistMax = res->mEffDistMax;
  mEffectorLimitEnable = res->mEffectorLimitEnable;
  mJointLimitEnable = res->mJointLimitEnable;
  mCollisionEnable = res->mCollisionEnable;
  mHeelOffset = res->mHeelOffset;
  // A negative heel height is stored as 0.
  mHeelHeight = res->mHeelHeight > 0.0f ? res->mHeelHeight : 0.0f;
  mFitHeel = res->mFit;
  mCheckUpper = res->mCheckGroundLengthUpper;
  mCheckLower = res->mCheckGroundLengthLower;
  mGroundLevel = res->mGroundLevel;
  mGroundDistAdapt = res->mGroundDistAdapt;
  mEffLimitMode = res->mEffLimitMode;
  mJointLimitMode = res->mJointLimitMode;
  mCollisionMode = res->mCollisionMode;
  mEffectorBehavior = res->mEffectorBehavior;
  mHalfChainLength = res->mHalfChainLength;
  mFourJointFixedBlend = res->mFourJointFixedBlend ? 1 : 0;
  mLimitCoord = res->mLimitCoord;
  mLimitCoordOffset = vec(res->mLimitCoordOffset.x, res->mLimitCoordOffset.y, res->mLimitCoordOffset.z);
  mEffectorControl = res->mEffectorControl;
  mOffsetMat = res->mOffsetMat;
  mCenterRefJntNo = res->mCenterRefJntNo;
  mCenterPosOffset = vec(res->mCenterPosOffset.v[0], res->mCenterPosOffset.v[1], res->mCenterPosOffset.v[2]);
  mTransScale = vec(res->mTransScale.v[0], res->mTransScale.v[1], res->mTransScale.v[2]);
  mEffectorTargetModelEnable = res->mEffectorTargetModelEnable;
  mEffectorTargetJointNo = res->mEffectorTargetJointNo;
  mUpVectorTargetModelEnable = res->mUpVectorTargetModelEnable;
  mUpVectorTargetJointNo = res->mUpVectorTargetJointNo;
  mGroundRemembered = 0;

  // If the resource names a target model of its own, the unit's present target is dropped, with
  // the same effect as setEffectorTargetModel(nullptr). If it names none, the present target and
  // the manual flag stay.
  if (res->mEffectorTargetModel) {
    mpEffectorTargetModel = nullptr;
    mManipulateEffectorPos = false;
  }
  if (res->mUpVectorTargetModel) {
    mpUpVectorTargetModel = nullptr;
    mManipulateUpVector = false;
  }
}

void uCnsIK::changeModel(uModel* model) {
  uConstraint::changeModel(model);
  mpEffectorTargetModel = model;
  mpUpVectorTargetModel = model;
}

// Changes only the entries that are given a joint. Null slots and entries beyond count keep their
// old numbers, so a shorter array does not shorten the chain.
void uCnsIK::setJoints(uModel::Joint** joints, u32 count) {
  if (!joints) return;
  for (u32 i = 0; i < count && i < JOINT_MAX; ++i)
    if (joints[i]) setJntNo(&mJointInfo[i], s32(joints[i]->mNo));
}
