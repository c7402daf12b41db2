/*
 * Checks a heap that manages one region in units of 16 bytes. Free space has no list of its own:
 * each header records how many free units follow its block, and the region header at the start
 * does the same for the space before the first block. Allocating takes units over from the header
 * in front, and freeing gives them back to it. The tests compute the expected unit counts by hand,
 * fill blocks to detect overlap, and check after freeing that the counters have returned to their
 * starting values.
 */
#include "engine/core/KxHeapAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "tests/support/KxAllocatorTestSupport.h"

namespace {

using Header = KxHeapAllocator::Header;
// After the region header's 56 bytes this leaves 65480 / 16 = 4092 whole units.
constexpr u64 kRegion = 64 * 1024;

class KxHeapAllocatorTest : public ::testing::Test {
 protected:
  void SetUp() override { heap.setup("Heap", 0, kRegion, KX_ALLOC_LOCK); }
  // Members are built in this order and destroyed in reverse, so the route outlives the heap.
  KxHeapRoute route{false};
  KxHeapAllocator heap;
};

TEST_F(KxHeapAllocatorTest, RequestTakesUnitsForHeaderAlignmentAndSlack) {
  void* p = heap.allocate(100, 16);
  ASSERT_NE(p, nullptr);
  const Header* h = KxHeapAllocator::headerOf(p);
  // A request needs its size plus 87 bytes, rounded down to units: 187 / 16 = 11 units, or 176
  // bytes.
  EXPECT_EQ(h->size, 11u);  // need 187 bytes
  // Slack is what the block holds beyond the request, 176 - 100 = 76. getSize() can thus give back
  // the exact 100 although only whole units are stored.
  EXPECT_EQ(h->slack, 76u);
  EXPECT_EQ(heap.getSize(p), 100u);
  EXPECT_EQ(heap.getUsedSize(), 176u);
  EXPECT_EQ(h->physPrev, heap.getRegionHeader());
  // The new block took over all free units, so the region header keeps none and the block records
  // 4092 - 11 = 4081.
  EXPECT_EQ(heap.getRegionHeader()->free, 0u);
  EXPECT_EQ(h->free, (kRegion - 56) / 16 - 11);
  heap.free(p);
  EXPECT_EQ(heap.getUsedSize(), 0u);
  EXPECT_EQ(heap.getMaxUsedSize(), 176u);
}

// Values below 16, even 3, are raised to 16. Above that, 48 is refused because it is not a power
// of two, and 0x10000 because it is beyond the largest accepted value tried here, 0x8000.
TEST_F(KxHeapAllocatorTest, HonoursAlignmentsAndRefusesOthers) {
  struct Case {
    u32 alignment;
    u64 expected;  // 0: refused
  } cases[] = {{0, 16}, {1, 16}, {16, 16}, {32, 32}, {64, 64}, {256, 256}, {4096, 4096}, {0x8000, 0x8000},
               {3, 16}, {48, 0}, {0x10000, 0}};
  for (const Case& c : cases) {
    void* p = heap.allocate(40, c.alignment);
    if (!c.expected) {
      EXPECT_EQ(p, nullptr) << c.alignment;
      continue;
    }
    ASSERT_NE(p, nullptr) << c.alignment;
    EXPECT_EQ(reinterpret_cast<u64>(p) % c.expected, 0u) << c.alignment;
    EXPECT_EQ(heap.getSize(p), 40u);
    heap.free(p);
  }
  EXPECT_EQ(heap.getUsedSize(), 0u);
}

TEST_F(KxHeapAllocatorTest, FreedSpaceGoesToTheBlockInFront) {
  void* a = heap.allocate(200, 16);
  void* b = heap.allocate(200, 16);
  void* c = heap.allocate(200, 16);
  heap.free(b);
  // Each block takes (200 + 87) / 16 = 17 units. With b gone, a is followed by 17 free units,
  // which equals its own size.
  EXPECT_EQ(KxHeapAllocator::headerOf(a)->free, KxHeapAllocator::headerOf(a)->size);
  EXPECT_EQ(heap.allocate(200, 16), b);
  heap.free(b);
  heap.free(a);
  // a's and b's spans joined the region header's free space: a block of both fits where a was.
  EXPECT_EQ(heap.allocate(400, 16), a);
  heap.free(a);
  heap.free(c);
  EXPECT_EQ(heap.getUsedSize(), 0u);
  EXPECT_EQ(heap.getRegionHeader()->free, (kRegion - 56) / 16);
}

TEST_F(KxHeapAllocatorTest, LargestRequestFitsTheWholeRegion) {
  // The region header owns (size - 56) / 16 units; a request needs size + 87 bytes.
  const u64 largest = (kRegion - 56) / 16 * 16 - 72;
  EXPECT_EQ(heap.allocate(largest + 1, 16), nullptr);
  void* p = heap.allocate(largest, 16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(heap.allocate(1, 16), nullptr);
  heap.free(p);
  // Repeating the largest request shows that the free returned every unit.
  EXPECT_NE(p = heap.allocate(largest, 16), nullptr);
  heap.free(p);
}

TEST_F(KxHeapAllocatorTest, RandomMixKeepsBlocksApartAndCountsBack) {
  struct Live {
    u8* p;
    u64 size;
    u8 fill;
  };
  std::vector<Live> live;
  // A fixed seed, so that a failing step number can be reproduced.
  std::mt19937 rng(7);
  auto intact = [](const Live& l) {
    for (u64 i = 0; i < l.size; ++i)
      if (l.p[i] != l.fill) return false;
    return true;
  };
  const u32 alignments[] = {16, 32, 64, 256};
  for (int step = 0; step < 20000; ++step) {
    if (live.empty() || rng() % 3 != 0) {
      const u64 size = 1 + rng() % 1500;
      u8* p = static_cast<u8*>(heap.allocate(size, alignments[rng() % 4]));
      // Running out of space is normal in this mix and just skips the step.
      if (!p) continue;
      const u8 fill = u8(rng());
      std::memset(p, fill, size);
      live.push_back({p, size, fill});
    } else {
      const size_t i = rng() % live.size();
      // The block is compared with its fill byte before the free, while its content still belongs
      // to the test.
      ASSERT_TRUE(intact(live[i])) << "step " << step;
      heap.free(live[i].p);
      live[i] = live.back();
      live.pop_back();
    }
  }
  for (const Live& l : live) {
    ASSERT_TRUE(intact(l));
    heap.free(l.p);
  }
  EXPECT_EQ(heap.getUsedSize(), 0u);
  EXPECT_EQ(heap.getRegionHeader()->free, (kRegion - 56) / 16);
  // With no block left, nothing may remain linked behind the region header.
  EXPECT_EQ(heap.getRegionHeader()->physNext, nullptr);
}

TEST_F(KxHeapAllocatorTest, ExhaustedHeapReturnsNull) {
  std::vector<void*> blocks;
  while (void* p = heap.allocate(1000, 16)) blocks.push_back(p);
  // 4092 / 67 gives 61 blocks, with 5 units left that are too few for another.
  EXPECT_EQ(blocks.size(), (kRegion - 56) / 16 / 67);  // 1087 bytes = 67 units each
  EXPECT_LE(heap.getUsedSize(), heap.getTotalSize());
  for (void* p : blocks) heap.free(p);
  EXPECT_EQ(heap.getUsedSize(), 0u);
}

TEST(KxHeapAllocator, ZeroFillAttributeClearsEveryBlock) {
  KxHeapRoute route(false);
  KxHeapAllocator heap;
  heap.setup("Zero", 0, kRegion, KX_ALLOC_LOCK | KX_ALLOC_ZERO_FILL);
  u8* p = static_cast<u8*>(heap.allocate(300, 16));
  std::memset(p, 0xAB, 300);
  heap.free(p);
  u8* q = static_cast<u8*>(heap.allocate(300, 16));
  // The second block must be the one just filled with 0xAB. At another address, zeros could come
  // from memory that was never written, and the test would prove nothing.
  ASSERT_EQ(q, p);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(q[i], 0) << i;
  heap.free(q);
}

TEST(KxHeapAllocator, EmptyOrTooSmallRegionAllocatesNothing) {
  KxHeapRoute route(false);
  KxHeapAllocator none, tiny;
  none.setup("None", 0, 0, 0);
  // 40 bytes are fewer than the 56 set aside for the region header, so no unit remains. setup()
  // accepts the size and the allocation returns null.
  tiny.setup("Tiny", 0, 40, 0);
  EXPECT_EQ(none.allocate(1, 16), nullptr);
  EXPECT_EQ(tiny.allocate(1, 16), nullptr);
}

TEST_F(KxHeapAllocatorTest, RefusesDoubleFreeAndForeignPointers) {
  KxHeapAllocator other;
  other.setup("Other", 0, kRegion, 0);
  u8* p = static_cast<u8*>(heap.allocate(64, 16));
  u8* q = static_cast<u8*>(heap.allocate(64, 16));
  void* foreign = other.allocate(64, 16);
  int local = 0;
  EXPECT_KX_REPORT(heap.free(foreign), "KxHeapAllocator::free\\(\\) Heap: .* was not allocated here");
  EXPECT_KX_REPORT(heap.free(&local), "was not allocated here");
  // An address inside a live block is refused too, although it lies in the region and is aligned
  // to 16.
  EXPECT_KX_REPORT(heap.free(p + 16), "was not allocated here");
  heap.free(q);
  EXPECT_KX_REPORT(heap.free(q), "was not allocated here");
  // The refused frees changed nothing.
  heap.free(p);
  EXPECT_EQ(heap.getUsedSize(), 0u);
  other.free(foreign);
}

TEST(KxHeapAllocator, PlatformRouteKeepsCountersAndCapacity) {
  KxHeapRoute route(true);
  KxHeapAllocator heap;
  heap.setup("Routed", 0, 4096, KX_ALLOC_LOCK);
  ASSERT_TRUE(heap.isPassthrough());
  void* p = heap.allocate(100, 16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(heap.getSize(p), 100u);
  EXPECT_EQ(heap.getUsedSize(), 176u);
  std::vector<void*> blocks;
  while (void* b = heap.allocate(100, 16)) blocks.push_back(b);
  // A block is charged the same 176 bytes as in a region. 4096 / 176 is 23, less the one already
  // held; here no 56 bytes are taken off for a region header.
  EXPECT_EQ(blocks.size(), 4096 / 176 - 1);
  for (void* b : blocks) heap.free(b);
  heap.free(p);
  EXPECT_EQ(heap.getUsedSize(), 0u);
}

TEST_F(KxHeapAllocatorTest, PropertiesFollowTheBaseListAndReachTheirFields) {
  void* p = heap.allocate(100, 16);
  KxPropertyList list;
  heap.registerProperties(&list);
  // The three entries are this heap's own and come after those of the base class.
  expectAllocatorProperties(list, heap,
                            {{"mRealSize", KX_PROP_U64, 0x1, 0}, {"mBreakNo", KX_PROP_U32, 0, 0},
                             {"CalledNo", KX_PROP_U32, 0x1, 0}});
  // The fields are kept 0, so a write through each entry shows where it points.
  struct Case {
    const char* name;
    // Each reader goes through the heap's getter, so a property bound to the wrong field would
    // leave the value at 0.
    u64 (*read)(const KxHeapAllocator&);
  } cases[] = {{"mRealSize", [](const KxHeapAllocator& h) { return h.getRealSize(); }},
               {"mBreakNo", [](const KxHeapAllocator& h) { return u64(h.getBreakNo()); }},
               {"CalledNo", [](const KxHeapAllocator& h) { return u64(h.getCalledNo()); }}};
  for (const Case& c : cases) {
    list.findProperty(c.name)->setInteger(7);
    EXPECT_EQ(c.read(heap), 7u) << c.name;
  }
  // CalledNo is stored in the region header, not in the heap object, which is why the case without
  // a region below needs separate handling.
  EXPECT_EQ(heap.getRegionHeader()->counter, 7u);
  heap.free(p);

  // Without a region the header's counter reads 0 and ignores writes.
  KxHeapAllocator none;
  none.setup("None", 0, 0, 0);
  KxPropertyList noneList;
  none.registerProperties(&noneList);
  KxProperty* calledNo = noneList.findProperty(KX_PROP_U32, "CalledNo");
  ASSERT_NE(calledNo, nullptr);
  calledNo->setInteger(7);
  EXPECT_EQ(calledNo->getU32(), 0u);
}

TEST(KxHeapAllocator, CreatedThroughItsRegistryRecord) {
  KxHeapRoute route(false);
  // Looks the class up by its name string, so the test also fails if the record is missing from
  // the registry or registered under another name.
  const KxDTI* record = KxDTI::findByName("KxHeapAllocator");
  ASSERT_NE(record, nullptr);
  auto* heap = kxCast<KxHeapAllocator>(record->newInstance());
  ASSERT_NE(heap, nullptr);
  heap->setup("ByName", 0, kRegion, KX_ALLOC_LOCK);
  void* p = heap->allocate(10, 16);
  EXPECT_NE(p, nullptr);
  heap->free(p);
  delete heap;
}

}  // namespace
