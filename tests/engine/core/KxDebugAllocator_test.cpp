/*
 * Checks a debug heap that places a record and guard bytes around each block, by working out the
 * expected addresses and sizes from that layout. The fixture sets up a 64 KB region with the
 * platform route off, and a separate test turns the route on and expects the same guards and
 * limit. check returns true when it finds damage, so a sound heap gives false. Blocks are numbered
 * by a call counter that starts at 0.
 */
#include "engine/core/KxDebugAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/KxAllocatorTestSupport.h"

namespace {

using Record = KxDebugAllocator::Record;

class KxDebugAllocatorTest : public ::testing::Test {
 protected:
  void SetUp() override { heap.setup("Debug", 5, 64 * 1024, KX_ALLOC_LOCK); }
  // Members are built in order and destroyed in reverse, so the route is in force before the heap
  // is set up and until it is gone.
  KxHeapRoute route{false};
  KxDebugAllocator heap;
};

TEST_F(KxDebugAllocatorTest, FirstBlockSitsBehindItsRecordAndFrontGuard) {
  EXPECT_EQ(heap.getType(), 0u);
  u8* p = static_cast<u8*>(heap.allocate(10, 16));
  const u8* region = heap.getRegion();
  // The record takes 56 bytes and the front guard 40, together 96.
  ASSERT_EQ(p, region + 96);
  const Record* r = heap.getFirstRecord();
  ASSERT_EQ(reinterpret_cast<const u8*>(r), region);
  EXPECT_EQ(r->user, p);
  EXPECT_EQ(r->size, 10u);
  // 96 in front, 10 rounded up to 16, and a rear guard of 32 make 144. The used size counts this
  // span, not the 10 bytes asked for.
  EXPECT_EQ(r->span, 144u);
  EXPECT_EQ(r->callNo, 0u);
  EXPECT_EQ(r->checksum, 0u);
  for (int i = 56; i < 96; ++i) EXPECT_EQ(region[i], 0xFD) << i;
  // The guard begins right after the tenth byte: 6 bytes of rounding and the 32 behind them, so
  // even an overrun by one byte is seen.
  for (int i = 10; i < 48; ++i) EXPECT_EQ(p[i], 0xFD) << i;
  EXPECT_EQ(heap.getUsedSize(), 144u);
  EXPECT_EQ(heap.getSize(p), 10u);
  EXPECT_EQ(heap.getCallNo(), 1u);
  EXPECT_FALSE(heap.check());
  heap.free(p);
  EXPECT_EQ(heap.getUsedSize(), 0u);
}

TEST_F(KxDebugAllocatorTest, CheckFindsDamage) {
  struct Case {
    const char* what;
    void (*damage)(u8* p, Record* r);
  } cases[] = {
      {"one byte past the end", [](u8* p, Record* r) { p[r->size] = 0; }},
      {"last rear guard byte", [](u8*, Record* r) { reinterpret_cast<u8*>(r)[r->span - 1] = 0; }},
      {"one byte before the start", [](u8* p, Record*) { p[-1] = 0; }},
      {"checksum of other data", [](u8* p, Record* r) { r->checksum = calcCrc32(p, r->size, 0xFFFFFFFFu) ^ 1; }},
  };
  for (const Case& c : cases) {
    // A new heap for each case, because damage stays in place and would make the next case report
    // true by itself.
    KxDebugAllocator fresh;
    fresh.setup("Fresh", 0, 4096, 0);
    u8* p = static_cast<u8*>(fresh.allocate(20, 16));
    std::memset(p, 0x11, 20);
    ASSERT_FALSE(fresh.check()) << c.what;
    c.damage(p, fresh.findRecord(p));
    EXPECT_TRUE(fresh.check()) << c.what;
  }
  u8* p = static_cast<u8*>(heap.allocate(20, 16));
  std::memset(p, 0x22, 20);
  // A checksum of 0, as in the blocks above, is not compared with the data. Once it is set it must
  // match the user bytes, and this one does.
  heap.findRecord(p)->checksum = calcCrc32(p, 20, 0xFFFFFFFFu);
  EXPECT_FALSE(heap.check());
}

TEST_F(KxDebugAllocatorTest, GapsAreReusedFirstFitInAddressOrder) {
  void* a = heap.allocate(64, 16);
  void* b = heap.allocate(64, 16);
  void* c = heap.allocate(64, 16);
  EXPECT_EQ(static_cast<u8*>(b) - static_cast<u8*>(a), 192);  // 96 + 64 + 32
  heap.free(b);
  EXPECT_EQ(heap.allocate(64, 16), b);
  heap.free(a);
  // 200 rounds to 208 and needs 336 bytes with its record and guards; the gap left by a has 192,
  // so the block goes behind c. The 10-byte request needs 144 and fits.
  void* big = heap.allocate(200, 16);
  EXPECT_GT(big, c);
  EXPECT_EQ(heap.allocate(10, 16), a);
  // Numbers count allocations from 0: a, b, c and the reused b took 0 to 3.
  EXPECT_EQ(heap.findRecord(big)->callNo, 4u);
}

TEST_F(KxDebugAllocatorTest, AlignsTheUserPointer) {
  heap.allocate(16, 16);
  u8* p = static_cast<u8*>(heap.allocate(10, 256));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<u64>(p) % 256, 0u);
  const Record* r = heap.findRecord(p);
  // Alignment can widen the space between record and user pointer, and the whole of it is guard.
  for (const u8* g = reinterpret_cast<const u8*>(r) + 56; g < p; ++g) EXPECT_EQ(*g, 0xFD);
  EXPECT_FALSE(heap.check());
  // 48 is not a power of two, so the request is refused.
  EXPECT_EQ(heap.allocate(1, 48), nullptr);
}

TEST_F(KxDebugAllocatorTest, UnknownPointersAndSecondFreesAreIgnored) {
  void* p = heap.allocate(100, 16);
  void* q = heap.allocate(100, 16);
  heap.free(p);
  const u64 used = heap.getUsedSize();
  heap.free(p);
  int local = 0;
  heap.free(&local);
  // A pointer into the middle of a live block is not the start of one, so q must stay allocated.
  heap.free(static_cast<u8*>(q) + 16);
  EXPECT_EQ(heap.getUsedSize(), used);
  EXPECT_EQ(heap.getSize(p), 0u);
  EXPECT_EQ(heap.getSize(q), 100u);
  EXPECT_FALSE(heap.check());
}

TEST_F(KxDebugAllocatorTest, ExhaustedRegionReturnsNull) {
  std::vector<void*> blocks;
  while (void* p = heap.allocate(1000, 16)) blocks.push_back(p);
  // Each block takes 96 + 1008 + 32 = 1136 bytes, and 65536 / 1136 gives 57 whole blocks.
  EXPECT_EQ(blocks.size(), 64u * 1024 / (96 + 1008 + 32));
  for (void* p : blocks) heap.free(p);
  EXPECT_EQ(heap.getUsedSize(), 0u);
  // This block spans the entire region, so it fits only if the freed neighbours have joined into
  // one gap.
  EXPECT_NE(heap.allocate(64 * 1024 - 96 - 32, 16), nullptr);
}

TEST(KxDebugAllocator, PlatformRouteKeepsGuardsAndCapacity) {
  KxHeapRoute route(true);
  KxDebugAllocator heap;
  heap.setup("Routed", 0, 1024, KX_ALLOC_LOCK);
  ASSERT_TRUE(heap.isPassthrough());
  u8* p = static_cast<u8*>(heap.allocate(10, 16));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(heap.getUsedSize(), 144u);
  EXPECT_FALSE(heap.check());
  p[10] = 0;
  EXPECT_TRUE(heap.check());
  // Puts the guard byte back, so the heap is whole again before the count and the frees.
  p[10] = 0xFD;
  std::vector<void*> blocks;
  while (void* b = heap.allocate(10, 16)) blocks.push_back(b);
  // The limit of 1024 holds on this route too: seven spans of 144 fit, and p already has one.
  EXPECT_EQ(blocks.size(), 1024 / 144 - 1);
  for (void* b : blocks) heap.free(b);
  heap.free(p);
  EXPECT_EQ(heap.getUsedSize(), 0u);
}

TEST(KxDebugAllocator, CreatedThroughItsRegistryRecord) {
  KxHeapRoute route(false);
  auto* heap = kxCast<KxDebugAllocator>(KxDebugAllocator::DTI.newInstance());
  ASSERT_NE(heap, nullptr);
  // An instance made through the registry has no region until setup gives it a name and a size.
  heap->setup("ByRecord", 0, 4096, KX_ALLOC_LOCK);
  void* p = heap->allocate(10, 16);
  EXPECT_NE(p, nullptr);
  heap->free(p);
  delete heap;
}

TEST_F(KxDebugAllocatorTest, PropertiesFollowTheBaseListAndReachTheirFields) {
  // Three allocations bring the call counter to 3, the value expected for mCallNo below.
  void* blocks[] = {heap.allocate(10, 16), heap.allocate(20, 16), heap.allocate(30, 16)};
  KxPropertyList list;
  heap.registerProperties(&list);
  expectAllocatorProperties(list, heap,
                            {{"mBreakAlloc", KX_PROP_BOOL, 0, 0}, {"mBreakNo", KX_PROP_U32, 0, 0},
                             {"mCallNo", KX_PROP_U32, 0x1, 3}});
  // The break settings are the fields the entries write.
  list.findProperty("mBreakAlloc")->setBool(true);
  // The counter stands at 3 and only frees follow, so number 9 is not reached in this test.
  list.findProperty("mBreakNo")->setU32(9);
  EXPECT_TRUE(heap.getBreakAlloc());
  EXPECT_EQ(heap.getBreakNo(), 9u);
  for (void* p : blocks) heap.free(p);
}

}  // namespace
