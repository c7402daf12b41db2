// The scene control unit a layout timeline creates by class name: its
// property objects reading and writing the scene of the moment (and their
// defaults without one), keyed by the timeline, and the lip-sync that starts
// the mouth motion on layer 3 while the running script player prints the
// character's line and empties the layer when it stops.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/sGUI.h"
#include "game/character/uOrnament.h"
#include "game/character/uSceneCtrl.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/character/ControllerActor.h"
#include "tests/game/character/SceneFixture.h"
#include "tools/builders/LcmBuilder.h"

namespace {

// The property of an object by name, through the list the timeline uses.
struct Props {
  // The list is filled once, here, so the object must outlive this wrapper, and a test can hold
  // several of them side by side, one for each property object it talks to.
  explicit Props(KxObject* object) { object->registerProperties(&list); }
  // A name the object doesn't register is reported with its text, but EXPECT doesn't leave the
  // function, so null still comes back. Use names that exist, since callers go straight on through
  // the pointer.
  KxProperty* operator[](const char* name) const {
    KxProperty* p = list.findProperty(name);
    EXPECT_NE(p, nullptr) << name;
    return p;
  }
  KxPropertyList list;
};
// An array property at one element.
KxProperty* at(KxProperty* p, u32 i) {
  // The index is state of the property itself, not of the returned pointer, which is the same one.
  // It stays until the next call, so each access to an array element goes through here again.
  p->setIndex(i);
  return p;
}

class SceneCtrlTest : public SceneTest {
 protected:
  // The camera list has to be on disk before a test loads a layout, because the layouts written by
  // loadWithCtrl name it as their camera.
  void SetUp() override {
    SceneTest::SetUp();
    kxtest::LcmBuilder lcm;
    // Four cuts give the numbers 0 to 3, so the cut 2 that a test selects exists.
    for (u32 i = 0; i < 4; ++i) lcm.cuts.push_back(stillCut(30));
    const std::vector<u8> bytes = lcm.build();
    ASSERT_TRUE(writeNative("camera/cam.lcm", std::string(bytes.begin(), bytes.end())));
  }
  // A layout whose timeline also makes the scene control, with the keys
  // `extra` adds to it.
  uSceneCtrl* loadWithCtrl(s32 layoutNo, std::function<void(kxtest::SdlBuilder&, u32)> keys = {}) {
    // The steps depend on each other: the layout file is written first, the scenario is pointed at
    // the scene before the layout loads, and one frame runs before the search for the control.
    // Returns null when the timeline made no control, which the callers assert against.
    LayoutData d;
    d.cameraList = "camera\\cam";
    d.extra = [keys](kxtest::SdlBuilder& b, u32) {
      // The track carries the class id, from which the timeline creates the unit on the layout
      // line. The track's index is what the extra keys use as their parent.
      const u32 ctrl = b.addTrack(rScheduler::TRACK_UNIT, "SceneCtrl", sAppUnit::LINE_LAYOUT, uSceneCtrl::DTI.getId());
      if (keys) keys(b, ctrl);
    };
    EXPECT_TRUE(writeLayout(layoutNo, d));
    mpScene = makeScene();
    mpScenario = std::make_unique<sScenario>();
    mpScenario->mScene = mpScene;
    loadLayout(mpScene, layoutNo);
    gameFrame();
    // The search is limited to uSceneCtrl's own type information, which is what makes the static
    // cast valid.
    return static_cast<uSceneCtrl*>(mpUnits->findUnit(sAppUnit::LINE_LAYOUT, &uSceneCtrl::DTI, 0));
  }
  void TearDown() override {
    // The scenario lets go of the scene before it is destroyed, and both steps come before the
    // base class tears down the rest. The pointer is null in a test that never called
    // loadWithCtrl.
    if (mpScenario) mpScenario->mScene = nullptr;
    mpScenario.reset();
    SceneTest::TearDown();
  }
  uScene* mpScene = nullptr;
  std::unique_ptr<sScenario> mpScenario;
};

TEST_F(SceneCtrlTest, WithoutASceneEveryPropertyGivesItsDefaultAndWritesNothing) {
  uSceneCtrl ctrl;
  Props camera(&ctrl.mCamera[0]), character(&ctrl.mCharacter[0]), bg(&ctrl.mBG[0]), view(&ctrl.mView[0]),
      unit(&ctrl);
  // The writes come first and use values that differ from the defaults, so the reads below show
  // they were dropped: 4 reads back as 0, 9.0 as 50.0 and true as false.
  camera["MotionNo"]->setU32(4);
  camera["NearPlane"]->setF32(9.0f);
  at(bg["OrnamentDisp"], 3)->setBool(true);
  EXPECT_EQ(camera["MotionNo"]->getU32(), 0u);
  EXPECT_EQ(camera["MotionFrame"]->getF32(), 0.0f);
  EXPECT_EQ(camera["NearPlane"]->getF32(), 50.0f);
  EXPECT_TRUE(camera["AutoUpdateDepth"]->getBool());
  EXPECT_TRUE(camera["AutoUpdateFar"]->getBool());
  EXPECT_FALSE(camera["OtherCameraUpdate"]->getBool());
  EXPECT_EQ(character["mCharacter"]->getS32(), 1);
  // The getter is unsigned, so "no action" arrives as -1 converted to u32.
  EXPECT_EQ(character["ActionNo"]->getU32(), u32(-1));
  EXPECT_FALSE(at(bg["OrnamentDisp"], 3)->getBool());
  EXPECT_FALSE(bg["BGModelVisible"]->getBool());
  // The array's size is fixed at 64 and doesn't depend on a layout being there.
  EXPECT_EQ(bg["OrnamentDisp"]->getArrayCount(), 64u);
  EXPECT_EQ(view["DepthBias"]->getF32(), 0.0f);
  EXPECT_EQ(unit["OverwitheLayout"]->getS32(), -1);
  EXPECT_FALSE(unit["LODEnable"]->getBool());
  EXPECT_EQ(unit["mMouthBlendMotionNo"]->getS32(), -1);
  ctrl.callEvent(2);  // no handler: nothing happens
}

TEST_F(SceneCtrlTest, TheTimelineMakesItBesideTheLayoutAndItsPropertiesReachTheScene) {
  uSceneCtrl* ctrl = loadWithCtrl(2);
  ASSERT_NE(ctrl, nullptr);
  uAppLayout* layout = mpScene->getLayout();
  ASSERT_TRUE(layout && layout->getAppCamera());
  EXPECT_EQ(ctrl->getScene(), mpScene);
  EXPECT_EQ(ctrl->mpMainView, sCamera::get() ? sCamera::get()->getViewport(0) : nullptr);
  Props camera0(&ctrl->mCamera[0]), camera1(&ctrl->mCamera[1]), unit(ctrl);

  // Written through element 0 and read through element 1, which shows that the elements keep no
  // cut of their own.
  camera0["MotionNo"]->setU32(2);
  EXPECT_EQ(layout->getCameraCut(), 2);
  EXPECT_EQ(camera1["MotionNo"]->getU32(), 2u) << "both elements act on the one camera";
  camera1["NearPlane"]->setF32(80.0f);
  EXPECT_EQ(layout->getNearPlane(), 80.0f);
  camera0["AutoUpdateNear"]->setBool(false);
  camera0["OtherCameraUpdate"]->setBool(true);
  camera0["OtherCameraDepthOffset"]->setF32(7.0f);
  EXPECT_FALSE(layout->getAppCamera()->mUpdateNearFlag);
  EXPECT_TRUE(layout->getAppCamera()->mOtherCameraUpdate);
  EXPECT_EQ(layout->getAppCamera()->mOtherCameraDepthOffset, 7.0f);
  unit["OverwitheLayout"]->setS32(12);
  unit["LODEnable"]->setBool(true);
  EXPECT_EQ(mpScene->mOverwriteLayout, 12);
  EXPECT_TRUE(mpScene->mLODEnable);

  // A layout without a camera answers -1 for the cut.
  layout->mpCamera = nullptr;
  // With a scene but no camera the answer is -1, unlike the 0 given when there is no scene at all.
  EXPECT_EQ(camera0["MotionNo"]->getU32(), u32(-1));
}

TEST_F(SceneCtrlTest, AnOrnamentSetHiddenLosesItsDrawFlagWithinOneUpdateAndReadsBackFalse) {
  uSceneCtrl* ctrl = loadWithCtrl(2);
  ASSERT_NE(ctrl, nullptr);
  uOrnament* o = mpScene->getLayout()->getOrnament(3);
  ASSERT_NE(o, nullptr);
  o->setMove(true);  // as the layout's own tracks switch it on
  o->setDraw(true);
  Props bg(&ctrl->mBG[0]);
  // Only the property is written; the ornament itself changes in the frame that follows. Element 2
  // is read afterwards to show that its neighbour is left alone.
  at(bg["OrnamentDisp"], 3)->setBool(false);
  gameFrame();
  EXPECT_FALSE(o->getTrans());
  EXPECT_EQ(o->mFadeAlpha, 0.0f);
  EXPECT_FALSE(at(bg["OrnamentDisp"], 3)->getBool());
  EXPECT_TRUE(at(bg["OrnamentDisp"], 2)->getBool());
  at(bg["OrnamentDisp"], 3)->setBool(true);
  gameFrame();
  EXPECT_TRUE(o->getTrans());
  EXPECT_TRUE(at(bg["OrnamentDisp"], 3)->getBool());
  // No frame runs between this write and the checks, so the force flag has to reach the ornament
  // at once, unlike the display flag above.
  at(bg["OrnamentForce"], 5)->setBool(true);
  EXPECT_TRUE(mpScene->getLayout()->getOrnament(5)->mForceAlpha);
  EXPECT_TRUE(at(bg["OrnamentForce"], 5)->getBool());
}

TEST_F(SceneCtrlTest, AKeyOnTheOrnamentDisplayInTheLayoutTimelineReachesTheLayoutItBuilds) {
  // The layout timeline stays on its first frame, whose keys run before the
  // scene has taken the layout: the key must still reach ornament 3.
  uSceneCtrl* ctrl = loadWithCtrl(2, [](kxtest::SdlBuilder& b, u32 unit) {
    // Both ornaments are switched on by the same keys, so ornament 2 is the comparison: whatever
    // hides 3 but not 2 must be the control's key.
    for (u32 i : {2u, 3u}) {
      const u32 ornament = b.addTrack(rScheduler::TRACK_SUB_OBJECT, "mpOrnament", 0, i);
      for (const char* flag : {"Draw", "Move"}) b.addValueKey<u8>(b.addTrack(rScheduler::TRACK_BOOL, flag, ornament), 0, rScheduler::KEY_CONSTANT, 1);
    }
    const u32 bg = b.addTrack(rScheduler::TRACK_SUB_OBJECT, "mBG", unit, 0);
    // The last argument picks array element 3, and the constant key at frame 0 holds it at 0,
    // which is hidden.
    b.addValueKey<u8>(b.addTrack(rScheduler::TRACK_BOOL, "OrnamentDisp", bg, 3), 0, rScheduler::KEY_CONSTANT, 0);
  });
  ASSERT_NE(ctrl, nullptr);
  uAppLayout* layout = mpScene->getLayout();
  ASSERT_NE(layout, nullptr);
  gameFrame();
  EXPECT_FALSE(layout->getOrnament(3)->getTrans());
  EXPECT_EQ(layout->getOrnament(3)->mFadeAlpha, 0.0f);
  EXPECT_TRUE(layout->getOrnament(2)->getTrans());
  Props bg(&ctrl->mBG[0]);
  EXPECT_FALSE(at(bg["OrnamentDisp"], 3)->getBool());
  EXPECT_TRUE(at(bg["OrnamentDisp"], 2)->getBool());
}

TEST_F(SceneCtrlTest, CharacterSixStandsForFiftyTwoOnListedBackgroundsAndActionNoReadsMinusOneWithoutOne) {
  uSceneCtrl* ctrl = loadWithCtrl(2);
  ASSERT_NE(ctrl, nullptr);
  auto* six = new uCharacter(6, 6);
  auto* fiftyTwo = new uCharacter(52, 52);
  ASSERT_TRUE(mpUnits->addUnit(six, sAppUnit::LINE_CHARACTER, 0));
  ASSERT_TRUE(mpUnits->addUnit(fiftyTwo, sAppUnit::LINE_CHARACTER, 0));
  // Both characters are in the scene at once, so the lookup has a real choice and can't reach 52
  // merely because 6 is absent.
  mpScene->setCharacterSlot(0, six);
  mpScene->setCharacterSlot(1, fiftyTwo);
  ctrl->mCharacter[0].mCharacter = 6;
  struct Case {
    // The rows pair listed backgrounds with unlisted neighbours: 3 gives character 6 and 4 gives
    // 52, 13 gives 6 and 14 gives 52, 20 gives 52 and 21 gives 6, 26 gives 52 and 27 gives 6.
    s32 bg;
    uCharacter* addressed;
  } cases[] = {{3, six}, {4, fiftyTwo}, {7, fiftyTwo}, {13, six}, {14, fiftyTwo}, {20, fiftyTwo},
               {21, six}, {24, fiftyTwo}, {26, fiftyTwo}, {27, six}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bg);
    // Setting the number alone is enough, with no layout loaded, because the character is looked
    // up afresh on each call.
    mpScene->mLayoutNo = c.bg;
    EXPECT_EQ(ctrl->mCharacter[0].getCharacter(), c.addressed);
  }
  // Element 1 has its own character number, separate from the 6 stored in element 0 above.
  Props character(&ctrl->mCharacter[1]);
  character["mCharacter"]->setS32(99);
  EXPECT_EQ(character["ActionNo"]->getU32(), u32(-1));
  character["ActionNo"]->setU32(3);  // nobody to act
  character["mCharacter"]->setS32(52);
  EXPECT_EQ(character["ActionNo"]->getU32(), u32(fiftyTwo->mAction));
  EXPECT_EQ(character["RotY"]->getF32(), 0.0f);
}

// ---------------------------------------------------------------- lip-sync

class LipSyncTest : public kxtest::ControllerFixture {
 protected:
  static constexpr s32 MOUTH = 2;  // list 0, motion 2: a looping one
  void SetUp() override {
    ControllerFixture::SetUp();
    ASSERT_TRUE(loadData({}));
    // The GUI system must exist before the scenario creates its units and the message window is
    // opened.
    mpGui = std::make_unique<sGUI>();
    mpScenario->createUnits();
    gameFrame();
    mpPlayer = mpScenario->getScriptPlayer(0);
    cUnitRef<uMsgWndGUI> window = hub()->getMsgWndGUI();
    ASSERT_TRUE(mpPlayer && window);
    window->open(true);
    mpSpeaker = kxCast<uCharacter>(hub()->addCharacter(5, 5, nullptr));
    ASSERT_NE(mpSpeaker, nullptr);
    gameFrame();
    mpSpeaker->setModel(get<rModel>("model\\actor"));
    mpSpeaker->setMotionList(get<rMotionList>("motion\\actor"), 0);
    mpCtrl = new uSceneCtrl;
    ASSERT_TRUE(hub()->addUnit(mpCtrl, sAppUnit::LINE_LAYOUT, 0));
    // The speaker is handed over directly, so the lip-sync runs here without a scene or a layout
    // timeline.
    mpCtrl->mpMouthCtrlChar = mpSpeaker;
  }
  // The base class goes first because it deletes the units, the message window among them, and
  // these need the GUI system still alive.
  void TearDown() override {
    ControllerFixture::TearDown();
    mpGui.reset();
  }
  // The cast holds because ControllerFixture::SetUp replaces the plain unit manager with an
  // sAppUnit.
  sAppUnit* hub() const { return static_cast<sAppUnit*>(mpUnits); }
  // Puts the player in the state the lip-sync asks about. The talking character and the run flag
  // are set in both cases, so the only difference between talk and silence is whether a character
  // has been printed: one 'a' when on, none when off.
  void talk(bool on) {
    mpPlayer->mTalkChrID = 5;
    mpPlayer->storeFlag(uScriptPlayer::FLAG_RUN);
    mpPlayer->clearDrawChar();
    if (on) {
      mpPlayer->addDrawCharNum(1);
      mpPlayer->pushDrawChar('a');
    }
    // Confirms the player agrees before the test relies on it. A failure here returns from this
    // helper only, not from the calling test.
    ASSERT_EQ(mpPlayer->isTalking(5), on);
  }
  // Reads the layer through the control's own constant, while the tests also write the layer as a
  // plain 3; the two have to stay equal.
  u16 layer3() const { return mpSpeaker->getMotion(uSceneCtrl::MOUTH_LAYER)->mMotionNo; }

  std::unique_ptr<sGUI> mpGui;
  uScriptPlayer* mpPlayer = nullptr;
  uCharacter* mpSpeaker = nullptr;
  uSceneCtrl* mpCtrl = nullptr;
};

TEST_F(LipSyncTest, TheMouthPlaysWhileTheCharacterTalksAndTheStopNumberEmptiesTheLayer) {
  mpCtrl->mMouthBlendMotionNo = MOUTH;
  gameFrame();
  EXPECT_EQ(layer3(), uModel::NO_MOTION) << "no player prints: silent";
  talk(true);
  gameFrame();
  ASSERT_EQ(layer3(), MOUTH);
  // The motion is blended in over 10 frames rather than switched to at once.
  EXPECT_EQ(mpSpeaker->getMotion(3)->mInterFrame, 10.0f);
  gameFrame();
  EXPECT_EQ(layer3(), MOUTH) << "keeps playing while the talk goes on";
  talk(false);
  gameFrame();
  EXPECT_EQ(layer3(), uModel::NO_MOTION) << "the stop number has no motion";
  // A second silent frame shows that the emptied layer stays empty and isn't started again.
  gameFrame();
  EXPECT_EQ(layer3(), uModel::NO_MOTION);
  talk(true);
  gameFrame();
  EXPECT_EQ(layer3(), MOUTH) << "the next talk starts it again";
}

TEST_F(LipSyncTest, AnotherMotionOnTheLayerStaysUntilTheTalkEndsAndMinusOneNeverStartsOne) {
  struct Case {
    const char* name;
    s32 mouth;
    bool talking;
    u16 during;
  } cases[] = {{"another motion while talking", MOUTH, true, 1}, {"no mouth motion", -1, true, 1},
               {"no mouth motion, silent", -1, false, uModel::NO_MOTION}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mpCtrl->mMouthBlendMotionNo = c.mouth;
    // Motion 1 is put on the mouth layer before each case, so the control finds it occupied by
    // something it didn't start.
    mpSpeaker->setMotion(3, 1, 0, 0.0f, 0.0f, 1.0f);
    talk(c.talking);
    gameFrame();
    if (c.mouth == -1) {
      // Talking or silent makes no difference here: with -1 set, motion 1 is gone after a single
      // frame in both rows.
      EXPECT_EQ(layer3(), uModel::NO_MOTION) << "any motion found there is ended";
    } else {
      // Motion 1 is still there although the character talks and motion 2 is set, so the control
      // starts the mouth only on an empty layer.
      EXPECT_EQ(layer3(), c.during);
    }
    talk(false);
    gameFrame();
    EXPECT_EQ(layer3(), uModel::NO_MOTION);
    gameFrame();
    EXPECT_EQ(layer3(), uModel::NO_MOTION) << "-1 starts nothing";
  }
  // Without a controlled character nothing moves.
  mpCtrl->mpMouthCtrlChar = nullptr;
  // The mouth number is still -1 from the last case, which would end this motion within a frame.
  // It survives only because the control has no character to act on.
  mpSpeaker->setMotion(3, 1, 0, 0.0f, 0.0f, 1.0f);
  gameFrame();
  EXPECT_EQ(layer3(), 1);
}

}  // namespace
