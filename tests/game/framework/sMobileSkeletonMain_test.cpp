// The game's main system: the order in which it creates, sets up, calls and
// deletes its systems, its frame timing, and the first area it asks for.
#include "game/framework/sMobileSkeletonMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/KxStream.h"

#include "engine/ai/sAI.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/sZone.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/sAppDeltaTime.h"
#include "engine/framework/sAppGesture.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sCapture.h"
#include "engine/framework/sDevice.h"
#include "engine/framework/sKeyboard.h"
#include "engine/framework/sMouse.h"
#include "engine/framework/sTool.h"
#include "engine/gui/sSystemFont.h"
#include "engine/network/sNetwork.h"
#include "engine/network/sRemoteProcedure.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sRender.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/sAppCloudStorage.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "platform/ios/sCloudStorage.h"
#include "platform/ios/sLocalNotification.h"
#include "tests/support/GameMainFixture.h"

using kxtest::TraceLog;
using Main = sMobileSkeletonMain;

namespace {

// A unit that records how often the first pass reaches it and in which order the second and third
// passes do. Reading the counters after a few frames tells whether a pass was skipped, repeated or
// swapped.
class uFrameProbe : public cUnit {
  KX_DECLARE_DTI(uFrameProbe)
 public:
  void move() override { ++mMoves; }
  // Each pass appends its digit: one frame gives 23 and two frames give 2323, while swapped passes
  // would give 3232.
  void moveSecond() override { mOrder = mOrder * 10 + 2; }
  void moveThird() override { mOrder = mOrder * 10 + 3; }
  u32 mMoves = 0;
  u32 mOrder = 0;
};
KX_DEFINE_DTI(uFrameProbe, cUnit, 0);

using sMobileSkeletonMainTest = kxtest::GameMainTest;

}  // namespace

// The fixture has already started the game when the test body runs, so the log holds the whole
// start-up and must not be cleared here. Each entry is a class name and a call, and the list is in
// call order.
TEST_F(sMobileSkeletonMainTest, CreatesAndSetsUpTheSystemsInTheirOrder) {
  const std::vector<std::string> expected = {
      "sAppResource:create", "sRender:create", "sAppFlag:create", "sNetwork:create", "sRemoteProcedure:create",
      "sCloudStorage:create", "sAppCloudStorage:create", "sShader:create", "sAppUnit:create",
      "sCollision:create", "sZone:create", "sKeyboard:create", "sMouse:create", "sAppPad:create",
      "sAppToolIOS:create", "sAppCamera:create", "sScene:create", "sAppGUI:create", "sAppGUI:10",
      "sAppEffect:create", "sCapture:create", "sAppArea:create", "sAI:create", "sAppSound:create",
      "sAppGesture:create", "sPrimitive:create", "sSystemFont:create", "sSystemFont:10",
      "sLocalNotification:create", "sAppSaveData:create", "sAppTouch:create", "sDevice:create",
      "sAppFade:create", "sAppFilter:create", "sScenario:create", "sAppDeltaTime:create",
      // start-up set-up calls
      "sAppPad:setup", "sAppEffect:setup", "sAppSaveData:init", "sAppSound:setup", "sAppGUI:resetGUI",
      "sScenario:reset", "sAppResource:addCommonArchive", "sAppSound:loadStartup", "sAppGUI:loadSystemFont",
      "sAppCamera:setup", "sAppFilter:createFilters", "sAppFade:setup", "sAppUnit:createCommonGUI",
      "sAppArea:11"};
  // Creation and set-up calls are taken together in one list, so the comparison also proves that
  // the set-up calls come only after the last system is created.
  EXPECT_EQ(TraceLog::get().take({Main::TRACE_CREATE, Main::TRACE_SETUP}), expected);
}

// A whole frame is compared entry by entry, so a missing, extra or moved call fails. A new system
// that takes part in the frame needs its entries at the right places.
TEST_F(sMobileSkeletonMainTest, AFrameCallsTheSystemsInTheFrameOrder) {
  // The start-up's entries are dropped so that the list begins with this frame.
  TraceLog::get().clear();
  frame();
  // Entries stand in call order, not in the order of their numbers: sAppUnit:11 is the second unit
  // pass and sAppUnit:10 the third. The renderer's update is among the closing calls, after all
  // the other systems have updated except sCapture.
  const std::vector<std::string> expected = {
      // frame begin of each class
      "sAppResource:10", "sShader:beginFrame", "sAppToolIOS:10", "sAppEffect:10", "sCollision:beginFrame",
      "sZone:10", "sPrimitive:10", "sAppGUI:11", "sRender:beginFrame", "sAppEffect:resetOffsets",
      // updates up to the first unit pass
      "sDevice:7", "sAppArea:7", "sKeyboard:7", "sMouse:7", "sAppPad:7", "sAI:7", "sScenario:7",
      "sAppDeltaTime:7", "sAppUnit:7", "sCollision:7", "sAppGUI:7",
      // second and third unit passes
      "sAppUnit:11", "sAppUnit:10", "sAppUnit:updateDrawGroup", "sAI:runSecondPass",
      // the remaining updates
      "sAppEffect:7", "sAppCamera:7", "sZone:7", "sAppSound:7", "sAppGesture:7", "sAppTouch:7", "sScene:7",
      "sAppToolIOS:7", "sRemoteProcedure:7", "sNetwork:7", "sAppCloudStorage:7", "sAppResource:7",
      "sSystemFont:7", "sLocalNotification:7", "sAppSaveData:7", "sAppFade:7", "sAppFilter:7", "sAppFlag:7",
      "sPrimitive:7",
      // closing calls
      "sCollision:10", "sRender:7", "sAppGUI:12", "sRender:waitFrameExecuted", "sPrimitive:11", "sCapture:7"};
  EXPECT_EQ(TraceLog::get().take({Main::TRACE_FRAME}), expected);
  EXPECT_EQ(mpMain->getRender()->getRecordedFrames(), 1);
}

// The offsets are normally cleared at the start of each frame. During a pause that call has to be
// left out, or a quake offset would vanish while the picture stands still.
TEST_F(sMobileSkeletonMainTest, WhilePausedTheEffectOffsetsStay) {
  const KxVector3 offset(1.0f, 2.0f, 3.0f);
  mpMain->getEffect()->mCameraQuakeOffset[0] = offset;
  mpMain->setPause(true);
  TraceLog::get().clear();
  frame();
  const std::vector<std::string> calls = TraceLog::get().take({Main::TRACE_FRAME});
  // Only the absence of this one call is checked, so the test does not depend on what else a
  // paused frame does.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "sAppEffect:resetOffsets"), 0);
  EXPECT_EQ(mpMain->getEffect()->mCameraQuakeOffset[0].x, 1.0f);

  mpMain->setPause(false);
  frame();
  // The first frame after the pause clears the offset again, which shows that the value survived
  // because of the pause and not because clearing had stopped working.
  EXPECT_EQ(mpMain->getEffect()->mCameraQuakeOffset[0].x, 0.0f);
}

TEST_F(sMobileSkeletonMainTest, DeletesTheSystemsInTheTeardownOrder) {
  // One frame is run first so that the start-up areas have been entered and the teardown has a
  // running game to take apart.
  frame();
  TraceLog::get().clear();
  // The main system is gone after this call, so mpMain must not be used any more; the checks below
  // go through the static getters.
  deleteMain();
  // The teardown is not simply the creation reversed. The effect system gets a preDelete call long
  // before its delete, and the unit system is deleted between the two. The resource system goes
  // nearly last, after the renderer, and the pool blocks are freed after everything else.
  const std::vector<std::string> expected = {
      "sAppUnit:deleteCommonGUI", "sAppResource:releaseArchiveLists", "sAppResource:shutdown", "sAI:6",
      "sAppSaveData:delete", "sPrimitive:delete", "sAppEffect:preDelete",
      "sAppFlag:delete", "sAppFilter:delete", "sAppFade:delete", "sAppArea:delete", "sScenario:delete",
      "sAppDeltaTime:delete", "sCapture:delete", "sAppPad:delete", "sMouse:delete", "sKeyboard:delete",
      "sAppToolIOS:delete", "sAppCamera:delete", "sAppUnit:delete", "sCollision:delete", "sZone:delete",
      "sCloudStorage:destroy", "sSystemFont:destroy", "sLocalNotification:destroy",
      "sAppGUI:delete", "sAppSound:delete", "sAppTouch:delete", "sAppGesture:delete", "sAppEffect:delete",
      "sScene:delete", "sShader:delete", "sRemoteProcedure:delete", "sNetwork:delete", "sRender:delete",
      "sAI:delete", "sAppCloudStorage:delete", "sAppResource:delete", "sDevice:destroy", "-:freePoolBlocks"};
  EXPECT_EQ(TraceLog::get().take({Main::TRACE_DESTROY}), expected);
  // Nothing of the run is left behind.
  EXPECT_EQ(sRender::get(), nullptr);
  // The getters belong to the base classes, so the check on sResource also covers the sAppResource
  // object that was created. A pointer left set would reach the next main system or a later caller
  // as a dangling one.
  EXPECT_EQ(sResource::get(), nullptr);
  EXPECT_EQ(sUnit::get(), nullptr);
  EXPECT_EQ(sArea::get(), nullptr);
  EXPECT_EQ(sSystemFont::get(), nullptr);
  EXPECT_EQ(sCloudStorage::get(), nullptr);
  EXPECT_EQ(sLocalNotification::get(), nullptr);
  EXPECT_EQ(sDevice::get(), nullptr);
  EXPECT_EQ(sPrimitive::get(), nullptr);
  EXPECT_EQ(sToolBase::get(), nullptr);
  EXPECT_EQ(sMain::get(), nullptr);
}

// Each broadcast has a call order of its own, so three separate lists are needed. They also differ
// in membership: sPrimitive and sAppSaveData take part in the debug menu but not in the reset.
TEST_F(sMobileSkeletonMainTest, BroadcastsResetDebugMenuAndOriginShiftInTheirOrders) {
  TraceLog::get().clear();
  mpGame->run([this] { mpMain->reset(); });
  const std::vector<std::string> reset = {
      "sDevice:6", "sAppFade:6", "sAppFilter:6", "sAppFlag:6", "sAppArea:6", "sCapture:6", "sRender:6",
      "sRemoteProcedure:6", "sNetwork:6", "sAppResource:6", "sShader:6", "sAppGUI:6", "sAppUnit:6",
      "sCollision:6", "sZone:6", "sKeyboard:6", "sMouse:6", "sAppPad:6", "sAppToolIOS:6", "sAppCamera:6",
      "sAppEffect:6", "sScene:6", "sAI:6", "sAppSound:6", "sAppGesture:6", "sAppTouch:6", "sAppCloudStorage:6",
      "sScenario:6", "sAppDeltaTime:6"};
  // Each kind of call is recorded under its own category and taken by it, so the log needs no
  // clearing between the three broadcasts.
  EXPECT_EQ(TraceLog::get().take({Main::TRACE_RESET}), reset);

  KxPropertyList menu;
  mpGame->run([&] { mpMain->addDebugMenu(&menu); });
  const std::vector<std::string> debugMenu = {
      "sScenario:8", "sAppDeltaTime:8", "sAppToolIOS:8", "sAppArea:8", "sAppResource:8", "sRender:8",
      "sRemoteProcedure:8", "sNetwork:8", "sMobileSkeletonMain:8", "sAppUnit:8", "sCollision:8", "sZone:8",
      "sAppCamera:8", "sAppPad:8", "sMouse:8", "sKeyboard:8", "sAppEffect:8", "sShader:8", "sAppSound:8",
      "sAppGesture:8", "sAppTouch:8", "sDevice:8", "sCapture:8", "sPrimitive:8", "sAppGUI:8", "sAI:8",
      "sAppCloudStorage:8", "sAppSaveData:8", "sAppFade:8", "sAppFilter:8", "sAppFlag:8"};
  EXPECT_EQ(TraceLog::get().take({Main::TRACE_DEBUG_MENU}), debugMenu);
  // The main system's own entries sit between the two groups.
  EXPECT_NE(menu.findProperty("Reload"), nullptr);
  EXPECT_NE(menu.findProperty(KX_PROP_EVENT, "Exit"), nullptr);

  // Fewer systems take part in an origin shift; sDevice, sAppArea and sAppTouch, for example, get
  // no call.
  mpGame->run([this] { mpMain->shiftOrigin(KxVector3(1, 2, 3), KxVector3(4, 5, 6)); });
  const std::vector<std::string> shift = {
      "sRender:9", "sCapture:9", "sAppToolIOS:9", "sAppCamera:9", "sAppPad:9", "sMouse:9", "sKeyboard:9",
      "sAppEffect:9", "sAppResource:9", "sShader:9", "sScene:9", "sAppGUI:9", "sAI:9", "sAppSound:9",
      "sAppGesture:9", "sAppUnit:9", "sCollision:9", "sZone:9"};
  EXPECT_EQ(TraceLog::get().take({Main::TRACE_ORIGIN_SHIFT}), shift);
}

// These values come from the start-up alone, as no frame has been run. A change to the game's
// configuration has to be matched here.
TEST_F(sMobileSkeletonMainTest, SetsTheGamesFrameTimingAndStartUpState) {
  EXPECT_EQ(mpMain->getDeltaTimeBorder(), 20.0f);
  EXPECT_EQ(mpMain->getDeltaTimeLimite(), 3.0f);
  EXPECT_EQ(mpMain->getFps(), 30.0f);
  EXPECT_EQ(mpMain->getMaxFps(), 60.0f);
  // The interval follows from the rates: a maximum of 60 divided by the game's 30 presents on
  // every second refresh.
  EXPECT_EQ(mpMain->getRender()->getPresentInterval(), 2u);
  EXPECT_EQ(mpMain->getGameOrientation(), 1u);
  EXPECT_EQ(mpMain->getDeviceOrientation(), 4u);
  // With 32 lines the valid indices are 0 to 31. The effect system places units on lines as high
  // as 31, so a smaller count would leave it without them.
  EXPECT_EQ(mpMain->getUnit()->getLineCount(), 32u);
  EXPECT_EQ(mpMain->getUnit()->getGroupCount(), 64u);
  // Each language setting has to start at 1, not just the first one.
  for (u32 i = 0; i < sGUI::LANGUAGE_SETTINGS; ++i) EXPECT_EQ(mpMain->getGUI()->getLanguageId(i), 1u);
  for (u32 i = 0; i < sNetwork::USER_MAX; ++i) {
    EXPECT_EQ(mpMain->getNetwork()->getContext(i)->getService(), 8);
    EXPECT_EQ(mpMain->getNetwork()->getContext(i)->getOption(), 0);
  }
  EXPECT_EQ(mpMain->getNetwork()->getOption(), 0);
  // Asserted because the next two checks dereference the core.
  ASSERT_NE(mpMain->getNetwork()->getCore(), nullptr);
  EXPECT_TRUE(mpMain->getNetwork()->getCore()->isEnabledA());
  EXPECT_FALSE(mpMain->getNetwork()->getCore()->isEnabledPeerToPeer());
  // The game's cloud system has to use the very object the main system holds, not a storage of its
  // own.
  EXPECT_EQ(mpMain->getAppCloud()->getCloudStorage(), mpMain->getCloudStorage());
  EXPECT_EQ(mpMain->getCamera()->getClearColor(), 0xff000000u);
  EXPECT_EQ(mpMain->getScene()->getCapacity(), 2048u);
  // 1 << 20 is 1048576 and 2 << 20 is 2097152; the two primitive managers have separate budgets of
  // the same size.
  EXPECT_EQ(mpMain->getPrimitive()->getBufferManager()->getTotalSize(), 1u << 20);
  EXPECT_EQ(mpMain->getPrimitive()->getTagManager()->getTotalSize(), 1u << 20);
  EXPECT_EQ(mpMain->getRender()->getSetup().commandMemory, 2u << 20);
  // Patching is off, yet the folder is already set, so the two settings are independent.
  EXPECT_FALSE(mpMain->getResource()->isPatchEnabled());
  EXPECT_STREQ(mpMain->getResource()->getPatchFolder(), "apps://patches");
  // Shared heaps lock on every operation.
  EXPECT_TRUE(kxGetCategoryAllocator(KX_CATEGORY_GLOBAL)->getAttr() & KX_ALLOC_LOCK);
  // Only the lock bit is masked out, so other attributes of the allocator may change without
  // failing the test.
  EXPECT_TRUE(cSystem::DTI.getAllocator()->getAttr() & KX_ALLOC_LOCK);
}

// The mode switches the rate and the interval together: true gives 60 and interval 1, false gives
// 30 and interval 2. The maximum stays 60, so the interval is again the maximum divided by the
// rate.
TEST_F(sMobileSkeletonMainTest, FrameRateModeSwitchesThePresentInterval) {
  mpMain->setFrameRateMode(true);
  EXPECT_EQ(mpMain->getFps(), 60.0f);
  EXPECT_EQ(mpMain->getRender()->getPresentInterval(), 1u);
  mpMain->setFrameRateMode(false);
  EXPECT_EQ(mpMain->getFps(), 30.0f);
  EXPECT_EQ(mpMain->getMaxFps(), 60.0f);
  EXPECT_EQ(mpMain->getRender()->getPresentInterval(), 2u);
}

TEST_F(sMobileSkeletonMainTest, LayoutCoordinatesScaleToTheMainViewport) {
  // The rectangle is given by its edges, so the size is 970 - 10 = 960 by 1620 - 20 = 1600.
  mpMain->getCamera()->setMainViewport(KxRect(10, 20, 970, 1620));
  EXPECT_EQ(mpMain->getViewportWidth(), 960.0f);
  EXPECT_EQ(mpMain->getViewportHeight(), 1600.0f);
  // EXPECT_EQ compares floats exactly, so the full layout height of 1066 must give the viewport
  // height to the last bit. A scale that is rounded differently could fail here.
  EXPECT_EQ(mpMain->toViewportY(1066.0f), mpMain->getViewportHeight());
  EXPECT_EQ(mpMain->toViewportX(640.0f), mpMain->getViewportWidth());
  // The layout is 640 wide, so the horizontal scale is 960 / 640 = 1.5 and 320 becomes 480. The
  // results are lengths without the viewport's own offset: 640 maps to 960, not to the right edge
  // at 970.
  EXPECT_EQ(mpMain->toViewportX(320.0f), 480.0f);
}

// Starting from the base class's last property, the test steps through the rest of the list and
// expects one reference per row. Adding, renaming or moving a system's property therefore needs
// the same change in the table.
TEST_F(sMobileSkeletonMainTest, ListsEverySystemAfterTheMainSystemsProperties) {
  KxPropertyList list;
  mpMain->registerProperties(&list);
  const KxProperty* p = list.findProperty("mAutoSleep");  // the last of sMain's
  ASSERT_NE(p, nullptr);
  struct Row {
    const char* name;
    const KxObject* system;
    u16 flags;
  };
  // The systems down to AppCloud carry the flags 0x500 and those from mpPrimitive on carry none.
  // Touch and AppCloud are listed without the mp prefix; names appear in saved scene files, so a
  // rename also changes what those files contain.
  const Row rows[] = {
      {"mpDevice", mpMain->getDevice(), 0x500},
      {"mpRender", mpMain->getRender(), 0x500},
      {"mpShader", mpMain->getShader(), 0x500},
      {"mpUnit", mpMain->getUnit(), 0x500},
      {"mpCollision", mpMain->getCollision(), 0x500},
      {"mpZone", mpMain->getZone(), 0x500},
      {"mpTool", mpMain->getTool(), 0x500},
      {"mpArea", mpMain->getArea(), 0x500},
      {"mpResource", mpMain->getResource(), 0x500},
      {"mpCamera", mpMain->getCamera(), 0x500},
      {"mpPad", mpMain->getPad(), 0x500},
      {"mpMouse", mpMain->getMouse(), 0x500},
      {"mpKeyboard", mpMain->getKeyboard(), 0x500},
      {"mpEffect", mpMain->getEffect(), 0x500},
      {"mpGUI", mpMain->getGUI(), 0x500},
      {"mpSound", mpMain->getSound(), 0x500},
      {"mpGesture", mpMain->getGesture(), 0x500},
      {"Touch", mpMain->getTouch(), 0x500},
      {"mpCapture", mpMain->getCapture(), 0x500},
      {"mpScene", mpMain->getScene(), 0x500},
      {"AppCloud", mpMain->getAppCloud(), 0x500},
      {"mpPrimitive", mpMain->getPrimitive(), 0},
      {"mpRPC", mpMain->getRPC(), 0},
      {"mpNetwork", mpMain->getNetwork(), 0},
      {"mpAI", mpMain->getAI(), 0},
      {"mpSavedata", mpMain->getSavedata(), 0},
      {"mpAppFade", mpMain->getAppFade(), 0},
      {"mpAppFilter", mpMain->getAppFilter(), 0},
      {"mpAppFlag", mpMain->getAppFlag(), 0},
      {"mpScenario", mpMain->getScenario(), 0},
      {"mpAppDeltaTime", mpMain->getAppDeltaTime(), 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Stepping comes before the checks, because p still points at the previous row's property, or
    // at mAutoSleep in the first round.
    p = p->getNewer();
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->getName(), r.name);
    EXPECT_EQ(p->getType(), KX_PROP_CLASSREF);
    EXPECT_EQ(p->getFlags(), r.flags);
    EXPECT_EQ(p->getClass(), r.system);
  }
  // Nothing may follow the last row, so a system appended to the list without a row is noticed.
  EXPECT_EQ(p->getNewer(), nullptr);
}

TEST_F(sMobileSkeletonMainTest, AsksForTheStartUpCheckScreenAndEntersItInTheFirstFrames) {
  sAppArea* area = mpMain->getArea();
  // The start-up only asks for the area. The request stays pending until a frame carries it out.
  EXPECT_EQ(area->getPending(), &aScrnCheck::DTI);
  EXPECT_EQ(area->getDepth(), 0u);  // no area before the first frame
  frame();
  // Asserted because the next lines index both levels: the game area at 0 and the check screen
  // above it at 1.
  ASSERT_EQ(area->getDepth(), 2u);
  EXPECT_EQ(area->getArea(0)->getDTI(), &aGame::DTI);
  EXPECT_EQ(area->getArea(1)->getDTI(), &aScrnCheck::DTI);
  EXPECT_EQ(area->getPending(), nullptr);
  // Entering and initialising happen in different frames: the screen is on the stack after the
  // first frame but counts as initialised only after the second.
  EXPECT_FALSE(area->getArea(1)->isInit());
  frame();
  EXPECT_TRUE(area->getArea(0)->isInit());
  EXPECT_TRUE(area->getArea(1)->isInit());
}

TEST_F(sMobileSkeletonMainTest, AFrameRunsTheThreeUnitPassesAndTheTimeFactor) {
  // The static group outlives the start-up's screen changes; the reference
  // tells if the unit was killed all the same.
  auto* added = new uFrameProbe;
  // The unit has to be in the system before the first frame, or the counts below would be one
  // short.
  ASSERT_TRUE(mpMain->getUnit()->addUnit(added, 0, sAppUnit::MASK_STATIC));
  cUnitRef<uFrameProbe> unit(added);
  frame();
  frame(150 * 1000000u);  // 4.5 frames: the game's limit hands out 3
  ASSERT_TRUE(unit);
  // The long frame still calls move() just once. Lost time is handed to the unit through its delta
  // time, here 3, and not by repeating passes, so movement code has to scale by that factor.
  EXPECT_EQ(unit->mMoves, 2u);
  // Two frames of second pass then third pass append 23 twice.
  EXPECT_EQ(unit->mOrder, 2323u);
  EXPECT_FLOAT_EQ(unit->getDeltaTime(), 3.0f);
  EXPECT_FLOAT_EQ(mpMain->getAppDeltaTime()->getCurrentDeltaTime(), 3.0f);

  // A quit request still lets the frame's passes and the hand-off run.
  mpMain->requestQuit();
  frame();
  ASSERT_TRUE(unit);
  // The third call shows that the frame in which the quit is requested is still a complete one;
  // the renderer's count of 3 shows the same for the hand-off.
  EXPECT_EQ(unit->mMoves, 3u);
  EXPECT_EQ(mpMain->getRender()->getRecordedFrames(), 3);
}

TEST_F(sMobileSkeletonMainTest, SceneAndConfigurationFilesKeepTheSystems) {
  // Without this frame the area stack would still be empty and there would be no screen to compare
  // after loading.
  frame();  // the start-up areas are active
  sAppArea* area = mpMain->getArea();
  const cArea* screen = area->getArea(1);
  ASSERT_NE(screen, nullptr);
  // The first round saves and loads a scene, the second a configuration. Both run on the same main
  // system, so the second also works on one that has already been loaded into.
  for (bool config : {false, true}) {
    SCOPED_TRACE(config ? "configuration" : "scene");
    mpMain->setFps(config ? 60.0f : 30.0f);
    KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
    ASSERT_TRUE(config ? mpMain->saveConfig(&out) : mpMain->saveScene(&out));
    // The length is passed explicitly, so the text ends at the last byte written and does not
    // depend on a terminating zero.
    const std::string text(static_cast<char*>(out.getBuffer()), out.getPosition());
    EXPECT_NE(text.find("type=\"sMobileSkeletonMain\""), std::string::npos);
    EXPECT_NE(text.find("name=\"mpUnit\" type=\"sAppUnit\""), std::string::npos);
    // 45 differs from both saved rates, 30 and 60, so the value after loading tells whether the
    // file restored the rate.
    mpMain->setFps(45.0f);
    sRender* render = mpMain->getRender();
    sAppUnit* unit = mpMain->getUnit();
    // The reading stream is built on the buffer that out owns and covers only the bytes written.
    // Being declared later, it is destroyed first, so the buffer outlives it.
    KxMemoryStream in(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
    ASSERT_TRUE(config ? mpMain->loadConfig(&in) : mpMain->loadScene(&in));
    // Loading fills the systems in place; the running areas stay as they are.
    EXPECT_EQ(mpMain->getRender(), render);
    EXPECT_EQ(mpMain->getUnit(), unit);
    EXPECT_EQ(area->getArea(1), screen);
    EXPECT_EQ(area->getDepth(), 2u);
    // The frame rate belongs to the configuration: loading one brings back 60, while loading a
    // scene leaves the 45 set just before.
    EXPECT_EQ(mpMain->getFps(), config ? 60.0f : 45.0f);
  }
  // A last frame shows that the game still runs on the systems that both loads have written into.
  frame();
}
