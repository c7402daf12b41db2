/*
 * Builds small byte buffers and checks the bounds-checked view over them: number reads,
 * sub-blocks, tracks and path strings. Each view borrows its vector's bytes, so the pointers it
 * hands back are compared with the buffer's own addresses. A request that does not fit gives zero,
 * null or an empty view.
 */
#include "engine/effect/cEffectPayload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(EffectPayloadView, FieldsThatDoNotLieWhollyInsideReadZero) {
  std::vector<u8> bytes(12);
  for (u32 i = 0; i < bytes.size(); ++i) bytes[i] = u8(i + 1);
  const cEffectPayload v(bytes.data(), u32(bytes.size()));
  // Reads are little-endian: the bytes at 10 and 11 are 0x0b and 0x0c and give 0x0c0b. In the last
  // row 0xffffffff + 4 wraps to 3 in 32 bits, so a bounds check that simply adds would accept it.
  struct Row {
    u32 at, width;
    u64 want;
  } rows[] = {
      {0, 1, 0x01},         {11, 1, 0x0c},       {12, 1, 0},   {10, 2, 0x0c0b}, {11, 2, 0},
      {8, 4, 0x0c0b0a09},   {9, 4, 0},           {4, 8, 0x0c0b0a0908070605ull},
      {5, 8, 0},            {0xffffffffu, 4, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.at);
    const u64 got = r.width == 1   ? v.read8(r.at)
                    : r.width == 2 ? v.read16(r.at)
                    : r.width == 4 ? v.read32(r.at)
                                   : v.read64(r.at);
    EXPECT_EQ(got, r.want);
  }
  EXPECT_EQ(v.readF32(9), 0.0f);
  EXPECT_EQ(v.at(8, 4), bytes.data() + 8);
  EXPECT_EQ(v.at(8, 5), nullptr);
  EXPECT_EQ(cEffectPayload().read32(0), 0u);
}

TEST(EffectPayloadView, BlocksAndTracksEndWhereTheViewEnds) {
  std::vector<u8> bytes(32, 7);
  const cEffectPayload v(bytes.data(), 32);
  EXPECT_TRUE(v.block(0).empty());  // offset 0 names nothing
  EXPECT_EQ(v.from(0).size(), 32u);
  const cEffectPayload b = v.block(24);
  EXPECT_EQ(b.size(), 8u);
  EXPECT_EQ(b.data(), bytes.data() + 24);
  EXPECT_EQ(b.read32(6), 0u);      // past the view's end, not the block's start
  EXPECT_TRUE(v.block(32).empty());
  EXPECT_TRUE(b.block(8).empty());
  const cEffectPayload::Track t = v.track(20);
  EXPECT_EQ(t.data, bytes.data() + 20);
  EXPECT_EQ(t.size, 12u);
  EXPECT_EQ(v.track(32).data, nullptr);
  EXPECT_EQ(v.track(32).size, 0u);
}

TEST(EffectPayloadView, APathHoldsItsNulInsideItsFieldAndTheView) {
  struct Row {
    const char* name;
    u32 size, at, nulAt;  // nulAt past the size: no NUL written
    bool valid;
  } rows[] = {
      {"short path", 128, 0, 5, true},
      {"63 characters", 128, 0, 63, true},
      {"no NUL in 64 bytes", 128, 0, 64, false},
      {"NUL at the view's last byte", 70, 10, 69, true},
      {"the view ends first", 70, 10, 200, false},
      {"empty", 128, 0, 0, true},
      {"outside", 16, 16, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<u8> bytes(r.size, 'a');
    // The fill has no zero of its own, so a nulAt of 200 in 70 bytes leaves the path unterminated.
    if (r.nulAt < r.size) bytes[r.nulAt] = 0;
    const cEffectPayload v(bytes.data(), r.size);
    const char* p = v.path(r.at);
    EXPECT_EQ(p != nullptr, r.valid);
    if (p) {
      EXPECT_EQ(std::strlen(p), r.nulAt - r.at);
    }
    // Unterminated rows expect true here although path() gives null; the empty row expects false
    // although path() gives a pointer.
    EXPECT_EQ(v.hasPath(r.at), r.at < r.size && r.nulAt != r.at);
  }
}

}  // namespace
