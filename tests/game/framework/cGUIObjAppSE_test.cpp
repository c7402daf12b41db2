// The GUI object that plays sound effects from its animation: what a new one
// holds, and the play and stop requests its key frames write through the
// property tables, carried out by its per-frame update.
#include "game/framework/cGUIObjAppSE.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/NativeTime.h"
#include "engine/gui/nGUIPropertyInfo.h"
#include "engine/sound/cAudioSink.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppSound.h"

namespace {

class AppSEObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nativeSetManualClock(true, 1000);
    cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
    sSound::setStartThreads(false);
    flags = std::make_unique<sAppFlag>();
    sound = std::make_unique<sAppSound>();
    gui = std::make_unique<sAppGUI>();
    entry = sGUI::findClassProperties(gui->getObjectPropertyTable(), cGUIObjAppSE::DTI.getId());
    ASSERT_NE(entry, nullptr);
  }
  void TearDown() override {
    gui.reset();
    sound.reset();
    flags.reset();
    sSound::setStartThreads(true);
    nativeSetManualClock(false);
  }
  // What a key frame of the property does.
  void key(const char* name, u32 value) {
    const nGUI::PropertyInfo* p = sGUI::findPropertyInfo(entry, name);
    ASSERT_NE(p, nullptr) << name;
    if (p->isEvent())
      p->callEvent(&se, value);
    else
      p->write<u32>(&se, value);
  }
  u32 count(const char* op) const {
    u32 n = 0;
    for (const auto& c : sound->getLog()) n += std::string(c.op) == op;
    return n;
  }

  std::unique_ptr<sAppFlag> flags;
  std::unique_ptr<sAppSound> sound;
  std::unique_ptr<sAppGUI> gui;
  const sGUI::ClassProperties* entry = nullptr;
  cGUIObjAppSE se;
};

}  // namespace

TEST_F(AppSEObjectTest, ANewObjectPlaysNothing) {
  EXPECT_EQ(se.getType(), 159u);
  EXPECT_EQ(s32(se.getNo()), -1);
  EXPECT_EQ(se.getPlayRequest(), 0);
  EXPECT_TRUE(se.getFlags() & 0x10);
  for (int i = 0; i < 3; ++i) se.update(1.0f);
  EXPECT_TRUE(sound->getLog().empty());
}

TEST_F(AppSEObjectTest, ALoopingSeWrittenEveryFrameStartsOnce) {
  sound->loadSe(4);
  sound->setLoopSe(4, 12, true);
  key("SEType", 4);
  key("RequestNo", 12);
  for (int i = 0; i < 5; ++i) {
    key("playSe", 1);
    se.update(1.0f);
    EXPECT_EQ(se.getPlayRequest(), 0) << "the request is taken";
  }
  EXPECT_EQ(sound->getSeVoiceCount(4, 12), 1u);
  EXPECT_EQ(count("playSe"), 1u);

  // A one-shot SE starts at each request.
  key("RequestNo", 13);
  for (int i = 0; i < 3; ++i) {
    key("playSe", 1);
    se.update(1.0f);
  }
  EXPECT_EQ(count("playSe"), 4u);
}

TEST_F(AppSEObjectTest, AStopRepeatsUntilTheAnimationWritesAnotherValue) {
  sound->loadSe(4);
  key("SEType", 4);
  key("RequestNo", 12);
  key("playSe", 1);
  se.update(1.0f);
  key("playSe", 2);
  for (int i = 0; i < 3; ++i) se.update(1.0f);
  EXPECT_EQ(count("stopSe"), 3u);
  EXPECT_EQ(se.getPlayRequest(), 2);
  EXPECT_FALSE(sound->isSePlaying(4, 12));
  key("playSe", 7);  // any other value: nothing
  se.update(1.0f);
  EXPECT_EQ(count("stopSe"), 3u);
  EXPECT_EQ(count("playSe"), 1u);
}
