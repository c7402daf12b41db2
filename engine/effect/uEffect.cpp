/*
 * Builds and runs an effect unit made of particle generators hung on joints. A build turns the
 * enabled list entries into a chain of generators, then allocates one block for the joints, the
 * particle buffers and the carrier; any failure releases everything. The first pass builds late
 * units and applies kill numbers, the second copies a parent effect's state into its child, and
 * the third places the unit, turns elapsed time into whole steps and runs joints and generators
 * through them. Drawing reads what the third pass left. Joint, generator and step counts decide
 * when the unit ends.
 */
#include "engine/effect/uEffect.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/KxPropertyList.h"

#include "engine/effect/generator/cParticleGeneratorTypes.h"
#include "engine/effect/nBillboard.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/sEffect.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/framework/sMain.h"
#include "engine/model/uModel.h"
#include "engine/render/cDraw.h"

KX_DEFINE_DTI(uEffect, uBaseEffect, 0);

namespace R = nEffectJointRecord;

namespace {

f32 rowLength(const KxMatrix& m, u32 r) {
  return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
}

void normaliseRows(KxMatrix* m) {
  for (u32 r = 0; r < 3; ++r) {
    const f32 l = rowLength(*m, r);
    // A row of almost no length is left as it is, since dividing by it would give infinities.
    if (l >= KX_FLT_EPSILON)
      for (u32 c = 0; c < 3; ++c) m->m[r][c] /= l;
  }
}

KxMatrix rotationOf(const KxVector3& angles, u32 order) {
  KxMatrix m;
  nEffectHelper::makeEulerRotationMatrix(&m, angles.x, angles.y, angles.z, order);
  return m;
}

// y and z of the Euler angles in the joint's order negated.
KxMatrix mirrored(const KxMatrix& rotation, u32 order) {
  const KxVector3 a = uCoord::eulerOf(rotation, order);
  return rotationOf(KxVector3(a.x, -a.y, -a.z), order);
}

}  // namespace

// The matrix a joint hangs on. Without a live parent, or with a negative joint number, this is the
// unit's own world matrix without scale, so a joint has a frame in every case.
KxMatrix uEffect::getJointParentMatrix(s32 n, bool mirror) {
  uCoord* parent = mpParent.get();
  if (!parent || !parent->isAlive() || n < 0) return mWorldMatrixNoScale;
  if (mirror && (mMode & MODE_PARENT_SYMMETRY)) {
    // The model's mirror table names the symmetric joint by its index.
    if (auto* model = kxCast<uModel>(parent)) {
      const auto* joint = model->getJointFromNo(n);
      // A symmetric index outside the model's joints means there is no counterpart; the code then
      // falls through to the unmirrored joint.
      if (joint && joint->mSymmetry < model->getJointNum())
        if (const auto* symmetric = model->getJoint(joint->mSymmetry)) return symmetric->getWorldMatrix();
    }
  }
  return parent->getJointMatrix(n);
}

// Computes the joint's scale, offset and rotation from tracks or fixed values, places them on the
// parent, and finally turns camera joints. The order matters: placing can change the scale, and
// the camera step overwrites the rotation that placing produced.
void uEffect::updateJointMatrix(cEffectJoint* j) {
  if (!j) return;
  uCoord* parent = mpParent.get();
  const bool modelParent = parent && parent->isAlive() && kxCast<uModel>(parent);
  // Mirroring needs a live model as parent, the unit's symmetry mode and the joint's own flag.
  // MIRRORED records the outcome of this update, so it is cleared again when one of them no longer
  // holds.
  const bool mirror = modelParent && (mMode & MODE_PARENT_SYMMETRY) && (j->mFlags & cEffectJoint::MIRROR);
  if (mirror)
    j->mFlags |= cEffectJoint::MIRRORED;
  else
    j->mFlags &= ~cEffectJoint::MIRRORED;
  const cEffectPayload& r = j->mRecord;
  const u32 order = j->getEulerOrder();

  // Local frame.
  KxVector3 scale = j->mScaleSource;
  // A scale track takes the source scale as its coefficients; the position and rotation tracks
  // below take theirs from mpTrackCoef, three floats for position followed by three for rotation.
  if (j->mState & cEffectJoint::SCALE_TRACK) {
    const f32 c[3] = {j->mScaleSource.x, j->mScaleSource.y, j->mScaleSource.z};
    scale = nEffectJoint::evalJointTrack(this, j, r.read16(R::TRACKS), c);
  }
  scale = KxVector3(scale.x * mScale.x, scale.y * mScale.y, scale.z * mScale.z);
  KxVector3 offset = j->mOffset;
  if (j->mState & cEffectJoint::POSITION_TRACK) offset = nEffectJoint::evalJointTrack(this, j, r.read16(R::TRACKS + 2), j->mpTrackCoef);
  // Negating x here and the y and z angles below reflects the joint across the plane x = 0. One
  // without the other would put a mirrored position with an unmirrored rotation.
  if (mirror) offset.x = -offset.x;
  KxMatrix rotation;
  if (j->mState & cEffectJoint::ROTATION_TRACK) {
    rotation = rotationOf(nEffectJoint::evalJointTrack(this, j, r.read16(R::TRACKS + 4), j->mpTrackCoef ? j->mpTrackCoef + 3 : nullptr), order);
  } else if (const f32* w = j->mpRotationWork) {
    // The rotation work holds two sets of angles, four floats apart, and a flag bit names the
    // current one. With a rate of 0.25 the result is three quarters of the previous set plus one
    // quarter of the current one.
    const u32 now = (j->mFlags >> cEffectJoint::BUFFER_SHIFT) & 1, before = now ^ 1;
    const f32 t = mTimeInterpolationRate;
    rotation = rotationOf(KxVector3(w[before * 4] * (1 - t) + w[now * 4] * t, w[before * 4 + 1] * (1 - t) + w[now * 4 + 1] * t,
                                    w[before * 4 + 2] * (1 - t) + w[now * 4 + 2] * t),
                          order);
  } else {
    rotation = quatToMatrix(j->mRotation);
  }
  if (mirror) rotation = mirrored(rotation, order);

  // One frame on its parent by the parent and scale modes.
  auto place = [&](KxVector3 at, const KxMatrix& rot, s32 parentJoint, u32 parentMode, u32 scaleMode,
                   bool scalesJoint) {
    KxMatrix local = rot;
    // Parent mode 3 ignores the parent altogether: offset and rotation are already the final
    // frame, and no parent scale is picked up.
    if (parentMode == 3) {
      local.m[3][0] = at.x, local.m[3][1] = at.y, local.m[3][2] = at.z, local.m[3][3] = 1.0f;
      return local;
    }
    KxMatrix p = getJointParentMatrix(parentJoint, j->mFlags & cEffectJoint::MIRROR);
    // Modes 0 and 2 take the scale out of the parent's rows, so it cannot stretch the offset
    // through the product. Mode 0 then hands the lengths to the joint's scale: a parent scaled by
    // 2 and a joint scaled by 1.5 give 3. In mode 2 the parent's scale is dropped.
    if (scaleMode == 0 || scaleMode == 2) {
      const f32 len[3] = {rowLength(p, 0), rowLength(p, 1), rowLength(p, 2)};
      normaliseRows(&p);
      // Held back for the second frame, which shares this variable and would otherwise multiply
      // the parent's scale in twice.
      if (scaleMode == 0 && scalesJoint) scale = KxVector3(scale.x * len[0], scale.y * len[1], scale.z * len[2]);
    }
    // Runs after the parent's scale has been merged, so in scale mode 0 the offset grows with the
    // parent as well.
    if (j->mFlags & cEffectJoint::SCALE_OFFSET) at = KxVector3(at.x * scale.x, at.y * scale.y, at.z * scale.z);
    local.m[3][0] = at.x, local.m[3][1] = at.y, local.m[3][2] = at.z, local.m[3][3] = 1.0f;
    KxMatrix m = local * p;
    // Parent mode 2 keeps the position the parent gives but restores the joint's own rotation, so
    // the joint travels with its parent without turning with it. In the other modes the rows are
    // brought back to unit length, as scale is kept apart in mScale.
    if (parentMode == 2) {
      for (u32 row = 0; row < 3; ++row)
        for (u32 c = 0; c < 4; ++c) m.m[row][c] = rot.m[row][c];
    } else {
      normaliseRows(&m);
    }
    return m;
  };
  j->mMatrix = place(offset, rotation, j->mParentJoint, j->getParentMode(), j->getScaleMode(), true);
  // Read after the call above, which may have multiplied the parent's scale in.
  j->mScale = scale;
  j->mLargestScale = std::fmax(scale.x, std::fmax(scale.y, scale.z));
  const bool second = j->mFlags & cEffectJoint::SECOND_FRAME;
  if (second) {
    KxMatrix rot2 = quatToMatrix(j->mSecondRotation);
    if (mirror) rot2 = mirrored(rot2, j->getSecondEulerOrder());
    KxVector3 at2 = j->mSecondOffset;
    if (mirror) at2.x = -at2.x;
    j->mSecondMatrix = place(at2, rot2, j->mSecondParentJoint, j->getSecondParentMode(), j->getSecondScaleMode(), false);
  }

  // Camera joints.
  if (!(j->mFlags & cEffectJoint::CAMERA)) return;
  const sCamera* cameras = sCamera::get();
  const uCamera* camera = nullptr;
  // The first of viewports 0-2 that the draw-view mask selects and that holds a camera decides.
  // Without one the joint keeps the matrix placed above.
  for (u32 v = 0; v < 3 && !camera && cameras; ++v) {
    const sCamera::Viewport* port = cameras->getViewport(v);
    if (port && (getDrawView() & (1u << v))) camera = kxCast<uCamera>(port->mpCamera.get());
  }
  if (!camera) return;
  // Facing joints are aimed at the eye point, so two joints at different places turn differently.
  // The other camera joints below take on the camera's orientation instead, the same turn for
  // each.
  if (j->mFlags & cEffectJoint::CAMERA_FACING) {
    const KxVector3 eye = camera->getEyePosition();
    nBillboard::lookAtKeepScale(&j->mMatrix, eye, camera->mCameraUp);
    if (second) nBillboard::lookAtKeepScale(&j->mSecondMatrix, eye, camera->mCameraUp);
    return;
  }
  KxMatrix inverse;
  inverse.inverse(camera->getViewMatrix());
  // Clears the translation before multiplying by the inverse view and copies back just the 3x3
  // part, so the joint turns with the camera but stays where it was placed.
  auto turn = [&](KxMatrix* m) {
    KxMatrix rows = *m;
    for (u32 row = 0; row < 3; ++row) rows.m[row][3] = 0.0f;
    rows.m[3][0] = rows.m[3][1] = rows.m[3][2] = 0.0f;
    rows.m[3][3] = 1.0f;
    const KxMatrix turned = rows * inverse;
    for (u32 row = 0; row < 3; ++row)
      for (u32 c = 0; c < 3; ++c) m->m[row][c] = turned.m[row][c];
  };
  turn(&j->mMatrix);
  if (second) turn(&j->mSecondMatrix);
}

// ---- the unit ----

namespace {

// The job slice of the calling thread: 0 on the game thread.
u32 callingSlice() {
  const sMain* main = sMain::get();
  const s32 index = main ? main->getJobThreadIndex() : 0;
  return index > 0 ? u32(index) : 0;
}

cParticleGenerator* asGenerator(cParticleManager* g) { return static_cast<cParticleGenerator*>(g); }

bool isLive(const cUnit* u) { return u && u->isAlive(); }

}  // namespace

uEffect::uEffect() { mMode = MODE_FIRST_STEP | MODE_CARRIER_START; }

uEffect::~uEffect() { freeGenerators(); }

void uEffect::registerProperties(KxPropertyList* list) {
  // Calls the unit's registration directly, past the classes in between; the placement and base
  // effect properties are therefore listed here by hand, and a new one there needs its own line
  // here.
  cUnit::registerProperties(list);
  constexpr u16 readOnly = 1;
  list->addField<KX_PROP_VECTOR3>("mPos", this, &mPos, KX_PROP_CONFIG_ALSO);
  list->addAccessor<KX_PROP_VECTOR3>("mAngle", this, &uCoord::getAngle, &uCoord::setAngleZXY, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_VECTOR3>("mScale", this, &mScale, KX_PROP_CONFIG_ALSO);
  list->addField<KX_PROP_QUATERNION>("mQuat", this, &mQuat, KX_PROP_CONFIG_ALSO);
  list->addAccessor<KX_PROP_U32>("mOrder", this, &uCoord::getOrder, &uCoord::setOrder);
  list->addField<KX_PROP_S32>("mParentNo", this, &mParentNo);
  list->addAccessor<KX_PROP_CLASSREF>("mpParent", this, &uCoord::getParentObject, &uEffect::setWorldParentObject,
                                      KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_BOOL>("SleepMode", this, &uEffect::getSleepMode, &uEffect::setSleepMode);
  list->addAccessor<KX_PROP_BOOL>("SchedulerMode", this, &uEffect::getSchedulerMode, &uEffect::setSchedulerMode);
  list->addAccessor<KX_PROP_BOOL>("EventMode", this, &uEffect::getEventMode, &uEffect::setEventMode);
  list->addAccessor<KX_PROP_BOOL>("TimerControlMode", this, &uEffect::getTimerControlMode, &uEffect::setTimerControlMode);
  list->addAccessor<KX_PROP_BOOL>("UGInvalidMode", this, &uEffect::getUGInvalidMode, &uEffect::setUGInvalidMode);
  list->addAccessor<KX_PROP_BOOL>("ConstUpdateMode", this, &uEffect::getConstUpdateMode, &uEffect::setConstUpdateMode);
  list->addAccessor<KX_PROP_BOOL>("SeStopMode", this, &uEffect::getSeStopMode, &uEffect::setSeStopMode);
  list->addAccessor<KX_PROP_BOOL>("TextureOmitMode", this, &uEffect::getTextureOmitMode, &uEffect::setTextureOmitMode);
  list->addAccessor<KX_PROP_BOOL>("VBInvalidMode", this, &uEffect::getVBInvalidMode, &uEffect::setVBInvalidMode);
  list->addAccessor<KX_PROP_BOOL>("NoFogMode", this, &uEffect::getNoFogMode, &uEffect::setNoFogMode);
  list->addAccessor<KX_PROP_BOOL>("ParentSymmetryMode", this, &uEffect::getParentSymmetryMode,
                                  &uEffect::setParentSymmetryMode);
  list->addAccessor<KX_PROP_BOOL>("JointFixMode", this, &uEffect::getJointFixMode, &uEffect::setJointFixMode);
  list->addAccessor<KX_PROP_BOOL>("RestartFlag", this, &uEffect::getRestartFlag, &uEffect::setRestartFlag);
  list->addAccessor<KX_PROP_BOOL>("ChainResetFlag", this, &uEffect::getChainResetFlag, &uEffect::setChainResetFlag);
  list->addAccessor<KX_PROP_BOOL>("JointUpdateFlag", this, &uEffect::getJointUpdateFlag, &uEffect::setJointUpdateFlag);
  list->addAccessor<KX_PROP_F32>("mDeltaTimeCoef", this, &uEffect::getDeltaTimeCoef, &uEffect::setDeltaTimeCoef);
  list->addField<KX_PROP_F32>("mDeltaTimeRate", this, &mDeltaTimeRate, readOnly);
  list->addField<KX_PROP_F32>("mTimeInterpolationRate", this, &mTimeInterpolationRate, readOnly);
  list->addField<KX_PROP_F32>("mBaseFps", this, &mBaseFps, readOnly);
  list->addAccessor<KX_PROP_U32>("mAxisType", this, &uEffect::getAxisType, &uEffect::setAxisType);
  list->addAccessor<KX_PROP_U32>("mRelationType", this, &uEffect::getRelationType, &uEffect::setRelationType);
  list->addAccessor<KX_PROP_U32>("mEndType", this, &uEffect::getEndType, &uEffect::setEndType);
  list->addAccessor<KX_PROP_U32>("mTimer", this, &uEffect::getTimer, &uEffect::setTimer);
  list->addAccessor<KX_PROP_F32>("mParticleScale", this, &uEffect::getParticleScale, &uEffect::setParticleScale);
  list->addAccessor<KX_PROP_VECTOR3>("mParticle3DScale", this, &uEffect::getParticle3DScale,
                                     &uEffect::setParticle3DScale);
  list->addAccessor<KX_PROP_U32>("mLoopFrame", this, &uEffect::getLoopFrame, &uEffect::setLoopFrame);
  list->addAccessor<KX_PROP_U32>("mLifeFrame", this, &uEffect::getLifeFrame, &uEffect::setLifeFrame);
  list->addAccessor<KX_PROP_U32>("mWaitFrame", this, &uEffect::getWaitFrame, &uEffect::setWaitFrame);
  list->addAccessor<KX_PROP_U32>("mChildLoopFrame", this, &uEffect::getChildLoopFrame, &uEffect::setChildLoopFrame);
  list->addAccessor<KX_PROP_U32>("mChildLifeFrame", this, &uEffect::getChildLifeFrame, &uEffect::setChildLifeFrame);
  list->addAccessor<KX_PROP_U32>("mChildWaitFrame", this, &uEffect::getChildWaitFrame, &uEffect::setChildWaitFrame);
  list->addAccessor<KX_PROP_VECTOR3>("mOfs", this, &uEffect::getOfsValue, &uEffect::setOfs);
  list->addAccessor<KX_PROP_VECTOR3>("mDir", this, &uEffect::getDirValue, &uEffect::setDir);
  list->addAccessor<KX_PROP_U32>("mKillNo", this, &uEffect::getKillNo, &uEffect::setKillNo);
  list->addAccessor<KX_PROP_U32>("mExclusionTrait", this, &uEffect::getExclusionTrait, &uEffect::setExclusionTrait);
  list->addAccessor<KX_PROP_U32>("mParticleVolume", this, &uEffect::getParticleVolume, &uEffect::setParticleVolume);
  list->addAccessor<KX_PROP_U32>("mFilterVolume", this, &uEffect::getFilterVolume, &uEffect::setFilterVolume);
  list->addAccessor<KX_PROP_U32>("mLifeFrameVolume", this, &uEffect::getLifeFrameVolume, &uEffect::setLifeFrameVolume);
  list->addAccessor<KX_PROP_U32>("mCullingGroup", this, &uEffect::getCullingGroup, &uEffect::setCullingGroup);
  list->addAccessor<KX_PROP_U32>("mLightPriority", this, &uEffect::getLightPriority, &uEffect::setLightPriority);
  list->addAccessor<KX_PROP_F32>("mWaitFrameCoef", this, &uEffect::getWaitFrameCoef, &uEffect::setWaitFrameCoef);
  list->addAccessor<KX_PROP_U32>("mBoundaryType", this, &uEffect::getBoundaryType, &uEffect::setBoundaryType);
  list->addAccessor<KX_PROP_F32>("mTransparency", this, &uEffect::getTransparencyValue, &uEffect::setTransparency);
  list->addField<KX_PROP_S32>("mDrawDepthBias", this, &mDrawDepthBias);
  list->addArrayAccessor<KX_PROP_BOOL>("Group", this, &uEffect::getGroupFlagBit, &uEffect::getFlagBitNum,
                                       &uEffect::setGroupFlagBit, &uEffect::setDummyU32);
  list->addArrayAccessor<KX_PROP_BOOL>("Material", this, &uEffect::getMaterialFlagBit, &uEffect::getFlagBitNum,
                                       &uEffect::setMaterialFlagBit, &uEffect::setDummyU32);
  list->addField<KX_PROP_U32>("mGroupFlag", this, &mGroupFlag);
  list->addField<KX_PROP_U32>("mMaterialFlag", this, &mMaterialFlag);
  // When the list cannot supply a property, the effect list entry is left out and the registration
  // goes on.
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpEffectList", this, "resource", &uEffect::getEffectList, nullptr, &uEffect::setEffectListProp,
                    nullptr, 0);
  list->addEvent("Finish", this, &uEffect::finish);
  list->addEvent("Restart", this, &uEffect::restart);
  list->addEvent("Clear", this, &uEffect::clear);
  list->addEvent("KeepHoldOff", this, &uEffect::keepHoldOff);
  list->addAccessor<KX_PROP_U32>("mGeneratorNum", this, &uEffect::getGeneratorNum, &uEffect::setReadOnly, readOnly);
  list->addAccessor<KX_PROP_U32>("mGeneratorMoveNum", this, &uEffect::getGeneratorMoveNum, &uEffect::setReadOnly,
                                 readOnly);
  list->addAccessor<KX_PROP_U32>("mJointNum", this, &uEffect::getJointNum, &uEffect::setReadOnly, readOnly);
  list->addAccessor<KX_PROP_U32>("mJointMoveNum", this, &uEffect::getJointMoveNum, &uEffect::setReadOnly, readOnly);
  list->addAccessor<KX_PROP_U32>("mGeneratorBuffSize", this, &uEffect::getGeneratorBuffSize, &uEffect::setReadOnly,
                                 readOnly);
}

// Setting the value already held leaves a running countdown alone; a new value restarts it from
// the full length. Just the low 16 bits are kept, and 0 means no life limit.
void uEffect::setLifeFrame(u32 frames) {
  if (frames == mLifeFrame) return;
  mLifeFrame = u16(frames);
  mLifeCounter = u16(frames);
}

void uEffect::setGroupFlagBit(bool on, u32 bit) {
  // The index wraps at 32, so the shift stays defined: bit 33 addresses bit 1.
  const u32 b = 1u << (bit & 31);
  mGroupFlag = on ? mGroupFlag | b : mGroupFlag & ~b;
}

void uEffect::setMaterialFlagBit(bool on, u32 bit) {
  const u32 b = 1u << (bit & 31);
  mMaterialFlag = on ? mMaterialFlag | b : mMaterialFlag & ~b;
}

// The mode feeds the joints' ALWAYS_UPDATE flag, which is cached per joint and has to be
// recomputed with it.
void uEffect::setConstUpdateMode(bool on) {
  setMode(MODE_CONST_UPDATE, on);
  updateJointDrawFlags();
}

// Keeps the largest size asked for, since draw() fetches one buffer of that size and passes it to
// its generators in turn. The mark stays raised when the system's buffer is too small; the error
// bit then tells why the request failed.
bool uEffect::reserveTempBuffer(u32 size) {
  if (size > mTempWorkSize) mTempWorkSize = size;
  const sEffect* effects = sEffect::get();
  if (effects && effects->getTempBuffSize() >= mTempWorkSize) return true;
  mMode |= MODE_ERROR_WORK_SIZE;
  return false;
}

bool uEffect::integrateHook(u32 kind, const KxVector3& velocity, KxVector3* position, f32 time) {
  if (position) *position = integratePlain(kind, velocity, *position, time);
  return false;
}

// Searches the chain by serial number, which counts built generators and not list entries; null
// when no generator has it.
cParticleManager* uEffect::getGenerator(u32 number) const {
  for (cParticleManager* g = mpGenerators; g; g = g->getNext())
    if (g->getSerial() == number) return g;
  return nullptr;
}

// ---- list and build ----

void uEffect::setEffectList(rEffectList* list) {
  // The generators and joints were made from the old list, so they go before the base class swaps
  // it.
  freeGenerators();
  setMode(MODE_JOINT_FIX, false);
  uBaseEffect::setEffectList(list);
  applyListSettings();
  // In SchedulerMode the build is put off until move() finds the unit unbuilt.
  if (!(mMode & MODE_SCHEDULER)) build();
}

void uEffect::setEffectList(rEffectList* list, u32 groupFlag, u32 materialFlag) {
  // The masks must be in place before the list is set, because that call may build at once and the
  // build filters the entries by them.
  mGroupFlag = groupFlag;
  mMaterialFlag = materialFlag;
  setParentEffect(nullptr);
  mRandomIndex = -1;
  mUnitLevel = 0;
  setEffectList(list);
}

// Reloads what the list dictates: joint fixing and the child's timing. Both a new list and a
// restart come through here, which winds the child's countdown back to its start.
void uEffect::applyListSettings() {
  // Lets fixed joints be placed at least once; moveThird() drops the bit after an update that took
  // steps.
  mMode |= MODE_JOINT_UPDATE;
  mChildWord &= ~0xf000u;
  const rEffectList* list = mpEffectList;
  if (!list || !list->getLinkedRecordOffset()) return;
  const cEffectPayload record = list->getLinkedRecord();
  if (record.read8(nEffectList::LINKED_FLAGS) & 8) mMode |= MODE_JOINT_FIX | MODE_JOINT_UPDATE;
  if (list->getLinkedList()) {
    const cEffectPayload child = record.block(record.read16(nEffectList::LINKED_CHILD_OFFSET));
    const u32 timing = (child.read16(nEffectList::CHILD_WORD) >> 8) & 0xf;
    const u32 countdown = child.read16(nEffectList::CHILD_COUNTDOWN);
    // Bits 12-15 hold the timing and bits 16-31 the countdown, while the low 12 bits are kept.
    // Timing 3 with a countdown of 30 gives 0x001e3000 above those bits.
    mChildWord = (mChildWord & 0xfffu) | timing << 12 | countdown << 16;
  }
}

// Runs the build stages in the order they depend on each other: the joint buffer is sized from the
// generators, and the generators are prepared on bound joints and buffers. The first failure skips
// the rest and frees what was made; the error bits in the mode word stay to tell the cause.
bool uEffect::build() {
  restartTime();
  if (!mpEffectList || mpEffectList->getListNum() == 0) {
    mMode |= MODE_ERROR_LIST;
    return false;
  }
  if (!createGenerators() || !fitsStepWork() || !allocateJointBuffer() || !setupJoints() || !prepareGenerators()) {
    freeGenerators();
    return false;
  }
  // Needs the joint records, so it follows the joint setup.
  updateJointDrawFlags();
  mType |= TYPE_BUILT;
  return true;
}

// Estimates the cost of one step as the sum of the particle capacities, with model and filter
// particles weighted by PARTICLE_UNIT_WORK. It counts capacity and not live particles, so the
// figure holds for the fullest moment.
u64 uEffect::stepWork() const {
  u64 work = 0;
  for (const cParticleManager* g = mpGenerators; g; g = g->getNext()) {
    const bool ownUnits = g->getDTI()->isKindOf(&cParticleGeneratorModel::DTI) ||
                          g->getDTI()->isKindOf(&cParticleGeneratorFilter::DTI);
    work += u64(g->getParticleCapacity()) * (ownUnits ? PARTICLE_UNIT_WORK : 1);
  }
  return work;
}

// Before the pools are allocated: one beyond the bound would take its memory for nothing.
bool uEffect::fitsStepWork() {
  if (stepWork() <= workShare()) return true;
  mMode |= MODE_ERROR_STEP_WORK;
  return false;
}

// Decides whether a list entry gets a generator. It must have no excluded trait, a joint within
// the list, an emitter block, and a bit in common with both the group and the material flag.
bool uEffect::isEntryEnabled(u32 i) {
  const rEffectList* list = mpEffectList;
  if (!list || i >= list->getListNum()) return false;
  const rEffectList::cEntryResource* record = list->getEntryResource(i);
  const sEffect* effects = sEffect::get();
  // A trait excluded by either the effect system or this unit is enough to drop the entry.
  const u32 excluded = (effects ? effects->getExclusionTrait() : 0) | getExclusionTrait();
  if (record && (record->mTraits & excluded)) return false;
  // A joint number past the list's joints would index past its tables.
  // (A list without joints fails later, for want of its scratch table.)
  if (list->getJointNum() && nEffectList::entryJoint(list->getEntryWord0(i)) >= list->getJointNum()) return false;
  const cEmitterBlock emitter(list->getEmitterBlock(i));
  if (!emitter.exists()) return false;
  // An emitter group mask of 6 passes a group flag of 2 but not one of 1; a mask of 0 matches
  // nothing.
  return (emitter.groupMask() & mGroupFlag) && (emitter.materialMask() & mMaterialFlag);
}

bool uEffect::createGenerators() {
  mMode &= ~MODE_UNIT_GENERATOR;
  const rEffectList* list = mpEffectList;
  mStamp = 0;
  mGeneratorNum = 0;
  // For a list with a unit generator type, an effect without a parent effect becomes the unit
  // generator. One that has a parent effect is built from the entries below and takes over the
  // parent's stamp, which isOrphan() later compares.
  if (!(mMode & MODE_UG_INVALID) && list->getUnitGeneratorType() != 0) {
    if (uEffect* parent = getParentEffect()) {
      mStamp = parent->mStamp;
    } else {
      mMode |= MODE_UNIT_GENERATOR;
      const sEffect* effects = sEffect::get();
      mStamp = effects ? effects->getFrameCount() : 0;
      return createUnitGenerator();
    }
  }
  cParticleManager* tail = nullptr;
  for (u32 i = 0; i < list->getListNum(); ++i) {
    if (!isEntryEnabled(i)) continue;
    const u64 w0 = list->getEntryWord0(i), w1 = list->getEntryWord1(i);
    const KxDTI* type = nParticleGeneratorType::getGeneratorClass(nEffectList::generatorType(w0), nEffectList::liteFlag(w1) != 0);
    // An entry type without a generator class is skipped and does not fail the build.
    if (!type) continue;
    auto* g = kxCast<cParticleGenerator>(type->newInstance());
    if (!g) {
      mMode |= MODE_ERROR_ALLOC;
      return false;
    }
    // Linked into the chain before its setup runs, so that a failed setup still leaves it where
    // freeGenerators() will delete it.
    if (tail)
      tail->setNext(g);
    else
      mpGenerators = g;
    tail = g;
    // The number counts generators built so far: with entry 1 disabled, entry 2 gets number 1.
    if (!g->setup(this, i, mGeneratorNum)) {
      mMode |= MODE_ERROR_LIST;
      return false;
    }
    ++mGeneratorNum;
  }
  if (mGeneratorNum == 0) {
    mMode |= MODE_ERROR_NOTHING_BUILT;
    return false;
  }
  return true;
}

// Lays out a single block as joints, then particle buffers, then the carrier. Just the list joints
// that some generator uses get a record, so the joints are renumbered through a scratch table
// first.
bool uEffect::allocateJointBuffer() {
  if (mMode & MODE_UNIT_GENERATOR) return allocateUnitGeneratorJoint();
  const rEffectList* list = mpEffectList;
  const u32 listJoints = list->getJointNum();
  sEffect* effects = sEffect::get();
  // A list without joints gets no scratch table (size 0) and cannot build.
  auto* scratch = static_cast<s32*>(effects ? effects->getTempBuffer(callingSlice(), listJoints * 4) : nullptr);
  if (!scratch) {
    mMode |= MODE_ERROR_LIST;
    return false;
  }
  for (u32 j = 0; j < listJoints; ++j) scratch[j] = -1;
  u32 used = 0;
  u64 particles = 0;
  for (cParticleManager* g = mpGenerators; g; g = g->getNext()) {
    const u32 j = g->getListJoint();  // below listJoints: the entry was enabled
    // Numbers are given in order of first use: generators on list joints 5, 2 and 5 get records 0,
    // 1 and 0, and two records are allocated.
    if (scratch[j] < 0) scratch[j] = s32(used++);
    // The joint has no address yet, so just its number is stored; the second pass over the
    // generators binds the real pointer.
    g->bindJoint(nullptr, u32(scratch[j]));
    particles += g->getBufferSize();
  }
  const u64 carrier = carrierSize();
  // Summed in 64 bits, so an oversized effect is refused by the comparison below and cannot wrap
  // to a small allocation.
  const u64 size = particles + u64(used) * sizeof(cEffectJoint) + carrier;
  void* block = size <= 0xffffffffu ? kxClassBlockAlloc(DTI, size, true) : nullptr;
  if (!block) {
    mMode |= MODE_ERROR_ALLOC;
    mJointNum = mJointMoveNum = 0;
    mGeneratorBuffSize = 0;
    return false;
  }
  // mpJoints is also the address of the whole block, and freeing it releases the particle buffers
  // and the carrier too.
  mpJoints = static_cast<cEffectJoint*>(block);
  mGeneratorBuffSize = u32(size);
  mJointNum = mJointMoveNum = u16(used);
  for (u32 j = 0; j < listJoints; ++j) {
    if (scratch[j] < 0) continue;
    cEffectJoint* joint = new (&mpJoints[scratch[j]]) cEffectJoint;
    nEffectJoint::initJoint(joint, this, u32(scratch[j]), j);
  }
  u8* at = reinterpret_cast<u8*>(mpJoints + used);
  for (cParticleManager* g = mpGenerators; g; g = g->getNext()) {
    const u32 record = g->getJointIndex() & 0xffff;
    g->bindJoint(&mpJoints[record], record);
    if (g->getBufferSize()) {
      g->setParticleBuffer(at);
      at += g->getBufferSize();
    }
  }
  // The cursor has passed every particle buffer, which leaves it at the space reserved for the
  // carrier.
  mpCarrier = carrier ? at : nullptr;
  return true;
}

bool uEffect::setupJoints() {
  for (u32 j = 0; j < mJointNum; ++j) {
    cEffectJoint* joint = &mpJoints[j];
    // When this fails, the cleanup still runs freeJointTracks() over all joints, including those
    // this loop has not reached, so a newly initialised joint has to be valid for that call.
    if (!nEffectJoint::allocateJointTracks(joint)) {
      mMode |= MODE_ERROR_ALLOC;
      return false;
    }
    mGeneratorBuffSize += joint->mTrackBufferSize;
    nEffectJoint::resetJoint(this, joint);
  }
  return true;
}

bool uEffect::prepareGenerators() {
  mTempWorkSize = 0;
  for (cParticleManager* g = mpGenerators; g; g = g->getNext()) {
    g->chooseSeed();
    g->reset();
    g->restart();
    if (!g->createWorkBuffer()) {
      mMode |= MODE_ERROR_ALLOC;
      return false;
    }
    mGeneratorBuffSize += g->getWorkSize();
    setDrawMode(getDrawMode() | g->getPassMask());
  }
  // The draws' work sizes are known only now. A step and a draw beyond this
  // unit's share would run for seconds a frame whatever the step bound.
  const u64 work = stepWork(), share = workShare();
  // The draw cost is the step cost times the whole number of DRAW_WORK_BYTES in the work size.
  // With a step work of 1000 and a work size of three such units, the total compared with the
  // share is 4000.
  if (work + work * (mTempWorkSize / DRAW_WORK_BYTES) > share) {
    mMode |= MODE_ERROR_STEP_WORK;
    return false;
  }
  // How many steps fit in the share: 10000 over 3000 gives 3 before the clamp. The lower bound of
  // 1 keeps the effect moving, and without any work the limit is STEP_MAX.
  mStepLimit = u32(std::clamp<u64>(work ? share / work : STEP_MAX, 1, STEP_MAX));
  return true;
}

// Releases everything a build made, also one that stopped halfway. Generators go first, as their
// joints and particle buffers lie in the joint block. The pointers and counts end at zero, so a
// second call finds nothing to free.
void uEffect::freeGenerators() {
  for (cParticleManager* g = mpGenerators; g;) {
    // Read before the delete, which takes the link with it.
    cParticleManager* next = g->getNext();
    delete asGenerator(g);
    g = next;
  }
  mpGenerators = nullptr;
  if (mpJoints) {
    for (u32 j = 0; j < mJointNum; ++j) {
      nEffectJoint::freeJointTracks(&mpJoints[j]);
      // The records were constructed in place inside the block, so their destructors have to be
      // called by hand before it is freed.
      mpJoints[j].~cEffectJoint();
    }
    kxClassBlockFree(DTI, mpJoints);
  }
  mpJoints = nullptr;
  mpCarrier = nullptr;
  mGeneratorNum = mGeneratorMoveNum = mJointNum = mJointMoveNum = 0;
  mGeneratorBuffSize = 0;
  mTempWorkSize = 0;
  setKillNo(0);
  // With the bit gone and a list still set, the next move() builds again.
  mType &= ~TYPE_BUILT;
}

// Marks the joints that must be placed even on updates without a whole step: all of them in
// ConstUpdateMode, otherwise fixed or tracked ones and those whose record asks to follow a parent
// that exists. Needs another call whenever the mode, the parent or the joints change.
void uEffect::updateJointDrawFlags() {
  const bool hasParent = getParent() || getParentEffect();
  for (u32 j = 0; j < mJointNum; ++j) {
    cEffectJoint* joint = &mpJoints[j];
    bool always = mMode & MODE_CONST_UPDATE;
    if (!always) {
      always = (joint->mState & (cEffectJoint::FIXED | cEffectJoint::SCALE_TRACK | cEffectJoint::POSITION_TRACK |
                                 cEffectJoint::ROTATION_TRACK)) ||
               ((joint->mRecord.read8(nEffectJointRecord::FLAGS) & 8) && hasParent);
    }
    joint->mFlags = always ? joint->mFlags | cEffectJoint::ALWAYS_UPDATE : joint->mFlags & ~cEffectJoint::ALWAYS_UPDATE;
  }
}

// Drops references to a dead parent, owner or parent effect and returns false if there was one. It
// does not stop at the first, so none of the three is left pointing at a dead unit.
bool uEffect::checkReferences() {
  bool kept = true;
  if (cUnit* p = getParent(); p && !p->isAlive()) {
    mpParent = nullptr;
    kept = false;
  }
  if (cUnit* o = getOwner(); o && !o->isAlive()) {
    mpOwner = nullptr;
    kept = false;
  }
  if (uEffect* e = getParentEffect(); e && !e->isAlive()) {
    mpParentEffect = nullptr;
    kept = false;
  }
  return kept;
}

// ---- placement ----

void uEffect::setWorldParent(uCoord* parent) {
  uBaseEffect::setWorldParent(parent);
  // Some joints are refreshed on every update just because a parent exists, so their flags depend
  // on this change.
  updateJointDrawFlags();
}

void uEffect::setParent(uCoord* parent, s32 jointNo) {
  setWorldParent(parent);
  mParentNo = jointNo;
}

// The argument is a generator's number, not a joint's. Its joint matrix is returned, or the unit's
// world matrix when there is no such generator or it has no joint.
const KxMatrix& uEffect::getJointMatrix(s32 i) {
  if (i >= 0 && u32(i) < mGeneratorNum)
    if (cParticleManager* g = getGenerator(u32(i)); g && g->getJoint()) return g->getJoint()->mMatrix;
  return mWorldMatrix;
}

bool uEffect::getBoundingSphere(KxVector3* centre, f32* radius) {
  if (centre) *centre = mPos;
  if (radius) *radius = mBoundingRadius;
  return true;
}

void uEffect::shiftOrigin(const KxVector3& offset, const KxVector3& origin) {
  uBaseEffect::shiftOrigin(offset, origin);
  for (u32 j = 0; j < mJointNum; ++j) {
    cEffectJoint* joint = &mpJoints[j];
    if (!joint->isActive()) continue;
    // Both frames hold world positions, so both move; their rotations are unaffected.
    for (KxMatrix* m : {&joint->mMatrix, &joint->mSecondMatrix}) {
      m->m[3][0] += offset.x;
      m->m[3][1] += offset.y;
      m->m[3][2] += offset.z;
    }
  }
  for (cParticleManager* g = mpGenerators; g; g = g->getNext())
    if (g->getStatus() & cParticleManager::STATUS_ACTIVE) g->translate(offset);
  // The carrier is a particle, and its stored positions move together so that its motion shows no
  // jump.
  if (auto* c = static_cast<cParticle*>(mpCarrier))
    for (KxVector3& p : c->mPos) p = p + offset;
}

// ---- events ----

void uEffect::finish() {
  for (cParticleManager* g = mpGenerators; g; g = g->getNext()) g->finish(true);
  // Bits 12-15 of the child word say when the child effect starts; finishing is one of the
  // choices.
  if (((mChildWord >> 12) & 0xf) == CHILD_AT_FINISH) spawnChild(1);
}

// Starts the effect over with the joints and generators it already has, without allocating. Joints
// that had gone inactive are woken, their waits cleared and their random counters put back to the
// start value.
void uEffect::restart() {
  for (u32 j = 0; j < mJointNum; ++j) {
    cEffectJoint* joint = &mpJoints[j];
    joint->mState |= cEffectJoint::ACTIVE;
    joint->mFlags &= ~cEffectJoint::WAIT_MASK;
    joint->mRandomCounter = joint->getRandomStart();
  }
  mJointMoveNum = mJointNum;
  for (cParticleManager* g = mpGenerators; g; g = g->getNext()) g->clear();
  // Marked as all moving, since moveThird() ends a unit whose count is zero.
  mGeneratorMoveNum = mGeneratorNum;
  applyListSettings();
  restartTime();
}

// Returns the unit to an empty state. With both masks set to all ones, a list set later is not
// filtered by the previous masks.
void uEffect::clear() {
  freeGenerators();
  uBaseEffect::clear();
  mGroupFlag = mMaterialFlag = ~0u;
  mRandomIndex = -1;
  mUnitLevel = 0;
}

void uEffect::keepHoldOff() {
  for (cParticleManager* g = mpGenerators; g; g = g->getNext()) {
    g->setKeepHold(false);
    g->setStatus(g->getStatus() | cParticleManager::STATUS_HOLD_RELEASED);
  }
  if (((mChildWord >> 12) & 0xf) == CHILD_AT_KEEP_HOLD_OFF) spawnChild(1);
}

void uEffect::restartTime() {
  uBaseEffect::restartTime();
  mMode |= MODE_CARRIER_START;
  mLifeCounter = mLifeFrame;
}

// ---- passes ----

bool uEffect::isOrphan() const {
  // A child is orphaned when its parent effect is gone or dead, carries another stamp because it
  // was built anew, or has no generators left. Units that are not children are never orphans.
  if (!mIsChild) return false;
  const uEffect* parent = getParentEffect();
  return !isLive(parent) || parent->mStamp != mStamp || parent->mGeneratorNum == 0;
}

// First pass: builds a unit whose build was put off, and ends units whose kill number falls in the
// system's range.
void uEffect::move() {
  if (!isBuilt()) {
    if (!checkReferences()) {
      end();
      return;
    }
    // Without a list there is nothing to build yet, so the unit waits instead of ending.
    if (!mpEffectList) return;
    if (!build()) {
      end();
      return;
    }
  }
  const u32 kill = getKillNo();
  const sEffect* effects = sEffect::get();
  // Number 0 stands for no kill number and is never matched. With a range of 10 to 20, numbers 10
  // and 20 are ended too.
  if (kill && effects && kill >= effects->getKillNoMin() && kill <= effects->getKillNoMax()) end();
}

void uEffect::moveSecond() {
  if (!isBuilt() && !checkReferences()) end();
  // The children add themselves to this count in their own second pass, so it is complete only if
  // this unit's pass comes before theirs.
  if (mMode & MODE_UNIT_GENERATOR) mLiveChildren = 0;
  if (!mIsChild) return;
  if (isOrphan()) {
    kill();
    return;
  }
  uEffect* parent = getParentEffect();
  ++parent->mLiveChildren;
  // The parent is copied here and applied in the child's third pass, so the child does not depend
  // on whether the parent has already run its own third pass.
  mParentState.draw = parent->getBeFlag() == STATE_ACTIVE && parent->getTrans() && parent->isShown();
  mParentState.sleep = parent->getSleepMode();
  mParentState.deltaTimeCoef = parent->mDeltaTimeCoef;
  mParentState.scale = parent->mScale;
  mParentState.particleScale = parent->mParticleScale;
}

void uEffect::prepareUnitGeneratorFrame() {
  if (mpJoints) mpJoints[0].mVelocity = KxVector3();
  if (mpGenerators) mpGenerators->frameSync();
}

void uEffect::prepareFrame() {
  // updateJointsIdle() adds to the velocity, so it has to start each frame from zero.
  for (u32 j = 0; j < mJointNum; ++j) mpJoints[j].mVelocity = KxVector3();
  for (cParticleManager* g = mpGenerators; g; g = g->getNext()) g->frameSync();
}

namespace {
// Tells whether joints keep their last matrix: for good once the parent is lost, and in
// JointFixMode after the one update that MODE_JOINT_UPDATE allows.
bool jointsFrozen(u32 mode, u64 type) {
  return (type & uBaseEffect::TYPE_PARENT_LOST) ||
         ((mode & uBaseEffect::MODE_JOINT_FIX) && !(mode & uBaseEffect::MODE_JOINT_UPDATE));
}
}  // namespace

// Prepares the active joints for one step, before the generators emit. The velocity is the
// distance from where the last step left the joint: from x = 10 to x = 12 gives 2, and a frozen
// joint that has not moved gives 0.
void uEffect::updateJointsBefore() {
  const bool frozen = jointsFrozen(mMode, mType);
  for (u32 j = 0; j < mJointNum; ++j) {
    cEffectJoint* joint = &mpJoints[j];
    if (!joint->isActive()) continue;
    nEffectJoint::beginJointStep(joint);
    if (!frozen) updateJointMatrix(joint);
    joint->mVelocity = joint->getTranslation() - joint->mPrevPos;
    nEffectJoint::advanceJointWait(this, joint);
  }
}

// Closes a step: stores the position the next velocity is measured from, and puts joints to rest
// when no generator on them has any of its three low status bits set. A resting joint is skipped
// until restart() wakes it.
void uEffect::updateJointsAfter() {
  mJointMoveNum = 0;
  for (u32 j = 0; j < mJointNum; ++j) {
    cEffectJoint* joint = &mpJoints[j];
    if (!joint->isActive()) continue;
    joint->mPrevPos = joint->getTranslation();
    bool running = false;
    for (cParticleManager* g = mpGenerators; g && !running; g = g->getNext())
      running = g->getJoint() == joint && (g->getStatus() & 7);
    if (running)
      ++mJointMoveNum;
    else
      joint->mState &= ~cEffectJoint::ACTIVE;
  }
}

// For updates without a whole step: places the joints marked ALWAYS_UPDATE and adds their movement
// to the velocity. Waits are not advanced and mPrevPos is kept, so the next real step still
// measures the whole distance.
void uEffect::updateJointsIdle() {
  const bool frozen = jointsFrozen(mMode, mType);
  for (u32 j = 0; j < mJointNum; ++j) {
    cEffectJoint* joint = &mpJoints[j];
    if (!joint->isActive() || !(joint->mFlags & cEffectJoint::ALWAYS_UPDATE)) continue;
    const KxVector3 before = joint->getTranslation();
    if (!frozen) updateJointMatrix(joint);
    joint->mVelocity = joint->mVelocity + (joint->getTranslation() - before);
  }
}

void uEffect::stepGenerators() {
  // Counted afresh in each step, so after several steps the number is that of the last one.
  mGeneratorMoveNum = 0;
  for (cParticleManager* g = mpGenerators; g; g = g->getNext())
    if ((g->getStatus() & cParticleManager::STATUS_ACTIVE) && g->emit()) ++mGeneratorMoveNum;
}

void uEffect::updateGeneratorsIdle() {
  for (cParticleManager* g = mpGenerators; g; g = g->getNext()) {
    if (!(g->getStatus() & cParticleManager::STATUS_ACTIVE)) continue;
    const cEffectJoint* joint = g->getJoint();
    // Generators on joints that were just refreshed must follow them; others run here only if
    // their own mode asks for it.
    if ((joint && (joint->mFlags & cEffectJoint::ALWAYS_UPDATE)) || (g->getModeWord() & cParticleManager::MODE_EVERY_FRAME))
      g->update();
  }
}

// Third pass: checks the units this one depends on, places it, applies end, view and restart
// requests, then runs the steps that are due. The checks come first because several of them end
// the unit and leave at once.
void uEffect::moveThird() {
  if (!isBuilt()) {
    if (!checkReferences()) end();
    return;
  }
  // A dead owner, seen alive before, ends the unit.
  if (isLive(getOwner())) {
    mOwnerSeen = true;
  } else if (mOwnerSeen || getOwner()) {
    // The weak reference may already read null by now; mOwnerSeen tells that apart from a unit
    // that never had an owner.
    mpOwner = nullptr;
    mOwnerSeen = false;
    end();
    return;
  }
  if (mIsChild) {
    // Checked again, as the parent may have ended since the second pass.
    if (isOrphan()) {
      end();
      return;
    }
    // The parent's state as the second pass read it.
    setDraw(mParentState.draw);
    // Overwrites the child's own settings on every update, so sleep, speed and scale have to be
    // changed on the parent.
    setSleepMode(mParentState.sleep);
    mDeltaTimeCoef = mParentState.deltaTimeCoef;
    mScale = mParentState.scale;
    mParticleScale = mParentState.particleScale;
  }
  // Comes before the joints are updated, since those without a parent hang on the matrix set here.
  updateWorldMatrix();
  if (mMode & MODE_END_REQUESTED) {
    end();
    return;
  }
  switch (computeVisibility()) {
    case BOUNDARY_END: end(); return;
    // Finishing does not leave the function: the generators are still stepped below.
    case BOUNDARY_FINISH: finish(); break;
    default: break;
  }
  // Handled ahead of the sleep test, so a sleeping unit is still reset and then waits at its
  // start.
  if (getRestartFlag()) restart();
  if (getSleepMode()) return;
  updateDeltaTimeRate();
  // At most STEP_MAX whole steps.
  const f32 whole = takeWholeSteps();
  // The bounds are tested before the cast, because converting a negative or too large float to an
  // unsigned integer is undefined.
  u32 steps = whole <= 0.0f ? 0 : whole >= f32(STEP_MAX) ? STEP_MAX : u32(whole);
  // Pools too large for that many steps in one update: the rest of the time is dropped.
  if (steps > mStepLimit) {
    steps = mStepLimit;
    mMode |= MODE_ERROR_STEP_WORK;
  }
  setStepCount(steps);
  if (mLifeFrame) {
    // With 3 frames left, an update of 2 steps leaves 1, and another of 2 reaches 0 and applies
    // the end type. That may let the effect finish by itself, in which case the steps below still
    // run.
    if (mLifeCounter > steps) {
      mLifeCounter = u16(mLifeCounter - steps);
    } else {
      mLifeCounter = 0;
      if (applyEndType()) {
        end();
        return;
      }
    }
  }
  // A unit generator steps the single generator at the head of its chain and has no idle branch:
  // without a whole step its joint and generator wait.
  if (mMode & MODE_UNIT_GENERATOR) {
    prepareUnitGeneratorFrame();
    for (mStepNo = 0; mStepNo < steps; ++mStepNo) {
      updateJointsBefore();
      if (mpGenerators) mGeneratorMoveNum = mpGenerators->emit() ? 1 : 0;
      updateJointsAfter();
    }
  } else {
    prepareFrame();
    if (mpCarrier) followCarrier();
    mStepNo = 0;
    if (steps) {
      for (; mStepNo < steps; ++mStepNo) {
        // Joints are placed before the generators emit from them, and are judged idle only after
        // the generators have updated their status.
        updateJointsBefore();
        stepGenerators();
        updateJointsAfter();
      }
    } else {
      updateJointsIdle();
      updateGeneratorsIdle();
    }
  }
  // Runs once per update, after all steps and also when there were none.
  for (cParticleManager* g = mpGenerators; g; g = g->getNext())
    if (g->getStatus() & cParticleManager::STATUS_ACTIVE) g->hook();
  // Without a step the count is still the one left earlier, so a pause in time does not by itself
  // end a running effect.
  if (mGeneratorMoveNum == 0) end();
  // Kept until a step has been taken, or an update without one would use up these one-time
  // requests unseen.
  if (steps) mMode &= ~(MODE_JOINT_UPDATE | MODE_CHAIN_RESET);
  if (!(mMode & MODE_TIMER_CONTROL)) mTimer += steps;
  if (((mChildWord >> 12) & 0xf) == CHILD_AFTER_COUNTDOWN) {
    // A countdown of 30 with 2 steps leaves 28. A countdown of 2 with 5 steps runs out within this
    // update, and the child is given 5 - 2 + 1 = 4.
    const u32 countdown = mChildWord >> 16;
    if (countdown > steps)
      mChildWord = (mChildWord & 0xffffu) | (countdown - steps) << 16;
    else
      spawnChild(steps - countdown + 1);
  }
}

void uEffect::draw(cDraw* draw) {
  // A unit generator draws nothing itself; its child effects are units with draws of their own.
  if (!draw || !mpEffectList || getSleepMode() || (mMode & MODE_UNIT_GENERATOR)) return;
  if (mIsChild) {
    // A child is hidden along with its parent. The parent's state is read directly here, since it
    // may have changed after the second pass copied it.
    const uEffect* parent = getParentEffect();
    if (isLive(parent) && parent->mStamp == mStamp && parent->mGeneratorNum &&
        !(parent->getBeFlag() == STATE_ACTIVE && parent->getTrans() && parent->isShown()))
      return;
  }
  if (nEffectHelper::isCulledForDraw(this, draw)) return;
  // Fixed point with 256 as full: 0.5 gives 128, and anything below 1/256 becomes 0 and skips the
  // draw.
  const u32 alpha = u32(getTransparency(draw->getViewportIndex() & 3) * 256.0f);
  if (alpha == 0) return;
  const sEffect* effects = sEffect::get();
  // The buffer belongs to the drawing slice and the generators use it one after another, so none
  // may expect its contents to last beyond its own draw. It is null when no generator reserved
  // any.
  void* work = mTempWorkSize && effects ? effects->getTempBuffer(draw->getSliceIndex(), mTempWorkSize) : nullptr;
  for (cParticleManager* g = mpGenerators; g; g = g->getNext())
    if (g->isAlive(draw)) g->draw(draw, alpha, work);
}
