// The game's unit system: line and group names, the slot table and its
// units, the screen-end kill, pause, the draw switches and characters by id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/framework/cUnitRef.h"
#include "game/character/uActCharacter.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/court/uGadgetGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppGUI.h"
#include "game/framework/uAppUnit.h"
#include "game/framework/uSkipGUI.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uMsgInput.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/uPointOutMovie.h"
#include "game/movie/uMovieAnime.h"
#include "tests/engine/framework/UnitSystemFixture.h"

namespace {

// The debug output hook is a plain function with no user pointer, so it reaches the running case's
// list through this global. While it is null, prints are dropped.
std::vector<std::string>* gPrints = nullptr;
// Keeps error-level text only, so messages of other levels cannot upset the cases that compare the
// whole list.
void capturePrint(int level, const char* text) {
  if (gPrints && level == KX_DEBUG_ERROR) gPrints->push_back(text);
}

// Adds error capture to the shared unit system fixture. Cases use it to check which calls report
// an error and which stay quiet.
class sAppUnitTest : public UnitSystemTest<sAppUnit> {
 protected:
  // The base builds the unit system before the hook goes in, so mPrints starts empty whatever that
  // setup prints.
  void SetUp() override {
    UnitSystemTest::SetUp();
    gPrints = &mPrints;
    nativeSetDebugOutput(capturePrint);
  }
  // Undoes SetUp in reverse. The hook goes before the list pointer, and both go before the base
  // teardown, so nothing printed while the unit system is taken down lands in mPrints.
  void TearDown() override {
    nativeSetDebugOutput(nullptr);
    gPrints = nullptr;
    UnitSystemTest::TearDown();
  }
  std::vector<std::string> mPrints;
};

}  // namespace

TEST(sAppUnitNames, LinesGroupsAndMasks) {
  sAppUnit units;
  const std::pair<u32, const char*> lines[] = {{0, "SYSTEM"},  {3, "SCHEDULER_00"}, {11, "CHARACTER_00"},
                                               {15, "NOPAUSE_FILTER"}, {22, "ETC"}, {26, "TMP_EFC_EV"},
                                               {31, "1F_"}};
  for (const auto& [i, name] : lines) EXPECT_STREQ(units.getLineName(i), name) << i;
  // Only the first 32 move lines have names. The rest exist, as the isParallel loop below shows,
  // but answer null, so a caller that prints a line name has to handle null.
  for (u32 i : {32u, 40u, 63u}) EXPECT_EQ(units.getLineName(i), nullptr) << i;
  // Group names never come back null: an unnamed group gets its index in the text (5 gives
  // "SystemGroup5", 25 gives "Group25"), and an index past the last group gives "*Unknown*".
  const std::pair<u32, const char*> groups[] = {
      {0, "SystemFilter"}, {4, "SystemEffect"},  {5, "SystemGroup5"}, {15, "SystemGroup15"},
      {16, "STATIC"},      {17, "PAUSE"},        {20, "GUI"},         {24, "MENTAL_GAUGE"},
      {25, "Group25"},     {63, "Group63"},      {64, "*Unknown*"}};
  for (const auto& [i, name] : groups) {
    EXPECT_STREQ(units.getGroupName(i), name) << i;
    // 64 is checked for its fallback name only, as there is no group object behind it.
    if (i < 64) {
      EXPECT_STREQ(units.getUnitGroup(i)->mName, name) << i;
    }
  }
  // Each mask is the sum of its group bits: 0x120000 is bit 17 (PAUSE) plus bit 20 (GUI), and
  // 0x1120000 adds bit 24 (MENTAL_GAUGE) to that.
  EXPECT_EQ(sAppUnit::MASK_PAUSE_GUI, 0x120000u);
  EXPECT_EQ(sAppUnit::MASK_STATIC_GUI, 0x110000u);
  EXPECT_EQ(sAppUnit::MASK_PAUSE_GUI_EXCEPT_MOVIE, 0x920000u);
  EXPECT_EQ(sAppUnit::MASK_PAUSE_GUI_MENTAL_GAUGE, 0x1120000u);
  EXPECT_EQ(sAppUnit::MASK_PAUSE_CHARACTER, 0x60000u);
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(units.getMoveLine(i)->isParallel(), i > 22) << i;
}

// Compares by index, so the order of the slots matters as well as their contents. A slot that is
// added, moved or given another operation needs the same change in rows.
TEST(sAppUnitSlots, TheTableHoldsTheFiftySevenRows) {
  enum : u32 { C = sAppUnit::OP_CREATE, G = sAppUnit::OP_GET, D = sAppUnit::OP_DELETE, E = sAppUnit::OP_EXIST };
  // Group bits spelled out as numbers rather than taken from sAppUnit's masks, so a wrong mask
  // constant cannot hide a wrong row. P | U is 0x120000, the value of MASK_PAUSE_GUI.
  constexpr u64 S = 1ull << 16, P = 1ull << 17, U = 1ull << 20, X = 1ull << 23, M = 1ull << 24;
  struct Row {
    const char* name;
    u32 line;
    u64 groups;
    u32 ops;
  };
  // A missing operation means the slot is served another way. uMovieAnime has only D because
  // createMovieAnime and createMovieAnimeAtOnce fill it, and uSkipGUI has no G, so cases that need
  // the unit look it up with findUnit.
  const Row rows[sAppUnit::SLOT_NUM] = {
      {"uMsgWndGUI", 17, P | U, C | G | D | E},        {"uBackLogGUI", 17, U, C | G | D},
      {"uObjectionGUI", 17, U, C | G | D},             {"uSubPanelCtrlGUI", 16, U, C | G | D | E},
      {"uTestimonyGUI", 17, P | U | X, C | G | D},     {"uCourtFileGUI", 17, U, C | G | D | E},
      {"uVsFaceGUI", 17, U, C | G | D},                {"uEventcutGUI", 17, P | U, C | G | D | E},
      {"uTextcutGUI", 17, P | U, C | G | D | E},       {"uMovieAnime", 17, S, D},
      {"uThumbnailGUI", 17, P | U | X, C | G | D},     {"uTestimonyDemoGUI", 17, U, C | G | D | E},
      {"uExamineDemoGUI", 17, U, C | G | D},           {"uOracleDemo", 17, U, C | G | D | E},
      {"uCourtInDemoGUI", 17, U, C | G | E},           {"uGuiltyDemoGUI", 17, U, C | G | D},
      {"uNotGuiltyDemoGUI", 17, U, C | G | D},         {"uRetryDemoGUI", 17, U, C | G | D},
      {"uKokoroDemoGUI", 18, P | U, C | G | D | E},    {"uKokoroScope", 17, P | U, C | G | D | E},
      {"uSpiritVision", 17, P | U, C | G | D | E},     {"uSpiritAssertionChangeGUI", 19, P | U, C | G | D | E},
      {"uPointOutMovie", 17, P | U, C | G | D | E},    {"uPuzzleBox", 17, P | U, C | G | D | E},
      {"uMentalGaugeGUI", 17, P | U | M, C | G | D},   {"uTopViewGUI", 17, P | U, C | G | D | E},
      {"uSaveDataGUI", 16, U, C | G | D},              {"uSaveLoadGUI", 16, U, C | G | D | E},
      {"uLoadingIconGUI", 17, S | U, G | E},           {"uSkipGUI", 19, S | U, C | E},
      {"uInsightGUI", 17, U, C | G | D},               {"uInsightDemoGUI", 17, U, C | G | D},
      {"uPsychoGUI", 17, U, C | G | D},                {"uGadgetGUI", 17, P | U, G | D | E},
      {"uDrologoGUI", 17, U, C | G | D},               {"uBackBtnGUI", 16, S | U, C | G | E},
      {"uSysMsgGUI", 16, S | U, C | G | D | E},        {"uIntervalGUI", 17, U, C | G | D | E},
      {"uIntervalWallpaperGUI", 17, U, C | D | E},     {"uCheckMainGUI", 17, U, C | G | D | E},
      {"uGameOverGUI", 17, U, C | G | D},              {"uOpTitleGUI", 17, U, C | G | D | E},
      {"uCreditTextGUI", 17, U, C | G | D},            {"uCreditScrTextGUI", 17, U, C | G | D},
      {"uStaffRoll", 17, U, C | G},                    {"uBigFaceBgGUI", 17, U, C | D},
      {"uIOSTitleGUI", 17, U, C | G | D},              {"uIOSTitleMainGUI", 17, U, C | G | D},
      {"uIOSTitleTapScreenGUI", 17, U, C | G | D},     {"uIOSOptionGUI", 16, U, C | G | D},
      {"uIOSWallpaperGUI", 16, U, C | G | D | E},      {"uIOSExtraIndexGUI", 17, U, C | G | D},
      {"uIOSExtraGalleryGUI", 17, U, C | G | D},       {"uIOSExtraEvtcutGUI", 17, U, C | G | D},
      {"uIOSExtraWallpaperGUI", 17, U, C | G | D},     {"uIOSManualGUI", 17, U, C | G | D},
      {"uScreenFrameGUI", 17, S | U, G | E},
  };
  for (u32 i = 0; i < sAppUnit::SLOT_NUM; ++i) {
    const sAppUnit::SlotInfo& info = sAppUnit::getSlotInfo(i);
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(info.dti->getName(), rows[i].name);
    EXPECT_EQ(info.line, rows[i].line);
    EXPECT_EQ(info.groups, rows[i].groups);
    EXPECT_EQ(info.ops, rows[i].ops);
    // Every slot class is a registered unit the registry can make.
    EXPECT_TRUE(info.dti->isKindOf(&uAppGUI::DTI) || info.dti->isKindOf(&uAppUnit::DTI));
    // The instance is never added to the unit system, so the loop owns it and deletes it. The cast
    // would give null for a class that is no unit.
    KxObject* made = info.dti->newInstance();
    EXPECT_NE(kxCast<cUnit>(made), nullptr);
    delete made;
  }
}

TEST_F(sAppUnitTest, CreateKeepsAFilledSlotAndAKilledUnitEmptiesItsSlotWithinAFrame) {
  mpUnits->createMsgWndGUI();
  cUnit* first = mpUnits->getMsgWndGUI();
  ASSERT_NE(first, nullptr);
  // Line and groups come from the slot's row: 17 and P | U.
  EXPECT_EQ(first->getMoveLine(), 17u);
  EXPECT_EQ(first->getUnitGroup(), sAppUnit::MASK_PAUSE_GUI);
  // A second create on a filled slot is a no-op: the same unit stays and the line still holds one.
  mpUnits->createMsgWndGUI();
  EXPECT_EQ(mpUnits->getMsgWndGUI().get(), first);
  EXPECT_EQ(mpUnits->countUnit(17, &uMsgWndGUI::DTI), 1u);

  // This kill does not go through the slot's own delete. The slot must notice by itself, or the
  // create below would take it for filled and make nothing.
  first->kill();  // by another party
  gameFrame();
  EXPECT_FALSE(mpUnits->isExistMsgWndGUI());
  mpUnits->createMsgWndGUI();
  EXPECT_TRUE(mpUnits->isExistMsgWndGUI());
  EXPECT_NE(mpUnits->getMsgWndGUI().get(), nullptr);

  // Deleting through the slot empties it at once, with no frame in between.
  mpUnits->deleteMsgWndGUI();
  EXPECT_FALSE(mpUnits->isExistMsgWndGUI());
  EXPECT_TRUE(mPrints.empty());
}

TEST_F(sAppUnitTest, EmptySlotsReportAndAnswerNothing) {
  // The generic getter reports an empty slot under the class name. The sub panel calls below print
  // their own function name instead and fall back to 0 or false.
  EXPECT_EQ(mpUnits->getBackLogGUI().get(), nullptr);
  mpUnits->setStateSubPanelCtrlGUI(3);
  EXPECT_EQ(mpUnits->getStateSubPanelCtrlGUI(), 0);
  EXPECT_FALSE(mpUnits->isBusySubPanelCtrlGUI());
  const std::vector<std::string> expected = {
      "[uBackLogGUI]ユニットが生成されていません。\n",
      "sAppUnit::setStateSubPanelCtrlGUI() uSubPanelCtrlGUI is nullptr.\n",
      "sAppUnit::getStateSubPanelCtrlGUI() uSubPanelCtrlGUI is nullptr.\n",
      "sAppUnit::isBusySubPanelCtrlGUI() uSubPanelCtrlGUI is nullptr.\n"};
  // Comparing the whole list checks the order, and that each call reported exactly once.
  EXPECT_EQ(mPrints, expected);
  // The other slots' own operations are quiet without their unit.
  EXPECT_FALSE(mpUnits->isReadyMovieAnime());
  EXPECT_FALSE(mpUnits->isBusyMovieAnime());
  EXPECT_EQ(mpUnits->getSpiritVisionTutorial(), -1);
  EXPECT_FALSE(mpUnits->isSpiritVisionStartWaitBusy());
  EXPECT_FALSE(mpUnits->isPointOutMovieBusy());
  EXPECT_FALSE(mpUnits->isPuzzleBoxPastPhase1());
  EXPECT_FALSE(mpUnits->isKokoroScopeMode());
  mpUnits->endStaffRoll();
  mpUnits->addSpiritAssertionBacklog();
  // An unchanged count shows that none of the calls since the comparison printed an error.
  EXPECT_EQ(mPrints.size(), expected.size());
}

TEST_F(sAppUnitTest, SubPanelStateAndBusyGoThroughTheController) {
  mpUnits->createSubPanelCtrlGUI();
  mpUnits->setStateSubPanelCtrlGUI(9);
  // The change runs over the following frames: the current state is left first.
  EXPECT_EQ(mpUnits->getStateSubPanelCtrlGUI(), 0);
  // The request waits in mStateNext, so a caller that reads the state right after setting it still
  // sees the old one and has to wait on the busy check.
  EXPECT_EQ(mpUnits->getSubPanelCtrlGUI()->mStateNext, 9);
  EXPECT_TRUE(mpUnits->isBusySubPanelCtrlGUI());
  // Busy follows mStateProc alone: with 0 the controller counts as idle even though state 9 is
  // still pending in mStateNext.
  mpUnits->getSubPanelCtrlGUI()->mStateProc = 0;
  EXPECT_FALSE(mpUnits->isBusySubPanelCtrlGUI());
  mpUnits->getSubPanelCtrlGUI()->mStateProc = 1;
  EXPECT_TRUE(mpUnits->isBusySubPanelCtrlGUI());
}

// Mixes units that carry the STATIC group with units that do not, ends the screen once and checks
// who is left. The order of the frames matters, because a killed unit leaves its slot and
// references earlier than it leaves its line.
TEST_F(sAppUnitTest, AScreenEndSparesStaticUnitsAndTheCommonGUIsSurviveIt) {
  mpUnits->createCommonGUI();
  mpUnits->createSysMsgGUI();
  mpUnits->createMovieAnime(3, true);
  mpUnits->createMsgWndGUI();
  mpUnits->createTopViewGUI();
  uScene* scene = mpUnits->createScene(12);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->mBgNo, 12);
  // The reference turns false once its unit is killed. The raw scene pointer gives no such sign,
  // so it is not used after the kill.
  cUnitRef<uScene> sceneRef(scene);
  cUnitRef<uScriptPlayer> player = mpUnits->createScriptPlayer(1);
  cUnitRef<uMsgInput> input = mpUnits->createMsgInput();
  ASSERT_TRUE(player && input);
  EXPECT_EQ(player->mID, 1);
  EXPECT_EQ(player->getMoveLine(), 4u);
  EXPECT_EQ(input->getMoveLine(), 0u);
  gameFrame();

  mpUnits->killAllUnit();
  gameFrame();
  EXPECT_TRUE(mpUnits->isExistLoadingIconGUI());
  EXPECT_TRUE(mpUnits->isExistSkipGUI());
  EXPECT_TRUE(mpUnits->isExistBackBtnGUI());
  EXPECT_TRUE(mpUnits->isExistScreenFrameGUI());
  EXPECT_TRUE(mpUnits->isExistSysMsgGUI());
  // The movie animation is static, but the script player's kill deletes it.
  EXPECT_FALSE(mpUnits->isReadyMovieAnime());
  EXPECT_FALSE(mpUnits->isExistMsgWndGUI());
  EXPECT_FALSE(mpUnits->isExistTopViewGUI());
  EXPECT_FALSE(sceneRef || player || input);
  // After one frame the slots and references are already empty, but the killed units may still sit
  // on their lines. The extra frames let the unit system delete them before the counts are taken.
  gameFrame();
  gameFrame();
  EXPECT_EQ(mpUnits->countUnit(17, &uMsgWndGUI::DTI), 0u);  // deleted by the unit system
  EXPECT_EQ(mpUnits->countUnit(7, &uScene::DTI), 0u);

  // The back button is not part of this delete: it stays while the loading icon, skip and screen
  // frame GUIs go.
  mpUnits->deleteCommonGUI();
  gameFrame();
  EXPECT_FALSE(mpUnits->isExistLoadingIconGUI() || mpUnits->isExistSkipGUI() || mpUnits->isExistScreenFrameGUI());
  EXPECT_TRUE(mpUnits->isExistBackBtnGUI());
}

namespace {

// Counts its own move calls, which shows directly whether a frame moved the unit.
class uMoveCounterGUI : public uAppGUI {
  KX_DECLARE_DTI(uMoveCounterGUI)
 public:
  void move() override { ++mMoves; }
  u32 mMoves = 0;
};
KX_DEFINE_DTI(uMoveCounterGUI, uAppGUI, 0);

}  // namespace

TEST_F(sAppUnitTest, PauseStopsTheWindowMovingButItStaysDrawn) {
  auto* window = new uMoveCounterGUI;
  auto* noPause = new uMoveCounterGUI;
  // The two units differ in line and in the PAUSE group, which only the window has.
  ASSERT_TRUE(mpUnits->addUnit(window, sAppUnit::LINE_GUI, sAppUnit::MASK_PAUSE_GUI));
  ASSERT_TRUE(mpUnits->addUnit(noPause, sAppUnit::LINE_NOPAUSE_GUI, sAppUnit::MASK_GUI));
  gameFrame();
  gameFrame();
  mpUnits->setPause(true);
  gameFrame();
  // Two frames ran before the pause and one during it, so the window stays at 2 while the other
  // reaches 3. The frame after the pause takes the window to 3, so the paused frame is not made up
  // for.
  EXPECT_EQ(window->mMoves, 2u);
  EXPECT_EQ(noPause->mMoves, 3u);
  EXPECT_TRUE(mpUnits->isDrawUnit(window));
  mpUnits->setPause(false);
  gameFrame();
  EXPECT_EQ(window->mMoves, 3u);
}

TEST_F(sAppUnitTest, CreateUnitFindAndCount) {
  // The last argument picks the end of the line: true appends, false puts the unit at the head.
  // The line therefore reads front, back, last, although back was made first.
  cUnit* back = mpUnits->createUnit(&uMsgWndGUI::DTI, 20, 0, true);
  cUnit* front = mpUnits->createUnit(&uScene::DTI, 20, 0, false);
  cUnit* last = mpUnits->createUnit(&uMsgInput::DTI, 20, 0, true);
  ASSERT_TRUE(back && front && last);
  EXPECT_EQ(mpUnits->getMoveLine(20)->getHead(), front);
  EXPECT_EQ(mpUnits->findUnit(20, &uAppUnit::DTI, 0), front);  // derived classes count
  // The index counts matching units only. back is a uAppGUI and no uAppUnit, so it is passed over
  // and last is match 1, not 2.
  EXPECT_EQ(mpUnits->findUnit(20, &uAppUnit::DTI, 1), last);
  EXPECT_EQ(mpUnits->findUnit(20, &uAppUnit::DTI, 2), nullptr);
  EXPECT_EQ(mpUnits->countUnit(20, &cUnit::DTI), 3u);
  EXPECT_EQ(mpUnits->countUnit(20, &uAppGUI::DTI), 1u);
  // A refused line and a class that makes no unit give null.
  EXPECT_EQ(mpUnits->createUnit(&uMsgWndGUI::DTI, 40, 0, true), nullptr);
  EXPECT_EQ(mpUnits->createUnit(&uActCharacter::DTI, 20, 0, true), nullptr);
  EXPECT_EQ(mpUnits->createUnit(&KxObject::DTI, 20, 0, true), nullptr);
}

TEST_F(sAppUnitTest, MovieAnimationOperations) {
  mpUnits->createMovieAnime(7, true);
  // The slot has no get operation, so the unit is fetched from its line.
  uMovieAnime* movie = static_cast<uMovieAnime*>(mpUnits->findUnit(17, &uMovieAnime::DTI, 0));
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->mAnimeNo, 7);
  EXPECT_TRUE(movie->mKillAtEnd && movie->mIsRunning && movie->mHoldAtEnd);
  EXPECT_TRUE(mpUnits->isReadyMovieAnime());
  // Its setup starts the movie; without a movie table the row is refused,
  // which leaves nothing running, so a script waiting on it goes on.
  gameFrame();
  EXPECT_TRUE(movie->isRefused());
  EXPECT_FALSE(mpUnits->isReadyMovieAnime());
  EXPECT_FALSE(mpUnits->isBusyMovieAnime());
  // A forced end drops the hold and runs the end routine.
  mpUnits->forceEndMovieAnime();
  EXPECT_FALSE(movie->mHoldAtEnd);
  EXPECT_TRUE(mpUnits->isReadyMovieAnime());
  EXPECT_TRUE(mpUnits->isBusyMovieAnime());

  // This create replaces the running movie, unlike the slot creates that keep a filled slot.
  mpUnits->createMovieAnimeAtOnce(8);  // the old one is killed
  gameFrame();
  EXPECT_EQ(mpUnits->countUnit(17, &uMovieAnime::DTI), 2u);  // the old one until it is deleted
  // The killed movie still comes first on the line, so the new one is match 1. Index 0 would give
  // the old unit.
  movie = static_cast<uMovieAnime*>(mpUnits->findUnit(17, &uMovieAnime::DTI, 1));
  EXPECT_EQ(movie->mAnimeNo, 8);
  EXPECT_TRUE(movie->mIsImmediate);
  EXPECT_EQ(movie->mFadeFrame, 0);
  // Reaches the new movie although the old one may still be on the line.
  mpUnits->setMovieAnimeSkippable(true);
  EXPECT_TRUE(movie->mSkippable);
  mpUnits->deleteMovieAnime();
  EXPECT_FALSE(mpUnits->isReadyMovieAnime());
}

TEST_F(sAppUnitTest, SkipGUIDisplayRoutines) {
  mpUnits->createSkipGUI();
  uSkipGUI* skip = static_cast<uSkipGUI*>(mpUnits->findUnit(19, &uSkipGUI::DTI, 0));
  ASSERT_NE(skip, nullptr);
  // Any value but 0 will do here: switching the display on has to restart the routine from 0,
  // whatever step it was in.
  skip->mRno = 5;
  mpUnits->setSkipGUIDisp(true);
  EXPECT_TRUE(skip->isActive());
  EXPECT_EQ(skip->getRoutineDelay(), 1u);
  EXPECT_EQ(skip->mRno, 0u);
  mpUnits->setSkipGUIDisp(false);
  EXPECT_TRUE(skip->isHidden());
  EXPECT_FALSE(mpUnits->isSkipDecided());
  // The answer comes straight from the unit's mDecided, even while the GUI is hidden.
  skip->mDecided = true;
  EXPECT_TRUE(mpUnits->isSkipDecided());
}

// Feeds flag words straight to updateDrawGroup, where bit n stands for system flag n. The cases
// share one unit system, so each call must also switch back on what the case before left off:
// after "flag 7" has hidden the characters, "flag 8" needs them drawn again.
TEST_F(sAppUnitTest, DrawSwitchesFollowTheSystemFlags) {
  struct Case {
    const char* name;
    u32 word;
    // Matters for flag 2 only: while the point-out movie exists, the mental gauge stays drawn.
    bool pointOutPlaying;
    bool layoutBg, characters, exceptMovie, mentalGauge;
  };
  // Flags add up. Flag 8 alone hides the layout background but not the characters, flag 1 hides
  // both, and the two together hide both.
  const Case cases[] = {
      {"none", 0, false, true, true, true, true},
      {"flag 1", 1u << 1, false, false, false, true, true},
      {"flag 2", 1u << 2, false, false, false, false, false},
      {"flag 2, point-out playing", 1u << 2, true, false, false, false, true},
      {"flag 7", 1u << 7, false, false, false, true, true},
      {"flag 8", 1u << 8, false, false, true, true, true},
      {"flag 19", 1u << 19, false, false, true, true, true},
      {"flag 9", 1u << 9, false, false, false, true, true},
      {"flag 10", 1u << 10, false, false, false, true, true},
      {"flags 8 and 1", 1u << 8 | 1u << 1, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.pointOutPlaying) mpUnits->createPointOutMovie();
    mpUnits->updateDrawGroup(c.word);
    for (u32 line : {7u, 9u}) EXPECT_EQ(mpUnits->isDrawLine(line), c.layoutBg);
    EXPECT_EQ((mpUnits->getDrawMask() >> sAppUnit::GROUP_BG) & 1, u64(c.layoutBg));
    for (u32 line : {10u, 11u}) EXPECT_EQ(mpUnits->isDrawLine(line), c.characters);
    EXPECT_EQ((mpUnits->getDrawMask() >> sAppUnit::GROUP_EXCEPT_MOVIE) & 1, u64(c.exceptMovie));
    EXPECT_EQ((mpUnits->getDrawMask() >> sAppUnit::GROUP_MENTAL_GAUGE) & 1, u64(c.mentalGauge));
    // Empties the slot again, so that the point-out movie cannot affect the next case.
    mpUnits->deletePointOutMovie();
  }
}

// The frame's call reads the flag system's SYS set.
TEST_F(sAppUnitTest, TheFramesDrawSwitchesReadTheSystemSet) {
  mpUnits->updateDrawGroup();
  EXPECT_TRUE(mpUnits->isDrawLine(7));
  {
    // The flag system exists only inside this block, so the calls before and after it run without
    // one.
    sAppFlag flags;
    // Set 0 is the SYS set. Flag 8 gives the same result as the "flag 8" row above: background
    // hidden, characters drawn.
    ASSERT_TRUE(flags.onFlag(0, 8));
    mpUnits->updateDrawGroup();
    EXPECT_FALSE(mpUnits->isDrawLine(7));
    EXPECT_TRUE(mpUnits->isDrawLine(10));
  }
  mpUnits->updateDrawGroup();  // no flag system: every flag reads clear
  EXPECT_TRUE(mpUnits->isDrawLine(7));
}

// Checks what addCharacter derives from its two ids: the class, the move line and the id the
// character keeps.
TEST_F(sAppUnitTest, CharactersByIdSitOnTheirLinesWithTheirClasses) {
  struct Case {
    s32 characterId, modelId;
    const KxDTI* dti;
    u32 line;
    s32 id;  // the character's own id
  };
  // The model id picks the class: character 1 becomes uActCharacter000 with model 1 and
  // uActCharacter010 with model 3, and 999, with no class of its own, falls back to uCharacter.
  // The character normally keeps its character id (4 with model 138 stays 4), but model 111
  // replaces 20 with 111.
  const Case cases[] = {
      {999, 999, &uCharacter::DTI, 10, 999},    {1, 1, &uActCharacter000::DTI, 10, 1},
      {1, 3, &uActCharacter010::DTI, 10, 1},    {4, 138, &uActCharacter735::DTI, 10, 4},
      {82, 82, &uActCharacter111::DTI, 11, 82}, {85, 85, &uCharacter::DTI, 11, 85},
      {89, 89, &uCharacter::DTI, 11, 89},       {20, 111, &uActCharacter995::DTI, 10, 111},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modelId);
    auto* character = kxCast<uCharacter>(mpUnits->addCharacter(c.characterId, c.modelId, nullptr));
    ASSERT_NE(character, nullptr);
    // Compares the exact class, since a cast to uCharacter would also accept the derived ones.
    EXPECT_EQ(character->getDTI(), c.dti);
    EXPECT_EQ(character->getMoveLine(), c.line);
    EXPECT_EQ(character->getUnitGroup(), sAppUnit::MASK_PAUSE_CHARACTER);
    // The resource id is the model's in every case, even where the character keeps another id.
    EXPECT_EQ(character->mResId, c.modelId);
    EXPECT_EQ(character->mId, c.id);
  }
  EXPECT_EQ(gActCharacterClass[0].id, 1);
  EXPECT_EQ(gActCharacterClass[ACT_CHARACTER_CLASS_NUM - 1].id, 111);
  // A resource that cannot be had gives no character.
  EXPECT_EQ(mpUnits->addCharacter(5, 5, "chr\\missing"), nullptr);
}

TEST_F(sAppUnitTest, CharacterEightySevenCarriesTheGadgetAndFourGetsItsFaceRefreshed) {
  auto* carrier = kxCast<uCharacter>(mpUnits->addCharacter(87, 87, nullptr));
  ASSERT_NE(carrier, nullptr);
  EXPECT_EQ(carrier->getDTI(), &uActCharacter155::DTI);
  EXPECT_EQ(carrier->getMoveLine(), 11u);
  // The gadget's slot has no create operation. Adding character 87 is what fills it, with the
  // carrier as the gadget's parent.
  cUnitRef<uGadgetGUI> gadget = mpUnits->getGadgetGUI();
  ASSERT_TRUE(gadget);
  EXPECT_EQ(gadget->getParent(), carrier);
  EXPECT_EQ(gadget->getParentFlags(), 1u);

  auto* four = kxCast<uCharacter>(mpUnits->addCharacter(4, 4, nullptr));
  ASSERT_NE(four, nullptr);
  gameFrame();  // its setup registers it
  four->mEvent[3] = 7;
  // Besides the draw switches, this call refreshes the face of character 4: the 7 in mEvent[3]
  // moves to mPrevEvent[3], mEvent[3] is cleared and the refresh count goes up by one. It does so
  // even with no flag set.
  mpUnits->updateDrawGroup(0);
  EXPECT_EQ(four->mFaceRefreshCount, 1u);
  EXPECT_EQ(four->mPrevEvent[3], 7u);
  EXPECT_EQ(four->mEvent[3], 0u);
  EXPECT_EQ(gadget->mIsUpdate, 0) << "the hub's frame call took the gadget's update";

  carrier->kill();  // takes its gadget with it
  gameFrame();
  EXPECT_FALSE(mpUnits->isExistGadgetGUI());
}

namespace {

// Two GUIs of one line that share a plain counter, as the game's units share
// the scenario and the window.
u32 gSharedCounter = 0;
class uSharedCounterGUI : public uAppGUI {
  KX_DECLARE_DTI(uSharedCounterGUI)
 public:
  // The long loop makes an overlap between threads likely to show, and the thread index records
  // where the move ran.
  void move() override {
    for (u32 i = 0; i < 1000; ++i) ++gSharedCounter;
    mThread = sMain::get()->getJobThreadIndex();
  }
  // Keeps -2 if the unit never moved, which then differs from the units that did.
  s32 mThread = -2;
};
KX_DEFINE_DTI(uSharedCounterGUI, uAppGUI, 0);

}  // namespace

TEST_F(sAppUnitTest, TheGameLinesMoveOnOneThreadWithJobThreadsOn) {
  // With a single job thread the case would pass whatever the line's setting, so it is skipped.
  if (mpMain->getJobThreadNum() < 2) GTEST_SKIP() << "one logical processor";
  gSharedCounter = 0;
  std::vector<uSharedCounterGUI*> units;
  for (u32 i = 0; i < 64; ++i) {
    units.push_back(new uSharedCounterGUI);
    ASSERT_TRUE(mpUnits->addUnit(units.back(), sAppUnit::LINE_GUI, sAppUnit::MASK_GUI));
  }
  gameFrame();
  gameFrame();
  // Two frames of 64 units with 1000 increments each make 128000. A lucky run could reach that
  // total even on several threads, so the thread check below is needed too; it sees the last
  // frame, as each move overwrites mThread.
  EXPECT_EQ(gSharedCounter, 2u * 64u * 1000u);
  for (const uSharedCounterGUI* u : units) EXPECT_EQ(u->mThread, units[0]->mThread);
}
