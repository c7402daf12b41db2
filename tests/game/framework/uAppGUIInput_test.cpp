// The game GUI base against the input systems and the screen: the decide
// input from the first pad record and the headless view's touches, and the
// screen layout from the device orientation and the primary scene's size
// (the view, and so the scene, is upright: its first side the shorter).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/KxStream.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/model/sCamera.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/sRender.h"
#include "game/framework/uAppGUI.h"
#include "tests/engine/framework/AppInputSystems.h"
#include "tests/engine/framework/InputFixture.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tools/builders/KxGuiBuilder.h"

namespace {

using V = KxGuiBuilder::Value;

constexpr u32 kRawDecide = 0x01000000;  // pad entry 14
constexpr u32 kRawOther = 0x0010;       // pad entry 10

// Two 40 x 20 buttons: "ok" (2) at x 10, "cancel" (3) at x 100, both at y 50;
// drawn through a camera, centred at x -30 and 30.
KxGuiBuilder buttons(bool is3D = false) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "button");
  a.sequence(0, "idle", 10);
  a.object(100, "root", "cGUIObjRoot");
  auto& face = a.object(101, "face", "cGUIObjPolygon", 0).init("Size", V::v4(40.0f, 20.0f, 0.0f, 0.0f));
  if (is3D) face.init("ControlPoint", V::i(5));
  for (u32 id : {2u, 3u})
    b.instance(id, id == 2 ? "ok" : "cancel", "cGUIInstAnimation")
        .init("AnimationId", V::i(1))
        .init("SequenceId", V::i(0))
        .init("Mouse Reaction", V::b(true))
        .init("PosX", V::f(is3D ? (id == 2 ? -30.0f : 30.0f) : (id == 2 ? 10.0f : 100.0f)))
        .init("PosY", V::f(is3D ? 0.0f : 50.0f));
  if (is3D) b.setAttr(rGUI::ATTR_3D);
  b.flow(0, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  for (u32 id : {2u, 3u}) b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  return b;
}

class AppGUIInputTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    native::setGestureSet(3);  // the touch summary's gesture set
    mpGui = new sGUI();
    mpCamera = new sCamera();
    mInput.create();
    mpUnit = attach(buttons(), &mLayout);
    ASSERT_NE(mpUnit, nullptr);
  }
  static std::unique_ptr<uAppGUI> attach(const KxGuiBuilder& b, rGUI* layout) {
    const std::string bytes = b.build();
    KxMemoryStream stream(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    if (!layout->load(&stream)) return nullptr;
    auto u = std::make_unique<uAppGUI>();
    u->setResource(layout);
    u->setPlay(true);
    return u;
  }
  void TearDown() override {
    mpUnit.reset();
    mInput.destroy();
    delete mpCamera;
    delete mpGui;
    InputTest::TearDown();
  }
  void frame(u32 raw) {
    frameStart(33);
    mInput.update(raw);
    mpUnit->updateAnimation(1.0f);
    mpUnit->fitLayout(KxRect(0, 0, 320, 480));
  }

  sGUI* mpGui = nullptr;
  sCamera* mpCamera = nullptr;
  AppInputSystems mInput;
  rGUI mLayout, mLayout3D;
  std::unique_ptr<uAppGUI> mpUnit;
};

TEST_F(AppGUIInputTest, TheDecideButtonCountsATouchAnywhereOtherButtonsOnlyOnTheInstance) {
  struct Case {
    const char* what;
    u32 button;
    u32 raw;
    bool touched;
    f64 x, y;
    bool decided;
  } cases[] = {
      {"decide button held", 14, kRawDecide, false, 0, 0, true},
      {"touch anywhere, decide button", 14, 0, true, 250, 300, true},
      {"nothing, decide button", 14, 0, false, 0, 0, false},
      {"other button held", 10, kRawOther, false, 0, 0, true},
      {"touch on the instance, other button", 10, 0, true, 115, 60, true},
      {"touch on another instance, other button", 10, 0, true, 20, 60, false},
      {"touch on nothing, other button", 10, 0, true, 250, 300, false},
      {"decide button held, touch on the instance", 10, kRawDecide, true, 115, 60, true},
      {"nothing, other button", 10, 0, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.touched) {
      const iOSTouch down = touch(1, c.x, c.y, 0);
      mpView->touchesBegan(&down, 1);
    }
    frame(c.raw);
    EXPECT_EQ(mpUnit->isDecideTrigger(c.button, 3), c.decided);  // the first frame
    EXPECT_EQ(mpUnit->isDecideInput(c.button, 3), c.decided);
    frame(c.raw);
    EXPECT_FALSE(mpUnit->isDecideTrigger(c.button, 3));  // held, not pressed this frame
    EXPECT_EQ(mpUnit->isDecideInput(c.button, 3), c.decided);
    if (c.touched) {
      const iOSTouch up = touch(1, c.x, c.y, 3);
      mpView->touchesEnded(&up, 1);
    }
    frame(0);
    frame(0);
    EXPECT_FALSE(mpUnit->isDecideInput(c.button, 3));
  }
}

TEST_F(AppGUIInputTest, AGUIDrawnThroughACameraIsHitByTheThreeDimensionalTestsInViewTwo) {
  sCamera::Viewport* vp = mpCamera->getViewport(2);
  ASSERT_NE(vp, nullptr);
  vp->mRegion = KxRect(0, 0, 320, 480);
  vp->mViewMatrix.lookAt({0, 0, 100}, {0, 0, 0}, {0, 1, 0});
  vp->mProjMatrix.perspective(1.0f, 1000.0f, 0.785398f, 320.0f / 480.0f);
  std::unique_ptr<uAppGUI> u = attach(buttons(true), &mLayout3D);
  ASSERT_NE(u, nullptr);
  ASSERT_TRUE(u->is3D());
  frame(0);
  u->updateAnimation(1.0f);
  u->fitLayout(KxRect(0, 0, 320, 480));
  cGUIInstance* cancel = u->getInstance(3);
  const f32 worldToPixel = 240.0f / (100.0f * 0.414214f);  // half height over the half view at depth 100
  const s32 left = s32(160.0f - 30.0f * worldToPixel), right = s32(160.0f + 30.0f * worldToPixel);
  struct Case {
    s32 x;
    s32 id;
  } cases[] = {{right, 3}, {left, 2}, {160, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const KxPoint at{c.x, 240};
    EXPECT_EQ(u->getHitObjectId3D(at), c.id);
    EXPECT_EQ(u->getHitObjectIdAuto(at), c.id);
    EXPECT_EQ(u->getHitObjectId(at), -1);  // the 2D test is not for it
    EXPECT_EQ(u->isHitInstanceObject3D(cancel, 101, at), c.id == 3);
    EXPECT_EQ(mpUnit->getHitObjectId3D(at), -1);  // nor the 3D test for a 2D GUI
  }
  // The root of a 3D GUI counts as hit anywhere.
  EXPECT_TRUE(u->checkHitObject(u->getRootInstance(), {0, 0}));
}

TEST_F(AppGUIInputTest, ThePortraitLayoutMovesTheGUIToTheOverlayViewByIntegerQuarters) {
  KX_REQUIRE_GL();
  struct Case {
    u32 kind;
    s32 width, height;
    bool portrait;
    u32 view;
    f32 y;
  } cases[] = {
      {1, 321, 430, true, 8, -190.0f},  // 3/4 of 321 is 240 in integers
      {3, 200, 400, true, 8, -250.0f},
      {4, 479, 638, true, 8, -1.0f},    // 3/4 of 638 is 478
      {2, 478, 640, true, 8, 0.0f},     // 2 pixels short of 480 still counts; d = 2, y at most 0
      {2, 477, 640, false, 4, 0.0f},
      {0, 320, 480, false, 4, 0.0f},
      {5, 480, 640, false, 4, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << c.width << "x" << c.height);
    resizeView(c.width, c.height);
    auto* render = new sRender;
    ASSERT_EQ(render->getPrimaryScene()->getWidth(), c.width);
    mpMain->setDeviceOrientation(c.kind);
    EXPECT_EQ(uAppGUI::isPortraitLayout(), c.portrait);
    mpUnit->mPos.y = 7.0f;
    mpUnit->updateScreenLayout();
    EXPECT_EQ(mpUnit->getDrawView(), c.view);
    EXPECT_EQ(mpUnit->mPos.y, c.y);
    render->getRing().drain();
    delete render;
  }
}

}  // namespace
