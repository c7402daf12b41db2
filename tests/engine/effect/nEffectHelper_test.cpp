/*
 * Pins the effect helpers to exact numbers: Euler matrices and axis vectors, table-driven random
 * choices, packed pattern words, billboard quad corners and render flags. The random helpers take
 * a caller-owned counter and advance it before each table read, so the expected values are looked
 * up in the same global tables and the counter's end value shows how many draws were spent.
 * Rotation and quad results go through one tolerance check, while bit patterns and colours must
 * match exactly.
 */
#include "engine/effect/nEffectHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/effect/sEffect.h"
#include "tools/builders/ModBuilder.h"

namespace {

using namespace nEffectHelper;

// Treats v as a row vector times the upper 3x3 and leaves out the translation row, so it shows
// rotation alone.
KxVector3 apply(const KxMatrix& m, const KxVector3& v) {
  return KxVector3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                   v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
}

// The tolerance is needed because a quarter turn in f32 is rounded and its cosine is not exactly
// zero.
void expectNear(const KxVector3& a, const KxVector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(EffectHelperEuler, EachOrderAppliesItsFirstRotationFirst) {
  KxMatrix m;
  const f32 q = 1.5707963f;
  makeEulerRotationMatrix(&m, 0, q, 0, 0);
  expectNear(apply(m, KxVector3(1, 0, 0)), KxVector3(0, 0, -1));
  makeEulerRotationMatrix(&m, 0.3f, 0.2f, 0.1f, 6);
  // Order 6 selects no rotation: the non-zero angles are ignored and the identity comes back
  // exactly.
  EXPECT_EQ(m, KxMatrix::IDENTITY);
  // Quarter turns about X and Z: with X first +Y goes to +Z, which Z keeps;
  // with Z first +Y goes to -X, which X keeps.
  struct Row {
    u32 order;
    KxVector3 want;
  } rows[] = {
      {0, KxVector3(0, 0, 1)}, {1, KxVector3(0, 0, 1)},  {2, KxVector3(0, 0, 1)},
      {3, KxVector3(-1, 0, 0)}, {4, KxVector3(-1, 0, 0)}, {5, KxVector3(-1, 0, 0)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.order);
    // With the Y angle at zero, the loop separates X before Z (orders 0-2) from Z before X (3-5),
    // not where Y falls.
    makeEulerRotationMatrix(&m, q, 0, q, r.order);
    expectNear(apply(m, KxVector3(0, 1, 0)), r.want);
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(m.m[0][3], 0.0f);
  }
  expectNear(getEulerAxisVector(KxVector3(0, q, 0), 0, 0), KxVector3(0, 0, -1));
  expectNear(getEulerAxisVector(KxVector3(0, 0, 0), 0, 6), KxVector3(0, 0, 1));
  // A last argument of 7 names no axis and gives the zero vector, whatever the angles.
  expectNear(getEulerAxisVector(KxVector3(0, q, 0), 0, 7), KxVector3());
}

TEST(EffectHelperRandom, PatternFlagsDrawBitNineFirst) {
  u32 counter = 41;
  // Bit 10 asks for a random bit 9 and bit 11 for a random bit 8. From 41, entry 42 decides bit 9
  // and entry 43 bit 8; swapping the draws would change both results.
  const u32 got = choosePatternFlags((1u << 10) | (1u << 11), &counter);
  EXPECT_EQ(counter, 43u);
  EXPECT_EQ((got >> 9) & 1, gEffectRandomTable[42] & 1);
  EXPECT_EQ((got >> 8) & 1, gEffectRandomTable[43] & 1);
  u32 still = 7;
  // Without bits 10 and 11 the flags pass through and no draw is spent.
  EXPECT_EQ(choosePatternFlags(0x3, &still), 0x3u);
  EXPECT_EQ(still, 7u);
}

TEST(EffectHelperRandom, ColoursBlendPickOrKeep) {
  u32 counter = 0;
  EXPECT_EQ(chooseColor(0xff, 0xff, 1, &counter), 0xffu);
  // The table entry whose weight is 128.
  u32 at = 0;
  while (u32(gEffectRandomFloatTable[at] * 256.0f) != 128) ++at;
  // Starts one short, since the counter steps before the read and so lands on the entry at.
  counter = at - 1;
  // Each channel is 255 * 128 / 256 = 127.5, floored to 0x7f.
  EXPECT_EQ(chooseColor(0, 0xffffffffu, 1, &counter), 0x7f7f7f7fu);
  // Going down floors the step as well: 0xff to 0 by 128 is 0xff - 128.
  counter = at - 1;
  EXPECT_EQ(chooseColor(0xffffffffu, 0, 2, &counter), 0x7f7f7f7fu);
  // Bit 4: four weights, the counter four further on.
  counter = 100;
  (void)chooseColor(0, 0xffffffffu, 0x11, &counter);
  EXPECT_EQ(counter, 104u);
  counter = 9;
  const u32 pick = chooseColor(0x11, 0x22, 0x20, &counter);
  // An odd table entry picks the first colour, an even one the second.
  EXPECT_EQ(pick, (gEffectRandomTable[10] & 1) ? 0x11u : 0x22u);
  counter = 9;
  EXPECT_EQ(chooseColor(0x11, 0x22, 0, &counter), 0x11u);
  EXPECT_EQ(counter, 9u);
}

TEST(EffectHelperPattern, WordsCarryNumberAndMirrorBits) {
  // The number moves up five bits: bit 0 of 0x801 lands on bit 5, while its bit 11 is dropped.
  // Flag bits 8 and 12 become word bits 26 and 28.
  EXPECT_EQ(packPatternWord(0x801, (1u << 8) | (1u << 12), 0xabc), (u64(0xabc) << 32) | (1u << 5) | (1u << 26) | (1u << 28));
  // Mirror bits are ORed in, so bit 27 and the upper half survive.
  EXPECT_EQ(applyPatternMirror((u64(5) << 32) | (1u << 27), 1u << 8), (u64(5) << 32) | (1u << 26) | (1u << 27));
  EXPECT_EQ(applyPatternMirror(0, 1u << 12), u64(1) << 28);
}

TEST(EffectHelperQuad, CornersByAnchorPlaneAndSlots) {
  KxMatrix m = KxMatrix::IDENTITY;
  m.m[3][0] = 10;
  m.m[3][1] = 20;
  m.m[3][2] = 30;
  const f32 ones[4] = {1, 1, 1, 1};
  KxVector3 c[4];
  // Plane 7 spans no plane, so the four corners collapse onto the matrix's translation despite the
  // size.
  buildQuadCorners(c, 0, 7, KxVector2(), ones, m, nullptr, 0, 2, 3);
  for (const KxVector3& v : c) expectNear(v, KxVector3(10, 20, 30));
  // The sizes are half extents: 2 and 3 give a quad 4 wide and 6 high, ordered top left, top
  // right, bottom left, bottom right.
  buildQuadCorners(c, 0, 4, KxVector2(), ones, KxMatrix::IDENTITY, nullptr, 0, 2, 3);
  expectNear(c[0], KxVector3(-2, 3, 0));
  expectNear(c[1], KxVector3(2, 3, 0));
  expectNear(c[2], KxVector3(-2, -3, 0));
  expectNear(c[3], KxVector3(2, -3, 0));
  // Bit 12 moves each corner a quarter turn round the same rectangle: corner 0 takes corner 2's
  // place, and the extents are not swapped.
  buildQuadCorners(c, 0, 4, KxVector2(), ones, KxMatrix::IDENTITY, nullptr, 1u << 12, 2, 3);
  expectNear(c[1], KxVector3(-2, 3, 0));
  expectNear(c[3], KxVector3(2, 3, 0));
  expectNear(c[0], KxVector3(-2, -3, 0));
  // Anchor 3 shifts the quad by its half extents, so on the XZ plane it spans 0 to 2 both ways.
  buildQuadCorners(c, 3, 3, KxVector2(), ones, KxMatrix::IDENTITY, nullptr, 0, 1, 1);
  expectNear(c[0], KxVector3(0, 0, 2));
  expectNear(c[3], KxVector3(2, 0, 0));
  const f32 half[4] = {0.5f, 1, 1, 1};
  // Slot 0 scales corner 0 on the YZ plane: (-2, 2) times 0.5 is (-1, 1).
  buildQuadCorners(c, 0, 0, KxVector2(), half, KxMatrix::IDENTITY, nullptr, 0, 2, 2);
  expectNear(c[0], KxVector3(0, -1, 1));
}

TEST(EffectHelperQuad, APivotNeedsAFrameWithASize) {
  std::vector<u8> frame(24, 0);
  kxtest::put16(frame, 4, 8);
  kxtest::put16(frame, 6, 4);
  const f32 ones[4] = {1, 1, 1, 1};
  KxVector3 c[4];
  // The pivot at the frame's corner (0, 0): the quad lies right of it and below.
  buildQuadCorners(c, 9, 4, KxVector2(0, 0), ones, KxMatrix::IDENTITY, frame.data(), 0, 1, 1);
  expectNear(c[0], KxVector3(0, 0, 0));
  expectNear(c[3], KxVector3(2, -2, 0));
  // A frame of width 0 counts as none: the pivot is the centre.
  KxVector3 centred[4];
  kxtest::put16(frame, 4, 0);
  // The pivot is off centre on purpose, so matching the centred quad proves it was ignored.
  buildQuadCorners(c, 9, 4, KxVector2(5, 5), ones, KxMatrix::IDENTITY, frame.data(), 0, 1, 1);
  buildQuadCorners(centred, 0, 4, KxVector2(), ones, KxMatrix::IDENTITY, nullptr, 0, 1, 1);
  for (u32 i = 0; i < 4; ++i) expectNear(c[i], centred[i]);
  for (const KxVector3& v : c) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
}

TEST(EffectHelperRender, FlagsFromTheDrawBlock) {
  struct Row {
    const char* name;
    // The first word, flag word and colour sit at offsets 0, 4 and 20 of the draw block. Flag bits
    // 10 and 11 come out crossed, as 11 and 10.
    u32 first, f, colour, mode, want;
  } rows[] = {
      {"plain, no colour", 0, 0, 0, 0, 0},
      {"plain with a colour", 0, 0, 0x10000, 0, 1u << 9},
      {"colour without its blend in VB-invalid mode", 0, 0, 0x10000, MODE_VB_INVALID, 0},
      {"fog off", 0, 1u << 12, 0, 0, 1u << 12},
      {"no-fog mode", 0, 0, 0, MODE_NO_FOG, 1u << 12},
      {"first word bit 17", 1u << 17, (1u << 5) | (1u << 29), 0x10000, 0, (1u << 1) | (1u << 5)},
      {"bit 29", 0, 1u << 29, 0x10000, 0, 1u | (1u << 24) | (1u << 9)},
      {"bit 30", 0, 1u << 30, 0, 0, 1u | (1u << 25)},
      {"bit 4", 0, 1u << 4, 0, 0, 1u},
      {"bit 14", 0, 1u << 14, 0x1000000, 0, (1u << 21) | (1u << 9)},
      {"bit 28", 0, 1u << 28, 0x10000, 0, 1u | (1u << 21)},
      {"blend by bit 10", 0, 1u << 10, 0x10000, 0, 1u << 11},
      {"blend by bit 11", 0, 1u << 11, 0x10000, 0, 1u << 10},
      {"blend by bit 3", 0, 1u << 3, 0x10000, 0, 1u << 20},
      {"base bits", 0, (1u << 31) | (1u << 2) | (1u << 22) | (1u << 13) | (1u << 27), 0, 0,
       (1u << 2) | (1u << 8) | (1u << 17) | (1u << 18) | (1u << 26)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<u8> d(24, 0);
    kxtest::put32(d, 0, r.first);
    kxtest::put32(d, 4, r.f);
    kxtest::put32(d, 20, r.colour);
    EXPECT_EQ(computeRenderFlags(r.mode, cEffectPayload(d.data(), 24)), r.want);
  }
  // A draw block cut before its colour reads it as none.
  std::vector<u8> cut(8, 0);
  // Eight bytes hold just the first two words, so the colour at offset 20 lies past the payload's
  // stated size.
  EXPECT_EQ(computeRenderFlags(0, cEffectPayload(cut.data(), 8)), 0u);
}

}  // namespace
