/*
 * Plays one region of a sound bank entry as a voice. Set-up takes references and stores the
 * request's values, then derives level, pitch, filter and envelopes from the region. The periodic
 * update advances the envelopes, runs the base step, starts the native output once the start delay
 * has passed, and ends the voice when its envelope or sound is over. Ending re-initialises the
 * fields and drops the references, so code that may have ended the voice must check before going
 * on.
 */
#include "engine/sound/cSeVoice.h"

#include <cmath>

#include "engine/core/KxRandom.h"
#include "engine/framework/uCoord.h"
#include "engine/sound/VoiceHandle.h"
#include "engine/sound/cSoundRegionMemory.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundSource.h"

namespace {
// Voices change only under the sound lock, so one generator serves them all.
KxRandom sRandom;
// Scales 32 random bits to 0 to 1; the largest values round up to exactly 1 when narrowed to f32.
f32 random01() { return f32(f64(sRandom.getU32()) * (1.0 / 4294967296.0)); }
// A time of 0 yields 1 instead of a division by zero; the envelope's stage comparisons then skip
// that stage.
f32 recip(u32 ms) { return ms ? 1.0f / f32(ms) : 1.0f; }
u32 now() {
  const sSound* s = sSound::get();
  return s ? s->getSoundTime() : 0;
}

// One cycle of the built-in tone: a sine whose pitch ratio 1 sounds the key
// an octave-folded tone's base pitch puts on 440 Hz.
constexpr u32 kToneFrames = 64;
// Built on the first call and kept for the life of the program, so a handle may go on reading it.
// The peak of 16384 is half the s16 range.
const s16* toneCycle() {
  static const auto* table = [] {
    static s16 cycle[kToneFrames];
    for (u32 i = 0; i < kToneFrames; ++i)
      cycle[i] = s16(std::lround(16384.0 * std::sin(6.283185307179586 * f64(i) / kToneFrames)));
    return cycle;
  }();
  return table;
}
// About 32728 frames a second. Key 69 folds to an offset of 0 in setRegion, leaving the base pitch
// of -260.2537 cents, which cancels the factor here and leaves 440 Hz.
f64 toneRate() { return 440.0 * std::exp2(260.2537 / 1200.0) * kToneFrames; }
}  // namespace

sSound::cSeVoice::~cSeVoice() { dropReferences(); }

// New references are taken before the old ones go, so a resource found in both sets cannot drop to
// zero in between.
void sSound::cSeVoice::holdReferences(cResource* table, rSoundBank* bank, rSoundSource* source) {
  if (table) table->addRef();
  if (bank) bank->addRef();
  if (source) source->addRef();
  dropReferences();
  mpTableRef = table;
  mpBank = bank;
  mpSourceRef = source;
}

void sSound::cSeVoice::dropReferences() {
  if (mpTableRef) mpTableRef->release();
  if (mpBank) mpBank->release();
  if (mpSourceRef) mpSourceRef->release();
  mpTableRef = nullptr;
  mpBank = nullptr;
  mpSourceRef = nullptr;
  // The entry and region pointers hold no reference of their own, so they must not outlive the
  // bank's.
  mpEntry = nullptr;
  mpRegion = nullptr;
}

void sSound::cSeVoice::initFields() {
  cVoice::initFields();
  dropReferences();
  mEntryId = mRegionIndex = 0;
  mToneKind = 0;
  mKey = 255;
  mRetrigger = 0;
  mBaseLevel = mBasePitch = 0.0f;
  mFadeIn = 0;
  mFilterFactorSource = 1.0f;
  mAttack = mDecay = mRelease = 0;
  mAttackRecip = mDecayRecip = mReleaseRecip = 1.0f;
  mSustain = 1.0f;
  mSustainRate = 0.0f;
  mAmpLevel = 1.0f;
  mReleaseRequested = mReleaseStarted = false;
  mReleaseLevel = mReleasePitch = 0.0f;
  mReleaseStart = 0;
  for (u32& t : mPitchTime) t = 0;
  for (f32& r : mPitchRecip) r = 1.0f;
  for (f32& l : mPitchLevel) l = 0.0f;
  mPitchRate = mPitchValue = 0.0f;
}

void sSound::cSeVoice::release() {
  cVoice::release();  // re-initialises, references included
}

void sSound::cSeVoice::end() { release(); }

void sSound::cSeVoice::stop() {
  const s32 state = mState.load(std::memory_order_acquire);
  // The handle is stopped first, because end() re-initialises the voice.
  if ((state == 1 || state == 2 || state == 3) && mpHandle) mpHandle->stop();
  end();
}

// Without an amplitude envelope there is nothing to fade through, so the voice stops at once. With
// one, the request is only noted and envelopeStep enters the release; before output has started
// the key-off has no effect.
void sSound::cSeVoice::keyOff() {
  if (!(mFlags & FLAG_AMP_ENVELOPE)) {
    stop();
    return;
  }
  if (mFlags & FLAG_OUTPUT_STARTED) mReleaseRequested = true;
}

// Code 1 works on either side of setRegion: set earlier, mFadeIn replaces the region's attack
// there; set later, the running attack is replaced here. Code 27 is in octaves, so 1 doubles the
// filter frequency and -1 halves it. The base class sees every code as well.
void sSound::cSeVoice::setParameter(s32 code, const sSound::Params& p) {
  if (code == 1) {
    // Only a region with an amplitude envelope has an attack to replace.
    mFadeIn = p.u;
    if (mFlags & FLAG_AMP_ENVELOPE) {
      mAttack = p.u;
      mAttackRecip = recip(p.u);
      mAmpLevel = 0.0f;
    }
  } else if (code == 27) {
    mFilterFactorSource = std::exp2(p.f);
  }
  cVoice::setParameter(code, p);
}

void sSound::cSeVoice::setupFields(const Setup& s) {
  // A voice taken over while it still plays gives its native voice back first.
  if (mpHandle) release();
  // Has to come before the assignments below, which it would wipe. It also drops the old
  // references before new ones are taken, so the caller must keep the set-up's resources alive
  // during this call.
  initFields();
  rSoundSource* source = s.region ? s.region->pSource : nullptr;
  holdReferences(s.table, s.bank, source);
  mpEntry = s.entry;
  mpRegion = s.region;
  mpRequest.store(s.table, std::memory_order_release);
  mRequestNo.store(s.requestNo, std::memory_order_release);
  mOwner.store(s.owner, std::memory_order_release);
  mUserValue = s.userValue;
  mLimitScope = s.limitScope;
  for (int i = 0; i < 3; ++i) mLimitKey[i] = s.limitKey[i];
  mPriority = s.priority > 127 ? 127 : s.priority;
  mEqualPriorityRule = s.equalPriorityRule != 0;
  mVoiceLimit = s.voiceLimit;
  mHoldTime = s.holdTime;
  // Only a plain play turns a pan of -1 into 64; the placed modes keep the -1.
  mPan = s.mode == sSound::PLAY_PLAIN && s.pan == -1 ? 64 : s.pan;
  // Limited to two octaves either way.
  mPitchOffset = s.pitch > 2400 ? 2400 : s.pitch < -2400 ? -2400 : s.pitch;
  mChannels = source ? source->getChannels() : 1;
  mVolumeCurve = s.volumeCurve;
  mSendCurve = s.sendCurve;
  mDirectional = s.directional;
  mVolume = s.volume;
  mSend = s.send < 0.001f ? 0.0f : s.send > sSound::MAX_GAIN ? sSound::MAX_GAIN : s.send;
  mStartDelay = s.startDelay;
  mChain2 = s.chain2;
  mChain4 = s.chain4;
  mListener = s.listener < sSound::LISTENER_NUM ? s.listener : 0;
  mCategory = s.category;
  mpSource = source;
  // A joint play also copies the queued position, through the fall-through, so it has a place
  // before its joint is first read. An unknown mode becomes a position play without copying a
  // position.
  switch (s.mode) {
    case sSound::PLAY_PLAIN: mMode = sSound::PLAY_PLAIN; break;
    case sSound::PLAY_JOINT:
      mMode = sSound::PLAY_JOINT;
      mUnit = s.unit;
      mJoint = s.joint;
      [[fallthrough]];
    case sSound::PLAY_POSITION:
      if (s.mode == sSound::PLAY_POSITION) mMode = sSound::PLAY_POSITION;
      for (int c = 0; c < 3; ++c) mPosition[c] = s.position[c];
      break;
    default: mMode = sSound::PLAY_POSITION; break;
  }
  // At set-up the position queued with the record stands: the unit's joints
  // are read only in the game-frame update.
  refreshPosition(false);
  mCommand = CMD_START;
  mFlags |= FLAG_DIRTY;
}

// The region's values are set before the callback and the hook run, so these see a complete voice.
// The gains come last, so that they include whatever those two changed.
void sSound::cSeVoice::finishSetup(const Setup& s) {
  sSound* system = sSound::get();
  setRegion(s.entry, s.region, s.key, s.velocity);
  mpCallback = s.callback;
  mCallbackWord = s.callbackWord;
  if (mpCallback) {
    VoiceRef ref(this);
    mpCallback(ref, mCallbackWord);
  }
  if (system) {
    system->callVoiceStartHook(this);
    mStartNo.store(s32(system->nextSerial()), std::memory_order_release);
  }
  refreshPosition(false);
  computeGains(true);
  mFlags |= FLAG_DIRTY;
}

void sSound::cSeVoice::setReleaseTime(u32 ms) {
  mRelease = ms;
  mReleaseRecip = recip(ms);
}

// A null entry or region changes nothing, and a sampled region without a loaded source leaves
// after setting only the tone kind. After setupFields, such a voice keeps the neutral level and
// envelopes from initFields.
void sSound::cSeVoice::setRegion(const rSoundBank::Entry* e, const rSoundBank::Region* r, u32 k, u32 v) {
  if (!e || !r) return;
  sSound* system = sSound::get();
  mToneKind = r->tone & 0xF;
  const bool fixed = r->flags & rSoundBank::REGION_FIXED_KEY;
  f32 basePitch = 0.0f;
  if (mToneKind == 0) {
    if (!r->pSource || !r->pSource->isLoaded()) return;
    // One key is 100 cents: key 64 on root 60 plays 400 cents up.
    if (!fixed && k != rSoundBank::ANY_KEY) basePitch = (f32(k) - f32(r->rootKey)) * 100.0f;
    mKey = k;
  } else {
    const u32 key = fixed || k == rSoundBank::ANY_KEY ? r->rootKey : k;
    mKey = key;
    const f32 base0 = system ? system->getKeyPitchBase(0) : -260.2537f;
    const f32 base1 = system ? system->getKeyPitchBase(1) : -9860.2539f;
    if (mToneKind == 7) {
      basePitch = base1 + f32(key) * 100.0f - 3300.0f;
    } else {
      // Keys 48 to 95 fold into one octave from -900 to 200 cents, while keys outside carry on
      // from its ends: 47 gives -1000, 48 gives -900, 95 gives 200 and 96 gives 300.
      const f32 offset = key < 48   ? f32(key) * 100.0f - 5700.0f
                         : key > 95 ? f32(key) * 100.0f - 9300.0f
                                    : f32(key % 12) * 100.0f - 900.0f;
      basePitch = base0 + offset;
    }
  }
  mEntryId = e->getId();
  if (mpBank) {
    const s32 index = mpBank->getRegionIndex(r);
    mRegionIndex = index >= 0 ? u16(index) : 0;
  }
  f32 level = f32(r->level) / 127.0f;
  f32 velocityPosition = 0.0f;
  // A region covering a single velocity would divide by zero, so it takes the high level directly.
  // Otherwise t runs from 0 at the low end to 1 at the high end, and the curve blends the two
  // levels.
  if (r->velocityHigh > r->velocityLow) {
    f32 t = (f32(v) - f32(r->velocityLow)) / f32(r->velocityHigh - r->velocityLow);
    const f32 lo = f32(r->velocityLowLevel) / 127.0f, hi = f32(r->velocityHighLevel) / 127.0f;
    level *= lo + r->velocityCurve.get(t) * (hi - lo);
    // 0 at the top velocity and -1 at the bottom, so the filter tracking below only shifts softer
    // notes.
    velocityPosition = t - 1.0f;
  } else {
    level *= f32(r->velocityHighLevel) / 127.0f;
  }
  if (r->flags & rSoundBank::REGION_RANDOM_LEVEL)
    level *= ((f32(r->randomLevelMax) - f32(r->randomLevelMin)) * random01() + f32(r->randomLevelMin)) / 127.0f;
  f32 pitch = basePitch + f32(r->pitch);
  if (r->flags & rSoundBank::REGION_RANDOM_PITCH)
    pitch += (f32(r->randomPitchMax) - f32(r->randomPitchMin)) * random01() + f32(r->randomPitchMin);
  if (mpBank)
    if (const rSoundBank::Group* g = mpBank->findGroup(e->getGroupKey())) {
      level *= g->levelFactor;
      pitch += f32(g->pitch);
    }
  // The base values stay as they are while update() recomputes the sounding gain and pitch from
  // them, so envelope steps do not compound.
  mBaseLevel = mRegionLevel = level;
  mBasePitch = mRegionPitch = pitch;
  mEnvelopeGain = level;
  if (r->flags & rSoundBank::REGION_RANDOM_PAN)
    mRegionPan = s8(s32((f32(r->randomPanMax) - f32(r->randomPanMin)) * random01() + f32(r->randomPanMin)));
  else
    mRegionPan = s8(r->pan);
  mRetrigger = r->retrigger & 0xFFF;

  // The region's own filter applies only while the voice's mChain2 is -1.
  if (mChain2 == -1 && (r->flags2 & rSoundBank::REGION2_FILTER)) {
    setFilter(true, r->filterType);
    const f32 spread =
        (r->flags2 & rSoundBank::REGION2_RANDOM_FILTER) ? (2.0f * random01() - 1.0f) * f32(r->filterSpread) : 0.0f;
    // The cutoff follows the pitch: 1200 cents up doubles it. Velocity tracking counts in steps of
    // 100 cents, so a track of 12 halves the cutoff at the lowest velocity.
    mFilterFreq = f32(r->filterFrequency) *
                  std::exp2((pitch + spread + velocityPosition * f32(r->velocityFilterTrack) * 100.0f) / 1200.0f);
    mFilterGain = f32(r->filterGain) * 24.0f / 32767.0f;
    mFilterQ = f32(r->filterQ) / 25.5f;
  }

  // Octaves from the root key, or 0 without a key, which makes both key-scale factors 1.
  const f32 keySteps = mKey == rSoundBank::ANY_KEY ? 0.0f : (f32(mKey) - f32(r->rootKey)) / 12.0f;
  if (r->flags & rSoundBank::REGION_AMP_ENVELOPE) {
    mAttack = mFadeIn ? mFadeIn : r->ampAttack;
    mDecay = r->ampDecay;
    mRelease = r->ampRelease;
    mSustain = f32(r->ampSustain) / 127.0f;
    // The rate is a loss of level per millisecond: an ampRate of 4096 takes away 1.0 in a second.
    mSustainRate = f32(r->ampRate) * (1.0f / 4096.0f) * 0.001f;
    mAmpLevel = mAttack == 0 ? 1.0f : 0.0f;
    if (!fixed && r->ampKeyScale != 0) {
      // One octave above the root with a scale of 32, f is 2: a 200 ms attack becomes 100 ms and
      // the sustain falls twice as fast. The release is not scaled.
      const f32 f = std::exp2(keySteps * f32(r->ampKeyScale) / 32.0f);
      mAttack = u32(f32(mAttack) / f);
      mDecay = u32(f32(mDecay) / f);
      mSustainRate *= f;
    }
    // Taken after key scaling, since the reciprocals must match the final times.
    mAttackRecip = recip(mAttack);
    mDecayRecip = recip(mDecay);
    mReleaseRecip = recip(mRelease);
    mFlags |= FLAG_AMP_ENVELOPE;
  }
  if (r->flags & rSoundBank::REGION_PITCH_ENVELOPE) {
    // Depth counts in steps of 100 cents and a level of 127 means all of it: depth 12 at level 127
    // is 1200 cents.
    const f32 depth = f32(r->pitchDepth) * 100.0f;
    for (int i = 0; i < 4; ++i) mPitchLevel[i] = depth * f32(r->pitchLevels[i]) / 127.0f;
    mPitchTime[0] = r->pitchTime1;
    mPitchTime[1] = r->pitchTime2;
    mPitchTime[2] = r->pitchTime3;
    mPitchRate = depth * f32(r->pitchRate) * (1.0f / 4096.0f) * 0.001f;
    mPitchValue = mPitchLevel[0];
    if (!fixed && r->pitchKeyScale != 0) {
      const f32 f = std::exp2(keySteps * f32(r->pitchKeyScale) / 32.0f);
      mPitchTime[0] = u32(f32(mPitchTime[0]) / f);
      mPitchTime[1] = u32(f32(mPitchTime[1]) / f);
      mPitchRate *= f;
    }
    for (int i = 0; i < 3; ++i) mPitchRecip[i] = recip(mPitchTime[i]);
    mFlags |= FLAG_PITCH_ENVELOPE;
  }
  const bool noRepeat = e->isNoRepeat() || (r->flags & rSoundBank::REGION_NO_REPEAT);
  // The record is keyed by bank, entry and region index, so it needs a held bank.
  if (r->weight != 0 && noRepeat && system && mpBank)
    if (cSoundRegionMemory* memory = system->getRegionMemory())
      memory->recordRegion(mpBank, mEntryId, mRegionIndex, system->getSerial());
}

// Computes both envelopes from the elapsed time rather than from the last step, so uneven update
// intervals do no harm. With attack 100, decay 200 and sustain 0.5, the level is 0.5 at 50 ms,
// 0.75 at 200 ms and 0.5 at 300 ms, and from there the sustain rate applies.
bool sSound::cSeVoice::envelopeStep(u32 t) {
  // Signed 64-bit, so a time before the delayed start comes out negative instead of wrapping.
  const f32 c = f32(s64(t) - s64(mStartTime) - s64(mStartDelay));
  if (mFlags & FLAG_AMP_ENVELOPE) {
    if (mReleaseStarted) {
      // Released at 0.5 with a 200 ms release, the level is 0.25 after 100 ms and 0 after 200,
      // which ends the voice below.
      mAmpLevel = mReleaseLevel * (1.0f - f32(t - mReleaseStart) * mReleaseRecip);
    } else if (c < f32(mAttack)) {
      mAmpLevel = c * mAttackRecip;
      // At the very start of the attack the level is 0, which the check below would take for the
      // end; a tiny level keeps the voice alive.
      if (mAmpLevel <= 0.0f) {
        mAmpLevel = 0.001f;
        return true;
      }
    } else if (c - f32(mAttack) < f32(mDecay)) {
      mAmpLevel = 1.0f + (c - f32(mAttack)) * mDecayRecip * (mSustain - 1.0f);
    } else {
      mAmpLevel = mSustain - mSustainRate * (c - f32(mAttack) - f32(mDecay));
    }
    if (mAmpLevel <= 0.0f) {
      mAmpLevel = 0.0f;
      // This resets the voice, so the caller must leave its fields alone after a false return.
      end();
      return false;
    }
  }
  if (mFlags & FLAG_PITCH_ENVELOPE) {
    if (mReleaseStarted) {
      if (mPitchTime[2])
        mPitchValue = mReleasePitch + f32(t - mReleaseStart) * mPitchRecip[2] * (mPitchLevel[3] - mReleasePitch);
    } else if (c < f32(mPitchTime[0])) {
      mPitchValue = mPitchLevel[0] + c * mPitchRecip[0] * (mPitchLevel[1] - mPitchLevel[0]);
    } else if (c - f32(mPitchTime[0]) < f32(mPitchTime[1])) {
      mPitchValue = mPitchLevel[1] + (c - f32(mPitchTime[0])) * mPitchRecip[1] * (mPitchLevel[2] - mPitchLevel[1]);
    } else {
      mPitchValue = mPitchLevel[2] + mPitchRate * (c - f32(mPitchTime[0]) - f32(mPitchTime[1]));
    }
  }
  // Captured after this step's values are computed, so the release continues from them without a
  // jump, starting with the next step.
  if (mReleaseRequested && !mReleaseStarted) {
    mReleaseLevel = mAmpLevel;
    mReleasePitch = mPitchValue;
    mReleaseStart = t;
    mReleaseStarted = true;
  }
  return true;
}

void sSound::cSeVoice::update() {
  const u32 t = now();
  if (mpHandle) {
    // The handle's own step: keep decoded frames ahead; a handle that lost
    // its native voice cannot go on this cycle.
    if (!mpHandle->getNative()) return;
    NativeSystemApple::decodeAhead(mpHandle->getNative());
  }
  s32 state = mState.load(std::memory_order_acquire);
  // Read before startOutput can set the flag, so a voice started in this cycle meets the end check
  // and the envelopes from the next one on.
  const bool started = (mFlags & FLAG_OUTPUT_STARTED) != 0;
  if (state == 1 && started && (mFlags & (FLAG_AMP_ENVELOPE | FLAG_PITCH_ENVELOPE))) {
    if (!envelopeStep(t)) return;
    mPrevEnvelopeGain = mEnvelopeGain;
    mEnvelopeGain = (mFlags & FLAG_AMP_ENVELOPE) ? mBaseLevel * mAmpLevel : mBaseLevel;
    mRegionPitch = mBasePitch + ((mFlags & FLAG_PITCH_ENVELOPE) ? mPitchValue : 0.0f);
  }
  if (state == 1) mFilterFactor = mFilterFactorSource;
  baseUpdate();
  if (state == 1 && started) {
    // A sound without a loop keeps its voice through the hold time: with delay 100 and hold 500,
    // one that finishes at 300 ms ends only after 600 ms. A looping source, or none, does not end
    // here.
    if (mpSource && !mpSource->isLoop() && mpHandle && mpHandle->isFinished() &&
        s64(t) - s64(mStartTime) > s64(mStartDelay) + s64(mHoldTime)) {
      end();
      return;
    }
    volumeFadeStep();
  } else if (state == 1 && s64(t) - s64(mStartTime) >= s64(mStartDelay)) {
    startOutput(t);
    // Starting may have ended the voice, so the earlier copy of the state is stale.
    state = mState.load(std::memory_order_acquire);
    if (state == 0) return;
  }
  if (state == 1 || state == 2) {
    mSinceUpdate = t - mLastUpdate;
    mLastUpdate = t;
    pauseFadeStep();
  }
}

void sSound::cSeVoice::startOutput(u32 t) {
  sSound* system = sSound::get();
  if (!system || !mpEntry || !mpRegion) {
    end();
    return;
  }
  // One voice at a time and exclusive groups: the others of this bank entry
  // are released.
  const bool oneVoice = mpEntry->isOneVoice();
  const u8 group = mpRegion->exclusiveGroup;
  if (oneVoice || group) {
    for (u32 i = 0; i < SE_VOICE_MAX; ++i) {
      auto* other = static_cast<cSeVoice*>(system->getSeVoice(i));
      if (!other || other == this || other->mpBank != mpBank || other->mEntryId != mEntryId) continue;
      if (!(other->mFlags & FLAG_OUTPUT_STARTED)) continue;
      // Group 0 means no group. Voices with an amplitude envelope go into their release here; the
      // others stop at once.
      if (oneVoice || (other->mpRegion && other->mpRegion->exclusiveGroup == group)) other->keyOff();
    }
  }
  if (!mpHandle) {
    NativeSystemApple* back = system->getNativeSystem();
    NativeSystemApple::VoiceHandle* handle = back ? back->acquireVoiceHandle(0, mIndex, this) : nullptr;
    if (!handle || !handle->attach(this)) {
      // A handle that cannot attach is given back before the voice ends.
      if (handle) handle->release();
      end();
      return;
    }
    bool prepared = true;
    if (mToneKind != 0) {
      prepared = static_cast<NativeSystemApple::SeVoiceHandle*>(handle)->prepareTone(toneCycle(), kToneFrames,
                                                                                       toneRate());
    } else if (mpSource && mpSource->isLoaded()) {
      prepared = handle->prepare(const_cast<rSoundSource*>(mpSource));
    }
    if (!prepared) {
      stop();
      return;
    }
    refreshPosition(false);
    // The first block already sounds at the envelope's opening level, not
    // at the region's full level before the attack has begun.
    if (mFlags & FLAG_AMP_ENVELOPE) mEnvelopeGain = mBaseLevel * mAmpLevel;
    computeGains(true);
    // Gain, pitch ratio and filter frequency must be ready before the sends that follow, so the
    // output opens with the right values.
    mPitchRatio = getPitchRatio();
    if (isFilterOn()) mFilterFreqSent = mFilterFreq * mFilterFactor;
    handle->updateParameters();
    handle->sendGain();
    handle->sendRate();
    handle->sendFilter();
  }
  // If the connection is not ready, the started flag stays clear and the next update tries again
  // with the handle it already has.
  if (mpHandle && mpHandle->connect()) {
    mpHandle->play();
    mFlags |= FLAG_OUTPUT_STARTED;
    // Makes the first interval 0 instead of counting from an older time.
    mLastUpdate = t;
  }
}

// Kind 1 gives the targets directly, kind 2 scales the current values (0.8 with a of 0.5 goes to
// 0.4), and kind 3 takes percentages of the request record's levels. If kind 3 finds no record,
// both targets stay 0 and the voice fades to silence. An unknown kind leaves a running fade as it
// is.
void sSound::cSeVoice::volumeFade(s32 kind, u32 ms, f32 a, f32 b) {
  f32 volume = 0.0f, send = 0.0f;
  switch (kind) {
    case 1:
      volume = a;
      send = b;
      break;
    case 2:
      volume = mVolume * a;
      send = mSend * b;
      break;
    case 3:
      if (const auto* table = kxCast<rSoundRequest>(mpRequest.load(std::memory_order_acquire)))
        if (const rSoundRequest::Entry* e = table->findEntry(u32(mRequestNo.load(std::memory_order_acquire)))) {
          volume = a / 100.0f * sSound::decibelToLinear(e->volume);
          send = b / 100.0f * sSound::decibelToLinear(e->send);
        }
      break;
    default: return;
  }
  mFadeVolumeTarget = volume > 0.0f ? volume : 0.0f;
  mFadeSendTarget = send > 0.0f ? send : 0.0f;
  mFadeVolumeStart = mFadeVolumeNow = mVolume;
  mFadeSendStart = mFadeSendNow = mSend;
  mFadeTime = ms;
  mFadeVolumeStep = ms ? (mFadeVolumeTarget - mFadeVolumeStart) / f32(ms) : 0.0f;
  mFadeSendStep = ms ? (mFadeSendTarget - mFadeSendStart) / f32(ms) : 0.0f;
  // A fade with no length or no distance would have steps of 0 and never count as passed; steps of
  // 1 let it finish.
  if (ms == 0 || (mFadeVolumeStep == 0.0f && mFadeSendStep == 0.0f)) mFadeVolumeStep = mFadeSendStep = 1.0f;
  mFadeMode = FADE_RUNNING;
}

void sSound::cSeVoice::volumeFadeStep() {
  if (mFadeMode != FADE_RUNNING) return;
  const f32 ms = f32(mSinceUpdate);
  mFadeVolumeNow += mFadeVolumeStep * ms;
  mFadeSendNow += mFadeSendStep * ms;
  // A step of 1 with no way to go still reaches the target at once.
  auto passed = [](f32 now, f32 start, f32 target, f32 step) {
    return (step > 0.0f && (now >= target || target <= start)) || (step < 0.0f && now <= target);
  };
  // Both values cover the same time, so the first to arrive finishes both. From 1.0 to 0.5 in 100
  // ms the step is -0.005; seven 16 ms updates reach 0.44, which is then set to 0.5.
  if (passed(mFadeVolumeNow, mFadeVolumeStart, mFadeVolumeTarget, mFadeVolumeStep) ||
      passed(mFadeSendNow, mFadeSendStart, mFadeSendTarget, mFadeSendStep)) {
    mFadeVolumeNow = mFadeVolumeTarget;
    mFadeSendNow = mFadeSendTarget;
    mFadeMode = FADE_NONE;
  }
  auto clamp = [](f32 x) { return x < 0.0f ? 0.0f : x > sSound::MAX_GAIN ? sSound::MAX_GAIN : x; };
  mVolume = clamp(mFadeVolumeNow);
  mSend = clamp(mFadeSendNow);
  mFlags |= FLAG_DIRTY;
}
