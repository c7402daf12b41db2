// The backlog reloads each logged page's text from its script through the
// scenario's script tables and the resource manager, newest first, and
// stops loading after the first script that cannot be loaded.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/KxDebugReport.h"
#include "engine/gui/rGUIMessage.h"
#include "game/script/sScenario.h"
#include "game/script/uBackLogGUI.h"
#include "tests/game/framework/AppResourceFixture.h"
#include "tests/game/framework/RecordingAppResource.h"
#include "tools/builders/KxGmdBuilder.h"

namespace {

class BackLogTextTest : public AppResourceFixture {
 protected:
  sAppResource* makeResource() override { return mpRecorder = new RecordingAppResource; }
  void SetUp() override {
    AppResourceFixture::SetUp();
    nativeSetDebugOutput([](int, const char*) {});
  }
  void TearDown() override {
    nativeSetDebugOutput(nullptr);
    AppResourceFixture::TearDown();
  }
  // A script file in both language spellings the request may take.
  bool writeScript(const std::string& name, const char* page) {
    const std::string gmd = KxGmdBuilder().setName(name).add("L0", "first").add("L1", page).build();
    return writeNative("script/output/_" + name + "_jpn.gmd", gmd) &&
           writeNative("script/output/_" + name + "_eng.gmd", gmd);
  }
  bool asked(const std::string& part) {
    for (const std::string& a : mpRecorder->asked())
      if (a.find(part) != std::string::npos) return true;
    return false;
  }
  RecordingAppResource* mpRecorder = nullptr;
};

TEST_F(BackLogTextTest, AScriptThatCannotBeLoadedStopsTheOlderPagesTexts) {
  AppParamTables::Rows rows;
  for (const char* s : {"old", "gone", "new"}) rows.push_back({{"script", s}, {"storage", "1"}, {"label", "L"}});
  ASSERT_TRUE(writeTable("APP_PARAM_ID_SCRIPT_01", rows));
  ASSERT_TRUE(writeScript("old", "old page"));
  ASSERT_TRUE(writeScript("new", "new page"));  // "gone" has no file
  auto scenario = std::make_unique<sScenario>();
  auto log = std::make_unique<uBackLogGUI>();
  log->addLog(1, 0, 1, 0, 10);  // oldest
  log->addLog(1, 1, 1, 0, 10);
  log->addLog(1, 2, 1, 0, 10);  // newest
  mpRecorder->forget();
  log->buildLog();
  EXPECT_TRUE(asked("_new_jpn"));
  EXPECT_TRUE(asked("_gone_jpn"));
  EXPECT_FALSE(asked("_old_jpn"));
  ASSERT_NE(log->getInfo(2).pMsgRes, nullptr);
  EXPECT_STREQ(log->getInfo(2).pMsgRes->getMessage(1), "new page");
  EXPECT_EQ(log->getInfo(1).pMsgRes, nullptr);
  EXPECT_EQ(log->getInfo(0).pMsgRes, nullptr);
  // The three records are placed though: the list fits.
  EXPECT_EQ(log->getInfo(0).posY, 20.0f);
  log.reset();  // releases the loaded script
  scenario.reset();
  EXPECT_EQ(mpResource->getResourceCount(), 0u);
}

}  // namespace
