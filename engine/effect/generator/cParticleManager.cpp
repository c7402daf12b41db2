/*
 * Ties a generator to its effect unit and list entry, loads its culling and draw settings, and
 * answers whether it is drawn, paused or ended and where it sorts. setup fills the emitter block
 * that reset and chooseSeed read, so it has to succeed first; reset then turns the emitter and
 * draw blocks into the status bits, mode fields and culling values used by the later queries.
 * chooseSeed sets the seed that clear and restart copy back into both random counters.
 */
#include "engine/effect/generator/cParticleManager.h"

#include <cstring>

#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cParticleGenerator.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"

KX_DEFINE_DTI(cParticleManager, KxObject, 0);

namespace L = nEffectList;

rEffectList* cParticleManager::getList() const { return mpUnit ? mpUnit->getEffectList() : nullptr; }

KxVector3 cParticleManager::getJointTranslation() const { return mpJoint ? mpJoint->getTranslation() : KxVector3(); }

f32 cParticleManager::getJointLargestScale() const { return mpJoint ? mpJoint->mLargestScale : 1.0f; }

f32 cParticleManager::distanceSqTo(const KxVector3& p) const {
  const KxVector3 d = getJointTranslation() - p;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

bool cParticleManager::setup(uEffect* unit, u32 entry, u32 serial) {
  mpUnit = unit;
  // Entry 3 with serial 0x10005 packs to 0x00030005; only the low 16 bits of the serial survive.
  mEntryNo = entry << 16 | (serial & 0xffff);
  rEffectList* list = getList();
  const u64 w0 = list ? list->getEntryWord0(entry) : 0;
  // The low half belongs to bindJoint, which in turn keeps this high half, so the two may run in
  // either order.
  mJointIndex = (mJointIndex & 0xffff) | L::entryJoint(w0) << 16;
  mpEntryRecord = list ? list->getEntryResource(entry) : nullptr;
  // On failure the unit, entry number and joint are already stored, but the emitter block and
  // emission kind still hold their earlier values.
  if (!rEffectList::isEntryReady(mpEntryRecord)) return false;
  mEmitter = cEmitterBlock(list->getEmitterBlock(entry));
  setModeField(8, 0xf, L::emissionKind(list->getEntryWord1(entry)));
  mCullWord = u8((mCullWord & 0xf) | (unit->getParticleVolume() & 0xf) << 4);
  return true;
}

bool cParticleManager::setParticleBuffer(void* buffer) {
  mpBuffer = buffer;
  return true;
}

void cParticleManager::reset() {
  mStatus &= ~(0x70u | 0xff00u);
  mEmitterFlags = mEmitter.flags();
  // Culling: only when the unit is not culled as a whole by its list.
  u32 kind = 0;
  const bool unitCulled = mpUnit && (mpUnit->getTypeWord() & uBaseEffect::TYPE_CULLING_RECORD);
  if (!unitCulled && mEmitter.exists() && mEmitter.cullingOffset() && mEmitter.cullingKind()) {
    kind = mEmitter.cullingKind();
    const cCullingRecord c = cCullingRecord::read(mEmitter.culling());
    mCullMin = c.boxMin;
    mCullMax = c.boxMax;
    mCullRadius = c.radius;
    mCullDistSq = c.distSq;
  }
  // With kind 0 the box, radius and distance of an earlier reset may remain, since isCulled and
  // checkBoundary return before reading them.
  mCullWord = u8((mCullWord & 0xf0) | kind);
  const sEffect* effects = sEffect::get();
  const bool curve = (mEmitterFlags & cEmitterBlock::FLAG_LIFE_RATE_CURVE) || (effects && effects->getLifeRateCurveFlag());
  mMode = curve ? mMode | MODE_LIFE_CURVE : mMode & ~MODE_LIFE_CURVE;
  mFrame = 0;
  if (mDraw.exists()) {
    setModeField(32, 0xff, mDraw.passMask());
    setModeField(40, 0xff, mDraw.layer());
    setModeField(24, 0xf, mDraw.drawNibble());
    mStatus |= STATUS_RESET_HOOK;
    mDrawFlags = mDraw.drawFlags();
    mDrawByte = u8(mDraw.switchByte());
    mMode = mDraw.pushesSortPosition() ? mMode | MODE_PUSH : mMode & ~MODE_PUSH;
    mLightValue = mpUnit && mpUnit->getTextureOmitMode() ? 0 : mDraw.lightValue();
  } else {
    // Without a pass mask the generator never draws.
    mStatus &= ~STATUS_RESET_HOOK;
    mDrawFlags = 0;
    mDrawByte = 0;
    setModeField(24, 0xf, 0);
    setModeField(32, 0xff, 0);
    setModeField(40, 0xff, 5);
    mMode &= ~MODE_PUSH;
    mLightValue = 0;
  }
}

void cParticleManager::restart() { mRandomIndex = mRandomIndex2 = mSeed; }

void cParticleManager::clear() {
  mStatus |= STATUS_ACTIVE | STATUS_DRAWABLE | STATUS_RUNNING;
  mStatus &= ~STATUS_END;
  setModeField(56, 0xff, 0);
  mRandomIndex = mRandomIndex2 = mSeed;
}

// Dropping the hold matters once STATUS_END is set: checkBoundary then no longer pauses the
// generator. A call with false does nothing here.
void cParticleManager::finish(bool immediate) {
  if (immediate) setKeepHold(false);
}

void cParticleManager::frameSync() {
  if (!mpUnit) return;
  mTimeInterpolationRate = mpUnit->getTimeInterpolationRate();
  mInterpolationWeight = mpUnit->getInterpolationWeight();
}

bool cParticleManager::isAlive(const cDraw* draw) const {
  if (!(mStatus & STATUS_DRAWABLE) || !draw) return false;
  // The pass bits are the view mask the unit system draws the unit for.
  if (!(getPassMask() & draw->getViewMask())) return false;
  return !isCulled(draw);
}

void cParticleManager::chooseSeed() {
  // The table holds eight slots before the field at +48, whatever the count says.
  u32 n = mEmitter.seedNum();
  if (n > cEmitterBlock::SEED_SLOTS) n = cEmitterBlock::SEED_SLOTS;
  sEffect* effects = sEffect::get();
  const bool event = mpUnit && mpUnit->getEventMode();
  auto random = [&] { return effects ? effects->getRandom(event) : 0u; };
  const u32 i = n >= 2 ? random() % n : 0;
  s32 v = mEmitter.seed(i);
  // A negative entry asks for a random seed from 0 to 4095, or 0 when there is no effect system.
  if (v < 0) v = s32(random() & 0xfff);
  mSeed = u16(v);
  mRandomIndex = mRandomIndex2 = mSeed;
}

bool cParticleManager::isCulled(const cDraw* draw) const {
  if (!draw) return false;
  const f32 d2 = distanceSqTo(draw->getCameraPos());
  // Groups 0-7 have a culling distance; 8 and above test none.
  const u32 group = mpUnit ? mpUnit->getCullingGroup() : 8;
  if (group < sEffect::CULLING_DIST_NUM) {
    const sEffect* effects = sEffect::get();
    const f32 limit = effects ? effects->getCullingDistSq(group) : 0.0f;
    if (d2 > limit) return true;
  }
  const u32 kind = getCullingKind();
  // Units that finish at the boundary skip the emitter's own volume here; checkBoundary tests it
  // and reports the result.
  if (kind == 0 || (mpUnit && mpUnit->getBoundaryType() == uBaseEffect::BOUNDARY_FINISH)) return false;
  if ((kind & CULL_DISTANCE) && mCullDistSq < d2) return true;
  const KxVector3 at = getJointTranslation();
  const f32 s = getJointLargestScale();
  // Sphere and box are alternatives: being inside either one keeps the generator visible. Both
  // grow with the joint's largest scale, while the distance limit does not.
  if ((kind & CULL_SPHERE) && draw->testFrustumSphere(at, mCullRadius * s) >= 0) return false;
  if ((kind & CULL_BOX) && draw->testFrustumAABB(at + mCullMin * s, at + mCullMax * s) >= 0) return false;
  // Reached when no volume test passed. Kind 4 gives 0, so a generator with only a distance limit
  // stays visible within it; kind 5 gives 1 and is culled.
  return kind & (CULL_SPHERE | CULL_BOX);
}

u32 cParticleManager::checkBoundary() {
  // A generator that has ended and has no keep-hold flag is not paused, so it can run on while
  // unseen.
  const bool hold = !(mStatus & STATUS_END) || getKeepHold();
  const u32 kind = getCullingKind();
  if (!mpUnit || kind == 0 || mpUnit->getBoundaryType() == 0 || (mpUnit->getModeWord() & uBaseEffect::MODE_FIRST_STEP)) {
    if (mpUnit && mpUnit->getVisibility() == 1 && hold) {
      mStatus &= ~STATUS_RUNNING;
      return BOUNDARY_PAUSE;
    }
    mStatus |= STATUS_RUNNING;
    return BOUNDARY_NONE;
  }
  const sCamera* cameras = sCamera::get();
  const KxVector3 at = getJointTranslation();
  const f32 s = getJointLargestScale();
  bool out = true;
  // One viewport that sees the emitter is enough and ends the loop. Viewports without a uCamera or
  // outside the unit's draw view are skipped, so if none remain the emitter counts as outside.
  for (u32 v = 0; v < 3 && out && cameras; ++v) {
    const sCamera::Viewport* port = cameras->getViewport(v);
    const auto* camera = port ? kxCast<uCamera>(port->mpCamera.get()) : nullptr;
    if (!camera || !(mpUnit->getDrawView() & (1u << v))) continue;
    bool in;
    if ((kind & CULL_DISTANCE) && mCullDistSq < distanceSqTo(camera->getEyePosition()))
      in = false;
    else if ((kind & CULL_SPHERE) && cameras->isVisibleSphere(v, at, mCullRadius * s))
      in = true;
    else if ((kind & CULL_BOX) && cameras->isVisibleBox(v, at + mCullMin * s, at + mCullMax * s))
      in = true;
    else
      in = !(kind & (CULL_SPHERE | CULL_BOX));
    out = !in;
  }
  switch (mpUnit->getBoundaryType()) {
    case uBaseEffect::BOUNDARY_END:
    case uBaseEffect::BOUNDARY_FINISH:
      if (!out) return BOUNDARY_IN;
      mStatus |= STATUS_RUNNING;
      // The unit's type is returned as the result, so its end and finish values have to agree with
      // BOUNDARY_END and BOUNDARY_FINISH.
      return mpUnit->getBoundaryType();
    case uBaseEffect::BOUNDARY_HIDE:
      if (out && hold) {
        mStatus &= ~STATUS_RUNNING;
        return BOUNDARY_PAUSE;
      }
      mStatus |= STATUS_RUNNING;
      return BOUNDARY_IN;
    default:
      return BOUNDARY_IN;
  }
}

u32 cParticleManager::getEmitterTrackFrame(u32 header) const {
  switch ((header >> 24) & 7) {
    case 2: return mpUnit ? mpUnit->getTimer() : 0;
    case 3: {
      const uEffect* parent = mpUnit ? mpUnit->getParentEffect() : nullptr;
      return parent ? parent->getTimer() : mpUnit ? mpUnit->getTimer() : 0;
    }
    case 4: {
      const sEffect* effects = sEffect::get();
      return effects ? effects->getFrameCount() : 0;
    }
    default: return mFrame;
  }
}

u32 cParticleManager::getTrackFrame(u32 header, const cParticle* particle) const {
  const u32 code = (header >> 24) & 7;
  // Codes 0 and 5-7 follow the particle's own age, code 1 the generator's frame, and 2-4 the unit,
  // parent or system clock.
  if (code == 0 || code >= 5) return particle ? particle->mAge : 0;
  return getEmitterTrackFrame(header);
}

u32 cParticleManager::getTrackLastFrame(u32 header, const cParticle* particle) const {
  const u32 f = getTrackFrame(header, particle);
  // Frame 0 stays 0 instead of wrapping. Code 1 at frame 10 gives 9, while code 0 at age 10 still
  // gives 10.
  return f != 0 && ((header >> 24) & 7) != 0 ? f - 1 : f;
}

s32 cParticleManager::calcDrawPriority(const cDraw* draw, cPrim* prim) const {
  if (!prim) return -1;
  // Done before any priority is returned, so last, fixed and layer 4 draws carry their light too;
  // a failed allocation only leaves the light out.
  if (mLightValue) {
    if (auto* light = static_cast<cPrim::LightRecord*>(prim->allocData(sizeof(cPrim::LightRecord)))) {
      const KxVector3 at = getJointTranslation();
      *light = cPrim::LightRecord{at.x, at.y, at.z, mLightValue};
      prim->mpLight = light;
      prim->mLightPresent = 1;
    }
  }
  if (mDrawFlags & cDrawBlock::DRAW_LAST) return 32767;
  if (prim->mLayer == 4) return 32766;
  if (mDrawFlags & cDrawBlock::DRAW_FIXED_PRIORITY) return s32(mDraw.fixedPriority());
  KxVector3 at = (mDrawFlags & cDrawBlock::DRAW_SORT_BY_UNIT) && mpUnit ? mpUnit->mPos : getJointTranslation();
  if ((mMode & MODE_PUSH) && draw) {
    const KxMatrix inverse = draw->getViewInverseMatrix();
    const f32 push = mDraw.sortPush();
    at = at - KxVector3(inverse.m[2][0], inverse.m[2][1], inverse.m[2][2]) * push;
  }
  s32 k = prim->getSortKey(at);
  if (k < 0 && !(mDrawFlags & cDrawBlock::DRAW_CLAMP_NEGATIVE)) return k;
  // The shift makes 4096 units of bias one key step: key 100 with bias 8192 gives 98, and key 1
  // gives -1, which is clamped to 0. The upper limit, 32766, stays below the 32767 of DRAW_LAST.
  k -= (mpUnit ? mpUnit->getDrawDepthBias() : 0) >> 12;
  return k < 0 ? 0 : k > 32766 ? 32766 : k;
}

bool cParticleManager::getFadeRecord(cFadeRecord* out, const cEffectPayload* record) const {
  if (!out) return false;
  if (record) {
    *out = cFadeRecord::read(*record);
    return true;
  }
  // The draw block's own, when it names one.
  const cEffectPayload own = mDraw.fadeRecord();
  *out = cFadeRecord::read(own);
  return !own.empty();
}
