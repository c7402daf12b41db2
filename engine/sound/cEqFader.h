#pragma once
// Moves one equaliser unit from its current setting to a preset, one step
// per game frame. The sound system owns four, one per unit.
#include "engine/sound/NativeSystemApple.h"
#include "engine/sound/sSound.h"

class rSoundEQ;

class sSound::cEqFader {
 public:
  enum : s32 { STATE_IDLE = 0, STATE_START = 1, STATE_FADING = 2 };

  cEqFader();
  virtual ~cEqFader();
  // Back to the defaults, idle; sends nothing.
  virtual void clear();
  // One game frame with the current table; `frameMsec` is the frame's length.
  virtual void update(const rSoundEQ* table, NativeSystemApple* native, f32 frameMsec);

  // A new request: the next update starts from what the unit reports.
  void request(s32 presetId, f32 fadeMsec);

  s32 getTarget() const { return mTarget; }
  s32 getState() const { return mState; }
  f32 getFadeTime() const { return mFadeTime; }
  f32 getElapsed() const { return mElapsed; }
  const NativeSystemApple::EffectParam& getParam() const { return mParam; }

 private:
  s32 mTarget = -1;
  s32 mState = STATE_IDLE;
  f32 mFadeTime = 0.0f;
  f32 mElapsed = 0.0f;
  NativeSystemApple::EffectParam mParam;
  f32 mStartFreq = 0.0f, mStartGain = 0.0f, mStartQ = 0.0f;
  f32 mFreqStep = 0.0f, mGainStep = 0.0f, mQStep = 0.0f;
};
