// The billboard family's quad writers as tables: corners of the centred and
// pivot writers in both layouts, the limits that keep a large frame from
// wrapping into a flipped quad, texture coordinates of mirrored and turned
// rectangles, and the quads that are not written.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorBillboard.h"

namespace {

using B = cParticleGeneratorBillboard;

// The rectangle starts at texel (16, 8), and the colour's top byte, its alpha, is non-zero so that
// the writers do not skip the quad.
B::Quad quad(u16 w, u16 h) {
  B::Quad q;
  q.colour = 0xff8040c0;
  q.rect[0] = 16, q.rect[1] = 8, q.rect[2] = w, q.rect[3] = h;
  return q;
}

struct Corners {
  s32 v[4][2];
};
// Vertices are 32 bytes apart, so a quad fills 128. This layout keeps its corner as two signed
// bytes at 28 and 29.
Corners billboardCorners(const u8* out) {
  Corners c;
  for (u32 k = 0; k < 4; ++k) c.v[k][0] = s8(out[32 * k + 28]), c.v[k][1] = s8(out[32 * k + 29]);
  return c;
}
// Here the corner is two signed 16-bit words at 26 and 28, overlapping the other layout's bytes,
// so each reader fits only its own writer.
Corners sizeCorners(const u8* out) {
  Corners c;
  for (u32 k = 0; k < 4; ++k) {
    s16 x, y;
    std::memcpy(&x, out + 32 * k + 26, 2);
    std::memcpy(&y, out + 32 * k + 28, 2);
    c.v[k][0] = x, c.v[k][1] = y;
  }
  return c;
}

// Corners are measured from the pivot with y up: 64 texels with the pivot at 32 give -32 / 4 = -8
// and 32 / 4 = 8. Half of the 500-unit frame is 250, which would wrap to -6 in a signed byte and
// flip the quad; the limit is an even 127 on both sides.
TEST(BillboardQuad, CornersInUnitsOfFourTexels) {
  struct Row {
    const char* name;
    u16 w, h;
    bool pivot;
    s32 px, py;
    Corners want;  // top-left, top-right, bottom-left, bottom-right
  } rows[] = {
      {"pivot at the middle", 64, 32, true, 32, 16, {{{-8, 4}, {8, 4}, {-8, -4}, {8, -4}}}},
      {"centred", 64, 32, false, 0, 0, {{{-8, 4}, {8, 4}, {-8, -4}, {8, -4}}}},
      {"pivot at the top left", 16, 8, true, 0, 0, {{{0, 0}, {4, 0}, {0, -2}, {4, -2}}}},
      // 2,000 texels are 500 units: held at the 8-bit limit, not wrapped.
      {"a frame too wide", 2000, 2000, false, 0, 0, {{{-127, 127}, {127, 127}, {-127, -127}, {127, -127}}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    B::Quad q = quad(r.w, r.h);
    q.pivot[0] = r.px, q.pivot[1] = r.py;
    u8 out[128];
    ASSERT_TRUE(B::writeBillboardQuad(q, r.pivot, 0, out));
    const Corners c = billboardCorners(out);
    for (u32 k = 0; k < 4; ++k) {
      EXPECT_EQ(c.v[k][0], r.want.v[k][0]) << k;
      EXPECT_EQ(c.v[k][1], r.want.v[k][1]) << k;
    }
  }
}

// Half of width 7 is 3.5 and is cut to 3 on both sides, so the quad is 6 wide. A pivot 2 in and 1
// down on 10 x 6 puts x from -2 to 8 and y from 1 to -5. The 16-bit limit uses the whole range,
// -32768 included.
TEST(BillboardQuad, SizeBillboardCornersInWorldUnits) {
  struct Row {
    const char* name;
    f32 w, h;
    bool pivot;
    s32 px, py;
    Corners want;
  } rows[] = {
      {"width 7 centred", 7, 4, false, 0, 0, {{{-3, 2}, {3, 2}, {-3, -2}, {3, -2}}}},
      {"pivot", 10, 6, true, 2, 1, {{{-2, 1}, {8, 1}, {-2, -5}, {8, -5}}}},
      {"held at 16 bits", 1e6f, 1e6f, false, 0, 0,
       {{{-32768, 32767}, {32767, 32767}, {-32768, -32768}, {32767, -32768}}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    B::Quad q = quad(8, 8);
    q.size[0] = r.w, q.size[1] = r.h;
    q.pivot[0] = r.px, q.pivot[1] = r.py;
    u8 out[128];
    ASSERT_TRUE(B::writeSizeBillboardQuad(q, r.pivot, 0, out));
    const Corners c = sizeCorners(out);
    for (u32 k = 0; k < 4; ++k) {
      EXPECT_EQ(c.v[k][0], r.want.v[k][0]) << k;
      EXPECT_EQ(c.v[k][1], r.want.v[k][1]) << k;
    }
  }
}

// The plain rectangle runs from 16 to 16 + 32 = 48. Mirrored, it starts on the last texel, 47, and
// ends at 47 - 32 = 15, one below the plain edges. Turned, V runs from 8 to 24 across the quad
// while U falls by 31 down it.
TEST(BillboardQuad, TextureCoordinatesFollowMirrorAndTurnBits) {
  struct Row {
    const char* name;
    u64 bits;
    s32 want[4][2];
  } rows[] = {
      {"plain", 0, {{16, 8}, {48, 8}, {16, 24}, {48, 24}}},
      {"mirror U", 1ull << 26, {{47, 8}, {15, 8}, {47, 24}, {15, 24}}},
      {"mirror V", 1ull << 27, {{16, 23}, {48, 23}, {16, 7}, {48, 7}}},
      {"turned", 1ull << 28, {{47, 8}, {48, 24}, {16, 8}, {17, 24}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    B::Quad q = quad(32, 16);
    q.state = r.bits;
    u8 out[128];
    ASSERT_TRUE(B::writeBillboardQuad(q, false, 0, out));
    for (u32 k = 0; k < 4; ++k) {
      u16 u, v;
      std::memcpy(&u, out + 32 * k + 16, 2);
      std::memcpy(&v, out + 32 * k + 18, 2);
      EXPECT_EQ(u, u16(r.want[k][0])) << k;
      EXPECT_EQ(v, u16(r.want[k][1])) << k;
    }
  }
}

// Apart from the corner and the texture coordinates, the four vertices repeat the same particle
// values, so the loop expects equal words in each.
TEST(BillboardQuad, TheVertexCarriesTheParticlesValues) {
  B::Quad q = quad(32, 16);
  q.position = KxVector3(1, 2, 3);
  q.shader = 0x1234, q.sizeFixed = 0x280, q.angle = 1024, q.aspect = 40, q.group = 5;
  u8 out[128];
  ASSERT_TRUE(B::writeBillboardQuad(q, false, -7, out));
  for (u32 k = 0; k < 4; ++k) {
    const u8* v = out + 32 * k;
    f32 p[3];
    u32 colour;
    u16 words[4];
    std::memcpy(p, v, 12);
    std::memcpy(&colour, v + 12, 4);
    std::memcpy(words, v + 20, 8);
    EXPECT_EQ(p[2], 3.0f);
    EXPECT_EQ(colour, q.colour);
    // The signed argument is stored with a bias of 0x8000, so -7 becomes 0x7ff9.
    EXPECT_EQ(words[0], u16(-7 + 0x8000));
    EXPECT_EQ(words[1], 0x1234);
    EXPECT_EQ(words[2], 0x280);
    EXPECT_EQ(words[3], 1024);
    EXPECT_EQ(v[30], 40);
    // The group is stored less 128: 5 becomes -123 in a signed byte.
    EXPECT_EQ(s8(v[31]), 5 - 128);
  }
  // Alpha byte 0: nothing to write.
  q.colour &= 0xffffff;
  EXPECT_FALSE(B::writeBillboardQuad(q, false, 0, out));
  EXPECT_FALSE(B::writeSizeBillboardQuad(q, false, 0, out));
}

}  // namespace
