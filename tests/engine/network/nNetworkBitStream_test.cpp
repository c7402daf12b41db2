/*
 * Pins the byte layout that a bit writer produces and a bit reader takes back: varints in groups
 * of seven bits, whole fields with the high byte first, and bit fields filled from the lowest bit.
 * Whole bytes go straight to the stream, while bits gather in a byte of their own that goes out
 * when full or when the writer ends. Neither side stops at a failure; each raises a flag that the
 * caller has to check, an overflow for the writer and an error for the reader.
 */
#include "engine/network/nNetworkBitStream.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/KxStream.h"

namespace {

using nNetwork::BitReader;
using nNetwork::BitWriter;

// What a writer put into a fixed buffer of the given capacity.
template <class F>
std::vector<u8> written(F&& write, u32 capacity = 64) {
  std::vector<u8> buffer(capacity);
  KxMemoryStream stream(buffer.data(), capacity, KxMemoryStream::WRITABLE);
  {
    // The writer lives in an inner block because its end puts out a partly filled bit byte; the
    // position read afterwards would otherwise miss it.
    BitWriter w(&stream);
    write(w);
  }
  buffer.resize(stream.getPosition());
  return buffer;
}

struct Reading {
  // The stream points into data and the reader into the stream, so the members must be declared in
  // this order and a Reading must not be moved or copied.
  explicit Reading(std::vector<u8> bytes)
      : data(std::move(bytes)), stream(data.data(), u32(data.size()), KxMemoryStream::READABLE), r(&stream) {}
  std::vector<u8> data;
  KxMemoryStream stream;
  BitReader r;
};

TEST(nNetworkBitStream, VarintsGoOutInSevenBitGroupsLowFirst) {
  struct Case {
    // For 300 the low seven bits are 0x2c, sent as 0xac with the top bit set because more follows,
    // and the rest is 2. The largest u32 takes five bytes, and the last holds only the four bits
    // left over from 28.
    u32 value;
    std::vector<u8> bytes;
  } cases[] = {
      {0, {0x00}},
      {1, {0x01}},
      {127, {0x7f}},
      {128, {0x80, 0x01}},
      {300, {0xac, 0x02}},
      {16384, {0x80, 0x80, 0x01}},
      {0x0fffffff, {0xff, 0xff, 0xff, 0x7f}},
      {0xffffffff, {0xff, 0xff, 0xff, 0xff, 0x0f}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written([&](BitWriter& w) { w.writeVarint(c.value); }), c.bytes) << c.value;
    Reading in(c.bytes);
    EXPECT_EQ(in.r.readVarint(), c.value);
    EXPECT_FALSE(in.r.isError());
  }
}

TEST(nNetworkBitStream, OverlongVarintsAreErrorsThatReadAsZero) {
  const std::vector<u8> cases[] = {
      {0x80, 0x80, 0x80, 0x80, 0x80, 0x00},  // six bytes
      {0xff, 0xff, 0xff, 0xff, 0x10},        // a fifth byte with a fifth value bit
      {0x81, 0x80, 0x80, 0x80, 0x7f},
      {0xff, 0xff},                          // ends inside the varint
  };
  for (const auto& bytes : cases) {
    Reading in(bytes);
    // The overlong ones give 0, but input that ends early keeps the bits already read: 0x7f and
    // 0x7f shifted by seven make 0x3fff. Only the error flag tells this from a real value.
    EXPECT_EQ(in.r.readVarint(), bytes.size() == 2 ? 0x3fffu : 0u);
    EXPECT_TRUE(in.r.isError());
  }
}

TEST(nNetworkBitStream, BitFieldsPackFromBitZeroAndGoOutLast) {
  EXPECT_EQ(written([](BitWriter& w) {
              // The 1 takes bit 0 and 1010 takes bits 1 to 4, so the byte is 0x01 + 0x14 = 0x15.
              w.writeBits(1, 1);
              w.writeBits(0b1010, 4);
            }),
            std::vector<u8>{0x15});
  // Nine bits: a full byte, then a partly filled one when the writer ends.
  EXPECT_EQ(written([](BitWriter& w) { w.writeBits(0x1ff, 9); }), (std::vector<u8>{0xff, 0x01}));
  // A byte write does not wait for the bit byte.
  EXPECT_EQ(written([](BitWriter& w) {
              w.writeBits(1, 1);
              w.writeU8(0xaa);
            }),
            (std::vector<u8>{0xaa, 0x01}));

  Reading in({0x15, 0xf0, 0xde, 0xbc, 0x9a, 0x78, 0x56, 0x34, 0x12, 0x0f});
  EXPECT_EQ(in.r.readBits(1), 1u);
  EXPECT_EQ(in.r.readBits(4), 0b1010u);
  EXPECT_EQ(in.r.readBits(3), 0u);
  // The first byte is used up by 1 + 4 + 3 bits, so the 64 bits start on a byte boundary, and
  // 0xf0, the first byte read, becomes the lowest of the value.
  EXPECT_EQ(in.r.readBits64(64), 0x123456789abcdef0ull);
  EXPECT_EQ(in.r.readBits(8), 0x0fu);
  EXPECT_FALSE(in.r.isError());
  // The input is exhausted to the last bit without an error; only asking for one more raises it
  // and reads as 0.
  EXPECT_EQ(in.r.readBits(1), 0u);
  EXPECT_TRUE(in.r.isError());
}

TEST(nNetworkBitStream, WideBitFieldsRoundTrip) {
  const u64 value = 0xfedcba9876543210ull;
  const std::vector<u8> bytes = written([&](BitWriter& w) {
    w.writeBits(5, 3);
    w.writeBits64(value, 64);
    w.writeBits(0xffffffffu, 32);
  });
  // 3 + 64 + 32 bits make 99, which need 13 bytes. The leading three bits make the wide fields
  // straddle byte boundaries.
  EXPECT_EQ(bytes.size(), 13u);
  Reading in(bytes);
  EXPECT_EQ(in.r.readBits(3), 5u);
  EXPECT_EQ(in.r.readBits64(64), value);
  EXPECT_EQ(in.r.readBits(32), 0xffffffffu);
}

TEST(nNetworkBitStream, FieldsAreBigEndian) {
  const std::vector<u8> bytes = written([](BitWriter& w) {
    w.writeU16(0x1234);
    w.writeU32(0x89abcdef);
    const u8 raw[3] = {7, 8, 9};
    w.writeBytes(raw, 3);
  });
  // Fields follow one another without padding: 2 + 4 + 3 bytes make 9, although the u32 starts at
  // offset 2.
  EXPECT_EQ(bytes, (std::vector<u8>{0x12, 0x34, 0x89, 0xab, 0xcd, 0xef, 7, 8, 9}));
  Reading in(bytes);
  EXPECT_EQ(in.r.readU16(), 0x1234u);
  EXPECT_EQ(in.r.readU32(), 0x89abcdefu);
  u8 raw[3];
  in.r.readBytes(raw, 3);
  EXPECT_EQ(raw[2], 9);
  EXPECT_FALSE(in.r.isError());
}

TEST(nNetworkBitStream, AWriteThatPassesTheCapacityIsNotMade) {
  // The filler 0xee shows whether the last byte has been touched.
  std::vector<u8> buffer(5, 0xee);
  KxMemoryStream stream(buffer.data(), 5, KxMemoryStream::WRITABLE);
  BitWriter w(&stream);
  w.writeU32(0x01020304);
  EXPECT_FALSE(w.isOverflow());
  // Four bytes are used and two more would need six, so the room is checked before the first byte
  // goes out.
  w.writeU16(0x0506);  // one byte too many: nothing is written
  EXPECT_TRUE(w.isOverflow());
  EXPECT_EQ(stream.getPosition(), 4u);
  EXPECT_EQ(buffer[4], 0xee);
  w.writeU8(0x07);  // the writer stays usable
  EXPECT_EQ(buffer[4], 0x07);
  // A writer without a stream has no room at all, so its first write is an overflow.
  BitWriter none(nullptr);
  none.writeU8(1);
  EXPECT_TRUE(none.isOverflow());
}

TEST(nNetworkBitStream, AShortReadSetsTheErrorAndReadsZeros) {
  Reading in({0xab, 0xcd});
  // The two bytes present keep their high places and the missing ones read as 0, so a short read
  // can look like a real value until the error flag is checked.
  EXPECT_EQ(in.r.readU32(), 0xabcd0000u);
  EXPECT_TRUE(in.r.isError());
  Reading empty({});
  EXPECT_EQ(empty.r.readU16(), 0u);
  EXPECT_TRUE(empty.r.isError());
  // A reader without a stream behaves like one at the end of its input.
  BitReader none(nullptr);
  EXPECT_EQ(none.readU8(), 0u);
  EXPECT_TRUE(none.isError());
}

}  // namespace
