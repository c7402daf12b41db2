// The testimony and choice commands: a testimony's statements, closing
// entry, answers, hint target and consult action; the testimony step with
// its wrap; the branches by the last statement and by the answers; the
// choice list and the chosen answer; the label the court panels go back to.
//
// The statement table, the current index and the testimony bit of the flag
// word change under the scenario's lock: the panels read them from the
// message input's refresh. Jumps are made from the wait routine, as the
// flow commands make them.
#include "engine/core/KxDebugReport.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sKeyboard.h"
#include "engine/framework/sMain.h"
#include "game/court/cChoiceTable.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/uKokoroScope.h"

namespace {

using Player = uScriptPlayer;

constexpr u32 SCE_FLAG_HINT_SHOWN = 0x10;  // cleared with a new testimony
constexpr s32 PANEL_TESTIMONY = 2;
constexpr s32 PANEL_KOKORO_TESTIMONY = 21;
constexpr s32 LOG_SCRIPT_TYPE_CHOICE = 13;
constexpr s32 LOG_NAME_TAG_NONE = 10;

s32 arg(const Player* p, u32 i) { return s32(p->mParam.arg[i]); }

// The jump a routine requests on its first run; the third pass carries it out.
void requestLabel(Player* p, s32 label) {
  if (p->mRoutineNo != 0) return;
  p->mRoutineNo = 1;
  p->mReqLabelNo = u32(label);
  p->storeFlag(p->loadFlag() | Player::FLAG_REQ_LABEL);
}

void enterWait(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }


void setPanel(s32 state) {
  if (uSubPanelCtrlGUI* c = sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI)) c->setState(state);
}

// ---- 221, 222, 223: choices ----

void cmdClearChoice(Player*, const cScriptCommand*) {
  if (sScenario* s = sScenario::get()) {
    s->clearChoice();
    s->mChoicePicked = 0;
  }
}

void cmdAddChoice(Player* p, const cScriptCommand*) {
  if (sScenario* s = sScenario::get()) s->addChoice(arg(p, 0), arg(p, 1));
}

// The entry the player picks while no choice panel has picked one (the
// sub-panel controller does not show the entries yet): a tap picks by where
// it lands across the screen, the entries side by side; the keys 1 to 3 pick
// by number. -1 while none is picked.
s32 pickChoice(u32 entries) {
  if (entries == 0) return -1;
  if (const sKeyboard* keys = sKeyboard::get())
    for (u32 n = 0; n < entries; ++n)
      if (keys->getTrg().test(30 + n)) return s32(n);  // the window's key codes of 1, 2, 3
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  const sMain* main = sMain::get();
  if (!touch || touch->mTap != 1 || !main) return -1;
  // A tap on one of the bar's buttons is the button's, not an answer.
  const sAppUnit* units = sAppUnit::get();
  const uSubPanelCtrlGUI* ctrl = units && units->isExistSubPanelCtrlGUI() ? units->getSubPanelCtrlGUI().get() : nullptr;
  if (const uSubPanelButtonGUI* bar = ctrl ? ctrl->getButtonGUI() : nullptr)
    if (bar->isAnyButtonTapped() || bar->isAnyButtonTouched()) return -1;
  s32 w = 0, h = 0;
  main->getScreenSize(&w, &h);
  // The game is landscape: its width is the screen's longer side.
  const f32 width = f32(w > h ? w : h);
  if (width <= 0.0f) return -1;
  const s32 n = s32(touch->mPress.x * f32(entries) / width);
  return n < 0 ? 0 : n >= s32(entries) ? s32(entries) - 1 : n;
}

// The slot comes from the panel and the row from a script: a slot that is
// off the list or unused takes no jump, a row off the table is not logged.
void routineChosen(Player* p) {
  if (p->mRoutineNo != 0) return;
  sScenario* s = sScenario::get();
  if (s && !s->mChoicePicked) {
    u32 entries = 0;
    while (entries < sScenario::CHOICE_NUM && s->mChoice[entries].enable) ++entries;
    // Without an entry there is nothing to pick: the text goes on.
    if (entries == 0) return p->endExtendRoutine();
    const s32 picked = pickChoice(entries);
    if (picked < 0) return;
    s->mChoiceNo = picked;
    s->mChoicePicked = 1;
  }
  const s32 slot = s ? s->mChoiceNo : -1;
  if (slot < 0 || u32(slot) >= sScenario::CHOICE_NUM || !s->mChoice[slot].enable) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "choice %d is no used entry; no jump.\n", slot);
    p->endExtendRoutine();
    return;
  }
  const sScenario::cChoice& choice = s->mChoice[slot];
  nChoiceTable::Row row;
  if (nChoiceTable::getRow(choice.id, &row)) {
    if (uBackLogGUI* log = sAppUnit::findSlot<uBackLogGUI>(sAppUnit::SLOT_BackLogGUI))
      log->addLog(LOG_SCRIPT_TYPE_CHOICE, row.flag < 0 ? 0 : row.index + 1, row.label, 0, LOG_NAME_TAG_NONE);
  } else {
    // Without its row the answer's text is unknown: a guessed record would
    // show another text (row 0's label 0 is a shout's).
    nativeDebugPrintf(KX_DEBUG_ERROR, "choice row %d is past the choice table; not logged.\n", choice.id);
  }
  requestLabel(p, choice.labelNo);
}

// ---- 229: the label the panels go back to ----

void cmdBackLabel(Player* p, const cScriptCommand*) {
  if (sScenario* s = sScenario::get()) s->setPsychoPair(arg(p, 0), arg(p, 1));
}

// ---- 240-242: the statements ----

void cmdNewTestimony(Player*, const cScriptCommand*) {
  sScenario* s = sScenario::get();
  if (!s) return;
  s->clearStatement();
  {
    sScenario::Lock lock(s);
    s->mSceFlag &= ~SCE_FLAG_HINT_SHOWN;
  }
  s->clearHintTarget();
}

// An eleventh statement is refused (and printed) by the scenario.
void cmdAddStatement(Player* p, const cScriptCommand*) {
  sScenario* s = sScenario::get();
  if (!s) return;
  sScenario::cStatement st;
  st.condFlagType = arg(p, 0);
  st.condFlagNo = arg(p, 1);
  st.labelNo = arg(p, 2);
  st.pressLabelNo = arg(p, 3);
  st.key = arg(p, 4);
  st.param = arg(p, 5);
  st.kind = 1;
  s->addStatement(st);
}

void cmdAddClosing(Player* p, const cScriptCommand*) {
  sScenario* s = sScenario::get();
  if (!s) return;
  sScenario::cStatement st;
  st.labelNo = arg(p, 0);
  st.kind = 2;
  sScenario::Lock lock(s);
  if (!s->addStatement(st)) return;
  s->mStatementTitleNo = s->mStatementNum - 1;
  s->mStatementNo = s->getFirstStatementNo();
}

// ---- 243: the testimony step ----

// From the last active statement back to the first, with the testimony bit
// cleared; from any other the bit is set.
void wrapStatement(sScenario* s) {
  sScenario::Lock lock(s);
  if (s->mStatementNo == s->getLastEnableStatementNo()) {
    s->mSceFlag &= ~sScenario::SCE_FLAG_TESTIMONY;
    s->mStatementNo = s->getFirstStatementNo();
  } else {
    s->mSceFlag |= sScenario::SCE_FLAG_TESTIMONY;
  }
}

// Later runs (step 5) wait for the third pass to carry the jump out.
void jumpToStatement(Player* p, const sScenario* s) {
  const bool onTable = s->mStatementNo >= 0 && u32(s->mStatementNo) < sScenario::STATEMENT_NUM;
  p->mReqLabelNo = u32(onTable ? s->mStatement[s->mStatementNo].labelNo : 0);
  p->storeFlag(p->loadFlag() | Player::FLAG_REQ_LABEL);
  p->mRoutineNo = 5;
}

void routineTestimonyStep(Player* p) {
  sScenario* s = sScenario::get();
  if (!s) {
    p->endExtendRoutine();
    return;
  }
  uKokoroScope* scope = sAppUnit::findSlot<uKokoroScope>(sAppUnit::SLOT_KokoroScope);
  const bool kokoro = (s->mSceFlag & sScenario::SCE_FLAG_KOKORO) && scope;
  switch (p->mRoutineNo) {
    case 0:
      if (!kokoro) {
        wrapStatement(s);
        setPanel(PANEL_TESTIMONY);
        jumpToStatement(p, s);
        return;
      }
      scope->startReview(u32(s->mStatementNo));
      p->mRoutineNo = 1;
      return;
    case 1:
      if (!scope || scope->isIdle()) p->mRoutineNo = 2;
      return;
    case 2:
      wrapStatement(s);
      p->mRoutineNo = 3;
      return;
    case 3: {
      const bool fading = p->isFading();
      if (fading || (scope && !scope->isIdle())) return;
      setPanel(PANEL_KOKORO_TESTIMONY);
      jumpToStatement(p, s);
      return;
    }
    default:
      return;
  }
}

// ---- 244: an answer and the hint target ----

void cmdAddAnswer(Player* p, const cScriptCommand*) {
  sScenario* s = sScenario::get();
  if (!s) return;
  s->addAnswer(arg(p, 0), arg(p, 1), arg(p, 2));
  s->setHintTarget(arg(p, 0));
}

// ---- 245, 266: the current statement by its label ----

void cmdStatementByLabel(Player* p, const cScriptCommand*) {
  if (sScenario* s = sScenario::get()) s->setStatementByLabel(arg(p, 0));
}

// ---- 248: a jump from the last active statement ----

void routineLastStatement(Player* p) {
  if (p->mRoutineNo != 0) return;
  const sScenario* s = sScenario::get();
  if (s && s->mStatementNo == s->getLastEnableStatementNo())
    requestLabel(p, arg(p, 0));
  else
    p->endExtendRoutine();
}

// ---- 249: the answer branch ----

void routineAnswerBranch(Player* p) {
  if (p->mRoutineNo != 0) return;
  const sScenario* s = sScenario::get();
  if (!s) {
    p->endExtendRoutine();
    return;
  }
  const bool noAnswerHere = s->isStatementWithoutAnswer();
  const bool itemUnanswered = s->isItemWithoutAnswer();
  if (noAnswerHere && itemUnanswered)
    requestLabel(p, arg(p, 2));
  else if (noAnswerHere)
    requestLabel(p, arg(p, 0));
  else if (itemUnanswered)
    requestLabel(p, arg(p, 1));
  else
    p->endExtendRoutine();
}

// ---- 267: the consult action ----

void cmdConsult(Player* p, const cScriptCommand*) {
  sScenario* s = sScenario::get();
  if (!s) return;
  s->mConsultLabelNo = arg(p, 0);
  s->mConsultFlagType = arg(p, 1);
  s->mConsultFlagNo = arg(p, 2);
  s->mIsConsulted = 0;
}

}  // namespace

void uScriptPlayer::installTestimonyCommands() {
  setHandler(221, cmdClearChoice);
  setHandler(222, cmdAddChoice);
  setHandler(223, enterWait);
  setRoutine(223, routineChosen);
  setHandler(229, cmdBackLabel);
  setHandler(240, cmdNewTestimony);
  setHandler(241, cmdAddStatement);
  setHandler(242, cmdAddClosing);
  setHandler(243, enterWait);
  setRoutine(243, routineTestimonyStep);
  setHandler(244, cmdAddAnswer);
  setHandler(245, cmdStatementByLabel);
  setHandler(266, cmdStatementByLabel);
  setHandler(248, enterWait);
  setRoutine(248, routineLastStatement);
  setHandler(249, enterWait);
  setRoutine(249, routineAnswerBranch);
  setHandler(267, cmdConsult);
}
