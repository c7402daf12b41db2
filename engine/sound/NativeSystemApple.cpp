#include "engine/sound/NativeSystemApple.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxThread.h"
#include "engine/sound/VoiceHandle.h"
#include "engine/sound/cAudioReverb.h"
#include "engine/sound/cVoice.h"
#include "engine/sound/NativeLockOrder.h"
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

NSA::Voice::Voice() {
  nativeMutexInit(&mLock);
  nativeMutexInit(&mDecodeLock);
}

NSA::Voice::~Voice() {
  delete mpDecoder;
  nativeMutexTerm(&mDecodeLock);
  nativeMutexTerm(&mLock);
}

void NSA::RingSlot::clear() {
  state.store(FREE, std::memory_order_release);
  repeat = 0;
  readPosition = 0;
  data = nullptr;
  size = 0;
  end = 0;
  bytes = 0;
  firstPacket = 0;
  skip = 0;
  restart = false;
  cached = 0;
  capture = false;
}

void NSA::Voice::reset() {
  // The state and pending bus stay: the render notification settles them
  // once the graph has taken the disconnection.
  delete mpDecoder;
  mpDecoder = nullptr;
  mConverterReady = false;
  mSampleRate = AUDIO_SAMPLE_RATE;
  mFormatId = 0;
  mFormatFlags = 0;
  mBytesPerPacket = mBytesPerFrame = 8;
  mFramesPerPacket = 1;
  mChannels = 2;
  mBitsPerChannel = 32;
  mPacketKind = KIND_PCM;
  mCategory = 0;
  mGain = 1.0f;
  mAzimuth = 0.0f;
  mRate = 1.0f;
  mLoopStart = mLoopStartPacket = mLoopEnd = mLoopEndPacket = 0;
  mLoopOn = mLoopPrepared = false;
  mPlayPosition = 0;
  mPlayPacket = 0;
  mDecodedPackets = mDecodedFrames = 0;
  mFirstFill = true;
  mSkipFrames = 0;
  mpPacketTable = nullptr;
  mPacketCount = 0;
  mpRing = nullptr;
  mRingSize = 0;
  mCurrentSlot = -1;
  mPrimingFrames = mPrimingRemainder = mPrimingPackets = 0;
  mByteOffset = mPacketIndex = mSkipLeft = 0;
  mChunkCount = mChunkRead = 0;
  mAheadRead = mAheadCount = 0;
  mLoopCacheFrom = mLoopCacheWant = mLoopCacheFrames = 0;
  mpVoice = nullptr;
  mFree.store(true, std::memory_order_release);
}

void NSA::Voice::startSlot(RingSlot& slot) {
  mByteOffset = 0;
  mPacketIndex = slot.firstPacket;
  mSkipLeft = slot.skip;
  mChunkCount = mChunkRead = 0;
  mSlotProduced = false;
  if (slot.restart && mpDecoder) mpDecoder->reset();
  slot.state.store(RingSlot::CONSUMING, std::memory_order_release);
}

void NSA::Voice::finishSlot(RingSlot& slot) {
  mChunkCount = mChunkRead = 0;
  // A repeating slot that gave nothing since it last started would spin.
  if (slot.repeat && mSlotProduced && !slot.end) {
    slot.readPosition = 0;
    startSlot(slot);
    return;
  }
  slot.state.store(RingSlot::CONSUMED, std::memory_order_release);
  if (slot.end || !mRingSize) return;
  mCurrentSlot = s32((u32(mCurrentSlot) + 1) % mRingSize);
}

bool NSA::Voice::decodePacket(RingSlot& slot) {
  if (!slot.data || mByteOffset >= slot.bytes) return false;
  const u32 avail = slot.bytes - mByteOffset;
  u32 bytes = 0;
  switch (mPacketKind) {
    case KIND_PCM:
      bytes = avail / mBytesPerFrame;
      if (bytes > cAudioDecoder::MAX_PACKET_FRAMES) bytes = cAudioDecoder::MAX_PACKET_FRAMES;
      bytes *= mBytesPerFrame;
      break;
    case KIND_IMA4:
      bytes = cAudioDecoderIMA4::PACKET_BYTES * mChannels;
      break;
    default: {
      if (!mpPacketTable || mPacketIndex >= mPacketCount) return false;
      const u32 start = mPacketIndex ? mpPacketTable[mPacketIndex - 1] : 0;
      bytes = mpPacketTable[mPacketIndex] >= start ? mpPacketTable[mPacketIndex] - start : 0;
      break;
    }
  }
  if (!bytes || bytes > avail) return false;
  s32 frames = mpDecoder->decode(slot.data + mByteOffset, bytes, mChunk);
  if (frames < 0) {
    // A broken packet sounds as silence of its length.
    frames = s32(mPacketKind == KIND_PCM ? bytes / mBytesPerFrame : mFramesPerPacket);
    std::memset(mChunk, 0, u32(frames) * mChannels * sizeof(f32));
  }
  mByteOffset += bytes;
  ++mPacketIndex;
  ++mDecodedPackets;
  mChunkCount = u32(frames);
  mChunkRead = 0;
  if (mSkipLeft) {
    const u32 drop = mSkipLeft < mChunkCount ? mSkipLeft : mChunkCount;
    mChunkRead = drop;
    mSkipLeft -= drop;
  }
  return true;
}

u32 NSA::Voice::decodeFrames(f32* out, u32 frames) {
  if (!mConverterReady || !mpRing || !mRingSize) return 0;
  const u32 ch = mChannels;
  u32 done = 0;
  while (done < frames && mCurrentSlot >= 0) {
    RingSlot& slot = mpRing[mCurrentSlot];
    const u32 state = slot.state.load(std::memory_order_acquire);
    if (state == RingSlot::FREE || state == RingSlot::CONSUMED) break;
    if (state == RingSlot::FILLED) startSlot(slot);
    if (slot.readPosition >= slot.size) {
      finishSlot(slot);
      continue;
    }
    const u32 at = slot.readPosition / ch;
    if (at < slot.cached) {
      // The slot opens with the cached frames; short of them it is silent.
      u32 n = frames - done;
      if (slot.cached - at < n) n = slot.cached - at;
      if ((slot.size - slot.readPosition) / ch < n) n = (slot.size - slot.readPosition) / ch;
      for (u32 i = 0; i < n * ch; ++i) {
        const u32 k = at * ch + i;
        out[done * ch + i] = k < mLoopCacheFrames * ch ? mLoopCache[k] : 0.0f;
      }
      slot.readPosition += n * ch;
      done += n;
      if (n) mSlotProduced = true;
      if (slot.readPosition >= slot.size) finishSlot(slot);
      continue;
    }
    if (mChunkRead < mChunkCount) {
      u32 n = frames - done;
      if (mChunkCount - mChunkRead < n) n = mChunkCount - mChunkRead;
      const u32 left = (slot.size - slot.readPosition) / ch;
      if (left < n) n = left;
      std::memcpy(out + done * ch, mChunk + mChunkRead * ch, n * ch * sizeof(f32));
      if (slot.capture && mLoopCacheFrames < mLoopCacheWant && at + n > mLoopCacheFrom + mLoopCacheFrames &&
          at <= mLoopCacheFrom + mLoopCacheFrames) {
        const u32 from = mLoopCacheFrom + mLoopCacheFrames - at;
        u32 keep = n - from;
        if (keep > mLoopCacheWant - mLoopCacheFrames) keep = mLoopCacheWant - mLoopCacheFrames;
        std::memcpy(mLoopCache + mLoopCacheFrames * ch, mChunk + (mChunkRead + from) * ch, keep * ch * sizeof(f32));
        mLoopCacheFrames += keep;
      }
      mChunkRead += n;
      slot.readPosition += n * ch;
      done += n;
      mDecodedFrames += n;
      if (n) mSlotProduced = true;
      if (slot.readPosition >= slot.size || !n) finishSlot(slot);
      continue;
    }
    if (!decodePacket(slot)) finishSlot(slot);
  }
  mFirstFill = mFirstFill && !done;
  return done;
}

bool NSA::Voice::isFinished() const {
  if (mAheadCount || mCurrentSlot < 0 || !mpRing) return mCurrentSlot < 0 && !mAheadCount;
  return mpRing[mCurrentSlot].state.load(std::memory_order_acquire) == RingSlot::CONSUMED;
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
  for (u32 i = 0; i < SE_HANDLES; ++i) mpSeHandles[i] = new SeVoiceHandle(this, i);
  for (u32 i = 0; i < STREAM_HANDLES; ++i) mpStreamHandles[i] = new StreamVoiceHandle(this, i);
  for (VoiceHandle* h : mpSeHandles) h->reset();
  for (VoiceHandle* h : mpStreamHandles) h->reset();
  native::setSoundProcedure(&mProcedure);
}

NSA::~NativeSystemApple() {
  stopGraph();
  for (VoiceHandle*& h : mpSeHandles) {
    delete h;
    h = nullptr;
  }
  for (VoiceHandle*& h : mpStreamHandles) {
    delete h;
    h = nullptr;
  }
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
  nativeSleep(mUpdateInterval.load(std::memory_order_acquire));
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
      NativeRankedLock hold(&g.lock, NativeLockRank::STATE);
      lost = g.sink && g.graphRunning.load(std::memory_order_acquire) && g.sink->isLost();
    }
    if (lost) {
      interruption(true);
      NativeRankedLock hold(&g.lock, NativeLockRank::STATE);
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
    NativeRankedLock hold(&g.renderLock, NativeLockRank::RENDER);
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
  NativeRankedLock hold(&g.lock, NativeLockRank::STATE);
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
  NativeRankedLock hold(&g.lock, NativeLockRank::STATE);
  if (g.graph && g.graphCreated.load(std::memory_order_acquire) && g.graphRunning.load(std::memory_order_acquire)) {
    if (g.sink) g.sink->stop();
    g.graphRunning.store(false, std::memory_order_release);
  }
}

bool NSA::startGraph() {
  Graph& g = *mpGraph;
  NativeRankedLock hold(&g.lock, NativeLockRank::STATE);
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
    NativeRankedLock hold(&g.lock, NativeLockRank::STATE);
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
    NativeRankedLock hold(&v.mLock, NativeLockRank::VOICE);
    if (!v.mFree.load(std::memory_order_acquire) && v.mCategory == 1) setVoiceGain(&v, SILENCED_GAIN);
  }
  NativeRankedLock hold(&g.renderLock, NativeLockRank::RENDER);
  g.outputCleared.store(false, std::memory_order_release);
}

void NSA::renderNotify(void* self, u32 flags, u32 frames, f32* const* buffers, u32 channels) {
  NSA* back = static_cast<NSA*>(self);
  Graph& g = *back->mpGraph;
  if (flags & cAudioGraph::NOTIFY_PRE_RENDER) {
    NativeRankedLock hold(&g.renderLock, NativeLockRank::RENDER);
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
    NativeRankedLock hold(&g.renderLock, NativeLockRank::RENDER);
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
  NativeRankedLock hold(&v->mLock, NativeLockRank::VOICE);
  const u32 ch = v->mChannels;
  const bool aac = v->mPacketKind == Voice::KIND_AAC;
  bool playing = v->mState.load(std::memory_order_acquire) == Voice::STATE_PLAYING && v->mConverterReady && ch &&
                 channels;
  // The ring belongs to the decoder: an AAC voice plays what waits ahead.
  if (playing && !aac) {
    playing = v->mpRing && v->mCurrentSlot >= 0;
    if (playing) {
      const u32 state = v->mpRing[v->mCurrentSlot].state.load(std::memory_order_acquire);
      playing = state != RingSlot::FREE && state != RingSlot::CONSUMED;
    }
  }
  if (!playing) {
    for (u32 c = 0; c < channels; ++c) std::memset(buffers[c], 0, frames * sizeof(f32));
    return;
  }
  const u32 block = Voice::SCRATCH_SAMPLES / ch;
  u64 copied = 0;
  for (u32 at = 0; at < frames; at += block) {
    const u32 n = frames - at < block ? frames - at : block;
    u32 got = 0;
    if (aac) {
      // Decoded ahead: only copied here.
      while (got < n && v->mAheadCount) {
        u32 run = Voice::AHEAD_FRAMES - v->mAheadRead;
        if (run > v->mAheadCount) run = v->mAheadCount;
        if (run > n - got) run = n - got;
        std::memcpy(v->mScratch + got * ch, v->mAhead + v->mAheadRead * ch, run * ch * sizeof(f32));
        got += run;
        v->mAheadRead = (v->mAheadRead + run) % Voice::AHEAD_FRAMES;
        v->mAheadCount -= run;
      }
    } else {
      got = v->decodeFrames(v->mScratch, n);
    }
    std::memset(v->mScratch + got * ch, 0, (n - got) * ch * sizeof(f32));
    for (u32 c = 0; c < channels; ++c) {
      const u32 src = c < ch ? c : ch - 1;
      f32* out = buffers[c] + at;
      for (u32 i = 0; i < n; ++i) out[i] = v->mScratch[i * ch + src];
    }
    copied += got;
  }
  v->mPlayPosition += copied;
  if (v->mLoopOn && v->mLoopEnd > v->mLoopStart && v->mPlayPosition >= v->mLoopEnd)
    v->mPlayPosition = v->mLoopStart + (v->mPlayPosition - v->mLoopEnd) % (v->mLoopEnd - v->mLoopStart);
  v->mPlayPacket = v->mFramesPerPacket ? u32(v->mPlayPosition / v->mFramesPerPacket) : 0;
}

void NSA::decodeAhead(Voice* v) {
  if (!v) return;
  NativeRankedLock decoding(&v->mDecodeLock, NativeLockRank::DECODE);
  if (v->mPacketKind != Voice::KIND_AAC || !v->mConverterReady) return;
  const u32 ch = v->mChannels;
  for (;;) {
    u32 write = 0, n = 0;
    {
      NativeRankedLock hold(&v->mLock, NativeLockRank::VOICE);
      const u32 room = Voice::AHEAD_FRAMES - v->mAheadCount;
      if (room < Voice::RENDER_CHUNK) return;
      write = (v->mAheadRead + v->mAheadCount) % Voice::AHEAD_FRAMES;
      n = Voice::AHEAD_FRAMES - write;
      if (n > room) n = room;
      if (n > Voice::RENDER_CHUNK) n = Voice::RENDER_CHUNK;
    }
    // The render callback reads only frames already counted, so the free
    // part of the buffer can be written without its lock; the count
    // publishes the frames.
    const u32 got = v->decodeFrames(v->mAhead + write * ch, n);
    {
      NativeRankedLock hold(&v->mLock, NativeLockRank::VOICE);
      v->mAheadCount += got;
    }
    if (got < n) return;
  }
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
  NativeRankedLock hold(&g.lock, NativeLockRank::STATE);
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
    NativeRankedLock decoding(&v.mDecodeLock, NativeLockRank::DECODE);
    NativeRankedLock hold(&v.mLock, NativeLockRank::VOICE);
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
  NativeRankedLock decoding(&voice->mDecodeLock, NativeLockRank::DECODE);
  NativeRankedLock hold(&voice->mLock, NativeLockRank::VOICE);
  if (voice->mConnected.load(std::memory_order_acquire)) {
    NativeRankedLock render(&g.renderLock, NativeLockRank::RENDER);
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
    NativeRankedLock render(&g.renderLock, NativeLockRank::RENDER);
    if (g.updateState.load(std::memory_order_acquire) == 0) g.ready.store(true, std::memory_order_release);
  }
  voice->mMixer = -1;
  voice->reset();
}

NSA::VoiceHandle* NSA::getHandle(u32 kind, u32 index) const {
  if (kind == 0) return index < SE_HANDLES ? mpSeHandles[index] : nullptr;
  if (kind == 1) return index < STREAM_HANDLES ? mpStreamHandles[index] : nullptr;
  return nullptr;
}

NSA::VoiceHandle* NSA::acquireVoiceHandle(u32 kind, u32 index, sSound::cVoice* voice) {
  VoiceHandle* handle = getHandle(kind, index);
  if (!handle || !voice) return nullptr;
  const u32 channels = voice->mChannels;
  if (channels != 1 && channels != 2) return nullptr;
  if (kind == 0 && channels == 2 && mOptions.perVoiceBuses) return nullptr;
  // A handle still holding its native voice would lose it.
  if (handle->getNative()) return nullptr;
  Voice* native = allocVoice(channels);
  if (!native) return nullptr;
  handle->reset();
  handle->setNative(native, channels);
  return handle;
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
  NativeRankedLock hold(&voice->mLock, NativeLockRank::VOICE);
  NativeRankedLock render(&g.renderLock, NativeLockRank::RENDER);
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
  NativeRankedLock hold(&voice->mLock, NativeLockRank::VOICE);
  voice->mGain = gain;
  f32 db = gain > 0.0f ? f32(20.0 * std::log10(f64(gain))) : -96.0f;
  if (!(db >= -96.0f)) db = -96.0f;
  if (db > 6.0f) db = 6.0f;
  if (auto* mixer = static_cast<cAudioMixer*>(getUnit(voice->mMixer)))
    mixer->setBusParameter(u32(voice->mBus), cAudioMixer::PARAM_GAIN, db);
}

void NSA::setVoiceAzimuth(Voice* voice, f32 degrees) {
  NativeRankedLock hold(&voice->mLock, NativeLockRank::VOICE);
  voice->mAzimuth = degrees;
  if (auto* mixer = static_cast<cAudioMixer*>(getUnit(voice->mMixer)))
    mixer->setBusParameter(u32(voice->mBus), cAudioMixer::PARAM_AZIMUTH, degrees);
}

void NSA::setVoiceRate(Voice* voice, f32 rate) {
  if (!(rate >= 0.25f)) rate = 0.25f;
  if (rate > 4.0f) rate = 4.0f;
  NativeRankedLock hold(&voice->mLock, NativeLockRank::VOICE);
  voice->mRate = rate;
  if (auto* mixer = static_cast<cAudioMixer*>(getUnit(voice->mMixer)))
    mixer->setBusParameter(u32(voice->mBus), cAudioMixer::PARAM_PLAYBACK_RATE, rate);
}

bool NSA::setVoiceFormat(Voice* v, RingSlot* ring, u32 ringSize, const u32* packetTable, u32 packetCount,
                         u32 channels, f64 sampleRate, u32 category, const u8* cookie, u32 cookieSize, u32 priming,
                         u32 format) {
  if (!v) return false;
  NativeRankedLock decoding(&v->mDecodeLock, NativeLockRank::DECODE);
  const u32 ch = channels == 1 ? 1 : 2;
  const f64 rate = sampleRate > 0.0 && sampleRate <= 384000.0 ? sampleRate : AUDIO_SAMPLE_RATE;
  // libavcodec's set-up and tear-down run outside the voice's lock, so the
  // render callback never waits for them.
  const bool known = format == cAudioDecoder::FORMAT_PCM || format == cAudioDecoder::FORMAT_IMA4 ||
                     format == cAudioDecoder::FORMAT_AAC;
  cAudioDecoder* made = known && (format != cAudioDecoder::FORMAT_AAC || packetTable)
                            ? cAudioDecoder::create(format, ch, rate, cookie, cookieSize)
                            : nullptr;
  cAudioDecoder* old = nullptr;
  {
    NativeRankedLock hold(&v->mLock, NativeLockRank::VOICE);
    old = v->mpDecoder;
    v->mpDecoder = nullptr;
    v->mConverterReady = false;
    v->mChannels = ch;
    v->mSampleRate = rate;
    v->mCategory = category;
    v->mpRing = ring;
    v->mRingSize = ring ? ringSize : 0;
    for (u32 i = 0; i < v->mRingSize; ++i) ring[i].clear();
    v->mCurrentSlot = -1;
    v->mpPacketTable = packetTable;
    v->mPacketCount = packetTable ? packetCount : 0;
    v->mLoopOn = v->mLoopPrepared = false;
    v->mPlayPosition = 0;
    v->mPlayPacket = 0;
    v->mDecodedPackets = v->mDecodedFrames = 0;
    v->mChunkCount = v->mChunkRead = 0;
    v->mAheadRead = v->mAheadCount = 0;
    v->mLoopCacheFrom = v->mLoopCacheWant = v->mLoopCacheFrames = 0;
    v->mFirstFill = true;
    switch (format) {
      case cAudioDecoder::FORMAT_AAC:
        v->mPacketKind = Voice::KIND_AAC;
        v->mFramesPerPacket = 1024;
        v->mFormatId = 0x61616320;  // "aac "
        v->mBytesPerPacket = v->mBytesPerFrame = v->mBitsPerChannel = 0;
        break;
      case cAudioDecoder::FORMAT_IMA4:
        v->mPacketKind = Voice::KIND_IMA4;
        v->mFramesPerPacket = 64;
        v->mFormatId = 0x696D6134;  // "ima4"
        v->mBytesPerPacket = cAudioDecoderIMA4::PACKET_BYTES * v->mChannels;
        v->mBytesPerFrame = v->mBitsPerChannel = 0;
        break;
      case cAudioDecoder::FORMAT_PCM:
        v->mPacketKind = Voice::KIND_PCM;
        v->mFramesPerPacket = 1;
        v->mFormatId = 0x6C70636D;  // "lpcm"
        v->mFormatFlags = 0x4 | 0x8;  // signed integer, packed
        v->mBitsPerChannel = 16;
        v->mBytesPerFrame = v->mBytesPerPacket = 2 * v->mChannels;
        break;
      default:
        break;
    }
    if (known) {
      v->mPrimingFrames = priming;
      v->mPrimingRemainder = v->mFramesPerPacket * (priming / v->mFramesPerPacket + 1) - priming;
      v->mPrimingPackets = priming / v->mFramesPerPacket;
      v->mSkipFrames = priming;
    }
    v->mpDecoder = made;
    v->mConverterReady = made != nullptr;
    // The bus converts the source's rate to the graph's.
    if (made && v->mMixer >= 0) {
      NativeRankedLock render(&mpGraph->renderLock, NativeLockRank::RENDER);
      if (auto* mixer = static_cast<cAudioMixer*>(getUnit(v->mMixer)))
        mixer->setBusFormat(u32(v->mBus), mixer->getBusChannels(u32(v->mBus)), v->mSampleRate);
    }
  }
  delete old;
  return made != nullptr;
}

void NSA::setVoiceLoop(Voice* v, u32 startFrame, u32 endFrame, u32 startPacket, u32 endPacket) {
  if (!v) return;
  NativeRankedLock decoding(&v->mDecodeLock, NativeLockRank::DECODE);
  NativeRankedLock hold(&v->mLock, NativeLockRank::VOICE);
  v->mLoopStart = startFrame;
  v->mLoopEnd = endFrame;
  v->mLoopStartPacket = startPacket;
  v->mLoopEndPacket = endPacket;
  v->mLoopOn = endFrame > startFrame;
  v->mLoopPrepared = false;
}

void NSA::setLoopCache(Voice* v, u32 from, u32 frames) {
  if (!v) return;
  NativeRankedLock decoding(&v->mDecodeLock, NativeLockRank::DECODE);
  NativeRankedLock hold(&v->mLock, NativeLockRank::VOICE);
  const u32 most = Voice::LOOP_CACHE_SAMPLES / (v->mChannels ? v->mChannels : 1);
  v->mLoopCacheFrom = from;
  v->mLoopCacheWant = frames < most ? frames : most;
  v->mLoopCacheFrames = 0;
}

void NSA::setRingSlot(Voice* v, u32 index, const u8* data, u32 bytes, u32 size, u32 firstPacket, u32 skip,
                      bool repeat, bool restart, bool end, u32 cached, bool capture) {
  if (!v) return;
  NativeRankedLock decoding(&v->mDecodeLock, NativeLockRank::DECODE);
  NativeRankedLock hold(&v->mLock, NativeLockRank::VOICE);
  if (!v->mpRing || index >= v->mRingSize) return;
  RingSlot& slot = v->mpRing[index];
  slot.repeat = repeat;
  slot.readPosition = 0;
  slot.data = data;
  slot.bytes = data ? bytes : 0;
  slot.size = size;
  slot.end = end;
  slot.firstPacket = firstPacket;
  slot.skip = skip;
  slot.restart = restart;
  slot.cached = cached;
  slot.capture = capture;
  slot.state.store(RingSlot::FILLED, std::memory_order_release);
  if (v->mCurrentSlot < 0) v->mCurrentSlot = s32(index);
}
