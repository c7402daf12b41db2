// Sound effects that belong to a character, on the road a character's SE
// takes: its SE controller's play through the game sound layer, the
// positional voice callback each game frame before the current motion
// camera, the sub-panel, the emotion scope and the owner's end. The sound
// runs on the stepped clock with the manual pump.
#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui/sGUI.h"
#include "engine/model/uMotionCamera.h"
#include "engine/sound/cVoice.h"
#include "game/character/uScene.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/cSoundSeCtrl.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/sAppSaveData.h"
#include "game/special/uKokoroDemoGUI.h"
#include "game/special/uKokoroScope.h"
#include "tests/game/character/ControllerActor.h"
#include "tools/builders/AppParamTables.h"

namespace {

using namespace kxtest;

constexpr f32 kFloor = 0.2f;   // the character's mMinSeVolRate
constexpr f32 kDistance = 10.0f;

class CharacterSeTest : public ControllerFixture {
 public:
  void SetUp() override {
    ControllerFixture::SetUp();
    if (HasFatalFailure()) return;
    flags = std::make_unique<sAppFlag>();
    cameras = new sAppCamera;
    camera = new uMotionCamera;
    camera->mNearPlane = 1.0f;
    camera->mFarPlane = 1000.0f;
    camera->mFov = 45.0f;
    ASSERT_TRUE(hub()->addUnit(camera, sAppUnit::LINE_CAMERA, 0));
    cameras->setCamera(camera);
    turn(0.0f);

    ASSERT_TRUE(loadData({actorTimeline(40, {})}));
    rCharacter* resource = loadCharacter(writeCharacter({"sdl\\t0"}));
    ASSERT_NE(resource, nullptr);
    if (mThroughScene) {
      addThroughScene();
      if (HasFatalFailure()) return;
    } else {
      actor = addControllerActor(resource);
      ASSERT_NE(actor, nullptr);
      actor->mId = 5;
    }
    actor->mMinSeVolRate = kFloor;
    actor->mFlags |= uCharacter::FLAG_LAYOUT_SHOWN;
    actor->mSeCtrl.setSeType(u32(mKind));
    actor->mSeCtrl.mSeNo = LOOP_NO;
    actor->mSeCtrl.mPlayFlag = true;
    frames(2);
    ASSERT_TRUE(actor->isVisible());
    ASSERT_TRUE(actor->isInView());
  }
  void TearDown() override {
    delete cameras;
    cameras = nullptr;
    ControllerFixture::TearDown();
    save.reset();
    gui.reset();  // after the GUI units
    flags.reset();
  }
  // The scene's road: the character table names the test's character for
  // every row, the scene loads the character's own SE kind and adds it.
  static constexpr s32 SCENE_ID = 20, SCENE_KIND = SCENE_ID + 31;
  void addThroughScene() {
    AppParamTables::Rows rows(uScene::CHARACTER_ROW_NUM, {{"folderPath", "chr"}, {"fileName", "actor"}});
    ASSERT_TRUE(AppParamTables::writeFile(mRoot.path() + "/nativeIOS", "APP_PARAM_ID_CHARACTER", rows));
    gui = std::make_unique<sGUI>();
    save = std::make_unique<sAppSaveData>();
    mpScenario->createUnits();
    frames(1);
    uScene* scene = mpScenario->getScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_FALSE(mpSound->isSeLoaded(SCENE_KIND));
    scene->loadCharacterSe(SCENE_ID);
    for (u32 i = 0; i < 20 && !mpSound->isSeLoaded(SCENE_KIND); ++i) frames(1);
    ASSERT_TRUE(mpSound->isSeLoaded(SCENE_KIND)) << "the scene loads kind id + 31";
    actor = scene->addCharacter(SCENE_ID, -1, 0, 0, 0.0f);
    ASSERT_NE(actor, nullptr);
    ASSERT_EQ(actor->mId, SCENE_ID);
    mKind = SCENE_KIND;
  }
  sAppUnit* hub() const { return static_cast<sAppUnit*>(mpUnits); }

  // The camera at (0, 0, 10) looks `beta` degrees to the left of the
  // character at the origin, which puts it at bearing 90 + beta.
  void turn(f32 beta) {
    const f32 r = beta * 0.017453294f;
    camera->mCameraPos = {0, 0, kDistance};
    camera->mTargetPos = {-kDistance * std::sin(r), 0, kDistance - kDistance * std::cos(r)};
  }
  // A game frame: the unit passes, the camera system's views, then the
  // sound thread's cycle and the layer's frame, which runs the callbacks.
  void frames(u32 n, std::vector<f32>* out = nullptr) {
    for (u32 i = 0; i < n; ++i) {
      frame();
      cameras->sCamera::update();
      soundFrame(out);
    }
  }
  void play() { actor->mSeCtrl.play(1); }
  // The play's voice, once it plays with the character's callback.
  sSound::cVoice* playPositional() {
    play();
    frames(3);
    sSound::cVoice* v = voice();
    if (!v) return nullptr;
    EXPECT_EQ(v->mOwner.load(), owner());
    EXPECT_EQ(v->mpCallback, &cSoundSeCtrl::positionalCallback);
    return v;
  }
  u64 owner() const { return sAppSound::ownerOf(actor); }
  sSound::cVoice* voice() const {
    const cResource* table = mpSound->getSeCtrl()->getObject(mKind)->getTable();
    for (u32 i = 0; i < mpSound->getSeVoiceNum(); ++i) {
      sSound::cVoice* v = mpSound->getSeVoice(i);
      if (v->mState.load() != 0 && v->mpRequest.load() == table && v->mRequestNo.load() == LOOP_NO) return v;
    }
    return nullptr;
  }
  // Sound cycles without a game frame until the play has its voice.
  void startAlone() {
    for (u32 i = 0; i < 8 && !voice(); ++i) stepSound(mpSound, mCycles);
  }
  f32 factor() const { return voice() ? voice()->mVolumeFactor : -1.0f; }
  uSubPanelCtrlGUI* panel() {
    if (!hub()->isExistSubPanelCtrlGUI()) hub()->createSubPanelCtrlGUI();
    return hub()->getSubPanelCtrlGUI();
  }
  // The rendered levels of each side over some frames.
  struct Levels {
    f32 left = 0, right = 0;
  };
  Levels listen(u32 n = 8) {
    std::vector<f32> out;
    frames(n, &out);
    Levels l;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
      l.left += out[i] * out[i];
      l.right += out[i + 1] * out[i + 1];
    }
    l.left = std::sqrt(l.left / f32(out.size() / 2));
    l.right = std::sqrt(l.right / f32(out.size() / 2));
    return l;
  }

  std::unique_ptr<sAppFlag> flags;
  std::unique_ptr<sGUI> gui;
  std::unique_ptr<sAppSaveData> save;
  sAppCamera* cameras = nullptr;
  uMotionCamera* camera = nullptr;
  uCharacter* actor = nullptr;
  bool mThroughScene = false;
  s32 mKind = KIND;
};

class CharacterSeSceneTest : public CharacterSeTest {
 public:
  void SetUp() override {
    mMoreSeKinds = {SCENE_KIND};
    mThroughScene = true;
    CharacterSeTest::SetUp();
  }
};

TEST_F(CharacterSeTest, TheBearingGivesPanAndLevelAndThePanelPausesIt) {
  sSound::cVoice* v = playPositional();
  ASSERT_NE(v, nullptr);

  struct Case {
    f32 beta, volume;
    s32 pan;
  };
  const Case cases[] = {{0.0f, 1.0f, 63}, {22.5f, 0.5f, 79}, {90.0f, kFloor, 127}};
  std::vector<Levels> heard;
  for (const Case& c : cases) {
    turn(c.beta);
    frames(2);
    ASSERT_EQ(voice(), v);
    EXPECT_FLOAT_EQ(v->mVolumeFactor, c.volume) << "bearing " << 90 + c.beta;
    EXPECT_FLOAT_EQ(v->mSendFactor, c.volume);
    EXPECT_EQ(v->mPan, c.pan) << "bearing " << 90 + c.beta;
    EXPECT_FLOAT_EQ(actor->mSeForceFadeOutRate, c.volume);
    heard.push_back(listen());
  }
  // Straight ahead both sides hear it alike; turned away it moves to one
  // side and, to the side, falls to the floor.
  EXPECT_GT(heard[0].left, 0.01f);
  // Pan 63 of 0-127: a hair to the left of the centre.
  EXPECT_NEAR(heard[0].left, heard[0].right, heard[0].left * 0.1f);
  EXPECT_GT(heard[1].right, heard[1].left);
  EXPECT_GT(heard[2].right, heard[2].left * 2.0f);
  EXPECT_LT(heard[2].left + heard[2].right, heard[0].left + heard[0].right);

  // Sub-panel state 24 silences and pauses the SE; leaving it resumes.
  turn(0.0f);
  panel()->mState = cSoundSeCtrl::PANEL_SILENT;
  frames(3);
  EXPECT_EQ(v->mState.load(), 2);
  EXPECT_FLOAT_EQ(v->mVolumeFactor, 0.0f);
  panel()->mState = 0;
  frames(3);
  EXPECT_EQ(v->mState.load(), 1);
  EXPECT_FLOAT_EQ(v->mVolumeFactor, 1.0f);
}

TEST_F(CharacterSeTest, AVoiceThatOutlivesItsCharacterNeverReadsIt) {
  play();
  frames(3);
  sSound::cVoice* v = voice();
  ASSERT_NE(v, nullptr);
  // The kill queues the voices' release; the unit passes delete the unit
  // before the sound takes the release up, so the voice still plays when
  // the layer's frame runs its callback.
  cUnitRef<uCharacter> weak(actor);
  actor->kill();
  for (u32 i = 0; i < 6 && weak.get(); ++i) frame();
  ASSERT_EQ(weak.get(), nullptr) << "the unit is deleted";
  actor = nullptr;
  ASSERT_EQ(v->mState.load(), 1);
  // Another character's play takes the slot that is free now; the old
  // voice must not follow the new owner.
  uControllerActor* next = addControllerActor();
  ASSERT_NE(next, nullptr);
  next->mId = 6;
  mpSound->playSe(KIND, ONCE_NO, sAppSound::ownerOf(next));
  mpSound->update();
  EXPECT_EQ(v->mpCallback, nullptr) << "an owner that is gone stops the callback";
  soundFrames(20);
  EXPECT_EQ(seVoices(KIND, LOOP_NO), 0u);
}

// The sound thread starts the voices while the game thread moves the owner,
// turns the camera and at last deletes the owner: the start calls read no
// unit, so nothing here races (tsan) or reads freed memory (asan).
TEST_F(CharacterSeTest, VoicesStartOnTheSoundThreadWhileTheOwnerMovesAndGoes) {
  std::atomic<bool> done{false};
  std::thread soundThread([&] {
    u32 cycles = 0;
    while (!done.load()) {
      stepSound(mpSound, cycles);
      std::this_thread::yield();
    }
  });
  cUnitRef<uCharacter> weak(actor);
  for (u32 i = 0; i < 40; ++i) {
    if (i % 4 == 0) {
      mpSound->stopAllSe();
      play();
    }
    turn(f32(i * 9 % 180));
    actor->mPos.x = f32(i % 5) - 2.0f;
    frame();
    mpSound->update();
  }
  play();
  actor->kill();
  for (u32 i = 0; i < 6 && weak.get(); ++i) {
    frame();
    mpSound->update();
  }
  actor = nullptr;
  for (u32 i = 0; i < 20; ++i) mpSound->update();
  done = true;
  soundThread.join();
  EXPECT_EQ(weak.get(), nullptr);
}

// One rule of the callback each, as a frame after the play shows it.
TEST_F(CharacterSeTest, TheRulesOfTheCallback) {
  struct Case {
    const char* name;
    std::function<void(CharacterSeTest&)> set;
    f32 beta;
    f32 volume;
  };
  const Case cases[] = {
      {"state 19 lowers to the floor", [](CharacterSeTest& t) { t.panel()->mState = 19; }, 0.0f, kFloor},
      {"state 19 spares character 25",
       [](CharacterSeTest& t) {
         t.panel()->mState = 19;
         t.actor->mId = 25;
       },
       0.0f, 1.0f},
      {"state 20 lowers to the floor", [](CharacterSeTest& t) { t.panel()->mState = 20; }, 0.0f, kFloor},
      {"state 16 halves", [](CharacterSeTest& t) { t.panel()->mState = 16; }, 0.0f, 0.5f},
      {"camera-relative in state 16 at half",
       [](CharacterSeTest& t) {
         t.panel()->mState = 16;
         t.actor->mPlaceFlags |= 1u;
       },
       0.0f, 0.5f},
      {"camera-relative elsewhere at full", [](CharacterSeTest& t) { t.actor->mPlaceFlags |= 1u; }, 90.0f, 1.0f},
      {"the exemption keeps full level to the side",
       [](CharacterSeTest& t) { t.actor->mFlags |= uCharacter::FLAG_SOUND; }, 90.0f, 1.0f},
      {"id 0 is heard at full", [](CharacterSeTest& t) { t.actor->mId = 0; }, 90.0f, 1.0f},
      {"hidden at the floor", [](CharacterSeTest& t) { t.actor->setDraw(false); }, 0.0f, kFloor},
      {"off screen at the floor", [](CharacterSeTest& t) { t.actor->mPos = {0, 0, 2 * kDistance}; }, 0.0f, kFloor},
      {"a running demo step mutes",
       [](CharacterSeTest& t) {
         t.hub()->createKokoroDemoGUI();
         t.hub()->getKokoroDemoGUI()->result(0);  // stays until another command
       },
       0.0f, 0.0f},
      {"a running demo step spares character 4",
       [](CharacterSeTest& t) {
         t.hub()->createKokoroDemoGUI();
         t.hub()->getKokoroDemoGUI()->result(0);  // stays until another command
         t.actor->mId = 4;
       },
       22.5f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(*this);
    turn(c.beta);
    frames(1);
    play();
    frames(3);
    EXPECT_FLOAT_EQ(factor(), c.volume);
    silenceSe();
    // Back to the plain set-up.
    if (hub()->isExistSubPanelCtrlGUI()) hub()->getSubPanelCtrlGUI()->mState = 0;
    if (hub()->isExistKokoroDemoGUI()) hub()->deleteKokoroDemoGUI();
    actor->mId = 5;
    actor->mSeCtrl.mPlayFlag = true;
    actor->mPlaceFlags = 0;
    actor->mFlags &= ~uCharacter::FLAG_SOUND;
    actor->setDraw(true);
    actor->mPos = {0, 0, 0};
    frames(2);
  }
}

TEST_F(CharacterSeTest, SystemFlag34LeavesTheVolumeButNotThePan) {
  turn(90.0f);
  play();
  frames(3);
  ASSERT_FLOAT_EQ(factor(), kFloor);
  flags->onFlag(0, cSoundSeCtrl::SYS_FLAG_KEEP_SE_VOLUME);
  turn(0.0f);
  frames(3);
  EXPECT_FLOAT_EQ(factor(), kFloor);
  EXPECT_EQ(voice()->mPan, 63);
  flags->offFlag(0, cSoundSeCtrl::SYS_FLAG_KEEP_SE_VOLUME);
  frames(2);
  EXPECT_FLOAT_EQ(factor(), 1.0f);
}

// While the scenario restores a save a playing SE of a character is
// silent, and the character starts none.
TEST_F(CharacterSeTest, ASaveBeingRestoredMutesTheCharacter) {
  play();
  frames(3);
  ASSERT_FLOAT_EQ(factor(), 1.0f);
  mpScenario->mIsRestore = 1;
  frames(2);
  EXPECT_FLOAT_EQ(factor(), 0.0f);
  silenceSe();
  play();
  frames(3);
  EXPECT_EQ(voice(), nullptr);
  mpScenario->mIsRestore = 0;
  play();
  frames(3);
  EXPECT_FLOAT_EQ(factor(), 1.0f);
}

TEST_F(CharacterSeTest, AForcedFadeOutFallsFrameByFrameOffScreen) {
  play();
  frames(3);
  ASSERT_FLOAT_EQ(factor(), 1.0f);
  actor->mMinSeVolRate = 0.0f;
  actor->mIsSeForceFadeOut = true;
  actor->mSeForceFadeOutSpd = 0.25f;
  actor->setDraw(false);
  std::vector<f32> seen;
  for (u32 i = 0; i < 5; ++i) {
    frames(1);
    seen.push_back(factor());
  }
  const std::vector<f32> falling = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
  for (size_t i = 0; i < falling.size(); ++i) EXPECT_NEAR(seen[i], falling[i], 1e-6f) << "frame " << i;
}

// The play's own rules: the start level and the emotion scope's hold on
// the character's SE play flag.
TEST_F(CharacterSeTest, TheEmotionScopeClearsThePlayFlagOfOnScreenCharacters) {
  hub()->createKokoroScope();
  hub()->getKokoroScope()->setRoutine(uKokoroScope::SLOT_SYNC_STOP);
  ASSERT_FALSE(hub()->getKokoroScope()->isIdle());
  struct Case {
    s32 id;
    bool cleared;
  };
  const Case cases[] = {{5, true}, {4, false}, {48, false}, {128, false}, {131, false}, {135, false}, {138, false},
                        {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    actor->mId = c.id;
    actor->mSeCtrl.mPlayFlag = true;
    play();
    EXPECT_EQ(actor->mSeCtrl.mPlayFlag, !c.cleared);
    // The sound thread's cycles alone: the start level before a game frame.
    startAlone();
    EXPECT_FLOAT_EQ(factor(), c.cleared ? 0.0f : 1.0f);
    silenceSe();
  }
  // Off screen the scope leaves the flag alone: the play starts silent.
  actor->mId = 5;
  actor->mSeCtrl.mPlayFlag = true;
  actor->setDraw(false);
  play();
  EXPECT_TRUE(actor->mSeCtrl.mPlayFlag);
  startAlone();
  EXPECT_FLOAT_EQ(factor(), 0.0f);
}

// A character the scene brings on plays its own kind positionally; when
// it goes while its loop still plays, the voice reads nothing of it, and
// unloading the character releases the kind.
TEST_F(CharacterSeSceneTest, ASceneCharacterPlaysItsOwnKindPositionally) {
  sSound::cVoice* v = playPositional();
  ASSERT_NE(v, nullptr);
  struct Case {
    f32 beta, volume;
  };
  const Case cases[] = {{0.0f, 1.0f}, {22.5f, 0.5f}, {90.0f, kFloor}};
  for (const Case& c : cases) {
    turn(c.beta);
    frames(2);
    EXPECT_FLOAT_EQ(factor(), c.volume) << "bearing " << 90 + c.beta;
  }
  uScene* scene = mpScenario->getScene();
  cUnitRef<uCharacter> weak(actor);
  ASSERT_TRUE(scene->deleteCharacter(SCENE_ID, 0, true, 0.0f));
  for (u32 i = 0; i < 10 && weak.get(); ++i) frames(1);
  ASSERT_EQ(weak.get(), nullptr) << "the scene's delete ends the unit";
  actor = nullptr;
  frames(3);
  scene->unloadCharacter(SCENE_ID);
  for (u32 i = 0; i < 20 && (mpSound->isSeLoaded(SCENE_KIND) || seVoices(SCENE_KIND, LOOP_NO)); ++i) frames(1);
  EXPECT_FALSE(mpSound->isSeLoaded(SCENE_KIND));
}

}  // namespace
