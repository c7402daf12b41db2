/*
 * Runs a generator's particle pool and its emission cycle. The entry's blocks give the modes and
 * the capacity, setParticleLayout turns them into strides and area offsets, and setParticleBuffer
 * threads the records into the free queue, so the three have to run in that order. Each emit moves
 * the emitter, asks a small state machine for this frame's count, takes that many records from the
 * free queue and then advances the live list; update only places the live particles again. Motion,
 * life and extra records lie in separate areas of the same buffer and are found by the particle's
 * index, which therefore stays fixed while the record moves between the lists.
 */
#include "engine/effect/generator/cParticleGenerator.h"

#include <cstring>
#include <new>

#include "engine/core/KxBytes.h"
#include "engine/core/KxIntrusiveList.h"
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/generator/nParticleLife.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/rEffectStrip.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"

KX_DEFINE_DTI(cParticleGenerator, cParticleManager, 0);

namespace L = nEffectList;

namespace {

// Rounds up to a multiple of 16: 20 gives 32 and 32 stays 32. Zero stays zero, which lets
// setParticleLayout refuse an empty type record after rounding.
constexpr u64 round16(u64 v) { return (v + 15) & ~u64(15); }

// Update modes whose particles may collide.
bool collides(u32 mode) { return mode <= 6 || mode == 8; }

}  // namespace

// The live list is threaded through the particle buffer, so that buffer must still be there when
// this runs.
cParticleGenerator::~cParticleGenerator() {
  // Every live particle goes, so that the units it owns are killed.
  freeAllParticles();
  releaseWorkBuffer();
}

u32 cParticleGenerator::getMotionRecordSize(u32 mode) {
  // Modes 9, 10 and 11 have the sizes of modes 1, 2 and 8, which createWorkBuffer replaces with
  // them, so the replacement leaves the computed layout valid. Every size is a multiple of 16, and
  // a zero means that the mode has no motion record.
  static constexpr u16 kSizes[16] = {64, 112, 96, 144, 112, 144, 128, 0, 160, 112, 96, 160, 0, 0, 0, 0};
  return kSizes[mode & 0xf];
}

u32 cParticleGenerator::getLifeRecordSize(u32 mode) { return nParticleLife::getLifeRecordSize(mode); }

// Bytes for n points: a part per point plus a fixed part that depends on the kind. Kind 3 with 10
// points takes 80 * 10 + 144 = 944 bytes; no points take nothing, not even the fixed part.
u32 cParticleGenerator::calcPointDataSize(u32 n, u32 kind) {
  if (n == 0) return 0;
  switch (kind) {
    case 1: return 32 * n + 96;
    case 2: return 48 * n + 48;
    case 3: return 80 * n + 144;
    case 4: return 32 * n + 64;
    case 6: return 48 * n + 144;
    default: return 48 * n;
  }
}

bool cParticleGenerator::setup(uEffect* unit, u32 entry, u32 serial) {
  if (!cParticleManager::setup(unit, entry, serial)) return false;
  const rEffectList* list = getList();
  const u64 w0 = list->getEntryWord0(entry), w1 = list->getEntryWord1(entry);
  mDraw = cDrawBlock(list->getDrawBlock(entry));
  mLife = cLifeBlock(list->getLifeBlock(entry));
  mMotion = cMotionBlock(list->getMotionBlock(entry));
  setModeField(0, 0xff, L::generatorType(w0));
  setModeField(12, 0xf, L::lifeMode(w1));
  // The update mode is stored twice. createWorkBuffer may later replace the copy at bit 20 with a
  // trackless variant, while this one keeps the entry's own mode.
  setModeField(16, 0xf, L::updateMode(w1));
  setModeField(20, 0xf, L::updateMode(w1));
  u32 n = mEmitter.capacity();
  // The reduced pools are a little larger than the half and the quarter that reduceByVolume aims
  // at: a capacity of 100 becomes 56 at level 1 and 31 at level 0. Small count sums keep the full
  // capacity.
  if (!(mEmitter.flags() & cEmitterBlock::FLAG_NO_VOLUME_REDUCTION)) {
    const u32 level = getParticleVolume(), sum = mEmitter.countSum();
    if (level == 1 && sum >= 2)
      n = n * 9 / 16;
    else if (level == 0 && sum >= 4)
      n = n * 5 / 16;
  }
  // Only the capacity in the low 16 bits changes; the visited count, data size and stride share
  // this word.
  mCountWord = (mCountWord & ~0xffffull) | (n & 0xffff);
  return true;
}

bool cParticleGenerator::setParticleLayout(u32 a, u32 b) {
  // Sizes in 64 bits: a capacity up to 65,535 times a record must not wrap.
  const u64 d = round16(a);
  // The data size and the stride are each kept in 16 bits, so a larger value is refused rather
  // than cut off.
  if (d == 0 || d > 0xffff) return false;
  const u64 stride = round16(b) + d;
  if (stride > 0xffff) return false;
  const u64 motion = getMotionRecordSize(getUpdateMode());
  const u64 life = getLifeRecordSize(getLifeMode());
  const u64 extra = rEffectList::isParticleWorkType(getType()) && mDraw.hasExtraRecords() ? EXTRA_RECORD_SIZE : 0;
  const u64 n = getParticleCapacity();
  // The areas follow one another: particles, motion records, life records, extra records. With a =
  // 100, b = 20, 64-byte motion and 12-byte life records and n = 100, the data size is 112 and the
  // stride 144, the motion area starts at 14400, the life area at 20800 and the end is 22000.
  const u64 motionOffset = n * stride;
  const u64 lifeOffset = n * (stride + motion);
  // The life size is the one part that need not be a multiple of 16, so its area is rounded to
  // keep the extra records aligned.
  const u64 end = lifeOffset + round16(n * life);
  const u64 size = end + n * extra;
  // This limit also makes the narrowing of the offsets to 32 bits below lossless.
  if (size > BUFFER_SIZE_MAX) return false;
  mCountWord = (mCountWord & 0xffffull) | d << 32 | stride << 48;
  // The top 16 bits hold the default particle flags, which are set through setDefaultFlag and must
  // survive a new layout.
  mSizeWord = (mSizeWord & (0xffffull << 48)) | life | motion << 16 | extra << 32;
  mMotionAreaOffset = u32(motionOffset);
  mLifeAreaOffset = u32(lifeOffset);
  // Zero stands for no extra area; getExtraRecord tests for it.
  mExtraAreaOffset = extra ? u32(end) : 0;
  mBufferSize = u32(size);
  return true;
}

bool cParticleGenerator::setParticleBuffer(void* buffer) {
  cParticleManager::setParticleBuffer(buffer);
  // The lists are dropped without being walked, so units owned by particles of a former pool are
  // not released here.
  mpLiveHead = mpLiveTail = mpFreeHead = mpFreeTail = nullptr;
  const u32 n = getParticleCapacity(), stride = getStride();
  // An empty pool counts as success; allocParticle then simply returns null.
  if (!buffer || n == 0 || stride == 0) return true;
  u8* base = static_cast<u8*>(buffer);
  for (u32 i = 0; i < n; ++i) {
    auto* p = reinterpret_cast<cParticle*>(base + u64(i) * stride);
    // Writing the bare index also clears the serial, flags, state selectors and in-use bit,
    // whatever the buffer held before.
    p->mState = i;
    // This must be cleared before ownedRef is asked, or leftover bytes would be taken for a
    // constructed reference.
    p->mOwnsRef = 0;
    kxListPushBack(mpFreeHead, mpFreeTail, p);
  }
  return true;
}

cParticle* cParticleGenerator::allocParticle(u32 serial) {
  cParticle* p = kxListPopFront(mpFreeHead, mpFreeTail);
  if (!p) return nullptr;
  kxListPushBack(mpLiveHead, mpLiveTail, p);
  // The index and the flags in bits 32-47 survive reuse. The serial is cut to 16 bits, so serial
  // 65536 is stored as 0.
  u64 s = p->mState & (0xffffull | 0xffffull << 32);
  s |= u64(serial & 0xffff) << 16;
  // The selectors start opposite to each other: the current state is 0 and the previous one 1.
  p->mState = s | cParticle::PREVIOUS_1 | cParticle::IN_USE;
  // Carries the mirror bit that reset took from the joint.
  p->mParam = mParticleInit;
  p->mAge = 0;
  p->mOwnsRef = 0;
  return p;
}

void cParticleGenerator::releaseOwnedRef(cParticle* p) { nParticleHelper::releaseParticle(p); }

// Returns the following live particle, so that a loop can free while it walks. The record joins
// the tail of the free queue and is reused after those already waiting there.
cParticle* cParticleGenerator::freeParticle(cParticle* p) {
  if (!p) return nullptr;
  nParticleHelper::releaseParticle(p);
  cParticle* next = kxListRemove(mpLiveHead, mpLiveTail, p);
  kxListPushBack(mpFreeHead, mpFreeTail, p);
  return next;
}

void cParticleGenerator::freeAllParticles() {
  // There is no step in the loop head because p is unlinked by the call; reading its next pointer
  // afterwards would follow the free queue.
  for (cParticle* p = mpLiveHead; p;) p = freeParticle(p);
}

u32 cParticleGenerator::getLiveNum() const {
  u32 n = 0;
  for (const cParticle* p = mpLiveHead; p; p = p->mpNext) ++n;
  return n;
}

void cParticleGenerator::setOwnedUnit(cParticle* p, cUnit* unit) {
  if (!p || !(mOrientWord & ORIENT_OWNS_UNITS)) return;
  // The storage is raw bytes until a reference is constructed in it, so the first call constructs
  // and later calls only assign.
  if (!p->mOwnsRef) {
    new (p->mOwnedUnit) cUnitRef<>();
    p->mOwnsRef = 1;
  }
  *p->ownedRef() = unit;
}

cUnit* cParticleGenerator::getOwnedUnit(cParticle* p) const {
  cUnitRef<>* ref = p ? p->ownedRef() : nullptr;
  return ref ? ref->get() : nullptr;
}

s64 cParticleGenerator::modeWorkSize() const {
  switch (getUpdateMode()) {
    case 3: {
      // The path: a part of the entry's motion strip; a part the strip does not have gives none.
      const rEffectStrip* strip = mpEntryRecord ? mpEntryRecord->mpMotionStrip : nullptr;
      const u64 points = strip ? strip->getPartVertexNum(mMotion.pathPart()) : 0;
      // Without points there is no work area, mpModeWork stays null and every user of it skips its
      // work.
      if (points == 0) return 0;
      const u64 closed = mMotion.pathClosed();
      // One float for each subdivision of each segment, a closed path having one segment more,
      // plus 32 bytes, rounded up to 16. Ten open points with 4 subdivisions need 144 bytes and
      // get 176. Even a single open point gets 32, just enough for the eight floats drawModeWork
      // writes.
      u64 size = ((closed + points - 1) * u64(mMotion.subdivisions()) * 4 + 47) & ~u64(15);
      if (mpUnit && mpUnit->getParent() && mMotion.pathSkinned() &&
          (mpUnit->getTypeWord() & uBaseEffect::TYPE_MODEL_PARENT))
        size += 16 * points;
      return s64(size);
    }
    // The fixed part reaches past the point at byte 160 that translate moves.
    case 4: return 48 * s64(mMotion.chainPoints()) + 176;
    // A negative size makes createWorkBuffer fail, unlike 0, which only means that the mode needs
    // no work area.
    case 5: return mMotion.exists() && mMotion.u32at(cMotionBlock::START) ? 32 : -1;
    case 6: return 32;
    default: return 0;
  }
}

void cParticleGenerator::releaseWorkBuffer() {
  kxClassBlockFree(DTI, mpWorkBuffer);
  mpWorkBuffer = nullptr;
  // Both pointers lead into the freed block, so they have to go with it.
  mpDirRecord = nullptr;
  mpModeWork = nullptr;
  mWorkSize = 0;
}

bool cParticleGenerator::createWorkBuffer(u32 extra) {
  releaseWorkBuffer();
  const u32 mode = getUpdateMode();
  // Reset first, so that a mode or block without collision does not keep the former record.
  mCollision = cCollisionRecord();
  if (mMotion.exists() && collides(mode) && mMotion.collisionOffset()) mCollision = mMotion.collision();
  const s64 work = modeWorkSize();
  if (work < 0) return false;
  if ((mode == 1 || mode == 2 || mode == 8) && mMotion.trackless())
    setModeField(20, 0xf, mode == 1 ? 9 : mode == 2 ? 10 : 11);
  // The block holds the direction record first, then the mode's work area. The record's 48 bytes
  // keep what follows it aligned to 16.
  const bool dir = mDraw.keepsDirRecord();
  const u64 total = u64(work) + extra + (dir ? sizeof(cParticleDirRecord) : 0);
  if (total > BUFFER_SIZE_MAX) return false;
  // A generator without a work area still gets a small block.
  void* block = kxClassBlockAlloc(DTI, total < 16 ? 16 : total, true);
  if (!block) return false;
  mpWorkBuffer = block;
  mWorkSize = u32(total);
  u8* rest = static_cast<u8*>(block);
  if (dir) {
    mpDirRecord = reinterpret_cast<cParticleDirRecord*>(rest);
    cFadeRecord fade;
    getFadeRecord(&fade, nullptr);
    // The direction needs a joint matrix at once; without a joint the world vectors equal the
    // local one.
    setupFadeDirection(mpDirRecord, fade, mpJoint ? mpJoint->mMatrix : KxMatrix::IDENTITY);
    rest += sizeof(cParticleDirRecord);
  }
  if (work > 0) {
    mpModeWork = reinterpret_cast<f32*>(rest);
    drawModeWork();
  }
  return true;
}

void cParticleGenerator::drawModeWork() {
  if (!mpModeWork) return;
  f32 v[4];
  for (u32 k = 0; k < 4; ++k) v[k] = mMotion.drawPair(cMotionBlock::WORK_VALUES + 8 * k, &mRandomIndex);
  // The fourth value scales the first three, and both forms are stored: draws of 1, 2, 3 and 0.5
  // give 0.5, 1, 1.5, 0, 1, 2, 3, 0.5.
  const f32 w = v[3];
  const f32 values[8] = {v[0] * w, v[1] * w, v[2] * w, 0.0f, v[0], v[1], v[2], w};
  std::memcpy(mpModeWork, values, sizeof values);
}

void cParticleGenerator::reset() {
  cParticleManager::reset();
  // All random draws here go through the generator's one counter, so adding, removing or moving a
  // draw changes what later draws give.
  u32* c = &mRandomIndex;
  mBaseScale = mEmitter.drawPair(cEmitterBlock::BASE_SCALE, c);
  mShapeScale = KxVector3(mEmitter.drawPair(cEmitterBlock::SHAPE_SCALE, c), mEmitter.drawPair(cEmitterBlock::SHAPE_SCALE + 8, c),
                          mEmitter.drawPair(cEmitterBlock::SHAPE_SCALE + 16, c));
  mParticleInit = mpJoint && (mpJoint->mFlags & cEffectJoint::MIRRORED) ? 0x4000 : 0;
  u64 skinJoint = 0;
  if (mpEntryRecord && (mpEntryRecord->mpEmitterStrip || mpEntryRecord->mpMotionStrip)) {
    // Strips need a joint number: the joint's parent first, then the unit's parent number if it is
    // positive, else 0.
    s32 j = mpJoint ? mpJoint->mParentJoint : -1;
    if (j < 0) j = mpUnit && mpUnit->getParentNo() > 0 ? mpUnit->getParentNo() : 0;
    skinJoint = u64(j) & 0xffff;
  }
  // Only the emission countdown in bits 16-31 is kept; every other field of the word is written
  // anew.
  mEmitWord = (mEmitWord & (0xffffull << 16)) | skinJoint | u64(mEmitter.ringDivision()) << 32 |
              u64(mEmitter.shapeType()) << 48 | u64(mEmitter.directionMode()) << 56;
  const u32 child = mEmitter.u32at(cEmitterBlock::CHILD_WORD);
  // This replaces the whole word, so the ownership and orientation bits below have to be set after
  // it. Of the two direction select bits only bit 41 starts set; emit flips both, so exactly one
  // of them is set at a time.
  mOrientWord = u64(mEmitter.pathInterpolation()) | u64((child >> 4) & 0xf) << 8 | u64(child & 0xf) << 12 | 2ull << 40;
  mScale = 1.0f;
  // The skip and carried counts in bits 8-23 are left alone here; countBursts clears them when a
  // cycle starts.
  mEmitFlags &= ~(0xffu | 7u << 26);
  mDrawState = 0;
  if (mEmitter.shapeTrackOffset()) mStatus |= STATUS_SHAPE_TRACK;
  for (u32& colour : mColor) colour = ~0u;
  mTypeWord[0] = mTypeWord[1] = 0;
  mTypeFloat = 0.01f;
  mDrawValue = 1.0f;
  mDrawValueWord = 0;
  mpDrawValue = nullptr;
  if (mDraw.exists()) {
    if (mDraw.particlesOwnUnits()) mOrientWord |= ORIENT_OWNS_UNITS;
    mEmitFlags = mDraw.emitFlag28() ? mEmitFlags | 1u << 28 : mEmitFlags & ~(1u << 28);
    const u32 f = mDraw.drawFlags();
    if (f & cDrawBlock::DRAW_ORIENT_A) mOrientWord |= 1ull << 45;
    // This setting includes bit 44, so it also makes move take its axes from getAxisVector instead
    // of the joint's rows, and it wins when both flags are present.
    if (f & cDrawBlock::DRAW_ORIENT_C)
      mOrientWord |= 3ull << 43;
    else if (f & cDrawBlock::DRAW_ORIENT_B)
      mOrientWord |= 1ull << 44;
    if (mLightValue) mDrawState = 0x80;
    if (mpUnit && !mpUnit->getTextureOmitMode() && mpEntryRecord && mpEntryRecord->mpTexture[2])
      mDrawState = mLightValue ? 0x10080 : 0x10000;
    // Or-ed in last, because the lines above assign the whole word.
    mDrawState |= nEffectHelper::computeRenderFlags(mpUnit ? mpUnit->getModeWord() : 0, mDraw.view());
    mDrawValue = mDraw.drawValue();
    mDrawValueWord = mDraw.drawValueWord();
    mpDrawValue = mDraw.view().at(cDrawBlock::DRAW_VALUE, 4);
    mOrientWord |= 0x664ull << 16;
  }
  const u32 word = mMotion.u32at(cMotionBlock::WORD);
  mOrientWord |= u64((word >> 12) & 0xf) << 32 | u64((word >> 8) & 0xf) << 36;
  setDefaultFlag(DEFAULT_FLAG_0x200, mMotion.flags() & cMotionBlock::FLAG_DEFAULT_0x200);
  // createWorkBuffer has already drawn these values once; a reset draws new ones, and nothing
  // happens when there is no work area.
  drawModeWork();
  if (mEmitter.countTrackOffset()) {
    mStatus |= STATUS_COUNT_TRACK;
    mCountSeed = u16(nGeneratorRandom::nextWord(c));
  }
  mEmitFlags = mEmitter.emitFloat() != 0.0f ? mEmitFlags | 1u << 24 : mEmitFlags & ~(1u << 24);
  mEmitFlags = mEmitter.serialByEmission() ? mEmitFlags | 1u << 25 : mEmitFlags & ~(1u << 25);
}

void cParticleGenerator::restart() {
  cParticleManager::restart();
  const u32 life = getLifeMode();
  const bool holdByBlock = life == 1 || life == 2 || life == 5 || life == 6;
  // Life modes 1, 2, 5 and 6 read the hold from their block; every other mode holds.
  setKeepHold(holdByBlock ? (mLife.u32at(cLifeBlock::KEEP_WORD) & 1) : true);
  // Makes the next emit compute the path lengths again.
  mOrientWord &= ~ORIENT_WORK_PREPARED;
  // A shrinking length starts at the full range above its base, a growing one at the base. The two
  // bytes read here are the range half that growLength takes from the upper 16 bits.
  mBurstGrowth = mEmitter.burstGrowth() < 0.0f ? f32(mEmitter.u16at(cEmitterBlock::BURST_LENGTH + 2)) : 0.0f;
  mIntervalGrowth = mEmitter.intervalGrowth() < 0.0f ? f32(mEmitter.u16at(cEmitterBlock::INTERVAL + 2)) : 0.0f;
}

void cParticleGenerator::clear() {
  cParticleManager::clear();
  // The rest of restart (its counter reset gives the seed again, as above).
  cParticleGenerator::restart();
  // The steps in restart leave the lists alone, so the live particles are returned to the pool
  // separately.
  freeAllParticles();
}

void cParticleGenerator::finish(bool immediate) {
  cParticleManager::finish(immediate);
  // The next update moves every particle to its fade-out.
  if (mEmitterFlags & cEmitterBlock::FLAG_FADE_AT_FINISH) mStatus |= STATUS_FADE_OUT;
  // An immediate finish overrides the repeat flag; otherwise a repeating emitter goes on to draw a
  // delay and start another cycle.
  if ((mEmitterFlags & cEmitterBlock::FLAG_REPEAT) && !immediate) {
    setEmitState(EMIT_REPEAT);
  } else {
    // The running bit stays set on purpose: advanceParticles does nothing without it, and the
    // remaining particles still have to live out their time. emit clears it once none is visited.
    mStatus |= STATUS_END | STATUS_RUNNING;
    setEmitState(EMIT_ENDED);
  }
}

void cParticleGenerator::frameSync() {
  cParticleManager::frameSync();
  if (const sEffect* effects = sEffect::get()) {
    const KxVector3 f = effects->getForceVec();
    mForce = KxVector3(f.x, f.y, f.z);
  }
  // The draw group is rebuilt every frame, so it falls back to zero as soon as one of the
  // conditions below fails.
  mOrientWord &= ~(0xffffull << 48);
  if (getDrawVariant() <= 50 && mDraw.exists() && mpUnit && !mpUnit->getVBInvalidMode())
    mOrientWord |= u64(mDraw.drawGroupBase()) << 48 | u64(mDraw.drawGroupRandom()) << 56;
}

void cParticleGenerator::move() {
  f32 s = mBaseScale * (mpUnit ? mpUnit->getParticleScale() : 1.0f);
  const KxVector3 unitScale = mpUnit ? mpUnit->getParticle3DScale() : KxVector3::ONE;
  KxVector3 v = unitScale * s;
  // Only scale mode 0 takes over the joint's scale. The scalar uses its largest component and the
  // vector each one: a base scale of 2 with a joint scale of (1, 3, 2), the largest being 3, gives
  // 6 and (2, 6, 4) when the unit scales by 1.
  if (mpJoint && mpJoint->getScaleMode() == 0) {
    s *= mpJoint->mLargestScale;
    v = KxVector3(v.x * mpJoint->mScale.x, v.y * mpJoint->mScale.y, v.z * mpJoint->mScale.z);
  }
  mScale = s;
  mScaleVec = KxVector3(v.x, v.y, v.z);
  const KxMatrix& m = mpJoint ? mpJoint->mMatrix : KxMatrix::IDENTITY;
  const f32 k[3] = {v.x, v.y, v.z};
  for (u32 r = 0; r < 3; ++r) {
    const KxVector3 axis = (mOrientWord & ORIENT_AXES_OF_UNIT) ? nEffectHelper::getAxisVector(r * 2)
                                                               : KxVector3(m.m[r][0], m.m[r][1], m.m[r][2]);
    mAxis[r] = axis * k[r];
  }
  mEmitterPos = getJointTranslation();
  switch (checkBoundary()) {
    // Ending removes the live particles at once, while finishing only stops the emission and lets
    // them run out.
    case BOUNDARY_END:
      finish(true);
      freeAllParticles();
      break;
    case BOUNDARY_FINISH:
      finish(true);
      break;
    default:
      break;
  }
  // The request is served once and dropped even when there is no unit to call.
  if (mStatus & STATUS_RESET_HOOK) {
    if (mpUnit) mpUnit->generatorResetHook(this);
    mStatus &= ~STATUS_RESET_HOOK;
  }
}

// Moves what is kept in world space outside the particle positions: the emitter, the orbit centres
// of mode 8 and one point in mode 4's work area. The particles' own positions are not touched
// here.
void cParticleGenerator::translate(const KxVector3& v) {
  mEmitterPos = mEmitterPos + v;
  // The size test keeps the cast from reaching past a record that is too small, or missing because
  // no layout has been set.
  if (getUpdateMode() == 8 && getMotionRecordSize() >= sizeof(cParticleOrbit)) {
    for (cParticle* p = mpLiveHead; p; p = p->mpNext) {
      KxVector3& centre = reinterpret_cast<cParticleOrbit*>(getMotionRecord(p))->orbitCentre();
      centre = centre + v;
    }
  }
  // The point is three floats at byte 160, so the area must hold at least 172 bytes.
  if (getUpdateMode() == 4 && mpModeWork && mWorkSize >= 160 + 12) {
    f32* point = mpModeWork + 160 / 4;
    point[0] += v.x, point[1] += v.y, point[2] += v.z;
  }
}

bool cParticleGenerator::emit() {
  // Flips both select bits, so the direction slot written below alternates between 0 and 1 from
  // frame to frame.
  mOrientWord ^= ORIENT_DIR_SELECT;
  // The emitter moves before the births, so that new particles start from this frame's position
  // and axes. It may also finish the emission, which the count below then sees.
  move();
  const u32 n = getEmissionKind() == 1 ? countOneParticle() : countBursts();
  if (mpModeWork) prepareModeWork(false);
  if (n > 0) {
    const f32 step = 1.0f / f32(n);
    for (u32 i = 0; i < n; ++i) {
      // By emission, all particles of one burst share a serial. Otherwise each has its own, and a
      // refused birth leaves its number to the next particle.
      const u32 serial = (mEmitFlags & EMIT_SERIAL_BY_EMISSION) ? mEmitNum : mCreateNum;
      cParticle* p = allocParticle(serial);
      // A count from the data may be far beyond the pool: stop at its end.
      if (!p) break;
      cParticleEmitInfo info;
      // Spreads the births over the frame: four particles get 0, 0.25, 0.5 and 0.75.
      info.fraction = f32(i) * step;
      if (initParticle(p, &info))
        ++mCreateNum;
      else
        freeParticle(p);
    }
    // Counts frames that asked for particles, even if the pool had none left.
    ++mEmitNum;
  }
  if (mpDirRecord) {
    const KxMatrix& m = mpJoint ? mpJoint->mMatrix : KxMatrix::IDENTITY;
    // Only the selected slot is written; the other keeps the direction of the frame before.
    mpDirRecord->world[(mOrientWord >> 40) & 1] = m.transformNormal(mpDirRecord->local);
  }
  updateParticles();
  // These requests last for one update, so they are cleared only after the particles have seen
  // them.
  mStatus &= ~(STATUS_FADE_OUT | STATUS_HOLD_RELEASED);
  if (getVisitedNum()) return true;
  // Finished and nothing visited: the generator stops for good and the caller is told so.
  if ((mStatus & (STATUS_END | STATUS_RUNNING)) == (STATUS_END | STATUS_RUNNING)) {
    mStatus &= ~(STATUS_ACTIVE | STATUS_DRAWABLE | STATUS_RUNNING);
    return false;
  }
  return true;
}

u32 cParticleGenerator::getWaitFrames() const {
  const f32 coef = mpUnit ? mpUnit->getWaitFrameCoef() : 1.0f;
  const u32 frames = mpJoint ? mpJoint->mWait & 0xffff : 0;
  // The saturation keeps a large product within the countdown's 16 bits.
  return kxSaturate<u16>(coef * f32(frames));
}

u32 cParticleGenerator::countOneParticle() {
  switch (getEmitState()) {
    case EMIT_START:
      mFrame = mEmitNum = mCreateNum = 0;
      setEmitCountdown(getWaitFrames());
      setEmitState(EMIT_WAIT);
      [[fallthrough]];
    // Entered in the same frame as the start, so a wait of 0 emits at once. A wait of 2 returns 0
    // twice and emits on the third frame.
    case EMIT_WAIT:
      if (getEmitCountdown()) {
        setEmitCountdown(getEmitCountdown() - 1);
        return 0;
      }
      setEmitState(EMIT_EMITTING);
      // Called after the state is set, because it moves the state on to ended or repeat.
      finish(false);
      ++mFrame;
      return 1;
    case EMIT_EMITTING:
      finish(false);
      ++mFrame;
      return 1;
    case EMIT_ENDED: ++mFrame; return 0;
    case EMIT_REPEAT:
      setEmitCountdown(mEmitter.drawRange(cEmitterBlock::REPEAT_DELAY, &mRandomIndex));
      setEmitState(EMIT_WAIT);
      ++mFrame;
      return 0;
    default: return 0;
  }
}

u32 cParticleGenerator::countBursts() {
  switch (getEmitState()) {
    case EMIT_START:
      mFrame = mEmitNum = mCreateNum = 0;
      setEmitCountdown(getWaitFrames());
      mEmitFlags &= ~(0xffffu << 8);
      setEmitState(EMIT_WAIT);
      [[fallthrough]];
    case EMIT_WAIT:
      if (getEmitCountdown()) {
        setEmitCountdown(getEmitCountdown() - 1);
        return 0;
      }
      // Drawn once per cycle; 0 means endless bursts, as loopStep tests.
      mLoopsLeft = u16(mEmitter.drawRange(cEmitterBlock::BURSTS, &mRandomIndex));
      setEmitState(EMIT_BURST_DUE);
      [[fallthrough]];
    case EMIT_BURST_DUE:
      setEmitCountdown(growLength(cEmitterBlock::BURST_LENGTH, cEmitterBlock::BURST_GROWTH, &mBurstGrowth));
      if ((mStatus & STATUS_COUNT_TRACK) && (mEmitterFlags & cEmitterBlock::FLAG_BURST_COUNT_SEED))
        mCountSeed = u16(nGeneratorRandom::nextWord(&mRandomIndex));
      setEmitState(EMIT_EMITTING);
      // The state has already moved on, so a generator that is not running resumes in the emitting
      // state without drawing another length.
      if (!(mStatus & STATUS_RUNNING)) return 0;
      [[fallthrough]];
    case EMIT_EMITTING: {
      if (!(mStatus & STATUS_RUNNING)) return 0;
      u32 n;
      if (mStatus & STATUS_COUNT_TRACK) {
        const cEffectPayload::Track t = mEmitter.track(mEmitter.countTrackOffset());
        const u32 header = nParticleHelper::trackHeader(t);
        n = nEffectTrack::evalKeyTrackInt(t.data, t.size, getEmitterTrackFrame(header), mCountSeed);
      } else {
        n = mEmitter.drawRange(cEmitterBlock::COUNT, &mRandomIndex);
      }
      n = reduceByVolume(n);
      // A burst length of 3 gives three emitting frames. On the last one the state moves on, but n
      // is still returned and born.
      setEmitCountdown(getEmitCountdown() - 1);
      if (getEmitCountdown() == 0) {
        setEmitCountdown(growLength(cEmitterBlock::INTERVAL, cEmitterBlock::INTERVAL_GROWTH, &mIntervalGrowth));
        // An interval of 0 skips the pause, so the next burst can begin on the following frame.
        if (getEmitCountdown())
          setEmitState(EMIT_PAUSE);
        else
          loopStep();
      }
      ++mFrame;
      return n;
    }
    case EMIT_PAUSE:
      setEmitCountdown(getEmitCountdown() - 1);
      if (getEmitCountdown() == 0) loopStep();
      ++mFrame;
      return 0;
    case EMIT_ENDED: ++mFrame; return 0;
    case EMIT_REPEAT:
      setEmitCountdown(mEmitter.drawRange(cEmitterBlock::REPEAT_DELAY, &mRandomIndex));
      setEmitState(EMIT_WAIT);
      ++mFrame;
      return 0;
    default: return 0;
  }
}

void cParticleGenerator::loopStep() {
  // No loop count: the bursts are endless.
  if (mLoopsLeft == 0) {
    setEmitState(EMIT_BURST_DUE);
    return;
  }
  // Three bursts count down 2, 1, 0, and the third one ends the cycle. Testing for 0 beforehand
  // keeps the endless case from wrapping round.
  if (--mLoopsLeft == 0)
    finish(false);
  else
    setEmitState(EMIT_BURST_DUE);
}

// Without a step the length is a random draw from its range. With one it moves by the step per
// call and stops at the ends: base 10, range 20 and step 5 give 10, 15, 20, 25, 30 and then stay
// at 30.
u32 cParticleGenerator::growLength(u32 rangeAt, u32 stepAt, f32* growth) {
  const f32 step = mEmitter.f32at(stepAt);
  if (step == 0.0f) return mEmitter.drawRange(rangeAt, &mRandomIndex) & 0xffff;
  const u32 word = mEmitter.u32at(rangeAt);
  const s64 base = word & 0xffff, range = word >> 16;
  const s64 v = kxSaturate<s32>(*growth + f32(base));
  s64 length;
  if (v < base) {
    length = base;
  } else if (base + range < v) {
    length = base + range;
  } else {
    // The growth advances only while the length is inside its range, so it does not run on without
    // limit.
    length = v;
    *growth += step;
  }
  return u32(length) & 0xffff;
}

u32 cParticleGenerator::reduceByVolume(u32 n) {
  if (mEmitterFlags & cEmitterBlock::FLAG_NO_VOLUME_REDUCTION) return n;
  const u32 level = getParticleVolume();
  if (level > 1) return n;
  // Half keeps one of two, quarter one of four; what is left over is carried
  // to the next frame, single particles are spread by skipping frames.
  const u32 shift = level == 1 ? 1 : 2, mask = (1u << shift) - 1;
  // At level 1, a steady count of 5 gives 2 with 1 carried, then 1 + 2 = 3 with nothing carried: 5
  // of 10 over two frames.
  u32 skip = getSkipCount(), carried = getCarriedCount();
  // A skipped frame drops its whole count, however large it is.
  if (skip) {
    --skip;
    n = 0;
  } else if (n > mask) {
    if (carried) {
      n = carried + (n >> shift);
      carried = 0;
    } else {
      carried = n & mask;
      n >>= shift;
    }
  } else if (n >= 1) {
    // At level 1 a single particle is followed by one skipped frame. At level 0 a count of 1 skips
    // two frames, 2 skips one and 3 skips none.
    skip = level == 1 ? 1 : 3 - n;
    n = 1;
  }
  mEmitFlags = (mEmitFlags & ~(0xffffu << 8)) | (skip & 0xff) << 8 | (carried & 0xff) << 16;
  return n;
}

bool cParticleGenerator::updateParticles() {
  u32 live = 0;
  return advanceParticles(&live);
}

bool cParticleGenerator::advanceParticles(u32* live) {
  *live = 0;
  // Cleared before the early return, so emit sees no visits when the list is empty or the
  // generator is not running.
  mCountWord &= ~(0xffffull << 16);
  if (!(mStatus & STATUS_RUNNING) || !mpLiveHead) return false;
  const u32 mode = getEffectiveUpdateMode(), life = getLifeMode();
  // Mode 7 and modes from 12 up have no motion pass.
  const bool moves = mode != 7 && mode < 12, lives = life >= 1 && life <= 8;
  if (moves) *live = moveParticles();
  // Runs after the motion, and its count replaces the motion's, since it may free particles that
  // the motion left alive.
  if (lives) *live = stepLives();
  if (!moves && !lives) *live = getLiveNum();
  return mpLiveHead != nullptr;
}

u32 cParticleGenerator::stepLives() {
  const bool square = mMode & MODE_LIFE_CURVE;
  // These two life modes have a pass of their own that covers the whole list.
  if (const u32 life = getLifeMode(); life == 1 || life == 2) return nParticleLife::stepPhasesPass(this, square);
  u32 n = 0;
  for (cParticle* p = mpLiveHead; p;) {
    prefetchRecords(p->mpNext);
    u8* record = getLifeRecord(p);
    if (!nParticleLife::stepLife(this, p, record)) {
      // freeParticle gives the next live particle, so the walk goes on without reading the freed
      // record's links.
      p = freeParticle(p);
      continue;
    }
    // The life value is the first float of the record; squaring turns 0.5 into 0.25 and leaves 0
    // and 1 as they are.
    if (square && record) {
      f32* v = reinterpret_cast<f32*>(record);
      *v *= *v;
    }
    ++n;
    p = p->mpNext;
  }
  return n;
}

// A frame without emission: the emitter moves and the particles are placed again, but none is born
// or aged. The path lengths are always recomputed first, as the placement may depend on them.
void cParticleGenerator::update() {
  move();
  if (mpModeWork) prepareModeWork(true);
  if (!(mStatus & STATUS_RUNNING)) return;
  for (cParticle* p = mpLiveHead; p; p = p->mpNext) placeParticle(p);
}

void cParticleGenerator::prepareModeWork(bool full) {
  // Mode 3's path lengths; mode 4's chain comes with the line shapes.
  if (getUpdateMode() == 3 && (full || !(mOrientWord & ORIENT_WORK_PREPARED))) preparePathLengths();
}

// The result tells whether the draw block uses a fade record, not whether anything was refreshed.
// A refresh sets both world slots to the same direction.
bool cParticleGenerator::checkDirRecord() {
  if (!mDraw.usesFadeRecord()) return false;
  if ((mDraw.word0() & cDrawBlock::WORD_DIR_REFRESH) && mpDirRecord) {
    cFadeRecord fade;
    getFadeRecord(&fade, nullptr);
    setupFadeDirection(mpDirRecord, fade, mpJoint ? mpJoint->mMatrix : KxMatrix::IDENTITY);
  }
  return true;
}

bool cParticleGenerator::isAlive(const cDraw* draw) const { return cParticleManager::isAlive(draw) && mpLiveHead; }

KxVector3 cParticleGenerator::getMotionDirection(const cParticle* p) const {
  const auto* m = reinterpret_cast<const cParticleMotion*>(getMotionRecord(p));
  // Modes without a motion record, or with one too short for a direction, give the zero vector.
  if (!m || getMotionRecordSize() < sizeof(cParticleMotion)) return KxVector3();
  return nParticleHelper::normalised(KxVector3(m->mDir.x, m->mDir.y, m->mDir.z));
}
