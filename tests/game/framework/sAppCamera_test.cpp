// The game's camera system on the stepped main system with a render system
// whose primary scene has the size under test: the screen layout of each
// device shape and orientation, the shared cameras it makes and shows, the
// common camera list and what it leaves behind.
#include "game/framework/sAppCamera.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/model/rCameraList.h"
#include "engine/model/uMotionCamera.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/sRender.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppGUICamera.h"
#include "game/framework/uAppSubSceneCamera.h"
#include "game/framework/uScreenFrameGUI.h"
#include "platform/ios/NativeBridge.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tools/builders/LcmBuilder.h"

namespace {

// What the layout told its followers, in order.
struct FollowerLog {
  // Order matters to the tests, which compare the whole vector, so an extra or missing call fails
  // them as much as a wrong one.
  std::vector<std::string> calls;
  bool startupDone = true;
  // The followers installed below capture nothing, so they reach the log through this one static
  // instance.
  static FollowerLog& get() {
    static FollowerLog log;
    return log;
  }
  // Assigning a fresh log drops calls left by an earlier test and sets startupDone back to true;
  // the hooks then write into that same instance.
  static void install() {
    get() = FollowerLog();
    sAppCamera::LayoutFollowers f;
    f.hideFrame = [](uScreenFrameGUI*) { get().calls.push_back("hide"); };
    f.refreshFrame = [](uScreenFrameGUI*, bool snap) { get().calls.push_back(snap ? "refresh snap" : "refresh"); };
    f.isStartupDone = [] { return get().startupDone; };
    f.updateCourtRecordButton = [](uSubPanelCtrlGUI*) { get().calls.push_back("court record"); };
    sAppCamera::setLayoutFollowers(f);
  }
};

// The length to report and a count of how often the layout asked for it. Both are static because
// the source is handed over as a plain function, and SetUp puts them back to zero.
struct SafeArea {
  static inline s32 length = 0;
  static inline int asked = 0;
  static s32 source() {
    ++asked;
    return length;
  }
};

class AppCameraTest : public ::testing::Test {
 protected:
  // Taken before SetUp, which may skip: the hooks in place when the test began.
  const sAppCamera::SafeAreaSource mSavedSafeArea = sAppCamera::getSafeAreaSource();
  const sAppCamera::LayoutFollowers mSavedFollowers = sAppCamera::getLayoutFollowers();

  // The hooks go in before a test calls start(), so the first layout already runs against the fake
  // safe area and the log.
  void SetUp() override {
    KX_REQUIRE_GL();  // the primary scene belongs to the render system
    KxDTI::sortAll();
    SafeArea::length = 0;
    SafeArea::asked = 0;
    sAppCamera::setSafeAreaSource(&SafeArea::source);
    FollowerLog::install();
  }
  // GoogleTest calls this after a skipped SetUp too. The system pointers are then still null,
  // which stop() copes with.
  void TearDown() override {
    stop();
    // The engine's own hooks again, for the tests that follow.
    sAppCamera::setSafeAreaSource(mSavedSafeArea);
    sAppCamera::setLayoutFollowers(mSavedFollowers);
    // start() changes this global size for each screen under test, so a fixed one is put back for
    // whoever runs next.
    native::setDefaultViewSize(320, 480);
    kxtest::resetGLState();
  }

  // The systems on a primary scene of w by h, held in the orientation kind.
  void start(s32 w, s32 h, u32 orientation, const std::vector<u8>* cameraList = nullptr) {
    native::setDefaultViewSize(w, h);
    main = new sMain;
    main->setDeviceOrientation(orientation);
    render = new sRender;
    resources = new sResource;
    if (cameraList) {
      // The cast drops const for the stream's constructor; the stream is opened for reading.
      KxMemoryStream in(const_cast<u8*>(cameraList->data()), u32(cameraList->size()), KxMemoryStream::READABLE);
      // Loaded under the common list's path before initCameras() runs, which is how the camera
      // system comes to find it. The reference returned belongs to the fixture and is released in
      // stop().
      list = kxCast<rCameraList>(
          resources->loadFromStream(&in, &rCameraList::DTI, sAppCamera::COMMON_CAMERA_LIST, 2));
    }
    units = new sAppUnit;
    areas = new sAppArea;
    cameras = new sAppCamera;
    cameras->initCameras();
  }
  // Takes the systems down in the reverse order of start(). Every pointer is nulled, so a second
  // call does nothing; the layout test relies on that, as it stops after each case and TearDown
  // then stops again.
  void stop() {
    delete cameras;
    cameras = nullptr;
    delete areas;
    areas = nullptr;
    delete units;
    units = nullptr;
    // Released after the unit system has deleted the sub-scene camera, which holds its own
    // reference, and before the resource system goes.
    if (list) list->release();
    list = nullptr;
    delete resources;
    resources = nullptr;
    // Unlike delete, a call through a null pointer is not allowed, hence the test for a render
    // system that was never started.
    if (render) render->getRing().drain();
    delete render;
    render = nullptr;
    delete main;
    main = nullptr;
  }

  // The units of the camera line, in order.
  std::vector<cUnit*> cameraLine() {
    // Follows the line's own links from the head, so the result has the order in which the line
    // holds its units. The pointers are borrowed and stay good only while the unit system keeps
    // the units.
    std::vector<cUnit*> out;
    for (cUnit* u = units->getMoveLine(sAppUnit::LINE_CAMERA)->getHead(); u; u = u->getNext()) out.push_back(u);
    return out;
  }

  sMain* main = nullptr;
  sRender* render = nullptr;
  sResource* resources = nullptr;
  // One counted reference, unlike the neighbours, which are owned outright. Null when start() got
  // no bytes.
  rCameraList* list = nullptr;
  sAppUnit* units = nullptr;
  sAppArea* areas = nullptr;
  sAppCamera* cameras = nullptr;
};

// The file image of a camera list with a single cut. The tests here look at whether the list loads
// and who holds it, not at the frames.
std::vector<u8> oneCutList(u32 frames) {
  kxtest::LcmCut cut;
  cut.frameCount = frames;
  kxtest::LcmBuilder b;
  b.cuts = {cut};
  return b.build();
}

using Corners = std::array<std::array<f32, 2>, 8>;

// The picture keeps 5:3 and is cut down to whole pixels. For 640 x 1136 held sideways the long
// side is 640 * 5 / 3 = 1066.67, so 1066, and 1136 - 1066 = 70 pixels are left for the band.
// Upright, the width leads: 640 * 3 / 5 = 384.
TEST_F(AppCameraTest, TheLayoutPlacesThePictureByScreenShapeAndOrientation) {
  struct Case {
    const char* name;
    // The screen size as if held upright, w being the short side in every case, whatever the
    // orientation.
    s32 w, h;
    // 1 and 3 are upright, 2 and 4 sideways; 3 and 4 are the turned ones.
    u32 orientation;
    // The size is in upright axes too, so sideways gameH is the long side: 1024 * 3 / 5 = 614.4
    // gives gameW 614 for the 768 x 1024 screen. On the 1125 x 2436 screen the spare 2436 - 1875 =
    // 561 pixels split unevenly, 280 before the picture and 281 after it, hence the edges 280 and
    // 2155.
    s32 gameW, gameH, layoutClass;
    KxRect rect;
    // Unlike the rectangle, the corners are in the axes of the picture as held: sideways, x runs
    // along the long side. A band whose near and far edges coincide is empty, such as band B of
    // the first case with x 1136 throughout.
    Corners corners;  // band A, then band B
  } cases[] = {
      // A long screen held sideways: end bands, the picture at the far end.
      {"640 x 1136 landscape", 640, 1136, 2, 640, 1066, 0, {0, 70, 640, 1136},
       {{{0, 0}, {0, 640}, {70, 0}, {70, 640}, {1136, 0}, {1136, 640}, {1136, 0}, {1136, 640}}}},
      // Turned by 180 degrees the rectangle mirrors; the bands stay.
      {"640 x 1136 landscape turned", 640, 1136, 4, 640, 1066, 0, {0, 0, 640, 1066},
       {{{0, 0}, {0, 640}, {70, 0}, {70, 640}, {1136, 0}, {1136, 640}, {1136, 0}, {1136, 640}}}},
      // 4:3: side bands, band A empty.
      {"768 x 1024 landscape", 768, 1024, 2, 614, 1024, 2, {154, 0, 768, 1024},
       {{{0, 0}, {1024, 0}, {0, 0}, {1024, 0}, {0, 768}, {1024, 768}, {0, 614}, {1024, 614}}}},
      // Above 4:3 by more than two pixels: class 1; by exactly two: class 2.
      {"768 x 1100 landscape", 768, 1100, 2, 660, 1100, 1, {108, 0, 768, 1100},
       {{{0, 0}, {1100, 0}, {0, 0}, {1100, 0}, {0, 768}, {1100, 768}, {0, 660}, {1100, 660}}}},
      {"768 x 1026 landscape", 768, 1026, 2, 615, 1026, 2, {152, 0, 767, 1026},
       {{{0, 0}, {1026, 0}, {0, 1}, {1026, 1}, {0, 768}, {1026, 768}, {0, 616}, {1026, 616}}}},
      // Near 5:3, both band kinds.
      {"640 x 1080 landscape", 640, 1080, 2, 640, 1066, 3, {0, 14, 640, 1080},
       {{{0, 0}, {0, 640}, {14, 0}, {14, 640}, {1080, 0}, {1080, 640}, {1080, 0}, {1080, 640}}}},
      {"700 x 1110 landscape", 700, 1110, 2, 666, 1110, 3, {34, 0, 700, 1110},
       {{{0, 0}, {1110, 0}, {0, 0}, {1110, 0}, {0, 700}, {1110, 700}, {0, 666}, {1110, 666}}}},
      // Very long: centred.
      {"1125 x 2436 landscape", 1125, 2436, 2, 1125, 1875, 4, {0, 280, 1125, 2155},
       {{{0, 0}, {0, 1125}, {280, 0}, {280, 1125}, {2436, 0}, {2436, 1125}, {2155, 0}, {2155, 1125}}}},
      // Upright: the picture at the top edge, class 2.
      {"640 x 1136 portrait", 640, 1136, 1, 640, 384, 2, {0, 0, 640, 384},
       {{{0, 0}, {640, 0}, {0, 0}, {640, 0}, {0, 1136}, {640, 1136}, {0, 384}, {640, 384}}}},
      // Upright and turned: mirrored in both axes.
      {"640 x 1136 portrait turned", 640, 1136, 3, 640, 384, 2, {0, 752, 640, 1136},
       {{{0, 0}, {640, 0}, {0, 0}, {640, 0}, {0, 1136}, {640, 1136}, {0, 384}, {640, 384}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The systems are built anew for each case, so no layout state carries over from the screen
    // before.
    start(c.w, c.h, c.orientation);
    // If the scene did not take the size, the numbers below would mean nothing. A failed ASSERT
    // leaves the whole test, and TearDown then stops the systems.
    ASSERT_EQ(render->getPrimaryScene()->getWidth(), c.w);
    cameras->update();
    EXPECT_EQ(cameras->mScreenWidth, c.w);
    EXPECT_EQ(cameras->mScreenHeight, c.h);
    EXPECT_EQ(cameras->mGameWidth, c.gameW);
    EXPECT_EQ(cameras->mGameHeight, c.gameH);
    EXPECT_EQ(cameras->mLayoutClass, c.layoutClass);
    EXPECT_EQ(cameras->mPortrait, c.orientation == 1 || c.orientation == 3);
    EXPECT_EQ(cameras->mFlipped, c.orientation == 3 || c.orientation == 4);
    // Every viewport gets the same rectangle, including those that show no camera at this point.
    for (u32 v = 0; v < sCamera::VIEWPORT_MAX; ++v) {
      EXPECT_EQ(cameras->getViewport(v)->mMode, 1u);
      EXPECT_EQ(cameras->getViewport(v)->mRegion, c.rect) << "viewport " << v;
    }
    // The flat index picks band i / 4 and corner i % 4: i = 2 is band A's third corner, (70, 0) in
    // the first case, and i = 6 is band B's third.
    for (u32 i = 0; i < 8; ++i) {
      const KxVector2& p = cameras->mBorderCorner[i / 4][i % 4];
      EXPECT_EQ(p.x, c.corners[i][0]) << "corner " << i;
      EXPECT_EQ(p.y, c.corners[i][1]) << "corner " << i;
    }
    stop();
  }
}

TEST_F(AppCameraTest, OnlyAVeryLongScreenFetchesTheSafeAreaAndOnlyOnce) {
  // Not zero, so that both a missing fetch and the sign of the inset show up in the results.
  SafeArea::length = 34;
  start(640, 1136, 2);
  // Several layouts in a row, so a fetch per layout would be counted.
  for (int i = 0; i < 3; ++i) cameras->update();
  EXPECT_EQ(SafeArea::asked, 0);
  EXPECT_EQ(cameras->getSafeAreaInset(), 0);
  stop();

  // A new camera system has fetched nothing yet, and the counter still stands at 0 from the first
  // half.
  start(1125, 2436, 2);
  for (int i = 0; i < 3; ++i) cameras->update();
  EXPECT_EQ(SafeArea::asked, 1);
  // The inset is the reported length negated.
  EXPECT_EQ(cameras->getSafeAreaInset(), -34);
}

TEST_F(AppCameraTest, TheLogoScreenGetsTheWholeScreenAndHidesTheFrame) {
  start(640, 1136, 2);
  units->createSlot(sAppUnit::SLOT_ScreenFrameGUI);
  // Starts the log afresh, so what is compared below comes from calcLayout() alone.
  FollowerLog::get().calls.clear();
  // Set by hand and followed by calcLayout() directly, because update() works the flag out again
  // from the current area and would clear it, as the end of this test shows.
  cameras->mLogoScreen = true;
  cameras->calcLayout(false, false);
  EXPECT_EQ(cameras->getGameRect(), KxRect(0, 0, 640, 1136));
  EXPECT_EQ(cameras->mGameWidth, 640);
  // The full 1136 instead of the 1066 the 5:3 picture would have.
  EXPECT_EQ(cameras->mGameHeight, 1136);
  EXPECT_EQ(cameras->mLayoutClass, 0);  // as computed
  EXPECT_EQ(FollowerLog::get().calls, std::vector<std::string>{"hide"});
  // No current area: not the logo screen.
  cameras->update();
  EXPECT_FALSE(cameras->mLogoScreen);
  EXPECT_EQ(cameras->getGameRect(), KxRect(0, 70, 640, 1136));
}

TEST_F(AppCameraTest, TheFrameFollowsTheLayoutAndSnapsOnlyForAnOrientationChangeSeenByTheFrame) {
  start(640, 1136, 2);
  // Neither exists yet: nobody is told.
  cameras->update();
  EXPECT_TRUE(FollowerLog::get().calls.empty());

  units->createSlot(sAppUnit::SLOT_ScreenFrameGUI);
  units->createSlot(sAppUnit::SLOT_SubPanelCtrlGUI);
  cameras->update();
  // No snap, since the orientation is the one the layout already had, and no call for the court
  // record button, although its panel now exists: that follower is told when the orientation
  // changes.
  EXPECT_EQ(FollowerLog::get().calls, std::vector<std::string>{"refresh"});

  FollowerLog::get().calls.clear();
  // The first update sees the change, tells the button and snaps the frame. The second finds the
  // orientation unchanged and refreshes plainly, so a snap lasts for a single layout.
  main->setDeviceOrientation(1);
  cameras->update();
  cameras->update();
  EXPECT_EQ(FollowerLog::get().calls, (std::vector<std::string>{"court record", "refresh snap", "refresh"}));

  // A reset's layout lets the frame slide in.
  FollowerLog::get().calls.clear();
  main->setDeviceOrientation(2);
  // The orientation changes here as well, and the button is told, but the frame gets a plain
  // refresh: the snap depends on which call ran the layout, not just on the change.
  cameras->resetCamera();
  EXPECT_EQ(FollowerLog::get().calls, (std::vector<std::string>{"court record", "refresh"}));

  // Until the start-up check has run the frame stays hidden.
  FollowerLog::get().calls.clear();
  FollowerLog::get().startupDone = false;
  // With start-up not done, hiding takes the place of the refresh; the two are never logged for
  // the same layout.
  cameras->update();
  EXPECT_EQ(FollowerLog::get().calls, std::vector<std::string>{"hide"});
}

TEST_F(AppCameraTest, InitCamerasMakesTheSharedCamerasInOrderAndShowsTheDefaultOne) {
  const std::vector<u8> bytes = oneCutList(20);
  start(640, 1136, 2, &bytes);
  ASSERT_NE(list, nullptr);
  const std::vector<cUnit*> line = cameraLine();
  // An ASSERT, since the lines below index the vector up to 3.
  ASSERT_EQ(line.size(), 4u);
  EXPECT_EQ(line[0], cameras->getDefaultCamera());
  EXPECT_EQ(line[1], cameras->getGUICamera());
  EXPECT_EQ(line[2], cameras->getBottomGUICamera());
  EXPECT_EQ(line[3], cameras->getSubSceneCamera());
  EXPECT_EQ(line[0]->getDTI(), &uFreeCamera::DTI);
  for (cUnit* u : line) EXPECT_EQ(u->getUnitGroup(), sAppUnit::MASK_STATIC | sAppUnit::MASK_PAUSE);

  // The current camera is the one given to setCamera(), and nobody has given one. Viewport 0 shows
  // the default camera all the same, so null here does not mean an empty picture.
  EXPECT_EQ(cameras->getCurrentCamera(), nullptr);
  EXPECT_EQ(cameras->getViewport(0)->getCamera(), cameras->getDefaultCamera());
  EXPECT_EQ(cameras->getDefaultCamera()->getDrawView(), 1u);
  EXPECT_EQ(cameras->getViewport(2)->getCamera(), cameras->getGUICamera());
  EXPECT_TRUE(cameras->isViewportEnable(2));
  EXPECT_EQ(cameras->getClearColor(), 0xff000000u);

  uAppSubSceneCamera* sub = cameras->getSubSceneCamera();
  // Both getters give the very object loaded in start(), not a second copy read from elsewhere.
  EXPECT_EQ(sub->getCameraList(), list);
  EXPECT_EQ(cameras->getCommonCameraList(), list);
  EXPECT_EQ(sub->mNearPlane, 35.0f);
  EXPECT_EQ(sub->mAspect, 1.6666666f);
  // The test's reference, the system's and the camera's.
  EXPECT_EQ(list->getRefCount(), 3);
}

TEST_F(AppCameraTest, AListThatFailsToLoadLeavesTheSubSceneCameraWithoutOne) {
  // No bytes are passed, so nothing sits in the resource system under the common list's path when
  // initCameras() asks for it.
  start(640, 1136, 2);
  uAppSubSceneCamera* sub = cameras->getSubSceneCamera();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->getCameraList(), nullptr);
  EXPECT_EQ(cameras->getCommonCameraList(), nullptr);
  // The rest of the camera's set-up does not depend on the list.
  EXPECT_EQ(sub->mNearPlane, 35.0f);
}

TEST_F(AppCameraTest, SetCameraShowsTheGivenCameraOrTheDefaultAndAlwaysTheSubSceneCamera) {
  start(640, 1136, 2);
  auto* layoutCamera = new uMotionCamera;
  // From here the unit system owns the camera and deletes it, so the test must not.
  ASSERT_TRUE(units->addUnit(layoutCamera, sAppUnit::LINE_CAMERA, 0));
  // Switched off first, to show that setCamera() switches the viewport on itself.
  cameras->setViewportEnable(0, false);
  cameras->setCamera(layoutCamera);
  EXPECT_EQ(cameras->getCurrentCamera(), layoutCamera);
  EXPECT_EQ(cameras->getViewport(0)->getCamera(), layoutCamera);
  EXPECT_TRUE(cameras->isViewportEnable(0));
  EXPECT_EQ(cameras->getViewport(1)->getCamera(), cameras->getSubSceneCamera());
  EXPECT_TRUE(cameras->isViewportEnable(1));

  // A reset keeps the current camera but shows the default one.
  cameras->resetCamera();
  EXPECT_EQ(cameras->getCurrentCamera(), layoutCamera);
  EXPECT_EQ(cameras->getViewport(0)->getCamera(), cameras->getDefaultCamera());

  // The reset left the default camera on show, so the layout camera has to go back first;
  // otherwise the null call would have nothing to change.
  cameras->setCamera(layoutCamera);
  cameras->setCamera(nullptr);
  EXPECT_EQ(cameras->getCurrentCamera(), nullptr);
  EXPECT_EQ(cameras->getViewport(0)->getCamera(), cameras->getDefaultCamera());
  EXPECT_EQ(cameras->getViewport(1)->getCamera(), cameras->getSubSceneCamera());
  EXPECT_TRUE(cameras->isViewportEnable(1));
}

TEST_F(AppCameraTest, ResetGivesTheGUICamerasTheirValuesBack) {
  start(640, 1136, 2);
  uAppTopGUICamera* top = cameras->getGUICamera();
  uAppBottomGUICamera* bottom = cameras->getBottomGUICamera();
  // Each value set here differs from the one the reset must write, so a field it passes over keeps
  // the wrong number and is caught below.
  top->mCameraPos = bottom->mCameraPos = KxVector3(1, 2, 3);
  top->mFov = bottom->mFov = 60.0f;
  top->mNearPlane = bottom->mNearPlane = 1.0f;
  bottom->setDrawView(1);
  cameras->setViewportEnable(2, false);
  cameras->resetCamera();

  // The two GUI cameras share field of view and far plane but not distance or near plane: 1465 and
  // 40 here, 810 and 16 for the bottom one. Swapping them would fail.
  EXPECT_EQ(top->mCameraPos, KxVector3(0, 0, 1465));
  EXPECT_EQ(top->mTargetPos, KxVector3(0, 0, 0));
  EXPECT_EQ(top->mCameraUp, KxVector3(0, 1, 0));
  EXPECT_EQ(top->mFov, 17.0f);
  EXPECT_EQ(top->mNearPlane, 40.0f);
  EXPECT_EQ(top->mFarPlane, 4000000.0f);
  EXPECT_TRUE(cameras->isViewportEnable(2));

  EXPECT_EQ(bottom->getDrawView(), 4u);
  EXPECT_EQ(bottom->mCameraPos, KxVector3(0, 0, 810));
  EXPECT_EQ(bottom->mFov, 17.0f);
  EXPECT_EQ(bottom->mAspect, 1.3333333f);
  EXPECT_EQ(bottom->mNearPlane, 16.0f);
  EXPECT_EQ(bottom->mFarPlane, 4000000.0f);
}

TEST_F(AppCameraTest, DestructionKillsTheCamerasAndReleasesTheList) {
  const std::vector<u8> bytes = oneCutList(20);
  start(640, 1136, 2, &bytes);
  ASSERT_NE(list, nullptr);
  auto* layoutCamera = new uMotionCamera;
  ASSERT_TRUE(units->addUnit(layoutCamera, sAppUnit::LINE_CAMERA, 0));
  cameras->setCamera(layoutCamera);
  // Collected while the camera system still exists. The count is the four shared cameras plus the
  // one added above, so the loop below covers a camera the system did not make.
  std::vector<cUnit*> made = cameraLine();
  ASSERT_EQ(made.size(), 5u);
  delete cameras;
  // Nulled because stop() deletes this pointer as well.
  cameras = nullptr;
  // The units are marked and not yet deleted, since no frame runs in between, so reading them
  // through the saved pointers is still valid.
  for (cUnit* u : made) EXPECT_EQ(u->getBeFlag(), u32(cUnit::STATE_KILL)) << u->getDTI()->getName();
  // The sub-scene camera still holds the list until the unit system deletes it.
  EXPECT_EQ(list->getRefCount(), 2);
}

// The render pass reads the regions on another thread under the system's
// lock: it sees one layout or the other, never a mix.
TEST_F(AppCameraTest, TheRegionsChangeUnderTheLockWhileAnotherThreadReadsThem) {
  start(640, 1136, 2);
  // Switched on before the reader starts, so the setting does not change while two threads use the
  // lock.
  cameras->setOwnLock(true);
  // The rectangles differ in top and bottom, so a half-written one, such as top 70 with bottom
  // 384, equals neither. The reader may get in before the first update() below, so start() must
  // already have left the landscape one in place.
  const KxRect landscape(0, 70, 640, 1136), portrait(0, 0, 640, 384);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done.load(std::memory_order_acquire)) {
      cameras->lock();
      // Copied under the lock and compared after it is given back, which keeps the hold short.
      const KxRect r = cameras->getViewport(1)->mRegion;
      cameras->unlock();
      if (!(r == landscape || r == portrait)) torn.fetch_add(1);
    }
  });
  for (int i = 0; i < 200; ++i) {
    // Even steps turn upright and odd ones sideways. The last step, 199, is odd, so the landscape
    // rectangle must remain at the end.
    main->setDeviceOrientation(i % 2 ? 2 : 1);
    cameras->update();
  }
  done.store(true, std::memory_order_release);
  // Joined before the count is read, so no late reading is missed and the thread does not outlive
  // the locals it captures by reference.
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(cameras->getViewport(1)->mRegion, landscape);
}

}  // namespace
