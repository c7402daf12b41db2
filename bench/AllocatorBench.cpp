// Engine allocators against the system malloc/free on one mix of small
// blocks: sizes 16 to 256 bytes, many live blocks, freed in shuffled order;
// then the same sizes from 1 to 8 threads at once, freed across threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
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
// The threaded runs: blocks a thread allocates before it trades them, and threads at most.
constexpr int kBatch = 1024;
constexpr int kMaxThreads = 8;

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
  heap->createDescriptors(4 * kMaxThreads * kBatch + 16);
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

// ---- several threads at once, timed by the wall clock as the game sees it ----
// Each thread allocates a batch of the mix, trades it at a random exchange
// slot for the batch some thread left there and frees that one in shuffled
// order: most frees are of blocks another thread allocated, as when a loader
// thread builds what the game thread later deletes. malloc runs beside the heaps.

struct Batch {
  int count = 0;
  void* block[kBatch];
};

struct alignas(64) ExchangeSlot {
  std::atomic<Batch*> batch{nullptr};
};
ExchangeSlot gExchange[kMaxThreads];

// Null stands for the system malloc.
KxAllocator* makeMalloc(u64) { return nullptr; }

void* take(KxAllocator* heap, u32 size) { return heap ? heap->allocate(size, 16) : std::malloc(size); }
void give(KxAllocator* heap, void* p) {
  if (heap) heap->free(p);
  else std::free(p);
}

const std::vector<u32>& batchOrder() {
  static const std::vector<u32> order = [] {
    std::vector<u32> o(kBatch);
    for (int i = 0; i < kBatch; ++i) o[i] = u32(i);
    std::shuffle(o.begin(), o.end(), std::mt19937(99));
    return o;
  }();
  return order;
}

void freeBatch(KxAllocator* heap, Batch* b) {
  if (b->count == kBatch)
    for (u32 i : batchOrder()) give(heap, b->block[i]);
  else
    for (int i = 0; i < b->count; ++i) give(heap, b->block[i]);
  b->count = 0;
}

void BM_Threads(benchmark::State& state, Maker make) {
  static KxAllocator* heap = nullptr;
  const int threads = state.threads();
  if (state.thread_index() == 0) {
    startEngine();
    KxAllocator::setMultiThread(true);
    heap = make(256u << 20);
    for (int i = 0; i < threads; ++i) gExchange[i].batch.store(new Batch, std::memory_order_relaxed);
  }
  (void)batchOrder();  // made before the clock starts
  const Mix& m = mix();
  const u32 first = u32(state.thread_index()) * kBatch;
  u32 rng = 0x9e3779b9u * u32(state.thread_index() + 1);
  Batch* hand = new Batch;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) hand->block[i] = take(heap, m.size[(first + u32(i)) % kLive]);
    hand->count = kBatch;
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    hand = gExchange[rng % u32(threads)].batch.exchange(hand, std::memory_order_acq_rel);
    freeBatch(heap, hand);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  delete hand;
  // Every thread has left the loop here; what is still live waits in the slots.
  if (state.thread_index() == 0) {
    for (int i = 0; i < threads; ++i) {
      Batch* b = gExchange[i].batch.exchange(nullptr, std::memory_order_acq_rel);
      freeBatch(heap, b);
      delete b;
    }
    delete heap;
    heap = nullptr;
    KxAllocator::setMultiThread(false);
  }
}
#define KX_THREADED(name, maker) \
  BENCHMARK_CAPTURE(BM_Threads, name, maker)->UseRealTime()->Threads(1)->Threads(2)->Threads(4)->Threads(8)
KX_THREADED(Malloc, &makeMalloc);
KX_THREADED(Scalable, &makeScalable);
KX_THREADED(Heap, &makeHeap);
KX_THREADED(Block, &makeBlock);
KX_THREADED(Debug, &makeDebug);
KX_THREADED(Adaptive, &makeAdaptive);
KX_THREADED(ExHeap, &makeExHeap);
KX_THREADED(Physical, &makePhysical);

}  // namespace

BENCHMARK_MAIN();
