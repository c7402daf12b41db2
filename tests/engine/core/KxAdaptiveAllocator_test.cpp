/*
 * Tests a size-class allocator through its public calls: which block sizes it builds, how requests
 * map to them, when pages come and go, and how limits and bad frees are answered. Most cases
 * allocate, compare the counters of the heap and its heap heads, free, and expect the counters
 * back at zero. A route object chooses whether blocks come from the allocator's own pages or from
 * the platform, and it is set before the heap is set up. The last cases run four threads against
 * one heap and check the stamps written into the blocks after joining.
 */
#include "engine/core/KxAdaptiveAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "tests/support/KxAllocatorTestSupport.h"

namespace {

using HeapHead = KxAdaptiveAllocator::HeapHead;
constexpr u32 kPage = KxAdaptiveAllocator::kPageSize;

std::vector<u32> classSizes(const KxAdaptiveAllocator& a) {
  std::vector<u32> sizes;
  for (u32 i = 0; i < a.getClassCount(); ++i) sizes.push_back(a.getHeapHead(i)->getBlockSize());
  return sizes;
}

// Gives null when no class has exactly this block size. Callers use the result unchecked, so they
// must pass a size the heap was set up with.
const HeapHead* classOf(const KxAdaptiveAllocator& a, u32 blockSize) {
  for (u32 i = 0; i < a.getClassCount(); ++i)
    if (a.getHeapHead(i)->getBlockSize() == blockSize) return a.getHeapHead(i);
  return nullptr;
}

class KxAdaptiveAllocatorTest : public ::testing::Test {
 protected:
  void SetUp() override { heap.setup("Adaptive", 0, 16u << 20, 0); }
  // Declared ahead of the heap so that it is constructed first and destroyed last; the heap's
  // destructor still runs under the same route.
  KxHeapRoute route{false};
  KxAdaptiveAllocator heap;
};

// The list is three multiples of 16, then four steps for each power of two from 64 to 8192, then
// 16384: 3 + 32 + 1 = 36. For m = 64 the steps are 64, 80, 96 and 112.
TEST_F(KxAdaptiveAllocatorTest, DefaultSetupHas36Classes) {
  std::vector<u32> expected = {16, 32, 48};
  for (u32 m = 64; m <= 8192; m *= 2)
    for (u32 q = 4; q < 8; ++q) expected.push_back(m * q / 4);
  expected.push_back(16384);
  EXPECT_EQ(classSizes(heap), expected);
  EXPECT_EQ(heap.getSmallestClass(), 16u);
  EXPECT_EQ(heap.getLargestClass(), 16384u);
  EXPECT_EQ(heap.getLargeRecordCount(), 1024u);
}

// The lower bound 20 becomes 32. The upper bound 100000 ends at 32768, below both neighbouring
// powers 65536 and 131072, so it is capped as well as rounded. With two steps each power gets one
// class halfway to the next, except that nothing lies between 16384 and 32768.
TEST(KxAdaptiveAllocator, CreateRoundsItsBoundsToPowersOfTwo) {
  KxHeapRoute route(false);
  KxAdaptiveAllocator heap;
  heap.create("Custom", 0, 1u << 20, 0, 20, 100000, 2, 8);
  std::vector<u32> expected;
  for (u32 m = 32; m <= 8192; m *= 2) {
    expected.push_back(m);
    expected.push_back(m + m / 2);
  }
  expected.push_back(16384);
  expected.push_back(32768);
  EXPECT_EQ(classSizes(heap), expected);
  EXPECT_EQ(heap.getLargestClass(), 32768u);
}

// A class fits when it is large enough and its block size suits the alignment: 40 bytes at 32 skip
// class 48 and take 64, and 100 bytes at 64 skip 112 and take 128. Above 16384 the request is
// rounded up to the alignment and one more alignment is added: 16385 at 16 gives 16400 + 16 =
// 16416, and 20000 at 4096 gives 20480 + 4096 = 24576.
TEST_F(KxAdaptiveAllocatorTest, PicksTheFirstClassThatFitsSizeAndAlignment) {
  struct Case {
    u64 size;
    u32 alignment;
    u64 reported;  // the size query's answer
  } cases[] = {{40, 16, 48},     {40, 32, 64},    {0, 16, 16},       {1, 0, 16},         {100, 64, 128},
               {1000, 16, 1024}, {16384, 16, 16384}, {16385, 16, 16416}, {20000, 4096, 24576}};
  for (const Case& c : cases) {
    void* p = heap.allocate(c.size, c.alignment);
    ASSERT_NE(p, nullptr) << c.size;
    EXPECT_EQ(reinterpret_cast<u64>(p) % (c.alignment ? c.alignment : 1), 0u) << c.size;
    EXPECT_EQ(heap.getSize(p), c.reported) << c.size;
    EXPECT_EQ(heap.getUsedSize(), c.reported) << c.size;
    heap.free(p);
    EXPECT_EQ(heap.getUsedSize(), 0u);
  }
  // An alignment that is not a power of two is refused.
  EXPECT_EQ(heap.allocate(100, 3), nullptr);
  EXPECT_EQ(heap.allocate(100, 8192), nullptr);  // inside a 4 KB-aligned page that cannot be promised
  // Nine cases succeeded and were freed again, so this count neither drops on free nor includes
  // the two refusals.
  EXPECT_EQ(heap.getAllocCount(), 9u);
  EXPECT_EQ(heap.getGlobalAllocSize(), 0u);
}

// A 1024-byte class gets all 64 blocks a 64 KB page can hold, so its record lies elsewhere. For
// 896 bytes 73 blocks would fit the bare page, but only 72 are offered because the record sits in
// front. For 16 bytes, 4061 * 16 = 64976 leaves 560 bytes.
TEST_F(KxAdaptiveAllocatorTest, PageRecordAndBitmapTakeTheFrontOfSmallClassPages) {
  const HeapHead* head = classOf(heap, 16);
  EXPECT_EQ(head->getBlocksPerPage(), 4061u);
  EXPECT_EQ(classOf(heap, 1024)->getBlocksPerPage(), 64u);
  EXPECT_EQ(classOf(heap, 896)->getBlocksPerPage(), 72u);
  std::vector<void*> blocks;
  for (u32 i = 0; i < 4061; ++i) blocks.push_back(heap.allocate(16, 16));
  EXPECT_EQ(head->getPageCount(), 1u);
  EXPECT_EQ(head->getSpareBlockNum(), 0u);
  // The blocks fill the page's end; the first 560 bytes hold the record and the bitmap.
  u8* first = static_cast<u8*>(blocks[0]);
  // Holds only if a fresh page hands out its blocks in ascending order without gaps.
  EXPECT_EQ(static_cast<u8*>(blocks[4060]), first + 4060 * 16);
  // The first page has no spare block left, so this single request opens a second page.
  blocks.push_back(heap.allocate(16, 16));
  EXPECT_EQ(head->getPageCount(), 2u);
  EXPECT_EQ(head->getUsedBlockNum(), 4062u);
  EXPECT_EQ(heap.getGlobalAllocSize(), 2 * kPage);
  for (void* p : blocks) heap.free(p);
  EXPECT_EQ(head->getPageCount(), 0u);
  EXPECT_EQ(heap.getGlobalAllocSize(), 0u);
}

// Runs the same steps with and without the keep attribute. 33 requests of 2000 bytes fill one page
// of 32 blocks and put the last block alone in a second page, so freeing the first 32 empties
// exactly one page.
TEST(KxAdaptiveAllocator, EmptyPageIsGivenBackUnlessKept) {
  KxHeapRoute route(false);
  for (u16 attr : {u16(0), u16(KX_ALLOC_KEEP_PAGES)}) {
    KxAdaptiveAllocator heap;
    heap.setup("Pages", 0, 1u << 20, attr);
    const HeapHead* head = classOf(heap, 2048);  // 32 blocks a page, record in the table
    std::vector<void*> blocks;
    for (int i = 0; i < 33; ++i) blocks.push_back(heap.allocate(2000, 16));
    EXPECT_EQ(head->getPageCount(), 2u);
    for (int i = 0; i < 32; ++i) heap.free(blocks[i]);
    EXPECT_EQ(head->getPageCount(), attr ? 2u : 1u) << attr;
    EXPECT_EQ(heap.getGlobalAllocSize(), (attr ? 2 : 1) * kPage) << attr;
    // A kept page moved behind the page still in use, so that one serves next.
    void* next = heap.allocate(2000, 16);
    // The last block is the first of its page, so the next one from that page lies 2048 bytes
    // further on. A block from the kept empty page would give another distance.
    EXPECT_EQ(static_cast<u8*>(next) - static_cast<u8*>(blocks[32]), 2048) << attr;
    heap.free(next);
    heap.free(blocks[32]);
    EXPECT_EQ(head->getPageCount(), attr ? 2u : 0u);
    EXPECT_EQ(heap.getUsedSize(), 0u);
  }
}

// The limit counts whole pages, not the blocks in them: two tiny blocks of different classes use
// up both pages. Freeing one returns its page, and the 20016 bytes of the large block then fit
// into that 64 KB.
TEST(KxAdaptiveAllocator, TotalSizeLimitsPagesAndLargeBlocks) {
  KxHeapRoute route(false);
  KxAdaptiveAllocator heap;
  heap.setup("Small", 0, 2 * kPage, 0);
  void* a = heap.allocate(16, 16);
  void* b = heap.allocate(32, 16);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(heap.allocate(48, 16), nullptr);  // a third page
  EXPECT_EQ(heap.allocate(20000, 16), nullptr);
  heap.free(b);
  void* large = heap.allocate(20000, 16);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(heap.getLargeAllocSize(), 20016u);
  EXPECT_EQ(heap.getGlobalAllocSize(), kPage + 20016);
  heap.free(large);
  heap.free(a);
  EXPECT_EQ(heap.getGlobalAllocSize(), 0u);
  EXPECT_EQ(heap.getLargeAllocSize(), 0u);
}

// Two records are available. The 4096-byte class page takes one and the 50000-byte block the
// other, so both a further large block and a first page for class 8192 fail although plenty of
// memory is left. Freeing the large block makes its record usable again.
TEST(KxAdaptiveAllocator, LargeRecordsServeLargeBlocksAndBigClassPages) {
  KxHeapRoute route(false);
  KxAdaptiveAllocator heap;
  heap.create("Records", 0, 16u << 20, 0, 16, 0x4000, 4, 2);
  void* page = heap.allocate(4096, 16);  // a 4096-byte class page takes one record
  void* large = heap.allocate(50000, 16);
  EXPECT_NE(page, nullptr);
  EXPECT_NE(large, nullptr);
  EXPECT_EQ(heap.allocate(60000, 16), nullptr);
  EXPECT_EQ(heap.allocate(8192, 16), nullptr);
  EXPECT_NE(heap.allocate(100, 16), nullptr);  // small classes keep their record in the page
  heap.free(large);
  EXPECT_NE(large = heap.allocate(60000, 16), nullptr);
  heap.free(large);
  heap.free(page);
}

// The two 100-byte blocks share a page. Keeping one in use means the second free of the other
// meets a page that still exists, while the page of the 3000-byte block and the large record are
// already gone, so the three repeated frees take different paths to the same refusal.
TEST_F(KxAdaptiveAllocatorTest, RefusesDoubleFreeAndForeignPointers) {
  u8* small = static_cast<u8*>(heap.allocate(100, 16));
  u8* keep = static_cast<u8*>(heap.allocate(100, 16));
  u8* big = static_cast<u8*>(heap.allocate(3000, 16));
  u8* large = static_cast<u8*>(heap.allocate(40000, 16));
  int local = 0;
  // The expected text is a regular expression, hence the escaped parentheses.
  EXPECT_KX_REPORT(heap.free(&local), "KxAdaptiveAllocator::free\\(\\) Adaptive: .* was not allocated here");
  EXPECT_KX_REPORT(heap.free(small + 16), "was not allocated here");
  EXPECT_KX_REPORT(heap.free(large + 16), "was not allocated here");
  heap.free(small);
  heap.free(big);
  heap.free(large);
  EXPECT_KX_REPORT(heap.free(small), "was not allocated here");
  EXPECT_KX_REPORT(heap.free(big), "was not allocated here");
  EXPECT_KX_REPORT(heap.free(large), "was not allocated here");
  heap.free(keep);
  // Zero here also shows that the refused frees did not touch the counters.
  EXPECT_EQ(heap.getUsedSize(), 0u);
}

// On the platform route the limit is compared with block sizes, not pages: a total of 4096 could
// not hold one 64 KB page, yet 40 bytes succeed as 48. The next 4096 bytes would exceed the total
// by 48 and are refused.
TEST(KxAdaptiveAllocator, PlatformRouteKeepsClassesAndCapacity) {
  KxHeapRoute route(true);
  KxAdaptiveAllocator heap;
  heap.setup("Routed", 0, 4096, 0);
  ASSERT_TRUE(heap.isPassthrough());
  void* p = heap.allocate(40, 16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(heap.getSize(p), 48u);
  EXPECT_EQ(heap.getUsedSize(), 48u);
  EXPECT_EQ(heap.allocate(4096, 16), nullptr);
  heap.free(p);
  EXPECT_EQ(heap.getUsedSize(), 0u);
}

// The 40-byte request opens one page of class 48, and 16385 bytes lie just above the largest class
// and go to a large block. That is why class 16384 is expected to stay at zero spare and zero used
// blocks.
TEST_F(KxAdaptiveAllocatorTest, PropertiesListTheStatisticsAndEveryHeapHead) {
  void* small = heap.allocate(40, 16);
  void* large = heap.allocate(16385, 16);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(heap.getLargeAllocSize(), 0u);
  KxPropertyList list;
  heap.registerProperties(&list);
  expectAllocatorProperties(list, heap,
                            {{"mGlobalAllocSize", KX_PROP_U32, 0x1, kPage + heap.getLargeAllocSize()},
                             {"mLargeAllocSize", KX_PROP_U32, 0x1, heap.getLargeAllocSize()},
                             {"mpHeapHeadTable", KX_PROP_CLASSREF, 0x21, 0}});

  // The table reaches every size class, ascending, and nothing past the last.
  KxProperty* table = list.findProperty("mpHeapHeadTable");
  ASSERT_EQ(table->getArrayCount(), 36u);
  for (u32 i = 0; i < 36; ++i) {
    table->setIndex(i);
    EXPECT_EQ(table->getClass(), heap.getHeapHead(i)) << i;
  }
  table->setIndex(36);
  EXPECT_EQ(table->getClass(), nullptr);

  // Each head lists its block size and block counts, read through the table.
  struct Case {
    u32 blockSize;
    u32 spare;
    u32 used;
  } cases[] = {{48, classOf(heap, 48)->getBlocksPerPage() - 1, 1}, {16, 0, 0}, {16384, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blockSize);
    // The search has no upper bound, so each block size in the cases must be an existing class.
    u32 i = 0;
    while (heap.getHeapHead(i) != classOf(heap, c.blockSize)) ++i;
    table->setIndex(i);
    KxObject* head = table->getClass();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->getDTI(), &HeapHead::DTI);
    KxPropertyList headList;
    head->registerProperties(&headList);
    expectPropertyRows(headList, {{"BlockSize", KX_PROP_U32, 0x80, c.blockSize},
                                  {"SpareBlockNum", KX_PROP_U32, 0x80, c.spare},
                                  {"UsedBlockNum", KX_PROP_U32, 0x80, c.used}});
  }
  heap.free(large);
  heap.free(small);
}

// The heap is never set up, so it has no classes. The table property is then left out of the list
// altogether instead of being listed as empty.
TEST(KxAdaptiveAllocator, WithoutSizeClassesListsNoHeapHeadTable) {
  KxAdaptiveAllocator heap;
  KxPropertyList list;
  heap.registerProperties(&list);
  expectAllocatorProperties(list, heap,
                            {{"mGlobalAllocSize", KX_PROP_U32, 0x1, 0}, {"mLargeAllocSize", KX_PROP_U32, 0x1, 0}});
}

TEST(KxAdaptiveAllocator, CreatedThroughItsRegistryRecord) {
  KxHeapRoute route(false);
  auto* heap = kxCast<KxAdaptiveAllocator>(KxAdaptiveAllocator::DTI.newInstance());
  ASSERT_NE(heap, nullptr);
  heap->setup("ByRecord", 0, 1u << 20, 0);
  void* p = heap->allocate(10, 16);
  EXPECT_NE(p, nullptr);
  heap->free(p);
  delete heap;
  // The nested head type is registered under its qualified name, separately from the allocator.
  EXPECT_NE(KxDTI::findByName("KxAdaptiveAllocator::HeapHead"), nullptr);
}

// ---- several threads (also run under the thread sanitizer) ----

constexpr int kThreads = 4;

// Each thread stamps its blocks; a block handed to two threads loses one stamp.
TEST(KxAdaptiveAllocatorThreads, ThreadsOfOneClassNeverShareABlock) {
  KxHeapRoute route(false);
  KxAdaptiveAllocator heap;
  heap.setup("Shared", 0, 64u << 20, 0);
  constexpr int kBlocks = 6000;  // more than one page of 16-byte blocks per thread
  std::vector<std::vector<u64*>> blocks(kThreads);
  // A start gate: each thread counts itself in and yields until all four have arrived, so that
  // their allocations overlap.
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int i = 0; i < kBlocks; ++i) {
        u64* p = static_cast<u64*>(heap.allocate(16, 16));
        // A failed allocation is only skipped here; the size check after the join reports it from
        // the main thread.
        if (!p) continue;
        // The thread number goes in the upper 32 bits and the block index in the lower, so no two
        // stamps are equal.
        p[0] = u64(t) << 32 | u64(i);
        // The outer vector already has its full size and each thread appends only to its own inner
        // one, so no lock is needed.
        blocks[t].push_back(p);
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(blocks[t].size(), size_t(kBlocks));
    for (int i = 0; i < kBlocks; ++i) ASSERT_EQ(blocks[t][i][0], u64(t) << 32 | u64(i));
  }
  EXPECT_EQ(heap.getUsedSize(), u64(kThreads) * kBlocks * 16);
  // The joined thread objects must go before the second round, or the later loop would join them
  // again, which throws.
  threads.clear();
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (u64* p : blocks[t]) heap.free(p);
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(heap.getUsedSize(), 0u);
  EXPECT_EQ(heap.getGlobalAllocSize(), 0u);
  EXPECT_EQ(heap.getHeapHead(0)->getPageCount(), 0u);
}

// Mixed sizes, large blocks included, allocated and freed across threads, so
// that pages are added and dropped while other threads claim blocks in them.
TEST(KxAdaptiveAllocatorThreads, MixedTrafficKeepsEveryBlockIntact) {
  KxHeapRoute route(false);
  KxAdaptiveAllocator heap;
  heap.setup("Mixed", 0, 256u << 20, 0);
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // A fixed seed per thread repeats the same sequence of sizes and choices in each run; only
      // the interleaving varies.
      std::mt19937 rng(100 + t);
      struct Live {
        u8* p;
        u32 size;
        u8 fill;
      };
      std::vector<Live> live;
      for (int step = 0; step < 20000 && !failed.load(std::memory_order_relaxed); ++step) {
        // At most 200 blocks per thread are live, 800 in all. Even at one 64 KB page each that is
        // about 52 MB, far below the 256 MB total, so a null result counts as a failure.
        // Allocating when the list is empty also keeps the modulo in the other branch from
        // dividing by zero.
        if (live.size() < 200 && (live.empty() || rng() % 2)) {
          // About one request in 16 is between 16385 and 36384 bytes, above the largest class; the
          // others are 1 to 3000 bytes and come from class pages.
          const u32 size = rng() % 16 == 0 ? 16385 + rng() % 20000 : 1 + rng() % 3000;
          u8* p = static_cast<u8*>(heap.allocate(size, 16));
          if (!p) {
            failed = true;
            break;
          }
          const u8 fill = u8(rng());
          // Only the first 64 bytes are stamped, or the whole block if it is smaller. The check
          // before freeing must use the same bound.
          std::memset(p, fill, size < 64 ? size : 64);
          live.push_back({p, size, fill});
        } else {
          const size_t i = rng() % live.size();
          for (u32 k = 0; k < live[i].size && k < 64; ++k)
            if (live[i].p[k] != live[i].fill) failed = true;
          heap.free(live[i].p);
          // Removes the entry by moving the last one into its place; the order of the list does
          // not matter.
          live[i] = live.back();
          live.pop_back();
        }
      }
      // Runs after an early stop too, so a failed run still gives its blocks back before the
      // counters are compared.
      for (const Live& l : live) heap.free(l.p);
    });
  for (auto& th : threads) th.join();
  EXPECT_FALSE(failed.load());
  EXPECT_EQ(heap.getUsedSize(), 0u);
  EXPECT_EQ(heap.getGlobalAllocSize(), 0u);
  EXPECT_EQ(heap.getLargeAllocSize(), 0u);
}

}  // namespace
