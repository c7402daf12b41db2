// The snapshot slot on the whole road: the page end's auto-save takes the
// snapshot, the platform's resign-active event writes it through the game's
// procedure, and a later run reads the files back and continues the story
// at the page it was taken on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/NativeFileSystem.h"
#include "engine/gui/cGUIObjText.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/uScriptPlayer.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;

// Exact byte sizes expected of the two written files, so a change to what the save data writes
// fails here.
constexpr u32 kGameFileSize = 13792;
constexpr u32 kSystemFileSize = 17616;

// Ends in a slash so a file name can be appended directly: bundle identifier "a.b" gives
// "Documents/a.b/Savedata/".
std::string saveFolder() { return std::string("Documents/") + nativeGetBundleIdentifier() + "/Savedata/"; }

// Three pages under one label, so page numbers run 0, 1, 2 while the label stays 0. Both runs add
// this same script; a saved position only means something against identical rows.
ScriptFixture story() {
  ScriptFixture s("sce00");
  s.label("start").text("One").command(23).page();
  s.text("Two").command(23).page();
  s.text("Three").command(23).page();
  return s;
}

// A script type of -1 means no running player was found, so such a result can never equal the real
// position, whose type is 0.
struct Position {
  s32 scriptType = -1;
  u32 index = 0, label = 0, page = 0;
  std::string text;
  bool operator==(const Position&) const = default;
};

// Lets a failed EXPECT_EQ print both positions readably.
std::ostream& operator<<(std::ostream& out, const Position& p) {
  return out << "type " << p.scriptType << " row " << p.index << " label " << p.label << " page " << p.page
             << " \"" << p.text << "\"";
}

class SnapshotSlotRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  }

  static sAppSaveData* save(const ScenarioHarness& h) { return h.getMain()->getSavedata(); }

  // The numbers come from the player, read inside onGame; the text is the last page the harness
  // recorded. The text is filled in even when the early return leaves the numbers at their
  // defaults.
  static Position position(ScenarioHarness& h) {
    Position at;
    h.onGame([&] {
      const uScriptPlayer* p = h.getPlayer();
      if (!p || !p->isRunning()) return;
      at.scriptType = p->mScriptType;
      at.index = p->mScriptIndex;
      at.label = p->mLabelNo;
      at.page = p->mPageNo;
    });
    if (!h.pages().empty()) at.text = h.pages().back().text;
    return at;
  }
};

TEST_F(SnapshotSlotRoad, TheSnapshotWrittenAtResignActiveContinuesAtItsPage) {
  const std::string gameFile = saveFolder() + "kw2_game2.dat";
  const std::string systemFile = saveFolder() + "kw2_sys.dat";
  std::string gameBytes, systemBytes;
  Position saved;
  {
    // The enclosing block destroys this first run before the second harness is built; only the
    // byte strings and the position outlive it.
    auto h = std::make_unique<ScenarioHarness>();
    ASSERT_EQ(h->addScript(story()), 0u);
    ASSERT_TRUE(h->start());
    ASSERT_TRUE(h->startStory(sAppSaveData::START_NEW_GAME));
    // Not valid before the first page end, so the valid snapshot seen later was taken during the
    // story.
    h->onGame([&] { EXPECT_FALSE(save(*h)->isSnapshotValid()); });
    ASSERT_TRUE(h->waitAtPageEnd(0));
    ASSERT_TRUE(h->advancePage());
    ASSERT_TRUE(h->waitAtPageEnd(1));
    saved = position(*h);
    // One advance from page 0 leads to page 1. A later run that merely restarted the story would
    // stop at page 0 and be told apart.
    EXPECT_EQ(saved, (Position{0, 0, 0, 1, "Two"}));
    bool valid = false;
    h->onGame([&] { valid = save(*h)->isSnapshotValid(); });
    // Asserted outside the lambda, because a fatal assertion inside would only leave the lambda.
    ASSERT_TRUE(valid) << "the page end took no snapshot";

    // Before the start-up check has written a system file the event writes nothing.
    h->resignActive();
    EXPECT_TRUE(h->readUserFile(gameFile).empty());
    EXPECT_TRUE(h->readUserFile(systemFile).empty());

    // Starts as a non-zero value, so 0 can only come from the call.
    u32 answer = ~0u;
    h->onGame([&] { answer = save(*h)->saveSystem(); });
    ASSERT_EQ(answer, 0u);
    EXPECT_EQ(h->readUserFile(systemFile).size(), kSystemFileSize);
    // saveSystem alone leaves the game file unwritten; the resign-active event that follows
    // produces it.
    EXPECT_TRUE(h->readUserFile(gameFile).empty());
    h->resignActive();
    gameBytes = h->readUserFile(gameFile);
    systemBytes = h->readUserFile(systemFile);
    EXPECT_EQ(gameBytes.size(), kGameFileSize);
    EXPECT_EQ(systemBytes.size(), kSystemFileSize);
    // The story is where it was: the event only wrote.
    EXPECT_EQ(position(*h), saved);
  }
  // The size checks above are not fatal, so this stops the test before empty files reach the
  // second run.
  ASSERT_FALSE(gameBytes.empty());
  ASSERT_FALSE(systemBytes.empty());

  // A later run on the files the first one left.
  ScenarioHarness h;
  ASSERT_EQ(h.addScript(story()), 0u);
  ASSERT_TRUE(h.writeUserFile(gameFile, gameBytes));
  ASSERT_TRUE(h.writeUserFile(systemFile, systemBytes));
  ASSERT_TRUE(h.start());
  u32 read = ~0u;
  bool loaded = false;
  s32 scenarioNo = -1, chapterNo = -1, sceneNo = -1;
  h.onGame([&] {
    sAppSaveData* s = save(h);
    read = s->readSlotFiles(sAppSaveData::SLOT_SNAPSHOT);
    // load runs only if the read returned 0.
    loaded = read == 0 && s->load(sAppSaveData::SLOT_SNAPSHOT);
    scenarioNo = s->mStartScenarioNo;
    chapterNo = s->mStartChapterNo;
    sceneNo = s->mStartSceneNo;
  });
  ASSERT_EQ(read, 0u);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(scenarioNo, 0);
  EXPECT_EQ(chapterNo, 0);
  EXPECT_EQ(sceneNo, 0);
  ASSERT_TRUE(h.startStory(sAppSaveData::START_CONTINUE, scenarioNo, chapterNo, sceneNo));
  // No page is advanced first: the continued story must reach page 1 by itself.
  ASSERT_TRUE(h.waitAtPageEnd(saved.page));
  EXPECT_EQ(position(h), saved);
  // And the story goes on from there.
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(saved.page + 1));
  EXPECT_EQ(position(h).text, "Three");
}

}  // namespace
