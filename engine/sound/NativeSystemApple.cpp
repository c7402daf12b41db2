#include "engine/sound/NativeSystemApple.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxThread.h"
#include "engine/sound/cAudioReverb.h"
#include "platform/ios/NativeBridge.h"

using NSA = sSound::NativeSystemApple;

KX_DEFINE_DTI_NAMED(NSA::EQ, "sSound::NativeSystemApple::EQ", KxObject, 0);
KX_DEFINE_DTI_NAMED(NSA::Effect, "sSound::NativeSystemApple::Effect", KxObject, 0);
KX_DEFINE_DTI_NAMED(NSA::ReverbEffect, "sSound::NativeSystemApple::ReverbEffect", NSA::Effect, 0);

namespace {

constexpr f32 kReverbDefaults[7] = {100.0f, 0.0f, 0.008f, 0.05f, 1.0f, 0.5f, 1.0f};
// While a lost device stays away, it is tried again about once a second.
constexpr u32 kReopenPasses = 200;

}  // namespace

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

void NSA::Effect::releaseOwner() {
  delete mpOwner;
  mpOwner = nullptr;
}

void NSA::Effect::setEnable(bool on) {
  if (on == mEnable) return;
  mEnable = on;
  if (!on) return;
  if (mpOwner) mpOwner->effectChanged();
  mChanged = true;
  apply();
}

NSA::ReverbEffect::ReverbEffect() : Effect(1) {
  mParam.kind = 0;
  mParam.index = 0;
  mParam.fx.spare = 0;
  mParam.fx.outputLevel = 0.0f;
  std::memcpy(mParam.fx.reverb, kReverbDefaults, sizeof kReverbDefaults);
  mpOwner = new EffectOwner;
}

void NSA::ReverbEffect::apply() {
  if (!mChanged) return;
  mOutputLevel = mParam.fx.outputLevel;
  mChanged = false;
}

// ---------------------------------------------------------------------------
// Voices, procedure table and graph state

NSA::Voice::Voice() { nativeMutexInit(&mLock); }

NSA::Voice::~Voice() { nativeMutexTerm(&mLock); }

void NSA::Voice::reset() {
  // The state and pending bus stay: the render notification settles them
  // once the graph has taken the disconnection.
  mChannels = 2;
  mSampleRate = AUDIO_SAMPLE_RATE;
  mCategory = 0;
  mGain = 1.0f;
  mAzimuth = 0.0f;
  mRate = 1.0f;
  mpSource = nullptr;
  mpSourceUser = nullptr;
  mFree.store(true, std::memory_order_release);
}

void NSA::Procedure::audioRouteChanged() {
  mpOwner->refreshSilenceHint();
  mpOwner->applySilenceHint();
}

void NSA::Procedure::headphonesChanged(bool on) {
  mpOwner->getGraph()->headphones.store(on, std::memory_order_release);
}

void NSA::Procedure::screenshotTaken(bool on) {
  mpOwner->getGraph()->graphRestart.store(on, std::memory_order_release);
}

NSA::Graph::Graph() {
  nativeMutexInit(&lock);
  nativeMutexInit(&renderLock);
  for (s32& n : nodes) n = -1;
  for (u32 i = 0; i < VOICE_ALLOCATED; ++i) voices[i].mIndex = s32(i);
}

NSA::Graph::~Graph() {
  delete graph;
  delete sink;
  nativeMutexTerm(&renderLock);
  nativeMutexTerm(&lock);
}

// ---------------------------------------------------------------------------
// The interface object

NSA::NativeSystemApple(Graph* graph, Owner* owner, u32 seVoices, const Options& options)
    : mpGraph(graph), mpOwner(owner ? owner : &mNoOwner), mOptions(options), mSeVoices(seVoices), mProcedure(this) {
  u32 voices = seVoices + 4;
  if (voices > VOICE_ALLOCATED) voices = VOICE_ALLOCATED;
  mpGraph->voiceCount = voices;
  mpGraph->busesPerMixer = options.perVoiceBuses ? 32 : 2 * voices;
  mpGraph->solo = options.solo != 0;
  native::setSoundProcedure(&mProcedure);
}

NSA::~NativeSystemApple() {
  stopGraph();
  for (Effect*& e : mpEffect) {
    delete e;
    e = nullptr;
  }
  // The delegate must not call into a back end that is gone.
  if (native::getSoundProcedure() == &mProcedure) native::setSoundProcedure(nullptr);
}

void NSA::setUpdateThreadPriority(KxThread* t) {
  if (t) t->setPriority(1);
}

void NSA::setLoadThreadPriority(KxThread* t) {
  if (t) t->setPriority(2);
}

void NSA::updateThreadStep() {
  native::beginAutoreleasePool();
  nativeSleep(mUpdateInterval);
  Graph& g = *mpGraph;
  if (g.graphRestart.load(std::memory_order_acquire)) {
    deactivate();
    activate();
    g.graphRestart.store(false, std::memory_order_release);
  }
  // A device that went away is an interruption until it opens again.
  if (!g.interrupted.load(std::memory_order_acquire)) {
    bool lost = false;
    {
      NativeScopedLock hold(&g.lock);
      lost = g.sink && g.graphRunning.load(std::memory_order_acquire) && g.sink->isLost();
    }
    if (lost) {
      interruption(true);
      NativeScopedLock hold(&g.lock);
      delete g.sink;
      g.sink = nullptr;
      g.sessionActive.store(false, std::memory_order_release);
      g.interrupted.store(true, std::memory_order_release);
      g.reopenCountdown = kReopenPasses;
    }
  } else if (--g.reopenCountdown == 0) {
    g.reopenCountdown = kReopenPasses;
    interruption(false);
  }
  if (g.graphCreated.load(std::memory_order_acquire)) mpOwner->update();
  native::endAutoreleasePool();
}

void NSA::loadThreadStep() {
  native::beginAutoreleasePool();
  nativeSleep(50);
  for (u32 slot = 0; slot < 4; ++slot) mpOwner->loadStream(slot);
  native::endAutoreleasePool();
}

void NSA::processStep() {
  if (mpGraph->ready.load(std::memory_order_acquire)) mpOwner->processRequests();
}

f32 NSA::getCategoryVolume(u32 category) { return mpOwner->getCategoryVolume(category); }

void NSA::interruption(bool begins) {
  if (begins) {
    deactivate();
    return;
  }
  if (activate()) mpGraph->interrupted.store(false, std::memory_order_release);
}

bool NSA::setSessionActive(bool allowFallback) {
  Graph& g = *mpGraph;
  if (!g.sink) {
    if (allowFallback || cAudioSink::getStartupKind() != cAudioSink::KIND_DEVICE) {
      g.sink = cAudioSink::openStartupSink(&NSA::renderOutput, this);
    } else if (cAudioSink* device = cAudioSink::create(cAudioSink::KIND_DEVICE, nullptr)) {
      if (device->open(&NSA::renderOutput, this))
        g.sink = device;
      else
        delete device;
    }
  }
  g.sessionActive.store(g.sink != nullptr, std::memory_order_release);
  return g.sink != nullptr;
}

cAudioNode* NSA::getUnit(s32 unit) const {
  if (!mpGraph->graph) return nullptr;
  return mpGraph->graph->getNode(getNode(unit));
}

bool NSA::addUnit(s32 unit, cAudioNode* node) {
  const s32 index = mpGraph->graph->addNode(node);
  mpGraph->nodes[unit] = index;
  return index >= 0;
}

bool NSA::connectUnits(s32 from, s32 to, u32 element) {
  const s32 dest = to < 0 ? mpGraph->outputUnit : mpGraph->nodes[to];
  return mpGraph->graph->connect(mpGraph->nodes[from], dest, element);
}

bool NSA::buildGraph() {
  Graph& g = *mpGraph;
  if (!g.sessionInitialised) {
    g.category = g.solo ? 1 : 0;
    g.sampleRate = AUDIO_SAMPLE_RATE;
    g.preferredBufferDuration = f32(f64(AUDIO_MAX_FRAMES) / g.sampleRate);
    g.sessionInitialised = true;
  }
  if (!setSessionActive(true)) return false;
  g.sampleRate = g.sink->getSampleRate();

  if (g.graph) disposeGraph();
  g.graph = new cAudioGraph(&g.renderLock);
  for (s32& n : g.nodes) n = -1;
  cAudioGraph& graph = *g.graph;
  g.outputUnit = graph.addNode(new cAudioOutputNode);
  if (!graph.setOutputNode(g.outputUnit)) return false;

  const u32 mono = mOptions.perVoiceBuses ? mSeVoices : g.busesPerMixer / 2;
  for (s32 m = 0; m < s32(MIXERS); ++m) {
    cAudioMixer* mixer = new cAudioMixer(g.busesPerMixer);
    for (u32 b = 0; b < g.busesPerMixer; ++b) {
      const bool isMono = b < mono;
      mixer->setBusFormat(b, isMono ? 1 : 2);
      mixer->setBusDistanceParams(b, 0.0f, 0.0f, 0.0f);
      mixer->setBusSpatialization(b, isMono ? cAudioMixer::SPATIAL_EQUAL_POWER
                                            : cAudioMixer::SPATIAL_STEREO_PASS_THROUGH);
    }
    if (!addUnit(m, mixer)) return false;
  }
  cAudioMixer* master = new cAudioMixer(8);
  for (u32 b = 0; b < 8; ++b) {
    master->setBusFormat(b, 2);
    master->setBusDistanceParams(b, 0.0f, 0.0f, 0.0f);
    master->setBusSpatialization(b, cAudioMixer::SPATIAL_STEREO_PASS_THROUGH);
  }
  if (!addUnit(UNIT_MASTER, master)) return false;

  const bool chains = mOptions.effectChains != 0;
  const s32 eqCount = chains ? 4 : 2;
  for (s32 i = 0; i < eqCount; ++i) {
    if (!addUnit(UNIT_EQ + i, new cAudioEqualizer) || !addUnit(UNIT_CONVERTER_IN + i, new cAudioConverter) ||
        !addUnit(UNIT_CONVERTER_OUT + i, new cAudioConverter))
      return false;
  }
  if (chains) {
    for (s32 j = 0; j < 3; ++j) {
      if (!addUnit(UNIT_REVERB + j, new cAudioReverb) || !addUnit(UNIT_SPARE + j, new cAudioConverter) ||
          !addUnit(UNIT_SPARE + 3 + j, new cAudioConverter))
        return false;
    }
  }

  // The dry path: no equaliser, no reverb.
  if (!connectUnits(0, UNIT_MASTER, 0)) return false;
  const s32 wetChains = chains ? 3 : 2;
  for (s32 j = 0; j < wetChains; ++j) {
    bool ok = connectUnits(j + 1, UNIT_CONVERTER_IN + j, 0) && connectUnits(UNIT_CONVERTER_IN + j, UNIT_EQ + j, 0);
    if (chains)
      ok = ok && connectUnits(UNIT_EQ + j, UNIT_REVERB + j, 0) &&
           connectUnits(UNIT_REVERB + j, UNIT_CONVERTER_OUT + j, 0);
    else
      ok = ok && connectUnits(UNIT_EQ + j, UNIT_CONVERTER_OUT + j, 0);
    ok = ok && connectUnits(UNIT_CONVERTER_OUT + j, UNIT_MASTER, u32(j + 1));
    if (!ok) return false;
  }
  if (chains) {
    if (!connectUnits(UNIT_MASTER, UNIT_CONVERTER_IN + 3, 0) || !connectUnits(UNIT_CONVERTER_IN + 3, UNIT_EQ + 3, 0) ||
        !connectUnits(UNIT_EQ + 3, UNIT_CONVERTER_OUT + 3, 0) || !connectUnits(UNIT_CONVERTER_OUT + 3, -1, 0))
      return false;
  } else if (!connectUnits(UNIT_MASTER, -1, 0)) {
    return false;
  }

  graph.setRenderNotify(&NSA::renderNotify, this);
  if (!graph.initialize()) return false;
  {
    NativeScopedLock hold(&g.renderLock);
    g.interactionCount.store(graph.getInteractionCount(), std::memory_order_release);
    g.updateState.store(0, std::memory_order_release);
    g.ready.store(true, std::memory_order_release);
    g.outputCleared.store(true, std::memory_order_release);
  }

  for (u32 unit = 0; unit < 4; ++unit) setFlat(unit);
  for (auto& cache : g.reverbCache)
    for (f32& v : cache) v = std::numeric_limits<f32>::quiet_NaN();
  if (chains)
    for (u32 j = 0; j < 3; ++j) setReverb(j, kReverbDefaults);
  return true;
}

void NSA::disposeGraph() {
  Graph& g = *mpGraph;
  delete g.graph;
  g.graph = nullptr;
  g.outputUnit = -1;
  for (s32& n : g.nodes) n = -1;
}

bool NSA::activate() {
  Graph& g = *mpGraph;
  NativeScopedLock hold(&g.lock);
  if (!g.graphCreated.load(std::memory_order_acquire) && !g.sessionActive.load(std::memory_order_acquire)) {
    if (buildGraph()) {
      g.graphCreated.store(true, std::memory_order_release);
      refreshSilenceHint();
    }
  }
  if (g.graph && g.graphCreated.load(std::memory_order_acquire) && !g.graphRunning.load(std::memory_order_acquire)) {
    g.category = g.solo ? 1 : 0;
    // A lost device is waited for rather than replaced.
    if (setSessionActive(!g.interrupted.load(std::memory_order_acquire))) {
      // Linux reports no route: the headphones flag changes only through
      // the procedure table.
      if (g.sink->start()) g.graphRunning.store(true, std::memory_order_release);
    } else {
      g.sessionActive.store(false, std::memory_order_release);
    }
  }
  return g.graphRunning.load(std::memory_order_acquire);
}

void NSA::deactivate() {
  Graph& g = *mpGraph;
  NativeScopedLock hold(&g.lock);
  if (g.graph && g.graphCreated.load(std::memory_order_acquire) && g.graphRunning.load(std::memory_order_acquire)) {
    if (g.sink) g.sink->stop();
    g.graphRunning.store(false, std::memory_order_release);
  }
}

bool NSA::startGraph() {
  Graph& g = *mpGraph;
  NativeScopedLock hold(&g.lock);
  if (buildGraph()) {
    g.graphCreated.store(true, std::memory_order_release);
    refreshSilenceHint();
    activate();
    return true;
  }
  g.graphCreated.store(false, std::memory_order_release);
  g.sessionActive.store(false, std::memory_order_release);
  return false;
}

void NSA::stopGraph() {
  Graph& g = *mpGraph;
  {
    NativeScopedLock hold(&g.lock);
    deactivate();
    if (g.sink) {
      g.sink->close();
      delete g.sink;
      g.sink = nullptr;
    }
    disposeGraph();
    g.graphCreated.store(false, std::memory_order_release);
    g.sessionActive.store(false, std::memory_order_release);
  }
  for (Effect*& e : mpEffect) {
    if (!e) continue;
    if (e->mLock == 0) e->setOutputLevel(0.0f);
    delete e;
    e = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Silence hint and render notification

void NSA::refreshSilenceHint() {
  Graph& g = *mpGraph;
  if (g.graph && g.graphCreated.load(std::memory_order_acquire) && !g.solo)
    g.silenceHint.store(native::isSecondaryAudioSilenced(), std::memory_order_release);
}

void NSA::applySilenceHint() {
  Graph& g = *mpGraph;
  if (g.solo || !g.silenceHint.load(std::memory_order_acquire)) return;
  for (u32 i = 0; i < g.voiceCount; ++i) {
    Voice& v = g.voices[i];
    NativeScopedLock hold(&v.mLock);
    if (!v.mFree.load(std::memory_order_acquire) && v.mCategory == 1) setVoiceGain(&v, SILENCED_GAIN);
  }
  NativeScopedLock hold(&g.renderLock);
  g.outputCleared.store(false, std::memory_order_release);
}

void NSA::renderNotify(void* self, u32 flags, u32 frames, f32* const* buffers, u32 channels) {
  NSA* back = static_cast<NSA*>(self);
  Graph& g = *back->mpGraph;
  if (flags & cAudioGraph::NOTIFY_PRE_RENDER) {
    NativeScopedLock hold(&g.renderLock);
    if (!g.ready.load(std::memory_order_acquire) && g.updateState.load(std::memory_order_acquire) == 2 &&
        g.graph->getInteractionCount() == g.interactionCount.load(std::memory_order_acquire)) {
      for (Voice& v : g.voices) {
        if (v.mState.load(std::memory_order_acquire) == Voice::STATE_STOPPING) continue;
        v.mState.store(v.mConnected.load(std::memory_order_acquire) ? Voice::STATE_PLAYING : Voice::STATE_IDLE,
                       std::memory_order_release);
        v.mPendingBus.store(-1, std::memory_order_release);
      }
      g.ready.store(true, std::memory_order_release);
      g.updateState.store(0, std::memory_order_release);
    }
  } else if (flags & cAudioGraph::NOTIFY_POST_RENDER) {
    NativeScopedLock hold(&g.renderLock);
    if (!g.ready.load(std::memory_order_acquire) && g.updateState.load(std::memory_order_acquire) == 1 &&
        g.graph->update())
      g.updateState.store(2, std::memory_order_release);
    if (!g.outputCleared.load(std::memory_order_acquire)) {
      for (u32 c = 0; c < channels; ++c) std::memset(buffers[c], 0, frames * sizeof(f32));
      g.outputCleared.store(true, std::memory_order_release);
    }
  }
}

void NSA::renderOutput(void* self, u32 frames, f32* left, f32* right) {
  NSA* back = static_cast<NSA*>(self);
  if (cAudioGraph* graph = back->mpGraph->graph) {
    graph->render(frames, left, right);
    return;
  }
  std::memset(left, 0, frames * sizeof(f32));
  std::memset(right, 0, frames * sizeof(f32));
}

void NSA::renderVoice(void* self, u32 frames, f32* const* buffers, u32 channels) {
  Voice* v = static_cast<Voice*>(self);
  NativeScopedLock hold(&v->mLock);
  if (v->mState.load(std::memory_order_acquire) != Voice::STATE_PLAYING || !v->mpSource) {
    for (u32 c = 0; c < channels; ++c) std::memset(buffers[c], 0, frames * sizeof(f32));
    return;
  }
  v->mpSource(v->mpSourceUser, frames, buffers, channels);
}

// ---------------------------------------------------------------------------
// Units

void NSA::setEq(u32 unit, f32 freq, f32 q, f32 gain) {
  if (unit > 3 || (unit >= 2 && !mOptions.effectChains)) return;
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
  NativeScopedLock hold(&g.lock);
  cAudioNode* reverb = getUnit(UNIT_REVERB + s32(unit));
  if (!reverb) return;
  f32* cache = g.reverbCache[unit];
  bool differs = false;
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

// ---------------------------------------------------------------------------
// Voices and buses

NSA::Voice* NSA::allocVoice(u32 channels) {
  Graph& g = *mpGraph;
  if (channels != 1 && channels != 2) return nullptr;
  u32 first = 0, end = g.voiceCount;
  if (mOptions.perVoiceBuses) {
    if (channels == 1)
      end = mSeVoices;
    else
      first = mSeVoices;
  }
  for (u32 i = first; i < end; ++i) {
    Voice& v = g.voices[i];
    NativeScopedLock hold(&v.mLock);
    if (!v.mFree.load(std::memory_order_acquire)) continue;
    v.mFree.store(false, std::memory_order_release);
    v.mChannels = channels;
    v.mBus = mOptions.perVoiceBuses || channels == 1 ? s32(i) : s32(i + g.voiceCount);
    return &v;
  }
  return nullptr;
}

void NSA::releaseVoice(Voice* voice) {
  if (!voice) return;
  Graph& g = *mpGraph;
  NativeScopedLock hold(&voice->mLock);
  if (voice->mConnected.load(std::memory_order_acquire)) {
    NativeScopedLock render(&g.renderLock);
    if (g.graph) g.graph->disconnect(getNode(voice->mMixer), u32(voice->mBus));
    voice->mPendingBus.store(voice->mBus, std::memory_order_release);
    g.interactionCount.fetch_sub(1, std::memory_order_acq_rel);
    g.ready.store(false, std::memory_order_release);
    g.updateState.store(1, std::memory_order_release);
    voice->mConnected.store(false, std::memory_order_release);
    voice->mState.store(Voice::STATE_DISCONNECTED, std::memory_order_release);
  } else {
    // Only with no change pending: marking the graph ready while another
    // voice's change waits would strand that change and keep the voice from
    // ever starting.
    NativeScopedLock render(&g.renderLock);
    if (g.updateState.load(std::memory_order_acquire) == 0) g.ready.store(true, std::memory_order_release);
  }
  voice->mMixer = -1;
  voice->reset();
}

s32 NSA::mixerOfVoice(s32 chain) const {
  if (mOptions.effectChains) {
    if (chain >= 0 && chain <= 2) return chain + 1;
    // A voice of chain 3 would reach mixer 4, which nothing connects, and
    // be silent: it plays dry instead.
    return 0;
  }
  return chain >= 0 && chain <= 1 ? chain + 1 : 0;
}

bool NSA::connectVoice(Voice* voice, s32 chain) {
  if (!voice || voice->mBus < 0) return false;
  Graph& g = *mpGraph;
  const s32 mixerUnit = mixerOfVoice(chain);
  NativeScopedLock hold(&voice->mLock);
  NativeScopedLock render(&g.renderLock);
  cAudioMixer* mixer = static_cast<cAudioMixer*>(getUnit(mixerUnit));
  if (!mixer || u32(voice->mBus) >= mixer->getInputCount()) return false;
  const u32 bus = u32(voice->mBus);
  if (voice->mChannels == 1) mixer->setBusSpatialization(bus, cAudioMixer::SPATIAL_EQUAL_POWER);
  mixer->setBusFormat(bus, mixer->getBusChannels(bus), voice->mSampleRate);
  if (!g.graph->setInputCallback(getNode(mixerUnit), bus, &NSA::renderVoice, voice)) return false;
  voice->mMixer = mixerUnit;
  // What was set before the bus was known goes to it now.
  setVoiceGain(voice, voice->mGain);
  setVoiceAzimuth(voice, voice->mAzimuth);
  setVoiceRate(voice, voice->mRate);
  g.interactionCount.fetch_add(1, std::memory_order_acq_rel);
  g.ready.store(false, std::memory_order_release);
  voice->mConnected.store(true, std::memory_order_release);
  g.updateState.store(1, std::memory_order_release);
  voice->mState.store(Voice::STATE_DISCONNECTED, std::memory_order_release);
  return true;
}

void NSA::setVoiceGain(Voice* voice, f32 gain) {
  NativeScopedLock hold(&voice->mLock);
  voice->mGain = gain;
  f32 db = gain > 0.0f ? f32(20.0 * std::log10(f64(gain))) : -96.0f;
  if (!(db >= -96.0f)) db = -96.0f;
  if (db > 6.0f) db = 6.0f;
  if (auto* mixer = static_cast<cAudioMixer*>(getUnit(voice->mMixer)))
    mixer->setBusParameter(u32(voice->mBus), cAudioMixer::PARAM_GAIN, db);
}

void NSA::setVoiceAzimuth(Voice* voice, f32 degrees) {
  NativeScopedLock hold(&voice->mLock);
  voice->mAzimuth = degrees;
  if (auto* mixer = static_cast<cAudioMixer*>(getUnit(voice->mMixer)))
    mixer->setBusParameter(u32(voice->mBus), cAudioMixer::PARAM_AZIMUTH, degrees);
}

void NSA::setVoiceRate(Voice* voice, f32 rate) {
  if (!(rate >= 0.25f)) rate = 0.25f;
  if (rate > 4.0f) rate = 4.0f;
  NativeScopedLock hold(&voice->mLock);
  voice->mRate = rate;
  if (auto* mixer = static_cast<cAudioMixer*>(getUnit(voice->mMixer)))
    mixer->setBusParameter(u32(voice->mBus), cAudioMixer::PARAM_PLAYBACK_RATE, rate);
}

void NSA::setVoiceSource(Voice* voice, cAudioInputProc source, void* user) {
  NativeScopedLock hold(&voice->mLock);
  voice->mpSource = source;
  voice->mpSourceUser = user;
}
