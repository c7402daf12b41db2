/*
 * Spawns child effect units in place of particles. setup takes the emitter and motion blocks from
 * the record behind the list's entries, and emit then creates, configures and places the children
 * that fall due. Each child's carrier particle passes through startCarrier and stepCarrier, which
 * find its motion record directly behind its head. After finish has set the end status, emit goes
 * on returning true until the last live child is gone.
 */
#include "engine/effect/generator/cEffectUnitGenerator.h"

#include "engine/effect/cEffectJoint.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"

KX_DEFINE_DTI(cEffectUnitGenerator, cParticleGenerator, 0);

bool cEffectUnitGenerator::setup(uEffect* unit, u32 entry, u32 serial) {
  mpUnit = unit;
  // Entry in the high half, serial in the low: entry 2 with serial 5 gives 0x20005.
  mEntryNo = entry << 16 | (serial & 0xffff);
  rEffectList* list = getList();
  if (!list) return false;
  // The list's own record after its entries, with its two blocks.
  mpEntryRecord = list->getEntryResource(list->getListNum());
  // A list with no record past its entries cannot drive this generator, so setup fails here.
  if (list->getRecordNum() <= list->getListNum() || !rEffectList::isEntryReady(mpEntryRecord)) return false;
  const cEffectPayload view = list->getView();
  mEmitter = cEmitterBlock(view.block(list->getUnitEmitterOffset()));
  mMotion = cMotionBlock(view.block(list->getUnitMotionOffset()));
  mDraw = cDrawBlock();
  mLife = cLifeBlock();
  mJointIndex = mJointIndex & 0xffff;
  const u32 move = list->getUnitMoveType();
  setModeField(0, 0xff, TYPE);
  setModeField(8, 0xf, list->getUnitGeneratorType());
  setModeField(12, 0xf, LIFE_MODE);
  setModeField(16, 0xf, move);
  setModeField(20, 0xf, move);
  // The low four bits stay as they were and the unit's particle volume fills the high four: 5 kept
  // with volume 3 gives 0x35.
  mCullWord = u8((mCullWord & 0xf) | (unit->getParticleVolume() & 0xf) << 4);
  // One carrier record per child, never in a buffer of this generator's:
  // the motion record is the only area, at the carrier's own address.
  const u64 motion = getMotionRecordSize(move);
  // The low 16 bits are what getChildCapacity reads back as the limit on live children.
  mCountWord = u64(mEmitter.capacity()) | u64(CARRIER_HEAD_SIZE) << 32 | u64(CARRIER_HEAD_SIZE) << 48;
  mSizeWord = (mSizeWord & (0xffffull << 48)) | motion << 16;
  // With the area at offset 0, particle 0's motion record lies exactly at mpBuffer, which
  // startCarrier relies on.
  mMotionAreaOffset = mLifeAreaOffset = mExtraAreaOffset = 0;
  mBufferSize = 0;
  return true;
}

// A repeating generator finished without `immediate` goes to the repeat state and gets no end
// status here; otherwise it ends, and emit can then shut it down.
void cEffectUnitGenerator::finish(bool immediate) {
  cParticleManager::finish(immediate);
  if ((mEmitterFlags & cEmitterBlock::FLAG_FADE_AT_FINISH) && immediate) mStatus |= STATUS_FADE_OUT;
  if (!(mEmitterFlags & cEmitterBlock::FLAG_REPEAT) || immediate) {
    mStatus |= STATUS_END;
    setEmitState(EMIT_ENDED);
  } else {
    setEmitState(EMIT_REPEAT);
  }
}

bool cEffectUnitGenerator::startCarrier(cParticle* carrier, u32 bytes, cParticleEmitInfo* info) {
  if (!carrier || !carrierFits(bytes)) return false;
  // The carrier's motion record sits right after it: the record lookup of
  // particle 0 finds it there while the birth runs.
  std::lock_guard<std::mutex> lock(mCarrierLock);
  // mpBuffer is shared by the whole generator, so the swap and its restoring must both stay under
  // the lock; otherwise two births could write into each other's carrier.
  void* own = mpBuffer;
  mpBuffer = reinterpret_cast<u8*>(carrier) + CARRIER_HEAD_SIZE;
  const bool ok = initParticle(carrier, info);
  mpBuffer = own;
  return ok;
}

// The motion record is passed as an argument, so mpBuffer is left alone and no lock is taken.
bool cEffectUnitGenerator::stepCarrier(cParticle* carrier, u32 bytes) {
  if (!carrier) return false;
  u8* motion = getMotionRecordSize() && carrierFits(bytes) ? reinterpret_cast<u8*>(carrier) + CARRIER_HEAD_SIZE : nullptr;
  return updateParticle(carrier, motion);
}

// The child sized its carrier by its own list's move type, which need not
// be the mode this generator's records are laid out for.
bool cEffectUnitGenerator::carrierFits(u32 bytes) const { return u64(CARRIER_HEAD_SIZE) + getMotionRecordSize() <= bytes; }

void cEffectUnitGenerator::placeChild(uEffect* child) const {
  uEffect* owner = mpUnit;
  const u32 axis = u32(mOrientWord >> 12) & 0xf;
  const cEffectJoint* j = mpJoint;
  const KxQuaternion q = j ? j->mRotation : KxQuaternion::IDENTITY;
  const u32 order = j ? j->getEulerOrder() : 0;
  const bool strip = mpEntryRecord && (mpEntryRecord->mpEmitterStrip || mpEntryRecord->mpMotionStrip);
  // With a strip in the entry and a parent to follow, the child is bound to the parent's joint;
  // otherwise it is placed at the owner's position, without the joint's offset. In both cases axis
  // code 6 takes the joint's rotation and other codes face the owner's direction.
  if (uCoord* parent = owner->getParent(); parent && strip) {
    const s32 no = j ? j->mParentJoint : -1;
    const KxVector3 offset = j ? j->mOffset : KxVector3();
    if (axis == 6) {
      child->setAxisType(6);
      child->bindToJoint(q, parent, no, offset, order);
    } else {
      child->bindToJointFacing(parent, no, offset, order, axis, owner->getDir());
    }
  } else if (axis == 6) {
    child->setAxisType(6);
    child->placeAt(q, owner->mPos, order);
  } else {
    child->placeAtFacing(owner->mPos, order, axis, owner->getDir());
  }
}

bool cEffectUnitGenerator::emit() {
  mOrientWord ^= ORIENT_DIR_SELECT;
  move();
  const u32 n = getEmissionKind() == 1 ? countOneParticle() : countBursts();
  if (mpModeWork) prepareModeWork(false);
  uEffect* owner = mpUnit;
  if (n == 0 || !owner) {
    // Shuts down only when nothing is due, no child lives and both status bits are set; until then
    // the generator stays active for its children.
    if (owner && owner->getLiveChildNum() == 0 && (mStatus & (STATUS_END | STATUS_RUNNING)) == (STATUS_END | STATUS_RUNNING)) {
      mStatus &= ~(STATUS_ACTIVE | STATUS_DRAWABLE | STATUS_RUNNING);
      return false;
    }
    return true;
  }
  // A refused level drops this emission whole, and neither counter advances.
  if (!uEffect::checkChildLevel(owner)) return true;
  rEffectList* list = owner->getEffectList();
  for (u32 i = 0; i < n; ++i) {
    // A count from the data may be huge: never more children than the
    // capacity, and none once the unit system can take no more.
    if (owner->getLiveChildNum() >= getChildCapacity()) break;
    uEffect* child = owner->addChildUnit();
    if (!child) break;
    owner->countLiveChild();
    child->setCarrierNo(u16(mSeed + mCreateNum));
    child->setDeltaTimeCoef(owner->getDeltaTimeCoef());
    child->mScale = owner->mScale;
    child->setParticleScale(owner->getParticleScale());
    child->setParticle3DScale(owner->getParticle3DScale());
    // Signed 64-bit, because the difference can fall below 0. Step 3 of 10 with loop frame 0 gives
    // 10 - 3 - 1 = 6 frames; a result outside 1 to PREROLL_MAX leaves the child's loop frame
    // alone.
    const s64 preroll = s64(owner->getStepCount()) - s64(owner->getStepNo()) - 1 + s64(owner->getChildLoopFrame());
    if (preroll >= 1 && preroll <= PREROLL_MAX) child->setLoopFrame(u32(preroll));
    if (owner->getChildLifeFrame() != child->getLifeFrame()) child->setLifeFrame(owner->getChildLifeFrame());
    child->setWaitFrame(owner->getChildWaitFrame());
    child->setParticleVolume(owner->getParticleVolume());
    child->setFilterVolume(owner->getFilterVolume());
    child->setLifeFrameVolume(owner->getLifeFrameVolume());
    child->setTextureOmitMode(owner->getTextureOmitMode());
    placeChild(child);
    // By emission, all children of one call share a seed; otherwise each gets its own, such as 107
    // and 108 for mSeed 100 and mCreateNum 7. The fraction i / n passed below runs 0, 0.25, 0.5,
    // 0.75 for n = 4 and never reaches 1.
    const u32 serial = (mEmitFlags & EMIT_SERIAL_BY_EMISSION) ? mEmitNum : mCreateNum;
    child->setEffectListAsChild(list, owner->getGroupFlag(), owner->getMaterialFlag(), owner, s32(mSeed + serial),
                                f32(i) / f32(n));
    child->setDrawMode(child->getDrawMode() | getPassMask());
    child->setDrawView(owner->getDrawView());
    child->setKillNo(owner->getKillNo());
    uEffect::setChildLevel(child, owner);
    ++mCreateNum;
  }
  // Advances even when the loop broke off before making a child, unlike mCreateNum.
  ++mEmitNum;
  return true;
}
