// Touches on GUI units: the headless view's touches carried through the
// gesture, mouse and touch systems to a unit's hit tests, the touched
// button's pressed sequence played and read back from its objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/KxStream.h"
#include "engine/framework/sAppGesture.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sMouse.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/model/sCamera.h"
#include "tests/engine/framework/InputFixture.h"
#include "tools/builders/KxGuiBuilder.h"

namespace {

using V = KxGuiBuilder::Value;

// Two buttons of one animation: "idle", and "push" that moves the face down by 4.
KxGuiBuilder buttons(bool is3D) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "button");
  a.sequence(0, "idle", 10).sequence(1, "push", 10);
  a.object(100, "root", "cGUIObjRoot");
  auto& face = a.object(101, "face", "cGUIObjPolygon", 0);
  face.init("Size", V::v4(40.0f, 20.0f, 0.0f, 0.0f));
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

class GUITouchTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    mpGui = new sGUI();
    mpCamera = new sCamera();
    mpGesture = new sAppGesture;
    mpMouse = new sMouse;
    mpTouch = new sAppTouch;
  }
  void TearDown() override {
    mUnits.clear();
    mLayouts.clear();
    delete mpTouch;
    delete mpMouse;
    delete mpGesture;
    delete mpCamera;
    delete mpGui;
    InputTest::TearDown();
  }
  // The gesture set the systems are made for: 1 gives the mouse, 3 the touch summary.
  void useGestureSet(s32 set) {
    delete mpTouch;
    delete mpGesture;
    native::setGestureSet(set);
    mpGesture = new sAppGesture;
    mpTouch = new sAppTouch;
  }
  uGUI* attach(const KxGuiBuilder& b) {
    const std::string bytes = b.build();
    auto layout = std::make_unique<rGUI>();
    KxMemoryStream stream(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    if (!layout->load(&stream)) return nullptr;
    auto u = std::make_unique<uGUI>();
    u->setResource(layout.get());
    u->setPlay(true);
    mLayouts.push_back(std::move(layout));
    mUnits.push_back(std::move(u));
    return mUnits.back().get();
  }
  // One frame: the input systems, then each unit's advance and its fit as its draw makes it.
  void frame() {
    frameStart(33);
    mpGesture->update();
    mpMouse->update();
    mpTouch->update();
    for (auto& u : mUnits) {
      u->updateAnimation(1.0f);
      u->fitLayout(KxRect(0, 0, 320, 480));
    }
  }
  static f32 faceY(uGUI* u, u32 id) {
    auto* a = kxCast<cGUIInstAnimation>(u->getInstance(id));
    cGUIObjRoot* root = a ? a->getAnimationRoot() : nullptr;
    cGUIObject* face = root ? root->getObject(101) : nullptr;
    return face ? face->getWorldMatrix().m[3][1] : -1.0f;
  }

  sGUI* mpGui = nullptr;
  sCamera* mpCamera = nullptr;
  sAppGesture* mpGesture = nullptr;
  sMouse* mpMouse = nullptr;
  sAppTouch* mpTouch = nullptr;
  std::vector<std::unique_ptr<rGUI>> mLayouts;
  std::vector<std::unique_ptr<uGUI>> mUnits;
};

TEST_F(GUITouchTest, ATouchedButtonIsFoundAndPlaysItsPressedSequence) {
  useGestureSet(3);
  uGUI* u = attach(buttons(false));
  ASSERT_NE(u, nullptr);
  frame();
  const f32 idle = faceY(u, 3);
  EXPECT_FLOAT_EQ(idle, 50.0f);
  const iOSTouch down = touch(1, 115.0, 60.0, 0);
  mpView->touchesBegan(&down, 1);
  frame();
  ASSERT_EQ(mpTouch->getCurrent()->mTrigger, 1);
  const KxVector2 at = mpTouch->getCurrent()->mCurrent;
  const s32 id = u->getHitInstanceId(at);
  ASSERT_EQ(id, 3);
  EXPECT_EQ(u->getHitInstanceId({20.0f, 60.0f}), 2);
  EXPECT_EQ(u->getHitInstanceId({80.0f, 60.0f}), -1);  // between the buttons
  kxCast<cGUIInstAnimation>(u->getInstance(u32(id)))->setSequenceByName("push");
  const iOSTouch up = touch(1, 115.0, 60.0, 3);
  mpView->touchesEnded(&up, 1);
  frame();
  frame();
  // The pressed face moved down; the other button stays idle.
  EXPECT_FLOAT_EQ(faceY(u, 3), idle + 4.0f);
  EXPECT_FLOAT_EQ(faceY(u, 2), idle);
}

TEST_F(GUITouchTest, AThreeDimensionalUnitIsHitThroughItsPickRay) {
  sCamera::Viewport* vp = mpCamera->getViewport(0);
  ASSERT_NE(vp, nullptr);
  vp->mRegion = KxRect(0, 0, 320, 480);
  vp->mViewMatrix.lookAt({0, 0, 100}, {0, 0, 0}, {0, 1, 0});
  vp->mProjMatrix.perspective(1.0f, 1000.0f, 0.785398f, 320.0f / 480.0f);
  uGUI* flat = attach(buttons(false));
  uGUI* u = attach(buttons(true));
  ASSERT_NE(u, nullptr);
  ASSERT_TRUE(u->is3D());
  frame();
  // A touch left of the centre falls on "ok" at x -30, right of it on "cancel".
  KxRay ray;
  ASSERT_TRUE(u->getPickRay(&ray, {160.0f, 240.0f}, 0));
  EXPECT_NEAR(ray.dir.z, -1.0f, 1e-4f);
  const f32 worldToPixel = 240.0f / (100.0f * 0.414214f);  // half height over the half view at depth 100
  const f32 left = 160.0f - 30.0f * worldToPixel, right = 160.0f + 30.0f * worldToPixel;
  const iOSTouch down = touch(1, right, 240.0, 0);
  mpView->touchesBegan(&down, 1);
  frame();
  ASSERT_EQ(mpMouse->getTrigger(), u32(sMouse::BUTTON_LEFT));
  const KxVector2 at(f32(mpMouse->getX()), f32(mpMouse->getY()));
  EXPECT_EQ(u->getHitInstanceId3D(at, 0), 3);
  EXPECT_EQ(u->getHitInstanceId3D({left, 240.0f}, 0), 2);
  EXPECT_EQ(u->getHitInstanceId3D({160.0f, 240.0f}, 0), -1);
  // The 2D search is not for 3D units, nor the 3D one for 2D units.
  EXPECT_EQ(u->getHitInstanceId(at), -1);
  EXPECT_EQ(flat->getHitInstanceId3D(at, 0), -1);
}

}  // namespace
