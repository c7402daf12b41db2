// Sprites and lines recorded into both slices, sorted, merged and drawn by
// the primitive system through the primitive techniques of the engine's
// shader package, executed on Mesa and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/cDrawExecutor.h"
#include "engine/render/cPrim.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sPrimitive.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/PrimitivePixelFixture.h"
#include "tests/engine/render/SceneTestSupport.h"

namespace {

using namespace kxtest;
using namespace kxtest::mfx;

constexpr s32 W = 16, H = 16;

// One 32-byte primitive vertex: position; a word that hides the vertex when
// it is 0; texture coordinates in 4.12 fixed point; the colour at half scale
// (one byte 127.5 a unit) and, in the second colour word's last byte, the
// alpha less 128.
struct Vertex {
  f32 x, y, z;
  u8 visible[4];
  u16 uv[4];
  u8 colour[4];
  u8 colour1[4];
};
static_assert(sizeof(Vertex) == 32);

// A colour of unit channels and its alpha from 128 (none) to 255 (all).
struct Paint {
  f32 r, g, b;
  u32 alpha;
};

Vertex vertex(f32 x, f32 y, const Paint& p, f32 u = 0, f32 v = 0) {
  Vertex out{};
  out.x = x, out.y = y, out.z = 0.5f;
  out.visible[3] = 1;
  out.uv[0] = u16(u * 4096), out.uv[1] = u16(v * 4096);
  out.colour[0] = u8(p.r * 127.5f + 0.5f), out.colour[1] = u8(p.g * 127.5f + 0.5f), out.colour[2] = u8(p.b * 127.5f + 0.5f);
  out.colour1[3] = u8(p.alpha - 128);
  return out;
}
// The alpha the shaders give for an alpha argument.
f32 alphaOf(u32 alpha) { return std::min(1.0f, f32(alpha - 128) / 255.0f * 2.0078f); }

// A quad as a strip over the pixels [x0, x1) x [y0, y1) of the target.
std::vector<Vertex> quad(s32 x0, s32 y0, s32 x1, s32 y1, const Paint& rgba) {
  auto cx = [](s32 x) { return f32(x) / W * 2 - 1; };
  auto cy = [](s32 y) { return f32(y) / H * 2 - 1; };
  return {vertex(cx(x0), cy(y0), rgba, 0, 0), vertex(cx(x1), cy(y0), rgba, 1, 0), vertex(cx(x0), cy(y1), rgba, 0, 1),
          vertex(cx(x1), cy(y1), rgba, 1, 1)};
}

// A sprite strip's quad (kind 3): the colour in whole bytes after the
// position, its alpha the one the shaders give for the alpha argument; no
// normal; draw group 0.
std::vector<Vertex> spriteQuad(s32 x0, s32 y0, s32 x1, s32 y1, const Paint& p) {
  std::vector<Vertex> v = quad(x0, y0, x1, y1, p);
  for (Vertex& out : v) {
    out.visible[0] = u8(p.r * 255.0f + 0.5f), out.visible[1] = u8(p.g * 255.0f + 0.5f);
    out.visible[2] = u8(p.b * 255.0f + 0.5f), out.visible[3] = u8(std::lround(alphaOf(p.alpha) * 255.0f));
    std::memset(out.colour, 0, 4);
    std::memset(out.colour1, 0, 4);
    out.colour1[3] = 0x80;
  }
  return v;
}

// A horizontal line through the centres of row y from pixel x0 to x1. Lines
// carry their colour whole in the word after the position.
std::vector<Vertex> line(s32 x0, s32 x1, s32 y, const Paint& rgba) {
  const f32 cy = (f32(y) + 0.5f) / H * 2 - 1;
  std::vector<Vertex> v = {vertex(f32(x0) / W * 2 - 1, cy, rgba), vertex(f32(x1) / W * 2 - 1, cy, rgba)};
  for (Vertex& x : v) {
    x.visible[0] = u8(rgba.r * 255), x.visible[1] = u8(rgba.g * 255), x.visible[2] = u8(rgba.b * 255);
    x.visible[3] = u8(std::min(255.0f, f32(rgba.alpha - 128) * 2.0078f));
  }
  return v;
}

constexpr u8 kBlue[16] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};

class PrimitiveDrawTest : public PrimitivePixelFixture {
 protected:
  PrimitiveDrawTest() : PrimitivePixelFixture(W, H, 4096, kBlue) {}
  void SetUp() override {
    PrimitivePixelFixture::SetUp();
    if (primitive) primitive->setFrameSliceNum(2);
  }

  void add(cDraw* slice, const std::vector<Vertex>& v, u32 type, u32 key, u32 blendCode, u32 textureIndex = 0) {
    cPrim* prim = primitive->getPrim(slice, 4, 0);
    ASSERT_NE(prim, nullptr);
    const u64 state = (u64(blendCode) << 5) | (u64(textureIndex) << 16);
    ASSERT_EQ(prim->addPacket(v.data(), u32(v.size() * sizeof(Vertex)), state, type, s32(key), u32(v.size()), 0), 0u);
  }

  // The scene: a far alpha sprite from slice 1 under a near additive one
  // from slice 0; a textured sprite; two strips and two lines, each pair in
  // one batch.
  void recordScene() {
    beginTargetDraw();
    const f32 black[4] = {0, 0, 0, 1};
    ASSERT_TRUE(draw.clear(1, black, 0, 1.0f));
    primitive->beginFrame();
    draw.split(slices, 2);
    ASSERT_EQ(primitive->beginDraw(&draw, slices, 2), 0u);
    const Paint red{1, 0, 0, 192}, green{0, 1, 0, 192}, white{1, 1, 1, 255}, yellow{1, 1, 0, 255}, cyan{0, 1, 1, 255};
    add(&slices[0], spriteQuad(0, 0, 6, 6, green), 3, 100, 0);     // near, additive
    add(&slices[1], spriteQuad(0, 0, 4, 4, red), 3, 30000, 1);     // far, alpha
    const u32 index = primitive->getRecorder(0)->getTexHandle().getIndex(
        cPrimTexRecord{{cPrimTexRecord::KIND_DEVICE, u64(reinterpret_cast<uintptr_t>(texture)), 0, 0, 0}});
    ASSERT_NE(index, 0u);
    add(&slices[0], spriteQuad(10, 0, 14, 4, white), 3, 200, 1, index);
    add(&slices[1], spriteQuad(0, 8, 3, 11, yellow), 3, 300, 1);
    add(&slices[1], spriteQuad(5, 8, 8, 11, yellow), 3, 300, 1);
    // Without blending: the hidden joint must not show by its alpha alone.
    add(&slices[0], line(1, 6, 13, cyan), 0, 400, 2);
    add(&slices[0], line(9, 14, 13, cyan), 0, 400, 2);
    ASSERT_EQ(primitive->endDraw(&draw, slices, 2), 0u);
    draw.merge(slices, 2);
  }
  void expectPixel(s32 x, s32 y, u8 r, u8 g, u8 b) {
    u8 p[4];
    readPixel(x, y, p);
    EXPECT_TRUE(pixelNear(p, r, g, b, p[3], 3))
        << "at " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << ", expected "
        << int(r) << " " << int(g) << " " << int(b);
  }
  static u8 level(f32 v) { return u8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

  cDraw slices[2];
};

TEST_F(PrimitiveDrawTest, SpritesAndLinesDrawBackToFrontAsTheBlendEquationsGive) {
  for (bool parallel : {true, false}) {
    SCOPED_TRACE(parallel);
    primitive->setParallelEmit(parallel);
    recordScene();
    if (HasFatalFailure()) return;
    executeDraw();
    const f32 a = alphaOf(192);
    // Red over black with alpha, then green added with its alpha.
    expectPixel(1, 1, level(a), level(a), 0);
    expectPixel(5, 5, 0, level(a), 0);  // the additive sprite alone
    expectPixel(12, 2, 0, 0, 255);   // the texture's blue times white
    expectPixel(1, 9, 255, 255, 0);  // both strips of one batch
    expectPixel(6, 9, 255, 255, 0);
    expectPixel(4, 9, 0, 0, 0);      // nothing joins them
    expectPixel(3, 13, 0, 255, 255); // both lines of one batch
    expectPixel(11, 13, 0, 255, 255);
    expectPixel(7, 13, 0, 0, 0);     // nor these
    expectPixel(8, 13, 0, 0, 0);
    expectPixel(15, 15, 0, 0, 0);
  }
}

// A ribbon strip: both vertices of a point at its centre, spread by their
// signed width (x 16) across the ribbon's direction and the view axis; its
// colour whole after the position, its coordinates in the encoded form.
TEST_F(PrimitiveDrawTest, ARibbonStripSpreadsItsPointsByTheirWidth) {
  beginTargetDraw();
  const f32 black[4] = {0, 0, 0, 1};
  ASSERT_TRUE(draw.clear(1, black, 0, 1.0f));
  primitive->beginFrame();
  draw.split(slices, 2);
  ASSERT_EQ(primitive->beginDraw(&draw, slices, 2), 0u);
  std::vector<Vertex> strip;
  for (const f32 x : {-0.75f, 0.75f}) {
    for (const s16 side : {s16(-4), s16(4)}) {  // a quarter of clip space: two pixels each way
      Vertex v = vertex(x, 0.0f, Paint{0, 0, 0, 128});
      v.visible[0] = 255, v.visible[1] = 0, v.visible[2] = 0, v.visible[3] = 255;
      v.uv[0] = v.uv[1] = 0x8001;
      std::memcpy(v.colour, &side, 2);
      v.colour1[0] = 127, v.colour1[1] = 0, v.colour1[2] = 0;
      strip.push_back(v);
    }
  }
  add(&slices[0], strip, 2, 100, 2);
  ASSERT_EQ(primitive->endDraw(&draw, slices, 2), 0u);
  draw.merge(slices, 2);
  executeDraw();
  for (const s32 y : {6, 7, 8, 9}) expectPixel(8, y, 255, 0, 0);
  expectPixel(3, 7, 255, 0, 0);
  expectPixel(12, 8, 255, 0, 0);
  for (const s32 y : {3, 4, 11, 12}) expectPixel(8, y, 0, 0, 0);
  expectPixel(0, 8, 0, 0, 0);
  expectPixel(15, 8, 0, 0, 0);
}

}  // namespace
