// The skeletal model unit's own part: the model it takes and the joints
// made from it, the motion lists, the properties and a frame's update steps.
#include "engine/model/uModel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "engine/constraint/uConstraint.h"
#include "engine/core/KxAllocator.h"
#include "engine/core/KxPropertyList.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"

KX_DEFINE_DTI(uModel, uBaseModel, 0);

namespace {

// The joint-number map of a unit without a model: every number absent.
constexpr std::array<u8, 256> kNoJoints = [] {
  std::array<u8, 256> a{};
  // 255 can stand for absent because a unit has at most 255 joints, with indices 0 to 254, so
  // getJoint(255) is null.
  for (u8& v : a) v = 255;
  return a;
}();

}  // namespace

void* uModel::allocZeroed(u64 bytes) { return kxClassBlockAlloc(DTI, bytes, true); }

void uModel::freeBlock(void* p) { kxClassBlockFree(DTI, p); }

// Starting on the all-absent map lets getJointFromNo() run before there is a model, without a null
// test.
uModel::uModel() : mpJointMap(kNoJoints.data()) {}

uModel::~uModel() {
  // Goes before the lists are released, since it frees the layers' joint work, which refers to
  // motion tracks.
  freeJoints();
  for (rMotionList*& list : mpMotionList) {
    if (list) list->release();
    list = nullptr;
  }
  // Only the table of pointers belongs to the unit; the palettes themselves are frame memory.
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
  // Goes through the setter rather than the field because a new count must also reallocate the
  // layers' joint work.
  list->addAccessor<KX_PROP_U32>("mBlendNum", this, &uModel::getBlendNum, &uModel::setBlendNum);
  list->addField<KX_PROP_U32>("mMotionCalcFlag", this, &mMotionCalcFlag);
  list->addEvent("Update Joint Dependency", this, &uModel::updateJointDependency);
  list->addField<KX_PROP_BOOL>("mShowJointNo", this, &mShowJointNo);
  list->addArrayAccessor<KX_PROP_CLASS>("mJoint", this, &uModel::getJointFromIndexForProp, &uModel::getJointNum,
                                        nullptr, nullptr);
}

void uModel::removeConstraints() {
  for (u32 i = 0; i < mJointNum; ++i) {
    Joint& j = mpJoints[i];
    // A list holds at most 32 units; the bound only guards a broken one.
    for (u32 guard = 0; j.mpConstraint && guard < 256; ++guard) {
      // Read anew on each pass: removing a unit changes the list, so the loop takes the head until
      // none is left instead of following links.
      Constraint* head = j.mpConstraint;
      uConstraint* unit = kxCast<uConstraint>(head->getUnit());
      if (!unit) break;  // not a constraint unit's list: its owner keeps it
      unit->remove();
      // A kind whose remove leaves the unit linked must not keep the joint.
      if (j.mpConstraint == head) unit->detachJoint();
      if (j.mpConstraint == head) break;
    }
  }
}

void uModel::freeJoints() {
  // Covers all eight layers, not just the active ones.
  for (u32 i = 0; i < MOTION_LAYER_NUM; ++i) mMotion[i].freeJointWork();
  // Constraint units point at the joints and the joints at them.
  removeConstraints();
  if (mpJoints) {
    for (u32 i = 0; i < mJointNum; ++i) {
      mpJoints[i].mpOwner = nullptr;
      // The joints were built by placement new in a raw block, so their destructors have to be
      // called by hand before it is freed.
      mpJoints[i].~Joint();
    }
    freeBlock(mpJoints);
  }
  freeBlock(mpCalcOrder);
  freeBlock(mpSavedPoses);
  mpJoints = nullptr;
  mpCalcOrder = nullptr;
  mpSavedPoses = nullptr;
  // With the pointers null and the count 0 the joint loops do nothing, a second call is harmless,
  // and setModel() knows it must allocate.
  mJointNum = 0;
}

// Swaps the model and rebuilds what depends on it. The joints, with their pose and constraints,
// survive only if the new model has the same joint count and byte-identical joint records.
void uModel::setModel(rModel* model) {
  if (model == mpModel) return;
  mModelStatus = 0;
  freeBlock(mpSkinPalettes);
  mpSkinPalettes = nullptr;
  mSkinPaletteNum = 0;

  const u32 count = model ? model->mJointNum & 0xff : 0;
  bool refill = true;
  // mpModel is still the previous model here, so this comparison has to run before
  // uBaseModel::setModel() replaces it.
  if (count == mJointNum) {
    // Same joint records: keep the joints and their pose.
    refill = !mpModel ||
             (count && std::memcmp(mpModel->getJoints(), model->getJoints(), u64(count) * rModel::JOINT_SIZE) != 0);
  } else {
    freeJoints();
  }
  uBaseModel::setModel(model);
  if (!mpModel) {
    // With no model the count was 0, so the joints are already gone. The map must go back as well,
    // since it belonged to the previous model.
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
      // mJointNum is still 0 from freeJoints(), so nothing indexes the missing arrays.
      return;
    }
    for (u32 i = 0; i < count; ++i) {
      new (&mpJoints[i]) Joint;
      // Zeroed memory is not enough: an owner of 0 would name layer 0, while the constructor's -1
      // means that nothing is saved.
      new (&mpSavedPoses[i]) SavedPose;
    }
    mJointNum = count;
    // Only active layers get joint work; setBlendNum() supplies it to layers switched on later.
    for (u32 i = 0; i < mBlendNum; ++i) mMotion[i].allocJointWork(count);
    refill = true;
  }
  mSkinPaletteNum = model->getSkinGroupNum();
  mpSkinPalettes = static_cast<const f32**>(allocZeroed(u64(mSkinPaletteNum) * sizeof(f32*)));
  // Keeps getSkinPalette() returning null by its range check instead of indexing a null table.
  if (!mpSkinPalettes) mSkinPaletteNum = 0;

  if (refill) {
    // The joints change their numbers and parents: no constraint stays on them.
    removeConstraints();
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
      // The pose starts at rest, and the local matrix serves as world matrix until a joint pass
      // computes one.
      j.mTrans = j.mOffset;
      j.mWorldMatrix = local[i];
      j.mQuat = uCoord::matrixToQuat(local[i]);
      j.mScale = KxVector3::ONE;
      j.mDepth = 0;
      j.mpOwner = this;
      j.mNeeded = false;
    }
  }
  // Cleared in a pass of its own, because a joint's children may come before or after it. A parent
  // index outside the joints marks a root, which is counted nowhere.
  for (u32 i = 0; i < mJointNum; ++i) mpJoints[i].mChildNum = 0;
  for (u32 i = 0; i < mJointNum; ++i)
    if (mpJoints[i].mParent < mJointNum) ++mpJoints[mpJoints[i].mParent].mChildNum;
  buildSimpleOrder();
}

uModel::Joint* uModel::getJointFromNo(s32 jointNo) const {
  if (jointNo < 0 || jointNo > 255) return nullptr;
  // Two steps: number to index, then index to joint. If the map holds 3 for number 40, this
  // returns the fourth joint; a 255 fails the range check and gives null.
  return getJoint(mpJointMap[jointNo]);
}

const KxMatrix& uModel::getJointMatrix(s32 jointNo) {
  const Joint* j = getJointFromNo(jointNo);
  // An unknown number falls back to the unit's own matrix. The reference points into the joint
  // array, so it must not be kept across setModel().
  return j ? j->mWorldMatrix : mWorldMatrix;
}

// ------------------------------------------------------------------ layers and lists

void uModel::setBlendNum(u32 count) {
  count = std::min(count, MOTION_LAYER_NUM);
  if (count == mBlendNum) return;
  if (mpModel && mJointNum) {
    // Freed by the old count and allocated by the new one, so layers that stay active also get
    // fresh work. Without joints only the count is stored, and setModel() allocates later.
    for (u32 i = 0; i < mBlendNum; ++i) mMotion[i].freeJointWork();
    mBlendNum = count;
    for (u32 i = 0; i < count; ++i) mMotion[i].allocJointWork(mJointNum);
  } else {
    mBlendNum = count;
  }
}

void uModel::setMotionList(rMotionList* list, u32 n) {
  if (n >= MOTION_LIST_NUM) return;
  // Taken before the release below, so that setting the same list again cannot drop its last
  // reference.
  if (list) list->addRef();
  if (mpMotionList[n]) mpMotionList[n]->release();
  mpMotionList[n] = list;
  // Overwrites the layer's whole state, including a cross-fade in progress. Only active layers are
  // marked, while the detach below covers all eight.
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

void uModel::move() {
  // The order matters: the motion writes the joints' pose, the local step fades it toward the
  // saved poses, and the world step reads the result.
  updateMotion();
  updateLocalMatrix();
  updateWorldMatrix();
}

void uModel::shiftOrigin(const KxVector3& offset, const KxVector3& origin) {
  uBaseModel::shiftOrigin(offset, origin);
  for (u32 i = 0; i < mJointNum; ++i) {
    // Row 3 holds the translation. Moving it along with the unit keeps the joint matrices right
    // without another joint pass.
    KxMatrix& m = mpJoints[i].mWorldMatrix;
    m.m[3][0] += offset.x, m.m[3][1] += offset.y, m.m[3][2] += offset.z;
  }
}
