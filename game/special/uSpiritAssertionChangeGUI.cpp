/*
 * Runs a list of assertions through a chain of routines, one running at a time under move().
 * moveIn() opens the panel, then moveWait() picks the next pending row and either scrolls to it or
 * starts it at once. The row plays its change or its arrival, moveNext() holds for the player's
 * input, and control returns to moveWait() until the last row has been reached and moveOut()
 * closes the panel. The routines share the row array, the scroll position and five row panels;
 * panel 2 stands for the row at the scroll position. A row's kind is both its text selector and
 * its progress mark, so finishing a row means changing its kind.
 */
#include "game/special/uSpiritAssertionChangeGUI.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uFader.h"
#include "game/special/uSpiritVision.h"

KX_DEFINE_DTI(uSpiritAssertionChangeGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uSpiritAssertionChangeGUI);

namespace {

constexpr s32 SE_KIND = 14;
constexpr s32 SE_IN = 3, SE_CHANGE = 4;
constexpr const char* SEQ_DEFAULT = "DEFAULT";
constexpr const char* SEQ_CHANGE_00 = "CHANGE_00";
constexpr const char* SEQ_CHANGE_01 = "CHANGE_01";
constexpr const char* SEQ_ADD_IN = "ADD_IN";
// The copies of the row template take ids of their own.
constexpr s32 CLONE_ID = 1000;

void playSe(s32 no) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, no);
}

f32 lengthSq(const KxVector4& v) { return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w; }

// A full row moved in steps of a seventh or a sixteenth: the sum of the steps
// may fall short of the margin by a rounding, which must not cost a frame.
bool isFullRow(const KxVector4& moved, const KxVector4& margin) {
  // Squared lengths are compared, so the direction of travel does not matter. The limit 0.9999 is
  // about 0.99995 of the length: seven sevenths pass even with rounding, while six sevenths
  // (36/49, about 0.73) and fifteen sixteenths (about 0.88) do not end the move early.
  return lengthSq(moved) >= lengthSq(margin) * (1.0f - 1.0e-4f);
}

KxVector4 positionOf(const cGUIInstNull* inst) {
  // The fourth component is held at 0, so lengths taken from differences of positions depend on x,
  // y and z alone.
  return KxVector4(inst->getPositionX(), inst->getPositionY(), inst->getPositionZ(), 0.0f);
}

void setPositionOf(cGUIInstNull* inst, const KxVector4& p) {
  if (inst) inst->setPosition(KxVector3(p.x, p.y, p.z));
}

void copyLabel(char (&out)[uSpiritAssertionChangeGUI::LABEL_SIZE], const char* label) {
  // Cuts a long label to fit with its terminator; a null label becomes an empty one.
  std::snprintf(out, sizeof out, "%s", label ? label : "");
}

}  // namespace

uSpiritAssertionChangeGUI::uSpiritAssertionChangeGUI() : uAppGUI(LAYOUT_PATH) {}

uSpiritAssertionChangeGUI::~uSpiritAssertionChangeGUI() { releaseKindMessage(); }

// Reached from setup(), kill() and the destructor, so one object can run it more than once. It
// gives back the reference that setup() takes with addRef().
void uSpiritAssertionChangeGUI::releaseKindMessage() { uAppGUI::releaseMessage(mpMessage); }

void uSpiritAssertionChangeGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addField<KX_PROP_F32>("mTimer", this, &mTimer);
  list->addField<KX_PROP_VECTOR4>("mRowMargin", this, &mRowMargin);
  list->addField<KX_PROP_VECTOR4>("mHeadPanel", this, &mHeadPanel);
  list->addField<KX_PROP_VECTOR4>("mTopPanelPos", this, &mTopPanelPos);
  list->addField<KX_PROP_VECTOR4>("mInitPanelNullPos", this, &mInitPanelNullPos);
  list->addField<KX_PROP_U32>("mAssertionNum", this, &mAssertionNum);
  list->addField<KX_PROP_U32>("mScrollPos", this, &mScrollPos);
  list->addField<KX_PROP_U32>("mScrollTgt", this, &mScrollTgt);
  list->addField<KX_PROP_U32>("mAssertionTgt", this, &mAssertionTgt);
}

// ---- rows ----

uSpiritAssertionChangeGUI::Row* uSpiritAssertionChangeGUI::nextRow() {
  if (mAssertionNum >= ROW_MAX) return nullptr;
  Row* r = &mRow[mAssertionNum++];
  *r = Row{};
  return r;
}

bool uSpiritAssertionChangeGUI::addRow(const char* label) {
  Row* r = nextRow();
  if (!r) return false;
  copyLabel(r->mLabel, label);
  r->mShown = true;
  return true;
}

bool uSpiritAssertionChangeGUI::addChangeRow(const char* label, const char* newLabel) {
  Row* r = nextRow();
  if (!r) return false;
  r->mKind = KIND_CHANGE;
  copyLabel(r->mLabel, label);
  copyLabel(r->mNewLabel, newLabel);
  r->mShown = true;
  return true;
}

// Leaves the row hidden: refreshRows() skips it, so the list closes up over its place until
// moveAdd() marks it as shown.
bool uSpiritAssertionChangeGUI::addNewRow(const char* label) {
  Row* r = nextRow();
  if (!r) return false;
  r->mKind = KIND_ADD;
  copyLabel(r->mLabel, label);
  return true;
}

const char* uSpiritAssertionChangeGUI::getRowText(u32 row) const {
  if (row >= mAssertionNum || !mpMessage) return nullptr;
  const Row& r = mRow[row];
  // Only a finished change reads the new label; a row still waiting for its change answers with
  // the old text.
  const s32 index = mpMessage->getIndex(r.mKind == KIND_CHANGED ? r.mNewLabel : r.mLabel);
  return index < 0 ? nullptr : mpMessage->getMessage(index);
}

// ---- setup ----

void uSpiritAssertionChangeGUI::setup() {
  uAppGUI::setup();
  playSequence(SEQ_SETUP);
  const sAppFade* fade = sAppFade::get();
  mpMasterFader = fade ? fade->mpMasterFader[APP_DISP_M].get() : nullptr;
  if (!mpMasterFader.get()) {
    kill();
    return;
  }
  // A missing spirit vision is tolerated: the message stays unset and setPanelText() then does
  // nothing. A vision without a message file ends the panel.
  if (const uSpiritVision* vision = sAppUnit::findSlot<uSpiritVision>(sAppUnit::SLOT_SpiritVision)) {
    releaseKindMessage();
    mpMessage = vision->getKindMessage();
    if (!mpMessage) {
      kill();
      return;
    }
    mpMessage->addRef();
  }
  setDrawView(DRAW_VIEW_GUI);
  cGUIInstNull* top = kxCast<cGUIInstNull>(getInstance(INST_NULL_00));
  cGUIInstNull* next = kxCast<cGUIInstNull>(getInstance(INST_NULL_01));
  if (!top || !next) {
    // Layout data: printed, and the panel goes, which ends the script's wait.
    nativeDebugPrintf(KX_DEBUG_ERROR,
                      "%s::setup() Null_assertion not found.\nINST_Null_assertion_00=0x%08x\n"
                      "INST_Null_assertion_01=0x%08x",
                      DTI.getName(), u32(uintptr_t(top)), u32(uintptr_t(next)));
    kill();
    return;
  }
  mTopPanelPos = positionOf(top);
  mRowMargin = positionOf(next) - mTopPanelPos;
  // The two markers give the position of panel 2 and the distance between rows; the head is two
  // rows before the first marker. With markers at y 100 and 130 the margin is 30 and the head 40,
  // so panels 0 to 4 stand at 40, 70, 100, 130 and 160.
  mHeadPanel = mTopPanelPos - mRowMargin * 2.0f;

  mpContainer = kxCast<cGUIInstNull>(getInstance(INST_CONTAINER));
  cGUIInstAnimation* row = kxCast<cGUIInstAnimation>(getInstance(INST_ROW));
  if (!mpContainer || !row) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "%s::setup() the row panels are missing.\n", DTI.getName());
    kill();
    return;
  }
  row->setSequenceByName(SEQ_DEFAULT);
  for (u32 i = 0; i < PANEL_NUM; ++i) {
    cGUIInstAnimation* panel = row;
    // The template serves as panel 2 itself; the other four are clones with ids 1000, 1001, 1003
    // and 1004, put under the container so that moving it scrolls them.
    if (i != 2) {
      panel = kxCast<cGUIInstAnimation>(cloneInstance(row));
      if (!panel) {
        kill();
        return;
      }
      panel->setId(CLONE_ID + s32(i));
      if (cGUIObjRoot* root = panel->getAnimationRoot()) root->setInstanceId(CLONE_ID + s32(i));
      panel->setEnable(true);
      mpContainer->addChild(panel);
    }
    mpPanel[i] = panel;
  }
  layoutRows();
  setPlay(false);
  // Stays hidden until the first step of moveIn() shows it.
  setShown(false);
  setRoutine(&uSpiritAssertionChangeGUI::moveIn, 0);
}

void uSpiritAssertionChangeGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
}

void uSpiritAssertionChangeGUI::kill() {
  // The routine is dropped first, as setup() and moveOut() also come here to end the panel.
  mRoutine.clear();
  releaseKindMessage();
  uAppGUI::kill();
}

// ---- the shown rows ----

void uSpiritAssertionChangeGUI::placePanel(u32 i, const KxVector4& position) {
  if (i < PANEL_NUM) setPositionOf(mpPanel[i], position);
}

void uSpiritAssertionChangeGUI::layoutRows() {
  for (u32 i = 0; i < PANEL_NUM; ++i) placePanel(i, mHeadPanel + mRowMargin * f32(i));
}

void uSpiritAssertionChangeGUI::setPanelText(u32 i, const char* label, bool changedLook) {
  cGUIInstAnimation* panel = getPanel(i);
  if (!panel || !mpMessage) return;
  cGUIObjRoot* root = panel->getAnimationRoot();
  cGUIObjMessage* text = root ? kxCast<cGUIObjMessage>(root->getObject(s32(isJapanese() ? OBJ_TEXT : OBJ_TEXT_OTHER)))
                              : nullptr;
  if (!text) return;
  // A null label or one the message file does not know gives a negative index, and the text is
  // cleared instead of keeping what the panel showed before.
  const s32 index = label ? mpMessage->getIndex(label) : -1;
  const char* message = index < 0 ? nullptr : mpMessage->getMessage(index);
  if (message && *message)
    text->setMessage(message, u32(std::strlen(message)));
  else
    text->clearMessage();
  // The frame selects the look: 1 for changed or added rows, 0 for the others.
  text->setFrame(true, changedLook ? 1.0f : 0.0f);
}

void uSpiritAssertionChangeGUI::refreshRows() {
  // Assigns rows to panels from two before the scroll position, then sets the texts. At scroll
  // position 0 the count starts at -2, so panels 0 and 1 stay empty and panel 2 gets row 0. Hidden
  // rows take no panel; the next shown row moves up instead.
  s32 row = s32(mScrollPos) - 2;
  for (u32 i = 0; i < PANEL_NUM; ++i) {
    mPanelRow[i] = -1;
    if (row < 0) {
      ++row;
      continue;
    }
    while (row < s32(mAssertionNum) && !mRow[row].mShown) ++row;
    if (row < s32(mAssertionNum)) mPanelRow[i] = row++;
  }
  for (u32 i = 0; i < PANEL_NUM; ++i) {
    if (!mpPanel[i]) continue;
    mpPanel[i]->setVisible(false);
    if (mPanelRow[i] < 0) continue;
    const Row& r = mRow[mPanelRow[i]];
    setPanelText(i, r.mKind == KIND_CHANGED ? r.mNewLabel : r.mLabel, r.mKind == KIND_CHANGED || r.mKind == KIND_ADDED);
    mpPanel[i]->setVisible(true);
  }
}

// ---- routines ----

bool uSpiritAssertionChangeGUI::countDown() {
  mTimer -= getDeltaTime();
  // The timer is lowered on every call, so a routine must call this once per frame. A timer of 5
  // with a frame time of 1 runs out on the fifth call.
  return !(mTimer > 0.0f);
}

bool uSpiritAssertionChangeGUI::isMarginZero() const { return lengthSq(mRowMargin) == 0.0f; }

void uSpiritAssertionChangeGUI::moveIn() {
  switch (mRno) {
    case 0:
      mWaitInput = false;
      if (uMasterFader* fader = mpMasterFader.get()) fader->request(fader->getColor(), 1.0f, 0.0f, 0.1f);
      setShown(true);
      playSequence(SEQ_IN);
      refreshRows();
      playSe(SE_IN);
      mRno = 1;
      break;
    case 1:
      if (!isSequenceEnd()) break;
      mTimer = IN_WAIT_FRAMES;
      setRoutine(&uSpiritAssertionChangeGUI::moveWait, 1);
      break;
    default:
      break;
  }
}

bool uSpiritAssertionChangeGUI::findNext() {
  // The test for an empty list comes first because the count is unsigned and 0 - 1 would wrap.
  // Standing on the last row means the list is done.
  if (mAssertionNum == 0 || mScrollPos >= mAssertionNum - 1) return false;
  // With no change or addition left, the last row becomes the target, so the rest of the list
  // still scrolls past before the panel closes.
  u32 found = mAssertionNum - 1;
  for (u32 i = mScrollPos; i < mAssertionNum; ++i)
    if (mRow[i].mKind == KIND_CHANGE || mRow[i].mKind == KIND_ADD) {
      found = i;
      break;
    }
  mScrollTgt = mAssertionTgt = found;
  return true;
}

void uSpiritAssertionChangeGUI::moveWait() {
  // The wait of 30 set by moveIn() applies to the first pass only; coming from moveNext() the
  // timer has already run out.
  if (!countDown()) return;
  if (!findNext()) {
    setRoutine(&uSpiritAssertionChangeGUI::moveOut, 0);
  } else if (mScrollPos == mScrollTgt) {
    startRow();
  } else {
    setRoutine(&uSpiritAssertionChangeGUI::moveScroll, 1);
  }
}

void uSpiritAssertionChangeGUI::moveScroll() {
  if (!mpContainer) {
    mScrollPos = mScrollTgt;
    refreshRows();
    startRow();
    return;
  }
  if (mRno == 0) {
    // The resting position is kept once per scroll, since every row scrolled ends by returning the
    // container to it.
    mInitPanelNullPos = positionOf(mpContainer);
    mRno = 1;
  }
  // A zero margin (both markers at one place) would never make a full row.
  if (isMarginZero()) {
    mScrollPos = mScrollTgt;
  } else {
    const KxVector4 at = positionOf(mpContainer) - mRowMargin * (1.0f / SCROLL_FRAMES);
    setPositionOf(mpContainer, at);
    if (isFullRow(at - mInitPanelNullPos, mRowMargin)) {
      // After seven steps the container jumps back a full row while the texts advance by one, so
      // the rows appear to go on moving. Scrolling from row 0 to row 2 takes 14 calls with only
      // five panels.
      setPositionOf(mpContainer, mInitPanelNullPos);
      ++mScrollPos;
      refreshRows();
    }
  }
  if (mScrollPos < mScrollTgt) return;
  mScrollPos = mScrollTgt;
  setPositionOf(mpContainer, mInitPanelNullPos);
  refreshRows();
  startRow();
}

void uSpiritAssertionChangeGUI::startRow() {
  // A target outside the list counts as a kept row, which just waits briefly and then asks for
  // input.
  const s32 kind = mAssertionTgt < mAssertionNum ? mRow[mAssertionTgt].mKind : KIND_KEPT;
  if (kind == KIND_CHANGE) {
    setRoutine(&uSpiritAssertionChangeGUI::moveChange, 1);
  } else if (kind == KIND_ADD) {
    setRoutine(&uSpiritAssertionChangeGUI::moveAdd, 1);
  } else {
    mTimer = 5.0f;
    setRoutine(&uSpiritAssertionChangeGUI::moveNext, 1);
  }
}

cGUIInstAnimation* uSpiritAssertionChangeGUI::targetPanel() const {
  // Panel 2 holds the scroll position, hence the offset; once scrolling has ended target and
  // position are equal and the result is panel 2.
  const s32 i = s32(mAssertionTgt) - s32(mScrollPos) + 2;
  return i >= 0 && i < s32(PANEL_NUM) ? mpPanel[i] : nullptr;
}

void uSpiritAssertionChangeGUI::moveChange() {
  cGUIInstAnimation* panel = targetPanel();
  Row& row = mRow[mAssertionTgt < ROW_MAX ? mAssertionTgt : 0];
  switch (mRno) {
    case 0:
      mTimer = 5.0f;
      mRno = 1;
      break;
    case 1:
      if (!countDown()) break;
      playSe(SE_CHANGE);
      if (panel) panel->setSequenceByName(SEQ_CHANGE_00);
      mRno = 2;
      break;
    case 2:
      // Without a panel the step goes straight on, so a missing animation does not hold the
      // routine.
      if (panel && !panel->isAnimationEnd()) break;
      if (panel) panel->setSequenceByName(SEQ_CHANGE_01);
      setPanelText(u32(s32(mAssertionTgt) - s32(mScrollPos) + 2), row.mNewLabel, true);
      // Besides selecting the new label, this takes the row out of findNext()'s search; otherwise
      // the same row would be picked again after the input.
      row.mKind = KIND_CHANGED;
      mRno = 3;
      break;
    case 3:
      if (panel && !panel->isAnimationEnd()) break;
      mRno = 4;
      break;
    default:
      mTimer = 5.0f;
      setRoutine(&uSpiritAssertionChangeGUI::moveNext, 1);
      break;
  }
}

void uSpiritAssertionChangeGUI::moveAdd() {
  const s32 d = s32(mAssertionTgt) - s32(mScrollPos);
  Row& row = mRow[mAssertionTgt < ROW_MAX ? mAssertionTgt : 0];
  switch (mRno) {
    case 0:
      mTimer = 5.0f;
      mRno = 1;
      break;
    case 1:
      if (!countDown()) break;
      mSlide = KxVector4::ZERO;
      // Rows below the target have to make room first; at the last row there are none, so the
      // slide is skipped.
      if (mAssertionNum > 0 && mScrollPos < mAssertionNum - 1) {
        mRno = 2;
      } else {
        mTimer = 15.0f;
        mRno = 3;
      }
      break;
    case 2: {
      layoutRows();
      mSlide = mSlide + mRowMargin * (1.0f / SLIDE_FRAMES);
      if (isMarginZero() || isFullRow(mSlide, mRowMargin)) {
        mSlide = mRowMargin;
        mTimer = 15.0f;
        mRno = 3;
      }
      // Shifts the panels from the target's place down to panel 3. With d at 0 those are panels 2
      // and 3, which end one row lower, leaving the target's place open.
      for (s32 i = d + 2; i <= 3; ++i)
        if (i >= 0) placePanel(u32(i), mHeadPanel + mRowMargin * f32(i) + mSlide);
      break;
    }
    case 3:
      if (!countDown()) break;
      playSe(SE_CHANGE);
      // Panel 4 is borrowed for the arriving row and put in the opened place: with d at 0 that is
      // the first marker, where panel 2 normally stands.
      placePanel(4, mTopPanelPos + mRowMargin * f32(d));
      if (cGUIInstAnimation* in = mpPanel[4]) {
        in->setSequenceByName(SEQ_ADD_IN);
        in->setVisible(true);
      }
      setPanelText(4, row.mLabel, true);
      row.mKind = KIND_ADDED;
      row.mShown = true;
      mRno = 4;
      break;
    case 4:
      if (mpPanel[4] && !mpPanel[4]->isAnimationEnd()) break;
      // Returns all panels to their own places, and the refresh then gives the new row to panel 2.
      // Both happen in one step, so panel 4 can be reused for the next addition.
      layoutRows();
      refreshRows();
      mRno = 5;
      break;
    default:
      mTimer = 5.0f;
      setRoutine(&uSpiritAssertionChangeGUI::moveNext, 1);
      break;
  }
}

void uSpiritAssertionChangeGUI::moveNext() {
  switch (mRno) {
    case 0:
      if (!countDown()) break;
      mWaitInput = true;
      // Clears an input left from an earlier row, so each row needs one of its own.
      mInputDone = false;
      mRno = 1;
      break;
    case 1:
      if (!mInputDone) break;
      mWaitInput = false;
      setRoutine(&uSpiritAssertionChangeGUI::moveWait, 1);
      break;
    default:
      break;
  }
}

void uSpiritAssertionChangeGUI::moveOut() {
  switch (mRno) {
    case 0:
      playSequence(SEQ_OUT);
      mRno = 1;
      break;
    case 1:
      if (!isSequenceEnd()) break;
      // Runs once, after the closing sequence and one step before kill().
      if (sAppUnit* units = sAppUnit::get()) units->addSpiritAssertionBacklog();
      mRno = 2;
      break;
    default:
      kill();
      break;
  }
}
