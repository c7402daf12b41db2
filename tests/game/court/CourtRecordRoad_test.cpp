// The court record in the real main system on Mesa, headless, with the
// bundle's frame and band layouts and the sample items' message files: the
// sub-panel controller opens it in the courtroom, the player turns pages by
// the arrows, a drag of the strip and a held arrow, switches lists by pad,
// and the arrival display, the save block and the faults of empty lists,
// empty rows and short lists.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppGesture.h"
#include "engine/framework/sAppPad.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/rGUI.h"
#include "engine/render/rTexture.h"
#include "game/court/cCourtItemTable.h"
#include "game/court/uCourtFileGUI.h"
#include "game/court/uCourtFileGUIBase.h"
#include "game/court/uCourtFileGUIObject.h"
#include "game/court/uCourtFileGUIPlate.h"
#include "game/court/uCourtFileGUIThumbnail.h"
#include "game/court/uPageNoGUI.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/cSaveBlock.h"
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

class CourtRecordRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_EQ(h.addScript(kxtest::courtTwoPageScript()), 0u);
    std::vector<std::string> files = kxtest::courtRecordFiles();
    files.insert(files.end(), {"msg/evidence_name_00_eng.gmd", "msg/evidence_caption_00_eng.gmd",
                               "msg/cast_name_00_eng.gmd", "msg/cast_caption_00_eng.gmd"});
    // The thumbnails' layout and the pictures of the items the tests hold.
    files.push_back("UI/8_evi/evidence.gui");
    for (s32 id = 1; id <= 30; ++id) files.push_back(pictureFile(0, id) + ".tex");
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtFiles({files, mMoreFiles})));
    ASSERT_TRUE(kxtest::startCourtStory(h));
  }
  static C* ctrl() { return kxtest::courtCtrl(); }
  static std::string pictureFile(s32 kind, s32 id) { return kxtest::courtPicturePath(kind, id); }
  // The picture in a thumbnail's slot of the shared layout; empty for none.
  static std::string pictureOf(const R::uThumbnail* t) {
    const rGUI* layout = t->getResource();
    const nGUI::TextureInfo* info = layout ? layout->getTexture(t->getSlot()) : nullptr;
    if (!info || !info->mpTexture) return "";
    std::string path = info->mpTexture->getPath();
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }
  static R* file() { return kxtest::courtFile(); }
  // Evidence ids first .. first + n - 1 held, then person files 1 .. profiles.
  void hold(u32 n, u32 first = 1, u32 profiles = 0) {
    h.onGame([&] {
      sScenario* s = sScenario::get();
      for (u32 i = 0; i < n; ++i) s->addEvidence(first + i);
      for (u32 i = 1; i <= profiles; ++i) s->addProfile(i);
    });
  }
  // The record at rest, its controller idle: the record takes input.
  bool atRest(u32 limit = 120) { return kxtest::waitRecordAtRest(h, limit); }
  // The courtroom's record through the controller's court-record state.
  bool openRecord() {
    h.onGame([] { sAppUnit::get()->setStateSubPanelCtrlGUI(C::STATE_CFILE); });
    return atRest();
  }
  // Back to the reading state: the record closes.
  bool closeRecord() {
    h.onGame([] { sAppUnit::get()->setStateSubPanelCtrlGUI(1); });
    return h.runUntil([] { return file()->isClosed() && ctrl()->mState == 1 && !ctrl()->isStateChanging(); }, 120) <
           120;
  }
  // The memo object's arrows stand in the margins left and right of the
  // record's back, between the tabs and the strip (layout points).
  static constexpr f32 LEFT_X = 30, RIGHT_X = 1036, ARROW_Y = 200, STRIP_Y = 500;
  void tapAt(f32 x, f32 y) { h.tap(h.viewPointOf(x, y)); }
  s32 item() { return h.onGameValue([] { return file()->mSelectItem; }); }
  s32 page() { return h.onGameValue([] { return file()->mPage; }); }

  // The memo list of the investigation record, reached by the previous-tab
  // input from the evidence.
  bool openMemo() {
    if (!openRecord()) return false;
    h.onGame([] { file()->open(0, 0, 0, false); });
    if (!atRest()) return false;
    h.pressPad(6);
    h.frames(2);
    return atRest() && h.onGameValue([] { return file()->getList(); }) == R::LIST_MEMO;
  }
  // The summary card open by pad 2.
  bool openSummary() {
    h.pressPad(2);
    return h.runUntil([] { return file()->getState() == R::STATE_SUMMARY; }, 30) < 30;
  }
  static cTouchBuffer* gestureTouch() { return sAppGesture::get()->getTouchBuffer(); }
  static uPageNoGUI* pages() { return ctrl()->getPageNoGUI(); }
  static bool pageNoOpen() { return pages()->mpParent && pages()->mpParent->isVisible(); }
  static cSubPanelButton* backButton() { return ctrl()->getButtonGUI()->getButton(4); }
  // A quick swipe of 400 pixels: a flick to the left or the right.
  void flick(bool left) {
    const auto from = h.viewPointOf(left ? 440 : 40, 160), to = h.viewPointOf(left ? 40 : 440, 160);
    h.touchBegan(from);
    h.frame();
    h.touchMoved(to);
    h.touchEnded(to);
    h.frames(3);
  }

  std::vector<std::string> mMoreFiles;
  ScenarioHarness h;
};

TEST_F(CourtRecordRoad, ElevenItemsMakeThreePagesAndTheArrowsWrap) {
  hold(11);
  ASSERT_TRUE(openRecord());
  h.onGame([] {
    R* f = file();
    EXPECT_EQ(f->getMode(), 1);
    EXPECT_EQ(f->getList(), 0);
    EXPECT_EQ(f->getItemNum(), 11);
    EXPECT_EQ(f->getPageNum(), 3);
    EXPECT_EQ(f->mSelectItem, 0);
    EXPECT_EQ(f->mPage, 0);
    EXPECT_TRUE(f->isSelectIOS());
    // The plate and the large picture show item 0, evidence 1.
    EXPECT_STREQ(f->getPlate()->mEviText, "The sample evidence number 1.");
    EXPECT_EQ(pictureOf(f->getThumbnail(0)), pictureFile(0, 1));
    EXPECT_EQ(f->getSelectInfo(), u64(1) << 32);
    f->selectItem(10);
    EXPECT_EQ(f->mPage, 2);
    // The last page draws one small thumbnail.
    for (s32 k = 1; k <= 5; ++k) EXPECT_EQ(f->getThumbnail(k)->getTrans(), k == 1) << k;
    EXPECT_EQ(pictureOf(f->getThumbnail(1)), pictureFile(0, 11));
  });
  // Next from item 10 wraps to page 0, item 0.
  tapAt(RIGHT_X, ARROW_Y);
  ASSERT_TRUE(atRest());
  EXPECT_EQ(page(), 0);
  EXPECT_EQ(item(), 0);
  h.onGame([] {
    for (s32 k = 1; k <= 5; ++k) EXPECT_TRUE(file()->getThumbnail(k)->getTrans()) << k;
    file()->selectItem(3);
  });
  // Previous from item 3 goes to page 2, its column clamped to the last item.
  tapAt(LEFT_X, ARROW_Y);
  ASSERT_TRUE(atRest());
  EXPECT_EQ(page(), 2);
  EXPECT_EQ(item(), 10);
  // Back closes the record with the controller's state.
  ASSERT_TRUE(closeRecord());
  EXPECT_EQ(item(), -1);
}

TEST_F(CourtRecordRoad, ADragOfTheStripTurnsOnlyPast136) {
  hold(11);
  ASSERT_TRUE(openRecord());
  // The strip lies at layout y 440 to 560.
  h.touchBegan(h.viewPointOf(100, STRIP_Y));
  h.frame();
  h.frame();
  ASSERT_TRUE(h.onGameValue([] { return file()->mIsDrag; })) << "a touch on the strip starts a drag";
  const f32 start = h.onGameValue([] { return file()->mDragStart; });
  h.touchMoved(h.viewPointOf(start + 136.0f, STRIP_Y));
  h.frames(3);
  h.onGame([&] {
    EXPECT_EQ(file()->getState(), R::STATE_BROWSE) << "136 turns nothing";
    EXPECT_FLOAT_EQ(file()->getThumbnail(1)->getX(), R::THUMB_X[0] + 136.0f);
  });
  h.touchMoved(h.viewPointOf(start + 137.0f, STRIP_Y));
  ASSERT_TRUE(h.runUntil([] { return file()->getState() == R::STATE_PAGE_PREV; }, 10) < 10) << "137 turns";
  ASSERT_TRUE(h.runUntil([] { return file()->isAtRest(); }, 120) < 120);
  h.touchEnded(h.viewPointOf(start + 137.0f, STRIP_Y));
  h.frames(2);
  ASSERT_TRUE(atRest());
  EXPECT_EQ(page(), 2);
  EXPECT_EQ(item(), 10);
  h.onGame([] {
    for (s32 k = 1; k <= 5; ++k) EXPECT_FLOAT_EQ(file()->getThumbnail(k)->getX(), R::THUMB_X[k - 1]) << k;
  });
}

TEST_F(CourtRecordRoad, AHeldArrowRepeatsAfterMoreThanSixFrames) {
  hold(11);
  ASSERT_TRUE(openRecord());
  h.touchBegan(h.viewPointOf(RIGHT_X, ARROW_Y));
  ASSERT_TRUE(h.runUntil([] { return file()->getState() == R::STATE_PAGE_NEXT; }, 10) < 10);
  ASSERT_TRUE(atRest());
  EXPECT_EQ(page(), 1);
  // Held: the timer runs from 0 while the record rests and turns past 6.
  for (s32 turn = 0; turn < 2; ++turn) {
    const u32 waited = h.runUntil([] { return file()->getState() == R::STATE_PAGE_NEXT; }, 30);
    EXPECT_GT(waited, 6u) << turn;
    EXPECT_LE(waited, 9u) << turn;
    ASSERT_TRUE(atRest());
  }
  EXPECT_EQ(page(), 0);
  h.touchEnded(h.viewPointOf(RIGHT_X, ARROW_Y));
  h.frames(12);
  EXPECT_EQ(page(), 0) << "let go, the arrow stops";
}

TEST_F(CourtRecordRoad, PadSixAndSevenSwitchListsAndTheSaveBlockReopensThem) {
  hold(3, 1, 4);
  ASSERT_TRUE(openRecord());
  h.pressPad(7);
  h.frames(2);
  ASSERT_TRUE(atRest());
  h.onGame([] {
    EXPECT_EQ(file()->getList(), 1);
    EXPECT_STREQ(file()->getPlate()->mCasText, "The sample person number 1.");
    EXPECT_EQ(file()->getSelectInfo(), 1u | u64(1) << 32);
    file()->selectItem(2);
  });
  // The courtroom toggles: previous goes back to the evidence, then on again.
  h.pressPad(6);
  h.frames(2);
  EXPECT_EQ(h.onGameValue([] { return file()->getList(); }), 0);
  h.pressPad(6);
  h.frames(2);
  h.onGame([] { file()->selectItem(2); });
  std::vector<u8> open(R::SAVE_SIZE), closed(R::SAVE_SIZE);
  h.onGame([&] {
    cSaveBlock b(open.data(), R::SAVE_SIZE);
    file()->saveState(b);
    file()->hide();
    cSaveBlock c(closed.data(), R::SAVE_SIZE);
    file()->saveState(c);
  });
  EXPECT_EQ(closed[12], 1);
  h.onGame([&] { EXPECT_TRUE(file()->restoreState(cSaveBlockView(closed.data(), R::SAVE_SIZE))); });
  h.frames(2);
  EXPECT_TRUE(h.onGameValue([] { return file()->isClosed(); })) << "saved closed, nothing opens";
  h.onGame([&] { EXPECT_TRUE(file()->restoreState(cSaveBlockView(open.data(), R::SAVE_SIZE))); });
  ASSERT_TRUE(h.runUntil([] { return file()->isAtRest(); }, 120) < 120);
  h.onGame([] {
    EXPECT_EQ(file()->getMode(), 1);
    EXPECT_EQ(file()->getList(), 1);
    EXPECT_EQ(file()->mSelectItem, 2);
    EXPECT_STREQ(file()->getPlate()->mCasText, "The sample person number 3.");
  });
}

TEST_F(CourtRecordRoad, TheArrivalDisplayAddsTheEvidenceAndShowsItOnTheLastItem) {
  hold(6);
  h.onGame([] {
    ctrl()->mEvidenceID = 20;
    sAppUnit::get()->setStateSubPanelCtrlGUI(17);
  });
  ASSERT_TRUE(h.runUntil([] { return file()->getState() == R::STATE_ADD && file()->getStep() == 1; }, 120) < 120);
  h.onGame([] {
    R* f = file();
    EXPECT_EQ(sScenario::get()->getEvidenceNum(), 7u);
    EXPECT_EQ(sScenario::get()->getEvidence(6), 20u);
    EXPECT_EQ(f->mSelectItem, 6);
    EXPECT_EQ(f->mPage, 1);
    EXPECT_EQ(f->mNewEvidence, 20);
    EXPECT_EQ(f->getMode(), 2);
    EXPECT_EQ(f->getPlate()->getState(), R::uPlate::STATE_ARRIVAL);
    EXPECT_EQ(f->getPlate()->mNewId, 20);
    EXPECT_EQ(pictureOf(f->getThumbnail(0)), pictureFile(0, 20));
    EXPECT_TRUE(f->getThumbnail(0)->isShown());
    f->endAddEvidence();
    EXPECT_EQ(f->getPlate()->getState(), R::uPlate::STATE_LEAVING);
    f->hide();
    EXPECT_TRUE(f->isClosed());
  });
  // The replace display swaps the id in place.
  h.onGame([] {
    ctrl()->mEvidenceID = 2;
    ctrl()->mNewEvidenceID = 30;
    sAppUnit::get()->setStateSubPanelCtrlGUI(18);
  });
  ASSERT_TRUE(h.runUntil([] { return file()->getState() == R::STATE_REPLACE && file()->getStep() == 1; }, 120) <
              120);
  h.onGame([] {
    EXPECT_EQ(sScenario::get()->getEvidence(1), 30u);
    EXPECT_EQ(file()->mSelectItem, 1);
    EXPECT_EQ(file()->getPlate()->mOldId, 2);
    EXPECT_EQ(file()->getPlate()->getState(), R::uPlate::STATE_REPLACE);
    file()->hide();
    // An evidence the player does not hold is shown replaced without
    // touching the held list.
    file()->showReplaceEvidence(99, 31);
    EXPECT_EQ(sScenario::get()->getEvidenceNum(), 7u);
    EXPECT_FALSE(sScenario::get()->hasEvidence(31));
    EXPECT_EQ(file()->mSelectItem, 0);
    EXPECT_EQ(file()->getState(), R::STATE_REPLACE);
  });
}

// The tab inputs by open mode: mode 0 cycles through the three lists, the
// present modes keep theirs.
TEST_F(CourtRecordRoad, TheTabInputsCycleByOpenMode) {
  hold(2, 1, 2);
  ASSERT_TRUE(openRecord());
  struct Case {
    s32 mode;
    u32 pad;
    s32 lists[3];
  };
  const Case cases[] = {
      {0, 7, {1, 2, 0}}, {0, 6, {2, 1, 0}}, {3, 7, {1, 0, 1}}, {2, 7, {0, 0, 0}}, {4, 6, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    h.onGame([&] { file()->open(c.mode, 0, 0, false); });
    ASSERT_TRUE(atRest());
    for (s32 want : c.lists) {
      h.pressPad(c.pad);
      h.frames(2);
      ASSERT_TRUE(atRest());
      EXPECT_EQ(h.onGameValue([] { return file()->getList(); }), want) << c.pad;
    }
  }
}

// An empty list, a held id of an empty row and a list of one page.
TEST_F(CourtRecordRoad, EmptyListsEmptyRowsAndShortListsAreSafe) {
  ASSERT_TRUE(openRecord());
  h.onGame([] {
    R* f = file();
    EXPECT_EQ(f->mSelectItem, -1);
    EXPECT_FALSE(f->isSelectIOS());
    EXPECT_EQ(pictureOf(f->getThumbnail(0)), "");
    for (s32 k = 1; k <= 5; ++k) EXPECT_FALSE(f->getThumbnail(k)->getTrans()) << k;
    EXPECT_EQ(f->getSelectInfo() >> 32, 0u);
    f->pageNext();
    EXPECT_EQ(f->getState(), R::STATE_BROWSE);
  });
  ASSERT_TRUE(closeRecord());
  // Row 240 is empty: no picture is asked for and the texts are empty.
  hold(1, 240);
  hold(4, 1);
  ASSERT_TRUE(openRecord());
  h.onGame([] {
    R* f = file();
    EXPECT_EQ(f->mSelectItem, 0);
    EXPECT_STREQ(f->getPlate()->mEviText, "");
    EXPECT_EQ(pictureOf(f->getThumbnail(0)), "");
    EXPECT_EQ(pictureOf(f->getThumbnail(1)), "");
    EXPECT_EQ(pictureOf(f->getThumbnail(2)), pictureFile(0, 1));
    // Five items or fewer: one page, no turns.
    f->pageNext();
    f->pagePrev();
    EXPECT_EQ(f->getState(), R::STATE_BROWSE);
    f->preparePage(1.0f);
    EXPECT_EQ(f->mSlideDir, 0);
  });
  h.frames(2);
  EXPECT_EQ(page(), 0);
}

// The save block's check: an open block with a mode or list off the tables
// is refused; a closed one is taken as it is; an item past the list takes
// the last one.
TEST_F(CourtRecordRoad, TheSaveBlockIsCheckedAndAnItemPastTheListTakesTheLast) {
  struct Case {
    s32 mode, list, item;
    u8 closed;
    u32 room;
    bool ok;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 16, true}, {4, 2, 0, 0, 16, true},  {5, 0, 0, 0, 16, false}, {-1, 0, 0, 0, 16, false},
      {1, 3, 0, 0, 16, false}, {1, -1, 0, 0, 16, false}, {5, 3, 0, 1, 16, true},  {1, 0, 0, 0, 15, false},
  };
  for (const Case& c : cases) {
    u8 bytes[16] = {};
    cSaveBlock b(bytes, 16);
    b.putS32(0, c.mode);
    b.putS32(4, c.list);
    b.putS32(8, c.item);
    b.putU8(12, c.closed);
    EXPECT_EQ(R::checkState(cSaveBlockView(bytes, c.room)), c.ok) << c.mode << " " << c.list << " " << c.room;
  }
  hold(4);
  u8 bytes[16] = {};
  cSaveBlock b(bytes, 16);
  b.putS32(0, 1);
  b.putS32(8, 9);
  b.putU8(13, 1);
  h.onGame([&] { EXPECT_TRUE(file()->restoreState(cSaveBlockView(bytes, 16))); });
  ASSERT_TRUE(h.runUntil([] { return file()->isAtRest(); }, 120) < 120);
  EXPECT_EQ(item(), 3);
}

// The memo list slows the gesture buffer's movement average; pad 2 opens
// and closes the summary card, and the close hands the back button back to
// the bar and drops the movement the card's drag left.
TEST_F(CourtRecordRoad, PadTwoOpensAndClosesTheSummaryOfTheMemoList) {
  ASSERT_TRUE(openRecord());
  h.onGame([] { gestureTouch()->mDecaySpeed = 16.0f; });
  ASSERT_TRUE(openMemo());
  EXPECT_FLOAT_EQ(h.onGameValue([] { return gestureTouch()->mDecaySpeed; }), 4.0f);
  ASSERT_TRUE(openSummary());
  h.frames(3);
  h.onGame([] {
    EXPECT_EQ(file()->getState(), R::STATE_SUMMARY);
    EXPECT_FALSE(pageNoOpen()) << "one summary: no page number";
  });
  h.pressPad(2);
  ASSERT_TRUE(h.runUntil([] { return file()->getState() == R::STATE_SUMMARY_CLOSE; }, 10) < 10);
  h.onGame([] {
    EXPECT_GE(backButton()->mProc, cSubPanelButton::PROC_DECIDE) << "the button plays its decide";
    gestureTouch()->mAverageMove = KxVector2{900.0f, 0.0f};
  });
  ASSERT_TRUE(atRest(10));
  h.onGame([] {
    EXPECT_EQ(backButton()->mProc, cSubPanelButton::PROC_READY) << "shown again, it becomes ready";
    EXPECT_FLOAT_EQ(gestureTouch()->mAverageMove.x, 0.0f);
    EXPECT_TRUE(kxCast<sAppPad>(sPad::get())->getTable(1).mEnable) << "only the button disables it";
    EXPECT_EQ(ctrl()->mState, C::STATE_CFILE);
  });
}

// A scenario with a second summary: the page number shows two pages and
// either flick switches the card; the bar's back button closes the card,
// and the page number with it, without leaving the record.
class CourtRecordSummary : public CourtRecordRoad {
 protected:
  CourtRecordSummary() {
    mMoreFiles = kxtest::courtFiles({kxtest::courtBarFiles(), {"table/APP_PARAM_ID_MEMOSUMMARY.prp"}});
  }
  void tapKind(s32 kind) {
    kxtest::tapBarButton(h, kind);
    h.frames(2);
  }
};

TEST_F(CourtRecordSummary, TheSecondSummaryTurnsByThePageNumberAndBackClosesTheCard) {
  h.onGame([] {
    sScenario::get()->mMemoSummaryNo = 2;
    sScenario::get()->mMemoSubNo = 1;
  });
  ASSERT_TRUE(openMemo());
  ASSERT_TRUE(openSummary());
  ASSERT_TRUE(h.runUntil([] { return pages()->mRno == uPageNoGUI::RNO_SHOWN; }, 60) < 60);
  h.onGame([] {
    EXPECT_EQ(pages()->getPage(), 0);
    EXPECT_EQ(pages()->getPageMax(), 1);
    EXPECT_TRUE(pageNoOpen());
  });
  const struct {
    bool left;
    s32 page, summary;
  } turns[] = {{true, 1, 1}, {true, 0, 2}, {false, 1, 1}, {false, 0, 2}};
  for (const auto& t : turns) {
    flick(t.left);
    h.onGame([&] {
      EXPECT_EQ(pages()->getPage(), t.page) << t.left;
      EXPECT_EQ(file()->getObject()->mSummaryNo, t.summary) << t.left;
      EXPECT_EQ(file()->getState(), R::STATE_SUMMARY);
    });
  }
  flick(true);
  tapKind(4);
  ASSERT_TRUE(atRest(30));
  h.frames(5);
  h.onGame([] {
    EXPECT_EQ(file()->getObject()->mSummaryNo, 2) << "the card is back on the first summary";
    EXPECT_FALSE(pageNoOpen());
    EXPECT_FALSE(kxCast<sAppPad>(sPad::get())->getTable(1).mEnable);
    EXPECT_EQ(ctrl()->mState, C::STATE_CFILE) << "the back closed the card, not the record";
    EXPECT_TRUE(file()->isAtRest());
  });
  // The button is the bar's again: the next back leaves the record.
  tapKind(4);
  ASSERT_TRUE(h.runUntil([] { return file()->isClosed() && ctrl()->mState == 1; }, 120) < 120);
}

}  // namespace

// The record's block travels in the controller's: a game saved with the
// record open on a person file continues there, one saved closed opens nothing.
TEST_F(CourtRecordRoad, AContinueReopensTheRecordSavedOpenAndNotOneSavedClosed) {
  hold(3, 1, 4);
  ASSERT_TRUE(openRecord());
  h.pressPad(7);
  h.frames(2);
  ASSERT_TRUE(atRest());
  h.onGame([] { file()->selectItem(2); });
  auto saveGame = [&] {
    h.onGame([] {
      u8* record = sAppSaveData::get()->getGameBlock() + sAppSaveData::GAME_HEAD_SIZE;
      sScenario::get()->save(record);
    });
  };
  saveGame();
  ASSERT_TRUE(h.startStory(sAppSaveData::START_CONTINUE));
  ASSERT_TRUE(h.runUntil([] { return file() && file()->isAtRest(); }, 240) < 240);
  h.onGame([] {
    EXPECT_EQ(file()->getList(), 1);
    EXPECT_EQ(file()->mSelectItem, 2);
    EXPECT_STREQ(file()->getPlate()->mCasText, "The sample person number 3.");
  });

  ASSERT_TRUE(closeRecord());
  saveGame();
  ASSERT_TRUE(h.startStory(sAppSaveData::START_CONTINUE));
  ASSERT_TRUE(h.waitAtPageEnd(0));
  h.frames(10);
  EXPECT_TRUE(h.onGameValue([] { return file()->isClosed(); }));
}
