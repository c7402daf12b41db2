// The GUI object that plays sound effects from its animation: what a new one
// holds, and the play and stop requests its key frames write through the
// property tables, carried out by its per-frame update.
#include "game/framework/cGUIObjAppSE.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/gui/nGUIPropertyInfo.h"
#include "game/framework/sAppGUI.h"
#include "tests/game/framework/AppSoundRoad.h"
#include "tests/support/KxSoundCalls.h"

namespace {

class AppSEObjectTest : public AppSoundRoad {
 protected:
  void SetUp() override {
    AppSoundRoad::SetUp();
    if (HasFatalFailure()) return;
    gui = std::make_unique<sAppGUI>();
    entry = sGUI::findClassProperties(gui->getObjectPropertyTable(), cGUIObjAppSE::DTI.getId());
    ASSERT_NE(entry, nullptr);
  }
  void TearDown() override {
    gui.reset();
    AppSoundRoad::TearDown();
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
    for (const std::string& o : ops()) n += o == op;
    return n;
  }
  using AppSoundRoad::frame;
  using AppSoundRoad::frames;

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
  kxtest::soundCalls(app).clear();
  for (int i = 0; i < 3; ++i) se.update(1.0f);
  EXPECT_TRUE(kxtest::soundCalls(app).calls().empty());
}

// Number 13 loops, 12 runs out.
TEST_F(AppSEObjectTest, ALoopingSeWrittenEveryFrameStartsOnce) {
  app->loadSe(4);
  kxtest::soundCalls(app).clear();
  key("SEType", 4);
  key("RequestNo", 13);
  for (int i = 0; i < 5; ++i) {
    key("playSe", 1);
    se.update(1.0f);
    EXPECT_EQ(se.getPlayRequest(), 0) << "the request is taken";
    frame();
  }
  EXPECT_EQ(seVoices(4, 13), 1u);
  EXPECT_EQ(count("playSe"), 1u);

  // A one-shot SE starts at each request.
  key("RequestNo", 12);
  for (int i = 0; i < 3; ++i) {
    key("playSe", 1);
    se.update(1.0f);
    frame();
  }
  EXPECT_EQ(count("playSe"), 4u);
}

TEST_F(AppSEObjectTest, AStopRepeatsUntilTheAnimationWritesAnotherValue) {
  app->loadSe(4);
  kxtest::soundCalls(app).clear();
  key("SEType", 4);
  key("RequestNo", 13);
  key("playSe", 1);
  se.update(1.0f);
  frame();
  ASSERT_TRUE(app->isSePlaying(4, 13));
  key("playSe", 2);
  for (int i = 0; i < 3; ++i) se.update(1.0f);
  EXPECT_EQ(count("stopSe"), 3u);
  EXPECT_EQ(se.getPlayRequest(), 2);
  frames(30);
  EXPECT_FALSE(app->isSePlaying(4, 13));
  key("playSe", 7);  // any other value: nothing
  se.update(1.0f);
  EXPECT_EQ(count("stopSe"), 3u);
  EXPECT_EQ(count("playSe"), 1u);
}
