#include "engine/core/KxScalableAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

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

TEST_F(ScalableHeap, ManyThreadsKeepTheirBlocksIntact) {
  KxScalableAllocator heap;
  heap.create("mt", 0, 16 << 20, KX_ALLOC_LOCK | KX_ALLOC_LOCK_MT, 6, 8);
  std::atomic<int> corrupt{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(t);
      std::uniform_int_distribution<u32> size(1, 700);
      std::vector<std::pair<u8*, u32>> live;
      for (int i = 0; i < 4000; ++i) {
        if (live.size() < 64 || (rng() & 1)) {
          u32 n = size(rng);
          auto* p = static_cast<u8*>(heap.allocate(n, 16));
          if (!p) continue;
          std::memset(p, u8(t + 1), n);
          live.push_back({p, n});
        } else {
          size_t k = rng() % live.size();
          auto [p, n] = live[k];
          for (u32 j = 0; j < n; ++j)
            if (p[j] != u8(t + 1)) ++corrupt;
          heap.free(p);
          live[k] = live.back();
          live.pop_back();
        }
      }
      for (auto [p, n] : live) heap.free(p);
    });
  }
  for (auto& th : threads) th.join();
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
