// The page-end commands and the routines that end a page: the wait for the
// advance, the testimony's steps, press, present and consult, the auto-save,
// the backlog entry and the clear that lets the text go on.
#include "engine/framework/sAppPad.h"
#include "engine/gui/cGUIObjText.h"
#include "game/court/uCourtFileGUI.h"
#include "game/court/uExamineDemoGUI.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/court/uTestimonyDemoGUI.h"
#include "game/court/uTestimonyGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uFader.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/cScriptReadFlgTbl.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uMsgInput.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/uInsightGUI.h"
#include "game/special/uKokoroScope.h"
#include "game/special/uOracleDemo.h"

namespace {

// mFlag[0] bits of the page end beside the player's named ones.
constexpr u32 FLAG_COURT_PAGE_0 = 1u << 18;
// If both page bits are set, page 0 wins, because updatePageCourtRecord tests it first.
constexpr u32 FLAG_COURT_PAGE_1 = 1u << 19;

// Input bits the advance accepts (uMsgInput's names).
constexpr u32 ADVANCE_BITS = 0x92;
// Holds all of ADVANCE_BITS and four bits more: 0x92 + 0x168 = 0x1FA. isAdvance uses it for pages
// already read, or for any page in skip mode 2.
constexpr u32 ADVANCE_READ_BITS = 0x1FA;
// Neither of these two bits is in the sets above, so they count only once the page has waited
// longer than LATE_FRAMES.
constexpr u32 ADVANCE_LATE_BITS = 0x204;
constexpr u32 COURT_RECORD_BITS = 0x3A;
constexpr u32 DEMO_BITS = 0x1DB;
constexpr f32 LATE_FRAMES = 30.0f;

// System flags the auto-save tests.
constexpr u32 SYS_FLAG_NO_AUTO_SAVE = 39;
constexpr u32 SYS_FLAG_AUTO = 32;
constexpr u32 SYS_FLAG_NO_SAVE = 37;

constexpr s32 SE_KIND_SYSTEM = 0;
// Passed to addLog in place of the current speaker's tag by the court record and demo page ends.
constexpr s32 NAME_TAG_NONE = 10;
constexpr s32 SHOUT_OBJECTION = 0;
constexpr s32 SHOUT_HOLD_IT = 2;

// Sub-panel states the page end asks for.
constexpr s32 PANEL_NONE = 0;
constexpr s32 PANEL_PLAIN = 1;
constexpr s32 PANEL_PRESENT = 3;
constexpr s32 PANEL_COMBO = 23;
constexpr s32 PANEL_BUSY = 24;
constexpr s32 PANEL_INSIGHT_RESULT = 25;
constexpr s32 PANEL_INSIGHT_CHOICE = 27;
constexpr s32 PANEL_INSIGHT_ANYWHERE = 29;

const KxColor kBlack(0, 0, 0, 255);

// This and the finders below look the unit up at each use instead of keeping a pointer, since
// units can be deleted while a page end runs. Any of them can return null, so every caller tests
// the result.
uSubPanelCtrlGUI* ctrlGUI() { return sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI); }
uMsgWndGUI* msgWnd() { return uScriptPlayer::getMsgWnd(); }
uMentalGaugeGUI* lifeGauge() { return sAppUnit::findSlot<uMentalGaugeGUI>(sAppUnit::SLOT_MentalGaugeGUI); }
uObjectionGUI* objection() { return sAppUnit::findSlot<uObjectionGUI>(sAppUnit::SLOT_ObjectionGUI); }
uCourtFileGUI* courtFile() { return sAppUnit::findSlot<uCourtFileGUI>(sAppUnit::SLOT_CourtFileGUI); }
uKokoroScope* kokoroScope() { return sAppUnit::findSlot<uKokoroScope>(sAppUnit::SLOT_KokoroScope); }
uInsightGUI* insightGUI() { return sAppUnit::findSlot<uInsightGUI>(sAppUnit::SLOT_InsightGUI); }

// A missing panel counts as settled, so the steps that wait for a change go on without one.
bool isChanging(const uSubPanelCtrlGUI* ctrl) { return ctrl && ctrl->isStateChanging(); }
bool isLocked(const uSubPanelCtrlGUI* ctrl) { return ctrl && ctrl->mLock; }
// The change can take several frames; steps that depend on the new state poll isChanging
// afterwards.
void setPanel(s32 state) {
  if (uSubPanelCtrlGUI* ctrl = ctrlGUI()) ctrl->setState(state);
}
uSubPanelButtonGUI* buttonBar() {
  uSubPanelCtrlGUI* ctrl = ctrlGUI();
  return ctrl ? ctrl->getButtonGUI() : nullptr;
}
// The testimony's press (34) and present (35) buttons beside the bar.
cSubPanelButtonIOS* extraButton(s32 type) {
  uSubPanelButtonGUI* bar = buttonBar();
  return bar ? bar->getButtonIOSByType(type) : nullptr;
}
// Tells that the player has picked the button. pressExtra then moves it to PROC_DECIDE, and
// isExtraStep is polled until the button itself has reached PROC_DECIDED.
bool isExtraDecided(s32 type) {
  cSubPanelButtonIOS* b = extraButton(type);
  return b && b->isDecide();
}
bool isExtraStep(s32 type, s32 proc) {
  const cSubPanelButtonIOS* b = extraButton(type);
  return b && b->mProc == proc;
}
void pressExtra(s32 type) {
  if (cSubPanelButtonIOS* b = extraButton(type)) b->mProc = cSubPanelButtonIOS::PROC_DECIDE;
}
// The consult button: the slot of kind 18 while it holds that kind (the
// slot is shared with the present button and others).
constexpr s32 KIND_CONSULT = 18;
cSubPanelButton* consultButton() {
  uSubPanelButtonGUI* bar = buttonBar();
  cSubPanelButton* b = bar ? bar->getButton(KIND_CONSULT) : nullptr;
  // The type is checked again because the slot may hold a button of another kind, whose decision
  // must not be taken for a consult.
  return b && b->getType() == KIND_CONSULT ? b : nullptr;
}

// Without an input unit the mask is 0, which matches no accepted bit.
u32 inputMask() {
  const uMsgInput* input = nScriptScenario::getMsgInput();
  return input ? input->getInputMask() : 0u;
}

void closeWindow(bool atOnce) {
  if (uMsgWndGUI* w = msgWnd()) w->close(atOnce);
}
void testimonyMarkOff() {
  if (uMsgWndGUI* w = msgWnd()) w->setTestimonyMark(false);
}
void gaugeHide() {
  if (uMentalGaugeGUI* g = lifeGauge()) g->disappear();
}
bool isShoutPlaying() {
  const uObjectionGUI* o = objection();
  return o && o->isPlaying();
}
bool isGaugeBusy() {
  const uMentalGaugeGUI* g = lifeGauge();
  return g && (g->isMoving() || g->isDamageAnim());
}

// The player character's shout and its page-end sound.
s32 playerChara() {
  const sScenario* s = sScenario::get();
  return uScriptPlayer::getPlayerCharaType(s ? s->mPlayer : 0);
}
s32 playerSeKind() {
  // Indexed by the player character's type, which must therefore stay within 0 to 2.
  static constexpr s32 kKind[3] = {32, 33, 35};
  return kKind[playerChara()];
}
void shout(s32 kind, s32 speaker) {
  if (uObjectionGUI* o = objection()) o->request(kind, speaker, 1);
}

// Levels run from 0.0, clear, to 1.0, fully black; 0.5 dims the scene behind the court record.
// With 0 frames the level is set at once.
void screenFade(f32 from, f32 to, f32 frames) {
  sAppFade* fade = sAppFade::get();
  if (uScrnFader* f = fade ? fade->mpScrnFader[0].get() : nullptr) f->request(kBlack, from, to, frames);
}
// Only faders 0 and 1 exist for this call; any other number does nothing.
void masterFade(u32 n, f32 from, f32 to, f32 frames) {
  sAppFade* fade = sAppFade::get();
  if (uMasterFader* f = fade && n < 2 ? fade->mpMasterFader[n].get() : nullptr) f->request(kBlack, from, to, frames);
}
// Asks the fade system as a whole, so a fade on any of its faders holds the caller.
bool isFadeBusy() {
  const sAppFade* fade = sAppFade::get();
  return fade && fade->isBusy();
}

// Sets or clears only the given bits and leaves the others. Without a scenario the change goes to
// the flag word kept by nScriptScenario.
void setSceFlagBits(u32 bits, bool on) {
  sScenario* s = sScenario::get();
  if (!s) {
    const u32 f = nScriptScenario::getSceFlag();
    nScriptScenario::setSceFlag(on ? f | bits : f & ~bits);
    return;
  }
  // The lock is held over both the read and the write, so a change made elsewhere under the lock
  // cannot be lost in between.
  sScenario::Lock lock(s);
  s->mSceFlag = on ? s->mSceFlag | bits : s->mSceFlag & ~bits;
}
void setStatementNo(s32 n) {
  sScenario* s = sScenario::get();
  if (!s) return;
  sScenario::Lock lock(s);
  s->mStatementNo = n;
}
bool isKokoroTestimony() {
  const sScenario* s = sScenario::get();
  return s && s->isKokoroMode();
}
bool sysFlag(u32 bit) { return sAppFlag::isSystemFlag(bit); }

// Every page-end command: the page ends by the routine of its own id.
void pageEndHandler(uScriptPlayer* player, const cScriptCommand* record) {
  // The id doubles as the key of the page-end routine, so it must match one given to
  // setPageClearRoutine. The step number is reset so that this routine begins at step 0.
  player->mPageClearType = u32(record->id);
  player->resetRoutineNo();
}

}  // namespace

// ---- the ways a page ends ----

void uScriptPlayer::finishPage() {
  // Steps the read-flag page number along with mPageNo. Without the flag system it is counted by
  // hand, except when the page has no read flag at all.
  if (sAppFlag* flags = sAppFlag::get())
    cScriptReadFlgTbl::finishPage(flags->mReadFlag, &mReadFlgPageNo);
  else if (mReadFlgPageNo != NO_READ_FLAG)
    ++mReadFlgPageNo;
  ++mPageNo;
}

// Counts the page as finished, asks the text object for the next one and drops the page-end type.
// The step number is left alone; clearPage resets it as well.
void uScriptPlayer::clearPageSilent() {
  finishPage();
  if (mpScriptObj) mpScriptObj->request(cGUIObjText::REQUEST_NEXT_PAGE);
  mPageClearType = 0;
  mDrawCharNum = 0;
  clearDrawChar();
  storeFlag(loadFlag() & ~(FLAG_OPERABLE | FLAG_SKIP | FLAG_THOUGHT));
  nScriptScenario::setTalkSeVariant(0);
}

// Sound type 0 plays effect 5 and type 1 plays effect 1. Any other value is silent, and callers
// pass 2 for that.
void uScriptPlayer::clearPage(u32 soundType) {
  if (soundType == 0)
    nScriptScenario::playSe(SE_KIND_SYSTEM, 5);
  else if (soundType == 1)
    nScriptScenario::playSe(SE_KIND_SYSTEM, 1);
  clearPageSilent();
  resetRoutineNo();
}

// Ends the page but keeps the page-end type and step number and asks for no new page, so the
// routine that called it can carry on with its remaining steps. It also closes the window and
// takes the scenario out of testimony mode.
void uScriptPlayer::endPageWait() {
  finishPage();
  mDrawCharNum = 0;
  clearDrawChar();
  closeWindow(true);
  storeFlag(loadFlag() & ~(FLAG_OPERABLE | FLAG_THOUGHT));
  setSceFlagBits(sScenario::SCE_FLAG_TESTIMONY, false);
  testimonyMarkOff();
  nScriptScenario::setTalkSeVariant(0);
}

// ---- type 23: the advance and the testimony ----

namespace {

// The entry is filed under the current mPageNo, so this must run before clearPage or endPageWait.
// On page 4, a call made after them would log page 5.
void addLog(const uScriptPlayer* p, s32 nameTag) {
  sAppUnit* units = sAppUnit::get();
  if (uBackLogGUI* log = units ? units->getBackLogGUI().get() : nullptr)
    log->addLog(p->mScriptType, s32(p->mScriptIndex), s32(p->mLabelNo), s32(p->mPageNo), nameTag);
}
void addLog(const uScriptPlayer* p) { addLog(p, p->mTalkNameTagID); }

// Saves only where the scenario can resume from: not within a testimony, not while a system flag
// forbids it, and not in the spirit vision tutorial.
void autoSave() {
  sScenario* s = sScenario::get();
  sAppUnit* units = sAppUnit::get();
  sAppSaveData* save = sAppSaveData::get();
  if (!s || !save || sysFlag(SYS_FLAG_NO_AUTO_SAVE) || !s->isOperable()) return;
  if ((s->mSceFlag & sScenario::SCE_FLAG_TESTIMONY) || s->isScenario6Early()) return;
  if (sysFlag(SYS_FLAG_AUTO) || sysFlag(SYS_FLAG_NO_SAVE)) return;
  if (units && units->isSpiritVisionTutorial()) return;
  // The scenario is written behind the head of the game block first, so that the snapshot is taken
  // of the new state.
  s->save(save->getGameBlock() + sAppSaveData::GAME_HEAD_SIZE);
  save->takeSnapshot();
}

// The advance test outside a testimony: true when the page goes on.
bool isAdvance(const uScriptPlayer* p, const uSubPanelCtrlGUI* ctrl) {
  // An open court record keeps the page from advancing; a missing one counts as closed.
  if (const uCourtFileGUI* file = courtFile(); file && !file->isClosed()) return false;
  const uMsgInput* input = nScriptScenario::getMsgInput();
  if (!input) return false;
  const s32 skipMode = nScriptScenario::getSkipMode();
  const u32 in = input->getInputMask();
  u32 accepted = ADVANCE_BITS;
  // Skip mode 1 keeps the narrow set even on read pages, mode 2 gives the wide set on every page,
  // and other modes give it on read pages only.
  if (skipMode != 1 && (p->isPageRead() || skipMode == 2)) accepted = ADVANCE_READ_BITS;
  u32 mask = in & accepted;
  // Bits ignored at first are let in after 30 frames, so a press meant for the previous page does
  // not turn this one; a long skip press joins them in skip mode 1.
  if (p->mRoutineTimer > LATE_FRAMES) {
    mask |= in & ADVANCE_LATE_BITS;
    if (skipMode == 1) mask |= in & uMsgInput::INPUT_SKIP_LONG;
  }
  // Both the hold and the page must have lasted over 30 frames. A hold carried over from an
  // earlier page therefore still leaves each new page on screen for that long.
  const bool autoHold = input->mAutoHoldEnable && (in & uMsgInput::INPUT_ADVANCE) && input->mAutoHoldTime > LATE_FRAMES &&
                        p->mRoutineTimer > LATE_FRAMES;
  return (mask || autoHold) && !isLocked(ctrl);
}

}  // namespace

// One call runs one step. Steps 0 and 1 wait for input, 2 leaves the testimony past its last
// statement, 3 to 6 are the press, 7 to 13 the present, 14 to 17 the page turns of the emotion
// scope, and 18 and 19 the consult.
void uScriptPlayer::updatePageWait() {
  uSubPanelCtrlGUI* ctrl = ctrlGUI();
  sScenario* s = sScenario::get();
  switch (mRoutineNo) {
    case 0:
      storeFlag(loadFlag() & ~FLAG_SKIP);
      // Input opens only after more than 5 frames.
      if (mRoutineTimer > 5.0f) {
        storeFlag(loadFlag() | FLAG_OPERABLE);
        mRoutineNo = 1;
        // Lets step 1 auto-save once. Coming back from a cancelled present in step 9 does not
        // clear mOnce, so the page is not saved again.
        mOnce = false;
      }
      break;
    case 1: {
      if (!mOnce) {
        autoSave();
        mOnce = true;
      }
      if (ctrl && ctrl->mState == PANEL_BUSY) break;
      // Outside a testimony the page can only advance; the buttons and statement moves below
      // belong to the testimony.
      if (!(nScriptScenario::getSceFlag() & sScenario::SCE_FLAG_TESTIMONY)) {
        if (isAdvance(this, ctrl)) {
          addLog(this);
          clearPage(0);
        }
        break;
      }
      if (!s || isLocked(ctrl)) break;
      const u32 in = inputMask();
      // The emotion scope offers present, next and previous, but no press or consult. Its
      // statement changes wait for the scope's own page turn instead of jumping at once.
      if (s->isKokoroMode()) {
        uKokoroScope* scope = kokoroScope();
        if (isExtraDecided(cSubPanelButtonIOS::TYPE_PRESENT)) {
          nScriptScenario::playSe(SE_KIND_SYSTEM, 7);
          pressExtra(cSubPanelButtonIOS::TYPE_PRESENT);
          mRoutineNo = 7;
        } else if (in & uMsgInput::INPUT_NEXT) {
          // The number is moved first and then compared. If the last enabled statement is 5, going
          // on from 4 stores 5, which means leaving the testimony: no page turn is requested, and
          // step 14 fades to black instead.
          setStatementNo(s->getNextStatementNo());
          if (s->mStatementNo != s->getLastEnableStatementNo() && scope) scope->requestNextPage();
          nScriptScenario::playSe(SE_KIND_SYSTEM, 1);
          mRoutineNo = 14;
          if (s->mStatementNo != s->getLastEnableStatementNo()) storeFlag(loadFlag() & ~FLAG_OPERABLE);
        } else if ((in & uMsgInput::INPUT_PREV) && s->mStatementNo != s->getFirstStatementNo()) {
          setStatementNo(s->getPrevStatementNo());
          if (scope) scope->requestPrevPage(0);
          nScriptScenario::playSe(SE_KIND_SYSTEM, 1);
          mRoutineNo = 17;
          storeFlag(loadFlag() & ~FLAG_OPERABLE);
        }
        break;
      }
      // When several inputs arrive in one frame the order of these tests decides: press, present,
      // consult, next, previous.
      cSubPanelButton* consult = consultButton();
      if (isExtraDecided(cSubPanelButtonIOS::TYPE_PRESS)) {
        pressExtra(cSubPanelButtonIOS::TYPE_PRESS);
        mRoutineNo = 3;
      } else if (isExtraDecided(cSubPanelButtonIOS::TYPE_PRESENT)) {
        nScriptScenario::playSe(SE_KIND_SYSTEM, 7);
        pressExtra(cSubPanelButtonIOS::TYPE_PRESENT);
        mRoutineNo = 7;
      } else if (consult && consult->isDecide()) {
        nScriptScenario::playSe(SE_KIND_SYSTEM, 1);
        consult->mProc = cSubPanelButton::PROC_DECIDE;
        closeWindow(true);
        gaugeHide();
        mRoutineNo = 18;
      } else if (in & uMsgInput::INPUT_NEXT) {
        setStatementNo(s->getNextStatementNo());
        // Reaching the last enabled statement ends this round of testimony, so the window and
        // gauge go first and step 2 jumps once the panel has settled. Any other statement is
        // jumped to at once.
        if (s->mStatementNo == s->getLastEnableStatementNo()) {
          setPanel(PANEL_PLAIN);
          gaugeHide();
          testimonyMarkOff();
          closeWindow(false);
          nScriptScenario::playSe(SE_KIND_SYSTEM, 1);
          mRoutineNo = 2;
        } else {
          requestStatementJump(u32(s->mStatementNo));
          clearPage(1);
        }
      } else if ((in & uMsgInput::INPUT_PREV) && s->mStatementNo != s->getFirstStatementNo()) {
        setStatementNo(s->getPrevStatementNo());
        requestStatementJump(u32(s->mStatementNo));
        clearPage(1);
      }
      break;
    }
    case 2:
      if (isChanging(ctrl) || !s) break;
      // The jump uses the current statement number, so it must be requested before the number is
      // set back to the first statement.
      requestStatementJump(u32(s->mStatementNo));
      setSceFlagBits(sScenario::SCE_FLAG_TESTIMONY, false);
      setStatementNo(s->getFirstStatementNo());
      clearPage(2);
      break;
    case 3:
      // Logged before step 4, where endPageWait raises the page number.
      addLog(this);
      gaugeHide();
      mRoutineNo = 4;
      break;
    case 4:
      shout(SHOUT_HOLD_IT, playerChara());
      // Takes the testimony flag off but keeps mStatementNo, which step 6 needs to find the press
      // label.
      endPageWait();
      nScriptScenario::playSe(playerSeKind(), 1);
      mRoutineNo = 5;
      break;
    case 5:
      if (!isExtraStep(cSubPanelButtonIOS::TYPE_PRESS, cSubPanelButtonIOS::PROC_DECIDED)) break;
      setPanel(PANEL_PLAIN);
      mRoutineNo = 6;
      break;
    case 6:
      // The jump waits until the panel, the shout and the gauge have all come to rest.
      if (isChanging(ctrl) || isShoutPlaying() || isGaugeBusy() || !s) break;
      // The cast makes a negative number fail the same test: -1 becomes 4294967295.
      if (u32(s->mStatementNo) < sScenario::STATEMENT_NUM) {
        // The label belongs to the statement that was pressed, so it is read before the number
        // moves on to the next one.
        requestLabelJump(s32(s->mStatement[s->mStatementNo].pressLabelNo));
      }
      setStatementNo(s->getNextStatementNo());
      break;
    case 7:
      if (!isExtraStep(cSubPanelButtonIOS::TYPE_PRESENT, cSubPanelButtonIOS::PROC_DECIDED)) break;
      setPanel(PANEL_PRESENT);
      // The dimmed screen and the blinking 20 on the gauge last while the court record is open.
      // Step 9 undoes both if the player cancels.
      screenFade(0.0f, 0.5f, 5.0f);
      if (uMentalGaugeGUI* g = lifeGauge()) {
        g->setDamageValue(20);
        g->setDamageBlink(true);
      }
      mRoutineNo = 8;
      break;
    case 8:
      if (isChanging(ctrl)) break;
      mRoutineNo = 9;
      break;
    case 9: {
      const u32 event = ctrl ? ctrl->mEventFlag[0] : 0u;
      // A cancel goes back to step 1 on the same page. A present stores the choice in the scenario
      // and goes on to the shout.
      if (event & uSubPanelCtrlGUI::EVENT_CANCEL) {
        screenFade(0.5f, 0.0f, 5.0f);
        if (uMentalGaugeGUI* g = lifeGauge()) {
          g->setDamageBlink(false);
          g->setDamageValue(0);
        }
        mRoutineNo = 1;
      } else if ((event & uSubPanelCtrlGUI::EVENT_PRESENT) && s) {
        if (const uCourtFileGUI* file = courtFile()) {
          // The selection packs two values: the low 32 bits are the kind, the high 32 bits the id.
          // 0x0000000700000002 gives kind 2 and id 7.
          const u64 info = file->getSelectInfo();
          s->mPresentKind = s32(u32(info));
          s->mPresentId = s32(u32(info >> 32));
        }
        // isAnswer takes no argument, so the choice has to be stored before it is asked. Only a
        // right answer stops the stream and the sound effects; a wrong one leaves them playing.
        if (s->isAnswer()) {
          if (sAppSound* sound = sAppSound::get()) {
            sound->stopStream(0);
            sound->stopAllSe();
          }
          s->clearHintTarget();
        }
        screenFade(0.5f, 0.0f, 0.0f);
        mRoutineNo = 10;
      }
      break;
    }
    case 10:
      // The log entry comes first because endPageWait, a few lines down, raises the page number.
      addLog(this);
      shout(SHOUT_OBJECTION, playerChara());
      gaugeHide();
      nScriptScenario::playSe(playerSeKind(), 0);
      endPageWait();
      closeWindow(true);
      mRoutineNo = 11;
      break;
    case 11:
      if (isShoutPlaying() || isChanging(ctrl)) break;
      // In the emotion scope the screen goes black before step 13 closes the scope, so its removal
      // is not seen; both ways meet again in step 12.
      if (isKokoroTestimony()) {
        masterFade(0, 0.0f, 1.0f, 8.0f);
        mRoutineNo = 13;
      } else {
        setPanel(PANEL_PLAIN);
        mRoutineNo = 12;
      }
      break;
    case 12:
      if (isChanging(ctrl) || !s || u32(s->mStatementNo) >= sScenario::STATEMENT_NUM) break;
      // A wrong answer jumps to the statement's param label and brings the gauge back; a right one
      // requests its key label.
      if (!s->isAnswer()) {
        requestLabelJump(s32(s->mStatement[s->mStatementNo].param));
        if (uMentalGaugeGUI* g = lifeGauge()) g->appear();
        // Misses count 0, 1, 2 and stop there, so the hint flag is raised once, on the second
        // miss. Misses in the emotion scope do not count.
        if (!s->isKokoroMode() && s->mMissCount < 2) {
          if (++s->mMissCount == 2) s->mIsMissHint = 1;
        }
      } else {
        mReqLabelNo = u32(s->mStatement[s->mStatementNo].key);
        storeFlag(loadFlag() | FLAG_REQ_LABEL);
      }
      break;
    case 13:
      if (isFading()) break;
      setPanel(PANEL_PLAIN);
      if (uKokoroScope* scope = kokoroScope()) scope->closeNow();
      mRoutineNo = 12;
      break;
    case 14: {
      const uKokoroScope* scope = kokoroScope();
      if ((scope && scope->isPageTurning()) || !s) break;
      // The same test as in step 1: at the last enabled statement the scope is closed behind a
      // black screen, otherwise the turned page gets its statement now.
      if (s->mStatementNo == s->getLastEnableStatementNo()) {
        masterFade(0, 0.0f, 1.0f, 8.0f);
        mRoutineNo = 15;
      } else {
        requestStatementJump(u32(s->mStatementNo));
        clearPage(2);
      }
      break;
    }
    case 15:
      if (isFading()) break;
      if (uKokoroScope* scope = kokoroScope()) scope->closeNow();
      mRoutineNo = 16;
      break;
    case 16: {
      const uKokoroScope* scope = kokoroScope();
      if ((scope && !scope->isIdle()) || !s) break;
      // As in step 2, the jump is requested before the statement number goes back to the first.
      requestStatementJump(u32(s->mStatementNo));
      setSceFlagBits(sScenario::SCE_FLAG_TESTIMONY, false);
      setStatementNo(s->getFirstStatementNo());
      setPanel(PANEL_PLAIN);
      gaugeHide();
      testimonyMarkOff();
      closeWindow(true);
      clearPage(2);
      break;
    }
    case 17: {
      const uKokoroScope* scope = kokoroScope();
      // Going back waits for the scope to be fully idle, where step 14 waits only for the page
      // turn to finish.
      if ((scope && !scope->isIdle()) || !s) break;
      requestStatementJump(u32(s->mStatementNo));
      clearPage(2);
      break;
    }
    case 18: {
      // A consult button gone meanwhile (another kind in its slot) leaves
      // nothing to wait for.
      const cSubPanelButton* consult = consultButton();
      if (consult && consult->mProc != cSubPanelButton::PROC_DECIDED) break;
      setPanel(PANEL_PLAIN);
      mRoutineNo = 19;
      break;
    }
    case 19:
      if (isChanging(ctrl) || !s) break;
      endPageWait();
      // Type 0 together with number 0 means that the consult has no flag to set; either one being
      // non-zero is enough.
      if (s->mConsultFlagType != 0 || s->mConsultFlagNo != 0)
        if (sAppFlag* flags = sAppFlag::get()) flags->onFlag(u32(s->mConsultFlagType), u32(s->mConsultFlagNo));
      setSceFlagBits(sScenario::SCE_FLAG_EXAMINE_CONTINUE, false);
      s->mIsConsulted = 1;
      // The slot is checked before the cast, as the testimony display may not exist.
      if (sAppUnit* units = sAppUnit::get(); units && units->isExistSlot(sAppUnit::SLOT_TestimonyGUI))
        static_cast<uTestimonyGUI*>(units->getSlot(sAppUnit::SLOT_TestimonyGUI))->setConsultAnime(true, 0);
      mReqLabelNo = u32(s->mConsultLabelNo);
      storeFlag(loadFlag() | FLAG_REQ_LABEL);
      break;
    default:
      break;
  }
}

// ---- the other page-end types ----

void uScriptPlayer::updatePageAuto() {
  if (mRoutineNo == 0) {
    storeFlag(loadFlag() & ~FLAG_SKIP);
    addLog(this);
    mRoutineNo = 1;
  } else {
    clearPage(2);
  }
}

void uScriptPlayer::updatePageCourtRecord() {
  uSubPanelCtrlGUI* ctrl = ctrlGUI();
  uCourtFileGUI* file = courtFile();
  // A missing court record or panel counts as still, so the page does not wait for it.
  const bool turning = (file && file->isPageAnime()) || isChanging(ctrl);
  switch (mRoutineNo) {
    case 0:
      storeFlag(loadFlag() & ~FLAG_SKIP);
      mRoutineNo = 1;
      break;
    case 1:
      if (turning) break;
      storeFlag(loadFlag() | FLAG_OPERABLE);
      mRoutineNo = 2;
      break;
    case 2: {
      if (turning || isLocked(ctrl)) break;
      const uSubPanelPageClearGUI* panel = ctrl ? ctrl->getPageClearGUI() : nullptr;
      sAppPad* pads = kxCast<sAppPad>(sPad::get());
      // A touch counts only while the panel takes input; the bits of the input mask do not depend
      // on that.
      const bool touch = ctrl && ctrl->isInputEnable() &&
                         ((panel && panel->mTouch[0].isOn()) || (pads && pads->getTable(0).isOn(14)));
      if (!(inputMask() & COURT_RECORD_BITS) && !touch) break;
      nScriptScenario::playSe(SE_KIND_SYSTEM, 1);
      closeWindow(false);
      const u32 flag = loadFlag();
      if (file && (flag & FLAG_COURT_PAGE_0))
        file->openPage(0);
      else if (file && (flag & FLAG_COURT_PAGE_1))
        file->openPage(1);
      mRoutineNo = 3;
      break;
    }
    case 3:
      // The court record closes only after the page opened in step 2 has finished moving.
      if (file && file->isPageBusy()) break;
      if (file) file->close(true);
      setPanel(PANEL_PLAIN);
      storeFlag(loadFlag() & ~FLAG_OPERABLE);
      mRoutineNo = 4;
      break;
    case 4:
      if (isChanging(ctrl)) break;
      // The page bits are used up here, so the next page end of this type does not open the same
      // page again.
      storeFlag(loadFlag() & ~(FLAG_COURT_PAGE_0 | FLAG_COURT_PAGE_1));
      addLog(this, NAME_TAG_NONE);
      clearPage(2);
      break;
    default:
      break;
  }
}

namespace {
// Whether the demo page end may take the advance now.
bool isDemoAdvance(const uSubPanelCtrlGUI* ctrl) {
  // Without a panel the answer is false, so a demo page advances only when a plain, settled and
  // unlocked panel is there to take the input.
  return ctrl && ctrl->mState == PANEL_PLAIN && !ctrl->isStateChanging() && (inputMask() & DEMO_BITS) && !ctrl->mLock;
}
}  // namespace

void uScriptPlayer::updatePageTestimonyDemo() {
  uSubPanelCtrlGUI* ctrl = ctrlGUI();
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  uTestimonyDemoGUI* demo = sAppUnit::findSlot<uTestimonyDemoGUI>(sAppUnit::SLOT_TestimonyDemoGUI);
  uOracleDemo* oracle = sAppUnit::findSlot<uOracleDemo>(sAppUnit::SLOT_OracleDemo);
  if (mRoutineNo == 0) {
    storeFlag(loadFlag() & ~FLAG_SKIP);
    // Nothing to wait for: the page stays.
    if (!demo && !oracle) return;
    // The testimony demo takes precedence: if both exist, only its busy state is asked.
    if (demo ? demo->isBusy() : oracle->isBusy()) return;
    if (isChanging(ctrl)) return;
    storeFlag(loadFlag() | FLAG_OPERABLE);
    mRoutineNo = 1;
    return;
  }
  if (!isDemoAdvance(ctrl)) return;
  // The demo stays on screen until the player advances. The oracle's unit is deleted before the
  // archive is removed.
  if (demo) units->deleteTestimonyDemoGUI();
  if (oracle) {
    units->deleteOracleDemo();
    if (sAppResource* resource = sAppResource::get()) resource->removeArchive("archive\\event9200_jpn");
  }
  addLog(this, NAME_TAG_NONE);
  clearPage(0);
}

void uScriptPlayer::updatePageExamineDemo() {
  uSubPanelCtrlGUI* ctrl = ctrlGUI();
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  if (mRoutineNo == 0) {
    storeFlag(loadFlag() & ~FLAG_SKIP);
    // Unlike the testimony demo, this one is taken down as soon as it has finished, and the wait
    // for the player follows in step 1.
    uExamineDemoGUI* demo = sAppUnit::findSlot<uExamineDemoGUI>(sAppUnit::SLOT_ExamineDemoGUI);
    if ((demo && demo->isBusy()) || isChanging(ctrl)) return;
    if (demo) {
      // The scheduler is detached before the unit is deleted.
      demo->setScheduler(nullptr);
      units->deleteExamineDemoGUI();
    }
    if (sAppResource* resource = sAppResource::get()) resource->removeArchive("archive\\event9220_jpn");
    mRoutineNo = 1;
    return;
  }
  storeFlag(loadFlag() | FLAG_OPERABLE);
  if (!isDemoAdvance(ctrl)) return;
  addLog(this, NAME_TAG_NONE);
  clearPage(0);
  closeWindow(false);
}

void uScriptPlayer::updatePageComboEnd() {
  uSubPanelCtrlGUI* ctrl = ctrlGUI();
  sScenario* s = sScenario::get();
  switch (mRoutineNo) {
    case 0:
      storeFlag((loadFlag() & ~(FLAG_OPERABLE | FLAG_SKIP)) | FLAG_OPERABLE);
      setPanel(PANEL_COMBO);
      // The bit stays set from here until the shout is over in step 2.
      if (s) s->mSceFlag2 |= 0x1;
      mRoutineNo = 1;
      break;
    case 1:
      if (!ctrl || !(ctrl->mEventFlag[0] & uSubPanelCtrlGUI::EVENT_COMBO)) break;
      addLog(this);
      shout(SHOUT_OBJECTION, 10);
      endPageWait();
      nScriptScenario::playSe(33, 0);
      // From black to black in 0 frames: the screen is covered at once, with no visible fade.
      screenFade(1.0f, 1.0f, 0.0f);
      if (s && !s->isScenario6Early()) s->mFrameKeep = 1;
      setPanel(PANEL_PLAIN);
      mRoutineNo = 2;
      break;
    case 2:
      if (isShoutPlaying() || isChanging(ctrl)) break;
      if (s) s->mSceFlag2 &= ~0x1u;
      // endPageWait has already counted this page and cleared its flags. clearPage here would
      // raise mPageNo a second time, so only the next page and the step reset are left to do.
      if (mpScriptObj) mpScriptObj->request(cGUIObjText::REQUEST_NEXT_PAGE);
      resetRoutineNo();
      break;
    default:
      break;
  }
}

void uScriptPlayer::updatePageInsight() {
  uSubPanelCtrlGUI* ctrl = ctrlGUI();
  sScenario* s = sScenario::get();
  if (!s) return;
  sScenario::cInsightInfo& info = s->mInsightInfo;
  // Leaves a label request for the player. The number is stored before the flag that announces it.
  auto jump = [this](s32 label) {
    mReqLabelNo = u32(label);
    storeFlag(loadFlag() | FLAG_REQ_LABEL);
  };
  switch (mRoutineNo) {
    case 0:
      storeFlag(loadFlag() & ~FLAG_SKIP);
      if (mRoutineTimer < 15.0f) break;
      // Moves to the next history entry and then takes one of three ways: the auto flag rewinds
      // and goes to mWord[1], an entry other than -1 is jumped to, and the end of the history
      // opens the choice.
      s->nextInsightHistory();
      storeFlag(loadFlag() & ~FLAG_TWO_SPEAKERS);
      info.mSelectValue = 0;
      if (sysFlag(SYS_FLAG_AUTO)) {
        s->rewindInsightHistory();
        setPanel(PANEL_NONE);
        clearPage(2);
        hideInsightText();
        jump(info.mWord[1]);
      } else if (const s32 label = s->getInsightHistory(); label != -1) {
        hideInsightText();
        clearPage(2);
        jump(label);
      } else {
        if (uInsightGUI* gui = insightGUI()) gui->setChoiceMode(uInsightGUI::MODE_CHOICE);
        // Rewinding makes getInsightHistory return the first entry again, which becomes choice 0.
        // Choice 1 is left out when SCE_FLAG_INSIGHT_ANYWHERE is set.
        s->rewindInsightHistory();
        s->clearChoice();
        s->addChoice(0, s->getInsightHistory());
        if (!(s->mSceFlag & sScenario::SCE_FLAG_INSIGHT_ANYWHERE)) s->addChoice(1, info.mWord[2]);
        setPanel(PANEL_INSIGHT_CHOICE);
        mRoutineNo = 1;
      }
      break;
    case 1:
      if (isChanging(ctrl)) break;
      // Marks the decision as open; step 2 clears the flag once the player has answered.
      setSceFlagBits(sScenario::SCE_FLAG_DECISION, true);
      mRoutineNo = 2;
      break;
    case 2:
      if (!ctrl || !(ctrl->mEventFlag[0] & uSubPanelCtrlGUI::EVENT_ANSWER)) break;
      masterFade(0, 0.0f, 1.0f, 8.0f);
      masterFade(1, 0.0f, 1.0f, 8.0f);
      setPanel(PANEL_NONE);
      // The history still stands at its start, so an equal label means choice 0: the insight goes
      // on in step 3. Any other label leaves it through step 10.
      mRoutineNo = s->getChosenChoice().labelNo == s->getInsightHistory() ? 3 : 10;
      hideInsightText();
      setSceFlagBits(sScenario::SCE_FLAG_DECISION, false);
      break;
    case 3:
      // The panes are hidden and the panel is switched while both screens are black, then the
      // picture fades back in.
      if (isFadeBusy() || (ctrl && ctrl->isBusy())) break;
      if (uInsightGUI* gui = insightGUI()) gui->hidePanes();
      masterFade(0, 1.0f, 0.0f, 8.0f);
      masterFade(1, 1.0f, 0.0f, 8.0f);
      setPanel((s->mSceFlag & sScenario::SCE_FLAG_INSIGHT_ANYWHERE) ? PANEL_INSIGHT_ANYWHERE : PANEL_INSIGHT_RESULT);
      mRoutineNo = 4;
      break;
    case 4:
      if (isFadeBusy() || (ctrl && ctrl->isBusy())) break;
      if (uInsightGUI* gui = insightGUI()) gui->setChoiceMode(uInsightGUI::MODE_RESULT);
      jump(s->getChosenChoice().labelNo);
      break;
    case 10:
      if (isFadeBusy()) break;
      if (uInsightGUI* gui = insightGUI()) {
        // The scene is restored through the unit, so this has to come before its deletion.
        gui->restoreScene();
        if (sAppUnit* units = sAppUnit::get()) units->deleteInsightGUI();
      }
      setSceFlagBits(0x80000, false);
      s->mDetectivePhase = 0;
      masterFade(0, 1.0f, 0.0f, 8.0f);
      masterFade(1, 1.0f, 0.0f, 15.0f);
      mRoutineNo = 11;
      break;
    case 11:
      // The jump does not wait for the fade-in that step 10 began; the script goes on beneath it.
      jump(s->getChosenChoice().labelNo);
      break;
    default:
      break;
  }
}

void uScriptPlayer::installPageEndCommands() {
  // All seven ids share one handler, which only records the id. Each therefore needs its own
  // routine below, and a new page end must be added in both places.
  for (s32 id : {23, 24, 104, 183, 196, 206, 212}) setHandler(id, pageEndHandler);
  setPageClearRoutine(23, [](uScriptPlayer* p) { p->updatePageWait(); });
  setPageClearRoutine(24, [](uScriptPlayer* p) { p->updatePageAuto(); });
  setPageClearRoutine(104, [](uScriptPlayer* p) { p->updatePageCourtRecord(); });
  setPageClearRoutine(183, [](uScriptPlayer* p) { p->updatePageInsight(); });
  setPageClearRoutine(196, [](uScriptPlayer* p) { p->updatePageTestimonyDemo(); });
  setPageClearRoutine(206, [](uScriptPlayer* p) { p->updatePageExamineDemo(); });
  setPageClearRoutine(212, [](uScriptPlayer* p) { p->updatePageComboEnd(); });
}
