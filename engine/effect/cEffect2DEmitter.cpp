/*
 * Runs one emitter of a 2D effect over a fixed pool of particle slots in storage handed to it.
 * Slots move between a free list and a live list and nothing is allocated while it runs.
 * initialise() must come first, then setup(), which reads an entry of the owner's effect resource
 * into the emitter; after that each step() asks a small state machine how many particles to emit,
 * gives them slots, then updates the live ones. Random choices after set-up come from a table read
 * through one advancing counter, so the order of the draws decides the result.
 */
#include "engine/effect/cEffect2DEmitter.h"

#include <cmath>

#include "engine/core/KxIntrusiveList.h"
#include "engine/effect/nEffect2DBirth.h"
#include "engine/effect/nEffect2DDraw.h"
#include "engine/effect/nEffect2DUpdate.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffect2DRecord.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect2D.h"

using namespace nEffect2D;

namespace {

// The mask wraps the index to 0..4095, so a counter may run past the table's end.
u32 tableWord(u32 counter) { return gEffectRandomTable[counter & 0xfff]; }
f32 tableFloat(u32 counter) { return gEffectRandomFloatTable[counter & 0xfff]; }

// The low half of the word is the base and the high half an inclusive range: 0x0003000A with
// random 7 gives 10 + 7 % 4 = 13. A range of zero skips the modulo and gives the base.
u32 rangedInt(u32 word, u32 random) {
  const u32 base = word & 0xffff, range = word >> 16;
  return range ? base + random % (range + 1) : base;
}


}  // namespace

// The storage must hold count * slotSize bytes and outlive the emitter's use of it. The count and
// the slot indices are kept in 16 bits. The particle kind stays KIND_NONE until setup() succeeds
// in reading an entry.
void cEffect2DEmitter::initialise(uEffect2D* owner, u8* storage, u32 count, u32 slotSize) {
  mpOwner = owner;
  mFlags = FLAG_ACTIVE | FLAG_VISIBLE | (slotSize << SLOT_SIZE_SHIFT);
  mCapacity = u16(count);
  mParticleKind = KIND_NONE;
  mpStorage = storage;
  mpLiveHead = mpLiveTail = nullptr;
  mpFreeHead = mpFreeTail = nullptr;
  for (u32 i = 0; i < count; ++i) {
    // Slots lie slotSize apart, not sizeof(cEffect2DParticle), because each kind keeps its own
    // data and optional areas behind the common head.
    auto* p = reinterpret_cast<cEffect2DParticle*>(storage + u64(i) * slotSize);
    p->mSlotIndex = u16(i);
    p->mStateBits = 0;
    kxListPushBack(mpFreeHead, mpFreeTail, p);
  }
}

// Returns false when the resource, a ready entry, or the emitter or particle block is absent; some
// fields have already changed by then. The life and motion blocks may be null.
bool cEffect2DEmitter::setup(u32 j, u32 k) {
  const rEffect2D* resource = mpOwner->getEffect2D();
  if (!resource) return false;
  mpEntryResource = resource->getEntryResource(j);
  if (!rEffect2D::isEntry2DReady(mpEntryResource)) return false;
  mEmitterIndex = u16(k);
  mEntryIndex = u16(j);
  const cEntry entry(resource->getEntryWord0(j), resource->getEntryWord1(j));
  mEmissionKind = u8(entry.emissionKind());
  mParticleKind = u8(entry.particleKind());
  mLifeMode = u8(entry.lifeMode());
  mMotionMode = u8(entry.motionMode());
  const cEffectPayload emitterView = resource->getEmitterBlock(j), particleView = resource->getParticleBlock(j);
  const cEffectPayload lifeView = resource->getLifeBlock(j), motionView = resource->getMotionBlock(j);
  mpEmitterBlock = emitterView.data();
  mpParticleBlock = particleView.data();
  mpLifeBlock = lifeView.data();
  mpMotionBlock = motionView.data();
  if (!mpEmitterBlock || !mpParticleBlock) return false;
  const cEmitterBlock emitter(emitterView);
  const cParticleBlock particle(particleView, mParticleKind);
  mWrapFlags = emitter.wrapFlags();

  // Slot layout.
  const u32 base = kindBaseSize(mParticleKind);
  const cPointHeader points = particle.pointHeader();
  // Only the kinds from ribbon to line have points. The areas follow one another: with a base of
  // 96, 64 bytes of points and 16 of life data, they start at 96, 160 and 176. For the point and
  // life areas an offset of 0 means there is none.
  const u32 pointArea = mParticleKind >= KIND_RIBBON && mParticleKind <= KIND_LINE ? points.pointAreaSize() : 0;
  const u32 lifeArea = lifeAreaSize(mLifeMode);
  mPointAreaOffset = u16(pointArea ? base : 0);
  mLifeAreaOffset = u16(lifeArea ? base + pointArea : 0);
  mMotionAreaOffset = u16(base + pointArea + lifeArea);

  // Seed, start delay, angle and the count track's random word, each drawn
  // at its own distance from the seed.
  const s32 seed = emitter.seed();
  // A seed of zero or more in the data gives the same sequence on each set-up; a negative one asks
  // sEffect for a seed, or uses 0 when there is no sEffect.
  if (seed >= 0) {
    mSeed = u16(u32(seed) & 0xfff);
  } else {
    sEffect* effects = sEffect::get();
    mSeed = u16((effects ? effects->getRandom(mpOwner->getEventMode()) : 0) & 0xfff);
  }
  // The draws below use fixed offsets and leave mRandom at the seed, so the first nextRandom()
  // reads the word at seed + 1, the same one the start delay used.
  mRandom = mSeed;
  mStartDelay = u16(rangedInt(emitter.startDelay(), tableWord(mRandom + 1)));
  mFrameCounter = 0;
  const RangedF angle = emitter.angle();
  const f32 a = angle.base + angle.range * tableFloat(mRandom + 2);
  const f32 c = kxCos(a), s = kxSin(a);
  mRotation = KxMatrix::IDENTITY;
  mRotation.m[0][0] = c, mRotation.m[0][1] = s;
  mRotation.m[1][0] = -s, mRotation.m[1][1] = c;
  mWorldPos = KxVector4{};
  const KxFloat2 screen = mpOwner->getScreenPos();
  mOrigin = KxVector2(screen.v[0], screen.v[1]) + emitter.originOffset();
  // Cleared first, since the bits are only ever set below and would otherwise survive from an
  // earlier set-up.
  mFlags &= ~(FLAG_COUNT_TRACK | FLAG_SPAWN_AREA_TRACK);
  if (emitter.countTrack().data) {
    mCountRandom = tableWord(mRandom + 3);
    mFlags |= FLAG_COUNT_TRACK;
  }
  if (emitter.spawnAreaTrack().data) mFlags |= FLAG_SPAWN_AREA_TRACK;

  mControl = u8(particle.hookBits() | (emitter.spawnIndexCountsEvents() ? CONTROL_SPAWN_EVENTS : 0));

  // Per-target state words.
  const bool targets = mpOwner->isRenderTargetMode();
  for (u32 t = 0; t < 3; ++t) {
    if (t >= mpOwner->getTargetCount()) {
      mTargetState[t] = 0;
      continue;
    }
    const u32 f = particle.targetFlags(t);
    // Moves bits 1, 2 and 6 to 0, 1 and 2, and puts the inverse of bit 0 in bit 6: 0x46 becomes
    // 0x47.
    u32 w = (f >> 1 & 1) | (f >> 2 & 1) << 1 | (f >> 6 & 1) << 2 | ((f & 1) ? 0 : 1u << 6);
    // Render target mode forces bit 3 on and ignores source bit 4.
    if ((f & 8) || targets) w |= 1u << 3;
    if ((f & 16) && !targets) w |= 1u | 1u << 21;
    mTargetState[t] = w;
  }

  // Colours.
  mColorMode = u8(particle.colorMode());
  mColor[0] = particle.colorA();
  mColor[1] = particle.colorB();
  mpColors = particleView.at(32, 8);
  mpTailColors = nullptr;
  mTailColor[0] = mTailColor[1] = KxColor();
  if (mParticleKind >= KIND_RIBBON && mParticleKind <= KIND_LINE && points.colorGradientMode()) {
    mTailColor[0] = particle.tailColorA();
    mTailColor[1] = particle.tailColorB();
    mpTailColors = particleView.at(particle.tailColorAt(), 8);
  }

  // Must follow the assignments of the seed, entry index, modes and emitter block, all of which it
  // reads.
  resetRuntime();

  // The draw's work bytes for the line kinds.
  if (mParticleKind >= KIND_RIBBON && mParticleKind <= KIND_LINE && points.pointCount()) {
    mpOwner->growWorkSize(nEffect2DDraw::workSize(points.pointCount(), points.subdivisions()));
  }
  return true;
}

// Rewinds the random counter to the stored seed, so a restart draws the same sequence again. Live
// particles and the emission state are left alone.
void cEffect2DEmitter::resetRuntime() {
  mRandom = mSeed;
  mPeriodAccumulator = mPauseAccumulator = 0.0f;
  if (mEmissionKind == 1 && mpEmitterBlock) {
    const cEmitterBlock emitter(mpOwner->getEffect2D()->getEmitterBlock(mEntryIndex));
    // A negative step walks down, so its accumulator starts at the top of the range; otherwise it
    // starts at 0.
    if (emitter.periodStep() < 0.0f) mPeriodAccumulator = f32(emitter.periodLength() >> 16);
    if (emitter.pauseStep() < 0.0f) mPauseAccumulator = f32(emitter.pauseLength() >> 16);
  }
  bool hold = true;
  if (mLifeMode == 1 || mLifeMode == 2 || mLifeMode == 5 || mLifeMode == 6) {
    const rEffect2D* resource = mpOwner->getEffect2D();
    hold = cLifeBlock(resource ? resource->getLifeBlock(mEntryIndex) : cEffectPayload(), mLifeMode).holds();
  }
  setHold(hold);
}

bool cEffect2DEmitter::step() {
  const rEffect2D* resource = mpOwner->getEffect2D();
  const cEmitterBlock emitter(resource ? resource->getEmitterBlock(mEntryIndex) : cEffectPayload());
  if (mpOwner->getWorldPosMode()) mWorldPos = mpOwner->getEmitterWorldPos(emitter.jointNo());
  const KxFloat2 screen = mpOwner->getScreenPos();
  mOrigin = KxVector2(screen.v[0], screen.v[1]) + emitter.originOffset();
  // Births: the loop ends at the first empty pool, and the step still counts
  // as an emission event.
  const u32 n = emissionCount();
  for (u32 i = 0; i < n; ++i) {
    // When events are counted, all particles of one step share a spawn index; otherwise each gets
    // the next number.
    cEffect2DParticle* p = takeSlot((mControl & CONTROL_SPAWN_EVENTS) ? mEmissionEvents : mEmitted);
    if (!p) break;
    nEffect2DBirth::birth(this, p);
    ++mEmitted;
  }
  if (n > 0) ++mEmissionEvents;
  // Every live particle, oldest first: its states swap, it ages and its
  // kind's update writes the new current state; one that dies returns its slot.
  mUpdatedCount = 0;
  if (mParticleKind <= KIND_LINE) {
    for (cEffect2DParticle* p = mpLiveHead; p;) {
      // Swaps the two state bits. A fresh slot carries only STATE_PREVIOUS, so its first swap
      // makes it current. That happens in the step of its birth, as births precede this loop.
      const u16 now = p->mStateBits & cEffect2DParticle::STATE_CURRENT;
      p->mStateBits = u16((p->mStateBits & cEffect2DParticle::STATE_IN_USE) |
                          (now ? 0 : cEffect2DParticle::STATE_CURRENT) | (now ? cEffect2DParticle::STATE_PREVIOUS : 0));
      auto* common = &reinterpret_cast<nEffect2DParticle::Sprite*>(p)->common;
      // The new state starts from the last position, so an update can move it by an increment.
      common->pos[p->current()] = common->pos[p->previous()];
      p->mStepFlags = 0;
      ++p->mAge;
      ++mUpdatedCount;
      // returnSlot() relinks the particle into the free list, so the successor has to come from
      // its return value, not from p->mpNext afterwards.
      p = nEffect2DUpdate::update(this, p) ? p->mpNext : returnSlot(p);
    }
  }
  // The count includes particles that died in this step, so the emitter ends one step after its
  // last particle.
  if (isFinishing() && mUpdatedCount == 0) {
    mFlags &= ~(FLAG_ACTIVE | FLAG_VISIBLE);
    return false;
  }
  return true;
}

// Without a usable step the length is random within the range. With one it sweeps and then stays
// at the limit: base 10, range 5 and step 2 give 10, 12, 14, 15, 15.
u16 cEffect2DEmitter::periodLength(u32 ranged, f32 step, f32* accumulator) {
  const u32 base = ranged & 0xffff, range = ranged >> 16;
  u32 v;
  if (step == 0.0f || !std::isfinite(step)) {
    const u32 w = nextRandom();
    v = range ? base + w % (range + 1) : base;
  } else {
    const f32 a = std::trunc(*accumulator + f32(base));
    // Written as a negation so that a NaN also falls back to the base.
    if (!(a >= f32(base)))
      v = base;
    else if (a > f32(base + range))
      v = base + range;
    else {
      v = u32(a);
      *accumulator += step;
    }
  }
  return u16(v > 0xffff ? 0xffff : v);
}

// A count of zero on entry means endless periods; a count of 1 makes this the last one.
void cEffect2DEmitter::endPeriod() {
  if (mPeriodsLeft == 0) {
    mEmissionState = EMIT_PERIOD_START;
    return;
  }
  if (--mPeriodsLeft > 0) {
    mEmissionState = EMIT_PERIOD_START;
  } else {
    mFlags |= FLAG_FINISHING;
    mEmissionState = EMIT_FINISHED;
  }
}

// Advances the state machine by one frame, so it must be called once per step. The cases fall
// through, so without a delay the first call already emits. A delay of 2 returns 0 twice and emits
// on the third call.
u32 cEffect2DEmitter::emissionCount() {
  const rEffect2D* resource = mpOwner->getEffect2D();
  const cEmitterBlock emitter(resource ? resource->getEmitterBlock(mEntryIndex) : cEffectPayload());
  const bool single = mEmissionKind == 0;
  u32 count = 0;
  switch (mEmissionState) {
    case EMIT_START:
      mFrameCounter = mEmitted = mEmissionEvents = 0;
      mCountdown = mStartDelay;
      mEmissionState = EMIT_DELAY;
      [[fallthrough]];
    case EMIT_DELAY: {
      if (mCountdown > 0) {
        --mCountdown;
        return 0;  // the frame counter waits for the delay
      }
      if (single) {
        mPeriodsLeft = 1;
      } else {
        const u32 word = emitter.periodCount(), w = nextRandom();
        const u32 v = (word >> 16) ? (word & 0xffff) + w % ((word >> 16) + 1) : (word & 0xffff);
        mPeriodsLeft = u16(v > 0xffff ? 0xffff : v);
      }
      mEmissionState = EMIT_PERIOD_START;
      [[fallthrough]];
    }
    case EMIT_PERIOD_START:
      mCountdown = single ? 1 : periodLength(emitter.periodLength(), emitter.periodStep(), &mPeriodAccumulator);
      mEmissionState = EMIT_EMITTING;
      [[fallthrough]];
    case EMIT_EMITTING: {
      if (single) {
        count = 1;
      } else if (const cEffectPayload::Track t = emitter.countTrack(); t.data && (mFlags & FLAG_COUNT_TRACK)) {
        count = nEffectTrack::evalKeyTrackInt(t.data, t.size, nEffect2DBirth::trackTime(this, t.data, t.size, mFrameCounter),
                                              mCountRandom);
      } else {
        const u32 word = emitter.particlesPerFrame(), w = nextRandom();
        count = (word >> 16) ? (word & 0xffff) + w % ((word >> 16) + 1) : (word & 0xffff);
      }
      // A period of no frames emits for one.
      if (mCountdown > 0) --mCountdown;
      if (mCountdown == 0) {
        if (single) {
          mFlags |= FLAG_FINISHING;
          mEmissionState = EMIT_FINISHED;
        } else {
          // The pause is counted from the next call: a period of 3 and a pause of 2 repeat every 5
          // frames. A pause of 0 lets the next period start on the following frame.
          mCountdown = periodLength(emitter.pauseLength(), emitter.pauseStep(), &mPauseAccumulator);
          if (mCountdown > 0)
            mEmissionState = EMIT_PAUSE;
          else
            endPeriod();
        }
      }
      break;
    }
    case EMIT_PAUSE:
      if (mCountdown > 0) --mCountdown;
      if (mCountdown == 0) endPeriod();
      break;
    case EMIT_FINISHED:
      break;
    default:
      return 0;  // no state: the frame counter stands
  }
  ++mFrameCounter;
  return count;
}

// Particles still alive carry on; the emission counters are zeroed by the next emissionCount()
// through EMIT_START.
void cEffect2DEmitter::restart() {
  mFlags = (mFlags | FLAG_ACTIVE | FLAG_VISIBLE) & ~u32(FLAG_FINISHING);
  mEmissionState = EMIT_START;
  resetRuntime();
}

// Stops births only. step() keeps updating the live particles and clears the active flag once none
// are left.
void cEffect2DEmitter::finish() {
  mFlags |= FLAG_FINISHING;
  mEmissionState = EMIT_FINISHED;
}

void cEffect2DEmitter::returnAll() {
  for (cEffect2DParticle* p = mpLiveHead; p;) p = returnSlot(p);
}

void cEffect2DEmitter::draw(cDraw* draw, cPrim* prim, u32 alpha, u32 textureIndex, void* work) const {
  nEffect2DDraw::draw(this, draw, prim, alpha, textureIndex, work);
}

// Shares its counter with nextRandomFloat(), so an added or dropped call to either shifts all
// later draws.
u32 cEffect2DEmitter::nextRandom() { return tableWord(++mRandom); }

f32 cEffect2DEmitter::nextRandomFloat() { return tableFloat(++mRandom); }

// Appending to the live list keeps it in order of birth, which step() relies on to go oldest
// first. Returns null when the pool is empty.
cEffect2DParticle* cEffect2DEmitter::takeSlot(u32 spawnIndex) {
  cEffect2DParticle* p = kxListPopFront(mpFreeHead, mpFreeTail);
  if (!p) return nullptr;
  kxListPushBack(mpLiveHead, mpLiveTail, p);
  p->mSpawnIndex = u16(spawnIndex);
  p->mStateBits = cEffect2DParticle::STATE_IN_USE | cEffect2DParticle::STATE_PREVIOUS;
  p->mAnimatedFlags = 0;
  p->mAge = 0;
  p->mStepFlags = 0;
  reinterpret_cast<nEffect2DParticle::Sprite*>(p)->common.lifeWeight = 1.0f;
  return p;
}

// Returns the particle that followed in the live list, so callers can release while walking it.
cEffect2DParticle* cEffect2DEmitter::returnSlot(cEffect2DParticle* p) {
  p->mStateBits &= u16(~cEffect2DParticle::STATE_IN_USE);
  cEffect2DParticle* next = kxListRemove(mpLiveHead, mpLiveTail, p);
  kxListPushBack(mpFreeHead, mpFreeTail, p);
  return next;
}

// Walks the whole live list, so the cost grows with the number of particles.
u32 cEffect2DEmitter::getLiveCount() const {
  u32 n = 0;
  for (const cEffect2DParticle* p = mpLiveHead; p; p = p->mpNext) ++n;
  return n;
}
