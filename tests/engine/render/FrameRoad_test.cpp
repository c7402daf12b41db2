// Whole frames on the real road: a unit's draw slot records into the render
// system's context on a game thread, the camera clears its viewport and
// copies the scene to the screen, the main thread's ticks execute the lists
// on Mesa, and the back buffer is read back and compared with the picture
// the draw should give.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "engine/framework/cUnit.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/model/sCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/cGLFrameBuffer.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawSceneCopyTarget.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"
#include "engine/render/uFilter.h"
#include "platform/ios/iOSGLView.h"
#include "platform/ios/NativeBridge.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/engine/render/RenderTestThreads.h"

namespace {

using namespace kxtest;
using namespace kxtest::mfx;

// A quad over the middle half of its viewport (clip -0.5 ... 0.5) that shows
// "tAlbedo" with texture coordinates made from the position.
class uTexturedQuad : public cUnit {
  KX_DECLARE_DTI(uTexturedQuad)
 public:
  void draw(cDraw* d) override {
    sShader* s = sShader::get();
    d->setInputLayout(s->getHandle("IAPos"));
    d->setTechnique(s->getHandle("TQuad"), 0);
    d->setTexture(s->getHandle("tAlbedo"), mpTexture);
    d->setPrimitiveType(4);
    if (d->beginDraw()) {
      if (auto* v = static_cast<f32*>(d->allocVertices(4))) {
        const f32 corners[16] = {-0.5f, 0.5f, 0, 1, -0.5f, -0.5f, 0, 1, 0.5f, 0.5f, 0, 1, 0.5f, -0.5f, 0, 1};
        for (int i = 0; i < 16; ++i) v[i] = corners[i];
        ++mDrawn;
      }
    }
    d->endDraw();
    if (mCopyToSystem) sRender::get()->copyToSystemTarget(d, mFlip);
    if (mCopyToWork) {
      const KxRect whole = d->getViewport();
      d->setViewport(mWorkViewport);
      uFilter::copySceneBuffer(d, mFlip);
      d->setViewport(whole);
    }
    if (mpSceneCopy) mpSceneCopy->draw(d);
    // Frame memory asked for beyond what the frame may use.
    mGreedyTaken = 0;
    for (u32 i = 0; i < mGreedyRuns; ++i) {
      if (d->beginDraw() && d->allocVertices(8192 / 16)) ++mGreedyTaken;
      d->endDraw();
    }
  }
  nDraw::Texture* mpTexture = nullptr;
  const nDraw::SceneCopyTarget* mpSceneCopy = nullptr;
  bool mCopyToSystem = false;
  bool mCopyToWork = false;
  KxRect mWorkViewport;
  bool mFlip = false;
  u32 mGreedyRuns = 0;
  u32 mGreedyTaken = 0;
  std::atomic<u32> mDrawn{0};
};
KX_DEFINE_DTI(uTexturedQuad, cUnit, 0);

// Texels from the bottom row up, as GL stores rows.
constexpr u8 kTexels[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
constexpr u8 kBackground[4] = {40, 60, 80, 255};

class FrameRoadTest : public ShaderPackageFixture {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    // The screen has the size of the GL view the back buffer's storage comes from.
    native::setDefaultViewSize(glView()->getWidth(), glView()->getHeight());
    main = new sMain;
    render = new sRender;
    buildPackage();
    units = new sUnit;
    camera = new sCamera;
    camera->mBGColor = KxColor(kBackground[0], kBackground[1], kBackground[2], 255);
    texture = new nDraw::Texture(2, 2, 1, 1, 0, kTexels);
  }
  void TearDown() override {
    delete units;  // the units first: they hold the texture
    delete camera;
    if (texture) texture->release();
    ShaderPackageFixture::TearDown();
    delete render;
    delete main;
    native::setDefaultViewSize(320, 480);
    resetGLState();
  }

  // A textured pass for the unit, and the copy pass the camera draws the
  // scene to the screen with (its layout gives each corner a coordinate).
  void buildPackage() {
    const u32 albedo = b.addTexture("tAlbedo");
    const u32 baseMap = b.addTexture("tBaseMap");
    const u32 point = b.addSampler("SSPoint");
    b.setDefaultRange(point, 1);  // every draw samples through it
    const u32 out = addTexturedOutput(b);
    const MfxFunction quadVs = positionUVVertex("VSQuad", out);
    MfxFunction copyVs;
    copyVs.name = "VSCopy";
    copyVs.inputs = {vec("position", 4, 1, "POSITION"), vec("uv", 2, 1, "TEXCOORD")};
    copyVs.locals = {structure("o", out, 6)};
    copyVs.result = structure("", out, 6);
    copyVs.dependencies = {out};
    copyVs.body = block({declare(2), expr({var(2), member(0, out), var(0), op(61)}),
                         expr({var(2), member(1, out), var(1), op(61)}), return_(expr({var(2)}))});
    auto sampling = [&](const char* name, u32 texture) {
      MfxFunction f;
      f.name = name;
      f.inputs = {vec("uv", 2, 1, "TEXCOORD")};
      f.locals = {vec("c", 4, 2)};
      f.result = vec("", 4, 2, "SV_Target");
      f.dependencies = {texture, point};
      f.body = block({declare(1, expr({obj(texture), obj(point), var(0), method(2, 95)})), return_(expr({var(1)}))});
      return f;
    };
    const u32 quadVsIndex = b.addFunction(quadVs);
    const u32 copyVsIndex = b.addFunction(copyVs);
    const u32 quadFs = b.addFunction(sampling("FSQuad", albedo));
    const u32 copyFs = b.addFunction(sampling("FSCopy", baseMap));
    MfxTechnique quad;
    quad.name = "Default";
    quad.vertexShader = quadVsIndex;
    quad.fragmentShader = quadFs;
    b.addTechniqueSet("TQuad", {quad});
    MfxTechnique copy;
    copy.name = "Copy";
    copy.vertexShader = copyVsIndex;
    copy.fragmentShader = copyFs;
    copy.programIndex = 1;
    b.addTechniqueSet("TFilter", {copy});
    copy.programIndex = 2;
    b.addTechniqueSet("TSystem", {copy});
    b.addInputLayout("IAPos", {{"POSITION", 0, 1, 4, 0}});
    b.addInputLayout("IASystemCopy", {{"POSITION", 0, 1, 4, 0}, {"TEXCOORD", 0, 1, 2, 16}});
    b.addInputLayout("IAFilter", {{"POSITION", 0, 1, 2, 0}, {"TEXCOORD", 0, 1, 2, 8}, {"TEXCOORD", 1, 1, 2, 16}});
    load(1);
  }

  uTexturedQuad* addQuad(u32 view = 1) {
    auto* u = new uTexturedQuad;
    u->mpTexture = texture;
    u->setDrawMode(1);
    u->setDrawView(view);
    EXPECT_TRUE(units->addUnit(0, u, 0));
    return u;
  }

  // `frames` game frames on a game thread, the ticks on this (main) thread.
  void runFrames(int frames) {
    kxtest::runGameFrames(render, frames, [&] {
      render->beginFrame();
      units->update();
      render->update();
    });
  }

  // The back buffer, rows from the bottom.
  std::vector<u8> readBackBuffer(s32* w, s32* h) {
    *w = render->getBackBufferWidth();
    *h = render->getBackBufferHeight();
    std::vector<u8> px(size_t(*w) * size_t(*h) * 4);
    render->getStateCache().bindFramebuffer(render->getBackBuffer().getFrameBuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, *w, *h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }

  // The system copy target, rows from the bottom.
  std::vector<u8> readSystemCopy(s32* w, s32* h) {
    *w = render->getBackBufferWidth();
    *h = render->getBackBufferHeight();
    return readFrameBuffer(render->getSystemCopyFrameBuffer(), *w, *h);
  }
  // A target of the given size, rows from the bottom.
  std::vector<u8> readFrameBuffer(nDraw::FrameBuffer* fb, s32 w, s32 h) {
    const auto* object = fb ? static_cast<const cGLFrameBuffer*>(fb->getGLObject()) : nullptr;
    if (!object || !object->getName()) return {};
    std::vector<u8> px(size_t(w) * size_t(h) * 4);
    render->getStateCache().bindFramebuffer(object->getName());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }

  // What the screen shows at GL pixel (x, y) of a w x h picture: the quad
  // over the background; null within a pixel of an edge or a texel border.
  static const u8* expectedAt(s32 x, s32 y, s32 w, s32 h) {
    const f32 nx = 2.0f * (f32(x) + 0.5f) / f32(w) - 1.0f, ny = 2.0f * (f32(y) + 0.5f) / f32(h) - 1.0f;
    const f32 px1 = 2.0f / f32(w) * 1.5f, py1 = 2.0f / f32(h) * 1.5f;
    auto near = [](f32 v, f32 edge, f32 d) { return std::fabs(std::fabs(v) - edge) < d || std::fabs(v) < d; };
    if (near(nx, 0.5f, px1) || near(ny, 0.5f, py1)) return nullptr;
    const bool inside = std::fabs(nx) < 0.5f && std::fabs(ny) < 0.5f;
    return inside ? kTexels[(ny > 0 ? 2 : 0) + (nx > 0 ? 1 : 0)] : kBackground;
  }
  // Pixels that differ from the quad over the background by more than the
  // tolerance. With `flip` the expected picture is upside down.
  int mismatches(const std::vector<u8>& px, s32 w, s32 h, bool flip = false) {
    int bad = 0;
    for (s32 y = 0; y < h; ++y)
      for (s32 x = 0; x < w; ++x) {
        const u8* want = expectedAt(x, flip ? h - 1 - y : y, w, h);
        if (want && !pixelNear(&px[(size_t(y) * size_t(w) + size_t(x)) * 4], want[0], want[1], want[2], 255, 3)) ++bad;
      }
    return bad;
  }

  sMain* main = nullptr;
  sRender* render = nullptr;
  sUnit* units = nullptr;
  sCamera* camera = nullptr;
  nDraw::Texture* texture = nullptr;
};

TEST_F(FrameRoadTest, AUnitsTexturedQuadReachesTheScreen) {
  uTexturedQuad* quad = addQuad();
  runFrames(4);
  // Frames 0-2 have executed; the first tick executed nothing.
  EXPECT_EQ(render->getExecutedFrames(), 3);
  EXPECT_EQ(quad->mDrawn.load(), 4u);
  s32 w = 0, h = 0;
  std::vector<u8> px = readBackBuffer(&w, &h);
  ASSERT_GT(w, 0);
  EXPECT_EQ(mismatches(px, w, h), 0);
  // With a stencil buffer the last layers draw into the back buffer's
  // targets, and the system copy brings them to the screen.
  render->setStencilBuffer(true);
  render->getStateCache().bindFramebuffer(render->getBackBuffer().getFrameBuffer());
  render->getStateCache().setClearColor(1, 0, 1, 1);  // nothing of it may stay
  glClear(GL_COLOR_BUFFER_BIT);
  runFrames(3);
  ASSERT_NE(render->getPrimaryScene()->getFrameBuffer(10), nullptr);
  px = readBackBuffer(&w, &h);
  EXPECT_EQ(mismatches(px, w, h), 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The game's own settings: four samples (two with type 1), a stencil buffer
// and combined filters. The opaque layers draw into the multisampled
// target, which must be resolved before the camera's copy samples the scene.
TEST_F(FrameRoadTest, TheGamesMultisampledSettingsBringTheQuadToTheScreen) {
  addQuad();
  render->setStencilBuffer(true);
  ASSERT_TRUE(render->getSceneCombineFilter());
  for (u32 type : {2u, 1u}) {
    SCOPED_TRACE(type);
    render->setSceneMSAAType(type);
    runFrames(4);
    ASSERT_NE(render->getPrimaryScene()->getMultisampleFrameBuffer(), nullptr);
    s32 w = 0, h = 0;
    const std::vector<u8> px = readBackBuffer(&w, &h);
    ASSERT_GT(w, 0);
    EXPECT_EQ(mismatches(px, w, h), 0);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The copy to the system target draws the scene's picture of the context's
// layer into the screen-sized target, upside down when asked; a
// multisampled layer is resolved first.
TEST_F(FrameRoadTest, TheCopyToTheSystemTargetTakesTheScenesPicture) {
  struct Case {
    bool flip;
    u32 msaa;
  };
  for (const Case c : {Case{false, 0}, Case{true, 0}, Case{false, 2}}) {
    const bool flip = c.flip;
    SCOPED_TRACE(testing::Message() << "flip " << flip << ", MSAA " << c.msaa);
    render->setSceneMSAAType(c.msaa);
    uTexturedQuad* quad = addQuad();
    quad->mCopyToSystem = true;
    quad->mFlip = flip;
    runFrames(3);
    s32 w = 0, h = 0;
    const std::vector<u8> px = readSystemCopy(&w, &h);
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(mismatches(px, w, h, flip), 0);
    quad->kill();
    runFrames(2);  // the killed unit goes
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A filter's copy into the work buffer over a part of the screen takes the
// same pixels of the scene (v = (H - y) / height), mirrored within the
// part when asked.
TEST_F(FrameRoadTest, TheWorkBufferCopyTakesTheViewportsOwnPixels) {
  const s32 w = render->getBackBufferWidth(), h = render->getBackBufferHeight();
  ASSERT_GT(w, 0);
  // Engine rectangles run from the top: the right half of the lower 5/8.
  const KxRect part(w / 2 - 8, h * 3 / 8, w, h);
  for (bool flip : {false, true}) {
    SCOPED_TRACE(flip);
    uTexturedQuad* quad = addQuad();
    quad->mCopyToWork = true;
    quad->mWorkViewport = part;
    quad->mFlip = flip;
    runFrames(3);
    const std::vector<u8> px = readFrameBuffer(render->getWorkBuffer(), w, h);
    ASSERT_FALSE(px.empty());
    int bad = 0, checked = 0;
    // GL rows of the part: from h - bottom up to h - top.
    const s32 low = h - part.bottom, high = h - part.top;
    for (s32 y = low; y < high; ++y)
      for (s32 x = part.left; x < part.right; ++x) {
        const u8* want = expectedAt(x, flip ? low + high - 1 - y : y, w, h);
        if (!want) continue;
        ++checked;
        if (!pixelNear(&px[(size_t(y) * size_t(w) + size_t(x)) * 4], want[0], want[1], want[2], 255, 3)) ++bad;
      }
    EXPECT_GT(checked, (part.right - part.left) * (high - low) / 2);
    EXPECT_EQ(bad, 0);
    quad->kill();
    runFrames(2);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A scene-copy material's target receives the scene's picture upside down
// (its first row is the screen's top), before the material samples it.
TEST_F(FrameRoadTest, TheSceneCopyTargetTakesTheScenesPictureUpsideDown) {
  nDraw::SceneCopyTarget copy;
  uTexturedQuad* quad = addQuad();
  quad->mpSceneCopy = &copy;
  runFrames(3);
  const s32 size = s32(nDraw::SceneCopyTarget::SIZE);
  const std::vector<u8> px = readFrameBuffer(copy.getFrameBuffer(), size, size);
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(mismatches(px, size, size, true), 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  quad->kill();
  runFrames(2);  // the unit goes before the target
}

// A frame whose units ask for more vertex memory than the frame has still
// leaves the overlay its reserve; a unit of the overlay view draws there.
TEST_F(FrameRoadTest, TheOverlayKeepsItsVertexReserveWhenTheSceneRunsOut) {
  uTexturedQuad* greedy = addQuad();
  greedy->mGreedyRuns = render->getVertexBudget() / 8192 + 4;
  uTexturedQuad* overlay = addQuad(1u << 3);
  runFrames(2);
  EXPECT_LT(greedy->mGreedyTaken, greedy->mGreedyRuns);
  EXPECT_GT(greedy->mGreedyTaken, 0u);
  // Both frames' overlay quads found memory, though the scene used all it could.
  EXPECT_EQ(overlay->mDrawn.load(), 2u);
}

}  // namespace
