// A continue from the game block on the game's script systems: a story typed
// to its second page with flags, holdings, testimony and backlog is saved
// into the save data's game block; after the scenario is reset, the store and
// the unit restore bring the main player back to the same page and text
// position with the same flags, holdings, testimony and backlog.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gui/cGUIObjText.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/framework/ScriptGameFixture.h"
#include "tools/builders/ScriptFixture.h"

namespace {

class ScenarioSaveRoadTest : public kxtest::ScriptGameFixture {
 protected:
  void writeFiles() override {
    ASSERT_TRUE(ScriptFixture::writeLayout(native, ScriptFixture::kWindowPath, ScriptFixture::windowLayout(false)));
    ASSERT_TRUE(ScriptFixture::writeLayout(native, ScriptFixture::kBacklogPath, ScriptFixture::backlogLayout(false)));
    ASSERT_TRUE(ScriptFixture::writeScriptTable(native, 0, {"sce01", "sce02"}));
    ScriptFixture s("sce01");
    s.label("start").text("One").page().text("Two and a longer second page");
    ASSERT_TRUE(s.writeScript(native, "eng"));
  }
  void SetUp() override {
    ScriptGameFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    saveData = new sAppSaveData;
    frame();  // setup
  }
  void TearDown() override {
    delete saveData;
    ScriptGameFixture::TearDown();
  }
  std::vector<u8> backlogBlock() const {
    std::vector<u8> block(uBackLogGUI::SAVE_SIZE);
    units->getBackLogGUI()->save(block.data());
    return block;
  }

  sAppSaveData* saveData = nullptr;
};

}  // namespace

TEST_F(ScenarioSaveRoadTest, AContinueFromTheGameBlockReachesTheSamePageWithTheSameState) {
  if (!render) GTEST_SKIP();
  uScriptPlayer& p = *scenario->getScriptPlayer(1);
  ASSERT_TRUE(p.setScript(0, 0, 0, false));
  frames(8);
  ASSERT_EQ(p.getScriptObj()->getTypingState(), cGUIObjText::STATE_PAGE);
  p.getScriptObj()->request(cGUIObjText::REQUEST_NEXT_PAGE);
  frames(4);
  ASSERT_TRUE(p.isRunning());
  const u64 position = p.getScriptObj()->getTypingPosition();
  const u32 typed = p.mDrawCharNum;
  ASSERT_GT(typed, 0u);
  scenario->addEvidence(12);
  scenario->addProfile(3);
  flags->onFlag(1, 40);
  scenario->addStatement(1, 40, 7, 70, 0);
  scenario->addStatement(0, 0, 8, 80, 0);
  scenario->mStatementNo = 1;
  units->getBackLogGUI()->addLog(0, 0, 0, 0, 0);
  const std::vector<u8> log = backlogBlock();
  u8* record = saveData->getGameBlock() + sAppSaveData::GAME_HEAD_SIZE;
  scenario->save(record);

  // The scenario as a continue finds it: reset, the story flags and the
  // backlog cleared, the player stopped.
  scenario->reset();
  flags->clearGameData();
  p.stop();
  ASSERT_TRUE(units->getBackLogGUI()->restore(std::vector<u8>(uBackLogGUI::SAVE_SIZE, 0).data()));
  ASSERT_TRUE(scenario->store(record));
  u32 restoring = 0;
  while (scenario->restoreUnit()) ASSERT_LT(++restoring, 10u);

  EXPECT_TRUE(p.isRunning());
  EXPECT_EQ(p.mLabelNo, 0u);
  EXPECT_EQ(p.mDrawCharNum, typed);
  EXPECT_EQ(p.getScriptObj()->getTypingPosition(), position);
  EXPECT_TRUE(flags->isFlag(1, 40));
  EXPECT_TRUE(scenario->hasEvidence(12));
  EXPECT_TRUE(scenario->hasProfile(3));
  EXPECT_EQ(scenario->getStatementCount(), 2);
  EXPECT_EQ(scenario->mStatementNo, 1);
  EXPECT_TRUE(scenario->isStatementEnable(0));
  EXPECT_EQ(backlogBlock(), log);
  // The story goes on typing from where it stood.
  frames(4);
  EXPECT_GE(p.mDrawCharNum, typed);
  EXPECT_TRUE(p.isRunning());
}
