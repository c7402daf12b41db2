// The scene and layout commands on the script player's road, as the fade
// commands are tested: a label per case, typed by player 1 over the game's
// script systems, the fade system and the scenario's scene, with the state
// before and after and the frames the text stood paused. The background table
// is written by the test; no layout timelines exist, so a layout change loads
// nothing and ends with the load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/character/uScene.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/framework/ScriptGameFixture.h"
#include "tests/support/KxSoundCalls.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/ScriptFixture.h"

namespace {

class SceneCommandsTest;

struct Case {
  const char* what;
  s32 id;
  std::vector<s32> args;
  void (*before)(SceneCommandsTest&);
  s32 waitFrames;
  void (*after)(SceneCommandsTest&);
};

const std::vector<Case>& cases();
constexpr u32 kFirstCase = 1;
constexpr u32 kLayoutRows = 8;

class SceneCommandsTest : public kxtest::ScriptGameFixture {
 protected:
  void writeFiles() override {
    AppParamTables::Rows bg;
    for (u32 i = 0; i < kLayoutRows; ++i)
      bg.push_back({{"path", "layout\\l" + std::to_string(i)}, {"archive", "archive\\bg" + std::to_string(i)}});
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_ID_BG", bg));
    ASSERT_TRUE(ScriptFixture::writeScenarioTable(native, 0, {{"sce01", 1, 3}}));
    ScriptFixture s("sce01");
    s.label("start").text("S");
    for (const Case& c : cases()) s.label(c.what).text("A").command(u32(c.id), c.args).command(20, {3, 99}).text("B");
    ASSERT_TRUE(s.writeScript(native, "eng"));
  }
  void SetUp() override {
    ScriptGameFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    filters = new sAppFilter;
    filters->createFilters();
    fade = new sAppFade;
    fade->setup();
    player = scenario->getScriptPlayer(1);
    ASSERT_TRUE(player);
    frame();  // setup
    units->getMsgWndGUI()->open(true);
  }
  void TearDown() override {
    if (scenario) scenario->deleteUnits();
    delete fade;
    delete filters;
    fade = nullptr;
    filters = nullptr;
    ScriptGameFixture::TearDown();
  }

 public:  // the case table reaches the fixture
  using ScriptGameFixture::flags;
  using ScriptGameFixture::scenario;
  using ScriptGameFixture::sound;
  using ScriptGameFixture::units;

  s32 runCase(u32 label, u32 limit = 600) {
    scenario->mReg[3] = 0;
    EXPECT_TRUE(player->setScript(0, 0, label, true));
    s32 wait = 0;
    for (u32 i = 0; i < limit; ++i) {
      frame();
      if (scenario->mReg[3] == 99) return wait;
      if (player->mExtendRoutine != 0 && player->getScriptObj()->getTypingState() == cGUIObjText::STATE_STAY) ++wait;
    }
    return -1;
  }
  uScene* scene() const { return scenario->getScene(); }
  // The scene on layout n, loaded.
  void standOn(s32 n) {
    scene()->setLayoutNo(n, false);
    for (u32 i = 0; i < 60 && !scene()->isLoadEnd(); ++i) frame();
    ASSERT_TRUE(scene()->isLoadEnd());
  }
  uMasterFader* master() const { return fade->mpMasterFader[APP_DISP_M].get(); }
  uColorEffectFader* colorEffect() const { return fade->mpColorEffectFader[APP_DISP_M].get(); }
  bool played(s32 kind, s32 no) {
    for (const kxtest::SoundCall& c : kxtest::soundCalls(sound).calls())
      if (std::string(c.op) == "playSe" && c.args[0] == kind && c.args[1] == no) return true;
    return false;
  }

  sAppFilter* filters = nullptr;
  sAppFade* fade = nullptr;
  cUnitRef<uScriptPlayer> player;
};

void onLayout3(SceneCommandsTest& t) { t.standOn(3); }
void expectWhite(SceneCommandsTest& t) {
  EXPECT_FLOAT_EQ(t.master()->mValue.x, 1.0f);
  EXPECT_TRUE(t.master()->getColor() == KxColor(255, 255, 255, 255));
}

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
  };
  return table;
}

TEST_F(SceneCommandsTest, EachCommand) {
  if (!render) GTEST_SKIP() << "no GL";
  for (u32 n = 0; n < cases().size(); ++n) {
    const Case& c = cases()[n];
    SCOPED_TRACE(c.what);
    fade->clearAll(true);
    frame();
    kxtest::soundCalls(sound).clear();
    if (c.before) c.before(*this);
    if (HasFatalFailure()) return;
    const s32 wait = runCase(kFirstCase + n);
    EXPECT_EQ(wait, c.waitFrames);
    if (c.after) c.after(*this);
  }
}

}  // namespace
