// The backlog through the unit system: the ring, the list it builds, its
// opening and close-down, the scroll by arrows, page keys and touch drag,
// and the save block.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/framework/cTouchBuffer.h"
#include "game/script/sScenario.h"
#include "game/script/uBackLogGUI.h"
#include "tests/game/framework/AppResourceFixture.h"
#include "tests/game/framework/MsgFixture.h"
#include "tools/builders/ScriptFixture.h"

namespace {

class BackLogTest : public MsgTest {
 protected:
  void SetUp() override {
    MsgTest::SetUp();
    ASSERT_NE(addPageClear(0, 1), nullptr);
    mpLog = mpUnits->getBackLogGUI().get();
    ASSERT_NE(mpLog, nullptr);
    frame();  // set-up pass
  }
  void fill(u32 n) {
    for (u32 i = 0; i < n; ++i) mpLog->addLog(1, 2, s32(i), 0, 3);
  }
  void openList() {
    mpLog->buildLog();
    mpLog->open();
    frame();  // routine step 0
  }
  void ctrlArrows(u32 bits) { mpCtrl->mArrowFlag = bits; }
  uBackLogGUI* mpLog = nullptr;
};

TEST_F(BackLogTest, TheFiftyFirstRecordOverwritesTheOldest) {
  for (s32 i = 0; i < 51; ++i) mpLog->addLog(i % 15, i, 100 + i, i, 10);
  EXPECT_EQ(mpLog->mLogNum, 50u);
  EXPECT_EQ(mpLog->mLogTop, 0);
  EXPECT_EQ(mpLog->mLogNext, 1);
  EXPECT_EQ(mpLog->getInfo(0).labelNo, 150u);  // the 51st
  EXPECT_EQ(mpLog->getInfo(1).labelNo, 101u);  // now the oldest
}

TEST_F(BackLogTest, ThreeRecordsFitAndArePlacedFromTheNewest) {
  fill(3);
  mpLog->buildLog();
  EXPECT_TRUE(mpLog->isFit());
  EXPECT_EQ(mpLog->mSerifNewY, 500.0f);
  EXPECT_EQ(mpLog->getInfo(2).posY, 260.0f);  // newest
  EXPECT_EQ(mpLog->getInfo(1).posY, 140.0f);
  EXPECT_EQ(mpLog->getInfo(0).posY, 20.0f);  // oldest
  EXPECT_EQ(mpLog->mSerifOldY, -100.0f);
  mpLog->open();
  EXPECT_EQ(mpLog->mMaxScrollY, 0.0f);
  ctrlArrows(uSubPanelCtrlGUI::ARROW_UP);
  for (u32 f = 0; f < 10; ++f) frame();
  EXPECT_EQ(mpLog->mBasePosY, 0.0f);  // no scrolling
  EXPECT_EQ(mpLog->getScrollBarAlpha(), 0.0f);  // no bar
}

TEST_F(BackLogTest, FiftyRecordsScrollFiftyFourHundredWithTheSmallestBar) {
  fill(50);
  mpLog->buildLog();
  EXPECT_FALSE(mpLog->isFit());
  mpLog->open();
  EXPECT_EQ(mpLog->mMaxScrollY, 5400.0f);
  EXPECT_EQ(mpLog->getScrollBarSize(), 80.0f);
  EXPECT_EQ(mpLog->mScrollBarMaxY, 512.0f);
  // Records 500 pixels and more below the band are hidden.
  frame();
  EXPECT_TRUE(mpLog->isRecordVisible(49));              // newest, at 500
  EXPECT_FALSE(mpLog->isRecordVisible(49 - 10));        // at -700
}

TEST_F(BackLogTest, AnEmptyLogShowsThePlaceholderAndIsEmptiedAtTheCloseDown) {
  mpLog->buildLog();
  ASSERT_EQ(mpLog->mLogNum, 1u);
  EXPECT_TRUE(mpLog->isPlaceholder());
  const uBackLogGUI::cBackLogInfo& p = mpLog->getInfo(0);
  EXPECT_EQ(p.scriptType, 13);
  EXPECT_EQ(p.index, 0u);
  EXPECT_EQ(p.labelNo, 9u);
  EXPECT_EQ(p.nameTag, 10);
  mpLog->open();
  EXPECT_TRUE(mpScenario->mSceFlag & sScenario::SCE_FLAG_BACKLOG);
  frame();
  mpLog->close();
  frame();
  EXPECT_EQ(mpLog->mState, uBackLogGUI::STATE_CLOSED);
  EXPECT_FALSE(mpLog->isOpen());
  EXPECT_FALSE(mpScenario->mSceFlag & sScenario::SCE_FLAG_BACKLOG);
  EXPECT_EQ(mpLog->mLogNum, 0u);
  EXPECT_EQ(mpLog->mLogNext, 0);
  EXPECT_FALSE(mpLog->isPlaceholder());
}

TEST_F(BackLogTest, ArrowsStepByARecordAndGoOnWhileHeld) {
  fill(50);
  openList();
  ctrlArrows(uSubPanelCtrlGUI::ARROW_UP);
  frame();  // the step starts at mSpeedMax
  EXPECT_EQ(mpLog->mScrollState, uBackLogGUI::SCROLL_RAISE);
  EXPECT_EQ(mpLog->mSpeed, 15.0f);
  ctrlArrows(0);
  for (u32 f = 0; f < 8; ++f) frame();
  EXPECT_EQ(mpLog->mBasePosY, 120.0f);
  EXPECT_EQ(mpLog->mScrollState, uBackLogGUI::SCROLL_IDLE);

  ctrlArrows(uSubPanelCtrlGUI::ARROW_UP);  // held: a second record's step follows
  for (u32 f = 0; f < 9; ++f) frame();
  ctrlArrows(0);
  for (u32 f = 0; f < 8; ++f) frame();
  EXPECT_EQ(mpLog->mBasePosY, 360.0f);

  ctrlArrows(uSubPanelCtrlGUI::ARROW_DOWN);
  for (u32 f = 0; f < 40; ++f) frame();  // held down past the newest page
  EXPECT_EQ(mpLog->mBasePosY, 0.0f);
  ctrlArrows(0);
  frame();
  EXPECT_EQ(mpLog->mScrollState, uBackLogGUI::SCROLL_IDLE);
}

TEST_F(BackLogTest, PageKeysStepByThreeRecordsAtTheHighSpeed) {
  fill(50);
  openList();
  struct Case {
    u32 raw;  // a page key's pad bits
    f32 after;
  } cases[] = {
      {0x0010, 360.0f},  // entry 10: up
      {0x0200, 720.0f},  // entry 7
      {0x0040, 360.0f},  // entry 12: down
      {0x0100, 0.0f},    // entry 6
      {0x0100, 0.0f},    // at the newest page: stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    frame(c.raw);
    for (u32 f = 0; f < 6; ++f) frame();
    EXPECT_EQ(mpLog->mBasePosY, c.after);
  }
  // Not while panel input is off.
  mpScenario->mState = 0;
  frame(0x0010);
  frame();
  EXPECT_EQ(mpLog->mBasePosY, 0.0f);
}

TEST_F(BackLogTest, TouchDragScrollsAndSpringsBackFromBothEnds) {
  fill(50);
  openList();
  // Past the newest page: clamped 100 beyond, then back.
  touchBegan(160, 400);
  frame();
  for (f64 y : {350.0, 300.0, 250.0, 200.0}) {
    touchMoved(160, y);
    frame();
    EXPECT_GE(mpLog->mBasePosY, -100.0f);
  }
  EXPECT_EQ(mpLog->mBasePosY, -100.0f);
  EXPECT_EQ(mpLog->getScrollBarAlpha(), 255.0f);  // 128 on its first frame, then full
  touchEnded(160, 200);
  for (u32 f = 0; f < 20; ++f) frame();
  EXPECT_EQ(mpLog->mBasePosY, 0.0f);

  // A drag the other way follows the finger.
  touchBegan(160, 100);
  frame();
  touchMoved(160, 160);
  frame();
  EXPECT_EQ(mpLog->mBasePosY, 60.0f);
  f64 y = 160;
  for (u32 f = 0; f < 40; ++f) {
    y += 200;
    touchMoved(160, y);
    frame();
    EXPECT_LE(mpLog->mBasePosY, 5500.0f);
  }
  EXPECT_EQ(mpLog->mBasePosY, 5500.0f);
  touchEnded(160, y);
  for (u32 f = 0; f < 20; ++f) frame();
  EXPECT_EQ(mpLog->mBasePosY, 5400.0f);
  // The bar rests at its old end and fades after half a second.
  EXPECT_EQ(mpLog->getScrollBarSize(), 80.0f);
  EXPECT_EQ(mpLog->getScrollBarY(), -2.0f - (512.0f + 40.0f));
  for (u32 f = 0; f < 40; ++f) frame();
  EXPECT_EQ(mpLog->getScrollBarAlpha(), 0.0f);
}

// The save block beside a scenario whose tables hold one script of every type.
class BackLogBlockTest : public AppResourceFixture {
 protected:
  void SetUp() override {
    AppResourceFixture::SetUp();
    for (u32 type = 0; type < cScenarioParam::SCRIPT_TYPE_NUM; ++type)
      ASSERT_TRUE(ScriptFixture::writeScriptTable(mRoot.path() + "/nativeIOS", type, {"only"}));
    mpScenario = std::make_unique<sScenario>();
    mpLog = std::make_unique<uBackLogGUI>();
  }
  void TearDown() override {
    mpLog.reset();
    mpScenario.reset();
    AppResourceFixture::TearDown();
  }
  std::unique_ptr<sScenario> mpScenario;
  std::unique_ptr<uBackLogGUI> mpLog;
};

TEST_F(BackLogBlockTest, SaveBlockRoundTripsAndRefusesBadBlocks) {
  for (s32 i = 0; i < 53; ++i) mpLog->addLog(i % 15, 0, 100 + i, i, 10 + i);
  u8 block[uBackLogGUI::SAVE_SIZE];
  mpLog->save(block);
  s32 word;
  std::memcpy(&word, block + 1000, 4);
  EXPECT_EQ(word, 3);  // mLogNext
  std::memcpy(&word, block + 1004, 4);
  EXPECT_EQ(word, 2);  // mLogTop
  std::memcpy(&word, block + 1008, 4);
  EXPECT_EQ(word, 50);
  std::memcpy(&word, block + 2 * 200 + 2 * 4, 4);
  EXPECT_EQ(word, 152);  // labelNo of slot 2

  auto other = std::make_unique<uBackLogGUI>();
  ASSERT_TRUE(other->restore(block));
  EXPECT_EQ(other->mLogNum, 50u);
  EXPECT_EQ(other->mLogTop, 2);
  EXPECT_EQ(other->mLogNext, 3);
  for (u32 i = 0; i < uBackLogGUI::LOG_MAX; ++i) {
    EXPECT_EQ(other->getInfo(i).labelNo, mpLog->getInfo(i).labelNo);
    EXPECT_EQ(other->getInfo(i).nameTag, mpLog->getInfo(i).nameTag);
    EXPECT_EQ(other->getInfo(i).pageNo, mpLog->getInfo(i).pageNo);
  }

  struct Bad {
    const char* what;
    u32 offset;
    s32 value;
    bool good;
  } cases[] = {
      {"next 50", 1000, 50, false},
      {"next -1", 1000, -1, false},
      {"top 50", 1004, 50, false},
      {"more than 50 held", 1008, 51, false},
      {"held record's type 15", 2 * 4, 15, false},
      {"held record's type -1", 2 * 4, -1, false},
      {"held record's index past its rows", 200 + 2 * 4, 0x7FFFFFFF, false},
      // Below the type's fixed count but past the one row its table holds.
      {"held record's index past its table", 200 + 2 * 4, 1, false},
      {"an unheld record is not checked", 1008, 1, true},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.what);
    u8 broken[uBackLogGUI::SAVE_SIZE];
    std::memcpy(broken, block, sizeof broken);
    std::memcpy(broken + c.offset, &c.value, 4);
    if (!c.good) {  // an unheld bad record next to the single held one
      auto fresh = std::make_unique<uBackLogGUI>();
      EXPECT_FALSE(fresh->restore(broken));
      EXPECT_EQ(fresh->mLogNum, 0u);
      continue;
    }
    s32 bad = 99;
    std::memcpy(broken + 1 * 4, &bad, 4);  // slot 1 is outside the one held record
    auto fresh = std::make_unique<uBackLogGUI>();
    EXPECT_TRUE(fresh->restore(broken));
    EXPECT_EQ(fresh->mLogNum, 1u);
  }
  EXPECT_FALSE(other->restore(nullptr));
}

}  // namespace

// A bundle without system script rows: the log's own records (the
// placeholder, a choice without an index) are still saved and restored.
class BackLogWithoutSystemRowsTest : public AppResourceFixture {
 protected:
  void SetUp() override {
    AppResourceFixture::SetUp();
    for (u32 type = 0; type < cScenarioParam::SCRIPT_TYPE_NUM; ++type) {
      if (type != u32(uBackLogGUI::PLACEHOLDER_TYPE)) {
        ASSERT_TRUE(ScriptFixture::writeScriptTable(mRoot.path() + "/nativeIOS", type, {"only"}));
      }
    }
    mpScenario = std::make_unique<sScenario>();
  }
  void TearDown() override {
    mpScenario.reset();
    AppResourceFixture::TearDown();
  }
  std::unique_ptr<sScenario> mpScenario;
};

TEST_F(BackLogWithoutSystemRowsTest, OnlyTheLogsOwnSystemRecordPassesTheCheck) {
  for (u32 index : {0u, 1u}) {
    uBackLogGUI log;
    log.addLog(0, 0, 5, 0, 10);
    log.addLog(uBackLogGUI::PLACEHOLDER_TYPE, index, 7, 0, 10);
    u8 block[uBackLogGUI::SAVE_SIZE];
    log.save(block);
    uBackLogGUI other;
    EXPECT_EQ(other.restore(block), index == 0) << "system record index " << index;
  }
}
