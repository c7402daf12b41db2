// The scene and its layout on the stepped main system: camera list info and
// layout parameter files through the engine's writers, the layout load of six
// frames behind the loading icon and its faults, the layout's camera
// operations, ornaments by cut and by fade, shown positions, facing angles,
// hit groups, the alternate positions of the characters and the colour rate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/collision/uScrollCollisionSbc.h"
#include "engine/core/KxBytes.h"
#include "game/character/uOrnament.h"
#include "game/character/uSceneDemoCtrl.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/menu/uLoadingIconGUI.h"
#include "game/special/uInsightBgSdl.h"
#include "tests/engine/collision/SbcTestMesh.h"
#include "tests/game/character/SceneFixture.h"
#include "tests/support/KxTestResource.h"
#include "tools/builders/KxArchiveBuilder.h"

namespace {

// Drives the scene and its layout by writing small files, loading them and stepping frames by
// hand. The first tests cover the two resource formats alone; cliBytes gives their camera rows as
// file bytes and also feeds the load fixture. That fixture writes a camera list and 120 index
// rows, and its tests request layouts and wait for the staged load to end. A fixture built on it
// adds a parameter file and checks how a cut number selects ornaments, positions, angles and hit
// groups. Later tests cover characters, the colour rate, the clean-up after a kill, part switches
// and the opening demo.
std::string cliBytes(const std::vector<std::pair<u32, s32>>& rows) {
  rCameraListInfo info;
  for (const auto& [no, type] : rows) info.addInfo(no, type);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  EXPECT_TRUE(info.save(&out));
  // The write position after saving is the length of the file. The bytes are copied out before the
  // stream and its buffer go away.
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

// Loads a resource from bytes in memory. The cast is needed because the stream takes a non-const
// buffer; it is opened for reading alone. The string has to outlive the call.
template <class R>
bool loadFrom(R& resource, const std::string& bytes) {
  KxMemoryStream in(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  return resource.load(&in);
}

TEST(CameraListInfo, IndicesGiveTheirCameraNumberAndPlayTypeThroughBothFileForms) {
  const std::string cli = cliBytes({{5, 0}, {7, 2}, {9, 1}});
  rCameraListInfo binary;
  ASSERT_TRUE(loadFrom(binary, cli));
  ASSERT_EQ(binary.getInfoNum(), 3u);
  EXPECT_EQ(binary.getCameraNo(1), 7u);
  EXPECT_EQ(binary.getPlayType(1), 2);
  EXPECT_STREQ(binary.getExtension(), "cli");
  EXPECT_EQ(binary.getAttr() & 0xff, rCameraListInfo::ATTR);

  // The XML form, read and written back as "cli".
  rCameraListInfoXml xml;
  // The XML object is filled from the binary one that was read back, so the data makes a full
  // chain: binary, XML text, a second XML object, converted binary and a last binary object
  // compared with the first.
  for (u32 i = 0; i < 3; ++i) xml.addInfo(binary.getCameraNo(i), binary.getPlayType(i));
  KxMemoryStream xmlOut(0, KxMemoryStream::OWNED, nullptr);
  ASSERT_TRUE(xml.save(&xmlOut));
  const std::string xmlText(static_cast<const char*>(xmlOut.getBuffer()), xmlOut.getPosition());
  EXPECT_NE(xmlText.find("rCameraListInfoXml::cInfo"), std::string::npos);
  rCameraListInfoXml reread;
  ASSERT_TRUE(loadFrom(reread, xmlText));
  EXPECT_STREQ(reread.getExtension(), "cli.xml");
  EXPECT_EQ(reread.getAttr() & 0xff, rCameraListInfoXml::ATTR);
  KxMemoryStream converted(0, KxMemoryStream::OWNED, nullptr);
  // The conversion has to produce the plain binary form, which is why the next object to read it
  // is the binary class.
  ASSERT_TRUE(reread.convert(&converted));
  rCameraListInfo back;
  ASSERT_TRUE(loadFrom(back, std::string(static_cast<const char*>(converted.getBuffer()), converted.getPosition())));
  ASSERT_EQ(back.getInfoNum(), 3u);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(back.getCameraNo(i), binary.getCameraNo(i)) << i;
    EXPECT_EQ(back.getPlayType(i), binary.getPlayType(i)) << i;
  }
}

TEST(CameraListInfo, ACutShortOrDamagedFileFailsAndKeepsNothing) {
  const std::string cli = cliBytes({{5, 0}, {7, 2}});
  // An empty file, two cuts near the start, one in the middle and one a single byte short of the
  // end.
  for (u32 cut : {0u, 8u, 24u, u32(cli.size() / 2), u32(cli.size() - 1)}) {
    SCOPED_TRACE(cut);
    rCameraListInfo info;
    // A row is added before the load, so the count of 0 afterwards shows that a failed load also
    // drops what the object held.
    info.addInfo(1, 1);
    EXPECT_FALSE(loadFrom(info, cli.substr(0, cut)));
    EXPECT_EQ(info.getInfoNum(), 0u);
  }
  rCameraListInfoXml xml;
  // The text stops inside a tag, so the parser meets the end of its input before the element is
  // complete.
  EXPECT_FALSE(loadFrom(xml, "<?xml version=\"1.0\"?><class name=\"x\"><nothing"));
  EXPECT_EQ(xml.getInfoNum(), 0u);
}

// Flags start as true and the test clears a few near the ends of their ranges. After a save and a
// load, the cleared ones must still be false and their neighbours true.
TEST(LayoutParameter, TheFourListsComeBackFromTheSerializerWithTheirDefaults) {
  rLayoutParameter p;
  EXPECT_STREQ(p.getExtension(), "lpm");
  EXPECT_EQ(p.getAttr() & 0xff, rLayoutParameter::ATTR);
  rLayoutParameter::cOrnamentInfo* o = p.addOrnament();
  o->mFlag[12] = false;
  // 149 is the last ornament flag, since cut 150 is checked further down as lying past them.
  o->mFlag[149] = false;
  rLayoutParameter::cPositionInfo* pos = p.addPosition();
  EXPECT_EQ(pos->mCutNo, 0xFFFFFFFFu);
  pos->mCutNo = 3;
  pos->mFlag[47] = false;
  p.addHit()->mFlag[31] = false;
  rLayoutParameter::cAngleInfo* a = p.addAngle();
  a->mCutNo = 2;
  a->mPosition = 7;
  // A negative angle checks that the sign survives the trip.
  a->mAngle = -45;
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  ASSERT_TRUE(p.save(&out));
  const std::string bytes(static_cast<const char*>(out.getBuffer()), out.getPosition());
  EXPECT_NE(bytes.find("149"), std::string::npos) << "flags are named by number";
  rLayoutParameter back;
  ASSERT_TRUE(loadFrom(back, bytes));
  ASSERT_EQ(back.getOrnamentNum(), 1u);
  ASSERT_EQ(back.getPositionNum(), 1u);
  ASSERT_EQ(back.getHitNum(), 1u);
  ASSERT_EQ(back.getAngleNum(), 1u);
  EXPECT_FALSE(back.getOrnament(0)->mFlag[12]);
  EXPECT_FALSE(back.getOrnament(0)->mFlag[149]);
  EXPECT_TRUE(back.getOrnament(0)->mFlag[11]);
  EXPECT_EQ(back.getPosition(0)->mCutNo, 3u);
  EXPECT_FALSE(back.getPosition(0)->mFlag[47]);
  EXPECT_FALSE(back.getHit(0)->mFlag[31]);
  EXPECT_TRUE(back.getHit(0)->mFlag[0]);
  EXPECT_EQ(back.getAngle(0)->mAngle, -45);
  EXPECT_EQ(back.getAngle(0)->mPosition, 7);
  // Cuts and hit states past the flags show and enable.
  EXPECT_TRUE(back.getOrnament(0)->isShown(150));
  EXPECT_TRUE(back.getHit(0)->isEnabled(32));
  // A hit state of -1 counts as outside the flags and enables, just as 32 does one past the last
  // flag.
  EXPECT_TRUE(back.getHit(0)->isEnabled(-1));
  for (u32 cut : {0u, 24u, u32(bytes.size() - 3)}) {
    // A new object for each cut, so the count of 0 is what a failed load leaves in an object that
    // had nothing in it before.
    rLayoutParameter broken;
    EXPECT_FALSE(loadFrom(broken, bytes.substr(0, cut))) << cut;
    EXPECT_EQ(broken.getOrnamentNum(), 0u);
  }
}

// ---------------------------------------------------------------- the scene's load

class SceneLoadTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    std::vector<kxtest::LcmCut> cuts;
    // Twelve cuts of 30 frames, numbered 0 to 11. A camera played backwards therefore starts at
    // frame 29.
    for (u32 i = 0; i < 12; ++i) cuts.push_back(stillCut(30));
    kxtest::LcmBuilder b;
    for (const kxtest::LcmCut& c : cuts) b.cuts.push_back(c);
    const std::vector<u8> lcm = b.build();
    ASSERT_TRUE(writeNative("camera/cam.lcm", std::string(lcm.begin(), lcm.end())));
    // Camera index i plays cut i % 12 with play type 0.
    std::vector<std::pair<u32, s32>> rows;
    // The remainder gives the cut for each index, so index 36 plays cut 0, index 34 plays cut 10
    // and index 87 plays cut 3.
    for (u32 i = 0; i < 120; ++i) rows.push_back({i % 12, 0});
    // The one row with another play type, used later to show that setCamera takes the type from
    // the list.
    rows[3].second = 5;
    ASSERT_TRUE(writeNative("camera/info.cli", cliBytes(rows)));
  }
  // No parameter file is named here; tests that need one add it to the result.
  LayoutData layoutData(s32 type = 0) const {
    LayoutData d;
    d.type = type;
    d.cameraList = "camera\\cam";
    d.info = "camera\\info";
    return d;
  }
  // Null both without a layout and when the layout's reference to its camera is empty.
  uMotionCamera* camera(uScene* scene) { return scene->getLayout() ? scene->getLayout()->mpCamera.get() : nullptr; }
};

TEST_F(SceneLoadTest, ALayoutLoadsInSixFramesBehindTheLoadingIconAndStartsItsCamera) {
  mpUnits->createSlot(sAppUnit::SLOT_LoadingIconGUI);
  ASSERT_TRUE(writeLayout(2, layoutData(1)));
  uScene* scene = makeScene();
  EXPECT_EQ(scene->mLayoutNo, uScene::LAYOUT_NONE);
  EXPECT_TRUE(scene->isLoadEnd());
  EXPECT_EQ(mpUnits->countUnit(sAppUnit::LINE_LAYOUT, &uSceneDemoCtrl::DTI), 1u) << "made at set-up";
  const uLoadingIconGUI* icon = mpUnits->getLoadingIconGUI().get();
  ASSERT_NE(icon, nullptr);
  // The request itself builds nothing. The work is spread over the following frames, which the
  // wait below counts.
  scene->setLayoutNo(2, false);
  std::vector<bool> loading;
  const u32 frames = framesUntil([&] { return scene->isLoadEnd(); }, [&] { loading.push_back(icon->isNowLoading()); });
  // Three counted frames with the icon asked, one to request the archive,
  // the wait, one to withdraw the icon and one to build the layout.
  ASSERT_GE(frames, 6u);
  // One sample is taken per frame, so positions can be counted back from the end whatever the
  // archive's wait was. With the shortest load of six frames, the samples are four times true and
  // then twice false.
  ASSERT_EQ(loading.size(), frames);
  for (u32 i = 0; i < 4; ++i) EXPECT_TRUE(loading[i]) << i;
  EXPECT_FALSE(loading[frames - 1]);
  EXPECT_FALSE(loading[frames - 2]) << "withdrawn the frame before the layout is built";
  EXPECT_TRUE(loading[frames - 3]);
  uAppLayout* layout = scene->getLayout();
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->mType, 1);
  ASSERT_NE(layout->getCameraIndexInfo(), nullptr);
  EXPECT_EQ(layout->getCameraIndexInfo()->getInfoNum(), 120u);
  ASSERT_NE(camera(scene), nullptr);
  EXPECT_EQ(camera(scene)->mCut, 0u);
  // Row 0 of the index list has play type 0, which runs at speed 1. A speed of 0 therefore shows
  // that the camera was started by another rule than the row's type.
  EXPECT_EQ(camera(scene)->mSpeed, 0.0f) << "play type 2";
  EXPECT_EQ(mpResources->getArchiveCount(sAppResource::LIST_BG), 1u) << "the background's archive";
}

// Layout 3 has no files written for it, and layout 1 has a timeline that makes no layout unit.
// Both loads must end, keep the requested number and leave neither layout nor timeline. One scene
// serves both cases, so a failed load must not block the next.
TEST_F(SceneLoadTest, DataThatBuildsNoLayoutEndsTheLoadWithoutOne) {
  LayoutData noUnit = layoutData();
  noUnit.withLayoutUnit = false;
  ASSERT_TRUE(writeLayout(1, noUnit));
  struct Case {
    s32 layoutNo;
    const char* what;
  } cases[] = {{3, "no timeline file"}, {1, "no Layout unit"}};
  uScene* scene = makeScene();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    loadLayout(scene, c.layoutNo);
    EXPECT_TRUE(scene->isLoadEnd());
    EXPECT_EQ(scene->getLayout(), nullptr);
    EXPECT_EQ(scene->getLayoutScheduler(), nullptr);
    EXPECT_EQ(scene->mLayoutNo, c.layoutNo);
  }
  // The unit made by the timeline is given two frames to leave its line before it is counted.
  gameFrame();
  gameFrame();
  EXPECT_EQ(mpUnits->countUnit(sAppUnit::LINE_LAYOUT, &uAppLayout::DTI), 0u) << "the timeline's unit went with it";
}

TEST_F(SceneLoadTest, LayoutNumbersPastTheTableChangeNothing) {
  ASSERT_TRUE(writeLayout(2, layoutData()));
  uScene* scene = makeScene();
  loadLayout(scene, 2);
  uAppLayout* layout = scene->getLayout();
  ASSERT_NE(layout, nullptr);
  // 36 is the first number past the table, because 35 still has a meaning as "none".
  for (s32 n : {-1, 36, 99, 1 << 30}) {
    SCOPED_TRACE(n);
    scene->setLayoutNo(n, true);
    EXPECT_TRUE(scene->isLoadEnd());
    EXPECT_EQ(scene->mLayoutNo, 2);
    // The address is compared, so a layout that was reloaded under the same number would fail as
    // well.
    EXPECT_EQ(scene->getLayout(), layout);
  }
  // 35 is "none": the old layout goes and no new one comes.
  loadLayout(scene, uScene::LAYOUT_NONE);
  EXPECT_EQ(scene->getLayout(), nullptr);
  EXPECT_EQ(scene->mLayoutNo, uScene::LAYOUT_NONE);
}

// The order of the cases matters, because each starts from the layout before it. Going from 0 to 4
// has to swap the archives, 2 has to drop both, and the return to 0 shows that an unloaded archive
// can be requested again.
TEST_F(SceneLoadTest, LayoutsZeroAndFourRequestOneLayoutCharacterArchiveAndEveryChangeUnloadsBoth) {
  for (u32 row : {84u, 90u}) {
    KxArchiveBuilder archive;
    archive.add("chr\\x" + std::to_string(row), rTestBlob::DTI.getId(), "data");
    ASSERT_TRUE(writeNative("archive/chr" + std::to_string(row) + ".arc", archive.build()));
  }
  uScene* scene = makeScene();
  struct Case {
    s32 layoutNo;
    bool row84, row90;
  } cases[] = {{0, true, false}, {4, false, true}, {2, false, false}, {0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layoutNo);
    loadLayout(scene, c.layoutNo);
    // The request and the loaded state are checked separately, so neither a forgotten flag nor an
    // archive left in memory goes unnoticed.
    EXPECT_EQ(scene->isCharacterArchiveRequested(84), c.row84);
    EXPECT_EQ(scene->isCharacterArchiveRequested(90), c.row90);
    EXPECT_EQ(mpResources->isLoadedArchive("archive\\chr84"), c.row84);
    EXPECT_EQ(mpResources->isLoadedArchive("archive\\chr90"), c.row90);
  }
}

// ---------------------------------------------------------------- the layout's camera

TEST_F(SceneLoadTest, StagePointsTakeTheTransitionCameraOrTheirOwn) {
  ASSERT_TRUE(writeLayout(2, layoutData()));
  uScene* scene = makeScene();
  loadLayout(scene, 2);
  uAppLayout* layout = scene->getLayout();
  ASSERT_NE(layout, nullptr);
  // Going from 0 to 1 gives index 12 with a transition and point 1's own index 4 without. From 3
  // to 1 there is no transition camera, so 4 is used although a transition was asked for. A start
  // of -1 stands for having no earlier point, and point 8 then takes its own index 8.
  struct Case {
    s32 from, to;
    bool transition;
    s32 index;
  } cases[] = {{0, 1, true, 12}, {3, 1, true, 4},  {0, 1, false, 4}, {9, 0, true, 36},
               {7, 7, true, 87}, {2, 9, true, 34}, {-1, 8, true, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    // The starting point is set without a transition, so the result depends on the pair under test
    // and not on the case before it.
    if (c.from >= 0) layout->setCameraByPoint(c.from, false);
    else layout->mStagePoint = uAppLayout::STAGE_POINT_NONE;
    layout->setCameraByPoint(c.to, c.transition);
    EXPECT_EQ(layout->mCameraIndex, c.index);
    EXPECT_EQ(layout->mStagePoint, c.to);
    // Index 87 plays cut 87 % 12 = 3, by the rows written in SetUp.
    EXPECT_EQ(layout->getCameraCut(), c.index % 12);
  }
  // Points come from scripts: one past the table is ignored.
  for (s32 p : {-1, 10, 255}) {
    layout->setCameraByPoint(p, true);
    // Point 8 is left over from the last case and must survive each refused number.
    EXPECT_EQ(layout->mStagePoint, 8);
  }
}

TEST_F(SceneLoadTest, PlayTypesSetFrameAndSpeedAndTellWhenTheCameraStops) {
  ASSERT_TRUE(writeLayout(2, layoutData()));
  uScene* scene = makeScene();
  loadLayout(scene, 2);
  uAppLayout* layout = scene->getLayout();
  ASSERT_NE(layout, nullptr);
  // The six types in terms of a 30-frame cut: forward from 0 at speed 1, backward from 29 at -1,
  // standing at 0, standing at 29, and the two runs again at double speed. The camera counts as
  // moving exactly where the speed is not 0.
  struct Case {
    s32 type;
    f32 frame, speed;
    bool moving;
  } cases[] = {{0, 0, 1, true}, {1, 29, -1, true}, {2, 0, 0, false}, {3, 29, 0, false}, {4, 0, 2, true},
               {5, 29, -2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    layout->startCamera(4, c.type);
    EXPECT_EQ(layout->getCameraCut(), 4);
    EXPECT_EQ(layout->getCameraFrame(), c.frame);
    EXPECT_EQ(layout->getCameraSpeed(), c.speed);
    EXPECT_EQ(layout->mCameraPlayType, c.type);
    EXPECT_EQ(layout->isCameraMoving(), c.moving);
  }
  layout->startCamera(4, 5);
  // Lets the camera advance by itself during the frames; the fade test below switches this off to
  // hold a frame.
  camera(scene)->setMove(true);
  u32 frames = 0;
  // The bound of 40 keeps a camera that does not stop from hanging the test, and the check after
  // the loop then fails.
  while (layout->isCameraMoving() && frames < 40) {
    gameFrame();
    ++frames;
  }
  EXPECT_LE(layout->getCameraFrame(), 0.0f) << "type 5 stops at frame 0";
  // From frame 29 at two frames per step the end is reached after about 29 / 2 = 14.5 steps. Fewer
  // than 14 would mean the camera stopped too early.
  EXPECT_GE(frames, 14u);
  EXPECT_LT(frames, 40u);
  // An index the list lacks plays camera 0 with play type 0; index 3 has type 5.
  layout->setCamera(3);
  EXPECT_EQ(layout->mCameraPlayType, 5);
  // 120 is one past the last row. The requested index is still remembered as it was given, while
  // cut 0 and play type 0 are what actually plays.
  for (s32 index : {120, -1, 5000}) {
    layout->setCamera(index);
    EXPECT_EQ(layout->mCameraIndex, index);
    EXPECT_EQ(layout->getCameraCut(), 0);
    EXPECT_EQ(layout->mCameraPlayType, 0);
    EXPECT_EQ(layout->getCameraListCamera(index), 0u);
  }
}

TEST_F(SceneLoadTest, TheCameraStateRecordComesBack) {
  ASSERT_TRUE(writeLayout(2, layoutData()));
  uScene* scene = makeScene();
  loadLayout(scene, 2);
  uAppLayout* layout = scene->getLayout();
  ASSERT_NE(layout, nullptr);
  layout->setCameraByPoint(4, false);
  layout->setCameraFrame(7.5f);
  // Frame and speed are set away from any starting value, so restarting the camera at index 6
  // would not be enough to pass.
  layout->setCameraSpeed(-1.0f);
  u8 record[uAppLayout::CAMERA_STATE_SIZE] = {};
  layout->saveCamera(record);
  EXPECT_EQ(kxRead32(record + 0), 6u) << "index 6 plays cut 6";
  EXPECT_EQ(kxRead32(record + 16), 4u);
  EXPECT_EQ(kxRead32(record + 176), 6u);
  // Moves the camera to another point before loading, so that everything checked below has to come
  // from the record.
  layout->setCameraByPoint(0, false);
  layout->loadCamera(record);
  EXPECT_EQ(layout->getCameraCut(), 6);
  EXPECT_EQ(layout->getCameraFrame(), 7.5f);
  EXPECT_EQ(layout->getCameraSpeed(), -1.0f);
  EXPECT_EQ(layout->mStagePoint, 4);
  EXPECT_EQ(layout->mCameraIndex, 6);
  // Without a camera: only the defaults and the point.
  uAppLayout bare;
  // A layout whose camera reference is empty still has to save, answer queries and load. Saving
  // then writes -1 as the cut.
  bare.mpCamera = nullptr;
  u8 empty[uAppLayout::CAMERA_STATE_SIZE] = {};
  bare.saveCamera(empty);
  EXPECT_EQ(s32(kxRead32(empty + 0)), -1);
  EXPECT_EQ(bare.getNearPlane(), 50.0f);
  EXPECT_FALSE(bare.isCameraMoving());
  // The record of the other layout is used on purpose. Its point 4 and index 6 are taken over
  // although there is no camera to move.
  bare.loadCamera(record);
  EXPECT_EQ(bare.mStagePoint, 4);
  EXPECT_EQ(bare.mCameraIndex, 6);
  bare.kill();
}

// ---------------------------------------------------------------- ornaments, positions and hits

class SceneParameterTest : public SceneLoadTest {
 protected:
  // Ornament i hidden in cut i + 1 (and ornament 2 also in cut 12); position
  // 6 hidden in cut 3; position 7 faces -30 in cut 3; hit group 1 disabled
  // in hit state 2.
  void SetUp() override {
    // The base writes the camera files that the layouts of these tests refer to as well.
    SceneLoadTest::SetUp();
    rLayoutParameter p;
    for (u32 i = 0; i < 4; ++i) {
      rLayoutParameter::cOrnamentInfo* o = p.addOrnament();
      o->mFlag[i + 1] = false;
      if (i == 2) o->mFlag[12] = false;
    }
    rLayoutParameter::cPositionInfo* pos = p.addPosition();
    pos->mCutNo = 3;
    pos->mFlag[6] = false;
    rLayoutParameter::cAngleInfo* a = p.addAngle();
    a->mCutNo = 3;
    a->mPosition = 7;
    a->mAngle = -30;
    // The position in the list is the hit group's number. This first entry keeps all its flags, so
    // that the second one becomes group 1.
    p.addHit();
    p.addHit()->mFlag[2] = false;
    ASSERT_TRUE(writeNative("layout/param.lpm", written(p)));
  }
  // Writes layout 2 with the parameter file and the given type, then loads it into a new scene
  // kept in mpScene. The result is null when the load failed, so callers check it.
  uAppLayout* load(s32 type) {
    LayoutData d = layoutData(type);
    d.parameter = "layout\\param";
    EXPECT_TRUE(writeLayout(2, d));
    mpScene = makeScene();
    loadLayout(mpScene, 2);
    return mpScene->getLayout();
  }
  std::vector<bool> hidden(uAppLayout* layout) {
    std::vector<bool> out;
    for (u32 i = 0; i < 4; ++i) out.push_back(layout->getOrnament(i)->isHideCutNo());
    return out;
  }
  uScene* mpScene = nullptr;
};

// An overwrite number of -1 leaves the choice to the camera's cut, and any other value takes its
// place. With cut 1 and overwrite 12, ornament 2 is hidden by flag 12 while ornament 0 stays shown
// in spite of cut 1.
TEST_F(SceneParameterTest, ATypeZeroLayoutHidesOrnamentsByTheCutOrTheOverwriteNumber) {
  uAppLayout* layout = load(0);
  ASSERT_NE(layout, nullptr);
  struct Case {
    s32 cut, overwrite;
    std::vector<bool> hidden;
  } cases[] = {{1, -1, {true, false, false, false}}, {3, -1, {false, false, true, false}},
               {1, 12, {false, false, true, false}}, {3, 4, {false, false, false, true}},
               {11, -1, {false, false, false, false}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cut << " " << c.overwrite);
    mpScene->mOverwriteLayout = c.overwrite;
    layout->setCameraCut(c.cut);
    // The hide state is worked out during the frame, so it must be read after one has run.
    gameFrame();
    EXPECT_EQ(hidden(layout), c.hidden);
  }
  // A cut past the flags shows every ornament.
  mpScene->mOverwriteLayout = 400;
  gameFrame();
  EXPECT_EQ(hidden(layout), (std::vector<bool>{false, false, false, false}));
}

TEST_F(SceneParameterTest, ATypeOneLayoutFadesOrnamentsBetweenItsTwoCuts) {
  // Fading needs this controller to exist, as the end of the test shows by deleting it.
  mpUnits->createSlot(sAppUnit::SLOT_SubPanelCtrlGUI);
  uAppLayout* layout = load(1);
  ASSERT_NE(layout, nullptr);
  auto* camera = layout->getAppCamera();
  ASSERT_NE(camera, nullptr);
  auto alphas = [&] {
    std::vector<f32> out;
    for (u32 i = 0; i < 4; ++i) out.push_back(layout->getOrnament(i)->getAlpha());
    return out;
  };
  // Standing still in cut 2: exactly the flags of cut 2 (ornament 1 hidden).
  camera->mCut = 2;
  camera->mSecondCut = 1;
  // With speed 0 the second cut has no influence. Ornament 0, hidden in cut 1, therefore stays at
  // full alpha.
  camera->mSpeed = 0.0f;
  gameFrame();
  EXPECT_EQ(alphas(), (std::vector<f32>{1, 0, 1, 1}));
  // Moving forward in cut 2 (second cut 1) at frame 15 of 30, with the
  // default fractions (A and B from 0 to 0.9): ornament 0, shown only in the
  // current cut, takes 1 - ramp over B; ornament 1, shown only in the second
  // cut, takes the ramp over A.
  camera->mSpeed = 1.0f;
  camera->mFrame = 15.0f;
  // Holds the camera at frame 15 while the frame runs. The speed of 1 stays in place and marks the
  // camera as moving, so the ramp can be computed for an exact frame.
  camera->setMove(false);
  gameFrame();
  const std::vector<f32> got = alphas();
  // The ramp ends at 0.9 * 30 = 27 frames, so at frame 15 it has reached 15 / 27, about 0.556.
  // Ornament 0 fades out to about 0.444 and ornament 1 fades in to about 0.556.
  EXPECT_NEAR(got[0], 1.0f - 15.0f / 27.0f, 1e-4f);
  EXPECT_NEAR(got[1], 15.0f / 27.0f, 1e-4f);
  // Shown in both cuts, so it is left at full alpha throughout the move.
  EXPECT_EQ(got[2], 1.0f);
  // The fade-off switch makes both flags the current cut's.
  mpScene->mOrnamentFadeOff = true;
  gameFrame();
  // The camera still counts as moving here, yet the result equals that of standing still in cut 2.
  EXPECT_EQ(alphas(), (std::vector<f32>{1, 0, 1, 1}));
  // Without the sub-panel controller nothing is faded.
  mpUnits->deleteSlot(sAppUnit::SLOT_SubPanelCtrlGUI);
  layout->getOrnament(1)->setAlpha(0.25f);
  gameFrame();
  EXPECT_EQ(layout->getOrnament(1)->getAlpha(), 0.25f);
}

TEST_F(SceneParameterTest, PositionsShowAndFaceByTheCutsLists) {
  uAppLayout* layout = load(0);
  ASSERT_NE(layout, nullptr);
  layout->setCameraCut(3);
  // All cases run in cut 3. Position 6 is hidden by the parameter file, position 5 is shown for
  // camera index 69 alone, and 48 and -3 lie outside the flags and count as shown.
  struct Case {
    s32 position, index;
    bool shown;
  } cases[] = {{6, 0, false}, {5, 0, false}, {5, 69, true}, {5, 68, false}, {7, 0, true}, {48, 0, true}, {-3, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << " " << c.index);
    // Written directly, because going through setCamera would also change the cut that selects the
    // parameter entry.
    layout->mCameraIndex = c.index;
    EXPECT_EQ(layout->isPositionShown(c.position), c.shown);
  }
  layout->mType = 1;
  layout->mCameraIndex = 0;
  EXPECT_TRUE(layout->isPositionShown(5)) << "only type 0 keeps position 5 for index 69";
  layout->setCameraCut(4);
  EXPECT_TRUE(layout->isPositionShown(6)) << "no entry for the cut";
  EXPECT_EQ(layout->getPositionAngle(7), 70.0f) << "the table's angle";
  layout->setCameraCut(3);
  EXPECT_EQ(layout->getPositionAngle(7), -30.0f);
  // The file has an angle for position 7 in this cut but none for position 6, which therefore
  // keeps the table's value.
  EXPECT_EQ(layout->getPositionAngle(6), 60.0f);
  EXPECT_EQ(layout->getPositionAngle(60), 0.0f) << "no row";
}

TEST_F(SceneParameterTest, HitStatesSwitchTheCollisionsHitGroups) {
  uAppLayout* layout = load(0);
  ASSERT_NE(layout, nullptr);
  // A part's hit group is its user id.
  rCollision* mesh = kxtest::makeTestMesh({0, 1, 1, 5});
  ASSERT_NE(mesh, nullptr);
  layout->setCollisionResource(mesh);
  // Gives back the reference from creating the mesh, after the layout has been handed the
  // resource.
  mesh->release();
  auto* sbc = new uScrollCollisionSbc;
  ASSERT_TRUE(mpUnits->addUnit(sbc, sAppUnit::LINE_BG, 0));
  // The unit is given the very resource the layout holds, which is how a collision taken from the
  // layout leads to the handle and its parts.
  ASSERT_TRUE(sbc->setResource(kxCast<rCollision>(layout->getCollisionResource())));
  const s32 handle = uScrollCollisionSbc::getSbcHandle(layout->getCollision());
  ASSERT_GE(handle, 0);
  sCollision::Sbc* entry = mpCollision->getSbc(handle);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->mPartNum, 4u);
  auto enabled = [&] {
    std::vector<u8> out;
    for (u32 i = 0; i < entry->mPartNum; ++i) out.push_back(entry->mpParts[i].mActive);
    return out;
  };
  // Clears all parts before a case, so every 1 read afterwards was written by the call under test
  // and is not left from an earlier state.
  auto clear = [&] {
    for (u32 i = 0; i < entry->mPartNum; ++i) entry->mpParts[i].mActive = 0;
  };
  // State 2 switches off group 1, which covers the two middle parts. The last part belongs to
  // group 5, for which the file has no entry, and stays enabled. States 32 and -1 lie outside the
  // flags and enable everything.
  struct Case {
    s32 state;
    std::vector<u8> enabled;
  } cases[] = {{2, {1, 0, 0, 1}}, {0, {1, 1, 1, 1}}, {32, {1, 1, 1, 1}}, {-1, {1, 1, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    clear();
    layout->applyHitInfo(layout->getCollision(), c.state);
    EXPECT_EQ(enabled(), c.enabled);
  }
  cResource* other = nullptr;
  clear();
  // The first call passes the address of an unrelated pointer and the second passes none. Neither
  // may touch the parts that were just cleared.
  layout->applyHitInfo(&other, 2);
  layout->applyHitInfo(nullptr, 2);
  EXPECT_EQ(enabled(), (std::vector<u8>{0, 0, 0, 0})) << "an unlisted collision changes nothing";
}

TEST_F(SceneParameterTest, TheInvestigationGuiTakesTheTypeAndTheCollisionAndLosesItWithTheLayout) {
  mpUnits->createSlot(sAppUnit::SLOT_SubPanelCtrlGUI);
  uSubPanelCtrlGUI* panel = mpUnits->getSubPanelCtrlGUI().get();
  ASSERT_NE(panel, nullptr);
  auto* investigation = new uInvestigationGUI;
  ASSERT_TRUE(mpUnits->addUnit(investigation, sAppUnit::LINE_GUI, 0));
  // Registered before the layout is loaded, because building the layout is what passes the type
  // and the collision on.
  panel->setInvestigationGUI(investigation);
  uAppLayout* layout = load(2);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(investigation->mLayoutType, 2);
  // What is compared is the address of the layout's own collision field. It becomes invalid with
  // the layout, so the GUI must lose it at the same time.
  EXPECT_EQ(investigation->getCollision(), layout->getCollision());
  // No frame runs between this call and the check, so the address has to be withdrawn within the
  // call itself.
  mpScene->setLayoutNo(uScene::LAYOUT_NONE, false);
  EXPECT_EQ(investigation->getCollision(), nullptr) << "no address of a dead layout's field";
  // In this mode a newly built layout must leave the collision unset.
  investigation->mMode = uInvestigationGUI::MODE_NO_COLLISION;
  loadLayout(mpScene, 2);
  EXPECT_EQ(investigation->getCollision(), nullptr);
}

// ---------------------------------------------------------------- characters on the stage

TEST_F(SceneLoadTest, AlternatePositionCutsMoveTheFirstCharactersAt13And14) {
  ASSERT_TRUE(writeLayout(2, layoutData(0)));
  uScene* scene = makeScene();
  loadLayout(scene, 2);
  uAppLayout* layout = scene->getLayout();
  ASSERT_NE(layout, nullptr);
  // Two characters share position 13, which shows how the move treats more than one candidate.
  const s32 start[] = {13, 14, 13};
  std::vector<uCharacter*> standing;
  for (u32 i = 0; i < 3; ++i) {
    auto* c = new uCharacter(20 + s32(i), 20 + s32(i));
    ASSERT_TRUE(mpUnits->addUnit(c, sAppUnit::LINE_CHARACTER, 0));
    ASSERT_TRUE(scene->setCharacterSlot(i, c));
    c->setPosition(start[i]);
    standing.push_back(c);
  }
  auto positions = [&] {
    std::vector<s32> out;
    for (uCharacter* c : standing) out.push_back(c->mStagePos);
    return out;
  };
  // Each case starts from the positions the one before it left. In cut 4 the first frame moves one
  // character from 13 to 30 and one from 14 to 31; the third follows a frame later. Cut 1 brings
  // them back in the same two steps. In the last case the layout has type 1, and cut 4 moves
  // nobody.
  struct Case {
    s32 type, cut;
    std::vector<s32> positions;
  } cases[] = {{0, 4, {30, 31, 13}}, {0, 4, {30, 31, 30}}, {0, 1, {13, 14, 30}}, {0, 1, {13, 14, 13}},
               {1, 4, {13, 14, 13}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.cut);
    // Type, cut and frame come in this order because the frame reads both values when it moves the
    // characters.
    layout->mType = c.type;
    layout->setCameraCut(c.cut);
    EXPECT_EQ(scene->isAltPositionCut(), c.type == 0 && c.cut == 4);
    gameFrame();
    EXPECT_EQ(positions(), c.positions);
  }
}

TEST_F(SceneLoadTest, AddingRefusesASeventeenthAndReturnsOneThatStands) {
  uScene* scene = makeScene();
  // Fills all sixteen slots with ids 30 to 45, so that id 30 + i stands in slot i.
  for (u32 i = 0; i < uScene::CHARACTER_SLOT_NUM; ++i) {
    auto* c = new uCharacter(30 + s32(i), 30 + s32(i));
    ASSERT_TRUE(mpUnits->addUnit(c, sAppUnit::LINE_CHARACTER, 0));
    scene->setCharacterSlot(i, c);
  }
  uCharacter* standing = scene->getCharacter(33, 0);
  ASSERT_NE(standing, nullptr);
  // The character that already stands is found before a free slot is needed, so the call succeeds
  // even with every slot taken.
  EXPECT_EQ(scene->addCharacter(33, 5, 0, 0, 0.0f), standing);
  EXPECT_EQ(scene->addCharacter(60, 5, 0, 0, 0.0f), nullptr) << "every slot is taken";
  EXPECT_EQ(scene->getCharacterBySlot(16), nullptr);
  EXPECT_EQ(scene->getCharacterBySlot(-1), nullptr);
  EXPECT_EQ(scene->getCharacterPosition(99, 0), -1);
  EXPECT_EQ(scene->getCharacter(33, 1), nullptr) << "another instance";
  // With a fade time the character stays until the fade is over, and the false result tells the
  // caller that it is not gone yet.
  EXPECT_FALSE(scene->deleteCharacter(33, 0, true, 10.0f)) << "fades first";
  EXPECT_TRUE(scene->deleteCharacter(34, 0, true, 0.0f));
  // Id 34 was put in slot 34 - 30 = 4, and the slot is empty without a frame having run.
  EXPECT_EQ(scene->getCharacterBySlot(4), nullptr);
}

TEST_F(SceneLoadTest, TheColourRateIsNeverNegativeAndReachesOrnament14OfLayoutZero) {
  ASSERT_TRUE(writeLayout(0, layoutData(0)));
  uScene* scene = makeScene();
  loadLayout(scene, 0);
  ASSERT_NE(scene->getLayout(), nullptr);
  const uOrnament* ornament = scene->getLayout()->getOrnament(14);
  // The stored rate is limited from below alone, so 2.0 is kept as it is. The ornament's alpha is
  // also limited from above and stops at 1.
  struct Case {
    f32 rate, stored, alpha;
  } cases[] = {{-0.5f, 0.0f, 0.0f}, {0.4f, 0.4f, 0.4f}, {2.0f, 2.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    scene->setColorRate(c.rate);
    EXPECT_EQ(scene->mColorRate, c.stored);
    EXPECT_FLOAT_EQ(ornament->getAlpha(), c.alpha);
  }
  // With the update switch the rate is applied again every second pass.
  scene->mColorUpdate = true;
  // Moves the alpha away from the rate of 2.0 left by the last case. If it is back at 1.0 after
  // the frame, the rate was applied again without a call to setColorRate.
  scene->getLayout()->getOrnament(14)->setAlpha(0.1f);
  gameFrame();
  EXPECT_FLOAT_EQ(ornament->getAlpha(), 1.0f);
}

TEST_F(SceneLoadTest, KillingTheSceneKillsWhatItMade) {
  ASSERT_TRUE(writeLayout(2, layoutData(0)));
  uScene* scene = makeScene();
  loadLayout(scene, 2);
  scene->createInsightBg();
  scene->setInsightBgViewMode(3);
  ASSERT_NE(scene->getInsightBg(), nullptr);
  EXPECT_EQ(scene->getInsightBg()->mViewMode, 3);
  // References are held instead of plain pointers, since they turn null when their unit is gone
  // and can still be asked after the kill.
  cUnitRef<uAppLayout> layout(scene->getLayout());
  cUnitRef<cUnit> camera(layout->mpCamera.get());
  cUnitRef<cUnit> insight(scene->getInsightBg());
  scene->kill();
  // The layout, its camera and the background are separate units, and three frames give them all
  // time to leave their lines.
  for (int i = 0; i < 3; ++i) gameFrame();
  EXPECT_EQ(layout.get(), nullptr);
  EXPECT_EQ(camera.get(), nullptr);
  EXPECT_EQ(insight.get(), nullptr);
  EXPECT_EQ(mpUnits->countUnit(sAppUnit::LINE_LAYOUT, &uSceneDemoCtrl::DTI), 0u);
  EXPECT_EQ(mpUnits->countUnit(sAppUnit::LINE_BG, &uOrnament::DTI), 0u);
}

}  // namespace

namespace {

TEST_F(SceneLoadTest, SystemFlagsSwitchTheirCharactersParts) {
  uScene* scene = makeScene();
  const s32 ids[] = {1, 4, 7, 10};
  std::vector<uCharacter*> standing;
  for (u32 i = 0; i < 4; ++i) {
    auto* c = new uCharacter(ids[i], ids[i]);
    ASSERT_TRUE(mpUnits->addUnit(c, sAppUnit::LINE_CHARACTER, 0));
    scene->setCharacterSlot(i, c);
    // The qualified name calls uBaseModel's own version even where a derived class overrides it,
    // so the test sets the raw part switches. All parts start shown.
    c->uBaseModel::setPartsDispAll(1);
    standing.push_back(c);
  }
  auto bits = [&](u32 who, std::vector<u32> list) {
    std::vector<bool> out;
    for (u32 b : list) out.push_back(standing[who]->uBaseModel::isPartsDisp(b));
    return out;
  };
  gameFrame();
  EXPECT_EQ(bits(0, {6}), (std::vector<bool>{true}));
  EXPECT_EQ(bits(1, {12}), (std::vector<bool>{true}));
  for (u32 flag : {80u, 79u, 83u, 84u}) mpFlags->onFlag(0, flag);
  // Character 7 starts with all parts off, so parts 6 to 8 can be on only through its flag, and
  // part 9 shows that the others are left alone. Character 10 starts with all on, so parts 2 and 3
  // must have been switched off.
  standing[2]->uBaseModel::setPartsDispAll(0);
  standing[3]->uBaseModel::setPartsDispAll(1);
  gameFrame();
  EXPECT_EQ(bits(0, {6}), (std::vector<bool>{false}));
  EXPECT_EQ(bits(1, {12}), (std::vector<bool>{false}));
  EXPECT_EQ(bits(2, {6, 7, 8, 9}), (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(bits(3, {4, 2, 3}), (std::vector<bool>{true, false, false}));
  // Flags 83 and 84 only switch while on.
  mpFlags->offFlag(0, 83);
  standing[2]->uBaseModel::setPartsDispAll(0);
  gameFrame();
  // With flag 83 off the frame leaves the cleared parts as they are, where it turned three of them
  // on before.
  EXPECT_EQ(bits(2, {6, 7, 8, 9}), (std::vector<bool>{false, false, false, false}));
}

}  // namespace

namespace {

TEST_F(SceneLoadTest, TheOpeningDemoHoldsItsArchiveInListOneWhileItLives) {
  char local[sAppResource::LOCAL_PATH_SIZE];
  // The archive is looked up under a localized path, so the test file has to be written at the
  // path this call yields. The loop below turns its backslashes into slashes for the file system.
  ASSERT_TRUE(sAppResource::localizePath(local, uScene::OPENING_DEMO_ARCHIVE));
  std::string file = std::string(local) + ".arc";
  for (char& ch : file)
    if (ch == '\\') ch = '/';
  KxArchiveBuilder archive;
  archive.add("demo\\x", rTestBlob::DTI.getId(), "data");
  ASSERT_TRUE(writeNative(file, archive.build()));
  uScene* scene = makeScene();
  EXPECT_FALSE(scene->isOpeningDemoPlaying());
  scene->createOpeningDemo();
  ASSERT_NE(scene->getOpeningDemo(), nullptr);
  // Checked before any frame has run, so both the request and the load have to happen inside
  // createOpeningDemo.
  EXPECT_EQ(mpResources->getArchiveCount(sAppResource::LIST_MODE), 1u);
  EXPECT_TRUE(mpResources->isLoadedArchive(uScene::OPENING_DEMO_ARCHIVE)) << "loaded at once";
  EXPECT_FALSE(scene->isOpeningDemoPlaying()) << "not before its set-up";
  scene->deleteOpeningDemo();
  EXPECT_EQ(scene->getOpeningDemo(), nullptr);
  // Deleting the demo also gives back its archive within the same call, which leaves the list
  // empty.
  EXPECT_EQ(mpResources->getArchiveCount(sAppResource::LIST_MODE), 0u);
  // A demo the demo table lacks plays nothing.
  scene->playDemo(3, true);
  EXPECT_FALSE(scene->isDemoPlaying());
  // No timeline may stay behind in the controller, or the refused demo would look like one waiting
  // to start.
  EXPECT_EQ(scene->getDemoCtrl()->getScheduler(), nullptr);
}

}  // namespace
