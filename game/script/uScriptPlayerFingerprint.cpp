// The fingerprint commands: the fingerprint mode started, its outcome
// labels, the detection routine that turns the player's powdering into a
// jump, and the collation routine that records the chosen person file.
#include <algorithm>

#include "engine/core/KxDebugReport.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"

namespace {

using Player = uScriptPlayer;
using Inv = uInvestigationGUI;
using Panel = uSubPanelCtrlGUI;

constexpr s32 kStatePlain = 1, kStateFingerprint = 65, kStateCollation = 67;
constexpr u32 kEventCollated = 0x40;
constexpr u32 kSceFlag2Locked = 1u << 2, kSceFlagCollation = 1u << 3;
constexpr u32 kSysFlagHold = 44;
constexpr u32 kFlagTypeSce05 = 6, kFlagSuspend = 229;
constexpr u32 kFadeIndex = 3;
constexpr s32 kProcCollate = 5;
constexpr s32 kButtonKindPresent = 1;

// Arguments are read as signed, so a value with the top bit set comes out negative and isProcedure
// can refuse it.
s32 arg(const Player* p, u32 i) { return s32(p->mParam.arg[i]); }
sScenario* scenario() { return sScenario::get(); }
sAppUnit* hub() { return sAppUnit::get(); }
// Asks whether the panel exists before fetching it, and gives null otherwise. Callers fetch it
// again on each use instead of keeping the pointer across passes.
Panel* panel() {
  sAppUnit* units = hub();
  return units && units->isExistSubPanelCtrlGUI() ? units->getSubPanelCtrlGUI().get() : nullptr;
}
Inv* investigation() {
  const Panel* p = panel();
  return p ? p->getInvestigationGUI() : nullptr;
}
void setPanelState(s32 state) {
  if (sAppUnit* units = hub()) units->setStateSubPanelCtrlGUI(state);
}
bool isPanelChanging() {
  const Panel* p = panel();
  return p && p->isStateChanging();
}
bool isShoutPlaying() {
  sAppUnit* units = hub();
  return units && units->isExistSlot(sAppUnit::SLOT_ObjectionGUI) && units->getObjectionGUI()->isPlaying();
}
// Changes only the bits given and leaves the rest of mSceFlag2 as it was. Without a scenario it
// does nothing.
void setSceFlag2(u32 bits, bool on) {
  if (sScenario* s = scenario()) s->mSceFlag2 = on ? s->mSceFlag2 | bits : s->mSceFlag2 & ~bits;
}
cSubPanelButton* presentButton() {
  const Panel* P = panel();
  uSubPanelButtonGUI* bar = P ? P->getButtonGUI() : nullptr;
  return bar ? bar->getButton(kButtonKindPresent) : nullptr;
}

// ---- 556, 558, 559, 583 ----
void cmdStart(Player* p, const cScriptCommand*) {
  // The archive is requested even when there is no investigation screen to start.
  Inv::addArchiveOnce(sAppResource::LIST_MODE, Inv::FINGER_ARCHIVE);
  if (Inv* inv = investigation()) inv->startFingerprint(arg(p, 0));
}
void cmdLabels(Player* p, const cScriptCommand*) {
  // The order of the arguments matters: detectStep2 uses the result of checkCurrentPrint as the
  // index into these labels.
  if (Inv* inv = investigation())
    for (u32 i = 0; i < 4; ++i) inv->mFingerLabel[i] = arg(p, i);
}
void cmdTarget(Player* p, const cScriptCommand*) {
  if (Inv* inv = investigation()) {
    inv->mTarget[0] = f32(arg(p, 0));
    inv->mTarget[1] = f32(arg(p, 1));
    // The third component always gets its default, so a target whose first two arguments also
    // equal the defaults counts as default at once in isTargetDefault.
    inv->mTarget[2] = Inv::TARGET_DEFAULT[2];
  }
}
void cmdLook(Player* p, const cScriptCommand*) {
  if (Inv* inv = investigation()) inv->setFingerLook(arg(p, 0) != 0);
}

// ---- 557, 560: detection ----
void cmdDetect(Player* p, const cScriptCommand*) {
  Inv* inv = investigation();
  // With no investigation screen no routine is set, so the command starts no wait.
  if (!inv) return;
  setPanelState(kStateFingerprint);
  inv->setContinueFlag(false);
  inv->resetCursorPowder(0);
  inv->mIsCollating = 0;
  p->setExtendRoutine(0);
}
// Kinds 3 and above 8 have no step to go to: refused before the wait.
bool isProcedure(s32 kind) { return kind >= 0 && kind <= 8 && kind != 3; }
void cmdDetectContinued(Player* p, const cScriptCommand*) {
  Inv* inv = investigation();
  if (!inv) return;
  const s32 kind = arg(p, 0);
  if (!isProcedure(kind)) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uScriptPlayer: fingerprint procedure %d is not one of 0-2, 4-8\n", kind);
    return;
  }
  // Commands 557 and 560 share routineDetect, and this flag is what tells the routine which of
  // them started it.
  inv->setContinueFlag(true);
  // Kind 5 leaves the panel state alone, just as detectStep0 leaves mIsDecided alone for it.
  if (kind != kProcCollate) setPanelState(kStateFingerprint);
  p->setExtendRoutine(0);
}

bool isTargetDefault(const Inv* inv) {
  for (u32 i = 0; i < 3; ++i)
    if (inv->mTarget[i] != Inv::TARGET_DEFAULT[i]) return false;
  return true;
}

// Chooses the entry step. A continued kind other than 0 goes straight to its own step without the
// busy test below: kind 6, for example, goes to step 3 and from there to 5. A fresh start, or
// continued kind 0, waits first.
void detectStep0(Player* p, Inv* inv, s32 kind, bool continued) {
  // Step 0 repeats while the screen is busy, so a decision made during that wait is cleared again
  // on the next pass.
  if (kind != kProcCollate) inv->mIsDecided = 0;
  if (continued && kind != 0) {
    switch (kind) {
      // Kind 2 raises the lock and then shares step 2 with kinds 1 and 8. detectStep2 lowers it on
      // the way to step 4.
      case 2: setSceFlag2(kSceFlag2Locked, true); [[fallthrough]];
      case 1:
      case 8: p->mRoutineNo = 2; return;
      case 4: p->mRoutineNo = 7; return;
      case 5: p->mRoutineNo = 8; return;
      case 6: p->mRoutineNo = 3; return;
      case 7:
        setSceFlag2(kSceFlag2Locked, true);
        p->mRoutineNo = 10;
        return;
      default: p->endExtendRoutine(); return;
    }
  }
  if (inv->isBusy() || isPanelChanging()) return;
  // A started mode fades in from step 1 before going on; otherwise there is no fade to wait for
  // and step 2 follows directly.
  if (inv->mStarted) {
    p->requestFaderColor(0, Player::COLOR_WHITE, true, Player::getWaitFrame(kFadeIndex));
    p->mRoutineNo = 1;
  } else {
    p->mRoutineNo = 2;
  }
}

void detectStep2(Player* p, Inv* inv, s32 kind, bool continued) {
  // Kind 1 can end here without a decision from the player, once no print is left to do.
  if (continued && kind == 1 && inv->isAllPrintsDone()) {
    inv->applyPowder();
    p->endExtendRoutine();
    return;
  }
  const Panel* P = panel();
  // Each condition is tested again on every pass. The command put the panel in kStateFingerprint,
  // so nothing is judged until it is back in kStatePlain.
  if (!inv->mIsDecided || !inv->isSecondCursorReady() || !P || P->mState != kStatePlain) return;
  const s32 state = inv->checkCurrentPrint(true);
  // Only states in this range have a label to jump to; any other result carries on towards
  // collation through step 4.
  if (state >= Inv::PRINT_NONE && state <= Inv::PRINT_FOUND) {
    p->requestRoutineJump(inv->mFingerLabel[state]);
    return;
  }
  inv->mIsCollating = 1;
  if (continued && kind == 2) {
    setSceFlag2(kSceFlag2Locked, false);
    inv->mIsDecided = 1;
  }
  p->mRoutineNo = 4;
}

// Runs one step per pass and keeps its place in mRoutineNo. The kind and the continue flag are
// read afresh each time.
void routineDetect(Player* p) {
  Inv* inv = investigation();
  if (!inv) {
    p->endExtendRoutine();
    return;
  }
  const s32 kind = arg(p, 0);
  const bool continued = inv->mContinue != 0;
  switch (p->mRoutineNo) {
    case 0: detectStep0(p, inv, kind, continued); return;
    case 1:
      if (p->isFading()) return;
      // After the fade a fresh detection goes on to step 2, while a continued one finishes here.
      if (!continued) {
        p->mRoutineNo = 2;
        return;
      }
      if (!sAppFlag::isSystemFlag(kSysFlagHold)) inv->mIsDecided = 1;
      if (const sAppFlag* flags = sAppFlag::get(); flags && flags->isFlag(kFlagTypeSce05, kFlagSuspend))
        inv->suspendMode();
      p->endExtendRoutine();
      return;
    case 2: detectStep2(p, inv, kind, continued); return;
    case 3:
      if (inv->isSubRoutineExecute()) return;
      // The hold flag ends the wait here, whereas in step 4 it prolongs it.
      if (continued && sAppFlag::isSystemFlag(kSysFlagHold)) {
        p->endExtendRoutine();
        return;
      }
      inv->suspendMode();
      p->mRoutineNo = 5;
      return;
    case 4:
      if (!inv->isSecondCursorReady()) return;
      if (continued && sAppFlag::isSystemFlag(kSysFlagHold)) return;
      inv->mIsDecided = 1;
      p->mRoutineNo = 5;
      return;
    case 5:
      // Common last step for the paths through steps 3 and 4.
      if (inv->isSecondCursorReady()) p->endExtendRoutine();
      return;
    case 7:
      if (isTargetDefault(inv)) p->endExtendRoutine();
      return;
    case 8:
      inv->suspendMode();
      inv->createCheckGUI();
      inv->mIsDecided = 0;
      p->mRoutineNo = 9;
      return;
    case 9:
      if (inv->isCheckGUIWaiting()) p->endExtendRoutine();
      return;
    case 10:
      // Kind 7 keeps the lock up until mPowderCount leaves zero.
      if (inv->mPowderCount == 0) return;
      setSceFlag2(kSceFlag2Locked, false);
      p->endExtendRoutine();
      return;
    default: return;  // a jump has been asked for
  }
}

// ---- 561: collation ----
void cmdCollate(Player* p, const cScriptCommand*) {
  if (investigation()) p->setExtendRoutine(0);
}
void routineCollate(Player* p) {
  Inv* inv = investigation();
  sScenario* s = scenario();
  // Checked on every pass, so the wait ends if the screen or scenario goes away midway.
  if (!inv || !s) {
    p->endExtendRoutine();
    return;
  }
  // May be null, notably in step 0 before createCheckGUI has run, so the later steps test it
  // before use.
  uInvestigationCheckGUI* check = inv->getCheckGUI();
  switch (p->mRoutineNo) {
    case 0:
      if (!inv->isCheckGUIWaiting()) {
        inv->suspendMode();
        inv->createCheckGUI();
        inv->mIsCollating = 1;
        // Only a new screen keeps the held files: one left up by a miss
        // already holds the candidates.
        inv->prepareCheckList();
      }
      inv->mIsDecided = 0;
      p->mRoutineNo = 1;
      return;
    case 1:
      if (inv->isCheckGUIWaiting()) p->mRoutineNo = 2;
      return;
    case 2:
      s->mSceFlag |= kSceFlagCollation;
      // A list that is already ready, as after a miss, is not started a second time.
      if (check && !check->isListReady()) check->startList();
      setPanelState(kStateCollation);
      if (check) check->setSelectMode(false);
      p->mRoutineNo = 3;
      return;
    case 3:
      // The event flag is not read until the panel has finished changing state.
      if (!isPanelChanging()) p->mRoutineNo = 4;
      return;
    case 4: {
      const Panel* P = panel();
      if (!P || !(P->mEventFlag[0] & kEventCollated)) return;
      s->mShowKind = 1;
      // A negative selection is stored as 0: -1 gives 0, while 7 stays 7. Step 8 passes this
      // stored value to collate.
      s->mShowId = check ? std::max(check->getSelectProfile(), 0) : 0;
      if (sAppSound* sound = sAppSound::get()) sound->playSe(0, 1);
      p->mRoutineNo = 5;
      return;
    }
    case 5: p->mRoutineNo = 6; return;
    case 6:
      // Sets the button going; step 7 then holds until its mProc reads PROC_DECIDED.
      if (cSubPanelButton* b = presentButton()) b->mProc = cSubPanelButton::PROC_DECIDE;
      s->mSceFlag &= ~kSceFlagCollation;
      p->mRoutineNo = 7;
      return;
    case 7: {
      // Without the button there is no used look to wait for.
      const cSubPanelButton* b = presentButton();
      if (b && b->mProc != cSubPanelButton::PROC_DECIDED) return;
      setPanelState(kStatePlain);
      p->mRoutineNo = 8;
      return;
    }
    case 8: {
      const Panel* P = panel();
      const uSubPanelButtonGUI* bar = P ? P->getButtonGUI() : nullptr;
      // Both the button bar and any shout must finish before the choice is judged.
      if ((bar && bar->isBusy()) || isShoutPlaying()) return;
      inv->collate(s->mShowId);
      p->mRoutineNo = 9;
      return;
    }
    case 9:
      // collate was called in the step before, so the result is read only once the check screen is
      // waiting again.
      if (!inv->isCheckGUIWaiting()) return;
      // A miss leaves the screen up for another choice.
      if (!inv->isCheckGUIMiss()) {
        // Only a hit undoes the set-up of step 0. After a miss mIsCollating stays 1 and the list
        // stays prepared for the next run of this command.
        inv->mIsCollating = 0;
        inv->restoreCheckList();
        inv->endCollation();
      }
      p->mRoutineNo = 10;
      return;
    case 10:
      // Reset after a hit and a miss alike, so a later kind 7 wait needs the count to rise again.
      inv->mPowderCount = 0;
      p->endExtendRoutine();
      return;
    default: p->endExtendRoutine(); return;
  }
}

}  // namespace

void uScriptPlayer::installFingerprintCommands() {
  setHandler(556, cmdStart);
  setHandler(557, cmdDetect);
  setRoutine(557, routineDetect);
  setHandler(558, cmdLabels);
  setHandler(559, cmdTarget);
  setHandler(560, cmdDetectContinued);
  // The same routine as 557; mContinue separates the two.
  setRoutine(560, routineDetect);
  setHandler(561, cmdCollate);
  setRoutine(561, routineCollate);
  setHandler(583, cmdLook);
}
