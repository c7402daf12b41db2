// The message window, name tag, next icon and backlog over layouts and name
// messages the script fixture writes, loaded through the resource manager:
// every part the units look up is found, and the window fades in over its
// frames with the name from the name messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeThread.h"
#include "engine/core/NativeTime.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/sound/cAudioSink.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uNameTagGUI.h"
#include "game/script/uNextIconGUI.h"
#include "tests/game/framework/ScriptGameFixture.h"
#include "tools/builders/ScriptFixture.h"

namespace {

std::vector<std::string>* gErrors = nullptr;

void capture(int level, const char* text) {
  if (gErrors && level == KX_DEBUG_ERROR) gErrors->push_back(text);
}

class MsgWindowRoadTest : public kxtest::ScriptGameFixture {
 protected:
  void writeFiles() override {
    ASSERT_TRUE(ScriptFixture::writeSystemFiles(native, "eng", {"Nick", "Judge", "Maya"}));
    ASSERT_TRUE(ScriptFixture::writeNames(native, {"Nick", "Judge", "Maya"}));
    ASSERT_TRUE(ScriptFixture::writeScriptTable(native, 0, {"sce01", "sce02", "sce03"}));
    const char* const pages[3][2] = {{"One", "Two"}, {"Three", "Four!"}, {"Five", "Sixteen"}};
    for (u32 i = 0; i < 3; ++i) {
      ScriptFixture s("sce0" + std::to_string(i + 1));
      s.label("start").text(pages[i][0]).page().text(pages[i][1]);
      ASSERT_TRUE(s.writeScript(native, "eng"));
    }
    // Reports of the set-up that follows.
    gErrors = &errors;
    nativeSetDebugOutput(capture);
  }
  void SetUp() override {
    ScriptGameFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    // Nothing in the unit system makes these two; a caller adds them.
    nameTag = new uNameTagGUI;
    nextIcon = new uNextIconGUI;
    ASSERT_TRUE(units->addUnit(nameTag, sAppUnit::LINE_GUI, sAppUnit::MASK_GUI));
    ASSERT_TRUE(units->addUnit(nextIcon, sAppUnit::LINE_GUI, sAppUnit::MASK_GUI));
    frame();  // setup
    window = units->getMsgWndGUI();
    ASSERT_TRUE(window);
  }
  void TearDown() override {
    nativeSetDebugOutput(nullptr);
    gErrors = nullptr;
    ScriptGameFixture::TearDown();
  }

  std::vector<std::string> errors;
  cUnitRef<uMsgWndGUI> window;
  uNameTagGUI* nameTag = nullptr;
  uNextIconGUI* nextIcon = nullptr;
};

TEST_F(MsgWindowRoadTest, EveryPartIsFoundAndTheWindowFadesInWithItsName) {
  if (!render) GTEST_SKIP();
  for (const std::string& e : errors) ADD_FAILURE() << e;
  ASSERT_NE(window->getPlate(), nullptr);
  ASSERT_NE(window->getNameText(), nullptr);
  EXPECT_NE(nameTag->mpObjName, nullptr);
  EXPECT_NE(nameTag->mpInstPlate, nullptr);
  EXPECT_EQ(nextIcon->mpInstAnim->getSequenceId(), 1);
  const uBackLogGUI::cBackLogInfo& record = units->getBackLogGUI()->getInfo(uBackLogGUI::LOG_MAX - 1);
  EXPECT_NE(record.pObjBackLog, nullptr);  // the last clone of the record
  EXPECT_NE(record.pObjNameTag, nullptr);
  window->setNameTag(2);
  window->open(false);
  f32 last = 0.0f;
  for (u32 i = 0; i < 5; ++i) {
    frame();
    const f32 alpha = window->getPlate()->getColorScaleForProperty().w;
    EXPECT_GE(alpha, last) << i;
    last = alpha;
  }
  EXPECT_NEAR(last, 1.0f, 1e-3f);
  EXPECT_EQ(window->getPlateSequence(), 2);
  EXPECT_EQ(window->getNameText()->countChars(), 4);  // "Maya"
}

TEST_F(MsgWindowRoadTest, ABacklogOfThreePagesReloadsTheirTextsAndStacksThemFromTheTop) {
  if (!render) GTEST_SKIP();
  uBackLogGUI& log = *units->getBackLogGUI();
  // Page 1 of script 1 by name 0, page 0 of script 2 by name 1, page 1 of script 3 by name 2.
  log.addLog(0, 0, 0, 1, 0);
  log.addLog(0, 1, 0, 0, 1);
  log.addLog(0, 2, 0, 1, 2);
  log.buildLog();
  log.open();
  frame();
  struct Case {
    u32 slot;
    s32 textChars, nameChars;
    f32 y;
  } cases[] = {
      {0, 3, 4, 20.0f},  // "Two", "Nick": the oldest lowest
      {1, 5, 5, 20.0f + uBackLogGUI::RECORD_STEP},  // "Three", "Judge"
      {2, 7, 4, 20.0f + 2 * uBackLogGUI::RECORD_STEP},  // "Sixteen", "Maya"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    const uBackLogGUI::cBackLogInfo& info = log.getInfo(c.slot);
    ASSERT_NE(info.pMsgRes, nullptr);
    ASSERT_NE(info.pObjBackLog, nullptr);
    EXPECT_EQ(info.pObjBackLog->countChars(), c.textChars);
    EXPECT_EQ(info.pObjNameTag->countChars(), c.nameChars);
    EXPECT_EQ(info.posY, c.y);
    EXPECT_EQ(info.pInstSerif->getPositionY(), c.y);
  }
  for (const std::string& e : errors) ADD_FAILURE() << e;
}

}  // namespace
