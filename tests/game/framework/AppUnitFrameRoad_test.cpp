// The unit hub inside the game's main system, run headless on its game
// thread: the common GUIs from start-up, slot units and characters on
// several lines, and the end of a game screen.
#include <gtest/gtest.h>

#include "game/character/uActCharacter.h"
#include "game/character/uCharacter.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uAppGUI.h"
#include "game/movie/uMovieAnime.h"
#include "game/script/uMsgWndGUI.h"
#include "game/special/uKokoroDemoGUI.h"
#include "game/special/uSpiritAssertionChangeGUI.h"
#include "tests/support/GameMainFixture.h"

namespace {

using AppUnitFrameRoad = kxtest::GameMainTest;

}  // namespace

TEST_F(AppUnitFrameRoad, AScreenEndLeavesOnlyTheStaticUnits) {
  sAppUnit* hub = mpMain->getUnit();
  ASSERT_EQ(hub, sAppUnit::get());
  mpGame->run([&] {
    EXPECT_TRUE(hub->isExistLoadingIconGUI() && hub->isExistSkipGUI() && hub->isExistBackBtnGUI() &&
                hub->isExistScreenFrameGUI());
    hub->createMsgWndGUI();
    hub->createSubPanelCtrlGUI();
    hub->createKokoroDemoGUI();
    hub->createSpiritAssertionChangeGUI();
    hub->createSysMsgGUI();
    // A movie unit of the STATIC group (the hub's own would go at once: this
    // fixture has no movie table to start it from).
    EXPECT_TRUE(hub->addUnit(new uMovieAnime, sAppUnit::LINE_GUI, sAppUnit::MASK_STATIC));
    EXPECT_NE(hub->addCharacter(999, 999, nullptr), nullptr);
    EXPECT_NE(hub->addCharacter(82, 82, nullptr), nullptr);
  });
  frame();
  frame();
  mpGame->run([&] {
    EXPECT_EQ(hub->countUnit(10, &uCharacter::DTI), 1u);
    EXPECT_EQ(hub->countUnit(10, &uActCharacter::DTI), 0u);
    EXPECT_NE(hub->findUnit(11, &uActCharacter111::DTI, 0), nullptr);
    EXPECT_EQ(hub->countUnit(16, &uSubPanelCtrlGUI::DTI), 1u);
    EXPECT_EQ(hub->countUnit(18, &uKokoroDemoGUI::DTI), 1u);
    EXPECT_EQ(hub->countUnit(19, &uSpiritAssertionChangeGUI::DTI), 1u);
    EXPECT_TRUE(hub->getMsgWndGUI()->isAlive());
    hub->killAllUnit();  // the screen ends
  });
  frame();
  mpGame->run([&] {
    EXPECT_FALSE(hub->isExistMsgWndGUI() || hub->isExistSubPanelCtrlGUI() || hub->isExistKokoroDemoGUI() ||
                 hub->isExistSpiritAssertionChangeGUI());
    EXPECT_TRUE(hub->isExistLoadingIconGUI() && hub->isExistSkipGUI() && hub->isExistBackBtnGUI() &&
                hub->isExistScreenFrameGUI() && hub->isExistSysMsgGUI());
    EXPECT_EQ(hub->countUnit(sAppUnit::LINE_GUI, &uMovieAnime::DTI), 1u);
  });
  frame();
  frame();
  mpGame->run([&] {
    for (u32 line : {10u, 11u}) EXPECT_EQ(hub->countUnit(line, &cUnit::DTI), 0u) << line;
    EXPECT_EQ(hub->countUnit(17, &uMsgWndGUI::DTI), 0u);
    EXPECT_EQ(hub->countUnit(18, &cUnit::DTI), 0u);
    EXPECT_EQ(hub->countUnit(16, &uAppGUI::DTI), 2u);  // the back button and the system message window
  });
}
