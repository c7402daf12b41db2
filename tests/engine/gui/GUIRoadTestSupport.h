#pragma once
// The GUI road on Mesa: game frames on a game thread with the ticks on this
// one, and a fixture with the systems a layout needs to reach the screen.
#include <string>
#include <vector>

#include "engine/core/NativeFileSystem.h"
#include "engine/core/NativeTime.h"
#include "engine/core/sResource.h"
#include "engine/framework/sAppGesture.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sMouse.h"
#include "engine/framework/sUnit.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/model/sCamera.h"
#include "engine/render/sRender.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSGLView.h"
#include "platform/ios/iOSView.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/engine/render/RenderTestThreads.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/shaders/ShaderPackage.h"

namespace kxtest {

// Each frame as the main system orders its systems: the main system, then
// `input` (the input systems a test has), the GUI system's frame, the render
// frame, the units' three passes and the recording. A non-zero `step` moves
// the manual clock that much before each frame.
template <class Input>
void runGUIFrames(sRender* render, sMain* main, sGUI* gui, sUnit* units, int frames, Input input, u64 step = 0) {
  runGameFrames(render, frames, [&] {
    if (step) nativeStepClock(step);
    main->signalFrame();
    main->update();
    input();
    gui->beginFrame();
    render->beginFrame();
    units->update();
    units->updateSecond();
    units->updateThird();
    render->update();  // locks and unlocks the GUI buffers around the recording
  });
}

// What the camera clears the GUI road's frames to.
inline constexpr u8 kGUIRoadBackground[4] = {40, 60, 80, 255};

// The framework's delegate, a resource manager over a test file root, and
// the main, render, unit, camera and GUI systems over the real shader
// package; `Units` and `Camera` are the engine's systems or the game's. A
// fixture built with a view size gives the drawable that shape and puts a
// headless view of it on top for touches; startInput adds the input systems
// the frames then run. A test adds its layout and unit after SetUp;
// `layout` is released after the units go.
template <class Units = sUnit, class Camera = sCamera>
class GUIRoadFixtureOf : public ShaderPackageFixture {
 protected:
  explicit GUIRoadFixtureOf(s32 viewWidth = 0, s32 viewHeight = 0) : viewWidth(viewWidth), viewHeight(viewHeight) {}

  void SetUp() override {
    KX_REQUIRE_GL();
    // The stepped clock: each frame one frame period on, however slow the machine.
    nativeSetManualClock(true, kTicksPerSecond);
    nativeStepClock(kTicksPerSecond);
    // The drawable takes the view's shape before the renderer allocates its storage.
    if (viewWidth > 0) glView()->setDrawableSize(viewWidth, viewHeight);
    iOSAppDelegate::setFrameworkAppDelegate(&delegate);
    if (viewWidth > 0)
      view = new iOSView(viewWidth, viewHeight, 1.0f);
    else
      native::setDefaultViewSize(glView()->getWidth(), glView()->getHeight());
    nativeSetResourceRoot(root.path().c_str());
    manager = new sResource;
    main = new sMain;
    render = new sRender;
    std::string error;
    ASSERT_TRUE(kxtools::buildShaderPackage(&b, &error)) << error;
    load(1);
    units = new Units;
    camera = new Camera;
    // The game's camera system sets up its own cameras, which clear the background.
    if constexpr (requires(Camera* c) { c->initCameras(); }) camera->initCameras();
    camera->mBGColor = KxColor(kGUIRoadBackground[0], kGUIRoadBackground[1], kGUIRoadBackground[2], 255);
    gui = new sGUI;
  }
  void TearDown() override {
    delete units;  // and the units with their trees
    if (layout) layout->release();
    delete touch;
    delete mouse;
    delete gesture;
    delete manager;
    if (render) render->getRing().drain();
    delete gui;
    delete camera;
    ShaderPackageFixture::TearDown();
    delete render;
    delete main;
    if (view) {
      delete view;
      native::setGestureSet(1);
    } else {
      native::setDefaultViewSize(320, 480);
    }
    nativeSetResourceRoot(nullptr);
    iOSAppDelegate::setFrameworkAppDelegate(nullptr);
    if (viewWidth > 0 && glView()) glView()->setDrawableSize(480, 320);
    resetGLState();
    nativeSetManualClock(false);
  }

  // The input systems for a gesture set: 1 gives the mouse, 3 the touch summary.
  void startInput(s32 set) {
    native::setGestureSet(set);
    gesture = new sAppGesture;
    mouse = new sMouse;
    touch = new sAppTouch;
  }
  // The input systems' part of a frame, in the main system's order.
  void updateInput() {
    if (gesture) gesture->update();
    if (mouse) mouse->update();
    if (touch) touch->update();
  }
  // One frame period of the stepped clock.
  u64 frameStep() const {
    const f32 fps = main && main->getFps() > 0 ? main->getFps() : 30.0f;
    return u64(f64(kTicksPerSecond) / fps);
  }
  void runFrames(int frames) {
    runGUIFrames(render, main, gui, units, frames, [&] { updateInput(); }, frameStep());
  }
  void readBack() { pixels = readBackBuffer(render, &w, &h); }
  // The pixel at (x, y) from the top against want.
  ::testing::AssertionResult pixelIs(s32 x, s32 y, KxColor want, int tolerance) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return ::testing::AssertionFailure() << x << "," << y << " is off the screen";
    const int c[3] = {want.r, want.g, want.b};
    return pixelNear(pixelFromTop(pixels, w, h, x, y), x, y, c, tolerance);
  }

  static constexpr u64 kTicksPerSecond = 1000000000u;
  const s32 viewWidth, viewHeight;
  iOSAppDelegate delegate;
  iOSView* view = nullptr;
  KxTestFileRoot root;
  sResource* manager = nullptr;
  sMain* main = nullptr;
  sRender* render = nullptr;
  Units* units = nullptr;
  Camera* camera = nullptr;
  sGUI* gui = nullptr;
  sAppGesture* gesture = nullptr;
  sMouse* mouse = nullptr;
  sAppTouch* touch = nullptr;
  rGUI* layout = nullptr;
  s32 w = 0, h = 0;
  std::vector<u8> pixels;
};
using GUIRoadFixture = GUIRoadFixtureOf<>;

}  // namespace kxtest
