#include "engine/network/nNetworkBlockBuffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/network/nNetworkBlockPool.h"

namespace {

using nNetwork::BlockBuffer;
using nNetwork::BlockPool;
using nNetwork::BlockQueue;

std::vector<u8> pattern(u32 n, u32 seed) {
  std::vector<u8> v(n);
  for (u32 i = 0; i < n; ++i) v[i] = u8(i * 7 + seed * 13 + (i >> 8));
  return v;
}

class BlockBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memory.resize(BlockPool::SYSTEM_SIZE + 16);
    void* aligned = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(memory.data()) + 15) & ~uintptr_t(15));
    pool.setup(aligned, BlockPool::SYSTEM_SIZE);
  }
  std::vector<u8> memory;
  BlockPool pool;
};

TEST_F(BlockBufferTest, AFourSlotBufferHoldsAtMostTwoBlocksWorth) {
  struct Case {
    u32 first, second;
    bool secondFits;
  } cases[] = {
      {1024, 1023, true},   // 2,047 pending
      {1024, 1024, false},  // 2,048 would be pending
      {2047, 1, false},
      {2048, 0, false},  // the first write already fails
      {1, 2046, true},
      {1, 2047, false},
  };
  for (const Case& c : cases) {
    u8* table[4];
    BlockBuffer buffer;
    buffer.setup(&pool, 4, table);
    const std::vector<u8> a = pattern(c.first, 1), b = pattern(c.second, 2);
    const bool firstFits = c.first < 2048;
    EXPECT_EQ(buffer.write(a.data(), c.first), firstFits) << c.first;
    if (!firstFits) {
      EXPECT_EQ(buffer.getLength(), 0u);
      continue;
    }
    const u32 freeBefore = pool.getFreeCount();
    EXPECT_EQ(buffer.write(b.data(), c.second), c.secondFits) << c.first << "+" << c.second;
    if (!c.secondFits) {
      EXPECT_EQ(pool.getFreeCount(), freeBefore);  // refused without taking blocks
    }
    EXPECT_EQ(buffer.getLength(), c.first + (c.secondFits ? c.second : 0));
  }
  EXPECT_EQ(pool.getFreeCount(), 255u);
}

TEST_F(BlockBufferTest, BytesComeBackInOrderAcrossBlocksAndWraps) {
  u8* table[8];
  BlockBuffer buffer;
  buffer.setup(&pool, 8, table);
  std::vector<u8> written, read;
  // Pieces of odd sizes go round the 8-block ring several times.
  for (u32 round = 0; round < 60; ++round) {
    const std::vector<u8> piece = pattern(700 + round * 37 % 900, round);
    ASSERT_TRUE(buffer.write(piece.data(), u32(piece.size()))) << round;
    written.insert(written.end(), piece.begin(), piece.end());
    std::vector<u8> out(buffer.getLength() - (round % 3) * 100 % (buffer.getLength() + 1));
    ASSERT_TRUE(buffer.read(out.data(), u32(out.size())));
    read.insert(read.end(), out.begin(), out.end());
  }
  std::vector<u8> rest(buffer.getLength());
  ASSERT_TRUE(buffer.read(rest.data(), u32(rest.size())));
  read.insert(read.end(), rest.begin(), rest.end());
  EXPECT_EQ(read, written);
  EXPECT_TRUE(buffer.isEmpty());
  // A steady stream recycles the blocks it read through: at most what the ring allows is out.
  EXPECT_GE(pool.getFreeCount(), 255u - 8u);
  buffer.reserve(0);
  EXPECT_EQ(buffer.getHeldBlockCount(), 0u);
  EXPECT_EQ(pool.getFreeCount(), 255u);
}

// Bytes read through leave their blocks in the table until the next reserve;
// new bytes that wrap to such a block's slot still get blocks of their own.
TEST_F(BlockBufferTest, AWriteThatWrapsOntoAReadThroughBlock) {
  u8* table[4];
  BlockBuffer buffer;
  buffer.setup(&pool, 4, table);
  const std::vector<u8> a = pattern(1124, 1), b = pattern(1023, 2), c = pattern(2047, 3);
  ASSERT_TRUE(buffer.write(a.data(), 1124));
  ASSERT_TRUE(buffer.read(nullptr, 100));
  ASSERT_TRUE(buffer.write(b.data(), 1023));
  ASSERT_TRUE(buffer.read(nullptr, 2047));
  ASSERT_TRUE(buffer.isEmpty());
  ASSERT_TRUE(buffer.write(c.data(), 2047));
  std::vector<u8> out(2047);
  ASSERT_TRUE(buffer.read(out.data(), 2047));
  EXPECT_EQ(out, c);
}

TEST_F(BlockBufferTest, FailedCallsMoveNothing) {
  u8* table[4];
  BlockBuffer buffer;
  buffer.setup(&pool, 4, table);
  const std::vector<u8> a = pattern(10, 1);
  EXPECT_FALSE(buffer.write(nullptr, 4));
  ASSERT_TRUE(buffer.write(a.data(), 10));
  u8 out[11];
  EXPECT_FALSE(buffer.read(out, 11));
  EXPECT_EQ(buffer.getLength(), 10u);
  EXPECT_TRUE(buffer.read(nullptr, 4));  // skipped
  EXPECT_TRUE(buffer.read(out, 6));
  EXPECT_EQ(std::vector<u8>(out, out + 6), std::vector<u8>(a.begin() + 4, a.end()));
}

TEST_F(BlockBufferTest, AnEmptyPoolFailsTheReserveAndKeepsWhatItTook) {
  std::vector<u8> small(4096 + 16);
  void* aligned = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(small.data()) + 15) & ~uintptr_t(15));
  BlockPool three;
  three.setup(aligned, 4096);
  ASSERT_EQ(three.getBlockCount(), 3u);
  u8* held = three.takeBlock();
  u8* table[8];
  BlockBuffer buffer;
  buffer.setup(&three, 8, table);
  const std::vector<u8> a = pattern(3000, 1);
  EXPECT_FALSE(buffer.write(a.data(), 3000));  // needs three blocks, two are left
  EXPECT_EQ(three.getFreeCount(), 0u);
  EXPECT_EQ(buffer.getHeldBlockCount(), 2u);
  EXPECT_TRUE(buffer.write(a.data(), 1500));  // fits what it kept
  three.giveBack(held);
  EXPECT_TRUE(buffer.write(a.data(), 1000));
}

TEST_F(BlockBufferTest, WithoutATableABlockBecomesOneOf128Slots) {
  {
    BlockBuffer buffer;
    buffer.setup(&pool, 0, nullptr);
    EXPECT_EQ(buffer.getBlockMax(), 128u);
    EXPECT_EQ(pool.getFreeCount(), 254u);
    const std::vector<u8> a = pattern(126 * 1024 - 1, 4);
    EXPECT_TRUE(buffer.write(a.data(), u32(a.size())));
    std::vector<u8> out(a.size());
    EXPECT_TRUE(buffer.read(out.data(), u32(out.size())));
    EXPECT_EQ(out, a);
  }
  EXPECT_EQ(pool.getFreeCount(), 255u);  // the table's block went home too
}

TEST_F(BlockBufferTest, WithoutATableAndAnEmptyPoolEveryWriteIsRefused) {
  std::vector<u8*> all;
  while (u8* b = pool.takeBlock()) all.push_back(b);
  BlockQueue queue;
  queue.setup(&pool, 0, nullptr);
  EXPECT_EQ(queue.getBlockMax(), 0u);
  for (auto* b : all) pool.giveBack(b);
  u8 byte = 1;
  EXPECT_FALSE(queue.write(&byte, 1));
  EXPECT_FALSE(queue.push(&byte, 1));
  EXPECT_FALSE(queue.reserveFor(1, 1));
  EXPECT_EQ(queue.getLength(), 0u);
  EXPECT_EQ(queue.seek(0), -1);
  u32 len = 1;
  EXPECT_FALSE(queue.pop(&byte, &len));
  EXPECT_EQ(pool.getFreeCount(), 255u);
}

TEST_F(BlockBufferTest, WriteToCopiesUnreadBytesWithoutReadingThem) {
  u8* table[8];
  BlockBuffer buffer;
  buffer.setup(&pool, 8, table);
  const std::vector<u8> a = pattern(3000, 5);
  ASSERT_TRUE(buffer.write(a.data(), 3000));
  ASSERT_TRUE(buffer.read(nullptr, 500));
  KxMemoryStream out(4096, KxMemoryStream::WRITABLE, nullptr);
  EXPECT_TRUE(buffer.writeTo(&out, 2000, 900));
  ASSERT_EQ(out.getPosition(), 2000u);
  const u8* got = static_cast<const u8*>(out.getBuffer());
  EXPECT_EQ(std::vector<u8>(got, got + 2000), std::vector<u8>(a.begin() + 900, a.begin() + 2900));
  EXPECT_EQ(buffer.getLength(), 2500u);
  EXPECT_FALSE(buffer.writeTo(&out, 2101, 900));  // past the written bytes
  EXPECT_FALSE(buffer.writeTo(&out, 10, 100));    // already read
  EXPECT_FALSE(buffer.writeTo(nullptr, 10, 900));
}

TEST_F(BlockBufferTest, PropertiesListTheTableSizeTheLengthAndTheCount) {
  u8* table[8];
  BlockQueue queue;
  queue.setup(&pool, 8, table);
  const u8 data[5] = {1, 2, 3, 4, 5};
  queue.push(data, 5);
  KxPropertyList list;
  queue.registerProperties(&list);
  KxProperty* max = list.findProperty("mBlockMax");
  KxProperty* length = list.findProperty("Length");
  KxProperty* count = list.findProperty("mCount");
  ASSERT_TRUE(max && length && count);
  EXPECT_EQ(max->getInteger(), 8);
  EXPECT_EQ(length->getInteger(), 9);
  EXPECT_EQ(count->getInteger(), 1);
}

// ---- the queue ----

class BlockQueueTest : public BlockBufferTest {
 protected:
  void SetUp() override {
    BlockBufferTest::SetUp();
    queue.setup(&pool, 16, table);
  }
  u8* table[16];
  BlockQueue queue;
};

TEST_F(BlockQueueTest, EntriesAcrossABlockBoundaryReadBackIntact) {
  const std::vector<u8> a = pattern(1000, 1), b = pattern(300, 2), c = pattern(0, 3), d = pattern(2500, 4);
  for (const auto* e : {&a, &b, &c, &d}) ASSERT_TRUE(queue.push(e->data(), u32(e->size())));
  EXPECT_EQ(queue.getCount(), 4);
  EXPECT_EQ(queue.getLength(), 1000u + 300 + 0 + 2500 + 16);
  for (const auto* e : {&a, &b, &c, &d}) {
    std::vector<u8> out(3000, 0xee);
    u32 len = 3000;
    ASSERT_TRUE(queue.pop(out.data(), &len));
    out.resize(len);
    EXPECT_EQ(out, *e);
  }
  EXPECT_EQ(queue.getCount(), 0);
  EXPECT_TRUE(queue.isEmpty());
}

TEST_F(BlockQueueTest, PeekAndPopWithASmallCapacity) {
  const std::vector<u8> a = pattern(40, 1), b = pattern(8, 2);
  queue.push(a.data(), 40);
  queue.push(b.data(), 8);
  ASSERT_EQ(queue.seek(0), 40);
  u8 out[16] = {};
  u32 len = 16;
  EXPECT_TRUE(queue.peek(out, &len));
  EXPECT_EQ(len, 16u);
  EXPECT_EQ(std::vector<u8>(out, out + 16), std::vector<u8>(a.begin(), a.begin() + 16));
  len = 10;
  EXPECT_TRUE(queue.pop(out, &len));
  EXPECT_EQ(len, 10u);
  EXPECT_EQ(queue.getCount(), 1);
  EXPECT_EQ(queue.getCursor(), -1);
  // The whole first entry went: the next one is at the front.
  len = 16;
  EXPECT_TRUE(queue.pop(out, &len));
  EXPECT_EQ(len, 8u);
  EXPECT_EQ(std::vector<u8>(out, out + 8), b);
  EXPECT_FALSE(queue.pop(out, &len));
  EXPECT_FALSE(queue.dropFront());
}

TEST_F(BlockQueueTest, SeekWalksForwardAndRescansWhenAskedBack) {
  for (u32 i = 0; i < 5; ++i) {
    const std::vector<u8> e = pattern(10 + i * 300, i);
    queue.push(e.data(), u32(e.size()));
  }
  struct Step {
    s32 index, length;
  } steps[] = {{2, 610}, {1, 310}, {1, 310}, {4, 1210}, {0, 10}, {5, -1}, {-1, -1}, {3, 910}};
  for (const Step& s : steps) {
    EXPECT_EQ(queue.seek(s.index), s.length) << s.index;
    EXPECT_EQ(queue.getCursor(), s.length < 0 ? -1 : s.index);
  }
  u8 out[4];
  u32 len = 4;
  ASSERT_EQ(queue.seek(1), 310);
  EXPECT_TRUE(queue.peek(out, &len));
  const std::vector<u8> one = pattern(310, 1);
  EXPECT_EQ(std::vector<u8>(out, out + 4), std::vector<u8>(one.begin(), one.begin() + 4));
  queue.seek(7);
  EXPECT_FALSE(queue.peek(out, &len));  // no selection
}

TEST_F(BlockQueueTest, OverwriteRewritesTheStartOfTheSelectedEntry) {
  const std::vector<u8> a = pattern(1010, 1), b = pattern(1030, 2);
  queue.push(a.data(), 1010);
  queue.push(b.data(), 1030);
  const u8 header[12] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_FALSE(queue.overwrite(header, 4));  // nothing selected
  ASSERT_EQ(queue.seek(0), 1010);
  EXPECT_FALSE(queue.overwrite(header, 1011));  // longer than the entry
  EXPECT_TRUE(queue.overwrite(header, 12));
  // The entry straddles a block boundary: its header is rewritten across it.
  ASSERT_EQ(queue.seek(1), 1030);
  EXPECT_TRUE(queue.overwrite(header, 12));
  KxMemoryStream out(2048, KxMemoryStream::WRITABLE, nullptr);
  EXPECT_TRUE(queue.writeSelectedTo(&out));
  ASSERT_EQ(out.getPosition(), 1030u);
  std::vector<u8> expected = b;
  std::fill(expected.begin(), expected.begin() + 12, 9);
  const u8* got = static_cast<const u8*>(out.getBuffer());
  EXPECT_EQ(std::vector<u8>(got, got + 1030), expected);
  u8 first[12];
  u32 len = 12;
  ASSERT_TRUE(queue.pop(first, &len));
  EXPECT_EQ(std::vector<u8>(first, first + 12), std::vector<u8>(header, header + 12));
  EXPECT_TRUE(queue.dropFront());
  EXPECT_EQ(queue.getCount(), 0);
}

TEST_F(BlockQueueTest, ClearLeavesNoBlocksAndTheQueueWorksOn) {
  for (u32 i = 0; i < 6; ++i) {
    const std::vector<u8> e = pattern(900, i);
    queue.push(e.data(), 900);
  }
  queue.seek(3);
  EXPECT_LT(pool.getFreeCount(), 255u);
  queue.clear();
  EXPECT_EQ(queue.getCount(), 0);
  EXPECT_EQ(queue.getCursor(), -1);
  EXPECT_EQ(queue.getHeldBlockCount(), 0u);
  EXPECT_EQ(queue.getLength(), 0u);
  EXPECT_EQ(pool.getFreeCount(), 255u);
  const std::vector<u8> e = pattern(5, 9);
  ASSERT_TRUE(queue.push(e.data(), 5));
  EXPECT_EQ(queue.seek(0), 5);
}

TEST_F(BlockQueueTest, AFullQueueRefusesAPushWhole) {
  const std::vector<u8> big = pattern(13 * 1024, 1);
  ASSERT_TRUE(queue.push(big.data(), u32(big.size())));
  // 14 blocks' worth would be pending; a 16-slot table allows less.
  EXPECT_FALSE(queue.push(big.data(), 1016));
  EXPECT_TRUE(queue.push(big.data(), 1015));
  EXPECT_EQ(queue.getCount(), 2);
  EXPECT_TRUE(queue.reserveFor(0, 0));
  EXPECT_FALSE(queue.reserveFor(0, 1));
}

TEST_F(BlockQueueTest, ASteadyStreamTakesNoMoreBlocks) {
  const std::vector<u8> e = pattern(200, 3);
  u8 out[200];
  for (u32 i = 0; i < 20; ++i) queue.push(e.data(), 200);
  const u32 freeAfterFill = pool.getFreeCount();
  for (u32 i = 0; i < 2000; ++i) {
    ASSERT_TRUE(queue.push(e.data(), 200));
    u32 len = 200;
    ASSERT_TRUE(queue.pop(out, &len));
    ASSERT_EQ(len, 200u);
  }
  EXPECT_GE(pool.getFreeCount() + 1, freeAfterFill);
  EXPECT_EQ(queue.getCount(), 20);
}

TEST_F(BlockBufferTest, DestroyedQueuesGiveEveryBlockBack) {
  {
    u8* t[32];
    BlockQueue q;
    q.setup(&pool, 32, t);
    const std::vector<u8> e = pattern(5000, 1);
    for (u32 i = 0; i < 5; ++i) q.push(e.data(), 5000);
    EXPECT_LE(pool.getFreeCount(), 255u - 24);
  }
  EXPECT_EQ(pool.getFreeCount(), 255u);
}

}  // namespace
