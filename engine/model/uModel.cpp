#include "engine/model/uModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/constraint/uConstraint.h"
#include "engine/core/KxAllocator.h"
#include "engine/core/KxPropertyList.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/render/cDraw.h"
#include "engine/render/cGLProgram.h"
#include "engine/render/nDrawProgram.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(uModel, uBaseModel, 0);
KX_DEFINE_DTI_NAMED(uModel::Joint, "uModel::Joint", KxObject, 0);
KX_DEFINE_DTI_NAMED(uModel::Constraint, "uModel::Constraint", KxObject, 0);
KX_DEFINE_DTI_NAMED(uModel::JointDAGNode, "uModel::JointDAGNode", KxObject, 0);
KX_DEFINE_DTI_NAMED(uModel::Motion, "uModel::Motion", KxObject, 0);

namespace {

// The joint-number map of a unit without a model: every number absent.
constexpr std::array<u8, 256> kNoJoints = [] {
  std::array<u8, 256> a{};
  for (u8& v : a) v = 255;
  return a;
}();

constexpr u32 kNoDepth = ~0u;

void* allocZeroed(u64 bytes) {
  if (!bytes) return nullptr;
  KxAllocator* a = uModel::DTI.getAllocator();
  void* p = a ? a->allocate(bytes, 16) : nullptr;
  if (p) std::memset(p, 0, bytes);
  return p;
}

void freeBlock(void* p) {
  if (!p) return;
  if (KxAllocator* a = uModel::DTI.getAllocator()) a->free(p);
}

f32 rowLength(const KxMatrix& m, u32 r) {
  return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
}

// The first three rows of a matrix divided by their lengths; a row shorter
// than 2^-23 is left as it is.
KxMatrix normalisedRows(const KxMatrix& p, f32 lengths[3]) {
  KxMatrix n = p;
  for (u32 r = 0; r < 3; ++r) {
    lengths[r] = rowLength(p, r);
    if (lengths[r] < KX_FLT_EPSILON) continue;
    for (u32 c = 0; c < 3; ++c) n.m[r][c] = p.m[r][c] / lengths[r];
  }
  return n;
}

enum class Mode { NONE, ROTATE_TRANSLATE, SCALED, BY_PARENT_SCALE, BY_UNIT_SCALE };

// ---- quaternion arithmetic of the poses: normalising goes through the
// portable reciprocal-square-root estimate, so poses come out the same on
// every machine.

KxQuaternion qmul(const KxQuaternion& a, const KxQuaternion& b) {
  return {a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
          a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z)};
}

KxQuaternion qinverse(const KxQuaternion& q) {
  const f32 n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (n == 0.0f) return KxQuaternion::IDENTITY;
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

KxQuaternion qnormalise(const KxQuaternion& q) {
  const f32 r = nMotion::rsqrtEstimate(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x * r, q.y * r, q.z * r, q.w * r};
}

// Along the short way, normalised.
KxQuaternion qlerp(const KxQuaternion& a, KxQuaternion b, f32 t) {
  if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  const f32 s = 1.0f - t;
  return qnormalise({a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t, a.w * s + b.w * t});
}

// The vector turned by the rotation: q v q^-1, so a quaternion that the
// normalising estimate left a little short still turns without scaling.
KxVector3 qturn(const KxQuaternion& q, const KxVector3& v) {
  const f32 n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (n == 0.0f) return v;
  const KxVector3 u{q.x, q.y, q.z};
  const KxVector3 t = u.cross(v) * 2.0f;
  return v + (t * q.w + u.cross(t)) * (1.0f / n);
}

KxVector3 lerp3(const KxVector3& a, const KxVector3& b, f32 t) { return a * (1.0f - t) + b * t; }

KxVector3 mul3(const KxVector3& a, const KxVector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

KxVector3 xyz(const KxVector4& v) { return {v.x, v.y, v.z}; }
KxQuaternion quat(const KxVector4& v) { return {v.x, v.y, v.z, v.w}; }

// The mirror image across the x = 0 plane: x of a translation negated; a
// rotation through its Euler angles of order ZYX with y and z negated.
KxVector3 mirrorTrans(const KxVector3& t) { return {-t.x, t.y, t.z}; }
KxQuaternion mirrorQuat(const KxQuaternion& q) {
  const KxVector3 e = uCoord::quatToMatrix(q).getEulerZYX();
  auto axis = [](f32 a, f32 x, f32 y, f32 z) {
    const f32 h = a * 0.5f, s = std::sin(h);
    return KxQuaternion{x * s, y * s, z * s, std::cos(h)};
  };
  // Z applied first: the rotation Rz Ry Rx of row vectors.
  return qmul(axis(e.x, 1, 0, 0), qmul(axis(-e.y, 0, 1, 0), axis(-e.z, 0, 0, 1)));
}

// Truncation toward zero that stays defined for any float.
s32 whole(f32 f) {
  if (!(f == f)) return 0;
  if (f >= 2147483520.0f) return 0x7fffff80;
  if (f <= -2147483520.0f) return -0x7fffff80;
  return s32(f);
}

// Root samples carried across a wrap per update; beyond that a wrap moves
// the frame by whole cycles at once (a huge step would otherwise spin).
constexpr u32 kWrapMoves = 8;
constexpr f32 kSnap = 0.0005f;

}  // namespace

// ------------------------------------------------------------------ joint

void uModel::Joint::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_U32>("mAttr", this, &Joint::getAttr, &Joint::setAttr);
  list->addAccessor<KX_PROP_U32>("mParent", this, &Joint::getParentIndex, &Joint::setParentIndex);
  list->addAccessor<KX_PROP_U32>("mSymmetry", this, &Joint::getSymmetry, &Joint::setSymmetry);
  list->addAccessor<KX_PROP_U32>("mType", this, &Joint::getType, &Joint::setType);
  list->addAccessor<KX_PROP_U32>("mNo", this, &Joint::getNo, &Joint::setNo);
  list->addAccessor<KX_PROP_U8>("mCalcNo", this, &Joint::getCalcNo, nullptr);
  list->addField<KX_PROP_U8>("mChildNum", this, &mChildNum);
  list->addField<KX_PROP_F32>("mLength", this, &mLength);
  list->addField<KX_PROP_VECTOR3>("mOffset", this, &mOffset);
  list->addField<KX_PROP_CLASSREF>("mpConstraint", this, &mpConstraint);
  list->addField<KX_PROP_QUATERNION>("mQuat", this, &mQuat);
  list->addField<KX_PROP_VECTOR3>("mScale", this, &mScale);
  list->addField<KX_PROP_VECTOR3>("mTrans", this, &mTrans);
  list->addField<KX_PROP_U32>("mDepth", this, &mDepth);
}

uModel::Joint* uModel::Joint::getParent() const {
  return mpOwner && mParent != 255 ? mpOwner->getJoint(mParent) : nullptr;
}

u8 uModel::Joint::getCalcNo() const {
  if (!mpOwner || !mpOwner->mpCalcOrder) return 255;
  const u32 self = u32(this - mpOwner->mpJoints);
  for (u32 i = 0; i < mpOwner->mJointNum && i < 255; ++i)
    if (mpOwner->mpCalcOrder[i] == self) return u8(i);
  return 255;
}

void uModel::Joint::setConstraint(Constraint* constraint) {
  mpConstraint = constraint;
  if (!mpOwner || !mpOwner->isAlive()) return;
  mpOwner->mMotionCalcFlag |= CALC_CONSTRAINTS;
  mpOwner->markNeeded(this);
}

// ------------------------------------------------------------------ motion layer

uModel::Motion::~Motion() { freeJointWork(); }

void uModel::Motion::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_U32>("mMotionNo", this, &Motion::getMotionNo, &Motion::setMotionNo);
  list->addAccessor<KX_PROP_U32>("mMotionNoHex", this, &Motion::getMotionNo, &Motion::setMotionNo);
  list->addAccessor<KX_PROP_F32>("mFrame", this, &Motion::getPrevFrame, &Motion::setFrame);
  list->addField<KX_PROP_F32>("mFrameMax", this, &mFrameMax);
  list->addField<KX_PROP_F32>("mSpeed", this, &mSpeed);
  list->addField<KX_PROP_F32>("mBlend", this, &mBlend);
  list->addField<KX_PROP_F32>("mInterCount", this, &mInterCount);
  list->addField<KX_PROP_F32>("mInterFrame", this, &mInterFrame);
  list->addField<KX_PROP_F32>("mLoopFrame", this, &mLoopFrame);
  list->addField<KX_PROP_U16>("mState", this, &mState);
  list->addField<KX_PROP_U32>("mAttr", this, &mAttr);
  list->addField<KX_PROP_EASECURVE>("mInterCurve", this, &mInterCurve);
  list->addArray<KX_PROP_U32>("mSequence", this, &mSequence[0], rMotionList::EVENT_GROUPS);
  list->addArray<KX_PROP_U32>("mPrevSequence", this, &mPrevSequence[0], rMotionList::EVENT_GROUPS);
  list->addField<KX_PROP_VECTOR3>("mPrevTrans", this, &mPrevTrans);
  list->addField<KX_PROP_QUATERNION>("mPrevQuat", this, &mPrevQuat);
  list->addField<KX_PROP_VECTOR3>("mBaseTrans", this, &mBaseTrans);
  list->addField<KX_PROP_QUATERNION>("mBaseQuat", this, &mBaseQuat);
}

void uModel::Motion::setMotionNo(u32 no) {
  mMotionNo = u16(no);
  mState |= STATE_CHANGED;
  mInterCount = mInterFrame;
  if (mInterCount != 0.0f) mState |= STATE_CROSS_FADE;
}

u32 uModel::Motion::getSequence(u32 group, s32 from, s32 to) const {
  if (group >= rMotionList::EVENT_GROUPS || !mpEvents[group]) return 0;
  const rMotionList::EventGroup& g = *mpEvents[group];
  u32 bits = 0;
  s64 end = 0;
  for (u32 i = 0; i < g.count; ++i) {
    end += g.getFrames(i);
    if (end <= from) continue;
    bits |= g.getBits(i);
    if (end > to) break;
  }
  return bits;
}

void uModel::Motion::freeJointWork() {
  freeBlock(mpJointWork);
  mpJointWork = nullptr;
}

bool uModel::Motion::allocJointWork(u32 joints) {
  freeJointWork();
  mpJointWork = static_cast<JointWork*>(allocZeroed(u64(joints) * sizeof(JointWork)));
  mState |= STATE_CHANGED;
  return mpJointWork != nullptr;
}

void uModel::Motion::resetRoot() {
  mRootTrans = mPrevTrans = mBaseTrans = KxVector3::ZERO;
  mRootQuat = mPrevQuat = mBaseQuat = KxQuaternion::IDENTITY;
  mRootTransCursor = {};
  mRootQuatCursor = {};
  for (auto& e : mpEvents) e = nullptr;
}

void uModel::Motion::detach() {
  mpData = nullptr;
  mRootTransCursor = {};
  mRootQuatCursor = {};
  for (auto& e : mpEvents) e = nullptr;
}

// ------------------------------------------------------------------ unit

uModel::uModel() : mpJointMap(kNoJoints.data()) {}

uModel::~uModel() {
  freeJoints();
  for (rMotionList*& list : mpMotionList) {
    if (list) list->release();
    list = nullptr;
  }
  freeBlock(mpSkinPalettes);
  mpSkinPalettes = nullptr;
}

void uModel::registerProperties(KxPropertyList* list) {
  uBaseModel::registerProperties(list);
  list->addField<KX_PROP_U32>("mModelStatus", this, &mModelStatus);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpMotionList", this, "resource", &uModel::getMotionListProp, &uModel::getMotionListNum,
                    &uModel::setMotionListProp, &uModel::setMotionListNum, KX_PROP_IS_ARRAY);
  list->addArray<KX_PROP_CLASS>("mMotion", this, &mMotion[0], MOTION_LAYER_NUM);
  list->addField<KX_PROP_VECTOR3>("mNullTransScale", this, &mNullTransScale);
  list->addField<KX_PROP_VECTOR3>("mDeltaPos", this, &mDeltaPos);
  list->addField<KX_PROP_QUATERNION>("mDeltaQuat", this, &mDeltaQuat);
  list->addAccessor<KX_PROP_U32>("mBlendNum", this, &uModel::getBlendNum, &uModel::setBlendNum);
  list->addField<KX_PROP_U32>("mMotionCalcFlag", this, &mMotionCalcFlag);
  list->addEvent("Update Joint Dependency", this, &uModel::updateJointDependency);
  list->addField<KX_PROP_BOOL>("mShowJointNo", this, &mShowJointNo);
  list->addArrayAccessor<KX_PROP_CLASS>("mJoint", this, &uModel::getJointFromIndexForProp, &uModel::getJointNum,
                                        nullptr, nullptr);
}

void uModel::freeJoints() {
  for (u32 i = 0; i < MOTION_LAYER_NUM; ++i) mMotion[i].freeJointWork();
  if (mpJoints) {
    for (u32 i = 0; i < mJointNum; ++i) {
      mpJoints[i].mpOwner = nullptr;
      mpJoints[i].~Joint();
    }
    freeBlock(mpJoints);
  }
  freeBlock(mpCalcOrder);
  freeBlock(mpSavedPoses);
  mpJoints = nullptr;
  mpCalcOrder = nullptr;
  mpSavedPoses = nullptr;
  mJointNum = 0;
}

void uModel::setModel(rModel* model) {
  if (model == mpModel) return;
  mModelStatus = 0;
  freeBlock(mpSkinPalettes);
  mpSkinPalettes = nullptr;
  mSkinPaletteNum = 0;

  const u32 count = model ? model->mJointNum & 0xff : 0;
  bool refill = true;
  if (count == mJointNum) {
    // Same joint records: keep the joints and their pose.
    refill = !mpModel ||
             (count && std::memcmp(mpModel->getJoints(), model->getJoints(), u64(count) * rModel::JOINT_SIZE) != 0);
  } else {
    freeJoints();
  }
  uBaseModel::setModel(model);
  if (!mpModel) {
    mpJointMap = kNoJoints.data();
    return;
  }
  mpJointMap = model->getJointMap();

  if (count && !mpJoints) {
    mpJoints = static_cast<Joint*>(allocZeroed(u64(count) * sizeof(Joint)));
    mpCalcOrder = static_cast<u8*>(allocZeroed(count));
    mpSavedPoses = static_cast<SavedPose*>(allocZeroed(u64(count) * sizeof(SavedPose)));
    if (!mpJoints || !mpCalcOrder || !mpSavedPoses) {
      // Out of memory: a model without joints.
      freeBlock(mpJoints);
      freeBlock(mpCalcOrder);
      freeBlock(mpSavedPoses);
      mpJoints = nullptr;
      mpCalcOrder = nullptr;
      mpSavedPoses = nullptr;
      return;
    }
    for (u32 i = 0; i < count; ++i) {
      new (&mpJoints[i]) Joint;
      new (&mpSavedPoses[i]) SavedPose;
    }
    mJointNum = count;
    for (u32 i = 0; i < mBlendNum; ++i) mMotion[i].allocJointWork(count);
    refill = true;
  }
  mSkinPaletteNum = model->getSkinGroupNum();
  mpSkinPalettes = static_cast<const f32**>(allocZeroed(u64(mSkinPaletteNum) * sizeof(f32*)));
  if (!mpSkinPalettes) mSkinPaletteNum = 0;

  if (refill) {
    const rModel::Joint* records = model->getJoints();
    const KxMatrix* local = model->getLocalMatrices();
    for (u32 i = 0; i < mJointNum; ++i) {
      Joint& j = mpJoints[i];
      const rModel::Joint& r = records[i];
      j.mParent = r.parent;
      j.mNo = r.number;
      j.mSymmetry = r.symmetry;
      j.mType = 0;
      j.mLength = r.length;
      j.mOffset = KxVector3{r.offset[0], r.offset[1], r.offset[2]};
      j.mTrans = j.mOffset;
      j.mWorldMatrix = local[i];
      j.mQuat = uCoord::matrixToQuat(local[i]);
      j.mScale = KxVector3::ONE;
      j.mDepth = 0;
      j.mpOwner = this;
      j.mNeeded = false;
    }
  }
  for (u32 i = 0; i < mJointNum; ++i) mpJoints[i].mChildNum = 0;
  for (u32 i = 0; i < mJointNum; ++i)
    if (mpJoints[i].mParent < mJointNum) ++mpJoints[mpJoints[i].mParent].mChildNum;
  buildSimpleOrder();
}

uModel::Joint* uModel::getJointFromNo(s32 jointNo) const {
  if (jointNo < 0 || jointNo > 255) return nullptr;
  return getJoint(mpJointMap[jointNo]);
}

const KxMatrix& uModel::getJointMatrix(s32 jointNo) {
  const Joint* j = getJointFromNo(jointNo);
  return j ? j->mWorldMatrix : mWorldMatrix;
}

// ------------------------------------------------------------------ layers and lists

void uModel::setBlendNum(u32 count) {
  count = std::min(count, MOTION_LAYER_NUM);
  if (count == mBlendNum) return;
  if (mpModel && mJointNum) {
    for (u32 i = 0; i < mBlendNum; ++i) mMotion[i].freeJointWork();
    mBlendNum = count;
    for (u32 i = 0; i < count; ++i) mMotion[i].allocJointWork(mJointNum);
  } else {
    mBlendNum = count;
  }
}

void uModel::setMotionList(rMotionList* list, u32 n) {
  if (n >= MOTION_LIST_NUM) return;
  if (list) list->addRef();
  if (mpMotionList[n]) mpMotionList[n]->release();
  mpMotionList[n] = list;
  for (u32 i = 0; i < mBlendNum; ++i)
    if (mMotion[i].getMotionListNo() == n) mMotion[i].mState = Motion::STATE_CHANGED;
  // Nothing may keep pointing into the list that was let go.
  for (Motion& m : mMotion)
    if (m.getMotionListNo() == n) m.detach();
}

void uModel::setMotionListProp(cResource* resource, u32 n) {
  setMotionList(resource && resource->getDTI()->isKindOf(&rMotionList::DTI) ? static_cast<rMotionList*>(resource)
                                                                              : nullptr,
                n);
}

// ------------------------------------------------------------------ motion playback

const rMotionList::Motion* uModel::findMotion(u32 no) const {
  if (no == NO_MOTION) return nullptr;
  const rMotionList* list = mpMotionList[(no >> 8) & 0xf];
  return list && list->isLoaded() ? list->getMotion(no & 0xff) : nullptr;
}

bool uModel::setMainMotion(u32 no, u32 attr, f32 inter, f32 start, f32 speed) {
  return setMotion(0, no, attr, inter, start, speed);
}

bool uModel::setMotion(u32 layer, u32 no, u32 attr, f32 inter, f32 start, f32 speed) {
  if (layer >= MOTION_LAYER_NUM) return false;
  Motion& m = mMotion[layer];
  f32 s = start;
  if (attr & Motion::ATTR_ADD_OVERFLOW) s += m.mOverflow;
  m.mInterFrame = inter;
  m.mState = m.mPrevState = Motion::STATE_CHANGED;
  if (layer != 0 || m.mMotionNo != NO_MOTION) {
    m.mInterCount = inter;
    m.mInterWeight = 1.0f;
    m.mState |= Motion::STATE_CROSS_FADE;
  } else {
    m.mInterCount = 0.0f;
    m.mInterWeight = 0.0f;
  }
  m.mMotionNo = u16(no);
  m.mSpeed = speed;
  m.mAttr = attr;
  m.mBlend = 1.0f;
  m.mLoopFrame = 0.0f;
  const rMotionList::Motion* data = mpModel ? findMotion(no & 0xffff) : nullptr;
  if (data) {
    m.mFrameMax = f32(data->frameNum - 1);
    m.mFrame = m.mPrevFrame = std::min(s, m.mFrameMax);
    m.mStartFrame = start;
    if (data->loopFrame < 0) m.mAttr |= Motion::ATTR_NO_LOOP;
    for (u32 g = 0; g < rMotionList::EVENT_GROUPS; ++g) m.mpEvents[g] = data->hasEvents ? &data->events[g] : nullptr;
    const s32 from = whole(std::min(std::max(start, 0.0f), m.mFrameMax));
    for (u32 g = 0; g < rMotionList::EVENT_GROUPS; ++g) m.mSequence[g] = m.getSequence(g, from, whole(m.mFrame));
    return true;
  }
  m.mMotionNo = NO_MOTION;
  m.mStartFrame = m.mFrame = m.mPrevFrame = m.mFrameMax = 0.0f;
  m.mAttr &= ~u32(Motion::ATTR_SCALE_TRACKS | Motion::ATTR_SCALE_BY_UNIT | Motion::ATTR_SCALED);
  for (u32& w : m.mSequence) w = 0;
  m.detach();
  return false;
}

void uModel::sampleRoot(Motion& m, f32 frame, KxVector3* t, KxQuaternion* q) const {
  // Copies of the cursors: sampling another frame leaves the layer's own alone.
  nMotion::TrackCursor ct = m.mRootTransCursor, cq = m.mRootQuatCursor;
  *t = ct.track ? xyz(nMotion::evalTrack(&ct, frame)) : KxVector3::ZERO;
  *q = cq.track ? quat(nMotion::evalTrack(&cq, frame)) : KxQuaternion::IDENTITY;
  if (m.mAttr & (Motion::ATTR_MIRROR_ROOT | Motion::ATTR_MIRROR)) {
    *t = mirrorTrans(*t);
    *q = mirrorQuat(*q);
  }
}

KxQuaternion uModel::restRotation(u32 joint) const {
  return uCoord::matrixToQuat(mpModel->getLocalMatrices()[joint]);
}

void uModel::bindMotion(u32 k) {
  Motion& m = mMotion[k];
  const rMotionList::Motion* data = findMotion(m.mMotionNo);
  m.mpData = data;
  if (!data) return;
  m.mFrameMax = f32(data->frameNum - 1);
  // A loop frame at or past the last frame leaves a cycle of 0 (no wrap).
  m.mLoopFrame = std::min(f32(std::max(data->loopFrame, 0)), m.mFrameMax);
  for (u32 g = 0; g < rMotionList::EVENT_GROUPS; ++g) m.mpEvents[g] = data->hasEvents ? &data->events[g] : nullptr;
  if (data->flags & rMotionList::FLAG_ATTR_4000) m.mAttr |= Motion::ATTR_SCALE_BY_UNIT;
  if (data->flags & rMotionList::FLAG_ATTR_100000) m.mAttr |= Motion::ATTR_SCALED;

  for (u32 i = 0; i < data->trackNum; ++i) {
    const nMotion::Track& t = data->tracks[i];
    if (t.usage == nMotion::USAGE_ROOT_ROTATION) {
      nMotion::initTrack(&m.mRootQuatCursor, &t);
      continue;
    }
    if (t.usage == nMotion::USAGE_ROOT_TRANSLATION) {
      nMotion::initTrack(&m.mRootTransCursor, &t);
      continue;
    }
    if (t.usage > nMotion::USAGE_SCALE || !m.mpJointWork) continue;
    const u32 j = mpJointMap[t.jointNo];
    if (j >= mJointNum) continue;
    Motion::JointWork& w = m.mpJointWork[j];
    nMotion::TrackCursor* c = t.usage == nMotion::USAGE_ROTATION      ? &w.rotation
                              : t.usage == nMotion::USAGE_TRANSLATION ? &w.translation
                                                                      : &w.scale;
    nMotion::initTrack(c, &t);
    if (t.usage == nMotion::USAGE_SCALE) m.mAttr |= Motion::ATTR_SCALE_TRACKS;
    const u32 bit = 1u << t.usage;
    if (t.weight != 0.0f) w.flags |= bit;
    if (t.weight == 1.0f) w.flags |= bit << Motion::CHANNEL_FULL_SHIFT;
  }

  // The root over one loop cycle (sampleRoot mirrors both ends, which
  // mirrors the difference).
  KxVector3 tEnd, tLoop;
  KxQuaternion qEnd, qLoop;
  sampleRoot(m, m.mFrameMax, &tEnd, &qEnd);
  sampleRoot(m, m.mLoopFrame, &tLoop, &qLoop);
  m.mBaseTrans = (m.mAttr & Motion::ATTR_NO_CYCLE_TRANS) ? KxVector3::ZERO : tEnd - tLoop;
  m.mBaseQuat = (m.mAttr & Motion::ATTR_NO_CYCLE_ROTATION) ? KxQuaternion::IDENTITY : qmul(qinverse(qLoop), qEnd);

  // The first root samples.
  if (m.mAttr & Motion::ATTR_ROOT_STEP_BACK) {
    const f32 back = m.mFrame - m.mSpeed * getDeltaTime();
    if (back > 0.0f) {
      sampleRoot(m, back, &m.mPrevTrans, &m.mPrevQuat);
    } else {
      m.mPrevTrans = KxVector3::ZERO;
      m.mPrevQuat = KxQuaternion::IDENTITY;
    }
  } else if (m.mAttr & Motion::ATTR_ROOT_FROM_ZERO) {
    m.mPrevTrans = KxVector3::ZERO;
    m.mPrevQuat = KxQuaternion::IDENTITY;
  } else if (m.mAttr & Motion::ATTR_ROOT_VELOCITY) {
    // The first root step of the new motion repeats the predicted one.
    KxVector3 t0;
    KxQuaternion q0;
    sampleRoot(m, m.mFrame, &t0, &q0);
    m.mPrevQuat = qmul(q0, qinverse(m.mStepQuat));
    m.mPrevTrans = t0 - qturn(m.mPrevQuat, m.mStepTrans);
  } else {
    sampleRoot(m, m.mFrame, &m.mPrevTrans, &m.mPrevQuat);
  }
}

void uModel::startChangedLayers() {
  const u32 n = mBlendNum;
  s32 first = -1, last = -1, j = -1;
  for (u32 k = 0; k < n; ++k) {
    if (mMotion[k].mState & Motion::STATE_CHANGED) {
      if (first < 0) first = s32(k);
      last = s32(k);
    }
    if (j < 0 && findMotion(mMotion[k].mMotionNo)) j = s32(k);
  }
  if (first < 0) return;
  const u32 low = mMotionCalcFlag & 0xffffff;
  if (j < 0) {
    mMotionCalcFlag &= ~u32(CALC_HAS_MOTION);
    for (s32 k = last; k >= first; --k) {
      Motion& m = mMotion[k];
      if (!(m.mState & Motion::STATE_CHANGED)) continue;
      m.mState &= ~Motion::STATE_CHANGED;
      // Nothing to play: the layer lets go of its old tracks.
      m.resetRoot();
      m.detach();
      if (m.mpJointWork) std::memset(static_cast<void*>(m.mpJointWork), 0, u64(mJointNum) * sizeof(Motion::JointWork));
    }
    for (u32 i = 0; i < mJointNum && mpSavedPoses; ++i) {
      SavedPose& p = mpSavedPoses[i];
      p.owner = last;
      p.flags &= 0x20;
      p.rotation = mpJoints[i].mQuat;
      p.translation = mpJoints[i].mTrans;
      p.scale = mpJoints[i].mScale;
    }
    mExtraCalcFlag |= low;
    resetPose();
    return;
  }
  mMotionCalcFlag |= CALC_HAS_MOTION;
  enum : u32 { COVERED = 0x7, PENDING = 0x8, CAPTURED = 0x10, KEPT = 0x20 };
  for (s32 k = s32(n) - 1; k >= first; --k) {
    Motion& m = mMotion[k];
    Motion::JointWork* work = m.mpJointWork;
    if (m.mState & Motion::STATE_CHANGED) {
      m.mState &= ~Motion::STATE_CHANGED;
      const bool fades = m.mInterFrame > KX_FLT_EPSILON && (m.mBlend > 0.0f || k == j);
      if (fades && mpSavedPoses) {
        for (u32 i = 0; i < mJointNum; ++i) {
          SavedPose& p = mpSavedPoses[i];
          const u32 channels = work ? work[i].flags & COVERED : 0;
          if (!(p.flags & (PENDING | CAPTURED | KEPT)) && (p.owner == k || (channels & ~p.flags & COVERED)))
            p.flags |= PENDING;
        }
      }
      m.resetRoot();
      m.mpData = nullptr;
      if (work) std::memset(static_cast<void*>(work), 0, u64(mJointNum) * sizeof(Motion::JointWork));
      bindMotion(u32(k));
      if (m.mInterCount != 0.0f) m.mState |= Motion::STATE_CROSS_FADE;
      if (fades && mpSavedPoses) {
        for (u32 i = 0; i < mJointNum; ++i) {
          SavedPose& p = mpSavedPoses[i];
          const u32 channels = work ? work[i].flags & COVERED : 0;
          if (p.flags & (CAPTURED | KEPT)) continue;
          if (!(p.flags & PENDING) && !(channels & ~p.flags & COVERED)) continue;
          const Joint& joint = mpJoints[i];
          p.rotation = joint.mQuat;
          if (m.mInterCount == 0.0f) {
            p.owner = -1;
          } else {
            p.translation = joint.mTrans;
            p.scale = joint.mScale;
            p.flags |= CAPTURED;
            p.owner = k;
          }
        }
      }
    } else if (m.mpData && m.mBlend == 1.0f && work && mpSavedPoses) {
      for (u32 i = 0; i < mJointNum; ++i) {
        SavedPose& p = mpSavedPoses[i];
        if (!(p.flags & (PENDING | CAPTURED | KEPT))) p.flags |= (work[i].flags >> Motion::CHANNEL_FULL_SHIFT) & COVERED;
      }
    }
  }
  mExtraCalcFlag |= low;
  for (u32 i = 0; i < mJointNum && mpSavedPoses; ++i) mpSavedPoses[i].flags &= KEPT;
}

void uModel::advanceLayer(u32 k, f32 delta) {
  Motion& m = mMotion[k];
  if ((m.mState & Motion::STATE_CROSS_FADE) && (m.mInterCount != 0.0f || m.mInterWeight != 0.0f)) {
    m.mInterCount -= delta;
    if (!(m.mInterCount > 0.0f)) {
      m.mInterCount = 0.0f;
      m.mInterWeight = 0.0f;
      m.mState &= ~Motion::STATE_CROSS_FADE;
      for (u32 i = 0; i < mJointNum && mpSavedPoses; ++i)
        if (mpSavedPoses[i].owner == s32(k)) mpSavedPoses[i].owner = -1;
    } else {
      m.mInterWeight = m.mInterFrame != 0.0f ? m.mInterCurve.get(m.mInterCount / m.mInterFrame) : 0.0f;
    }
  }
  if (!m.mpData) {
    m.mState |= Motion::STATE_END_NEXT | Motion::STATE_ENDED;
    return;
  }
  f32 step = m.mSpeed * delta;
  if (!std::isfinite(step)) step = 0.0f;
  if (!std::isfinite(m.mFrame)) m.mFrame = 0.0f;
  const f32 max = m.mFrameMax;
  f32 over = 0.0f;
  if ((m.mState & Motion::STATE_ENDED) && !(m.mPrevState & Motion::STATE_END_NEXT)) {
    over = step + m.mPrevFrame + m.mLastStep - max;
  } else if (m.mState & Motion::STATE_END_NEXT) {
    over = step + m.mFrame - max;
    if (over < 0.0f) over = m.mFrame + m.mLastStep - max;
  }
  m.mOverflow = over > 0.0f ? over : 0.0f;

  const f32 oldFrame = m.mFrame;
  m.mPrevFrame = m.mFrame;
  if (!(m.mAttr & Motion::ATTR_HOLD)) m.mFrame += step;
  m.mPrevState = m.mState;
  m.mState &= 0xff02;
  const bool loops = !(m.mAttr & Motion::ATTR_NO_LOOP);
  const s32 last = whole(max);
  bool wrapped = false;
  // The root samples move by one cycle per wrap, so the root goes on moving
  // across it instead of jumping back.
  auto moveBack = [&m] {
    const KxQuaternion inv = qinverse(m.mBaseQuat);
    m.mPrevTrans = qturn(inv, m.mPrevTrans - m.mBaseTrans);
    m.mPrevQuat = qmul(inv, m.mPrevQuat);
  };
  auto moveOn = [&m] {
    m.mPrevTrans = qturn(m.mBaseQuat, m.mPrevTrans) + m.mBaseTrans;
    m.mPrevQuat = qmul(m.mBaseQuat, m.mPrevQuat);
  };
  if (step >= 0.0f) {
    const s32 snapped = whole(m.mFrame + kSnap);
    if (snapped != whole(m.mFrame)) m.mFrame = f32(snapped);
    if (!loops) {
      if (snapped >= last) {
        m.mFrame = max;
        m.mState |= Motion::STATE_ENDED;
      }
    } else if (max >= 1.0f && snapped >= last) {
      m.mState |= Motion::STATE_ENDED;
      wrapped = true;
      const f32 cycle = max - m.mLoopFrame;
      if (!(cycle > 0.0f)) {
        m.mFrame = max;
      } else {
        for (u32 moves = 0; whole(m.mFrame + kSnap) >= last; ++moves) {
          if (moves == kWrapMoves) {
            // Whole cycles at once; the root is not carried further.
            const f64 r = std::fmod(f64(m.mFrame) - m.mLoopFrame, f64(cycle));
            m.mFrame = f32(m.mLoopFrame + r);
            if (whole(m.mFrame + kSnap) >= last) m.mFrame -= cycle;
            break;
          }
          m.mFrame -= cycle;
          moveBack();
        }
      }
    }
    if (whole(m.mFrame + step + kSnap) >= last) m.mState |= Motion::STATE_END_NEXT;
  } else {
    if (whole(m.mFrame - kSnap) != whole(m.mFrame)) m.mFrame = f32(whole(m.mFrame));
    if (!loops) {
      if (m.mFrame < 0.0f) {
        m.mFrame = 0.0f;
        m.mState |= Motion::STATE_ENDED;
      }
    } else if (max > 0.0f && m.mFrame < 0.0f) {
      m.mState |= Motion::STATE_ENDED;
      wrapped = true;
      const f32 cycle = max - m.mLoopFrame;
      if (!(cycle > 0.0f)) {
        m.mFrame = max;
      } else {
        for (u32 moves = 0; m.mFrame < 0.0f; ++moves) {
          if (moves == kWrapMoves) {
            const f64 r = std::fmod(f64(m.mFrame), f64(cycle));
            m.mFrame = f32(r < 0.0 ? r + cycle : r);
            if (m.mFrame < 0.0f) m.mFrame += cycle;
            break;
          }
          m.mFrame += cycle;
          moveOn();
        }
      }
    }
    if (m.mFrame + step < 0.0f) m.mState |= Motion::STATE_END_NEXT;
  }
  if (max == 1.0f) m.mState |= Motion::STATE_END_NEXT;

  if (!(m.mAttr & Motion::ATTR_HOLD)) {
    const s32 limit = std::max(last - 1, 0);
    auto lim = [limit](s32 f) { return std::min(f, limit); };
    const s32 from = whole(oldFrame), to = whole(m.mFrame);
    for (u32 g = 0; g < rMotionList::EVENT_GROUPS; ++g) {
      m.mPrevSequence[g] = m.mSequence[g];
      u32 bits;
      if (step < 0.0f) {
        bits = wrapped ? m.getSequence(g, 0, lim(from)) | m.getSequence(g, lim(to), limit)
                       : m.getSequence(g, lim(to), lim(from));
      } else if (wrapped) {
        bits = m.getSequence(g, lim(from + 1), limit) | m.getSequence(g, lim(whole(m.mLoopFrame)), lim(to));
      } else {
        bits = m.getSequence(g, lim(to > from ? from + 1 : from), lim(to));
        if ((m.mState & Motion::STATE_END_NEXT) && !(m.mAttr & Motion::ATTR_NO_EVENT_LOOKAHEAD))
          bits |= m.getSequence(g, lim(to), limit);
      }
      m.mSequence[g] = bits;
    }
  }
  m.mLastStep = step;
}

void uModel::updateMotion() {
  if (!mpModel || !mBlendNum) return;
  bool changed = false;
  for (u32 k = 0; k < mBlendNum; ++k) changed |= (mMotion[k].mState & Motion::STATE_CHANGED) != 0;
  if (changed) startChangedLayers();
  u32 attrs = 0;
  bool fading = false;
  for (u32 k = 0; k < mBlendNum; ++k) {
    attrs |= mMotion[k].mAttr;
    fading |= (mMotion[k].mState & Motion::STATE_CROSS_FADE) != 0;
  }
  mMotionCalcFlag = (mMotionCalcFlag & 0xff000000) | ((attrs | mExtraCalcFlag) & 0xffffff);
  if (mMotionCalcFlag & CALC_HAS_MOTION) {
    blendLayers();
  } else if (fading) {
    resetPose();
  }
  f32 delta = getDeltaTime();
  if (!std::isfinite(delta)) delta = 0.0f;
  for (u32 k = 0; k < mBlendNum; ++k) advanceLayer(k, delta);
}

void uModel::blendLayers() {
  f32 delta = getDeltaTime();
  if (!std::isfinite(delta)) delta = 0.0f;
  const u32 n = mBlendNum;
  for (u32 k = 0; k < n; ++k) {
    Motion& m = mMotion[k];
    if (!m.mpData) continue;
    f32 f = std::max(std::min(m.mFrame, m.mFrameMax), 0.0f);
    if (m.mAttr & Motion::ATTR_WHOLE_FRAMES) f = std::floor(f);
    m.mSampleFrame = f;
    m.mNextSampleFrame = std::max(std::min(m.mFrameMax, m.mFrame + m.mSpeed * delta), 0.0f);
  }

  // Root motion.
  bool any = false;
  KxVector3 t;
  KxQuaternion q = KxQuaternion::IDENTITY;
  for (u32 k = 0; k < n; ++k) {
    Motion& m = mMotion[k];
    if (!m.mpData) continue;
    KxVector3 rt;
    KxQuaternion rq;
    // The layer's own cursors move forward with its frames.
    rt = m.mRootTransCursor.track ? xyz(nMotion::evalTrack(&m.mRootTransCursor, m.mSampleFrame)) : KxVector3::ZERO;
    rq = m.mRootQuatCursor.track ? quat(nMotion::evalTrack(&m.mRootQuatCursor, m.mSampleFrame))
                                 : KxQuaternion::IDENTITY;
    if (m.mAttr & (Motion::ATTR_MIRROR_ROOT | Motion::ATTR_MIRROR)) {
      rt = mirrorTrans(rt);
      rq = mirrorQuat(rq);
    }
    m.mRootTrans = rt;
    m.mRootQuat = rq;
    if (!(m.mAttr & Motion::ATTR_NO_ROOT)) {
      KxVector3 vt;
      KxQuaternion vq;
      if (m.mAttr & (Motion::ATTR_ABSOLUTE_ROOT | Motion::ATTR_ABSOLUTE_ROOT_SCALED)) {
        vt = rt;
        vq = rq;
      } else {
        const KxQuaternion inv = qinverse(m.mPrevQuat);
        vt = qturn(inv, rt - m.mPrevTrans);
        vq = qmul(inv, rq);
      }
      const f32 wt = m.mBlend * m.mRootTransCursor.weight, wr = m.mBlend * m.mRootQuatCursor.weight;
      if (!any) {
        t = vt;
        q = vq;
        any = true;
      } else if (m.mAttr & Motion::ATTR_ADDITIVE) {
        t = t + vt * wt;
        q = qmul(qlerp(KxQuaternion::IDENTITY, vq, wr), q);
      } else {
        t = lerp3(t, vt, wt);
        q = qlerp(q, vq, wr);
      }
    }
    // The predicted root step.
    const u16 st = m.mState;
    if (!((st & Motion::STATE_ENDED) && (m.mPrevState & Motion::STATE_END_NEXT))) {
      KxVector3 t0 = rt, t1;
      KxQuaternion q0 = rq, q1;
      if (st & Motion::STATE_ENDED) {
        sampleRoot(m, m.mPrevFrame, &t0, &q0);
        sampleRoot(m, m.mFrameMax, &t1, &q1);
      } else if (st & Motion::STATE_END_NEXT) {
        sampleRoot(m, m.mFrameMax, &t1, &q1);
      } else {
        sampleRoot(m, m.mNextSampleFrame, &t1, &q1);
      }
      const KxQuaternion inv0 = qinverse(q0);
      m.mStepQuat = qmul(inv0, q1);
      m.mStepTrans = qturn(inv0, t1 - t0);
    }
    m.mPrevTrans = rt;
    m.mPrevQuat = rq;
  }
  const u32 a0 = mMotion[0].mAttr;
  if (any) {
    if (a0 & (Motion::ATTR_ABSOLUTE_ROOT | Motion::ATTR_ABSOLUTE_ROOT_SCALED)) {
      mPos = (a0 & Motion::ATTR_ABSOLUTE_ROOT_SCALED) ? mul3(t, mScale) : t;
      mDeltaPos = KxVector3::ZERO;
    } else {
      const KxVector3 d = qturn(mQuat, mul3(t, mul3(mNullTransScale, mScale)));
      mPos = mPos + d;
      mDeltaPos = d;
    }
    if (a0 & Motion::ATTR_ABSOLUTE_ROTATION) {
      mQuat = q;
      mDeltaQuat = KxQuaternion::IDENTITY;
    } else {
      mQuat = qnormalise(qmul(mQuat, q));
      mDeltaQuat = q;
    }
  } else {
    mDeltaPos = KxVector3::ZERO;
    mDeltaQuat = KxQuaternion::IDENTITY;
  }

  // Joint blending.
  if (!mJointNum || (a0 & Motion::ATTR_NO_JOINTS)) return;
  const bool identityRest = mMotionCalcFlag & CALC_IDENTITY_REST;
  const bool full = mMotionCalcFlag & (0x40u | 0x100u | 0x4000u | 0x2000000u | 0x80000000u);
  bool base = true;
  for (u32 k = 0; k < n; ++k) {
    Motion& m = mMotion[k];
    if (!m.mpData || !m.mpJointWork) continue;
    const bool isBase = base;
    base = false;
    const bool additive = m.mAttr & Motion::ATTR_ADDITIVE;
    const bool sets = isBase || (m.mAttr & Motion::ATTR_OVERRIDE);
    const bool all = isBase && !(m.mAttr & Motion::ATTR_OVERRIDE);
    const bool mirror = full && (m.mAttr & Motion::ATTR_MIRROR);
    for (u32 i = 0; i < mJointNum; ++i) {
      Joint& joint = mpJoints[i];
      if (joint.mAttr & Joint::ATTR_NO_MOTION) continue;
      // A mirroring layer poses a joint from its partner's channels.
      const u32 src = mirror && joint.mSymmetry < mJointNum ? joint.mSymmetry : i;
      Motion::JointWork& w = m.mpJointWork[src];
      if (!all && !(w.flags & (Motion::CHANNEL_ROTATION | Motion::CHANNEL_TRANSLATION | Motion::CHANNEL_SCALE)))
        continue;
      const bool rest = !(additive || identityRest);
      KxQuaternion vq = w.rotation.track ? quat(nMotion::evalTrack(&w.rotation, m.mSampleFrame))
                        : rest           ? restRotation(src)
                                         : KxQuaternion::IDENTITY;
      KxVector3 vt = w.translation.track ? xyz(nMotion::evalTrack(&w.translation, m.mSampleFrame))
                     : rest              ? mpJoints[src].mOffset
                                         : KxVector3::ZERO;
      KxVector3 vs = KxVector3::ONE;
      if (full && w.scale.track) vs = xyz(nMotion::evalTrack(&w.scale, m.mSampleFrame));
      if (mirror) mirrorJoint(i, &vt, &vq);
      if (sets) {
        joint.mQuat = vq;
        joint.mTrans = vt;
        joint.mScale = vs;
        continue;
      }
      const f32 wr = m.mBlend * w.rotation.weight, wt = m.mBlend * w.translation.weight,
                ws = m.mBlend * w.scale.weight;
      if (additive) {
        joint.mQuat = qmul(qlerp(KxQuaternion::IDENTITY, vq, wr), joint.mQuat);
        joint.mTrans = joint.mTrans + vt * wt;
        if (full)
          joint.mScale = mul3(joint.mScale, KxVector3{1.0f + ws * (vs.x - 1.0f), 1.0f + ws * (vs.y - 1.0f),
                                                      1.0f + ws * (vs.z - 1.0f)});
      } else {
        joint.mQuat = qlerp(joint.mQuat, vq, wr);
        joint.mTrans = lerp3(joint.mTrans, vt, wt);
        if (full) joint.mScale = lerp3(joint.mScale, vs, ws);
      }
    }
  }
}

void uModel::mirrorJoint(u32 joint, KxVector3* translation, KxQuaternion* rotation) const {
  if (!mpModel || joint >= mJointNum) return;
  const KxMatrix* inverse = mpModel->getInverseBindMatrices();
  const KxMatrix* local = mpModel->getLocalMatrices();
  // IB: the inverse bind matrix with unit rows and no translation; B: its
  // rotation transposed. Both the identity for a missing joint.
  auto ib = [&](u32 j) {
    KxMatrix r = KxMatrix::IDENTITY;
    if (j >= mJointNum) return r;
    for (u32 row = 0; row < 3; ++row) {
      const f32* v = inverse[j].m[row];
      const f32 l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
      for (u32 c = 0; c < 4; ++c) r.m[row][c] = l > 0.0f ? v[c] / l : v[c];
    }
    return r;
  };
  auto b = [&](u32 j) {
    const KxMatrix i = ib(j);
    KxMatrix r = KxMatrix::IDENTITY;
    for (u32 row = 0; row < 3; ++row)
      for (u32 c = 0; c < 3; ++c) r.m[row][c] = i.m[c][row];
    return r;
  };
  const Joint& self = mpJoints[joint];
  const u32 partner = self.mSymmetry < mJointNum ? self.mSymmetry : joint;
  KxMatrix l = local[partner];
  if (rotation) {
    const KxMatrix r = uCoord::quatToMatrix(*rotation);
    for (u32 row = 0; row < 3; ++row)
      for (u32 c = 0; c < 4; ++c) l.m[row][c] = r.m[row][c];
  }
  if (translation) l.m[3][0] = translation->x, l.m[3][1] = translation->y, l.m[3][2] = translation->z, l.m[3][3] = 1;
  KxMatrix w = ib(partner) * l * b(mpJoints[partner].mParent);
  w.m[0][1] = -w.m[0][1], w.m[0][2] = -w.m[0][2], w.m[1][0] = -w.m[1][0], w.m[2][0] = -w.m[2][0];
  w.m[3][0] = -w.m[3][0];
  const KxMatrix out = b(joint) * w * ib(self.mParent);
  if (rotation) *rotation = uCoord::matrixToQuat(out);
  if (translation) *translation = KxVector3{out.m[3][0], out.m[3][1], out.m[3][2]};
}

void uModel::applyCrossFade() {
  bool fading = false;
  for (u32 k = 0; k < mBlendNum; ++k) fading |= (mMotion[k].mState & Motion::STATE_CROSS_FADE) != 0;
  if (!fading) {
    mExtraCalcFlag = 0;
    return;
  }
  if (!mpSavedPoses) return;
  for (u32 i = 0; i < mJointNum; ++i) {
    const SavedPose& p = mpSavedPoses[i];
    Joint& j = mpJoints[i];
    if (p.owner < 0 || p.owner >= s32(MOTION_LAYER_NUM) || (j.mAttr & (Joint::ATTR_NO_MOTION | Joint::ATTR_NO_CROSS_FADE)))
      continue;
    const f32 w = mMotion[p.owner].mInterWeight;
    j.mQuat = qlerp(j.mQuat, p.rotation, w);
    j.mTrans = lerp3(j.mTrans, p.translation, w);
    j.mScale = lerp3(j.mScale, p.scale, w);
  }
}

void uModel::resetPose() {
  if (!mpModel) return;
  const bool identity = mMotionCalcFlag & CALC_IDENTITY_REST;
  for (u32 i = 0; i < mJointNum; ++i) {
    Joint& j = mpJoints[i];
    j.mTrans = identity ? KxVector3::ZERO : j.mOffset;
    j.mQuat = identity ? KxQuaternion::IDENTITY : restRotation(i);
    j.mScale = KxVector3::ONE;
  }
}

// ------------------------------------------------------------------ dependency order

void uModel::markNeeded(Joint* joint) {
  for (u32 steps = 0; joint && steps <= mJointNum; ++steps) {
    joint->mNeeded = true;
    joint = joint->getParent();
  }
}

void uModel::buildSimpleOrder() {
  for (u32 i = 0; i < mJointNum; ++i) {
    Joint& j = mpJoints[i];
    u32 depth = 0;
    for (const Joint* p = j.getParent(); p && depth <= mJointNum; p = p->getParent()) ++depth;
    j.mDepth = depth;
    j.mNeeded = false;
  }
  for (u32 i = 0; i < mJointNum; ++i)
    if (mpJoints[i].mpConstraint) markNeeded(&mpJoints[i]);
  sortCalcOrder();
}

u32 uModel::depthOf(Joint& j) {
  if (j.mDepth != kNoDepth) return j.mDepth;
  j.mVisiting = true;
  Joint* parent = j.getParent();
  if (!parent) {
    j.mDepth = 0;  // a root's constraint is not considered
  } else {
    u32 d = parent->mVisiting ? 0 : depthOf(*parent);
    if (Constraint* c = j.mpConstraint) {
      markNeeded(&j);
      auto follow = [&](const Constraint* reader) {
        for (u32 k = 0; k < reader->getJointNum(); ++k) {
          Joint* read = reader->getJoint(k);
          // Joints of other models are not followed.
          if (!read || read->mpOwner != this || read->mVisiting) continue;
          markNeeded(read);
          d = std::max(d, depthOf(*read));
        }
      };
      if (c->getDTI()->isKindOf(&uConstraint::cConstraint::DTI)) {
        const auto* linked = static_cast<const uConstraint::cConstraint*>(c);
        for (u32 n = 0; n < linked->getLinkedNodeNum(); ++n)
          if (const Constraint* node = linked->getLinkedNode(n)) follow(node);
      } else {
        follow(c);
      }
    }
    j.mDepth = d + 1;
  }
  j.mVisiting = false;
  return j.mDepth;
}

void uModel::buildFullOrder() {
  for (u32 i = 0; i < mJointNum; ++i) {
    mpJoints[i].mDepth = kNoDepth;
    mpJoints[i].mNeeded = false;
    mpJoints[i].mVisiting = false;
  }
  for (u32 i = 0; i < mJointNum; ++i) depthOf(mpJoints[i]);
  sortCalcOrder();
}

// The exchange pass: not a stable sort, so joints of equal depth do not
// always keep their index order.
void uModel::sortCalcOrder() {
  if (!mpCalcOrder) return;
  const u32 n = mJointNum;
  for (u32 i = 0; i < n; ++i) mpCalcOrder[i] = u8(i);
  for (u32 i = 0; i + 1 < n; ++i)
    for (u32 j = i + 1; j < n; ++j)
      if (mpJoints[mpCalcOrder[j]].mDepth < mpJoints[mpCalcOrder[i]].mDepth) std::swap(mpCalcOrder[i], mpCalcOrder[j]);
}

// ------------------------------------------------------------------ joint pass

void uModel::jointPass(u32 flags) {
  if (!mpModel || !mJointNum) return;
  const bool constraints = (mMotionCalcFlag & CALC_CONSTRAINTS) && !(flags & UPDATE_NO_CONSTRAINTS);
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
    if (j.mAttr & Joint::ATTR_SKIP) continue;
    if ((flags & UPDATE_NEEDED_ONLY) && !j.mNeeded) continue;
    if (mode != Mode::NONE) {
      const Joint* parent = j.getParent();
      const KxMatrix& p = parent ? parent->mWorldMatrix : mWorldMatrix;
      KxMatrix local = uCoord::quatToMatrix(j.mQuat);
      const f32 scale[3] = {j.mScale.x, j.mScale.y, j.mScale.z};
      f32 trans[3] = {j.mTrans.x, j.mTrans.y, j.mTrans.z};
      if (mode == Mode::ROTATE_TRANSLATE || ((mode == Mode::SCALED || !parent))) {
        if (mode != Mode::ROTATE_TRANSLATE)
          for (u32 r = 0; r < 3; ++r)
            for (u32 c = 0; c < 3; ++c) local.m[r][c] *= scale[r];
        for (u32 c = 0; c < 3; ++c) local.m[3][c] = trans[c];
        j.mWorldMatrix = local * p;
      } else {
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
    if (constraints && j.mpConstraint) j.mpConstraint->apply(&j, this);
  }
}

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
    if (rotated) {
      const KxMatrix& m = mpJoints[i].mWorldMatrix;
      r *= std::max(rowLength(m, 0), std::max(rowLength(m, 1), rowLength(m, 2)));
    }
    return r;
  };
  for (u32 i = 0; i < mJointNum; ++i) {
    const f32 r = radiusOf(i);
    grow(mpJoints[i].mWorldMatrix, r);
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
  mWorldBox = KxMatrix::IDENTITY;
  mWorldBox.m[3][0] = centre.x, mWorldBox.m[3][1] = centre.y, mWorldBox.m[3][2] = centre.z;
  mWorldBoxExtent = KxVector3{hi.x - centre.x, hi.y - centre.y, hi.z - centre.z};
  const KxMatrix& root = mpJoints[0].mWorldMatrix;
  mLightReceiver.x = root.m[3][0], mLightReceiver.y = root.m[3][1], mLightReceiver.z = root.m[3][2];
}

void uModel::updateWorldMatrix() { updateWorldMatrixEx(0); }

void uModel::updateWorldMatrixEx(u32 flags) {
  uBaseModel::updateWorldMatrix();
  if (!(flags & UPDATE_NO_JOINTS)) jointPass(flags);
  if (mpModel) mModelStatus |= 1;
  if (!(flags & UPDATE_NEEDED_ONLY)) boundsFromJoints();
}

void uModel::updateLocalMatrix() {
  uCoord::updateLocalMatrix();
  applyCrossFade();
}

void uModel::move() {
  updateMotion();
  updateLocalMatrix();
  updateWorldMatrix();
}

void uModel::draw(cDraw* draw) {
  draw->pushState(0);
  uBaseModel::draw(draw);
  draw->popState(0);
}

// ------------------------------------------------------------------ skinned draw

namespace {

struct SkinSites {};
#define KX_SKIN_HANDLE(site, name) SHADER_HANDLE_HOLDER<SkinSites, site>::get(name)
#define KX_SKIN_MEMBER(site, name) SHADER_HANDLE_HOLDER<SkinSites, site>::getMember(name)

KxVector3 transformPoint(const KxMatrix& m, f32 x, f32 y, f32 z) {
  return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
          x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
          x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]};
}

u32 clampDepth(f32 v) {
  if (!(v > 0.0f)) return 0;
  return v >= f32(0x3fff) ? 0x3fff : u32(v);
}

// Binds each primitive's palette and skin-weight switches; a primitive of a
// group without a palette this frame is left out rather than drawn with the
// previous group's matrices.
struct SkinBinder final : uBaseModel::PrimitiveHook {
  const uModel* unit;
  const rModel* model;
  s32 group = -1;
  u32 weights = 0;

  // False only for a group of the model that has no palette this frame; a
  // model without groups (rigid primitives on joints) binds nothing.
  bool bindGroup(cDraw* draw, u32 g) {
    if (g >= model->getSkinGroupNum()) return true;
    const f32* palette = unit->getSkinPalette(g);
    if (!palette) return false;
    const u32 joints = model->getSkinGroups()[g].count;
    // The upload reads the limit when the frame executes: it lives in frame memory.
    auto* limit = static_cast<nDraw::UploadLimit*>(draw->allocBlock(sizeof(nDraw::UploadLimit)));
    if (!limit) return false;
    static const u32 kCrc = cGLProgram::uniformCrc("fSkinMatrix");
    *limit = nDraw::UploadLimit{kCrc, joints * 12};
    draw->setMemberSizes(limit, 1);
    sScene::writeConstants(draw, KX_SKIN_HANDLE(0, "CBMaterialSkinMatrix"), {{KX_SKIN_MEMBER(1, "fSkinMatrix"), palette, joints * 3}});
    group = s32(g);
    return true;
  }

  bool bind(cDraw* draw, const void* primitive) override {
    const auto& p = *static_cast<const rModel::Primitive*>(primitive);
    if (s32(p.skinGroup) != group) {
      group = -1;
      if (!bindGroup(draw, p.skinGroup)) return false;
      group = p.skinGroup;
    }
    const u32 count = p.getWeightCount();
    if (count != weights) {
      const f32 one = sScene::intConstant(1), zero = sScene::intConstant(0);
      const f32 w0[4] = {count == 1 ? one : zero, 0, 0, 0};
      const f32 w1[4] = {count == 2 ? one : zero, 0, 0, 0};
      const f32 w2[4] = {count == 3 ? one : zero, 0, 0, 0};
      sScene::writeConstants(draw, KX_SKIN_HANDLE(2, "CBMaterialSkinWeight"),
                             {{KX_SKIN_MEMBER(3, "bSkinWeight0"), w0, 1},
                              {KX_SKIN_MEMBER(4, "bSkinWeight1"), w1, 1},
                              {KX_SKIN_MEMBER(5, "bSkinWeight2"), w2, 1}});
      weights = count;
    }
    return true;
  }
};

}  // namespace

const f32* uModel::computeSkinPalette(cDraw* draw, const rModel* model, u32 group, const Joint* joints) {
  if (!model || group >= model->getSkinGroupNum() || !joints) return nullptr;
  const rModel::SkinGroup& g = model->getSkinGroups()[group];
  auto* out = static_cast<f32*>(draw->allocBlock(g.count * 48));
  if (!out || !g.count) return out;
  const KxMatrix* inverse = model->getInverseBindMatrices();
  f32* o = out;
  for (u32 k = 0; k < g.count; ++k, o += 12) {
    const u32 j = g.joints[k];
    const KxMatrix& a = inverse[j];
    const KxMatrix& b = joints[j].mWorldMatrix;
    // Row r of a x b, four wide, then its first three values into column r
    // of the three output rows.
    for (u32 r = 0; r < 4; ++r) {
      f32 row[4];
      for (u32 c = 0; c < 4; ++c)
        row[c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
      o[r] = row[0], o[4 + r] = row[1], o[8 + r] = row[2];
    }
  }
  return out;
}

void uModel::setupDrawConstants(cDraw* draw) {
  uBaseModel::setupDrawConstants(draw);
  if (!mJointNum || !mpModel) return;
  for (u32 i = 0; i < mSkinPaletteNum; ++i) mpSkinPalettes[i] = computeSkinPalette(draw, mpModel, i, mpJoints);
}

void uModel::drawPrimitives(cDraw* draw, rModel* model, nDraw::Material** materials, const KxVector3& position,
                            s32 mask) {
  if (!mJointNum || !model) {
    uBaseModel::drawPrimitives(draw, model, materials, position, mask);
    return;
  }
  SkinBinder binder;
  binder.unit = this;
  binder.model = model;
  if (mSkinPaletteNum) binder.bindGroup(draw, 0);
  recordPrimitives(draw, model, materials, position, &binder);
}

void uModel::setupDrawPriority(cDraw* draw, const void* primitive, u32 opaqueKey, u32 transparentBase) {
  if (!mJointNum) {
    uBaseModel::setupDrawPriority(draw, primitive, opaqueKey, transparentBase);
    return;
  }
  const auto& p = *static_cast<const rModel::Primitive*>(primitive);
  const u32 layer = draw->getLayer();
  u32 priority = opaqueKey;
  if (!isFlatTransparency() && (layer == 4 || layer == 5)) {
    if (p.isDepthSorted() && p.pBoxes) {
      const rModel::Box& box = p.pBoxes[0];
      const KxMatrix& m = box.joint < mJointNum ? mpJoints[box.joint].mWorldMatrix : mWorldMatrix;
      const KxVector3 c = transformPoint(m, box.centre[0], box.centre[1], box.centre[2]);
      const f32 v = transformPoint(draw->getViewMatrix(), c.x, c.y, c.z).z;
      priority = p.getPriority() + 0x3fff000 - clampDepth(f32(mDepthOffset) - v) * 4096;
    } else {
      priority = transparentBase + p.getPriority();
    }
  }
  draw->setPriority(priority);
}

void uModel::shiftOrigin(const KxVector3& offset, const KxVector3& origin) {
  uBaseModel::shiftOrigin(offset, origin);
  for (u32 i = 0; i < mJointNum; ++i) {
    KxMatrix& m = mpJoints[i].mWorldMatrix;
    m.m[3][0] += offset.x, m.m[3][1] += offset.y, m.m[3][2] += offset.z;
  }
}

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
    auto ratio = [](f32 a, f32 b) { return b != 0.0f ? a / b : a; };
    j.mScale = KxVector3{ratio(rowLength(j.mWorldMatrix, 0), lp[0]), ratio(rowLength(j.mWorldMatrix, 1), lp[1]),
                         ratio(rowLength(j.mWorldMatrix, 2), lp[2])};
    j.mTrans = KxVector3{ratio(local.m[3][0], lp[0]), ratio(local.m[3][1], lp[1]), ratio(local.m[3][2], lp[2])};
  }
}
