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
#include "tests/engine/gui/GUIResourceFixture.h"
#include "tools/builders/ScriptFixture.h"

namespace {

constexpr u64 kTicksPerSecond = 1000000000u;
std::vector<std::string>* gErrors = nullptr;

void capture(int level, const char* text) {
  if (gErrors && level == KX_DEBUG_ERROR) gErrors->push_back(text);
}

class MsgWindowRoadTest : public kxtest::GUIResourceFixture {
 protected:
  void SetUp() override {
    nativeSetManualClock(true, kTicksPerSecond);
    nativeStepClock(kTicksPerSecond);
    GUIResourceFixture::SetUp();
    if (!render) return;
    main->setMainLoopThread(s32(nativeGetCurrentThreadId()));
    gui = new sAppGUI();
    gui->setLanguageIdForProperty(1, 0);  // English
    native = mRoot.path() + "/nativeIOS";
    ASSERT_TRUE(ScriptFixture::writeFont(native));
    gui->loadFont(0, ScriptFixture::kFontPath);
    ASSERT_TRUE(ScriptFixture::writePlayerLayout(native, "eng", ScriptFixture::playerLayout(false)));
    ASSERT_TRUE(ScriptFixture::writeLayout(native, ScriptFixture::kWindowPath, ScriptFixture::windowLayout(false)));
    // The name tag's path takes the language in place of its "_jpn".
    std::string nameTagPath = ScriptFixture::kNameTagPath;
    nameTagPath.replace(nameTagPath.find("_jpn"), 4, "_eng");
    ASSERT_TRUE(ScriptFixture::writeLayout(native, nameTagPath, ScriptFixture::nameTagLayout()));
    ASSERT_TRUE(ScriptFixture::writeLayout(native, ScriptFixture::kNextIconPath, ScriptFixture::nextIconLayout()));
    ASSERT_TRUE(ScriptFixture::writeLayout(native, ScriptFixture::kBacklogPath, ScriptFixture::backlogLayout(false)));
    ASSERT_TRUE(ScriptFixture::writeNames(native, {"Nick", "Judge", "Maya"}));
    ASSERT_TRUE(ScriptFixture::writeNames(native, {"Nick", "Judge", "Maya"}, "eng"));
    gErrors = &errors;
    nativeSetDebugOutput(capture);
    scenario = new sScenario;
    flags = new sAppFlag;
    cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
    sSound::setStartThreads(false);
    sound = new sAppSound;
    units = new sAppUnit;
    scenario->createUnits();
    nScriptScenario::setSceFlag(0);
    nScriptScenario::setState(1);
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
    if (scenario) scenario->deleteUnits();
    delete units;
    delete sound;
    sSound::setStartThreads(true);
    delete flags;
    delete scenario;
    delete gui;
    GUIResourceFixture::TearDown();
    nativeSetManualClock(false);
  }
  void frame() {
    nativeStepClock(kTicksPerSecond / 30);
    main->signalFrame();
    main->update();
    units->update();
    units->updateSecond();
    units->updateThird();
  }

  std::vector<std::string> errors;
  sAppGUI* gui = nullptr;
  sScenario* scenario = nullptr;
  sAppFlag* flags = nullptr;
  sAppSound* sound = nullptr;
  sAppUnit* units = nullptr;
  cUnitRef<uMsgWndGUI> window;
  uNameTagGUI* nameTag = nullptr;
  uNextIconGUI* nextIcon = nullptr;
  std::string native;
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

}  // namespace
