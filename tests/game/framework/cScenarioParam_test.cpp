// The scenario's script tables: load order, names, chapters and scenes by
// type and index, tables shorter or longer than their fixed row counts, and
// invalid types from data.
#include "game/script/cScenarioParam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "game/script/sScenario.h"
#include "tests/game/framework/AppResourceFixture.h"
#include "tests/game/framework/RecordingAppResource.h"

namespace {

// Error-level debug text of the running test piles up here; the print hook is a lambda without
// captures, so it can reach only a global.
std::string gPrinted;

// The position in this list is the script type that the queries take. Types 0 to 10 are scenario
// tables with a chapter and scene per row; types 11 to 14 have names only.
const char* const kTables[] = {
    "APP_PARAM_ID_SCRIPT_00",      "APP_PARAM_ID_SCRIPT_01",        "APP_PARAM_ID_SCRIPT_02",
    "APP_PARAM_ID_SCRIPT_03",      "APP_PARAM_ID_SCRIPT_04",        "APP_PARAM_ID_SCRIPT_05_DLC0",
    "APP_PARAM_ID_SCRIPT_06_DLC1", "APP_PARAM_ID_SCRIPT_07_SAMPLE", "APP_PARAM_ID_SCRIPT_08_TRIAL",
    "APP_PARAM_ID_SCRIPT_09",      "APP_PARAM_ID_SCRIPT_10",        "APP_PARAM_ID_SCRIPT_CHR",
    "APP_PARAM_ID_SCRIPT_BG",      "APP_PARAM_ID_SCRIPT_SYS",       "APP_PARAM_ID_SCRIPT_MACRO"};
// Runs parallel to kTables: type 7 has 73 rows, type 8 has 43 and type 14 has 15. An entry moved
// in one list must move in the other.
const u32 kFixedRows[] = {70, 120, 196, 92, 311, 148, 99, 73, 43, 99, 99, 59, 119, 22, 15};

// Rows "<prefix><i>" for chapter i / 10 and scene i % 10.
AppParamTables::Rows scriptRows(u32 count, const std::string& prefix, bool scenario) {
  AppParamTables::Rows rows;
  for (u32 i = 0; i < count; ++i) {
    // The name carries the row index, so a test can tell from the text which row was read.
    AppParamTables::Row r{{"script", prefix + std::to_string(i)}, {"storage", "1"}, {"label", "L"}};
    if (scenario) {
      // Row 24 becomes chapter 2, scene 4, so a row's index is always chapter * 10 + scene.
      r["chapter"] = std::to_string(i / 10);
      r["scene"] = std::to_string(i % 10);
    }
    rows.push_back(r);
  }
  return rows;
}

class ScenarioParamTest : public AppResourceFixture {
 protected:
  // Keeps a pointer to the resource manager it returns, so a test can ask which paths were
  // requested and in what order.
  sAppResource* makeResource() override { return recorder = new RecordingAppResource; }
  void SetUp() override {
    AppResourceFixture::SetUp();
    gPrinted.clear();
    nativeSetDebugOutput([](int level, const char* text) {
      if (level == KX_DEBUG_ERROR) gPrinted += text;
    });
  }
  void TearDown() override {
    // The hook goes first, so nothing printed during the base tear-down lands in gPrinted.
    nativeSetDebugOutput(nullptr);
    AppResourceFixture::TearDown();
  }
  RecordingAppResource* recorder = nullptr;
};

}  // namespace

TEST_F(ScenarioParamTest, TheFifteenTablesLoadInTheirOrderAndAreReleasedAtTheEnd) {
  for (u32 t = 0; t < 15; ++t) ASSERT_TRUE(writeTable(kTables[t], scriptRows(2, "t" + std::to_string(t) + "_", t < 11)));
  {
    // The inner scope ends the parameter object's life before the last check, which expects its
    // destructor to have released all fifteen tables.
    cScenarioParam param;
    std::vector<std::string> expected;
    // Tables 9 and 10 load last, after 11 to 14, yet a type keeps its own number: type 14 is the
    // thirteenth to load and still answers with "t14_0".
    for (u32 t : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 9, 10}) expected.push_back(std::string("table\\") + kTables[t]);
    EXPECT_EQ(recorder->asked(), expected);
    EXPECT_EQ(mpResource->getResourceCount(), 15u);
    EXPECT_STREQ(param.getScriptName(5, 1), "t5_1");
    EXPECT_STREQ(param.getScriptName(14, 0), "t14_0");
    EXPECT_STREQ(param.getScriptName(11, 1), "t11_1");
    // Each file holds only two rows, so these counts come from the fixed list and not from what
    // was loaded.
    for (u32 t = 0; t < 15; ++t) EXPECT_EQ(param.getRowNum(t), kFixedRows[t]) << t;
  }
  EXPECT_EQ(mpResource->getResourceCount(), 0u);
}

TEST_F(ScenarioParamTest, ChapterSceneAndTheSearchReadTheScenarioTables) {
  // Only table 3 exists here. The other fourteen are missing, and the check on gPrinted at the end
  // shows that this is not reported as an error.
  ASSERT_TRUE(writeTable("APP_PARAM_ID_SCRIPT_03", scriptRows(25, "s", true)));
  cScenarioParam param;
  EXPECT_EQ(param.getChapter(3, 24), 2u);
  EXPECT_EQ(param.getScene(3, 24), 4u);
  // Chapter 1, scene 7 lies in row 1 * 10 + 7 = 17. The 25 rows end at chapter 2, scene 4, so
  // chapter 9, scene 9 has no match and gives -1.
  EXPECT_EQ(param.findScriptIndex(3, 1, 7), 17);
  EXPECT_EQ(param.findScriptIndex(3, 9, 9), -1);
  EXPECT_EQ(param.findScriptIndex(4, 0, 0), -1) << "table 4 is missing";
  EXPECT_EQ(param.checkScenarioNo(10), 10u);
  EXPECT_TRUE(cScenarioParam::isScenarioNo(10));
  EXPECT_FALSE(cScenarioParam::isScenarioNo(11));
  EXPECT_EQ(gPrinted, "");
}

// Only the table's rows, and never more than the fixed count, are read or searched.
TEST_F(ScenarioParamTest, ATableShorterOrLongerThanItsFixedCountIsReadOnlyWithinBoth) {
  ASSERT_TRUE(writeTable("APP_PARAM_ID_SCRIPT_07_SAMPLE", scriptRows(3, "short", true)));
  ASSERT_TRUE(writeTable("APP_PARAM_ID_SCRIPT_MACRO", scriptRows(20, "m", false)));
  AppParamTables::Rows longer = scriptRows(44, "long", true);
  // Row 43 would have been chapter 4, scene 3. With chapter 77 it is the one row that matches the
  // search for 77 and 3 below, so the result shows whether that row was looked at.
  longer[43]["chapter"] = "77";  // past the fixed count of 43
  ASSERT_TRUE(writeTable("APP_PARAM_ID_SCRIPT_09", longer));  // fixed count 99
  ASSERT_TRUE(writeTable("APP_PARAM_ID_SCRIPT_08_TRIAL", longer));
  cScenarioParam param;
  struct Case {
    u32 type, index;
    const char* name;
  } cases[] = {
      {7, 2, "short2"},  {7, 3, ""},  {7, 72, ""},  // fixed count 73
      {8, 42, "long42"}, {8, 43, ""},  // the 44th row lies past the fixed count
      {14, 14, "m14"},   {14, 15, ""}, {14, 19, ""},
      {9, 43, "long43"}, {9, 44, ""},  {9, 98, ""},   {9, 0xffffffffu, ""},
      {0, 0, ""},  // missing
  };
  for (const Case& c : cases) EXPECT_STREQ(param.getScriptName(c.type, c.index), c.name) << c.type << ":" << c.index;
  // The same rows sit in both tables, and only the fixed count differs: type 8 stops after row 42
  // and misses the match, while type 9 may read up to 99 rows and finds it at 43.
  EXPECT_EQ(param.findScriptIndex(8, 77, 3), -1);
  EXPECT_EQ(param.findScriptIndex(9, 77, 3), 43);
  // Rows 0 to 2 hold scenes 0 to 2 of chapter 0; scene 3 would be row 3, which the file does not
  // have.
  EXPECT_EQ(param.findScriptIndex(7, 0, 3), -1);
  // The readable count is the smaller of the file's rows and the fixed count: 3 of 73, 43 of 44,
  // 44 of 99, and 0 for a missing table.
  EXPECT_EQ(param.getReadableRowNum(7), 3u);
  EXPECT_EQ(param.getReadableRowNum(8), 43u);
  EXPECT_EQ(param.getReadableRowNum(9), 44u);
  EXPECT_EQ(param.getReadableRowNum(0), 0u);
  EXPECT_EQ(param.getChapter(9, 44), 0u);
  // An index past the end is a quiet miss; unlike an invalid type, it prints no error.
  EXPECT_EQ(gPrinted, "");
}

// Types come from saves and script commands.
TEST_F(ScenarioParamTest, AnInvalidTypeIsPrintedAndAnswersNothing) {
  ASSERT_TRUE(writeTable("APP_PARAM_ID_SCRIPT_CHR", scriptRows(2, "c", false)));
  cScenarioParam param;
  // The text stops at the bracket, so one string fits the message for every invalid type number.
  const char* const invalid = "不正なスクリプトタイプが指定されました。type[";
  struct Case {
    const char* what;
    bool (*call)(const cScenarioParam&);
  } cases[] = {
      {"name of 15", [](const cScenarioParam& p) { return *p.getScriptName(15, 0) == 0; }},
      {"name of -1", [](const cScenarioParam& p) { return *p.getScriptName(0xffffffffu, 0) == 0; }},
      {"chapter of 11", [](const cScenarioParam& p) { return p.getChapter(11, 0) == 0; }},
      {"scene of 14", [](const cScenarioParam& p) { return p.getScene(14, 0) == 0; }},
      {"row count of 15", [](const cScenarioParam& p) { return p.getRowNum(15) == 0; }},
      {"search of 11", [](const cScenarioParam& p) { return p.findScriptIndex(11, 0, 0) == -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so a message left by the case before cannot satisfy the check.
    gPrinted.clear();
    EXPECT_TRUE(c.call(param));
    EXPECT_NE(gPrinted.find(invalid), std::string::npos) << gPrinted;
  }
  EXPECT_STREQ(param.getScriptName(11, 1), "c1") << "type 11 has names";
}

TEST_F(ScenarioParamTest, TheScenarioForwardsItsTableQueries) {
  ASSERT_TRUE(writeTable("APP_PARAM_ID_SCRIPT_02", scriptRows(12, "two", true)));
  sScenario scenario;
  EXPECT_STREQ(scenario.getScriptInfo(2, 11), "two11");
  EXPECT_EQ(scenario.getScriptChapter(2, 11), 1u);
  EXPECT_EQ(scenario.getScriptTableValue(2, 11), 1u);
  // Row 10 is the first of chapter 1, that is chapter 1, scene 0.
  EXPECT_EQ(scenario.findScriptIndex(2, 1, 0), 10);
  EXPECT_TRUE(sScenario::isValidScenarioNo(2));
}

TEST(ScenarioParamDeathTest, AnInvalidScenarioNumberIsAProgramError) {
  // The statement runs in a child process, so the exit with code 1 that it expects does not end
  // the whole test run.
  EXPECT_EXIT(
      {
        cScenarioParam param;
        param.checkScenarioNo(11);
      },
      ::testing::ExitedWithCode(1), "");
}
