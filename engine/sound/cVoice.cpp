/*
 * Keeps the state, parameters and output gains of one voice and pushes them to its native handle.
 * Requests wait in mCommand until doCommand turns them into start, stop, pause, resume or prepare;
 * the states used here are 0 idle, 1 playing and 2 paused, and start, pause and resume ignore a
 * call from the wrong one. setParameter changes fields and marks the voice dirty, and baseUpdate
 * then turns volumes, curves, panning and pitch into gains and a rate. release gives the handle
 * back and ends in initFields, which derived voices extend.
 */
#include "engine/sound/cVoice.h"

#include <cmath>
#include <cstring>

#include "engine/core/cResource.h"
#include "engine/framework/uCoord.h"
#include "engine/sound/VoiceHandle.h"
#include "engine/sound/cPanner.h"
#include "engine/sound/cStreamVoice.h"
#include "engine/sound/rSoundCurveSet.h"
#include "engine/sound/rSoundDirectionalSet.h"
#include "engine/sound/rSoundSource.h"

// A stream voice answers from its table's slot, because its source is attached only later, by the
// load thread.
bool sSound::VoiceRef::isLoop() const {
  if (mpVoice->mType == cVoice::TYPE_STREAM) {
    const auto* slot = static_cast<const cStreamVoice*>(mpVoice)->getSourceSlot();
    return slot && slot->isLoop();
  }
  return mpVoice->mpSource && mpVoice->mpSource->isLoop();
}

namespace {
// One pan unit is pi/128, so 64 units are a quarter turn and 256 a full one.
constexpr f32 kPanStep = KX_PI / 128.0f;
u32 soundTime() {
  const sSound* s = sSound::get();
  return s ? s->getSoundTime() : 0;
}
}  // namespace

void sSound::cVoice::initFields() {
  mpRequest.store(nullptr, std::memory_order_release);
  mRequestNo.store(-1, std::memory_order_release);
  mOwner.store(sSound::ANY_OWNER, std::memory_order_release);
  mUserValue = 0;
  mUserWord[0] = mUserWord[1] = 0;
  mLimitScope = 0;
  mLimitKey[0] = mLimitKey[1] = mLimitKey[2] = 0;
  mPriority = 0;
  mEqualPriorityRule = 0;
  mVoiceLimit = 0;
  mHoldTime = 0;
  mCategory = 0;
  mListener = 0;
  mStartNo.store(-1, std::memory_order_release);
  mPlayPosition.store(0, std::memory_order_release);
  mCommand = CMD_NONE;
  mPauseReasons = 0;
  mStartTime = mPauseTime = mStartDelay = mLastUpdate = mSinceUpdate = 0;
  mFlags = FLAG_DIRTY;
  mError = false;
  mPanFlags = PAN_CONTINUOUS | PAN_UPDATE_NOW;
  mMode = 0;
  mPosition[0] = mPosition[1] = mPosition[2] = 0.0f;
  mUnit = nullptr;
  mJoint = -1;
  mOffset[0] = mOffset[1] = mOffset[2] = 0.0f;
  mDistance = 0.0f;
  mVolume = 1.0f;
  mSend = 0.0f;
  mVolumeFactor = mSendFactor = mVolumeFactor2 = mSendFactor2 = 1.0f;
  mPan = -1;
  mPitchOffset = 0;
  mChannels = 0;
  mOutputChannels = 2;
  mVolumeCurve = mSendCurve = mDirectional = -1;
  mChain2 = mChain4 = -1;
  mRegionLevel = mRegionPitch = 0.0f;
  mRegionPan = 0;
  mEnvelopeGain = mPrevEnvelopeGain = mFilterFactor = 1.0f;
  mPanAngle = 0.0f;
  for (f32& g : mChannelGain) g = 0.0f;
  mSendGain = 0.0f;
  mPitchRatio = 1.0f;
  mFilterFreq = mFilterFreqSent = 2000.0f;
  mFilterGain = 0.0f;
  mFilterQ = 0.7f;
  mPauseFadeMode = PAUSE_FADE_NONE;
  mPauseFadeLevel = 1.0f;
  mPauseFadeStep = 0.0f;
  mFadeMode = FADE_NONE;
  mFadeTime = 0;
  mFadeVolumeTarget = mFadeSendTarget = mFadeVolumeStart = mFadeSendStart = 0.0f;
  mFadeVolumeNow = mFadeSendNow = mFadeVolumeStep = mFadeSendStep = 0.0f;
  mpSource = nullptr;
  mpCallback = nullptr;
  mCallbackWord = 0;
  // Stored last and with release order, so a thread that reads this 0 with acquire sees the fields
  // already reset.
  mState.store(0, std::memory_order_release);
}

void sSound::cVoice::doCommand() {
  const s32 command = mCommand;
  // Cleared before the call, since the handler may set a new command, as a stream voice's resume
  // does while it prepares.
  mCommand = CMD_NONE;
  switch (command) {
    case CMD_START: start(); break;
    case CMD_STOP: stop(); break;
    case CMD_PAUSE: pause(); break;
    case CMD_RESUME: resume(); break;
    case CMD_PREPARE: prepare(); break;
    default: break;
  }
}

void sSound::cVoice::start() {
  if (mState.load(std::memory_order_acquire) != 0) return;
  if (mpHandle) mpHandle->updateParameters();
  mState.store(1, std::memory_order_release);
  mStartTime = soundTime();
  // A pause asked for before the start takes effect here, before any output has begun.
  if (mPauseReasons) pause();
}

void sSound::cVoice::pause() {
  if (mState.load(std::memory_order_acquire) != 1) return;
  mState.store(2, std::memory_order_release);
  if (mpHandle && (mFlags & FLAG_OUTPUT_STARTED)) mpHandle->stop();
  mPauseTime = soundTime();
}

void sSound::cVoice::resume() {
  if (mState.load(std::memory_order_acquire) != 2) return;
  if (mpHandle) {
    mpHandle->updateParameters();
    mpHandle->sendGain();
    mpHandle->sendRate();
  }
  mState.store(1, std::memory_order_release);
  if (mpHandle && (mFlags & FLAG_OUTPUT_STARTED)) mpHandle->play();
  // Takes the pause out of the playing time: started at 1000, paused at 3000 and resumed at 5000,
  // the start becomes 3000 and the time played is still 2000.
  mStartTime += soundTime() - mPauseTime;
}

void sSound::cVoice::release() {
  if (mpHandle) {
    mpHandle->stop();
    mpHandle->release();
  }
  mFlags &= ~u32(FLAG_OUTPUT_STARTED);
  mpHandle = nullptr;
  initFields();
}

void sSound::cVoice::setGroup(const GroupSetup& g) {
  mLimitScope = g.limitScope;
  for (int i = 0; i < 3; ++i) mLimitKey[i] = g.limitKey[i];
  mPriority = g.priority > 127 ? 127 : g.priority;
  mEqualPriorityRule = g.equalPriorityRule != 0;
  mVoiceLimit = g.voiceLimit;
  mHoldTime = g.holdTime;
}

void sSound::cVoice::announceStart(Callback function, u64 word) {
  mpCallback = function;
  mCallbackWord = word;
  if (mpCallback) {
    VoiceRef ref(this);
    mpCallback(ref, mCallbackWord);
  }
  if (sSound* system = sSound::get()) {
    system->callVoiceStartHook(this);
    // Taken after the callback and the hook, so during both a newly set up voice still has start
    // number -1.
    mStartNo.store(s32(system->nextSerial()), std::memory_order_release);
  }
}

// Some codes set a value and others add to it or scale it. Limits for pitch, send and priority are
// applied after the switch, to the result: adding 700 to a pitch of 2000 ends at 2400.
void sSound::cVoice::setParameter(s32 code, const sSound::Params& p) {
  const bool idle = mState.load(std::memory_order_acquire) == 0;
  switch (code) {
    case 0:
      mPosition[0] = p.play.x;
      mPosition[1] = p.play.y;
      mPosition[2] = p.play.z;
      break;
    case 2: mVolume = p.f; break;
    case 3: mVolume *= p.f; break;
    case 4: mVolumeFactor = p.f; break;
    case 5:
    case 26: mSend = p.f; break;
    case 6: mSend *= p.f; break;
    case 7: mSendFactor = p.f; break;
    case 8: mPan = p.s; break;
    case 9: mPan += p.s; break;
    case 10: mPitchOffset = p.s; break;
    case 11: mPitchOffset += p.s; break;
    case 12: mListener = p.u > 3 ? 0 : p.u; break;
    // Turns continuous panning off but asks for one more update; after that computeGains returns
    // early unless it is forced.
    case 13: mPanFlags = (mPanFlags & ~u32(PAN_CONTINUOUS)) | PAN_UPDATE_NOW; break;
    case 14:
      if (p.userWord.index < 2) mUserWord[p.userWord.index] = p.userWord.value;
      break;
    case 15:
      // The delay counts from mStartTime, so it is taken only before the start, and not by a voice
      // about to prepare.
      if (idle && !(mFlags & FLAG_OUTPUT_STARTED) && mCommand != CMD_PREPARE) mStartDelay = p.u;
      break;
    case 16: mVolumeFactor2 = p.f; break;
    case 17: mSendFactor2 = p.f; break;
    case 18: mPriority = p.u; break;
    case 19: mEqualPriorityRule = p.s != 0; break;
    case 23: mUnit = p.attach.unit; break;
    case 28:
      mOffset[0] = p.play.x;
      mOffset[1] = p.play.y;
      mOffset[2] = p.play.z;
      break;
    case 29: mVolumeCurve = p.s; break;
    case 30: mSendCurve = p.s; break;
    case 31: mDirectional = p.s; break;
    case 33:
      if (idle) mChain2 = p.s < 0 || p.s > 3 ? -1 : p.s;
      break;
    case 34: mVolume = mSend = p.f; break;
    case 35:
      mVolume *= p.f;
      mSend *= p.f;
      break;
    case 36: mVolumeFactor = mSendFactor = p.f; break;
    case 38:
      if (idle) mChain4 = p.s < 0 || p.s > 3 ? -1 : p.s;
      break;
    default: break;
  }
  if (mPitchOffset > 2400) mPitchOffset = 2400;
  if (mPitchOffset < -2400) mPitchOffset = -2400;
  // Written as a negation so that NaN becomes 0 too.
  if (!(mSend >= 0.0f)) mSend = 0.0f;
  if (mSend > sSound::MAX_GAIN) mSend = sSound::MAX_GAIN;
  if (mPriority > 127) mPriority = 127;
  mFlags |= FLAG_DIRTY;
}

void sSound::cVoice::refreshPosition(bool readJoint) {
  const sSound* system = sSound::get();
  // A voice whose unit has died stays at its last position.
  if (readJoint && mUnit.get() && !mUnit.get()->isAlive()) mUnit = nullptr;
  if (readJoint && mMode == sSound::PLAY_JOINT) {
    if (uCoord* unit = kxCast<uCoord>(mUnit.get())) {
      const KxMatrix& m = unit->getJointMatrix(mJoint);
      if (mOffset[0] == 0.0f && mOffset[1] == 0.0f && mOffset[2] == 0.0f) {
        mPosition[0] = m.m[3][0];
        mPosition[1] = m.m[3][1];
        mPosition[2] = m.m[3][2];
      } else {
        // The offset lies in the joint's space: rows 0 to 2 turn and scale it, and row 3 adds the
        // joint's position.
        for (int c = 0; c < 3; ++c)
          mPosition[c] = mOffset[0] * m.m[0][c] + mOffset[1] * m.m[1][c] + mOffset[2] * m.m[2][c] + m.m[3][c];
      }
    }
  }
  if ((mMode == sSound::PLAY_POSITION || mMode == sSound::PLAY_JOINT) && system) {
    const KxMatrix l = system->getListeningMatrix(mListener);
    const f32 dx = mPosition[0] - l.m[3][0], dy = mPosition[1] - l.m[3][1], dz = mPosition[2] - l.m[3][2];
    mDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
}

// Pitch is in cents: 1200 gives 2.0, -1200 gives 0.5, and 700 from the region plus 500 from the
// voice gives 2.0.
f32 sSound::cVoice::getPitchRatio() const { return std::exp2((mRegionPitch + f32(mPitchOffset)) / 1200.0f); }

void sSound::cVoice::computeGains(bool force) {
  // With continuous panning the update flag stays set and unforced calls keep recomputing; without
  // it, the call that gets past this test uses the flag up.
  if (!force && !(mPanFlags & PAN_UPDATE_NOW)) return;
  if (!(mPanFlags & PAN_CONTINUOUS)) mPanFlags &= ~u32(PAN_UPDATE_NOW);
  sSound* system = sSound::get();
  if (!system) return;
  const f32 base = system->getCategoryVolume(mCategory) * mEnvelopeGain * mPauseFadeLevel;
  const f32 direct = base * mVolume * mVolumeFactor;
  const f32 send = base * mSend * mSendFactor;
  const bool placed = mMode == sSound::PLAY_POSITION || mMode == sSound::PLAY_JOINT;
  f32 fv = 1.0f, fs = 1.0f;
  if (placed) {
    if (const auto* curves = kxCast<rSoundCurveSet>(system->getSoundCurveSet())) {
      if (mVolumeCurve >= 0) fv = curves->getVolumeFactor(u32(mVolumeCurve), mDistance);
      if (mSendCurve >= 0) fs = curves->getSendFactor(u32(mSendCurve), mDistance);
    }
  }
  if (mChannels == 1) {
    f32 pan[8] = {};
    const u32 outputs = mOutputChannels <= 8 ? mOutputChannels : 8;
    // A set pan, or plain mode, ignores the position. Pan 64 is angle 0 and 96 is -pi/4 before the
    // region's pan is added; the s8 cast wraps at a half turn, so 192 gives -128, the same
    // direction as 128 units the other way.
    if (mPan != -1 || mMode == sSound::PLAY_PLAIN) {
      mPanAngle = -kPanStep * f32(s32(s8(mPan - 64)) + s32(mRegionPan));
      system->getPanner()->panAngle(outputs, pan, mPanAngle);
    } else {
      const KxVector3 at(mPosition[0], mPosition[1], mPosition[2]);
      system->getPanner()->pan(mListener, at, outputs, &mPanAngle, pan, -kPanStep * f32(mRegionPan));
    }
    f32 fd = 1.0f;
    // The set gets the size of the angle as a share of pi, so both sides count alike: a quarter
    // turn either way gives 0.5.
    if (mDirectional >= 0)
      if (const auto* set = kxCast<rSoundDirectionalSet>(system->getSoundDirectionalSet()))
        fd = set->evaluate(u32(mDirectional), std::fabs(mPanAngle) / KX_PI);
    const f32 level = (placed ? fv : 1.0f) * direct * fd * mVolumeFactor2;
    mChannelGain[0] = pan[0] * level;
    mChannelGain[1] = pan[1] * level;
    // These two hold the bare pan without the level; the envelope shortcut in baseUpdate scales
    // just slots 0 and 1 and the send.
    mChannelGain[2] = pan[0];
    mChannelGain[3] = pan[1];
    mSendGain = (placed ? fs : 1.0f) * send * fd * mSendFactor2;
  } else if (mChannels == 2) {
    // Two-channel sources get no panning or directional factor, just level and distance. Channel
    // counts other than 1 and 2 leave the gains as they were.
    mChannelGain[0] = mChannelGain[1] = direct * mVolumeFactor2 * (placed ? fv : 1.0f);
    mSendGain = send * mSendFactor2 * (placed ? fs : 1.0f);
  }
}

// When nothing is dirty and the frame is the same, only the envelopes are applied. Otherwise
// gains, rate and filter are worked out and sent again, and the dirty flag is cleared.
void sSound::cVoice::baseUpdate() {
  const s32 state = mState.load(std::memory_order_acquire);
  if (state != 1 && state != 2) return;
  sSound* system = sSound::get();
  const bool newFrame =
      system && s64(system->getFrameCounter()) != system->getFrameCounterCopy();
  if (!(mFlags & FLAG_DIRTY) && !newFrame) {
    if ((mFlags & FLAG_AMP_ENVELOPE) && system && system->getIsUpdateEnvelope() &&
        (mEnvelopeGain != 1.0f || mPrevEnvelopeGain != 1.0f)) {
      // A previous gain of 0 gives no ratio to scale by, so the gains are computed from scratch;
      // the call is forced because the pan flag may be off.
      if (mPrevEnvelopeGain == 0.0f) {
        computeGains(true);
      } else {
        // From 0.5 to 0.25 the ratio is 0.5, so the gains follow the envelope without panning
        // again.
        const f32 scale = mEnvelopeGain / mPrevEnvelopeGain;
        mChannelGain[0] *= scale;
        mChannelGain[1] *= scale;
        mSendGain *= scale;
      }
      if (mpHandle) {
        mpHandle->updateParameters();
        mpHandle->sendGain();
      }
    }
    if (mFlags & FLAG_PITCH_ENVELOPE) {
      mPitchRatio = getPitchRatio();
      if (mpHandle) {
        mpHandle->updateParameters();
        mpHandle->sendRate();
      }
    }
    return;
  }
  computeGains();
  mPitchRatio = getPitchRatio();
  if (isFilterOn()) mFilterFreqSent = mFilterFreq * mFilterFactor;
  if (mpHandle) {
    mpHandle->updateParameters();
    mpHandle->sendGain();
    mpHandle->sendRate();
    mpHandle->sendFilter();
  }
  mFlags &= ~u32(FLAG_DIRTY);
}

void sSound::cVoice::pauseFadeStep() {
  const f32 ms = f32(mSinceUpdate);
  if (mPauseFadeMode == PAUSE_FADE_IN) {
    mPauseFadeLevel += mPauseFadeStep * ms;
    if (mPauseFadeLevel >= 1.0f) {
      mPauseFadeLevel = 1.0f;
      mPauseFadeMode = PAUSE_FADE_NONE;
    }
    mFlags |= FLAG_DIRTY;
  } else if (mPauseFadeMode == PAUSE_FADE_OUT) {
    mPauseFadeLevel -= mPauseFadeStep * ms;
    if (mPauseFadeLevel <= 0.0f) {
      mPauseFadeLevel = 0.0f;
      mPauseFadeMode = PAUSE_FADE_NONE;
      // Fully faded, a playing voice is paused by command, with the request noted as a reason; one
      // that is already paused or in its release just stays at level 0.
      if (!isReleaseStarted() && mState.load(std::memory_order_acquire) == 1) {
        mCommand = CMD_PAUSE;
        mPauseReasons |= sSound::PAUSE_BY_REQUEST;
      }
    }
    mFlags |= FLAG_DIRTY;
  }
}
