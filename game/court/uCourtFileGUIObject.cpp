/*
 * Runs the court record's item pages and detective memo: page arrows, a page count, a scrolling
 * task list with its bar, and a summary card that is pulled down to open and pushed up to close.
 * setup looks up the layout's parts and the other methods work on those pointers. Requests, arrow
 * presses and card starts only set a state, and moveSecond then advances it each frame until the
 * awaited sequence or animation is reached. The input methods share the drag flag and start height
 * kept in the record, and a busy flag lets one card movement run at a time.
 */
#include "game/court/uCourtFileGUIObject.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppGesture.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sMain.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "engine/render/rTexture.h"
#include "game/court/uPageNoGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI_NAMED(uCourtFileGUI::uObject, "uCourtFileGUI::uObject", uAppGUI, 0);

namespace {

using uObject = uCourtFileGUI::uObject;

// The INST ids are looked up in the layout itself, the OBJ ids inside one of those instances.
constexpr s32 INST_CUR_L = 5, INST_CUR_R = 2, INST_PAGE = 40, INST_TASK = 28, INST_TASK_PARENT = 46;
constexpr s32 INST_CARD = 37, INST_SCROLL = 32, INST_BAR2 = 38, INST_BAR3 = 39;
constexpr s32 OBJ_ARROW_HIT = 22, OBJ_BAR = 4, OBJ_HANDLE = 6, OBJ_CARD_TOUCH = 48, OBJ_CHILD = 37;
constexpr s32 VAR_OPEN = 1;

// The unit's own sequences.
constexpr u32 SEQ_OPEN = 17, SEQ_OPEN_LOW = 32, SEQ_NORMAL = 10, SEQ_LOW = 34, SEQ_MEMO = 23;
// Each LOW number replaces its plain partner while the record reports the low layout.
constexpr u32 SEQ_CLOSE = 11, SEQ_CLOSE_LOW = 35, SEQ_DETAIL_OPEN = 19, SEQ_DETAIL_OPEN_LOW = 36;
constexpr u32 SEQ_DETAIL_CLOSE = 21, SEQ_DETAIL_CLOSE_LOW = 38, SEQ_BRANCH = 4;
// An instance's.
constexpr s32 LOOK_ON = 1, LOOK_OFF = 7, LOOK_PRESS = 10009, LOOK_IN = 2, LOOK_OUT = 3, LOOK_HIDDEN = 10012;
// The looks for open tasks are TASK_OPEN plus 0 to 2, so they end just below TASK_DONE. Page looks
// are PAGE_LOOK plus 0 to 5.
constexpr s32 TASK_OPEN = 1000020, TASK_DONE = 1000023, PAGE_LOOK = 1000027;
constexpr u32 CHILD_A[2] = {1000025, 1000026}, CHILD_B[2] = {1000063, 1000064};

constexpr const char* MSG_UI = "msg\\UI_jpn";
constexpr const char* MSG_MEMO = "msg\\DetectiveMemo_jpn";
// Indexed by scenum - 1, unlike the task files below, which scenum indexes directly with entry 0
// as the fallback.
constexpr const char* MSG_SUMMARY[uObject::SUMMARY_FILE_NUM] = {
    "msg\\iOS_DetectiveMemo01_jpn", "msg\\iOS_DetectiveMemo02_jpn", "msg\\iOS_DetectiveMemo03_jpn",
    "msg\\iOS_DetectiveMemo04_jpn", "msg\\iOS_DetectiveMemo05_jpn"};
constexpr const char* MSG_TASK[uObject::TASK_FILE_NUM] = {
    "msg\\detectiveTask_jpn",   "msg\\detectiveTask01_jpn", "msg\\detectiveTask02_jpn",
    "msg\\detectiveTask03_jpn", "msg\\detectiveTask04_jpn", "msg\\detectiveTask05_jpn"};
// The picture paths end in 12 characters that the card's own pictures replace.
constexpr size_t PICTURE_SUFFIX = 12;

void play(cGUIInstance* instance, s32 sequence) {
  if (auto* a = kxCast<cGUIInstAnimation>(instance)) a->setSequenceId(sequence);
}

// A missing instance counts as finished, so a layout without it cannot hold up a wait.
bool ended(cGUIInstance* instance) { return !instance || instance->isAnimationEnd(); }

// Language 0 takes the first object of a pair; every other language the second.
bool firstLanguage() {
  const sGUI* gui = sGUI::get();
  return gui && gui->getLanguageId(0) == 0;
}

void playSe(s32 number) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(0, number);
}

// The conversion drops the fraction, so hit tests work on whole coordinates.
KxPoint touchPoint(const cTouchBuffer& touch) { return KxPoint{s32(touch.mCurrent.x), s32(touch.mCurrent.y)}; }

uPageNoGUI* pageNo() {
  sAppUnit* units = sAppUnit::get();
  uSubPanelCtrlGUI* c = units ? units->getSubPanelCtrlGUI().get() : nullptr;
  return c ? c->getPageNoGUI() : nullptr;
}

bool hasSecondSummary() {
  const sScenario* s = sScenario::get();
  return s && s->mMemoSubNo != 0;
}

// With a single summary the number's visibility is left as it is. The switch goes to the parent,
// so whatever hangs below it follows.
void showPageNumber(bool on) {
  if (!hasSecondSummary()) return;
  if (uPageNoGUI* pages = pageNo(); pages && pages->mpParent) pages->mpParent->setVisible(on);
}

void clearGestureMove() {
  if (sAppGesture* g = sAppGesture::get())
    if (cTouchBuffer* t = g->getTouchBuffer()) t->clearMoveBuffer();
}

void showObject(cGUIObject* object, bool on) {
  if (object) object->setVisible(on);
}

}  // namespace

uObject::uObject() { setGUIPath(LAYOUT); }

void uObject::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASSREF>("mpInstCur[ CURSOR_L ]", this, &mpInstCur[CURSOR_L], KX_PROP_NO_SAVE);
  // The instance pointers are marked as not saved; the scroll offset below carries no such mark.
  list->addField<KX_PROP_CLASSREF>("mpInstCur[ CURSOR_R ]", this, &mpInstCur[CURSOR_R], KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpInstMemoScroll", this, &mpInstMemoScroll, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_F32>("mTaskPosY", this, &mTaskPosY);
  uAppGUI::registerProperties(list);
}

void uObject::setup() {
  uAppGUI::setup();
  mSummaryParam.load();
  mTaskParam.load();
  setDrawView(DRAW_VIEW_GUI);
  mpMsgUI = requestMessage(MSG_UI);
  mpMsgMemo = requestMessage(MSG_MEMO);
  for (s32 i = 0; i < SUMMARY_FILE_NUM; ++i) mpMsgSummary[i] = requestMessage(MSG_SUMMARY[i]);
  for (s32 i = 0; i < TASK_FILE_NUM; ++i) mpMsgTask[i] = requestMessage(MSG_TASK[i]);
  setPriority(PRIORITY);
  mRno = STATE_IDLE;
  // Without a layout there is nothing to look up (and nothing to report).
  if (!getResource()) return;
  const bool lang0 = firstLanguage();
  mpInstCur[CURSOR_L] = kxCast<cGUIInstAnimation>(getInstance(u32(INST_CUR_L)));
  mpInstCur[CURSOR_R] = kxCast<cGUIInstAnimation>(getInstance(u32(INST_CUR_R)));
  for (cGUIInstAnimation* arrow : mpInstCur)
    if (arrow) arrow->setMouseReaction(true);
  mpInstPage = kxCast<cGUIInstAnimation>(getInstance(u32(INST_PAGE)));
  // Has to follow the lookup of mpInstPage, which it plays a look on. One page gives a last index
  // of 0.
  setPageNum(1);

  cGUIInstAnimation* row0 = kxCast<cGUIInstAnimation>(getInstance(u32(INST_TASK)));
  cGUIInstance* rows = getInstance(u32(INST_TASK_PARENT));
  // Row 0 from the layout is the template, and the other rows are clones placed ROW_HEIGHT apart.
  // If its home is 100 and the height 50, row 3 has its home at 250. Without the parent instance
  // only row 0 exists.
  if (row0) {
    row0->setFrame(true, 0.0f);
    mTask[0].mpInst = row0;
    mTask[0].mHomeY = row0->getPositionY();
    for (s32 i = 1; i < TASK_NUM && rows; ++i) {
      auto* copy = kxCast<cGUIInstAnimation>(cloneInstance(row0));
      // A failed clone leaves this slot without an instance, and its text object is then not
      // looked up either.
      if (!copy) continue;
      copy->setEnable(true);
      mTask[i].mHomeY = mTask[0].mHomeY + ROW_HEIGHT * f32(i);
      copy->setPositionY(mTask[i].mHomeY);
      rows->addChild(copy);
      mTask[i].mpInst = copy;
    }
    for (cTask& task : mTask)
      if (task.mpInst) task.mpText = getObject<cGUIObjMessage>(task.mpInst, lang0 ? 4 : 16);
  }

  mpInstCard = kxCast<cGUIInstAnimation>(getInstance(u32(INST_CARD)));
  mpInstMemoScroll = kxCast<cGUIInstAnimation>(getInstance(u32(INST_SCROLL)));
  mpInstBar2 = getInstance(u32(INST_BAR2));
  mpInstBar3 = getInstance(u32(INST_BAR3));
  if (mpInstMemoScroll) mpObjBar = getObject<cGUIObjPolygon>(mpInstMemoScroll, OBJ_BAR);
  if (mpInstCard) {
    // Takes the pair's id for the current language. Equal ids mean that both languages share one
    // object.
    auto text = [&](s32 id0, s32 id1) { return getObject<cGUIObjMessage>(mpInstCard, lang0 ? id0 : id1); };
    mpObjMemoTitle = text(15, 47);
    mpObjHeader[0] = text(27, 27);
    mpObjHeader[1] = text(28, 41);
    mpObjHeader[2] = text(29, 43);
    mpObjHeader[3] = text(51, 55);
    mpObjLabel = text(16, 16);
    mpObjTitle = text(4, 46);
    mpObjDefA = text(10, 42);
    mpObjDefB = text(56, 57);
    mpObjVic = text(11, 39);
    mpObjCap = text(12, 38);
    // The age texts are separate objects only outside language 0. showObject and setText both
    // accept a null object, so callers need no language test for visibility.
    if (!lang0) {
      mpObjDefAgeA = text(44, 44);
      mpObjVicAge = text(40, 40);
      mpObjDefAgeB = text(58, 58);
    }
    // Group A is shown for summary kind 0 and group B for other kinds; updateLayout does the
    // switching.
    const s32 partA[4] = {24, 49, 25, 50}, partB[2] = {54, 52};
    for (s32 i = 0; i < 4; ++i) mpObjPartA[i] = getObject<cGUIObject>(mpInstCard, partA[i]);
    for (s32 i = 0; i < 2; ++i) mpObjPartB[i] = getObject<cGUIObject>(mpInstCard, partB[i]);
    mpObjChild = getObject<cGUIObjChildAnimationRoot>(mpInstCard, OBJ_CHILD);
    mpObjHandle = getObject<cGUIObj2D>(mpInstCard, OBJ_HANDLE);
  }
  // Needs the object pointers found above, so it cannot move ahead of the lookups.
  updateLayout();
  setText(mpObjLabel, mpMsgUI, 2);
}

void uObject::kill() {
  releaseMessage(mpMsgUI);
  releaseMessage(mpMsgMemo);
  for (rGUIMessage*& m : mpMsgSummary) releaseMessage(m);
  for (rGUIMessage*& m : mpMsgTask) releaseMessage(m);
  mSummaryParam.release();
  mTaskParam.release();
  uAppGUI::kill();
}

// ---- helpers ----

s32 uObject::currentSequence() const {
  // With no flow the result is -1, which matches none of the sequences moveSecond waits for.
  const nGUI::FlowInfo* flow = getFlow();
  return flow ? s32(flow->mId) : -1;
}

void uObject::playArrowLooks() {
  for (s32 side = 0; side < 2; ++side) play(mpInstCur[side], mArrowOn[side] ? LOOK_ON : LOOK_OFF);
}

void uObject::setVar1(s32 value) {
  if (!getResource()) return;
  if (auto* v = getVarPointer<cGUIVarInt>(VAR_OPEN)) v->setValue(value);
}

bool uObject::isLow() const {
  // Without a record the normal layout is used. The record is asked on each call, so the answer
  // can change between two requests.
  uCourtFileGUI* record = mpOwner.get();
  return record && record->updateLowLayout();
}

// A null file leaves both the object and the copy as they were, while a missing message empties
// them. The copy is filled even when there is no object to show the text.
void uObject::setText(cGUIObjMessage* object, rGUIMessage* file, u32 index, std::string* copy) {
  if (!file) return;
  const char* text = file->getMessage(index);
  if (!text) text = "";
  if (object) object->setMessage(text, u32(std::strlen(text)));
  if (copy) *copy = text;
}

s32 uObject::getEntryNum() const {
  const sScenario* s = sScenario::get();
  return s ? s32(s->getMemoNum()) : 0;
}

s32 uObject::barRow(s32 entries) {
  // Three entries share a row: 5 to 7 give 0, 8 to 10 give 1. Smaller counts also end at 0.
  const s32 k = (entries - 5) / 3;
  // The table ends at 19 entries; a full memo of 20 keeps its last row.
  return k < 0 ? 0 : k >= BAR_ROWS ? BAR_ROWS - 1 : k;
}

// ---- page arrows and page count ----

void uObject::setMode(s32 mode) {
  if (mode == 0) playSequence(isLow() ? SEQ_LOW : SEQ_NORMAL);
  else if (mode == 1) playSequence(SEQ_MEMO);
  mMode = mode;
}

void uObject::request(s32 kind) {
  switch (kind) {
    case 0: setState(STATE_WAIT_READY); break;
    // Step 10 starts the low layout's copy of the opening steps, and step 0 the normal one.
    case 1: setState(STATE_OPENING, isLow() ? 10 : 0); break;
    case 2:
      playSequence(isLow() ? SEQ_CLOSE_LOW : SEQ_CLOSE);
      // Set together with the state because STATE_CLOSING waits for this flag to drop;
      // onFlowChanged clears it once the closing sequence is left.
      mIsClosing = true;
      setState(STATE_CLOSING);
      break;
    case 3:
      playSequence(isLow() ? SEQ_DETAIL_OPEN_LOW : SEQ_DETAIL_OPEN);
      setState(STATE_DETAIL_OPEN);
      break;
    case 4:
      playSequence(isLow() ? SEQ_DETAIL_CLOSE_LOW : SEQ_DETAIL_CLOSE);
      setState(STATE_DETAIL_CLOSE);
      break;
    // Leaves before the priority is touched, so an unknown kind changes nothing.
    default: return;
  }
  if (kind >= 2) setPriority(PRIORITY);
}

void uObject::setPageNum(s32 pages) {
  // Stores the last page index, not the count: 3 pages give 2, and 0 pages give 0. From six pages
  // on, the same look is used.
  const s32 last = pages - 1 < 0 ? 0 : pages - 1;
  play(mpInstPage, PAGE_LOOK + (last > 5 ? 5 : last));
  if (mpInstPage) mpInstPage->setFrame(true, f32(mPageNo + 1));
  mPageNum = last;
}

void uObject::setPage(s32 page) {
  // Frames count from 1 and pages from 0, so page 0 shows frame 1.
  if (mpInstPage) mpInstPage->setFrame(true, f32(page + 1));
  mPageNo = page;
}

void uObject::setArrowEnable(s32 side, bool on) {
  if (side != 0 && side != 1) return;
  play(mpInstCur[side], on ? LOOK_ON : LOOK_OFF);
  mArrowOn[side] = on;
}

// Tests only where the touch is and whether the arrow is on; it does not tell a new press from a
// held one.
bool uObject::isArrowTouched(s32 side) const {
  if (side != 0 && side != 1) return false;
  if (!uSubPanelCtrlGUI::isInputEnable() || !mArrowOn[side] || !mpInstCur[side]) return false;
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  return touch && isHitInstanceObject(mpInstCur[side], OBJ_ARROW_HIT, touchPoint(*touch));
}

void uObject::pressArrow(s32 side) {
  if (side != 0 && side != 1) return;
  play(mpInstCur[side], LOOK_PRESS);
  // Back to the first frame, so that STATE_ARROW waits for a full run of the pressed look.
  if (auto* a = mpInstCur[side]) a->setFrame(true, 0.0f);
  mPressedArrow = side;
  setState(STATE_ARROW);
}

// ---- the memo ----

void uObject::updateLayout() {
  const sScenario* s = sScenario::get();
  // No scenario counts as kind 0. The two groups get opposite visibility, so the definitions,
  // headers and parts of both kinds are not shown together.
  const bool a = !s || s->mMemoSummaryKind == 0;
  const bool lang0 = firstLanguage();
  showObject(mpObjDefA, a);
  showObject(mpObjVic, a);
  showObject(mpObjHeader[0], a);
  showObject(mpObjHeader[1], a);
  for (cGUIObject* o : mpObjPartA) showObject(o, a);
  showObject(mpObjDefAgeA, a);
  showObject(mpObjVicAge, a);
  showObject(mpObjDefB, !a);
  showObject(mpObjHeader[3], !a);
  for (cGUIObject* o : mpObjPartB) showObject(o, !a);
  showObject(mpObjDefAgeB, !a);
  if (auto* child = kxCast<cGUIObjChildAnimationRoot>(mpObjChild))
    child->setChildSequenceId(a ? CHILD_A[lang0 ? 0 : 1] : CHILD_B[lang0 ? 0 : 1]);
}

void uObject::showMemo() {
  play(mpInstCard, LOOK_OFF);
  updateLayout();
  const s32 n = getEntryNum();
  // Four rows fit without scrolling, so the bar's instances appear from the fifth entry on.
  for (cGUIInstance* bar : {static_cast<cGUIInstance*>(mpInstMemoScroll), mpInstBar2, mpInstBar3})
    play(bar, n > 4 ? LOOK_ON : LOOK_HIDDEN);
  if (n > 4 && mpObjBar) {
    const BarRow& row = BAR[barRow(n)];
    mpObjBar->setSize(KxFloat2{{BAR_WIDTH, row.length}});
    mpObjBar->setPositionY(row.top);
    // Stored as the last bar position so that the setTaskScroll(0) below finds the bar unmoved and
    // does not restart its fade.
    mBarY = row.top;
  }
  const sScenario* s = sScenario::get();
  // The memo's first entries are the open ones: with 3 open of 7, rows 0 to 2 get an open look and
  // rows 3 to 6 the done look.
  const s32 open = s ? s32(s->getMemoOpenNum()) : 0;
  for (s32 i = 0; i < TASK_NUM; ++i) {
    cTask& task = mTask[i];
    if (i >= n || !s) {
      play(task.mpInst, LOOK_HIDDEN);
      continue;
    }
    // A task the table lacks keeps its text; its look is the plain open one.
    const APP_PARAM_ID_MEMOTASK::PARAM* param = mTaskParam.row(s->getMemo(u32(i)));
    // An info value above 2 falls back to 0, which keeps the sum below from running into
    // TASK_DONE.
    const u32 info = param && param->info <= 2 ? param->info : 0;
    play(task.mpInst, i < open ? TASK_OPEN + s32(info) : TASK_DONE);
    if (!param) continue;
    // A scenum outside 1 to 5 reads from file 0.
    const u32 file = param->scenum >= 1 && param->scenum <= 5 ? param->scenum : 0;
    setText(task.mpText, mpMsgTask[file], param->id, &task.mString);
  }
  // The flag is normally raised by onFlowChanged when SEQ_MEMO starts. Without a layout that
  // cannot happen, so it is raised here.
  mIsMemoActive = mIsMemoActive || !getResource();
  setTaskScroll(0.0f);
  setText(mpObjMemoTitle, mpMsgMemo, 0);
  for (u32 h = 0; h < 4; ++h) setText(mpObjHeader[h], mpMsgMemo, h + 1);
  setSummary(s ? s->mMemoSummaryNo : 0);
  setPriority(PRIORITY);
}

void uObject::setSummaryPicture(u32 slot, const char* path) {
  rGUI* layout = getResource();
  sResource* manager = sResource::get();
  // Only a slot that already holds a texture is replaced. When the picture cannot be had, the
  // present one stays.
  if (!layout || !manager || !path || !*path || !layout->getTexture(slot)) return;
  auto* texture = kxCast<rTexture>(manager->requestResource(&rTexture::DTI, path, sResource::REQUEST_NOW));
  if (!texture) return;
  changeTexture(layout, slot, texture);
  manager->releaseResource(texture);  // the layout holds its own reference
}

void uObject::setSummary(s32 index) {
  const APP_PARAM_ID_MEMOSUMMARY::PARAM* row = index >= 0 ? mSummaryParam.row(u32(index)) : nullptr;
  // A negative index or a missing row leaves the card and mSummaryNo unchanged.
  if (!row) return;
  mSummaryNo = index;
  // Outside 1 to 5 the texts stay as they were, but the pictures below are still set.
  if (row->scenum >= 1 && row->scenum <= 5) {
    rGUIMessage* file = mpMsgSummary[row->scenum - 1];
    const sScenario* s = sScenario::get();
    const bool a = !s || s->mMemoSummaryKind == 0;
    setText(mpObjTitle, file, row->title, &mCardText[CARD_TITLE]);
    // The text goes to the object of the group that updateLayout shows for this kind; the kept
    // copy is the same for both.
    setText(a ? mpObjDefA : mpObjDefB, file, row->def, &mCardText[CARD_DEF]);
    setText(mpObjVic, file, row->vic, &mCardText[CARD_VIC]);
    setText(mpObjCap, file, row->cap, &mCardText[CARD_CAP]);
    if (!firstLanguage()) {
      setText(a ? mpObjDefAgeA : mpObjDefAgeB, file, row->defAge, &mCardText[CARD_DEF_AGE]);
      setText(mpObjVicAge, file, row->vicAge, &mCardText[CARD_VIC_AGE]);
    }
  }
  // A path too short for its suffix names no picture of the card's.
  char path[sGUI::PATH_SIZE];
  const KxString* pictures[2] = {&row->defpath, &row->vicpath};
  const u32 slots[2] = {SUMMARY_TEXTURE_DEF, SUMMARY_TEXTURE_VIC};
  for (s32 i = 0; i < 2; ++i) {
    const char* from = pictures[i]->c_str();
    const size_t length = from ? std::strlen(from) : 0;
    // The first test must come first, since the unsigned subtraction would wrap for a short path.
    // The 7 covers the new suffix and its terminator: a path of 30 characters keeps 18 and needs
    // 25 bytes. A path that does not fit leaves its picture alone.
    if (length < PICTURE_SUFFIX || length - PICTURE_SUFFIX + 7 > sizeof path) continue;
    std::memcpy(path, from, length - PICTURE_SUFFIX);
    std::memcpy(path + length - PICTURE_SUFFIX, "_NOMIP", 7);
    setSummaryPicture(slots[i], path);
  }
  setSummaryPicture(SUMMARY_TEXTURE_TITLE, row->titleTexPath.c_str());
}

// ---- the card ----

bool uObject::startCard(u32 state) {
  // Refuses while an earlier card movement is still running, and then changes no state. moveSecond
  // clears the flag when the animation ends, so callers must check the result before dropping
  // their drag.
  if (mIsCardBusy) return false;
  mIsCardBusy = true;
  setState(state);
  return true;
}

bool uObject::openSummary() { return startCard(STATE_CARD_OPEN); }
bool uObject::closeSummary() { return startCard(STATE_CARD_CLOSE); }
bool uObject::openSummaryByDrag() { return startCard(STATE_CARD_OPEN_DRAG); }
bool uObject::closeSummaryByDrag() { return startCard(STATE_CARD_CLOSE_DRAG); }

void uObject::setCardPos(f32 y) {
  if (mpInstCard) mpInstCard->setPositionY(y);
}

f32 uObject::getCardPos() const { return mpInstCard ? mpInstCard->getPositionY() : 0.0f; }

void uObject::setCardPosAndHandle(f32 y) {
  setCardPos(y);
  // The handle belongs to the card, so the opposite offset cancels the card's shift: at y = -30
  // the handle is set to 30.
  if (mpObjHandle) mpObjHandle->setPositionY(-y);
}

bool uObject::isTouchOnCard() const {
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  return touch && mpInstCard && isHitInstanceObject(mpInstCard, OBJ_CARD_TOUCH, touchPoint(*touch));
}

// ---- the task list ----

void uObject::placeRows() {
  // Positions are computed from the fixed home each time, so repeated scrolling adds up no error.
  // A home of 250 at scroll 60 gives 190.
  for (cTask& task : mTask)
    if (task.mpInst) task.mpInst->setPositionY(task.mHomeY - mTaskPosY);
}

void uObject::setBarAlpha(u32 alpha) {
  // Clamped before the cast, because 256 would wrap to 0 and hide the bar.
  if (mpObjBar) mpObjBar->setVertexAlpha(u8(alpha > 255 ? 255 : alpha));
}

void uObject::raiseBarAlpha() {
  const u32 alpha = mpObjBar ? mpObjBar->getVertexAlpha() : 0;
  // Brings the bar back in two calls at most: 0 becomes 128, then 255. An alpha of 40 becomes 168
  // first.
  setBarAlpha(alpha >= 127 ? 255 : alpha | 128);
}

void uObject::scrollUp() {
  if (getEntryNum() <= 4) return;
  // One row back, stopping at the top. Only the rows move here; the bar follows with the next
  // setTaskScroll.
  mTaskPosY = mTaskPosY - ROW_HEIGHT < 0 ? 0 : mTaskPosY - ROW_HEIGHT;
  placeRows();
}

void uObject::scrollDown() {
  const s32 n = getEntryNum();
  if (n <= 4) return;
  const f32 max = scrollMax(n);
  mTaskPosY = mTaskPosY + ROW_HEIGHT > max ? max : mTaskPosY + ROW_HEIGHT;
  placeRows();
}

// Accepts values below 0 and above the maximum, which is how the list shows that it is pulled past
// its end. Also has to run while nothing moves, since the bar's fade advances here.
void uObject::setTaskScroll(f32 y) {
  mTaskPosY = y;
  placeRows();
  const s32 n = getEntryNum();
  // Four rows fit: there is nothing to scroll and no bar to place.
  if (n <= 4) return;
  const f32 max = scrollMax(n);
  f32 e = y / max;
  // The fraction is held to 0 to 1, so the bar stays between its end positions; pulling past an
  // end is added separately below.
  e = e < 0 ? 0 : e > 1 ? 1 : e;
  const BarRow& row = BAR[barRow(n)];
  f32 length = row.length, barY = (1 - e) * row.top + e * row.bottom;
  bool over = false;
  if (y < 0) {
    // Past an end the bar shrinks by half the excess and shifts by a quarter of it. At y = -40 it
    // is 20 shorter and sits 10 lower in value; 40 beyond the maximum makes it 20 shorter and 10
    // higher.
    length -= -y / 2;
    barY += y / 4;
    over = true;
  } else if (y > max) {
    length -= (y - max) / 2;
    barY += (y - max) / 4;
    over = true;
  }
  if (mpObjBar) {
    mpObjBar->setSize(KxFloat2{{BAR_WIDTH, length}});
    mpObjBar->setPositionY(barY);
  }
  if (over || barY != mBarY) {
    // Movement restarts the fade clock and brightens the bar.
    mBarFade = 0;
    raiseBarAlpha();
  } else {
    const sMain* main = sMain::get();
    const f32 fps = main && main->getFps() > 0 ? main->getFps() : 30.0f;
    // Frame steps divided by the frame rate give seconds. Without sMain a call adds 1/30, so the
    // bar starts to fade after about 15 calls at rest.
    mBarFade += (main ? main->getDeltaTime() : 1.0f) / fps;
    if (mBarFade > 1) mBarFade = 1;
    if (mBarFade < 0.5f) {
      raiseBarAlpha();
    } else {
      const u32 alpha = mpObjBar ? mpObjBar->getVertexAlpha() : 0;
      // Loses 16 per call, so a full bar of 255 is gone after 16 calls. The comparison keeps the
      // unsigned value from wrapping.
      setBarAlpha(alpha > 16 ? alpha - 16 : 0);
    }
  }
  mBarY = barY;
}

// ---- input ----

bool uObject::updateMemoInput() {
  uCourtFileGUI* record = mpOwner.get();
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  if (!record || !touch) return false;
  const f32 dt = getDeltaTime();
  // The drag must begin on the card; a touch elsewhere is left to scroll the list.
  if (touch->mTrigger == 1 && isTouchOnCard()) {
    record->mIsDrag = true;
    record->mDragStart = touch->mCurrent.y;
  }
  if (record->mIsDrag && touch->mTap) {
    // If the card is still busy the tap is not consumed, and the code goes on to the drag handling
    // below.
    if (openSummary()) {
      playSe(7);
      setCardPos(0);
      record->mIsDrag = false;
      return true;
    }
  }
  if (record->mIsDrag) {
    if (touch->mOn) {
      const f32 d = touch->mCurrent.y - record->mDragStart;
      // Pulled far enough, the card opens by animation. If that is refused, the drag stays alive
      // and is tried again while the finger is down.
      if (d >= CARD_DRAG) {
        if (openSummaryByDrag()) {
          playSe(7);
          record->mIsDrag = false;
          return true;
        }
      } else if (d > 0) {
        setCardPos(d);
      }
      return false;
    }
    // Let go before the threshold: the card returns by the spring further down.
    record->mIsDrag = false;
  }
  const s32 n = getEntryNum();
  const f32 max = scrollMax(n);
  f32 y = mTaskPosY;
  if (n > 4) {
    // A held finger moves the list directly; after release the average movement carries it on.
    const f32 move = touch->mOn ? touch->mFrameMove.y : touch->mAverageMove.y;
    // Subtracted because a finger moving down brings earlier rows into view, which is a smaller
    // offset.
    y -= move;
    if (y < -OVERSCROLL || y > max + OVERSCROLL) {
      y = y < -OVERSCROLL ? -OVERSCROLL : max + OVERSCROLL;
      clearGestureMove();
    }
  }
  if (!touch->mOn) {
    const f32 card = getCardPos() - CARD_SPRING * dt;
    // A busy card is placed by moveSecond and its animation, so the spring must not move it.
    if (!mIsCardBusy) setCardPos(card < 0 ? 0 : card);
    // Springs back over several frames and stops exactly at the end it passed. With y = -10 and a
    // step of 4 it goes -6, -2, 0.
    if (n > 4 && y < 0) y = y + LIST_SPRING * dt > 0 ? 0 : y + LIST_SPRING * dt;
    else if (n > 4 && y > max) y = y - LIST_SPRING * dt < max ? max : y - LIST_SPRING * dt;
  }
  setTaskScroll(n > 4 ? y : 0.0f);
  return false;
}

bool uObject::updateCardInput() {
  uCourtFileGUI* record = mpOwner.get();
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  if (!record || !touch) return false;
  // Unlike in the memo list, a drag may begin anywhere, not only on the card.
  if (touch->mTrigger == 1) {
    record->mIsDrag = true;
    record->mDragStart = touch->mCurrent.y;
  }
  if (record->mIsDrag && touch->mOn) {
    const f32 d = touch->mCurrent.y - record->mDragStart;
    // The mirror of opening: the distance is negative because the card closes upwards. A refused
    // close keeps the drag for the next frame.
    if (d <= -CARD_DRAG) {
      if (!closeSummaryByDrag()) return false;
      playSe(2);
      record->mIsDrag = false;
      return true;
    }
    if (d < 0) {
      setCardPosAndHandle(d);
      showPageNumber(false);
    } else {
      // Pulling down past the start does not move the open card.
      setCardPosAndHandle(0);
      showPageNumber(true);
    }
    return false;
  }
  if (record->mIsDrag) {
    record->mIsDrag = false;
    showPageNumber(true);
  }
  if (!mIsCardBusy) {
    // The card sits at or above 0 here, so the spring adds to y and stops at 0.
    const f32 y = getCardPos() + CARD_SPRING * getDeltaTime();
    setCardPosAndHandle(y > 0 ? 0 : y);
  }
  return false;
}

// ---- states ----

void uObject::onFlowChanged(const nGUI::FlowInfo* now, const nGUI::FlowInfo* old) {
  uAppGUI::onFlowChanged(now, old);
  const s32 id = now ? s32(now->mId) : -1, before = old ? s32(old->mId) : -1;
  // The variable keeps its value only on entering SEQ_BRANCH, so a choice written for one branch
  // does not carry into later sequences.
  if (id != s32(SEQ_BRANCH)) setVar1(-1);
  playArrowLooks();
  mIsMemoActive = false;
  // Leaving one of these sequences, or entering 2 below, ends the closing that STATE_CLOSING waits
  // for.
  if (before == 11 || before == 35 || before == 42) mIsClosing = false;
  if (id == s32(SEQ_MEMO)) mIsMemoActive = true;
  if (id == 2) mIsClosing = false;
}

void uObject::moveSecond() {
  uAppGUI::moveSecond();
  // Both are read once, so a state set below is first handled in the next call.
  const u32 state = getState(), step = getStep();
  if (state == STATE_IDLE) return;
  // Without a layout no animation runs: every wait but the one for the
  // layout itself ends at once.
  if (!getResource()) {
    if (state == STATE_WAIT_READY) return;
    if (state == STATE_CLOSING) mIsClosing = false;
    // The comparison relies on the card states standing at the end of the state list.
    if (state >= STATE_CARD_OPEN) mIsCardBusy = false;
    // No sequence will start to raise this flag, so it is taken from the mode.
    if (state == STATE_OPENING) mIsMemoActive = mMode == 1;
    setState(STATE_IDLE);
    return;
  }
  const s32 now = currentSequence();
  switch (state) {
    case STATE_WAIT_READY: {
      bool ready = true;
      // Mode 0 waits for the two arrows, the other modes for the rows, the card and the scroll
      // instance.
      if (mMode == 0) {
        ready = ended(mpInstCur[0]) && ended(mpInstCur[1]);
      } else {
        for (const cTask& task : mTask) ready = ready && ended(task.mpInst);
        ready = ready && ended(mpInstCard) && ended(mpInstMemoScroll);
      }
      if (ready) setState(STATE_IDLE);
      break;
    }
    case STATE_OPENING:
      // Steps 0 to 2 and 10 to 12 do the same work for the normal and the low layout, and both end
      // in step 3.
      switch (step) {
        case 0:
        case 10:
          playSequence(step == 0 ? SEQ_OPEN : SEQ_OPEN_LOW);
          playArrowLooks();
          setState(STATE_OPENING, step + 1);
          break;
        case 1:
        case 11:
          // Written one step after the sequence is started, because onFlowChanged sets the
          // variable to -1 when a sequence other than SEQ_BRANCH begins. The memo takes 2 in
          // either layout; otherwise the normal one takes 1 and the low one 8.
          setVar1(mMode == 1 ? 2 : step == 1 ? 1 : 8);
          setState(STATE_OPENING, step + 1);
          break;
        case 2:
        case 12:
          if (now != s32(step == 2 ? SEQ_OPEN : SEQ_OPEN_LOW)) setState(STATE_OPENING, 3);
          break;
        default:
          if (now == 3 || now == 23 || now == 33 || now == 43) setState(STATE_IDLE);
          break;
      }
      break;
    case STATE_CLOSING:
      if (step == 0) {
        setVar1(1000);
        // Only arrows that are on play their way out; the others stay in the off look. Step 0 runs
        // once, so this is not restarted while waiting.
        for (s32 side = 0; side < 2; ++side) play(mpInstCur[side], mArrowOn[side] ? LOOK_OUT : LOOK_OFF);
        setState(STATE_CLOSING, 1);
      } else if (!mIsClosing) {
        setState(STATE_IDLE);
      }
      break;
    case STATE_DETAIL_OPEN:
      if (now == 20 || now == 37 || now == 40) setState(STATE_IDLE);
      break;
    case STATE_DETAIL_CLOSE:
      if (now == 3 || now == 33 || now == 43) setState(STATE_IDLE);
      break;
    case STATE_ARROW:
      // The range test comes first so that a bad side ends the state instead of indexing outside
      // the array.
      if (mPressedArrow < 0 || mPressedArrow > 1 || ended(mpInstCur[mPressedArrow])) {
        playArrowLooks();
        setState(STATE_IDLE);
      }
      break;
    case STATE_CARD_OPEN:
      play(mpInstCard, LOOK_IN);
      updateLayout();
      // The wait is a state of its own, so the end of the animation is first tested one call after
      // it was started.
      setState(STATE_CARD_OPENING);
      break;
    case STATE_CARD_OPENING:
      if (ended(mpInstCard)) {
        mIsCardBusy = false;
        setState(STATE_IDLE);
      }
      break;
    case STATE_CARD_CLOSE:
      play(mpInstCard, LOOK_OUT);
      updateLayout();
      setState(STATE_CARD_CLOSING);
      break;
    case STATE_CARD_CLOSING:
      if (ended(mpInstCard)) {
        // Puts the card back in the look showMemo gives it, before the busy flag allows the next
        // movement.
        play(mpInstCard, LOOK_OFF);
        updateLayout();
        mIsCardBusy = false;
        setState(STATE_IDLE);
      }
      break;
    case STATE_CARD_OPEN_DRAG:
    case STATE_CARD_CLOSE_DRAG:
      if (state == STATE_CARD_CLOSE_DRAG && mpObjHandle) mpObjHandle->setPositionY(0);
      // Removes the offset left by the drag, so that the animation plays from the card's normal
      // place. From here a dragged card shares the waiting states of a tapped one.
      setCardPos(0);
      play(mpInstCard, state == STATE_CARD_OPEN_DRAG ? LOOK_IN : LOOK_OUT);
      updateLayout();
      if (mpInstCard) mpInstCard->setFrame(true, 0.0f);
      setState(state == STATE_CARD_OPEN_DRAG ? STATE_CARD_OPENING : STATE_CARD_CLOSING);
      break;
    default: setState(STATE_IDLE); break;
  }
}
