/*
 * Tests a pool of equal blocks whose free blocks are kept on a stack at the end of the pool's own
 * memory. The cases derive the block count from the size left after that stack, follow the stack
 * top while blocks are taken and returned, and check which requests and frees are refused. Blocks
 * come back in last-in, first-out order, which several cases rely on. A route object set before
 * the pool is created selects the pool's own region or the platform heap.
 */
#include "engine/core/KxBlockAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/KxAllocatorTestSupport.h"

namespace {

class KxBlockAllocatorTest : public ::testing::Test {
 protected:
  void SetUp() override { pool.create("Block", 0, 65536, 1024); }
  // Comes before the pool so that it is already in force at creation and outlives the pool.
  KxHeapRoute route{false};
  KxBlockAllocator pool;
};

// The stack needs 8 bytes for each of 65536 / 1024 = 64 possible blocks, so 65536 - 512 = 65024
// bytes remain and 63 whole blocks fit. The stack top counts the free blocks. The first block
// handed out is the highest one, number 62, and the next lies just below it.
TEST_F(KxBlockAllocatorTest, BlocksFillTheRegionInFrontOfTheirStack) {
  EXPECT_EQ(pool.getTotalSize(), 65024u);
  EXPECT_EQ(pool.getBlockNum(), 63u);
  EXPECT_EQ(pool.getEmptyPt(), 63u);
  EXPECT_EQ(pool.getAttr(), KX_ALLOC_LOCK_MT);
  EXPECT_EQ(pool.allocate(1025, 16), nullptr);
  const u8* region = pool.getRegion();
  void* first = pool.allocate(1024, 16);
  void* second = pool.allocate(1, 16);
  EXPECT_EQ(first, region + 62 * 1024);
  EXPECT_EQ(second, region + 61 * 1024);
  // A 1-byte request occupies a full block, and that is the size reported.
  EXPECT_EQ(pool.getSize(second), 1024u);
  EXPECT_EQ(pool.getUsedSize(), 2048u);
  EXPECT_EQ(pool.getEmptyPt(), 61u);
}

TEST_F(KxBlockAllocatorTest, ExhaustsAndHandsOutTheLastFreedBlockFirst) {
  std::vector<void*> blocks;
  while (void* p = pool.allocate(100, 16)) blocks.push_back(p);
  EXPECT_EQ(blocks.size(), 63u);
  EXPECT_EQ(pool.getUsedSize(), 63u * 1024);
  pool.free(blocks[10]);
  // With the pool exhausted, the block just freed is the only free one and must come back.
  EXPECT_EQ(pool.allocate(100, 16), blocks[10]);
  for (void* p : blocks) pool.free(p);
  EXPECT_EQ(pool.getUsedSize(), 0u);
  EXPECT_EQ(pool.getEmptyPt(), 63u);
  // The peak stays at its highest value after all blocks are returned.
  EXPECT_EQ(pool.getMaxUsedSize(), 63u * 1024);
}

TEST(KxBlockAllocator, SetupUsesBlocksOf1024) {
  KxHeapRoute route(false);
  KxBlockAllocator pool;
  pool.setup("Setup", 0, 32768, KX_ALLOC_LOCK | KX_ALLOC_ZERO_FILL);
  EXPECT_EQ(pool.getBlockSize(), 1024u);
  EXPECT_EQ(pool.getBlockNum(), (32768u - 32 * 8) / 1024);
  EXPECT_EQ(pool.getAttr(), KX_ALLOC_LOCK | KX_ALLOC_ZERO_FILL);
  u8* p = static_cast<u8*>(pool.allocate(1024, 16));
  std::memset(p, 0x5A, 1024);
  pool.free(p);
  // The block freed last is the next one out, so this is the memory just filled with 0x5A. Zeros
  // in the 500 requested bytes show that filling happens on allocation and not only when the
  // region is created.
  ASSERT_EQ(pool.allocate(500, 16), p);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(p[i], 0) << i;
}

// Blocks start at multiples of 48, so 16 is the largest power of two that all of them satisfy. An
// alignment of 32 is refused outright, although a block at offset 96 would meet it.
TEST(KxBlockAllocator, RefusesAlignmentsItsBlocksCannotGive) {
  KxHeapRoute route(false);
  KxBlockAllocator pool;
  pool.create("Odd", 0, 65536, 48);  // blocks at multiples of 48 from a page-aligned region
  EXPECT_EQ(pool.getBlockAlignment(), 16u);
  void* p = pool.allocate(48, 16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<u64>(p) % 16, 0u);
  EXPECT_EQ(pool.allocate(32, 32), nullptr);
  pool.free(p);
}

// A block size of zero must not reach a division; the pool ends up with no blocks and refuses even
// one byte.
TEST(KxBlockAllocator, ZeroBlockSizeAllocatesNothing) {
  KxHeapRoute route(false);
  KxBlockAllocator pool;
  pool.create("Zero", 0, 65536, 0);
  EXPECT_EQ(pool.getBlockNum(), 0u);
  EXPECT_EQ(pool.allocate(1, 1), nullptr);
}

// Refused in turn are an address outside the region, one inside a block but not at its start, the
// first byte past the region, where the stack begins, and a block that is already free. The final
// count of 63 shows that none of them was pushed onto the stack.
TEST_F(KxBlockAllocatorTest, RefusesDoubleFreeAndForeignPointers) {
  u8* p = static_cast<u8*>(pool.allocate(10, 16));
  u8* q = static_cast<u8*>(pool.allocate(10, 16));
  int local = 0;
  EXPECT_KX_REPORT(pool.free(&local), "KxBlockAllocator::free\\(\\) Block: .* was not allocated here");
  EXPECT_KX_REPORT(pool.free(p + 8), "was not allocated here");
  EXPECT_KX_REPORT(pool.free(const_cast<u8*>(pool.getRegion()) + 65024), "was not allocated here");
  pool.free(q);
  EXPECT_KX_REPORT(pool.free(q), "was not allocated here");
  pool.free(p);
  EXPECT_EQ(pool.getEmptyPt(), 63u);
}

// The count is computed as for the pool's own region: 8192 - 8 * 8 = 8128 bytes give 7 blocks. The
// platform heap could supply more, but the pool still stops at 7 and still refuses requests above
// the block size.
TEST(KxBlockAllocator, PlatformRouteKeepsCountersAndCapacity) {
  KxHeapRoute route(true);
  KxBlockAllocator pool;
  pool.create("Routed", 0, 8192, 1024);
  ASSERT_TRUE(pool.isPassthrough());
  EXPECT_EQ(pool.getBlockNum(), 7u);
  std::vector<void*> blocks;
  while (void* p = pool.allocate(1024, 16)) blocks.push_back(p);
  EXPECT_EQ(blocks.size(), 7u);
  EXPECT_EQ(pool.getUsedSize(), 7u * 1024);
  EXPECT_EQ(pool.allocate(1025, 16), nullptr);
  for (void* p : blocks) pool.free(p);
  EXPECT_EQ(pool.getUsedSize(), 0u);
  EXPECT_EQ(pool.getEmptyPt(), 7u);
}

TEST(KxBlockAllocator, CreatedThroughItsRegistryRecord) {
  KxHeapRoute route(false);
  auto* pool = kxCast<KxBlockAllocator>(KxBlockAllocator::DTI.newInstance());
  ASSERT_NE(pool, nullptr);
  pool->setup("ByRecord", 0, 8192, KX_ALLOC_LOCK);
  void* p = pool->allocate(10, 16);
  EXPECT_NE(p, nullptr);
  pool->free(p);
  delete pool;
}

TEST_F(KxBlockAllocatorTest, PropertiesFollowTheBaseListAndReadTheirFields) {
  void* a = pool.allocate(100, 16);
  void* b = pool.allocate(100, 16);
  KxPropertyList list;
  pool.registerProperties(&list);
  expectAllocatorProperties(list, pool,
                            {{"mBlockNum", KX_PROP_U64, 0x1, 63},
                             {"mBlockSize", KX_PROP_U64, 0x1, 1024},
                             {"mEmptyPt", KX_PROP_U64, 0x1, 61}});
  pool.free(b);
  pool.free(a);
  // The property reads the field at the time of the call, so the list made earlier shows 63 once
  // both blocks are back.
  EXPECT_EQ(list.findProperty("mEmptyPt")->getU64(), 63u);
}

}  // namespace
