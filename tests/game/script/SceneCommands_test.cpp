// The scene and layout commands on the script player's road, as the fade
// commands are tested: a label per case, typed by player 1 over the game's
// script systems, the fade system and the scenario's scene, with the state
// before and after and the frames the text stood paused. The background table
// is written by the test; layouts 6 and 7 have timelines (a layout with its
// camera on a camera list of 20-frame cuts and its first ornaments), the
// others none, so a change to them loads nothing and ends with the load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/character/uOrnament.h"
#include "game/character/uScene.h"
#include "game/character/uSceneDemoCtrl.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/script/ScriptCommandFixture.h"
#include "tests/support/KxAllocatorTestSupport.h"
#include "tests/game/script/SceneLayoutFiles.h"
#include "tests/support/KxSoundCalls.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/ScriptFixture.h"

namespace {

// Tests script commands from one table that is used twice. First writeFiles turns each row into a
// script label, then EachCommand walks the rows in the same order, prepares the state, runs the
// label through runCase and compares the paused frames and the end state. A row and its label are
// tied only by position. The rows share one scene, one set of faders and one running demo, so some
// rows rely on what the row before left standing. A second test runs the one label written after
// the table.
class SceneCommandsTest;

// One row of the table. before and after are plain function pointers, so the lambdas in the table
// can capture nothing and get the fixture as an argument; either may be null. waitFrames is
// compared with the result of runCase, which is -1 when the end marker never came.
struct Case {
  const char* what;
  s32 id;
  std::vector<s32> args;
  void (*before)(SceneCommandsTest&);
  s32 waitFrames;
  void (*after)(SceneCommandsTest&);
};

// Declared ahead because writeFiles walks the table inside the class, while the table's lambdas
// need the complete class.
const std::vector<Case>& cases();
// Label 0 is the "start" label from writeCaseScript, so row 0 is label 1 and row n is label n + 1.
constexpr u32 kFirstCase = 1;
constexpr u32 kLayoutRows = 8;
// The waits of 29 and 22 frames in the camera rows include this length, so they change with it.
constexpr u32 kCutFrames = 20;
// The rows of command 211 expect 7 paused frames, not 10, because the demo starts in the row
// before and has already moved in the frames between.
constexpr u32 kDemoFrames = 10;

// The accessors look their object up on each call, since a layout change or the end of a demo
// between before and after replaces or removes it. They hand out plain pointers that the tests
// don't own.
class SceneCommandsTest : public kxtest::ScriptCommandFixture {
 protected:
  // The sound layer's init stays off; the sound checks read the log of calls instead.
  Systems systems() const override { return {.cameras = true, .fade = true}; }
  void writeFiles() override {
    AppParamTables::Rows bg;
    // Row 6 gives the path layout\l6, which writeLayout stores as layout/l6.sdl. Rows without such
    // a file are still valid layout numbers.
    for (u32 i = 0; i < kLayoutRows; ++i)
      bg.push_back({{"path", "layout\\l" + std::to_string(i)}, {"archive", "archive\\bg" + std::to_string(i)}});
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_ID_BG", bg));
    // The layout files name this camera list and its info. Camera index i plays cut i % 8, so
    // index 3 in a row means cut 3.
    ASSERT_TRUE(kxtest::SceneLayoutFiles::writeCameras(native, kCutFrames));
    // Two ornaments with Move set, so that model 0 can be faded on these layouts.
    for (s32 n : {6, 7}) ASSERT_TRUE(kxtest::SceneLayoutFiles::writeLayout(native, n, 2));
    // Demo 2: a timeline of kDemoFrames frames in the language's own path.
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_ID_DEMO",
                                          {{{"path", "demo\\d0_jpn"}}, {{"path", "demo\\d1_jpn"}}, {{"path", "demo\\d2_jpn"}}}));
    kxtest::SdlBuilder demo;
    demo.setFrameCount(kDemoFrames);
    // The table row says d2_jpn but the file is d2_eng, so the demo is found only when the path is
    // turned to the current language.
    ASSERT_TRUE(kxtest::SceneLayoutFiles::writeFile(native + "/demo/d2_eng.sdl", demo.build()));
    // The cases come first and in table order, because EachCommand works out the label from the
    // row number. A label put before them would shift each row onto its neighbour's commands.
    writeCaseScript([](ScriptFixture& s) {
      for (const Case& c : cases()) addCase(s, c.what, u32(c.id), c.args);
      // After the cases: a second demo while the first one's timeline stands.
      s.label("demo twice").command(210, {2, 1}).command(210, {2, 1}).text("C");
    });
  }

 public:  // the case table reaches the fixture
  uAppLayout* layout() const { return scene()->getLayout(); }
  // Null without a layout object, so the check for model 0 can be called in that state too.
  uOrnament* model(s32 n) const { return layout() ? layout()->getModel(n) : nullptr; }
  // Null both without a demo controller and with one that holds no timeline; the rows take either
  // as "no timeline stands".
  uScheduler* demoTimeline() const {
    const uSceneDemoCtrl* demo = scene()->getDemoCtrl();
    return demo ? demo->getScheduler() : nullptr;
  }
  uAppMotionCamera* currentMotionCamera() const { return kxCast<uAppMotionCamera>(cameras->getCurrentCamera()); }
  // The scene on layout n, loaded.
  void standOn(s32 n) {
    scene()->setLayoutNo(n, false);
    // The load moves on with the frames. The limit of 60 turns a load that never ends into a
    // failure instead of a hang.
    for (u32 i = 0; i < 60 && !scene()->isLoadEnd(); ++i) frame();
    ASSERT_TRUE(scene()->isLoadEnd());
  }
  uMasterFader* master() const { return fade->mpMasterFader[APP_DISP_M].get(); }
  uColorEffectFader* colorEffect() const { return fade->mpColorEffectFader[APP_DISP_M].get(); }
  // Searches the log since EachCommand cleared it, which is before the row's before ran, so a
  // sound made there would count as well.
  bool played(s32 kind, s32 no) {
    for (const kxtest::SoundCall& c : kxtest::soundCalls(sound).calls())
      if (std::string(c.op) == "playSe" && c.args[0] == kind && c.args[1] == no) return true;
    return false;
  }
};

void onLayout3(SceneCommandsTest& t) { t.standOn(3); }
// On layout 6, whose camera the scene made the current one.
void onLayout6(SceneCommandsTest& t) {
  t.standOn(6);
  ASSERT_NE(t.layout(), nullptr);
  ASSERT_NE(t.currentMotionCamera(), nullptr);
  // The far, near and cut commands act on the current camera, so their rows mean something only if
  // that is the layout's own.
  ASSERT_EQ(t.currentMotionCamera(), t.layout()->getAppCamera());
}
// Layout 6 with model 0 shown at full alpha.
void modelShown(SceneCommandsTest& t) {
  onLayout6(t);
  uOrnament* m = t.model(0);
  ASSERT_NE(m, nullptr);
  // The layout file sets only Move on its ornaments. Without drawing and full alpha here, a fade
  // out or a hide would have nothing to take away.
  m->setDraw(true);
  m->setAlpha(1.0f);
  t.frame();
}
void farAndNear(SceneCommandsTest& t) {
  onLayout6(t);
  uAppMotionCamera* c = t.currentMotionCamera();
  // Four different values, so that a swapped or stray write shows up.
  c->mFarRange = KxVector2(1, 2);
  c->mNearRange = KxVector2(3, 4);
  // A command that writes a range clears that range's flag. Starting from true lets the check tell
  // a written range from an untouched one.
  c->mUpdateFarFlag = c->mUpdateNearFlag = true;
}
// Compares both ranges each time, so a command on one is also shown to leave the other alone.
// After 130 with 10 and 30 the far range is 1000 to 3000 with its flag cleared, and the near range
// is still 3 to 4 with its flag set.
void expectFarAndNear(SceneCommandsTest& t, KxVector2 far, bool farFlag, KxVector2 near, bool nearFlag) {
  const uAppMotionCamera* c = t.currentMotionCamera();
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->mFarRange.x, far.x);
  EXPECT_FLOAT_EQ(c->mFarRange.y, far.y);
  EXPECT_EQ(c->mUpdateFarFlag, farFlag);
  EXPECT_FLOAT_EQ(c->mNearRange.x, near.x);
  EXPECT_FLOAT_EQ(c->mNearRange.y, near.y);
  EXPECT_EQ(c->mUpdateNearFlag, nearFlag);
}
// The layout camera in cut `cut`, its motion played out.
void expectCameraStopped(SceneCommandsTest& t, s32 cut) {
  ASSERT_NE(t.layout(), nullptr);
  EXPECT_EQ(t.layout()->getCameraCut(), cut);
  EXPECT_FALSE(t.layout()->isCameraMoving());
  // Frames count from 0, so a cut of 20 frames rests on frame 19.
  EXPECT_FLOAT_EQ(t.layout()->getCameraFrame(), f32(kCutFrames - 1));
}
// A model number past the slots, negative or on a layout without a timeline
// changes nothing on model 0 (or anywhere).
void expectModel0Untouched(SceneCommandsTest& t) {
  if (const uOrnament* m = t.model(0)) {
    // The step is back at 0 once a fade is over, as the fade wait row checks, so 0 here means that
    // no fade runs.
    EXPECT_EQ(m->mFadeStep, 0.0f);
    EXPECT_FALSE(m->isHideScript());
    EXPECT_FALSE(m->mForceAlpha);
  }
}
// The dissolve leaves the screen fully covered after the marker; EachCommand clears the faders
// before the next row.
void expectWhite(SceneCommandsTest& t) {
  EXPECT_FLOAT_EQ(t.master()->mValue.x, 1.0f);
  EXPECT_TRUE(t.master()->getColor() == KxColor(255, 255, 255, 255));
}

// Built once on the first call. Later calls return the same vector, so labels and rows keep the
// same order and references into it stay valid.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // layout, camera, effect mode
      {"dissolve to the current layout", 77, {3, 0, 0}, onLayout3, 5,
       [](SceneCommandsTest& t) {
         expectWhite(t);
         EXPECT_TRUE(t.played(2, 3));
         EXPECT_EQ(t.scene()->mLayoutNo, 3);
       }},
      {"dissolve to another layout", 77, {5, 0, 0}, onLayout3, 11,
       [](SceneCommandsTest& t) {
         expectWhite(t);
         EXPECT_EQ(t.scene()->mLayoutNo, 5);
         // The wait is 11 frames against 5 for the current layout, because the text also stands
         // until the load is over.
         EXPECT_TRUE(t.scene()->isLoadEnd());
       }},
      {"dissolve with effect mode 2", 78, {3, 2}, onLayout3, 5,
       [](SceneCommandsTest& t) {
         EXPECT_FLOAT_EQ(t.colorEffect()->mValue.x, 1.0f);
         EXPECT_EQ(t.colorEffect()->getFilter()->getPreset(), 2u);
       }},
      {"dissolve with effect mode 0 takes the effect off", 78, {3, 0},
       [](SceneCommandsTest& t) {
         onLayout3(t);
         // The effect and the BGM lock are put on first; otherwise the checks below would also
         // pass if the command did nothing.
         t.colorEffect()->request(1, 1.0f, 1.0f, 0.0f);
         t.flags->onFlag(0, sAppSound::SYS_FLAG_BGM_LOCK);
       },
       5,
       [](SceneCommandsTest& t) {
         EXPECT_FLOAT_EQ(t.colorEffect()->mValue.x, 0.0f);
         EXPECT_FALSE(t.flags->isFlag(0, sAppSound::SYS_FLAG_BGM_LOCK));
       }},
      // layout, effect mode, SE, fade type, fade-time index, BGM, BGM lock
      {"chosen fade without SE, BGM locked", 111, {3, 1, 0, 1, 0, 0, 1}, onLayout3, 4,
       [](SceneCommandsTest& t) {
         // The arguments 3, 1, 0, 1, 0, 0, 1 give layout 3, effect mode 1, no SE, fade type 1,
         // time index 0, BGM 0 and the lock on. Hence no sound, a black fade and the lock flag
         // set.
         EXPECT_FALSE(t.played(2, 3));
         EXPECT_TRUE(t.master()->getColor() == KxColor(0, 0, 0, 255));
         EXPECT_TRUE(t.flags->isFlag(0, sAppSound::SYS_FLAG_BGM_LOCK));
       }},
      {"layout change waits for the load", 120, {4}, onLayout3, 6,
       [](SceneCommandsTest& t) { EXPECT_EQ(t.scene()->mLayoutNo, 4); }},
      {"the current layout does not wait", 123, {3}, onLayout3, 0,
       [](SceneCommandsTest& t) { EXPECT_EQ(t.scene()->mLayoutNo, 3); }},
      {"a layout past the table does nothing", 120, {99}, onLayout3, 0,
       [](SceneCommandsTest& t) { EXPECT_EQ(t.scene()->mLayoutNo, 3); }},
      {"colour back", 216, {},
       [](SceneCommandsTest& t) {
         t.scene()->mColorRate = 0.5f;
         t.scene()->mBgDark = 1;
       },
       0,
       [](SceneCommandsTest& t) {
         EXPECT_FLOAT_EQ(t.scene()->mColorRate, 1.0f);
         EXPECT_EQ(t.scene()->mBgDark, 0);
       }},
      {"cut jump without a motion camera goes on", 58, {0, 0, 1}, nullptr, 0, nullptr},
      {"scene demo clears the event id", 210, {3, 0}, [](SceneCommandsTest& t) { t.units->mEventID = 7; }, 0,
       [](SceneCommandsTest& t) { EXPECT_EQ(t.units->mEventID, 0u); }},
      {"demo wait ends when no demo plays", 211, {}, nullptr, 0, nullptr},
      // demo, routine (0 removed at the end)
      {"scene demo that stays", 210, {2, 1}, onLayout6, 0,
       [](SceneCommandsTest& t) {
         // The demo is left standing here: the next two rows wait for its end and release it, so
         // the three must stay together and in this order.
         EXPECT_TRUE(t.scene()->isDemoPlaying());
         ASSERT_NE(t.demoTimeline(), nullptr);
         EXPECT_EQ(t.demoTimeline()->getFrameNum(), kDemoFrames) << "the row's path in the current language";
         EXPECT_EQ(t.demoTimeline()->getMoveLine(), u32(sAppUnit::LINE_SCHEDULER));
       }},
      {"demo wait until its last frame, then the layout camera", 211, {},
       [](SceneCommandsTest& t) { t.cameras->setCamera(nullptr); }, 7,
       [](SceneCommandsTest& t) {
         EXPECT_FALSE(t.scene()->isDemoPlaying());
         ASSERT_NE(t.demoTimeline(), nullptr) << "left on its last frame";
         // A finished timeline rests on its frame count, 10, unlike the camera, which rests on one
         // less than its cut length.
         EXPECT_EQ(t.demoTimeline()->getFrame(), kDemoFrames);
         ASSERT_NE(t.layout(), nullptr);
         EXPECT_EQ(t.currentMotionCamera(), t.layout()->getAppCamera());
       }},
      {"demo released", 261, {}, nullptr, 0,
       [](SceneCommandsTest& t) { EXPECT_EQ(t.demoTimeline(), nullptr); }},
      {"scene demo removed at its end", 210, {2, 0}, nullptr, 0, nullptr},
      {"demo wait, then no timeline", 211, {}, nullptr, 7,
       [](SceneCommandsTest& t) {
         // Routine 0 in the row before makes the difference: the wait is the same 7 frames, but
         // the timeline goes without command 261.
         EXPECT_FALSE(t.scene()->isDemoPlaying());
         EXPECT_EQ(t.demoTimeline(), nullptr);
       }},
      {"a demo the table lacks ends at once", 210, {40, 0}, nullptr, 0,
       [](SceneCommandsTest& t) {
         // The text is not paused by the command, so the end of the missing demo is looked for two
         // frames later. Row 40 is past the three rows of the demo table.
         t.frames(2);
         EXPECT_FALSE(t.scene()->isDemoPlaying());
         EXPECT_EQ(t.demoTimeline(), nullptr);
       }},

      // ---- with a layout camera
      // The white dissolve, the load of layout 7, then camera index 3 (cut
      // 3) played out.
      {"dissolve waits for the layout camera", 77, {7, 3, 0}, onLayout6, 29,
       [](SceneCommandsTest& t) {
         EXPECT_EQ(t.scene()->mLayoutNo, 7);
         expectCameraStopped(t, 3);
         EXPECT_EQ(t.currentMotionCamera(), t.layout()->getAppCamera()) << "the new layout's camera";
       }},
      // layout, camera, effect mode, SE, fade type, fade-time index, BGM, BGM lock
      {"chosen dissolve to the current layout waits for the camera", 110, {6, 2, 0, 1, 0, 0, 0, 0}, onLayout6, 22,
       [](SceneCommandsTest& t) {
         // The SE argument is 1 here, so the sound is expected. The layout is already loaded,
         // which makes the wait 22 frames against 29 for the change to layout 7.
         EXPECT_TRUE(t.played(2, 3));
         expectCameraStopped(t, 2);
       }},
      // a0, a1: x 100 into the current motion camera, only when they differ
      {"far planes", 130, {10, 30}, farAndNear, 0,
       [](SceneCommandsTest& t) { expectFarAndNear(t, {1000, 3000}, false, {3, 4}, true); }},
      {"far planes of one value change nothing", 130, {5, 5}, farAndNear, 0,
       [](SceneCommandsTest& t) { expectFarAndNear(t, {1, 2}, true, {3, 4}, true); }},
      {"near planes", 131, {-1, 2}, farAndNear, 0,
       [](SceneCommandsTest& t) { expectFarAndNear(t, {1, 2}, true, {-100, 200}, false); }},
      {"layout cut", 115, {0, 4}, onLayout6, 0,
       [](SceneCommandsTest& t) { EXPECT_EQ(t.currentMotionCamera()->mLayoutCut, 4); }},

      // ---- the layout's models: model, short-time index (2: 10/60 s, 5 frames)
      {"model fades in", 117, {0, 2},
       [](SceneCommandsTest& t) {
         onLayout6(t);
         // Drawing is off first, so that being drawn afterwards comes from the command.
         t.model(0)->setDraw(false);
       },
       0,
       [](SceneCommandsTest& t) {
         const uOrnament* m = t.model(0);
         EXPECT_TRUE(m->getTrans()) << "drawn from the start of the fade";
         EXPECT_GT(m->mFadeAlpha, 0.0f);
       }},
      {"model fade wait", 119, {0},
       [](SceneCommandsTest& t) {
         onLayout6(t);
         t.model(0)->setDraw(false);
         // Just over the 5 frames of short-time index 2: 10/60 of a second at 30 frames a second.
         t.model(0)->showFade(5.0001f);
       },
       5,
       [](SceneCommandsTest& t) {
         const uOrnament* m = t.model(0);
         EXPECT_EQ(m->mFadeStep, 0.0f);
         EXPECT_FLOAT_EQ(m->getAlpha(), 1.0f);
       }},
      {"model fades out at once with time 0", 118, {0, 0}, modelShown, 0,
       [](SceneCommandsTest& t) {
         // With time 0 the model is already out at the marker, and a finished fade out also stops
         // the drawing.
         EXPECT_FALSE(t.model(0)->getTrans());
         EXPECT_FLOAT_EQ(t.model(0)->getAlpha(), 0.0f);
       }},
      {"model hidden", 121, {0, 0}, modelShown, 0,
       [](SceneCommandsTest& t) {
         EXPECT_TRUE(t.model(0)->isHideScript());
         EXPECT_FALSE(t.model(0)->getTrans());
       }},
      {"model shown", 121, {0, 1},
       [](SceneCommandsTest& t) {
         onLayout6(t);
         // The script's hide flag and drawing are separate states; both are set against the model
         // here and the command has to turn both.
         t.model(0)->setHideScript(true);
         t.model(0)->setDraw(false);
       },
       0,
       [](SceneCommandsTest& t) {
         EXPECT_FALSE(t.model(0)->isHideScript());
         EXPECT_TRUE(t.model(0)->getTrans());
       }},
      // model, alpha in percent, short-time index
      {"model alpha at once", 129, {0, 50, 0}, modelShown, 0,
       [](SceneCommandsTest& t) {
         // 50 percent becomes 0.5, and an alpha below 1 also sets the forced alpha flag.
         EXPECT_FLOAT_EQ(t.model(0)->getAlpha(), 0.5f);
         EXPECT_TRUE(t.model(0)->mForceAlpha) << "translucent";
       }},
      {"model alpha past 100 fades to 1", 129, {0, 150, 0},
       [](SceneCommandsTest& t) {
         modelShown(t);
         // Starts from a half-transparent model. 150 percent is held at 1.0 instead of 1.5, and at
         // full alpha the forced alpha flag has to go.
         t.model(0)->startFade(0.5f, 0.0f);
         t.model(0)->mForceAlpha = true;
       },
       0,
       [](SceneCommandsTest& t) {
         EXPECT_FLOAT_EQ(t.model(0)->getAlpha(), 1.0f);
         EXPECT_FALSE(t.model(0)->mForceAlpha);
       }},
      {"model fade in past the slots", 117, {64, 2}, onLayout6, 0, expectModel0Untouched},
      {"model fade out of a negative number", 118, {-1, 2}, onLayout6, 0, expectModel0Untouched},
      {"model fade wait past the slots does not wait", 119, {99}, onLayout6, 0, nullptr},
      {"model fade wait without a layout does not wait", 119, {0}, onLayout3, 0, nullptr},
      {"model shown past the slots", 121, {64, 0}, onLayout6, 0, expectModel0Untouched},
      {"model animation past the slots", 122, {200, 1}, onLayout6, 0, expectModel0Untouched},
      {"model alpha of a negative number", 129, {-5, 50, 0}, onLayout6, 0, expectModel0Untouched},
      {"model hidden without a layout", 121, {0, 0}, onLayout3, 0, nullptr},
  };
  return table;
}

TEST_F(SceneCommandsTest, EachCommand) {
  // Without a renderer SetUp returns before it makes the cameras, the fade and the player, which
  // the code below uses unchecked.
  if (!render) GTEST_SKIP() << "no GL";
  for (u32 n = 0; n < cases().size(); ++n) {
    const Case& c = cases()[n];
    SCOPED_TRACE(c.what);
    // A row may leave the screen covered, so the faders are cleared and given a frame before the
    // next one.
    fade->clearAll(true);
    frame();
    kxtest::soundCalls(sound).clear();
    if (c.before) c.before(*this);
    // An ASSERT inside before only leaves that function. The whole run ends here, since later rows
    // would stand on a state that was never reached.
    if (HasFatalFailure()) return;
    const s32 wait = runCase(kFirstCase + n);
    EXPECT_EQ(wait, c.waitFrames);
    if (c.after) c.after(*this);
  }
}

}  // namespace

namespace {

// Only one scene demo plays at a time: a second start while the first
// demo's timeline stands is printed and refused, and the first plays on.
TEST_F(SceneCommandsTest, ASecondSceneDemoIsRefusedAndTheFirstPlaysOn) {
  if (!render) GTEST_SKIP() << "no GL";
  // The "demo twice" label follows directly after the cases, so its number is one past the last
  // row's.
  const u32 label = kFirstCase + u32(cases().size());
  // Static so that the lambda below can reach it without a capture; for the same reason it must be
  // emptied before use.
  static std::string printed;
  printed.clear();
  nativeSetDebugOutput([](int, const char* text) { printed += text; });
  // Started directly and not through runCase, because this label has no end marker and runCase
  // would run to its limit and return -1.
  ASSERT_TRUE(player->setScript(0, 0, label, true));
  for (u32 i = 0; i < 3; ++i) frame();
  // The output hook is taken off before the checks, so that later output no longer lands in the
  // string.
  nativeSetDebugOutput(nullptr);
  EXPECT_NE(printed.find("シーンデモ用のスケジューラがすでに生成されています。"), std::string::npos);
  ASSERT_NE(demoTimeline(), nullptr);
  EXPECT_EQ(demoTimeline()->getFrameNum(), kDemoFrames);
  EXPECT_TRUE(scene()->isDemoPlaying());
}

}  // namespace
