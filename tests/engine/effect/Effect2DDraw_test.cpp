// The 2D particles drawn by their unit through the primitive system and the
// engine's shader package, executed on Mesa and read back: wrap copies of
// sprites at the edges and corners of the wrap area, a ribbon's colour
// gradient, the blend by the frame fraction; and what the recorder is given
// for trimmed, one-point and over-bright particles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/NativeTime.h"
#include "engine/effect/cEffect2DEmitter.h"
#include "engine/effect/nEffect2DDraw.h"
#include "engine/model/sCamera.h"
#include "engine/framework/sUnit.h"
#include "engine/render/cDrawExecutor.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"
#include "tests/engine/effect/Effect2DTestSupport.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tools/builders/MfxBuilder.h"
#include "tools/shaders/ShaderPackage.h"

namespace {

using namespace nEffect2D;
using kxtest::E2dBuilder;
using kxtest::E2dEntry;
using kxtest::EflBlock;
using U = uEffect2D;

// Both sides are 96, and particle positions count in pixels of this target, so a sprite placed at
// x = 10 starts on pixel column 10.
constexpr s32 W = 96, H = 96;
constexpr u32 kWhite = 0xffffffffu;
constexpr u32 kPointSampling = 0x40;  // the per-target flags bit that picks the point sampler
constexpr u32 kAlphaBlend = 1;        // the per-target value of alpha blending

// The 8 x 8 opaque white texture the particles show, and its one frame.
std::vector<u8> whiteTexture() {
  KxTexBuilder t;
  t.width = t.height = 8;
  // Four bytes a texel, each 0xff, so the texture reads as opaque white whatever the channel order
  // and a drawn pixel shows the particle's own colour.
  t.data.assign(8 * 8 * 4, 0xff);
  const std::string s = t.build();
  return std::vector<u8>(s.begin(), s.end());
}

// Particle block words every drawn entry takes: point sampling, alpha
// blending, scale 1 and colour A.
EflBlock& drawn(EflBlock& p, u32 colour = kWhite) {
  // Writes into the caller's block and returns the same one, so the calls that follow in a chain
  // go on filling it. The colour holds red in its low byte and alpha in its top byte: 0xff0000ff
  // is opaque red, 0xffff0000 opaque blue.
  p.u32at(0, kPointSampling).u32at(4, kAlphaBlend).f32at(48, 1.0f).u32at(32, colour);
  return p;
}

// One 8 x 8 pixel white sprite.
E2dEntry sprite() {
  E2dEntry e;
  e.emission = 0;
  e.kind = KIND_SPRITE;
  e.emitter = E2dBuilder::emitter(1);
  e.particle = E2dBuilder::particle("fx\\white", "fx\\white");
  // The particle block must have been assigned before this line, which dereferences it.
  drawn(*e.particle).f32at(368, 1.0f).f32at(384, 1.0f);
  return e;
}

// Draws one unit on a small target and reads the pixels back. A test calls start, step, record and
// run in that order, then expectAt. Between record and run the packets can be inspected through
// prim; run must follow each record, because record leaves the draw list open and run closes and
// executes it.
class Effect2DDrawTest : public kxtest::Effect2DFixture {
 protected:
  void SetUp() override {
    Effect2DFixture::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so it has to be
    // asked for here before anything that needs the renderer is built. The pointers below then
    // stay null.
    if (IsSkipped() || HasFatalFailure() || !render) return;
    // Registers the thread only if nobody has, and remembers it, so that TearDown takes back this
    // fixture's own registration and leaves an earlier one alone.
    if (!nativeIsMainThreadRegistered()) {
      nativeRegisterMainThread();
      registered = true;
    }
    // The texture and the animation sheet share one path and differ by their type; the particle
    // blocks name "fx\\white" for both.
    ASSERT_TRUE(put(&rTexture::DTI, "fx\\white", whiteTexture()));
    kxtest::EanBuilder sheet;
    sheet.animations = {kxtest::EanBuilder::sheet(1, 1, 8, 8)};
    ASSERT_TRUE(put(&rEffectAnim::DTI, "fx\\white", sheet.build()));
    kxtest::MfxBuilder b;
    std::string error;
    ASSERT_TRUE(kxtools::buildShaderPackage(&b, &error)) << error;
    file = b.build();
    ASSERT_TRUE(package.loadImage(file.data(), file.size()));
    shader = new sShader;
    ASSERT_TRUE(shader->setup(&package));
    unitSystem = new sUnit;
    camera = new sCamera;
    scene = new sScene;
    // The storage record hands to the draw list for its commands; its size is the bound given to
    // draw.begin.
    tags.resize(4096);
    colour = new nDraw::Texture(W, H, 1, 1, nDraw::TEXMISC_RENDER_TARGET, nullptr);
    target = new nDraw::FrameBuffer(colour, nullptr, 0, 0);
    primitive = new sPrimitive;
    primitive->setFrameSliceNum(1);
  }
  void TearDown() override {
    // Also runs after a SetUp that returned early: deleting a null pointer does nothing, and the
    // pointers that are called through are tested first.
    delete primitive;
    // OpenGL keeps a deleted program alive while it is current, so none may be in use when the
    // shader system goes.
    glUseProgram(0);
    if (target) target->release();
    if (colour) colour->release();
    delete unitSystem;
    delete scene;
    delete camera;
    delete shader;
    if (render) render->getRing().drain();
    kxtest::resetGLState();
    if (registered) nativeUnregisterMainThread();
    Effect2DFixture::TearDown();
  }

  // A unit stepping one effect frame an update, placed in pixels of the target.
  U* start(E2dBuilder& b, f32 x, f32 y, const std::function<void(U*)>& before = nullptr) {
    // The defaults are set first and the test's own hook runs last, so a test can override them.
    // The lambda borrows x, y and the hook by reference and is valid only until start returns.
    U* u = play(b, [&](U* unit) {
      unit->setLoopFrame(1);
      unit->setSizeAdjustType(0);
      unit->setScreenPos(x, y);
      if (before) before(unit);
    });
    return u;
  }
  static void step(U* u, u32 n = 1) {
    // One update is both passes, move and then moveThird. A delta time set between two calls takes
    // effect in the next one.
    for (u32 i = 0; i < n; ++i) {
      u->move();
      u->moveThird();
    }
  }
  // Records the unit's draw into the recorder; the packets it added.
  u32 record(U* u, const KxRect& port = KxRect(0, 0, W, H)) {
    render->beginFrame();
    draw.begin(tags.data(), u32(tags.size()));
    draw.setViewMask(1);
    kxtest::setWholeTarget(draw, target, W, H);
    draw.setViewport(port);
    // Cleared to opaque black, so a pixel no particle covers reads 0, 0, 0, which the tests' black
    // checks rely on.
    const f32 black[4] = {0, 0, 0, 1};
    EXPECT_TRUE(draw.clear(1, black, 0, 1.0f));
    primitive->beginFrame();
    EXPECT_EQ(primitive->beginDraw(&draw, nullptr, 0), 0u);
    u->draw(&draw);
    // Kept for tests that look into the packets' state words and vertices before run.
    prim = primitive->getRecorder(0);
    const u32 n = prim->getList().getTopCount();
    return n;
  }
  // Draws what was recorded and executes it.
  void run() {
    // The primitive system still needs the open draw list here, so it ends before draw.end, whose
    // result is the number of tags to execute.
    EXPECT_EQ(primitive->endDraw(&draw, nullptr, 0), 0u);
    const u32 n = draw.end();
    render->update();
    render->getRing().drain();
    executor.begin(H, W);
    kxtest::executeList(executor, draw.getTags(), n);
  }
  // (x, y) in pixels from the top left, as the particles are placed.
  std::array<u8, 4> at(s32 x, s32 y) {
    std::array<u8, 4> p{};
    // OpenGL counts rows from the bottom while particles are placed from the top, so y is turned
    // over: y = 0 reads row 95.
    kxtest::readPixel(x, H - 1 - y, p.data());
    return p;
  }
  void expectAt(s32 x, s32 y, u8 r, u8 g, u8 b, u8 tolerance = 3) {
    const std::array<u8, 4> p = at(x, y);
    // The pixel's own alpha is passed as the expected one, so only red, green and blue can fail.
    EXPECT_TRUE(kxtest::pixelNear(p.data(), r, g, b, p[3], tolerance))
        << "at " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << ", expected "
        << int(r) << " " << int(g) << " " << int(b);
  }

  // Declared before the package, so the bytes it was loaded from are destroyed after it.
  std::vector<u8> file;
  rShader package;
  sShader* shader = nullptr;
  sUnit* unitSystem = nullptr;
  sCamera* camera = nullptr;
  sScene* scene = nullptr;
  std::vector<cDraw::Tag> tags;
  cDraw draw;
  cDrawExecutor executor;
  sPrimitive* primitive = nullptr;
  cPrim* prim = nullptr;
  nDraw::Texture* colour = nullptr;
  nDraw::FrameBuffer* target = nullptr;
  bool registered = false;
};

// A sprite is placed by its top left corner and covers 8 pixels. At x = -4 it covers -4 to 3, and
// its copy 32 further right covers 28 to 35, so 3 and 28 are white while 4, 27 and 36 are black.
// At (28, 28) it crosses the right and bottom edges at once, which takes a copy for each axis and
// one shifted on both: four packets, the last showing at (1, 1).
TEST_F(Effect2DDrawTest, SpritesAtTheEdgesOfAWrapAreaAreDrawnAgainAcrossIt) {
  struct Row {
    const char* name;
    f32 x, y;
    u32 packets;
    std::vector<std::pair<s32, s32>> white, black;
  } rows[] = {
      {"half outside the left edge: twice, once shifted by the wrap width", -4, 10, 2,
       {{0, 12}, {3, 17}, {28, 12}, {31, 17}}, {{4, 12}, {27, 12}, {12, 12}, {36, 12}, {60, 12}}},
      {"in a corner: four times", 28, 28, 4, {{1, 1}, {30, 1}, {1, 30}, {30, 30}}, {{16, 16}, {4, 4}, {40, 40}}},
      {"inside: once", 10, 10, 1, {{10, 10}, {17, 17}}, {{9, 9}, {18, 18}, {30, 30}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    E2dBuilder b;
    b.settings.u16at(24, 32).u16at(26, 32);  // a wrap area of 32 x 32
    E2dEntry e = sprite();
    e.emitter->u32at(56, 3);
    b.entries = {e};
    U* u = start(b, r.x, r.y);
    step(u);
    EXPECT_EQ(record(u), r.packets);
    run();
    for (const auto& [x, y] : r.white) expectAt(x, y, 255, 255, 255);
    for (const auto& [x, y] : r.black) expectAt(x, y, 0, 0, 0);
  }
}

TEST_F(Effect2DDrawTest, ARibbonsGradientPeaksAtItsPeakPoint) {
  E2dEntry e;
  e.emission = 0;
  e.kind = KIND_RIBBON;
  e.emitter = E2dBuilder::emitter(1);
  // Nine points over 80 pixels lie 10 apart, so from x = 8 the peak, point 4, is at 48 and the end
  // at 88. Pixel 28 is halfway from the red start to the blue peak and reads about 128, 0, 128.
  e.particle = E2dBuilder::points(KIND_RIBBON, SHAPE_RAY, 9, 0, 2);
  drawn(*e.particle, 0xff0000ffu).path(P_TEXTURE_PATH[0], "fx\\white").path(P_ANIM_PATH, "fx\\white");
  e.particle->u8at(368 + 5, 4).u32at(376, 0xffff0000u).f32at(384, 3.0f);  // peak 4, blue tail, width 3
  e.particle->f32at(432 + 16, 80.0f);  // a ray of 80 pixels along x
  E2dBuilder b;
  b.entries = {e};
  U* u = start(b, 8, 48);
  step(u);
  EXPECT_EQ(record(u), 1u);
  run();
  // The centre of pixel 9 is 1.5 pixels from the start at 8. With 40 pixels to the peak the colour
  // has moved 1.5 / 40 of 255 there, about 10 levels, which 14 allows for.
  const u8 tolerance = 14;  // the pixel centres lie half a pixel along the strip
  expectAt(9, 48, 255, 0, 0, tolerance);
  expectAt(48, 48, 0, 0, 255, tolerance);
  expectAt(87, 48, 255, 0, 0, tolerance);
  expectAt(28, 48, 128, 0, 128, tolerance);
  // Spread 3 pixels to each side of its line.
  expectAt(48, 46, 0, 0, 255, tolerance);
  expectAt(48, 50, 0, 0, 255, tolerance);
  // With 3 pixels to each side of y = 48 the strip covers rows 45 to 50, so rows 53 and 42 show
  // the clear colour.
  expectAt(48, 53, 0, 0, 0);
  expectAt(48, 42, 0, 0, 0);
}

TEST_F(Effect2DDrawTest, TheFrameFractionBlendsThePreviousAndCurrentStates) {
  struct Row {
    const char* name;
    f32 delta;  // of the update after the first
    s32 left;   // where the sprite's left edge shows
  } rows[] = {
      {"a whole frame: fraction 0 shows the previous state exactly", 0.5f, 26},
      {"half a frame on: halfway", 0.25f, 18},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    E2dEntry e = sprite();
    e.motionMode = 1;
    e.motion = EflBlock(64).f32at(8, 16.0f);  // 16 pixels a frame along x
    E2dBuilder b;
    b.entries = {e};
    U* u = start(b, 10, 40);
    step(u);  // born at 10, at 26 after its first frame
    // A delta of 0.5 completes the second frame: the states are 26 and 42, the fraction is 0, and
    // 26 is shown. A delta of 0.25 completes none: the states stay 10 and 26, the fraction is 0.5,
    // and 10 + 16 * 0.5 = 18 is shown.
    u->setDeltaTime(r.delta);
    step(u);
    EXPECT_FLOAT_EQ(u->getTimeInterpolationRate(), r.delta == 0.5f ? 0.0f : 0.5f);
    EXPECT_EQ(record(u), 1u);
    run();
    expectAt(r.left + 1, 44, 255, 255, 255);
    expectAt(r.left + 6, 44, 255, 255, 255);
    // In the halfway row this pixel and the next also rule out either state drawn unblended: 16
    // would be white for a sprite at 10, and 28 for one at 26.
    expectAt(r.left - 2, 44, 0, 0, 0);
    expectAt(r.left + 10, 44, 0, 0, 0);
  }
}

TEST_F(Effect2DDrawTest, WhatALineParticleGivesTheRecorder) {
  struct Row {
    const char* name;
    u8 shape, count;
    bool trim;
    KxRect port;
    u32 packets;
  } rows[] = {
      {"a trail whose points coincide", SHAPE_TRAIL, 4, false, KxRect(0, 0, W, H), 1},
      {"the same trimmed: not drawn", SHAPE_TRAIL, 4, true, KxRect(0, 0, W, H), 0},
      {"a one-point line has no segment", SHAPE_RAY, 1, false, KxRect(0, 0, W, H), 0},
      {"a ray trimmed keeps its run", SHAPE_RAY, 5, true, KxRect(0, 0, W, H), 1},
      {"an empty viewport wraps nothing", SHAPE_RAY, 5, false, KxRect(0, 0, 0, 0), 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    E2dEntry e = kxtest::lineEntry(1);
    e.emission = 0;
    e.emitter->u32at(56, 3);
    e.particle = E2dBuilder::points(KIND_LINE, r.shape, r.count, 0, 1);
    // The byte at 26 switches trimming on with 2. The float is the ray's length, 40 pixels, so a
    // ray's points lie apart and survive trimming, while the trail's coincide and leave nothing to
    // draw.
    drawn(*e.particle).u8at(26, r.trim ? 2 : 0).f32at(96 + 16, 40.0f);
    E2dBuilder b;
    b.entries = {e};
    U* u = start(b, 20, 20);
    step(u);
    EXPECT_EQ(record(u, r.port), r.packets);
    // Needed even in the rows without a packet, since it ends the list record opened before the
    // next row begins another.
    run();
  }
}

// With s subdivisions n points become (n - 1) * (s + 1) + 1: 5 points with 1 give 9, and 4 points
// with 3 give 13. Three points stay three whatever the subdivision.
TEST_F(Effect2DDrawTest, SubdivisionsInsertPointsOnTheCurveThroughTheLine) {
  struct Row {
    const char* name;
    u8 count, subdivisions;
    std::vector<f32> x;  // of the points from the particle
  } rows[] = {
      {"no subdivision", 5, 0, {0, 10, 20, 30, 40}},
      {"one between each pair", 5, 1, {0, 5, 10, 15, 20, 25, 30, 35, 40}},
      {"three between each pair of four", 4, 3, {0, 2.5f, 5, 7.5f, 10, 12.5f, 15, 17.5f, 20, 22.5f, 25, 27.5f, 30}},
      {"three points are drawn as they are", 3, 2, {0, 10, 20}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    E2dEntry e = kxtest::lineEntry(1);
    e.emission = 0;
    e.particle = E2dBuilder::points(KIND_LINE, SHAPE_RAY, r.count, r.subdivisions);
    drawn(*e.particle).f32at(96 + 16, 10.0f * f32(r.count - 1));  // 10 pixels between the points
    E2dBuilder b;
    b.entries = {e};
    U* u = start(b, 20, 30);
    step(u);
    // Fatal, because the next line takes the first key and needs one to exist.
    ASSERT_EQ(record(u), 1u);
    const cPrimPacket* p = prim->getList().getTopKeys()[0].packet;
    // Fatal as well: the loop below reads as many vertices as the row lists, and a shorter packet
    // would be read past its end.
    ASSERT_EQ(p->value1, r.x.size());
    EXPECT_EQ(p->value2, r.x.size() + 2);
    // The low five bits of the state hold the primitive type, and the ten bits from bit 16 the
    // texture's handle index, 0 for none.
    EXPECT_EQ(u32(p->state) & 0x1f, nEffect2DDraw::PRIM_LINE_STRIP);
    EXPECT_EQ((p->state >> 16) & 0x3ff, 0u) << "lines have no texture";
    const auto* v = static_cast<const nEffect2DDraw::Vertex*>(p->data);
    for (u32 i = 0; i < r.x.size(); ++i) {
      EXPECT_NEAR(v[i].x, 20 + r.x[i], 1e-3f) << i;
      EXPECT_NEAR(v[i].y, 30, 1e-3f) << i;
    }
    run();
  }
}

TEST_F(Effect2DDrawTest, TheLineKindsStayInsideTheWorkBytesTheirEmitterAsked) {
  struct Row {
    const char* name;
    u32 kind;
    u8 shape, count, subdivisions;
    bool trim;
  } rows[] = {
      {"a smoothed ribbon", KIND_RIBBON, SHAPE_RAY, 9, 3, false},
      {"a smoothed ribbon trimmed to its run", KIND_RIBBON, SHAPE_RAY, 9, 3, true},
      {"a smoothed strip", KIND_STRIP, SHAPE_RAY, 4, 15, false},
      {"a line of the most points", KIND_LINE, SHAPE_RAY, 255, 0, false},
      {"a trimmed strip", KIND_STRIP, SHAPE_RAY, 30, 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    E2dEntry e;
    e.emission = 0;
    e.kind = u8(r.kind);
    e.emitter = E2dBuilder::emitter(1);
    e.particle = E2dBuilder::points(r.kind, r.shape, r.count, r.subdivisions, 1);
    drawn(*e.particle).u8at(26, r.trim ? 2 : 0).path(P_TEXTURE_PATH[0], "fx\\white").path(P_ANIM_PATH, "fx\\white");
    // The shape record starts at a different offset for each kind, and the ray's length lies 16
    // bytes into it.
    const u32 shapeAt = r.kind == KIND_LINE ? 96 : r.kind == KIND_STRIP ? 384 : 432;
    e.particle->f32at(shapeAt + 16, 60.0f);
    // At 384 a ribbon keeps its width, but a strip keeps its shape record there, so the write is
    // for ribbons alone.
    if (r.kind == KIND_RIBBON) e.particle->f32at(384, 2.0f);
    E2dBuilder b;
    b.entries = {e};
    U* u = start(b, 10, 40);
    step(u);
    const u32 need = u->getWorkSize();
    ASSERT_EQ(need, nEffect2DDraw::workSize(r.count, r.subdivisions));
    // The bytes after what the emitter asked for keep what they held.
    auto* slice = static_cast<u8*>(effects->getTempBuffer(0, need + 256));
    ASSERT_NE(slice, nullptr);
    // Filled after the step and before the draw, so any other value found past the first need
    // bytes was written while recording.
    std::memset(slice, 0x5a, need + 256);
    EXPECT_EQ(record(u), 1u);
    // Counted first and compared once, so an overrun reports its number of changed bytes in a
    // single failure.
    u32 touched = 0;
    for (u32 i = need; i < need + 256; ++i) touched += slice[i] != 0x5a;
    EXPECT_EQ(touched, 0u);
    run();
  }
}

TEST_F(Effect2DDrawTest, AnAlphaRateAboveOneKeepsTheAlphaToEightBits) {
  E2dEntry e = sprite();
  drawn(*e.particle, 0xc8ffffffu);  // alpha 200
  E2dBuilder b;
  b.entries = {e};
  U* u = start(b, 10, 10, [](U* unit) { unit->mAlphaRate = 2.0f; });
  step(u);
  ASSERT_EQ(record(u), 1u);
  const cPrimPacket* p = prim->getList().getTopKeys()[0].packet;
  ASSERT_NE(p, nullptr);
  const auto* v = static_cast<const nEffect2DDraw::Vertex*>(p->data);
  // 200 * 2 is 400, which must stop at 255; cut to its low eight bits it would be 144.
  EXPECT_EQ(v[0].colour.a, 255);
  EXPECT_EQ(u32(p->state) & 0x1f, nEffect2DDraw::PRIM_QUAD);
  EXPECT_NE(p->state & (1ull << 54), 0u);
  EXPECT_NE((p->state >> 16) & 0x3ff, 0u) << "the texture's handle index";
  run();
}

TEST(Effect2DFrames, TheShownFrameOfABlendedPattern) {
  struct Row {
    const char* name;
    f32 k, m, f;
    u32 flags;
    u32 frame;
  } rows[] = {
      {"3.6 of 4 frames looping shows frame 0", 3.2f, 3.99f, 0.5f, ANIM_ON | ANIM_LOOP | ANIM_ALWAYS_BLEND, 0},
      {"3.6 of 4 frames not looping shows frame 3", 3.2f, 3.99f, 0.5f, ANIM_ON | ANIM_ALWAYS_BLEND, 3},
      {"a wrap between the states is not blended", 3.2f, 0.2f, 0.4f, ANIM_ON | ANIM_LOOP, 3},
      {"without animating, the previous frame", 2.7f, 3.7f, 0.9f, 0, 2},
      {"shown without blending", 1.9f, 2.9f, 0.9f, ANIM_ON | ANIM_NO_BLEND, 1},
  };
  for (const Row& r : rows) EXPECT_EQ(nEffect2DDraw::selectFrame(r.k, r.m, r.f, r.flags, 3), r.frame) << r.name;
}

}  // namespace
