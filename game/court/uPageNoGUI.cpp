/*
 * Shows a page number with two arrows and turns touches into previous and next flags; input never
 * changes the page here. setup() looks up the layout's instances, open() and close() start an
 * animation on the number, and move() waits for its end before it reads input again. While shown,
 * each move() clears mArrowFlag and sets it anew, so isArrowTouched() has to be read before the
 * following move(). Page and PageMax are zero-based, and their setters rewrite the texts and
 * refresh the arrows.
 */
#include "game/court/uPageNoGUI.h"

#include <cstdio>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uPageNoGUI, uAppGUI, 0);

namespace {

constexpr u32 MODE_DETAIL = 1u << 6;
constexpr u32 PAD_TOUCH = 14;

void play(cGUIInstance* instance, s32 sequence) {
  if (auto* a = kxCast<cGUIInstAnimation>(instance)) a->setSequenceId(sequence);
}

// A missing or non-animated instance counts as ended, so move() cannot stay stuck in the opening
// or closing state.
bool animationEnded(cGUIInstance* instance) {
  const auto* a = kxCast<cGUIInstAnimation>(instance);
  return !a || a->isAnimationEnd();
}

// The buffer fits any 32-bit value: the longest, -2147483648, takes 12 bytes with its terminator.
void showNumber(cGUIObjMessage* object, s32 value) {
  if (!object) return;
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%d", value);
  object->setMessage(text, n > 0 ? u32(n) : 0u);
}

bool padTouchTrigger() {
  const sAppPad::cPad* pad = sAppPad::getPlayerTable();
  return pad && pad->isTrigger(PAD_TOUCH);
}

}  // namespace

uPageNoGUI::uPageNoGUI() { setGUIPath(LAYOUT); }

void uPageNoGUI::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("Page", this, &Page);
  list->addField<KX_PROP_S32>("PageMax", this, &PageMax);
  uAppGUI::registerProperties(list);
}

void uPageNoGUI::setup() {
  uAppGUI::setup();
  setPriority(400);
  mpParent = getInstance(6);
  mpInstLeft = getInstance(4);
  mpInstRight = getInstance(5);
  mpInstNumber = getInstance(2);
  mpInstNumberLast = getInstance(8);
  if (auto* parent = kxCast<cGUIInstNull>(mpParent)) {
    parent->setPositionX(400.0f);
    parent->setPositionY(290.0f);
    parent->setAlignment(5);
  }
  if (mpParent) mpParent->setVisible(false);
  if (mpInstNumberLast) mpInstNumberLast->setVisible(false);
  for (cGUIInstance* arrow : {mpInstLeft, mpInstRight})
    if (arrow) arrow->setMouseReaction(true);
  // Without the layout the display stays hidden and takes no input.
  if (mpInstNumber) {
    mpObjPage = getObject<cGUIObjMessage>(mpInstNumber, 4);
    mpObjPageMax[0] = getObject<cGUIObjMessage>(mpInstNumber, 6);
    mpObjSlash[0] = getObject<cGUIObjMessage>(mpInstNumber, 7);
  }
  if (mpInstNumberLast) {
    mpObjPageMax[1] = getObject<cGUIObjMessage>(mpInstNumberLast, 6);
    mpObjSlash[1] = getObject<cGUIObjMessage>(mpInstNumberLast, 7);
  }
  for (cGUIObjMessage* slash : mpObjSlash)
    if (slash) slash->setMessage("/", 1);
  setPage(0);
  setPageMax(99);
  mRno = RNO_SHOWN;
}

// open(), close() and move() all ask here, so the animation that is started is also the one waited
// on, as long as mode and page stay the same.
cGUIInstance* uPageNoGUI::numberInstance() const {
  return mMode == 1 && Page >= PageMax && mpInstNumberLast ? mpInstNumberLast : mpInstNumber;
}

// The text is one-based: page 0 reads "1". Resetting the drag makes a touch that is still held
// wait for a fresh start before it can turn another page.
void uPageNoGUI::setPage(s32 page) {
  showNumber(mpObjPage, page + 1);
  Page = page;
  if (mMode == 1 && mpInstNumber && mpInstNumberLast) {
    const bool last = page >= PageMax;
    mpInstNumber->setVisible(!last);
    mpInstNumberLast->setVisible(last);
  }
  refreshArrows();
  mIsDragReady = false;
  mIsDragging = false;
  mDragDelta = 0.0f;
}

// The index is turned into a count for the text, so 99 reads "100". Both displays get it, since
// setPage() may switch between them.
void uPageNoGUI::setPageMax(s32 last) {
  for (cGUIObjMessage* object : mpObjPageMax) showNumber(object, last + 1);
  PageMax = last;
  refreshArrows();
  setShown(last != 0);
}

// Wraps at the end: with PageMax 4, page 4 gives 5 > 4 and so page 0, and prev() leads from 0 back
// to 4.
void uPageNoGUI::next() { setPage(Page + 1 > PageMax ? 0 : Page + 1); }

void uPageNoGUI::prev() { setPage(Page <= 0 ? PageMax : Page - 1); }

void uPageNoGUI::open(s32 mode) {
  if (!mpParent) return;
  // The mode comes first because both setters read it to choose the number display and the arrows.
  mMode = mode;
  setPage(Page);
  setPageMax(PageMax);
  mpParent->setVisible(true);
  if (auto* parent = kxCast<cGUIInstNull>(mpParent)) {
    parent->setPositionX(400.0f);
    parent->setPositionY(290.0f);
  }
  play(numberInstance(), 2);
  // A press from before the opening is forgotten, so its release cannot count as a tap.
  mIsTouchBegan = false;
  mRno = RNO_OPENING;
}

// Only starts the animation; move() hides the parent once it has ended.
void uPageNoGUI::close() {
  if (!mpParent) return;
  play(numberInstance(), 3);
  mRno = RNO_CLOSING;
}

bool uPageNoGUI::isArrowTouched(s32 arrow) const {
  if (arrow == 0) return mArrowFlag & ARROW_PREV;
  if (arrow == 1) return mArrowFlag & ARROW_NEXT;
  return false;
}

// Mode 1 hides the arrow that leads past an end: with PageMax 4, page 4 fails 5 <= 4 and loses the
// right one. Other modes keep both.
void uPageNoGUI::refreshArrows() {
  const bool both = mMode != 1;
  if (mpInstLeft) {
    mpInstLeft->setVisible(both || Page != 0);
    play(mpInstLeft, 1);
  }
  if (mpInstRight) {
    mpInstRight->setVisible(both || Page + 1 <= PageMax);
    play(mpInstRight, 1);
  }
}

bool uPageNoGUI::hitArrow(cGUIInstance* arrow, const cTouchBuffer& touch) const {
  if (!arrow || !arrow->isVisible()) return false;
  return isHitInstanceObject(arrow, 3, KxPoint{s32(touch.mCurrent.x), s32(touch.mCurrent.y)});
}

bool uPageNoGUI::arrowTest(const cTouchBuffer& touch) {
  if (touch.mTrigger != 1 && !padTouchTrigger()) return false;
  if (hitArrow(mpInstLeft, touch)) {
    mArrowFlag |= ARROW_PREV;
    return true;
  }
  if (hitArrow(mpInstRight, touch)) {
    mArrowFlag |= ARROW_NEXT;
    return true;
  }
  return false;
}

void uPageNoGUI::dragTest(const cTouchBuffer& touch) {
  // A drag must start from a frame with mOld at zero; this re-arms it after setPage() has disarmed
  // it.
  if (touch.mOld == 0) {
    mIsDragReady = true;
    mIsDragging = false;
  }
  if (touch.mOn == 1 && mIsDragReady) {
    if (!mIsDragging) {
      mDragStartX = touch.mCurrent.x;
      mIsDragging = true;
    }
    // Measured from the first touched frame: from x 900 to 300 the delta is -600, beyond -576,
    // which asks for the next page.
    mDragDelta = touch.mCurrent.x - mDragStartX;
    if (mDragDelta > DRAG_TURN)
      mArrowFlag |= ARROW_PREV;
    else if (mDragDelta < -DRAG_TURN)
      mArrowFlag |= ARROW_NEXT;
  } else if (touch.mLeft == 1) {
    mArrowFlag |= ARROW_NEXT;
  } else if (touch.mRight == 1) {
    mArrowFlag |= ARROW_PREV;
  }
}

void uPageNoGUI::move() {
  uAppGUI::move();
  if (mRno == RNO_OPENING || mRno == RNO_CLOSING) {
    cGUIInstance* number = numberInstance();
    if (!animationEnded(number)) return;
    play(number, 1);
    refreshArrows();
    if (mRno == RNO_CLOSING && mpParent) mpParent->setVisible(false);
    mRno = RNO_SHOWN;
    return;
  }
  // Cleared before the visibility test, so a hidden display leaves no old request behind.
  mArrowFlag = 0;
  if (!mpParent || !mpParent->isVisible()) return;
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  if (!touch) return;
  const sScenario* s = sScenario::get();
  const bool early = s && s->isScenario6Early();
  const bool detail = s && (s->mSceFlag & MODE_DETAIL);
  if (detail && PageMax != 0 && !early) {
    // A press on an arrow ends the frame before mIsTouchBegan is set below.
    if (arrowTest(*touch)) return;
    dragTest(*touch);
  }
  if (!early) {
    if (touch->mTrigger == 1) mIsTouchBegan = true;
    // A tap needs a press seen here first. Anywhere but on the left arrow it means next.
    if (touch->mTap) {
      if (mIsTouchBegan)
        mArrowFlag |= hitArrow(mpInstLeft, *touch) ? ARROW_PREV : ARROW_NEXT;
      mIsTouchBegan = false;
    }
  } else if (PageMax != 0) {
    if (arrowTest(*touch)) return;
    dragTest(*touch);
  }
}
