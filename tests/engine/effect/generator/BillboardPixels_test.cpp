// One billboard and one size billboard written by the generators' quad
// writers into a recorder, drawn by the primitive system through the
// particle techniques of the engine's shader package on Mesa and read back:
// the lit pixels lie on the quads the corners, the size, the aspect, the
// pivot and a quarter turn give.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorBillboard.h"
#include "engine/render/cDrawExecutor.h"
#include "engine/render/cPrim.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sPrimitive.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/PrimitivePixelFixture.h"
#include "tests/engine/render/SceneTestSupport.h"

namespace {

using namespace kxtest;
using B = cParticleGeneratorBillboard;

constexpr s32 W = 64, H = 64;
// 16 world units from the centre to each edge of the target.
constexpr f32 kUnits = 16;

constexpr u8 kWhite[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

class BillboardPixelsTest : public PrimitivePixelFixture {
 protected:
  BillboardPixelsTest() : PrimitivePixelFixture(W, H, 4096, kWhite) {}

  // Records the quad, its state the family's draw word with alpha blending.
  void drawQuad(const B::Quad& q, bool size, bool pivot) {
    beginTargetDraw();
    // An unturned camera whose clip space is 16 world units to each side.
    KxMatrix projection = KxMatrix::IDENTITY;
    projection.m[0][0] = projection.m[1][1] = 1.0f / kUnits;
    draw.setViewProjection(KxMatrix::IDENTITY, projection, KxRect{0, 0, W, H}, 1.0f);
    const f32 black[4] = {0, 0, 0, 1};
    ASSERT_TRUE(draw.clear(1, black, 0, 1.0f));
    primitive->beginFrame();
    ASSERT_EQ(primitive->beginDraw(&draw, nullptr, 0), 0u);
    cPrim* prim = primitive->getPrim(&draw, 4, 0);
    ASSERT_NE(prim, nullptr);
    prim->mTextureIndex = prim->getTexHandle().getIndex(
        cPrimTexRecord{{cPrimTexRecord::KIND_DEVICE, u64(reinterpret_cast<uintptr_t>(texture)), 0, 0, 0}});
    ASSERT_NE(prim->mTextureIndex, 0u);
    u8 vertices[128];
    const bool written = size ? B::writeSizeBillboardQuad(q, pivot, 0, vertices) : B::writeBillboardQuad(q, pivot, 0, vertices);
    ASSERT_TRUE(written);
    ASSERT_EQ(B::addQuad(prim, &draw, q, 100, vertices), 0u);
    ASSERT_EQ(primitive->endDraw(&draw, nullptr, 0), 0u);
    executeDraw();
  }
  // Pixel bounds of a world box: [x0, x1) x [y0, y1), rows from the bottom.
  struct Box {
    f32 x0, y0, x1, y1;
  };
  static s32 px(f32 world) { return s32(std::lround((world / kUnits + 1) * 0.5f * W)); }
  // Inside (one pixel in from the edges) the quad's colour, outside (one pixel out) black.
  void expectBox(const Box& b, u8 r, u8 g, u8 bl) {
    const s32 x0 = px(b.x0), x1 = px(b.x1), y0 = px(b.y0), y1 = px(b.y1);
    u32 wrong = 0;
    for (s32 y = 0; y < H; ++y)
      for (s32 x = 0; x < W; ++x) {
        const bool in = x >= x0 + 1 && x < x1 - 1 && y >= y0 + 1 && y < y1 - 1;
        const bool out = x < x0 - 1 || x >= x1 + 1 || y < y0 - 1 || y >= y1 + 1;
        if (!in && !out) continue;
        u8 p[4];
        readPixel(x, y, p);
        const bool ok = in ? pixelNear(p, r, g, bl, p[3], 3) : pixelNear(p, 0, 0, 0, p[3], 3);
        if (!ok && wrong++ < 4)
          ADD_FAILURE() << (in ? "inside" : "outside") << " at " << x << "," << y << ": " << int(p[0]) << " "
                        << int(p[1]) << " " << int(p[2]);
      }
    EXPECT_EQ(wrong, 0u);
  }

};

TEST_F(BillboardPixelsTest, ABillboardOfAspect2TurnedAQuarterLiesOnItsQuad) {
  B::Quad q;
  q.position = KxVector3(2, -3, 0.5f);
  q.colour = 0xff0080ff;  // (255, 128, 0), opaque
  q.state = 1ull << 5 | 1ull << 54;  // alpha blending, the billboard layout
  // A frame of 32 x 16 texels: corners of 4 and 2 units, times size 1 and,
  // across, the aspect 2; a quarter turn swaps them.
  q.rect[2] = 32, q.rect[3] = 16;
  q.sizeFixed = 256, q.aspect = 32, q.angle = 1024;
  drawQuad(q, false, false);
  expectBox({2 - 2, -3 - 8, 2 + 2, -3 + 8}, 255, 128, 0);
}

TEST_F(BillboardPixelsTest, ASizeBillboardTurnedAQuarterLiesOnItsPivotedQuad) {
  B::Quad q;
  q.position = KxVector3(-4, 2, 0.5f);
  q.colour = 0xff00ff00;  // green
  q.state = 1ull << 5;    // alpha blending, the size-billboard layout
  q.rect[2] = 16, q.rect[3] = 16;
  // 10 x 6 world units with the pivot 2 in and 1 down: x from -2 to 8, y from
  // -5 to 1; a quarter turn to the left gives x from -1 to 5, y from -2 to 8.
  q.size[0] = 10, q.size[1] = 6;
  q.pivot[0] = 2, q.pivot[1] = 1;
  q.angle = 1024;
  drawQuad(q, true, true);
  expectBox({-4 - 1, 2 - 2, -4 + 5, 2 + 8}, 0, 255, 0);
}

}  // namespace
