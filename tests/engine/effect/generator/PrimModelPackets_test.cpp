// The primitive-model generator's coloured submission on Mesa: a run of work
// vertices becomes one polygon packet on the real recorder (its words, its
// vertices, its sort key and the matrix block it shares until the
// recorder's matrix changes), and the primitive system draws such a packet
// through the polygon technique in the vertices' colour.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorPrimModel.h"
#include "engine/render/cDrawExecutor.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/PrimitivePixelFixture.h"

namespace {

using namespace kxtest;
using G = cParticleGeneratorPrimModel;

// The projection below maps 16 units to the edge of clip space, so on a 32-pixel target one unit
// is one pixel. The quad over [-8, 8] then covers pixels 8 to 24 each way.
constexpr s32 W = 32, H = 32;
constexpr f32 kUnits = 16;
constexpr u8 kWhite[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

// A quad strip over [-8, 8]^2 at depth 0.5 in one colour.
std::vector<cParticleWorkVertex> quad(u32 colour) {
  // The corners run top left, top right, bottom left, bottom right. This is strip order, and the
  // first one is the vertex the computed sort key is checked against.
  std::vector<cParticleWorkVertex> v(4);
  const f32 corner[4][2] = {{-8, 8}, {8, 8}, {-8, -8}, {8, -8}};
  for (u32 i = 0; i < 4; ++i) {
    v[i] = cParticleWorkVertex{};
    v[i].x = corner[i][0], v[i].y = corner[i][1], v[i].z = 0.5f;
    v[i].colour = colour;
    // The values run -2, -1, 0, 1, so the 16-bit field is tested with negatives too: -2 must
    // arrive as 0xfffe.
    v[i].param = s16(-2 + s32(i));
    // Texture and normal values the coloured packet must not carry.
    v[i].u = v[i].v = 0.75f;
    v[i].normal = KxVector4(1, 1, 1, 0);
    v[i].normalExtra = 9;
    v[i].width = 3.0f;
  }
  return v;
}

class PrimModelPacketsTest : public PrimitivePixelFixture {
 protected:
  PrimModelPacketsTest() : PrimitivePixelFixture(W, H, 64, kWhite) {}
  // A recorder of layer 4 on a frame begun into the target.
  cPrim* begin() {
    // The order matters: the target and its view projection are set and cleared before the
    // primitive system begins its own frame and draw, and only then is a recorder asked for. Each
    // test closes the draw itself with endDraw.
    beginTargetDraw();
    KxMatrix projection = KxMatrix::IDENTITY;
    projection.m[0][0] = projection.m[1][1] = 1.0f / kUnits;
    draw.setViewProjection(KxMatrix::IDENTITY, projection, KxRect{0, 0, W, H}, 1.0f);
    const f32 black[4] = {0, 0, 0, 1};
    EXPECT_TRUE(draw.clear(1, black, 0, 1.0f));
    primitive->beginFrame();
    EXPECT_EQ(primitive->beginDraw(&draw, nullptr, 0), 0u);
    cPrim* prim = primitive->getPrim(&draw, 4, 0x1200);
    EXPECT_NE(prim, nullptr);
    return prim;
  }
  // Gives null past the end of the list, so a submission that added nothing fails an assertion
  // instead of reading a stray key.
  const cPrimPacket* packet(cPrim* prim, u32 k) const {
    return k < prim->getList().getTopCount() ? prim->getList().getTopKeys()[k].packet : nullptr;
  }
};

TEST_F(PrimModelPacketsTest, APacketCarriesThePolygonTypeTheVerticesAndAClampedOrComputedKey) {
  cPrim* prim = begin();
  ASSERT_NE(prim, nullptr);
  // A nonzero index on the recorder, while the state expected below has zero texture bits: the
  // coloured packet must not pick this one up.
  prim->mTextureIndex = 5;
  const std::vector<cParticleWorkVertex> v = quad(0x80402010);
  struct Row {
    const char* name;
    // 32767 is the one value that asks for a key computed from the vertices. Larger keys are
    // clamped to 32766, one below it, and negative ones are refused with result 14.
    s32 key;
    u32 result;
    s32 stored;  // -1: the key of the first vertex
  } rows[] = {
      {"plain", 100, 0, 100},
      {"above the largest", 40000, 0, 32766},
      {"from the first vertex", 32767, 0, -1},
      {"negative", -3, 14, 0},
  };
  // Counts accepted packets only. It is both the index of the next packet in the list and the
  // length the list must keep after a refusal.
  u32 packets = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Bits 16-25 (the texture) and 0-4 (the type) are the submission's.
    const u64 state = 0x112ull << 32 | 0x3ffull << 16 | 0x1f | 1ull << 5;
    EXPECT_EQ(G::addColorVertices(prim, v.data(), 4, state, 7, r.key, 0x85), r.result);
    if (r.result) {
      EXPECT_EQ(prim->getList().getTopCount(), packets) << "a refused packet adds nothing";
      continue;
    }
    const cPrimPacket* p = packet(prim, packets++);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->state, 0x112ull << 32 | 1ull << 5 | 3);
    const s32 want = r.stored < 0 ? prim->getSortKey(KxVector3(-8, 8, 0.5f)) : r.stored;
    // The sort word holds the owner tag in bits 0-11, the 15-bit key in bits 12-26 and the layer
    // in bits 27-31. The tag 0x12 comes from the 0x1200 given to getPrim.
    EXPECT_EQ(u32(p->sort >> 12) & 0x7fff, u32(want));
    EXPECT_EQ(u32(p->sort >> 27) & 0x1f, 4u) << "the recorder's layer";
    EXPECT_EQ(u32(p->sort) & 0xfff, 0x12u) << "the owner tag";
    EXPECT_EQ(p->value1, 4u);
    EXPECT_EQ(p->value2, 6u) << "count + 3, down to even";
    // The high state bits set here are 33, 36 and 40, none of which asks for a matrix, so no block
    // is attached.
    EXPECT_EQ(p->transform, nullptr);
    const auto* b = static_cast<const u8*>(p->data);
    for (u32 i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      // A packet vertex takes 32 bytes: position at 0, colour at 12, the base at 20, the parameter
      // at 22 and the shader byte at 31. The base is the submitted 7 with bit 15 set, hence
      // 0x8007.
      const u8* o = b + 32 * i;
      f32 pos[3];
      u32 colour;
      u16 base, param;
      std::memcpy(pos, o, 12);
      std::memcpy(&colour, o + 12, 4);
      std::memcpy(&base, o + 20, 2);
      std::memcpy(&param, o + 22, 2);
      EXPECT_EQ(pos[0], v[i].x);
      EXPECT_EQ(pos[1], v[i].y);
      EXPECT_EQ(colour, 0x80402010u);
      EXPECT_EQ(base, 0x8007u);
      EXPECT_EQ(param, u16(v[i].param));
      EXPECT_EQ(o[31], 0x05u) << "the shader byte less 128";
      // quad() fills texture coordinates, normal, extra and width with nonzero values, so zeros
      // here show that they were dropped and not merely unset.
      for (u32 k : {16u, 17u, 18u, 19u, 24u, 25u, 26u, 27u, 28u, 29u, 30u}) EXPECT_EQ(o[k], 0u) << k;
    }
  }
  primitive->endDraw(&draw, nullptr, 0);
}

TEST_F(PrimModelPacketsTest, TheMatrixBlockIsCopiedOnceARecorderMatrixChangeAndOnlyForItsStateBits) {
  cPrim* prim = begin();
  ASSERT_NE(prim, nullptr);
  const std::vector<cParticleWorkVertex> v = quad(0xffffffff);
  KxMatrix m = KxMatrix::IDENTITY;
  m.m[3][0] = 5;
  prim->setTransform(m);
  // Each of these seven bits alone must make the packet carry the matrix. They are submitted
  // first, so they are packets 0 to 6, bit 40 is packet 7 and the one after the matrix change is
  // packet 8.
  const u64 carries[] = {1ull << 37, 1ull << 39, 1ull << 48, 1ull << 51, 1ull << 55, 1ull << 60, 1ull << 63};
  for (const u64 bit : carries) EXPECT_EQ(G::addColorVertices(prim, v.data(), 4, bit, 0, 10, 128), 0u);
  EXPECT_EQ(G::addColorVertices(prim, v.data(), 4, 1ull << 40, 0, 10, 128), 0u);
  m.m[3][0] = 6;
  prim->setTransform(m);
  EXPECT_EQ(G::addColorVertices(prim, v.data(), 4, 1ull << 37, 0, 10, 128), 0u);
  const u32 n = sizeof carries / sizeof carries[0];
  ASSERT_EQ(prim->getList().getTopCount(), n + 2);
  const void* first = packet(prim, 0)->transform;
  ASSERT_NE(first, nullptr);
  // Comparing addresses, not contents, is what proves the sharing: separate copies of an unchanged
  // matrix would be equal in value too.
  for (u32 k = 1; k < n; ++k) EXPECT_EQ(packet(prim, k)->transform, first) << "one copy until the matrix changes";
  EXPECT_EQ(packet(prim, n)->transform, nullptr) << "bit 40 carries no matrix";
  const void* second = packet(prim, n + 1)->transform;
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  KxMatrix copied;
  std::memcpy(&copied, second, sizeof copied);
  EXPECT_EQ(copied.m[3][0], 6.0f);
  primitive->endDraw(&draw, nullptr, 0);
}

TEST_F(PrimModelPacketsTest, ARunTheBufferCannotHoldIsRefusedAndAFullListSaysSo) {
  cPrim* prim = begin();
  ASSERT_NE(prim, nullptr);
  // One block holds 4,096 vertices.
  std::vector<cParticleWorkVertex> many(4097, quad(0xffffffff)[0]);
  EXPECT_EQ(G::addColorVertices(prim, many.data(), 4097, 0, 0, 10, 128), 4u);
  EXPECT_EQ(G::addColorVertices(prim, many.data(), 100, 0, 0, 10, 128), 0u) << "a longer run than a cell";
  // The two submissions above leave one packet, as the run of 4,097 was refused. The bound of
  // 10,000 ends the loop even if the list never reports being full; result would then still be 0
  // and the check for 12 fails.
  u32 result = 0, added = 0;
  while (result == 0 && added < 10000) {
    result = G::addColorVertices(prim, many.data(), 4, 0, 0, 10, 128);
    if (!result) ++added;
  }
  EXPECT_EQ(result, 12u);
  EXPECT_EQ(prim->getList().getTopCount(), added + 1);
  primitive->endDraw(&draw, nullptr, 0);
}

TEST_F(PrimModelPacketsTest, AColouredPacketDrawsInItsColourThroughThePolygonTechnique) {
  cPrim* prim = begin();
  ASSERT_NE(prim, nullptr);
  // Red is the lowest byte of the colour, so 0xff3366cc reads back as cc, 66, 33. Its alpha is
  // full, so blending leaves nothing of the black behind it.
  const std::vector<cParticleWorkVertex> v = quad(0xff3366cc);
  // Alpha blending.
  EXPECT_EQ(G::addColorVertices(prim, v.data(), 4, 1ull << 5, 0, 100, 128), 0u);
  EXPECT_EQ(primitive->endDraw(&draw, nullptr, 0), 0u);
  // The draw is only recorded until here. It has to be ended before it is executed, and executed
  // before any pixel is read.
  executeDraw();
  u8 inside[4], outside[4];
  readPixel(W / 2, H / 2, inside);
  readPixel(2, 2, outside);
  // The pixel's own alpha is passed as the expected one, so only red, green and blue are compared.
  EXPECT_TRUE(pixelNear(inside, 0xcc, 0x66, 0x33, inside[3], 3))
      << int(inside[0]) << " " << int(inside[1]) << " " << int(inside[2]);
  EXPECT_TRUE(pixelNear(outside, 0, 0, 0, outside[3], 3));
}

}  // namespace
