/*
 * Checks the bundle's table list parser and the tables built into the bundle. Two tests load built
 * tables through the engine's own holders and the motion camera and compare row counts and fields;
 * the third feeds list text to kxParseTableList and compares its rows or its error text. The
 * loading tests set the bundle as the resource root before they make sAppResource, and clear it
 * after the inner scope has destroyed everything that loaded from it.
 */
#include "tools/bundle/KxTableSample.h"

#include <gtest/gtest.h>

#include "engine/core/NativeFileSystem.h"
#include "game/framework/cAppParamResource.h"
#include "game/framework/cAppParamScript.h"
#include "game/framework/sAppResource.h"
#include "game/framework/uAppMotionCamera.h"
#include "tests/support/KxAppScope.h"

TEST(KxTableSample, TheBundlesTablesLoadThroughTheirHolders) {
  kxtest::AppScope app;
  nativeSetResourceRoot(KX_BUNDLE_FOLDER);
  {
    // Declared before the holders, so it is destroyed after them and the tables they hold never
    // outlive the resource manager.
    sAppResource resources;
    cAppParamHolder<APP_PARAM_ID_BG> backgrounds;
    backgrounds.load();
    // The highest row read below is 8, so a shorter table stops the test here.
    ASSERT_EQ(backgrounds.rowCount(), 9u);
    EXPECT_STREQ(backgrounds.row(5)->path.c_str(), "BG\\court\\court");
    EXPECT_STREQ(backgrounds.row(8)->archive.c_str(), "archive\\bg_examine");
    EXPECT_STREQ(backgrounds.row(1)->archive.c_str(), "archive\\bg011_jpn");
    EXPECT_STREQ(backgrounds.row(2)->path.c_str(), "BG\\bg012");
    // EXPECT_STREQ tells an empty string from a null pointer, so picPath has to load as "".
    EXPECT_STREQ(backgrounds.row(2)->picPath.c_str(), "");
    cAppParamHolder<APP_PARAM_ID_NAMETAG> nametags;
    nametags.load();
    ASSERT_EQ(nametags.rowCount(), 3u);
    EXPECT_EQ(nametags.row(0)->seType, 0) << "a low typing voice";
    EXPECT_EQ(nametags.row(1)->seType, 1) << "a high typing voice";
    EXPECT_EQ(nametags.row(2)->seType, 2) << "the courtroom's witness";
  }
  nativeSetResourceRoot(nullptr);
}

TEST(KxTableSample, BadLinesAreRefusedWithTheirNumber) {
  kxtest::AppScope app;  // the tables are made to check each line
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"path=BG\\a\n", "line 1: a row before the first \"table\" line"},
      {"table\n", "line 1: the table line is \"table <class>\""},
      {"table APP_PARAM_ID_BG extra\n", "line 1: the table line is \"table <class>\""},
      {"# c\ntable APP_PARAM_NO_SUCH\n", "line 2: \"APP_PARAM_NO_SUCH\" is not a registered table class"},
      {"table sAppResource\n", "line 1: \"sAppResource\" is not a registered table class"},
      {"table APP_PARAM_ID_BG\npath\n", "line 2: a row is \"<field>=<value>\" words"},
      {"table APP_PARAM_ID_BG\n=BG\n", "line 2: a row is \"<field>=<value>\" words"},
      {"table APP_PARAM_ID_BG\npath=a path=b\n", "line 2: the field \"path\" twice in one row"},
      {"table APP_PARAM_ID_BG\npath=a\ncolour=1\n", "line 3: a field that APP_PARAM_ID_BG's rows do not have"},
      {"table APP_PARAM_ID_BG\nrow\n", "line 2: \"row <index>\" takes an index of 0-65535"},
      {"table APP_PARAM_ID_BG\nrow -1 path=a\n", "line 2: \"row <index>\" takes an index of 0-65535"},
      {"table APP_PARAM_ID_BG\nrow 3 path=a\nrow 3 path=b\n", "line 3: row 3 is already given"},
      {"table APP_PARAM_ID_BG\npath=a\nrow 3 path=c\nrow 0 path=b\n", "line 4: row 0 is already given"},
  };
  for (const auto& c : cases) {
    std::vector<KxTableSample> tables;
    std::string error;
    EXPECT_FALSE(kxParseTableList(c.text, &tables, &error)) << c.text;
    // The whole text is compared, so rewording a parser message means changing it here as well.
    EXPECT_EQ(error, c.error) << c.text;
  }
  std::vector<KxTableSample> tables;
  std::string error;
  // The blank line makes no row, and a table line with nothing after it is a good table of no
  // rows.
  ASSERT_TRUE(kxParseTableList("table APP_PARAM_ID_BG\n\npath=a archive=b\ntable APP_PARAM_ID_NAMETAG\n", &tables, &error))
      << error;
  ASSERT_EQ(tables.size(), 2u);
  ASSERT_EQ(tables[0].rows.size(), 1u);
  EXPECT_EQ(tables[0].rows[0].at("archive"), "b");
  EXPECT_TRUE(tables[1].rows.empty());

  // A placed row pads the rows before it with defaults; the next row follows it.
  tables.clear();
  // path=a takes row 0, "row 3" leaves 1 and 2 empty, path=e takes 4, and "row 6" without fields
  // leaves 5 empty and still brings the table to seven rows.
  ASSERT_TRUE(kxParseTableList("table APP_PARAM_ID_BG\npath=a\nrow 3 path=d\npath=e\nrow 6\n", &tables, &error))
      << error;
  ASSERT_EQ(tables[0].rows.size(), 7u);
  EXPECT_TRUE(tables[0].rows[1].empty());
  EXPECT_EQ(tables[0].rows[3].at("path"), "d");
  EXPECT_EQ(tables[0].rows[4].at("path"), "e");
  EXPECT_TRUE(tables[0].rows[6].empty());

  // A later block may fill a gap an earlier one left, and rows after it
  // follow the table's end again.
  tables.clear();
  // "row 3" makes four rows and "row 1" fills a gap without moving the end, so path=e lands at
  // index 4, not 2.
  ASSERT_TRUE(kxParseTableList("table APP_PARAM_ID_BG\nrow 3 path=d\nrow 1 path=b\npath=e\n", &tables, &error))
      << error;
  ASSERT_EQ(tables[0].rows.size(), 5u);
  EXPECT_EQ(tables[0].rows[1].at("path"), "b");
  EXPECT_EQ(tables[0].rows[3].at("path"), "d");
  EXPECT_EQ(tables[0].rows[4].at("path"), "e");
}

// The motion camera finds its four presets tables in the bundle.
TEST(KxTableSample, TheBundlesCameraTablesLoadIntoTheMotionCamera) {
  kxtest::AppScope app;
  nativeSetResourceRoot(KX_BUNDLE_FOLDER);
  {
    // The counts are read straight after the camera is made, with no load call, so the root and
    // the resource manager have to be in place first.
    sAppResource resources;
    uAppMotionCamera camera;
    EXPECT_EQ(camera.mZoomTable.rowCount(), 2u);
    EXPECT_EQ(camera.mTargetTable.rowCount(), 3u);
    ASSERT_EQ(camera.mZoomOffsTable.rowCount(), 2u);
    EXPECT_EQ(camera.mZoomOffsTable.row(1)->type, 3u);
    EXPECT_EQ(camera.mLookUpTable.rowCount(), 1u);
  }
  nativeSetResourceRoot(nullptr);
}
