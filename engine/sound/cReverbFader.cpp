/*
 * Fades an effect chain's output level and seven reverb values in a straight line from what the
 * native system reports to a preset. A request only stores target and duration; the next update
 * captures start values and per-millisecond steps, and later ones send interpolated values. Once
 * the elapsed time reaches the duration, the preset's exact values go out and the fader is idle
 * again.
 */
#include "engine/sound/cReverbFader.h"

#include <cmath>

#include "engine/sound/rSoundReverb.h"

namespace {
using Param = sSound::NativeSystemApple::EffectParam;

// The preset's seven values in the order the reverb unit takes them.
void presetValues(const rSoundReverb::cSoundReverbData& p, f32 out[7]) {
  out[0] = p.mDryWetMix;
  out[1] = p.mGain;
  out[2] = p.mMinDelayTime;
  out[3] = p.mMaxDelayTime;
  out[4] = p.mDecayTimeAt0Hz;
  out[5] = p.mDecayTimeAtNyquist;
  out[6] = p.mRandomizeReflections;
}
}  // namespace

sSound::cReverbFader::cReverbFader(u32 chain) : mChain(chain) {
  mParam.kind = 0;
  mParam.index = chain;
}

sSound::cReverbFader::~cReverbFader() = default;

void sSound::cReverbFader::clear() {
  mTarget = -1;
  mState = STATE_IDLE;
  mDuration = mElapsed = 0.0f;
  mStartLevel = mLevelStep = 0.0f;
  for (u32 i = 0; i < VALUE_NUM; ++i) mStart[i] = mStep[i] = 0.0f;
}

void sSound::cReverbFader::request(s32 presetId, f32 fadeMsec) {
  mTarget = presetId;
  mDuration = fadeMsec;
  mState = STATE_START;
}

f32 sSound::cReverbFader::levelFromDecibel(f32 decibel) {
  // Twenty decibels make a factor of ten: -20 gives 0.1 and 0 gives 1.
  return decibel <= MIN_DECIBEL ? 0.0f : std::pow(10.0f, decibel / 20.0f);
}

void sSound::cReverbFader::readCurrent(NativeSystemApple* native) {
  mParam.kind = 0;
  mParam.index = mChain;
  if (native) native->getEffectParam(&mParam);
  // What the chain reports may carry its own kind and index; ours go out.
  mParam.kind = 0;
  mParam.index = mChain;
}

void sSound::cReverbFader::update(const rSoundReverb* table, NativeSystemApple* native, f32 frameMsec) {
  if (!table) return;
  switch (mState) {
    case STATE_START: {
      mState = STATE_FADING;
      mElapsed = 0.0f;
      // Written as a negation so that zero, negative and NaN durations all skip the divisions
      // below. The state is already fading, so the next update goes straight to its final branch.
      if (!(mDuration > 0.0f)) {
        readCurrent(native);  // the next frame applies the preset
        return;
      }
      const rSoundReverb::cSoundReverbData* preset = table->findPreset(u32(mTarget));
      if (!preset) {
        // Nothing to fade toward: the fade ends here.
        clear();
        return;
      }
      readCurrent(native);
      mStartLevel = mParam.fx.outputLevel;
      // From level 0.5 to a 0 dB preset over 1000 ms the step is 0.0005, so 400 ms in the level is
      // 0.7.
      mLevelStep = (levelFromDecibel(preset->mOutputLevel) - mStartLevel) / mDuration;
      f32 target[VALUE_NUM];
      presetValues(*preset, target);
      for (u32 i = 0; i < VALUE_NUM; ++i) {
        mStart[i] = mParam.fx.reverb[i];
        mStep[i] = (target[i] - mStart[i]) / mDuration;
      }
      return;
    }
    case STATE_FADING: {
      mElapsed += frameMsec;
      if (mDuration - mElapsed > 0.0f) {
        mParam.fx.outputLevel = mStartLevel + mElapsed * mLevelStep;
        for (u32 i = 0; i < VALUE_NUM; ++i) mParam.fx.reverb[i] = mStart[i] + mElapsed * mStep[i];
        if (native) native->setEffectParam(mParam);
        return;
      }
      // Looked up again because each update is handed its table anew; the values sent last are
      // those the preset holds now.
      const rSoundReverb::cSoundReverbData* preset = table->findPreset(u32(mTarget));
      if (!preset) {
        clear();
        return;
      }
      mParam.kind = 0;
      mParam.index = mChain;
      mParam.fx.outputLevel = levelFromDecibel(preset->mOutputLevel);
      presetValues(*preset, mParam.fx.reverb);
      if (native) native->setEffectParam(mParam);
      mDuration = mElapsed = 0.0f;
      mState = STATE_IDLE;
      return;
    }
    default:
      return;
  }
}
