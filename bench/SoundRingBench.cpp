// Queueing sound requests from two threads at once: the sound system's
// request ring (one lock around the full test, the fill and the count)
// against a std::mutex around a std::deque of the same records. In both, each
// thread carries out what is queued after every 64 records, one at a time, as
// the update thread would, so the ring never fills (drops stay 0). The counter records_per_ms is records queued per
// millisecond of run time over both threads.
#include <benchmark/benchmark.h>

#include <deque>
#include <mutex>

#include "bench/KxBenchEngine.h"
#include "engine/sound/NativeSystemApple.h"
#include "engine/sound/cAudioSink.h"
#include "engine/sound/sSound.h"

namespace {

constexpr u32 kBatch = 64;

sSound* sharedSound() {
  static sSound* sound = [] {
    kxbench::startEngine();
    cAudioSink::setStartupChoice(cAudioSink::KIND_NONE);
    sSound::setStartThreads(false);
    auto* s = new sSound(0, 0, nullptr);
    // Room for both threads' batches between two drains.
    s->setSeEntryNum(4096);
    return s;
  }();
  return sound;
}

void BM_SoundRing(benchmark::State& state) {
  sSound* sound = sharedSound();
  const u64 owner = u64(state.thread_index());
  s32 n = 0;
  for (auto _ : state) {
    for (u32 i = 0; i < kBatch; ++i) sound->requestSe(nullptr, n++, owner);
    sound->processRequests();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["records_per_ms"] =
      benchmark::Counter(f64(state.iterations() * kBatch) / 1000.0, benchmark::Counter::kIsRate);
  if (state.thread_index() == 0) state.counters["drops"] = f64(sound->getSeDropCount());
}
BENCHMARK(BM_SoundRing)->Threads(2)->UseRealTime();

struct Reference {
  std::mutex lock;
  std::mutex drainLock;  // one reader at a time, as the sound lock makes it
  std::deque<sSound::Request> queue;
};

void BM_MutexDeque(benchmark::State& state) {
  static Reference ref;
  const u64 owner = u64(state.thread_index());
  s32 n = 0;
  u64 carried = 0;
  for (auto _ : state) {
    for (u32 i = 0; i < kBatch; ++i) {
      sSound::Request r{};
      r.requestNo = n++;
      r.owner = owner;
      r.kind = sSound::KIND_PLAY;
      std::lock_guard<std::mutex> hold(ref.lock);
      ref.queue.push_back(r);
    }
    {
      std::deque<sSound::Request> taken;
      std::lock_guard<std::mutex> drain(ref.drainLock);
      {
        std::lock_guard<std::mutex> hold(ref.lock);
        taken.swap(ref.queue);
      }
      for (const sSound::Request& r : taken) carried += u64(r.requestNo);
    }
  }
  benchmark::DoNotOptimize(carried);
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["records_per_ms"] =
      benchmark::Counter(f64(state.iterations() * kBatch) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MutexDeque)->Threads(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
