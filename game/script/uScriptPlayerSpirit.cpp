// The spirit-vision commands: loading and starting the mode, its plays,
// chapters, tutorials and the positioned movie, the tests of what the player chose, the
// assertion list and its change panel, and the oracle demo.
//
// Every command that needs the unit does nothing, or ends its wait at once,
// without it. A conditional command enters its wait only when its test
// holds; its routine requests the jump once at the next frame, carried out
// after that frame.
#include <cstdio>

#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/uOracleDemo.h"
#include "game/special/uSpiritAssertionChangeGUI.h"
#include "game/special/uSpiritVision.h"

namespace {

using Player = uScriptPlayer;

// Drives the uSpiritVision unit, its assertion panel and the oracle demo from script commands. A
// handler either finishes at once or enters a wait, and the routine registered under the same id
// then runs until it ends the wait or requests a jump. Wait routines look their unit up again on
// each run instead of keeping a pointer, so a unit that disappears cannot leave them with a stale
// one. The sub-panel state is shared: the assertion panel and the demo each set their own and put
// the plain one back when their wait ends.
constexpr const char* kSpiritArchive = "archive\\spirit_jpn";
constexpr const char* kOracleArchive = "archive\\event9200_jpn";
constexpr s32 kOraclePositions[] = {3, 15, 16, 17, 18, 19, 20, 21};
constexpr s32 kPanelPlain = 1, kPanelOracle = 19, kPanelAssertion = 51;
constexpr u32 kOracleNameTag = 10;

s32 arg(const Player* p, u32 i) { return s32(p->mParam.arg[i]); }
uSpiritVision* vision() { return sAppUnit::findSlot<uSpiritVision>(sAppUnit::SLOT_SpiritVision); }
void setPanelState(s32 state) {
  if (sAppUnit* units = sAppUnit::get()) units->setStateSubPanelCtrlGUI(state);
}
bool isArchivesLoaded() {
  const sAppResource* res = sAppResource::get();
  // Without a resource manager the answer is true, so a wait for archives goes on instead of
  // holding the script for ever.
  return !res || res->isLoadedAllArchive();
}
void addModeArchive(const char* path) {
  if (sAppResource* res = sAppResource::get()) res->addArchive(sAppResource::LIST_MODE, path, true);
}

// LabelArg is the index of the argument that holds the jump label, which follows the test's own
// arguments: 0 for 532, which has none, and 5 for 533, which tests arguments 0 to 4.
template <u32 LabelArg>
void routineJump(Player* p) {
  if (p->mRoutineNo == 0) p->requestRoutineJump(arg(p, LabelArg));
}
// The routine's first run, and so the jump, comes at the next frame.
void enterWaitIf(Player* p, bool test) {
  if (test) p->setExtendRoutine(1);
}

// ---- 528-531: the mode and its plays ----
void cmdLoad(Player* p, const cScriptCommand*) {
  // The unsigned compare drops negative kinds as well. It comes before the archive is added, so a
  // bad kind starts no load and no wait.
  if (u32(arg(p, 0)) >= u32(uSpiritVision::KIND_NUM)) return;
  addModeArchive(kSpiritArchive);
  p->setExtendRoutine(0);
}
void routineLoad(Player* p) {
  // This waits for all archives, not just the one cmdLoad added, before the mode is started with
  // the kind cmdLoad has already checked.
  if (!isArchivesLoaded()) return;
  uSpiritVision::startSpiritVision(arg(p, 0));
  p->endExtendRoutine();
}
void cmdPlay(Player* p, const cScriptCommand*) {
  uSpiritVision* v = vision();
  if (!v) return;
  v->setPlayMode(arg(p, 0));
  p->setExtendRoutine(0);
}
// Until the unit has stopped its play (529, 592).
void routineUntilStopped(Player* p) {
  const uSpiritVision* v = vision();
  if (!v || v->mEnded) p->endExtendRoutine();
}
void cmdChapter(Player* p, const cScriptCommand*) {
  if (uSpiritVision* v = vision()) v->setSegment(arg(p, 0));
}
void cmdEnd(Player*, const cScriptCommand*) {
  // Neither call here depends on vision(), so the archive is removed even when the unit does not
  // exist.
  if (sAppResource* res = sAppResource::get()) res->removeArchive(kSpiritArchive);
  uSpiritVision::endSpiritVision();
}

// ---- the tests of the player's choice ----
void cmdIfDecided(Player* p, const cScriptCommand*) {
  const uSpiritVision* v = vision();
  enterWaitIf(p, v && v->mDecided);
}
bool isAssertion(const uSpiritVision* v, s32 no, s32 change) {
  // Number and change must both match, so the same assertion at another change fails the test.
  return v->mAssertionTag.mData.mAssertNo == no && s32(v->mAssertionTag.mData.mChangeNo) == change;
}
void cmdIfTouch(Player* p, const cScriptCommand*) {
  const uSpiritVision* v = vision();
  const cSenseTag::Data* t = v ? &v->mSenseTag.mData : nullptr;
  // Argument 2 has a wildcard: -1 accepts any sense kind. With arguments 4, 1, -1, 2, 0, 30 the
  // test holds for sense 4 at evolve 1 with assertion 2 at change 0, and the jump goes to label
  // 30. Without the unit t is null, and the chain stops before v is used.
  enterWaitIf(p, t && t->mSenseNo == arg(p, 0) && s32(t->mEvolve) == arg(p, 1) &&
                     (arg(p, 2) == -1 || t->mSenseKind == arg(p, 2)) && isAssertion(v, arg(p, 3), arg(p, 4)));
}
void cmdIfHit(Player* p, const cScriptCommand*) {
  const uSpiritVision* v = vision();
  enterWaitIf(p, v && v->mHitId == arg(p, 0) && isAssertion(v, arg(p, 1), arg(p, 2)));
}
void cmdIfAnswer(Player* p, const cScriptCommand*) {
  const uSpiritVision* v = vision();
  enterWaitIf(p, v && v->mAnswer == arg(p, 0));
}
// The hint holds when the player may consult and has failed twice.
void cmdIfNoHint(Player* p, const cScriptCommand*) {
  // isHintReady is static and can be called without a unit, so vision() is tested first; otherwise
  // the jump could be taken with no mode running.
  enterWaitIf(p, vision() && !uSpiritVision::isHintReady());
}
void cmdIfMissKind(Player* p, const cScriptCommand*) {
  const uSpiritVision* v = vision();
  enterWaitIf(p, v && v->mMissKind == u32(arg(p, 0)));
}

// ---- 535-538: the assertions ----
void cmdChangeAssertion(Player* p, const cScriptCommand*) {
  if (uSpiritVision* v = vision()) v->changeAssertion(arg(p, 0));
}
void cmdAddAssertion(Player* p, const cScriptCommand*) {
  if (uSpiritVision* v = vision()) v->addAssertion(arg(p, 0), arg(p, 1), arg(p, 2));
}
void cmdCommit(Player*, const cScriptCommand*) {
  // Commits without showing anything; 537 makes its own commit after filling the panel.
  if (uSpiritVision* v = vision()) v->commitAssertion();
}
// The panel shows the list as it will read once committed.
void cmdAssertionPanel(Player* p, const cScriptCommand*) {
  uSpiritVision* v = vision();
  sAppUnit* units = sAppUnit::get();
  if (!v || !units) return;
  units->deleteSpiritAssertionChangeGUI();
  units->createSpiritAssertionChangeGUI();
  uSpiritAssertionChangeGUI* panel =
      sAppUnit::findSlot<uSpiritAssertionChangeGUI>(sAppUnit::SLOT_SpiritAssertionChangeGUI);
  // This return comes before the panel state changes, because without the wait nothing here would
  // put the plain state back.
  if (!panel) return;
  setPanelState(kPanelAssertion);
  const cSpiritAssertionMgr& mgr = v->getAssertionMgr();
  for (u32 i = 0; i < mgr.mAssertionNum; ++i) {
    const cSpiritAssertionMgr::cAssertion& a = mgr.mAssertion[i];
    char name[cSpiritAssertionMgr::LABEL_SIZE], changed[cSpiritAssertionMgr::LABEL_SIZE];
    mgr.makeLabel(name, a.getNo(), a.getChange());
    if (a.mReqChange == cSpiritAssertionMgr::REQ_CHANGE) {
      // The change is still pending, so the new label is one step ahead: an assertion at change 0
      // gets a row with the labels of changes 0 and 1.
      mgr.makeLabel(changed, a.getNo(), a.getChange() + 1);
      panel->addChangeRow(name, changed);
    } else if (a.mReqChange == cSpiritAssertionMgr::REQ_NEW) {
      panel->addNewRow(name);
    } else {
      panel->addRow(name);
    }
  }
  // Must follow the loop: the rows are told apart by the pending requests and count from the
  // change before the commit.
  v->commitAssertion();
  p->setExtendRoutine(0);
}
void routineAssertionPanel(Player* p) {
  const sAppUnit* units = sAppUnit::get();
  if (units && units->isExistSpiritAssertionChangeGUI()) return;
  setPanelState(kPanelPlain);
  p->endExtendRoutine();
}

// ---- 539: the oracle demo ----
void silenceOracle(bool silent) {
  const sScenario* s = sScenario::get();
  const uScene* scene = s ? s->getScene() : nullptr;
  if (!scene) return;
  for (s32 pos : kOraclePositions) {
    uCharacter* c = scene->getCharacterByPosition(pos);
    if (!c) continue;
    if (silent)
      if (sAppSound* sound = sAppSound::get()) {
        const u64 owner = sAppSound::ownerOf(c);
        sound->stopRequest(nullptr, -1, owner, 0);
        sound->stopObjectSe(owner);
      }
    // The flag is set in both directions, even without a sound system, so a call with false undoes
    // an earlier one with true. The stop calls above deal with sounds that are already running.
    c->setSePlayFlag(!silent);
  }
}
uOracleDemo* oracle() { return sAppUnit::findSlot<uOracleDemo>(sAppUnit::SLOT_OracleDemo); }
void routineOracle(Player* p) {
  // Step 0 asks for the archive, step 1 waits for it and starts the demo, and the last step waits
  // for the demo's end and restores what step 1 changed. If no demo could be made, the last step
  // restores everything on its first run.
  switch (p->mRoutineNo) {
    case 0:
      addModeArchive(kOracleArchive);
      p->mRoutineNo = 1;
      return;
    case 1: {
      if (!isArchivesLoaded()) return;
      // Silencing waits until the archives are in, so the characters keep their sounds during the
      // load.
      silenceOracle(true);
      sAppUnit* units = sAppUnit::get();
      if (units && !units->isExistOracleDemo()) units->createOracleDemo();
      if (uOracleDemo* demo = oracle()) demo->start();
      setPanelState(kPanelOracle);
      p->mRoutineNo = 2;
      return;
    }
    default: {
      const uOracleDemo* demo = oracle();
      if (demo && !demo->isOver()) return;
      // A timeline without its end event would hold the script for ever.
      if (demo && !demo->mEnd)
        nativeDebugPrintf(KX_DEBUG_ERROR, "uOracleDemo: the timeline ended without its end event.\n");
      silenceOracle(false);
      p->mTalkChrID = 0;
      p->mTalkTextSE = 7;
      if (uMsgWndGUI* wnd = Player::getMsgWnd()) {
        // The name tag is set before the window opens, so that it does not open with the previous
        // speaker's tag.
        wnd->setNameTag(kOracleNameTag);
        wnd->open(false);
      }
      setPanelState(kPanelPlain);
      p->endExtendRoutine();
      return;
    }
  }
}

// ---- 545-550, 592: waits ----
void enterWait(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }
void cmdPositionMovie(Player* p, const cScriptCommand*) {
  uSpiritVision* v = vision();
  if (!v) return;
  v->positionMovie(arg(p, 0));
  p->setExtendRoutine(0);
}
void cmdClosePositionedMovie(Player* p, const cScriptCommand*) {
  uSpiritVision* v = vision();
  if (!v) return;
  v->closePositionedMovie();
  p->setExtendRoutine(0);
}
void routineUntilIdle(Player* p) {
  const uSpiritVision* v = vision();
  // The handlers of 548 and 549 start their action before entering this wait, since an idle unit
  // ends it on the first run.
  if (!v || !v->isExecute()) p->endExtendRoutine();
}
void cmdTutorial(Player* p, const cScriptCommand*) {
  uSpiritVision* v = vision();
  if (!v) return;
  v->startTutorial(arg(p, 0));
  p->setExtendRoutine(0);
}
void routineTutorial(Player* p) {
  const uSpiritVision* v = vision();
  if (!v || !v->isTutorialExecute()) p->endExtendRoutine();
}
void cmdFinishTutorial(Player* p, const cScriptCommand*) {
  uSpiritVision* v = vision();
  if (!v) return;
  // The wait that follows is routineUntilStopped, so 592 lasts until mEnded is set, not just until
  // the tutorial is over.
  v->finishTutorial();
  p->setExtendRoutine(0);
}

}  // namespace

// The index given to routineJump must match the handler's arguments: cmdIfHit tests 0 to 2, so 534
// uses 3. A handler that enters a wait needs a routine under its id to end it; 530, 531, 535, 536
// and 538 finish at once and have none.
void uScriptPlayer::installSpiritCommands() {
  setHandler(528, cmdLoad);
  setRoutine(528, routineLoad);
  setHandler(529, cmdPlay);
  setRoutine(529, routineUntilStopped);
  setHandler(530, cmdChapter);
  setHandler(531, cmdEnd);
  setHandler(532, cmdIfDecided);
  setRoutine(532, routineJump<0>);
  setHandler(533, cmdIfTouch);
  setRoutine(533, routineJump<5>);
  setHandler(534, cmdIfHit);
  setRoutine(534, routineJump<3>);
  setHandler(535, cmdChangeAssertion);
  setHandler(536, cmdAddAssertion);
  setHandler(537, cmdAssertionPanel);
  setRoutine(537, routineAssertionPanel);
  setHandler(538, cmdCommit);
  setHandler(539, enterWait);
  setRoutine(539, routineOracle);
  setHandler(543, cmdIfAnswer);
  setRoutine(543, routineJump<1>);
  setHandler(545, enterWait);
  setRoutine(545, Player::routineEndAtOnce);
  setHandler(546, cmdIfNoHint);
  setRoutine(546, routineJump<0>);
  setHandler(548, cmdPositionMovie);
  setRoutine(548, routineUntilIdle);
  setHandler(549, cmdClosePositionedMovie);
  setRoutine(549, routineUntilIdle);
  setHandler(550, cmdTutorial);
  setRoutine(550, routineTutorial);
  setHandler(587, cmdIfMissKind);
  setRoutine(587, routineJump<1>);
  setHandler(592, cmdFinishTutorial);
  setRoutine(592, routineUntilStopped);
}
