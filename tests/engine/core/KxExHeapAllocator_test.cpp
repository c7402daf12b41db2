/*
 * Checks a heap that hands out blocks from both ends of a pool and keeps a header in front of each
 * one. Tests on the shared fixture allocate, inspect sizes, flags and links through those headers,
 * free the blocks, and in several cases demand that the pool has become one free range again,
 * which exposes a missed merge, a wrong byte count or a stale link. With sub-pools, the current
 * pool serves allocations, while a free finds its pool through the block's header. The other tests
 * build their own heap: one without a pool, one on the platform route and one created by the
 * registry.
 */
#include "engine/core/KxExHeapAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "tests/support/KxAllocatorTestSupport.h"

namespace {

using Header = KxExHeapAllocator::Header;
using Pool = KxExHeapAllocator::Pool;
// Expected sizes are written in terms of H because a block and a free range each cost one header
// besides their payload.
constexpr u64 H = KxExHeapAllocator::kHeaderLength;
constexpr u64 kPool = 64 * 1024;
constexpr u32 kMain = KxExHeapAllocator::kMainPool;

class KxExHeapAllocatorTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp() makes gtest skip the test body, so the tests can use main() without
  // checking that the pool exists.
  void SetUp() override {
    heap.setup("ExHeap", 0, 0, KX_ALLOC_LOCK);
    ASSERT_TRUE(heap.createMainPool(kPool));
  }
  const Pool* main() const { return heap.getPool(kMain, 0); }
  // The pool is one free range again.
  void expectWhole(const Pool* pool, u64 size) {
    // The fatal assertion keeps the reads through freeHead below from going through null. It
    // leaves this helper, not the test that called it.
    ASSERT_NE(pool->freeHead, nullptr);
    EXPECT_EQ(pool->freeHead, pool->freeTail);
    EXPECT_EQ(pool->freeHead, pool->physHead);
    EXPECT_EQ(pool->physHead, pool->physTail);
    // The range's own header is not part of its size: an empty 4096-byte pool shows one range of
    // 4096 - H bytes.
    EXPECT_EQ(KxExHeapAllocator::sizeOf(pool->freeHead), size - H);
    EXPECT_EQ(pool->used, 0u);
    EXPECT_EQ(pool->newest, nullptr);
  }
  // Declared before heap, so it is constructed first and destroyed last and is in place for the
  // heap's whole life.
  KxHeapRoute route{false};
  KxExHeapAllocator heap;
};

TEST(KxExHeapAllocator, AllocatesNothingWithoutAPool) {
  KxHeapRoute route(false);
  KxExHeapAllocator heap;
  heap.setup("Empty", 0, 0, 0);
  EXPECT_EQ(heap.allocate(16, 16), nullptr);
  EXPECT_EQ(heap.allocateHigh(16, 16), nullptr);
  EXPECT_FALSE(heap.createMainPool(100));
}

// Payloads are rounded up to 16: 100 becomes 112 and 10 becomes 16. So b starts 112 + H bytes
// after a, and the two together use 128 + 2 * H bytes.
TEST_F(KxExHeapAllocatorTest, LowEndBlocksFollowEachOtherWithTheirHeaders) {
  heap.setTag(0x1234);
  u8* a = static_cast<u8*>(heap.allocateEx(100, 16, 42, 0x7001));
  u8* b = static_cast<u8*>(heap.allocateWithId(10, 16, 43));
  const Header* ha = KxExHeapAllocator::headerOf(a);
  EXPECT_EQ(a, main()->physHead->address);
  EXPECT_EQ(b, a + 112 + H);
  EXPECT_EQ(ha->address, a);
  EXPECT_EQ(KxExHeapAllocator::sizeOf(ha), 112u);
  EXPECT_EQ(KxExHeapAllocator::paddingOf(ha), 0u);
  // One word packs several values. The caller's 0x7001 is stored as 0x3001, without bit 0x4000;
  // 0x8000 is added by the heap; the tag starts at bit 16 and the pool index at bit 32.
  EXPECT_EQ(ha->flags, 0x3001u | 0x8000u | (0x1234ull << 16) | (u64(kMain) << 32));
  EXPECT_EQ(ha->classId, 42u);
  EXPECT_EQ(ha->serial, 1u);
  EXPECT_EQ(KxExHeapAllocator::headerOf(b)->serial, 2u);
  EXPECT_EQ(main()->newest, KxExHeapAllocator::headerOf(b));
  EXPECT_EQ(heap.getSize(a), 112u);
  EXPECT_EQ(heap.getUsedSize(), 112 + H + 16 + H);
  EXPECT_EQ(main()->used, heap.getUsedSize());
  EXPECT_EQ(heap.getTotalSize(), kPool);
}

TEST_F(KxExHeapAllocatorTest, HighEndBlockEndsAtTheRangeEnd) {
  // Taken before the first allocation, because allocating from the high end moves the end of the
  // free range down.
  const u8* end = main()->freeHead->address + KxExHeapAllocator::sizeOf(main()->freeHead);
  u8* p = static_cast<u8*>(heap.allocateHighEx(100, 16, 7, 3));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p + heap.getSize(p), end);
  EXPECT_EQ(heap.getSize(p), 112u);
  EXPECT_EQ(KxExHeapAllocator::headerOf(p)->classId, 7u);
  EXPECT_EQ(KxExHeapAllocator::headerOf(p)->flags & 0x3fff, 3u);
  u8* q = static_cast<u8*>(heap.allocateHigh(100, 256));
  EXPECT_EQ(reinterpret_cast<u64>(q) % 256, 0u);
  // Aligning q down to 256 can leave a gap between its payload and p's header, so the test asks
  // for no overlap instead of an exact distance.
  EXPECT_LE(q + heap.getSize(q), reinterpret_cast<u8*>(const_cast<Header*>(KxExHeapAllocator::headerOf(p))));
  u8* r = static_cast<u8*>(heap.allocateHighWithId(10, 16, 9));
  EXPECT_EQ(KxExHeapAllocator::headerOf(r)->classId, 9u);
  heap.free(q);
  heap.free(p);
  heap.free(r);
  expectWhole(main(), kPool);
}

// The array starts sorted, so next_permutation() walks through all 24 orders of freeing four
// blocks. That covers merging with the range in front, behind, on both sides and on neither. The
// third block's 128-byte alignment brings padding into the merges as well.
TEST_F(KxExHeapAllocatorTest, FreeMergesWithFreeNeighboursInAnyOrder) {
  int order[] = {0, 1, 2, 3};
  do {
    void* blocks[4];
    for (int i = 0; i < 4; ++i) blocks[i] = heap.allocate(100 + i * 40, i == 2 ? 128 : 16);
    for (int i : order) heap.free(blocks[i]);
    expectWhole(main(), kPool);
    EXPECT_EQ(heap.getUsedSize(), 0u);
  } while (std::next_permutation(order, order + 4));
}

// A remainder has to hold a header of its own to become a free range. Here 100 bytes less than the
// space rounds up to 96 bytes less, and those 96 bytes are added to the block, so getSize()
// reports more than was asked for.
TEST_F(KxExHeapAllocatorTest, SmallRemaindersJoinTheBlock) {
  const u64 space = kPool - H;
  // Fewer than two headers left behind the block: the whole range is taken.
  void* p = heap.allocate(space - 100, 16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(heap.getSize(p), space);
  EXPECT_EQ(main()->freeHead, nullptr);
  EXPECT_EQ(heap.allocate(1, 16), nullptr);
  heap.free(p);
  // Two headers or more: they become a free range behind the block.
  p = heap.allocate(space - 2 * H, 16);
  EXPECT_EQ(heap.getSize(p), space - 2 * H);
  ASSERT_NE(main()->freeHead, nullptr);
  // Of the 2 * H bytes left over, one H is the new range's header and the other H its usable size.
  EXPECT_EQ(KxExHeapAllocator::sizeOf(main()->freeHead), H);
  heap.free(p);
  expectWhole(main(), kPool);
}

// The fixed seed makes a failure repeatable. Each block is filled with its own byte and checked
// before it is freed, so a header or neighbour written over it shows up as a changed byte.
TEST_F(KxExHeapAllocatorTest, RandomMixFromBothEndsKeepsBlocksApart) {
  struct Live {
    u8* p;
    u64 size;
    u8 fill;
  };
  std::vector<Live> live;
  std::mt19937 rng(11);
  auto intact = [](const Live& l) {
    for (u64 i = 0; i < l.size; ++i)
      if (l.p[i] != l.fill) return false;
    return true;
  };
  const u32 alignments[] = {16, 32, 64, 512};
  for (int step = 0; step < 20000; ++step) {
    if (live.empty() || rng() % 3 != 0) {
      // Sizes run from 0 to 1199. A block of size 0 has no bytes to compare, yet it still takes
      // part in the list and merge work.
      const u64 size = rng() % 1200;
      const u32 alignment = alignments[rng() % 4];
      u8* p = static_cast<u8*>(rng() % 2 ? heap.allocateHigh(size, alignment) : heap.allocate(size, alignment));
      // A full pool is expected now and then; the step is dropped and later frees make room again.
      if (!p) continue;
      EXPECT_EQ(reinterpret_cast<u64>(p) % alignment, 0u);
      const u8 fill = u8(rng());
      std::memset(p, fill, size);
      live.push_back({p, size, fill});
    } else {
      const size_t i = rng() % live.size();
      ASSERT_TRUE(intact(live[i])) << "step " << step;
      heap.free(live[i].p);
      // The last entry fills the hole, which is cheap and harmless because the order of live
      // blocks does not matter.
      live[i] = live.back();
      live.pop_back();
    }
  }
  for (const Live& l : live) {
    ASSERT_TRUE(intact(l));
    heap.free(l.p);
  }
  expectWhole(main(), kPool);
  EXPECT_GT(main()->peak, 0u);
  EXPECT_EQ(main()->peak, heap.getMaxUsedSize());
}

// Two entries are created, so 1 is the last valid entry number and 2 is refused.
TEST_F(KxExHeapAllocatorTest, SubPoolEntriesServeWhileCurrent) {
  const s32 index = heap.createSubPool(2, 4096);
  ASSERT_GE(index, 0);
  EXPECT_FALSE(heap.setCurrentPool(u32(index), 2));
  ASSERT_TRUE(heap.setCurrentPool(u32(index), 1));
  void* p = heap.allocate(100, 16);
  ASSERT_NE(p, nullptr);
  const Header* h = KxExHeapAllocator::headerOf(p);
  // Bits 32 to 47 hold the pool index and the bits from 48 up the entry, which is how free() finds
  // the right pool later.
  EXPECT_EQ(u32(h->flags >> 32) & 0xffff, u32(index));
  EXPECT_EQ(u32(h->flags >> 48), 1u);
  const Pool* entry = heap.getPool(u32(index), 1);
  EXPECT_EQ(entry->used, 112 + H);
  EXPECT_EQ(heap.getUsedSize(), 0u);  // the main pool's figure
  // The entry's 4096 bytes include headers, so this cannot fit. The main pool has room, but the
  // heap does not fall back to it.
  EXPECT_EQ(heap.allocate(4096, 16), nullptr);
  EXPECT_FALSE(heap.releaseSubPool(u32(index)));  // not while a sub-pool is current
  ASSERT_TRUE(heap.setCurrentPool(kMain, 0));
  EXPECT_FALSE(heap.releaseSubPool(u32(index)));  // not while an entry holds a block
  heap.free(p);  // freed while the main pool is current: the header names its pool
  // Checked before the release, since getPool() gives null for the index afterwards.
  expectWhole(entry, 4096);
  EXPECT_TRUE(heap.releaseSubPool(u32(index)));
  EXPECT_FALSE(heap.setCurrentPool(u32(index), 0));
  EXPECT_EQ(heap.getPool(u32(index), 0), nullptr);
}

TEST_F(KxExHeapAllocatorTest, RefusesDoubleFreeAndForeignPointers) {
  KxExHeapAllocator other;
  other.setup("Other", 0, 0, 0);
  ASSERT_TRUE(other.createMainPool(4096));
  u8* a = static_cast<u8*>(heap.allocate(100, 16));
  u8* b = static_cast<u8*>(heap.allocate(100, 16));
  u8* c = static_cast<u8*>(heap.allocate(100, 64));
  void* foreign = other.allocate(100, 16);
  int local = 0;
  EXPECT_KX_REPORT(heap.free(foreign), "KxExHeapAllocator::free\\(\\) ExHeap: .* was not allocated here");
  EXPECT_KX_REPORT(heap.free(&local), "was not allocated here");
  EXPECT_KX_REPORT(heap.free(a + 16), "was not allocated here");
  heap.free(b);
  // Freeing b, then a, then c makes the stale pointer b first name a free range and then lie
  // inside a larger one; both must be refused. The final expectWhole() shows that no refused call
  // changed the lists or counts.
  EXPECT_KX_REPORT(heap.free(b), "was not allocated here");  // now a free range
  heap.free(a);
  EXPECT_KX_REPORT(heap.free(b), "was not allocated here");  // now inside one
  heap.free(c);
  EXPECT_KX_REPORT(heap.free(c), "was not allocated here");
  expectWhole(main(), kPool);
  other.free(foreign);
}

TEST(KxExHeapAllocator, PlatformRouteKeepsHeadersAndPoolFigures) {
  KxHeapRoute route(true);
  KxExHeapAllocator heap;
  heap.setup("Routed", 0, 0, KX_ALLOC_LOCK);
  ASSERT_TRUE(heap.isPassthrough());
  ASSERT_TRUE(heap.createMainPool(1024));
  u8* p = static_cast<u8*>(heap.allocateEx(100, 64, 5, 6));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<u64>(p) % 64, 0u);
  EXPECT_EQ(heap.getSize(p), 112u);
  EXPECT_EQ(KxExHeapAllocator::headerOf(p)->classId, 5u);
  // The first block's cost is measured, not computed, because its 64-byte alignment may add
  // padding.
  const u64 cost = heap.getUsedSize();
  EXPECT_GE(cost, 112 + H);
  std::vector<void*> blocks;
  while (void* b = heap.allocate(100, 16)) blocks.push_back(b);
  // The pool size still limits this route. What remains after the first block is divided by 112 +
  // H, with no header charged for the pool itself.
  EXPECT_EQ(blocks.size(), (1024 - cost) / (112 + H));
  const s32 sub = heap.createSubPool(1, 512);
  ASSERT_TRUE(heap.setCurrentPool(u32(sub), 0));
  void* s = heap.allocate(100, 16);
  ASSERT_TRUE(heap.setCurrentPool(kMain, 0));
  EXPECT_FALSE(heap.releaseSubPool(u32(sub)));
  heap.free(s);
  EXPECT_TRUE(heap.releaseSubPool(u32(sub)));
  for (void* b : blocks) heap.free(b);
  heap.free(p);
  EXPECT_EQ(heap.getUsedSize(), 0u);
}

TEST(KxExHeapAllocator, CreatedThroughItsRegistryRecord) {
  KxHeapRoute route(false);
  // The record returns a new object that the caller owns, hence the delete at the end.
  auto* heap = kxCast<KxExHeapAllocator>(KxExHeapAllocator::DTI.newInstance());
  ASSERT_NE(heap, nullptr);
  heap->setup("ByRecord", 0, 0, KX_ALLOC_LOCK);
  ASSERT_TRUE(heap->createMainPool(4096));
  void* p = heap->allocate(10, 16);
  EXPECT_NE(p, nullptr);
  heap->free(p);
  delete heap;
}

TEST_F(KxExHeapAllocatorTest, ListsTheBasePropertiesOnly) {
  void* p = heap.allocate(100, 16);
  KxPropertyList list;
  heap.registerProperties(&list);
  // The empty list means that this heap adds no entries of its own after the base ones.
  expectAllocatorProperties(list, heap, {});
  heap.free(p);
}

}  // namespace
