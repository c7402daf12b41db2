/*
 * Runs the cursor as a small routine machine on top of two layout instances. setup finds both
 * instances, turns the node's layout position into viewport pixels and leaves the cursor hidden in
 * the idle routine. From then on move rescales the cursor to the viewport and runs the current
 * routine, while moveThird advances the animation that moveIn and moveOut wait for. moveIn ends in
 * the idle routine, but moveOut clears the routine, so isIdle and isRoutine tell the two ends
 * apart.
 */
#include "game/special/uPointOutMovieCursorGUI.h"

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIInstance.h"
#include "game/framework/sMobileSkeletonMain.h"

KX_DEFINE_DTI(uPointOutMovieCursorGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uPointOutMovieCursorGUI);

namespace {
// Pixels per layout unit: a 2132 by 1280 viewport gives (2, 2). Without the main object the scale
// is zero, which also collapses the cursor and its start position to zero.
KxVector2 viewportScale() {
  const sMobileSkeletonMain* main = kxCast<sMobileSkeletonMain>(sMain::get());
  if (!main) return KxVector2(0.0f, 0.0f);
  return KxVector2(main->getViewportWidth() / uPointOutMovieCursorGUI::LAYOUT_WIDTH,
                   main->getViewportHeight() / uPointOutMovieCursorGUI::LAYOUT_HEIGHT);
}
}  // namespace

void uPointOutMovieCursorGUI::setup() {
  uAppGUI::setup();
  setPriority(PRIORITY);
  mpCursor = findLayoutInstance<cGUIInstAnimation>(INST_CURSOR);
  mpPosition = findLayoutInstance<cGUIInstNull>(INST_POSITION);
  // Both pointers are dropped together, so the later null checks treat a half-found layout like an
  // empty one.
  if (!mpCursor || !mpPosition) {
    mpCursor = nullptr;
    mpPosition = nullptr;
    kill();
    return;
  }
  const KxVector2 s = viewportScale();
  // x = 533 in the layout becomes 1066 on a viewport 2132 wide. The result is kept as the start
  // position and written back to the node, so getPosition answers in pixels from here on. Running
  // this twice on the same node would scale it twice.
  mPos = KxVector4(mpPosition->getPositionX() * s.x, mpPosition->getPositionY() * s.y, mpPosition->getPositionZ(),
                   0.0f);
  setPosition(mPos);
  // The cursor is idle but hidden: isIdle speaks of the routine, not of what can be seen.
  mpCursor->setSequenceId(SEQ_HIDDEN);
  mRoutine.set(this, &uPointOutMovieCursorGUI::moveIdle, 0);
}

void uPointOutMovieCursorGUI::move() {
  if (mpCursor) {
    const KxVector2 s = viewportScale();
    mpCursor->setScaleX(s.x);
    mpCursor->setScaleY(s.y);
  }
  uAppGUI::move();
  mRoutine.run(this);
}

void uPointOutMovieCursorGUI::moveThird() { moveAnimation(); }

KxVector4 uPointOutMovieCursorGUI::getPosition() const {
  if (!mpPosition) return KxVector4(0.0f, 0.0f, 0.0f, 0.0f);
  return KxVector4(mpPosition->getPositionX(), mpPosition->getPositionY(), mpPosition->getPositionZ(), 0.0f);
}

void uPointOutMovieCursorGUI::setPosition(const KxVector4& position) {
  if (mpPosition) mpPosition->setPosition(KxVector3(position.x, position.y, position.z));
}

void uPointOutMovieCursorGUI::startIn() { mRoutine.set(this, &uPointOutMovieCursorGUI::moveIn, 0); }

void uPointOutMovieCursorGUI::show() {
  if (mpCursor) mpCursor->setSequenceId(SEQ_IDLE);
  mRoutine.set(this, &uPointOutMovieCursorGUI::moveIdle, 0);
}

// Changes the sequence alone; a running routine goes on and may set another sequence later.
void uPointOutMovieCursorGUI::hide() {
  if (mpCursor) mpCursor->setSequenceId(SEQ_HIDDEN);
}

void uPointOutMovieCursorGUI::startOut() { mRoutine.set(this, &uPointOutMovieCursorGUI::moveOut, 0); }

void uPointOutMovieCursorGUI::moveIn() {
  if (!mpCursor) {
    mRoutine.clear();
    return;
  }
  switch (mRno) {
    case 0:
      mpCursor->setSequenceId(SEQ_IN);
      mRno = 1;
      break;
    case 1:
      // The slide ends in the idle picture and the idle routine in the same call, so isIdle turns
      // true just as SEQ_IDLE is set.
      if (!mpCursor->isAnimationEnd()) break;
      mpCursor->setSequenceId(SEQ_IDLE);
      mRoutine.set(this, &uPointOutMovieCursorGUI::moveIdle, 1);
      break;
    default: break;
  }
}

void uPointOutMovieCursorGUI::moveOut() {
  if (!mpCursor) {
    mRoutine.clear();
    return;
  }
  switch (mRno) {
    case 0:
      mpCursor->setSequenceId(SEQ_HIDDEN);
      mRno = 1;
      break;
    case 1:
      if (mpCursor->isAnimationEnd()) mRoutine.clear();
      break;
    default: break;
  }
}
