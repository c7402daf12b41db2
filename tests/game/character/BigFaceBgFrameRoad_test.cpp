// The close-up background on the whole frame road on Mesa: a layout made
// with the layout builder, the unit hub's GUI over a scene whose layout
// switches cameras, drawn only on the two close-up cameras of a cutting
// layout, one sequence per camera started once, and its picture tinted by
// the background fader. Layout files that lack its parts leave it hidden.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeTime.h"
#include "game/character/uAppLayout.h"
#include "game/character/uBigFaceBgGUI.h"
#include "game/character/uScene.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "tests/engine/gui/GUIRoadTestSupport.h"
#include "tools/builders/BigFaceBgLayout.h"

namespace {

using namespace kxtest;

constexpr s32 kWidth = 320, kHeight = 480;
// The centre pixel has this colour whenever the close-up picture is not drawn, so the tests read
// it as "hidden".
const KxColor kBackground(kGUIRoadBackground[0], kGUIRoadBackground[1], kGUIRoadBackground[2], 255);

// Chooses what the builder puts into the layout file. The defaults give the complete layout;
// {true, false} keeps the picture but leaves out the object that takes the tint.
struct Parts {
  bool picture = true;  // instance 2
  bool tinted = true;   // object 253 in it
};

class BigFaceBgFrameRoadTest : public GUIRoadFixtureOf<sAppUnit, sAppCamera> {
 protected:
  BigFaceBgFrameRoadTest() : GUIRoadFixtureOf(kWidth, kHeight) {}
  static constexpr u64 kTicksPerSecond = 1000000000u;
  void SetUp() override {
    // The clock goes manual before the base fixture starts, so time moves only when a test steps
    // it.
    nativeSetManualClock(true, kTicksPerSecond);
    nativeStepClock(kTicksPerSecond);
    GUIRoadFixtureOf::SetUp();
    // A failed or skipped base set-up leaves the three pointers below null, which TearDown can
    // still delete.
    if (HasFatalFailure() || IsSkipped()) return;
    camera->getViewport(2)->mRegion = KxRect(0, 0, kWidth, kHeight);
    flags = new sAppFlag;
    filters = new sAppFilter;
    filters->createFilters();
    fade = new sAppFade;
    fade->setup();
  }
  void TearDown() override {
    // The units go first, while the fader, filters and flags created in SetUp still exist. The
    // pointer is nulled so that nothing later in the teardown meets a dangling one.
    delete units;
    units = nullptr;
    delete fade;
    delete filters;
    delete flags;
    GUIRoadFixtureOf::TearDown();
    nativeSetManualClock(false);
  }
  void writeLayout(const Parts& parts = {}) {
    // A failed ASSERT here ends only this helper, not the test that called it.
    ASSERT_STREQ(BigFaceBgLayout::kPath, uBigFaceBgGUI::GUI_PATH);
    std::string file = std::string("nativeIOS/") + uBigFaceBgGUI::GUI_PATH + ".gui";
    for (char& c : file)
      if (c == '\\') c = '/';
    ASSERT_TRUE(root.write(file, BigFaceBgLayout::layout(parts.picture, parts.tinted).build()));
  }
  void runFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      // One step of 33333333 ticks per frame, a thirtieth of a second, so animation advances at
      // the same rate however slowly the test runs.
      nativeStepClock(kTicksPerSecond / 30);
      GUIRoadFixtureOf::runFrames(1);
    }
  }
  // A scene without a layout of its own and a layout of the type on it.
  uAppLayout* standOnLayout(s32 type) {
    uScene* scene = units->createScene(uScene::LAYOUT_NONE);
    EXPECT_NE(scene, nullptr);
    auto* layout = new uAppLayout;
    layout->mType = type;
    EXPECT_TRUE(units->addUnit(layout, sAppUnit::LINE_LAYOUT, sAppUnit::MASK_PAUSE));
    if (scene) scene->setLayout(layout);
    return layout;
  }
  // Runs one frame between the creation and the lookup, so cameras set by a test afterwards reach
  // a GUI that has already been through a frame. The result can be null, which callers assert
  // against.
  uBigFaceBgGUI* makeGUI() {
    units->createBigFaceBgGUI();
    runFrames(1);
    return kxCast<uBigFaceBgGUI>(units->findUnit(sAppUnit::LINE_GUI, &uBigFaceBgGUI::DTI, 0));
  }
  ::testing::AssertionResult shows(KxColor want) {
    // The back buffer must be read again for each check; the pixel tested is the centre one, (160,
    // 240).
    readBack();
    return pixelIs(kWidth / 2, kHeight / 2, want, 6);
  }

  sAppFlag* flags = nullptr;
  sAppFilter* filters = nullptr;
  sAppFade* fade = nullptr;
};

TEST_F(BigFaceBgFrameRoadTest, ItIsDrawnOnlyOnTheCloseUpCamerasOfACuttingLayout) {
  writeLayout();
  uAppLayout* layout = standOnLayout(0);
  uBigFaceBgGUI* gui = makeGUI();
  ASSERT_NE(gui, nullptr);
  ASSERT_NE(gui->getPicture(), nullptr);
  ASSERT_NE(gui->getTinted(), nullptr);
  const KxColor white(255, 255, 255, 255);

  // Camera 3 here and 54 at the end stand for the cameras that are not close-ups.
  layout->setCamera(3);
  runFrames(2);
  EXPECT_FALSE(gui->isShown());
  EXPECT_TRUE(shows(kBackground));

  layout->setCamera(47);
  runFrames(2);
  EXPECT_TRUE(gui->isShown());
  EXPECT_EQ(gui->getPicture()->getSequenceId(), uBigFaceBgGUI::SEQUENCE_CAMERA_47);
  EXPECT_TRUE(shows(white));

  // 47 to 48 starts the second sequence once; staying on 48 runs it on.
  layout->setCamera(48);
  runFrames(1);
  EXPECT_EQ(gui->getPicture()->getSequenceId(), uBigFaceBgGUI::SEQUENCE_CAMERA_48);
  // Taken one frame after the switch. Five more frames should carry the sequence about five on;
  // the check asks for four. A sequence restarted on each frame would stay near this value and
  // fail.
  const f32 started = gui->getPicture()->getFrame();
  runFrames(5);
  EXPECT_EQ(gui->getPicture()->getSequenceId(), uBigFaceBgGUI::SEQUENCE_CAMERA_48);
  EXPECT_GE(gui->getPicture()->getFrame(), started + 4.0f) << "not restarted";
  EXPECT_TRUE(shows(white));

  layout->setCamera(54);
  runFrames(2);
  EXPECT_FALSE(gui->isShown());
  EXPECT_TRUE(shows(kBackground));
}

TEST_F(BigFaceBgFrameRoadTest, AMovingLayoutKeepsItHiddenOnCamera48) {
  writeLayout();
  uAppLayout* layout = standOnLayout(1);
  uBigFaceBgGUI* gui = makeGUI();
  ASSERT_NE(gui, nullptr);
  // The same camera shows the picture on a layout of type 0, so the type alone keeps it hidden
  // here. The sequence id staying 0 shows that no sequence was started either.
  layout->setCamera(48);
  runFrames(2);
  EXPECT_FALSE(gui->isShown());
  EXPECT_EQ(gui->getPicture()->getSequenceId(), 0);
  EXPECT_TRUE(shows(kBackground));
}

TEST_F(BigFaceBgFrameRoadTest, ThePictureTakesTheBackgroundFadersColourWithFullAlpha) {
  writeLayout();
  uAppLayout* layout = standOnLayout(0);
  uBigFaceBgGUI* gui = makeGUI();
  ASSERT_NE(gui, nullptr);
  layout->setCamera(47);
  // The requested alpha is 0.25 but pure red is expected: were that alpha used for blending, the
  // background would show through.
  fade->mpBgFader->request(KxVector4(1, 1, 1, 1), KxVector4(1.0f, 0.0f, 0.0f, 0.25f), 0.0f);
  runFrames(2);
  EXPECT_TRUE(shows(KxColor(255, 0, 0, 255)));
  fade->mpBgFader->request(KxVector4(1.0f, 0.0f, 0.0f, 0.25f), KxVector4(0.0f, 1.0f, 0.0f, 1.0f), 0.0f);
  runFrames(2);
  EXPECT_TRUE(shows(KxColor(0, 255, 0, 255)));
}

// Layout files are data: one without the picture or its tinted object is
// printed by the lookups and the GUI goes on hidden.
TEST_F(BigFaceBgFrameRoadTest, ALayoutWithoutItsPartsLeavesItHidden) {
  struct Case {
    const char* what;
    Parts parts;
    const char* printed;
  };
  const Case cases[] = {
      {"no instance 2", {false, true}, "uAppGUI::getObject() Instance is null.\ncGUIObject:id=253\n"},
      {"no object 253", {true, false}, "uAppGUI::getObject() cGUIObject is null.\nid=253\n"},
  };
  // Static, because the output hook below is a lambda without captures and can reach only a
  // variable of static storage. It is cleared for each case.
  static std::string printed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeLayout(c.parts);
    uAppLayout* layout = standOnLayout(0);
    printed.clear();
    nativeSetDebugOutput([](int, const char* text) { printed += text; });
    uBigFaceBgGUI* gui = makeGUI();
    // The hook comes off before the checks, so the text holds only what creating the GUI and its
    // first frame printed.
    nativeSetDebugOutput(nullptr);
    ASSERT_NE(gui, nullptr);
    EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
    EXPECT_EQ(gui->getTinted(), nullptr);
    // Camera 47 would show a complete layout, so a hidden GUI here comes from the missing part.
    layout->setCamera(47);
    runFrames(2);
    EXPECT_FALSE(gui->isShown());
    EXPECT_TRUE(shows(kBackground));
    // Each case clears away its GUI, scene and layout, since the next one looks its GUI up by type
    // at index 0 and could otherwise find this one.
    units->deleteBigFaceBgGUI();
    if (uScene* scene = kxCast<uScene>(units->findUnit(sAppUnit::LINE_LAYOUT, &uScene::DTI, 0))) scene->kill();
    layout->kill();
    runFrames(2);
  }
}

}  // namespace
