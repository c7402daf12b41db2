// The scenario's units on the game's unit system: the set-up and tear-down
// orders on their lines, the active player by its running bit, operability,
// the consult hint, the objection combo, the emotion scope, the place-bound
// queries of the scene, the mode archives and the statement lock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "game/character/uScene.h"
#include "game/court/uObjectionComboController.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uPuzzleBox.h"
#include "game/menu/uIOSWallpaperGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgInput.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/uKokoroScope.h"
#include "game/special/uPointOutMovie.h"
#include "game/special/uSpiritVision.h"
#include "tests/engine/framework/UnitSystemFixture.h"
#include "tests/game/framework/AppResourceFixture.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tests/support/KxTestResource.h"
#include "tests/support/KxSoundWithoutThreads.h"
#include "tests/game/framework/GameSoundFiles.h"
#include "tests/support/KxTestFileRoot.h"

namespace {

using Names = std::vector<std::string>;

// Runs the scenario against the unit system that the base fixture brings up. The flags and the
// scenario exist in every test; the fade and its filters stay null until a test calls makeFade(),
// so a test that needs a fader or a running fade must call it itself.
class ScenarioUnitsTest : public UnitSystemTest<sAppUnit> {
 protected:
  void SetUp() override {
    UnitSystemTest::SetUp();
    mpFlags = new sAppFlag;
    mpScenario = new sScenario;
  }
  void TearDown() override {
    // The scenario goes first, while the flags, the fade and the unit system still exist, and the
    // unit system goes last with the base. The fade is deleted before its filters, the reverse of
    // makeFade(). In a test that never called makeFade() both pointers are null, and delete
    // accepts that.
    delete mpScenario;
    delete mpFade;
    delete mpFilters;
    delete mpFlags;
    UnitSystemTest::TearDown();
  }
  // The live units of a line, front to back.
  Names line(u32 n) const {
    // Follows the line's links from its head and keeps the order, so the tests can compare
    // contents and order in one step. A unit that is still linked but no longer alive is left out,
    // so an empty result does not prove that the line itself is empty.
    Names out;
    for (cUnit* u = mpUnits->getMoveLine(n)->getHead(); u; u = u->getNext())
      if (u->isAlive()) out.push_back(u->getDTI()->getName());
    return out;
  }
  void makeFade() {
    // The filters are created before the fade is set up, and TearDown() takes the two apart in the
    // opposite order.
    mpFilters = new sAppFilter;
    mpFilters->createFilters();
    mpFade = new sAppFade;
    mpFade->setup();
  }
  void setPlayers(u32 flag0, u32 flag1) {
    // Both players are used without a null check, so createUnits() must have run. The stored word
    // replaces the old one: after RUN | OP, a store of OP alone leaves the player not running.
    mpScenario->getScriptPlayer(0)->storeFlag(flag0);
    mpScenario->getScriptPlayer(1)->storeFlag(flag1);
  }

  sAppFlag* mpFlags = nullptr;
  sAppFilter* mpFilters = nullptr;
  sAppFade* mpFade = nullptr;
  sScenario* mpScenario = nullptr;
};

// The two bits count separately. RUN alone decides which player is active, and OP matters only on
// the player that RUN has picked.
constexpr u32 RUN = uScriptPlayer::FLAG_RUN;
constexpr u32 OP = uScriptPlayer::FLAG_OPERABLE;

// The exact order on the GUI line right after createUnits(), front to back. The comparison is by
// whole list, so a GUI that is added, dropped or made at another moment in createUnits() changes
// this table too. The repeated name stands for two separate units.
const Names kGuiLine = {"uObjectionGUI", "uMsgWndGUI",      "uBackLogGUI",     "uTestimonyGUI",
                        "uThumbnailGUI", "uMentalGaugeGUI", "uCourtFileGUI",   "uEventcutGUI",
                        "uTextcutGUIImpl", "uTextcutGUIImpl", "uTextcutGUI",   "uTopViewGUI",
                        "uBigFaceBgGUI"};

}  // namespace

TEST_F(ScenarioUnitsTest, CreateUnitsMakesItsUnitsInOrderOnTheirLinesAndDeleteUnitsEndsThem) {
  makeFade();  // the puzzle box's set-up takes the master faders
  mpScenario->createUnits();
  EXPECT_EQ(line(sAppUnit::LINE_GUI), kGuiLine);
  EXPECT_EQ(line(sAppUnit::LINE_NOPAUSE_GUI), (Names{"uSubPanelCtrlGUI", "uIOSWallpaperGUI"}));
  EXPECT_EQ(line(sAppUnit::LINE_LAYOUT), (Names{"uScene"}));
  EXPECT_EQ(line(sAppUnit::LINE_SCRIPT), (Names{"uScriptPlayer", "uScriptPlayer"}));
  EXPECT_EQ(line(sAppUnit::LINE_SYSTEM), (Names{"uMsgInput"}));
  ASSERT_NE(mpScenario->getScene(), nullptr);
  ASSERT_NE(mpScenario->getMsgInput(), nullptr);
  for (u32 n : {0u, 1u}) {
    ASSERT_NE(mpScenario->getScriptPlayer(n), nullptr);
    EXPECT_EQ(mpScenario->getScriptPlayer(n)->mID, s32(n));
    EXPECT_EQ(mpScenario->getScriptPlayer(n), mpUnits->findUnit(sAppUnit::LINE_SCRIPT, &uScriptPlayer::DTI, n));
  }
  // There are two players, so index 2 is the first one past the end and gives null instead of a
  // read outside the array.
  EXPECT_EQ(mpScenario->getScriptPlayer(2), nullptr);
  EXPECT_EQ(mpScenario->getScene()->getMoveLine(), u32(sAppUnit::LINE_LAYOUT));
  gameFrame();

  // Units of the modes that ran meanwhile go with the rest.
  mpUnits->createTestimonyDemoGUI();
  mpUnits->createKokoroScope();
  mpUnits->createKokoroDemoGUI();
  mpUnits->createSpiritVision();
  mpUnits->createSpiritAssertionChangeGUI();
  mpUnits->createPointOutMovie();
  mpUnits->createPuzzleBox();
  mpUnits->createInsightGUI();
  mpUnits->createInsightDemoGUI();
  mpUnits->createPsychoGUI();
  // The getter makes the controller when there is none, so this check also puts one in place for
  // deleteUnits() to remove.
  ASSERT_NE(mpScenario->getObjectionComboController(), nullptr);
  mpUnits->createSysMsgGUI();  // not the scenario's
  gameFrame();

  mpScenario->deleteUnits();
  EXPECT_EQ(mpScenario->getScene(), nullptr);
  EXPECT_EQ(mpScenario->getMsgInput(), nullptr);
  EXPECT_EQ(mpScenario->getScriptPlayer(0), nullptr);
  EXPECT_EQ(mpScenario->getScriptPlayer(1), nullptr);
  // Read from the field, since getObjectionComboController() would make a new controller and could
  // never show that the old one is gone.
  EXPECT_EQ(mpScenario->mObjectionComboCtrl.get(), nullptr);
  for (u32 n : {0u, 4u, 7u, 17u, 18u, 19u, 22u}) EXPECT_EQ(line(n), Names{}) << n;
  // The system message unit shares this line with the sub panel and the wallpaper. It alone
  // remains, so deleteUnits() has to pick out its own units and may not empty whole lines.
  EXPECT_EQ(line(sAppUnit::LINE_NOPAUSE_GUI), (Names{"uSysMsgGUI"}));
  // Goes through the slots as well as the lines, so that a unit which has ended but can still be
  // reached through its slot is noticed.
  for (u32 slot = 0; slot < sAppUnit::SLOT_NUM; ++slot) {
    if (slot != sAppUnit::SLOT_SysMsgGUI) {
      EXPECT_FALSE(mpUnits->isExistSlot(sAppUnit::Slot(slot))) << slot;
    }
  }
  // The checks above look at live units only. These frames let the unit system take the ended ones
  // off the line, and the count that follows checks that no GUI unit is left behind.
  gameFrame();
  gameFrame();
  EXPECT_EQ(mpUnits->countUnit(sAppUnit::LINE_GUI, &uAppGUI::DTI), 0u) << "deleted by the unit system";
}

TEST_F(ScenarioUnitsTest, AWallpaperThatIsThereIsKept) {
  mpUnits->createIOSWallpaperGUI();
  uIOSWallpaperGUI* wallpaper = mpUnits->getIOSWallpaperGUI();
  mpScenario->createUnits();
  EXPECT_EQ(mpUnits->getIOSWallpaperGUI().get(), wallpaper);
  // The wallpaper comes first here, while a plain createUnits() puts it after the sub panel. It
  // was on the line before the call, so this order as well as the pointer shows that it was not
  // made anew.
  EXPECT_EQ(line(sAppUnit::LINE_NOPAUSE_GUI), (Names{"uIOSWallpaperGUI", "uSubPanelCtrlGUI"}));
}

TEST_F(ScenarioUnitsTest, TheActivePlayerIsTheFirstRunningOne) {
  EXPECT_EQ(mpScenario->getActiveScriptPlayer(), nullptr) << "no players yet";
  // The number 2 means that no player is active. It is one past the last valid index, so a caller
  // must test for it before using it as an index.
  EXPECT_EQ(mpScenario->getActiveScriptPlayerNo(), 2);
  mpScenario->createUnits();
  struct Case {
    u32 flag0, flag1;
    s32 active;
    bool operable;
  };
  // The lower index wins. With RUN on player 0 and RUN | OP on player 1, player 0 is active and
  // the script is not operable, although player 1 would be. With OP on player 0 and RUN on player
  // 1, player 0 does not run, so player 1 is active.
  const Case cases[] = {
      {0, 0, 2, false},       {RUN, 0, 0, false},        {0, RUN, 1, false},         {0, RUN | OP, 1, true},
      {RUN, RUN | OP, 0, false}, {RUN | OP, RUN, 0, true}, {OP, RUN, 1, false},
  };
  for (const Case& c : cases) {
    setPlayers(c.flag0, c.flag1);
    SCOPED_TRACE(testing::Message() << c.flag0 << " " << c.flag1);
    EXPECT_EQ(mpScenario->getActiveScriptPlayerNo(), c.active);
    EXPECT_EQ(mpScenario->getActiveScriptPlayer(), c.active < 2 ? mpScenario->getScriptPlayer(u32(c.active)) : nullptr);
    EXPECT_EQ(mpScenario->isScriptOperable(), c.operable);
  }
}

TEST_F(ScenarioUnitsTest, TheRunningBitIsReadWholeWhileThePlayerChangesIt) {
  mpScenario->createUnits();
  uScriptPlayer* sub = mpScenario->getScriptPlayer(0);
  mpScenario->getScriptPlayer(1)->storeFlag(RUN);
  // Player 1 runs the whole time while this thread switches the running bit of player 0 on and
  // off. The reader may therefore see 0 or 1, but an answer of 2 would mean that it had found no
  // running player at all.
  std::thread writer([sub] {
    for (u32 i = 0; i < 2000; ++i) sub->storeFlag(i & 1 ? RUN | OP : OP);
  });
  for (u32 i = 0; i < 2000; ++i) {
    const s32 active = mpScenario->getActiveScriptPlayerNo();
    ASSERT_TRUE(active == 0 || active == 1) << active;
  }
  writer.join();
  // The last store has i = 1999, which is odd, so player 0 ends with RUN | OP. After the join the
  // answer is settled and must be 0.
  EXPECT_EQ(mpScenario->getActiveScriptPlayerNo(), 0);
}

TEST_F(ScenarioUnitsTest, OperabilityAsksInItsOrder) {
  makeFade();
  mpScenario->createUnits();
  mpUnits->createKokoroScope();
  mpUnits->createSpiritVision();
  mpUnits->createPointOutMovie();
  mpUnits->createPuzzleBox();
  gameFrame();
  uKokoroScope* scope = mpUnits->getKokoroScope();
  uSpiritVision* spirit = mpUnits->getSpiritVision();
  uPointOutMovie* movie = mpUnits->getPointOutMovie();
  uPuzzleBox* box = mpUnits->getPuzzleBox();
  ASSERT_TRUE(scope && spirit && movie && box);

  using S = sScenario;
  using K = uKokoroScope;
  struct Case {
    const char* what;
    u32 sceFlag, sceFlag2;
    s32 scopeSlot;
    bool spiritOp, movieOp, boxOp;
    u32 player;
    bool operable;
  };
  // Each row gives the units that must not be asked an answer opposite to the expected one where
  // it matters, so the result shows who was asked. In the first row the scope, the other modes and
  // the player would all agree, yet the lock wins. In the puzzle box row the player would say yes,
  // but the box says no and is asked earlier.
  const Case cases[] = {
      {"locked", S::SCE_FLAG_DECISION, S::SCE_FLAG2_LOCKED, K::SLOT_INPUT_WAIT, true, true, true, RUN | OP, false},
      {"a decision pending", S::SCE_FLAG_DECISION, 0, K::SLOT_POINTING, false, false, false, 0, true},
      {"an item presentation", S::SCE_FLAG_PRESENT, 0, K::SLOT_POINTING, false, false, false, 0, true},
      {"the point-out routine", S::SCE_FLAG_POINT_OUT, 0, K::SLOT_POINTING, false, false, false, 0, true},
      {"panel bit 0x100", S::SCE_FLAG_PANEL_0, 0, K::SLOT_POINTING, false, false, false, 0, true},
      {"panel bit 0x200", S::SCE_FLAG_PANEL_1, 0, K::SLOT_POINTING, false, false, false, 0, true},
      {"the examination continues", S::SCE_FLAG_EXAMINE_CONTINUE, 0, K::SLOT_POINTING, false, false, false, 0, true},
      {"the scope answers", S::SCE_FLAG_KOKORO, 0, K::SLOT_POINTING, true, true, true, RUN | OP, false},
      {"a scope outside its input leaves it to the player", S::SCE_FLAG_KOKORO, 0, K::SLOT_NONE, false, false, false,
       RUN | OP, true},
      {"a scope waiting for input answers", S::SCE_FLAG_KOKORO, 0, K::SLOT_INPUT_WAIT, false, false, false, 0, true},
      {"spirit vision answers", S::SCE_FLAG_SPIRIT | S::SCE_FLAG_PUZZLE_BOX, 0, K::SLOT_POINTING, true, false, false, 0,
       true},
      {"spirit vision before the box", S::SCE_FLAG_SPIRIT | S::SCE_FLAG_PUZZLE_BOX, 0, K::SLOT_POINTING, false, false,
       true, RUN | OP, false},
      {"the point-out movie answers", S::SCE_FLAG_POINT_OUT_MOVIE, 0, K::SLOT_POINTING, false, true, false, 0, true},
      {"the puzzle box answers", S::SCE_FLAG_PUZZLE_BOX, 0, K::SLOT_POINTING, false, false, false, RUN | OP, false},
      {"the running player answers", 0, 0, K::SLOT_INPUT_WAIT, true, true, true, RUN | OP, true},
      {"a running player that is not operable", 0, 0, K::SLOT_INPUT_WAIT, true, true, true, RUN, false},
      {"no player runs", 0, 0, K::SLOT_INPUT_WAIT, true, true, true, OP, false},
  };
  for (const Case& c : cases) {
    // All rows share the same scenario and units, so everything a row depends on is set again
    // here. The movie is the exception: once executed it stays started, even for rows with movieOp
    // false. That does no harm, because those rows do not set its scenario flag and it is not
    // asked.
    mpScenario->mSceFlag = c.sceFlag;
    mpScenario->mSceFlag2 = c.sceFlag2;
    // The scope has three outcomes while its flag is set: waiting for input gives yes, pointing
    // gives no, and no routine passes the question on to the player.
    scope->setRoutine(c.scopeSlot);
    // A play answers yes; a play-once play no, whatever the player says.
    spirit->setPlayMode(c.spiritOp ? uSpiritVision::PLAY_INVESTIGATE : uSpiritVision::PLAY_ONCE);
    // A play that has started answers operable; only one row asks it.
    if (c.movieOp) movie->execute();
    // A box at its end answers as the script does; one that runs no input
    // wait is not operable.
    box->mIsEnd = c.boxOp;
    // Player 1 is always stopped, so the row's player value alone decides once the question
    // reaches the script.
    setPlayers(c.player, 0);
    EXPECT_EQ(mpScenario->isOperable(), c.operable) << c.what;
  }
  scope->setRoutine(uKokoroScope::SLOT_NONE);

  // A mode whose unit is gone falls through to the next test.
  mpUnits->deleteSpiritVision();
  movie->execute();
  mpScenario->mSceFlag = S::SCE_FLAG_SPIRIT | S::SCE_FLAG_POINT_OUT_MOVIE;
  // With both players stopped the script can only say no. The yes below must come from the movie,
  // which is reached because the spirit vision flag is set but its unit no longer exists.
  setPlayers(0, 0);
  EXPECT_TRUE(mpScenario->isOperable());

  // A running fade refuses everything.
  mpScenario->mSceFlag = S::SCE_FLAG_DECISION;
  // A pending decision alone gives yes, as the table above shows, so the no below can come only
  // from the fade. It lasts 30 frames and one has run, which leaves it busy.
  mpFade->fadeOutMaster(30.0f);
  gameFrame();
  ASSERT_TRUE(mpFade->isBusy());
  EXPECT_FALSE(mpScenario->isOperable());
}

TEST_F(ScenarioUnitsTest, TheConsultHintStatePointsAtTheTargetStatement) {
  mpScenario->createUnits();
  mpScenario->addStatement(0, 0, 10, 5, 0);
  mpScenario->addStatement(0, 0, 11, 6, 0);
  mpScenario->addStatement(1, 7, 12, 8, 0);  // hidden while story flag (1, 7) is off
  struct Case {
    const char* what;
    bool consult;
    u32 player;
    u32 sceFlag;
    u8 target, consulted;
    s32 misses, key, current;
    s32 state;
  };
  // State 1 means that the current statement holds the target key, 2 that no enabled statement
  // holds it, and 0 that another statement does or that no hint is due. Key 6 is in slot 1 while
  // slot 0 is current, which gives 0. Key 8 belongs to the hidden slot 2 and gives 2 even with
  // that slot current, so a hidden statement never matches.
  const Case cases[] = {
      {"the current statement", true, RUN, 0x1, 1, 1, 2, 5, 0, 1},
      {"another statement", true, RUN, 0x1, 1, 1, 2, 6, 0, 0},
      {"no enabled statement has it", true, RUN, 0x1, 1, 1, 2, 9, 0, 2},
      {"a hidden statement counts as none", true, RUN, 0x1, 1, 1, 2, 8, 2, 2},
      {"the option is off", false, RUN, 0x1, 1, 1, 2, 5, 0, 0},
      {"no player runs", true, 0, 0x1, 1, 1, 2, 5, 0, 0},
      {"at the last statement", true, RUN, 0, 1, 1, 2, 5, 0, 0},
      {"no target", true, RUN, 0x1, 0, 1, 2, 5, 0, 0},
      {"not consulted", true, RUN, 0x1, 1, 0, 2, 5, 0, 0},
      {"one miss", true, RUN, 0x1, 1, 1, 1, 5, 0, 0},
  };
  for (const Case& c : cases) {
    mpScenario->mIsConsult = c.consult;
    setPlayers(0, c.player);
    mpScenario->mSceFlag = c.sceFlag;
    mpScenario->mIsHintTarget = c.target;
    mpScenario->mIsConsulted = c.consulted;
    mpScenario->mMissCount = c.misses;
    mpScenario->mHintTargetKey = c.key;
    mpScenario->mStatementNo = c.current;
    EXPECT_EQ(mpScenario->getConsultHintState(), c.state) << c.what;
  }
}

TEST_F(ScenarioUnitsTest, TheObjectionComboControllerIsMadeOnFirstUseOnTheEtcLine) {
  // createUnits() has not been called, so the getter alone must put the controller on its line.
  // The second call has to return the same unit, and the count of one shows that no spare was
  // made.
  uObjectionComboController* ctrl = mpScenario->getObjectionComboController();
  ASSERT_NE(ctrl, nullptr);
  EXPECT_EQ(ctrl->getMoveLine(), u32(sAppUnit::LINE_ETC));
  EXPECT_EQ(ctrl->getUnitGroup(), 0u);
  EXPECT_EQ(mpScenario->getObjectionComboController(), ctrl);
  EXPECT_EQ(mpUnits->countUnit(sAppUnit::LINE_ETC, &uObjectionComboController::DTI), 1u);
}

TEST_F(ScenarioUnitsTest, TheSceneSPlaceDrivesTopicsInsightAndPsycho) {
  mpScenario->createUnits();
  uScene* scene = mpScenario->getScene();
  ASSERT_NE(scene, nullptr);
  // The place used by the queries below comes from this field of the scene unit. The topics are
  // stored for each place, and only the pending pair at the scene's own place counts.
  scene->mBgNo = 5;
  mpScenario->setTopic(5, 1, 10);
  mpScenario->setTopic(6, 2, 20);
  mpScenario->setTopicNext(6, 2, 3, 30);
  EXPECT_FALSE(mpScenario->hasTopicNextHere()) << "the pending topic is elsewhere";
  mpScenario->setTopicNext(5, 1, 4, 40);
  EXPECT_TRUE(mpScenario->hasTopicNextHere());

  struct Case {
    const char* what;
    u32 sceFlag;
    u32 place;
    s32 target1;
    bool insight, psycho;
  };
  const Case cases[] = {
      {"the scene's place", 0, 5, 0, true, true},
      {"another place", 0, 6, 0, false, false},
      {"a target is set", 0, 5, 1, false, false},
      {"insight anywhere", sScenario::SCE_FLAG_INSIGHT_ANYWHERE, 6, 1, true, false},
  };
  for (const Case& c : cases) {
    // Setting a place adds it to those already set. Without the clear, place 5 from the first row
    // would still be on in the second, and the scene at place 5 would wrongly be accepted there.
    mpScenario->clearInsight();
    mpScenario->clearPsycho();
    mpScenario->mSceFlag = c.sceFlag;
    mpScenario->setInsightPlace(true, c.place, 0);
    mpScenario->setPsychoPlace(true, c.place, 0);
    mpScenario->setInsightTarget(0, c.target1);
    mpScenario->setPsychoTarget(0, c.target1);
    EXPECT_EQ(mpScenario->isInsightAvailable(), c.insight) << c.what;
    EXPECT_EQ(mpScenario->isPsychoAvailable(), c.psycho) << c.what;
  }

  // The listed backgrounds go by the layout on show, not by the place.
  scene->mBgNo = 5;
  // The background number stays 5 for all the rows, so a test that went by the place would give
  // the same answer each time. A layout of -1 is not listed either.
  for (const auto& [layout, listed] :
       {std::pair{5, true}, std::pair{8, false}, std::pair{26, true}, std::pair{-1, false}}) {
    scene->mLayoutNo = layout;
    EXPECT_EQ(mpScenario->isListedBg(), listed) << layout;
  }
  scene->mBgNo = 40;  // a place past the tables
  EXPECT_FALSE(mpScenario->hasTopicNextHere());
  EXPECT_FALSE(mpScenario->isPsychoAvailable());

  // The last table row left the insight-anywhere flag set. It is cleared so that insight depends
  // on the scene again and the missing scene can be seen to refuse it.
  mpScenario->mSceFlag = 0;
  mpScenario->deleteUnits();
  EXPECT_FALSE(mpScenario->hasTopicNextHere()) << "no scene";
  EXPECT_FALSE(mpScenario->isInsightAvailable());
}

TEST_F(ScenarioUnitsTest, TheEmotionScopeStartsWithItsDemoBitAndSoundKind) {
  // The kind's request table from builder files.
  KxTestFileRoot root;
  nativeSetResourceRoot(root.path().c_str());
  // The builder writes the request table for this one sound kind. The files have to be there
  // before startKokoro() loads the kind.
  kxtest::GameSoundFiles sounds;
  sounds.seKinds = {sScenario::SE_KIND_KOKORO};
  ASSERT_TRUE(sounds.write([&](const std::string& path, const std::string& bytes) { return root.write(path, bytes); }));
  // Declared before the sound, so it is destroyed after it and the sound system still has its
  // resource system while it shuts down.
  sAppResource resource;
  const std::unique_ptr<sAppSound> sound(kxtest::newSoundWithoutThreads());  // gone on every path
  sound->init();
  mpScenario->startKokoro(3);
  EXPECT_TRUE(mpScenario->isKokoroMode());
  ASSERT_TRUE(mpUnits->isExistKokoroScope());
  EXPECT_EQ(mpUnits->getKokoroScope()->mScope, 3u);
  EXPECT_TRUE(mpUnits->isExistKokoroDemoGUI());
  EXPECT_TRUE(sound->isSeLoaded(sScenario::SE_KIND_KOKORO));
  // Ending the scope has to undo all that the start did: the mode bit, both units and the loaded
  // sound kind.
  mpScenario->endKokoro();
  EXPECT_FALSE(mpScenario->isKokoroMode());
  EXPECT_FALSE(mpUnits->isExistKokoroScope() || mpUnits->isExistKokoroDemoGUI());
  EXPECT_FALSE(sound->isSeLoaded(sScenario::SE_KIND_KOKORO));
}

TEST_F(ScenarioUnitsTest, StatementEditsTakeTheMutexWhenEitherLockFlagIsSet) {
  struct Case {
    bool own, multi;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(testing::Message() << "own " << c.own << " multi " << c.multi);
    mpScenario->clearStatement();
    // The earlier round leaves the table full, so it is emptied before the threads start.
    // Otherwise every add of the second round would be refused.
    mpScenario->setOwnLock(c.own);
    if (c.multi) cSystem::setMultiThread(true);
    // Each pass adds a statement and then searches the table for its label, so writes and reads
    // from the two threads overlap.
    auto add = [this](s32 first) {
      for (s32 i = first; i < first + 6; ++i) {
        mpScenario->addStatement(0, 0, i, i, 0);
        mpScenario->setStatementByLabel(i);
      }
    };
    std::thread other(add, 100);
    add(200);
    other.join();
    if (c.multi) cSystem::setMultiThread(false);
    mpScenario->setOwnLock(false);
    // Ten of the twelve fit; the refused ones leave the table whole.
    EXPECT_EQ(mpScenario->mStatementNum, 10);
    // The counter alone could be right even if two threads had written the same slot. Adding up
    // the enable marks shows that ten different slots were filled: the two threads try 6 + 6 = 12
    // adds and two are refused.
    u32 used = 0;
    for (const sScenario::cStatement& s : mpScenario->mStatement) used += s.enable;
    EXPECT_EQ(used, 10u);
  }
}

namespace {

// Puts the two mode archives and the sound files of all kinds under the fixture's root, so loads
// go through the resource and sound systems. No unit system is set up here.
class ScenarioModeArchiveTest : public AppResourceFixture {
 protected:
  void SetUp() override {
    AppResourceFixture::SetUp();
    kxtest::GameSoundFiles sounds;
    sounds.seKinds = kxtest::GameSoundFiles::allKinds();
    ASSERT_TRUE(sounds.write([&](const std::string& path, const std::string& bytes) { return mRoot.write(path, bytes); }));
    mpSound = kxtest::newSoundWithoutThreads();
    mpSound->init();
    mpScenario = new sScenario;
    for (const char* name : {"insight_jpn", "psycho_jpn"})
      ASSERT_TRUE(writeNative(std::string("archive/") + name + ".arc",
                              KxArchiveBuilder().add(name, rTestBlob::DTI.getId(), name).build()));
  }
  void TearDown() override {
    // The scenario goes before the sound and the resource system it loads through, and the base
    // takes down the resource system last.
    delete mpScenario;
    delete mpSound;
    AppResourceFixture::TearDown();
  }
  u32 modeList() const { return mpResource->getArchiveCount(sAppResource::LIST_MODE); }

  sAppSound* mpSound = nullptr;
  sScenario* mpScenario = nullptr;
};

}  // namespace

TEST_F(ScenarioModeArchiveTest, InsightAndPsychoAddTheirArchiveOnceAndTheSoundOnlyWhenWaiting) {
  struct Mode {
    const char* archive;
    s32 seKind;
    void (*load)(sScenario&, bool);
    void (*release)(sScenario&);
    bool (*isLoadResource)(const sScenario&);
  };
  // Lambdas without captures turn into plain function pointers, so one loop can drive both modes.
  // The two load marks have different types, hence the comparison with 0 for insight.
  const Mode modes[] = {
      {"archive\\insight_jpn", sScenario::SE_KIND_INSIGHT, [](sScenario& s, bool sync) { s.loadInsight(sync); },
       [](sScenario& s) { s.releaseInsight(); },
       [](const sScenario& s) { return s.mInsightInfo.isLoadResource != 0; }},
      {"archive\\psycho_jpn", sScenario::SE_KIND_PSYCHO, [](sScenario& s, bool sync) { s.loadPsycho(sync); },
       [](sScenario& s) { s.releasePsycho(); },
       [](const sScenario& s) { return s.mPsychoInfo.isLoadResource; }},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.archive);
    m.load(*mpScenario, true);
    EXPECT_EQ(modeList(), 1u);
    EXPECT_TRUE(mpResource->isLoadedArchive(m.archive));
    EXPECT_TRUE(mpSound->isSeLoaded(m.seKind));
    EXPECT_TRUE(m.isLoadResource(*mpScenario));
    m.load(*mpScenario, true);  // already there: only marked
    EXPECT_EQ(modeList(), 1u);

    // One release undoes two loads. The load mark is a yes or no and not a count, so calls to load
    // and release need not be paired.
    m.release(*mpScenario);
    EXPECT_EQ(modeList(), 0u);
    EXPECT_FALSE(mpSound->isSeLoaded(m.seKind));
    EXPECT_FALSE(m.isLoadResource(*mpScenario));

    m.load(*mpScenario, false);  // in the background, without the sound
    EXPECT_EQ(modeList(), 1u);
    EXPECT_FALSE(mpSound->isSeLoaded(m.seKind));
    EXPECT_TRUE(m.isLoadResource(*mpScenario));
    // Asks for the same archive at once, so the background load is complete before the release.
    // The request gives the test a reference of its own, which it hands back on the next lines.
    cResource* archive = mpResource->getResource(&rArchive::DTI, m.archive, sResource::REQUEST_NOW);
    ASSERT_NE(archive, nullptr);
    archive->release();
    m.release(*mpScenario);
    EXPECT_EQ(modeList(), 0u);
    m.release(*mpScenario);  // a second release finds nothing to do
    EXPECT_EQ(modeList(), 0u);
  }
}
