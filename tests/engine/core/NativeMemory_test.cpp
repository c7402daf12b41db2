// Native memory: which blocks come from virtual memory and which from the
// platform heap, the block table and its growth, and frees that must not
// release anything.
#include "engine/core/NativeMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace native::memory;

TEST(NativeMemory, BlockKindAndRecordedSizeFollowTheRequestSize) {
  struct Case {
    u64 size;
    u64 kind;
    u64 recorded;
  };
  const Case cases[] = {
      {16384, 1, 16384},  // page multiple of 16 KB: virtual memory
      {20480, 1, 20480},
      {16385, 0, 16400},  // anything else: platform heap with 15 bytes of slack
      {20000, 0, 20015},
      {4096, 0, 4111},    // page multiple below 16 KB
      {1, 0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const u64 total = getTotalAllocated();
    auto* p = static_cast<u8*>(allocate(0, c.size));
    ASSERT_NE(p, nullptr);
    const Record* r = findRecord(p);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, c.kind);
    EXPECT_EQ(r->size, c.recorded);
    EXPECT_EQ(r->address, reinterpret_cast<u64>(p));
    EXPECT_EQ(reinterpret_cast<u64>(p) % 16, 0u);
    if (c.kind == 1) {
      EXPECT_EQ(r->base, r->address);
      EXPECT_EQ(reinterpret_cast<u64>(p) % 4096, 0u);
    } else {
      EXPECT_LT(r->address - r->base, 16u);
    }
    EXPECT_EQ(getTotalAllocated(), total + c.recorded);
    // Zero-filled and writable to its last byte.
    EXPECT_TRUE(std::all_of(p, p + c.size, [](u8 b) { return b == 0; }));
    p[c.size - 1] = 0x5a;

    free(0, p);
    EXPECT_EQ(findRecord(p), nullptr);
    EXPECT_EQ(getTotalAllocated(), total);
  }
}

TEST(NativeMemory, FreeingTwiceChangesNothingTheSecondTime) {
  void* keep = allocate(0, 64);
  void* p = allocate(0, 100);
  ASSERT_NE(p, nullptr);
  free(0, p);
  const u64 total = getTotalAllocated();
  const u32 inUse = getRecordsInUse();
  free(0, p);
  EXPECT_EQ(getTotalAllocated(), total);
  EXPECT_EQ(getRecordsInUse(), inUse);
  EXPECT_NE(findRecord(keep), nullptr);
  free(0, keep);
}

TEST(NativeMemory, FreeOfNullOrOfAnAddressItNeverHandedOutChangesNothing) {
  int onStack = 0;
  const u64 total = getTotalAllocated();
  free(0, nullptr);
  free(0, &onStack);
  EXPECT_EQ(getTotalAllocated(), total);
}

TEST(NativeMemory, AFreedRecordIsReusedBeforeTheTableGrowsItsHighWaterMark) {
  void* a = allocate(0, 32);
  void* b = allocate(0, 32);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  free(0, a);
  const u32 inUse = getRecordsInUse();
  void* c = allocate(0, 32);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(getRecordsInUse(), inUse);
  free(0, b);
  free(0, c);
}

TEST(NativeMemory, AFullTableGrowsBy1024RecordsAndKeepsEveryBlock) {
  const u32 capacity = getRecordCapacity();
  const u64 total = getTotalAllocated();
  std::vector<void*> blocks;
  blocks.reserve(capacity + 1);
  while (getRecordCapacity() == capacity && blocks.size() <= capacity) {
    void* p = allocate(0, 8);
    ASSERT_NE(p, nullptr);
    blocks.push_back(p);
  }
  EXPECT_EQ(getRecordCapacity(), capacity + kGrowRecords);
  // The table moved: every block is still found in the new one.
  for (void* p : blocks) ASSERT_NE(findRecord(p), nullptr);
  for (void* p : blocks) free(0, p);
  EXPECT_EQ(getTotalAllocated(), total);
}

TEST(NativeMemory, ARequestWhoseSlackWouldWrapFails) {
  const u64 total = getTotalAllocated();
  EXPECT_EQ(allocate(0, ~u64(0) - 4), nullptr);
  EXPECT_EQ(getTotalAllocated(), total);
}

TEST(NativeMemory, StartUpReadThePhysicalMemorySize) {
  EXPECT_GT(getPhysicalSize(), 0u);
  EXPECT_GE(getRecordCapacity(), kInitialRecords);
}
