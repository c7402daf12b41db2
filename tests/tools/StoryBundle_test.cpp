// The built bundle holds what a new game's story reads: a new game started
// the way the title starts it, over the bundle alone, types scenario 0's
// first pages with the text of data/story.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/sAppFlag.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/story/KxStoryCompiler.h"

namespace {

using kxtest::ScenarioHarness;

// The compiled script of scene 0 or 1 of scenario 0 of the source.
KxStoryScript compiled(u32 scene) {
  KxStoryList list;
  std::vector<KxStoryScript> scripts;
  std::string error;
  EXPECT_TRUE(kxLoadStory(KX_DATA_FOLDER, &list, &scripts, &error)) << error;
  const KxStoryScene* s = list.find(0, scene);
  for (const KxStoryScript& script : scripts)
    if (s && script.name == s->script) return script;
  return {};
}

}  // namespace

TEST(StoryBundle, ANewGameTypesScenarioZerosFirstPagesFromTheBundle) {
  if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  std::vector<std::string> expected = compiled(0).pageTexts(0);
  ASSERT_GE(expected.size(), 3u);
  expected.resize(3);
  ASSERT_FALSE(expected[0].empty());
  ScenarioHarness h;
  ScenarioHarness::Options options;
  options.resourceRoot = KX_BUNDLE_FOLDER;
  // The speaker command opens the window as the story asks for it.
  options.openWindow = false;
  ASSERT_TRUE(h.start(options));
  ASSERT_TRUE(h.startStory(sAppSaveData::START_NEW_GAME));
  for (u32 page = 0; page < expected.size(); ++page) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(h.waitAtPageEnd(page));
    ASSERT_EQ(h.pages().size(), page + 1);
    EXPECT_EQ(h.pages()[page].text, expected[page]);
    h.onGame([&] {
      const uScriptPlayer* p = h.getPlayer();
      ASSERT_TRUE(p && p->isRunning());
      EXPECT_EQ(p->mScriptType, 0);
      EXPECT_EQ(p->mScriptIndex, 0u);
      EXPECT_EQ(p->mLabelNo, 0u);
      EXPECT_EQ(h.getMain()->getScenario()->mSceneNo, 0u);
    });
    ASSERT_TRUE(h.advancePage());
  }
  // The pages went to the backlog with their speakers' name tags.
  ASSERT_TRUE(h.waitAtPageEnd(u32(expected.size())));
  for (u32 page = 0; page < expected.size(); ++page) {
    ASSERT_EQ(h.pages()[page].logged.size(), 1u);
    EXPECT_EQ(h.pages()[page].logged[0].pageNo, page);
  }
  EXPECT_EQ(h.pages()[0].logged[0].nameTag, 0);
  EXPECT_EQ(h.pages()[1].logged[0].nameTag, 1);
}

// Past the choice: each answer's label (played as the answer's jump plays
// it) sets or leaves the flag that the next label branches on, both roads
// meet, jump to scene 1 and from there to the courtroom of scene 2.
TEST(StoryBundle, EachAnswerBranchesOnItsFlagAndBothJumpToSceneOneAndOnToTheCourtroom) {
  if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  const KxStoryScript first = compiled(0);
  ASSERT_FALSE(first.labels.empty());
  struct Case {
    const char* answer;
    bool flag;
    std::vector<const char*> labels;  // scene 0's labels with text, in order
  } cases[] = {
      {"guard", true, {"guard", "called", "leave"}},
      {"clock", false, {"clock", "court", "leave"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ScenarioHarness h;
    ScenarioHarness::Options options;
    options.resourceRoot = KX_BUNDLE_FOLDER;
    options.openWindow = false;
    ASSERT_TRUE(h.start(options));
    ASSERT_TRUE(h.startStory(sAppSaveData::START_NEW_GAME));
    ASSERT_TRUE(h.waitAtPageEnd(0));
    ASSERT_TRUE(h.play(0, u32(first.findLabel(c.answer))));
    h.holdPad(0, true);
    // The position and flag as the story stood while it ran, up to the
    // courtroom (whose testimony the advance button does not pass).
    u32 scene = 0;
    bool flag = false;
    ASSERT_LT(h.runUntil(
                  [&] {
                    const uScriptPlayer* p = h.getPlayer();
                    if (!p || !p->isRunning()) return true;
                    if (p->mScriptIndex == 2) return true;
                    scene = h.getMain()->getScenario()->mSceneNo;
                    flag = h.getMain()->getAppFlag()->isFlag(1, 10);
                    return false;
                  },
                  4000),
              4000u);
    std::vector<std::pair<u32, u32>> seen;  // (scene, label) of the pages with text
    for (const ScenarioHarness::Page& p : h.pages())
      if (!p.text.empty() && p.index < 2 && (seen.empty() || seen.back() != std::make_pair(p.index, p.label)))
        seen.emplace_back(p.index, p.label);
    std::vector<std::pair<u32, u32>> wanted = {{0, 0}};
    for (const char* l : c.labels) wanted.emplace_back(0, u32(first.findLabel(l)));
    wanted.emplace_back(1, 0);
    EXPECT_EQ(seen, wanted);
    EXPECT_EQ(scene, 1u);
    EXPECT_EQ(flag, c.flag);
  }
}
