/*
 * Builds the mixing graph, opens and starts the sink that pulls it, and keeps both going through
 * lost devices and restart requests. startGraph and activate run buildGraph and start the sink
 * under the STATE lock; from then on the sink calls renderOutput, which renders the graph, and the
 * graph calls renderNotify before and after a render. Bus changes are handed over through ready
 * and updateState, which renderNotify moves from 1 to 2 and back to 0. decodeAhead fills an AAC
 * voice's buffer off the render thread and renderVoice empties it. stopGraph takes down sink and
 * graph and also deletes the effects.
 */
#include "engine/sound/NativeSystemApple.h"

// The interface object: its slots, the graph it builds, activation and the
// session, the silence hint and the render notification. The native voices
// and their buses are NativeVoice.cpp, the equalisers and effects
// NativeEffects.cpp, the handle pool VoiceHandle.cpp.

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
#include "platform/ios/cAudioExternalInput.h"

using NSA = sSound::NativeSystemApple;


namespace {

// While a lost device stays away, it is tried again about once a second.
constexpr u32 kReopenPasses = 200;

}  // namespace

void NSA::Procedure::audioRouteChanged() {
  // The hint is read again first, because applySilenceHint acts on the stored value.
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
  // Four voices beside the sound effects, as many as there are stream handles: 12 gives 16, and 24
  // gives 28, the size of the voice array.
  u32 voices = seVoices + 4;
  if (voices > VOICE_ALLOCATED) voices = VOICE_ALLOCATED;
  mpGraph->voiceCount = voices;
  // Shared buses give every voice a mono and a stereo bus: 16 voices make 32, which buildGraph
  // splits in half.
  mpGraph->busesPerMixer = options.perVoiceBuses ? 32 : 2 * voices;
  mpGraph->solo = options.solo != 0;
  for (u32 i = 0; i < SE_HANDLES; ++i) mpSeHandles[i] = new SeVoiceHandle(this, i);
  for (u32 i = 0; i < STREAM_HANDLES; ++i) mpStreamHandles[i] = new StreamVoiceHandle(this, i);
  for (VoiceHandle* h : mpSeHandles) h->reset();
  for (VoiceHandle* h : mpStreamHandles) h->reset();
  native::setSoundProcedure(&mProcedure);
}

NSA::~NativeSystemApple() {
  // The sink must stop pulling voices before the handles go. The Graph object itself is not
  // deleted here.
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
      // This stops the sink through deactivate, so it must run before the sink is deleted. With
      // sink null and interrupted set, a later activate tries to open a new one.
      interruption(true);
      NativeRankedLock hold(&g.lock, NativeLockRank::STATE);
      delete g.sink;
      g.sink = nullptr;
      g.sessionActive.store(false, std::memory_order_release);
      g.interrupted.store(true, std::memory_order_release);
      g.reopenCountdown = kReopenPasses;
    }
  } else if (--g.reopenCountdown == 0) {
    // Rearmed before the attempt, so a failed try waits another 200 passes; at the default 5 ms
    // sleep that is 200 x 5 = 1,000 ms.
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
  // On failure interrupted stays as it was, so after a lost device the countdown in
  // updateThreadStep brings the next try.
  if (activate()) mpGraph->interrupted.store(false, std::memory_order_release);
}

// Keeps a sink that is already there. Without fallback, a back end whose startup kind is the
// device opens a device or nothing, leaving sink null for the next try; other startup kinds still
// go through openStartupSink.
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

// Callers hold the STATE lock. Mixer 0 is the dry path to master bus 0; mixer j + 1 goes through a
// converter, equaliser j, reverb j when there are effect chains, and a second converter to master
// bus j + 1. With chains the master also passes through equaliser 3 on its way to the output. A
// false return can leave a partly built graph, which the next build or stopGraph disposes of.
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

  // Buses below this number are mono, the rest stereo: with 32 shared buses that is 0-15 and
  // 16-31; with per-voice buses and 24 sound effects, 0-23 and 24-31.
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

  // Sound from outside the sound system (a movie's track) on a free master bus.
  if (!graph.setInputCallback(g.nodes[UNIT_MASTER], cAudioExternalInput::MASTER_BUS, &cAudioExternalInput::render,
                              &cAudioExternalInput::get()))
    return false;
  graph.setRenderNotify(&NSA::renderNotify, this);
  if (!graph.initialize()) return false;
  {
    // renderNotify tests these values together under the same lock, so they are set as one step.
    // outputCleared is true so that the first render is not wiped.
    NativeRankedLock hold(&g.renderLock, NativeLockRank::RENDER);
    g.interactionCount.store(graph.getInteractionCount(), std::memory_order_release);
    g.updateState.store(0, std::memory_order_release);
    g.ready.store(true, std::memory_order_release);
    g.outputCleared.store(true, std::memory_order_release);
  }

  for (u32 unit = 0; unit < 4; ++unit) setFlat(unit);
  // NaN compares unequal to everything, so the setReverb calls below write to the new units even
  // when the values match those sent to the old graph.
  for (auto& cache : g.reverbCache)
    for (f32& v : cache) v = std::numeric_limits<f32>::quiet_NaN();
  if (chains)
    for (u32 j = 0; j < 3; ++j) setReverb(j, REVERB_DEFAULTS);
  return true;
}

void NSA::disposeGraph() {
  Graph& g = *mpGraph;
  delete g.graph;
  g.graph = nullptr;
  g.outputUnit = -1;
  for (s32& n : g.nodes) n = -1;
}

// Builds the graph when neither it nor the session is up yet, then starts the sink; a call while
// it runs starts nothing. The result tells whether the graph is running, not whether this call
// started it.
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

// Graph and sink are kept, so activate can start them again. The render callbacks here take only
// VOICE and RENDER locks, so a sink that waits for its callback in stop is not held up by the
// STATE lock.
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
    // Set before activate, which starts the sink only for a created graph. True is returned once
    // the graph is built, even if the sink did not start.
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
    // The sink goes first: renderOutput reads the graph pointer without a lock, so nothing may be
    // pulling when disposeGraph deletes it.
    if (g.sink) {
      g.sink->close();
      delete g.sink;
      g.sink = nullptr;
    }
    disposeGraph();
    g.graphCreated.store(false, std::memory_order_release);
    g.sessionActive.store(false, std::memory_order_release);
  }
  // Effects do not outlive the graph; after another startGraph they have to be created again with
  // createEffect.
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
  // Makes the next post-render notification wipe one buffer. The loop has released each voice's
  // lock by now.
  g.outputCleared.store(false, std::memory_order_release);
}

// A bus change needs two notifications: after one render graph->update takes it (updateState 1 to
// 2), and before a later render the voices' states are settled and ready is set again (2 to 0).
void NSA::renderNotify(void* self, u32 flags, u32 frames, f32* const* buffers, u32 channels) {
  NSA* back = static_cast<NSA*>(self);
  Graph& g = *back->mpGraph;
  if (flags & cAudioGraph::NOTIFY_PRE_RENDER) {
    NativeRankedLock hold(&g.renderLock, NativeLockRank::RENDER);
    if (!g.ready.load(std::memory_order_acquire) && g.updateState.load(std::memory_order_acquire) == 2 &&
        g.graph->getInteractionCount() == g.interactionCount.load(std::memory_order_acquire)) {
      for (Voice& v : g.voices) {
        // A stopping voice keeps its state and pending bus. The fields are atomics used without
        // mLock, because taking a VOICE lock while RENDER is held would break the lock order.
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
  // The channel count is tested here because it divides SCRATCH_SAMPLES below. A voice that fails
  // these tests gives silence and keeps its play position.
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
  // Frames that fit the scratch buffer: 8192 for mono, 4096 for stereo; a longer request takes
  // several rounds.
  const u32 block = Voice::SCRATCH_SAMPLES / ch;
  u64 copied = 0;
  for (u32 at = 0; at < frames; at += block) {
    const u32 n = frames - at < block ? frames - at : block;
    u32 got = 0;
    if (aac) {
      // Decoded ahead: only copied here.
      while (got < n && v->mAheadCount) {
        // The copy stops at the buffer's end and goes on at its start: reading at 8000 with 512
        // wanted and enough waiting copies 192 frames, then 320 from 0.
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
      // Outputs beyond the source's channels repeat its last one, so mono reaches both sides.
      const u32 src = c < ch ? c : ch - 1;
      f32* out = buffers[c] + at;
      for (u32 i = 0; i < n; ++i) out[i] = v->mScratch[i * ch + src];
    }
    copied += got;
  }
  v->mPlayPosition += copied;
  // The position folds back as the sound loops: with a loop from 1000 to 5000, 5200 becomes 1200.
  // The remainder also covers an overshoot longer than the loop.
  if (v->mLoopOn && v->mLoopEnd > v->mLoopStart && v->mPlayPosition >= v->mLoopEnd)
    v->mPlayPosition = v->mLoopStart + (v->mPlayPosition - v->mLoopEnd) % (v->mLoopEnd - v->mLoopStart);
  v->mPlayPacket = v->mFramesPerPacket ? u32(v->mPlayPosition / v->mFramesPerPacket) : 0;
}

// Holds DECODE throughout, so there is one writer, and VOICE only for the short bookkeeping, so
// the render callback does not wait for a decode.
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
      // A round writes no further than the buffer's end: with read at 7000 and 500 waiting, write
      // is 7500 and n is 692; the next round starts at 0.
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
      // Added, not assigned, because the callback may have taken frames meanwhile. It moves
      // mAheadRead forward by what it takes off the count, so their sum, the write place, stays
      // right.
      v->mAheadCount += got;
    }
    // A short result means the decoder has no more for now; going on would spin.
    if (got < n) return;
  }
}

