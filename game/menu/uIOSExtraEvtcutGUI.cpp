/*
 * Wraps one layout: setup() looks up its parts once, and the other methods change their
 * visibility, text or sequence and skip parts that were not found. The class does no paging
 * itself: the caller asks which arrow is touched, plays its looks and passes in the page numbers.
 */
#include "game/menu/uIOSExtraEvtcutGUI.h"

#include <cstdio>
#include <cstring>

#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"

KX_DEFINE_DTI(uIOSExtraEvtcutGUI, uAppGUI, 0);

namespace {
constexpr u32 FIT_SCALE_MODE = 5;  // the smaller of the two ratios, on both axes
}  // namespace

uIOSExtraEvtcutGUI::uIOSExtraEvtcutGUI() : uAppGUI(LAYOUT_PATH) { setPriority(DRAW_PRIORITY); }

void uIOSExtraEvtcutGUI::setup() {
  uAppGUI::setup();
  mpPanel = getInstance(INST_PANEL);
  mpNext = kxCast<cGUIInstAnimation>(getInstance(INST_NEXT));
  mpPrevious = kxCast<cGUIInstAnimation>(getInstance(INST_PREVIOUS));
  mpSub = getInstance(INST_SUB);
  mpPageFrame = getInstance(INST_PAGE_FRAME);
  cGUIInstance* page = getInstance(INST_PAGE);
  mpPageText = getObject<cGUIObjMessage>(page, OBJ_PAGE_TEXT);
  mpPageExtra = getObject<cGUIObject>(page, OBJ_PAGE_EXTRA);
  // Hidden until setPageVisible(true) shows it together with the page frame and text.
  if (mpPageExtra) mpPageExtra->setVisible(false);
}

void uIOSExtraEvtcutGUI::setSubVisible(bool on) {
  if (mpSub) mpSub->setVisible(on);
}

// Switches the panel instance only; the sub part and the page counter have their own switches.
void uIOSExtraEvtcutGUI::setVisible(bool on) {
  if (mpPanel) mpPanel->setVisible(on);
}

void uIOSExtraEvtcutGUI::setPageVisible(bool on) {
  if (mpPageFrame) mpPageFrame->setVisible(on);
  if (mpPageExtra) mpPageExtra->setVisible(on);
  if (mpPageText) mpPageText->setVisible(on);
}

void uIOSExtraEvtcutGUI::setPage(s32 page, s32 count) {
  // Page 2 of 5 becomes "2/5". Two 32-bit numbers, the slash and the terminator need at most 24
  // characters, well within the buffer.
  std::snprintf(mPageString, sizeof mPageString, "%d/%d", page, count);
  if (mpPageText) mpPageText->setMessage(mPageString, u32(std::strlen(mPageString)));
}

void uIOSExtraEvtcutGUI::pressPrevious() {
  // The arrow keeps this sequence until releasePrevious() sets SEQ_NORMAL.
  if (mpPrevious) mpPrevious->setSequenceId(SEQ_DECIDE);
}

void uIOSExtraEvtcutGUI::pressNext() {
  if (mpNext) mpNext->setSequenceId(SEQ_DECIDE);
}

void uIOSExtraEvtcutGUI::releasePrevious() {
  if (mpPrevious) mpPrevious->setSequenceId(SEQ_NORMAL);
}

void uIOSExtraEvtcutGUI::releaseNext() {
  if (mpNext) mpNext->setSequenceId(SEQ_NORMAL);
}

bool uIOSExtraEvtcutGUI::isTouch(const cGUIInstance* arrow) const {
  if (!arrow) return false;
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  if (!t) return false;
  // Compares the id of whatever lies under the finger with the arrow's id. It tests the position
  // only, not whether the finger is down.
  return getHitObjectId(KxPoint{s32(t->mCurrent.x), s32(t->mCurrent.y)}) == arrow->getId();
}

bool uIOSExtraEvtcutGUI::isTouchPrevious() const { return isTouch(mpPrevious); }
bool uIOSExtraEvtcutGUI::isTouchNext() const { return isTouch(mpNext); }

f32 uIOSExtraEvtcutGUI::getFitScale() const {
  // One axis is enough, because this mode gives the same ratio for both.
  const f32 s = getResolutionAdjustScale(FIT_SCALE_MODE).x;
  return s > 0.0f ? s : 1.0f;
}
