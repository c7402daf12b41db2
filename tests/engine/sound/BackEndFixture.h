#pragma once
// The output back end built as the sound system builds it (12 sound-effect
// voices, option bytes 0, 1, 0 unless a test says otherwise, three reverb
// effects), on the manual pump, with test voices whose sources are plain
// signals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/sound/NativeSystemApple.h"
#include "engine/sound/cAudioSink.h"

using NSA = sSound::NativeSystemApple;

// A signal a test voice plays: sample n of channel c.
struct TestSignal {
  std::function<f32(u64 n, u32 c)> sample;
  u64 position = 0;
  u64 pulled = 0;

  static void render(void* self, u32 frames, f32* const* buffers, u32 channels) {
    TestSignal* s = static_cast<TestSignal*>(self);
    for (u32 i = 0; i < frames; ++i)
      for (u32 c = 0; c < channels; ++c) buffers[c][i] = s->sample(s->position + i, c);
    s->position += frames;
    s->pulled += frames;
  }
};

struct CountingOwner : NSA::Owner {
  std::atomic<u32> processed{0}, updated{0}, loaded{0};
  void processRequests() override { ++processed; }
  void update() override { ++updated; }
  void loadStream(u32) override { ++loaded; }
  f32 getCategoryVolume(u32 category) override { return 0.25f * f32(category); }
  NativeMutex* getSoundLock() override { return soundLock; }
  NativeMutex* soundLock = nullptr;
};

class BackEnd {
 public:
  explicit BackEnd(NSA::Options options = {}, cAudioSink::Kind sink = cAudioSink::KIND_MANUAL,
                   const char* path = nullptr) {
    cAudioSink::setStartupChoice(sink, path);
    graph = std::make_unique<NSA::Graph>();
    back = std::make_unique<NSA>(graph.get(), &owner, options.perVoiceBuses ? 24u : 12u, options);
    for (u32 slot = 0; slot < 3; ++slot) back->createEffect(slot, 0);
    started = back->startGraph();
    cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
  }
  ~BackEnd() {
    back.reset();
    graph.reset();
  }

  cManualAudioSink* pump() const {
    cAudioSink* s = back->getSink();
    return s && s->getKind() == cAudioSink::KIND_MANUAL ? static_cast<cManualAudioSink*>(s) : nullptr;
  }

  // Renders `frames` frames through the manual pump, appended to left/right.
  void render(u32 frames) {
    const size_t at = left.size();
    left.resize(at + frames);
    right.resize(at + frames);
    ASSERT_NE(pump(), nullptr);
    ASSERT_TRUE(pump()->render(frames, left.data() + at, right.data() + at));
  }
  void clearOutput() {
    left.clear();
    right.clear();
  }

  // A voice of `channels` on `chain` connected as the sound system connects
  // it, whose bus then plays `signal` in place of the decoder; not yet taken
  // by the graph.
  NSA::Voice* addVoice(u32 channels, s32 chain, TestSignal* signal, u32 category = 0) {
    NSA::Voice* v = back->allocVoice(channels);
    if (!v) return nullptr;
    v->mCategory = category;
    if (!back->connectVoice(v, chain)) return nullptr;
    if (!graph->graph->setInputCallback(back->getNode(v->mMixer), u32(v->mBus), &TestSignal::render, signal))
      return nullptr;
    return v;
  }

  // The effect of a chain enabled with these reverb values, as the faders
  // set it, then refreshed as a voice's parameter update does.
  void setChainReverb(u32 chain, const f32 values[7], bool enable = true) {
    NSA::EffectParam p;
    p.kind = 0;
    p.index = chain;
    p.fx.outputLevel = 1.0f;
    for (int i = 0; i < 7; ++i) p.fx.reverb[i] = values[i];
    ASSERT_TRUE(back->setEffectParam(p));
    back->getEffect(chain)->setEnable(enable);
    back->refreshReverb(s32(chain));
  }
  // The reverb of a chain out of the way (dry/wet 0), as a voice update
  // does while the effect is disabled.
  void dryChain(u32 chain) {
    back->getEffect(chain)->setEnable(false);
    back->refreshReverb(s32(chain));
  }

  CountingOwner owner;
  std::unique_ptr<NSA::Graph> graph;
  std::unique_ptr<NSA> back;
  bool started = false;
  std::vector<f32> left, right;
};
