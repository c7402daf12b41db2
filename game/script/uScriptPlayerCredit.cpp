// The investigation, top-view and credit commands: the investigation's
// cursor, camera, evidence view and point-out picture steered from the
// script, the top-view picture opened and paged, the ending's credit texts
// and staff roll, and the player character with its wallpaper.
#include "game/court/uObjectionGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uTopViewGUI.h"
#include "game/menu/uCreditTextGUI.h"
#include "game/menu/uIOSWallpaperGUI.h"
#include "game/menu/uLoadingIconGUI.h"
#include "game/menu/uStaffRoll.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"

namespace {

using Player = uScriptPlayer;

constexpr const char* kCreditArchive = "archive\\credit_jpn";
// Script cursor positions are laid out on a picture of this size, and cmdCursor scales them to the
// real screen.
constexpr f32 kPictureW = 400.0f, kPictureH = 240.0f;
constexpr s32 kStateEvidenceEnd = 33;
// A bit mask, tested directly against the panel's first event word: 1 << 25 is 0x02000000.
constexpr u32 kEventEvidenceDecided = 1u << 25;
constexpr u32 kSceFlag2Evidence = 1u << 1;
// A flag number handed to isSystemFlag, not a mask like the two constants above, so it must not be
// shifted or combined with other bits.
constexpr u32 kSysFlagWallpaper = 28;
// An index that Player::getWaitFrame turns into a wait length, not a number of frames itself.
constexpr u32 kFadeIndex = 3;

s32 arg(const Player* p, u32 i) { return s32(p->mParam.arg[i]); }

sAppUnit* hub() { return sAppUnit::get(); }
// Gives null when the hub or the panel does not exist. The existence test comes before the getter,
// and the pointer is looked up again on every call, so a routine that runs over many frames never
// keeps one from an earlier frame.
uSubPanelCtrlGUI* panel() {
  sAppUnit* units = hub();
  return units && units->isExistSubPanelCtrlGUI() ? units->getSubPanelCtrlGUI().get() : nullptr;
}
// The investigation is reached only through the sub panel, so without a panel the investigation
// commands find null and skip their work.
uInvestigationGUI* investigation() {
  const uSubPanelCtrlGUI* p = panel();
  return p ? p->getInvestigationGUI() : nullptr;
}
uTopViewGUI* topView() {
  sAppUnit* units = hub();
  return units && units->isExistTopViewGUI() ? units->getTopViewGUI().get() : nullptr;
}
uCreditTextGUI* credit() {
  sAppUnit* units = hub();
  return units && units->isExistSlot(sAppUnit::SLOT_CreditTextGUI) ? units->getCreditTextGUI().get() : nullptr;
}
uStaffRoll* staffRoll() {
  sAppUnit* units = hub();
  return units && units->isExistSlot(sAppUnit::SLOT_StaffRoll) ? units->getStaffRoll().get() : nullptr;
}
bool isShoutPlaying() {
  sAppUnit* units = hub();
  return units && units->isExistSlot(sAppUnit::SLOT_ObjectionGUI) && units->getObjectionGUI()->isPlaying();
}
// A missing investigation counts as not busy, so a wait on it ends instead of holding the script.
bool isInvestigationBusy() {
  const uInvestigationGUI* inv = investigation();
  return inv && inv->isBusy();
}
bool isPanelBusy() {
  const uSubPanelCtrlGUI* p = panel();
  return p && (p->isStateChanging() || p->isBusy());
}
// One busy master fader is enough for true. Empty entries are skipped, and with no fade system the
// answer is false, which lets the waiting routines go on.
bool isMasterFading() {
  const sAppFade* fade = sAppFade::get();
  if (!fade) return false;
  for (const auto& f : fade->mpMasterFader)
    if (f && f->isBusy()) return true;
  return false;
}
void fadeInDisplay0(Player* p) { p->requestFaderColor(0, Player::COLOR_WHITE, true, Player::getWaitFrame(kFadeIndex)); }
void setPanelState(s32 state) {
  if (sAppUnit* units = hub()) units->setStateSubPanelCtrlGUI(state);
}

void doNothing(Player*, const cScriptCommand*) {}
// Handler for commands that do nothing but wait: the condition sits in the routine registered
// under the same command number, here 253, 254 and 294.
void enterWait(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }

// ---- the investigation ----
// A screen size of 0 (no camera system yet) counts as 1.
void cmdCursor(Player* p, const cScriptCommand*) {
  uInvestigationGUI* inv = investigation();
  if (!inv) return;
  const sAppCamera* cameras = sAppCamera::get();
  const s32 w = cameras && cameras->mScreenWidth > 0 ? cameras->mScreenWidth : 1;
  const s32 h = cameras && cameras->mScreenHeight > 0 ? cameras->mScreenHeight : 1;
  // Scales from the 400 by 240 picture to screen pixels. On a 1280 by 720 screen, arguments 200
  // and 120 give 200 * 1280 / 400 = 640 and 120 * 720 / 240 = 360.
  inv->setCursor(f32(arg(p, 0)) * f32(w) / kPictureW, f32(arg(p, 1)) * f32(h) / kPictureH);
  inv->setContinueFlag(true);
}
void cmdMoveCamera(Player* p, const cScriptCommand*) {
  if (uInvestigationGUI* inv = investigation()) inv->moveCamera(arg(p, 1), arg(p, 2), -1, arg(p, 3) != 0);
}
// One body serves two commands: 218 passes false for Reverse and 219 passes true. The wait is
// entered even without an investigation; routineSubRoutine then ends it on its first run.
template <bool Reverse>
void cmdEvidenceMove(Player* p, const cScriptCommand*) {
  if (uInvestigationGUI* inv = investigation()) inv->playEvidenceMove(arg(p, 0), Reverse);
  p->setExtendRoutine(0);
}
void cmdEvidenceMoveEnd(Player* p, const cScriptCommand*) {
  if (uInvestigationGUI* inv = investigation()) inv->endEvidenceMove();
  p->setExtendRoutine(0);
}
// Shared wait of 218, 219 and 290: it holds the script while the investigation reports a sub
// routine executing.
void routineSubRoutine(Player* p) {
  const uInvestigationGUI* inv = investigation();
  if (!inv || !inv->isSubRoutineExecute()) p->endExtendRoutine();
}
void cmdPointOutPair(Player* p, const cScriptCommand*) {
  if (uInvestigationGUI* inv = investigation()) inv->setAnswerFlag(arg(p, 0), arg(p, 1));
}
void cmdReturnCamera(Player*, const cScriptCommand*) {
  if (uInvestigationGUI* inv = investigation()) inv->returnCamera();
}
void cmdCameraSwitch(Player* p, const cScriptCommand*) {
  if (uInvestigationGUI* inv = investigation()) inv->mCameraSwitch = arg(p, 0) != 0;
}
void cmdEvidenceEnd(Player*, const cScriptCommand*) {
  if (uInvestigationGUI* inv = investigation()) {
    inv->endEvidenceExamine();
    // routineEvidenceWait reads this value in its step 1; zero there ends the wait without passing
    // through step 3.
    inv->mPending = 0;
  }
  // Clears only this bit and keeps the rest of the word. It runs whether or not an investigation
  // exists.
  if (sScenario* s = sScenario::get()) s->mSceFlag2 &= ~kSceFlag2Evidence;
}
void cmdEvidenceStart(Player* p, const cScriptCommand*) {
  if (uInvestigationGUI* inv = investigation()) inv->startEvidenceCheck(arg(p, 0));
}
void cmdPointOutPicture(Player* p, const cScriptCommand*) {
  if (uInvestigationGUI* inv = investigation()) inv->startDemoPointOut(arg(p, 0), arg(p, 1) != 0, arg(p, 2));
}

// ---- 277: the mode restarted ----
void cmdResume(Player* p, const cScriptCommand*) {
  if (uInvestigationGUI* inv = investigation()) {
    inv->setContinueFlag(true);
    inv->resumeMode();
  }
  p->setExtendRoutine(0);
}
// The busy test is made once, on the first pass. If the investigation is idle, a fade is requested
// and the pass returns, so the fader is first checked on the next call. If it is busy, no fade is
// requested here and the wait depends only on a fade already running.
void routineResume(Player* p) {
  if (p->mRoutineNo == 0) {
    p->mRoutineNo = 1;
    if (!isInvestigationBusy()) {
      fadeInDisplay0(p);
      return;
    }
  }
  if (!isMasterFading()) p->endExtendRoutine();
}

// ---- 293: the evidence examination's end ----
void cmdEvidenceWait(Player* p, const cScriptCommand*) {
  setPanelState(kStateEvidenceEnd);
  p->setExtendRoutine(0);
}
// Steps: 0 waits for the investigation and panel to settle, 2 waits for the fade, 1 waits for the
// decision event, 3 waits for the follow-up to finish. With mScriptStart set and mPending nonzero
// the path is 0, 2, 1, 3; with both zero it is 0, 1, end. Each step change returns, so the next
// step is first tested on the following call.
void routineEvidenceWait(Player* p) {
  const uInvestigationGUI* inv = investigation();
  switch (p->mRoutineNo) {
    case 0:
      if (isInvestigationBusy() || isPanelBusy()) return;
      if (inv && inv->mScriptStart) {
        fadeInDisplay0(p);
        p->mRoutineNo = 2;
      } else {
        p->mRoutineNo = 1;
      }
      return;
    case 1: {
      const uSubPanelCtrlGUI* P = panel();
      if (!P || !(P->mEventFlag[0] & kEventEvidenceDecided)) return;
      // Nothing pending means the decision needs no follow-up and the script goes on; otherwise
      // step 3 waits until both the investigation and the shout are done.
      if (!inv || !inv->mPending)
        p->endExtendRoutine();
      else
        p->mRoutineNo = 3;
      return;
    }
    case 2:
      if (!isMasterFading()) p->mRoutineNo = 1;
      return;
    case 3:
      if (!isInvestigationBusy() && !isShoutPlaying()) p->endExtendRoutine();
      return;
    // An unknown step number ends the wait, so it cannot hold the script forever.
    default: p->endExtendRoutine(); return;
  }
}

// ---- credits and staff roll ----
void cmdCreditStart(Player* p, const cScriptCommand*) {
  if (uCreditTextGUI* c = credit()) c->startTimer(f32(arg(p, 0)));
}
// Pairs with command 252, which starts the timer: the script is held only while the text is in its
// timing step, and a missing text ends the wait at once.
void routineCreditWait(Player* p) {
  const uCreditTextGUI* c = credit();
  if (!c || c->getStep() != uCreditTextGUI::STEP_TIMING) p->endExtendRoutine();
}
void routineStaffRollHold(Player* p) {
  const uStaffRoll* roll = staffRoll();
  if (!roll || !roll->isBusy()) p->endExtendRoutine();
}
void cmdCreditShow(Player* p, const cScriptCommand*) {
  // The text is shown only if setCredit accepts the number; otherwise show is not called.
  if (uCreditTextGUI* c = credit(); c && c->setCredit(u32(arg(p, 0)))) c->show();
}
void cmdCreditHide(Player*, const cScriptCommand*) {
  if (uCreditTextGUI* c = credit()) c->hide();
}
void cmdCreditLoad(Player* p, const cScriptCommand*) {
  if (sAppResource* resources = sAppResource::get()) resources->addArchive(sAppResource::LIST_MODE, kCreditArchive, true);
  setPanelState(0);
  sAppUnit* units = hub();
  if (units && units->isExistLoadingIconGUI()) units->getLoadingIconGUI()->requestHide(uLoadingIconGUI::HIDE_LATER);
  p->setExtendRoutine(0);
}
// The credit text is created only after the whole load queue and the credit archive itself report
// loaded. An existing text is kept, so repeating the command does not create a second one. With no
// resource system there is nothing to wait for.
void routineCreditLoad(Player* p) {
  sAppResource* resources = sAppResource::get();
  if (resources && (!resources->isLoadedAllArchive() || !resources->isLoadedArchive(kCreditArchive))) return;
  if (sAppUnit* units = hub(); units && !credit()) units->createCreditTextGUI();
  p->endExtendRoutine();
}
// Undoes the load in reverse order: the text goes first, then the archive it was created after.
void cmdCreditRelease(Player*, const cScriptCommand*) {
  if (sAppUnit* units = hub(); units && credit()) units->deleteCreditTextGUI();
  if (sAppResource* resources = sAppResource::get()) resources->removeArchive(kCreditArchive);
}
void cmdStaffRoll(Player* p, const cScriptCommand*) {
  if (sAppUnit* units = hub(); units && !staffRoll()) units->createStaffRoll();
  p->setExtendRoutine(0);
}
// Step 0 until the roll takes its prepare request (its set-up has run), then
// until its movie is prepared: the roll's start is the next command's.
void routineStaffRoll(Player* p) {
  uStaffRoll* roll = staffRoll();
  if (!roll) {
    p->endExtendRoutine();
    return;
  }
  if (p->mRoutineNo == 0) {
    // A refused request is simply repeated on the next call, with the step left at 0.
    if (!roll->prepare()) return;
    p->mRoutineNo = 1;
    return;
  }
  if (roll->isPrepared()) p->endExtendRoutine();
}
// The hold byte set: the movie and the song start; 254 waits for it to clear.
void cmdStaffRollStart(Player*, const cScriptCommand*) {
  if (uStaffRoll* roll = staffRoll()) roll->start();
}
void cmdStaffRollClose(Player*, const cScriptCommand*) {
  if (sAppUnit* units = hub()) units->endStaffRoll();
}

// ---- 258: the player character and its wallpaper ----
void cmdPlayer(Player* p, const cScriptCommand*) {
  sScenario* s = sScenario::get();
  if (!s) return;
  s->mPlayer = arg(p, 0);
  s32 wallpaper;
  if (s->mSceMode != 0)
    wallpaper = s->mPlayer == 1 ? 4 : s->mPlayer == 2 ? 5 : 3;
  else
    wallpaper = sAppFlag::isSystemFlag(kSysFlagWallpaper) ? 2 : 1;
  sAppUnit* units = hub();
  if (units && units->isExistIOSWallpaperGUI()) units->getIOSWallpaperGUI()->setWallpaper(wallpaper);
}

// ---- the top view ----
void routineTopViewWait(Player* p) {
  const uTopViewGUI* top = topView();
  if (!top || !top->isSequencePending(0)) p->endExtendRoutine();
}
void cmdTopViewOpen(Player* p, const cScriptCommand*) {
  sAppUnit* units = hub();
  if (!units) return;
  // Created on first use; a view that already exists is reused and opened again with the new
  // arguments.
  if (!units->isExistTopViewGUI()) units->createTopViewGUI();
  if (uTopViewGUI* top = topView()) top->open(arg(p, 0), arg(p, 1), 0, false, false);
}
void cmdTopViewNext(Player*, const cScriptCommand*) {
  // Moves relative to the current sequence, so index 2 asks for 3, while command 298 names the
  // sequence directly in its argument 1.
  if (uTopViewGUI* top = topView()) top->setSequence(top->getSequenceIndex(0) + 1, 0);
}
void cmdTopViewSequence(Player* p, const cScriptCommand*) {
  if (uTopViewGUI* top = topView()) top->setSequence(arg(p, 1), 0);
}
void cmdTopViewClose(Player*, const cScriptCommand*) {
  if (uTopViewGUI* top = topView()) top->close(0);
}

}  // namespace

// Ties command numbers to the functions above. A handler that calls setExtendRoutine needs a
// routine under the same number, since that routine is what ends the wait; keep the two
// registrations together when adding or renumbering a command.
void uScriptPlayer::installCreditCommands() {
  setHandler(114, cmdCursor);
  setHandler(116, cmdMoveCamera);
  setHandler(218, cmdEvidenceMove<false>);
  setRoutine(218, routineSubRoutine);
  setHandler(219, cmdEvidenceMove<true>);
  setRoutine(219, routineSubRoutine);
  setHandler(251, cmdPointOutPair);
  setHandler(259, cmdPointOutPair);
  setHandler(252, cmdCreditStart);
  setHandler(253, enterWait);
  setRoutine(253, routineCreditWait);
  setHandler(254, enterWait);
  setRoutine(254, routineStaffRollHold);
  setHandler(258, cmdPlayer);
  setHandler(265, doNothing);
  // A wait routine its handler never enters: a saved wait on it ends at once.
  setRoutine(265, Player::routineEndAtOnce);
  setHandler(268, cmdReturnCamera);
  setHandler(270, cmdCreditShow);
  setHandler(271, cmdCreditHide);
  setHandler(272, cmdCreditLoad);
  setRoutine(272, routineCreditLoad);
  setHandler(273, cmdCreditRelease);
  setHandler(274, cmdStaffRoll);
  setRoutine(274, routineStaffRoll);
  setHandler(275, cmdStaffRollStart);
  setHandler(276, cmdStaffRollClose);
  setHandler(277, cmdResume);
  setRoutine(277, routineResume);
  setHandler(278, doNothing);
  setHandler(289, cmdCameraSwitch);
  setHandler(290, cmdEvidenceMoveEnd);
  setRoutine(290, routineSubRoutine);
  setHandler(291, cmdEvidenceEnd);
  setHandler(292, cmdEvidenceStart);
  setHandler(293, cmdEvidenceWait);
  setRoutine(293, routineEvidenceWait);
  setHandler(294, enterWait);
  setRoutine(294, routineTopViewWait);
  setHandler(295, cmdPointOutPicture);
  setHandler(296, cmdTopViewOpen);
  setHandler(297, cmdTopViewNext);
  setHandler(298, cmdTopViewSequence);
  setHandler(299, cmdTopViewClose);
}
