// The insight and psycho-display commands: the modes' archives and settings
// in the scenario, the insight start and hit sequences, and the requests
// that open, step and close the psycho display.
//
// The commands that step a GUI an earlier command made (the insight GUI,
// the psycho display) print and go on when that GUI is not there: a
// script that lost its GUI must not hang.
#include "engine/core/KxDebugReport.h"
#include "engine/framework/sMain.h"
#include "game/character/uCharacter.h"
#include "game/character/uQuakeEffect.h"
#include "game/character/uScene.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uFlashEffect.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgInput.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/uInsightDemoGUI.h"
#include "game/special/uInsightGUI.h"
#include "game/special/uPsychoGUI.h"

namespace {

using Player = uScriptPlayer;

// Bits of the scenario flag word.
constexpr u32 kSceInsightText = 1u << 19, kSceInsightStart = 1u << 20, kScePsycho = 1u << 23,
              kSceMouthClosed = 1u << 26, kScePsychoSwitch = 1u << 28;
constexpr s32 kStateInsightStart = 28, kStateInsightLeave = 29, kStateNone = 0;
constexpr s32 kButtonInsight = 9;
constexpr s32 kSeImpact = 2;
constexpr s32 kDemoSign = 0, kDemoOpen = 1, kDemoHit = 2;

// Reads a script argument as signed, so that labels and values can be compared with negative
// numbers. The index is not checked here.
s32 arg(const Player* p, u32 i) { return s32(p->mParam.arg[i]); }
sScenario* scenario() { return sScenario::get(); }
sAppUnit* hub() { return sAppUnit::get(); }
// Turns a length in sixtieths of a second into frames at the current rate: framesOf(30) is 15
// frames at 30 fps and 30 frames at 60 fps. Without sMain the rate is taken as 30.
f32 framesOf(s32 sixtieths) {
  const sMain* main = sMain::get();
  return f32(sixtieths) * ((main ? main->getFps() : 30.0f) / 60.0f);
}

uSubPanelCtrlGUI* panel() { return sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI); }
// Does nothing without a panel. isPanelChanging is then false as well, so a step that waits for
// the change is not held up.
void setPanelState(s32 state) {
  if (sAppUnit* units = hub(); units && units->isExistSubPanelCtrlGUI()) units->setStateSubPanelCtrlGUI(state);
}
bool isPanelChanging() {
  const uSubPanelCtrlGUI* p = panel();
  return p && p->isStateChanging();
}
// Stricter than isPanelChanging: the panel must have ended its change and also not be busy. A
// missing panel counts as idle.
bool isPanelIdle() {
  const uSubPanelCtrlGUI* p = panel();
  return !p || (!p->isStateChanging() && !p->isBusy());
}
cSubPanelButton* insightButton() {
  uSubPanelCtrlGUI* p = panel();
  uSubPanelButtonGUI* buttons = p ? p->getButtonGUI() : nullptr;
  return buttons ? buttons->getButton(kButtonInsight) : nullptr;
}

sAppFade* fades() { return sAppFade::get(); }
uMasterFader* masterFader(u32 disp) { return fades() ? fades()->mpMasterFader[disp].get() : nullptr; }
uBgFader* bgFader() { return fades() ? fades()->mpBgFader.get() : nullptr; }
uColorEffectFader* colorEffect() { return fades() ? fades()->mpColorEffectFader[APP_DISP_M].get() : nullptr; }
// A missing fader counts as finished, so waiting steps pass.
bool idle(const uFader* f) { return !f || !f->isRunning(); }
const KxColor kWhite(255, 255, 255, 255);
// Fades a display from clear to full white and leaves it covered. Another request has to lift the
// white, as step 3 of the hit does with 1.0 to 0.0.
void coverWhite(u32 disp, f32 frames) {
  if (uMasterFader* f = masterFader(disp)) f->request(kWhite, 0.0f, 1.0f, frames);
}

uFlashEffect* flash(u32 n) {
  sAppEffect* e = sAppEffect::get();
  return e ? e->mpFlashEffect[n].get() : nullptr;
}
uQuakeEffect* quake() {
  sAppEffect* e = sAppEffect::get();
  return e ? e->mpQuakeEffect[0].get() : nullptr;
}

sAppSound* sound() { return sAppSound::get(); }
void playSe(s32 kind, s32 no) {
  if (sAppSound* s = sound()) s->playSe(kind, no);
}
bool isSePlaying(s32 kind, s32 no) {
  const sAppSound* s = sound();
  return s && s->isSePlaying(kind, no);
}
// Without the resource system there is nothing to wait for, so this reports true.
bool isAllLoaded() {
  const sAppResource* r = sAppResource::get();
  return !r || r->isLoadedAllArchive();
}

void setSceFlag(u32 bits, bool on) {
  if (sScenario* s = scenario()) s->mSceFlag = on ? (s->mSceFlag | bits) : (s->mSceFlag & ~bits);
}

// The answer's label; a free history entry gives none and the script goes on.
void jumpToAnswer(Player* p) {
  // A missing scenario gives -1 like a free entry, so both end the routine. Label 0 is a real
  // label and is jumped to.
  const sScenario* s = scenario();
  const s32 label = s ? s->getInsightHistory() : -1;
  if (label < 0)
    p->endExtendRoutine();
  else
    p->requestRoutineJump(label);
}

// For commands whose whole work is in their routine: the handler only starts the wait, and the
// routine begins at step 0.
void enterWait(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }

// ---- the insight GUIs ----

uInsightDemoGUI* insightDemo() { return sAppUnit::findSlot<uInsightDemoGUI>(sAppUnit::SLOT_InsightDemoGUI); }
uInsightGUI* insightGUI() { return sAppUnit::findSlot<uInsightGUI>(sAppUnit::SLOT_InsightGUI); }

// Reuses a demo GUI already in the slot and makes one only when the slot is empty. The GUI is
// looked up again afterwards, so if none came of it the request is skipped.
void startDemo(s32 kind) {
  sAppUnit* units = hub();
  if (!units) return;
  if (!units->isExistSlot(sAppUnit::SLOT_InsightDemoGUI)) units->createInsightDemoGUI();
  if (uInsightDemoGUI* demo = insightDemo()) demo->requestDemo(kind);
}
// True without a demo GUI too, so routines that wait on a demo go on when none could be made.
bool isDemoDone() {
  const uInsightDemoGUI* demo = insightDemo();
  return !demo || demo->isDone();
}
void deleteDemo() {
  if (sAppUnit* units = hub()) units->deleteInsightDemoGUI();
}

// The insight GUI with its type, and the scene's insight background.
void createInsight(s32 type, bool altStart) {
  // The type and start mode are written on each call, also to a GUI that already exists. The
  // background is made only when the scene has none, so a second call does not make another.
  sAppUnit* units = hub();
  if (!units) return;
  if (!units->isExistSlot(sAppUnit::SLOT_InsightGUI)) units->createInsightGUI();
  if (uInsightGUI* gui = insightGUI()) {
    gui->mInsightType = type;
    gui->mAltStart = altStart ? 1 : 0;
  }
  if (sScenario* s = scenario())
    if (uScene* scene = s->getScene(); scene && !scene->getInsightBg()) scene->createInsightBg();
}
bool isInsightAnswered() {
  const uInsightGUI* gui = insightGUI();
  return gui && gui->getState() == uInsightGUI::STATE_ANSWERED;
}
// Handlers call this before anything else. On false they return without setExtendRoutine, so no
// wait begins and the script goes on after the print.
bool hasInsightGUI(const Player* p) {
  if (insightGUI()) return true;
  nativeDebugPrintf(KX_DEBUG_ERROR, "uScriptPlayer: command %d without the insight GUI.\n", p->mParam.id);
  return false;
}

// ---- 172, 173 ----
void cmdInsightUnload(Player*, const cScriptCommand*) {
  if (sScenario* s = scenario()) s->releaseInsight();
}
// Only asks for the load. routineModeLoaded then holds the script until the archives are in.
void cmdInsightLoad(Player* p, const cScriptCommand*) {
  if (sScenario* s = scenario()) s->loadInsight(false);
  p->setExtendRoutine(0);
}
template <s32 seKind>
void routineModeLoaded(Player* p) {
  // Waits for all archives, not only those of the mode. The sound effects are asked for after
  // that, and just once, because the routine ends in the same call.
  if (!isAllLoaded()) return;
  if (sAppSound* s = sound()) s->loadSe(seKind);
  p->endExtendRoutine();
}

// ---- 174: the insight start ----
void routineInsightStart(Player* p) {
  // Steps run in number order, and each one returns after setting the next, so a step's requests
  // are first polled in a later call. Steps 0 to 2 bring up the button and take the press, 3 to 5
  // play the opening demo and clear it away under white, 6 and 7 open the insight GUI and wait for
  // the answer.
  sScenario* s = scenario();
  if (!s) {
    p->endExtendRoutine();
    return;
  }
  switch (p->mRoutineNo) {
    case 0:
      // The mouth flag is held only until the button is decided, where step 2 clears it.
      setSceFlag(kSceInsightStart | kSceMouthClosed, true);
      setPanelState(kStateInsightStart);
      p->mRoutineNo = 1;
      return;
    case 1:
      if (!isPanelChanging()) p->mRoutineNo = 2;
      return;
    case 2: {
      // The press is looked for only after step 1 has seen the panel's change end. Nothing below
      // happens until the player has decided the button.
      cSubPanelButton* button = insightButton();
      if (!button || !button->isDecide()) return;
      if (sAppSound* snd = sound()) {
        // The check on the playing music has to come before stopAllStream, as afterwards no stream
        // is left playing for it to find.
        snd->checkPlayingBgm();
        snd->stopAllStream();
      }
      playSe(kSeImpact, 14);
      setPanelState(kStateNone);
      setSceFlag(kSceInsightText, true);
      // The background goes from (1,1,1,1) to (0,0,0,1) in half a second, and step 3 waits for it.
      // Step 5 sets it back to (1,1,1,1).
      if (uBgFader* bg = bgFader()) bg->request(KxVector4(1, 1, 1, 1), KxVector4(0, 0, 0, 1), framesOf(30));
      for (u32 n = 0; n < 2; ++n)
        if (uFlashEffect* f = flash(n)) f->request(1, 4.0f, 0.0f);
      p->clearPageSilent();
      setSceFlag(kSceMouthClosed, false);
      if (uMsgWndGUI* wnd = Player::getMsgWnd()) wnd->close(true);
      p->mRoutineNo = 3;
      return;
    }
    case 3: {
      // Four things must be over: the background fade, the button's way to PROC_DECIDED, the
      // panel's change and insight sound 2. A missing fader or button does not hold the step.
      const cSubPanelButton* button = insightButton();
      // The decided button counts as busy until step 5 takes it back: the
      // panel must only have ended its change.
      if (!idle(bgFader()) || (button && button->mProc != cSubPanelButton::PROC_DECIDED) || isPanelChanging() ||
          isSePlaying(sScenario::SE_KIND_INSIGHT, 2))
        return;
      startDemo(kDemoOpen);
      p->mRoutineNo = 4;
      return;
    }
    case 4: {
      // The white cover starts only when the demo reports ready. Without a demo the step goes
      // straight on.
      const uInsightDemoGUI* demo = insightDemo();
      if (demo && !demo->isReady()) return;
      coverWhite(APP_DISP_M, framesOf(30));
      coverWhite(APP_DISP_S, framesOf(30));
      p->mRoutineNo = 5;
      return;
    }
    case 5: {
      // Only the main display is polled. Step 4 started both covers with the same length.
      // Everything changed below is then hidden behind full white.
      if (!idle(masterFader(APP_DISP_M))) return;
      if (uScene* scene = s->getScene()) {
        // Only backgrounds 0, 3, 4 and 7 are darkened; any other number keeps its color rate.
        // routinePsychoEnd is where mBgDark goes back to 0 and the rate to 1.0.
        const s32 bg = scene->mBgNo;
        if (bg == 0 || bg == 3 || bg == 4 || bg == 7) {
          scene->mBgDark = 1;
          scene->setColorRate(0.0f);
        }
      }
      // Zero frames make this a jump from the current value, which takes back the black of step 2
      // while the white covers it.
      if (uBgFader* bg = bgFader()) bg->request(bg->mValue, KxVector4(1, 1, 1, 1), 0.0f);
      deleteDemo();
      // Hiding the button is not enough: mProc must return to PROC_IDLE as well, or the decided
      // button would go on making the panel count as busy.
      if (cSubPanelButton* button = insightButton()) {
        button->setState(cSubPanelButton::STATE_HIDDEN, false);
        button->mProc = cSubPanelButton::PROC_IDLE;
      }
      p->mRoutineNo = 6;
      return;
    }
    case 6:
      createInsight(arg(p, 0), false);
      p->mRoutineNo = 7;
      return;
    case 7:
      if (isInsightAnswered()) jumpToAnswer(p);
      return;
    default: return;  // a jump has been asked for
  }
}

// ---- 175 ----
void cmdInsightSign(Player* p, const cScriptCommand*) {
  // The same GUI serves the sign, opening and hit demos; only the kind differs.
  startDemo(kDemoSign);
  p->setExtendRoutine(0);
}
// The GUI is deleted before the script goes on, so the next demo command finds the slot empty and
// makes a new one.
void routineDemoDone(Player* p) {
  if (!isDemoDone()) return;
  deleteDemo();
  p->endExtendRoutine();
}

// ---- 176, 177, 179, 181, 182, 187, 215: settings ----
void cmdInsightPlace(Player* p, const cScriptCommand*) {
  // Argument 0 picks the form. Nonzero sends argument 1 as an unsigned place index with argument 2
  // as its value; zero sends both, still signed, as a target.
  sScenario* s = scenario();
  if (!s) return;
  // The place is a script argument: the checked setter ignores one past the table.
  if (arg(p, 0) != 0)
    s->setInsightPlace(true, u32(arg(p, 1)), arg(p, 2));
  else
    s->setInsightTarget(arg(p, 1), arg(p, 2));
}
void cmdInsightValues(Player* p, const cScriptCommand*) {
  if (sScenario* s = scenario())
    for (u32 i = 0; i < 4; ++i) s->mInsightInfo.mCommandValue[i] = arg(p, i);
}
// Entries added here are the labels that jumpToAnswer reads later, so the script has to add them
// before the player answers.
void cmdInsightHistory(Player* p, const cScriptCommand*) {
  if (sScenario* s = scenario()) s->addInsightHistory(arg(p, 0));
}
void cmdInsightStartValues(Player* p, const cScriptCommand*) {
  if (sScenario* s = scenario())
    for (u32 i = 0; i < 4; ++i) s->mInsightInfo.mStartValue[i] = arg(p, i);
}
void cmdInsightValue(Player* p, const cScriptCommand*) {
  if (sScenario* s = scenario()) s->mInsightInfo.mSelectValue = arg(p, 0);
}
void cmdInsightClearHistory(Player*, const cScriptCommand*) {
  if (sScenario* s = scenario()) s->clearInsightHistory();
}
// Arguments 0 and 1 go to words 1 and 2. Word 0 is left as it was.
void cmdInsightPair(Player* p, const cScriptCommand*) {
  if (sScenario* s = scenario()) {
    s->mInsightInfo.mWord[1] = arg(p, 0);
    s->mInsightInfo.mWord[2] = arg(p, 1);
  }
}

// ---- 178, 188 ----
void cmdInsightOpen(Player* p, const cScriptCommand*) {
  // The history is rewound before the GUI is made, so the read in jumpToAnswer does not depend on
  // how far an earlier insight got. Commands 178 and 188 share this handler.
  if (sScenario* s = scenario()) s->rewindInsightHistory();
  p->setExtendRoutine(0);
}
// Step 0 makes the GUI and step 1 waits for the answer. The test on step 1 also keeps a jump
// already asked for from being requested again.
void routineInsightOpen(Player* p) {
  if (p->mRoutineNo == 0) {
    createInsight(arg(p, 0), false);
    p->mRoutineNo = 1;
    return;
  }
  if (p->mRoutineNo == 1 && isInsightAnswered()) jumpToAnswer(p);
}
// Unlike routineInsightOpen this does not wait for an answer. It makes the GUI with the alternate
// start, turns on the message input's auto hold one call later and lets the script run on with the
// GUI up.
void routineInsightOpenAlt(Player* p) {
  if (p->mRoutineNo == 0) {
    createInsight(arg(p, 0), true);
    p->mRoutineNo = 1;
    return;
  }
  if (sScenario* s = scenario())
    if (uMsgInput* in = s->getMsgInput()) in->mAutoHoldEnable = true;
  p->endExtendRoutine();
}

// ---- 186: the insight hit ----
void routineInsightHit(Player* p) {
  // Impact first, then a white cover, then the scene is changed behind it, and last the hit demo
  // is waited for and deleted.
  switch (p->mRoutineNo) {
    case 0: {
      playSe(kSeImpact, 4);
      if (uFlashEffect* f = flash(0)) f->request(1, 8.0f, 0.0f);
      if (uQuakeEffect* q = quake()) q->request(1, 10.0f);
      if (uColorEffectFader* c = colorEffect()) c->request(1, 1.0f, 1.0f, 0.0f);
      const sScenario* s = scenario();
      const uScene* scene = s ? s->getScene() : nullptr;
      // Argument 0 names the character and argument 1 its action. Without a scene or that
      // character the effects still play and the routine goes on.
      if (uCharacter* c = scene ? scene->getCharacter(arg(p, 0), 0) : nullptr) {
        c->setAction(arg(p, 1));
        // Written after setAction, so the flag ends up false whatever that call did to it.
        c->mSeCtrl.mPlayFlag = false;
      }
      p->mRoutineNo = 1;
      // Step 1 measures its minimum time from here.
      p->mRoutineTimer = 0.0f;
      return;
    }
    case 1: {
      // The flash, the quake and the sound must all be over, and more than one second must have
      // passed: at 30 fps the limit is 30 frames, and a timer of exactly 30 still waits. The timer
      // keeps the pause even when the effects are missing.
      const uFlashEffect* f = flash(0);
      const uQuakeEffect* q = quake();
      if ((f && f->mRno != uFlashEffect::RNO_IDLE) || (q && q->mFrame < q->mFrameMax) || isSePlaying(kSeImpact, 4) ||
          p->mRoutineTimer <= framesOf(60))
        return;
      p->mRoutineNo = 2;
      return;
    }
    case 2:
      // This length is given in frames directly and does not follow the frame rate as framesOf
      // does.
      coverWhite(APP_DISP_M, 24.0f);
      p->mRoutineNo = 3;
      return;
    case 3: {
      // The color effect, the insight background and the demo are changed only under full white.
      // The white is lifted last, in 4 frames, so that the change itself is not seen.
      if (!idle(masterFader(APP_DISP_M))) return;
      if (uColorEffectFader* c = colorEffect()) c->request(1, 0.0f, 0.0f, 0.0f);
      if (sScenario* s = scenario())
        if (uScene* scene = s->getScene()) scene->deleteInsightBg();
      startDemo(kDemoHit);
      if (uMasterFader* f = masterFader(APP_DISP_M)) f->request(kWhite, 1.0f, 0.0f, 4.0f);
      p->mRoutineNo = 4;
      return;
    }
    case 4: {
      // Waits for the whole fade system, not just the main fader, and for the demo. Deleting it
      // earlier would cut it short.
      const sAppFade* fade = fades();
      if ((fade && fade->isBusy()) || !isDemoDone()) return;
      deleteDemo();
      p->mRoutineNo = 5;
      return;
    }
    // Step 5 ends up here, so the script goes on one call after the demo was deleted.
    default: p->endExtendRoutine(); return;
  }
}

// ---- 189, 192 ----
void cmdInsightClose(Player* p, const cScriptCommand*) {
  if (!hasInsightGUI(p)) return;
  insightGUI()->requestState(uInsightGUI::STATE_CLOSE);
  p->setExtendRoutine(0);
}
// A GUI that has gone counts as closed.
void routineInsightClosed(Player* p) {
  const uInsightGUI* gui = insightGUI();
  if (!gui || gui->getState() == uInsightGUI::STATE_CLOSED) p->endExtendRoutine();
}
// Takes the player out of the insight by way of the panel. The jump is left to the routine, which
// waits until the panel has come to rest.
void cmdInsightLeave(Player* p, const cScriptCommand*) {
  if (!hasInsightGUI(p)) return;
  insightGUI()->clearTargetLayer();
  setPanelState(kStateInsightLeave);
  p->setExtendRoutine(0);
}
void routineInsightLeave(Player* p) {
  // A step other than 0 means the jump has been asked for, and asking again is held off.
  // isPanelIdle is used because the panel must be neither changing nor busy.
  if (p->mRoutineNo != 0 || !isPanelIdle()) return;
  // Puts the GUI in the state a player's answer gives it, then follows the same path to the label
  // as routineInsightOpen.
  if (uInsightGUI* gui = insightGUI()) gui->requestState(uInsightGUI::STATE_ANSWERED);
  jumpToAnswer(p);
}

// ---- the psycho display ----

uPsychoGUI* psycho() { return sAppUnit::findSlot<uPsychoGUI>(sAppUnit::SLOT_PsychoGUI); }
bool isPsychoBusy() {
  const uPsychoGUI* gui = psycho();
  return gui && gui->isBusy();
}
// The flag is cleared even when there is no display to delete, so it cannot outlast the display.
void deletePsycho() {
  setSceFlag(kScePsycho, false);
  if (sAppUnit* units = hub()) units->deletePsychoGUI();
}
void clearShowHold() {
  if (sScenario* s = scenario()) s->mShowHold[0] = s->mShowHold[1] = 0;
}
// The display made earlier; null (after a print) without it.
uPsychoGUI* psychoFor(const Player* p) {
  uPsychoGUI* gui = psycho();
  if (!gui) nativeDebugPrintf(KX_DEBUG_ERROR, "uScriptPlayer: command %d without the psycho display.\n", p->mParam.id);
  return gui;
}
// A sequence of the display: the command waits for it when it is there.
using PsychoOp = void (*)(uPsychoGUI*);
// The operation is a template argument, so every instance is a plain function that setHandler can
// take, with no data to carry along. Without the display neither the operation nor the wait
// happens.
template <PsychoOp op>
void cmdPsycho(Player* p, const cScriptCommand*) {
  if (uPsychoGUI* gui = psychoFor(p)) {
    op(gui);
    p->setExtendRoutine(0);
  }
}
template <PsychoOp op>
void cmdPsychoClearingShow(Player* p, const cScriptCommand* c) {
  // The holds are cleared first, and so also when the display turns out to be missing.
  clearShowHold();
  cmdPsycho<op>(p, c);
}
void psychoBreak(uPsychoGUI* g) { g->breakRock(); }
void psychoClear(uPsychoGUI* g) { g->clear(false); }
void psychoClearNoFinale(uPsychoGUI* g) { g->clear(true); }
void psychoEnd(uPsychoGUI* g) { g->end(); }
void psychoReaction(uPsychoGUI* g) { g->reactRock(); }
void cmdPsychoNoWait(Player* p, const cScriptCommand*) {
  if (uPsychoGUI* gui = psychoFor(p)) gui->resetRock();
}
void cmdPsychoWait(Player* p, const cScriptCommand*) {
  if (psychoFor(p)) p->setExtendRoutine(0);
}
// Ends the wait but keeps the display, so later commands can go on stepping it. routinePsychoDone
// is the one that deletes it.
void routinePsychoIdle(Player* p) {
  if (!isPsychoBusy()) p->endExtendRoutine();
}
void routinePsychoDone(Player* p) {
  if (isPsychoBusy()) return;
  deletePsycho();
  p->endExtendRoutine();
}

// The lock type is the script's value: the display refuses one outside 0-4
// and the wait ends at once.
template <bool atOnce>
void cmdPsychoStart(Player* p, const cScriptCommand*) {
  // An existing display is used again. The value shown is the one command 235 stored, so that
  // command has to run first. The wait is set in any case: with no display isPsychoBusy is false
  // and the routine ends on its first call.
  setSceFlag(kScePsycho, true);
  sAppUnit* units = hub();
  if (units && !units->isExistSlot(sAppUnit::SLOT_PsychoGUI)) units->createPsychoGUI();
  if (uPsychoGUI* gui = psycho())
    if (const sScenario* s = scenario()) atOnce ? gui->showAtOnce(s->getPsychoValue()) : gui->start(s->getPsychoValue());
  p->setExtendRoutine(0);
}

void cmdPsychoLoad(Player* p, const cScriptCommand*) {
  clearShowHold();
  if (sScenario* s = scenario()) s->loadPsycho(false);
  p->setExtendRoutine(0);
}
void cmdPsychoUnload(Player*, const cScriptCommand*) {
  if (sScenario* s = scenario()) s->releasePsycho();
}
// Takes its arguments in the same two forms as cmdInsightPlace.
void cmdPsychoPlace(Player* p, const cScriptCommand*) {
  sScenario* s = scenario();
  if (!s) return;
  if (arg(p, 0) != 0)
    s->setPsychoPlace(true, u32(arg(p, 1)), arg(p, 2));
  else
    s->setPsychoTarget(arg(p, 1), arg(p, 2));
}
void cmdPsychoLocks(Player* p, const cScriptCommand*) {
  if (sScenario* s = scenario()) s->setPsychoValue(arg(p, 0));
}
void cmdPsychoLock(Player* p, const cScriptCommand*) {
  sScenario* s = scenario();
  if (!s) return;
  // Turning the lock off also zeroes the pair and ignores arguments 1 and 2: (1, 5, 7) stores lock
  // 1 with 5 and 7, while (0, 5, 7) stores three zeros.
  const bool on = arg(p, 0) != 0;
  s->mPsychoInfo.mLock = on ? 1 : 0;
  s->mPsychoInfo.mLockPair[0] = on ? arg(p, 1) : 0;
  s->mPsychoInfo.mLockPair[1] = on ? arg(p, 2) : 0;
}
void cmdPsychoSwitch(Player* p, const cScriptCommand*) { setSceFlag(kScePsychoSwitch, arg(p, 0) != 0); }
// Deletes the display and gives the scene its light back on the first call, and lets the script go
// on with the second. This undoes the darkening done in step 5 of the insight start.
void routinePsychoEnd(Player* p) {
  if (p->mRoutineNo != 0) {
    p->endExtendRoutine();
    return;
  }
  deletePsycho();
  if (sScenario* s = scenario())
    if (uScene* scene = s->getScene()) {
      scene->mBgDark = 0;
      scene->setColorRate(1.0f);
    }
  p->mRoutineNo = 1;
}

}  // namespace

// A handler runs when the command is read, and the routine of the same number is then called until
// it ends the wait or asks for a jump. A handler that calls setExtendRoutine therefore needs a
// routine here under its own number.
void uScriptPlayer::installInsightCommands() {
  setHandler(172, cmdInsightUnload);
  setHandler(173, cmdInsightLoad);
  setRoutine(173, routineModeLoaded<sScenario::SE_KIND_INSIGHT>);
  setHandler(174, enterWait);
  setRoutine(174, routineInsightStart);
  setHandler(175, cmdInsightSign);
  setRoutine(175, routineDemoDone);
  setHandler(176, cmdInsightPlace);
  setHandler(177, cmdInsightValues);
  setHandler(178, cmdInsightOpen);
  setRoutine(178, routineInsightOpen);
  setHandler(179, cmdInsightHistory);
  setHandler(181, cmdInsightStartValues);
  setHandler(182, cmdInsightValue);
  setHandler(186, enterWait);
  setRoutine(186, routineInsightHit);
  setHandler(187, cmdInsightClearHistory);
  setHandler(188, cmdInsightOpen);
  setRoutine(188, routineInsightOpenAlt);
  setHandler(189, cmdInsightClose);
  setRoutine(189, routineInsightClosed);
  setHandler(192, cmdInsightLeave);
  setRoutine(192, routineInsightLeave);
  setHandler(215, cmdInsightPair);

  // 217 and 231 both clear and delete the display. 217 passes true to clear and leaves the show
  // holds alone; 231 passes false and resets them.
  setHandler(217, cmdPsycho<psychoClearNoFinale>);
  setRoutine(217, routinePsychoDone);
  setHandler(227, cmdPsychoLoad);
  setRoutine(227, routineModeLoaded<sScenario::SE_KIND_PSYCHO>);
  setHandler(228, cmdPsychoPlace);
  setHandler(230, cmdPsycho<psychoBreak>);
  setRoutine(230, routinePsychoIdle);
  setHandler(231, cmdPsychoClearingShow<psychoClear>);
  setRoutine(231, routinePsychoDone);
  setHandler(232, cmdPsychoStart<false>);
  setRoutine(232, routinePsychoIdle);
  setHandler(233, cmdPsycho<psychoEnd>);
  setRoutine(233, routinePsychoDone);
  // Differs from 233 only in resetting the show holds first.
  setHandler(234, cmdPsychoClearingShow<psychoEnd>);
  setRoutine(234, routinePsychoDone);
  setHandler(235, cmdPsychoLocks);
  setHandler(236, cmdPsychoLock);
  setHandler(237, cmdPsychoSwitch);
  setHandler(238, enterWait);
  setRoutine(238, routinePsychoEnd);
  setHandler(239, cmdPsychoStart<true>);
  setRoutine(239, routinePsychoIdle);
  setHandler(246, cmdPsychoUnload);
  setHandler(247, cmdPsycho<psychoReaction>);
  setRoutine(247, routinePsychoIdle);
  setHandler(256, cmdPsychoNoWait);
  setHandler(257, cmdPsychoWait);
  setRoutine(257, routinePsychoIdle);
}
