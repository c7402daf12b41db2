// The objection-combo commands: the combo's archive, its steps, the main
// GUI's item slots and pictures, and the waits on the controller, all on
// the controller the scenario makes on first use.
#include "game/court/uObjectionComboController.h"
#include "game/framework/sAppResource.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"

namespace {

using Player = uScriptPlayer;
using Combo = uObjectionComboController;
using MainGUI = uObjectionComboMainGUI;

// Added to the mode list by command 463, whose wait then asks for the whole archive list rather
// than for this path alone.
constexpr const char* kArchive = "archive\\kangaeroot";

// The stored word is read as signed, so a parameter of 0xFFFFFFFF reaches the controller as -1.
s32 arg(const Player* p, u32 i) { return s32(p->mParam.arg[i]); }
// Goes through the getter that makes the controller, so a command using it works even as the first
// of the combo. Null is left for a missing scenario or a controller that could not be had.
Combo* combo() {
  sScenario* s = sScenario::get();
  return s ? s->getObjectionComboController() : nullptr;
}
// The controller only when an earlier command made it.
Combo* existingCombo() {
  sScenario* s = sScenario::get();
  return s ? s->mObjectionComboCtrl.get() : nullptr;
}
// A controller that was never made counts as idle, so a wait on it ends instead of holding the
// script.
bool isComboBusy() {
  const Combo* c = existingCombo();
  return c && c->isBusy();
}
void enterWait(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }

// Built on existingCombo(), so slot and picture commands given before a controller exists do
// nothing and do not make one.
MainGUI* gui() {
  const Combo* c = existingCombo();
  return c ? c->getMainGUI() : nullptr;
}

void cmdItem(Player* p, const cScriptCommand*) {
  if (MainGUI* g = gui()) g->setSlotPicture(arg(p, 0), arg(p, 1), arg(p, 2));
}
// Takes two parameters from the script where 460 takes three; the slot is left to SLOT_NEXT.
void cmdItemNext(Player* p, const cScriptCommand*) {
  if (MainGUI* g = gui()) g->setSlotPicture(arg(p, 0), arg(p, 1), MainGUI::SLOT_NEXT);
}
// 461 keeps the event picture when no slot is filled; 472 takes it away after the slots.
void cmdClearSlots(Player*, const cScriptCommand*) {
  if (MainGUI* g = gui()) g->clearSlots(true);
}
void cmdClearSlotsAndPicture(Player*, const cScriptCommand*) {
  if (MainGUI* g = gui()) g->clearSlots(false);
}
void cmdValue(Player* p, const cScriptCommand*) {
  if (Combo* c = combo()) c->mShowValue = arg(p, 0);
}
// The wait is entered even without a resource manager; routineLoaded then ends it on its first
// run.
void cmdLoad(Player* p, const cScriptCommand*) {
  if (sAppResource* r = sAppResource::get()) r->addArchive(sAppResource::LIST_MODE, kArchive, true);
  p->setExtendRoutine(0);
}
void routineLoaded(Player* p) {
  const sAppResource* r = sAppResource::get();
  // The test covers the full archive list, so another archive still loading holds this wait as
  // well.
  if (!r || r->isLoadedAllArchive()) p->endExtendRoutine();
}
void cmdRaise(Player*, const cScriptCommand*) {
  if (Combo* c = combo()) c->raise();
}
void cmdStart(Player*, const cScriptCommand*) {
  Combo* c = combo();
  if (!c) return;
  // The reset has to come before the start, or it would wipe what the start has just set up.
  c->reset();
  c->start(false);
}
void cmdOpen(Player*, const cScriptCommand*) {
  if (Combo* c = combo()) c->open();
}
void cmdObjection(Player*, const cScriptCommand*) {
  if (Combo* c = combo()) c->objection(false);
}
void routineNotBusy(Player* p) {
  if (!isComboBusy()) p->endExtendRoutine();
}
// Without a controller there is nothing to wait for: the early return skips setExtendRoutine and
// the script goes on.
void cmdAnswer(Player* p, const cScriptCommand*) {
  Combo* c = combo();
  if (!c) return;
  c->setAnswer(arg(p, 0));
  p->setExtendRoutine(0);
}
// Until the cards are in: the player's turns and decision come after.
void routineCards(Player* p) {
  const Combo* c = existingCombo();
  // Asks for the card wait and not for isBusy(), so it can end while the controller is still busy
  // with the rest of its step.
  if (!c || !c->isCardWait()) p->endExtendRoutine();
}
void cmdPicture(Player* p, const cScriptCommand*) {
  if (MainGUI* g = gui()) g->showEventPicture(arg(p, 0));
}
void cmdHidePicture(Player*, const cScriptCommand*) {
  if (MainGUI* g = gui()) g->hideEventPicture();
}
void cmdRotateByCount(Player*, const cScriptCommand*) {
  if (Combo* c = combo()) c->playRotateByCount();
}
void cmdValueFlow(Player*, const cScriptCommand*) {
  if (MainGUI* g = gui()) g->playSequence(u32(MainGUI::FLOW_VALUE_SCRIPT));
}
// Differs from cmdRest in the flag given to rest(); both then wait in routineNotBusy until the
// controller is idle.
void cmdRestWithStageSe(Player* p, const cScriptCommand*) {
  Combo* c = combo();
  if (!c) return;
  c->rest(true);
  p->setExtendRoutine(0);
}
void cmdRest(Player* p, const cScriptCommand*) {
  Combo* c = combo();
  if (!c) return;
  c->rest(false);
  p->setExtendRoutine(0);
}
// Waits for the value display alone, which may end at another moment than the busy state that 468
// waits for.
void routineShowingValue(Player* p) {
  const Combo* c = existingCombo();
  if (!c || !c->isShowingValue()) p->endExtendRoutine();
}
void cmdResetSlots(Player*, const cScriptCommand*) {
  if (MainGUI* g = gui()) g->resetSlots();
}
void cmdLevel(Player* p, const cScriptCommand*) {
  if (Combo* c = combo()) c->setLevel(arg(p, 0));
}
void cmdEnd(Player*, const cScriptCommand*) {
  if (Combo* c = combo()) c->end();
}
// One frame first: a step given this frame is taken by the controller's next move.
void routineFrameThenNotBusy(Player* p) {
  // The first run finds 0, stores 1 and returns without asking; the busy test starts with the
  // second run. Even with no controller the wait therefore lasts two runs.
  if (p->mRoutineNo == 0) {
    p->mRoutineNo = 1;
    return;
  }
  if (!isComboBusy()) p->endExtendRoutine();
}

}  // namespace

// A handler that calls setExtendRoutine needs a routine under the same number, so the two are set
// side by side. Numbers 468, 476 and 511 share enterWait and differ in the routine alone.
void uScriptPlayer::installComboCommands() {
  setHandler(460, cmdItem);
  setHandler(461, cmdClearSlots);
  setHandler(462, cmdValue);
  setHandler(463, cmdLoad);
  setRoutine(463, routineLoaded);
  setHandler(464, cmdRaise);
  setHandler(465, cmdStart);
  setHandler(466, cmdOpen);
  setHandler(467, cmdObjection);
  setHandler(468, enterWait);
  setRoutine(468, routineNotBusy);
  setHandler(469, cmdAnswer);
  setRoutine(469, routineCards);
  setHandler(470, cmdPicture);
  setHandler(471, cmdHidePicture);
  setHandler(472, cmdClearSlotsAndPicture);
  setHandler(473, cmdRotateByCount);
  setHandler(474, cmdValueFlow);
  setHandler(475, cmdRestWithStageSe);
  setRoutine(475, routineNotBusy);
  setHandler(476, enterWait);
  setRoutine(476, routineShowingValue);
  setHandler(481, cmdRest);
  setRoutine(481, routineNotBusy);
  setHandler(482, cmdResetSlots);
  setHandler(484, cmdLevel);
  setHandler(485, cmdEnd);
  setHandler(487, cmdItemNext);
  setHandler(511, enterWait);
  setRoutine(511, routineFrameThenNotBusy);
}
