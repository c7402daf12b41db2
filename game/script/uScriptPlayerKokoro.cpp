// The emotion-scope commands: the mode's archives, its start and end, the
// scope's testimony, music, modes and answer labels, and the steps of its
// opening demo.
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/uKokoroDemoGUI.h"
#include "game/special/nKokoroScopeTable.h"
#include "game/special/uKokoroScope.h"

namespace {

using Player = uScriptPlayer;

// Both shared archives go through eachArchive on the way in (cmdStart) and on the way out
// (routineEnd), so the two sides always name the same paths.
constexpr const char* kCommonArchive = "archive\\kokoro_cmn_jpn";
constexpr const char* kSeArchive = "archive\\snd_se_kokoro_jpn";

// The argument is read as signed, which is what lets cmdDemoStart and isKind turn down negative
// values.
s32 arg(const Player* p, u32 i) { return s32(p->mParam.arg[i]); }
uKokoroScope* scope() { return sAppUnit::findSlot<uKokoroScope>(sAppUnit::SLOT_KokoroScope); }
uKokoroDemoGUI* demo() { return sAppUnit::findSlot<uKokoroDemoGUI>(sAppUnit::SLOT_KokoroDemoGUI); }
// A missing scope counts as idle, so a wait on it ends instead of holding the script.
bool isScopeIdle() {
  const uKokoroScope* s = scope();
  return !s || s->isIdle();
}

// The shared archives and the scope's own; row 0 of the table has none.
template <class F>
void eachArchive(s32 kind, F&& f) {
  f(kCommonArchive);
  f(kSeArchive);
  // An empty path is skipped, so f is called for two or three paths.
  if (const char* own = uKokoroScope::getArchivePath(kind); own[0] != '\0') f(own);
}
// Valid kinds run from 0 to SCOPE_NUM - 1; the sign test comes first, so the cast to u32 only sees
// non-negative values.
bool isKind(s32 kind) { return kind >= 0 && u32(kind) < nKokoroScopeTable::SCOPE_NUM; }

// ---- the opening demo ----
void cmdDemoStart(Player* p, const cScriptCommand*) {
  uKokoroDemoGUI* d = demo();
  // Without a demo, or with an argument outside 0 to 2, the command returns before it sets a
  // routine, so there is nothing to wait for.
  if (!d || arg(p, 0) < 0 || arg(p, 0) > 2) return;
  d->start(arg(p, 0));
  // From here the routine registered under the same id, 402, is polled until it calls
  // endExtendRoutine.
  p->setExtendRoutine(0);
}
void routineDemoDone(Player* p) {
  const uKokoroDemoGUI* d = demo();
  // An idle demo will not say ready any more: a layout without the event
  // would hold the script for ever.
  if (!d || d->isReady() || d->getState() == uKokoroDemoGUI::STATE_IDLE) p->endExtendRoutine();
}
// Passes 0 and sets no routine, while cmdDemoResultWait passes 1 and holds the script until the
// demo is idle.
void cmdDemoResult(Player*, const cScriptCommand*) {
  if (uKokoroDemoGUI* d = demo()) d->result(0);
}
// The demo states that wait until the demo is idle again.
void waitDemoState(Player* p) {
  if (demo()) p->setExtendRoutine(0);
}
void cmdDemoResultWait(Player* p, const cScriptCommand*) {
  if (uKokoroDemoGUI* d = demo()) d->result(1);
  waitDemoState(p);
}
void cmdDemoCount(Player* p, const cScriptCommand*) {
  if (uKokoroDemoGUI* d = demo()) d->count(u32(arg(p, 0)), u32(arg(p, 1)), u32(arg(p, 2)));
  waitDemoState(p);
}
void cmdDemoClose(Player* p, const cScriptCommand*) {
  if (uKokoroDemoGUI* d = demo()) d->close();
  waitDemoState(p);
}
// Shared by 407, 423 and 437. A demo that is gone by now ends the wait as an idle one does.
void routineDemoIdle(Player* p) {
  const uKokoroDemoGUI* d = demo();
  if (!d || d->getState() == uKokoroDemoGUI::STATE_IDLE) p->endExtendRoutine();
}

void cmdStatement(Player* p, const cScriptCommand*) {
  if (sScenario* s = sScenario::get()) s->addStatement(arg(p, 0), arg(p, 1), arg(p, 2), arg(p, 3), arg(p, 4));
}

// ---- 516, 517: the mode ----
// The scope picks a row of the scope table: one past it starts nothing.
void cmdStart(Player* p, const cScriptCommand*) {
  const s32 kind = arg(p, 0);
  if (!isKind(kind)) return;
  // The archives are only requested here; routineStart does the waiting before the mode begins.
  if (sAppResource* r = sAppResource::get())
    eachArchive(kind, [r](const char* path) { r->addArchive(sAppResource::LIST_MODE, path, true); });
  p->setExtendRoutine(0);
}
void routineStart(Player* p) {
  // Step 0 polls until the archives are loaded and then starts the mode; the first testimony is
  // set one call later, in step 1, when the scope is looked up afresh.
  if (p->mRoutineNo == 0) {
    const sAppResource* r = sAppResource::get();
    if (r && !r->isLoadedAllArchive()) return;
    if (sScenario* s = sScenario::get()) s->startKokoro(arg(p, 0));
    p->mRoutineNo = 1;
    return;
  }
  if (uKokoroScope* s = scope()) s->setTestimony(0);
  p->endExtendRoutine();
}
void routineEnd(Player* p) {
  if (!isScopeIdle()) return;
  const uKokoroScope* s = scope();
  // The kind is read before endKokoro, so the list of archives to remove does not depend on the
  // scope after that call. Without a scope, kind 0 leaves just the two shared archives.
  const s32 kind = s ? s32(s->mScope) : 0;
  if (sScenario* sce = sScenario::get()) sce->endKokoro();
  if (sAppResource* r = sAppResource::get()) eachArchive(kind, [r](const char* path) { r->removeArchive(path); });
  p->endExtendRoutine();
}

// ---- the scope's settings ----
void cmdBgm(Player* p, const cScriptCommand*) {
  if (uKokoroScope* s = scope()) s->setBgmStream(arg(p, 0));
}
void cmdTestimony(Player* p, const cScriptCommand*) {
  if (uKokoroScope* s = scope()) s->setTestimony(arg(p, 0));
}
void cmdResultLabels(Player* p, const cScriptCommand*) {
  if (uKokoroScope* s = scope()) s->setResultLabels(arg(p, 0), arg(p, 1), arg(p, 2));
}
void cmdQuickOpen(Player* p, const cScriptCommand*) {
  if (uKokoroScope* s = scope()) s->mQuickOpen = arg(p, 0) != 0;
}
void cmdForwardOnly(Player*, const cScriptCommand*) {
  if (uKokoroScope* s = scope()) s->mForwardOnly = true;
}
// A mode from the script: negative ones are as far out as 8 and above.
void cmdMode(Player* p, const cScriptCommand*) {
  uKokoroScope* s = scope();
  if (!s) return;
  // The cast turns -1 into 4294967295, so one upper limit covers both ends of the range.
  s->setMode(u32(arg(p, 0)));
  p->setExtendRoutine(0);
}
void routineScopeIdle(Player* p) {
  if (isScopeIdle()) p->endExtendRoutine();
}

// ---- 520: the play and its answer ----
void cmdInput(Player* p, const cScriptCommand*) {
  uKokoroScope* s = scope();
  if (!s) return;
  s->start();
  p->setExtendRoutine(0);
}
// Step 0 waits for the scope to go idle after the play, step 1 for the sub-panel to settle. Only
// then is the answer's label read: -1 means no jump, and the script goes on after the command.
void routineAnswer(Player* p) {
  const uKokoroScope* s = scope();
  if (!s) {
    p->endExtendRoutine();
    return;
  }
  if (p->mRoutineNo == 0) {
    if (s->isIdle()) p->mRoutineNo = 1;
    return;
  }
  if (p->mRoutineNo != 1) return;
  const uSubPanelCtrlGUI* panel = sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI);
  if (panel && panel->isStateChanging()) return;
  const s32 label = s->getResultLabel();
  if (label == -1) {
    p->endExtendRoutine();
    return;
  }
  p->requestRoutineJump(label);
}

// The routine is set even without a scope, because routineEnd also has to end the mode and remove
// the archives.
void cmdEnd(Player* p, const cScriptCommand*) {
  if (uKokoroScope* s = scope()) s->halt();
  p->setExtendRoutine(0);
}

}  // namespace

// A handler that calls setExtendRoutine needs a routine under its own id. The ids with a handler
// alone (406, 414, 518, 519, 521, 541 and 665) finish within the handler.
void uScriptPlayer::installKokoroCommands() {
  setHandler(402, cmdDemoStart);
  setRoutine(402, routineDemoDone);
  setHandler(406, cmdDemoResult);
  setHandler(407, cmdDemoResultWait);
  setRoutine(407, routineDemoIdle);
  setHandler(414, cmdStatement);
  setHandler(423, cmdDemoCount);
  setRoutine(423, routineDemoIdle);
  setHandler(437, cmdDemoClose);
  setRoutine(437, routineDemoIdle);
  setHandler(516, cmdStart);
  setRoutine(516, routineStart);
  setHandler(517, cmdEnd);
  setRoutine(517, routineEnd);
  setHandler(518, cmdBgm);
  setHandler(519, cmdTestimony);
  setHandler(520, cmdInput);
  setRoutine(520, routineAnswer);
  setHandler(521, cmdResultLabels);
  setHandler(541, cmdQuickOpen);
  setHandler(664, cmdMode);
  setRoutine(664, routineScopeIdle);
  setHandler(665, cmdForwardOnly);
}
