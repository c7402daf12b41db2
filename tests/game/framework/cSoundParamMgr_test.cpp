// The sound parameter tables: slot order and loading, the fixed row limits
// per kind, and tables that are missing, short or of another class.
#include "game/framework/cSoundParamMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "tests/game/framework/AppResourceFixture.h"
#include "tests/game/framework/SoundLayerFixture.h"

namespace {

using kxtest::soundNo;

class SoundParamTest : public AppResourceFixture {
 protected:
  // Every table as a loose file; `skip` is left out.
  void writeTables(s32 skip = -1, u32 (*rows)(u32) = nullptr) {
    for (u32 s = 0; s < cSoundParamMgr::SLOT_NUM; ++s) {
      if (s == 59 || s32(s) == skip) continue;
      ASSERT_TRUE(writeTable(cSoundParamMgr::getSlotName(s), kxtest::soundTableRows(s, rows ? rows(s) : 203)));
    }
  }
  cSoundParamMgr mgr;
};

TEST_F(SoundParamTest, LookupsReadTheKindsTableWithinItsFixedLimit) {
  writeTables();
  mgr.load();
  struct Case {
    s32 kind, row, want;
  } cases[] = {
      {0, 32, soundNo(1, 32)},   // the last row of APP_PARAM_SE_SYS
      {0, 33, -1},               // past the limit, though the table has the row
      {0, -1, -1},
      {0, -2, -1},               // taken as unsigned: far past the limit
      {8, 0, -1},                // a kind played by number only
      {7, 63, soundNo(8, 63)},   // APP_PARAM_SE5
      {7, 64, -1},
      {13, 0, soundNo(10, 0)},   // PSYCO lies before KOKORO in the slots
      {58, 41, soundNo(45, 41)},
      {75, 41, soundNo(45, 41)},  // the same table through slot 59
      {143, 41, soundNo(63, 41)},
      {158, 0, -1},
      {159, 0, -1},
      {-1, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(mgr.getSeNo(c.kind, c.row), c.want) << c.kind << ", " << c.row;

  struct StreamCase {
    s32 kind, row, want;
  } streams[] = {
      {0, 202, soundNo(68, 202)}, {0, 203, -1}, {2, 0, -1}, {-1, 0, -1},
      {1, 194, soundNo(69, 194)}, {1, 195, -1}, {1, -1, -1},
  };
  for (const StreamCase& c : streams) EXPECT_EQ(mgr.getStreamNo(c.kind, c.row), c.want) << c.kind << ", " << c.row;
  EXPECT_EQ(cSoundParamMgr::getStreamRowCount(0), 203u);
  EXPECT_EQ(cSoundParamMgr::getStreamRowCount(1), 195u);
  EXPECT_EQ(cSoundParamMgr::getStreamRowCount(2), 0u);

  EXPECT_STREQ(mgr.getSePath(0), "se\\kind0");
  EXPECT_STREQ(mgr.getSePath(158), "se\\kind158");
  EXPECT_STREQ(mgr.getSePath(159), "");
  EXPECT_STREQ(mgr.getStreamPath(1), "sound\\sestrm");
  EXPECT_STREQ(mgr.getStreamPath(2), "");
  EXPECT_STREQ(mgr.getStreamPath(-1), "");
}

TEST_F(SoundParamTest, TheTwoSlotsOfOneTableHoldTheSameResource) {
  writeTables();
  mgr.load();
  ASSERT_NE(mgr.getSlotResource(45), nullptr);
  EXPECT_EQ(mgr.getSlotResource(45), mgr.getSlotResource(59));
  EXPECT_EQ(mgr.getSlotTable(45), mgr.getSlotTable(59));
  EXPECT_EQ(mgr.getSlotResource(45)->getRefCount(), 2);
  EXPECT_EQ(mgr.getSeNo(58, 3), mgr.getSeNo(75, 3));
  for (u32 s = 0; s < cSoundParamMgr::SLOT_NUM; ++s) {
    ASSERT_NE(mgr.getSlotTable(s), nullptr) << s;
    EXPECT_EQ(std::string(mgr.getSlotResource(s)->getPath()), std::string("table\\") + cSoundParamMgr::getSlotName(s));
  }
}

TEST_F(SoundParamTest, AStoredNumberOf65535ComesBackAsIs) {
  writeTables();
  AppParamTables::Rows rows = kxtest::soundTableRows(1);
  rows[5] = {{"no", "65535"}};
  ASSERT_TRUE(writeTable("APP_PARAM_SE_SYS", rows));
  mgr.load();
  EXPECT_EQ(mgr.getSeNo(0, 5), 65535);
}

// A missing table leaves its slot empty; the next load fills only that slot.
TEST_F(SoundParamTest, AMissingTableGivesNothingAndASecondLoadTakesOnlyIt) {
  writeTables(1);
  mgr.load();
  EXPECT_EQ(mgr.getSlotResource(1), nullptr);
  EXPECT_EQ(mgr.getSeNo(0, 0), -1);
  rPropParam* court = mgr.getSlotResource(2);
  ASSERT_NE(court, nullptr);
  EXPECT_EQ(mgr.getSeNo(1, 0), soundNo(2, 0));

  ASSERT_TRUE(writeTable("APP_PARAM_SE_SYS", kxtest::soundTableRows(1)));
  mgr.load();
  EXPECT_EQ(mgr.getSeNo(0, 0), soundNo(1, 0));
  EXPECT_EQ(mgr.getSlotResource(2), court);
  EXPECT_EQ(court->getRefCount(), 1) << "a held slot is not asked again";
}

// Tables shorter than the fixed limits, and files of another table class:
// every lookup stays within what was loaded.
TEST_F(SoundParamTest, ShortAndForeignTablesAnswerMinusOneAndEmptyPaths) {
  writeTables(-1, [](u32 s) -> u32 { return s == 0 ? 100 : s == 67 ? 1 : 10; });
  // The system sounds' file holds the court table's class.
  ASSERT_TRUE(writeNative("table/APP_PARAM_SE_SYS.prp", AppParamTables::makeFile("APP_PARAM_SE_COURT", {{{"no", "1"}}})));
  mgr.load();
  EXPECT_EQ(mgr.getSeNo(1, 9), soundNo(2, 9));
  EXPECT_EQ(mgr.getSeNo(1, 10), -1);
  EXPECT_EQ(mgr.getSeNo(1, 36), -1);
  EXPECT_EQ(mgr.getStreamNo(0, 202), -1);
  EXPECT_EQ(mgr.getStreamNo(1, 100), -1);
  EXPECT_EQ(mgr.getSeNo(0, 0), -1) << "a table of another class gives no rows";
  EXPECT_EQ(mgr.getSlotTable(1), nullptr);
  EXPECT_STREQ(mgr.getSePath(99), "se\\kind99");
  EXPECT_STREQ(mgr.getSePath(100), "");
  EXPECT_STREQ(mgr.getStreamPath(0), "sound\\bgm");
  EXPECT_STREQ(mgr.getStreamPath(1), "");
}

TEST_F(SoundParamTest, NothingLoadedAnswersMinusOneAndEmptyPaths) {
  mgr.load();
  EXPECT_EQ(mgr.getSeNo(0, 0), -1);
  EXPECT_EQ(mgr.getStreamNo(0, 0), -1);
  EXPECT_STREQ(mgr.getSePath(0), "");
  EXPECT_STREQ(mgr.getStreamPath(0), "");
}

// The table and record classes are the file format: a file names its
// table by the class id, and its records' fields by name and type.
TEST(SoundParamTables, EveryTableIsARegisteredTableWithItsRecordShape) {
  for (u32 s = 0; s < cSoundParamMgr::SLOT_NUM; ++s) {
    const char* name = cSoundParamMgr::getSlotName(s);
    SCOPED_TRACE(name);
    const KxDTI* table = KxDTI::findByName(name);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getParent(), &cAppParamBase::DTI);
    EXPECT_EQ(table->getId(), calcCrc32(name, 0xffffffffu) & 0x7fffffffu);
    const std::string recordName = std::string(name) + "::PARAM";
    const KxDTI* record = KxDTI::findByName(recordName.c_str());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getParent(), &cParamBase::DTI);
    std::unique_ptr<KxObject> made(record->newInstance());
    KxPropertyList list;
    made->registerProperties(&list);
    ASSERT_NE(list.getFirst(), nullptr);
    EXPECT_EQ(list.getFirst()->getNewer(), nullptr) << "one field";
    const bool path = s == cSoundParamMgr::SLOT_SE_TYPE || s == cSoundParamMgr::SLOT_STRM_TYPE;
    EXPECT_STREQ(list.getFirst()->getName(), path ? "path" : "no");
    EXPECT_EQ(list.getFirst()->getType(), path ? KX_PROP_STRING : KX_PROP_U16);
  }
  EXPECT_STREQ(cSoundParamMgr::getSlotName(45), cSoundParamMgr::getSlotName(59));
  EXPECT_STREQ(cSoundParamMgr::getSlotName(70), "");
}

// The tables the layer never loads still read as their classes.
TEST(SoundParamTables, TheUnloadedTablesAreRegisteredWithTheirFields) {
  const struct {
    const char* name;
    std::vector<const char*> fields;
  } kTables[] = {
      {"APP_PARAM_SE_CHR229", {"no"}},
      {"APP_PARAM_SE_QUIZ", {"no"}},
      {"APP_PARAM_SE_SUMMER", {"type", "no"}},
      {"APP_PARAM_SETKW", {"type", "no"}},
  };
  for (const auto& t : kTables) {
    SCOPED_TRACE(t.name);
    const KxDTI* table = KxDTI::findByName(t.name);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getParent(), &cAppParamBase::DTI);
    const KxDTI* record = KxDTI::findByName((std::string(t.name) + "::PARAM").c_str());
    ASSERT_NE(record, nullptr);
    std::unique_ptr<KxObject> made(record->newInstance());
    KxPropertyList list;
    made->registerProperties(&list);
    std::vector<std::string> got;
    for (const auto* p = list.getFirst(); p; p = p->getNewer()) {
      got.push_back(p->getName());
      EXPECT_EQ(p->getType(), KX_PROP_U16);
    }
    EXPECT_EQ(got, std::vector<std::string>(t.fields.begin(), t.fields.end()));
  }
}

}  // namespace
