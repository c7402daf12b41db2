#pragma once
// Moves one effect chain's reverb from its current setting to a preset, one
// step per game frame. The sound system owns three, one per chain.
#include "engine/sound/NativeSystemApple.h"
#include "engine/sound/sSound.h"

class rSoundReverb;

class sSound::cReverbFader {
 public:
  enum : s32 { STATE_IDLE = 0, STATE_START = 1, STATE_FADING = 2 };
  static constexpr u32 VALUE_NUM = 7;

  explicit cReverbFader(u32 chain);
  virtual ~cReverbFader();
  // Start values and steps to 0, idle. The chain stays this fader's own, so
  // a later fade cannot land on another chain.
  virtual void clear();
  // One game frame with the current table; `frameMsec` is the frame's length.
  virtual void update(const rSoundReverb* table, NativeSystemApple* native, f32 frameMsec);

  // A new request: the next update starts from what the chain reports.
  void request(s32 presetId, f32 fadeMsec);

  // A preset's output level in dB as a linear gain (0 at -96 dB or lower).
  static f32 levelFromDecibel(f32 decibel);

  u32 getChain() const { return mChain; }
  s32 getTarget() const { return mTarget; }
  s32 getState() const { return mState; }
  f32 getDuration() const { return mDuration; }
  f32 getElapsed() const { return mElapsed; }
  const NativeSystemApple::EffectParam& getParam() const { return mParam; }

 private:
  void readCurrent(NativeSystemApple* native);

  s32 mTarget = -1;
  s32 mState = STATE_IDLE;
  f32 mDuration = 0.0f;
  f32 mElapsed = 0.0f;
  u32 mChain;
  NativeSystemApple::EffectParam mParam;
  f32 mStartLevel = 0.0f;
  f32 mLevelStep = 0.0f;
  f32 mStart[VALUE_NUM] = {};
  f32 mStep[VALUE_NUM] = {};
};
