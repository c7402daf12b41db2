// The staging commands and the chapter end as the game runs them: a script
// written by the script fixture on the game's main system brings the four
// characters of the fixed group on stage once their archives have loaded,
// zooms on one, waits for the camera and eases back; plays a movie
// animation and forces it to end; then ends the chapter with kind 2, whose
// save question is answered yes and whose save panel is answered by the
// test (slot 0 written, the panel sent back to the plain layer). A game
// loaded from that slot runs the chapter end again and passes it at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/framework/rScheduler.h"
#include "game/character/uAppLayout.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uCheckMainGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/menu/SysMsgTestSupport.h"
#include "tests/game/script/SceneLayoutFiles.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/Mp4Builder.h"
#include "tools/builders/ScriptFixture.h"
#include "tools/builders/SdlBuilder.h"

namespace {

using kxtest::ScenarioHarness;
using kxtest::SceneLayoutFiles;

constexpr s32 kLayout = 6;
constexpr u32 kCutFrames = 20;
constexpr s32 kGroup[4] = {75, 76, 77, 78};
constexpr f32 kZoomFov = 25.0f;
constexpr u32 kZoomFrames = 12;

sScenario* scenario() { return sScenario::get(); }
sAppUnit* units() { return sAppUnit::get(); }
uAppMotionCamera* layoutCamera() {
  const uScene* s = scenario()->getScene();
  const uAppLayout* l = s ? s->getLayout() : nullptr;
  return l ? l->getAppCamera() : nullptr;
}
uCheckMainGUI* card() { return units()->isExistCheckMainGUI() ? units()->getCheckMainGUI().get() : nullptr; }
uSysMsgGUI* window() { return units()->isExistSysMsgGUI() ? units()->getSysMsgGUI().get() : nullptr; }

class ChapterEndRoad : public ::testing::Test {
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
    ASSERT_TRUE(AppParamTables::writeFile(
        native, "APP_PARAM_CAMERA_ZOOM_OFFS",
        {{{"fov", std::to_string(kZoomFov)}, {"offs_z", "-200"}, {"frame", std::to_string(kZoomFrames)}, {"type", "3"}}}));
    ASSERT_TRUE(SceneLayoutFiles::writeCameras(native, kCutFrames));
    ASSERT_TRUE(SceneLayoutFiles::writeLayout(native, kLayout, 0));
    // Each of the group's archives: one short timeline.
    for (s32 id : kGroup) {
      kxtest::SdlBuilder timeline;
      timeline.setFrameCount(1);
      KxArchiveBuilder arc;
      arc.add("chara\\sample\\mark" + std::to_string(id), rScheduler::DTI.getId(), timeline.build());
      ASSERT_TRUE(SceneLayoutFiles::writeFile(native + "/archive/chr" + std::to_string(id) + ".arc", arc.build()));
    }
    ASSERT_TRUE(h.addBundleFiles({"chara/sample/actor.chr", "chara/sample/actor.mod", "chara/sample/actor.mrl",
                                  "chara/sample/actor.lmt", "chara/sample/actor_000.sdl", "chara/sample/actor_001.sdl",
                                  "table/APP_PARAM_ID_ANIME.prp", "UI/4_menu/40_title/check_main.gui",
                                  "UI/4_menu/40_title/check.gui", "msg/ios_system_eng.gmd", "msg/ios_system_jpn.gmd",
                                  "system/texture/NullWhite.tex", "gui/font/kw2font.gfd",
                                  "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex"}));
    kxtest::Mp4Builder movie;
    movie.width = 64;
    movie.height = 48;
    movie.frames = 16;
    movie.sound = false;
    const std::vector<u8> bytes = movie.build();
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(h.writeUserFile("nativeIOS/movie/mov00.mp4", std::string(bytes.begin(), bytes.end())));

    ScriptFixture s("sce01");
    // The layout, then the group on stage (positions 1-4, no fade).
    s.label("start").command(120, {kLayout}).command(496, {1, 2, 3, 4, 0, 0});
    s.command(596, {kGroup[1], 0}).command(525).text("Zoom").command(23).page();
    s.command(598, {2, 0}).command(525).text("Back").command(23).page();
    // Movie 0 held at its end, then forced to end.
    s.command(523, {0, 1}).command(540).text("Movie").command(23).page();
    s.command(397, {2}).text("Saved").command(23).page();
    s.text("After").command(23).page();
    row = h.addScript(s);
  }
  // The save panel answered: when the chapter end asks for it, slot 0 is
  // written and the panel goes back to the plain layer.
  void savePanel() {
    h.onGame([&] {
      const uSubPanelCtrlGUI* p = units()->getSubPanelCtrlGUI().get();
      // The panel takes a while: the chapter end has seen it open.
      if (!p || p->mState != 30 || h.getPlayer()->mRoutineNo != 28) return;
      saved = sAppSaveData::get()->save(0, 1, 0) == 0;
      units()->setStateSubPanelCtrlGUI(1);
    });
  }

  ScenarioHarness h;
  u32 row = 0;
  bool saved = false;
};

TEST_F(ChapterEndRoad, StageZoomMovieAndAChapterEndThatASavedGamePasses) {
  ASSERT_TRUE(h.start());
  // As the scenario screen renews it when the story starts.
  h.onGame([] { units()->createSysMsgGUI(); });
  ASSERT_TRUE(h.play(row));

  // Page 0: the four stand; the zoom shot on the second has been waited for.
  ASSERT_TRUE(h.waitAtPageEnd(0));
  h.onGame([&] {
    const uScene* s = scenario()->getScene();
    for (u32 n = 0; n < 4; ++n) {
      const uCharacter* c = s->getCharacter(kGroup[n], 0);
      ASSERT_NE(c, nullptr) << kGroup[n];
      EXPECT_EQ(s->getCharacterPosition(kGroup[n], 0), s32(n + 1));
    }
    const uAppMotionCamera* c = layoutCamera();
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->isInterpolating());
    EXPECT_TRUE(c->mFovInterp.hasValue());
    EXPECT_FLOAT_EQ(c->mFovInterp.end, kZoomFov);
    EXPECT_FLOAT_EQ(c->mFovInterp.duration, f32(kZoomFrames));
  });
  // The zoom took its row's frames: the text stood at least that long.
  EXPECT_GE(h.pages()[0].frames, kZoomFrames);
  ASSERT_TRUE(h.advancePage());

  // Page 1: eased back to the cut's own over time index 2 (10 frames).
  ASSERT_TRUE(h.waitAtPageEnd(1));
  h.onGame([&] {
    const uAppMotionCamera* c = layoutCamera();
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->isInterpolating());
    EXPECT_FLOAT_EQ(c->mFovInterp.duration, 10.0f);
    EXPECT_FLOAT_EQ(c->mFovInterp.end, c->mBaseFov);
  });
  ASSERT_TRUE(h.advancePage());

  // Page 2: the movie has run and gone.
  ASSERT_TRUE(h.waitAtPageEnd(2));
  EXPECT_FALSE(h.onGameValue([] { return units()->isReadyMovieAnime(); }));
  ASSERT_TRUE(h.advancePage());

  // The chapter end: the card's question answered, the window's save
  // question answered yes, the save panel, then the text goes on.
  ASSERT_LT(h.runUntil([&] {
    const uScriptPlayer* p = h.getPlayer();
    return card() && p->mExtendRoutine == 397 && p->mRoutineNo == 6;
  }, 60), 60u);
  h.onGame([] { card()->onTouch(); });
  const u32 choiceWait = h.runUntil([] { return kxtest::waitsInChoice(window(), 40); }, 200);
  ASSERT_LT(choiceWait, 200u);
  h.onGame([] { window()->decide(0); });
  for (u32 i = 0; i < 200 && !saved; ++i) {
    h.frame();
    savePanel();
  }
  ASSERT_TRUE(saved);
  ASSERT_TRUE(h.waitAtPageEnd(3));
  EXPECT_EQ(h.pages().back().text, "Saved");
  h.onGame([] {
    EXPECT_FALSE(units()->isExistCheckMainGUI());
    EXPECT_FALSE(units()->isExistIntervalGUI());
    EXPECT_EQ(scenario()->mSceFlag & (1u << 30), 0u);
    EXPECT_EQ(scenario()->mSceFlag2 & (1u << 3), 0u);
  });
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(4));

  // Loaded from slot 0: back at the chapter end, which passes at once.
  bool loaded = false;
  h.onGame([&] {
    sAppSaveData* save = sAppSaveData::get();
    loaded = save->readSlotFiles(0) == 0 && save->load(0);
  });
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(h.startStory(sAppSaveData::START_CONTINUE));
  ASSERT_TRUE(h.waitAtPageEnd(3));
  EXPECT_EQ(h.pages().back().text, "Saved");
  EXPECT_LT(h.pages().back().frames, 30u) << "no card, no question";
  h.onGame([] {
    EXPECT_FALSE(units()->isExistCheckMainGUI());
    EXPECT_EQ(scenario()->mSceFlag & (1u << 30), 0u);
  });
}

}  // namespace
