/*
 * Fades an equaliser unit linearly from the setting it reports to a preset. request() only notes
 * the target; the next update() reads the start values and works out steps per millisecond, later
 * ones send the values for the time elapsed, and the last sends the preset itself and goes idle. A
 * preset that cannot be found at either end clears the fader.
 */
#include "engine/sound/cEqFader.h"

#include "engine/sound/rSoundEQ.h"

namespace {
using Param = sSound::NativeSystemApple::EffectParam;

// A preset this fader can send: one of the four units.
const rSoundEQ::cEQData* findUnitPreset(const rSoundEQ* table, s32 id) {
  const rSoundEQ::cEQData* preset = table->findPreset(id);
  return preset && preset->mCategory < sSound::EQ_FADER_NUM ? preset : nullptr;
}
}  // namespace

sSound::cEqFader::cEqFader() { clear(); }

sSound::cEqFader::~cEqFader() = default;

void sSound::cEqFader::clear() {
  mTarget = -1;
  mState = STATE_IDLE;
  mFadeTime = mElapsed = 0.0f;
  mParam = Param();
  mParam.kind = 1;
  mParam.index = 0;
  mParam.eq = {0, 1, 2000, 0.0f, 0.7f};
  mStartFreq = mStartGain = mStartQ = 0.0f;
  mFreqStep = mGainStep = mQStep = 0.0f;
}

void sSound::cEqFader::request(s32 presetId, f32 fadeMsec) {
  mTarget = presetId;
  mFadeTime = fadeMsec;
  mState = STATE_START;
}

void sSound::cEqFader::update(const rSoundEQ* table, NativeSystemApple* native, f32 frameMsec) {
  // Without a table the state and the elapsed time stand still, so a request waits for one.
  if (!table) return;
  switch (mState) {
    case STATE_START: {
      mState = STATE_FADING;
      mElapsed = 0.0f;
      // Without a fade time the next frame applies the preset.
      if (!(mFadeTime > 0.0f)) return;
      const rSoundEQ::cEQData* preset = findUnitPreset(table, mTarget);
      if (!preset) {
        clear();
        return;
      }
      mParam.kind = 1;
      mParam.index = preset->mCategory;
      if (native) native->getEffectParam(&mParam);
      mStartFreq = f32(mParam.eq.freq);
      mStartGain = mParam.eq.gain;
      mStartQ = mParam.eq.q;
      // On/off and type cannot be blended, so they take the preset's values with the first step
      // sent.
      mParam.eq.enable = preset->mEnable ? 1 : 0;
      mParam.eq.type = preset->mType;
      // From 1,000 to 3,000 Hz in 500 ms is 4 Hz per millisecond, so 16 ms in the unit gets 1,064
      // Hz.
      mFreqStep = (f32(preset->mFreq) - mStartFreq) / mFadeTime;
      mGainStep = (preset->mGain - mStartGain) / mFadeTime;
      mQStep = (preset->mQ - mStartQ) / mFadeTime;
      return;
    }
    case STATE_FADING: {
      mElapsed += frameMsec;
      // Values are worked out from the start values and not from the last step, so rounding does
      // not add up. The frequency offset is signed, as a falling fade has a negative step.
      if (mFadeTime - mElapsed > 0.0f) {
        // Whole hertz between the ends.
        mParam.eq.freq = u32(s64(mStartFreq) + s64(mElapsed * mFreqStep));
        mParam.eq.gain = mStartGain + mGainStep * mElapsed;
        mParam.eq.q = mStartQ + mQStep * mElapsed;
        if (native) native->setEffectParam(mParam);
        return;
      }
      // Looked up again because the table passed in may differ from the one the fade began with.
      const rSoundEQ::cEQData* preset = findUnitPreset(table, mTarget);
      if (!preset) {
        clear();
        return;
      }
      mParam.kind = 1;
      mParam.index = preset->mCategory;
      mParam.eq = {u8(preset->mEnable ? 1 : 0), preset->mType, preset->mFreq, preset->mGain, preset->mQ};
      if (native) native->setEffectParam(mParam);
      mFadeTime = mElapsed = 0.0f;
      mState = STATE_IDLE;
      return;
    }
    default:
      return;
  }
}
