// Preset scripts the script fixture writes, run the way the game runs them
// (sScenario::runPresetScript loads "sceNN_preset" of the current scenario
// through the resource manager and analyses its message 0): the commands
// after a 750 the story position passes change the holdings, flags, bit sets
// and memo lists; the condition carries over from one run to the next.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/framework/sAppFlag.h"
#include "game/framework/sAppGUI.h"
#include "game/script/sScenario.h"
#include "tests/game/framework/ScriptGameFixture.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using Commands = std::vector<std::pair<u32, std::vector<s32>>>;

// The story position of the tests: scenario 1, chapter 2, scene row 0 whose
// table value is 30, so 1,020,030.
constexpr u32 kScenario = 1, kChapter = 2, kSceneValue = 30;
const std::vector<s32> kPassing = {1, 2, 29};

class PreSetScriptTest : public kxtest::ScriptGameFixture {
 public:
  using ScriptGameFixture::flags;
  using ScriptGameFixture::scenario;

 protected:
  void writeFiles() override {
    ASSERT_TRUE(AppParamTables::writeFile(
        native, "APP_PARAM_ID_SCRIPT_01",
        {{{"script", "sce01"}, {"chapter", std::to_string(kChapter)}, {"scene", std::to_string(kSceneValue)}}}));
  }
  void SetUp() override {
    ScriptGameFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    ASSERT_EQ(scenario->getScriptTableValue(kScenario, 0), kSceneValue);
    prepare();
  }
  // A fresh scenario at the tests' position, the condition off.
  void prepare() {
    scenario->reset();
    scenario->mScenarioNo = kScenario;
    scenario->mChapterNo = kChapter;
    scenario->mSceneNo = 0;
    gui->setPresetCondition(false);
  }
  std::string presetFile() const { return native + "/" + ScriptFixture::scriptFile("sce01_preset", "eng"); }
  void writePreset(const Commands& commands) {
    ScriptFixture s("sce01_preset");
    s.label("start");
    for (const auto& [id, args] : commands) s.command(id, args);
    ASSERT_TRUE(s.writeScript(native, "eng"));
  }
  bool run(const Commands& commands) {
    writePreset(commands);
    return scenario->runPresetScript();
  }
};

struct Case {
  const char* what;
  Commands commands;  // after a passing 750
  std::function<void(PreSetScriptTest&)> before;
  std::function<void(PreSetScriptTest&)> check;
};

TEST_F(PreSetScriptTest, TheCommandsOfTheTableAfterAPassing750) {
  if (!render) GTEST_SKIP();
  const std::vector<Case> cases = {
      {"751 adds evidence and person files; a row past the table is refused",
       {{751, {0, 5}}, {751, {1, 7}}, {751, {0, 5}}, {751, {0, 9999}}},
       nullptr,
       [](PreSetScriptTest& t) {
         EXPECT_EQ(t.scenario->getEvidenceNum(), 1u);
         EXPECT_TRUE(t.scenario->hasEvidence(5));
         EXPECT_TRUE(t.scenario->hasProfile(7));
       }},
      {"752 removes what is held and ignores what is not",
       {{752, {0, 5}}, {752, {0, 8}}, {752, {1, 7}}},
       [](PreSetScriptTest& t) {
         t.scenario->addEvidence(5);
         t.scenario->addEvidence(6);
         t.scenario->addProfile(7);
       },
       [](PreSetScriptTest& t) {
         EXPECT_EQ(t.scenario->getEvidenceNum(), 1u);
         EXPECT_EQ(t.scenario->getEvidence(0), 6u);
         EXPECT_EQ(t.scenario->getProfileNum(), 0u);
       }},
      {"753 empties both lists", {{753, {}}},
       [](PreSetScriptTest& t) {
         t.scenario->addEvidence(5);
         t.scenario->addProfile(7);
       },
       [](PreSetScriptTest& t) {
         EXPECT_EQ(t.scenario->getEvidenceNum(), 0u);
         EXPECT_EQ(t.scenario->getProfileNum(), 0u);
       }},
      {"754 and 755 set and clear story flags; a type the flag system lacks changes nothing",
       {{754, {1, 40}}, {754, {8, 3}}, {755, {0, 9}}, {754, {99, 1}}, {755, {99, 1}}},
       [](PreSetScriptTest& t) { t.flags->onFlag(0, 9); },
       [](PreSetScriptTest& t) {
         EXPECT_TRUE(t.flags->isFlag(1, 40));
         EXPECT_TRUE(t.flags->isFlag(8, 3));
         EXPECT_FALSE(t.flags->isFlag(0, 9));
       }},
      {"756 replaces a held id in place", {{756, {0, 5, 6}}, {756, {1, 7, 3}}},
       [](PreSetScriptTest& t) {
         t.scenario->addEvidence(4);
         t.scenario->addEvidence(5);
         t.scenario->addProfile(7);
       },
       [](PreSetScriptTest& t) {
         EXPECT_EQ(t.scenario->getEvidence(1), 6u);
         EXPECT_EQ(t.scenario->getProfile(0), 3u);
       }},
      {"761 sets topic bits; one past the 576 is ignored", {{761, {0}}, {761, {575}}, {761, {576}}, {761, {-1}}},
       nullptr,
       [](PreSetScriptTest& t) {
         EXPECT_EQ(t.scenario->mTopicReadBits[0], 1u);
         EXPECT_EQ(t.scenario->mTopicReadBits[17], 0x80000000u);
         for (u32 w = 1; w < 17; ++w) EXPECT_EQ(t.scenario->mTopicReadBits[w], 0u) << w;
         EXPECT_EQ(t.scenario->mTopicChanged, 0);
       }},
      {"762 sets and clears move bits; one past the 64 is ignored",
       {{762, {63, 1}}, {762, {1, 1}}, {762, {2, 0}}, {762, {64, 1}}, {762, {-1, 1}}},
       [](PreSetScriptTest& t) { t.scenario->mMoveBit[0] = 0x4; },
       [](PreSetScriptTest& t) {
         EXPECT_EQ(t.scenario->mMoveBit[0], 0x2u);
         EXPECT_EQ(t.scenario->mMoveBit[1], 0x80000000u);
         EXPECT_EQ(t.scenario->mStoredScript[0], 0);
       }},
      {"765 sets the story's now", {{765, {1, 2, 3}}}, nullptr,
       [](PreSetScriptTest& t) {
         EXPECT_EQ(t.scenario->mNowMode, 1);
         EXPECT_EQ(t.scenario->mNowDay, 2);
         EXPECT_EQ(t.scenario->mNowPart, 3);
       }},
      {"766 and 768 open and complete memo tasks, newest first", {{766, {4}}, {766, {5}}, {766, {6}}, {768, {4}}},
       nullptr,
       [](PreSetScriptTest& t) {
         EXPECT_EQ(t.scenario->getMemoOpenNum(), 2u);
         ASSERT_EQ(t.scenario->getMemoNum(), 3u);
         EXPECT_EQ(t.scenario->getMemo(0), 6u);
         EXPECT_EQ(t.scenario->getMemo(1), 5u);
         EXPECT_EQ(t.scenario->getMemo(2), 4u);
       }},
      {"767 empties the memo", {{766, {4}}, {768, {5}}, {769, {3}}, {767, {}}}, nullptr,
       [](PreSetScriptTest& t) {
         EXPECT_EQ(t.scenario->getMemoOpenNum(), 0u);
         EXPECT_FALSE(t.scenario->hasMemo());
         EXPECT_EQ(t.scenario->mMemoSummaryNo, 0);
         EXPECT_EQ(t.scenario->mMemoSummaryKind, 0);
         // A completed task of the emptied list is not shown again.
         t.scenario->updateMemoDisp();
         EXPECT_FALSE(t.scenario->hasMemo());
       }},
      {"769 to 773 set the memo summary, sub number, player and mode",
       {{773, {8}}, {770, {2}}, {771, {1}}, {772, {3}}}, nullptr,
       [](PreSetScriptTest& t) {
         EXPECT_EQ(t.scenario->mMemoSummaryNo, 8);
         EXPECT_EQ(t.scenario->mMemoSummaryKind, 1);
         EXPECT_EQ(t.scenario->mMemoSubNo, 2);
         EXPECT_EQ(t.scenario->mPlayer, 1);
         EXPECT_EQ(t.scenario->mSceMode, 3);
       }},
      {"769 sets the summary of kind 0", {{773, {8}}, {769, {9}}}, nullptr,
       [](PreSetScriptTest& t) {
         EXPECT_EQ(t.scenario->mMemoSummaryNo, 9);
         EXPECT_EQ(t.scenario->mMemoSummaryKind, 0);
       }},
      {"ids outside the table do nothing", {{757, {0, 5}}, {760, {1}}, {774, {3}}, {5, {}}}, nullptr,
       [](PreSetScriptTest& t) {
         EXPECT_EQ(t.scenario->getEvidenceNum(), 0u);
         EXPECT_EQ(t.scenario->mSceMode, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prepare();
    if (c.before) c.before(*this);
    Commands commands = {{750, kPassing}};
    commands.insert(commands.end(), c.commands.begin(), c.commands.end());
    ASSERT_TRUE(run(commands));
    c.check(*this);
    for (u32 bit : {9u, 40u}) flags->offFlag(0, bit), flags->offFlag(1, bit);
    flags->offFlag(8, 3);
  }
}

// The current position must be strictly later than the given one, both
// taken as unsigned 32-bit sums: a position whose sum passes 2^31 is later
// than every story position, not earlier.
TEST_F(PreSetScriptTest, The750GateComparesUnsignedAndStrictlyLater) {
  if (!render) GTEST_SKIP();
  struct Row {
    std::vector<s32> position;
    bool passes;
  };
  for (const Row& r : {Row{{1, 2, 29}, true}, Row{{1, 2, 30}, false}, Row{{1, 2, 31}, false},
                       Row{{1, 1, 9999}, true}, Row{{0, 99, 9999}, true}, Row{{2, 0, 0}, false},
                       Row{{3000, 0, 0}, false}, Row{{-1, 0, 0}, false}, Row{{0, 0, -1}, false}}) {
    SCOPED_TRACE(testing::Message() << r.position[0] << " " << r.position[1] << " " << r.position[2]);
    prepare();
    ASSERT_TRUE(run({{750, r.position}, {751, {0, 1}}}));
    EXPECT_EQ(scenario->hasEvidence(1), r.passes);
    EXPECT_EQ(gui->isPresetCondition(), r.passes);
  }
}

// The condition is the GUI system's and outlives a run: commands before the
// first 750 of a script follow what the previous run left.
TEST_F(PreSetScriptTest, TheConditionCarriesFromOneRunToTheNext) {
  if (!render) GTEST_SKIP();
  ASSERT_TRUE(run({{751, {0, 1}}}));
  EXPECT_FALSE(scenario->hasEvidence(1));
  ASSERT_TRUE(run({{750, kPassing}}));
  EXPECT_TRUE(gui->isPresetCondition());
  ASSERT_TRUE(run({{751, {0, 2}}, {750, {1, 2, 30}}, {751, {0, 3}}}));
  EXPECT_TRUE(scenario->hasEvidence(2));
  EXPECT_FALSE(scenario->hasEvidence(3));
  EXPECT_FALSE(gui->isPresetCondition());
}

TEST_F(PreSetScriptTest, APresetThatCannotBeLoadedChangesNothing) {
  if (!render) GTEST_SKIP();
  gui->setPresetCondition(true);
  scenario->addEvidence(4);
  std::remove(presetFile().c_str());
  EXPECT_FALSE(scenario->runPresetScript());
  EXPECT_TRUE(gui->isPresetCondition());
  EXPECT_EQ(scenario->getEvidenceNum(), 1u);
  // Scenario 2 has no preset at all.
  scenario->mScenarioNo = 2;
  EXPECT_FALSE(scenario->runPresetScript());
  EXPECT_TRUE(gui->isPresetCondition());
}

// One preset of several parts: only the part after the 750 that the story
// position passes gives holdings, flags and memo tasks.
TEST_F(PreSetScriptTest, HoldingsFlagsAndMemosComeOnlyAfterAPassing750) {
  if (!render) GTEST_SKIP();
  ASSERT_TRUE(run({{751, {0, 10}}, {754, {1, 10}}, {766, {10}},
                   {750, {1, 3, 0}}, {751, {0, 11}}, {754, {1, 11}}, {766, {11}},
                   {750, {1, 2, 0}}, {751, {0, 12}}, {751, {1, 12}}, {754, {1, 12}}, {766, {12}}, {766, {13}},
                   {768, {13}}}));
  EXPECT_EQ(scenario->getEvidenceNum(), 1u);
  EXPECT_TRUE(scenario->hasEvidence(12));
  EXPECT_TRUE(scenario->hasProfile(12));
  EXPECT_FALSE(flags->isFlag(1, 10));
  EXPECT_FALSE(flags->isFlag(1, 11));
  EXPECT_TRUE(flags->isFlag(1, 12));
  ASSERT_EQ(scenario->getMemoNum(), 2u);
  EXPECT_EQ(scenario->getMemo(0), 12u);
  EXPECT_EQ(scenario->getMemo(1), 13u);
  EXPECT_TRUE(gui->isPresetCondition());
}

}  // namespace
