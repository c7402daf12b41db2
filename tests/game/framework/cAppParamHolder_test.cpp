// Parameter tables through the holder: loading once, sharing, damaged
// tables, rows that are not there, and the registered table classes with
// their fields (the class ids and field names are the file format).
#include "game/framework/cAppParamBase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "engine/core/KxPropertyList.h"
#include "game/framework/cAppParamResource.h"
#include "game/framework/cAppParamScript.h"
#include "tests/game/framework/AppResourceFixture.h"
#include "tools/builders/KxPropParamWriter.h"

namespace {

using BgHolder = cAppParamHolder<APP_PARAM_ID_BG>;

// Each inner list is one row as field name and value text. The tests below count on exactly two
// rows: index 1 is the last valid one and index 2 the first past the end.
const AppParamTables::Rows kBgRows = {
    {{"path", "BG\\bg010"}, {"archive", "archive\\bg010_jpn"}, {"picPath", "pic010"}},
    {{"path", "BG\\bg011"}},  // the others left empty
};

class ParamHolderTest : public AppResourceFixture {};

// Creates an object of the named class, lets it register its properties and joins them as
// "name:type", so the background record gives "path:string archive:string picPath:string".
// Comparing that one string catches a renamed, retyped, added, missing or reordered field at once.
std::string fieldsOf(const char* recordClass) {
  const KxDTI* record = KxDTI::findByName(recordClass);
  // An unregistered name yields a text that matches no field list, so the caller's comparison
  // fails instead of a null record being used.
  if (!record) return "(none)";
  // Declared before the list, so the object whose properties the list holds is destroyed after it.
  std::unique_ptr<KxObject> made(record->newInstance());
  KxPropertyList list;
  made->registerProperties(&list);
  std::ostringstream out;
  for (KxProperty* p = list.getFirst(); p; p = p->getNewer()) {
    out << (p == list.getFirst() ? "" : " ") << p->getName() << ":" << KxProperty::getTypeName(p->getType());
    // A function that returns a value can't use the ASSERT macros, so a wrong flag is recorded
    // here and the listing goes on.
    EXPECT_EQ(p->getFlags(), 0) << p->getName();
  }
  return out.str();
}

}  // namespace

TEST_F(ParamHolderTest, ATableLoadsOnceFromItsClassNamesPathAndReadsItsRows) {
  ASSERT_TRUE(writeTable("APP_PARAM_ID_BG", kBgRows));
  BgHolder holder;
  EXPECT_FALSE(holder.isLoaded());
  // Asking for a row before any load is allowed and gives null.
  EXPECT_EQ(holder.row(0), nullptr);
  holder.load();
  ASSERT_TRUE(holder.isLoaded());
  EXPECT_STREQ(holder.getResource()->getPath(), "table\\APP_PARAM_ID_BG");
  ASSERT_EQ(holder.rowCount(), 2u);
  EXPECT_STREQ(holder.row(0)->archive.c_str(), "archive\\bg010_jpn");
  EXPECT_STREQ(holder.row(1)->path.c_str(), "BG\\bg011");
  EXPECT_STREQ(holder.row(1)->picPath.c_str(), "") << "an empty string field reads as \"\"";
  EXPECT_EQ(holder.row(2), nullptr);
  // The largest index must not wrap: a check written as index + 1 <= count would compute 0 here
  // and let it through.
  EXPECT_EQ(holder.row(0xffffffffu), nullptr);

  // A second load asks for nothing; a second holder shares the resource.
  rPropParam* resource = holder.getResource();
  holder.load();
  EXPECT_EQ(holder.getResource(), resource);
  // Still one reference after two loads. If the second load had added one, a single release would
  // leave the table in memory.
  EXPECT_EQ(resource->getRefCount(), 1);
  {
    // The inner scope ends the second holder, whose destructor has to give back its reference: the
    // count goes from 1 to 2 and back to 1.
    BgHolder other;
    other.load();
    EXPECT_EQ(other.getResource(), resource);
    EXPECT_EQ(resource->getRefCount(), 2);
  }
  EXPECT_EQ(resource->getRefCount(), 1);
  EXPECT_STREQ(holder.row(0)->path.c_str(), "BG\\bg010");
}

TEST_F(ParamHolderTest, ADamagedTableLeavesTheHolderEmptyAndALaterLoadTriesAgain) {
  const std::string good = AppParamTables::makeFile("APP_PARAM_ID_BG", kBgRows);
  const std::string other = AppParamTables::makeFile("APP_PARAM_ID_NAMETAG", {{{"seType", "3"}}});
  std::string wrongId = good;
  const u32 nametagId = APP_PARAM_ID_NAMETAG::DTI.getId();
  // Bytes 8 to 11 of the file hold the table's class id. Only these change, so the body still
  // describes a background table and the two disagree.
  std::memcpy(&wrongId[8], &nametagId, 4);  // the header says another class than the body
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file
  } cases[] = {
      {"missing", ""},
      {"another table's class", other},
      {"a header naming another class", wrongId},
      {"cut short", good.substr(0, good.size() / 2)},
      {"the header only", good.substr(0, 12)},
      {"an unknown class id", good.substr(0, 8) + std::string("\x01\x02\x03\x04", 4) + good.substr(12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each pass ends by writing the good file, so it is removed first; a case without bytes then
    // finds no file wherever it stands in the list.
    std::remove((mRoot.path() + "/nativeIOS/table/APP_PARAM_ID_BG.prp").c_str());
    if (!c.bytes.empty()) {
      ASSERT_TRUE(writeNative("table/APP_PARAM_ID_BG.prp", c.bytes));
    }
    // The holder must live for one pass only. One kept from the pass before would still hold the
    // good table, and the resource count of 0 checked below could not be reached.
    BgHolder holder;
    holder.load();
    EXPECT_FALSE(holder.isLoaded());
    EXPECT_EQ(holder.getResource(), nullptr);
    EXPECT_EQ(holder.rowCount(), 0u);
    EXPECT_EQ(holder.row(0), nullptr);
    EXPECT_EQ(mpResource->getResourceCount(), 0u) << "nothing of the table is kept";

    ASSERT_TRUE(writeNative("table/APP_PARAM_ID_BG.prp", good));
    // The same holder loads again, which shows that a failed load leaves no mark that blocks the
    // next one.
    holder.load();
    EXPECT_EQ(holder.rowCount(), 2u);
  }
}

// Records come from the file: one of another class, a missing one and one
// listed twice.
TEST_F(ParamHolderTest, RowsThatAreNotRecordsOfTheTableReadAsNoRow) {
  {
    // The table lives in its own scope and is gone before the holder loads, so the rows read below
    // come from the file alone.
    APP_PARAM_ID_BG table;
    auto* shared = new APP_PARAM_ID_BG::PARAM;
    shared->path = "shared";
    table.mParamArray.push(shared);
    table.mParamArray.push(new APP_PARAM_ID_NAMETAG::PARAM);
    table.mParamArray.push(nullptr);
    table.mParamArray.push(shared);
    table.mParamArray.setAutoDelete(false);  // the table owns its records anyway
    ASSERT_TRUE(writeNative("table/APP_PARAM_ID_BG.prp", kxMakePropParamFile(&table)));
  }
  BgHolder holder;
  holder.load();
  // The count includes the entries that can't be used, so an index below rowCount() may still give
  // null and callers have to check the row itself.
  ASSERT_EQ(holder.rowCount(), 4u);
  EXPECT_STREQ(holder.row(0)->path.c_str(), "shared");
  EXPECT_EQ(holder.row(1), nullptr) << "a name tag record is no background";
  EXPECT_EQ(holder.row(2), nullptr);
  // Both entries name the same object, not two equal copies: the file keeps the identity of a
  // record listed twice.
  EXPECT_EQ(holder.row(3), holder.row(0));
  holder.release();  // the shared record is deleted once
  EXPECT_EQ(mpResource->getResourceCount(), 0u);
}

// An empty table is a successful load, unlike a damaged one: isLoaded() is true and the table
// exists, though row(0) is null in both cases.
TEST_F(ParamHolderTest, ATableWithoutRecordsHasNoRows) {
  ASSERT_TRUE(writeTable("APP_PARAM_ID_BG", {}));
  BgHolder holder;
  holder.load();
  ASSERT_TRUE(holder.isLoaded());
  EXPECT_EQ(holder.getTable()->mParamArray.length(), 0u);
  EXPECT_EQ(holder.row(0), nullptr);
}

// Pins each table class and its nested PARAM record to names, ids, parents and field lists. A
// change that fails here also changes what existing table files mean.
TEST(ParamTables, EveryTableAndRecordIsRegisteredWithItsFieldsInOrder) {
  const std::string scenario = "chapter:u32 scene:u32 script:string storage:u8 contentIndex:u16 label:string";
  const std::string shared = "script:string storage:u8 contentIndex:u16 label:string";
  const std::string chapter = "chapnum:u32 scenenum:u32 chapmode:u32 chapname:string";
  const std::string material = "id:u32 no:u32";
  const std::pair<const char*, std::string> cases[] = {
      {"APP_PARAM_ID_SCRIPT_00", scenario},
      {"APP_PARAM_ID_SCRIPT_01", scenario},
      {"APP_PARAM_ID_SCRIPT_02", scenario},
      {"APP_PARAM_ID_SCRIPT_03", scenario},
      {"APP_PARAM_ID_SCRIPT_04", scenario},
      {"APP_PARAM_ID_SCRIPT_05_DLC0", scenario},
      {"APP_PARAM_ID_SCRIPT_06_DLC1", scenario},
      {"APP_PARAM_ID_SCRIPT_07_SAMPLE", scenario},
      {"APP_PARAM_ID_SCRIPT_08_TRIAL", scenario},
      {"APP_PARAM_ID_SCRIPT_09", scenario},
      {"APP_PARAM_ID_SCRIPT_10", scenario},
      {"APP_PARAM_ID_SCRIPT_CHR", shared},
      {"APP_PARAM_ID_SCRIPT_BG", shared},
      {"APP_PARAM_ID_SCRIPT_SYS", shared},
      {"APP_PARAM_ID_SCRIPT_MACRO", shared},
      {"APP_PARAM_CHAPTER00", chapter},
      {"APP_PARAM_CHAPTER01", chapter},
      {"APP_PARAM_CHAPTER02", chapter},
      {"APP_PARAM_CHAPTER03", chapter},
      {"APP_PARAM_CHAPTER04", chapter},
      {"APP_PARAM_CHAPTER05", chapter},
      {"APP_PARAM_ID_JUMPSCE", "sce:u32 chap:u32 scene:u32"},
      {"APP_PARAM_ID_MEMOSUMMARY",
       "scenum:u32 defpath:string vicpath:string titleTexPath:string title:u32 def:u32 defAge:u32 vic:u32 "
       "vicAge:u32 cap:u32"},
      {"APP_PARAM_ID_MEMOTASK", "info:u32 scenum:u32 id:u32"},
      {"APP_PARAM_ID_NAMETAG", "seType:u8"},
      {"APP_PARAM_ID_CHARACTER", "fileName:string folderPath:string archive:string id:u32 sePath:string"},
      {"APP_PARAM_ID_BG", "path:string archive:string picPath:string"},
      {"APP_PARAM_CHARACTER_POS", "x:f32 y:f32 z:f32 ang:f32 scale:f32"},
      {"APP_PARAM_MATERIAL003", material},
      {"APP_PARAM_MATERIAL215", material},
      {"APP_PARAM_AOC_RES", "contents_index:u16 resPath:string extName:string"},
      {"APP_PARAM_COSTUME_CHANGE", "baseId:u32 costumeId:u32 costumeNo:u32"},
  };
  for (const auto& [name, fields] : cases) {
    SCOPED_TRACE(name);
    const KxDTI* table = KxDTI::findByName(name);
    // A failed ASSERT leaves the whole test, so the tables after the first unregistered one are
    // not checked in that run.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getParent(), &cAppParamBase::DTI);
    // The id is the CRC of the class name with the top bit cleared, so a CRC of 0x80000001 would
    // become 1. Renaming a class therefore changes its id.
    EXPECT_EQ(table->getId(), calcCrc32(name, 0xffffffffu) & 0x7fffffffu);
    // The table itself has one property, the record array; the fields of a row belong to the
    // "::PARAM" class looked up next.
    EXPECT_EQ(fieldsOf(name), "mParamArray:class");
    const std::string record = std::string(name) + "::PARAM";
    ASSERT_NE(KxDTI::findByName(record.c_str()), nullptr);
    EXPECT_EQ(KxDTI::findByName(record.c_str())->getParent(), &cParamBase::DTI);
    EXPECT_EQ(fieldsOf(record.c_str()), fields);
    // Tables and records allocate from ARRAY, as their bases do.
    EXPECT_EQ(table->getCategory(), 3u);
    EXPECT_EQ(KxDTI::findByName(record.c_str())->getCategory(), 3u);
  }
  EXPECT_EQ(cAppParamBase::DTI.getParent(), &KxObject::DTI);
  EXPECT_EQ(cParamBase::DTI.getParent(), &KxObject::DTI);
}

// The builder reports a refusal as an empty string, for an unknown class, a class that is no table
// and an unknown field alike.
TEST(ParamTables, TheBuilderRefusesWhatIsNoTableOrNoField) {
  EXPECT_EQ(AppParamTables::makeFile("APP_PARAM_NO_SUCH", {}), "");
  EXPECT_EQ(AppParamTables::makeFile("cSysFlag", {}), "") << "registered, but no table";
  EXPECT_EQ(AppParamTables::makeFile("APP_PARAM_ID_BG", {{{"noSuchField", "1"}}}), "");
  // The counterpart with a real field must give bytes, otherwise a builder that refused everything
  // would pass the checks above.
  EXPECT_NE(AppParamTables::makeFile("APP_PARAM_ID_BG", {{{"path", "p"}}}), "");
}
