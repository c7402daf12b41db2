// The game's button tables over the pad masks.
#include "engine/framework/sAppPad.h"

#include <gtest/gtest.h>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sKeyboard.h"

#include <string>

#include "tests/engine/framework/InputFixture.h"

namespace {

class sAppPadTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    mpPad = new sAppPad;
    mpPad->setup();
    mpPad->getPad().Kind = 3;  // fed through the raw bits word
    frame(0);
  }
  void TearDown() override {
    delete mpPad;
    InputTest::TearDown();
  }
  void frame(u32 raw, u64 ms = 33) {
    mpPad->getPad().mRawBits = raw;
    frameStart(ms);
    mpPad->update();
  }
  // The entries with a flag set, as a list of numbers.
  std::string entries(bool (sAppPad::cPad::*flag)(u32) const, u32 table = 0) {
    std::string s;
    for (u32 e = 0; e < sAppPad::ENTRIES; ++e)
      if ((mpPad->getTable(table).*flag)(e)) s += std::to_string(e) + " ";
    return s;
  }

  sAppPad* mpPad = nullptr;
};

// The window's keys reach the entries through the keyboard system, as the
// pad's buttons would: Return advances, Escape goes back.
TEST_F(sAppPadTest, WindowKeysStandForTheDecideAndBackButtons) {
  sKeyboard keyboard;
  struct Case {
    u32 key;
    const char* on;
  };
  for (const Case& c : {Case{40, "0 3 15 "}, Case{44, "0 3 15 "}, Case{41, "1 4 16 "}, Case{42, "1 4 16 "}}) {
    SCOPED_TRACE(c.key);
    mpView->setKey(c.key, true);
    mpView->setKey(c.key, false);  // let go before the frame: still one press
    keyboard.update();
    frame(0);
    EXPECT_EQ(entries(&sAppPad::cPad::isOn), c.on);
    EXPECT_EQ(entries(&sAppPad::cPad::isTrigger), c.on);
    keyboard.update();
    frame(0);
    EXPECT_EQ(entries(&sAppPad::cPad::isRelease), c.on);
    EXPECT_EQ(entries(&sAppPad::cPad::isOn), "");
  }
  // A key the pad does not stand for does nothing.
  mpView->setKey(4, true);
  keyboard.update();
  frame(0);
  EXPECT_EQ(entries(&sAppPad::cPad::isOn), "");
}

TEST_F(sAppPadTest, SetupGivesTheGamesRepeat) {
  EXPECT_EQ(mpPad->getPad().getRepeatStart(), 240);
  EXPECT_EQ(mpPad->getPad().getRepeatTime(), 80);
  EXPECT_EQ(mpPad->getSysRepeatIntervalDefault(), 80u);
}

TEST_F(sAppPadTest, EntriesFollowTheirMasks) {
  struct Case {
    u32 raw;
    const char* on;
  };
  const Case cases[] = {
      {0x2000, "0 3 15 "},
      {0x4000, "1 4 16 "},
      {0x1000, "2 16 "},
      {0x8000, "5 "},
      {0x0008, "9 16 "},
      {0x0010, "10 "},  // digital up turns the combined up on
      {0x80000, "13 "},  // stick left
      {0x01000000, "14 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.raw);
    frame(c.raw);
    EXPECT_EQ(entries(&sAppPad::cPad::isOn), c.on);
    EXPECT_EQ(entries(&sAppPad::cPad::isTrigger), c.on);
    EXPECT_EQ(entries(&sAppPad::cPad::isOn, 1), c.on) << "both tables";
    frame(0);
    EXPECT_EQ(entries(&sAppPad::cPad::isRelease), c.on) << "for one frame";
    frame(0);
    EXPECT_EQ(entries(&sAppPad::cPad::isRelease), "");
  }
}

TEST_F(sAppPadTest, EntrySixteenRepeatsWithAOnly) {
  struct Case {
    u32 raw;
    const char* repeats;  // entry 16, per frame from the press
  };
  const Case cases[] = {
      {0x4000, "1000000100100"},
      {0x1000, "1000000000000"},  // on, but its repeat follows A
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.raw);
    std::string got;
    for (size_t f = 0; f < std::string(c.repeats).size(); ++f) {
      frame(c.raw);
      EXPECT_TRUE(mpPad->getTable(0).isOn(16));
      got += mpPad->getTable(0).isRepeat(16) ? '1' : '0';
    }
    EXPECT_EQ(got, c.repeats);
    frame(0);
  }
}

TEST_F(sAppPadTest, HoldTimeCountsFramesOfEntryFourteen) {
  struct Step {
    u32 raw;
    u32 frames;
  };
  // The press frame counts nothing, the release frame counts once more.
  const Step steps[] = {{0x01000000, 0}, {0x01000000, 1}, {0x01000000, 2}, {0, 3}, {0, 0}};
  for (const Step& s : steps) {
    frame(s.raw);
    // 33 ms frames at 30 frames a second: 0.99 frames each.
    EXPECT_NEAR(mpPad->getTable(0).getHoldTime(), f32(s.frames) * mpMain->getDeltaTime(), 1e-5f);
  }
}

TEST_F(sAppPadTest, ADisabledTableLetsItsEntriesGo) {
  frame(0x4000);
  sAppPad::cPad& t = mpPad->getTable(1);
  t.mEnable = false;
  frame(0x4000);
  EXPECT_EQ(entries(&sAppPad::cPad::isOn, 1), "");
  EXPECT_EQ(entries(&sAppPad::cPad::isRelease, 1), "1 4 16 ");
  EXPECT_EQ(entries(&sAppPad::cPad::isOn, 0), "1 4 16 ");
}

TEST_F(sAppPadTest, TheNameMPadFindsThePadRecord) {
  KxPropertyList list;
  mpPad->registerProperties(&list);
  KxProperty* tables = list.getProperty(0);
  EXPECT_STREQ(tables->getName(), "mPad");
  EXPECT_EQ(tables->getArrayCount(), 2u);
  KxProperty* found = list.findProperty("mPad");
  EXPECT_NE(found, tables);
  EXPECT_EQ(found->getArrayCount(), 1u);
  EXPECT_EQ(found->getClass(), &mpPad->getPad());
  KxPropertyList table;
  mpPad->getTable(0).registerProperties(&table);
  EXPECT_EQ(table.getCount(), 1u);
  EXPECT_STREQ(table.getProperty(0)->getName(), "mEnable");
}

}  // namespace
