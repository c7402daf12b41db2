// The allocator base (set-up, lock rule) and the built-in default allocator
// over native memory.
#include "engine/core/KxAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeMemory.h"
#include "tests/support/KxTestAllocator.h"

namespace {
// Fetched from the memory root on each call, so the root must exist before any of these tests run.
KxDefaultAllocator* defaultAllocator() { return gKxMemoryRoot->getDefaultAllocator(); }
}  // namespace

// The default allocator always sits in slot 0 of the root's table, which is why other allocators
// can be expected to get a nonzero index.
TEST(KxDefaultAllocator, IsEntry0NamedDefaultAndLocksOnEveryOperation) {
  KxDefaultAllocator* a = defaultAllocator();
  EXPECT_STREQ(a->getName(), "Default");
  EXPECT_EQ(a->getRootIndex(), 0u);
  EXPECT_EQ(gKxMemoryRoot->getAllocator(0), a);
  EXPECT_EQ(a->getAttr(), 0x46);
  EXPECT_EQ(a->getDTI(), &KxDefaultAllocator::DTI);
}

// Checks the layout from outside. The word 16 bytes before the returned pointer holds the address
// of the native block, which is looked up in the native records. For 100 bytes at 16 the record
// must show 100 + 16 + 20 + 15 = 151 bytes. The comparisons of totals are exact, so nothing else
// may use native memory meanwhile.
TEST(KxDefaultAllocator, BlocksAreAlignedPastTheirHeaderWordsAndKnowTheirSize) {
  struct Case {
    u64 size;
    u32 alignment;
  };
  const Case cases[] = {{100, 16}, {1, 16}, {0, 16}, {5000, 64}, {16384, 16}, {300, 256}};
  KxDefaultAllocator* a = defaultAllocator();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " align " << c.alignment);
    const u64 total = native::memory::getTotalAllocated();
    auto* p = static_cast<u8*>(a->allocate(c.size, c.alignment));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<u64>(p) % c.alignment, 0u);
    // Kept as a number, so the record can still be looked up after the block is freed without
    // reading freed memory.
    const u64 block = reinterpret_cast<const u64*>(p)[-2];
    EXPECT_GE(reinterpret_cast<u64>(p), block + 16);
    // The size given back is the one requested, not the larger native size, and for an empty
    // request it is 0.
    EXPECT_EQ(a->getSize(p), c.size);

    // The native block is the request plus alignment plus 20 (plus the heap slack).
    const native::memory::Record* r = native::memory::findRecord(reinterpret_cast<void*>(block));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->size, c.size + c.alignment + 20 + 15);
    // The payload must end inside the part that was asked for, without using the 15 bytes of
    // slack.
    EXPECT_LE(reinterpret_cast<u64>(p) + c.size, r->address + c.size + c.alignment + 20);
    EXPECT_EQ(native::memory::getTotalAllocated(), total + r->size);
    // Fills the whole payload before freeing, so a header overlapping it would be destroyed and
    // the free below would fail.
    if (c.size) std::memset(p, 0xab, c.size);

    a->free(p);
    EXPECT_EQ(native::memory::findRecord(reinterpret_cast<void*>(block)), nullptr);
    EXPECT_EQ(native::memory::getTotalAllocated(), total);
  }
}

// The id and the extra value do not change the size that is reported, and blocks from both calls
// go back through the plain free.
TEST(KxDefaultAllocator, AllocationsWithAnIdAndExtraGoTheSameWay) {
  KxDefaultAllocator* a = defaultAllocator();
  void* p = a->allocateWithId(48, 16, 0x1234);
  void* q = a->allocateEx(48, 16, 0x1234, 7);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(a->getSize(p), 48u);
  EXPECT_EQ(a->getSize(q), 48u);
  a->free(p);
  a->free(q);
}

TEST(KxDefaultAllocator, NullIsIgnoredByFreeAndHasSize0) {
  const u64 total = native::memory::getTotalAllocated();
  defaultAllocator()->free(nullptr);
  EXPECT_EQ(native::memory::getTotalAllocated(), total);
  EXPECT_EQ(defaultAllocator()->getSize(nullptr), 0u);
}

// The two sizes wrap at different steps. The first is 2^64 - 9, and adding 16 + 20 already wraps
// to 27. The second is 2^64 - 41: the same addition gives 2^64 - 5, which still fits, and only the
// 15 bytes of slack wrap it to 10.
TEST(KxDefaultAllocator, ARequestThatWouldWrapFails) {
  EXPECT_EQ(defaultAllocator()->allocate(~u64(0) - 8, 16), nullptr);
  EXPECT_EQ(defaultAllocator()->allocate(~u64(0) - 40, 16), nullptr);
}

// The counters are read from the native heap, not kept by the allocator. A block taken directly
// from native memory therefore shows up too, and the total size is simply the same figure as the
// used size.
TEST(KxDefaultAllocator, UsedSizeIsTheNativeTotalIncludingOtherUsersAndSlack) {
  KxDefaultAllocator* a = defaultAllocator();
  EXPECT_EQ(a->getUsedSize(), native::memory::getTotalAllocated());
  const u64 before = a->getUsedSize();
  void* p = a->allocate(100, 16);
  EXPECT_EQ(a->getUsedSize(), before + 100 + 16 + 20 + 15);
  void* direct = native::memory::allocate(0, 32);  // not through the allocator
  EXPECT_EQ(a->getUsedSize(), native::memory::getTotalAllocated());
  EXPECT_EQ(a->getTotalSize(), a->getUsedSize());
  EXPECT_GE(a->getMaxUsedSize(), a->getUsedSize());
  native::memory::free(0, direct);
  a->free(p);
  EXPECT_EQ(a->getUsedSize(), before);
}

TEST(KxDefaultAllocator, ThreadsAllocatingTogetherLoseNoBlock) {
  KxDefaultAllocator* a = defaultAllocator();
  const u64 total = native::memory::getTotalAllocated();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([a, t] {
      void* held[16] = {};
      for (int i = 0; i < 2000; ++i) {
        void*& slot = held[i % 16];
        // The first 16 rounds free a null slot, which relies on free ignoring null. After that
        // each slot is emptied before it is refilled, so a thread holds at most 16 blocks of 16 to
        // 64 bytes.
        a->free(slot);
        slot = a->allocate(16 + 8 * ((i + t) % 7), 16);
      }
      for (void* p : held) a->free(p);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(native::memory::getTotalAllocated(), total);
  EXPECT_EQ(a->getUsedSize(), total);
}

// ---- base ----

TEST(KxAllocator, LockRuleFollowsTheAttributeAndTheMultiThreadFlag) {
  // The plain lock attribute locks whatever the flag says, and the MT attribute locks only while
  // the flag is on. With both set the plain one wins, and zero fill has no influence.
  struct Case {
    u16 attr;
    bool multiThread;
    bool locks;
  };
  const Case cases[] = {
      {0, false, false},
      {0, true, false},
      {KX_ALLOC_LOCK, false, true},
      {KX_ALLOC_LOCK_MT, false, false},
      {KX_ALLOC_LOCK_MT, true, true},
      {KX_ALLOC_LOCK | KX_ALLOC_LOCK_MT, false, true},
      {KX_ALLOC_ZERO_FILL, true, false},
  };
  KxTestAllocator a;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "attr " << c.attr << " multi-thread " << c.multiThread);
    a.setAttr(c.attr);
    // The flag is static and shared by all allocators, so it is switched off again after the loop
    // to leave later tests unaffected.
    KxAllocator::setMultiThread(c.multiThread);
    EXPECT_EQ(a.locks(), c.locks);
  }
  KxAllocator::setMultiThread(false);
}

TEST(KxAllocator, SetUpRegistersInTheRootAndCutsTheNameTo31Characters) {
  const std::string longName(40, 'n');
  // Lives outside the inner scope because the slot is checked once more after the allocator has
  // been destroyed.
  u32 index;
  {
    KxTestAllocator a;
    a.setup(longName.c_str(), 3, 0x1000, KX_ALLOC_LOCK);
    EXPECT_EQ(std::string(a.getName()), longName.substr(0, 31));
    EXPECT_EQ(a.getType(), 3);
    EXPECT_EQ(a.getAttr(), KX_ALLOC_LOCK);
    EXPECT_EQ(a.getTotalSize(), 0u);  // the base ignores the size
    EXPECT_EQ(a.getOwnerThread(), nativeGetCurrentThreadId());
    index = a.getRootIndex();
    EXPECT_NE(index, 0u);
    EXPECT_EQ(gKxMemoryRoot->getAllocator(index), &a);
  }
  // Destroying it took it out of the table.
  EXPECT_EQ(gKxMemoryRoot->getAllocator(index), nullptr);
}
