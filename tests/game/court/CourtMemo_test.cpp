// The court record's detective memo in the real main system on Mesa, held
// landscape, with the bundle's memo layout, its two tables and message files:
// the task rows and the scroll bar by the number of entries, the list's drag
// and spring, the summary card pulled open by its tab and pushed shut, the
// second summary by the page number's arrow, and the rows of the tables that
// the scenario names but the tables lack.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "engine/render/rTexture.h"
#include "game/court/uCourtFileGUI.h"
#include "game/court/uCourtFileGUIObject.h"
#include "game/court/uPageNoGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using C = uSubPanelCtrlGUI;
using R = uCourtFileGUI;
using O = uCourtFileGUI::uObject;

class CourtMemoRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_EQ(h.addScript(kxtest::courtTwoPageScript()), 0u);
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtFiles(
        {kxtest::courtRecordFiles(), kxtest::courtBarFiles(),
         {"msg/DetectiveMemo_eng.gmd", "msg/iOS_DetectiveMemo01_eng.gmd", "msg/iOS_DetectiveMemo02_eng.gmd",
          "msg/detectiveTask_eng.gmd", "msg/detectiveTask01_eng.gmd", "msg/detectiveTask02_eng.gmd",
          "table/APP_PARAM_ID_MEMOSUMMARY.prp", "table/APP_PARAM_ID_MEMOTASK.prp",
          "UI/1_ig/10_file/tex/memo_def01_NOMIP.tex", "UI/1_ig/10_file/tex/memo_vic01_NOMIP.tex",
          "UI/1_ig/10_file/tex/memo_def02_NOMIP.tex", "UI/1_ig/10_file/tex/memo_vic02_NOMIP.tex",
          "UI/1_ig/10_file/tex/memo_title01_NOMIP.tex"}})));
    ASSERT_TRUE(h.addBundleShaders());
    ScenarioHarness::Options options;
    options.landscape = true;
    ASSERT_TRUE(h.start(options));
    ASSERT_TRUE(h.play(0));
    ASSERT_TRUE(h.waitAtPageEnd(0));
    ASSERT_TRUE(kxtest::waitCtrlState(h, 1, 60));
    // Where view points land in the touch record's space (the screen's
    // pixels, turned with the device): three probes give the mapping.
    const std::array<f32, 2> probe[3] = {{100, 100}, {200, 100}, {100, 200}};
    std::array<f32, 2> at[3];
    for (int k = 0; k < 3; ++k) {
      h.touchBegan(probe[k][0], probe[k][1]);
      h.frame();
      h.frame();
      at[k] = h.onGameValue([] {
        const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
        return std::array<f32, 2>{t->mCurrent.x, t->mCurrent.y};
      });
      h.touchEnded(probe[k][0], probe[k][1]);
      h.frames(3);
    }
    for (int r = 0; r < 2; ++r) {
      mMap[r][0] = (at[1][r] - at[0][r]) / 100.0f;
      mMap[r][1] = (at[2][r] - at[0][r]) / 100.0f;
      mOffset[r] = at[0][r] - 100.0f * (mMap[r][0] + mMap[r][1]);
    }
    mDet = mMap[0][0] * mMap[1][1] - mMap[0][1] * mMap[1][0];
    ASSERT_NE(mDet, 0.0f);
  }
  static C* ctrl() { return kxtest::courtCtrl(); }
  static R* file() { return kxtest::courtFile(); }
  static O* obj() { return file()->getObject(); }
  // Tasks 1..open open and open+1..open+done completed, shown in that order.
  void memo(u32 open, u32 done, u32 first = 1) {
    h.onGame([&] {
      sScenario* s = sScenario::get();
      s->clearMemoOpen();
      s->clearMemoDone();
      for (u32 i = 0; i < open; ++i) s->addMemoOpen(first + i);
      for (u32 i = 0; i < done; ++i) s->addMemoDone(first + open + i);
      s->updateMemoDisp();
    });
  }
  bool atRest(u32 limit = 120) { return kxtest::waitRecordAtRest(h, limit); }
  // The investigation's record, then the memo list by the previous-tab input.
  bool openMemo() {
    h.onGame([] { sAppUnit::get()->setStateSubPanelCtrlGUI(C::STATE_CFILE); });
    if (!atRest()) return false;
    h.onGame([] { file()->open(0, 0, 0, false); });
    if (!atRest()) return false;
    h.pressPad(6);
    h.frames(2);
    if (!atRest() || h.onGameValue([] { return file()->getList(); }) != R::LIST_MEMO) return false;
    return h.runUntil([] { return obj()->mIsMemoActive && !obj()->isBusy(); }, 60) < 60;
  }
  // A point of the touch record's space as a view point.
  std::array<f32, 2> view(f32 x, f32 y) const {
    const f32 dx = x - mOffset[0], dy = y - mOffset[1];
    return {(mMap[1][1] * dx - mMap[0][1] * dy) / mDet, (mMap[0][0] * dy - mMap[1][0] * dx) / mDet};
  }
  // A point of the touch record's space on an object of the memo's: the
  // middle of the hit points of a grid.
  std::array<f32, 2> pointOn(cGUIInstance* (*instance)(), s32 object) {
    return h.onGameValue([&] {
      f32 sx = 0, sy = 0, n = 0;
      for (s32 y = 0; y < 1200; y += 4)
        for (s32 x = 0; x < 1200; x += 4)
          if (obj()->isHitInstanceObject(instance(), object, KxPoint{x, y})) sx += f32(x), sy += f32(y), ++n;
      return n > 0 ? std::array<f32, 2>{sx / n, sy / n} : std::array<f32, 2>{-1, -1};
    });
  }
  void touchBegan(f32 x, f32 y) {
    const auto v = view(x, y);
    h.touchBegan(v[0], v[1]);
  }
  void touchMoved(f32 x, f32 y) {
    const auto v = view(x, y);
    h.touchMoved(v[0], v[1]);
  }
  void touchEnded(f32 x, f32 y) {
    const auto v = view(x, y);
    h.touchEnded(v[0], v[1]);
  }
  static f32 barLength() { return obj()->mpObjBar->getSize().v[1]; }
  static f32 barY() { return obj()->mpObjBar->getPositionY(); }
  static s32 sequenceOf(cGUIInstance* i) { return kxCast<cGUIInstAnimation>(i)->getSequenceId(); }
  static std::string slotPath(u32 slot) {
    const nGUI::TextureInfo* t = obj()->getResource()->getTexture(slot);
    return t && t->mpTexture && t->mpTexture->getPath() ? t->mpTexture->getPath() : "";
  }
  // Pixels of the bar's colour in the frame last executed.
  size_t barPixels() {
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readView(&w, &ht);
    size_t n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
      if (std::abs(px[i] - 230) <= 3 && std::abs(px[i + 1] - 230) <= 3 && std::abs(px[i + 2] - 230) <= 3) ++n;
    return n;
  }

  f32 mMap[2][2] = {}, mDet = 0;
  std::array<f32, 2> mOffset{};
  ScenarioHarness h;
};

// Five entries: a bar of 132 from -257 (top) to -65 (bottom, scrolled by
// 80); four entries: no bar, and the rows keep their places.
TEST_F(CourtMemoRoad, TheBarComesWithTheFifthEntry) {
  memo(5, 0);
  ASSERT_TRUE(openMemo());
  h.onGame([] {
    EXPECT_EQ(sequenceOf(obj()->mpInstMemoScroll), 1);
    EXPECT_FLOAT_EQ(barLength(), 132.0f);
    EXPECT_FLOAT_EQ(obj()->mpObjBar->getSize().v[0], 12.0f);
    EXPECT_FLOAT_EQ(barY(), -257.0f);
  });
  h.pressPad(12);
  h.frames(3);
  h.onGame([] {
    EXPECT_FLOAT_EQ(obj()->mTaskPosY, 80.0f) << "max = 80 n - 320";
    EXPECT_FLOAT_EQ(barY(), -65.0f);
    EXPECT_FLOAT_EQ(obj()->mTask[0].mpInst->getPositionY(), obj()->mTask[0].mHomeY - 80.0f);
  });
  // The moved bar is lit: 12 x 132 layout units on screen.
  h.frames(1);
  EXPECT_GT(barPixels(), 800u) << "the bar is drawn";
  h.pressPad(12);
  h.frames(2);
  EXPECT_FLOAT_EQ(h.onGameValue([] { return obj()->mTaskPosY; }), 80.0f) << "stops at the bottom";
  // Resting, it fades out after half a second.
  h.frames(40);
  EXPECT_EQ(h.onGameValue([] { return u32(obj()->mpObjBar->getVertexAlpha()); }), 0u);

  memo(4, 0);
  h.pressPad(7);
  h.frames(2);
  ASSERT_TRUE(atRest());
  h.pressPad(6);
  h.frames(2);
  ASSERT_TRUE(atRest());
  h.pressPad(12);
  h.frames(3);
  h.onGame([] {
    EXPECT_EQ(sequenceOf(obj()->mpInstMemoScroll), 10012) << "four entries: no bar";
    EXPECT_EQ(sequenceOf(obj()->mpInstBar2), 10012);
    EXPECT_EQ(sequenceOf(obj()->mpInstBar3), 10012);
    EXPECT_FLOAT_EQ(obj()->mTaskPosY, 0.0f) << "nothing scrolls";
    for (s32 i = 0; i < O::TASK_NUM; ++i)
      EXPECT_FLOAT_EQ(obj()->mTask[i].mpInst->getPositionY(), obj()->mTask[i].mHomeY) << i;
  });
  EXPECT_EQ(barPixels(), 0u) << "no bar on screen";
}

// The bar by the number of entries and the scroll position, past both ends
// shortened and moved; 20 entries keep the last row of the table.
TEST_F(CourtMemoRoad, TheBarTableAndItsOverscroll) {
  struct Case {
    u32 entries;
    f32 y, length, barY;
  };
  const Case cases[] = {
      {5, 40, 132, -161},       {7, 0, 132, -257},    {8, 0, 114, -266},    {10, 480, 114, -56},
      {11, 0, 96, -275},        {16, 0, 78, -284},    {19, 0, 60, -293},    {19, 1200, 60, -29},
      {20, 0, 60, -293},        {20, 1280, 60, -29},  {5, -40, 112, -267},  {5, 120, 112, -55},
  };
  memo(3, 0);
  ASSERT_TRUE(openMemo());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entries << " entries at " << c.y);
    memo(c.entries / 2, c.entries - c.entries / 2);
    h.onGame([&] {
      obj()->showMemo();
      obj()->setTaskScroll(c.y);
      EXPECT_FLOAT_EQ(barLength(), c.length);
      EXPECT_FLOAT_EQ(barY(), c.barY);
    });
  }
}

// Open tasks take their mark's look, the completed ones (after them in the
// list) the struck look; the rows' texts come from each task's file.
TEST_F(CourtMemoRoad, RowsShowTheirKindAndCompletedTasksTheirOwnLook) {
  // Tasks 1-3 open (marks 0, 1 and 2 of rows 1-3), 4-6 done; task 10 names
  // file 9, which takes the common file.
  memo(3, 3, 2);
  h.onGame([] {
    sScenario::get()->addMemoOpen(10);
    sScenario::get()->updateMemoDisp();
  });
  ASSERT_TRUE(openMemo());
  h.onGame([] {
    const sScenario* s = sScenario::get();
    ASSERT_EQ(s->getMemoNum(), 7u);
    ASSERT_EQ(s->getMemoOpenNum(), 4u);
    std::vector<s32> looks;
    for (s32 i = 0; i < O::TASK_NUM; ++i) looks.push_back(sequenceOf(obj()->mTask[i].mpInst));
    // Open tasks in the list: 10, 4, 3, 2 (newest first), then done 7, 6, 5.
    const std::vector<u32> order = {10, 4, 3, 2, 7, 6, 5};
    for (u32 i = 0; i < order.size(); ++i) EXPECT_EQ(s->getMemo(i), order[i]) << i;
    const std::vector<s32> want = {1000021, 1000020, 1000022, 1000021, 1000023, 1000023, 1000023};
    for (u32 i = 0; i < want.size(); ++i) EXPECT_EQ(looks[i], want[i]) << "row " << i;
    for (s32 i = 7; i < O::TASK_NUM; ++i) EXPECT_EQ(looks[size_t(i)], 10012) << "row " << i;
    EXPECT_EQ(obj()->mTask[0].mString, "Talk to everyone.");
    EXPECT_EQ(obj()->mTask[1].mString, "Check the window.");
    EXPECT_EQ(obj()->mTask[4].mString, "Visit the cafe.");
    EXPECT_EQ(obj()->mTask[6].mString, "Read the guest list.");
  });
}

// Dragged 100 past the bottom the list stops at max + 80, then springs back
// 8 a frame.
TEST_F(CourtMemoRoad, AListDraggedPastTheBottomStopsAndSpringsBack) {
  memo(6, 0);
  ASSERT_TRUE(openMemo());
  const f32 max = 160;
  touchBegan(500, 400);
  h.frames(2);
  for (f32 up = 40; up <= max + 100; up += 40) {
    touchMoved(500, 400 - up);
    h.frame();
  }
  h.frames(2);
  EXPECT_NEAR(h.onGameValue([] { return obj()->mTaskPosY; }), max + 80.0f, 0.01f);
  touchEnded(500, 400 - (max + 100));
  h.frames(2);
  std::vector<f32> at;
  for (int i = 0; i < 4; ++i) {
    h.frame();
    at.push_back(h.onGameValue([] { return obj()->mTaskPosY; }));
  }
  for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i - 1] - at[i], 8.0f, 0.01f) << i;
  ASSERT_TRUE(h.runUntil([&] { return obj()->mTaskPosY == max; }, 30) < 30) << "back at the bottom";
}

// Pulled down less than 80 the card follows and springs back; 80 opens the
// summary, and pushed up 80 it closes again; a tap on the tab opens it too.
TEST_F(CourtMemoRoad, PullingTheCardDownEightyOpensTheSummary) {
  memo(2, 0);
  ASSERT_TRUE(openMemo());
  // The card's pull tab while it rests folded.
  const auto tab = pointOn([]() -> cGUIInstance* { return obj()->mpInstCard; }, 48);
  ASSERT_GE(tab[0], 0.0f);
  const f32 TAB_X = tab[0], TAB_Y = tab[1];
  touchBegan(TAB_X, TAB_Y);
  h.frames(2);
  ASSERT_TRUE(h.onGameValue([] { return file()->mIsDrag; })) << "the tab takes the touch";
  touchMoved(TAB_X, TAB_Y + 50);
  h.frames(2);
  EXPECT_NEAR(h.onGameValue([] { return obj()->getCardPos(); }), 50.0f, 0.5f);
  // Held past the tap's half second, the release is no tap.
  h.frames(20);
  touchEnded(TAB_X, TAB_Y + 50);
  h.frames(3);
  const f32 sprung = h.onGameValue([] { return obj()->getCardPos(); });
  EXPECT_LT(sprung, 50.0f);
  ASSERT_TRUE(h.runUntil([] { return obj()->getCardPos() == 0.0f; }, 10) < 10);
  EXPECT_EQ(h.onGameValue([] { return file()->getState(); }), R::STATE_BROWSE);

  touchBegan(TAB_X, TAB_Y);
  h.frames(2);
  touchMoved(TAB_X, TAB_Y + 80);
  ASSERT_TRUE(h.runUntil([] { return file()->getState() == R::STATE_SUMMARY; }, 30) < 30);
  touchEnded(TAB_X, TAB_Y + 80);
  h.frames(2);
  h.onGame([] {
    EXPECT_EQ(sequenceOf(obj()->mpInstCard), 2);
    EXPECT_EQ(obj()->mSummaryNo, 0);
    EXPECT_EQ(obj()->mCardText[O::CARD_TITLE], "The sample case");
    EXPECT_EQ(obj()->mCardText[O::CARD_DEF_AGE], "Age 30");
    EXPECT_EQ(slotPath(O::SUMMARY_TEXTURE_DEF), "UI\\1_ig\\10_file\\tex\\memo_def01_NOMIP");
    EXPECT_EQ(slotPath(O::SUMMARY_TEXTURE_VIC), "UI\\1_ig\\10_file\\tex\\memo_vic01_NOMIP");
    EXPECT_EQ(slotPath(O::SUMMARY_TEXTURE_TITLE), "UI\\1_ig\\10_file\\tex\\memo_title01_NOMIP");
  });
  // Open, the card is pushed up: less than 80 follows, 80 closes it.
  touchBegan(500, 400);
  h.frames(2);
  touchMoved(500, 350);
  h.frames(2);
  h.onGame([] {
    EXPECT_NEAR(obj()->getCardPos(), -50.0f, 0.5f);
    EXPECT_NEAR(obj()->mpObjHandle->getPositionY(), 50.0f, 0.5f);
  });
  touchMoved(500, 320);
  ASSERT_TRUE(h.runUntil([] { return file()->getState() == R::STATE_SUMMARY_CLOSE; }, 10) < 10);
  touchEnded(500, 320);
  ASSERT_TRUE(atRest(60));
  h.onGame([] {
    EXPECT_EQ(sequenceOf(obj()->mpInstCard), 7) << "folded again";
    EXPECT_FLOAT_EQ(obj()->getCardPos(), 0.0f);
  });
  // A tap on the tab opens it as well.
  touchBegan(TAB_X, TAB_Y);
  h.frames(2);
  touchEnded(TAB_X, TAB_Y);
  ASSERT_TRUE(h.runUntil([] { return file()->getState() == R::STATE_SUMMARY; }, 30) < 30);
}

// With a second summary the page number's next arrow turns the card to it: its
// texts and its pictures.
TEST_F(CourtMemoRoad, TheSecondSummaryIsReachedByThePageNumbersArrow) {
  h.onGame([] {
    sScenario::get()->mMemoSummaryNo = 0;
    sScenario::get()->mMemoSubNo = 1;
  });
  memo(2, 0);
  ASSERT_TRUE(openMemo());
  h.pressPad(2);
  ASSERT_TRUE(h.runUntil([] { return file()->getState() == R::STATE_SUMMARY; }, 30) < 30);
  uPageNoGUI* pages = h.onGameValue([] { return ctrl()->getPageNoGUI(); });
  ASSERT_TRUE(h.runUntil([&] { return pages->mRno == uPageNoGUI::RNO_SHOWN; }, 60) < 60);
  // Off the left arrow a tap is the page number's next arrow.
  touchBegan(533, 300);
  h.frames(2);
  touchEnded(533, 300);
  h.frames(3);
  h.onGame([&] {
    EXPECT_EQ(pages->getPage(), 1);
    EXPECT_EQ(obj()->mSummaryNo, 1);
    EXPECT_EQ(obj()->mCardText[O::CARD_TITLE], "The sample case, later");
    EXPECT_EQ(obj()->mCardText[O::CARD_VIC], "D. Other");
    EXPECT_EQ(slotPath(O::SUMMARY_TEXTURE_DEF), "UI\\1_ig\\10_file\\tex\\memo_def02_NOMIP");
    EXPECT_EQ(file()->getState(), R::STATE_SUMMARY);
  });
}

// Rows the tables lack, a summary without a message file and a picture path
// too short for its suffix leave the card and the rows as they were.
TEST_F(CourtMemoRoad, RowsTheTablesLackChangeNothing) {
  memo(2, 0);
  ASSERT_TRUE(openMemo());
  h.onGame([] {
    O* o = obj();
    const std::string title = o->mCardText[O::CARD_TITLE];
    const std::string def = slotPath(O::SUMMARY_TEXTURE_DEF);
    ASSERT_FALSE(title.empty());
    struct Case {
      s32 index;
      s32 shown;
    };
    // Past the table, negative, and row 3 (no file, a path of 5 characters).
    for (const Case& c : {Case{4, 0}, Case{99, 0}, Case{-1, 0}, Case{3, 3}}) {
      o->setSummary(c.index);
      EXPECT_EQ(o->mSummaryNo, c.shown) << c.index;
      EXPECT_EQ(o->mCardText[O::CARD_TITLE], title) << c.index;
      EXPECT_EQ(slotPath(O::SUMMARY_TEXTURE_DEF), def) << c.index;
    }
  });
  // A task id past the task table keeps the row's text.
  h.onGame([] {
    O* o = obj();
    const std::string before = o->mTask[0].mString;
    sScenario* s = sScenario::get();
    s->clearMemoOpen();
    s->addMemoOpen(500);
    s->updateMemoDisp();
    o->showMemo();
    EXPECT_EQ(o->mTask[0].mString, before);
    EXPECT_EQ(sequenceOf(o->mTask[0].mpInst), 1000020);
    EXPECT_EQ(sequenceOf(o->mTask[1].mpInst), 10012);
  });
}

}  // namespace
