// GUI drawing on the whole frame road: a unit's draw slot draws through the
// GUI draw back end into the GUI system's vertex arena while the render
// system holds it locked, the main thread's ticks execute the frames on Mesa
// with the engine's shader package, and the back buffer is read back. The
// device orientation comes from the delegate through the main system's
// frame start and the GUI system's.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/framework/cUnit.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/sGUI.h"
#include "engine/model/sCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSGLView.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/engine/render/RenderTestThreads.h"
#include "tools/shaders/ShaderPackage.h"

namespace {

using namespace kxtest;

// The camera clears to this colour, and the pixel checks read it as "nothing was drawn here". No
// test draws a quad in it, so a match means the quad was absent, masked out or cut away.
constexpr u8 kBackground[4] = {40, 60, 80, 255};

// The edges and corners keep the order the vertices are sent in. As a strip, that gives the
// triangles left-top, right-top, left-bottom and right-top, left-bottom, right-bottom, so the
// shared edge runs from right-top to left-bottom.
struct Quad {
  f32 l, t, r, b;
  KxColor corner[4];  // left-top, right-top, left-bottom, right-bottom
};

// One drawing step of the unit, in GUI coordinates (viewport pixels).
struct Step {
  // The kind decides which fields count: QUAD reads quad, BEGIN_MASK reads type, PUSH_COLOR reads
  // scale and ambient, and SCISSOR reads rect. The other kinds read none and can leave the
  // defaults.
  enum Kind { QUAD, BEGIN_MASK, APPLY_MASK, END_MASK, PUSH_COLOR, POP_COLOR, SCISSOR, SCISSOR_OFF } kind;
  Quad quad{};
  u32 type = 0;
  f32 scale[4] = {1, 1, 1, 1}, ambient[4] = {0, 0, 0, 0};
  KxRect rect{0, 0, 0, 0};
};

Step quad(f32 l, f32 t, f32 r, f32 b, KxColor c) { return {Step::QUAD, {l, t, r, b, {c, c, c, c}}}; }

// A 2D GUI drawn by steps, each quad from an arena block of its own.
class uGUISteps : public cUnit {
  KX_DECLARE_DTI(uGUISteps)
 public:
  // All the blocks go back, including those no quad has used. This needs the GUI system still
  // alive, which is why TearDown deletes the unit system before it.
  ~uGUISteps() override {
    if (sGUI* gui = sGUI::get())
      for (sGUI::BufferBlock& b : mBlocks) gui->freeVertices(&b);
  }
  void draw(cDraw* d) override {
    sGUI* gui = sGUI::get();
    sShader* s = sShader::get();
    if (!gui || !s) return;
    const KxRect v = d->getViewport();
    const f32 w = f32(v.right - v.left), h = f32(v.bottom - v.top);
    nGUI::Draw g(d, false);
    // The 2D screen mapping of the GUI unit: GUI pixels to clip space.
    KxMatrix mapping = KxMatrix::IDENTITY;
    mapping.m[0][0] = 2.0f / w;
    mapping.m[1][0] = -2.0f / h;
    mapping.m[2][0] = -1.0f;
    mapping.m[3][0] = 1.0f;
    const f32 stereo[4] = {0, 0, 0, 0};
    auto* cb = static_cast<f32*>(d->mapConstantBuffer(s->getHandle("CBGUIViewport"), true));
    if (cb) {
      const u32 floats = s->getConstantBufferSize(s->getHandle("CBGUIViewport"));
      cDraw::writeMember(cb, floats, s->getMemberHandle("fGUIViewProjL"), &mapping.m[0][0], 4);
      cDraw::writeMember(cb, floats, s->getMemberHandle("bGUIDrawStereo"), stereo, 1);
      d->unmapConstantBuffer(0);
    }
    // Counts only the QUAD steps, so the n-th quad of a frame uses block n whatever mask or colour
    // steps lie between. Drawing is recorded now and executed later, so two quads sharing a block
    // in one frame would both show the later vertices.
    u32 quads = 0;
    for (const Step& step : mSteps) {
      switch (step.kind) {
        case Step::QUAD: drawQuad(d, g, gui, step.quad, quads++); break;
        case Step::BEGIN_MASK: g.beginMask(step.type); break;
        case Step::APPLY_MASK: g.applyMask(); break;
        case Step::END_MASK: g.endMask(); break;
        case Step::PUSH_COLOR: g.pushColor(step.scale, step.ambient); break;
        case Step::POP_COLOR: g.popColor(); break;
        case Step::SCISSOR:
          g.setScissor(step.rect);
          d->setCullMode(6);
          break;
        case Step::SCISSOR_OFF: d->setCullMode(0); break;
      }
    }
    ++mDrawn;
  }

  // Not guarded by a lock: the tests replace the list only between calls of runFrames, never while
  // frames are running.
  std::vector<Step> mSteps;
  // Goes up once the whole step list has been recorded; a draw that returns early for want of the
  // GUI or shader system is not counted. It is atomic because the game thread raises it and the
  // test thread reads it.
  std::atomic<u32> mDrawn{0};

 private:
  void drawQuad(cDraw* d, nGUI::Draw& g, sGUI* gui, const Quad& q, u32 index) {
    if (index >= MAX_QUADS) return;
    sGUI::BufferBlock& block = mBlocks[index];
    // A block is allocated at its first use and kept for later frames. The size is four vertices
    // of 24 bytes: 12 for the position, 4 for the colour and 8 for the texture coordinates, so 96
    // in all. It must grow with Vertex, or the copy below would run past the block. If allocation
    // fails, only this quad is left out.
    if (!block.isAllocated() && !gui->allocVertices(&block, 4 * 24)) return;
    if (u8* base = gui->getVertexWritePointer()) {
      struct Vertex {
        f32 x, y, z;
        KxColor c;
        f32 u, v;
      } vertices[4] = {{q.l, q.t, 0, q.corner[0], 0, 1}, {q.r, q.t, 0, q.corner[1], 1, 1},
                       {q.l, q.b, 0, q.corner[2], 0, 0}, {q.r, q.b, 0, q.corner[3], 1, 0}};
      std::memcpy(base + block.mOffset, vertices, sizeof vertices);
      // The vertices are copied again on every draw and marked for the buffer being written now,
      // so a changed step list never depends on what an earlier frame left in the block.
      block.markWritten(gui->getCurrentBufferBit());
    }
    g.setMatrix(KxMatrix::IDENTITY);
    g.setBlendState(0);
    g.setTechnique(0);
    d->setVertexBuffer(gui->getVertexBuffer(), block.mOffset);
    if (d->beginDraw()) d->draw(4, 0);
    d->endDraw();
  }
  // Quads past the sixteenth in one frame are dropped without any failure being reported. The
  // longest lists here hold three, so raise this before writing a test with more than sixteen.
  static constexpr u32 MAX_QUADS = 16;
  sGUI::BufferBlock mBlocks[MAX_QUADS];
};
KX_DEFINE_DTI(uGUISteps, cUnit, 0);

class GUIFrameRoadTest : public ShaderPackageFixture {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    // The fixture owns the delegate and the framework is given only its address, so TearDown has
    // to clear the registration before the fixture is destroyed.
    iOSAppDelegate::setFrameworkAppDelegate(&delegate);
    native::setDefaultViewSize(glView()->getWidth(), glView()->getHeight());
    main = new sMain;
    render = new sRender;
    std::string error;
    ASSERT_TRUE(kxtools::buildShaderPackage(&b, &error)) << error;
    load(1);
    units = new sUnit;
    camera = new sCamera;
    camera->mBGColor = KxColor(kBackground[0], kBackground[1], kBackground[2], 255);
    gui = new sGUI;
    render->setStencilBuffer(true);  // the masks' stencil
    unit = new uGUISteps;
    unit->setDrawMode(1);
    unit->setDrawView(1);
    ASSERT_TRUE(units->addUnit(0, unit, 0));
  }
  // Runs even when an assertion in SetUp stopped it halfway. The system pointers start as null, so
  // deleting those never created does nothing.
  void TearDown() override {
    delete units;
    delete gui;
    delete camera;
    ShaderPackageFixture::TearDown();
    delete render;
    delete main;
    // The default view size is global state, so it is put back for tests that run afterwards in
    // the same process.
    native::setDefaultViewSize(320, 480);
    iOSAppDelegate::setFrameworkAppDelegate(nullptr);
    resetGLState();
  }

  // Game frames on a game thread as the main system orders them, the ticks here.
  void runFrames(int frames) {
    kxtest::runGameFrames(render, frames, [&] {
      // The order matters. The main system takes the orientation before the GUI system begins its
      // frame, and the units update before the render system records their drawing.
      main->signalFrame();
      main->update();  // takes the delegate's orientation
      gui->beginFrame();
      render->beginFrame();
      units->update();
      render->update();  // locks and unlocks the GUI buffers around the recording
    });
  }

  // The back buffer, read once; pixels addressed from the top as GUI coordinates are.
  void readBack() { pixels = readBackBuffer(render, &w, &h); }
  // Valid only after readBack, which fills the pixels and sets w and h. Later frames do not
  // refresh the copy.
  const u8* at(s32 x, s32 y) const { return pixelFromTop(pixels, w, h, x, y); }
  ::testing::AssertionResult near(s32 x, s32 y, f32 r, f32 g, f32 b, int tolerance = 3) const {
    // Colours are given from 0 to 1 and rounded to bytes, so 0.5 becomes 127.5 and then 128. Only
    // red, green and blue are compared, not alpha.
    const int want[3] = {int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255))};
    return pixelNear(at(x, y), x, y, want, tolerance);
  }
  ::testing::AssertionResult background(s32 x, s32 y) const {
    return near(x, y, kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f);
  }

  iOSAppDelegate delegate;
  sMain* main = nullptr;
  sRender* render = nullptr;
  sUnit* units = nullptr;
  sCamera* camera = nullptr;
  sGUI* gui = nullptr;
  uGUISteps* unit = nullptr;
  s32 w = 0, h = 0;
  std::vector<u8> pixels;
};

TEST_F(GUIFrameRoadTest, ACornerColouredQuadShadesBetweenItsCorners) {
  const f32 W = f32(glView()->getWidth()), H = f32(glView()->getHeight());
  const KxColor red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255), white(255, 255, 255, 255);
  unit->mSteps = {{Step::QUAD, {W / 4, H / 4, W * 3 / 4, H * 3 / 4, {red, green, blue, white}}}};
  runFrames(4);
  EXPECT_GE(unit->mDrawn.load(), 4u);
  readBack();
  // The sample points are worked out from the view's size, so they mean nothing if the back buffer
  // has another width.
  ASSERT_EQ(f32(w), W);
  const s32 l = s32(W / 4), t = s32(H / 4), r = s32(W * 3 / 4), b = s32(H * 3 / 4);
  // The samples sit one pixel inside each corner; the right and bottom edges are exclusive, hence
  // the - 2 there. Shading has already begun at that point: in a quad of 160 by 240 pixels, red
  // has lost about 4 levels 1.5 pixels in from both edges, more than the default tolerance of 3.
  EXPECT_TRUE(near(l + 1, t + 1, 1, 0, 0, 12));
  EXPECT_TRUE(near(r - 2, t + 1, 0, 1, 0, 12));
  EXPECT_TRUE(near(l + 1, b - 2, 0, 0, 1, 12));
  EXPECT_TRUE(near(r - 2, b - 2, 1, 1, 1, 12));
  // The middle of the strip's shared edge: half of green and half of blue.
  EXPECT_TRUE(near((l + r) / 2, (t + b) / 2, 0, 0.5f, 0.5f, 8));
  EXPECT_TRUE(background(l - 3, t + 3));
  EXPECT_TRUE(background(r + 2, b - 3));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GUIFrameRoadTest, NestedMasksLimitTheirChildrenOnTheStencil) {
  const f32 W = f32(glView()->getWidth()), H = f32(glView()->getHeight());
  const KxColor shape(255, 255, 255, 255), child(255, 128, 0, 255);
  auto begin = [](u32 type) { return Step{Step::BEGIN_MASK, {}, type}; };
  // Quads between begin and apply form the mask's shape, and quads between apply and end are
  // limited by it. Each begin needs its own end, so the nested cases close with two.
  const Step apply{Step::APPLY_MASK}, end{Step::END_MASK};
  const Step leftHalf = quad(0, 0, W / 2, H, shape), topHalf = quad(0, 0, W, H / 2, shape);
  const Step rightStrip = quad(W * 3 / 4, 0, W, H, shape), everything = quad(0, 0, W, H, child);
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // Where the child shows: at the quarters' middles (left-top, right-top, left-bottom, right-bottom)
    // and in the right strip's lower part.
    bool shown[5];
  };
  const Case cases[] = {
      {"type 1 in type 1: both shapes",
       {begin(1), leftHalf, apply, begin(1), topHalf, apply, everything, end, end},
       {true, false, false, false, false}},
      {"type 4 in type 1: either shape",
       {begin(1), leftHalf, apply, begin(4), rightStrip, apply, everything, end, end},
       {true, false, true, false, true}},
      {"type 2: outside its shape", {begin(2), leftHalf, apply, everything, end}, {false, true, false, true, true}},
      {"after the masks: everywhere", {begin(1), leftHalf, apply, end, everything}, {true, true, true, true, true}},
  };
  // 5/8 is used for the right-hand points because it lies outside both the left half and the strip
  // that starts at 3/4. With W = 320 the columns are 80, 200 and 280, and the strip starts at 240.
  const s32 xs[5] = {s32(W / 4), s32(W * 5 / 8), s32(W / 4), s32(W * 5 / 8), s32(W * 7 / 8)};
  const s32 ys[5] = {s32(H / 4), s32(H / 4), s32(H * 3 / 4), s32(H * 3 / 4), s32(H * 3 / 4)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unit->mSteps = c.steps;
    runFrames(3);
    readBack();
    for (int i = 0; i < 5; ++i) {
      // The masks' own shapes change only the stencil.
      if (c.shown[i])
        EXPECT_TRUE(near(xs[i], ys[i], 1, 128 / 255.0f, 0)) << i;
      else
        EXPECT_TRUE(background(xs[i], ys[i])) << i;
    }
  }
}

TEST_F(GUIFrameRoadTest, ColourLevelsScaleAndLiftWhatIsDrawn) {
  const f32 W = f32(glView()->getWidth()), H = f32(glView()->getHeight());
  const KxColor white(255, 255, 255, 255);
  Step outer{Step::PUSH_COLOR}, inner{Step::PUSH_COLOR};
  // The values show which way levels nest. With outer and inner swapped, the scale would stay the
  // same but the ambient would become (0.2, 0.05, 0), and white would come out as (0.7, 0.55, 1)
  // instead of (0.6, 0.6, 1).
  const f32 s1[4] = {0.5f, 1, 1, 1}, a1[4] = {0, 0.1f, 0, 0}, s2[4] = {1, 0.5f, 1, 1}, a2[4] = {0.2f, 0, 0, 0};
  std::memcpy(outer.scale, s1, sizeof s1);
  std::memcpy(outer.ambient, a1, sizeof a1);
  std::memcpy(inner.scale, s2, sizeof s2);
  std::memcpy(inner.ambient, a2, sizeof a2);
  const Step pop{Step::POP_COLOR};
  unit->mSteps = {outer, inner, quad(0, 0, W / 3, H, white), pop, quad(W / 3, 0, W * 2 / 3, H, white), pop,
                  quad(W * 2 / 3, 0, W, H, white)};
  runFrames(3);
  readBack();
  // Level 2: scale (0.5, 0.5, 1), ambient (0.2 * 0.5 + 0, 0 + 0.1, 0).
  EXPECT_TRUE(near(s32(W / 6), s32(H / 2), 0.6f, 0.6f, 1));
  EXPECT_TRUE(near(s32(W / 2), s32(H / 2), 0.5f, 1, 1));  // level 1; green clamps at 1
  EXPECT_TRUE(near(s32(W * 5 / 6), s32(H / 2), 1, 1, 1));  // no level
}

TEST_F(GUIFrameRoadTest, TheScissorFollowsTheDeviceOrientationFromTheDelegate) {
  const s32 W = glView()->getWidth(), H = glView()->getHeight();
  const KxColor green(0, 255, 0, 255);
  const KxRect gui(10, 20, 50, 60);
  // The quad fills the whole viewport, so the scissor alone decides where green appears.
  unit->mSteps = {{Step::SCISSOR, {}, 0, {1, 1, 1, 1}, {0, 0, 0, 0}, gui}, quad(0, 0, f32(W), f32(H), green),
                  {Step::SCISSOR_OFF}};
  struct Case {
    s32 platform;  // the delegate's orientation
    u32 kind;      // the main system's
    KxRect want;   // in viewport pixels
  };
  // The rectangle lies at different distances from the left and top, so each orientation puts it
  // somewhere else. For kind 2, x runs from W - bottom to W - top and y from left to right: with W
  // = 320 that is 260 to 300 and 10 to 50. Platform values 2 and 3 change places in the main
  // system's numbering.
  const Case cases[] = {
      {1, 1, {10, 20, 50, 60}},
      {3, 2, {W - 60, 10, W - 20, 50}},
      {2, 3, {W - 50, H - 60, W - 10, H - 20}},
      {4, 4, {20, H - 50, 60, H - 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    delegate.setDeviceOrientation(c.platform);
    runFrames(3);
    EXPECT_EQ(main->getDeviceOrientation(), c.kind);
    readBack();
    const KxRect& r = c.want;
    EXPECT_TRUE(near(r.left + 1, r.top + 1, 0, 1, 0));
    EXPECT_TRUE(near(r.right - 2, r.bottom - 2, 0, 1, 0));
    // One probe lies beyond each of the four edges, a pixel further out than the nearest outside
    // pixel, so a rectangle that is too large or shifted shows up as green here.
    EXPECT_TRUE(background(r.left - 2, r.top + 2));
    EXPECT_TRUE(background(r.right + 1, r.bottom - 2));
    EXPECT_TRUE(background(r.left + 2, r.top - 2));
    EXPECT_TRUE(background(r.left + 2, r.bottom + 1));
  }
}

}  // namespace
