// Scenario 5's archives end to end, with English selected: the script
// archive holds the script and name-tag tables, four companions load in the
// background, and the script tables built afterwards answer from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/sAppResource.h"
#include "game/script/cScenarioParam.h"
#include "tests/game/framework/AppResourceFixture.h"
#include "tests/game/framework/RecordingAppResource.h"
#include "tests/support/KxTestResource.h"

namespace {

// Writes small archives for two languages and then compares what the test asked the resource
// manager for with what it went on to request. makeResource supplies a recording manager, so each
// path is seen twice, as asked and as requested. The archive builders put the language into their
// contents, which lets a later table lookup show which language's file was really read. Files must
// be written before addScriptArchive asks for them.
class ScenarioArchivesTest : public AppResourceFixture {
 protected:
  sAppResource* makeResource() override { return recorder = new RecordingAppResource; }
  bool writeArchive(const std::string& name, const std::string& bytes) {
    return writeNative("archive/" + name + ".arc", bytes);
  }
  // The member's name also serves as its data, so archives built for different names or languages
  // differ in content.
  static std::string blobArchive(const std::string& member) {
    return KxArchiveBuilder().add(member, rTestBlob::DTI.getId(), member).build();
  }
  // The script archive of one language: its script names carry the language.
  static std::string scriptArchive(const std::string& language) {
    // Rows go in chapter by chapter, four scenes each, so a row's index is chapter * 4 + scene:
    // chapter 2, scene 1 is row 9.
    AppParamTables::Rows scripts;
    for (u32 chapter = 0; chapter < 3; ++chapter)
      for (u32 scene = 0; scene < 4; ++scene)
        scripts.push_back({{"chapter", std::to_string(chapter)},
                           {"scene", std::to_string(scene)},
                           {"script", "sce05_" + std::to_string(chapter) + std::to_string(scene) + "_" + language},
                           {"contentIndex", "5"}});
    KxArchiveBuilder archive = AppParamTables::encipheredArchive();
    // A table that cannot be added yields an empty string, which the test checks for before
    // writing the archive.
    if (!AppParamTables::addTo(archive, "APP_PARAM_ID_SCRIPT_05_DLC0", scripts) ||
        !AppParamTables::addTo(archive, "APP_PARAM_ID_NAMETAG", {{{"seType", "2"}}, {{"seType", "7"}}}))
      return {};
    return archive.build();
  }
  RecordingAppResource* recorder = nullptr;
};

const char* const kBackground[] = {"UI_tnum_5", "msg_5", "demo_5", "hit_5"};

}  // namespace

TEST_F(ScenarioArchivesTest, ScenarioFivesScriptsAnswerFromItsEnglishArchives) {
  selectLanguage(1);
  // Both languages are on disk, so a path left in Japanese would still load and show up as wrong
  // content, not as a missing file.
  for (const char* language : {"eng", "jpn"}) {
    const std::string l = language;
    ASSERT_TRUE(writeArchive("sce00_1st_" + l, blobArchive("first_" + l)));
    ASSERT_TRUE(writeArchive("sce00_2nd_" + l, blobArchive("second_" + l)));
    for (const char* name : kBackground) ASSERT_TRUE(writeArchive(name + ("_" + l), blobArchive(name + ("_" + l))));
    const std::string scripts = scriptArchive(l);
    ASSERT_FALSE(scripts.empty());
    ASSERT_TRUE(writeArchive("sce05_" + l, scripts));
  }

  mpResource->addScriptArchive(5);
  // Two common archives, the script archive and the four background ones make seven.
  ASSERT_EQ(mpResource->getArchiveCount(sAppResource::LIST_SCENARIO), 7u);
  // A request to load now waits for the loader's work on each background archive.
  for (const char* name : kBackground) {
    const std::string path = std::string("archive\\") + name + "_jpn";
    cResource* archive = mpResource->getResource(&rArchive::DTI, path.c_str(), sResource::REQUEST_NOW);
    ASSERT_NE(archive, nullptr) << path;
    // Gives back the reference this request obtained.
    archive->release();
  }
  EXPECT_TRUE(mpResource->isLoadedAllArchive());
  for (u32 i = 0; i < 7; ++i) {
    const rArchive* archive = mpResource->getArchive(sAppResource::LIST_SCENARIO, i);
    ASSERT_NE(archive, nullptr) << i;
    EXPECT_TRUE(archive->isLoaded()) << archive->getPath();
    EXPECT_TRUE(mpResource->isLoadedArchive(archive->getPath()));
  }

  cScenarioParam param;
  const s32 index = param.findScriptIndex(5, 2, 1);
  EXPECT_EQ(index, 9);
  EXPECT_STREQ(param.getScriptName(5, u32(index)), "sce05_21_eng");
  // The table's chapters are 0 to 2, so chapter 3 has no row.
  EXPECT_EQ(param.findScriptIndex(5, 3, 0), -1);
  EXPECT_STREQ(param.getScriptName(5, 12), "") << "the table holds 12 of the 148 rows";
  cAppParamHolder<APP_PARAM_ID_NAMETAG> nameTags;
  nameTags.load();
  ASSERT_EQ(nameTags.rowCount(), 2u);
  EXPECT_EQ(nameTags.row(1)->seType, 7);

  // Every path asked with the Japanese code was requested with the English one.
  const std::vector<std::string> asked = recorder->asked();
  const std::vector<std::string> requested = recorder->requested();
  ASSERT_EQ(asked.size(), requested.size());
  u32 archives = 0;
  for (size_t i = 0; i < asked.size(); ++i) {
    SCOPED_TRACE(asked[i]);
    std::string localised = asked[i];
    // Only the language code changes; a path without it must have been requested exactly as asked.
    if (const size_t at = localised.find("_jpn"); at != std::string::npos) localised.replace(at, 4, "_eng");
    EXPECT_EQ(requested[i], localised);
    EXPECT_EQ(requested[i].find("jpn"), std::string::npos);
    // The comparison adds 1 for a path that begins with the archive folder and 0 for others.
    archives += asked[i].rfind("archive\\", 0) == 0;
  }
  EXPECT_EQ(archives, 11u) << "seven archives and the four waits";
}
