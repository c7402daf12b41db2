// A small game GUI on the whole frame road: its setup loads a builder layout
// in English through the resource manager and plays its "show" sequence; a
// touch on the headless view reaches it through the gesture, mouse and touch
// systems, and the touched button plays "push" under an end watch whose
// follow-up is "done". The unit system moves and draws it in view 2, the main
// thread's ticks execute the frames on Mesa and the back buffer is read back.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/NativeThread.h"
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
#include "game/framework/uAppGUI.h"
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

// The button screen: a press on "ok" plays "push" and, when it ends, "done".
class uButtonScreenTest : public uAppGUI {
  KX_DECLARE_DTI(uButtonScreenTest)
 public:
  uButtonScreenTest() : uAppGUI("ui\\test\\buttons_jpn") {}
  void setup() override {
    uAppGUI::setup();
    getAnimMgr().setup(this, 2);
    mShown.store(playSequence("show"));
    mpButton = getInstance<cGUIInstAnimation>("ok");
  }
  void move() override {
    uAppGUI::move();
    if (mpButton && isDecideTrigger(10, mpButton->getId())) {
      mpButton->setSequenceByName("push");
      getAnimMgr().entry(mpButton, cGUIAnimMgr::KIND_INSTANCE, u32(getSequenceId(mpButton, "done")));
      mPresses.fetch_add(1);
    }
    if (mpButton) mSequence.store(mpButton->getSequenceId());
  }

  cGUIInstAnimation* mpButton = nullptr;
  std::atomic<bool> mShown{false};
  std::atomic<u32> mPresses{0};
  std::atomic<s32> mSequence{-1};
};
KX_DEFINE_DTI(uButtonScreenTest, uAppGUI, 0);

namespace {

using namespace kxtest;
using V = KxGuiBuilder::Value;

constexpr s32 kWidth = 320, kHeight = 480;
const KxColor kBackground(kGUIRoadBackground[0], kGUIRoadBackground[1], kGUIRoadBackground[2], 255);
const KxColor kIdle(255, 0, 0, 255), kPush(0, 255, 0, 255), kDone(0, 0, 255, 255), kPanel(255, 255, 0, 255);

V colour(const KxColor& c) { return V::v4(c.r, c.g, c.b, c.a); }

// "ok" (80 x 40 at 40, 100) whose colour its sequence chooses, and a panel
// (60 x 30 at 200, 300) that "show" enables.
KxGuiBuilder buttonLayout() {
  KxGuiBuilder b;
  auto& a = b.animation(1, "button");
  a.sequence(0, "idle", 10).sequence(1, "push", 300).sequence(2, "done", 10);
  a.object(100, "root", "cGUIObjRoot");
  auto& face = a.object(101, "face", "cGUIObjPolygon", 0).init("Size", V::v4(80, 40, 0, 0));
  const KxColor colours[3] = {kIdle, kPush, kDone};
  for (u32 s = 0; s < 3; ++s)
    face.track(s, "VertexColor", nGUI::VALUE_VECTOR)
        .key(0, nGUI::KEY_STEP, colour(colours[s]))
        .key(5, nGUI::KEY_STEP, colour(colours[s]));
  auto& panel = b.animation(2, "panel");
  panel.sequence(0, "still", 10);
  panel.object(200, "root", "cGUIObjRoot");
  panel.object(201, "face", "cGUIObjPolygon", 0).init("Size", V::v4(60, 30, 0, 0)).init("VertexColor", colour(kPanel));
  b.instance(2, "ok", "cGUIInstAnimation")
      .init("AnimationId", V::i(1))
      .init("SequenceId", V::i(0))
      .init("Mouse Reaction", V::b(true))
      .init("PosX", V::f(40))
      .init("PosY", V::f(100));
  b.instance(3, "panel", "cGUIInstAnimation")
      .init("AnimationId", V::i(2))
      .init("SequenceId", V::i(0))
      .init("PosX", V::f(200))
      .init("PosY", V::f(300));
  // The start command waits; "show" enables both instances and never ends.
  b.flow(0, "start", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  b.flow(1, "show", nGUI::FLOW_SEQUENCE, 1);
  b.flowSequence().endKind = 2;
  for (u32 id : {2u, 3u})
    b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(false)).key(1, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  return b;
}

class AppGUIFrameRoadTest : public GUIRoadFixture {
 protected:
  AppGUIFrameRoadTest() : GUIRoadFixture(kWidth, kHeight) {}
  void SetUp() override {
    GUIRoadFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    // The game's GUIs draw in view 2.
    camera->setViewportEnable(0, false);
    camera->setViewportEnable(2, true);
    camera->getViewport(2)->mRegion = KxRect(0, 0, kWidth, kHeight);
    gui->setLanguageIdForProperty(1, 0);  // English
    startInput(3);  // the touch summary's gesture set
    ASSERT_TRUE(root.write("nativeIOS/ui/test/buttons_eng.gui", buttonLayout().build()));
    unit = new uButtonScreenTest;
    ASSERT_TRUE(units->addUnit(17, unit, 0));
  }

  // Frames until the button plays `sequence`, at most `limit`.
  bool runUntilSequence(s32 sequence, int limit) {
    for (int i = 0; i < limit && unit->mSequence.load() != sequence; ++i) runFrames(1);
    return unit->mSequence.load() == sequence;
  }
  ::testing::AssertionResult near(s32 x, s32 y, KxColor want, int tolerance = 4) const {
    return pixelIs(x, y, want, tolerance);
  }
  void expectPicture(const KxColor& button, const char* when) {
    SCOPED_TRACE(when);
    readBack();
    EXPECT_TRUE(near(80, 120, button));
    EXPECT_TRUE(near(42, 102, button));
    EXPECT_TRUE(near(117, 137, button));
    EXPECT_TRUE(near(230, 315, kPanel));
    EXPECT_TRUE(near(30, 120, kBackground));   // left of the button
    EXPECT_TRUE(near(80, 145, kBackground));   // below it
    EXPECT_TRUE(near(265, 315, kBackground));  // right of the panel
    EXPECT_TRUE(near(160, 400, kBackground));
  }

  uButtonScreenTest* unit = nullptr;
};

TEST_F(AppGUIFrameRoadTest, ALoadedGUIPlaysItsSequencesAnswersATouchAndDraws) {
  runFrames(4);
  ASSERT_NE(unit->getResource(), nullptr);
  EXPECT_STREQ(unit->getResource()->getPath(), "ui\\test\\buttons_eng");
  EXPECT_TRUE(unit->mShown.load());
  EXPECT_EQ(unit->getDrawView(), 4u);
  ASSERT_EQ(unit->mSequence.load(), 0);
  expectPicture(kIdle, "idle");

  // A touch beside the button is not a press.
  const iOSTouch beside{1, 20.0, 120.0, 0};
  view->touchesBegan(&beside, 1);
  runFrames(2);
  const iOSTouch besideUp{1, 20.0, 120.0, 3};
  view->touchesEnded(&besideUp, 1);
  runFrames(2);
  EXPECT_EQ(unit->mPresses.load(), 0u);

  const iOSTouch down{2, 80.0, 120.0, 0};
  view->touchesBegan(&down, 1);
  ASSERT_TRUE(runUntilSequence(1, 20));
  EXPECT_EQ(unit->mPresses.load(), 1u);
  EXPECT_EQ(unit->getAnimMgr().getUsedNum(), 1u);
  runFrames(2);
  expectPicture(kPush, "pushed");
  const iOSTouch up{2, 80.0, 120.0, 3};
  view->touchesEnded(&up, 1);
  runFrames(1);

  // Between frames the game thread is idle: hurry "push" to its end.
  unit->mpButton->setSpeed(200.0f);
  ASSERT_TRUE(runUntilSequence(2, 200));
  EXPECT_EQ(unit->getAnimMgr().getUsedNum(), 0u);
  runFrames(2);
  expectPicture(kDone, "done");
  EXPECT_EQ(unit->mPresses.load(), 1u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
