// The sample and debug areas, entered through the game's area system with the
// unit, camera and fade systems they reach.
#include "game/framework/aGrid.h"

#include <gtest/gtest.h>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/aSample.h"
#include "engine/framework/aViewer.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/model/uLight.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uParallaxGUITest.h"
#include "game/menu/aScrnCheck.h"

namespace {

class DebugAreaTest : public ::testing::Test {
 protected:
  void SetUp() override { KxDTI::sortAll(); }

  // Carries out a request and starts what it created.
  void enter(const KxDTI* area) {
    mArea.request(area);
    mArea.update();
    mArea.update();
  }
  const char* nameAt(u32 level) const {
    const cArea* a = mArea.getArea(level);
    return a ? a->getName() : "(none)";
  }
  // The units of a move line, in order.
  std::vector<cUnit*> line(u32 index) {
    std::vector<cUnit*> units;
    for (cUnit* u = mUnit.getMoveLine(index)->getHead(); u; u = u->getNext()) units.push_back(u);
    return units;
  }

  sAppUnit mUnit;
  sAppCamera mCamera;
  sAppFade mFade;
  sAppArea mArea;
};

}  // namespace

TEST_F(DebugAreaTest, TheGridShowsViewportZeroOnAGreyBackground) {
  mCamera.setViewportEnable(1, true);
  enter(&aGrid::DTI);
  ASSERT_EQ(mArea.getDepth(), 1u);  // outside aGame
  EXPECT_STREQ(nameAt(0), "aGrid");
  EXPECT_EQ(mCamera.getCurrentCamera(), nullptr);
  EXPECT_TRUE(mCamera.isViewportEnable(0));
  EXPECT_FALSE(mCamera.isViewportEnable(1));
  EXPECT_FALSE(mCamera.isViewportEnable(2));
  EXPECT_EQ(mCamera.getClearColor(), 0xff404040u);

  // The GUI variant lives inside the grid: the grid stays.
  const cArea* grid = mArea.getArea(0);
  enter(&aGridGUI::DTI);
  ASSERT_EQ(mArea.getDepth(), 2u);
  EXPECT_EQ(mArea.getArea(0), grid);
  EXPECT_STREQ(nameAt(1), "aGridGUI");
  EXPECT_FALSE(mCamera.isViewportEnable(0));
  EXPECT_FALSE(mCamera.isViewportEnable(1));
  EXPECT_TRUE(mCamera.isViewportEnable(2));

  mArea.reset();
  EXPECT_EQ(mCamera.getClearColor(), 0xff000000u);
}

TEST_F(DebugAreaTest, EnteringTheGridFromAGameScreenEndsTheScreenAndAGame) {
  enter(&aScrnCheck::DTI);
  ASSERT_EQ(mArea.getDepth(), 2u);
  auto* screenUnit = new uFreeCamera;
  ASSERT_TRUE(mUnit.addUnit(screenUnit, 0, 1));
  auto* staticUnit = new uFreeCamera;
  ASSERT_TRUE(mUnit.addUnit(staticUnit, 0, 1ull << sAppUnit::GROUP_STATIC));
  enter(&aGrid::DTI);
  ASSERT_EQ(mArea.getDepth(), 1u);
  EXPECT_STREQ(nameAt(0), "aGrid");
  // The game screen's end killed what lies outside the STATIC group.
  EXPECT_EQ(screenUnit->getBeFlag(), u32(cUnit::STATE_KILL));
  EXPECT_EQ(staticUnit->getBeFlag(), u32(cUnit::STATE_NEW));
}

TEST_F(DebugAreaTest, TheViewerBringsACameraAndTwoLightsAndLeavesNoUnitBehind) {
  enter(&aViewer::DTI);
  ASSERT_EQ(mArea.getDepth(), 1u);
  const std::vector<cUnit*> cameras = line(1);
  const std::vector<cUnit*> lights = line(3);
  ASSERT_EQ(cameras.size(), 1u);
  ASSERT_EQ(lights.size(), 2u);
  EXPECT_NE(kxCast<uFreeCamera>(cameras[0]), nullptr);
  auto* infinite = kxCast<uInfiniteLight>(lights[0]);
  ASSERT_NE(infinite, nullptr);
  EXPECT_EQ(infinite->mDir.x, 0.5f);
  EXPECT_EQ(infinite->mDir.y, 1.0f);
  EXPECT_EQ(infinite->mDir.z, 0.2f);
  EXPECT_NE(kxCast<uHemiSphereLight>(lights[1]), nullptr);
  EXPECT_EQ(lights[0]->getUnitGroup() & 4, 4u);  // the light group
  EXPECT_EQ(mCamera.getCurrentCamera(), cameras[0]);
  EXPECT_EQ(mCamera.getViewport(0)->getCamera(), cameras[0]);
  EXPECT_EQ(mCamera.getClearColor(), 0xff404040u);

  // Units that game code made meanwhile die too; a Fix unit stays.
  auto* later = new uFreeCamera;
  ASSERT_TRUE(mUnit.addUnit(later, 5, 0));
  auto* fixed = new uFreeCamera;
  fixed->setFix(true);
  ASSERT_TRUE(mUnit.addUnit(fixed, 5, 0));
  enter(&aSample::DTI);
  EXPECT_EQ(cameras[0]->getBeFlag(), u32(cUnit::STATE_KILL));
  EXPECT_EQ(lights[0]->getBeFlag(), u32(cUnit::STATE_KILL));
  EXPECT_EQ(lights[1]->getBeFlag(), u32(cUnit::STATE_KILL));
  EXPECT_EQ(later->getBeFlag(), u32(cUnit::STATE_KILL));
  EXPECT_EQ(fixed->getBeFlag(), u32(cUnit::STATE_NEW));

  // The sample area: a new free camera controls the view.
  EXPECT_STREQ(nameAt(0), "aSample");
  const std::vector<cUnit*> sampleLine = line(1);
  ASSERT_EQ(sampleLine.size(), 2u);  // the viewer's camera is killed, not yet deleted
  EXPECT_EQ(mCamera.getCurrentCamera(), sampleLine[1]);
}

// Without the game's camera system the sample area still hands its camera to
// the engine's: it becomes the controlled camera.
TEST(aSample, GivesItsCameraToTheEngineCameraSystem) {
  sUnit units;
  sCamera camera;
  aSample area;
  area.start();
  cUnit* head = units.getMoveLine(1)->getHead();
  ASSERT_NE(kxCast<uFreeCamera>(head), nullptr);
  EXPECT_EQ(camera.getControlCamera(), head);
  area.end();
  EXPECT_EQ(head->getBeFlag(), u32(cUnit::STATE_KILL));
}

TEST(uParallaxGUITest, ListsItsInstancesFirstAndFindsNoneBeforeLayoutsLoad) {
  uParallaxGUITest gui;
  EXPECT_STREQ(gui.getGUIPath(), "UI\\test\\ui_parallax");
  KxPropertyList list;
  gui.registerProperties(&list);
  ASSERT_GE(list.getCount(), 3u);
  EXPECT_STREQ(list.getProperty(0)->getName(), "mpNull");
  EXPECT_STREQ(list.getProperty(1)->getName(), "mpAnim[ SIDE_L ]");
  EXPECT_STREQ(list.getProperty(2)->getName(), "mpAnim[ SIDE_R ]");
  EXPECT_EQ(list.getProperty(0)->getType(), KX_PROP_CLASSREF);
  EXPECT_NE(list.findProperty("Move"), nullptr);  // the unit's own follow
  gui.setup();
  EXPECT_EQ(gui.mpNull, nullptr);
  EXPECT_EQ(gui.mpAnim[uParallaxGUITest::SIDE_L], nullptr);
  EXPECT_EQ(gui.mpAnim[uParallaxGUITest::SIDE_R], nullptr);
}

TEST(cGUIInstNull, KeepsAFourBitDepthState) {
  cGUIInstNull null;
  null.setDepthState(0x13);
  EXPECT_EQ(null.getDepthState(), 3u);
}
