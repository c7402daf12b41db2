// Sprites and lines recorded into both slices, sorted, merged and drawn by
// the primitive system through primitive techniques, executed on Mesa and
// read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/NativeTime.h"
#include "engine/framework/sMain.h"
#include "engine/render/cDrawExecutor.h"
#include "engine/render/cPrim.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sPrimitive.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/SceneTestSupport.h"

namespace {

using namespace kxtest;
using namespace kxtest::mfx;

constexpr s32 W = 16, H = 16;

// One 32-byte primitive vertex: position, the visibility word (its first
// byte read as a normalised value), texture coordinates in 4.12 fixed point
// and a colour of four bytes.
struct Vertex {
  f32 x, y, z;
  u8 visible[4];
  u16 uv[4];
  u8 colour[4];
  u8 unused[4];
};
static_assert(sizeof(Vertex) == 32);

Vertex vertex(f32 x, f32 y, const u8 rgba[4], f32 u = 0, f32 v = 0) {
  Vertex out{};
  out.x = x, out.y = y, out.z = 0.5f;
  out.visible[0] = 255;
  out.visible[3] = 1;
  out.uv[0] = u16(u * 4096), out.uv[1] = u16(v * 4096);
  std::memcpy(out.colour, rgba, 4);
  return out;
}

// A quad as a strip over the pixels [x0, x1) x [y0, y1) of the target.
std::vector<Vertex> quad(s32 x0, s32 y0, s32 x1, s32 y1, const u8 rgba[4]) {
  auto cx = [](s32 x) { return f32(x) / W * 2 - 1; };
  auto cy = [](s32 y) { return f32(y) / H * 2 - 1; };
  return {vertex(cx(x0), cy(y0), rgba, 0, 0), vertex(cx(x1), cy(y0), rgba, 1, 0), vertex(cx(x0), cy(y1), rgba, 0, 1),
          vertex(cx(x1), cy(y1), rgba, 1, 1)};
}

// A horizontal line through the centres of row y from pixel x0 to x1.
std::vector<Vertex> line(s32 x0, s32 x1, s32 y, const u8 rgba[4]) {
  const f32 cy = (f32(y) + 0.5f) / H * 2 - 1;
  return {vertex(f32(x0) / W * 2 - 1, cy, rgba), vertex(f32(x1) / W * 2 - 1, cy, rgba)};
}

class PrimitiveDrawTest : public SceneFixture {
 protected:
  void SetUp() override {
    nativeSetManualClock(true, 1000000000u);
    nativeStepClock(1000000000u);
    if (!nativeIsMainThreadRegistered()) {
      nativeRegisterMainThread();
      registered = true;
    }
    main = new sMain;
    main->setMainLoopThread(s32(nativeGetCurrentThreadId()));
    main->signalFrame();
    main->update();
    SceneFixture::SetUp();
    if (IsSkipped()) return;
    MfxBuilder b;
    addSceneObjects(b);
    addPrimitiveTechniques(b);
    build(b);
    if (HasFatalFailure()) return;
    colour = new nDraw::Texture(W, H, 1, 1, nDraw::TEXMISC_RENDER_TARGET, nullptr);
    target = new nDraw::FrameBuffer(colour, nullptr, 0, 0);
    static const u8 kBlue[16] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    texture = new nDraw::Texture(2, 2, 1, 1, 0, kBlue);
    primitive = new sPrimitive;
    primitive->setFrameSliceNum(2);
  }
  void TearDown() override {
    delete primitive;
    glUseProgram(0);
    for (nDraw::Resource* r : std::initializer_list<nDraw::Resource*>{target, colour, texture})
      if (r) r->release();
    SceneFixture::TearDown();
    resetGLState();
    delete main;
    if (registered) nativeUnregisterMainThread();
    nativeSetManualClock(false);
  }

  // The primitive techniques of the package, every one over one pair of
  // functions: the vertex colour, its alpha times the visibility word,
  // times the base map.
  static void addPrimitiveTechniques(MfxBuilder& b) {
    const u32 out = b.addStructure("VSPrimOut", {at(vec("pos", 4, 1, "SV_Position"), 0), at(vec("col", 4, 1, "COLOR"), 4),
                                                 at(vec("uv", 2, 1, "TEXCOORD"), 8)});
    MfxFunction v;
    v.name = "VSPrimitive";
    v.inputs = {vec("position", 4, 1, "Position"), vec("visible", 4, 1, "Visible"), vec("texcoord", 4, 1, "TexCoord"),
                vec("color", 4, 1, "Color")};
    v.locals = {structure("o", out, 12)};
    v.result = structure("", out, 12);
    v.pool = {f32bits(1.0f / 4096)};
    v.dependencies = {out};
    v.body = block({declare(4), expr({var(4), member(0, out), var(0), op(61)}),
                    expr({var(4), member(1, out), var(3), op(61)}),
                    expr({var(4), member(1, out), swizzle({3}), var(3), swizzle({3}), var(1), swizzle({0}), op(42), op(61)}),
                    expr({var(4), member(2, out), var(2), swizzle({0, 1}), lit(2, 1, 1, 1, 0), op(42), op(61)}),
                    return_(expr({var(4)}))});
    const u32 vs = b.addFunction(v);
    const u32 baseMap = b.addTexture("tBaseMap");
    const u32 sampler = b.addSampler("SSPrimitive");
    b.addSampler("SSWrapPoint");
    b.addSampler("SSWrapLinear");
    MfxFunction f;
    f.name = "FSPrimitive";
    f.inputs = {vec("col", 4, 1, "COLOR"), vec("uv", 2, 1, "TEXCOORD")};
    f.locals = {vec("c", 4, 2)};
    f.result = vec("", 4, 2, "SV_Target");
    f.dependencies = {baseMap, sampler};
    f.body = block({declare(2, expr({var(0)})),
                    expr({var(2), obj(baseMap), obj(sampler), var(1), method(2, 95), op(129)}),
                    return_(expr({var(2)}))});
    const u32 fs = b.addFunction(f);
    // Programs are made in the package's technique order, and these come first.
    u32 program = 0;
    auto set = [&](const char* name, std::vector<std::string> names) {
      std::vector<MfxTechnique> list;
      for (const std::string& n : names) {
        MfxTechnique t = technique(n, vs, fs);
        t.programIndex = program++;
        list.push_back(t);
      }
      b.addTechniqueSet(name, list);
    };
    set("TPrimitive", {"Simple", "Polyline", "PolylineNormalize", "Default", "Particle", "ParticleNT"});
    set("TPrimitive2D", {"Simple", "Polyline", "Default", "Sprite"});
    for (const char* name : {"IAPrimitivePolygon", "IAPrimitivePolyline", "IAPrimitiveSprite", "IAPrimitiveNT"})
      b.addInputLayout(name, {{"Position", 0, 1, 3, 0}, {"Visible", 0, 10, 4, 12}, {"TexCoord", 0, 4, 4, 16},
                              {"Color", 0, 10, 4, 24}, {"Color", 1, 10, 4, 28}});  // stride 32
    b.addConstantBuffer("CBPrimitiveView", 8,
                        {sceneMember("fPrimInvViewportSize", 0), sceneMember("fPrimDeviceRotation", 4, 1, 1)});
    b.addConstantBuffer("CBPrimitiveCoord", 4, {sceneMember("fPrimInvTextureSize", 0)});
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
    render->beginFrame();
    draw.begin(tags.data(), u32(tags.size()));
    draw.setViewMask(1);
    setWholeTarget(draw, target, W, H);
    const f32 black[4] = {0, 0, 0, 1};
    ASSERT_TRUE(draw.clear(1, black, 0, 1.0f));
    primitive->beginFrame();
    draw.split(slices, 2);
    ASSERT_EQ(primitive->beginDraw(&draw, slices, 2), 0u);
    static const u8 red[4] = {255, 0, 0, 128}, green[4] = {0, 255, 0, 128}, white[4] = {255, 255, 255, 255},
                    yellow[4] = {255, 255, 0, 255}, cyan[4] = {0, 255, 255, 255};
    add(&slices[0], quad(0, 0, 6, 6, green), 3, 100, 0);     // near, additive
    add(&slices[1], quad(0, 0, 4, 4, red), 3, 30000, 1);     // far, alpha
    const u32 index = primitive->getRecorder(0)->getTexHandle().getIndex(
        cPrimTexRecord{{cPrimTexRecord::KIND_DEVICE, u64(reinterpret_cast<uintptr_t>(texture)), 0, 0, 0}});
    ASSERT_NE(index, 0u);
    add(&slices[0], quad(10, 0, 14, 4, white), 3, 200, 1, index);
    add(&slices[1], quad(0, 8, 3, 11, yellow), 3, 300, 1);
    add(&slices[1], quad(5, 8, 8, 11, yellow), 3, 300, 1);
    add(&slices[0], line(1, 6, 13, cyan), 0, 400, 1);
    add(&slices[0], line(9, 14, 13, cyan), 0, 400, 1);
    ASSERT_EQ(primitive->endDraw(&draw, slices, 2), 0u);
    draw.merge(slices, 2);
  }
  void run() {
    const u32 n = draw.end();
    render->update();  // the frame's vertices and indices go to GL
    render->getRing().drain();
    executor.begin(H, W);
    for (u32 i = 0; i < n; ++i) executor.execute(draw.getTags()[i].record);
  }
  void expectPixel(s32 x, s32 y, u8 r, u8 g, u8 b) {
    u8 p[4];
    readPixel(x, y, p);
    EXPECT_TRUE(pixelNear(p, r, g, b, p[3], 3))
        << "at " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << ", expected "
        << int(r) << " " << int(g) << " " << int(b);
  }
  static u8 level(f32 v) { return u8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

  sMain* main = nullptr;
  bool registered = false;
  sPrimitive* primitive = nullptr;
  nDraw::Texture* colour = nullptr;
  nDraw::FrameBuffer* target = nullptr;
  nDraw::Texture* texture = nullptr;
  cDraw slices[2];
  cDrawExecutor executor;
};

TEST_F(PrimitiveDrawTest, SpritesAndLinesDrawBackToFrontAsTheBlendEquationsGive) {
  for (bool parallel : {true, false}) {
    SCOPED_TRACE(parallel);
    primitive->setParallelEmit(parallel);
    recordScene();
    if (HasFatalFailure()) return;
    run();
    const f32 a = 128 / 255.0f;
    // Red over black with alpha, then green added with its alpha.
    const u8 under = level(1.0f * a), added = level(1.0f * a);
    expectPixel(1, 1, under, added, 0);
    expectPixel(5, 5, 0, added, 0);  // the additive sprite alone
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

}  // namespace
