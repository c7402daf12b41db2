// The staging commands on the script player's road, as the scene commands
// are tested: a label per case typed by player 1 over the game's script
// systems, the camera system and the scenario's scene on layout 6 (a
// timeline layout whose camera plays a list of 20-frame cuts), with the
// state before and after and the frames the text stood paused. The camera
// tables are written by the test; characters are bare ones the cases put in
// the scene's slots, or ones the scene adds from the character table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/effect/uEffect2D.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "game/character/rCharacter.h"
#include "engine/framework/sAppDeltaTime.h"
#include "game/character/uCharacter.h"
#include "game/character/uOrnament.h"
#include "game/character/uScene.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/script/SceneLayoutFiles.h"
#include "tests/game/script/ScriptCommandFixture.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/LmtBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/ScriptFixture.h"

namespace {

class CameraCommandsTest;

struct Case {
  const char* what;
  s32 id;
  std::vector<s32> args;
  void (*before)(CameraCommandsTest&);
  s32 waitFrames;  // -1: some frames, at least one
  void (*after)(CameraCommandsTest&);
};

const std::vector<Case>& cases();
constexpr u32 kBaseline = 1;
// A wait that ends on its routine's first run holds the text two frames: the
// routine runs on the frame after the command, the text types on the next.
constexpr s32 kFirstRun = 2;
constexpr u32 kFirstCase = 2;
constexpr u32 kCutFrames = 20;
constexpr s32 kChr = 10;
// The ids with a character file, so the scene can add them itself.
const std::vector<s32> kFiled = {kChr, 11, 75, 76, 77, 78};

class CameraCommandsTest : public kxtest::ScriptCommandFixture {
 protected:
  Systems systems() const override { return {.cameras = true}; }
  void writeFiles() override {
    AppParamTables::Rows bg;
    for (u32 i = 0; i < 8; ++i)
      bg.push_back({{"path", "layout\\l" + std::to_string(i)}, {"archive", "archive\\bg" + std::to_string(i)}});
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_ID_BG", bg));
    ASSERT_TRUE(kxtest::SceneLayoutFiles::writeCameras(native, kCutFrames));
    ASSERT_TRUE(kxtest::SceneLayoutFiles::writeLayout(native, 6, 1));
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_CAMERA_ZOOM",
                                          {{{"fov", "20"}, {"target_y", "50"}}, {{"fov", "30"}}}));
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_CAMERA_TARGET", {{{"target_x", "5"}}}));
    AppParamTables::Rows chr;
    for (u32 n = 0; n < uScene::CHARACTER_ROW_NUM; ++n)
      chr.push_back({{"fileName", "c" + std::to_string(n)},
                     {"folderPath", "chr"},
                     {"archive", "archive\\chr" + std::to_string(n)}});
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_ID_CHARACTER", chr));
    writeActorFiles(kFiled);
    writeCaseScript([](ScriptFixture& s) {
      s.label("baseline").text("A");
      endCase(s);
      for (const Case& c : cases()) addCase(s, c.what, u32(c.id), c.args);
    });
  }
  void SetUp() override {
    ScriptCommandFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    speed = new sAppDeltaTime;
  }
  // The game speed moves with the frames.
  void step() override {
    frame();
    if (speed) speed->update();
  }
  void releaseOwn() override {
    delete speed;
    speed = nullptr;
    frame();
  }

 public:  // the case table reaches the fixture
  // The frames a case's text took to its marker beyond those of the
  // baseline label, which has no command: a wait that ends on its first
  // run still shows.
  s32 extraFrames(u32 label, u32 limit = 400) {
    if (baseline < 0) baseline = framesToMarker(kBaseline, limit);
    const s32 frames = framesToMarker(label, limit);
    return frames < 0 ? -100 : frames - baseline;
  }
  s32 baseline = -1;
  uAppLayout* layout() const { return scene()->getLayout(); }
  uAppMotionCamera* camera() const { return layout() ? layout()->getAppCamera() : nullptr; }
  void standOn(s32 n) {
    if (scene()->mLayoutNo == n && scene()->isLoadEnd()) return;
    scene()->setLayoutNo(n, false);
    for (u32 i = 0; i < 60 && !scene()->isLoadEnd(); ++i) step();
    ASSERT_TRUE(scene()->isLoadEnd());
  }
  // Layout 6 with its camera still: the cut played out, no shot running.
  void stillOn6() {
    standOn(6);
    ASSERT_NE(camera(), nullptr);
    for (u32 i = 0; i < 2 * kCutFrames && (layout()->isCameraMoving() || camera()->isInterpolating()); ++i) step();
  }
  void clearStage() {
    for (u32 slot = 0; slot < uScene::CHARACTER_SLOT_NUM; ++slot) {
      if (uCharacter* c = scene()->getCharacterBySlot(s32(slot))) c->kill();
      scene()->setCharacterSlot(slot, nullptr);
    }
    step();
  }
  uEffect2D* lineEffect() const { return kxCast<uEffect2D>(player->mLineEffect.get()); }

  sAppDeltaTime* speed = nullptr;
};

void still(CameraCommandsTest& t) { t.stillOn6(); }
void onLayout3(CameraCommandsTest& t) { t.standOn(3); }
void expectFov(CameraCommandsTest& t, f32 end, f32 duration, s32 kind) {
  const uAppMotionCamera* c = t.camera();
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->mFovInterp.end, end);
  EXPECT_FLOAT_EQ(c->mFovInterp.duration, duration);
  EXPECT_EQ(c->mFovInterp.kind, kind);
}
void turned(CameraCommandsTest& t) {
  t.stillOn6();
  t.cameras->setCamera(t.camera());
  t.camera()->mRotate = KxVector2(8.0f, 0.0f);
}
void settledCharacter(CameraCommandsTest& t) {
  t.clearStage();
  t.add(kChr);
}
void expectNoLineEffect(CameraCommandsTest& t) {
  EXPECT_EQ(t.player->mLineEfcPos, uScriptPlayer::NO_LINE_EFFECT);
  EXPECT_EQ(t.player->mLineEffect.get(), nullptr);
}

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // ---- without a layout: nothing, no wait
      {"zoom without a layout", 553, {0, 1, 0}, onLayout3, 0, nullptr},
      {"look-up without a layout", 599, {kChr, 0}, onLayout3, 0, nullptr},
      {"camera wait without a layout", 525, {}, onLayout3, 0, nullptr},
      {"model wait without a layout", 320, {0, 0}, onLayout3, 0, nullptr},

      // ---- the layout camera
      {"camera", 526, {0, 3}, still, 0,
       [](CameraCommandsTest& t) {
         EXPECT_EQ(t.layout()->getCameraCut(), 3);
         EXPECT_EQ(t.layout()->mCameraSet, 255u);
       }},
      {"camera set", 527, {2, 0}, still, 0,
       [](CameraCommandsTest& t) {
         EXPECT_EQ(t.layout()->getCameraCut(), 2);
         EXPECT_EQ(t.layout()->mCameraSet, 2u);
       }},
      {"camera wait for the cut", 525, {}, [](CameraCommandsTest& t) {
         t.stillOn6();
         t.layout()->setCamera(1);
       }, -1, [](CameraCommandsTest& t) { EXPECT_FALSE(t.layout()->isCameraMoving()); }},
      {"camera wait when still", 525, {}, still, 0, nullptr},
      {"look-up selects camera 59 and waits", 599, {kChr, 0}, still, -1,
       [](CameraCommandsTest& t) {
         EXPECT_EQ(t.layout()->mCameraIndex, 59);
         EXPECT_FALSE(t.layout()->isCameraMoving());
       }},
      // row, time A, easing kind
      {"zoom", 553, {0, 2, 1}, still, 0, [](CameraCommandsTest& t) { expectFov(t, 20.0f, 10.0f, 1); }},
      {"zoom with a time past the table", 553, {1, 8, 2}, still, 0,
       [](CameraCommandsTest& t) { expectFov(t, 30.0f, 0.1f, 2); }},
      {"zoom with a negative time", 553, {1, -1, 0}, still, 0,
       [](CameraCommandsTest& t) { expectFov(t, 30.0f, 0.1f, 0); }},
      {"zoom of a row the table lacks", 553, {5, 2, 1}, still, 0,
       [](CameraCommandsTest& t) { EXPECT_FALSE(t.camera()->isInterpolating()); }},
      {"zoom back", 552, {3, 3},
       [](CameraCommandsTest& t) {
         t.stillOn6();
         t.camera()->setZoom(0, 0, 5.0f);
       },
       0, [](CameraCommandsTest& t) { expectFov(t, t.camera()->mBaseFov, 30.0f, 3); }},
      // row, time B, easing kind
      {"target", 554, {0, 1, 0}, still, 0,
       [](CameraCommandsTest& t) {
         EXPECT_FLOAT_EQ(t.camera()->mTargetInterp.end.x, 5.0f);
         EXPECT_FLOAT_EQ(t.camera()->mTargetInterp.duration, 10.0f);
       }},
      {"target back", 555, {7, 1},
       [](CameraCommandsTest& t) {
         t.stillOn6();
         t.camera()->setTarget(0, 0, 5.0f);
       },
       0, [](CameraCommandsTest& t) { EXPECT_FLOAT_EQ(t.camera()->mTargetInterp.duration, 480.0f); }},
      {"all back", 598, {1, 0},
       [](CameraCommandsTest& t) {
         t.stillOn6();
         t.camera()->setZoom(0, 0, 5.0f);
       },
       0, [](CameraCommandsTest& t) { EXPECT_FLOAT_EQ(t.camera()->mFovInterp.duration, 5.0f); }},
      {"turn within the reset limits", 515, {},
       [](CameraCommandsTest& t) {
         turned(t);
         t.camera()->mRotate = KxVector2(0.5f, -0.5f);
       },
       kFirstRun, nullptr},
      {"turn back", 515, {}, turned, -1, [](CameraCommandsTest& t) { EXPECT_FALSE(t.camera()->isRotating()); }},
      // The layout's models here have no motions: nothing ever ends, and
      // the wait must not hold the text for good.
      {"model wait on a model without motions", 320, {0, 0}, still, 0, nullptr},
      {"model motion it lacks, then the wait", 319, {0, 0, 5, 0}, still, 0,
       [](CameraCommandsTest& t) { EXPECT_EQ(t.layout()->getModel(0)->getMotion(0)->getMotionNo(), 5u); }},
      {"model wait after a motion it lacks", 320, {0, 0}, nullptr, 0, nullptr},
      {"model base colour", 329, {0, 0, 0}, still, 0,
       [](CameraCommandsTest& t) { EXPECT_TRUE(t.layout()->getModel(0)->mDisableBaseColor); }},

      // ---- characters: pair a0-a2 and a3-a5, fade switch, short time
      {"both stand: no pause", 494, {kChr, 1, 0, 11, 2, 0, 0, 0},
       [](CameraCommandsTest& t) {
         t.clearStage();
         t.add(kChr);
         t.add(11);
       },
       0, nullptr},
      {"the group stands: no pause", 496, {1, 2, 3, 4, 0, 0},
       [](CameraCommandsTest& t) {
         t.clearStage();
         for (s32 id : {75, 76, 77, 78}) t.add(id);
       },
       0, nullptr},
      // The scene adds the absent one; form 40 stands for 6 on layout 3.
      {"one of the pair is added", 494, {kChr, 1, 40, 11, 2, 5, 0, 0},
       [](CameraCommandsTest& t) {
         t.standOn(3);
         t.clearStage();
         t.add(kChr);
       },
       kFirstRun,
       [](CameraCommandsTest& t) {
         const uCharacter* c = t.scene()->getCharacter(11, 0);
         ASSERT_NE(c, nullptr);
         EXPECT_EQ(t.scene()->getCharacterPosition(11, 0), 2);
         EXPECT_EQ(t.scenario->mAppearChara[1].form, 5);
         EXPECT_EQ(t.scenario->mAppearChara[0].characterId, 0) << "the standing one has no record";
         EXPECT_EQ(t.scenario->mAppearDirect, 0);
       }},
      {"form 40 on layout 3, direct, with a fade", 495, {kChr, 3, 40, 0, 0, 0, 1, 2},
       [](CameraCommandsTest& t) {
         t.standOn(3);
         t.clearStage();
       },
       kFirstRun,
       [](CameraCommandsTest& t) {
         const uCharacter* c = t.scene()->getCharacter(kChr, 0);
         ASSERT_NE(c, nullptr);
         EXPECT_EQ(t.scenario->mAppearChara[0].form, 6);
         EXPECT_TRUE(c->mFlags & uCharacter::FLAG_DIRECT);
         EXPECT_TRUE(c->mAlphaFadeCtrl.isActive()) << "fading in over short time 2";
         EXPECT_EQ(t.scenario->mAppearDirect, 1);
       }},
      {"the group: the absent three added in one frame", 497, {1, 2, 3, 4, 0, 0},
       [](CameraCommandsTest& t) {
         t.clearStage();
         t.add(76);
       },
       kFirstRun,
       [](CameraCommandsTest& t) {
         const s32 form[4] = {32, 33, 34, 38};
         for (s32 n = 0; n < 4; ++n) {
           const uCharacter* c = t.scene()->getCharacter(75 + n, 0);
           ASSERT_NE(c, nullptr) << 75 + n;
           if (n == 1) {
             EXPECT_EQ(t.scenario->mAppearChara[1].characterId, 0) << "standing: no record";
             continue;
           }
           EXPECT_EQ(t.scenario->mAppearChara[n].form, form[n]);
           EXPECT_EQ(t.scene()->getCharacterPosition(75 + n, 0), n + 1);
           EXPECT_TRUE(c->mFlags & uCharacter::FLAG_DIRECT);
         }
       }},
      // ---- waits
      {"action wait on a missing character", 588, {kChr, 1, 0}, [](CameraCommandsTest& t) { t.clearStage(); }, kFirstRun,
       nullptr},
      {"action wait on a settled action", 588, {kChr, 1, 0}, settledCharacter, kFirstRun, nullptr},
      {"action wait with a test outside 0-5", 588, {kChr, 9, 0}, settledCharacter, kFirstRun, nullptr},
      {"event id below with test 5 goes on", 589, {5, 3}, [](CameraCommandsTest& t) { t.units->mEventID = 2; }, 0,
       nullptr},
      {"event id equal with test 1 goes on", 589, {1, 3}, [](CameraCommandsTest& t) { t.units->mEventID = 3; }, 0,
       nullptr},
      {"event id test outside 0-5 goes on", 589, {6, 3}, nullptr, 0, nullptr},
      // ---- speed: a0 x 10, time S, easing
      {"speed", 585, {5, 3, 0}, nullptr, 0,
       [](CameraCommandsTest& t) {
         EXPECT_TRUE(t.speed->isChanging());
         EXPECT_FLOAT_EQ(t.speed->getInterpolation().mEnd, 0.5f);
       }},
      {"speed wait", 586, {}, nullptr, -1,
       [](CameraCommandsTest& t) {
         EXPECT_FALSE(t.speed->isChanging());
         EXPECT_FLOAT_EQ(t.speed->getAppDeltaTime(), 0.5f);
       }},
      {"speed back at once", 585, {10, 0, 0}, nullptr, 0, nullptr},
      {"speed wait when still", 586, {}, [](CameraCommandsTest& t) { t.steps(1); }, 0, nullptr},
      // ---- line effect
      {"line effect", 590, {1}, nullptr, 0,
       [](CameraCommandsTest& t) {
         EXPECT_EQ(t.player->mLineEfcPos, 1u);
         ASSERT_NE(t.lineEffect(), nullptr);
         EXPECT_EQ(t.lineEffect()->getMoveLine(), u32(sAppUnit::LINE_EFFECT));
         EXPECT_FLOAT_EQ(t.lineEffect()->mPos.x, 200.0f);
         EXPECT_FLOAT_EQ(t.lineEffect()->mPos.y, 180.0f);
       }},
      {"line effect 3 ends it", 590, {3}, nullptr, 0, expectNoLineEffect},
      {"line effect ended at once", 591, {0}, [](CameraCommandsTest& t) { t.player->setLineEffect(0); }, 0,
       expectNoLineEffect},
      // ---- movie past the numbers
      {"movie past 32", 523, {33, 0}, nullptr, 0,
       [](CameraCommandsTest& t) { EXPECT_FALSE(t.units->isReadyMovieAnime()); }},
      {"movie past 32 as unsigned", 523, {-1, 0}, nullptr, 0,
       [](CameraCommandsTest& t) { EXPECT_FALSE(t.units->isReadyMovieAnime()); }},
      // ---- render target: off, two frames, on, two frames
      {"render target", 584, {}, nullptr, kFirstRun + 4, nullptr},
  };
  return table;
}

TEST_F(CameraCommandsTest, EachCommand) {
  if (!render) GTEST_SKIP() << "no GL";
  for (u32 n = 0; n < cases().size(); ++n) {
    const Case& c = cases()[n];
    SCOPED_TRACE(c.what);
    if (c.before) c.before(*this);
    if (HasFatalFailure()) return;
    const s32 wait = extraFrames(kFirstCase + n);
    if (c.waitFrames < 0)
      EXPECT_GE(wait, 1);
    else
      EXPECT_EQ(wait, c.waitFrames);
    if (c.after) c.after(*this);
  }
}

// The wait on the event id ends on the frame the id passes its test.
TEST_F(CameraCommandsTest, TheEventWaitEndsWhenTheIdPasses) {
  if (!render) GTEST_SKIP() << "no GL";
  u32 n = 0;
  while (std::string(cases()[n].what) != "event id below with test 5 goes on") ++n;
  units->mEventID = 3;  // test 5 (<) against 3 fails
  scenario->mReg[3] = 0;
  ASSERT_TRUE(player->setScript(0, 0, kFirstCase + n, true));
  steps(10);
  EXPECT_NE(scenario->mReg[3], u32(kEndMarker)) << "waits while the id is not below";
  units->mEventID = 2;
  for (u32 i = 0; i < 5 && scenario->mReg[3] != u32(kEndMarker); ++i) step();
  EXPECT_EQ(scenario->mReg[3], u32(kEndMarker));
}

}  // namespace
