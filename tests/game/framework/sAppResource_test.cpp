// The game's resource system: localised requests, the six archive lists,
// the script and scenario sets, backgrounds by table row, the add-on table's
// checksums and the archive key setting.
#include "game/framework/sAppResource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "tests/game/framework/AppResourceFixture.h"
#include "tests/game/framework/RecordingAppResource.h"
#include "tests/support/KxTestResource.h"

namespace {

// Not a constant: the record's id is set by its initialiser, which may run after this file's.
u32 blobId() { return rTestBlob::DTI.getId(); }

std::string archiveOf(const std::string& member) {
  return KxArchiveBuilder().add(member, blobId(), "bytes of " + member).build();
}

class AppResourceTest : public AppResourceFixture {
 protected:
  sAppResource* makeResource() override { return recorder = new RecordingAppResource; }
  // The archive's native file for a resource path such as "archive\x_eng".
  bool writeArchive(std::string path, const std::string& bytes) {
    for (char& c : path)
      if (c == '\\') c = '/';
    return writeNative(path + ".arc", bytes);
  }
  std::vector<std::string> listPaths(u32 list) {
    std::vector<std::string> out;
    for (u32 i = 0; i < mpResource->getArchiveCount(list); ++i) {
      const rArchive* a = mpResource->getArchive(list, i);
      out.push_back(a ? a->getPath() : "(empty)");
    }
    return out;
  }
  RecordingAppResource* recorder = nullptr;
};

}  // namespace

TEST_F(AppResourceTest, WithEnglishSelectedEveryRequestAsksForTheEnglishPath) {
  selectLanguage(1);
  ASSERT_TRUE(writeArchive("archive\\msg_cmn_eng", archiveOf("m")));
  EXPECT_TRUE(mpResource->addArchive(sAppResource::LIST_COMMON, "archive\\msg_cmn_jpn", false));
  EXPECT_EQ(listPaths(0), std::vector<std::string>{"archive\\msg_cmn_eng"});
  EXPECT_EQ(recorder->requested(), std::vector<std::string>{"archive\\msg_cmn_eng"});
  EXPECT_TRUE(mpResource->isLoadedArchive("archive\\msg_cmn_jpn"));
  EXPECT_TRUE(mpResource->isLoadedArchive("archive\\msg_cmn_eng"));
  // A member is a resource like any other, found through the same road.
  cResource* member = mpResource->getResource(&rTestBlob::DTI, "m", sResource::REQUEST_NOW);
  ASSERT_NE(member, nullptr);
  member->release();
}

TEST_F(AppResourceTest, APathThatDoesNotFitIsRefusedNotCut) {
  char out[sAppResource::LOCAL_PATH_SIZE];
  const std::string fits(1023, 'a');
  EXPECT_TRUE(sAppResource::localizePath(out, fits.c_str()));
  EXPECT_EQ(std::string(out), fits);
  EXPECT_FALSE(sAppResource::localizePath(out, (fits + "a").c_str()));
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(sAppResource::localizePath(out, nullptr));
  selectLanguage(1);
  EXPECT_TRUE(sAppResource::localizePath(out, (std::string(1019, 'a') + "_jpn").c_str()));
  EXPECT_EQ(std::string(out), std::string(1019, 'a') + "_eng");
  EXPECT_FALSE(sAppResource::localizePath(out, (std::string(1020, 'a') + "_jpn").c_str()));

  // Through the lists: an empty entry, and no request reaches the manager.
  EXPECT_FALSE(mpResource->addArchive(sAppResource::LIST_MODE, (fits + "a").c_str(), false));
  EXPECT_EQ(listPaths(1), std::vector<std::string>{"(empty)"});
  EXPECT_TRUE(recorder->requested().empty());
}

TEST_F(AppResourceTest, ListsTakeEmptyEntriesAndRemoveOneEntryOfAnArchivePerList) {
  ASSERT_TRUE(writeArchive("archive\\a_jpn", archiveOf("a")));
  ASSERT_TRUE(writeArchive("archive\\b_jpn", archiveOf("b")));
  mpResource->addArchive(1, "archive\\a_jpn", false);
  mpResource->addArchive(1, "archive\\missing_jpn", false);
  mpResource->addArchive(1, "archive\\a_jpn", false);
  mpResource->addArchive(3, "archive\\a_jpn", false);
  mpResource->addArchive(3, "archive\\b_jpn", false);
  EXPECT_FALSE(mpResource->addArchive(6, "archive\\a_jpn", false));
  EXPECT_EQ(listPaths(1), (std::vector<std::string>{"archive\\a_jpn", "(empty)", "archive\\a_jpn"}));
  rArchive* a = mpResource->getArchive(1, 0);
  EXPECT_EQ(a->getRefCount(), 3);
  EXPECT_TRUE(mpResource->isLoadedAllArchive());

  mpResource->removeArchive("archive\\a_jpn");
  EXPECT_EQ(listPaths(1), (std::vector<std::string>{"(empty)", "archive\\a_jpn"}));
  EXPECT_EQ(listPaths(3), (std::vector<std::string>{"archive\\b_jpn"}));
  EXPECT_EQ(a->getRefCount(), 1);
  mpResource->removeArchive("archive\\missing_jpn");  // never matches the empty entry
  EXPECT_EQ(mpResource->getArchiveCount(1), 2u);

  mpResource->clearArchiveList(1);
  EXPECT_EQ(mpResource->getArchiveCount(1), 0u);
  EXPECT_FALSE(mpResource->isLoadedArchive("archive\\a_jpn"));
  EXPECT_TRUE(mpResource->isLoadedArchive("archive\\b_jpn"));
  mpResource->clearArchiveList(3);
  EXPECT_EQ(mpResource->getResourceCount(), 0u) << "every archive and member is released";
}

TEST_F(AppResourceTest, AnArchiveThatFailsInTheBackgroundCountsAsFinishedButNotLoaded) {
  std::string bad = archiveOf("x");
  KxArchiveBuilder::putU32(bad, KxArchiveBuilder::entryField(0, KxArchiveBuilder::FIELD_OFFSET), 1u << 30);
  ASSERT_TRUE(writeArchive("archive\\bad_jpn", bad));
  ASSERT_TRUE(mpResource->addArchive(2, "archive\\bad_jpn", true));
  rArchive* listed = mpResource->getArchive(2, 0);
  ASSERT_NE(listed, nullptr);
  // A request to load now waits for the loader's work on it.
  if (cResource* again = mpResource->requestResource(&rArchive::DTI, "archive\\bad_jpn", sResource::REQUEST_NOW))
    again->release();
  ASSERT_TRUE(listed->isFailed());
  EXPECT_TRUE(mpResource->isLoadedAllArchive());
  EXPECT_FALSE(mpResource->isLoadedArchive("archive\\bad_jpn"));
}

TEST_F(AppResourceTest, ScriptArchivesOfScenarioFiveAndOfTheOthers) {
  struct Case {
    u32 scenario;
    std::vector<std::string> paths;
  } cases[] = {
      {5,
       {"archive\\sce00_1st_jpn", "archive\\sce00_2nd_jpn", "archive\\UI_tnum_5_jpn", "archive\\msg_5_jpn",
        "archive\\demo_5_jpn", "archive\\hit_5_jpn", "archive\\sce05_jpn"}},
      {3, {"archive\\sce00_1st_jpn", "archive\\sce00_2nd_jpn", "archive\\sceset_jpn"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    recorder->forget();
    mpResource->addScriptArchive(c.scenario);
    EXPECT_EQ(recorder->requested(), c.paths);
    EXPECT_EQ(mpResource->getArchiveCount(2), c.paths.size());
    mpResource->clearArchiveList(2);

    // The scenario's set adds the companions after the scripts.
    recorder->forget();
    mpResource->addScenarioArchive(c.scenario);
    std::vector<std::string> all = c.paths;
    for (const char* p : {"archive\\etc001_jpn", "archive\\etc002_jpn", "archive\\etc003_jpn", "archive\\etc004_jpn",
                          "archive\\efc001_jpn", "archive\\efc_common_jpn"})
      all.push_back(p);
    EXPECT_EQ(recorder->requested(), all);
    mpResource->clearArchiveList(2);
  }
  mpResource->setEnableNativeIOSScriptArchive(false);
  recorder->forget();
  mpResource->addScriptArchive(5);
  EXPECT_TRUE(recorder->requested().empty());
}

TEST_F(AppResourceTest, ABackgroundsArchiveComesFromItsTableRow) {
  ASSERT_TRUE(writeTable("APP_PARAM_ID_BG", {{{"archive", "archive\\bg000_jpn"}}, {{"archive", "archive\\bg001_jpn"}}}));
  ASSERT_TRUE(writeArchive("archive\\bg001_jpn", archiveOf("bg1")));
  mpResource->addBgArchive(1, false);
  mpResource->addBgArchive(2, false);  // a row the table does not hold
  EXPECT_EQ(listPaths(5), std::vector<std::string>{"archive\\bg001_jpn"});
  EXPECT_EQ(recorder->asked(), (std::vector<std::string>{"table\\APP_PARAM_ID_BG", "archive\\bg001_jpn",
                                                          "table\\APP_PARAM_ID_BG"}));
  mpResource->clearArchiveList(5);
  EXPECT_EQ(mpResource->getResourceCount(), 0u) << "the table is released after the call";
}

TEST_F(AppResourceTest, TheCommonArchivesAndTheAddOnChecksums) {
  selectLanguage(1);
  AppParamTables::Rows rows = {
      {{"contents_index", "1"}, {"resPath", "aoc\\pack_jpn"}},
      {{"contents_index", "0"}, {"resPath", "aoc\\ignored"}},
      {{"contents_index", "2"}},  // no path: the empty text's checksum
  };
  ASSERT_TRUE(writeTable("APP_PARAM_AOC_RES", rows));
  mpResource->addCommonArchive();
  EXPECT_EQ(listPaths(0), (std::vector<std::string>{"(empty)", "(empty)", "(empty)", "(empty)", "(empty)", "(empty)"}));
  const std::vector<std::string> requested = recorder->requested();
  ASSERT_GE(requested.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(requested.begin(), requested.begin() + 6),
            (std::vector<std::string>{"archive\\UI_cmn_eng", "archive\\msg_cmn_eng", "archive\\snd_sys_eng",
                                      "archive\\snd_court_eng", "archive\\snd_script_eng", "archive\\BG_cmn_eng"}));
  const u32* crc = mpResource->getAocResCRC();
  EXPECT_EQ(crc[0], calcCrc32("aoc\\pack_eng", 0xffffffffu));
  EXPECT_EQ(crc[1], 0u);
  EXPECT_EQ(crc[2], calcCrc32("", 0xffffffffu));
  for (u32 i = 3; i < sAppResource::AOC_RES_NUM; ++i) ASSERT_EQ(crc[i], 0u) << "row " << i << " is not in the table";

  KxPropertyList list;
  mpResource->registerProperties(&list);
  KxProperty* listed = list.findProperty(KX_PROP_U32, "mAocResCRC");
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->getArrayCount(), 295u);
}

TEST_F(AppResourceTest, WithoutTheAddOnTableTheChecksumsStayEmpty) {
  mpResource->addCommonArchive();
  for (u32 i = 0; i < sAppResource::AOC_RES_NUM; ++i) ASSERT_EQ(mpResource->getAocResCRC()[i], 0u);
}

TEST_F(AppResourceTest, PropertiesAndFlagsAtConstruction) {
  EXPECT_EQ(mpResource->getFlag(), sAppResource::FLAG_ARCHIVE | sAppResource::FLAG_LOCAL_SCRIPT_ARCHIVE);
  EXPECT_FALSE(mpResource->mIsCharacterLoading);
  KxPropertyList list;
  mpResource->registerProperties(&list);
  std::vector<std::string> names;
  for (KxProperty* p = list.getFirst(); p && names.size() < 9; p = p->getNewer()) names.push_back(p->getName());
  EXPECT_EQ(names, (std::vector<std::string>{"EnableLocal_ScriptArchive", "アーカイブに含まれるネイティブを削除",
                                             "EnableCopy", "変換後にネイティブリソースのリストを出力するか？",
                                             "アーカイブ生成時に中身のリストを出力するか？",
                                             "変換エリアごとのアーカイブファイルのサイズリストを出力するか？",
                                             "mIsCharacterLoading", "mAocResCRC", "ArchiveKey"}));
  list.findProperty(KX_PROP_BOOL, "EnableCopy")->setBool(true);
  EXPECT_TRUE(mpResource->isEnableCopy());
  EXPECT_TRUE(list.findProperty(KX_PROP_CSTRING, "ArchiveKey")->getFlags() & KX_PROP_CONFIG);
}

TEST_F(AppResourceTest, EncipheredArchivesOpenWithTheKeySetting) {
  EXPECT_EQ(std::string(mpResource->getArchiveKey()), sAppResource::DEFAULT_ARCHIVE_KEY);
  EXPECT_EQ(std::string(sAppResource::DEFAULT_ARCHIVE_KEY).size(), 23u);
  EXPECT_EQ(AppParamTables::archiveKey(), sAppResource::DEFAULT_ARCHIVE_KEY);
  ASSERT_TRUE(writeArchive("archive\\secret_jpn", AppParamTables::encipheredArchive().add("s", blobId(), "s").build()));
  EXPECT_TRUE(mpResource->addArchive(1, "archive\\secret_jpn", false));

  // Another key: archives made with it open once the setting has it.
  EXPECT_FALSE(mpResource->setArchiveKey(std::string(64, 'k').c_str()));
  EXPECT_TRUE(mpResource->setArchiveKey("another key"));
  EXPECT_EQ(AppParamTables::archiveKey(), "another key");
  ASSERT_TRUE(writeArchive("archive\\other_jpn", AppParamTables::encipheredArchive().add("o", blobId(), "o").build()));
  ASSERT_TRUE(writeArchive("archive\\old_jpn",
                           KxArchiveBuilder(KxArchiveBuilder::Kind::Enciphered)
                               .setKey(sAppResource::DEFAULT_ARCHIVE_KEY)
                               .add("d", blobId(), "d")
                               .build()));
  EXPECT_TRUE(mpResource->addArchive(1, "archive\\other_jpn", false));
  EXPECT_FALSE(mpResource->addArchive(1, "archive\\old_jpn", false));
}
