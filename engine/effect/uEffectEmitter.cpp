/*
 * Fires 3D effects and, when a control bit is set, keeps hold of the fired one and steers it. Each
 * move() forgets a dead parent, notices a held effect that has ended, and then ends, fires or
 * controls by mEmitFlag and mControlFlag. Without control bits a raised flag fires once and is
 * lowered, and the effect only gets the emitter as its owner. fire() hands the new unit to the
 * unit system and gives it settings and placement before the list; control() later resends only
 * what its bits name. The emitter holds a counted reference to its list, which clearEffect() gives
 * back.
 */
#include "engine/effect/uEffectEmitter.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/sUnit.h"
#include "engine/framework/uCoord.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"

KX_DEFINE_DTI(uEffectEmitter, cUnit, 0);

namespace {

// Rotation sits in rows 0 to 2 and position in row 3. That is the row-vector form, so in the
// products below the left matrix acts first.
KxMatrix rotationAt(const KxQuaternion& q, const KxVector3& p) {
  KxMatrix m = uCoord::quatToMatrix(q);
  m.m[3][0] = p.x;
  m.m[3][1] = p.y;
  m.m[3][2] = p.z;
  m.m[3][3] = 1.0f;
  return m;
}

KxVector3 translationOf(const KxMatrix& m) { return KxVector3(m.m[3][0], m.m[3][1], m.m[3][2]); }

// A reference can still yield a unit that is no longer alive, so null and life are tested
// together.
bool isLive(const cUnit* u) { return u && u->isAlive(); }

}  // namespace

uEffectEmitter::uEffectEmitter() {
  // Stored without a range check; setup() passes it through setEffectMoveLine later. With no
  // effect system the member keeps its initial value.
  if (sEffect* effects = sEffect::get()) mEffectMoveLine = u16(effects->getEmitterMoveLine());
}

// After kill() this has nothing left to do, because clearEffect leaves both pointers null.
uEffectEmitter::~uEffectEmitter() { clearEffect(); }

// Plain fields are written directly. Members whose setters keep a rule, such as the counted list
// reference or the range of the move line, go through accessors, so a loaded value obeys the same
// rule as one set by code.
void uEffectEmitter::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  list->addField<KX_PROP_BOOL>("mEmitFlag", this, &mEmitFlag);
  list->addField<KX_PROP_U32>("mControlFlag", this, &mControlFlag);
  list->addArrayAccessor<KX_PROP_BOOL>("Group", this, &uEffectEmitter::getGroupFlagBit, &uEffectEmitter::getFlagBitNum,
                                       &uEffectEmitter::setGroupFlagBit, &uEffectEmitter::setDummyU32);
  list->addArrayAccessor<KX_PROP_BOOL>("Material", this, &uEffectEmitter::getMaterialFlagBit,
                                       &uEffectEmitter::getFlagBitNum, &uEffectEmitter::setMaterialFlagBit,
                                       &uEffectEmitter::setDummyU32);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpEffectList", this, "resource", &uEffectEmitter::getEffectList, nullptr,
                    &uEffectEmitter::setEffectList, nullptr, 0);
  list->addAccessor<KX_PROP_U32>("mEffectMoveLine", this, &uEffectEmitter::getEffectMoveLine,
                                 &uEffectEmitter::setEffectMoveLine);
  list->addAccessor<KX_PROP_U32>("mKillNo", this, &uEffectEmitter::getKillNo, &uEffectEmitter::setKillNo);
  list->addField<KX_PROP_BOOL>("mEventMode", this, &mEventMode);
  list->addField<KX_PROP_BOOL>("mSyncUpdateMode", this, &mSyncUpdateMode);
  list->addField<KX_PROP_BOOL>("mTimerControlMode", this, &mTimerControlMode);
  list->addField<KX_PROP_BOOL>("mUGInvalidMode", this, &mUGInvalidMode);
  list->addAccessor<KX_PROP_CLASSREF>("mpParent", this, &uEffectEmitter::getParentObject,
                                      &uEffectEmitter::setParentObject, KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_CLASSREF>("mpCamera", this, &uEffectEmitter::getCameraObject,
                                      &uEffectEmitter::setCameraObject, KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_U32>("mParentConstType", this, &uEffectEmitter::getParentConstType,
                                 &uEffectEmitter::setParentConstType);
  list->addAccessor<KX_PROP_U32>("mCameraConstType", this, &uEffectEmitter::getCameraConstType,
                                 &uEffectEmitter::setCameraConstType);
  list->addAccessor<KX_PROP_U32>("mOrder", this, &uEffectEmitter::getOrder, &uEffectEmitter::setOrder);
  list->addAccessor<KX_PROP_U32>("mAxisType", this, &uEffectEmitter::getAxisType, &uEffectEmitter::setAxisType);
  list->addAccessor<KX_PROP_U32>("mRelationType", this, &uEffectEmitter::getRelationType,
                                 &uEffectEmitter::setRelationType);
  list->addAccessor<KX_PROP_U32>("mEndType", this, &uEffectEmitter::getEndType, &uEffectEmitter::setEndType);
  list->addAccessor<KX_PROP_U32>("mLoopFrame", this, &uEffectEmitter::getLoopFrame, &uEffectEmitter::setLoopFrame);
  list->addAccessor<KX_PROP_U32>("mLifeFrame", this, &uEffectEmitter::getLifeFrame, &uEffectEmitter::setLifeFrame);
  list->addAccessor<KX_PROP_U32>("mWaitFrame", this, &uEffectEmitter::getWaitFrame, &uEffectEmitter::setWaitFrame);
  list->addField<KX_PROP_BOOL>("mChainResetFlag", this, &mChainResetFlag);
  list->addField<KX_PROP_BOOL>("mEffectTrans", this, &mEffectTrans);
  list->addAccessor<KX_PROP_U32>("mEffectDrawMode", this, &uEffectEmitter::getEffectDrawMode,
                                 &uEffectEmitter::setEffectDrawMode);
  list->addField<KX_PROP_S32>("mParentNo", this, &mParentNo);
  list->addField<KX_PROP_F32>("mPlaySpeed", this, &mPlaySpeed);
  list->addAccessor<KX_PROP_U32>("mChildLoopFrame", this, &uEffectEmitter::getChildLoopFrame,
                                 &uEffectEmitter::setChildLoopFrame);
  list->addAccessor<KX_PROP_U32>("mChildLifeFrame", this, &uEffectEmitter::getChildLifeFrame,
                                 &uEffectEmitter::setChildLifeFrame);
  list->addAccessor<KX_PROP_U32>("mChildWaitFrame", this, &uEffectEmitter::getChildWaitFrame,
                                 &uEffectEmitter::setChildWaitFrame);
  list->addField<KX_PROP_U32>("mTimer", this, &mTimer);
  list->addField<KX_PROP_F32>("mParticleScale", this, &mParticleScale);
  list->addField<KX_PROP_VECTOR3>("mParticle3DScale", this, &mParticle3DScale);
  list->addField<KX_PROP_VECTOR3>("mGeneratorScale", this, &mGeneratorScale);
  list->addField<KX_PROP_VECTOR3>("mPos", this, &mPos);
  list->addField<KX_PROP_VECTOR3>("mOfs", this, &mOfs);
  list->addField<KX_PROP_QUATERNION>("mQuat", this, &mQuat);
  // Not saved, because the angle is derived from mQuat, which is registered as a field of its own.
  list->addAccessor<KX_PROP_VECTOR3>("mAngle", this, &uEffectEmitter::getAngle, &uEffectEmitter::setAngle,
                                     KX_PROP_NO_SAVE);
  list->addField<KX_PROP_VECTOR3>("mDir", this, &mDir);
  list->addField<KX_PROP_BOOL>("mShowMatrix", this, &mShowMatrix);
  list->addField<KX_PROP_F32>("mShowSize", this, &mShowSize);
}

// The index is taken modulo 32, so bit 33 means bit 1; a shift by 32 or more would be undefined.
void uEffectEmitter::setGroupFlagBit(bool on, u32 bit) {
  const u32 b = 1u << (bit & 31);
  mGroupFlag = on ? mGroupFlag | b : mGroupFlag & ~b;
}

void uEffectEmitter::setMaterialFlagBit(bool on, u32 bit) {
  const u32 b = 1u << (bit & 31);
  mMaterialFlag = on ? mMaterialFlag | b : mMaterialFlag & ~b;
}

KxVector3 uEffectEmitter::getAngle() const { return uCoord::eulerOf(uCoord::quatToMatrix(mQuat), mOrder); }

// mOrder sets how the three angles combine, so the order must be in place before the angle is set.
void uEffectEmitter::setAngle(const KxVector3& a) {
  KxQuaternion q = uCoord::matrixToQuat(uCoord::eulerRotation(mOrder, a.x, a.y, a.z));
  // A quaternion and its negation are the same rotation; the one with w not below zero is kept, so
  // equal angles store equal values.
  if (q.w < 0.0f) q = KxQuaternion(-q.x, -q.y, -q.z, -q.w);
  mQuat = q;
}

KxObject* uEffectEmitter::getParentObject() const { return mpParent.get(); }
void uEffectEmitter::setParentObject(KxObject* o) { mpParent = kxCast<uCoord>(o); }
KxObject* uEffectEmitter::getCameraObject() const { return mpCamera.get(); }
void uEffectEmitter::setCameraObject(KxObject* o) { mpCamera = kxCast<uCamera>(o); }

// A different list first ends the held effect in the way mEndType says; setting the same list
// again leaves it running. Null lets go of the list, after which move() fires nothing.
void uEffectEmitter::setEffectList(rEffectList* list) {
  if (list != mpEffectList) endEffect();
  // The new reference first: the same list must not drop to no holder between.
  if (list) static_cast<cResource*>(list)->addRef();
  if (mpEffectList) static_cast<cResource*>(mpEffectList)->release();
  mpEffectList = list;
}

void uEffectEmitter::setEffectMoveLine(u32 line) {
  const sUnit* units = sUnit::get();
  const u32 lines = units && units->getLineCount() ? units->getLineCount() : sUnit::MOVE_LINE_MAX;
  const u32 last = lines - 1;
  const u32 own = getMoveLine();
  // A line past the last would have the fired units refused.
  u32 to = line > own ? line : own + 1;
  if (to > last) to = last;
  mEffectMoveLine = u16(to);
}

void uEffectEmitter::setup() {
  cUnit::setup();
  // Checks the stored line again, as the limits depend on the emitter's own move line.
  setEffectMoveLine(mEffectMoveLine);
}

void uEffectEmitter::kill() {
  cUnit::kill();
  clearEffect();
}

// Kills the held effect outright, whatever mEndType says. mHolding is cleared with it, or the next
// move() would take this for an effect that ended by itself and lower mEmitFlag.
void uEffectEmitter::clearEffect() {
  if (uEffect* e = mpEffect.get(); isLive(e)) e->kill();
  mpEffect = nullptr;
  mHolding = false;
  if (mpEffectList) static_cast<cResource*>(mpEffectList)->release();
  mpEffectList = nullptr;
}

void uEffectEmitter::endEffect() {
  if (uEffect* e = mpEffect.get(); isLive(e)) {
    // Any other end type only lets go: the effect runs on, and the emitter no longer steers it.
    switch (mEndType) {
      case 0: e->finish(); break;
      case 1: e->kill(); break;
      case 2: e->keepHoldOff(); break;
      default: break;
    }
  }
  mpEffect = nullptr;
  mHolding = false;
}

KxMatrix uEffectEmitter::getLocalMatrix() const { return rotationAt(mQuat, mOfs); }

// A negative number means the parent's own world matrix, otherwise that joint's. With no parent
// the local matrix stands alone.
KxMatrix uEffectEmitter::getParentMatrix(s32 n) const {
  uCoord* parent = mpParent.get();
  if (!parent) return getLocalMatrix();
  const KxMatrix& j = n < 0 ? parent->getWorldMatrix() : parent->getJointMatrix(n);
  return getLocalMatrix() * j;
}

// Uses the set camera, else the one of viewport 0, else only the local matrix. The frame sits at
// the eye with its +Z along the view.
KxMatrix uEffectEmitter::getCameraMatrix() const {
  const uCamera* camera = mpCamera.get();
  if (!camera) {
    const sCamera* cameras = sCamera::get();
    const sCamera::Viewport* v = cameras ? cameras->getViewport(0) : nullptr;
    camera = v ? v->getCamera() : nullptr;
  }
  if (!camera) return getLocalMatrix();
  const KxVector3 e = camera->getEyePosition();
  KxVector3 d = camera->getTargetPosition() - e;
  // Constraint type 1 drops the height difference, so the frame turns with the camera's heading
  // but does not tilt.
  if (mCameraConstType == 1) d.y = 0.0f;
  const f32 l = d.length();
  // Eye and target at nearly the same place would make this divide by about zero, so the vector is
  // then left unscaled.
  if (l >= 1.1920929e-7f) d = d * (1.0f / l);
  KxQuaternion q;
  const f32 c = d.z;
  // Looking almost along -Z, the divisor s below would approach zero, so a fixed half turn about Y
  // is used.
  if (c < -0.999f) {
    q = KxQuaternion(0.0f, 1.0f, 0.0f, -4.371139e-8f);
  } else {
    // Shortest turn from +Z to d, where s is twice the cosine of half the angle. For d = (1, 0,
    // 0), c is 0 and s is 1.414, which gives (0, 0.707, 0, 0.707), a quarter turn about Y.
    const f32 s = std::sqrt(2.0f * (c + 1.0f));
    // +Z x d.
    q = KxQuaternion(-d.y / s, d.x / s, 0.0f, s * 0.5f);
  }
  return getLocalMatrix() * rotationAt(q, e);
}

void uEffectEmitter::move() {
  // Done before anything else, so neither fire() nor control() takes a matrix from a dead parent.
  if (mpParent.get() && !isLive(mpParent.get())) mpParent = nullptr;
  // mHolding is needed besides the reference: a null mpEffect alone could also mean that nothing
  // was fired yet.
  if (mHolding && !isLive(mpEffect.get())) {
    mpEffect = nullptr;
    mHolding = false;
    // A held effect that ended is not fired again by itself.
    if (mControlFlag) mEmitFlag = false;
  }
  if (!mpEffectList) return;
  if (!mEmitFlag) {
    // Without this bit a lowered flag only pauses the steering; the held effect plays on and is
    // controlled again once the flag is raised.
    if (mControlFlag & CONTROL_END_ON_LOWER) endEffect();
    return;
  }
  // Single shot: the flag goes down before fire(), so a failed attempt is not repeated.
  // endEffect() deals with an effect still held from a time when control bits were set.
  if (mControlFlag == 0) {
    endEffect();
    mEmitFlag = false;
    fire();
    return;
  }
  if (uEffect* e = mpEffect.get()) {
    control(e);
    return;
  }
  // Nothing is held here. If firing fails, the flag stays up and mpEffect stays null, so the next
  // move() tries again.
  fire();
}

void uEffectEmitter::orient(uEffect* e) const {
  if (mAxisType == AXIS_BY_QUAT) e->mQuat = mQuat;
  else e->setDir(mDir);
}

// Settings and placement are complete before setEffectList is called; keep new settings above that
// call. Any early return leaves the emitter's state unchanged.
void uEffectEmitter::fire() {
  sEffect* effects = sEffect::get();
  sUnit* units = sUnit::get();
  if (!effects || !units) return;
  uEffect* e = effects->createEffect();
  if (!e) return;
  if (!units->addUnit(mEffectMoveLine, e, 0)) {
    // Refused (a line out of range): nobody else would ever free it.
    delete e;
    return;
  }
  e->setEventMode(mEventMode);
  e->setTimerControlMode(mTimerControlMode);
  e->setDeltaTimeCoef(mPlaySpeed);
  e->mScale = mGeneratorScale;
  e->setParticleScale(mParticleScale);
  e->setParticle3DScale(mParticle3DScale);
  // Only the low four bits are passed on: 0x12 arrives as 2.
  e->setRelationType(mRelationType & 0xf);
  e->setEndType(mEndType & 0xf);
  // A loop frame outside 1 to LOOP_FRAME_MAX is not sent, so the effect keeps its own value.
  if (mLoopFrame >= 1 && mLoopFrame <= LOOP_FRAME_MAX) e->setLoopFrame(mLoopFrame);
  e->setLifeFrame(mLifeFrame);
  e->setWaitFrame(mWaitFrame);
  e->setChildLoopFrame(mChildLoopFrame);
  e->setChildLifeFrame(mChildLifeFrame);
  e->setChildWaitFrame(mChildWaitFrame);
  e->setDraw(mEffectTrans);
  e->setDrawMode(mEffectDrawMode);

  uCoord* parent = mpParent.get();
  const bool byQuat = mAxisType == AXIS_BY_QUAT;
  bool takeParentNo = false;
  // A camera constraint wins over any parent. Without one, the parent decides between a free
  // placement, a binding and a matrix taken once.
  if (mCameraConstType) {
    e->placeByMatrix(getCameraMatrix(), KxVector3(), mOrder);
  } else if (!parent) {
    if (byQuat) e->placeAt(mQuat, mPos, mOrder);
    else e->placeAtFacing(mPos, mOrder, mAxisType, mDir);
  } else if (mParentConstType == 0) {
    if (byQuat) e->bindToJoint(mQuat, parent, mParentNo, mOfs, mOrder);
    else e->bindToJointFacing(parent, mParentNo, mOfs, mOrder, mAxisType, mDir);
  } else if (mParentConstType == 1) {
    // The matrix is taken at this moment and creates no binding. The joint number is therefore
    // handed over separately below, where control() can read it back through getParentNo().
    e->placeByMatrix(getParentMatrix(mParentNo), KxVector3(), mOrder);
    takeParentNo = true;
  } else {
    const KxVector3 w = getParentMatrix(mParentNo).transformCoord(mOfs);
    if (byQuat) e->placeAt(mQuat, w, mOrder);
    else e->placeAtFacing(w, mOrder, mAxisType, mDir);
    takeParentNo = true;
  }
  // The quaternion placements take no axis type, so it has to be set on its own.
  if (byQuat) e->setAxisType(AXIS_BY_QUAT);
  e->setEffectList(mpEffectList, mGroupFlag, mMaterialFlag);
  if (takeParentNo) e->setParentJointNo(mParentNo);
  e->setKillNo(mKillNo);
  // Only a held effect is remembered for control(). The others just get the emitter as owner, and
  // move() does not touch them again.
  if (mControlFlag) {
    mpEffect = e;
    mHolding = true;
  } else {
    e->setOwner(this);
  }
}

// Called on each move() while the flag is up and an effect is held. Settings without their bit
// keep the value they had when fired.
void uEffectEmitter::control(uEffect* e) {
  const u32 c = mControlFlag;
  // The request is passed on once and then lowered. Without the control bit it stays pending in
  // the emitter.
  if ((c & CONTROL_CHAIN_RESET) && mChainResetFlag) {
    e->setChainResetFlag(true);
    mChainResetFlag = false;
  }
  if (c & CONTROL_TRANS) e->setDraw(mEffectTrans);
  if (c & CONTROL_DRAW_MODE) e->setDrawMode(mEffectDrawMode);
  if (c & CONTROL_CHILD_LOOP) e->setChildLoopFrame(mChildLoopFrame);
  if (c & CONTROL_CHILD_LIFE) e->setChildLifeFrame(mChildLifeFrame);
  if (c & CONTROL_CHILD_WAIT) e->setChildWaitFrame(mChildWaitFrame);
  if (c & CONTROL_SPEED) e->setDeltaTimeCoef(mPlaySpeed);
  if (c & CONTROL_TIMER) e->setTimer(mTimer);  // only under the effect's TimerControlMode
  if (c & CONTROL_PARTICLE_SCALE) {
    e->setParticleScale(mParticleScale);
    e->setParticle3DScale(mParticle3DScale);
  }
  if (c & CONTROL_SCALE) e->mScale = mGeneratorScale;
  if (c & CONTROL_PARENT_NO) e->setParentJointNo(mParentNo);
  // What follows is placement only, which would override any position given to the effect from
  // elsewhere.
  if (!(c & CONTROL_PLACE)) return;
  // The number comes from the effect, not from mParentNo, so a changed mParentNo counts only when
  // CONTROL_PARENT_NO has just sent it.
  const s32 n = e->getParentNo();
  uCoord* parent = mpParent.get();
  if (mCameraConstType) {
    e->placeByMatrix(getCameraMatrix(), KxVector3(), mOrder);
  } else if (!parent) {
    e->mPos = mPos;
    orient(e);
  } else if (mParentConstType == 1) {
    // Computed anew on each call, which is what makes an unbound effect follow its parent.
    e->placeByMatrix(getParentMatrix(n), KxVector3(), mOrder);
  } else if (mParentConstType == 0) {
    // The effect is already bound to the joint, so a new offset and orientation are enough.
    e->setOfs(mOfs);
    orient(e);
  } else {
    e->mPos = translationOf(n < 0 ? parent->getWorldMatrix() : parent->getJointMatrix(n));
    orient(e);
  }
}
