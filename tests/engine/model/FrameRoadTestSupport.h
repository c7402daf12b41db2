#pragma once
// The frame road the model pictures are taken on: a package the test builds,
// the main, render, unit and camera systems with a free camera in viewport 0
// looking down -Z, game frames recorded on a game thread and executed on
// this one, and the scene's picture read back.
#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/render/cGLFrameBuffer.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/sRender.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSGLView.h"
#include "tests/engine/model/ModelDrawTestSupport.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/engine/render/RenderTestThreads.h"

namespace kxtest {

// Operators and base types of the package's expression nodes.
namespace fxop {
constexpr u32 DOT = 24;
constexpr u32 MUL = 42, ADD = 43, ASSIGN = 61, INDEX = 91, ADD_ASSIGN = 131;
constexpr u32 FLOAT = 1, INT = 5;
}  // namespace fxop

// A fixture sets `resourceRoot` to have the resource manager read from a
// folder of its own, and holds what it loads in `held`.
class FrameRoadFixture : public ShaderPackageFixture {
 protected:
  static constexpr u8 kBackground[4] = {40, 60, 80, 255};
  static constexpr u8 kRed[4] = {255, 0, 0, 255};

  explicit FrameRoadFixture(f32 farPlane) : mFarPlane(farPlane) {}
  // Builds the test's package in `b` and loads it.
  virtual void buildPackage() = 0;

  void SetUp() override {
    KX_REQUIRE_GL();
    native::setDefaultViewSize(glView()->getWidth(), glView()->getHeight());
    main = new sMain;
    render = new sRender;
    buildPackage();
    if (HasFatalFailure()) return;
    if (!resourceRoot.empty()) nativeSetResourceRoot(resourceRoot.c_str());
    resources = new sResource;
    units = new sUnit;
    cameras = new sCamera;
    cameras->mBGColor = KxColor(kBackground[0], kBackground[1], kBackground[2], 255);
    addEye();
  }
  // The camera at the origin looking down -z, viewport 0's, on line 1 of
  // `units` (again after a fixture swaps the unit system).
  void addEye() {
    eye = new uFreeCamera;
    eye->mCameraPos = {0, 0, 0};
    eye->mTargetPos = {0, 0, -1};
    eye->mNearPlane = 1.0f;
    eye->mFarPlane = mFarPlane;
    eye->mFov = 45.0f;
    ASSERT_TRUE(units->addUnit(1, eye, 0));
    cameras->setViewportCamera(0, eye);
  }
  void TearDown() override {
    delete units;  // the model units first: they hold the models
    for (cResource* r : held) r->release();
    delete resources;
    if (!resourceRoot.empty()) nativeSetResourceRoot(nullptr);
    delete cameras;
    ShaderPackageFixture::TearDown();
    delete render;
    delete main;
    native::setDefaultViewSize(320, 480);
    resetGLState();
  }

  // "CBViewProjection" with a 4 x 4 "fViewProj".
  u32 addViewBuffer() {
    using namespace mfx;
    MfxMember viewProj = vec("fViewProj", 4);
    viewProj.elements = 4;
    viewProj.sizeInFloats = 16;
    return b.addConstantBuffer("CBViewProjection", 36,
                               {at(viewProj, 0), at(mat("fView", 4), 16), at(vec("fCameraPos", 4), 32)});
  }

  template <class R>
  R* loadResource(const std::vector<u8>& bytes, const char* path) {
    KxMemoryStream in(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    auto* r = static_cast<R*>(resources->loadFromStream(&in, &R::DTI, path, 2));
    if (r) held.push_back(r);
    return r;
  }

  // `frames` game frames on a game thread, the ticks on this (main) thread.
  void runFrames(int frames) {
    kxtest::runGameFrames(render, frames, [&] {
      render->beginFrame();
      units->update();
      cameras->update();  // the viewports' matrices and planes from the moved camera
      render->update();
    });
  }

  // The scene's own target, where the opaque layers draw; rows from the bottom.
  std::vector<u8> readScene(s32* w, s32* h) {
    nDraw::Scene* scene = render->getPrimaryScene();
    nDraw::FrameBuffer* fb = scene ? scene->getFrameBuffer(2) : nullptr;
    const auto* object = fb ? static_cast<const cGLFrameBuffer*>(fb->getGLObject()) : nullptr;
    *w = scene ? scene->getWidth() : 0;
    *h = scene ? scene->getHeight() : 0;
    if (!object || !object->getName() || *w <= 0 || *h <= 0) return {};
    return readFramebuffer(render, object->getName(), *w, *h);
  }

  std::string resourceRoot;
  sMain* main = nullptr;
  sRender* render = nullptr;
  sUnit* units = nullptr;
  sCamera* cameras = nullptr;
  uFreeCamera* eye = nullptr;
  sResource* resources = nullptr;
  std::vector<cResource*> held;

 private:
  f32 mFarPlane;
};

}  // namespace kxtest
