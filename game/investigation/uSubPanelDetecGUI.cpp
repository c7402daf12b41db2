/*
 * Runs a sub panel whose buttons offer talk, examine, present and move, spread over fourteen slots
 * of which one layout's worth is shown. setMode() starts a mode and moveSecond() steps it: opening
 * chooses layout, labels and cursor and leads on to waiting, waiting follows the touch, and
 * closing and deciding play out and end hidden. mState holds the mode and mRno the step within it.
 * mCursor is the chosen part, mCursorInst the slot showing it, and mCursorPrev carries the choice
 * to the next opening.
 */
#include "game/investigation/uSubPanelDetecGUI.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sAppPad.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUIMessage.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppSound.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uSubPanelDetecGUI, uSubPanelBaseGUI, 0);

namespace {

// The ids of a button's instance in the layout, of its label object when the language is not
// Japanese, and of its icon object.
struct Slot {
  s32 instance, labelEng, icon;  // icon -1: none
};
// The index is the slot number, which mButton and kLayout share.
constexpr Slot kSlot[uSubPanelDetecGUI::BUTTON_NUM] = {
    {13, 20, -1}, {14, 21, -1}, {12, 19, 3}, {15, 19, 3}, {16, 19, 3}, {11, 19, 3}, {17, 19, 3},
    {10, 19, 3},  {18, 19, 3},  {21, 19, 3}, {22, 19, 3}, {19, 19, 3}, {23, 19, 3}, {20, 20, 3},
};
constexpr s32 kLabelJpn = 4;

// Only the first count entries of slots are used. firstCursor is a slot number too, not a part.
struct Layout {
  s32 slots[4];
  u32 count;
  s32 firstCursor;
  f32 slot1X;  // 0: slot 1 is not used
};
// By the number of offered parts besides move: 0-3 with move, 4-6 without.
constexpr Layout kLayout[uSubPanelDetecGUI::LAYOUT_NUM] = {
    {{0}, 1, 0, 0},   {{1, 7}, 2, 7, 90},   {{1, 5, 6}, 3, 5, 180}, {{1, 2, 3, 4}, 4, 2, 270},
    {{13}, 1, 13, 0}, {{11, 12}, 2, 11, 0}, {{8, 9, 10}, 3, 8, 0},
};

// Without a scenario nothing is offered.
bool isOffered(const sScenario* s, s32 part) { return s && s->mDetectiveFlag.button[part] != 0; }

bool padTrigger(u32 button) {
  const sAppPad::cPad* p = sAppPad::getPlayerTable();
  return p && p->isTrigger(button);
}

// The parts are consecutive numbers. This test guards the lookups in LABEL_MESSAGE and ICON_FRAME.
bool isPart(s32 kind) { return kind >= uSubPanelDetecGUI::PART_TALK && kind <= uSubPanelDetecGUI::PART_MOVE; }

}  // namespace

// ---- the button ----

void uSubPanelDetecGUI::cDtcButton::bind(uSubPanelDetecGUI* panel, s32 slot) {
  mpPanel = panel;
  mInstType = slot;
  // The pointers are cleared before the checks, so a bad slot or a missing instance leaves nulls,
  // which the other methods test for, and not the objects of an earlier bind.
  mpInstAnime = nullptr;
  mpObjMsg = nullptr;
  mpObjIcon = nullptr;
  if (!panel || slot < 0 || u32(slot) >= BUTTON_NUM) return;
  const Slot& s = kSlot[slot];
  mpInstAnime = kxCast<cGUIInstAnimation>(panel->getInstance(u32(s.instance)));
  if (!mpInstAnime) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n", panel->getGUIPath(),
                      s.instance);
  } else {
    mpObjMsg = getObject<cGUIObjMessage>(mpInstAnime, isJapanese() ? kLabelJpn : s.labelEng);
    if (s.icon >= 0) mpObjIcon = getObject<cGUIObject>(mpInstAnime, s.icon);
  }
  mTouch.setup(panel, mpInstAnime);
}

void uSubPanelDetecGUI::cDtcButton::setKind(s32 kind) {
  mBtnType = kind;
  if (mpObjMsg) {
    const char* text = nullptr;
    if (isPart(kind) && mpPanel && mpPanel->mpMsgRes) text = mpPanel->mpMsgRes->getMessage(u32(LABEL_MESSAGE[kind]));
    if (text)
      mpObjMsg->setMessage(text, u32(std::strlen(text)));
    else
      mpObjMsg->clearMessage();
  }
  applyIcon();
}

void uSubPanelDetecGUI::cDtcButton::applyIcon() {
  if (!mpObjIcon) return;
  // The icon's frame number selects its picture, so it is held fixed. play() comes here after each
  // change of sequence to set the part's frame again.
  mpObjIcon->setFixFrame(true);
  mpObjIcon->setFrame(true, f32(isPart(mBtnType) ? ICON_FRAME[mBtnType] : 0));
}

void uSubPanelDetecGUI::cDtcButton::play(s32 sequence) {
  mSequence = sequence;
  if (mpInstAnime) mpInstAnime->setSequenceId(sequence);
  applyIcon();
}

// A missing instance counts as ended; otherwise opening and closing would wait for it forever.
bool uSubPanelDetecGUI::cDtcButton::isEnd() const { return !mpInstAnime || mpInstAnime->isAnimationEnd(); }

// ---- the panel ----

uSubPanelDetecGUI::uSubPanelDetecGUI() { setGUIPath(LAYOUT); }
uSubPanelDetecGUI::uSubPanelDetecGUI(uSubPanelCtrlGUI* owner) : uSubPanelBaseGUI(owner, LAYOUT) {}
uSubPanelDetecGUI::~uSubPanelDetecGUI() { releaseMessage(mpMsgRes); }

void uSubPanelDetecGUI::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mState", this, &mState);
  list->addField<KX_PROP_S32>("mLayout", this, &mLayout);
  list->addField<KX_PROP_S32>("mCursor", this, &mCursor);
  list->addField<KX_PROP_S32>("mCursorInst", this, &mCursorInst);
  uSubPanelBaseGUI::registerProperties(list);
}

void uSubPanelDetecGUI::setup() {
  uSubPanelBaseGUI::setup();
  mCursorPrev = PART_NONE;
  // Releasing first keeps a repeated setup() from losing the reference it already holds.
  releaseMessage(mpMsgRes);
  mpMsgRes = requestMessage("msg\\UI_jpn");
  for (u32 i = 0; i < BUTTON_NUM; ++i) mButton[i].bind(this, s32(i));
  setPlay(true);
  // setMode() ignores the mode the panel is already in, so a value that is no mode is set first to
  // make it really switch moving and drawing off.
  mState = -1;
  setMode(MODE_HIDDEN);
}

void uSubPanelDetecGUI::setMode(s32 mode) {
  if (mode < MODE_HIDDEN || mode >= MODE_NUM || mode == mState) return;
  mState = mode;
  mRno = 0;
  setMove(mode != MODE_HIDDEN);
  setDraw(mode != MODE_HIDDEN);
  // Hidden is 0, waiting 1, and opening, closing and deciding share 2. checkState() accepts just
  // these numbers.
  mRoutineNo = mode == MODE_HIDDEN ? 0 : mode == MODE_WAIT ? 1 : 2;
}

s32 uSubPanelDetecGUI::shownPart(u32 slot) const {
  return slot < BUTTON_NUM && !mButton[slot].isHidden() ? mButton[slot].mBtnType : -1;
}

uSubPanelDetecGUI::cDtcButton* uSubPanelDetecGUI::cursorButton() {
  return const_cast<cDtcButton*>(static_cast<const uSubPanelDetecGUI*>(this)->cursorButton());
}
// The cursor's slot only while it shows the cursor's part.
const uSubPanelDetecGUI::cDtcButton* uSubPanelDetecGUI::cursorButton() const {
  if (mCursorInst < 0 || u32(mCursorInst) >= BUTTON_NUM) return nullptr;
  const cDtcButton& b = mButton[mCursorInst];
  return !b.isHidden() && b.mBtnType == mCursor ? &b : nullptr;
}

void uSubPanelDetecGUI::updateTouch() {
  for (cDtcButton& b : mButton) b.mTouch.update(false);
}

bool uSubPanelDetecGUI::isDecided() const {
  // The remembered part may not be shown (cursor 5): nothing to decide.
  const cDtcButton* b = cursorButton();
  if (!b) return false;
  if (b->mTouch.isRelease()) return true;
  // The input switch is asked only for the pad; a touch released on the cursor's button has
  // already decided above.
  return uSubPanelCtrlGUI::isInputEnable() && padTrigger(0);
}

bool uSubPanelDetecGUI::allShownEnded() const {
  for (const cDtcButton& b : mButton)
    if (!b.isHidden() && !b.isEnd()) return false;
  return true;
}

void uSubPanelDetecGUI::moveSecond() {
  uSubPanelBaseGUI::moveSecond();
  switch (mState) {
    case MODE_OPEN: stepOpen(); break;
    case MODE_WAIT: stepWait(); break;
    case MODE_CLOSE: stepClose(); break;
    case MODE_DECIDE: stepDecide(); break;
    default: break;
  }
}

void uSubPanelDetecGUI::stepOpen() {
  // The second step waits until the buttons have appeared.
  if (mRno == 1) {
    if (allShownEnded()) setMode(MODE_WAIT);
    return;
  }
  const sScenario* s = sScenario::get();
  s32 offered = 0;
  for (s32 part : {PART_TALK, PART_EXAMINE, PART_PRESENT}) offered += isOffered(s, part);
  // With move, the count is the layout itself: talk, present and move give 2, which uses slots 1,
  // 5 and 6. Without move, one to three parts give 4 to 6.
  mLayout = isOffered(s, PART_MOVE) ? offered : offered + 3;
  // All slots are hidden first, so none stays visible from an earlier layout.
  for (cDtcButton& b : mButton) b.play(SEQ_HIDDEN);
  const Layout& l = kLayout[mLayout];
  s32 next = PART_TALK;
  for (u32 i = 0; i < l.count; ++i) {
    cDtcButton& b = mButton[l.slots[i]];
    // Slots 0 and 1 hold move. The others take the offered parts in order: if only examine and
    // present are offered, next skips talk and the two slots get examine and present.
    if (l.slots[i] <= 1) {
      b.setKind(PART_MOVE);
      if (l.slots[i] == 1 && b.mpInstAnime) b.mpInstAnime->setPositionX(l.slot1X);
    } else {
      while (next <= PART_PRESENT && !isOffered(s, next)) ++next;
      b.setKind(next++);
    }
    b.play(SEQ_APPEAR);
  }
  // The first opening puts the cursor on the layout's first slot. Later ones return to the last
  // part, but only if it is shown again.
  if (mCursorPrev == PART_NONE) {
    mCursor = mButton[l.firstCursor].mBtnType;
  } else {
    mCursor = PART_NONE;
    for (u32 slot = 0; slot < BUTTON_NUM; ++slot)
      if (shownPart(slot) == mCursorPrev) mCursor = mCursorPrev;
  }
  // When the last part is no longer shown, cursorButton() finds no button, and so isDecided()
  // answers false.
  mCursorInst = -1;
  for (u32 slot = 0; slot < BUTTON_NUM; ++slot)
    if (shownPart(slot) == mCursor) {
      mCursorInst = s32(slot);
      break;
    }
  mRno = 1;
}

void uSubPanelDetecGUI::stepWait() {
  // No touch is followed while the owner is busy or changing its state.
  if (mpOwner && (mpOwner->isStateChanging() || mpOwner->isBusy())) return;
  if (mRno == 0) {
    const Layout& l = kLayout[mLayout];
    // loadState() can enter this mode without stepOpen() having run, so slot 1 gets its place here
    // as well.
    for (u32 i = 0; i < l.count; ++i)
      if (l.slots[i] == 1 && mButton[1].mpInstAnime) mButton[1].mpInstAnime->setPositionX(l.slot1X);
    mRno = 1;
    return;
  }
  // Only this flag is cleared each frame. The cursor itself stays on the last touched button after
  // the finger lifts, which lets isDecided() find that button when it reports the release.
  mCursorValid = false;
  for (u32 slot = 0; slot < BUTTON_NUM; ++slot) {
    const cDtcButton& b = mButton[slot];
    if (b.isHidden() || !b.mTouch.isOn()) continue;
    mCursor = b.mBtnType;
    mCursorInst = s32(slot);
    mCursorValid = true;
    break;
  }
  for (cDtcButton& b : mButton)
    if (!b.isHidden()) b.play(mCursorValid && b.mBtnType == mCursor ? SEQ_HELD : SEQ_IDLE);
}

void uSubPanelDetecGUI::stepClose() {
  if (mRno == 0) {
    // Kept for the next opening; stepDecide() does the same.
    mCursorPrev = mCursor;
    for (cDtcButton& b : mButton)
      if (!b.isHidden()) b.play(SEQ_CLOSE);
    mRno = 1;
    return;
  }
  if (allShownEnded()) setMode(MODE_HIDDEN);
}

void uSubPanelDetecGUI::stepDecide() {
  cDtcButton* b = cursorButton();
  if (mRno == 0) {
    mCursorPrev = mCursor;
    if (b) b->play(SEQ_DECIDED);
    if (sAppSound* sound = sAppSound::get()) sound->playSe(0, 1);
    mRno = 1;
    return;
  }
  // Without a button under the cursor there is no animation to wait for, and the mode ends on this
  // second step.
  if (b && !b->isEnd()) return;
  // Still drawn: the chosen part stays readable in the cursor.
  mState = MODE_HIDDEN;
  // These fields are set by hand because setMode() would also stop moving and drawing.
  mRoutineNo = 0;
  mRno = 0;
}

// ---- the save block ----

void uSubPanelDetecGUI::saveState(cSaveBlock& out) const {
  out.putS32(0, mState);
  out.putS32(4, mLayout);
  out.putS32(8, mCursor);
  out.putS32(12, mCursorPrev);
  out.putS32(16, mCursorInst);
  // Fourteen records of 12 bytes follow the five leading numbers: 20 + 14 * 12 = 188, where the
  // routine number goes. A change in BUTTON_NUM would move that offset.
  for (u32 i = 0; i < BUTTON_NUM; ++i) {
    out.putS32(20 + 12 * i, mButton[i].mInstType);
    out.putS32(24 + 12 * i, mButton[i].mBtnType);
    out.putS32(28 + 12 * i, mButton[i].mSequence);
  }
  getRoutineNo(out, 188);
}

bool uSubPanelDetecGUI::checkState(const cSaveBlockView& in) {
  // The size comes first, so that the reads below stay inside the block.
  if (in.room() < SAVE_SIZE) return false;
  const s32 mode = in.getS32(0), layout = in.getS32(4), cursor = in.getS32(8), prev = in.getS32(12),
            cursorInst = in.getS32(16), routine = in.getS32(188);
  // The layout is checked because it indexes kLayout without any further test.
  if (mode < MODE_HIDDEN || mode >= MODE_NUM || layout < 0 || layout >= s32(LAYOUT_NUM)) return false;
  auto partOrNone = [](s32 p) { return isPart(p) || p == PART_NONE; };
  if (!partOrNone(cursor) || !partOrNone(prev)) return false;
  // A cursor slot of -1 is valid and means that no slot shows the cursor's part.
  if (cursorInst < -1 || cursorInst >= s32(BUTTON_NUM) || routine < 0 || routine > 2) return false;
  for (u32 i = 0; i < BUTTON_NUM; ++i) {
    // The sequence is only played: a number the layout lacks plays nothing.
    const s32 slot = in.getS32(20 + 12 * i), part = in.getS32(24 + 12 * i);
    if (slot < 0 || slot >= s32(BUTTON_NUM) || !isPart(part)) return false;
  }
  return true;
}

bool uSubPanelDetecGUI::loadState(const cSaveBlockView& in) {
  // The whole block is checked before anything is changed, so a refused one leaves the panel as it
  // was.
  if (!checkState(in)) return false;
  // setMode() comes first because it resets the step and the routine number; the stored routine is
  // put back at the end, where nothing overwrites it.
  setMode(in.getS32(0));
  mLayout = in.getS32(4);
  mCursor = in.getS32(8);
  mCursorPrev = in.getS32(12);
  mCursorInst = in.getS32(16);
  for (u32 i = 0; i < BUTTON_NUM; ++i) {
    mButton[i].mInstType = in.getS32(20 + 12 * i);
    // The label and icon are not in the block: they are rebuilt from the part, and then the stored
    // sequence is set again.
    mButton[i].setKind(in.getS32(24 + 12 * i));
    mButton[i].play(in.getS32(28 + 12 * i));
  }
  setRoutineNo(in, 188);
  return true;
}
