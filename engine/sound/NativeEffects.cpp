/*
 * Keeps equaliser and reverb settings as plain values and carries them to the graph's units.
 * Writing a setting, through setEffectParam or setEqEnable, changes only the stored value; it
 * reaches a unit once applyEqSetting and sendFilter, or refreshReverb, push it on through setEq
 * and setReverb. applyEqSetting must run before sendFilter, since it marks the filter that
 * sendFilter then spends. setReverb compares with a cache in the Graph under the STATE lock, and
 * buildGraph invalidates that cache for new units.
 */
#include "engine/sound/NativeSystemApple.h"

// The back end's equalisers and effects: the settings objects, the reverb
// effect of a chain, and the units they set.
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxThread.h"
#include "engine/sound/NativeLockOrder.h"
#include "engine/sound/VoiceHandle.h"
#include "engine/sound/cAudioReverb.h"
#include "engine/sound/cVoice.h"
#include "platform/ios/NativeBridge.h"

using NSA = sSound::NativeSystemApple;

KX_DEFINE_DTI_NAMED(NSA::EQ, "sSound::NativeSystemApple::EQ", KxObject, 0);
KX_DEFINE_DTI_NAMED(NSA::Effect, "sSound::NativeSystemApple::Effect", KxObject, 0);
KX_DEFINE_DTI_NAMED(NSA::ReverbEffect, "sSound::NativeSystemApple::ReverbEffect", NSA::Effect, 0);

// ---------------------------------------------------------------------------
// Settings and effect objects

void NSA::EQ::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("mEnable", this, &mEnable);
  list->addField<KX_PROP_U32>("mType", this, &mType);
  list->addField<KX_PROP_U32>("mFreq", this, &mFreq);
  list->addField<KX_PROP_F32>("mGain", this, &mGain);
  list->addField<KX_PROP_F32>("mQ", this, &mQ);
}

NSA::Effect::Effect(u32 type) : mType(type) {}

NSA::Effect::~Effect() { releaseOwner(); }

void NSA::Effect::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_BOOL>("mEnable", this, &Effect::getEnable, &Effect::setEnable);
  list->addAccessor<KX_PROP_F32>("mOutputLevel", this, &Effect::getOutputLevel, &Effect::setOutputLevel);
}

void NSA::Effect::stop() {
  if (mType != 1 && mType != 2) return;
  if (mpOwner) mpOwner->effectChanged();
  mEnable = false;
}

// Also runs from the destructor; the pointer is cleared so that a second call deletes null, which
// does nothing.
void NSA::Effect::releaseOwner() {
  delete mpOwner;
  mpOwner = nullptr;
}

void NSA::Effect::setEnable(bool on) {
  if (on == mEnable) return;
  mEnable = on;
  if (!on) return;
  if (mpOwner) mpOwner->effectChanged();
  // ReverbEffect::apply returns at once unless this is set, so it has to come before the call.
  mChanged = true;
  apply();
}

NSA::ReverbEffect::ReverbEffect() : Effect(1) {
  mParam.kind = 0;
  mParam.index = 0;
  mParam.fx.spare = 0;
  mParam.fx.outputLevel = 0.0f;
  std::memcpy(mParam.fx.reverb, REVERB_DEFAULTS, sizeof REVERB_DEFAULTS);
  mpOwner = new EffectOwner;
}

// Takes the level from mParam, so setEffectParam must store the new parameters before it calls
// this.
void NSA::ReverbEffect::apply() {
  if (!mChanged) return;
  mOutputLevel = mParam.fx.outputLevel;
  mChanged = false;
}

// ---------------------------------------------------------------------------
// Units

void NSA::setEq(u32 unit, f32 freq, f32 q, f32 gain) {
  if (unit > 3 || (unit >= 2 && !mOptions.effectChains)) return;
  // The negated comparisons also reject NaN, which fails every ordered test. A call with one bad
  // value changes none of the three parameters.
  if (!(freq >= 20.0f && freq <= 22050.0f) || !(q >= 0.1f && q <= 20.0f) || !(gain >= -20.0f && gain <= 20.0f)) return;
  cAudioNode* eq = getUnit(UNIT_EQ + s32(unit));
  if (!eq) return;
  eq->setParameter(cAudioEqualizer::PARAM_FREQUENCY, freq);
  eq->setParameter(cAudioEqualizer::PARAM_Q, q);
  eq->setParameter(cAudioEqualizer::PARAM_GAIN, gain);
}

void NSA::setReverb(u32 unit, const f32 values[7]) {
  if (unit > 2 || !mOptions.effectChains) return;
  Graph& g = *mpGraph;
  NativeRankedLock hold(&g.lock, NativeLockRank::STATE);
  cAudioNode* reverb = getUnit(UNIT_REVERB + s32(unit));
  if (!reverb) return;
  f32* cache = g.reverbCache[unit];
  bool differs = false;
  // NaN equals nothing, so the NaN that buildGraph leaves in the cache makes the first call for a
  // new unit send all seven values.
  for (u32 i = 0; i < 7; ++i) differs = differs || !(values[i] == cache[i]);
  if (!differs) return;
  for (u32 i = 0; i < 7; ++i) {
    reverb->setParameter(i, values[i]);
    cache[i] = values[i];
  }
}

void NSA::refreshReverb(s32 chain) {
  if (!mOptions.effectChains || chain < 0 || chain > 2) return;
  const Effect* e = mpEffect[chain];
  if (!e) return;
  f32 values[7];
  std::memcpy(values, e->mParam.fx.reverb, sizeof values);
  // Value 0 is the dry/wet mix: a disabled effect sends 0 there and keeps the other six, while the
  // stored preset stays untouched.
  if (!e->mEnable) values[0] = 0.0f;
  setReverb(u32(chain), values);
}

void NSA::applyEqSetting(s32 chain, Filter* filter) {
  const s32 chains = mOptions.effectChains ? 3 : 2;
  if (filter && chain >= 0 && chain < chains) {
    const EQ& s = mEq[chain];
    filter->on = s.mEnable;
    if (s.mEnable) {
      filter->type = s.mType;
      filter->freq = s.mFreq;
      filter->gain = s.mGain;
      filter->q = s.mQ;
    }
    filter->pending = filter->on && filter->type == 1;
  }
  // This runs even when filter is null or chain is out of range, so the master unit can be updated
  // alone.
  if (mOptions.effectChains) {
    const EQ& m = mEq[3];
    if (m.mEnable && m.mType == 1)
      setEq(3, f32(m.mFreq), m.mQ, m.mGain);
    else
      setFlat(3);
  }
}

void NSA::sendFilter(s32 chain, Filter* filter) {
  const s32 chains = mOptions.effectChains ? 3 : 2;
  if (!filter || chain < 0 || chain >= chains) return;
  // applyEqSetting marks only type 1 filters as pending, so a filter that it left off or of
  // another type ends in setFlat, which sets a gain of 0.
  if (filter->on && filter->pending) {
    filter->pending = false;
    setEq(u32(chain), f32(filter->freq), filter->q, filter->gain);
    return;
  }
  setFlat(u32(chain));
}

void NSA::createEffect(u32 slot, u32 kind) {
  if (slot > 2) return;
  delete mpEffect[slot];
  // Only kind 0 makes an effect; any other kind leaves the slot empty.
  mpEffect[slot] = kind == 0 ? new ReverbEffect : nullptr;
}

bool NSA::setEffectParam(const EffectParam& p) {
  if (p.kind == 1 && p.index <= 3) {
    EQ& s = mEq[p.index];
    s.mEnable = p.eq.enable != 0;
    s.mType = p.eq.type;
    s.mFreq = p.eq.freq;
    s.mGain = p.eq.gain;
    s.mQ = p.eq.q;
    return true;
  }
  if (p.kind != 0 || p.index > 2) return false;
  Effect* e = mpEffect[p.index];
  // Empty and locked slots are refused before anything is changed.
  if (!e || e->mLock != 0) return false;
  e->setEnable(e->getEnable());
  e->setOutputLevel(p.fx.outputLevel);
  e->mParam = p;
  e->apply();
  return true;
}

bool NSA::getEffectParam(EffectParam* p) {
  if (!p) return false;
  if (p->kind == 1 && p->index <= 3) {
    const EQ& s = mEq[p->index];
    p->eq.enable = s.mEnable ? 1 : 0;
    p->eq.type = s.mType;
    p->eq.freq = s.mFreq;
    p->eq.gain = s.mGain;
    p->eq.q = s.mQ;
    return true;
  }
  if (p->kind != 0 || p->index > 2) return false;
  const Effect* e = mpEffect[p->index];
  if (!e || e->mLock != 0) return false;
  *p = e->mParam;
  return true;
}

void NSA::setEqEnable(u32 index, bool on) {
  if (index <= 3) mEq[index].mEnable = on;
}

