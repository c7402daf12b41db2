// The polygons' sprite quads on Mesa: written through the recorder's sprite
// path as the polygon draw hands them over, drawn by the primitive system
// through the sprite strips' technique of the engine's shader package and
// read back. A quad cut into cells gives the picture of the whole quad, the
// texture coordinates below 0 wrap as the scroll asks, and a lit quad takes
// the scene's light on its normal.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorPolygon.h"
#include "engine/model/uLight.h"
#include "engine/render/cDrawExecutor.h"
#include "engine/render/cPrim.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sPrimitive.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/PrimitivePixelFixture.h"
#include "tests/engine/render/SceneTestSupport.h"

namespace {

using namespace kxtest;

constexpr s32 W = 64, H = 64;
constexpr f32 kUnits = 16;  // world units from the centre to each edge of the target
// Alpha blending, point sampling.
constexpr u64 kState = 1ull << 5 | 1ull << 34;

// Red, green / blue, white.
constexpr u8 kCells[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

class PolygonGeneratorPixelsTest : public PrimitivePixelFixture {
 protected:
  PolygonGeneratorPixelsTest() : PrimitivePixelFixture(W, H, 8192, kCells) {}

  // A quad over [-8, 8] x [-8, 8] at depth 0.5, top-left first, with its
  // texture's u from u0 to u0 + 1 and v from 0 to 1.
  static void quad(cPrimSpriteVertex (&v)[4], u32 colour, f32 u0, bool lit) {
    const f32 corner[4][2] = {{-8, 8}, {8, 8}, {-8, -8}, {8, -8}};
    for (u32 i = 0; i < 4; ++i) {
      v[i] = cPrimSpriteVertex{};
      v[i].x = corner[i][0], v[i].y = corner[i][1], v[i].z = 0.5f;
      v[i].u = u0 + f32(i & 1), v[i].v = f32(i >> 1);
      v[i].value = colour;
      if (lit) {
        v[i].color0[2] = 1.0f;   // the normal, towards the light
        v[i].color1[0] = -1.0f;  // a mirrored tangent
        v[i].byte22 = 1;
      }
    }
  }

  // Records the quad whole or cut into (n + 1)^2 cells, draws it and reads the target back.
  std::vector<u8> drawn(const cPrimSpriteVertex (&v)[4], u32 cells, bool lit) {
    beginTargetDraw();
    KxMatrix projection = KxMatrix::IDENTITY;
    projection.m[0][0] = projection.m[1][1] = 1.0f / kUnits;
    draw.setViewProjection(KxMatrix::IDENTITY, projection, KxRect{0, 0, W, H}, 1.0f);
    const f32 black[4] = {0, 0, 0, 1};
    EXPECT_TRUE(draw.clear(1, black, 0, 1.0f));
    primitive->beginFrame();
    EXPECT_EQ(primitive->beginDraw(&draw, nullptr, 0), 0u);
    cPrim* prim = primitive->getPrim(&draw, 4, 0);
    EXPECT_NE(prim, nullptr);
    if (!prim) return {};
    prim->mTextureIndex = prim->getTexHandle().getIndex(
        cPrimTexRecord{{cPrimTexRecord::KIND_DEVICE, u64(reinterpret_cast<uintptr_t>(texture)), 0, 0, 0}});
    if (cells == 0) {
      EXPECT_EQ(prim->addSprite(v, 4, kState, 0, 100, 0, lit), 0u);
    } else {
      for (u32 row = 0; row <= cells; ++row)
        for (u32 column = 0; column <= cells; ++column) {
          cPrimSpriteVertex cell[4];
          cParticleGeneratorPolygon::subdivisionCell(v, cells, row, column, cell);
          EXPECT_EQ(prim->addSprite(cell, 4, kState, 0, 100, 0, lit), 0u);
        }
    }
    EXPECT_EQ(prim->getList().getTopCount(), (cells + 1) * (cells + 1));
    EXPECT_EQ(primitive->endDraw(&draw, nullptr, 0), 0u);
    executeDraw();
    std::vector<u8> pixels(W * H * 4);
    for (s32 y = 0; y < H; ++y)
      for (s32 x = 0; x < W; ++x) readPixel(x, y, &pixels[(y * W + x) * 4]);
    return pixels;
  }
  // The pixel at a world point; rows from the bottom.
  static const u8* at(const std::vector<u8>& p, f32 x, f32 y) {
    const s32 px = s32((x / kUnits + 1) * 0.5f * W), py = s32((y / kUnits + 1) * 0.5f * H);
    return &p[(py * W + px) * 4];
  }

};

TEST_F(PolygonGeneratorPixelsTest, CellsDrawTheWholeQuadsPictureAndTheScrollWrapsBelowZero) {
  for (const f32 u0 : {0.0f, -0.5f}) {
    SCOPED_TRACE(u0);
    cPrimSpriteVertex v[4];
    quad(v, 0xffffffff, u0, false);
    const std::vector<u8> whole = drawn(v, 0, false);
    const std::vector<u8> cut = drawn(v, 3, false);
    ASSERT_EQ(whole.size(), cut.size());
    u32 differ = 0;
    for (size_t i = 0; i < whole.size(); ++i) differ += std::abs(s32(whole[i]) - s32(cut[i])) > 3;
    EXPECT_EQ(differ, 0u) << "16 cells draw the whole quad's picture";
    // Along the top row (v 0): red in texture column 0, green in column 1,
    // the coordinate wrapped into one texture; pixels at a column's edge are
    // left out.
    u32 wrong = 0, seen = 0;
    for (s32 px = 0; px < W; ++px) {
      const f32 x = ((f32(px) + 0.5f) / (W / 2) - 1) * kUnits;
      if (std::abs(x) > 7.5f) continue;
      const f32 u = u0 + (x + 8) / 16, f = u - std::floor(u);
      if (f < 0.05f || f > 0.95f || std::abs(f - 0.5f) < 0.05f) continue;
      const bool green = f >= 0.5f;
      const u8* p = at(whole, x, 6.0f);
      ++seen;
      if (!pixelNear(p, green ? 0 : 255, green ? 255 : 0, 0, p[3], 3) && wrong++ < 4)
        ADD_FAILURE() << "at x " << x << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    }
    EXPECT_GT(seen, 20u);
    EXPECT_EQ(wrong, 0u);
    EXPECT_TRUE(pixelNear(at(whole, -12, 0), 0, 0, 0, at(whole, -12, 0)[3], 3)) << "nothing past the quad";
  }
}

TEST_F(PolygonGeneratorPixelsTest, ALitQuadTakesTheScenesLightOnItsNormal) {
  // An infinite light of the sprites' light group along the quad's normal,
  // and one of another group that does not reach it.
  auto* light = add(new uInfiniteLight);
  light->mGroup = sPrimitive::SPRITE_LIGHT_GROUP;
  light->mDir = KxVector3(0, 0, 1);
  light->mColor = KxVector3(0.5f, 0.25f, 1.0f);
  auto* other = add(new uInfiniteLight);
  other->mGroup = 2;
  other->mDir = KxVector3(0, 0, 1);
  other->mColor = KxVector3(1, 1, 1);
  scene->update();
  struct Row {
    const char* name;
    bool lit;
    u8 r, g, b;  // in the white texel's corner, colour (204, 255, 102)
  } rows[] = {{"unlit", false, 204, 255, 102}, {"lit", true, 102, 64, 102}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    cPrimSpriteVertex v[4];
    quad(v, 0xff66ffcc, 0.0f, row.lit);
    const std::vector<u8> p = drawn(v, 0, row.lit);
    ASSERT_FALSE(p.empty());
    const u8* white = at(p, 6.0f, -6.0f);
    EXPECT_TRUE(pixelNear(white, row.r, row.g, row.b, white[3], 3))
        << int(white[0]) << " " << int(white[1]) << " " << int(white[2]);
  }
}

}  // namespace
