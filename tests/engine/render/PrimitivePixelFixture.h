#pragma once
// The set-up of the tests that draw through the primitive system on Mesa
// and read the picture back: the game's main system on a manual clock, the
// engine's shader package, a colour target of the test's size, a 2 x 2
// texture of the test's texels and the primitive system.
#include <initializer_list>
#include <string>

#include "engine/core/NativeTime.h"
#include "engine/framework/sMain.h"
#include "engine/render/cDrawExecutor.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sPrimitive.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/SceneTestSupport.h"
#include "tools/shaders/ShaderPackage.h"

namespace kxtest {

class PrimitivePixelFixture : public SceneFixture {
 protected:
  // texels: the texture's four RGBA texels.
  PrimitivePixelFixture(s32 width, s32 height, u32 tagCount, const u8* texels)
      : mWidth(width), mHeight(height), mTagCount(tagCount), mpTexels(texels) {}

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
    std::string error;
    ASSERT_TRUE(kxtools::buildShaderPackage(&b, &error)) << error;
    file = b.build();
    ASSERT_TRUE(package.loadImage(file.data(), file.size()));
    shader = new sShader;
    ASSERT_TRUE(shader->setup(&package));
    units = new sUnit;
    camera = new sCamera;
    scene = new sScene;
    tags.resize(mTagCount);
    colour = new nDraw::Texture(mWidth, mHeight, 1, 1, nDraw::TEXMISC_RENDER_TARGET, nullptr);
    target = new nDraw::FrameBuffer(colour, nullptr, 0, 0);
    texture = new nDraw::Texture(2, 2, 1, 1, 0, mpTexels);
    primitive = new sPrimitive;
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

  // A frame's recording begun into the whole colour target.
  void beginTargetDraw() {
    render->beginFrame();
    draw.begin(tags.data(), u32(tags.size()));
    draw.setViewMask(1);
    setWholeTarget(draw, target, mWidth, mHeight);
  }
  // The recording ended, its vertices and indices handed to GL and its
  // records executed on the target.
  void executeDraw() {
    const u32 n = draw.end();
    render->update();
    render->getRing().drain();
    executor.begin(mWidth, mHeight);
    for (u32 i = 0; i < n; ++i) executor.execute(draw.getTags()[i].record);
  }

  sMain* main = nullptr;
  bool registered = false;
  sPrimitive* primitive = nullptr;
  nDraw::Texture* colour = nullptr;
  nDraw::FrameBuffer* target = nullptr;
  nDraw::Texture* texture = nullptr;
  cDrawExecutor executor;

 private:
  s32 mWidth, mHeight;
  u32 mTagCount;
  const u8* mpTexels;
};

}  // namespace kxtest
