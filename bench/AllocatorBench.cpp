// Engine allocators against the system malloc/free on one mix of small
// blocks: sizes 16 to 256 bytes, many live blocks, freed in shuffled order;
// then the same sizes from several threads at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/core/KxAdaptiveAllocator.h"
#include "engine/core/KxBlockAllocator.h"
#include "engine/core/KxDebugAllocator.h"
#include "engine/core/KxExHeapAllocator.h"
#include "engine/core/KxHeapAllocator.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPhysicalAllocator.h"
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
    KxScalableAllocator::setPassthroughDefault(false);
    return true;
  }();
  (void)started;
}

// ---- the engine heaps, each set up the way its class is used, with room for the mix ----

using Maker = KxAllocator* (*)(u64 size);

KxAllocator* makeScalable(u64 size) {
  auto* heap = new KxScalableAllocator;
  heap->create("Bench", 0, size, KX_ALLOC_LOCK | KX_ALLOC_LOCK_MT, 6, 8);
  return heap;
}

KxAllocator* makeHeap(u64 size) {
  auto* heap = new KxHeapAllocator;
  heap->setup("Bench", 0, size, KX_ALLOC_LOCK);
  return heap;
}

// Locks only while the multi-thread flag is set, which the threaded runs set.
KxAllocator* makeBlock(u64 size) {
  auto* heap = new KxBlockAllocator;
  heap->create("Bench", 0, size, 256);
  return heap;
}

KxAllocator* makeDebug(u64 size) {
  auto* heap = new KxDebugAllocator;
  heap->setup("Bench", 0, size, KX_ALLOC_LOCK);
  return heap;
}

KxAllocator* makeAdaptive(u64 size) {
  auto* heap = new KxAdaptiveAllocator;
  heap->setup("Bench", 0, size, 0);
  return heap;
}

KxAllocator* makeExHeap(u64 size) {
  auto* heap = new KxExHeapAllocator;
  heap->setup("Bench", 0, 0, KX_ALLOC_LOCK);
  heap->createMainPool(size);
  return heap;
}

// Address ranges only: the range is bookkeeping, never touched.
KxAllocator* makePhysical(u64 size) {
  auto* heap = new KxPhysicalAllocator;
  heap->setup("Bench", 0, 0, KX_ALLOC_LOCK);
  heap->createDescriptors(2 * kLive + 16);
  heap->addRange(u64(1) << 40, size);
  return heap;
}

// ---- the mix ----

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

void BM_Allocator(benchmark::State& state, Maker make) {
  startEngine();
  KxAllocator* heap = make(64u << 20);
  const Mix& m = mix();
  std::vector<void*> live(kLive);
  for (auto _ : state) {
    for (int i = 0; i < kLive; ++i) live[i] = heap->allocate(m.size[i], 16);
    for (u32 i : m.order) heap->free(live[i]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kLive);
  delete heap;
}
BENCHMARK_CAPTURE(BM_Allocator, Scalable, &makeScalable);
BENCHMARK_CAPTURE(BM_Allocator, Heap, &makeHeap);
BENCHMARK_CAPTURE(BM_Allocator, Block, &makeBlock);
BENCHMARK_CAPTURE(BM_Allocator, Debug, &makeDebug);
BENCHMARK_CAPTURE(BM_Allocator, Adaptive, &makeAdaptive);
BENCHMARK_CAPTURE(BM_Allocator, ExHeap, &makeExHeap);
BENCHMARK_CAPTURE(BM_Allocator, Physical, &makePhysical);

// ---- the same mix from several threads at once: the heaps' locks are the point ----

void BM_SystemMallocThreads(benchmark::State& state) {
  const Mix& m = mix();
  std::vector<void*> live(kLive / 4);
  for (auto _ : state) {
    for (size_t i = 0; i < live.size(); ++i) live[i] = std::malloc(m.size[i]);
    for (size_t i = live.size(); i-- > 0;) std::free(live[i]);
  }
  state.SetItemsProcessed(state.iterations() * s64(live.size()));
}
BENCHMARK(BM_SystemMallocThreads)->Threads(1)->Threads(2)->Threads(4);

void BM_AllocatorThreads(benchmark::State& state, Maker make) {
  static KxAllocator* heap = nullptr;
  if (state.thread_index() == 0) {
    startEngine();
    KxAllocator::setMultiThread(true);
    heap = make(256u << 20);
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
    KxAllocator::setMultiThread(false);
  }
}
#define KX_THREADED(name, maker) \
  BENCHMARK_CAPTURE(BM_AllocatorThreads, name, maker)->Threads(1)->Threads(2)->Threads(4)
KX_THREADED(Scalable, &makeScalable);
KX_THREADED(Heap, &makeHeap);
KX_THREADED(Block, &makeBlock);
KX_THREADED(Debug, &makeDebug);
KX_THREADED(Adaptive, &makeAdaptive);
KX_THREADED(ExHeap, &makeExHeap);
KX_THREADED(Physical, &makePhysical);

}  // namespace

BENCHMARK_MAIN();
