#pragma once
// A voice of the sound system: one playing sound. The base holds what every
// voice shares (identity, state and pending command, placement, levels, the
// gains worked out for its output handle) and the shared behaviour; the
// sound-effect and stream voices add their own sources and update. Voices
// are changed only under the sound lock; the fields the lock-free queries
// read are atomics.
#include <atomic>

#include "engine/framework/cUnitRef.h"
#include "engine/sound/NativeSystemApple.h"

class cResource;
class rSoundSource;

class sSound::cVoice {
 public:
  enum : u32 { TYPE_SE = 0, TYPE_STREAM = 1 };
  enum : u32 {
    FLAG_OUTPUT_STARTED = 1u << 0,
    FLAG_DIRTY = 1u << 1,
    FLAG_AMP_ENVELOPE = 1u << 2,
    FLAG_PITCH_ENVELOPE = 1u << 3,
    FLAG_FILTER_ON = 1u << 4,
    FILTER_TYPE_SHIFT = 5,  // 3 bits
  };
  enum : u32 { PAN_CONTINUOUS = 1u << 0, PAN_UPDATE_NOW = 1u << 1 };
  using Callback = void (*)(VoiceRef& voice, u64 word);

  enum : s32 { CMD_NONE, CMD_START, CMD_STOP, CMD_PAUSE, CMD_RESUME, CMD_PREPARE };
  enum : s32 { PAUSE_FADE_NONE, PAUSE_FADE_OUT, PAUSE_FADE_IN };
  enum : s32 { FADE_NONE = 0, FADE_RUNNING = 2 };

  // A play's group values as the set-ups of both kinds of voice carry them.
  struct GroupSetup {
    u8 limitScope = 0;
    s32 limitKey[3] = {};
    u32 priority = 0, equalPriorityRule = 0, voiceLimit = 0, holdTime = 0;
  };

  explicit cVoice(u32 type = TYPE_SE) : mType(type) {}
  virtual ~cVoice() = default;   // 0, 1
  virtual void start();          // 2
  virtual void stop() {}         // 3
  virtual void update() {}       // 4
  virtual void release();        // 5

  // Back to the values after initialisation (the handle is not touched).
  virtual void initFields();
  // The pending command, then cleared; the update cycle calls this first.
  void doCommand();
  void pause();
  virtual void resume();         // 6
  // Pending command 5: stream voices only.
  virtual void prepare() {}
  // The release of a play; voices without envelopes have nothing to do.
  virtual void keyOff() {}
  virtual bool isReleaseStarted() const { return false; }
  // A parameter code with its block; the clamps follow every code.
  virtual void setParameter(s32 code, const sSound::Params& block);
  // Priorities above 127 are kept as 127.
  void setGroup(const GroupSetup& g);
  // The end of a play's set-up: the callback, called once here, the
  // voice-start hook and the voice's start number.
  void announceStart(Callback function, u64 word);
  void setCallback(Callback function, u64 word) {
    mpCallback = function;
    mCallbackWord = word;
  }
  // Drops the unit once it is gone; in joint mode reads the joint's matrix
  // (only on the game thread, under the sound lock); then the distance to
  // the listener. At set-up the position queued with the record is used.
  void refreshPosition(bool readJoint);

  // Shared steps of the voices' updates.
  void baseUpdate();
  void computeGains(bool force = false);
  void pauseFadeStep();
  f32 getPitchRatio() const;

  bool isFilterOn() const { return (mFlags & FLAG_FILTER_ON) != 0; }
  u32 getFilterType() const { return (mFlags >> FILTER_TYPE_SHIFT) & 7; }
  void setFilter(bool on, u32 type) {
    mFlags = (mFlags & ~(FLAG_FILTER_ON | (7u << FILTER_TYPE_SHIFT))) | (on ? u32(FLAG_FILTER_ON) : 0u) |
             ((type & 7) << FILTER_TYPE_SHIFT);
  }

  u32 mType;
  u32 mIndex = 0;  // the voice's number in its pool, also its handle's
  // Identity and grouping.
  // The fields the sound system's queries read on other threads are atomics,
  // released by the writer.
  std::atomic<cResource*> mpRequest{nullptr};  // the request table (a stream voice's stream table)
  std::atomic<s32> mRequestNo{-1};
  std::atomic<u64> mOwner{~0ull};
  u64 mUserValue = 0;
  u64 mUserWord[2] = {};
  u8 mLimitScope = 0;
  s32 mLimitKey[3] = {};
  u32 mPriority = 0;
  u8 mEqualPriorityRule = 0;
  u32 mVoiceLimit = 0;
  u32 mHoldTime = 0;
  u32 mCategory = 0;
  u32 mListener = 0;
  std::atomic<s32> mStartNo{-1};
  // State.
  std::atomic<s32> mState{0};  // 0 idle, 1 playing, 2 paused, 3 prepared, 4 stopping
  std::atomic<u32> mPlayPosition{0};  // a stream voice's playing position in samples, written back by its handle
  s32 mCommand = 0;  // 0 none, 1 start, 2 stop, 3 pause, 4 resume, 5 prepare
  u32 mPauseReasons = 0;
  u32 mStartTime = 0, mPauseTime = 0, mStartDelay = 0, mLastUpdate = 0, mSinceUpdate = 0;
  u32 mFlags = FLAG_DIRTY;
  bool mError = false;  // the voice cannot go on (a stream buffer could not be had)
  u32 mPanFlags = PAN_CONTINUOUS | PAN_UPDATE_NOW;
  // Placement.
  s32 mMode = 0;
  f32 mPosition[3] = {};
  cUnitRef<> mUnit;  // an attached voice's unit: empty once the unit is gone
  s32 mJoint = -1;
  f32 mOffset[3] = {};
  f32 mDistance = 0.0f;
  // Levels and pitch.
  f32 mVolume = 1.0f, mSend = 0.0f;
  f32 mVolumeFactor = 1.0f, mSendFactor = 1.0f;
  f32 mVolumeFactor2 = 1.0f, mSendFactor2 = 1.0f;
  s32 mPan = -1;
  s32 mPitchOffset = 0;
  u32 mChannels = 0;
  u32 mOutputChannels = 2;
  s32 mVolumeCurve = -1, mSendCurve = -1, mDirectional = -1;
  s32 mChain2 = -1, mChain4 = -1;  // the two-chain and four-chain graphs' chains; -1 dry
  f32 mRegionLevel = 0.0f, mRegionPitch = 0.0f;
  s8 mRegionPan = 0;
  f32 mEnvelopeGain = 1.0f, mPrevEnvelopeGain = 1.0f, mFilterFactor = 1.0f;
  // Computed for the handle: the panned channel levels are gains 0 and 1, a
  // mono sound's two pan gains 2 and 3.
  f32 mPanAngle = 0.0f;
  f32 mChannelGain[4] = {};
  f32 mSendGain = 0.0f;
  f32 mPitchRatio = 1.0f;
  f32 mFilterFreq = 2000.0f, mFilterGain = 0.0f, mFilterQ = 0.7f, mFilterFreqSent = 2000.0f;
  // Pause fade and volume fade.
  s32 mPauseFadeMode = 0;
  f32 mPauseFadeLevel = 1.0f, mPauseFadeStep = 0.0f;
  s32 mFadeMode = 0;
  u32 mFadeTime = 0;
  f32 mFadeVolumeTarget = 0.0f, mFadeSendTarget = 0.0f;
  f32 mFadeVolumeStart = 0.0f, mFadeSendStart = 0.0f, mFadeVolumeNow = 0.0f, mFadeSendNow = 0.0f;
  f32 mFadeVolumeStep = 0.0f, mFadeSendStep = 0.0f;
  // A sound-effect voice's region source, which decides isLoop; a stream
  // voice answers from its source slot and leaves this empty.
  const rSoundSource* mpSource = nullptr;
  // Links.
  NativeSystemApple::VoiceHandle* mpHandle = nullptr;
  Callback mpCallback = nullptr;
  u64 mCallbackWord = 0;
};

// What a per-voice callback is given.
class sSound::VoiceRef {
 public:
  explicit VoiceRef(cVoice* voice) : mpVoice(voice) {}
  void setVolumeFactor(f32 f) { mpVoice->mVolumeFactor = f; }
  void setSendFactor(f32 f) { mpVoice->mSendFactor = f; }
  s32 getRequestNo() const { return mpVoice->mRequestNo.load(std::memory_order_acquire); }
  u64 getOwner() const { return mpVoice->mOwner.load(std::memory_order_acquire); }
  s32 getState() const { return mpVoice->mState.load(std::memory_order_acquire); }
  bool isSe() const { return mpVoice->mType == cVoice::TYPE_SE; }
  bool isStream() const { return mpVoice->mType == cVoice::TYPE_STREAM; }
  cResource* getRequestTable() const { return isSe() ? mpVoice->mpRequest.load(std::memory_order_acquire) : nullptr; }
  cResource* getStreamTable() const {
    return isStream() ? mpVoice->mpRequest.load(std::memory_order_acquire) : nullptr;
  }
  bool isLoop() const;
  cVoice* getVoice() const { return mpVoice; }

 private:
  cVoice* mpVoice;
};
