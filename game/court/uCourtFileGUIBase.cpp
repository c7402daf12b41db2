/*
 * Drives the record's frame, with its three tabs, and the lower band by choosing animation
 * sequences. The frame's open and close pick their sequence from the mode stored by setMode, so
 * that call has to come first. A tab turns a press and release into a selectList call on the
 * owning record; it is polled through updateTabs, which the frame's own moveSecond does not call.
 * Closing finishes later, when moveSecond sees the sequence end and returns the state to idle. The
 * band runs a separate state machine of the same style.
 */
#include "game/court/uCourtFileGUIBase.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"

KX_DEFINE_DTI_NAMED(uCourtFileGUI::uBase, "uCourtFileGUI::uBase", uAppGUI, 0);
KX_DEFINE_DTI_NAMED(uCourtFileGUI::uBase::cTab, "uCourtFileGUI::uBase::cTab", KxObject, 0);
KX_DEFINE_DTI_NAMED(uCourtFileGUI::uBase::cButton, "uCourtFileGUI::uBase::cButton", uCourtFileGUI::uBase::cTab, 0);
KX_DEFINE_DTI_NAMED(uCourtFileGUI::uUnder, "uCourtFileGUI::uUnder", uAppGUI, 0);

namespace {

using uBase = uCourtFileGUI::uBase;
using uUnder = uCourtFileGUI::uUnder;

constexpr u32 PAD_TOUCH = 14;
constexpr s32 TAB_INSTANCE[uBase::TAB_NUM] = {2, 6, 8};
constexpr s32 TAB_HIT_OBJECT = 20;
constexpr s32 STRIP_OBJECT = 54;
constexpr s32 CAPTION_OBJECT = 58;

// The frame's own sequences by open mode.
constexpr u32 SEQ_SET_MODE[5] = {6, 9, 12, 6, 15};
// Modes 0 and 3 share their sequences in all three tables; what sets them apart is how many tabs
// open leaves visible.
constexpr u32 SEQ_OPEN[5] = {3, 8, 13, 3, 14};
constexpr u32 SEQ_CLOSE[5] = {7, 10, 11, 7, 16};
constexpr u32 SEQ_ARRIVAL = 20, SEQ_REPLACE = 23, SEQ_CLOSE_NOW = 21;
// The frame instance's: the memo list's caption, the others', a caption with text.
constexpr s32 BASE_MEMO = 1000009, BASE_LIST = 1000010, BASE_TEXT = 1000012, BASE_IDLE = 1;
// A tab's.
constexpr s32 TAB_NORMAL = 1, TAB_SELECTED = 5, TAB_PRESSED = 10006;

bool validMode(s32 mode) { return mode >= 0 && mode < 5; }

void playOn(cGUIInstance* instance, s32 sequence) {
  if (auto* a = kxCast<cGUIInstAnimation>(instance)) a->setSequenceId(sequence);
}

void setFrameOf(cGUIInstance* instance, s32 frame) {
  if (auto* a = kxCast<cGUIInstAnimation>(instance)) a->setFrame(true, f32(frame));
}

// An instance that is not an animation counts as ended, so the band's states cannot wait on it
// forever.
bool instanceEnded(cGUIInstance* instance) {
  const auto* a = kxCast<cGUIInstAnimation>(instance);
  return !a || a->isAnimationEnd();
}

const sAppPad::cPad* firstPad() { return sAppPad::getPlayerTable(); }

// The cast drops the fraction: a touch at x 12.9 is tested at 12.
KxPoint touchPoint(const cTouchBuffer& touch) { return KxPoint{s32(touch.mCurrent.x), s32(touch.mCurrent.y)}; }

}  // namespace

// ---- tab ----

void uBase::cTab::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASSREF>("mpInstAnim", this, &mpInstAnim, KX_PROP_NO_SAVE);
  KxObject::registerProperties(list);
}

void uBase::cTab::init(uBase* owner, s32 index, cGUIInstance* instance) {
  mpOwner = owner;
  mIndex = index;
  mpInstAnim = instance;
  mState = STATE_NORMAL;
  play(TAB_NORMAL);
  if (mpInstAnim) mpInstAnim->setVisible(true);
}

// The tabs share the same sequences and differ by frame, which is the tab's index: the third tab
// sits on frame 2. The frame is set after the sequence, and init stores mIndex before its first
// play.
void uBase::cTab::play(s32 sequence) {
  playOn(mpInstAnim, sequence);
  setFrameOf(mpInstAnim, mIndex);
}

// With input disabled this is false, so a tab held down at that moment falls back to its normal
// look on the next update.
bool uBase::cTab::isHit() const {
  if (!uSubPanelCtrlGUI::isInputEnable() || !mpOwner || !mpInstAnim) return false;
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  if (!touch) return false;
  return mpOwner->isHitInstanceObject(mpInstAnim, TAB_HIT_OBJECT, touchPoint(*touch)) && (mpInstAnim->getFlags() & 1u);
}

bool uBase::cTab::update() {
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  const sAppPad::cPad* pad = firstPad();
  if (mState == STATE_PRESSED) {
    const bool down = (touch && touch->mOn != 0) || (pad && pad->isOn(PAD_TOUCH));
    // Release is tested before the hit, so the position on the release frame does not matter.
    // Sliding off while held cancels the press, and sliding back does not restore it, since a new
    // press needs a fresh trigger.
    if (!down) {
      // Released on the tab (it was still on it the frame before).
      if (uCourtFileGUI* record = mpOwner ? mpOwner->getOwner() : nullptr) record->selectList(mIndex, true);
      return true;
    }
    if (isHit()) return false;
    play(TAB_NORMAL);
    mState = STATE_NORMAL;
    return false;
  }
  // A selected tab matches neither branch, so touching the list already shown does nothing.
  if (mState == STATE_NORMAL) {
    const bool trigger = (touch && touch->mTrigger == 1) || (pad && pad->isTrigger(PAD_TOUCH));
    if (trigger && isHit()) {
      play(TAB_PRESSED);
      mState = STATE_PRESSED;
      return true;
    }
  }
  return false;
}

// ---- frame ----

uBase::uBase() { setGUIPath(LAYOUT); }

void uBase::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASSREF>("mpInstNull", this, &mpInstNull, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpInstBase", this, &mpInstBase, KX_PROP_NO_SAVE);
  list->addArray<KX_PROP_CLASS>("mTab", this, &mTab[0], TAB_NUM)->setElementClass(&cTab::DTI);
  uAppGUI::registerProperties(list);
}

void uBase::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW_GUI);
  mpInstNull = getInstance(19);
  mpInstBase = getInstance(3);
  for (s32 i = 0; i < TAB_NUM; ++i) mTab[i].init(this, i, getInstance(u32(TAB_INSTANCE[i])));
  playSequence(SEQ_SET_MODE[0]);
  mOpenMode = 0;
  // Runs after the tabs' init, because it finds the chosen tab by mIndex and replaces the normal
  // look init gave it.
  setList(0);
  setPriority(PRIORITY);
  mRno = STATE_IDLE;
}

void uBase::kill() { uAppGUI::kill(); }

// A mode outside 0 to 4 is still stored but plays nothing; open and close check it again before
// indexing their tables.
void uBase::setMode(s32 mode) {
  if (validMode(mode)) playSequence(SEQ_SET_MODE[mode]);
  mOpenMode = mode;
}

// Rewrites the state of each tab, which also drops a press in progress. A list outside 0 to 2
// leaves no tab selected.
void uBase::setList(s32 list) {
  for (cTab& tab : mTab) {
    const bool chosen = tab.mIndex == list;
    tab.play(chosen ? TAB_SELECTED : TAB_NORMAL);
    tab.mState = chosen ? cTab::STATE_SELECTED : cTab::STATE_NORMAL;
  }
  playOn(mpInstBase, list == 2 ? BASE_MEMO : BASE_LIST);
  mList = list;
}

// Kinds 1 and 2 ignore the open mode and leave the tabs' visibility as it was.
void uBase::open(s32 kind) {
  if (kind == 1) {
    playSequence(SEQ_ARRIVAL);
  } else if (kind == 2) {
    playSequence(SEQ_REPLACE);
  } else if (validMode(mOpenMode)) {
    playSequence(SEQ_OPEN[mOpenMode]);
    // Mode 0 shows all three tabs, 1 and 3 evidence and person files, 2 and 4 none.
    const s32 shown = mOpenMode == 0 ? 3 : (mOpenMode == 1 || mOpenMode == 3) ? 2 : 0;
    for (s32 i = 0; i < TAB_NUM; ++i)
      if (mTab[i].mpInstAnim) mTab[i].mpInstAnim->setVisible(i < shown);
  }
  mRno = STATE_OPEN;
}

// Even the immediate close passes through the closing state and reaches idle only once its
// sequence has ended.
void uBase::close(bool immediate) {
  if (immediate) playSequence(SEQ_CLOSE_NOW);
  else if (validMode(mOpenMode)) playSequence(SEQ_CLOSE[mOpenMode]);
  mRno = STATE_CLOSING;
}

// Kinds 0 and 1 only switch the animation, 2 and 3 also load a text, and others change nothing.
void uBase::setCaption(s32 kind) {
  if (kind == 0 || kind == 1) {
    playOn(mpInstBase, kind == 1 ? BASE_MEMO : BASE_LIST);
    return;
  }
  if (kind != 2 && kind != 3) return;
  playOn(mpInstBase, BASE_TEXT);
  auto* text = getObject<cGUIObjMessage>(mpInstBase, CAPTION_OBJECT);
  sResource* manager = sResource::get();
  if (!text || !manager) return;
  char path[sGUI::PATH_SIZE];
  // Filled in first so that the path is usable even when there is no sGUI to replace the language
  // part.
  std::strcpy(path, CAPTION_MESSAGES);
  if (const sGUI* gui = sGUI::get()) gui->replaceLanguagePath(path, CAPTION_MESSAGES, 0);
  auto* file = kxCast<rGUIMessage>(manager->requestResource(&rGUIMessage::DTI, path, sResource::REQUEST_NOW));
  if (!file) return;
  const char* message = file->getMessage(kind == 2 ? 18 : 19);
  // strlen needs a valid string, so a missing message is shown as empty text.
  if (!message) message = "";
  text->setMessage(message, u32(std::strlen(message)));
  manager->releaseResource(file);
}

s32 uBase::getCurrentSequence() const {
  const nGUI::FlowInfo* flow = getFlow();
  // -1 matches no sequence in the tables, so a frame without a flow is not busy.
  return flow ? s32(flow->mId) : -1;
}

bool uBase::isBusy() const {
  // These are the closing sequences of modes 0 to 3; mode 4's 16 and the immediate 21 do not count
  // as busy.
  const s32 now = getCurrentSequence();
  return now == 7 || now == 10 || now == 11;
}

bool uBase::updateTabs() {
  for (cTab& tab : mTab)
    if (tab.update()) return true;
  return false;
}

bool uBase::isTouchOnStrip() const {
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  return touch && mpInstBase && isHitInstanceObject(mpInstBase, STRIP_OBJECT, touchPoint(*touch));
}

void uBase::moveSecond() {
  uAppGUI::moveSecond();
  if ((mRno & 0xff) != STATE_CLOSING || !isSequenceEnd()) return;
  playOn(mpInstBase, mList == 2 ? BASE_IDLE : BASE_LIST);
  mRno = STATE_IDLE;
}

// ---- lower band ----

uUnder::uUnder() { setGUIPath(LAYOUT); }

void uUnder::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW_GUI);
  mpInst = getInstance(3);
  setPriority(PRIORITY);
  setState(STATE_IDLE, 0);
}

// The kind is stored as a step in tens, which keeps step 1 free to mean waiting for the end. Kind
// 2 becomes step 20, which moveSecond turns into sequence 15; kind 4 becomes 40, matches nothing
// and goes idle.
void uUnder::open(s32 kind) { setState(STATE_IN, u32(kind < 0 ? 0 : kind) * 10); }

void uUnder::close() {
  // The way out depends on the sequence now showing, so it is read before the new one replaces it.
  playOn(mpInst, uAppGUI::isCurrentSequence(mpInst, 17) ? 16 : 11);
  setState(STATE_OUT, 0);
}

void uUnder::moveSecond() {
  uAppGUI::moveSecond();
  const u32 state = getState(), step = getStep();
  if (state == STATE_IN) {
    // Entering takes at least two calls: one starts the sequence and sets step 1, and a later one
    // finds it ended and settles on sequence 1.
    if (step == 1) {
      if (!instanceEnded(mpInst)) return;
      playOn(mpInst, 1);
      setState(STATE_IDLE, 0);
      return;
    }
    const s32 sequence = step == 0 ? 13 : step == 10 ? 19 : step == 20 ? 15 : step == 30 ? 18 : -1;
    if (sequence < 0) {
      // A kind the band does not know: nothing to play.
      setState(STATE_IDLE, 0);
      return;
    }
    playOn(mpInst, sequence);
    setState(STATE_IN, 1);
  } else if (state == STATE_OUT) {
    if (!instanceEnded(mpInst)) return;
    playOn(mpInst, 1);
    setState(STATE_IDLE, 0);
  }
}
