// The game's screen system inside the game's main system, run headless on
// its game thread: faded changes with their states and fade frames, changes
// at once, restarts, the scenario start requests and the start-up check
// requests, and what a game screen's start and end do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/sRender.h"
#include "game/character/uQuakeEffect.h"
#include "game/framework/aAppArea.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppResource.h"
#include "engine/core/KxBytes.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/character/uBigFaceBgGUI.h"
#include "game/character/uScene.h"
#include "game/character/uSceneDemoCtrl.h"
#include "game/court/uCourtFileGUI.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/court/uTestimonyGUI.h"
#include "game/framework/uTopViewGUI.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/uIOSWallpaperGUI.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/aScenario.h"
#include "game/script/aScenarioPreJump.h"
#include "game/script/sScenario.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uEventcutGUI.h"
#include "game/script/uMsgInput.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "game/script/uTextcutGUI.h"
#include "game/investigation/uInvestigationEvidenceBgGUI.h"
#include "game/investigation/uInvestigationMainGUI.h"
#include "game/investigation/uTextcutGUIImpl.h"
#include "game/script/uThumbnailGUI.h"
#include "tests/support/GameMainFixture.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/AppParamTables.h"
#include "tests/support/KxSoundCalls.h"

// Two screens of the test. What their starts and ends saw is read by the
// test thread after the game thread's job has finished.
struct ScreenLog {
  int starts = 0;
  int ends = 0;
  // Starts at -1, which no cover value seen here reaches, so a screen that never ended can't pass
  // for one that ended uncovered at 0 or fully covered at 1.
  f32 coverAtEnd = -1.0f;  // the master fader of display M when the screen ended
};
// Globals, because the game makes the screens from their DTI and the tests never hold a screen
// object. SetUp clears both, so the counts are per test and include the first screen's own start.
ScreenLog gLogA, gLogB;

class aTestScreenA : public aAppArea {
  KX_DECLARE_DTI(aTestScreenA)
 public:
  void start() override {
    aAppArea::start();
    ++gLogA.starts;
  }
  void end() override {
    // The cover is read before the base end runs. Without a fade system the log keeps its old
    // value instead of dereferencing null.
    if (sAppFade* fade = sAppFade::get()) gLogA.coverAtEnd = fade->mpMasterFader[APP_DISP_M]->mValue.x;
    ++gLogA.ends;
    aAppArea::end();
  }
};

// Starts with the scenario's units and an archive in every list.
class aTestScreenB : public aAppArea {
  KX_DECLARE_DTI(aTestScreenB)
 public:
  void start() override {
    aAppArea::start();
    ++gLogB.starts;
    // These units and archives are there so that leaving the screen has something to clean up.
    // List 0 is left out because it is the common list, which must outlive a screen change.
    sScenario::get()->createUnits();
    for (u32 list = 1; list < sAppResource::ARCHIVE_LIST_MAX; ++list)
      sAppResource::get()->addArchive(list, "archive\\test_screen_jpn", false);
  }
  void end() override {
    if (sAppFade* fade = sAppFade::get()) gLogB.coverAtEnd = fade->mpMasterFader[APP_DISP_M]->mValue.x;
    ++gLogB.ends;
    aAppArea::end();
  }
};

// The DTI is how a test names a screen: change requests take its address, and current() returns
// one to compare with it.
KX_DEFINE_DTI(aTestScreenA, aAppArea, 0);
KX_DEFINE_DTI(aTestScreenB, aAppArea, 0);

namespace {

class AppAreaRoad : public kxtest::GameMainTest {
 protected:
  void SetUp() override {
    // Scenario 0's script table: rows 1 and 2 stand at the same place.
    nativeSetResourceRoot(mRoot.path().c_str());
    // The row index is the scene number a jump looks up. Chapter 2, scene 5 stands at indices 1
    // and 2, so a search that takes the first match gives 1, and one that takes the last gives 2.
    AppParamTables::Rows rows;
    for (const auto& [chapter, scene] : {std::pair{"0", "0"}, {"2", "5"}, {"2", "5"}, {"3", "1"}})
      rows.push_back({{"script", "s"}, {"storage", "1"}, {"label", "L"}, {"chapter", chapter}, {"scene", scene}});
    ASSERT_TRUE(AppParamTables::writeFile(mRoot.path() + "/nativeIOS", "APP_PARAM_ID_SCRIPT_00", rows));
    // The resource root and the table come before the base set-up, so they are already in place
    // when the game starts. The base may skip the test, and then the code below must not touch
    // mpMain.
    kxtest::GameMainTest::SetUp();
    if (IsSkipped()) return;
    gLogA = {};
    gLogB = {};
    mpArea = mpMain->getArea();
    // The first screen, entered at once.
    onGame([&] { mpArea->changeArea(&aTestScreenA::DTI); });
    // A change at once still needs frames before the new screen's start has run. The assertion
    // makes sure that each test begins with screen A started exactly once.
    for (int i = 0; i < 4; ++i) frame();
    ASSERT_EQ(gLogA.starts, 1);
  }

  // Callers capture locals by reference and read them right after this call, so it relies on run()
  // returning only when the job is done.
  void onGame(std::function<void()> job) { mpGame->run(std::move(job)); }
  // Call this inside an onGame job, as the tests do, since the fader belongs to state the game
  // thread changes.
  uMasterFader* master() const { return sAppFade::get()->mpMasterFader[APP_DISP_M].get(); }
  const KxDTI* current() {
    // Stays null if no screen is current, so a comparison with a DTI fails rather than crashes.
    const KxDTI* dti = nullptr;
    onGame([&] {
      if (const cArea* a = mpArea->getCurrentArea()) dti = a->getDTI();
    });
    return dti;
  }

  // The classes of a line's live units outside STATIC, front to back.
  std::vector<const KxDTI*> screenUnits(u32 line) {
    // Static units are skipped because they don't belong to a screen. Units in the KILL or DEAD
    // state can still be linked into the line, so they are skipped too; otherwise a screen that
    // has just ended would seem to have left units behind.
    std::vector<const KxDTI*> out;
    onGame([&] {
      for (cUnit* u = mpMain->getUnit()->getMoveLine(line)->getHead(); u; u = u->getNext())
        if (!(u->getUnitGroup() & sAppUnit::MASK_STATIC) && u->getBeFlag() != cUnit::STATE_KILL &&
            u->getBeFlag() != cUnit::STATE_DEAD)
          out.push_back(u->getDTI());
    });
    return out;
  }

  // Frames until the change state is idle again; the state after each frame.
  std::vector<s32> runChange(int limit = 60) {
    // The state is sampled after each frame, so the request state itself is not in the list, while
    // the final CHANGE_IDLE is. If the change gets stuck, the loop ends after `limit` frames with
    // no idle entry, and the comparison with expectedStates fails instead of hanging.
    std::vector<s32> states;
    for (int i = 0; i < limit; ++i) {
      frame();
      s32 state = 0;
      onGame([&] { state = mpArea->getChangeState(); });
      states.push_back(state);
      if (state == sAppArea::CHANGE_IDLE) break;
    }
    return states;
  }
  // Frames until the master fader of display M has uncovered the screen.
  int runFadeIn(int limit = 60) {
    // The fader is checked before each frame, so the result is the number of frames that were
    // needed: 0 if it was already at rest, and `limit` if it never finished.
    for (int i = 0; i < limit; ++i) {
      bool busy = true;
      onGame([&] { busy = master()->isBusy(); });
      if (!busy) return i;
      frame();
    }
    return limit;
  }

  void TearDown() override {
    // The game is taken down first, so the root is withdrawn only once nothing in the game can
    // still load from it.
    kxtest::GameMainTest::TearDown();
    nativeSetResourceRoot(nullptr);
  }

  KxTestFileRoot mRoot;
  // Borrowed from mpMain, so it must not be used after the base TearDown.
  sAppArea* mpArea = nullptr;
};

// The states after each frame of a change whose master faders run for
// `fadeFrames` frames from the request's first step on (at least that frame).
std::vector<s32> expectedStates(int fadeFrames) {
  // For 8 fade frames the list is eight CHANGE_FADE_OUT entries and then switch, fade-in and idle,
  // 11 in all. For 1 or less it is one fade-out entry and the same three, 4 in all.
  std::vector<s32> s(size_t(fadeFrames > 1 ? fadeFrames : 1), sAppArea::CHANGE_FADE_OUT);
  s.push_back(sAppArea::CHANGE_SWITCH);
  s.push_back(sAppArea::CHANGE_FADE_IN);
  s.push_back(sAppArea::CHANGE_IDLE);
  return s;
}

}  // namespace

TEST_F(AppAreaRoad, AFadedChangeSwitchesBehindTheCoverAndTheNewScreenStartsClean) {
  sAppResource* resource = mpMain->getResource();
  u32 commonArchives = 0;
  sAppSound* sound = mpMain->getSound();
  onGame([&] {
    // The common list's count is taken before the change, to be compared after both changes. The
    // sound log is cleared here so that the exact list below holds only calls made from this
    // request on.
    commonArchives = resource->getArchiveCount(sAppResource::LIST_COMMON);
    kxtest::soundCalls(sound).clear();
    mpArea->requestChangeArea(&aTestScreenB::DTI, 3, 8.0f, -1.0f);
  });
  EXPECT_EQ(runChange(), expectedStates(8));
  // The old screen ended once the screen was covered; the new one starts a frame later.
  EXPECT_EQ(gLogA.ends, 1);
  // A value below 1 would mean that the player could have seen the old screen being torn down.
  EXPECT_EQ(gLogA.coverAtEnd, 1.0f);
  EXPECT_EQ(gLogB.starts, 0);
  // The fade-in was asked for as -1, so it takes the fade-out's length of 8. The new screen starts
  // during these frames, which is why its start count goes from 0 above to 1 below.
  EXPECT_EQ(runFadeIn(), 8) << "eight fade-in frames after the switch's";
  EXPECT_EQ(gLogB.starts, 1);
  EXPECT_EQ(current(), &aTestScreenB::DTI);
  onGame([&] {
    // The request, the fade-out and the new screen's start stop the sounds.
    std::vector<std::string> ops;
    for (const kxtest::SoundCall& c : kxtest::soundCalls(sound).calls()) {
      ops.push_back(c.op);
      if (ops.back() == "stopAllStreamFade") {
        // The fade time is in milliseconds: 8 frames at 30 a second are 266.67, cut to 266.
        EXPECT_EQ(c.args[0], 266) << "8 frames";
      }
      if (ops.back() == "stopRequest") {
        EXPECT_EQ(c.args[0], -1);
        EXPECT_EQ(c.owner, sSound::ANY_OWNER);
      }
    }
    // The whole sequence is compared, so an extra, missing or reordered sound call fails the test.
    EXPECT_EQ(ops, (std::vector<std::string>{"stopAllLoopSe", "stopAllStreamFade", "stopAllLoopSe", "stopRequest",
                                             "stopAllStream", "resetVolumes", "resetBgmVolume", "resetSeVolume",
                                             "clearSeOf"}));
    EXPECT_EQ(mpArea->getParam(), 3);
    for (u32 list = 1; list < sAppResource::ARCHIVE_LIST_MAX; ++list)
      EXPECT_EQ(resource->getArchiveCount(list), 1u) << list;
  });
  // The scenario's units, in their order on their lines.
  using List = std::vector<const KxDTI*>;
  // The comparison covers order as well as content. The order units are created in decides their
  // place on the line, so moving a creation in createUnits shows up here.
  EXPECT_EQ(screenUnits(sAppUnit::LINE_GUI),
            (List{&uObjectionGUI::DTI, &uMsgWndGUI::DTI, &uBackLogGUI::DTI, &uTestimonyGUI::DTI, &uThumbnailGUI::DTI, &uMentalGaugeGUI::DTI,
                  &uCourtFileGUI::DTI, &uEventcutGUI::DTI, &uTextcutGUIImpl::DTI, &uTextcutGUIImpl::DTI,
                  &uTextcutGUI::DTI, &uTopViewGUI::DTI, &uBigFaceBgGUI::DTI, &uInvestigationMainGUI::DTI,
                  &uInvestigationEvidenceBgGUI::DTI}));
  EXPECT_EQ(screenUnits(sAppUnit::LINE_NOPAUSE_GUI), (List{&uSubPanelCtrlGUI::DTI, &uIOSWallpaperGUI::DTI}));
  // The scene made its demo controller at its set-up.
  EXPECT_EQ(screenUnits(sAppUnit::LINE_LAYOUT), (List{&uScene::DTI, &uSceneDemoCtrl::DTI}));
  EXPECT_EQ(screenUnits(sAppUnit::LINE_SCRIPT), (List{&uScriptPlayer::DTI, &uScriptPlayer::DTI}));
  EXPECT_EQ(screenUnits(sAppUnit::LINE_SYSTEM), (List{&uMsgInput::DTI}));
  const sScenario* scenario = mpMain->getScenario();
  onGame([&] { EXPECT_EQ(scenario->getScriptPlayer(1)->getDTI(), &uScriptPlayer::DTI); });

  // Back to the first screen: the second one's unit and lists 1-5 go, list 0 stays.
  onGame([&] { mpArea->requestChangeArea(&aTestScreenA::DTI, 0, 4.0f, 0.0f); });
  EXPECT_EQ(runChange(), expectedStates(4));
  EXPECT_EQ(gLogB.ends, 1);
  EXPECT_EQ(gLogB.coverAtEnd, 1.0f);
  // Here the fade-in is 0 rather than -1, and the result is again the fade-out's length, now 4.
  EXPECT_EQ(runFadeIn(), 4) << "a fade-in of 0 fades in over the fade-out";
  for (u32 line : {sAppUnit::LINE_GUI, sAppUnit::LINE_NOPAUSE_GUI, sAppUnit::LINE_LAYOUT, sAppUnit::LINE_SCRIPT,
                   sAppUnit::LINE_SYSTEM})
    EXPECT_EQ(screenUnits(line), List{}) << line;
  // The scenario's own pointers are checked besides the lines: a pointer left set after its unit
  // had died would dangle.
  onGame([&] {
    EXPECT_FALSE(mpMain->getUnit()->isExistMsgWndGUI());
    EXPECT_EQ(scenario->getScene(), nullptr);
    EXPECT_EQ(scenario->getScriptPlayer(0), nullptr);
    EXPECT_EQ(scenario->getMsgInput(), nullptr);
    for (u32 list = 1; list < sAppResource::ARCHIVE_LIST_MAX; ++list)
      EXPECT_EQ(resource->getArchiveCount(list), 0u) << list;
    EXPECT_EQ(resource->getArchiveCount(sAppResource::LIST_COMMON), commonArchives);
  });
  // One start comes from SetUp and one from the return to this screen.
  EXPECT_EQ(gLogA.starts, 2);
}

TEST_F(AppAreaRoad, TheFadeInFollowsTheFadeOutUnlessItIsPositive) {
  struct Case {
    f32 fadeOut, fadeIn, expected;
  };
  for (const Case& c : {Case{6, 0, 6}, Case{6, -1, 6}, Case{6, 2, 2}, Case{3, 10, 10}}) {
    // The target is the class that is already current. Such a request is still a full change with
    // its fades, so one screen serves all the cases.
    onGame([&] { mpArea->requestChangeArea(&aTestScreenA::DTI, 0, c.fadeOut, c.fadeIn); });
    runChange();
    onGame([&] {
      // When runChange returns, the fade-in is already set up on the fader, so its length can be
      // read from there. For 3 out and 10 in it is 10; for 6 out and 0 in it is 6. A start value
      // of 1 shows that it begins from the full cover.
      EXPECT_EQ(master()->mFrameMax, c.expected) << c.fadeOut << " " << c.fadeIn;
      EXPECT_EQ(master()->mStart.x, 1.0f);
    });
    // Lets the screen open fully, because a fader that still covers would skip the next case's
    // fade-out.
    runFadeIn();
  }
}

TEST_F(AppAreaRoad, ANullNextAreaRestartsTheCurrentScreenBehindTheFade) {
  onGame([&] { mpArea->requestChangeArea(nullptr, 0, 5.0f, 5.0f); });
  EXPECT_EQ(runChange(), expectedStates(5));
  EXPECT_EQ(gLogA.ends, 1);
  EXPECT_EQ(gLogA.coverAtEnd, 1.0f);
  // The change is idle one frame before the restarted screen's start runs, so the start count
  // would still be 1 without this frame.
  frame();
  EXPECT_EQ(gLogA.starts, 2);
  EXPECT_EQ(current(), &aTestScreenA::DTI);
}

TEST_F(AppAreaRoad, ACoveringMasterFaderIsNotRestarted) {
  // A length of 0 covers the screen at once, so one frame is enough for the value to be 1.
  onGame([&] { sAppFade::get()->fadeOutMaster(0.0f); });
  frame();
  onGame([&] {
    ASSERT_EQ(master()->mValue.x, 1.0f);
    mpArea->requestChangeArea(&aTestScreenB::DTI, 0, 8.0f, 8.0f);
  });
  // No fade-out frames: the cover is already there.
  EXPECT_EQ(runChange(), expectedStates(1));
  onGame([&] { EXPECT_EQ(master()->mFrameMax, 8.0f) << "only the fade-in ran"; });
}

TEST_F(AppAreaRoad, ANewRequestRestartsTheChangeWithTheNewTarget) {
  onGame([&] { mpArea->requestChangeArea(&aTestScreenB::DTI, 0, 8.0f, 8.0f); });
  // Four frames are half of the fade-out, so the switch has not happened yet and the first target
  // can still be replaced.
  for (int i = 0; i < 4; ++i) frame();
  // A null target means the current screen, which is still A. So B must never start, and A starts
  // a second time.
  onGame([&] { mpArea->requestChangeArea(nullptr, 0, 8.0f, 8.0f); });
  runChange();
  frame();
  EXPECT_EQ(gLogB.starts, 0);
  EXPECT_EQ(gLogA.starts, 2);
}

TEST_F(AppAreaRoad, AScreenStartStopsTheQuakesAndSwitchesTheRenderModeOn) {
  onGame([&] {
    // A looping quake doesn't end by itself within the two frames below, so finding it stopped is
    // the work of the screen's start.
    sAppEffect::get()->mpQuakeEffect[0]->requestLoop(3);
    mpMain->setRenderMode(false);
    mpArea->changeArea(&aTestScreenB::DTI);
  });
  frame();
  frame();
  ASSERT_EQ(gLogB.starts, 1);
  onGame([&] {
    EXPECT_FALSE(sAppEffect::get()->mpQuakeEffect[0]->isRunning());
    // The render mode is read through the scene's MSAA type, which is 2 when the mode is on.
    EXPECT_EQ(mpMain->getRender()->getSceneMSAAType(), 2u);
  });
}

TEST_F(AppAreaRoad, AScreenStartResetsTheScriptVolumesTheOverrideAndTheRememberedBgm) {
  sAppSound* sound = mpMain->getSound();
  // A record whose remembered BGM is 300 (nothing plays without sound data).
  std::vector<u8> record(sAppSound::SAVE_SIZE, 0);
  sAppSound::initSaveRecord(record.data());
  kxWrite32(record.data() + SoundSaveRecord::BGM_NO, 300);
  struct Case {
    bool locked;
    f32 bgmAfter;
  };
  // The BGM lock keeps the BGM volume; the SE side resets whatever it holds.
  const Case cases[] = {{false, 1.0f}, {true, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locked);
    // Each value set here differs from the one a reset gives, so a reset that doesn't happen is
    // noticed. With the lock on, the BGM volume must keep its 0; without it, it returns to 1.
    onGame([&] {
      sound->setBgmScriptVolume(0.0f, 0);
      sound->setSeScriptVolume(0.2f, 0);
      sound->setSeOf(2, 5, 0, 0.3f);
      sound->restoreStream(record.data(), 0);
      ASSERT_EQ(sound->getKeptBgmNo(), 300);
      // The flag must be set before the change, since the screen's start is what reads it.
      if (c.locked) sAppFlag::get()->onFlag(0, sAppSound::SYS_FLAG_BGM_LOCK);
      mpArea->changeArea(&aTestScreenB::DTI);
    });
    frame();
    frame();
    onGame([&] {
      EXPECT_EQ(sound->getBgmScriptVolume(), c.bgmAfter);
      EXPECT_EQ(sound->getSeScriptVolume(), 1.0f);
      // SE_KIND_NUM and -1 stand for no sound effect being singled out, in place of the kind 2 and
      // number 5 set above.
      EXPECT_EQ(sound->getSeOfKind(), sAppSound::SE_KIND_NUM);
      EXPECT_EQ(sound->getSeOfNo(), -1);
      EXPECT_EQ(sound->getKeptBgmNo(), -1);
      sAppFlag::get()->offFlag(0, sAppSound::SYS_FLAG_BGM_LOCK);
    });
  }
}

TEST_F(AppAreaRoad, AChangeAtOnceResetsThePauseTheFrameRateAndTheSnapshot) {
  sAppSaveData* save = mpMain->getSavedata();
  struct Case {
    u32 startKind;
    bool snapshotKept;
  };
  for (const Case& c : {Case{sAppSaveData::START_SCENE, false}, Case{sAppSaveData::START_RETRY, true}}) {
    onGame([&] {
      save->mStartRequest = c.startKind;
      save->takeSnapshot();
      mpMain->getUnit()->setPause(true);
      mpMain->setFrameRateMode(true);
      mpArea->changeArea(&aTestScreenB::DTI);
      // These checks sit in the same job as changeArea, with no frame between, so the resets must
      // happen in the call itself and not in the new screen's start.
      EXPECT_EQ(save->isSnapshotValid(), c.snapshotKept) << std::hex << c.startKind;
      // The mask names the groups that move, so a set pause bit means that the pause has been
      // lifted.
      EXPECT_TRUE(mpMain->getUnit()->getMoveMask() & sAppUnit::MASK_PAUSE);
      EXPECT_EQ(mpMain->getFps(), 30.0f);
    });
    frame();
    EXPECT_EQ(current(), &aTestScreenB::DTI);
  }
  // A restart keeps no snapshot, whatever the start kind.
  onGame([&] {
    save->takeSnapshot();
    // The start request is still START_RETRY from the last case, which would let changeArea keep
    // the snapshot. The reload has to drop it all the same.
    mpArea->reloadArea();
    EXPECT_FALSE(save->isSnapshotValid());
  });
}

TEST_F(AppAreaRoad, OnlyTheScenarioScreenGetsANewSystemMessageWindow) {
  sAppUnit* hub = mpMain->getUnit();
  // An earlier window may be gone by the time it is compared, so this pointer is only compared and
  // never dereferenced.
  cUnit* window = nullptr;
  onGame([&] {
    hub->createSysMsgGUI();
    window = hub->getSysMsgGUI().get();
    // Changing to a test screen must leave the window alone; the next change, to aScenario, must
    // replace it within the call.
    mpArea->changeArea(&aTestScreenB::DTI);
    EXPECT_EQ(hub->getSysMsgGUI().get(), window);
    mpArea->changeArea(&aScenario::DTI);
    EXPECT_NE(hub->getSysMsgGUI().get(), window);
    window = hub->getSysMsgGUI().get();
  });
  frame();
  frame();
  EXPECT_EQ(current(), &aScenario::DTI);
  // A restart of the scenario screen renews it again.
  onGame([&] {
    mpArea->reloadArea();
    EXPECT_NE(hub->getSysMsgGUI().get(), window);
    EXPECT_NE(hub->getSysMsgGUI().get(), nullptr);
  });
}

TEST_F(AppAreaRoad, SceneJumpsAndRestartsStoreTheStartAndPassThroughThePreJumpScreen) {
  sAppSaveData* save = mpMain->getSavedata();
  const s32 chapter = 2, scene = 5, found = 1;  // the first of the two rows there
  struct Case {
    u32 kind;  // a chapter start is the new-game form of the jump
    s32 scenarioNo, chapterNo, sceneValue, sceneNo;
  };
  // The first two cases find the row at index 1 through either form of the jump. The others name a
  // chapter and a scene that the table doesn't have, and store -1. The jump still goes ahead then,
  // so callers can't take the screen change as proof that the scene was found.
  for (const Case& c : {Case{sAppSaveData::START_SCENE, 0, chapter, scene, found},
                        Case{sAppSaveData::START_CHAPTER, 0, chapter, scene, found},
                        Case{sAppSaveData::START_SCENE, 0, 99999, 3, -1},
                        Case{sAppSaveData::START_CHAPTER, 0, chapter, -2, -1}}) {
    onGame([&] {
      if (c.kind == sAppSaveData::START_CHAPTER)
        mpArea->jumpScenarioNew(c.scenarioNo, c.chapterNo, c.sceneValue);
      else
        mpArea->jumpScenario(c.scenarioNo, c.chapterNo, c.sceneValue);
      EXPECT_EQ(save->mStartRequest, c.kind);
      EXPECT_EQ(save->mStartScenarioNo, c.scenarioNo);
      EXPECT_EQ(save->mStartChapterNo, c.chapterNo);
      EXPECT_EQ(save->mStartSceneNo, c.sceneNo) << c.chapterNo << " " << c.sceneValue;
    });
    // Only one frame is run, so that the pre-jump screen is caught while it is still current.
    frame();
    EXPECT_EQ(current(), &aScenarioPreJump::DTI);
  }
  // Restarts take the scenario's own position; a retry keeps the snapshot of the scene's start.
  sScenario* scenario = mpMain->getScenario();
  for (bool keep : {false, true}) {
    onGame([&] {
      // The three numbers differ from each other, so a swapped field is noticed. The start request
      // is cleared as well, to keep a value from the jumps above from passing the check.
      scenario->mScenarioNo = 3;
      scenario->mChapterNo = 120;
      scenario->mSceneNo = 7;
      save->mStartRequest = 0;
      save->takeSnapshot();
      if (keep)
        mpArea->restartScenarioKeep();
      else
        mpArea->restartScenario();
      EXPECT_EQ(save->mStartRequest, keep ? sAppSaveData::START_RETRY : sAppSaveData::START_SCENE);
      EXPECT_EQ(save->mStartScenarioNo, 3);
      EXPECT_EQ(save->mStartChapterNo, 120);
      EXPECT_EQ(save->mStartSceneNo, 7);
      EXPECT_EQ(save->isSnapshotValid(), keep);
    });
    frame();
    EXPECT_EQ(current(), &aScenarioPreJump::DTI);
  }
}

TEST_F(AppAreaRoad, CheckRequestsLeadThroughTheStartUpCheckToTheTitle) {
  sAppSaveData* save = mpMain->getSavedata();
  struct Case {
    const char* name;
    void (*request)(sAppArea*);
    bool faded;
    u8 titleMenu, checkMode;
  };
  // The title menu is set to 1 before each request, so a 0 here means the request cleared it. The
  // two faded requests end with it at 1. The check mode is 1 only for the last case.
  const Case cases[] = {
      {"then title", [](sAppArea* a) { a->requestCheckThenTitle(); }, false, 0, 0},
      {"then panel", [](sAppArea* a) { a->requestCheckThenTitlePanel(4); }, false, 0, 0},
      {"then mode", [](sAppArea* a) { a->requestCheckThenTitleMode(1, 3, 2, -1); }, true, 1, 0},
      {"then fade", [](sAppArea* a) { a->requestCheckThenTitleFade(2, 3, 2, -1); }, true, 1, 0},
      {"check mode", [](sAppArea* a) { a->requestCheckMode(); }, false, 0, 1},
  };
  for (const Case& c : cases) {
    onGame([&] {
      save->mGoToTitle = 0;
      save->mCheckMode = 0;
      save->mpAreaAfterCheck = nullptr;
      mpArea->mTitleMenu = 1;
      c.request(mpArea);
      EXPECT_EQ(save->mGoToTitle, 1) << c.name;
      EXPECT_EQ(save->mpAreaAfterCheck, &aScrnTitleIOS::DTI) << c.name;
      EXPECT_EQ(save->mCheckMode, c.checkMode) << c.name;
      EXPECT_EQ(mpArea->mTitleMenu, c.titleMenu) << c.name;
      // A request without a fade changes the screen at once and leaves the change state idle. A
      // faded one only records the request, and frames carry it out.
      EXPECT_EQ(mpArea->getChangeState(), c.faded ? sAppArea::CHANGE_REQUEST : sAppArea::CHANGE_IDLE) << c.name;
    });
    // runChange stops at idle, one frame before the new screen is entered. The frame after it
    // therefore serves both kinds of request.
    if (c.faded) runChange();
    frame();
    EXPECT_EQ(current(), &aScrnCheck::DTI) << c.name;
    // Leaves the check screen, so that the next case can't pass just because the previous one's
    // screen is still current.
    onGame([&] { mpArea->changeArea(&aTestScreenA::DTI); });
    frame();
  }
  onGame([&] {
    // What remains is the panel 2 of the faded request; the check mode request after it left the
    // stored panel as it was.
    EXPECT_EQ(mpArea->mTitlePanelRequest, 1);
    EXPECT_EQ(mpArea->mTitlePanelNo, 2);
  });
}

TEST(sAppArea, TheCurrentAreaOfAnEmptyStackIsNull) {
  // Built on its own, without the main system, so these calls must work with no screen and no
  // other system present.
  sAppArea area;
  EXPECT_EQ(area.getCurrentArea(), nullptr);
  EXPECT_EQ(area.getChangeState(), sAppArea::CHANGE_IDLE);
  EXPECT_EQ(area.mTitlePanelNo, 0);
}

TEST(sAppArea, APanelOf255OpensTheMenuOnceThenAsksForTheStoredPanel) {
  sAppArea area;
  struct Step {
    u8 panel;
    u8 menu, request, stored;
  };
  area.mTitlePanelNo = sAppArea::TITLE_PANEL_NONE;  // as the title screen leaves it
  // The stored panel carries over from step to step. Panel 255 with nothing stored opens the menu
  // and sets the stored panel to 0. The second 255 finds that 0 and asks for the panel instead.
  // Panel 7 replaces the stored number and asks for it.
  for (const Step& s : {Step{255, 1, 0, 0}, Step{255, 0, 1, 0}, Step{7, 0, 1, 7}}) {
    // Only these two are cleared between steps. Clearing mTitlePanelNo too would make the second
    // step behave like the first.
    area.mTitleMenu = 0;
    area.mTitlePanelRequest = 0;
    area.requestCheckThenTitleFade(s.panel, 0, 8.0f, -1.0f);
    EXPECT_EQ(area.mTitleMenu, s.menu) << int(s.panel);
    EXPECT_EQ(area.mTitlePanelNo, s.stored) << int(s.panel);
    EXPECT_EQ(area.mTitlePanelRequest, s.request) << int(s.panel);
    EXPECT_EQ(area.getChangeState(), sAppArea::CHANGE_REQUEST);
    EXPECT_EQ(area.getNextArea(), &aScrnCheck::DTI);
  }
}

// The main script's screen requests, carried out by the player's third unit
// pass in the game frame: back to the title through the start-up check, or
// the current position again through the pre-jump screen.
TEST_F(AppAreaRoad, AScriptPlayersScreenRequestsLeaveTheScenarioScreen) {
  sAppSaveData* save = mpMain->getSavedata();
  sScenario* scenario = mpMain->getScenario();
  struct Case {
    const char* name;
    u32 bit;
    const KxDTI* area;
    u32 startKind;  // 0: none asked for
    u8 returnToTitle;
  };
  // Two bits in one case test the order in which requests are carried out: only the first one
  // takes effect. For the stop case nothing may be stored and the area must stay as it is.
  const Case cases[] = {
      {"title", uScriptPlayer::FLAG_REQ_TITLE, &aScrnCheck::DTI, 0, 1},
      {"scene", uScriptPlayer::FLAG_REQ_RESTART_3, &aScenarioPreJump::DTI, sAppSaveData::START_SCENE, 0},
      {"retry", uScriptPlayer::FLAG_REQ_RESTART_4, &aScenarioPreJump::DTI, sAppSaveData::START_RETRY, 0},
      // Bit 12 is carried out before bit 13, the title before both.
      {"scene before retry", uScriptPlayer::FLAG_REQ_RESTART_3 | uScriptPlayer::FLAG_REQ_RESTART_4,
       &aScenarioPreJump::DTI, sAppSaveData::START_SCENE, 0},
      {"title first", uScriptPlayer::FLAG_REQ_TITLE | uScriptPlayer::FLAG_REQ_RESTART_4, &aScrnCheck::DTI, 0, 1},
      // A stop request comes first; the screen stays.
      {"stop first", uScriptPlayer::FLAG_REQ_STOP | uScriptPlayer::FLAG_REQ_TITLE, &aTestScreenB::DTI, 0, 0},
  };
  for (const Case& c : cases) {
    onGame([&] { mpArea->changeArea(&aTestScreenB::DTI); });
    // The screen starts with the scenario's units, the players among them.
    uScriptPlayer* player = nullptr;
    // The player exists only after the screen's start has made the units, so the loop runs frames
    // until it appears and gives up after four.
    for (int i = 0; i < 4 && !player; ++i) {
      frame();
      onGame([&] { player = scenario->getScriptPlayer(1); });
    }
    ASSERT_EQ(current(), &aTestScreenB::DTI) << c.name;
    ASSERT_NE(player, nullptr) << c.name;
    onGame([&] {
      // Every field checked later is put to a neutral value first, so leftovers from the previous
      // case can't satisfy it.
      save->mStartRequest = 0;
      save->mReturnToTitle = 0;
      save->mAreaChange = 0;
      save->mpNextArea = nullptr;
      save->takeSnapshot();
      scenario->mScenarioNo = 2;
      scenario->mChapterNo = 31;
      scenario->mSceneNo = 6;
      scenario->mState = 1;
      scenario->mSceFlag = 0;
      // The screen's own start stops sounds too, so the log is cleared after it.
      kxtest::soundCalls(mpMain->getSound()).clear();
      // The flags are replaced as a whole: the player keeps running and has just the case's
      // request bits. Nothing happens until the next frame's unit pass.
      player->storeFlag(uScriptPlayer::FLAG_RUN | c.bit);
    });
    frame();
    onGame([&] {
      const bool title = c.returnToTitle != 0;
      EXPECT_EQ(save->mReturnToTitle, c.returnToTitle) << c.name;
      EXPECT_EQ(save->mAreaChange, title ? 1 : 0) << c.name;
      EXPECT_EQ(save->mpNextArea, title ? &aScrnTitleIOS::DTI : nullptr) << c.name;
      bool streamsFaded = false;
      for (const kxtest::SoundCall& call : kxtest::soundCalls(mpMain->getSound()).calls())
        streamsFaded |= std::string(call.op) == "stopAllStreamFade" && call.args[0] == 125;
      EXPECT_EQ(streamsFaded, title) << c.name;
      EXPECT_EQ(save->mStartRequest, c.startKind) << c.name;
      // For the title and stop cases the start request stays 0, and the stored position means
      // nothing, so it isn't checked.
      if (c.startKind) {
        EXPECT_EQ(save->mStartScenarioNo, 2) << c.name;
        EXPECT_EQ(save->mStartChapterNo, 31) << c.name;
        EXPECT_EQ(save->mStartSceneNo, 6) << c.name;
        // Only a retry keeps the snapshot of the scene's start.
        EXPECT_EQ(save->isSnapshotValid(), c.startKind == sAppSaveData::START_RETRY) << c.name;
      }
    });
    // The previous frame carried the request out; this one enters the requested screen.
    frame();
    EXPECT_EQ(current(), c.area) << c.name;
  }
}
