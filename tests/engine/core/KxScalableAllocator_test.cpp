#include "engine/core/KxScalableAllocator.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/NativeThread.h"
#include "tests/support/KxAllocatorTestSupport.h"

namespace {

using Block = KxScalableAllocator::Block;

// These tests look inside the heap, so they run the real heap even in the
// sanitizer build.
class ScalableHeap : public ::testing::Test {
 protected:
  void SetUp() override {
    mSaved = KxScalableAllocator::getPassthroughDefault();
    KxScalableAllocator::setPassthroughDefault(false);
  }
  void TearDown() override { KxScalableAllocator::setPassthroughDefault(mSaved); }

  static u32 globalBlocks(const KxScalableAllocator& h) { return h.getGlobalFreeList().count; }
  static u32 globalUnits(const KxScalableAllocator& h) { return h.getGlobalFreeList().units; }

  bool mSaved = false;
};

TEST_F(ScalableHeap, OneByteTakesSevenUnitsAndAFirstSegment) {
  KxScalableAllocator heap;
  heap.create("t", 0, 1 << 20, KX_ALLOC_LOCK, 6, 8);
  ASSERT_TRUE(heap.hasRegion());
  const u64 regionUnits = heap.getRegionUnits();
  void* p = heap.allocate(1, 16);
  ASSERT_NE(p, nullptr);
  Block* chunk = KxScalableAllocator::chunkOf(p);
  EXPECT_EQ(KxScalableAllocator::unitsOf(chunk), 7u);
  EXPECT_EQ(static_cast<u8*>(p) - reinterpret_cast<u8*>(chunk), 80);
  EXPECT_EQ(heap.getUsedSize(), 112u);
  EXPECT_EQ(heap.getSize(p), 1u);
  // The segment is one 64 KB granule; the rest of the region stays one block.
  EXPECT_EQ(KxScalableAllocator::unitsOf(chunk->segment), 4096u);
  EXPECT_EQ(globalBlocks(heap), 1u);
  EXPECT_EQ(globalUnits(heap), regionUnits - 4096);
  heap.free(p);
  EXPECT_EQ(heap.getUsedSize(), 0u);
  EXPECT_EQ(globalBlocks(heap), 1u);
  EXPECT_EQ(globalUnits(heap), regionUnits);
}

TEST_F(ScalableHeap, ManagerChoice) {
  KxScalableAllocator heap;
  heap.create("t", 0, 1 << 20, KX_ALLOC_LOCK, 6, 8);
  for (u64 size : {1u, 17u, 63u}) {
    void* p = heap.allocate(size, 16);
    EXPECT_EQ(KxScalableAllocator::managerOf(KxScalableAllocator::chunkOf(p)), 8u) << size;
    heap.free(p);
  }
  // Larger requests rotate over managers 1 to 7.
  for (int i = 0; i < 32; ++i) {
    void* p = heap.allocate(64 + i * 8, 16);
    const u32 m = KxScalableAllocator::managerOf(KxScalableAllocator::chunkOf(p));
    EXPECT_GE(m, 1u);
    EXPECT_LE(m, 7u);
    heap.free(p);
  }
  KxScalableAllocator single;
  single.create("one", 0, 1 << 20, KX_ALLOC_LOCK, 6, 1);
  for (u64 size : {1u, 500u}) {
    void* p = single.allocate(size, 16);
    EXPECT_EQ(KxScalableAllocator::managerOf(KxScalableAllocator::chunkOf(p)), 1u);
    single.free(p);
  }
}

TEST_F(ScalableHeap, GranularityOneTakesExactSegmentsAndKeepsSmallLeftovers) {
  KxScalableAllocator heap;
  // 100 units in all: a request of u = 80 needs a segment of 90; the 10 left
  // over are split off. A request of u = 86 needs 96; the 4 left are not.
  heap.create("c", 3, 100 * 16, KX_ALLOC_LOCK, 0, 1);
  ASSERT_EQ(heap.getRegionUnits(), 100u);
  void* p = heap.allocate(80 * 16 - 31 - 4, 16);  // e = 1280, u = 80
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(KxScalableAllocator::unitsOf(KxScalableAllocator::chunkOf(p)->segment), 90u);
  EXPECT_EQ(globalUnits(heap), 10u);
  heap.free(p);
  EXPECT_EQ(globalUnits(heap), 100u);

  void* q = heap.allocate(86 * 16 - 31 - 4, 16);  // u = 86
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(KxScalableAllocator::unitsOf(KxScalableAllocator::chunkOf(q)->segment), 100u);
  EXPECT_EQ(globalBlocks(heap), 0u);
  heap.free(q);
}

TEST_F(ScalableHeap, FragmentedPoolRefusesWhatNoSingleBlockHolds) {
  KxScalableAllocator heap;
  heap.create("c", 0, 300 * 16, KX_ALLOC_LOCK, 0, 1);
  const u64 unit = 16;
  auto bytesFor = [&](u64 u) { return u * unit - 31 - 4; };
  void* a = heap.allocate(bytesFor(90), 16);   // segment of 100
  void* b = heap.allocate(bytesFor(40), 16);   // segment of 50, 150 left behind
  ASSERT_TRUE(a && b);
  heap.free(a);  // free: 100 before b, 150 after it
  EXPECT_EQ(globalBlocks(heap), 2u);
  EXPECT_EQ(heap.allocate(bytesFor(160), 16), nullptr);  // 170 > 150, though 250 are free
  void* c = heap.allocate(bytesFor(140), 16);             // 150 fits the larger block
  EXPECT_NE(c, nullptr);
  heap.free(b);
  heap.free(c);
  EXPECT_EQ(globalBlocks(heap), 1u);
  EXPECT_EQ(globalUnits(heap), 300u);
}

TEST_F(ScalableHeap, ChunksMergeAndEmptySegmentsGoBack) {
  KxScalableAllocator heap;
  heap.create("t", 0, 1 << 20, KX_ALLOC_LOCK, 6, 1);
  const u64 regionUnits = heap.getRegionUnits();
  std::vector<void*> blocks;
  for (int i = 0; i < 200; ++i) blocks.push_back(heap.allocate(100 + i, 16));
  std::mt19937 rng(7);
  std::shuffle(blocks.begin(), blocks.end(), rng);
  for (void* p : blocks) heap.free(p);
  EXPECT_EQ(heap.getUsedSize(), 0u);
  EXPECT_EQ(heap.getManager(0).freeList.count, 0u);
  EXPECT_EQ(globalBlocks(heap), 1u);
  EXPECT_EQ(globalUnits(heap), regionUnits);
  // Allocating and freeing one object again and again does not grow the heap.
  const u64 max = heap.getMaxUsedSize();
  for (int i = 0; i < 1000; ++i) heap.free(heap.allocate(48, 16));
  EXPECT_EQ(heap.getUsedSize(), 0u);
  EXPECT_EQ(heap.getMaxUsedSize(), max);
}

TEST_F(ScalableHeap, AlignmentZeroFillAndSizeQuery) {
  KxScalableAllocator heap;
  heap.create("t", 0, 1 << 20, KX_ALLOC_LOCK | KX_ALLOC_ZERO_FILL, 6, 8);
  for (u32 align : {16u, 32u, 64u, 256u, 4096u}) {
    auto* p = static_cast<u8*>(heap.allocate(100, align));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<u64>(p) % align, 0u) << align;
    EXPECT_EQ(heap.getSize(p), 100u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
    std::memset(p, 0xab, 100);
    heap.free(p);
  }
  EXPECT_EQ(heap.allocate(10, 24), nullptr);  // not a power of two
  EXPECT_EQ(heap.getUsedSize(), 0u);
}

TEST_F(ScalableHeap, ExhaustionGivesNullAndTheHeapStaysUsable) {
  KxScalableAllocator heap;
  heap.create("t", 0, 256 << 10, KX_ALLOC_LOCK, 6, 8);
  std::vector<void*> blocks;
  while (void* p = heap.allocate(1000, 16)) blocks.push_back(p);
  EXPECT_GT(blocks.size(), 100u);
  EXPECT_EQ(heap.allocate(1u << 30, 16), nullptr);
  for (void* p : blocks) heap.free(p);
  EXPECT_EQ(heap.getUsedSize(), 0u);
  EXPECT_NE(heap.allocate(1000, 16), nullptr);
}

TEST_F(ScalableHeap, NoRegionAllocatesNothing) {
  KxScalableAllocator heap;
  heap.create("empty", 0, 0, KX_ALLOC_LOCK, 6, 8);
  EXPECT_EQ(heap.allocate(16, 16), nullptr);
  heap.free(nullptr);
  EXPECT_EQ(heap.getSize(nullptr), 0u);
}

TEST_F(ScalableHeap, InPlaceRegion) {
  alignas(16) static u8 memory[64 << 10];
  KxScalableAllocator heap;
  heap.createInPlace("inplace", memory, sizeof memory, KX_ALLOC_LOCK, 1, 2);
  auto* p = static_cast<u8*>(heap.allocate(500, 16));
  ASSERT_NE(p, nullptr);
  EXPECT_GE(p, memory);
  EXPECT_LT(p, memory + sizeof memory);
  heap.free(p);
  EXPECT_EQ(heap.getUsedSize(), 0u);
}

// Threads allocate and free at once, and half the frees are of blocks another
// thread allocated (traded through a shared slot), as when a loader thread
// builds what the game thread deletes.
TEST_F(ScalableHeap, ManyThreadsKeepTheirBlocksIntact) {
  KxScalableAllocator heap;
  heap.create("mt", 0, 16 << 20, KX_ALLOC_LOCK | KX_ALLOC_LOCK_MT, 6, 8);
  struct Live {
    u8* p = nullptr;
    u32 n = 0;
    u8 fill = 0;
  };
  std::mutex tradeLock;
  std::vector<Live> traded(16);
  std::atomic<int> corrupt{0};
  auto release = [&](const Live& b) {
    for (u32 j = 0; j < b.n; ++j)
      if (b.p[j] != b.fill) ++corrupt;
    heap.free(b.p);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(t);
      std::uniform_int_distribution<u32> size(1, 700);
      std::vector<Live> live;
      for (int i = 0; i < 4000; ++i) {
        if (live.size() < 64 || (rng() & 1)) {
          const u32 n = size(rng);
          auto* p = static_cast<u8*>(heap.allocate(n, 16));
          if (!p) continue;
          std::memset(p, u8(t + 1), n);
          live.push_back({p, n, u8(t + 1)});
          continue;
        }
        const size_t k = rng() % live.size();
        Live b = live[k];
        live[k] = live.back();
        live.pop_back();
        if (rng() & 1) {
          std::lock_guard<std::mutex> hold(tradeLock);
          std::swap(b, traded[rng() % traded.size()]);
        }
        if (b.p) release(b);
      }
      for (const Live& b : live) release(b);
    });
  }
  for (auto& th : threads) th.join();
  for (const Live& b : traded)
    if (b.p) release(b);
  EXPECT_EQ(corrupt.load(), 0);
  EXPECT_EQ(heap.getUsedSize(), 0u);
  EXPECT_EQ(globalBlocks(heap), 1u);
}

using ScalableHeapDeathTest = ScalableHeap;

TEST_F(ScalableHeapDeathTest, DoubleFreeIsReportedNotCorrupting) {
  EXPECT_EXIT(
      {
        KxScalableAllocator heap;
        heap.create("t", 0, 1 << 20, KX_ALLOC_LOCK, 6, 8);
        void* p = heap.allocate(100, 16);
        heap.free(p);
        heap.free(p);
      },
      ::testing::ExitedWithCode(1), "");
}

// Under asan a heap's chunk is addressable only for the bytes asked for, so an
// overrun inside the region or a use after free is caught like glibc's.
TEST_F(ScalableHeapDeathTest, AddressSanitizerSeesOverrunsAndUseAfterFree) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "needs the address sanitizer";
#else
  struct Case {
    const char* what;
    u64 size;
    u32 alignment;
    s64 at;  // byte written, from the user pointer
    bool freeFirst;
  };
  for (const Case& c : {Case{"one past the end", 100, 16, 100, false},
                        Case{"into the chunk's spare bytes", 64, 16, 80, false},
                        Case{"after free", 100, 16, 0, true}}) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(
        {
          KxScalableAllocator heap;
          heap.create("t", 0, 1 << 20, KX_ALLOC_LOCK, 6, 8);
          auto* p = static_cast<volatile u8*>(heap.allocate(c.size, c.alignment));
          void* next = heap.allocate(c.size, c.alignment);
          (void)next;
          if (c.freeFirst) heap.free(const_cast<u8*>(p));
          p[c.at] = 1;
        },
        "use-after-poison");
  }
  KxScalableAllocator heap;
  heap.create("t", 0, 1 << 20, KX_ALLOC_LOCK, 6, 8);
  // Reuse of a freed chunk, splits and merges leave the caller's bytes usable.
  std::vector<u8*> blocks;
  for (u64 n : {1u, 17u, 100u, 4000u, 33u}) blocks.push_back(static_cast<u8*>(heap.allocate(n, 16)));
  heap.free(blocks[1]);
  heap.free(blocks[3]);
  for (u64 n : {4100u, 16u}) {
    auto* p = static_cast<u8*>(heap.allocate(n, 16));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5a, n);
    heap.free(p);
  }
  for (u8* p : {blocks[0], blocks[2], blocks[4]}) heap.free(p);
  EXPECT_EQ(heap.getUsedSize(), 0u);
#endif
}

// Pointers the heap never handed out are reported before any header is read
// outside the region: the word before the pointer, the chunk header and the
// segment it names must all lie inside.
TEST_F(ScalableHeapDeathTest, ForeignPointersAreReportedNotFollowed) {
  constexpr u64 kRegion = 64 << 10;
  alignas(16) static u8 memory[kRegion + 256];
  KxScalableAllocator heap;
  heap.createInPlace("foreign", memory, kRegion, KX_ALLOC_LOCK, 1, 2);
  ASSERT_TRUE(heap.hasRegion());
  // An address nothing is mapped at.
  const u64 unmapped = 0x1000;

  alignas(16) static u64 outside[2];
  outside[0] = u64(&outside[1]) - unmapped;

  auto* block = static_cast<u8*>(heap.allocate(64, 16));
  ASSERT_NE(block, nullptr);
  reinterpret_cast<u64*>(block)[1] = u64(block + 16) - unmapped;

  // A pointer 16 bytes before the region's end whose distance word (16, the
  // would-be header's segment field) puts a header across the end, and past
  // the end bytes that look like an allocated chunk of manager 1.
  u8* end = memory + kRegion;
  Block* crossing = reinterpret_cast<Block*>(end - 32);
  crossing->listPrev = crossing->listNext = nullptr;
  crossing->state = 1 | (u64(7) << 1) | (u64(1) << 32) | (u64(1) << 34);
  reinterpret_cast<u64*>(end - 16)[-1] = 16;

  struct Case {
    const char* what;
    void* pointer;
  };
  for (const Case& c : {Case{"outside the region", &outside[1]},
                        Case{"inside a block, header below the region", block + 16},
                        Case{"header across the region's end", end - 16}}) {
    SCOPED_TRACE(c.what);
    EXPECT_KX_REPORT(heap.free(c.pointer), "KxScalableAllocator::free\\(\\) foreign: .* was not allocated here");
  }
  heap.free(block);
  EXPECT_EQ(heap.getUsedSize(), 0u);
}

// Two managers take and return neighbouring segments again and again: the
// headers of global blocks change only under the global lock (a race here is
// what the thread sanitizer build catches).
TEST_F(ScalableHeap, NeighbouringSegmentsComeAndGoOnTwoThreads) {
  KxScalableAllocator heap;
  heap.create("neighbours", 0, 64 << 10, KX_ALLOC_LOCK, 1, 2);
  std::atomic<int> failed{0};
  auto churn = [&](u32 manager) {
    for (int i = 0; i < 3000; ++i) {
      void* p = heap.allocateFromManager(1000, manager, 16);
      if (!p || KxScalableAllocator::managerOf(KxScalableAllocator::chunkOf(p)) != manager + 1) ++failed;
      heap.free(p);
    }
  };
  std::thread a(churn, 0u), b(churn, 1u);
  a.join();
  b.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(heap.getUsedSize(), 0u);
  EXPECT_EQ(globalBlocks(heap), 1u);
  EXPECT_EQ(globalUnits(heap), heap.getRegionUnits());
}

// With the engine's real-time priorities, a thread that waits for a manager's
// lock on the core of a lower-priority holder must let the holder run (a
// waiter that only yields keeps the core for ever). Needs the right to use
// real-time priorities (root) and two cores.
struct LockScene {
  KxScalableAllocator::Manager manager;
  int core = 0;
  NativeEvent start, waiterReady, holderGo, waiterGo, done;
  std::atomic<bool> realTime{true};
};

void moveToTheSharedCore(LockScene* s) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(s->core, &one);
  pthread_setaffinity_np(pthread_self(), sizeof one, &one);
  int policy = 0;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &policy, &param);
  if (policy != SCHED_FIFO) s->realTime.store(false);
}

void lockWaiter(void* arg) {
  auto* s = static_cast<LockScene*>(arg);
  nativeEventWait(&s->start, NATIVE_WAIT_INFINITE);
  moveToTheSharedCore(s);
  nativeEventSet(&s->waiterReady);
  nativeEventWait(&s->waiterGo, NATIVE_WAIT_INFINITE);
  s->manager.lock();
  s->manager.unlock();
  nativeEventSet(&s->done);
}

void lockHolder(void* arg) {
  auto* s = static_cast<LockScene*>(arg);
  nativeEventWait(&s->holderGo, NATIVE_WAIT_INFINITE);
  moveToTheSharedCore(s);
  s->manager.lock();
  nativeEventSet(&s->waiterGo);  // the waiter takes the core from here on
  s->manager.unlock();
}

TEST(ScalableHeapLock, AWaiterOfHigherPriorityLetsTheHolderRunOnItsCore) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  std::vector<int> cores;
  for (int c = 0; c < CPU_SETSIZE && cores.size() < 2; ++c)
    if (CPU_ISSET(c, &saved)) cores.push_back(c);
  if (cores.size() < 2) GTEST_SKIP() << "needs two cores";
  // This thread watches from the other core.
  cpu_set_t other;
  CPU_ZERO(&other);
  CPU_SET(cores[1], &other);
  ASSERT_EQ(sched_setaffinity(0, sizeof other, &other), 0);

  LockScene scene;
  scene.core = cores[0];
  for (NativeEvent* e : {&scene.start, &scene.waiterReady, &scene.holderGo, &scene.waiterGo, &scene.done})
    nativeEventInit(e, false);
  NativeThread holder, waiter;
  nativeThreadInit(&holder);
  nativeThreadInit(&waiter);
  nativeThreadCreate(&waiter, 0, &lockWaiter, &scene);
  nativeThreadCreate(&holder, 0, &lockHolder, &scene);
  nativeThreadSetPriority(&holder, 4);
  nativeThreadSetPriority(&waiter, 3);  // one step above the holder
  nativeEventSet(&scene.start);
  nativeEventWait(&scene.waiterReady, NATIVE_WAIT_INFINITE);
  nativeEventSet(&scene.holderGo);
  const bool inTime = nativeEventWait(&scene.done, 1000) == 1;
  if (!inTime) {
    // Hand the core back to the holder so that both threads can end.
    nativeThreadSetPriority(&waiter, 6);
    nativeEventWait(&scene.done, NATIVE_WAIT_INFINITE);
  }
  nativeThreadJoin(&holder);
  nativeThreadJoin(&waiter);
  for (NativeEvent* e : {&scene.start, &scene.waiterReady, &scene.holderGo, &scene.waiterGo, &scene.done})
    nativeEventTerm(e);
  sched_setaffinity(0, sizeof saved, &saved);
  if (!scene.realTime.load()) GTEST_SKIP() << "real-time priorities refused";
  EXPECT_TRUE(inTime) << "the waiter kept the holder from its core";
}

TEST(ScalablePassthrough, KeepsCountersAndCapacity) {
  const bool saved = KxScalableAllocator::getPassthroughDefault();
  KxScalableAllocator::setPassthroughDefault(true);
  {
    KxScalableAllocator heap;
    heap.create("pass", 0, 64 << 10, KX_ALLOC_LOCK, 6, 8);
    EXPECT_TRUE(heap.isPassthrough());
    EXPECT_EQ(heap.getTotalSize(), 64u << 10);
    std::vector<void*> blocks;
    while (void* p = heap.allocate(1000, 64)) {
      EXPECT_EQ(reinterpret_cast<u64>(p) % 64, 0u);
      EXPECT_EQ(heap.getSize(p), 1000u);
      blocks.push_back(p);
    }
    EXPECT_FALSE(blocks.empty());
    EXPECT_LE(heap.getUsedSize(), heap.getTotalSize());
    for (void* p : blocks) heap.free(p);
    EXPECT_EQ(heap.getUsedSize(), 0u);
  }
  KxScalableAllocator::setPassthroughDefault(saved);
}

TEST_F(ScalableHeap, ListsTheBasePropertiesOnly) {
  KxScalableAllocator heap;
  heap.create("Props", 0, 1 << 20, KX_ALLOC_LOCK, 6, 8);
  void* p = heap.allocate(100, 16);
  KxPropertyList list;
  heap.registerProperties(&list);
  expectAllocatorProperties(list, heap, {});
  heap.free(p);
}

}  // namespace
