#include "engine/network/nNetworkBlockPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/KxMemoryRoot.h"

namespace {

using nNetwork::BlockPool;

struct PoolMemory {
  explicit PoolMemory(u32 size) : bytes(size + 16) {}
  // 16-byte aligned, as the allocator gives it.
  void* get() { return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(bytes.data()) + 15) & ~uintptr_t(15)); }
  std::vector<u8> bytes;
};

TEST(nNetworkBlockPool, TheSystemSizeGives255BlocksAndThe256thTakeFails) {
  PoolMemory memory(BlockPool::SYSTEM_SIZE);
  BlockPool pool;
  pool.setup(memory.get(), BlockPool::SYSTEM_SIZE);
  EXPECT_EQ(pool.getCapacity(), 256u);
  EXPECT_EQ(pool.getBlockCount(), 255u);
  // The ring takes the first block's worth; the blocks follow, 16-byte aligned.
  const u8* start = static_cast<const u8*>(memory.get());
  EXPECT_EQ(pool.getBlockArea(), start + 1024);

  std::set<u8*> blocks;
  for (u32 i = 0; i < 255; ++i) {
    u8* b = pool.takeBlock();
    ASSERT_NE(b, nullptr) << i;
    EXPECT_GE(b, start + 1024);
    EXPECT_LE(b + 1024, start + BlockPool::SYSTEM_SIZE);
    blocks.insert(b);
  }
  EXPECT_EQ(blocks.size(), 255u);
  EXPECT_EQ(pool.takeBlock(), nullptr);
  EXPECT_EQ(pool.getFreeCount(), 0u);

  u8* back = *blocks.begin();
  pool.giveBack(back);
  EXPECT_EQ(pool.takeBlock(), back);
  EXPECT_EQ(pool.takeBlock(), nullptr);
}

TEST(nNetworkBlockPool, SizesThatLeaveFewBlocks) {
  struct Case {
    u32 size, capacity, blocks;
  } cases[] = {
      {0, 0, 0},          // nothing
      {1023, 0, 0},       // no ring slot, no whole block
      {2048, 2, 1},       // the ring's 8 bytes push the second block past the end
      {1024 * 10, 10, 9}, //
  };
  for (const Case& c : cases) {
    PoolMemory memory(c.size + 16);
    BlockPool pool;
    pool.setup(memory.get(), c.size);
    EXPECT_EQ(pool.getCapacity(), c.capacity) << c.size;
    EXPECT_EQ(pool.getBlockCount(), c.blocks) << c.size;
    u32 taken = 0;
    while (pool.takeBlock()) ++taken;
    EXPECT_EQ(taken, c.blocks) << c.size;
  }
}

TEST(nNetworkBlockPool, ForeignAndTwiceGivenBlocksAreIgnored) {
  PoolMemory memory(8192);
  BlockPool pool;
  pool.setup(memory.get(), 8192);
  ASSERT_EQ(pool.getBlockCount(), 7u);
  u8* a = pool.takeBlock();
  u8 elsewhere[1024];
  pool.giveBack(elsewhere);
  pool.giveBack(a + 1);
  pool.giveBack(nullptr);
  EXPECT_EQ(pool.getFreeCount(), 6u);
  pool.giveBack(a);
  pool.giveBack(a);  // already home
  EXPECT_EQ(pool.getFreeCount(), 7u);
  std::set<u8*> distinct;
  while (u8* b = pool.takeBlock()) distinct.insert(b);
  EXPECT_EQ(distinct.size(), 7u);
}

TEST(nNetworkBlockPool, SetupOnceAndReleaseFromTheAllocator) {
  KxAllocator* network = kxGetCategoryAllocator(KX_CATEGORY_NETWORK);
  ASSERT_NE(network, nullptr);
  {
    BlockPool pool;
    pool.setupFromAllocator(nullptr, 4096);
    EXPECT_FALSE(pool.isSetup());
    pool.setupFromAllocator(network, BlockPool::SYSTEM_SIZE);
    ASSERT_TRUE(pool.isSetup());
    // A second set-up is ignored.
    PoolMemory other(4096);
    pool.setup(other.get(), 4096);
    EXPECT_EQ(pool.getBlockCount(), 255u);
    pool.release();
    EXPECT_FALSE(pool.isSetup());
    EXPECT_EQ(pool.takeBlock(), nullptr);
    pool.setupFromAllocator(network, 8192);
    EXPECT_EQ(pool.getBlockCount(), 7u);
  }
}

// One thread takes blocks while another gives them back, each under its own
// lock; the indices each reads are the ones the other writes.
TEST(nNetworkBlockPool, OneThreadTakesWhileAnotherGivesBack) {
  PoolMemory memory(16384);
  BlockPool pool;
  pool.setup(memory.get(), 16384);
  const u32 count = pool.getBlockCount();
  constexpr u32 kSlots = 8;
  constexpr u32 kRounds = 20000;
  std::atomic<u8*> handOver[kSlots] = {};
  std::atomic<bool> corrupt{false};

  std::thread giver([&] {
    u32 given = 0;
    while (given < kRounds) {
      for (auto& slot : handOver) {
        u8* b = slot.exchange(nullptr, std::memory_order_acq_rel);
        if (!b) continue;
        // The taker's mark is there; the block is the giver's now.
        if (b[0] != u8(b[1] + 1)) corrupt.store(true);
        b[0] = 0;
        pool.giveBack(b);
        ++given;
      }
    }
  });
  u32 taken = 0;
  while (taken < kRounds) {
    u8* b = pool.takeBlock();
    if (!b) continue;
    b[1] = u8(taken);
    b[0] = u8(taken + 1);
    for (u32 s = 0;; s = (s + 1) % kSlots) {
      u8* expected = nullptr;
      if (handOver[s].compare_exchange_weak(expected, b, std::memory_order_acq_rel)) break;
    }
    ++taken;
  }
  giver.join();
  EXPECT_FALSE(corrupt.load());
  EXPECT_EQ(pool.getFreeCount(), count);
  std::set<u8*> distinct;
  while (u8* b = pool.takeBlock()) distinct.insert(b);
  EXPECT_EQ(distinct.size(), count);
}

}  // namespace
