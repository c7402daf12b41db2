#include "engine/render/cDrawExecutor.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "engine/render/cDraw.h"
#include "engine/render/cGLFrameBuffer.h"
#include "engine/render/cGLTexture.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawProgram.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/nDrawVertexArray.h"
#include "engine/render/sRender.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"

namespace {

using namespace kxtest;
using namespace kxtest::mfx;

// Commands recorded with a draw context into a 320 x 480 target and executed
// on Mesa. The technique's fragment colour is "fColor", times the texture
// "tBase" in the pass that a non-zero "bTexture" selects.
class ExecutorTest : public ShaderPackageFixture {
 protected:
  static constexpr s32 W = 320, H = 480;

  void SetUp() override {
    KX_REQUIRE_GL();
    render = new sRender;
    cb = b.addConstantBuffer("CBDraw", 8, {at(vec("fColor", 4), 0), at(scalar("bTexture", 4), 4)},
                             {1.0f, 0.0f, 0.0f, 1.0f, 0.0f});
    const u32 tex = b.addTexture("tBase");
    const u32 smp = b.addSampler("SSBase");
    b.setDefaultRange(cb, 3);
    const u32 vs = b.addFunction(positionUVVertex("VSDraw", addTexturedOutput(b)));
    const u32 fs = b.addFunction(tintedFragment(cb, tex, smp));
    MfxTechnique t;
    t.name = "Default";
    t.vertexShader = vs;
    t.fragmentShader = fs;
    t.conditions = {{0, 4, 0, false, 0, "textured", cb}};
    t.variants = {{1, 0}, {1, 1}};
    b.addTechniqueSet("TDraw", {t});
    b.addInputLayout("IAPos", {{"POSITION", 0, 1, 4, 0}});
    // A second technique adds two textures, each through its own sampler.
    const std::array<u8, 32> nearestClamped = {0x00, 0x12};
    const u32 texA = b.addTexture("tA"), smpA = b.addSampler("SSA", nearestClamped);
    const u32 texB = b.addTexture("tB"), smpB = b.addSampler("SSB", nearestClamped);
    MfxFunction two;
    two.name = "FSTwo";
    two.inputs = {vec("uv", 2, 1, "TEXCOORD")};
    two.locals = {vec("c", 4, 2)};
    two.result = vec("", 4, 2, "SV_Target");
    two.dependencies = {texA, smpA, texB, smpB};
    two.body = block({declare(1, expr({obj(texA), obj(smpA), var(0), method(2, 95), obj(texB), obj(smpB), var(0),
                                       method(2, 95), op(43)})),
                      return_(expr({var(1)}))});
    MfxTechnique t2;
    t2.name = "Two";
    t2.programIndex = 1;
    t2.vertexShader = vs;
    t2.fragmentShader = b.addFunction(two);
    b.addTechniqueSet("TTwo", {t2});
    // The same technique whose textured pass cannot be written: its branch
    // names a variable the function does not have.
    MfxFunction broken = tintedFragment(cb, tex, smp);
    broken.name = "FSBroken";
    broken.body = block({declare(1, expr({obj(cb, 0)})),
                         if_(expr({obj(cb, 1)}, "textured"), expr({var(1), var(9), op(129)})),
                         return_(expr({var(1)}))});
    MfxTechnique t3 = t;
    t3.programIndex = 2;
    t3.fragmentShader = b.addFunction(broken);
    b.addTechniqueSet("TBroken", {t3});
    setsMeantToFail = {"TBroken"};
    load(1);
    program = shader->getProgram(shader->getHandle("TDraw"), 0);
    ASSERT_NE(program, nullptr);

    colour = new nDraw::Texture(W, H, 1, 1, nDraw::TEXMISC_RENDER_TARGET, nullptr);
    depth = new nDraw::Texture(W, H, 1, 8, nDraw::TEXMISC_RENDER_BUFFER, nullptr);
    target = new nDraw::FrameBuffer(colour, depth, 0, 0);
    // A triangle over the whole clip volume, after one vertex that indexed draws skip.
    const f32 vertices[16] = {9, 9, 9, 1, -1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1};
    triangle = new nDraw::VertexBuffer(sizeof vertices, nDraw::USAGE_STATIC, vertices);
    const u16 indices[3] = {0, 1, 2};
    index = new nDraw::IndexBuffer(sizeof indices, nDraw::USAGE_STATIC, indices);
    const u8 cyan[16] = {0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255};
    texture = new nDraw::Texture(2, 2, 1, 1, 0, cyan);
    render->getRing().drain();
    tags.resize(1024);
    begin();
  }
  void TearDown() override {
    glUseProgram(0);
    releaseAll({target, colour, depth, triangle, index, texture});
    ShaderPackageFixture::TearDown();
    if (render) render->getRing().drain();
    delete render;
    resetGLState();
  }

  u32 h(const char* name) const { return shader->getHandle(name); }
  // Pixels are read from `fb` from now on.
  void readFrom(nDraw::FrameBuffer* fb) {
    render->getStateCache().bindFramebuffer(static_cast<cGLFrameBuffer*>(fb->getGLObject())->getName());
  }
  static void releaseAll(std::initializer_list<nDraw::Resource*> resources) {
    for (nDraw::Resource* r : resources)
      if (r) r->release();
  }
  void begin() {
    draw.begin(tags.data(), u32(tags.size()));
    setWholeTarget(draw, target, W, H);
  }
  void clear(f32 r, f32 g, f32 b, u32 flags = 1, f32 z = 1.0f) {
    const f32 c[4] = {r, g, b, 1.0f};
    ASSERT_TRUE(draw.clear(flags, c, 0, z));
  }
  // One triangle over the viewport in `rgb`, textured when asked.
  void triangleDraw(f32 r, f32 g, f32 b, bool textured, bool indexed = false) {
    draw.setPrimitiveType(3);
    draw.setVertexBuffer(triangle, 0);
    draw.setIndexBuffer(index);
    draw.setInputLayout(h("IAPos"));
    draw.setTechnique(h(technique), 0);
    draw.setTexture(h("tBase"), drawTexture ? drawTexture : texture);
    auto* c = static_cast<f32*>(draw.mapConstantBuffer(h("CBDraw"), true));
    ASSERT_NE(c, nullptr);
    c[0] = r, c[1] = g, c[2] = b, c[3] = 1.0f;
    c[4] = textured ? 1.0f : 0.0f;
    draw.unmapConstantBuffer(h("CBDraw"));
    ASSERT_TRUE(draw.beginDraw());
    ASSERT_TRUE(indexed ? draw.drawIndexed(3, 0, 1) : draw.draw(3, 1));
    draw.endDraw();
  }
  // Ends recording, executes the list and ends the walk; the target stays
  // bound for reading.
  void run(bool drain = true) {
    const u32 n = draw.end();
    if (drain) render->getRing().drain();
    executor.begin(H, W);
    for (u32 i = 0; i < n; ++i) executor.execute(draw.getTags()[i].record);
    executor.end();
  }
  u32 clearsRun() const {
    u32 n = 0;
    for (u32 i = 0; i < executor.getPassCount(); ++i) n += executor.getPass(i).clears;
    return n;
  }
  u32 copiesRun() const {
    u32 n = 0;
    for (u32 i = 0; i < executor.getPassCount(); ++i) n += executor.getPass(i).copies;
    return n;
  }
  // A pixel in engine coordinates (origin top-left).
  bool pixelIs(s32 x, s32 y, u8 r, u8 g, u8 b) {
    u8 p[4];
    readPixel(x, H - 1 - y, p);
    const bool near = pixelNear(p, r, g, b, 255, 3);
    if (!near) ADD_FAILURE() << "at " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    return near;
  }

  sRender* render = nullptr;
  nDraw::Program* program = nullptr;
  nDraw::Texture* colour = nullptr;
  nDraw::Texture* depth = nullptr;
  nDraw::FrameBuffer* target = nullptr;
  nDraw::VertexBuffer* triangle = nullptr;
  nDraw::IndexBuffer* index = nullptr;
  nDraw::Texture* texture = nullptr;
  nDraw::Texture* drawTexture = nullptr;  // instead of `texture` when set
  const char* technique = "TDraw";         // of triangleDraw
  std::vector<cDraw::Tag> tags;
  cDraw draw;
  cDrawExecutor executor;
  u32 cb = 0;
};

// The engine's top-left rectangle (0, 0, 320, 240) is GL's upper half of a
// 320 x 480 target.
TEST_F(ExecutorTest, AViewportFromTheTopLeftReachesGLFromTheBottomLeft) {
  clear(0, 0, 0);
  draw.setViewport(KxRect(0, 0, W, H / 2));
  triangleDraw(1, 0, 0, false);
  run();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[1], 240);
  EXPECT_EQ(viewport[2], 320);
  EXPECT_EQ(viewport[3], 240);
  EXPECT_TRUE(pixelIs(10, 10, 255, 0, 0));
  EXPECT_TRUE(pixelIs(10, 470, 0, 0, 0));
  EXPECT_EQ(executor.getDrawCount(), 1u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// One frame, one program: the constants choose the pass of each draw, the
// textured pass is built on its first use and samples its texture on unit 0;
// plain and indexed draws reach the same pixels.
TEST_F(ExecutorTest, EachDrawRunsThePassItsConstantsSelect) {
  clear(0, 0, 0);
  draw.setViewport(KxRect(0, 0, W / 2, H / 2));
  triangleDraw(1.0f, 0.5f, 0.25f, true);
  draw.setViewport(KxRect(W / 2, 0, W, H / 2));
  triangleDraw(1.0f, 0.5f, 0.25f, false);
  draw.setViewport(KxRect(0, H / 2, W / 2, H));
  triangleDraw(0.0f, 1.0f, 0.0f, false, true);
  draw.setViewport(KxRect(W / 2, H / 2, W, H));
  triangleDraw(1.0f, 1.0f, 1.0f, true, true);
  run();
  EXPECT_TRUE(pixelIs(80, 120, 0, 128, 64));
  EXPECT_TRUE(pixelIs(240, 120, 255, 128, 64));
  EXPECT_TRUE(pixelIs(80, 360, 0, 255, 0));
  EXPECT_TRUE(pixelIs(240, 360, 0, 255, 255));
  EXPECT_EQ(executor.getDrawCount(), 4u);
  ASSERT_NE(program->getGLProgram(1), nullptr);
  EXPECT_EQ(program->getCurrentVariant(), 1u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A depth clear while depth writing is off still clears: the draw behind
// the cleared depth fails the test. Depth writing stays off.
TEST_F(ExecutorTest, ADepthClearWithDepthWritingOffClearsAndLeavesItOff) {
  clear(0, 0, 0, 3, 1.0f);
  draw.setDepthStencilMode(2, 0);  // test with less-or-equal, no writing
  clear(0, 0, 0, 2, 0.25f);
  triangleDraw(1, 1, 1, false);  // at depth 0.5
  run();
  GLboolean writing = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &writing);
  EXPECT_EQ(writing, GLboolean(GL_FALSE));
  EXPECT_TRUE(pixelIs(100, 100, 0, 0, 0));
}

// Leaving a frame buffer discards those of its attachments that are render
// buffers; the colour texture is kept.
std::vector<std::pair<GLenum, std::vector<GLenum>>> gDiscards;
void GL_APIENTRY recordDiscard(GLenum target, GLsizei n, const GLenum* attachments) {
  gDiscards.emplace_back(target, std::vector<GLenum>(attachments, attachments + n));
}
// Runs `run` with the discards recorded in gDiscards instead of reaching GL.
template <class Run>
void recordingDiscards(Run run) {
  const auto saved = gGLFunctions.discardFramebuffer;
  gDiscards.clear();
  gGLFunctions.discardFramebuffer = recordDiscard;
  run();
  gGLFunctions.discardFramebuffer = saved;
}

TEST_F(ExecutorTest, LeavingATargetDiscardsItsRenderBuffers) {
  auto* plainColour = new nDraw::Texture(W, H, 1, 1, nDraw::TEXMISC_RENDER_TARGET, nullptr);
  auto* plain = new nDraw::FrameBuffer(plainColour, nullptr, 0, 0);
  plainColour->release();
  clear(0, 0, 0);
  draw.setFrameBuffer(plain);
  clear(0, 0, 1);
  draw.setFrameBuffer(target);
  clear(0, 1, 0);
  recordingDiscards([&] { run(); });
  ASSERT_EQ(gDiscards.size(), 1u);
  EXPECT_EQ(gDiscards[0].first, GLenum(GL_FRAMEBUFFER));
  EXPECT_EQ(gDiscards[0].second, (std::vector<GLenum>{GL_DEPTH_ATTACHMENT}));
  EXPECT_TRUE(pixelIs(5, 5, 0, 255, 0));
  // Each run on one target is a pass of its own, with the clears it ran:
  // the target's first clear, which its second replaced before anything
  // read it, never ran.
  ASSERT_EQ(executor.getPassCount(), 3u);
  EXPECT_EQ(executor.getTargetSwitches(), 3u);
  EXPECT_EQ(executor.getPass(0).target, target);
  EXPECT_EQ(executor.getPass(1).target, plain);
  EXPECT_EQ(executor.getPass(2).target, target);
  const u32 clears[3] = {0, 1, 1};
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(executor.getPass(i).clears, clears[i]) << i;
    EXPECT_EQ(executor.getPass(i).clearPixels, u64(W) * H * clears[i]) << i;
    EXPECT_EQ(executor.getPass(i).draws, 0u);
  }
  readFrom(plain);
  EXPECT_TRUE(pixelIs(5, 5, 0, 0, 255));
  plain->release();
}

// A clear of a whole target waits for what reads it: a draw into it, a draw
// that samples it, a copy from it or the frame's end. A copy of a target
// that holds only a clear is that clear of the copy's target; a scissored
// clear, or a draw, before the copy makes it a real copy.
TEST_F(ExecutorTest, AClearWaitsForWhatReadsItsTarget) {
  struct Case {
    const char* name;
    bool scissoredClear, drawBefore, multisampled;
    u32 copies;
  };
  const Case cases[] = {{"a copy of a clear", false, false, false, 0},
                        {"a resolve of a clear", false, false, true, 0},
                        {"a scissored clear before the copy", true, false, false, 1},
                        {"a draw before the copy", false, true, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.multisampled && (!gGLFunctions.blitFramebuffer || !gGLFunctions.renderbufferStorageMultisample)) continue;
    const u32 samples = c.multisampled ? nDraw::TEXMISC_RENDER_BUFFER | nDraw::TEXMISC_4_SAMPLES : 0;
    auto* sourceColour = new nDraw::Texture(W, H, 1, 1, c.multisampled ? samples : nDraw::TEXMISC_RENDER_TARGET, nullptr);
    auto* source = new nDraw::FrameBuffer(sourceColour, nullptr, 0, 0);
    auto* copyColour = new nDraw::Texture(W, H, 1, 1, nDraw::TEXMISC_RENDER_TARGET, nullptr);
    auto* copyTarget = new nDraw::FrameBuffer(copyColour, nullptr, 0, 0);
    draw.setFrameBuffer(source);
    clear(1, 0, 0);
    if (c.scissoredClear) {
      draw.setScissor(KxRect(0, 0, 20, 20));
      draw.enableScissor();
      clear(0, 1, 0);
      draw.disableScissor();
    }
    if (c.drawBefore) {
      draw.setViewport(KxRect(0, 0, 20, 20));
      triangleDraw(0, 1, 0, false);
      draw.setViewport(KxRect(0, 0, W, H));
    }
    ASSERT_TRUE(draw.copyFrameBuffer(1, copyTarget));
    // The copy's colour drawn over the whole target, through a texture.
    draw.setFrameBuffer(target);
    clear(0, 0, 0);
    drawTexture = copyColour;
    triangleDraw(1, 1, 1, true);
    drawTexture = nullptr;
    run();
    EXPECT_EQ(copiesRun(), c.copies);
    const bool corner = c.scissoredClear || c.drawBefore;
    EXPECT_TRUE(pixelIs(10, 10, corner ? 0 : 255, corner ? 255 : 0, 0));
    EXPECT_TRUE(pixelIs(200, 400, 255, 0, 0));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    releaseAll({copyTarget, copyColour, source, sourceColour});
    render->getRing().drain();
    begin();
  }
}

// The sampler a draw binds reaches the texture: minification by the filter
// and whether the texture has mip levels, wrap from the U and V modes.
TEST_F(ExecutorTest, TheSamplerOfADrawSetsItsTexturesParameters) {
  struct Case {
    u32 filter, levels, u, v;
    GLint min, mag, wrapS, wrapT;
  };
  const Case cases[] = {
      {8, 1, 0, 0, GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT},
      {8, 3, 2, 3, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
      {0, 1, 1, 4, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT},
      {3, 2, 2, 0, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_REPEAT},
  };
  for (const Case& c : cases) {
    // A full chain, else GL samples black.
    const u32 size = c.levels == 1 ? 4 : 1u << (c.levels - 1);
    std::vector<u8> pixels(4 * (16 + 4 + 1), 255);
    auto* t = new nDraw::Texture(size, size, c.levels, 1, 0, pixels.data());
    nDraw::SamplerState::Descriptor d{};
    d.word = c.filter | (c.u << 8) | (c.v << 11) | (4u << 17);
    auto* sampler = new nDraw::SamplerState(d);
    drawTexture = t;
    draw.setSamplerState(h("SSBase"), sampler);
    triangleDraw(1, 1, 1, true);
    run();
    const GLuint name = static_cast<cGLTexture*>(t->getGLObject())->getName();
    glBindTexture(GL_TEXTURE_2D, name);
    GLint min = 0, mag = 0, s = 0, w = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &w);
    EXPECT_EQ(min, c.min) << "filter " << c.filter << ", " << c.levels << " levels";
    EXPECT_EQ(mag, c.mag) << "filter " << c.filter;
    EXPECT_EQ(s, c.wrapS) << "mode " << c.u;
    EXPECT_EQ(w, c.wrapT) << "mode " << c.v;
    if (render->getDevice().getMaxAnisotropy() > 1.0f) {
      // Filter 8 alone is anisotropic, up to the sampler's own maximum of 4.
      GLfloat anisotropy = 0.0f;
      glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
      const f32 limit = executor.getMaxAnisotropy() < 4.0f ? executor.getMaxAnisotropy() : 4.0f;
      EXPECT_EQ(anisotropy, c.filter == 8 ? limit : 1.0f) << "filter " << c.filter;
    }
    EXPECT_TRUE(pixelIs(100, 100, 255, 255, 255));
    render->getStateCache().forgetTexture(name);
    drawTexture = nullptr;
    t->release();
    sampler->release();
    begin();
  }
}

// Which face is culled: mode 2 the back, mode 1 the front, each swapped by
// the front-face flip. The triangle is counter-clockwise, a front face.
TEST_F(ExecutorTest, CullModesAndTheFlipChooseTheCulledFace) {
  struct Case {
    u32 preset;  // cDraw::setCullMode
    bool flip;
    bool drawn;
  };
  const Case cases[] = {{0, false, true}, {1, false, true}, {1, true, false}, {3, false, false}, {3, true, true}};
  for (const Case& c : cases) {
    clear(0, 0, 0);
    draw.setCullMode(c.preset);
    if (c.flip) draw.enableFrontFaceFlip();
    triangleDraw(1, 1, 1, false);
    run();
    const u8 v = c.drawn ? 255 : 0;
    EXPECT_TRUE(pixelIs(100, 100, v, v, v)) << "preset " << c.preset << (c.flip ? " flipped" : "");
    begin();
  }
}

// A copy takes the current target's colour into the target frame buffer's texture.
TEST_F(ExecutorTest, ACopyFillsTheTargetsColourTexture) {
  auto* copyColour = new nDraw::Texture(W, H, 1, 1, nDraw::TEXMISC_RENDER_TARGET, nullptr);
  auto* copyTarget = new nDraw::FrameBuffer(copyColour, nullptr, 0, 0);
  clear(0, 0, 1);
  draw.setViewport(KxRect(0, 0, W, H / 2));
  triangleDraw(1, 0, 0, false);
  ASSERT_TRUE(draw.copyFrameBuffer(0, copyTarget));
  ASSERT_TRUE(draw.copyFrameBuffer(0, nullptr));  // no target: nothing happens
  run();
  readFrom(copyTarget);
  EXPECT_TRUE(pixelIs(10, 10, 255, 0, 0));
  EXPECT_TRUE(pixelIs(10, 470, 0, 0, 255));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  releaseAll({copyTarget, copyColour});
}

// A copy takes the current target's depth into the target frame buffer's
// depth texture, whole even with the scissor on: a draw behind the copied
// depth fails the depth test there, one in front of it passes.
TEST_F(ExecutorTest, ACopyFillsTheTargetsDepthTexture) {
  struct Case {
    u32 sourceFormat, sourceMisc, targetFormat;
    bool scissor;
  };
  const Case cases[] = {{9, nDraw::TEXMISC_RENDER_TARGET, 9, false},
                        {19, nDraw::TEXMISC_RENDER_TARGET, 19, false},
                        {8, nDraw::TEXMISC_RENDER_BUFFER, 8, false},
                        {9, nDraw::TEXMISC_RENDER_TARGET, 9, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth format " << c.sourceFormat << " into " << c.targetFormat
                                    << (c.scissor ? ", scissored" : ""));
    auto* sourceDepth = new nDraw::Texture(W, H, 1, c.sourceFormat, c.sourceMisc, nullptr);
    auto* source = new nDraw::FrameBuffer(colour, sourceDepth, 0, 0);
    auto* copyColour = new nDraw::Texture(W, H, 1, 1, nDraw::TEXMISC_RENDER_TARGET, nullptr);
    auto* copyDepth = new nDraw::Texture(W, H, 1, c.targetFormat, nDraw::TEXMISC_RENDER_TARGET, nullptr);
    auto* copyTarget = new nDraw::FrameBuffer(copyColour, copyDepth, 0, 0);
    draw.setFrameBuffer(copyTarget);
    clear(0, 0, 0, 3, 0.0f);  // nothing passes a less-than test against this depth
    draw.setFrameBuffer(source);
    clear(0, 0, 1, 3, 1.0f);
    draw.setDepthStencilMode(1, 0);
    draw.setViewport(KxRect(0, 0, W, H / 2));
    triangleDraw(1, 0, 0, false);  // at depth 0.5 over the upper half
    draw.setViewport(KxRect(0, 0, W, H));
    if (c.scissor) {
      draw.setScissor(KxRect(0, 0, 20, 20));
      draw.enableScissor();
    }
    ASSERT_TRUE(draw.copyFrameBuffer(0, copyTarget));
    draw.disableScissor();
    draw.setFrameBuffer(copyTarget);
    draw.setDepthFunc(1);  // less
    draw.setDepthWrite(false);
    triangleDraw(0, 1, 0, false);  // at depth 0.5 again
    run();
    readFrom(copyTarget);
    EXPECT_TRUE(pixelIs(10, 10, 255, 0, 0));
    EXPECT_TRUE(pixelIs(10, 470, 0, 255, 0));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    releaseAll({copyTarget, copyColour, copyDepth, source, sourceDepth});
    render->getRing().drain();
    begin();
  }
}

// From a multisampled target the copy is a resolve; with flag bit 0 the
// source's attachments are discarded after it.
TEST_F(ExecutorTest, AMultisampledTargetIsResolvedIntoTheCopy) {
  if (!gGLFunctions.blitFramebuffer || !gGLFunctions.renderbufferStorageMultisample) GTEST_SKIP() << "no resolve";
  auto* msColour = new nDraw::Texture(W, H, 1, 1, nDraw::TEXMISC_RENDER_BUFFER | nDraw::TEXMISC_4_SAMPLES, nullptr);
  auto* msDepth = new nDraw::Texture(W, H, 1, 9, nDraw::TEXMISC_RENDER_BUFFER | nDraw::TEXMISC_4_SAMPLES, nullptr);
  auto* ms = new nDraw::FrameBuffer(msColour, msDepth, 0, 0);
  auto* copyColour = new nDraw::Texture(W, H, 1, 1, nDraw::TEXMISC_RENDER_TARGET, nullptr);
  auto* copyTarget = new nDraw::FrameBuffer(copyColour, nullptr, 0, 0);
  ASSERT_EQ(msColour->getSampleCount(), 4u);
  draw.setFrameBuffer(ms);
  clear(0, 0, 1);
  draw.setViewport(KxRect(0, 0, W, H / 2));
  triangleDraw(1, 0, 0, false);
  ASSERT_TRUE(draw.copyFrameBuffer(1, copyTarget));
  recordingDiscards([&] { run(); });
  ASSERT_EQ(gDiscards.size(), 1u);
  EXPECT_EQ(gDiscards[0].first, GLenum(cGLStateCache::READ_FRAMEBUFFER));
  EXPECT_EQ(gDiscards[0].second, (std::vector<GLenum>{GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT}));
  // The multisampled target is current again.
  EXPECT_EQ(render->getStateCache().getDrawFramebuffer(), static_cast<cGLFrameBuffer*>(ms->getGLObject())->getName());
  readFrom(copyTarget);
  EXPECT_TRUE(pixelIs(10, 10, 255, 0, 0));
  EXPECT_TRUE(pixelIs(10, 470, 0, 0, 255));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  releaseAll({copyTarget, copyColour, ms, msColour, msDepth});
}

// Two textures on units 0 and 1, each with a sampler that changes its
// parameters: setting the second one's must not unbind the first.
TEST_F(ExecutorTest, EveryTextureOfADrawKeepsItsUnit) {
  const u8 red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255};
  auto* a = new nDraw::Texture(1, 1, 1, 1, 0, red);
  auto* bt = new nDraw::Texture(1, 1, 1, 1, 0, green);
  clear(0, 0, 0);
  draw.setPrimitiveType(3);
  draw.setVertexBuffer(triangle, 0);
  draw.setInputLayout(h("IAPos"));
  draw.setTechnique(h("TTwo"), 0);
  draw.setTexture(h("tA"), a);
  draw.setTexture(h("tB"), bt);
  draw.setSamplerState(h("SSA"), shader->getDefault(h("SSA")));
  draw.setSamplerState(h("SSB"), shader->getDefault(h("SSB")));
  ASSERT_TRUE(draw.beginDraw());
  ASSERT_TRUE(draw.draw(3, 1));
  draw.endDraw();
  run();
  EXPECT_TRUE(pixelIs(100, 100, 255, 255, 0));
  a->release();
  bt->release();
}

// A draw whose buffer has no GL object yet, whose program is not linked or
// that is indexed without an index buffer issues nothing; the commands after
// it still run.
TEST_F(ExecutorTest, ADrawThatCannotRunIsSkippedAndTheFrameGoesOn) {
  enum Fault { WAITING_BUFFER, UNLINKED_PROGRAM, NO_INDEX_BUFFER };
  for (Fault fault : {WAITING_BUFFER, UNLINKED_PROGRAM, NO_INDEX_BUFFER}) {
    auto* broken = new nDraw::Program;
    ASSERT_TRUE(broken->setVariantSource(0, 0, 0, "not a shader", "not a shader"));
    ASSERT_TRUE(broken->activate(0));
    const f32 v[12] = {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1};
    auto* waiting = new nDraw::VertexBuffer(sizeof v, nDraw::USAGE_STATIC, v);  // its create stays in the ring
    clear(0, 0, 0);
    draw.setPrimitiveType(3);
    draw.setVertexBuffer(fault == WAITING_BUFFER ? waiting : triangle, 0);
    draw.setIndexBuffer(nullptr);
    draw.setInputLayout(h("IAPos"));
    if (fault == UNLINKED_PROGRAM)
      draw.setProgram(broken);
    else
      draw.setTechnique(h("TDraw"), 0);
    ASSERT_TRUE(draw.beginDraw());
    ASSERT_TRUE(fault == NO_INDEX_BUFFER ? draw.drawIndexed(3, 0, 1) : draw.draw(3, fault == WAITING_BUFFER ? 0 : 1));
    draw.endDraw();
    draw.setViewport(KxRect(0, 0, 10, 10));
    triangleDraw(0, 1, 0, false);
    run(false);
    EXPECT_EQ(executor.getDrawCount(), 1u) << "case " << fault;
    EXPECT_TRUE(pixelIs(5, 5, 0, 255, 0));
    EXPECT_TRUE(pixelIs(100, 100, 0, 0, 0));
    render->getRing().drain();
    waiting->release();
    broken->release();
    begin();
  }
}

// A pass that cannot be built draws nothing; the next draw that selects
// the program's good pass draws again, whether the failed draw switched to
// the program or the program was current already.
TEST_F(ExecutorTest, AFailedPassDoesNotDropTheLaterDrawsOfAGoodOne) {
  struct Case {
    const char* first;  // technique of the first draw
  };
  for (const Case c : {Case{"TDraw"}, Case{"TBroken"}}) {
    SCOPED_TRACE(c.first);
    clear(0, 0, 0);
    technique = c.first;
    draw.setViewport(KxRect(0, 0, W, H / 3));
    triangleDraw(0, 1, 0, false);
    technique = "TBroken";
    draw.setViewport(KxRect(0, H / 3, W, 2 * H / 3));
    triangleDraw(1, 1, 1, true);
    draw.setViewport(KxRect(0, 2 * H / 3, W, H));
    triangleDraw(0, 0, 1, false);
    run();
    EXPECT_EQ(executor.getDrawCount(), 2u);
    EXPECT_TRUE(pixelIs(100, 60, 0, 255, 0));
    EXPECT_TRUE(pixelIs(100, 240, 0, 0, 0));
    EXPECT_TRUE(pixelIs(100, 420, 0, 0, 255));
    technique = "TDraw";
    begin();
  }
}

// A draw through a vertex array binds it instead of the buffers; the plain
// draw after it sets its attributes outside the vertex array.
TEST_F(ExecutorTest, AVertexArrayDrawsAndTheNextPlainDrawHasItsOwnAttributes) {
  if (!render->getDevice().hasCap(GLCAP_VERTEX_ARRAY_OBJECT)) GTEST_SKIP() << "no vertex arrays";
  auto* va = new nDraw::VertexArray(program->getGLProgram(0), shader->getInputLayout(h("IAPos")), triangle, index, 16);
  render->getRing().drain();
  clear(0, 0, 0);
  draw.setViewport(KxRect(0, 0, W / 2, H));
  draw.setVertexArray(va);
  triangleDraw(1, 0, 0, false, true);
  draw.setVertexArray(nullptr);
  draw.setViewport(KxRect(W / 2, 0, W, H));
  triangleDraw(0, 1, 0, false);
  run();
  EXPECT_EQ(executor.getDrawCount(), 2u);
  EXPECT_TRUE(pixelIs(80, 240, 255, 0, 0));
  EXPECT_TRUE(pixelIs(240, 240, 0, 255, 0));
  EXPECT_EQ(render->getStateCache().getVertexArray(), 0u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  va->release();
}

}  // namespace
