#include "engine/render/nPvrtc.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/render/RenderTestEnvironment.h"

namespace {

constexpr u32 kRedBlue = 0x801FFC00;   // A opaque red, B opaque blue, modulation mode 0
constexpr u32 kBlueBlue = 0x801F801E;  // A opaque blue (5:5:4), B opaque blue

void put(std::vector<u8>& out, u32 block, u32 modulation, u32 colour) {
  for (u32 i = 0; i < 4; ++i) out[block * 8 + i] = u8(modulation >> (8 * i));
  for (u32 i = 0; i < 4; ++i) out[block * 8 + 4 + i] = u8(colour >> (8 * i));
}

std::vector<u8> decode(const std::vector<u8>& src, u32 w, u32 h) {
  std::vector<u8> out(size_t(w) * h * 4);
  nPvrtc::decode4(src.data(), w, h, out.data());
  return out;
}

TEST(Pvrtc, UniformBlocksDecodeToTheirColoursAndWeights) {
  struct Case {
    u32 modulation, colour;
    u8 r, g, b, a;
  };
  const Case cases[] = {
      {0x00000000, kRedBlue, 255, 0, 0, 255},        // all A
      {0xffffffff, kRedBlue, 0, 0, 255, 255},        // all B
      {0x55555555, kRedBlue, 156, 0, 90, 255},       // 3/8 of B
      {0xaaaaaaaa, kRedBlue | 1, 123, 0, 123, 0},    // punch-through: half, transparent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.modulation << " " << c.colour);
    std::vector<u8> src(nPvrtc::getSize4(8, 8));
    for (u32 b = 0; b < 4; ++b) put(src, b, c.modulation, c.colour);
    const auto px = decode(src, 8, 8);
    for (u32 i = 0; i < 64; ++i) ASSERT_TRUE(kxtest::pixelNear(&px[i * 4], c.r, c.g, c.b, c.a, 4)) << i;
  }
}

TEST(Pvrtc, ColoursBlendBetweenBlockCentresAndWrap) {
  // 16 x 8: blocks (0..3, 0..1); in Morton order with x the longer side the
  // first two columns are blocks 0-3 and the last two 4-7.
  std::vector<u8> src(nPvrtc::getSize4(16, 8));
  EXPECT_EQ(src.size(), 64u);
  for (u32 b = 0; b < 8; ++b) put(src, b, 0, b < 4 ? kRedBlue : kBlueBlue);
  const auto px = decode(src, 16, 8);
  auto at = [&](u32 x, u32 y) { return &px[(y * 16 + x) * 4]; };
  EXPECT_TRUE(kxtest::pixelNear(at(2, 2), 255, 0, 0, 255, 4));   // centre of a red block
  EXPECT_TRUE(kxtest::pixelNear(at(13, 5), 0, 0, 255, 255, 4));  // centre of a blue block
  EXPECT_TRUE(kxtest::pixelNear(at(8, 2), 123, 0, 123, 255, 8)); // between red and blue
  EXPECT_TRUE(kxtest::pixelNear(at(0, 2), 123, 0, 123, 255, 8)); // wraps to the last column
  EXPECT_EQ(nPvrtc::getSize4(2, 2), 32u);
  EXPECT_EQ(nPvrtc::getSize4(32, 16), 256u);
}

}  // namespace
