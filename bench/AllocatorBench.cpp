// Engine allocators against the system malloc/free on one mix of small
// blocks: sizes 16 to 256 bytes, many live blocks, freed in shuffled order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxScalableAllocator.h"
#include "engine/core/NativeSystem.h"

namespace {

constexpr int kLive = 4096;

struct Mix {
  std::vector<u32> size;
  std::vector<u32> order;
  Mix() : size(kLive), order(kLive) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<u32> pick(16, 256);
    for (auto& s : size) s = pick(rng);
    for (int i = 0; i < kLive; ++i) order[i] = u32(i);
    std::shuffle(order.begin(), order.end(), rng);
  }
};

const Mix& mix() {
  static const Mix m;
  return m;
}

void startEngine() {
  static const bool started = [] {
    nativeInit();
    createMemoryRoot();
    return true;
  }();
  (void)started;
}

void BM_SystemMalloc(benchmark::State& state) {
  const Mix& m = mix();
  std::vector<void*> live(kLive);
  for (auto _ : state) {
    for (int i = 0; i < kLive; ++i) live[i] = std::malloc(m.size[i]);
    for (u32 i : m.order) std::free(live[i]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kLive);
}
BENCHMARK(BM_SystemMalloc);

void BM_ScalableAllocator(benchmark::State& state) {
  startEngine();
  KxScalableAllocator::setPassthroughDefault(false);
  KxScalableAllocator heap;
  heap.create("Bench", 0, 64u << 20, KX_ALLOC_LOCK | KX_ALLOC_LOCK_MT, 6, 8);
  const Mix& m = mix();
  std::vector<void*> live(kLive);
  for (auto _ : state) {
    for (int i = 0; i < kLive; ++i) live[i] = heap.allocate(m.size[i], 16);
    for (u32 i : m.order) heap.free(live[i]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kLive);
}
BENCHMARK(BM_ScalableAllocator);

// The same mix from several threads at once: the managers' locks are the point.
void BM_ScalableAllocatorThreads(benchmark::State& state) {
  static KxScalableAllocator* heap = nullptr;
  if (state.thread_index() == 0) {
    startEngine();
    KxScalableAllocator::setPassthroughDefault(false);
    heap = new KxScalableAllocator;
    heap->create("BenchMT", 0, 256u << 20, KX_ALLOC_LOCK | KX_ALLOC_LOCK_MT, 6, 8);
  }
  const Mix& m = mix();
  std::vector<void*> live(kLive / 4);
  for (auto _ : state) {
    for (size_t i = 0; i < live.size(); ++i) live[i] = heap->allocate(m.size[i], 16);
    for (size_t i = live.size(); i-- > 0;) heap->free(live[i]);
  }
  state.SetItemsProcessed(state.iterations() * s64(live.size()));
  if (state.thread_index() == 0) {
    delete heap;
    heap = nullptr;
  }
}
BENCHMARK(BM_ScalableAllocatorThreads)->Threads(1)->Threads(2)->Threads(4);

void BM_SystemMallocThreads(benchmark::State& state) {
  const Mix& m = mix();
  std::vector<void*> live(kLive / 4);
  for (auto _ : state) {
    for (size_t i = 0; i < live.size(); ++i) live[i] = std::malloc(m.size[i]);
    for (size_t i = live.size(); i-- > 0;) std::free(live[i]);
  }
  state.SetItemsProcessed(state.iterations() * s64(live.size()));
}
BENCHMARK(BM_SystemMallocThreads)->Threads(4);

}  // namespace

BENCHMARK_MAIN();
