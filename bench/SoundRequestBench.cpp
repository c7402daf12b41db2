// One processing cycle of the sound-effect ring: a batch of 128 plays of
// four request entries, each with a voice limit of 2 (so most plays release
// a voice of their group first), against a batch of 128 set-parameter
// records that match no voice (each still walks the voices and the chain).
// Both run the update thread's processing on the stepped clock; the pump
// renders a block between cycles outside the timing. Time is per cycle of
// 128 records; items_per_second counts records.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeTime.h"
#include "engine/sound/NativeSystemApple.h"
#include "engine/sound/cAudioSink.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/sSound.h"
#include "tools/builders/SbkrBuilder.h"
#include "tools/builders/SrqrBuilder.h"

namespace {

constexpr u32 kBatch = 128;

struct Scene {
  sSound* sound = nullptr;
  rSoundBank* bank = nullptr;
  rSoundRequest* table = nullptr;
  bool ok = false;
};

template <class T>
T* loadFrom(std::vector<u8> bytes) {
  auto* r = new T;
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  if (r->load(&in)) return r;
  r->release();
  return nullptr;
}

Scene& scene() {
  static Scene s = [] {
    Scene sc;
    kxbench::startEngine();
    nativeSetManualClock(true, 1000);
    cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
    sSound::setStartThreads(false);
    sc.sound = new sSound(0, 0, nullptr);
    sc.sound->setSeEntryNum(kBatch);

    kxtest::SbkrRegion tone;
    tone.tone = 1;
    kxtest::SbkrEntry e;
    e.id = 1;
    e.regions = {tone};
    kxtest::SbkrBuilder b;
    b.entries = {e};
    sc.bank = loadFrom<rSoundBank>(b.build());
    kxtest::SrqrBuilder t;
    for (u16 n = 0; n < 4; ++n) {
      kxtest::SrqrEntry r;
      r.requestNumber = n;
      r.bankEntryId = 1;
      r.limitKey1 = s16(n);
      r.voiceLimit = 2;
      r.priority = 10;
      r.equalPriority = 1;
      t.entries.push_back(r);
    }
    sc.table = loadFrom<rSoundRequest>(t.build());
    if (!sc.bank || !sc.table) return sc;
    // Without a resource manager the table's entries are given the bank by
    // hand; the table releases it with its entries.
    for (u16 n = 0; n < 4; ++n) {
      const_cast<rSoundRequest::Entry*>(sc.table->findEntry(n))->pBank = sc.bank;
      sc.bank->addRef();
    }
    sc.ok = true;
    return sc;
  }();
  return s;
}

void renderBlock(sSound* sound) {
  auto* pump = static_cast<cManualAudioSink*>(sound->getNativeSystem()->getSink());
  f32 left[256], right[256];
  pump->render(256, left, right);
}

template <class Queue>
void runBatches(benchmark::State& state, Queue&& queue) {
  Scene& sc = scene();
  if (!sc.ok) {
    state.SkipWithError("the scene did not load");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    nativeStepClock(5);
    renderBlock(sc.sound);
    for (u32 i = 0; i < kBatch; ++i) queue(sc, i);
    state.ResumeTiming();
    sc.sound->processRequests();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_PlaysWithVoiceLimits(benchmark::State& state) {
  runBatches(state, [](Scene& sc, u32 i) { sc.sound->requestSe(sc.table, s32(i % 4), 1); });
}
BENCHMARK(BM_PlaysWithVoiceLimits)->Unit(benchmark::kMicrosecond);

void BM_UnmatchedSetParameters(benchmark::State& state) {
  runBatches(state, [](Scene& sc, u32 i) { sc.sound->setSeVolume(sc.table, s32(i % 4), 99, true, 0.5f); });
}
BENCHMARK(BM_UnmatchedSetParameters)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
