/*
 * Runs a streamed voice through its states: 0 idle, 1 playing, 2 paused, 3 preparing, 4 stopping.
 * Setup leaves a command pending; start or prepare then takes a native handle, loaderStep
 * attaches, opens and feeds the source, and update starts the output once data is ready. To end,
 * stop moves to state 4, loaderStep stops the handle, update asks for the hand-over, loaderStep
 * closes the source, and a later update releases the voice. Methods call each other while they
 * hold mLock, as forceIdle, release and initFields do, so it has to be a recursive lock.
 */
#include "engine/sound/cStreamVoice.h"

#include "engine/framework/uCoord.h"
#include "engine/sound/VoiceHandle.h"
#include "engine/sound/rSoundSource.h"

namespace {

u32 now() {
  const sSound* s = sSound::get();
  return s ? s->getSoundTime() : 0;
}

f32 clampGain(f32 x) { return x < 0.0f ? 0.0f : x > sSound::MAX_GAIN ? sSound::MAX_GAIN : x; }

using StreamHandle = sSound::NativeSystemApple::StreamVoiceHandle;

}  // namespace

sSound::cStreamVoice::cStreamVoice() : cVoice(TYPE_STREAM) { nativeMutexInit(&mLock); }

sSound::cStreamVoice::~cStreamVoice() {
  forceIdle();
  nativeMutexTerm(&mLock);
}

void sSound::cStreamVoice::dropReferences() {
  if (mpSourceRef) mpSourceRef->release();
  if (mpTableRef) mpTableRef->release();
  mpSourceRef = nullptr;
  mpTableRef = nullptr;
  mpSource = nullptr;
}

// Also reached through cVoice::release, whose call to initFields is virtual; that is how the
// counted source and table are given back. The handle isn't touched here, so it must be released
// first.
void sSound::cStreamVoice::initFields() {
  NativeScopedLock hold(&mLock);
  cVoice::initFields();
  dropReferences();
  mpSlot = nullptr;
  mpEntry = nullptr;
  mSourceKind = 0;
  mStartPosition = 0;
  mStartMarker = -1;
  mMarkerMode = MARKER_ID;
  mMarkerIndex = rSoundSource::NO_MARKER;
  mNotStarted = mFadingOutToStop = false;
  mStreamFade = 0;
  mEnd.store(false, std::memory_order_release);
  mSourceStreamOpen.store(false, std::memory_order_release);
  // With no source attached there is nothing for the load thread to stop, so a stop before the
  // first loaderStep can go straight to the hand-over.
  mHandleStopped.store(true, std::memory_order_release);
  mHandOver.store(HANDOVER_NONE, std::memory_order_release);
}

void sSound::cStreamVoice::release() {
  NativeScopedLock hold(&mLock);
  if (mpHandle) mpHandle->freeBuffers();
  cVoice::release();  // re-initialises, references included
}

void sSound::cStreamVoice::forceIdle() {
  NativeScopedLock hold(&mLock);
  if (mpHandle) {
    mpHandle->closeSource();
    mpHandle->stop();
  }
  release();
}

void sSound::cStreamVoice::setupFields(const Setup& s) {
  NativeScopedLock hold(&mLock);
  // A voice taken over while it still plays gives its native voice back first.
  if (mpHandle) forceIdle();
  initFields();
  const rSoundStreamRequest::Entry* e = s.entry;
  // Comes after initFields, which releases the voice's old table and clears the pointer. The
  // caller must hold its own reference, as the old one may be to the same table.
  if (s.table) s.table->addRef();
  mpTableRef = s.table;
  mpEntry = e;
  mpSlot = e ? e->pSlot : nullptr;
  mpRequest.store(s.table, std::memory_order_release);
  mRequestNo.store(e ? s32(e->requestNumber) : -1, std::memory_order_release);
  mOwner.store(s.owner, std::memory_order_release);
  mUserValue = s.userValue;
  if (e) {
    mSourceKind = e->sourceKind;
    mLimitScope = e->limitScope;
    mLimitKey[0] = e->limitKey1;
    mLimitKey[1] = e->limitKey2;
    mLimitKey[2] = e->limitKey3;
    mPriority = e->priority > 127 ? 127 : e->priority;
    mEqualPriorityRule = e->equalPriority != 0;
    mVoiceLimit = e->voiceLimit;
    mHoldTime = e->holdTime;
    mCategory = e->category < 0 || e->category >= 6 ? 1 : u32(e->category);
    // In plain mode -1 becomes 64, which computeGains turns into angle 0; with a position or
    // joint, -1 stays and means panning by position.
    mPan = s.mode == sSound::PLAY_PLAIN && e->pan == -1 ? 64 : e->pan;
    mPitchOffset = e->pitch > 2400 ? 2400 : e->pitch < -2400 ? -2400 : e->pitch;
    mVolume = clampGain(sSound::decibelToLinear(e->volume));
    mSend = clampGain(sSound::decibelToLinear(e->send));
    // Sends below 0.001, which is -60 dB, count as none.
    if (mSend < 0.001f) mSend = 0.0f;
    mStartDelay = s.prepare || e->delay < 0 ? 0 : u32(e->delay);
    mChain2 = e->chain2;
    mChain4 = e->chain4;
    mVolumeCurve = e->volumeCurve;
    mSendCurve = e->sendCurve;
    mDirectional = e->directional;
  }
  if (s.group) setGroup(s);
  // The table's copy of the format lets the handle be taken before the
  // source's file is opened.
  mChannels = mpSlot ? mpSlot->channels : 0;
  mMode = s.mode == sSound::PLAY_JOINT || s.mode == sSound::PLAY_POSITION ? s.mode : sSound::PLAY_PLAIN;
  if (mMode != sSound::PLAY_PLAIN)
    for (int c = 0; c < 3; ++c) mPosition[c] = s.position[c];
  if (mMode == sSound::PLAY_JOINT) {
    mUnit = s.unit;
    mJoint = s.joint;
  }
  refreshPosition(false);
  mNotStarted = true;
  // With CMD_START pending the voice stays in state 0 until doCommand runs, so start position,
  // marker and delay can still be set; CMD_PREPARE already shuts these out.
  mCommand = s.prepare ? CMD_PREPARE : CMD_START;
  mFlags |= FLAG_DIRTY;
}

void sSound::cStreamVoice::finishSetup(const Setup& s) {
  NativeScopedLock hold(&mLock);
  announceStart(s.callback, s.callbackWord);
  // The callback may have changed the position or levels, so distance and gains are worked out
  // after it.
  refreshPosition(false);
  computeGains(true);
  mFlags |= FLAG_DIRTY;
}

void sSound::cStreamVoice::takeHandle() {
  NativeScopedLock hold(&mLock);
  if (mpHandle) return;
  sSound* system = sSound::get();
  NativeSystemApple* back = system ? system->getNativeSystem() : nullptr;
  // Without a handle the voice stays silent until it is stopped.
  NativeSystemApple::VoiceHandle* handle = back ? back->acquireVoiceHandle(1, mIndex, this) : nullptr;
  if (!handle) return;
  mpHandle = handle;
  handle->updateParameters();
  handle->sendGain();
  handle->sendRate();
}

void sSound::cStreamVoice::start() {
  NativeScopedLock hold(&mLock);
  if (mState.load(std::memory_order_acquire) == 0 && mpSlot) takeHandle();
  cVoice::start();
  // cVoice::start pauses at once when a pause reason is set; the state is then 2, and the voice
  // counts as not started until it is resumed.
  if (mState.load(std::memory_order_acquire) == 1) mNotStarted = false;
}

void sSound::cStreamVoice::prepare() {
  NativeScopedLock hold(&mLock);
  if (mState.load(std::memory_order_acquire) != 0) return;
  mState.store(3, std::memory_order_release);
  if (mpSlot) takeHandle();
}

void sSound::cStreamVoice::resume() {
  NativeScopedLock hold(&mLock);
  // A prepared voice keeps the resume until its data is ready and it pauses.
  if (mState.load(std::memory_order_acquire) == 3) {
    // doCommand clears mCommand before it calls here, so this request survives and is tried again
    // at the next doCommand.
    mCommand = CMD_RESUME;
    return;
  }
  cVoice::resume();
  if (mState.load(std::memory_order_acquire) == 1) mNotStarted = false;
}

void sSound::cStreamVoice::stop() {
  NativeScopedLock hold(&mLock);
  const s32 state = mState.load(std::memory_order_acquire);
  if (state != 1 && state != 2 && state != 3) return;
  // Zero gains silence the output; the native stop is left to loaderStep, which sees state 4.
  for (f32& g : mChannelGain) g = 0.0f;
  mSendGain = 0.0f;
  if (mpHandle) {
    mpHandle->updateParameters();
    mpHandle->sendGain();
  }
  mState.store(4, std::memory_order_release);
}

void sSound::cStreamVoice::setParameter(s32 code, const sSound::Params& p) {
  NativeScopedLock hold(&mLock);
  // loaderStep uses the start position when it attaches the source, in states 1 to 3, so a change
  // after that would have no effect.
  const bool settable = mState.load(std::memory_order_acquire) == 0 && mCommand != CMD_PREPARE;
  if (code == 24 && settable) {
    mStartPosition = p.u;
    mStartMarker = -1;
  } else if (code == 25 && settable) {
    mStartMarker = p.s;
    mMarkerMode = p.raw[4];
  }
  cVoice::setParameter(code, p);
}

void sSound::cStreamVoice::findStartPosition(const rSoundSource* source) {
  if (mStartMarker != -1) {
    u32 m = mMarkerIndex;
    switch (mMarkerMode) {
      case MARKER_ID: m = source->findMarker(u32(mStartMarker)); break;
      case MARKER_POSITION: m = source->findMarkerRegion(u32(mStartMarker)); break;
      case MARKER_INDEX: m = u32(mStartMarker) & 0xFFFF; break;
      default: break;
    }
    mMarkerIndex = u16(m);
    // The index is checked before the marker is read. In a looping source with its loop end at
    // 48000, a marker at 48000 is accepted, and one at 50000 starts from 0 because it lies past
    // the loop.
    const bool inside = m < source->getMarkerNum() &&
                        (!source->isLoop() || source->getMarkers()[m].position <= source->getLoopEnd());
    mStartPosition = inside ? source->getMarkerPosition(m) : 0;
  }
  mPlayPosition.store(mStartPosition, std::memory_order_release);
}

// Attaches the source the first time, opens and prefills until the handle is prepared, and keeps
// refilling. A failure on the way sets mEnd, which makes update take the voice down.
void sSound::cStreamVoice::loaderStep() {
  NativeScopedLock hold(&mLock);
  auto* handle = static_cast<StreamHandle*>(mpHandle);
  const s32 state = mState.load(std::memory_order_acquire);
  if (!mEnd.load(std::memory_order_acquire) && handle) {
    if (state == 1 || state == 2 || state == 3) {
      bool ok = true;
      if (!mpSourceRef) {
        auto* table = static_cast<rSoundStreamRequest*>(mpTableRef);
        rSoundSource* source = mpSlot && table ? table->getSource(mpSlot) : nullptr;
        ok = source != nullptr;
        if (ok) {
          source->addRef();
          mpSourceRef = source;
          findStartPosition(source);
          handle->setSource(source, mStartPosition, source->isLoop());
          mError = false;
          ok = handle->attach(this) && !mError;
        }
        if (ok) {
          refreshPosition(false);
          computeGains(true);
          mPitchRatio = getPitchRatio();
          if (isFilterOn()) mFilterFreqSent = mFilterFreq * mFilterFactor;
          handle->updateParameters();
          handle->sendGain();
          handle->sendRate();
          handle->sendFilter();
          // From here on a stop needs the load thread: update doesn't ask for the hand-over until
          // loaderStep has stopped the handle.
          mHandleStopped.store(false, std::memory_order_release);
        }
      }
      if (ok && !handle->isPrepared()) {
        ok = handle->openSource();
        if (ok) {
          mSourceStreamOpen.store(true, std::memory_order_release);
          // Refused while the sound lock is busy: the next step tries again.
          handle->prefill();
        }
      }
      if (ok)
        handle->refill();
      else
        mEnd.store(true, std::memory_order_release);
    } else if (state == 4 && !mHandleStopped.load(std::memory_order_acquire)) {
      handle->stop();
      mHandleStopped.store(true, std::memory_order_release);
    }
  }
  if (mHandOver.load(std::memory_order_acquire) == HANDOVER_ASKED) {
    // The source is closed before HANDOVER_DONE is stored, because update releases the handle as
    // soon as it sees that value. This part runs after a failure too, when mEnd skips the block
    // above.
    if (handle) handle->closeSource();
    mSourceStreamOpen.store(false, std::memory_order_release);
    mHandOver.store(HANDOVER_DONE, std::memory_order_release);
  }
}

void sSound::cStreamVoice::startOutput(u32 t) {
  // A refused connect leaves FLAG_OUTPUT_STARTED clear, so a later update tries again.
  if (!mpHandle->connect()) return;
  mpHandle->play();
  mFlags |= FLAG_OUTPUT_STARTED;
  // Makes mSinceUpdate 0 in the same update, so a fade doesn't count the wait before the sound
  // began.
  mLastUpdate = t;
}

void sSound::cStreamVoice::update() {
  NativeScopedLock hold(&mLock);
  const u32 t = now();
  s32 state = mState.load(std::memory_order_acquire);
  auto askHandOver = [this] {
    s32 none = HANDOVER_NONE;
    // Swaps from HANDOVER_NONE only, so a hand-over already asked for or done isn't set back.
    if (mHandleStopped.load(std::memory_order_acquire))
      mHandOver.compare_exchange_strong(none, HANDOVER_ASKED, std::memory_order_acq_rel);
  };
  if (!mEnd.load(std::memory_order_acquire)) {
    const bool started = (mFlags & FLAG_OUTPUT_STARTED) != 0;
    bool more = true;
    if (state == 1) {
      if (started && mpHandle) {
        mpHandle->reportPosition();
        // A finished stream keeps its voice until delay and hold time are over: with 100 and 500
        // it stops once more than 600 ms have passed since mStartTime. The subtraction is in s64,
        // so a start time later than t gives a negative number, not a huge one.
        if (mpHandle->isFinished() && s64(t) - s64(mStartTime) > s64(mStartDelay) + s64(mHoldTime)) {
          stop();
          state = 4;
        }
        askHandOver();
      } else if (!started && mpHandle && s64(t) - s64(mStartTime) >= s64(mStartDelay) && mpHandle->isPrepared()) {
        startOutput(t);
      }
    } else if (state == 3) {
      if (mpHandle && mpHandle->isPrepared()) {
        mState.store(2, std::memory_order_release);
        mPauseTime = t;
      }
      more = false;
    } else if (state == 4) {
      askHandOver();
      more = false;
    }
    if (more && (state == 1 || state == 2)) {
      mSinceUpdate = t - mLastUpdate;
      mLastUpdate = t;
      // The fade-out of a stolen voice runs alone; a pause fade reaching 0 meanwhile could pause
      // the voice before it stops.
      if (!mFadingOutToStop) pauseFadeStep();
      // Stream fades wait for the output, so a fade-in isn't used up during the start delay.
      if (state == 1 && (mFlags & FLAG_OUTPUT_STARTED)) streamFadeStep();
      if (mStreamFade) mFlags |= FLAG_AMP_ENVELOPE;
      else mFlags &= ~u32(FLAG_AMP_ENVELOPE);
    }
  }
  // After a load failure an open source has to be closed by the load thread first; with none open
  // the voice is released in this same update.
  if (mEnd.load(std::memory_order_acquire) && mHandOver.load(std::memory_order_acquire) == HANDOVER_NONE)
    mHandOver.store(mSourceStreamOpen.load(std::memory_order_acquire) ? HANDOVER_ASKED : HANDOVER_DONE,
                    std::memory_order_release);
  if (mHandOver.load(std::memory_order_acquire) == HANDOVER_DONE) {
    release();
    return;
  }
  state = mState.load(std::memory_order_acquire);
  if (state == 1 || state == 2)
    baseUpdate();
  else if (state == 0 && mpSourceRef)
    dropReferences();
}

void sSound::cStreamVoice::fadeOutToStop(u32 ms) {
  NativeScopedLock hold(&mLock);
  if (mFadingOutToStop) return;
  streamFade(FADE_OUT_STOP, ms, 0.0f, 0.0f);
  // Set after the call, because streamFade returns early once this is true.
  mFadingOutToStop = true;
}

// Steps are levels per millisecond, applied by streamFadeStep. A new fade starts from mVolume and
// mSend, which hold the level a running fade has reached; FADE_IN starts from 0.
void sSound::cStreamVoice::streamFade(s32 kind, u32 ms, f32 a, f32 b) {
  NativeScopedLock hold(&mLock);
  if (mFadingOutToStop) return;
  const f32 t = f32(ms);
  f32 volume = mVolume, send = mSend;
  switch (kind) {
    case FADE_IN:
      mFadeVolumeNow = mFadeVolumeStart = 0.0f;
      mFadeSendNow = mFadeSendStart = 0.0f;
      mFadeVolumeTarget = a;
      mFadeSendTarget = b;
      // A fade to 0.8 over 400 ms steps 0.002 per ms, so a 16 ms update adds 0.032.
      mFadeVolumeStep = ms ? a / t : 1.0f;
      mFadeSendStep = ms ? b / t : 1.0f;
      mVolume = mSend = 0.0f;
      mStreamFade = kind;
      mFlags |= FLAG_DIRTY | FLAG_AMP_ENVELOPE;
      return;
    case FADE_OUT_STOP:
      if (!(mFlags & FLAG_OUTPUT_STARTED)) {
        mCommand = CMD_STOP;
        return;
      }
      mFadeVolumeNow = mFadeVolumeStart = mVolume;
      mFadeSendNow = mFadeSendStart = mSend;
      mFadeVolumeTarget = mFadeSendTarget = 0.0f;
      mFadeVolumeStep = ms ? -mVolume / t : 0.0f;
      mFadeSendStep = ms ? -mSend / t : 0.0f;
      // A fade-out with no time, or from two levels of 0, would have steps of 0 and never end; -1
      // per ms ends it almost at once.
      if (ms == 0 || (mFadeVolumeStep == 0.0f && mFadeSendStep == 0.0f)) mFadeVolumeStep = mFadeSendStep = -1.0f;
      mStreamFade = kind;
      mFlags |= FLAG_AMP_ENVELOPE;
      return;
    case FADE_ABSOLUTE:
      volume = a;
      send = b;
      break;
    case FADE_RELATIVE:
      volume = mVolume * a;
      send = mSend * b;
      break;
    case FADE_PERCENT:
      // Percent is of the entry's own level, not the current one: 50 with an entry at 0 dB gives
      // 0.5, whatever mVolume is. Without an entry both targets are 0.
      volume = send = 0.0f;
      if (mpEntry) {
        volume = a / 100.0f * sSound::decibelToLinear(mpEntry->volume);
        send = b / 100.0f * sSound::decibelToLinear(mpEntry->send);
      }
      break;
    default: return;
  }
  mFadeVolumeTarget = clampGain(volume);
  mFadeSendTarget = clampGain(send);
  mFadeVolumeNow = mFadeVolumeStart = mVolume;
  mFadeSendNow = mFadeSendStart = mSend;
  mFadeVolumeStep = ms ? (mFadeVolumeTarget - mVolume) / t : 0.0f;
  mFadeSendStep = ms ? (mFadeSendTarget - mSend) / t : 0.0f;
  if (ms == 0 || (mFadeVolumeStep == 0.0f && mFadeSendStep == 0.0f)) mFadeVolumeStep = mFadeSendStep = 1.0f;
  mStreamFade = kind;
  mFlags |= FLAG_AMP_ENVELOPE;
}

void sSound::cStreamVoice::streamFadeStep() {
  if (!mStreamFade) return;
  const f32 ms = f32(mSinceUpdate);
  mFadeVolumeNow += mFadeVolumeStep * ms;
  mFadeSendNow += mFadeSendStep * ms;
  if (mStreamFade == FADE_OUT_STOP) {
    // Either level reaching 0 ends both and queues the stop; a level whose step is 0 can't end the
    // fade by itself.
    if ((mFadeVolumeStep < 0.0f && mFadeVolumeNow <= 0.0f) || (mFadeSendStep < 0.0f && mFadeSendNow <= 0.0f)) {
      mFadeVolumeNow = mFadeSendNow = 0.0f;
      mStreamFade = 0;
      mCommand = CMD_STOP;
    }
  } else {
    // A forced step of 1 with nowhere to rise to still ends at once.
    auto passed = [](f32 now, f32 start, f32 target, f32 step) {
      return (step > 0.0f && (now >= target || target <= start)) || (step < 0.0f && now <= target);
    };
    if (passed(mFadeVolumeNow, mFadeVolumeStart, mFadeVolumeTarget, mFadeVolumeStep) ||
        passed(mFadeSendNow, mFadeSendStart, mFadeSendTarget, mFadeSendStep)) {
      mFadeVolumeNow = mFadeVolumeTarget;
      mFadeSendNow = mFadeSendTarget;
      mStreamFade = 0;
    }
  }
  if (mFadeVolumeNow < 0.0f) mFadeVolumeNow = 0.0f;
  if (mFadeSendNow < 0.0f) mFadeSendNow = 0.0f;
  mVolume = mFadeVolumeNow;
  mSend = mFadeSendNow;
  // Without this baseUpdate could skip computeGains, and the new level would wait for the next
  // frame.
  mFlags |= FLAG_DIRTY;
}
