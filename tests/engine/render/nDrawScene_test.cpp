/*
 * Checks which render targets a scene creates for given device capabilities and settings, and
 * which frame buffer serves each drawing layer. The fixture probes a device from an extension
 * string, makes it current while the scene is constructed, then restores the real one and drains
 * the ring. The last test follows the layers through cDraw, which takes its frame buffer from the
 * scene it is given.
 */
#include "engine/render/nDrawScene.h"

#include <gtest/gtest.h>

#include "engine/render/cDraw.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sRender.h"
#include "tests/engine/render/RenderTestEnvironment.h"

namespace {

class SceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    render = new sRender;
    real = cGLDevice::get();
  }
  // Puts the real device back before render goes, so that no pointer to the fixture's own device
  // stays current.
  void TearDown() override {
    cGLDevice::setCurrent(real);
    delete render;
  }
  // A scene made on a device with just these extensions.
  nDraw::Scene* make(const char* extensions, s32 multisample, u8 combine, u8 stencil) {
    cGLDevice::ProbeInput in;
    in.extensions = extensions;
    device.probe(in);
    cGLDevice::setCurrent(&device);
    auto* scene = new nDraw::Scene({16, 8, multisample, KxColor(64, 64, 64, 255), combine, stencil});
    cGLDevice::setCurrent(real);
    render->getRing().drain();
    return scene;
  }
  // Drains after the release so that deletions queued by the scene run while the ring still
  // exists.
  void done(nDraw::Scene* scene) {
    scene->release();
    render->getRing().drain();
  }
  sRender* render = nullptr;
  cGLDevice* real = nullptr;
  // Probed anew by each make(); a member, so that it outlives the time it is current.
  cGLDevice device;
};

constexpr const char* kFull = "GL_OES_depth24 GL_OES_packed_depth_stencil GL_OES_depth_texture";

TEST_F(SceneFixture, EveryTargetOfAFullDeviceWithMultisampleAndStencil) {
  nDraw::Scene* s = make(kFull, 2, 1, 1);
  ASSERT_NE(s->getTexture(), nullptr);
  EXPECT_EQ(s->getTexture()->getFormat(), 1u);
  EXPECT_EQ(s->getTexture()->getMisc(), u32(nDraw::TEXMISC_RENDER_TARGET));
  EXPECT_EQ(s->getTexture()->getWidth(), 16u);
  EXPECT_EQ(s->getDepth()->getFormat(), 19u);
  EXPECT_EQ(s->getDepth()->getMisc(), u32(nDraw::TEXMISC_RENDER_TARGET));
  ASSERT_NE(s->getMultisampleTexture(), nullptr);
  // Setting 2 gives four samples; in the table further down, setting 1 gives two.
  EXPECT_EQ(s->getMultisampleTexture()->getSampleCount(), 4u);
  EXPECT_TRUE(s->getMultisampleDepth()->isRenderBuffer());
  EXPECT_EQ(s->getMultisampleDepth()->getFormat(), 19u);
  EXPECT_EQ(s->getBackBufferDepth()->getFormat(), 19u);
  for (u32 layer = 0; layer < nDraw::Scene::LAYER_COUNT; ++layer) {
    SCOPED_TRACE(layer);
    // Layers 0 to 5 draw multisampled, 6 to 8 into the scene, 9 and 10 into the back-buffer
    // targets; higher ones have no frame buffer of the scene's.
    nDraw::FrameBuffer* want = layer <= 5    ? s->getMultisampleFrameBuffer()
                               : layer <= 8  ? s->getSceneFrameBuffer()
                               : layer <= 10 ? s->getBackBufferFrameBuffer()
                                             : nullptr;
    EXPECT_EQ(s->getFrameBuffer(layer), want);
  }
  EXPECT_NE(s->getMultisampleFrameBuffer(), nullptr);
  EXPECT_NE(s->getBackBufferFrameBuffer(), nullptr);
  EXPECT_EQ(s->getClearColor().r, 64);
  done(s);
}

TEST_F(SceneFixture, WithoutTheCombinedFilterThereIsNoMultisampling) {
  nDraw::Scene* s = make(kFull, 2, 0, 0);
  // Multisampling was requested with 2, but the scene reports 0 because the combine flag is off.
  // Its layers then share the one scene frame buffer up to layer 9.
  EXPECT_EQ(s->getMultisample(), 0u);
  EXPECT_EQ(s->getMultisampleTexture(), nullptr);
  EXPECT_EQ(s->getBackBufferTexture(), nullptr);
  for (u32 layer = 0; layer <= 9; ++layer) EXPECT_EQ(s->getFrameBuffer(layer), s->getSceneFrameBuffer()) << layer;
  EXPECT_EQ(s->getFrameBuffer(10), nullptr);  // no back-buffer targets: the view
  EXPECT_EQ(s->getFrameBuffer(11), nullptr);
  EXPECT_EQ(s->getDepth()->getFormat(), 9u);
  done(s);
}

TEST_F(SceneFixture, DepthTargetsFollowTheDevice) {
  struct Case {
    const char* extensions;
    u8 stencil;
    s32 multisample;
    u32 depthFormat;
    bool depthIsRenderBuffer;
    bool backBuffer;
    u32 msSamples;
  };
  // The depth format follows the extensions: 9 with 24-bit depth, 8 without, 18 with the nonlinear
  // one. Asking for stencil does not change the first row, as packed depth and stencil is absent.
  // Depth becomes a render buffer wherever GL_OES_depth_texture is missing.
  const Case cases[] = {
      {"GL_OES_depth24 GL_OES_depth_texture", 1, 1, 9, false, false, 2},  // no packed stencil
      {"GL_OES_depth24", 0, 3, 9, true, false, 1},
      {"GL_OES_depth_texture", 0, 0, 8, false, false, 0},
      {"", 0, 0, 8, true, false, 0},
      {"GL_NV_depth_nonlinear", 0, 0, 18, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extensions);
    nDraw::Scene* s = make(c.extensions, c.multisample, 1, c.stencil);
    EXPECT_EQ(s->getDepth()->getFormat(), c.depthFormat);
    EXPECT_EQ(s->getDepth()->isRenderBuffer(), c.depthIsRenderBuffer);
    EXPECT_EQ(s->getBackBufferTexture() != nullptr, c.backBuffer);
    if (c.msSamples) {
      ASSERT_NE(s->getMultisampleTexture(), nullptr);
      EXPECT_EQ(s->getMultisampleTexture()->getSampleCount(), c.msSamples);
      EXPECT_EQ(s->getMultisampleDepth()->getFormat(), 9u);
    } else {
      EXPECT_EQ(s->getMultisampleTexture(), nullptr);
    }
    // With the combine flag on and no back-buffer targets, layer 9 already falls to the view; with
    // the flag off it stays in the scene's frame buffer.
    EXPECT_EQ(s->getFrameBuffer(9), nullptr);
    done(s);
  }
}

TEST_F(SceneFixture, TheRenderSystemMakesThePrimarySceneAtTheScreensSize) {
  nDraw::Scene* s = render->getScene();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getWidth(), render->getBackBuffer().getStorageWidth());
  EXPECT_EQ(s->getHeight(), render->getBackBuffer().getStorageHeight());
  EXPECT_EQ(s->getClearColor().g, 64);
  EXPECT_EQ(s->getClearColor().a, 255);
  EXPECT_TRUE(s->getCombineFilter());
  EXPECT_NE(s->getFrameBuffer(0), nullptr);
}

TEST_F(SceneFixture, TheDrawContextBindsTheFrameBufferOfEachLayer) {
  nDraw::Scene* s = make(kFull, 2, 1, 1);
  cDraw draw;
  draw.setLayer(2);  // already 2: binding the scene must still bind layer 2's
  draw.setPriority(99);
  draw.setScene(s);
  EXPECT_EQ(draw.getScene(), s);
  EXPECT_EQ(draw.getLayer(), 2u);
  // The priority of 99 would show in the low 26 bits of the key, so zero there proves that
  // setScene reset it while the layer stayed at 2.
  EXPECT_EQ(draw.makeSortKey() & 0x3ffffff, 0u);  // priority cleared
  EXPECT_EQ(draw.getFrameBuffer(), s->getMultisampleFrameBuffer());
  // From here a change of layer alone must switch the frame buffer, without setting the scene
  // again.
  draw.setLayer(7);
  EXPECT_EQ(draw.getFrameBuffer(), s->getSceneFrameBuffer());
  draw.setLayer(10);
  EXPECT_EQ(draw.getFrameBuffer(), s->getBackBufferFrameBuffer());
  draw.setLayer(12);
  EXPECT_EQ(draw.getFrameBuffer(), nullptr);  // the view's own
  done(s);
}

}  // namespace
