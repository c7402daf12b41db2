/*
 * Runs an interactive scope screen as a state machine: a slot picks a routine from kRoutines,
 * moveSecond() runs it, and mRno counts the steps inside it. Callers choose the data with
 * setScope(), then setTestimony(), then call start(); opening leads through page turn, an optional
 * insert and page show to the input wait. From there a decided emotion or a pointed piece is
 * judged into mResult, followed by the result and close routines. The routines share mPageMgr as
 * the source of the current statement. Saving stores slot and step; load() restores the plain
 * state, and repeated restoreStep() calls rebuild the GUIs.
 */
#include "game/special/uKokoroScope.h"

#include <cmath>
#include <cstring>

#include "engine/framework/sMain.h"
#include "engine/gui/rGUIMessage.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uAppGUI.h"
#include "game/framework/uFader.h"
#include "game/script/sScenario.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uMsgInput.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/cKokoroScopePiece.h"
#include "game/special/nKokoroScopeTable.h"
#include "game/special/uKokoroDemoGUI.h"
#include "game/special/uKokoroScopeBG.h"
#include "game/special/uKokoroScopeImageGUI.h"
#include "game/special/uKokoroScopeMainGUI.h"
#include "game/special/uSubPanelKokoroButtonGUI.h"
#include "game/special/uSubPanelKokoroTouchGUI.h"

KX_DEFINE_DTI(uKokoroScope, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uKokoroScope);

using T = nKokoroScopeTable::KOKORO_STATEMENT;

// Indexed by slot number. save() writes that index and restoreStep() reads it back, so the order
// is part of the save format, and kLastStep in checkState() has to follow it. moveMode7() is not
// in the table and has its own setter.
const uKokoroScope::Routine uKokoroScope::kRoutines[SLOT_NUM] = {
    nullptr,
    &uKokoroScope::moveSyncStop,
    &uKokoroScope::moveOpen,
    &uKokoroScope::moveResume,
    &uKokoroScope::moveHalt,
    &uKokoroScope::moveInputWait,
    &uKokoroScope::moveClose,
    &uKokoroScope::moveCloseNow,
    &uKokoroScope::movePageTurn,
    &uKokoroScope::moveInsert,
    &uKokoroScope::movePageShow,
    &uKokoroScope::movePointing,
    &uKokoroScope::moveUnused,
    &uKokoroScope::moveResult,
    &uKokoroScope::moveMode1,
};

namespace {

const KxColor kBlack(0, 0, 0, 255);
// Closing fades to black over 15 frames; uncovering the screen takes 2.
constexpr f32 CLOSE_FADE_FRAMES = 15.0f, OPEN_FADE_FRAMES = 2.0f;

uSubPanelCtrlGUI* panelCtrl() { return sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI); }
void setPanelState(s32 state) {
  if (uSubPanelCtrlGUI* c = panelCtrl()) c->setState(state);
}
void setSysFlag(u32 bit, bool on) {
  if (sAppFlag* f = sAppFlag::get()) on ? f->onFlag(0, bit) : f->offFlag(0, bit);
}
void setRenderMode(bool on) {
  if (auto* main = kxCast<sMobileSkeletonMain>(sMain::get())) main->setRenderMode(on);
}
// The open, resume and mode 1 routines hold at their second step while this is true. A missing
// demo GUI counts as not opening, so they go straight on.
bool isDemoOpening() {
  const uKokoroDemoGUI* d = sAppUnit::findSlot<uKokoroDemoGUI>(sAppUnit::SLOT_KokoroDemoGUI);
  return d && d->getState() == uKokoroDemoGUI::STATE_OPENING;
}
// The touch pad is up in the controller's current state: shown or showing.
bool isTouchPadUp(const uSubPanelCtrlGUI* c) {
  const uSubPanelKokoroTouchGUI* t = c ? c->getKokoroTouchGUI() : nullptr;
  return t && (t->getTouchMode() == uSubPanelKokoroTouchGUI::MODE_TRACKING ||
               t->getTouchMode() == uSubPanelKokoroTouchGUI::MODE_APPEAR);
}
u32 inputWord(const uSubPanelCtrlGUI* c) { return c ? c->mEventFlag[0] : 0; }
// True if at least one of the touch buttons triggered; a missing controller or page GUI gives
// false.
bool isSkipTouched(const uSubPanelCtrlGUI* c) {
  const uSubPanelPageClearGUI* p = c ? c->getPageClearGUI() : nullptr;
  if (!p) return false;
  for (const cSubPanelButtonTouch& t : p->mTouch)
    if (t.isTrigger()) return true;
  return false;
}
void releaseMessage(rGUIMessage*& m) { uAppGUI::releaseMessage(m); }

}  // namespace

// ------------------------------------------------------------------ judging

// An answer or alternative of -1 is none: no selection (-1) never matches it.
u32 uKokoroScope::judgeEmotion(const T* st, s32 emotion) {
  if (!st || emotion < 0) return RESULT_FAILURE;
  // The answer is tested before the alternative, so a statement that names the same emotion for
  // both gives success.
  if (emotion == st->answerEmotion) return RESULT_SUCCESS;
  return emotion == st->altEmotion ? RESULT_ALTERNATIVE : RESULT_FAILURE;
}

u32 uKokoroScope::judgePiece(const T* st, const cKokoroScopePiece* piece) {
  // Unlike judgeEmotion(), having no statement counts as success here. The null test on the piece
  // comes after it, so with a statement present, deciding on empty space is a failure.
  if (!st) return RESULT_SUCCESS;
  if (!piece || piece->mId < 0) return RESULT_FAILURE;
  if (piece->mId == st->answerPiece) return RESULT_SUCCESS;
  return piece->mId == st->altPiece ? RESULT_ALTERNATIVE : RESULT_FAILURE;
}

// Turns one pass of input into a cursor offset. A drag takes precedence over the direction bits,
// which are ignored while INPUT_DRAG is set.
KxVector2 uKokoroScope::getCursorMove(u32 input, const KxVector2& drag, f32 w, f32 h, f32 delta) {
  if (input & INPUT_DRAG) {
    // Before the camera system knows the viewport there is nothing to scale by.
    if (w <= 0.0f || h <= 0.0f) return {0.0f, 0.0f};
    // The drag is already a distance, so delta is not applied. With w 640 and h 1080, a drag of
    // (10, 10) gives (10 * 540 / 1080, 10 * 320 / 640) = (5, 5).
    return {drag.x * 540.0f / h, drag.y * 320.0f / w};
  }
  KxVector2 d(0.0f, 0.0f);
  // Up is positive y. When opposite bits are both set the later test wins: up with down moves
  // down, left with right moves right.
  if (input & INPUT_UP) d.y = 1.0f;
  if (input & INPUT_DOWN) d.y = -1.0f;
  if (input & INPUT_LEFT) d.x = -1.0f;
  if (input & INPUT_RIGHT) d.x = 1.0f;
  const f32 len = std::sqrt(d.x * d.x + d.y * d.y);
  // Scaling to unit length keeps diagonals from being faster: up and right give about (0.707,
  // 0.707), so each axis moves about 2.12 * delta instead of 3 * delta. The threshold avoids
  // dividing by zero when no direction is set.
  if (len >= 1.1920929e-7f) d = {d.x / len, d.y / len};
  return {d.x * 3.0f * delta, d.y * 3.0f * delta};
}

// ------------------------------------------------------------------ life

uKokoroScope::~uKokoroScope() { releaseMessages(); }

// Called by setScope() before new messages are requested and by the destructor, so the texts stay
// held while the scope is merely closed.
void uKokoroScope::releaseMessages() {
  releaseMessage(mpMsgStatement);
  releaseMessage(mpMsgName);
  releaseMessage(mpMsgSystem);
}

void uKokoroScope::setup() {
  uAppUnit::setup();
  sAppUnit* units = sAppUnit::get();
  // A unit handed in beforehand (a test's own GUI) is kept.
  if (units && !mpBG.get()) {
    auto* bg = new uKokoroScopeBG;
    bg->setOwner(this);
    // The pointer is kept only when the unit was added, so a failed add leaves it unset and the
    // routines, which test it before use, carry on without that GUI.
    if (units->addUnit(sAppUnit::LINE_GUI, bg, sAppUnit::MASK_PAUSE_GUI)) mpBG = bg;
  }
  if (units && !mpMainGUI.get()) {
    auto* gui = new uKokoroScopeMainGUI;
    gui->setOwner(this);
    if (units->addUnit(sAppUnit::LINE_GUI_00, gui, sAppUnit::MASK_PAUSE_GUI)) mpMainGUI = gui;
  }
  if (units && !mpImageGUI.get()) {
    auto* gui = new uKokoroScopeImageGUI;
    gui->setOwner(this);
    if (units->addUnit(sAppUnit::LINE_GUI_00, gui, sAppUnit::MASK_PAUSE_GUI)) mpImageGUI = gui;
  }
  // The fader is looked up once. While mpFader is unset isFaderBusy() returns false, so steps that
  // wait for a fade pass through instead of hanging.
  if (const sAppFade* f = sAppFade::get()) mpFader = f->mpMasterFader[0].get();
  // A routine asked for before the first pass (the script's start) is kept.
  mSetupDone = true;
}

void uKokoroScope::kill() {
  if (uKokoroScopeBG* bg = mpBG.get()) bg->kill();
  if (uKokoroScopeMainGUI* g = mpMainGUI.get()) g->kill();
  if (uKokoroScopeImageGUI* g = mpImageGUI.get()) g->kill();
  // Puts back the system flag and render mode that show() changed, in case the unit is killed
  // while the scope is still on screen.
  setSysFlag(SYS_FLAG_SCOPE, false);
  setRenderMode(true);
  uAppUnit::kill();
}

void uKokoroScope::moveSecond() {
  uAppUnit::moveSecond();
  mRoutine.run(this);
}

// ------------------------------------------------------------------ lookups

s32 uKokoroScope::getSlot() const {
  // Reverse lookup of the running routine in kRoutines. An idle unit gives SLOT_NONE.
  if (!mRoutine.isExecute()) return SLOT_NONE;
  for (s32 i = 1; i < SLOT_NUM; ++i)
    if (mRoutine.get() == kRoutines[i]) return i;
  // A running routine that is not in the table, which is moveMode7(), ends up here. save() stores
  // this -1, and restoreStep() turns it into no routine.
  return -1;
}

void uKokoroScope::setRoutine(s32 slot, u32 delay) {
  // A slot outside the table becomes a null routine instead of an index past the end of kRoutines.
  mRoutine.set(this, slot > SLOT_NONE && slot < SLOT_NUM ? kRoutines[slot] : nullptr, delay);
}

void uKokoroScope::setMode7Routine() { mRoutine.set(this, &uKokoroScope::moveMode7, 0); }

const nKokoroScopeTable::KOKORO_TESTIMONY* uKokoroScope::getTestimony() const {
  const nKokoroScopeTable::KOKORO_SCOPE* s = nKokoroScopeTable::getScope(s32(mScope));
  // The index test also catches the ~0u that setTestimony() stores for a negative index, so that
  // case comes back as null.
  if (!s || s->testimonyCount == 0 || mTestimony >= s->testimonyCount) return nullptr;
  return nKokoroScopeTable::getTestimony(s32(mScope), s32(mTestimony));
}

const T* uKokoroScope::getStatement() const {
  // Before a testimony is set there are no pages and the result is null. Callers rely on that:
  // judging then takes its own default, and writeBacklog() logs nothing.
  if (mPageMgr.getCount() == 0) return nullptr;
  const cKokoroScopePageMgr::Page* p = mPageMgr.getPage(mPageMgr.getCurrent());
  return p ? p->statement : nullptr;
}

const char* uKokoroScope::getStatementText(s32 msgNo) const {
  return mpMsgStatement && msgNo >= 0 ? mpMsgStatement->getMessage(msgNo) : nullptr;
}

const char* uKokoroScope::getSystemText(s32 msgNo) const {
  return mpMsgSystem && msgNo >= 0 ? mpMsgSystem->getMessage(msgNo) : nullptr;
}

bool uKokoroScope::isUnvisitedInsert(u32 page) const {
  if (page >= mPageMgr.getCount()) return false;
  const cKokoroScopePageMgr::Page* p = mPageMgr.getPage(page);
  // Both conditions matter: moveInsert() raises the visit count when its animation ends, so a page
  // that has had its insert no longer qualifies.
  return p && p->statement && p->statement->insert == 1 && p->visitCount == 0;
}

s32 uKokoroScope::getAnswerEmotion() const {
  const T* st = getStatement();
  return st ? st->answerEmotion : -1;
}

bool uKokoroScope::isNextPageInsert() const {
  const s32 step = mPageTurn == TURN_NEXT ? 1 : mPageTurn == TURN_PREV ? -1 : 0;
  // Signed 64-bit arithmetic lets page 0 with TURN_PREV become -1 and fail the test below, where
  // u32 would wrap to a huge page number. With TURN_NONE the current page itself is tested.
  const s64 page = s64(mPageMgr.getCurrent()) + step;
  return page >= 0 && isUnvisitedInsert(u32(page));
}

bool uKokoroScope::isOperable() const {
  const s32 slot = getSlot();
  // The input wait accepts operation in every mode and pointing refuses it. A review is operable
  // only when no routine runs, which is how its routines finish. In the remaining cases the
  // scenario decides.
  if (slot == SLOT_INPUT_WAIT) return true;
  if (slot == SLOT_POINTING) return false;
  if (mReview) return slot == SLOT_NONE;
  const sScenario* s = sScenario::get();
  return s && s->isScriptOperable();
}

bool uKokoroScope::isPageTurning() const {
  const s32 slot = getSlot();
  // These three form one chain, since movePageTurn() hands over to the insert or the page show, so
  // callers see a single page change from slide to fully printed line.
  return slot == SLOT_PAGE_TURN || slot == SLOT_INSERT || slot == SLOT_PAGE_SHOW;
}

const char* uKokoroScope::getArchivePath(s32 scope) {
  const nKokoroScopeTable::KOKORO_FILE* file =
      scope >= 1 && scope < s32(nKokoroScopeTable::SCOPE_NUM) ? nKokoroScopeTable::getFile(scope) : nullptr;
  return file && file->archive ? file->archive : "";
}

// ------------------------------------------------------------------ operations

void uKokoroScope::setScope(s32 scope) {
  // The old messages, pages and testimony index belong to the previous scope and go first. If the
  // new scope has no file entry, mScope ends at 0 with no messages requested.
  releaseMessages();
  mPageMgr.clear();
  mTestimony = 0;
  const nKokoroScopeTable::KOKORO_FILE* file =
      scope >= 1 && scope < s32(nKokoroScopeTable::SCOPE_NUM) ? nKokoroScopeTable::getFile(scope) : nullptr;
  if (!file) {
    mScope = 0;
    return;
  }
  mScope = u32(scope);
  mpMsgStatement = uAppGUI::requestMessage(file->statementMsg);
  mpMsgName = uAppGUI::requestMessage(NAME_MESSAGE_PATH);
  mpMsgSystem = uAppGUI::requestMessage(SYSTEM_MESSAGE_PATH);
}

// Builds one page for each statement of the testimony and returns the progress flags to their
// initial state. setScope() has to come first, since both the testimony lookup and the statement
// texts depend on it.
void uKokoroScope::setTestimony(s32 index) {
  mTestimony = index >= 0 ? u32(index) : ~0u;
  mPageMgr.clear();
  if (const nKokoroScopeTable::KOKORO_TESTIMONY* t = index >= 0 ? getTestimony() : nullptr)
    for (u32 i = 0; i < t->statementCount; ++i) mPageMgr.insertPage(i, i, &t->statements[i]);
  // Walks all line slots, not just the pages in use, so that slots past the last page get null and
  // do not keep text from a longer testimony.
  if (uKokoroScopeMainGUI* g = mpMainGUI.get())
    for (u32 i = 0; i < uKokoroScopeMainGUI::LINE_NUM; ++i) {
      const cKokoroScopePageMgr::Page* p = i < mPageMgr.getCount() ? mPageMgr.getPage(i) : nullptr;
      g->setLine(i, p && p->statement ? getStatementText(p->statement->msgNo) : nullptr);
    }
  if (uKokoroScopeImageGUI* g = mpImageGUI.get()) g->resetAll();
  // With mStarted and mReview cleared, the next start() plays the full opening instead of
  // resuming. The phase may still change to pointing in show() if the testimony asks for it.
  mStarted = mShown = mReview = false;
  mPhase = PHASE_EMOTIONS;
}

// Opens a testimony the first time and resumes it afterwards; moveOpen() sets mStarted once its
// opening animation is through.
void uKokoroScope::start() {
  mMode = 0;
  if (mStarted || mReview) {
    mStarted = true;
    setRoutine(SLOT_RESUME);
  } else {
    setRoutine(SLOT_OPEN);
  }
}

// Goes directly to the given page in review mode. The pages must exist already, and setTestimony()
// must not follow, as it clears both them and mReview.
void uKokoroScope::startReview(u32 page) {
  mMode = 0;
  mStarted = mReview = true;
  mPageMgr.setCurrent(page);
  setRoutine(SLOT_RESUME);
}

// Stops the current routine but leaves units, flags and panel as they are; closeNow() is the one
// that also hides the screen.
void uKokoroScope::halt() {
  mMode = 0;
  setRoutine(SLOT_HALT);
}

void uKokoroScope::closeNow() {
  mMode = 0;
  setRoutine(SLOT_CLOSE_NOW);
}

void uKokoroScope::setBgmStream(s32 row) {
  const sAppSound* sound = sAppSound::get();
  // Only records the stream; it is started by startPendingBgm() once an opening, a resume or mode
  // 1 has finished its waits. Without the sound system -1 is stored, which means no stream.
  mBgmStream = sound ? sound->getStreamNo(0, row) : -1;
  mBgmPending = true;
}

void uKokoroScope::setResultLabels(s32 success, s32 failure, s32 alternative) {
  mResultLabel[0] = success;
  mResultLabel[1] = failure;
  mResultLabel[2] = alternative;
}

s32 uKokoroScope::getResultLabel() const {
  // Results are numbered one above their label index, so success reads mResultLabel[0] and the
  // alternative mResultLabel[2]. Without a result the answer is -1.
  return mResult >= RESULT_SUCCESS && mResult <= RESULT_ALTERNATIVE ? mResultLabel[mResult - 1] : -1;
}

// Modes 1 and 7 start a routine, 2 to 6 only set the gauges, and 0 goes back to normal. A mode
// other than 0 makes show() leave the panel and caption alone; start(), halt() and closeNow()
// reset it.
void uKokoroScope::setMode(u32 mode) {
  if (mode >= MODE_NUM) return;
  mMode = mode;
  uKokoroScopeMainGUI* g = mpMainGUI.get();
  // One row for each mode, one column for each gauge: mode 3 sets gauge 1 to level 2 and the
  // others to 0, and mode 6 sets all four to 0. The empty rows belong to modes that return before
  // the table is used.
  static constexpr s32 kLevels[MODE_NUM][4] = {
      {}, {}, {2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 2}, {0, 0, 0, 0}, {}};
  switch (mode) {
    case 0: return;
    case 1: setRoutine(SLOT_MODE1); return;
    case 7: setMode7Routine(); return;
    default:
      if (g)
        for (u32 i = 0; i < 4; ++i) g->setGaugeLevel(i, kLevels[mode][i]);
      return;
  }
}

void uKokoroScope::requestNextPage() {
  // Must run before the turn, since the log entry is built from the current page, which
  // movePageTurn() is about to change.
  if (mForwardOnly) writeBacklog();
  mPrevFlag = false;
  const u32 count = mPageMgr.getCount();
  // With 3 pages, page 1 turns to page 2 because 2 < 3, while page 2 takes the other branch and
  // closes without a result. No pages at all also closes.
  if (count != 0 && mPageMgr.getCurrent() + 1 < count) {
    mPageTurn = TURN_NEXT;
    setRoutine(SLOT_PAGE_TURN);
  } else {
    mResult = RESULT_NONE;
    setRoutine(SLOT_CLOSE);
  }
}

void uKokoroScope::requestPrevPage(s32 flag) {
  // This guard is what lets movePageTurn() subtract 1 from the page number without wrapping below
  // 0.
  if (mPageMgr.getCount() == 0 || mPageMgr.getCurrent() == 0) return;
  mPageTurn = TURN_PREV;
  // When set, movePageShow() finishes the line at once instead of letting it print.
  mPrevFlag = flag != 0;
  setRoutine(SLOT_PAGE_TURN);
}

void uKokoroScope::hoverEmotion(u32 index) {
  if (uKokoroScopeMainGUI* gui = mpMainGUI.get()) gui->hoverEmotion(index);
}

void uKokoroScope::decideEmotion(u32 index) {
  if (uKokoroScopeMainGUI* gui = mpMainGUI.get()) gui->decideEmotion(index);
}

void uKokoroScope::refreshEmotions() {
  if (uKokoroScopeMainGUI* gui = mpMainGUI.get()) gui->refreshEmotions();
}

bool uKokoroScope::isMainGUIBusy() const {
  const uKokoroScopeMainGUI* gui = mpMainGUI.get();
  return gui && gui->isBusy();
}

// ------------------------------------------------------------------ helpers

// A fade that still runs; a screen left covered is not one (the fader's
// own busy test also counts the cover).
bool uKokoroScope::isFaderBusy() const {
  // Without a fader nothing can be running, so the answer is false.
  const uMasterFader* f = mpFader.get();
  return f && f->isRunning();
}

void uKokoroScope::fadeInIfCovered() {
  // The cover test keeps a screen that is already visible from jumping to black and fading in
  // again, which allows routines to call this without knowing how they were reached.
  if (uMasterFader* f = mpFader.get(); f && f->isCover()) f->request(kBlack, 1.0f, 0.0f, OPEN_FADE_FRAMES);
}

void uKokoroScope::startPendingBgm() {
  sAppSound* sound = sAppSound::get();
  // A stream that is already playing is left alone so that resuming does not restart the music
  // from its beginning.
  if (mBgmPending && sound && mBgmStream >= 0 && !sound->isStreamPlaying(0, mBgmStream)) sound->playStream(0, mBgmStream);
}

void uKokoroScope::writeBacklog() {
  const T* st = getStatement();
  const nKokoroScopeTable::KOKORO_TESTIMONY* t = getTestimony();
  const nKokoroScopeTable::KOKORO_FILE* file = nKokoroScopeTable::getFile(s32(mScope));
  // Statements without a message number inside the log's range are skipped, as are calls made
  // while no statement, testimony or file is available.
  if (!st || !t || !file || st->msgNo < 0 || u32(st->msgNo) >= BACKLOG_MSG_NUM) return;
  if (uBackLogGUI* log = sAppUnit::findSlot<uBackLogGUI>(sAppUnit::SLOT_BackLogGUI))
    log->addLog(BACKLOG_SCRIPT_TYPE, BACKLOG_SCRIPT_INDEX, s32(mPageMgr.getCurrent()) + t->backlogBase, 0,
                file->speaker);
}

bool uKokoroScope::isSingleInsert() const {
  // Ignores the visit count, unlike isUnvisitedInsert(), so the answer stays the same after the
  // insert has played.
  const cKokoroScopePageMgr::Page* p = mPageMgr.getCount() == 1 ? mPageMgr.getPage(0) : nullptr;
  return p && p->statement && p->statement->insert == 1;
}

// Changes visibility only. restoreStep() uses it alone, while hideAll() adds the flag, panel and
// render mode.
void uKokoroScope::hideUnits() {
  if (uKokoroScopeBG* bg = mpBG.get()) bg->setShown(false);
  if (uKokoroScopeMainGUI* g = mpMainGUI.get()) g->hide();
  if (uKokoroScopeImageGUI* g = mpImageGUI.get()) g->setVisible(false);
}

// Counterpart of show(). The fading close routines call it once the fade to black has ended, so
// the switch is not seen.
void uKokoroScope::hideAll() {
  setSysFlag(SYS_FLAG_SCOPE, false);
  hideUnits();
  setPanelState(PANEL_PLAIN);
  setRenderMode(true);
  if (uKokoroScopeMainGUI* g = mpMainGUI.get()) g->clearLineVar();
}

void uKokoroScope::show() {
  mResult = RESULT_NONE;
  setRenderMode(false);
  setSysFlag(SYS_FLAG_SCOPE, true);
  uKokoroScopeMainGUI* g = mpMainGUI.get();
  const nKokoroScopeTable::KOKORO_TESTIMONY* t = getTestimony();
  // A review or a special mode keeps the sub panel it was given; otherwise the panel follows from
  // the pages and the phase.
  if (!mReview && mMode == 0) {
    if (isSingleInsert()) {
      setPanelState(PANEL_PAGE);
      if (cGUIInstAnimation* c = g ? g->getCaption().getInstance() : nullptr) c->setVisible(false);
    } else if (mPhase == PHASE_POINTING || (t && t->pointing == 1)) {
      // The testimony can move the phase to pointing here. It has to be settled before the
      // background takes its index from mPhase below, and moveInputWait() later reads it to decide
      // whether the touch pad starts pointing.
      mPhase = PHASE_POINTING;
      setPanelState(mForwardOnly ? PANEL_PAGE : PANEL_POINTING);
    } else {
      setPanelState(PANEL_EMOTIONS);
    }
  }
  if (uKokoroScopeBG* bg = mpBG.get()) {
    bg->mIndex = s32(mPhase);
    bg->setShown(true);
  }
  if (g) {
    if (cGUIInstAnimation* c = g->getCursor().getInstance()) c->setVisible(false);
    g->getCursor().setText(nullptr);
    if (mMode == 0) g->refreshCaption();
  }
}

// Judges the selected button against the current page's statement, so it must run before the page
// changes.
void uKokoroScope::judgeSelection() { mResult = judgeEmotion(getStatement(), uSubPanelKokoroButtonGUI::getSelected()); }

void uKokoroScope::judgeSelectedPiece() { mResult = judgePiece(getStatement(), mpSelectPiece); }

// ------------------------------------------------------------------ routines

void uKokoroScope::moveOpen() {
  uKokoroScopeMainGUI* g = mpMainGUI.get();
  // Full opening: show the units, wait for the demo, play the opening animation, then hand over to
  // the insert or the page turn.
  switch (mRno) {
    case 0:
      show();
      mRno = 1;
      break;
    case 1:
      if (isDemoOpening()) break;
      fadeInIfCovered();
      if (g) {
        g->open(mQuickOpen);
        g->resetLevels();
        if (isUnvisitedInsert(mPageMgr.getCurrent())) g->setInsertMark(true);
      }
      mQuickOpen = false;
      mRno = 2;
      break;
    case 2:
      // Both the fade and the opening animation must end before music starts and the testimony
      // counts as started.
      if (isFaderBusy() || (g && g->isBusy())) break;
      startPendingBgm();
      // No turn direction makes movePageTurn() present the current page without changing its
      // number.
      mPageTurn = TURN_NONE;
      mPrevFlag = false;
      mStarted = mShown = true;
      if (isUnvisitedInsert(mPageMgr.getCurrent())) {
        // The gauges and sound are not switched on in this branch; moveInsert() deals with them
        // once its animation has played.
        setRoutine(SLOT_INSERT);
      } else {
        if (g) {
          g->updateLevels(true);
          g->setGaugesOff(false);
          g->setMute(false);
          g->updateFilter();
        }
        setRoutine(SLOT_PAGE_TURN);
      }
      break;
    default: break;
  }
}

void uKokoroScope::moveResume() {
  uKokoroScopeMainGUI* g = mpMainGUI.get();
  uKokoroScopeImageGUI* image = mpImageGUI.get();
  // Shorter way in for a testimony that has already started, and for reviews: it skips the opening
  // animation and puts the current page straight up.
  switch (mRno) {
    case 0:
      show();
      if (g) {
        g->resetLevels();
        g->setGaugesOff(false);
      }
      mRno = 1;
      break;
    case 1:
      if (isDemoOpening()) break;
      if (g) mReview ? g->showReview() : g->showPlain();
      if (image) {
        image->setVisible(true);
        image->turn(0, true, mPageMgr);
      }
      mRno = 2;
      break;
    case 2:
      if (isFaderBusy() || (g && g->isBusy())) break;
      startPendingBgm();
      if (image) image->setVisible(true);
      mShown = true;
      if (mReview) {
        // A review does not go on to movePageShow(), which fades in for the normal path, so the
        // fade is requested here.
        fadeInIfCovered();
        if (isUnvisitedInsert(mPageMgr.getCurrent()))
          setRoutine(SLOT_INSERT);
        else
          mRoutine.clear();
      } else {
        setRoutine(SLOT_PAGE_SHOW, 1);
      }
      break;
    default: break;
  }
}

// Ends on its first pass, leaving the screen untouched.
void uKokoroScope::moveHalt() { mRoutine.clear(); }

void uKokoroScope::movePageTurn() {
  uKokoroScopeMainGUI* g = mpMainGUI.get();
  uKokoroScopeImageGUI* image = mpImageGUI.get();
  switch (mRno) {
    case 0:
      if (g) g->clearLineVar();
      if (image) image->setVisible(true);
      if (mPageTurn != TURN_NONE) {
        const u32 cur = mPageMgr.getCurrent();
        // The page number changes here, not in the request functions, and it is not range-checked
        // again: they start a turn only when a neighbouring page exists.
        mPageMgr.setCurrent(mPageTurn == TURN_NEXT ? cur + 1 : cur - 1);
        if (image) image->turn(mPageTurn, false, mPageMgr);
      } else if (isUnvisitedInsert(mPageMgr.getCurrent())) {
        setRoutine(SLOT_INSERT);
        // Leaves before mRno = 1 below, which would otherwise make the insert routine just chosen
        // begin past its first step.
        return;
      } else if (image) {
        image->turn(0, false, mPageMgr);
      }
      mRno = 1;
      break;
    case 1:
      // The levels and the next routine wait until the image has finished sliding to the new page.
      if (image && image->isBusy()) break;
      if (g) g->updateLevels(false);
      if (isUnvisitedInsert(mPageMgr.getCurrent()))
        setRoutine(SLOT_INSERT);
      else if (mReview)
        mRoutine.clear();
      else
        setRoutine(SLOT_PAGE_SHOW);
      break;
    default: break;
  }
}

void uKokoroScope::moveInsert() {
  uKokoroScopeMainGUI* g = mpMainGUI.get();
  uKokoroScopeImageGUI* image = mpImageGUI.get();
  // Plays the one-time insert of a page: reveal the image, overlap the main GUI's animation with
  // it, count the visit, then go on according to the kind of session.
  switch (mRno) {
    case 0:
      if (image) {
        image->reveal(mPageMgr);
        image->setVisible(true);
      }
      if (g) {
        // Gauges, sound, caption and line are taken away for the animation; the branch for several
        // pages brings the gauges, sound and caption back.
        g->setGaugesOff(true);
        g->setMute(true);
        if (cGUIInstAnimation* c = g->getCaption().getInstance()) c->setVisible(false);
        g->clearLineVar();
      }
      mRno = 1;
      break;
    case 1:
      // Starting the GUI animation at the half-way point makes the two overlap; step 2 then waits
      // for both.
      if (image && !image->isRevealHalfDone(mPageMgr)) break;
      if (g) g->playInsert();
      mRno = 2;
      break;
    case 2:
      if ((g && g->isBusy()) || (image && image->isBusy())) break;
      // Counted after both animations have ended. Without it the page would still qualify as an
      // unvisited insert and the next page turn onto it would play the insert again.
      mPageMgr.incVisitCount(mPageMgr.getCurrent());
      if (mReview) {
        mRoutine.clear();
      } else if (mPageMgr.getCount() == 1) {
        // A testimony made of this one page has no line to show, so it skips movePageShow() and
        // goes to the input wait after a short hold, with the gauges still off and the caption
        // hidden.
        if (g) {
          g->updateLevels(true);
          g->updateFilter();
        }
        mWaitTimer = 1.0f;
        mRno = 3;
      } else {
        if (g) {
          g->setGaugesOff(false);
          g->setMute(false);
          if (cGUIInstAnimation* c = g->getCaption().getInstance()) c->setVisible(true);
        }
        setRoutine(SLOT_PAGE_SHOW);
      }
      break;
    case 3:
      // Counts down by the frame delta: from 1.0 with a delta of 0.5 the input wait is set on the
      // second pass.
      mWaitTimer -= getDeltaTime();
      if (mWaitTimer <= 0.0f) setRoutine(SLOT_INPUT_WAIT);
      break;
    default: break;
  }
}

void uKokoroScope::movePageShow() {
  uKokoroScopeMainGUI* g = mpMainGUI.get();
  const T* st = getStatement();
  // Uncovers the screen if needed, prints the statement's line and hands over to the input wait
  // when the line is complete.
  switch (mRno) {
    case 0:
      fadeInIfCovered();
      mRno = 1;
      break;
    case 1:
      if (isFaderBusy()) break;
      mRno = 2;
      break;
    case 2:
      if (g) {
        g->showPage(mPageTurn == TURN_PREV);
        if (mPrevFlag) g->finishLine(true);
      }
      mRno = 3;
      break;
    case 3: {
      const bool read = st && nKokoroScopeTable::isRead(s32(mScope), st->msgNo);
      // A touch can cut the printing short only for a statement that was read before; a first
      // reading has to run to its end.
      if (read && isSkipTouched(panelCtrl())) {
        if (const sScenario* s = sScenario::get())
          if (uMsgInput* in = s->getMsgInput()) in->setTapLatch(true);
        if (g) g->finishLine(true);
      }
      // Tested after finishLine(), so a skipped line can move on within the same pass.
      if (g && g->isLinePrinting()) break;
      // Marked as read once the whole line is out, so leaving the page halfway does not make it
      // skippable next time.
      if (st) nKokoroScopeTable::setRead(s32(mScope), st->msgNo);
      setRoutine(SLOT_INPUT_WAIT);
      break;
    }
    default: break;
  }
}

void uKokoroScope::moveInputWait() {
  // Has no steps and waits for one of two exits: a decided emotion button while the touch pad is
  // down, or the pad coming up in the pointing phase. Without the controller it simply keeps
  // waiting.
  const uSubPanelCtrlGUI* c = panelCtrl();
  if (!c) return;
  if (!isTouchPadUp(c)) {
    const uSubPanelKokoroButtonGUI* b = c->getKokoroButtonGUI();
    // The fade test keeps the result from starting while the screen is still being covered or
    // uncovered.
    if (b && b->getMode() == uSubPanelKokoroButtonGUI::MODE_DECIDED && !isFaderBusy()) {
      judgeSelection();
      setRoutine(SLOT_RESULT);
    }
  } else if (mPhase == PHASE_POINTING) {
    // Drops a cancel left over from an earlier round, which would otherwise end the new one as
    // soon as it reached its input step.
    mCancel = false;
    setRoutine(SLOT_POINTING);
  }
}

void uKokoroScope::movePointing() {
  uKokoroScopeMainGUI* g = mpMainGUI.get();
  const uSubPanelCtrlGUI* c = panelCtrl();
  // Checked on every pass, so a pad that goes away during the first steps is remembered and acted
  // on in step 2.
  if (!c || !isTouchPadUp(c)) mCancel = true;
  cKokoroScopeCursor* cursor = g ? &g->getCursor() : nullptr;
  auto showCursor = [&](bool on) {
    if (cGUIInstAnimation* i = cursor ? cursor->getInstance() : nullptr) i->setVisible(on);
  };
  switch (mRno) {
    case 0: {
      const nKokoroScopeTable::KOKORO_TESTIMONY* t = getTestimony();
      if (g) {
        g->setCaptionText(true, t ? getSystemText(t->captionMsgNo) : nullptr);
        g->clearLineVar();
      }
      // Forgets the last round's piece; otherwise the change test in step 2 could match it and
      // leave the cursor without its text.
      mpSelectPiece = nullptr;
      mRno = 1;
      break;
    }
    case 1:
      if ((g && g->isBusy()) || isFaderBusy()) break;
      showCursor(true);
      if (cursor) cursor->setText(nullptr);
      mRno = 2;
      break;
    case 2: {
      // Cancel is handled before any input, so a decide arriving on the same pass is dropped. Step
      // 3 then hides the cursor and returns to the page.
      if (mCancel) {
        mCancel = false;
        if (g) g->refreshCaption();
        mpSelectPiece = nullptr;
        mRno = 3;
        break;
      }
      const u32 input = inputWord(c);
      const auto* main = kxCast<sMobileSkeletonMain>(sMain::get());
      // The controller cannot be null here: a missing one has set mCancel above and taken the
      // cancel branch.
      const uSubPanelKokoroTouchGUI* pad = c->getKokoroTouchGUI();
      const KxVector2 drag = pad ? pad->getDelta() : KxVector2(0.0f, 0.0f);
      // Without the main object both viewport sizes are 0, for which getCursorMove() gives no drag
      // movement; direction input still works.
      const KxVector2 move = getCursorMove(input, drag, main ? main->getViewportWidth() : 0.0f,
                                           main ? main->getViewportHeight() : 0.0f, getDeltaTime());
      if (cursor) cursor->move(move);
      const uKokoroScopeImageGUI* image = mpImageGUI.get();
      cKokoroScopePiece* piece = nullptr;
      if (image && cursor) {
        const KxVector2 p = cursor->getScreenPoint();
        // Rounds to the nearest pixel, so 10.6 picks at 11 where a plain cast would pick at 10.
        piece = image->pick(KxPoint{s32(std::lround(p.x)), s32(std::lround(p.y))});
      }
      // The text is set only when the piece under the cursor changes, not on each pass. Moving
      // onto empty space clears it.
      if (piece != mpSelectPiece) {
        mpSelectPiece = piece;
        if (cursor) cursor->setText(piece ? piece->mpText : nullptr);
      }
      if (input & INPUT_DECIDE) {
        // Comes after the move and the pick, so the judged piece is the one under the cursor's
        // newest position.
        judgeSelectedPiece();
        setRoutine(SLOT_RESULT);
      }
      break;
    }
    case 3:
      if (g && g->isBusy()) break;
      showCursor(false);
      if (g) {
        g->showPage(false);
        // The line was already read before pointing began, so it comes back complete instead of
        // printing again.
        g->finishLine(true);
      }
      setRoutine(SLOT_INPUT_WAIT);
      break;
    default: break;
  }
}

void uKokoroScope::moveResult() {
  switch (mRno) {
    case 0: {
      // Logged first, while the current page is still the one that was judged.
      writeBacklog();
      sAppSound* sound = sAppSound::get();
      // A success silences music and effects ahead of the shout unless SYS_FLAG_KEEP_SOUND is set.
      // A failure or an alternative leaves them playing.
      if (mResult == RESULT_SUCCESS && !sAppFlag::isSystemFlag(SYS_FLAG_KEEP_SOUND)) {
        if (sound) {
          sound->stopAllStream();
          sound->stopAllSe();
        }
        if (uKokoroScopeMainGUI* g = mpMainGUI.get()) g->setMute(true);
      }
      const sScenario* s = sScenario::get();
      // With no scenario, player 0 supplies the character for both the shout and its sound.
      const s32 chara = uScriptPlayer::getPlayerCharaType(s ? s->mPlayer : 0);
      if (uObjectionGUI* shout = sAppUnit::findSlot<uObjectionGUI>(sAppUnit::SLOT_ObjectionGUI))
        shout->request(SHOUT_KIND, chara, 0);
      if (sound) sound->playSe(SHOUT_SE_KIND[chara], SHOUT_SE_NO);
      mRno = 1;
      break;
    }
    case 1: {
      const uObjectionGUI* shout = sAppUnit::findSlot<uObjectionGUI>(sAppUnit::SLOT_ObjectionGUI);
      if (shout && shout->isPlaying()) break;
      // mResult is left as it is, so moveClose() can tell a judged ending from a plain one and
      // getResultLabel() still works afterwards.
      setRoutine(SLOT_CLOSE);
      break;
    }
    default: break;
  }
}

void uKokoroScope::moveClose() {
  // Fade to black, hide everything under the cover, then tidy up. The cover stays in place for
  // whoever opens the next screen to remove.
  switch (mRno) {
    case 0:
      if (uMasterFader* f = mpFader.get()) f->request(kBlack, 0.0f, 1.0f, CLOSE_FADE_FRAMES);
      mRno = 1;
      break;
    case 1:
      if (isFaderBusy()) break;
      hideAll();
      mRno = 2;
      break;
    case 2:
      // Closing without a result rewinds to page 0 so that the testimony can be run through again.
      // After a judgement the page and mShown are kept. mStarted is untouched in both cases, so
      // the next start() resumes.
      if (mResult == RESULT_NONE) {
        mPageMgr.setCurrent(0);
        if (uKokoroScopeImageGUI* g = mpImageGUI.get()) g->resetAll();
        mShown = false;
      }
      mRoutine.clear();
      break;
    default: break;
  }
}

void uKokoroScope::moveCloseNow() {
  // Does in one pass what moveClose() spreads over a fade. It resets the images whatever the
  // result was, and leaves the page number alone.
  hideAll();
  if (uKokoroScopeImageGUI* g = mpImageGUI.get()) g->resetAll();
  mShown = false;
  mRoutine.clear();
}

void uKokoroScope::moveMode1() {
  uKokoroScopeMainGUI* g = mpMainGUI.get();
  switch (mRno) {
    case 0:
      show();
      // Both flags stay raised after this routine ends; moveMode7() is what lowers them.
      setSysFlag(SYS_FLAG_MODE1_A, true);
      setSysFlag(SYS_FLAG_MODE1_B, true);
      mRno = 1;
      break;
    case 1:
      if (isDemoOpening()) break;
      if (g) {
        g->playMode1();
        for (u32 i = 0; i < 4; ++i) g->setGaugeLevel(i, 0);
      }
      mRno = 2;
      break;
    case 2:
      if (g && g->isBusy()) break;
      if (g) {
        // Sets the levels to 0 again after the animation, just before the gauges become visible.
        for (u32 i = 0; i < 4; ++i) g->setGaugeLevel(i, 0);
        g->setGaugesOff(false);
      }
      // The screen is uncovered only after the animation has ended, whereas moveOpen() starts both
      // on the same pass.
      fadeInIfCovered();
      mRno = 3;
      break;
    case 3:
      if (isFaderBusy()) break;
      startPendingBgm();
      mStarted = mShown = true;
      // Ends without going on to a page, leaving the scope shown and idle until another mode or
      // routine is set.
      mRoutine.clear();
      break;
    default: break;
  }
}

void uKokoroScope::moveMode7() {
  // Closing for the special modes: the same fade and hide as moveClose(), followed by clearing the
  // two mode 1 flags. It does not touch the page or the images.
  switch (mRno) {
    case 0:
      if (uMasterFader* f = mpFader.get()) f->request(kBlack, 0.0f, 1.0f, CLOSE_FADE_FRAMES);
      mRno = 1;
      break;
    case 1:
      if (isFaderBusy()) break;
      hideAll();
      mRno = 2;
      break;
    case 2:
      setSysFlag(SYS_FLAG_MODE1_A, false);
      setSysFlag(SYS_FLAG_MODE1_B, false);
      mRno = 3;
      break;
    case 3:
      mRoutine.clear();
      break;
    default: break;
  }
}

// ------------------------------------------------------------------ save

void uKokoroScope::save(cSaveBlock& out) const {
  out.clear();
  out.putU32(SAVE_STEP, mRno);
  out.putU32(SAVE_SCOPE, mScope);
  out.putU32(SAVE_TESTIMONY, mTestimony);
  {
    cSaveBlock pages = out.sub(SAVE_PAGES, cKokoroScopePageMgr::SAVE_SIZE);
    mPageMgr.save(pages);
  }
  // The flag offsets run 0, 1, 3, 4, and load() reads the same ones; changing one side alone would
  // mix the flags up.
  out.putU8(SAVE_FLAGS + 0, mStarted);
  out.putU8(SAVE_FLAGS + 1, mShown);
  out.putU8(SAVE_FLAGS + 3, mReview);
  out.putU8(SAVE_FLAGS + 4, mForwardOnly);
  out.putS32(SAVE_SLOT, getSlot());
  out.putU32(SAVE_PHASE, mPhase);
  out.putU32(SAVE_TURN, mPageTurn);
  out.putU8(SAVE_PREV_FLAG, mPrevFlag);
  out.putU32(SAVE_RESULT, mResult);
  // Labels are 4 bytes apart, so the third one lies at SAVE_LABELS + 8.
  for (u32 i = 0; i < RESULT_NUM; ++i) out.putS32(SAVE_LABELS + 4 * i, mResultLabel[i]);
  // A GUI that does not exist writes nothing, and its part of the block stays as clear() left it.
  if (const uKokoroScopeBG* bg = mpBG.get()) {
    cSaveBlock b = out.sub(SAVE_BG, uKokoroScopeBG::SAVE_SIZE);
    bg->save(b);
  }
  if (const uKokoroScopeMainGUI* g = mpMainGUI.get()) {
    cSaveBlock b = out.sub(SAVE_MAIN_GUI, uKokoroScopeMainGUI::SAVE_SIZE);
    g->save(b);
  }
  if (const uKokoroScopeImageGUI* g = mpImageGUI.get()) {
    cSaveBlock b = out.sub(SAVE_IMAGE_GUI, uKokoroScopeImageGUI::SAVE_SIZE);
    g->save(b);
  }
}

// Decides whether a block can be loaded without touching this object, so a refused load leaves the
// running scope as it was.
bool uKokoroScope::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  // A step past its routine's last would leave the routine waiting for ever.
  static constexpr u32 kLastStep[SLOT_NUM] = {0, 0, 2, 2, 0, 0, 2, 0, 1, 3, 3, 3, 0, 1, 3};
  const s32 slot = in.getS32(SAVE_SLOT);
  // The range test comes first because it protects the table index. A slot outside it passes with
  // whatever step was saved, as no routine will run from it.
  if (slot > SLOT_NONE && slot < SLOT_NUM && in.getU32(SAVE_STEP) > kLastStep[slot]) return false;
  const u32 scope = in.getU32(SAVE_SCOPE), testimony = in.getU32(SAVE_TESTIMONY);
  const nKokoroScopeTable::KOKORO_SCOPE* s = scope >= 1 && scope <= 4 ? nKokoroScopeTable::getScope(s32(scope)) : nullptr;
  if (!s || testimony >= s->testimonyCount) return false;
  // A trial load into a local page manager tests the page data against the testimony it will be
  // used with.
  cKokoroScopePageMgr pages;
  return pages.load(in.sub(SAVE_PAGES, cKokoroScopePageMgr::SAVE_SIZE),
                    nKokoroScopeTable::getTestimony(s32(scope), s32(testimony)));
}

bool uKokoroScope::load(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  // The order matters: setScope() clears the testimony index and the pages, and loading the pages
  // needs the testimony that these two values select.
  setScope(in.getS32(SAVE_SCOPE));
  // Assigned directly, because setTestimony() would rebuild the pages from scratch and reset the
  // progress flags.
  mTestimony = in.getU32(SAVE_TESTIMONY);
  mPageMgr.load(in.sub(SAVE_PAGES, cKokoroScopePageMgr::SAVE_SIZE), getTestimony());
  mStarted = in.getU8(SAVE_FLAGS + 0) != 0;
  mShown = in.getU8(SAVE_FLAGS + 1) != 0;
  mReview = in.getU8(SAVE_FLAGS + 3) != 0;
  mForwardOnly = in.getU8(SAVE_FLAGS + 4) != 0;
  mPhase = in.getU32(SAVE_PHASE) == PHASE_POINTING ? PHASE_POINTING : PHASE_EMOTIONS;
  const u32 turn = in.getU32(SAVE_TURN);
  // Values outside the known range fall back to a neutral one, here and for the phase and result,
  // instead of refusing the whole block.
  mPageTurn = turn <= TURN_PREV ? turn : TURN_NONE;
  mPrevFlag = in.getU8(SAVE_PREV_FLAG) != 0;
  const u32 result = in.getU32(SAVE_RESULT);
  mResult = result <= RESULT_ALTERNATIVE ? result : RESULT_NONE;
  for (u32 i = 0; i < RESULT_NUM; ++i) mResultLabel[i] = in.getS32(SAVE_LABELS + 4 * i);
  // The saved routine is not started yet; restoreStep() does that once the GUIs have been rebuilt.
  mRoutine.clear();
  mRestoreStep = 0;
  mRestoreGUIDone = mRestoreImageDone = false;
  return true;
}

// Second half of loading. Call it again with the same block while it returns true; false means the
// restore has finished.
bool uKokoroScope::restoreStep(const cSaveBlockView& in) {
  uKokoroScopeMainGUI* g = mpMainGUI.get();
  uKokoroScopeImageGUI* image = mpImageGUI.get();
  const cSaveBlockView guiBlock = in.sub(SAVE_MAIN_GUI, uKokoroScopeMainGUI::SAVE_SIZE);
  if (!mSetupDone) return true;
  switch (mRestoreStep) {
    case 0:
      if (uKokoroScopeBG* bg = mpBG.get()) bg->load(in.sub(SAVE_BG, uKokoroScopeBG::SAVE_SIZE));
      if (image) image->load(in.sub(SAVE_IMAGE_GUI, uKokoroScopeImageGUI::SAVE_SIZE));
      if (g) {
        g->setDraw(true);
        g->clearRestore();
        for (u32 i = 0; i < uKokoroScopeMainGUI::LINE_NUM; ++i) {
          const cKokoroScopePageMgr::Page* p = i < mPageMgr.getCount() ? mPageMgr.getPage(i) : nullptr;
          // Line texts are looked up again from the restored pages, not taken from the block.
          g->setLine(i, p && p->statement ? getStatementText(p->statement->msgNo) : nullptr);
        }
      }
      mRestoreStep = 1;
      return true;
    case 1: {
      // Each part has its own done flag, so the one that finishes first is not restored again
      // while the other is still working.
      if (!mRestoreGUIDone) mRestoreGUIDone = !g || !g->restore(guiBlock);
      if (!mRestoreImageDone) mRestoreImageDone = !image || !image->restoreStep(in.sub(SAVE_IMAGE_GUI, uKokoroScopeImageGUI::SAVE_SIZE));
      if (!mRestoreGUIDone || !mRestoreImageDone) return true;
      const s32 slot = in.getS32(SAVE_SLOT);
      // A slot outside the table means no routine.
      setRoutine(slot > SLOT_NONE && slot < SLOT_NUM ? slot : SLOT_NONE);
      // Written after setRoutine(), so that the routine continues at its saved step instead of
      // starting over.
      mRno = in.getU32(SAVE_STEP);
      if (g) {
        g->refreshCaption();
        g->showPage(false);
        g->finishLine(true);
        if (cGUIInstAnimation* c = g->getCursor().getInstance()) c->setVisible(false);
      }
      if (image) {
        image->resetAll();
        image->turn(0, true, mPageMgr);
      }
      // Comes after the page was shown above, because pointing replaces the line with its own
      // caption and shows the cursor.
      if (mPhase == PHASE_POINTING && g) {
        const nKokoroScopeTable::KOKORO_TESTIMONY* t = getTestimony();
        g->setCaptionText(true, t ? getSystemText(t->captionMsgNo) : nullptr);
        g->clearLineVar();
        if (cGUIInstAnimation* c = g->getCursor().getInstance()) c->setVisible(true);
      }
      mpSelectPiece = nullptr;
      mRestoreStep = 2;
      return true;
    }
    case 2:
      if ((g && g->isBusy()) || (image && image->isBusy())) return true;
      // No routine and no review means nothing was in progress, so the units just rebuilt are
      // hidden again. Flags, panel and render mode are left alone, which is why this is not
      // hideAll().
      if (!mRoutine.isExecute() && !mReview) {
        hideUnits();
      } else if (g) {
        if (isSingleInsert()) {
          g->setGaugesOff(true);
          if (cGUIInstAnimation* c = g->getCaption().getInstance()) c->setVisible(false);
        } else if (mReview) {
          g->showReview();
        } else {
          g->setGaugesOff(false);
        }
      }
      mRestoreStep = 3;
      return false;
    default: return false;
  }
}
