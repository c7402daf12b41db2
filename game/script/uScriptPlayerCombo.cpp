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

constexpr const char* kArchive = "archive\\kangaeroot";

s32 arg(const Player* p, u32 i) { return s32(p->mParam.arg[i]); }
Combo* combo() {
  sScenario* s = sScenario::get();
  return s ? s->getObjectionComboController() : nullptr;
}
// The controller only when an earlier command made it.
Combo* existingCombo() {
  sScenario* s = sScenario::get();
  return s ? s->mObjectionComboCtrl.get() : nullptr;
}
bool isComboBusy() {
  const Combo* c = existingCombo();
  return c && c->isBusy();
}
void enterWait(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }

void cmdItem(Player* p, const cScriptCommand*) {
  if (Combo* c = combo()) c->setItem(arg(p, 0), arg(p, 1), arg(p, 2));
}
void cmdItemNext(Player* p, const cScriptCommand*) {
  if (Combo* c = combo()) c->setItem(arg(p, 0), arg(p, 1), MainGUI::SLOT_NEXT);
}
void cmdGuideOn(Player*, const cScriptCommand*) {
  if (Combo* c = combo()) c->showGuide(true);
}
void cmdGuideOff(Player*, const cScriptCommand*) {
  if (Combo* c = combo()) c->showGuide(false);
}
void cmdValue(Player* p, const cScriptCommand*) {
  if (Combo* c = combo()) c->mValue = arg(p, 0);
}
void cmdLoad(Player* p, const cScriptCommand*) {
  if (sAppResource* r = sAppResource::get()) r->addArchive(sAppResource::LIST_MODE, kArchive, true);
  p->setExtendRoutine(0);
}
void routineLoaded(Player* p) {
  const sAppResource* r = sAppResource::get();
  if (!r || r->isLoadedAllArchive()) p->endExtendRoutine();
}
void cmdCharge(Player*, const cScriptCommand*) {
  if (Combo* c = combo()) c->charge();
}
void cmdStart(Player*, const cScriptCommand*) {
  Combo* c = combo();
  if (!c) return;
  c->mLevel = 0;
  c->mValue = Combo::VALUE_INITIAL;
  c->start(0);
}
void cmdResume(Player*, const cScriptCommand*) {
  if (Combo* c = combo()) c->resume(0);
}
void cmdFinish(Player*, const cScriptCommand*) {
  if (Combo* c = combo()) c->finish(0);
}
void routineNotBusy(Player* p) {
  if (!isComboBusy()) p->endExtendRoutine();
}
void cmdAsk(Player* p, const cScriptCommand*) {
  Combo* c = combo();
  if (!c) return;
  c->mQuestion = arg(p, 0);
  c->ask();
  p->setExtendRoutine(0);
}
void routineAsk(Player* p) {
  const Combo* c = existingCombo();
  const MainGUI* gui = c ? c->getMainGUI() : nullptr;
  if (c && (c->isAsking() || (gui && !gui->isSequenceEnd()))) return;
  p->endExtendRoutine();
}
void cmdPicture(Player* p, const cScriptCommand*) {
  if (Combo* c = combo()) c->showPicture(arg(p, 0));
}
void cmdHidePicture(Player*, const cScriptCommand*) {
  if (Combo* c = combo()) c->hidePicture();
}
// The effect timeline's position by how many choices are offered.
void cmdChoiceEffect(Player*, const cScriptCommand*) {
  const sScenario* s = sScenario::get();
  Combo* c = combo();
  if (!s || !c) return;
  switch (s->countEnabledSlots()) {
    case 1: c->mEffectFrame = 1; break;
    case 2: c->mEffectFrame = 1020; break;
    case 3: c->mEffectFrame = 20; break;
    default: break;
  }
}
void cmdCardsIn(Player*, const cScriptCommand*) {
  if (Combo* c = combo())
    if (MainGUI* gui = c->getMainGUI()) gui->playSequence(MainGUI::STATE_CARDS_IN);
}
void cmdLevelUpStage(Player* p, const cScriptCommand*) {
  Combo* c = combo();
  if (!c) return;
  c->levelUp();
  if (c->mStage >= 1 && c->mStage <= 3) c->mStageEffect = 10 + c->mStage;
  p->setExtendRoutine(0);
}
void cmdLevelUp(Player* p, const cScriptCommand*) {
  Combo* c = combo();
  if (!c) return;
  c->levelUp();
  p->setExtendRoutine(0);
}
void routineCards(Player* p) {
  const Combo* c = existingCombo();
  const MainGUI* gui = c ? c->getMainGUI() : nullptr;
  if (!gui || !gui->isPlaying()) p->endExtendRoutine();
}
void cmdClearItems(Player*, const cScriptCommand*) {
  if (Combo* c = combo()) c->clearItems();
}
void cmdLevel(Player* p, const cScriptCommand*) {
  if (Combo* c = combo()) c->mLevel = c->mStartLevel = arg(p, 0);
}
void cmdEnd(Player*, const cScriptCommand*) {
  if (Combo* c = combo()) c->end();
}
// One frame first: a step given this frame is taken by the controller's next move.
void routineFrameThenNotBusy(Player* p) {
  if (p->mRoutineNo == 0) {
    p->mRoutineNo = 1;
    return;
  }
  if (!isComboBusy()) p->endExtendRoutine();
}

}  // namespace

void uScriptPlayer::installComboCommands() {
  setHandler(460, cmdItem);
  setHandler(461, cmdGuideOn);
  setHandler(462, cmdValue);
  setHandler(463, cmdLoad);
  setRoutine(463, routineLoaded);
  setHandler(464, cmdCharge);
  setHandler(465, cmdStart);
  setHandler(466, cmdResume);
  setHandler(467, cmdFinish);
  setHandler(468, enterWait);
  setRoutine(468, routineNotBusy);
  setHandler(469, cmdAsk);
  setRoutine(469, routineAsk);
  setHandler(470, cmdPicture);
  setHandler(471, cmdHidePicture);
  setHandler(472, cmdGuideOff);
  setHandler(473, cmdChoiceEffect);
  setHandler(474, cmdCardsIn);
  setHandler(475, cmdLevelUpStage);
  setRoutine(475, routineNotBusy);
  setHandler(476, enterWait);
  setRoutine(476, routineCards);
  setHandler(481, cmdLevelUp);
  setRoutine(481, routineNotBusy);
  setHandler(482, cmdClearItems);
  setHandler(484, cmdLevel);
  setHandler(485, cmdEnd);
  setHandler(487, cmdItemNext);
  setHandler(511, enterWait);
  setRoutine(511, routineFrameThenNotBusy);
}
