// The bundle's story writer over a data folder of its own: a good story
// writes every file the scenario start reads; a wrong one stops the writer
// with the file and line that is wrong.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/KxAppScope.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/bundle/KxBundle.h"

namespace {

const char* const kList = "scene 0 0 0 a\nscene 0 1 0 b\nname Sam\nname Kate\n";
const char* const kFirst = "label start\n<speaker 1 0>Hi.<page>\n<scene 0 1>\n";
const char* const kSecond = "label start\n<speaker 2 1>Bye.<page>\n<end>\n";

class StorySample : public ::testing::Test {
 protected:
  // The story files in a data folder with the bundle's font source; false
  // when the writer refused them, with what it printed in `printed`.
  bool write(const std::vector<std::pair<std::string, std::string>>& files, std::string* printed) {
    data = std::make_unique<KxTestFileRoot>();
    out = std::make_unique<KxTestFileRoot>();
    const std::string font = KxTestFileRoot::readFile(std::string(KX_DATA_FOLDER) + "/gui/font.txt");
    EXPECT_FALSE(font.empty());
    EXPECT_TRUE(data->write("gui/font.txt", font));
    for (const auto& [name, text] : files) EXPECT_TRUE(data->write("story/" + name, text));
    KxBundle bundle(data->path(), out->path());
    EXPECT_TRUE(bundle.isReady());
    ::testing::internal::CaptureStderr();
    const bool ok = writeSampleStory(bundle);
    *printed = ::testing::internal::GetCapturedStderr();
    return ok;
  }
  kxtest::AppScope app;
  std::unique_ptr<KxTestFileRoot> data, out;
};

}  // namespace

TEST_F(StorySample, AGoodStoryWritesWhatTheScenarioStartReads) {
  std::string printed;
  ASSERT_TRUE(write({{"story.txt", kList}, {"a.txt", kFirst}, {"b.txt", kSecond}}, &printed)) << printed;
  for (const char* file : {"script/output/_a_eng.gmd", "script/output/_b_eng.gmd", "table/APP_PARAM_ID_SCRIPT_00.prp",
                           "msg/name_eng.gmd", "font/script.gfd", "UI/0_system/01_window/sys_script_eng.gui",
                           "UI/0_system/01_window/sys_window.gui", "UI/0_system/01_window/sys_nametag_eng.gui",
                           "UI/0_system/01_window/sys_nexticon.gui"}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(out->read(std::string("nativeIOS/") + file).empty());
  }
}

TEST_F(StorySample, AWrongStoryStopsTheWriterWithItsFileAndLine) {
  const struct {
    std::vector<std::pair<std::string, std::string>> files;
    std::string printed;  // after the data folder
  } cases[] = {
      {{{"story.txt", kList}, {"a.txt", "label start\n<speaker 1 0>Hi.<pause><page>\n"}, {"b.txt", kSecond}},
       "/story/a.txt:2: unknown tag <pause>"},
      {{{"story.txt", kList}, {"a.txt", kFirst}, {"b.txt", "label start\n<goto later>\n"}},
       "/story/b.txt:2: the label \"later\" is used but not defined"},
      {{{"story.txt", kList}, {"a.txt", "label start\nHi.<page>\n<scene 0 2>\n"}, {"b.txt", kSecond}},
       "/story/a.txt:3: no script for scenario 0 scene 2 in the story list"},
      {{{"story.txt", kList}, {"a.txt", kFirst}}, "/story/story.txt:2: no script file story/b.txt"},
      {{{"story.txt", "scene 0 1 0 a\n"}, {"a.txt", kFirst}}, "/story/story.txt:1: scene 1 of scenario 0 comes before scene 0"},
      {{{"a.txt", kFirst}}, "cannot read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    std::string printed;
    EXPECT_FALSE(write(c.files, &printed));
    EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
  }
}
