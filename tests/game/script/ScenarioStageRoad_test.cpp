// A scene set up by the script as the game runs it: a script written by the
// script fixture on the game's main system fades out and back in with
// transition 0, changes the layout behind the white dissolve of command 77
// and selects its camera, brings two characters on stage with fades, sets
// their actions and waits for them, and sends one off with command 162.
// At each page end the faders, the layout, the camera and the scene's
// characters are read. The layout is a timeline the test writes; the
// characters are the bundle's sample character, named by the character
// table for ids 20 and 21, each with a small archive of its own. The game's
// action characters take an action change over in their own move; the
// plain characters here have no such class, so a unit of the test's own on
// the character line does that for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/framework/rScheduler.h"
#include "game/character/uAppLayout.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/script/SceneLayoutFiles.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/ScriptFixture.h"
#include "tools/builders/SdlBuilder.h"

// Takes every action change of the scene's characters over, once a frame.
class uTestActionTakeOver : public cUnit {
  KX_DECLARE_DTI(uTestActionTakeOver)
 public:
  void move() override {
    const sScenario* scenario = sScenario::get();
    const uScene* scene = scenario ? scenario->getScene() : nullptr;
    if (!scene) return;
    for (u32 slot = 0; slot < uScene::CHARACTER_SLOT_NUM; ++slot)
      if (uCharacter* c = scene->getCharacterBySlot(s32(slot)); c && c->isAlive()) c->mPrevAction = c->mAction;
  }
};
KX_DEFINE_DTI(uTestActionTakeOver, cUnit, 0);

namespace {

using kxtest::ScenarioHarness;
using kxtest::SceneLayoutFiles;

constexpr s32 kLayout = 6;
constexpr s32 kCameraIndex = 3;  // cut 3 of the camera list
constexpr u32 kCutFrames = 20;
// Character ids whose table rows have no action class of their own: plain
// characters that play the sample's actions.
constexpr s32 kFirst = 20, kSecond = 21;
constexpr s32 kFirstPos = 1, kSecondPos = 2;
constexpr s32 kAction = 1;  // the sample's wave, played once

// What one page end shows.
struct Stage {
  f32 masterLevel = -1.0f;
  KxColor masterColor;
  bool masterBusy = true;
  s32 layoutNo = -1;
  bool hasLayout = false;
  s32 cameraCut = -1;
  bool cameraMoving = true;
  bool layoutCameraCurrent = false;
  struct Character {
    bool present = false;
    s32 position = -1, action = -1;
    f32 alpha = -1.0f;
    bool busy = true;
  } first, second;
};

Stage::Character readCharacter(const uScene* scene, s32 id) {
  Stage::Character out;
  const uCharacter* c = scene->getCharacter(id, 0);
  if (!c || !c->isAlive()) return out;
  out.present = true;
  out.position = scene->getCharacterPosition(id, 0);
  out.action = c->mAction;
  out.alpha = c->mAlphaFadeCtrl.getValue();
  out.busy = c->mAlphaFadeCtrl.isActive() || !c->isActionEnd();
  return out;
}

// On the game thread.
Stage readStage() {
  Stage s;
  const sAppFade* fade = sAppFade::get();
  if (const uMasterFader* m = fade ? fade->mpMasterFader[APP_DISP_M].get() : nullptr) {
    s.masterLevel = m->mValue.x;
    s.masterColor = m->getColor();
    s.masterBusy = m->isBusy();
  }
  const uScene* scene = sScenario::get()->getScene();
  if (!scene) return s;
  s.layoutNo = scene->mLayoutNo;
  if (const uAppLayout* layout = scene->getLayout()) {
    s.hasLayout = true;
    s.cameraCut = layout->getCameraCut();
    s.cameraMoving = layout->isCameraMoving();
    const sAppCamera* cameras = sAppCamera::get();
    s.layoutCameraCurrent = cameras && layout->getAppCamera() &&
                            cameras->getCurrentCamera() == static_cast<uCamera*>(layout->getAppCamera());
  }
  s.first = readCharacter(scene, kFirst);
  s.second = readCharacter(scene, kSecond);
  return s;
}

class ScenarioStageRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    const std::string native = h.nativeFolder();
    AppParamTables::Rows bg, chr;
    for (u32 i = 0; i < 8; ++i)
      bg.push_back({{"path", "layout\\l" + std::to_string(i)}, {"archive", "archive\\bg" + std::to_string(i)}});
    for (u32 n = 0; n < uScene::CHARACTER_ROW_NUM; ++n)
      chr.push_back({{"fileName", "actor"}, {"folderPath", "chara\\sample"}, {"archive", "archive\\chr" + std::to_string(n)}});
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_ID_BG", bg));
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_ID_CHARACTER", chr));
    ASSERT_TRUE(SceneLayoutFiles::writeCameras(native, kCutFrames));
    ASSERT_TRUE(SceneLayoutFiles::writeLayout(native, kLayout, 0));
    // Each character's archive: one short timeline; the character's own
    // files are the bundle's, loose.
    for (s32 id : {kFirst, kSecond}) {
      kxtest::SdlBuilder timeline;
      timeline.setFrameCount(1);
      KxArchiveBuilder arc;
      arc.add("chara\\sample\\mark" + std::to_string(id), rScheduler::DTI.getId(), timeline.build());
      ASSERT_TRUE(SceneLayoutFiles::writeFile(native + "/archive/chr" + std::to_string(id) + ".arc", arc.build()));
    }
    ASSERT_TRUE(h.addBundleFiles({"chara/sample/actor.chr", "chara/sample/actor.mod", "chara/sample/actor.mrl",
                                  "chara/sample/actor.lmt", "chara/sample/actor_000.sdl",
                                  "chara/sample/actor_001.sdl"}));

    ScriptFixture s("sce01");
    // Transition 0 out (a1 not 0): black over fade-time index 4.
    s.label("start").text("Out").command(88, {0, 1}).command(23).page();
    // The white dissolve to the layout with camera index 3, then transition 0 in.
    s.command(77, {kLayout, kCameraIndex, 0}).command(88, {0, 0}).text("Set").command(23).page();
    // Two characters fade in (short-time index 2), take the action when
    // idle and are waited for.
    s.command(140, {kFirst, 0, kFirstPos, 1, 2}).command(140, {kSecond, 0, kSecondPos, 1, 2});
    s.command(143, {kFirst, kAction}).command(143, {kSecond, kAction}).command(144, {kFirst}).command(144, {kSecond});
    s.text("Two").command(23).page();
    // The first goes off without the music.
    s.command(162, {kFirst, 0}).text("Bye").command(23).page();
    row = h.addScript(s);
    ASSERT_TRUE(h.start());
    bool added = false;
    h.onGame([&] { added = sAppUnit::get()->addUnit(new uTestActionTakeOver, sAppUnit::LINE_CHARACTER, 0); });
    ASSERT_TRUE(added);
    ASSERT_TRUE(h.play(row));
  }

  // Waits at the end of page n, reads the stage and goes on.
  Stage atPageEnd(u32 page) {
    EXPECT_TRUE(h.waitAtPageEnd(page)) << "page " << page;
    const Stage s = h.onGameValue(readStage);
    EXPECT_TRUE(h.advancePage()) << "page " << page;
    return s;
  }

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(ScenarioStageRoad, FadeLayoutCameraAndTwoCharactersPageByPage) {
  // Page 0: covered in black, nothing on stage yet.
  const Stage out = atPageEnd(0);
  EXPECT_FLOAT_EQ(out.masterLevel, 1.0f);
  EXPECT_TRUE(out.masterColor == KxColor(0, 0, 0, 255));
  EXPECT_EQ(out.layoutNo, uScene::LAYOUT_NONE);
  EXPECT_FALSE(out.first.present);

  // Page 1: the layout stands with its camera played out, the picture back.
  const Stage set = atPageEnd(1);
  EXPECT_EQ(set.layoutNo, kLayout);
  ASSERT_TRUE(set.hasLayout);
  EXPECT_EQ(set.cameraCut, kCameraIndex);
  EXPECT_FALSE(set.cameraMoving);
  EXPECT_TRUE(set.layoutCameraCurrent);
  EXPECT_FLOAT_EQ(set.masterLevel, 0.0f);
  EXPECT_TRUE(set.masterColor == KxColor(255, 255, 255, 255)) << "the dissolve's white faded back";
  EXPECT_FALSE(set.masterBusy);
  EXPECT_FALSE(set.first.present);

  // Page 2: both stand, faded in, their action settled.
  const Stage two = atPageEnd(2);
  for (const Stage::Character* c : {&two.first, &two.second}) {
    ASSERT_TRUE(c->present);
    EXPECT_EQ(c->action, kAction);
    EXPECT_FLOAT_EQ(c->alpha, 1.0f);
    EXPECT_FALSE(c->busy);
  }
  EXPECT_EQ(two.first.position, kFirstPos);
  EXPECT_EQ(two.second.position, kSecondPos);
  EXPECT_EQ(two.layoutNo, kLayout);

  // Page 3: the first has gone, the second stays.
  const Stage bye = atPageEnd(3);
  EXPECT_FALSE(bye.first.present);
  EXPECT_TRUE(bye.second.present);
  EXPECT_EQ(bye.second.position, kSecondPos);
  // 162 waits 15/60 s, the 50/60 s fade and 80/60 s: at 30 frames a second
  // about 72 frames before the text goes on.
  ASSERT_GE(h.pages().size(), 4u);
  EXPECT_GE(h.pages()[3].frames, 72u);
}

}  // namespace
