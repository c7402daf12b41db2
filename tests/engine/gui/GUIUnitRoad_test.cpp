// GUI units on the whole frame road: layouts come through the resource
// manager, units advance in the third pass and draw through the GUI draw back
// end, the main thread's ticks execute the frames on Mesa with the engine's
// shader package and the back buffer is read back. Touches go to the
// headless view on the main thread; the game thread's frame carries them
// through the gesture, mouse and touch systems to a unit that picks the
// touched button and plays its pressed sequence.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/framework/sAppGesture.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sMouse.h"
#include "engine/framework/sUnit.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/model/sCamera.h"
#include "engine/render/sRender.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSGLView.h"
#include "platform/ios/iOSView.h"
#include "tests/engine/gui/GUIRoadTestSupport.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/engine/render/RenderTestThreads.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/KxGuiBuilder.h"
#include "tools/shaders/ShaderPackage.h"

// A GUI unit that reacts as a game's menu does: in its third pass a new touch
// (or a new left click) picks the button under it, which plays "push".
class uGUITouchButtons : public uGUI {
  KX_DECLARE_DTI(uGUITouchButtons)
 public:
  void moveThird() override {
    KxVector2 at;
    if (pressed(&at)) {
      const s32 id = is3D() ? getHitInstanceId3D(at, 0) : getHitInstanceId(at);
      mHit.store(id);
      mAt[0].store(at.x);
      mAt[1].store(at.y);
      if (auto* button = id >= 0 ? kxCast<cGUIInstAnimation>(getInstance(u32(id))) : nullptr)
        button->setSequenceByName("push");
    }
    uGUI::moveThird();
  }
  std::atomic<s32> mHit{-2};  // -2: nothing pressed yet
  std::atomic<f32> mAt[2] = {};

 private:
  static bool pressed(KxVector2* at) {
    if (const sAppTouch* touch = sAppTouch::get(); touch && touch->getCurrent() && touch->getCurrent()->mTrigger) {
      *at = touch->getCurrent()->mCurrent;
      return true;
    }
    const sMouse* mouse = sMouse::get();
    if (!mouse || !(mouse->getTrigger() & sMouse::BUTTON_LEFT)) return false;
    *at = KxVector2(f32(mouse->getX()), f32(mouse->getY()));
    return true;
  }
};
KX_DEFINE_DTI(uGUITouchButtons, uGUI, 0);

namespace {

using namespace kxtest;
using V = KxGuiBuilder::Value;

const KxColor kFace(255, 128, 0, 255);

// Two buttons of one animation: "idle", and "push" that moves the face down by 4.
KxGuiBuilder buttons(bool is3D) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "button");
  a.sequence(0, "idle", 10).sequence(1, "push", 10);
  a.object(100, "root", "cGUIObjRoot");
  auto& face = a.object(101, "face", "cGUIObjPolygon", 0);
  face.init("Size", V::v4(40.0f, 20.0f, 0.0f, 0.0f)).init("VertexColor", V::v4(kFace.r, kFace.g, kFace.b, 255));
  if (is3D) face.init("ControlPoint", V::i(5));  // centred
  // Two keys: a single key is written only when a frame is set directly.
  face.track(1, "PosY", nGUI::VALUE_FLOAT).key(0, nGUI::KEY_STEP, V::f(4.0f)).key(5, nGUI::KEY_STEP, V::f(4.0f));
  b.instance(2, "ok", "cGUIInstAnimation")
      .init("AnimationId", V::i(1))
      .init("SequenceId", V::i(0))
      .init("Mouse Reaction", V::b(true))
      .init("PosX", V::f(is3D ? -30.0f : 10.0f))
      .init("PosY", V::f(is3D ? 0.0f : 50.0f));
  b.instance(3, "cancel", "cGUIInstAnimation")
      .init("AnimationId", V::i(1))
      .init("SequenceId", V::i(0))
      .init("Mouse Reaction", V::b(true))
      .init("PosX", V::f(is3D ? 30.0f : 100.0f))
      .init("PosY", V::f(is3D ? 0.0f : 50.0f));
  b.flow(0, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  for (u32 id : {2u, 3u}) b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  if (is3D) b.setAttr(rGUI::ATTR_3D);
  return b;
}

// One face of a 3D layout: a 40 x 20 polygon centred on its animation
// instance, each in an animation of its own for its colour.
struct Face {
  u32 id;
  KxColor colour;
  u32 billboard;
  f32 x, z;
};
KxGuiBuilder faces(const std::vector<Face>& list) {
  KxGuiBuilder b;
  b.flow(0, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  for (const Face& f : list) {
    auto& a = b.animation(f.id, "face" + std::to_string(f.id));
    a.sequence(0, "still", 10);
    a.object(100, "root", "cGUIObjRoot");
    a.object(101, "face", "cGUIObjPolygon", 0)
        .init("Size", V::v4(40.0f, 20.0f, 0.0f, 0.0f))
        .init("ControlPoint", V::i(5))
        .init("VertexColor", V::v4(f.colour.r, f.colour.g, f.colour.b, f.colour.a));
    b.instance(f.id, "face" + std::to_string(f.id), "cGUIInstAnimation")
        .init("AnimationId", V::i(s32(f.id)))
        .init("SequenceId", V::i(0))
        .init("Billboard", V::i(s32(f.billboard)))
        .init("PosX", V::f(f.x))
        .init("PosZ", V::f(f.z));
    b.executeTrack(f.id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  }
  // Siblings in the given order: the first is the top instance.
  b.setStartFlow(0);
  b.setAttr(rGUI::ATTR_3D);
  return b;
}

class GUIUnitRoadTest : public GUIRoadFixture {
 protected:
  static constexpr s32 W = 320, H = 480;  // the portrait view the touches land on

  GUIUnitRoadTest() : GUIRoadFixture(W, H) {}
  void TearDown() override {
    delete units;  // and the units, before their layouts
    units = nullptr;
    for (rGUI* l : layouts) l->release();
    GUIRoadFixture::TearDown();
  }

  // A layout written where the manager finds it, requested as a game requests
  // it, shown by a playing unit.
  uGUITouchButtons* show(const KxGuiBuilder& layout, const char* name) {
    if (!root.write(std::string("nativeIOS/ui/") + name + ".gui", layout.build())) return nullptr;
    auto* r = static_cast<rGUI*>(manager->requestResource(&rGUI::DTI, (std::string("ui\\") + name).c_str(),
                                                           sResource::REQUEST_NOW));
    if (!r) return nullptr;
    layouts.push_back(r);
    auto* u = new uGUITouchButtons;
    u->setResource(r);
    u->setPlay(true);
    u->setDrawMode(1);
    u->setDrawView(1);
    if (!units->addUnit(0, u, 0)) {
      delete u;
      return nullptr;
    }
    return u;
  }
  // Pixels addressed from the top, as GUI coordinates are.
  ::testing::AssertionResult near(s32 x, s32 y, KxColor want, int tolerance = 3) const {
    return pixelIs(x, y, want, tolerance);
  }
  // Viewport 0 looks from the eye at the origin; the 3D units draw through it.
  void look(const KxVector3& eye, const KxVector3& up) {
    sCamera::Viewport* vp = camera->getViewport(0);
    vp->mRegion = KxRect(0, 0, W, H);
    vp->mViewMatrix.lookAt(eye, {0, 0, 0}, up);
    vp->mProjMatrix.perspective(1.0f, 1000.0f, 0.785398f, f32(W) / f32(H));
  }
  // A world point in viewport 0's pixels, from the top left.
  KxVector2 project(const KxVector3& p) const {
    const sCamera::Viewport* vp = camera->getViewport(0);
    const KxMatrix m = vp->mViewMatrix * vp->mProjMatrix;
    f32 o[4];
    for (u32 c = 0; c < 4; ++c) o[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    return {(o[0] / o[3] + 1.0f) * 0.5f * f32(W), (1.0f - o[1] / o[3]) * 0.5f * f32(H)};
  }
  // The run of pixels of a colour through (x, y), along x or along y.
  s32 runLength(s32 x, s32 y, bool alongX, KxColor colour) const {
    if (!near(x, y, colour, 8)) return 0;
    s32 n = 1;
    for (s32 d : {-1, 1})
      for (s32 i = 1;; ++i) {
        const s32 px = alongX ? x + d * i : x, py = alongX ? y : y + d * i;
        if (px < 0 || py < 0 || px >= w || py >= h || !near(px, py, colour, 8)) break;
        ++n;
      }
    return n;
  }
  static cGUIInstAnimation* button(uGUI* u, u32 id) { return kxCast<cGUIInstAnimation>(u->getInstance(id)); }

  const KxColor back{kGUIRoadBackground[0], kGUIRoadBackground[1], kGUIRoadBackground[2], 255};
  std::vector<rGUI*> layouts;
};

TEST_F(GUIUnitRoadTest, ATouchedButtonIsFoundAndItsPressedSequenceReachesTheScreen) {
  startInput(3);
  uGUITouchButtons* u = show(buttons(false), "touch");
  ASSERT_NE(u, nullptr);
  runFrames(3);
  readBack();
  ASSERT_EQ(w, W);
  ASSERT_EQ(h, H);
  // Both faces idle at y 50-69: "ok" at x 10-49, "cancel" at x 100-139.
  struct Probe {
    const char* what;
    s32 x, y;
    bool idle, pressed;  // the face shows there before and after the press
  };
  const Probe probes[] = {
      {"cancel's top rows", 120, 51, true, false},   {"cancel's middle", 120, 60, true, true},
      {"below cancel", 120, 72, false, true},        {"ok's top rows", 30, 51, true, true},
      {"below ok", 30, 72, false, false},            {"between the buttons", 80, 60, false, false},
  };
  for (const Probe& p : probes) EXPECT_TRUE(near(p.x, p.y, p.idle ? kFace : back)) << p.what;
  EXPECT_EQ(u->mHit.load(), -2);

  const iOSTouch down{1, 115.0, 60.0, 0};
  view->touchesBegan(&down, 1);
  runFrames(1);
  EXPECT_EQ(u->mHit.load(), 3);  // "cancel", picked on the game thread
  EXPECT_FLOAT_EQ(u->mAt[0].load(), 115.0f);
  EXPECT_FLOAT_EQ(u->mAt[1].load(), 60.0f);
  EXPECT_EQ(u->getHitInstanceId({20.0f, 60.0f}), 2);
  EXPECT_EQ(u->getHitInstanceId({80.0f, 60.0f}), -1);
  const iOSTouch up{1, 115.0, 60.0, 3};
  view->touchesEnded(&up, 1);
  runFrames(3);
  ASSERT_NE(button(u, 3), nullptr);
  EXPECT_EQ(button(u, 3)->getSequenceId(), 1);  // "push"
  EXPECT_EQ(button(u, 2)->getSequenceId(), 0);
  readBack();
  // The pressed face moved down by 4; the other button stays idle.
  for (const Probe& p : probes) EXPECT_TRUE(near(p.x, p.y, p.pressed ? kFace : back)) << p.what;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GUIUnitRoadTest, AThreeDimensionalUnitIsHitThroughItsPickRay) {
  startInput(1);
  sCamera::Viewport* vp = camera->getViewport(0);
  ASSERT_NE(vp, nullptr);
  vp->mRegion = KxRect(0, 0, W, H);
  vp->mViewMatrix.lookAt({0, 0, 100}, {0, 0, 0}, {0, 1, 0});
  vp->mProjMatrix.perspective(1.0f, 1000.0f, 0.785398f, f32(W) / f32(H));
  uGUITouchButtons* flat = show(buttons(false), "flat");
  uGUITouchButtons* u = show(buttons(true), "deep");
  ASSERT_NE(flat, nullptr);
  ASSERT_NE(u, nullptr);
  ASSERT_TRUE(u->is3D());
  runFrames(2);
  // A touch left of the centre falls on "ok" at x -30, right of it on "cancel".
  KxRay ray;
  ASSERT_TRUE(u->getPickRay(&ray, {160.0f, 240.0f}, 0));
  EXPECT_NEAR(ray.dir.z, -1.0f, 1e-4f);
  const f32 worldToPixel = 240.0f / (100.0f * 0.414214f);  // half height over the half view at depth 100
  const f32 left = 160.0f - 30.0f * worldToPixel, right = 160.0f + 30.0f * worldToPixel;
  const iOSTouch down{1, right, 240.0, 0};
  view->touchesBegan(&down, 1);
  runFrames(1);
  EXPECT_EQ(u->mHit.load(), 3);
  const KxVector2 at(u->mAt[0].load(), u->mAt[1].load());
  EXPECT_NEAR(at.x, right, 1.0f);
  EXPECT_EQ(u->getHitInstanceId3D({left, 240.0f}, 0), 2);
  EXPECT_EQ(u->getHitInstanceId3D({160.0f, 240.0f}, 0), -1);
  // The 2D search is not for 3D units, nor the 3D one for 2D units.
  EXPECT_EQ(u->getHitInstanceId(at), -1);
  EXPECT_EQ(flat->getHitInstanceId3D(at, 0), -1);
  EXPECT_EQ(flat->mHit.load(), -1);  // its buttons lie elsewhere
}

// Billboards face the camera, mode 2 about the vertical axis only; a camera
// looking straight down gives mode 2 no turn and it faces the camera as mode 1.
TEST_F(GUIUnitRoadTest, ThreeDimensionalAnimationsFaceTheCameraByTheirBillboardMode) {
  const f32 yaw = 1.0471976f;  // 60 degrees round the vertical axis
  const KxVector3 side(100.0f * std::sin(yaw), 0.0f, 100.0f * std::cos(yaw)), above(0.0f, 100.0f, 0.0f);
  struct Case {
    const char* what;
    KxVector3 eye, up;
    u32 billboard;
    bool facing;  // the face spans its full size across the screen
  };
  const Case cases[] = {
      {"mode 0 seen from the side: foreshortened", side, {0, 1, 0}, 0, false},
      {"mode 1 seen from the side", side, {0, 1, 0}, 1, true},
      {"mode 2 seen from the side", side, {0, 1, 0}, 2, true},
      {"mode 2 seen from above", above, {0, 0, -1}, 2, true},
  };
  u32 n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    look(c.eye, c.up);
    const std::string name = "billboard" + std::to_string(n++);
    uGUITouchButtons* u = show(faces({{2, kFace, c.billboard, 0.0f, 0.0f}}), name.c_str());
    ASSERT_NE(u, nullptr);
    runFrames(2);
    readBack();
    KxMatrix camera;
    camera.inverse(this->camera->getViewport(0)->mViewMatrix);
    // The face's axes: the camera's right and up when it faces the camera, else the layout's x and y.
    const KxVector3 ax = c.facing ? KxVector3(camera.m[0][0], camera.m[0][1], camera.m[0][2]) : KxVector3(1, 0, 0);
    const KxVector3 ay = c.facing ? KxVector3(camera.m[1][0], camera.m[1][1], camera.m[1][2]) : KxVector3(0, 1, 0);
    const KxVector2 centre = project({0, 0, 0});
    const f32 width = std::abs(project(ax * 20.0f).x - project(ax * -20.0f).x);
    const f32 height = std::abs(project(ay * 10.0f).y - project(ay * -10.0f).y);
    const s32 cx = s32(centre.x), cy = s32(centre.y);
    EXPECT_NEAR(f32(runLength(cx, cy, true, kFace)), width, 2.0f);
    EXPECT_NEAR(f32(runLength(cx, cy, false, kFace)), height, 2.0f);
    if (c.facing) {
      EXPECT_NEAR(width, 40.0f * 240.0f / (100.0f * 0.414214f), 1.0f);  // the whole 40 at depth 100
    } else {
      EXPECT_LT(width, 0.6f * 40.0f * 240.0f / (100.0f * 0.414214f));
    }
    units->removeUnit(u);
    delete u;
  }
}

// Translucent faces: the unit sorts its instances far to near by their view
// depth, so the near face blends over the far one; with Manual3DPriority
// they keep the tree's order and the far face, drawn last, fails the near
// one's depth.
TEST_F(GUIUnitRoadTest, ThreeDimensionalInstancesDrawFarToNearUnlessThePriorityIsManual) {
  look({0, 0, 200}, {0, 1, 0});
  const KxColor nearColour(255, 0, 0, 128), farColour(0, 0, 255, 255);
  auto over = [](KxColor top, KxColor under) {
    const f32 a = top.a / 255.0f;
    auto mix = [&](u8 t, u8 u) { return u8(std::lround(t * a + u * (1.0f - a))); };
    return KxColor(mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 255);
  };
  for (bool manual : {false, true}) {
    SCOPED_TRACE(manual ? "manual priority" : "depth priority");
    // The near face comes first in the tree.
    uGUITouchButtons* u = show(faces({{2, nearColour, 0, -10.0f, 30.0f}, {3, farColour, 0, 10.0f, -30.0f}}),
                               manual ? "manual" : "depth");
    ASSERT_NE(u, nullptr);
    u->setManual3DPriority(manual);
    runFrames(2);
    readBack();
    const KxVector2 overlap = project({0.0f, 0.0f, 30.0f});
    const KxVector2 nearOnly = project({-25.0f, 0.0f, 30.0f}), farOnly = project({28.0f, 0.0f, -30.0f});
    EXPECT_TRUE(near(s32(nearOnly.x), s32(nearOnly.y), over(nearColour, back), 4));
    EXPECT_TRUE(near(s32(farOnly.x), s32(farOnly.y), farColour, 4));
    EXPECT_TRUE(near(s32(overlap.x), s32(overlap.y), manual ? over(nearColour, back) : over(nearColour, farColour), 4));
    units->removeUnit(u);
    delete u;
  }
}

}  // namespace
