/*
 * Runs one 2D effect from resource to screen. Assigning a resource frees the old emitters and
 * normally builds new ones at once; otherwise the move pass builds them. A build puts the emitter
 * states and then their particle pools into one block, and the update pass turns elapsed time into
 * whole steps for those emitters. Drawing only reads the result, working out alpha, screen origin
 * and scale. The passes share two packed words: mState holds modes, errors, layer and step count,
 * while mEffect holds the kill number, end type and built flag. Emitters can be reached only while
 * mGeneratorNum and mpEmitters are both set, so build and freeEmitters change them together.
 */
#include "engine/effect/uEffect2D.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffect2DRecord.h"
#include "engine/effect/sEffect.h"
#include "engine/framework/sMain.h"
#include "engine/render/cDraw.h"
#include "engine/render/rRenderTargetTexture.h"
#include "engine/render/sPrimitive.h"

KX_DEFINE_DTI(uEffect2D, uCoord, 0);

using namespace nEffect2D;

namespace {

f32 mainFps() {
  const sMain* main = sMain::get();
  return main ? main->getFps() : 60.0f;
}

// Rounds up to a multiple of 16: 16 stays 16 and 17 becomes 32.
u64 roundUp16(u64 v) { return (v + 15) & ~u64(15); }

// The pool's slots are numbered in 16 bits.
constexpr u32 kPoolMax = 0xffff;

}  // namespace

uEffect2D::uEffect2D() {
  setDrawMode(0);
  mBaseFps = mainFps();
  const sEffect* effects = sEffect::get();
  setSizeAdjustType(effects ? effects->getDefaultSizeAdjustType() : 3);
}

uEffect2D::~uEffect2D() {
  freeEmitters();
  if (mpEffect2D) static_cast<cResource*>(mpEffect2D)->release();
  mpEffect2D = nullptr;
}

void uEffect2D::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mPos", this, &mPos, KX_PROP_CONFIG_ALSO);
  list->addField<KX_PROP_S32>("mParentNo", this, &mParentNo);
  list->addAccessor<KX_PROP_CLASSREF>("mpParent", this, &uCoord::getParentObject, &uCoord::setParentObject,
                                      KX_PROP_REFERENCE);
  list->addField<KX_PROP_FLOAT2>("mScreenPos", this, &mScreenPos, KX_PROP_CONFIG_ALSO);
  list->addAccessor<KX_PROP_BOOL>("SleepMode", this, &uEffect2D::getSleepMode, &uEffect2D::setSleepMode);
  list->addAccessor<KX_PROP_BOOL>("SchedulerMode", this, &uEffect2D::getSchedulerMode, &uEffect2D::setSchedulerMode);
  list->addAccessor<KX_PROP_BOOL>("EventMode", this, &uEffect2D::getEventMode, &uEffect2D::setEventMode);
  list->addAccessor<KX_PROP_BOOL>("TimerControlMode", this, &uEffect2D::getTimerControlMode,
                                  &uEffect2D::setTimerControlMode);
  list->addAccessor<KX_PROP_BOOL>("WorldPosMode", this, &uEffect2D::getWorldPosMode, &uEffect2D::setWorldPosMode);
  list->addAccessor<KX_PROP_BOOL>("RestartFlag", this, &uEffect2D::getRestartFlag, &uEffect2D::setRestartFlag);
  list->addAccessor<KX_PROP_F32>("mDeltaTimeCoef", this, &uEffect2D::getDeltaTimeCoef, &uEffect2D::setDeltaTimeCoef);
  list->addField<KX_PROP_F32>("mBaseFps", this, &mBaseFps, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_F32>("mTimeInterpolationRate", this, &mTimeInterpolationRate, KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_U32>("mEndType", this, &uEffect2D::getEndType, &uEffect2D::setEndType);
  // setTimer drops the written value unless TimerControlMode is on.
  list->addAccessor<KX_PROP_U32>("mTimer", this, &uEffect2D::getTimer, &uEffect2D::setTimer);
  list->addAccessor<KX_PROP_U32>("mLoopFrame", this, &uEffect2D::getLoopFrame, &uEffect2D::setLoopFrame);
  list->addAccessor<KX_PROP_U32>("mLifeFrame", this, &uEffect2D::getLifeFrame, &uEffect2D::setLifeFrame);
  list->addAccessor<KX_PROP_U32>("mWaitFrame", this, &uEffect2D::getWaitFrame, &uEffect2D::setWaitFrame);
  list->addAccessor<KX_PROP_U32>("mKillNo", this, &uEffect2D::getKillNo, &uEffect2D::setKillNo);
  list->addAccessor<KX_PROP_U32>("mSizeAdjustType", this, &uEffect2D::getSizeAdjustType,
                                 &uEffect2D::setSizeAdjustType);
  list->addField<KX_PROP_F32>("mEffectScale", this, &mEffectScale);
  list->addField<KX_PROP_U32>("mDrawPriority", this, &mDrawPriority);
  list->addField<KX_PROP_F32>("mAlphaRate", this, &mAlphaRate);
  // The Group and Material arrays show single bits of the words registered whole as mGroupFlag and
  // mMaterialFlag, so the arrays themselves are marked as not saved.
  list->addArrayAccessor<KX_PROP_BOOL>("Group", this, &uEffect2D::getGroupFlagBit, &uEffect2D::getFlagBitNum,
                                       &uEffect2D::setGroupFlagBit, &uEffect2D::setDummyU32, KX_PROP_NO_SAVE);
  list->addArrayAccessor<KX_PROP_BOOL>("Material", this, &uEffect2D::getMaterialFlagBit, &uEffect2D::getFlagBitNum,
                                       &uEffect2D::setMaterialFlagBit, &uEffect2D::setDummyU32, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("mGroupFlag", this, &mGroupFlag);
  list->addField<KX_PROP_U32>("mMaterialFlag", this, &mMaterialFlag);
  // Writing this property goes through setResource, so it discards the running emitters and,
  // outside SchedulerMode, builds new ones at once.
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpEffect2D", this, "resource", &uEffect2D::getEffect2D, nullptr, &uEffect2D::setResource,
                    nullptr, 0);
  const u16 event = KX_PROP_NO_SAVE | KX_PROP_TOOL_0008;
  list->addEvent("Finish", this, &uEffect2D::requestEnd, event);
  list->addEvent("Restart", this, &uEffect2D::restart, event);
  list->addEvent("Clear", this, &uEffect2D::clear, event);
  list->addEvent("KeepHoldOff", this, &uEffect2D::keepHoldOff, event);
  // The generator counters belong to the build; setDummyU32 fills the setter slot and ignores what
  // is written.
  list->addAccessor<KX_PROP_U32>("mGeneratorNum", this, &uEffect2D::getGeneratorNum, &uEffect2D::setDummyU32,
                                 KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_U32>("mGeneratorMoveNum", this, &uEffect2D::getGeneratorMoveNum,
                                 &uEffect2D::setDummyU32, KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_U32>("mGeneratorBuffSize", this, &uEffect2D::getGeneratorBuffSize,
                                 &uEffect2D::setDummyU32, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_COLOR>("mRTBaseMapColor", this, &mRTBaseMapColor);
  list->addField<KX_PROP_COLOR>("mRTNormalMapColor", this, &mRTNormalMapColor);
  list->addAccessor<KX_PROP_U32>("mRTMaskMapAlpha", this, &uEffect2D::getRTMaskMapAlpha,
                                 &uEffect2D::setRTMaskMapAlpha);
}

// The value is cut to 16 bits before the comparison, and 0 means no life limit. Setting the
// current value again leaves the countdown alone, so a caller may repeat it each frame without
// prolonging the effect.
void uEffect2D::setLifeFrame(u32 frames) {
  if (u16(frames) == mLifeFrame) return;
  mLifeFrame = mLifeCounter = u16(frames);
}

// ---------------------------------------------------------------- resource

void uEffect2D::setEffect2D(rEffect2D* effect, u32 groupFlag, u32 materialFlag) {
  // Both masks must be in place before setResource, because the build it may start picks its
  // entries by them.
  mGroupFlag = groupFlag;
  mMaterialFlag = materialFlag;
  setResource(effect);
}

void uEffect2D::setResource(rEffect2D* effect) {
  freeEmitters();
  mEffect &= ~(EFFECT_BUILT | EFFECT_RENDER_TARGET);
  // The new reference is taken before the old one is dropped, so assigning the resource already
  // held cannot release its last reference.
  if (effect) static_cast<cResource*>(effect)->addRef();
  if (mpEffect2D) static_cast<cResource*>(mpEffect2D)->release();
  mpEffect2D = effect;
  if (!effect) {
    mState |= STATE_ERROR_NO_CONTENT;
    mBaseFps = mainFps();
    return;
  }
  mBaseFps = effect->getBaseFps();
  const cEffectPayload settings = effect->getHeader();
  // With an empty header the draw priority and draw view keep their earlier values.
  if (!settings.empty()) {
    const cHeader header(settings);
    mDrawPriority = header.drawPriority();
    if (header.flags() & HEADER_DRAW_VIEW) setDrawView(header.drawView());
  }
  // The result is not needed here: a unit left unbuilt is tried again in move, which ends it if
  // that build fails too. In SchedulerMode the first build is left to move altogether.
  if (!getSchedulerMode()) build();
}

KxObject* uEffect2D::getEffect2DObject() const { return mpEffect2D; }

void uEffect2D::setEffect2DObject(KxObject* object) { setResource(kxCast<rEffect2D>(object)); }

// Decides which entries become emitters. The unit's masks must each share at least one bit with
// the entry's: a group mask of 4 against an mGroupFlag of 3 has none in common, so that entry is
// left out.
bool uEffect2D::isEntryEnabled(u32 entry) const {
  if (!mpEffect2D || entry >= mpEffect2D->getListNum()) return false;
  const u64 w0 = mpEffect2D->getEntryWord0(entry);
  // The emitter block is read only after its offset is known to be non-zero.
  if (!emitterOffset(w0) || (w0 >> 34 & 0x3f)) return false;
  const cEmitterBlock emitter(mpEffect2D->getEmitterBlock(entry));
  // An entry whose pool holds no particle cannot be played; the others can.
  return (emitter.groupMask() & mGroupFlag) && (emitter.materialMask() & mMaterialFlag) &&
         emitter.particleCount() != 0;
}

// The slot size is the base size of the particle kind plus the areas its life and motion modes
// need, with a point area for the kinds from ribbon to line. The entry index is not checked here,
// so callers pass only entries that isEntryEnabled accepted.
void uEffect2D::getEntryBufferSize(u32 entry, u32* count, u32* size) const {
  *count = *size = 0;
  if (!mpEffect2D) return;
  const cEntry e(mpEffect2D->getEntryWord0(entry), mpEffect2D->getEntryWord1(entry));
  const u32 kind = e.particleKind();
  const cParticleBlock particle(mpEffect2D->getParticleBlock(entry), kind);
  *count = cEmitterBlock(mpEffect2D->getEmitterBlock(entry)).particleCount();
  const u32 points = kind >= KIND_RIBBON && kind <= KIND_LINE ? particle.pointHeader().pointAreaSize() : 0;
  *size = kindBaseSize(kind) + points + lifeAreaSize(e.lifeMode()) + motionAreaSize(e.motionMode());
}

// ---------------------------------------------------------------- build

void uEffect2D::startTime() {
  mState = (mState & ~STATE_CLEARED_BY_START) | STATE_RESTART_PENDING;
  mInterpolationWeight = 256;
  mTimer = 0;
  mTimeInterpolationRate = 1.0f;
  mLifeCounter = mLifeFrame;
}

// Walks the entries three times: to count, to size and to set up. All three passes must agree on
// which entries are enabled, because the size table and the pools are laid out in that order; the
// masks must not change in between.
bool uEffect2D::build() {
  // A failed build of a sleeping unit may run again: nothing of the last one stays.
  freeEmitters();
  startTime();
  const u32 n = mpEffect2D ? mpEffect2D->getListNum() : 0;
  u32 enabled = 0;
  for (u32 i = 0; i < n; ++i)
    if (isEntryEnabled(i)) ++enabled;
  if (enabled == 0) {
    mState |= STATE_ERROR_NO_CONTENT;
    return false;
  }
  sEffect* effects = sEffect::get();
  const sMain* main = sMain::get();
  const s32 job = main ? main->getJobThreadIndex() : 0;
  // Threads that are neither the game thread nor a job thread share slice 0.
  auto* sizes = static_cast<u32*>(effects ? effects->getTempBuffer(job > 0 ? u32(job) : 0, 8 * enabled) : nullptr);
  if (!sizes) {
    mState |= STATE_ERROR_NO_CONTENT;
    return false;
  }
  // Sizes in 64 bits: a count from the file must not wrap the buffer small.
  u64 total = u64(EMITTER_STATE_SIZE) * enabled;
  bool tooLarge = false;
  // i numbers the entries of the file and k the emitters. With entries 0 and 2 of three enabled,
  // they become emitters 0 and 1.
  for (u32 i = 0, k = 0; i < n; ++i) {
    if (!isEntryEnabled(i)) continue;
    getEntryBufferSize(i, &sizes[2 * k], &sizes[2 * k + 1]);
    if (sizes[2 * k] > kPoolMax) tooLarge = true;
    // Each pool is padded so that the next one starts at a multiple of 16 from the first: 3 slots
    // of 100 bytes take 304 bytes, not 300. The loop that hands out the pools must round in the
    // same way.
    total += roundUp16(u64(sizes[2 * k]) * sizes[2 * k + 1]);
    ++k;
  }
  // Checked before anything is allocated and while the total is still 64 bits wide; past this
  // point it fits the u32 of mGeneratorBuffSize.
  if (tooLarge || total > EMITTER_BUFFER_MAX) {
    mGeneratorNum = 0;
    mGeneratorBuffSize = 0;
    mState |= STATE_ERROR_ALLOC;
    return false;
  }
  mpEmitters = static_cast<u8*>(kxClassBlockAlloc(DTI, total, true));
  if (!mpEmitters) {
    mGeneratorNum = 0;
    mGeneratorBuffSize = 0;
    mState |= STATE_ERROR_ALLOC;
    return false;
  }
  // Must be set before the loop below, since getEmitter returns null for an index at or above
  // mGeneratorNum.
  mGeneratorNum = mGeneratorMoveNum = u16(enabled);
  mGeneratorBuffSize = u32(total);
  mWorkSize = 0;
  u8* slots = mpEmitters + u64(EMITTER_STATE_SIZE) * enabled;
  for (u32 k = 0; k < enabled; ++k) {
    getEmitter(k)->initialise(this, slots, sizes[2 * k], sizes[2 * k + 1]);
    slots += roundUp16(u64(sizes[2 * k]) * sizes[2 * k + 1]);
  }
  // Decided before applyHeader, which chooses draw mode, layer and target count by this bit.
  if (mpEffect2D->getRenderTargetNum() > 0)
    mEffect |= EFFECT_RENDER_TARGET;
  else
    mEffect &= ~EFFECT_RENDER_TARGET;
  if (!applyHeader()) {
    freeEmitters();
    return false;
  }
  for (u32 i = 0, k = 0; i < n; ++i) {
    if (!isEntryEnabled(i)) continue;
    // One entry that fails its setup discards the whole effect; no partly built set of emitters is
    // kept.
    if (!getEmitter(k)->setup(i, k)) {
      mState |= STATE_ERROR_SETUP;
      freeEmitters();
      return false;
    }
    ++k;
  }
  // Set last, so that isBuilt is true only when every enabled entry has been set up.
  mEffect |= EFFECT_BUILT;
  return true;
}

// Copies the header's drawing settings into the unit. The four bits from 16 up in mEffect are the
// target count: one for ordinary drawing, three for render targets.
bool uEffect2D::applyHeader() {
  const cHeader header(mpEffect2D->getHeader());
  u32 layer;
  if (!isRenderTargetMode()) {
    setDrawMode(header.drawMode());
    layer = nEffectTrack::toPrimLayer(header.layerCode());
    mEffect = (mEffect & ~(0xfu << 16)) | 1u << 16;
  } else {
    mEffect = (mEffect & ~(0xfu << 16)) | 3u << 16;
    setDrawMode(1);
    layer = 0;
    for (u32 k = 0; k < 3; ++k) {
      const rRenderTargetTexture* t = mpEffect2D->getRenderTarget(k);
      // An absent target is accepted, but a target that exists without a texture fails the build.
      if (t && !t->getTexture()) return false;
    }
  }
  // The layer is merged in without a mask, so it must fit in eight bits or it would spill into the
  // step count above it.
  mState = (mState & ~(0xffu << STATE_LAYER_SHIFT)) | layer << STATE_LAYER_SHIFT;
  mRTBaseMapColor = header.baseMapColor();
  mRTNormalMapColor = header.normalMapColor();
  mRTMaskMapAlpha = header.maskMapAlpha();
  return true;
}

// May be called repeatedly and on a unit that was never built. It also zeroes the kill number, and
// build calls it first, so a kill number has to be set after the build to have any effect.
void uEffect2D::freeEmitters() {
  if (mpEmitters) kxClassBlockFree(DTI, mpEmitters);
  mpEmitters = nullptr;
  mGeneratorNum = mGeneratorMoveNum = 0;
  mGeneratorBuffSize = 0;
  mWorkSize = 0;
  setKillNo(0);
  mEffect &= ~EFFECT_BUILT;
}

// ---------------------------------------------------------------- passes

bool uEffect2D::parentAlive() const {
  const uCoord* parent = mpParent.get();
  return parent && parent->isAlive();
}

void uEffect2D::endEffect() {
  // Cleared so that a unit only put to sleep does not end again as soon as it is woken.
  mState &= ~STATE_END_REQUESTED;
  if (getSchedulerMode())
    setSleepMode(true);
  else
    kill();
}

void uEffect2D::move() {
  if (!isBuilt()) {
    // A null reference with mHadParent set means the parent has gone, which differs from never
    // having had one. Such a unit ends without being built.
    const bool hasParent = mpParent.get() || mHadParent;
    if (hasParent && !parentAlive()) {
      setWorldParent(nullptr);
      endEffect();
    } else if (mpEffect2D && !build()) {
      endEffect();
    }
  }
  const sEffect* effects = sEffect::get();
  const u32 killNo = getKillNo();
  // Zero means no kill number, and both ends of the range count: with a range of 5 to 8, number 8
  // ends the unit.
  if (killNo && effects && killNo >= effects->getKillNoMin() && killNo <= effects->getKillNoMax()) endEffect();
}

void uEffect2D::updateEffect() {
  if (!isBuilt()) {
    const bool hasParent = mpParent.get() || mHadParent;
    if (hasParent && !parentAlive()) {
      setWorldParent(nullptr);
      endEffect();
    }
    return;
  }
  // Runs before the end check because a dead parent may set STATE_END_REQUESTED here, which then
  // takes effect in this same pass.
  updateWorldMatrix();
  if (mState & STATE_END_REQUESTED) {
    endEffect();
    return;
  }
  // Tested before sleep mode: a restart clears the sleep bit, so the flag can wake a sleeping
  // unit.
  if (getRestartFlag()) restart();
  if (getSleepMode()) return;

  f32 whole;
  u32 steps;
  if (mState & STATE_RESTART_PENDING) {
    mState &= ~STATE_RESTART_PENDING;
    whole = std::floor(mTimeInterpolationRate);
    // mLoopFrame runs the effect ahead on its first update. The rate starts at 1, so a loop frame
    // of 30 gives 1 + 30 - 1 = 30 steps and 0 gives none, leaving the emitters in their initial
    // state for that update.
    steps = u32(whole) + mLoopFrame - 1;
  } else {
    const sEffect* effects = sEffect::get();
    const f32 fps = effects ? effects->getEffectFps() : mainFps();
    // Converts elapsed time into frames of the effect. With a coefficient and delta time of 1, a
    // 30 fps effect in a 60 fps system adds 0.5, so it steps on every second update.
    const f32 add = mDeltaTimeCoef * getDeltaTime() * mBaseFps / fps;
    // A rate that is not finite or runs backwards steps nothing.
    if (std::isfinite(add) && add > 0.0f) mTimeInterpolationRate += add;
    if (!std::isfinite(mTimeInterpolationRate)) mTimeInterpolationRate = 0.0f;
    whole = std::floor(mTimeInterpolationRate);
    // The remainder is taken while still a float, because converting a float too large for u32 is
    // undefined.
    steps = u32(std::fmod(whole, 256.0f));
  }
  // The count is stored in the top byte of mState, so one update runs at most 255 steps.
  steps &= 0xff;
  mState = (mState & ~(0xffu << STATE_STEPS_SHIFT)) | steps << STATE_STEPS_SHIFT;
  mTimeInterpolationRate -= whole;
  // Written as a negated range test so that NaN is caught as well; the fraction carried over
  // always lies in 0 to just under 1.
  if (!(mTimeInterpolationRate >= 0.0f && mTimeInterpolationRate < 1.0f)) mTimeInterpolationRate = 0.0f;
  // The leftover fraction in 256ths: 0.5 becomes 128.
  mInterpolationWeight = s32(mTimeInterpolationRate * 256.0f);

  if (mLifeFrame) {
    // Life is checked before the emitters step. With a life of 10 and 3 steps per update the
    // counter goes 7, 4, 1, and the fourth update ends the effect. The counter then stays at 0, so
    // waking the unit without a restart ends it again at once.
    if (steps >= mLifeCounter) {
      mLifeCounter = 0;
      endEffect();
      return;
    }
    mLifeCounter = u16(mLifeCounter - steps);
  }
  // The steps form the outer loop so that all emitters advance frame by frame together. Each step
  // recounts the moving emitters and the last count stands; with no steps the previous count is
  // kept, so an idle update does not end the effect.
  for (u32 s = 0; s < steps; ++s) {
    mGeneratorMoveNum = 0;
    for (u32 k = 0; k < mGeneratorNum; ++k) {
      cEffect2DEmitter* e = getEmitter(k);
      if (e->isActive() && e->step()) ++mGeneratorMoveNum;
    }
  }
  if (mGeneratorMoveNum == 0) endEffect();
  // In timer control mode the timer belongs to whoever calls setTimer.
  if (!getTimerControlMode()) mTimer += steps;
}

void uEffect2D::setParent(uCoord* parent, s32 jointNo) {
  uCoord::setParent(parent, jointNo);
  mHadParent = parent != nullptr;
}

// World position mode is switched on with a parent but not off without one, so an effect that
// loses its parent is still projected from its world position.
void uEffect2D::setWorldParent(uCoord* parent) {
  mpParent = parent;
  mHadParent = parent != nullptr;
  if (parent) setWorldPosMode(true);
}

void uEffect2D::updateWorldMatrix() {
  uCoord* parent = mpParent.get();
  // A unit that never had a parent keeps the position its owner gave it.
  if (!parent && !mHadParent) return;
  if (parent && parent->isAlive()) {
    // A negative mParentNo means the parent as a whole rather than one of its joints. Row 3 of the
    // matrix holds the translation.
    mWorldMatrix = mParentNo >= 0 ? parent->getJointMatrix(mParentNo) : parent->getWorldMatrix();
    mPos = KxVector3(mWorldMatrix.m[3][0], mWorldMatrix.m[3][1], mWorldMatrix.m[3][2]);
    onParentUpdated();
    return;
  }
  // Forgetting the parent also clears mHadParent, so the end type is acted on once and not on
  // every later update.
  setWorldParent(nullptr);
  checkEndType();
}

// END_FINISH lets the live particles run out, while END_NOW only raises a flag that updateEffect
// acts on. Any value not listed leaves the effect playing where the parent last was.
void uEffect2D::checkEndType() {
  switch (getEndType()) {
    case END_FINISH: requestEnd(); break;
    case END_NOW: mState |= STATE_END_REQUESTED; break;
    case END_KEEP_HOLD_OFF: keepHoldOff(); break;
    default: break;
  }
}

// The joint is the caller's choice, separate from mParentNo. Without a living parent or with a
// negative joint the unit's own position is used.
KxVector4 uEffect2D::getEmitterWorldPos(s32 jointNo) {
  uCoord* parent = mpParent.get();
  if (parent && parent->isAlive() && jointNo >= 0) {
    const KxMatrix& m = parent->getJointMatrix(jointNo);
    return KxVector4{m.m[3][0], m.m[3][1], m.m[3][2], 0.0f};
  }
  return KxVector4{mPos.x, mPos.y, mPos.z, 0.0f};
}

// ---------------------------------------------------------------- events

void uEffect2D::restart() {
  for (u32 k = 0; k < mGeneratorNum; ++k) {
    getEmitter(k)->restart();
    getEmitter(k)->returnAll();
  }
  startTime();
  // All emitters count as moving again. Otherwise a first update with no steps would still see the
  // old count, possibly 0, and end the effect.
  mGeneratorMoveNum = mGeneratorNum;
}

// Does not end the unit itself: updateEffect does so once no emitter moves. Hold is released as
// well as finishing the emitters.
void uEffect2D::requestEnd() {
  for (u32 k = 0; k < mGeneratorNum; ++k) {
    getEmitter(k)->finish();
    getEmitter(k)->setHold(false);
  }
}

// Leaves the unit idle rather than ended, since move neither builds nor ends a unit that has no
// resource and no lost parent. The masks return to accepting every group and material.
void uEffect2D::clear() {
  freeEmitters();
  mEffect &= ~(EFFECT_BUILT | EFFECT_RENDER_TARGET);
  if (mpEffect2D) static_cast<cResource*>(mpEffect2D)->release();
  mpEffect2D = nullptr;
  mGroupFlag = mMaterialFlag = 0xffffffffu;
}

void uEffect2D::keepHoldOff() {
  for (u32 k = 0; k < mGeneratorNum; ++k) getEmitter(k)->setHold(false);
}

// ---------------------------------------------------------------- unit slots

void uEffect2D::initCustomPosition(cEffect2DEmitter* emitter, cEffect2DParticle* particle, void* motionArea,
                                   const KxVector2& offset, const KxVector2& startDirection) {
  auto* common = &reinterpret_cast<nEffect2DParticle::Sprite*>(particle)->common;
  // Both stored positions get the same value, so either one is valid whichever current() selects.
  common->pos[0] = common->pos[1] = emitter->mOrigin + offset;
  auto* area = static_cast<nEffect2DParticle::MotionStill*>(motionArea);
  area->direction = startDirection;
  area->offset = offset;
}

// The position is worked out afresh from the emitter's origin, so the particle follows an origin
// that moves. mMotionAreaOffset must lead to the same area that initCustomPosition filled.
bool uEffect2D::updateCustomPosition(cEffect2DEmitter* emitter, cEffect2DParticle* particle) {
  auto* common = &reinterpret_cast<nEffect2DParticle::Sprite*>(particle)->common;
  const auto* area =
      reinterpret_cast<const nEffect2DParticle::MotionStill*>(reinterpret_cast<u8*>(particle) + emitter->mMotionAreaOffset);
  common->pos[particle->current()] = emitter->mOrigin + area->offset;
  return true;
}

// The radius is a fixed 100 around the unit's position and does not depend on the particles.
bool uEffect2D::getBoundingSphere(KxVector3* centre, f32* radius) {
  if (centre) *centre = mPos;
  if (radius) *radius = 100.0f;
  return true;
}

// Returns the part after the last backslash, so a path ending in hit\spark gives spark. The
// pointer leads into the resource's own path string and is not a copy.
const char* uEffect2D::getName() const {
  if (!mpEffect2D) return cUnit::getName();
  const char* path = static_cast<const cResource*>(mpEffect2D)->getPath();
  const char* slash = std::strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

// The matrix, the unit position and each emitter's stored world position all hold absolute
// coordinates, so all three must move by the same offset.
void uEffect2D::shiftOrigin(const KxVector3& offset, const KxVector3&) {
  mWorldMatrix.m[3][0] += offset.x;
  mWorldMatrix.m[3][1] += offset.y;
  mWorldMatrix.m[3][2] += offset.z;
  mPos = mPos + offset;
  for (u32 k = 0; k < mGeneratorNum; ++k) {
    KxVector4& w = getEmitter(k)->mWorldPos;
    w = KxVector4{w.x + offset.x, w.y + offset.y, w.z + offset.z, w.w};
  }
}

// ---------------------------------------------------------------- draw

void uEffect2D::draw(cDraw* draw) {
  if (!draw || !mpEffect2D || getSleepMode()) return;
  if (isRenderTargetMode()) {
    drawRenderTarget(draw);
    return;
  }
  const s32 alpha = getDrawAlpha(draw);
  if (alpha <= 0) return;
  sPrimitive* primitives = sPrimitive::get();
  cPrim* prim = primitives ? primitives->getPrim(draw, getDrawLayer(), mDrawPriority) : nullptr;
  const sEffect* effects = sEffect::get();
  // One scratch area serves all emitters in turn, which is enough because growWorkSize keeps the
  // largest size requested. The slice index selects the buffer of the drawing thread's slice.
  void* work = mWorkSize && effects ? effects->getTempBuffer(draw->getSliceIndex(), mWorkSize) : nullptr;
  for (u32 k = 0; k < mGeneratorNum; ++k) getEmitter(k)->draw(draw, prim, u32(alpha), 0, work);
}

// Fades in from near0 to near1 and out from far1 to far0. With 10, 20, 100 and 200, distances 15
// and 150 both halve the rate, giving 128 for an mAlphaRate of 1. The cull flags turn each ramp
// into a hard cut. The divisors cannot be 0, because a branch is reached only when the distance
// lies strictly between its two limits.
s32 uEffect2D::getDrawAlpha(const cDraw* draw) const {
  f32 a = mAlphaRate;
  const cHeader header(mpEffect2D ? mpEffect2D->getHeader() : cEffectPayload());
  if (draw && (header.flags() & HEADER_DISTANCE_FADE)) {
    const KxVector3 d3 = draw->getCameraPos() - mPos;
    const f32 d = d3.length();
    const f32 near0 = header.near0(), near1 = header.near1(), far1 = header.far1(), far0 = header.far0();
    if (d <= near0 || d >= far0)
      a = 0.0f;
    else if (d < near1)
      a = (header.flags() & HEADER_NEAR_CULL) ? 0.0f : a * (d - near0) / (near1 - near0);
    else if (d > far1)
      a = (header.flags() & HEADER_FAR_CULL) ? 0.0f : a * (1.0f - (d - far1) / (far0 - far1));
  }
  const f32 w = a * 256.0f;
  // A rate the integer cannot hold is clamped rather than converted.
  if (!(w > 0.0f)) return 0;
  return w >= 16777216.0f ? 16777216 : s32(w);
}

// Outside world position mode, and for render targets, the origin is zero.
KxVector2 uEffect2D::getScreenOrigin(const cDraw* draw, const cEffect2DEmitter& emitter, bool* behind) const {
  if (behind) *behind = false;
  if (!getWorldPosMode() || isRenderTargetMode() || !draw) return KxVector2();
  const KxVector4& w = emitter.mWorldPos;
  const KxVector4 p = draw->projectToScreen(KxVector3(w.x, w.y, w.z));
  if (behind) *behind = p.w < 0.0f;
  const cEmitterBlock block(mpEffect2D ? mpEffect2D->getEmitterBlock(emitter.mEntryIndex) : cEffectPayload());
  const KxVector2 at = KxVector2(p.x, p.y) + block.originOffset();
  const KxRect port = draw->getViewport();
  const f32 width = f32(port.right - port.left), height = f32(port.bottom - port.top);
  const sMain* main = sMain::get();
  // Turns the point to match the device orientation, after the emitter's offset is added so that
  // the offset turns too. In a 100 by 50 viewport, (30, 10) becomes (10, 70) for 2, (70, 40) for 3
  // and (40, 30) for 4.
  switch (main ? main->getDeviceOrientation() : 1) {
    case 2: return KxVector2(at.y, width - at.x);
    case 3: return KxVector2(width - at.x, height - at.y);
    case 4: return KxVector2(height - at.y, at.x);
    default: return at;
  }
}

// Positions stretch with each axis, while sizes use one factor so that particles keep their shape.
// For a 1280 by 720 default screen in a 1920 by 720 viewport, positions scale by 1.5 and 1; sizes
// scale by 1.5 for type 1 and by 1 for types 2 and 3.
KxVector4 uEffect2D::getDrawScale(const cDraw* draw) const {
  const f32 s0 = mEffectScale;
  const sEffect* effects = sEffect::get();
  const u32 type = getSizeAdjustType();
  if (!draw || !effects || type == 0 || isRenderTargetMode()) return KxVector4{s0, s0, s0, s0};
  const KxRect port = draw->getViewport();
  const KxSize& screen = effects->getDefaultScreenSize();
  const s32 width = port.right - port.left, height = port.bottom - port.top;
  // A default screen without a positive size is caught here, before it is used as a divisor.
  if ((width == screen.width && height == screen.height) || screen.width <= 0 || screen.height <= 0)
    return KxVector4{s0, s0, s0, s0};
  const f32 rx = f32(width) / f32(screen.width), ry = f32(height) / f32(screen.height);
  f32 s = s0;
  switch (type) {
    case 1: s = s0 * rx; break;
    case 2: s = s0 * ry; break;
    case 3: s = s0 * std::fmin(rx, ry); break;
    default: break;
  }
  return KxVector4{s0 * rx, s0 * ry, s, s};
}
