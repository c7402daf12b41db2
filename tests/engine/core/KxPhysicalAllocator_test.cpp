/*
 * Exercises an allocator that hands out address ranges while keeping its bookkeeping in separate
 * descriptors, so the tests can use plain numbers as addresses. Set-up has a fixed order: name and
 * flags, then descriptors, then ranges, because a range needs a descriptor to hold it. Allocation
 * cuts blocks from the low or the high end of free space, and freeing joins a block with its free
 * neighbours and gives descriptors back. The tests follow this through returned addresses, the
 * used size and the free, allocated and physical lists.
 */
#include "engine/core/KxPhysicalAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tests/support/KxAllocatorTestSupport.h"

namespace {

using Descriptor = KxPhysicalAllocator::Descriptor;
constexpr u64 kBase = 0x10000000;  // never touched: the range need not be mapped
constexpr u64 kSize = 1 << 20;

void* at(u64 address) { return reinterpret_cast<void*>(address); }
u64 addressOf(const void* p) { return reinterpret_cast<u64>(p); }

class KxPhysicalAllocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    phys.setup("Physical", 0, 0, KX_ALLOC_LOCK);
    ASSERT_TRUE(phys.createDescriptors(64));
    ASSERT_TRUE(phys.addRange(kBase, kSize));
  }
  // Counts the free ranges. A result of 1 after everything is freed means that the pieces were
  // merged again.
  u32 freeRanges() const {
    u32 n = 0;
    for (const Descriptor* d = phys.getFreeHead(); d; d = d->listNext) ++n;
    return n;
  }
  KxPhysicalAllocator phys;
};

TEST_F(KxPhysicalAllocatorTest, PageSlotsRoundTheSizeAndExactSlotsDoNot) {
  struct Case {
    const char* slot;
    void* (*take)(KxPhysicalAllocator&);
    u64 reserved;
  } cases[] = {
      {"7", [](KxPhysicalAllocator& a) { return a.allocate(5000, 16); }, 5000},
      {"8", [](KxPhysicalAllocator& a) { return a.allocateWithId(5000, 16, 1); }, 5000},
      {"9", [](KxPhysicalAllocator& a) { return a.allocateEx(5000, 16, 1, 2); }, 8192},
      {"12", [](KxPhysicalAllocator& a) { return a.allocateHigh(5000, 16); }, 8192},
      {"13", [](KxPhysicalAllocator& a) { return a.allocateHighWithId(5000, 16, 1); }, 8192},
      {"14", [](KxPhysicalAllocator& a) { return a.allocateHighEx(5000, 16, 1, 2); }, 8192},
  };
  for (const Case& c : cases) {
    void* p = c.take(phys);
    ASSERT_NE(p, nullptr) << c.slot;
    // Where the size is rounded it goes up to whole 4096-byte pages: 5000 needs two, which makes
    // 8192.
    EXPECT_EQ(phys.getSize(p), c.reserved) << c.slot;
    EXPECT_EQ(phys.getUsedSize(), c.reserved) << c.slot;
    EXPECT_TRUE(phys.freeAddress(p)) << c.slot;
    EXPECT_EQ(phys.getUsedSize(), 0u);
  }
}

TEST_F(KxPhysicalAllocatorTest, LowEndFromTheStartHighEndFromTheEnd) {
  phys.setTag(77);
  void* low = phys.allocateEx(4096, 4096, 10, 11);
  void* high = phys.allocateHighEx(4096, 4096, 12, 13);
  EXPECT_EQ(low, at(kBase));
  EXPECT_EQ(high, at(kBase + kSize - 4096));
  const Descriptor* d = phys.findAllocated(low);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->word, u32(KxPhysicalAllocator::WORD_LOW));
  EXPECT_EQ(d->tag, 77u);
  EXPECT_EQ(d->value0, 10u);
  EXPECT_EQ(d->value1, 11u);
  EXPECT_EQ(d->serial, 1u);
  const Descriptor* e = phys.findAllocated(high);
  EXPECT_EQ(e->word, 0u);
  EXPECT_EQ(e->serial, 2u);
  EXPECT_EQ(phys.getAllocatedList(), e);  // newest first
  EXPECT_EQ(phys.getFreeHead()->address, kBase + 4096);
  // One page is gone from either end, leaving a single free range of 1048576 - 8192 = 1040384
  // bytes in the middle.
  EXPECT_EQ(phys.getFreeHead()->size, kSize - 8192);
}

TEST_F(KxPhysicalAllocatorTest, AlignmentPaddingCountsAsUsedAndReturns) {
  void* a = phys.allocate(100, 16);
  void* b = phys.allocateEx(4096, 0x10000, 0, 0);
  EXPECT_EQ(addressOf(b) % 0x10000, 0u);
  const Descriptor* d = phys.findAllocated(b);
  // The first block ends at kBase + 100. With b at kBase + 0x10000 the gap is 65536 - 100 = 65436
  // bytes, recorded in b's own descriptor, and the used size is 100 + 65436 + 4096 = 69632.
  EXPECT_EQ(d->word & KxPhysicalAllocator::WORD_PADDING, addressOf(b) - (kBase + 100));
  EXPECT_EQ(phys.getUsedSize(), 100 + (addressOf(b) - (kBase + 100)) + 4096);
  // An alignment that is not a power of two is refused.
  EXPECT_EQ(phys.allocate(10, 3), nullptr);
  EXPECT_TRUE(phys.freeAddress(b));
  EXPECT_TRUE(phys.freeAddress(a));
  EXPECT_EQ(freeRanges(), 1u);
  EXPECT_EQ(phys.getFreeHead()->address, kBase);
  EXPECT_EQ(phys.getFreeHead()->size, kSize);
}

TEST_F(KxPhysicalAllocatorTest, FreeMergesNeighboursAndGivesDescriptorsBack) {
  std::mt19937 rng(5);
  for (int round = 0; round < 20; ++round) {
    std::vector<void*> blocks;
    // Forty blocks of at most four pages take 160 of the 256 pages, so space cannot run out, and
    // the 64 descriptors cover the blocks and the free middle.
    while (blocks.size() < 40)
      blocks.push_back(rng() % 2 ? phys.allocateEx(4096 * (1 + rng() % 4), 4096, 0, 0)
                                 : phys.allocateHighEx(4096 * (1 + rng() % 4), 4096, 0, 0));
    // Random order makes blocks come back with neither, one or both neighbours free, which are the
    // different merge cases.
    std::shuffle(blocks.begin(), blocks.end(), rng);
    for (void* p : blocks) ASSERT_TRUE(phys.freeAddress(p));
    ASSERT_EQ(freeRanges(), 1u);
    EXPECT_EQ(phys.getFreeHead()->size, kSize);
    EXPECT_EQ(phys.getPhysHead(), phys.getFreeHead());
    // One of the 64 descriptors still holds the whole free range.
    EXPECT_EQ(phys.getSpareDescriptors(), 63u);
    EXPECT_EQ(phys.getUsedSize(), 0u);
  }
}

TEST_F(KxPhysicalAllocatorTest, FreeOfAnUnknownAddressIsRefused) {
  void* p = phys.allocateEx(4096, 4096, 0, 0);
  EXPECT_FALSE(phys.freeAddress(at(kBase + 4096)));
  // An address inside a live block is not enough; it must be the block's start.
  EXPECT_FALSE(phys.freeAddress(at(kBase + 1)));
  EXPECT_FALSE(phys.freeAddress(nullptr));
  EXPECT_TRUE(phys.freeAddress(p));
  EXPECT_FALSE(phys.freeAddress(p));
  phys.free(p);  // through the interface: refused the same way
  EXPECT_EQ(phys.getUsedSize(), 0u);
  EXPECT_EQ(freeRanges(), 1u);
}

TEST_F(KxPhysicalAllocatorTest, RemainderBelowTheMinimumSplitStaysWithTheBlock) {
  phys.setMinSplit(8192);
  // The request leaves 4096 bytes, below the minimum split of 8192, so the block takes the whole
  // range and the free list becomes empty.
  void* p = phys.allocateEx(kSize - 4096, 4096, 0, 0);
  EXPECT_EQ(phys.getSize(p), kSize);
  EXPECT_EQ(phys.getFreeHead(), nullptr);
  EXPECT_EQ(phys.allocate(1, 1), nullptr);
  EXPECT_TRUE(phys.freeAddress(p));
  void* q = phys.allocateHighEx(kSize - 4096, 4096, 0, 0);
  // A block from the high end keeps its place at the end of the range, so the unsplit 4096 bytes
  // lie in front of it and are recorded as padding.
  EXPECT_EQ(q, at(kBase + 4096));
  EXPECT_EQ(phys.findAllocated(q)->word & KxPhysicalAllocator::WORD_PADDING, 4096u);
  EXPECT_EQ(phys.getUsedSize(), kSize);
  EXPECT_TRUE(phys.freeAddress(q));
  EXPECT_EQ(phys.getFreeHead()->size, kSize);
}

TEST(KxPhysicalAllocator, RangesApartStayApartAndDescriptorsRunOut) {
  KxPhysicalAllocator phys;
  phys.setup("Ranges", 0, 0, 0);
  EXPECT_FALSE(phys.addRange(kBase, kSize));  // no descriptors yet
  ASSERT_TRUE(phys.createDescriptors(4));
  EXPECT_FALSE(phys.addRange(0, 4096));
  // The higher range is added first, yet the first low allocation below comes from the lower one,
  // so free ranges are kept by address and not by order of arrival.
  ASSERT_TRUE(phys.addRange(kBase + 0x100000, 0x10000));
  ASSERT_TRUE(phys.addRange(kBase, 0x10000));
  EXPECT_FALSE(phys.addRange(kBase + 0x8000, 0x10000));  // overlaps
  EXPECT_EQ(phys.getTotalSize(), 0x20000u);
  void* a = phys.allocateEx(0x10000, 4096, 0, 0);
  void* b = phys.allocateEx(0x10000, 4096, 0, 0);
  EXPECT_EQ(a, at(kBase));
  EXPECT_EQ(b, at(kBase + 0x100000));
  EXPECT_EQ(phys.getFreeHead(), nullptr);
  EXPECT_TRUE(phys.freeAddress(b));
  EXPECT_TRUE(phys.freeAddress(a));
  u32 ranges = 0;
  for (const Descriptor* d = phys.getFreeHead(); d; d = d->listNext) ++ranges;
  // The gap between the ranges keeps them from merging when both blocks are free again.
  EXPECT_EQ(ranges, 2u);
  // Two descriptors hold the ranges; a split needs one each.
  EXPECT_NE(phys.allocateEx(4096, 4096, 0, 0), nullptr);
  EXPECT_NE(phys.allocateEx(4096, 4096, 0, 0), nullptr);
  // Plenty of memory is left; the request fails because the two earlier splits used the last
  // descriptors.
  EXPECT_EQ(phys.allocateEx(4096, 4096, 0, 0), nullptr);
}

TEST(KxPhysicalAllocator, CreatedThroughItsRegistryRecord) {
  auto* phys = kxCast<KxPhysicalAllocator>(KxPhysicalAllocator::DTI.newInstance());
  ASSERT_NE(phys, nullptr);
  phys->setup("ByRecord", 0, 0, KX_ALLOC_LOCK);
  ASSERT_TRUE(phys->createDescriptors(4));
  ASSERT_TRUE(phys->addRange(kBase, kSize));
  void* p = phys->allocate(10, 16);
  EXPECT_EQ(p, at(kBase));
  phys->free(p);
  delete phys;
}

TEST_F(KxPhysicalAllocatorTest, ListsTheBasePropertiesOnly) {
  // A live block keeps the used size from being zero while the properties are compared with the
  // allocator.
  void* p = phys.allocate(5000, 4096);
  KxPropertyList list;
  phys.registerProperties(&list);
  expectAllocatorProperties(list, phys, {});
  phys.free(p);
}

}  // namespace
