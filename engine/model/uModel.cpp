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
  list->addAccessor<KX_PROP_U32>("mMotionNo", this, &Motion::getMotionNo, nullptr);
  list->addField<KX_PROP_U16>("mState", this, &mState);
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
  mpSkinPalettes = static_cast<const KxMatrix**>(allocZeroed(u64(mSkinPaletteNum) * sizeof(KxMatrix*)));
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
}

void uModel::setMotionListProp(cResource* resource, u32 n) {
  setMotionList(resource && resource->getDTI()->isKindOf(&rMotionList::DTI) ? static_cast<rMotionList*>(resource)
                                                                              : nullptr,
                n);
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
  // The cross-fade toward the saved poses belongs to motion playback.
}

void uModel::move() {
  updateLocalMatrix();
  updateWorldMatrix();
}

void uModel::draw(cDraw* draw) {
  draw->pushState(0);
  uBaseModel::draw(draw);
  draw->popState(0);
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
