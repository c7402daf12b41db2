// The child units of a 3D effect: the nesting limit and the move line a
// child goes to, unit-generator mode with the carriers its children ride,
// and the linked list's child.
#include <new>

#include "engine/core/KxAllocator.h"
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cEffectUnitGenerator.h"
#include "engine/effect/generator/nParticleOrient.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/sUnit.h"

// The comparison is strict: with a limit of 3, units at levels 0 to 2 may spawn and a unit at
// level 3 may not. A null unit or a missing effect system counts as a refusal, so callers need no
// test of their own.
bool uEffect::checkChildLevel(const uEffect* unit) {
  const sEffect* effects = sEffect::get();
  return unit && effects && unit->mUnitLevel < effects->getChildUnitLevel();
}

// One level deeper than the spawner, which is what lets checkChildLevel stop a chain of nested
// spawns. If either pointer is null the level stays as it was.
void uEffect::setChildLevel(uEffect* child, const uEffect* spawner) {
  if (child && spawner) child->mUnitLevel = u8(spawner->mUnitLevel + 1);
}

// The new child belongs to this method until addUnitLike accepts it, so a refusal must delete it
// here. Every failure comes back as null.
uEffect* uEffect::addChildUnit() {
  sUnit* units = sUnit::get();
  if (!units) return nullptr;
  uEffect* child = createChildEffect();
  if (!child) return nullptr;
  // The line after this one, but never past the last: a child there would be refused.
  const u32 lines = units->getLineCount() ? units->getLineCount() : sUnit::MOVE_LINE_MAX;
  const u32 line = getMoveLine() + 1 < lines ? getMoveLine() + 1 : lines - 1;
  if (!units->addUnitLike(line, child, this)) {
    delete child;
    return nullptr;
  }
  return child;
}

// ---------------------------------------------------------------- unit-generator mode

bool uEffect::createUnitGenerator() {
  // Needs mpEffectList set, as it is read without a test. The count of enabled entries matters
  // only as zero or not: one generator serves the whole list.
  const rEffectList* list = mpEffectList;
  u32 enabled = 0;
  for (u32 i = 0; i < list->getListNum(); ++i) enabled += isEntryEnabled(i) ? 1 : 0;
  if (enabled == 0) {
    mMode |= MODE_ERROR_NOTHING_BUILT;
    return false;
  }
  auto* g = kxCast<cEffectUnitGenerator>(cEffectUnitGenerator::DTI.newInstance());
  if (!g) {
    mMode |= MODE_ERROR_ALLOC;
    return false;
  }
  // Linked before setup runs, so a generator whose setup fails can still be reached from
  // mpGenerators, while mGeneratorNum is raised only on success.
  mpGenerators = g;
  if (!g->setup(this, 0, 0)) {
    mMode |= MODE_ERROR_LIST;
    return false;
  }
  mGeneratorNum = 1;
  return true;
}

// Runs after createUnitGenerator, because the joint is bound to mpGenerators at the end. The block
// holds exactly one joint, whatever the number of children.
bool uEffect::allocateUnitGeneratorJoint() {
  void* block = kxClassBlockAlloc(DTI, sizeof(cEffectJoint), true);
  if (!block) {
    mMode |= MODE_ERROR_ALLOC;
    // Counts and size are cleared together, so they do not describe a block that was never
    // obtained.
    mJointNum = mJointMoveNum = 0;
    mGeneratorBuffSize = 0;
    return false;
  }
  mpJoints = new (block) cEffectJoint;
  mGeneratorBuffSize = sizeof(cEffectJoint);
  mJointNum = mJointMoveNum = 1;
  nEffectJoint::initUnitGeneratorJoint(mpJoints, this);
  mpGenerators->bindJoint(mpJoints, 0);
  return true;
}

// Zero means this unit rides no carrier. Otherwise the size follows from the move type of the
// child's own list, not the parent's, and followCarrier passes the same value to both the start
// and the step of the carrier.
u32 uEffect::carrierSize() const {
  const uEffect* parent = getParentEffect();
  if (!mIsChild || !parent || !mpEffectList || !(parent->mMode & MODE_UNIT_GENERATOR)) return 0;
  return cEffectUnitGenerator::getCarrierSize(mpEffectList->getUnitMoveType());
}

// A child in unit-generator mode gets an even part of the frame bound, divided by the generator's
// capacity: with room for 4 children, each may use a quarter. A capacity of 0 divides by 1. Other
// units return the share they inherited from their spawner.
u64 uEffect::workShare() const {
  const uEffect* parent = getParentEffect();
  if (!mIsChild || !parent || !(parent->mMode & MODE_UNIT_GENERATOR) || !parent->mpGenerators)
    return mInheritedWorkShare;
  const u32 children = static_cast<const cEffectUnitGenerator*>(parent->mpGenerators)->getChildCapacity();
  return FRAME_WORK_MAX / (children ? children : 1);
}

void uEffect::setEffectListAsChild(rEffectList* list, u32 groupFlag, u32 materialFlag, uEffect* parent,
                                   s32 randomIndex, f32 phase) {
  // Read before setEffectList and compared after it, so type 6 holds whatever the list sets.
  const u32 axis = getAxisType();
  mGroupFlag = groupFlag;
  mMaterialFlag = materialFlag;
  setParentEffect(parent);
  mRandomIndex = randomIndex;
  mUnitLevel = 0;
  const f32 p = phase < 0.0f ? 0.0f : phase;
  // Fixed point with 8 fraction bits in the low 12 bits: a phase of 1.5 is stored as 384, and 16.0
  // wraps to 0. Negative phases were raised to 0 first, since converting a negative float to
  // unsigned is undefined. The bits above are kept.
  mChildWord = (mChildWord & ~0xfffu) | (u32(p * 256.0f) & 0xfff);
  setEffectList(list);
  // The quaternion placements keep their rotation: no axis to turn.
  if (axis == 6) setAxisType(6);
}

// Starts the carrier once, steps it, then takes position and, for most axis types, direction from
// it. The carrier's end or the generator's fade-out ends this unit too.
void uEffect::followCarrier() {
  uEffect* parent = getParentEffect();
  if (!parent || !(parent->mMode & MODE_UNIT_GENERATOR) || !parent->mpGenerators) return;
  auto* g = static_cast<cEffectUnitGenerator*>(parent->mpGenerators);
  auto* c = static_cast<cParticle*>(mpCarrier);
  mStepNo = 0;
  if (mMode & MODE_CARRIER_START) {
    // The random index goes into bits 16 to 31, cut to 16 bits: index 5 gives 0x50000 besides the
    // two flags.
    c->mState = u64(mRandomIndex & 0xffff) << 16 | cParticle::PREVIOUS_1 | cParticle::IN_USE;
    c->mParam = 0;
    c->mAge = 0;
    c->mOwnsRef = 0;
    cParticleEmitInfo info;
    info.fraction = f32(getChildPhase()) / 256.0f;
    info.mpRandomSource = this;
    // A birth that fails leaves the carrier ended.
    if (!g->startCarrier(c, carrierSize(), &info)) c->mState &= ~cParticle::IN_USE;
    // The mode changes even when the birth failed, so the code below still finds
    // MODE_CARRIER_RUNNING and finishes the unit.
    mMode = (mMode & ~MODE_CARRIER_START) | MODE_CARRIER_RUNNING;
  }
  for (; mStepNo < getStepCount(); ++mStepNo)
    if (c->inUse() && !g->stepCarrier(c, carrierSize())) c->mState &= ~cParticle::IN_USE;
  if (!c->inUse() || (g->getStatus() & cParticleManager::STATUS_FADE_OUT)) {
    // Clearing the bit first makes finish() run once per carrier, though later calls enter this
    // branch again.
    if (mMode & MODE_CARRIER_RUNNING) {
      mMode &= ~MODE_CARRIER_RUNNING;
      finish();
    }
  } else if (g->getStatus() & cParticleManager::STATUS_HOLD_RELEASED) {
    keepHoldOff();
  }
  const f32 t = mTimeInterpolationRate;
  const KxVector3& a = c->mPos[c->previous()];
  const KxVector3& b = c->mPos[c->current()];
  // Blends the last two carrier positions: a rate of 0.25 gives three quarters of the previous and
  // one quarter of the current.
  const KxVector3 at = a * (1.0f - t) + b * t;
  KxMatrix w = mWorldMatrixNoScale;
  if (getAxisType() != 6) {
    const u32 flags = c->getFlags();
    if (flags & 0x80) {
      // The motion data lies straight behind the carrier head, and its layout depends on the
      // update mode. Modes 1, 2 and 8 upwards are read as a flight with a velocity, the rest as a
      // motion with a direction.
      const u8* motion = reinterpret_cast<const u8*>(c) + cEffectUnitGenerator::CARRIER_HEAD_SIZE;
      const u32 mode = g->getEffectiveUpdateMode();
      const bool flies = mode == 1 || mode == 2 || mode >= 8;
      KxVector3 v = flies ? reinterpret_cast<const cParticleFlight*>(motion)->mVelocity
                          : reinterpret_cast<const cParticleMotion*>(motion)->mDir;
      v = v.normalized();
      // Without flag 0x100 the direction is taken through the joint's matrix; with it, the vector
      // is used as it is.
      if (!(flags & 0x100) && g->getJoint()) {
        const KxMatrix& m = g->getJoint()->mMatrix;
        v = m.transformNormal(v);
      }
      setDir(v);
    }
    w = nParticleOrient::quatToMatrix(mQuat);
  }
  mPos = KxVector3(at.x, at.y, at.z);
  w.m[3][0] = at.x, w.m[3][1] = at.y, w.m[3][2] = at.z, w.m[3][3] = 1.0f;
  setBothWorldMatrices(w);
}

// ---------------------------------------------------------------- the linked list's child

uEffect* uEffect::spawnChild(u32 preroll) {
  // Clears bits 12 to 15 before any early return and leaves the phase below them alone.
  mChildWord &= ~0xf000u;
  rEffectList* list = mpEffectList;
  rEffectList* linked = list ? list->getLinkedList() : nullptr;
  if (!linked || !checkChildLevel(this)) return nullptr;
  const cEffectPayload record = list->getLinkedRecord();
  const cEffectPayload settings = record.block(record.read16(nEffectList::LINKED_CHILD_OFFSET));
  if (settings.empty()) return nullptr;
  uEffect* child = addChildUnit();
  if (!child) return nullptr;
  child->mDeltaTimeCoef = mDeltaTimeCoef;
  child->mScale = mScale;
  child->mParticleScale = mParticleScale;
  child->mParticle3DScale = mParticle3DScale;
  // A preroll of 0, or one above the maximum, leaves the child's loop frame untouched.
  if (preroll >= 1 && preroll <= cEffectUnitGenerator::PREROLL_MAX) child->setLoopFrame(preroll);
  child->setParticleVolume(getParticleVolume());
  child->setFilterVolume(getFilterVolume());
  child->setLifeFrameVolume(getLifeFrameVolume());
  child->setTextureOmitMode(getTextureOmitMode());
  const u32 word = settings.read32(nEffectList::CHILD_WORD);
  // A word of 0x1026 gives axis type 6, order 2 and world placement.
  const u32 a = word & 0xf, order = (word >> 4) & 0xf;
  const bool world = (word >> 12) & 1;
  // The start frame: the joint of the generator of the named entry, or this unit.
  const s32 entry = s32(settings.read32(nEffectList::CHILD_ENTRY));
  const cEffectJoint* joint = nullptr;
  // Stops at the first matching entry that has a joint. A negative entry skips the search, and
  // this unit's own frame is used.
  for (cParticleManager* g = mpGenerators; g && entry >= 0 && !joint; g = g->getNext())
    if (g->getEntryIndex() == u32(entry)) joint = g->getJoint();
  const KxQuaternion q = joint ? joint->mRotation : mQuat;
  KxVector3 dir = mDir;
  // mDir belongs to this unit's axis type, so a child with another type needs its own axis turned
  // into the world.
  if (a != getAxisType()) {
    const KxVector3 v = nEffectHelper::getAxisVector(a);
    const KxMatrix& m = mWorldMatrixNoScale;
    dir = m.transformNormal(v).normalized();
  }
  uCoord* parent = getParent();
  if (!parent || world) {
    if (a == 6) {
      child->setAxisType(6);
      child->placeAt(q, mPos, order);
    } else {
      child->placeAtFacing(mPos, mOrder, a, dir);
    }
  } else {
    // The child is bound to the joint's parent with the joint's offset, so it keeps following that
    // parent instead of staying where it was spawned.
    const s32 no = joint ? joint->mParentJoint : mParentNo;
    const KxVector3 offset = joint ? joint->mOffset : mOfs;
    if (a == 6) {
      child->setAxisType(6);
      child->bindToJoint(q, parent, no, offset, order);
    } else {
      child->bindToJointFacing(parent, no, offset, order, a, dir);
    }
  }
  const u32 group = settings.read32(nEffectList::CHILD_GROUP), material = settings.read32(nEffectList::CHILD_MATERIAL);
  // Else the children of a unit generator's children would each have the whole bound.
  child->mInheritedWorkShare = u32(workShare());
  // A flag word of 0 in the record means the child inherits this unit's flags.
  child->setEffectList(linked, group ? group : mGroupFlag, material ? material : mMaterialFlag);
  if (a == 6) child->setAxisType(6);
  // Draw mode bits are merged, so the child keeps those its list gave it.
  child->setDrawMode(child->getDrawMode() | getDrawMode());
  child->setDrawView(getDrawView());
  child->setKillNo(getKillNo());
  return child;
}
