/*
 * Runs the investigation cursor as a small state machine on top of two GUI instances. open() and
 * decide() start an animation or a camera turn and set mState; move() then calls that state's
 * handler until the wait is over and the state falls back to idle, while isBusy() reports the time
 * in between. Positions are kept in viewport pixels and converted to layout units where the
 * dusting pad needs them. The controller's mode, read afresh through mode(), decides which branch
 * nearly every step takes.
 */
#include "game/investigation/uInvestigationPointGUI.h"

#include <algorithm>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/framework/sAppTouch.h"
#include "game/character/uScene.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/investigation/uInvestigationFingerPointGUI.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uInvestigationPointGUI, uAppGUI, 0);

namespace {

// Size of the reference screen that the pixel and layout unit conversions are based on.
constexpr f32 kLayoutW = 1066.0f, kLayoutH = 640.0f;
constexpr u32 kSce01FlagType = 2;

// The longer side counts as the width whichever way the screen is turned, so 640 by 1066 is
// handled like 1066 by 640. The floor of 1 keeps the divisions in toLayoutX() and toLayoutY() from
// dividing by zero.
f32 longSide() {
  const sAppCamera* c = sAppCamera::get();
  return c ? f32(std::max(std::max(c->mScreenWidth, c->mScreenHeight), 1)) : 1.0f;
}
f32 shortSide() {
  const sAppCamera* c = sAppCamera::get();
  return c ? f32(std::max(std::min(c->mScreenWidth, c->mScreenHeight), 1)) : 1.0f;
}

}  // namespace

uInvestigationPointGUI::uInvestigationPointGUI(uInvestigationGUI* controller) : mpController(controller) {
  setGUIPath(LAYOUT);
  setPriority(PRIORITY);
}

uInvestigationPointGUI::~uInvestigationPointGUI() { mFingerRef = nullptr; }

// The pad is a unit of its own, so it has to be killed here along with the cursor; the destructor
// only drops the reference.
void uInvestigationPointGUI::kill() {
  if (uInvestigationFingerPointGUI* pad = mFingerRef.get()) pad->kill();
  mFingerRef = nullptr;
  uAppGUI::kill();
}

bool uInvestigationPointGUI::isBusy() const {
  if (const uInvestigationFingerPointGUI* pad = mFingerRef.get(); pad && pad->isBusy()) return true;
  // A state other than idle stops counting as busy as soon as mIdleReached is set, even before its
  // handler has returned mState to idle.
  return mState != STATE_IDLE && !mIdleReached;
}

bool uInvestigationPointGUI::isReady() const {
  const uInvestigationFingerPointGUI* pad = mFingerRef.get();
  return !pad || pad->isReady();
}

void uInvestigationPointGUI::addFingerEffect(s32 kind, bool withSound) {
  if (uInvestigationFingerPointGUI* pad = mFingerRef.get()) pad->addEffect(u32(kind), withSound);
}

void uInvestigationPointGUI::startFingerDust() {
  if (uInvestigationFingerPointGUI* pad = mFingerRef.get()) pad->startDust();
}

void uInvestigationPointGUI::killFinger() {
  // Cleared so that the next open() does not make a new pad and move() no longer turns the drawing
  // on in the fingerprint mode.
  mFingerEnabled = false;
  if (uInvestigationFingerPointGUI* pad = mFingerRef.get()) pad->kill();
}

void uInvestigationPointGUI::setup() {
  setupPlay(true);
  // Missing parts are printed by the lookups and stay null; their uses are skipped.
  mpCursorInst = findLayoutInstance<cGUIInstAnimation>(s32(INST_CURSOR));
  mpPointerInst = findLayoutInstance<cGUIInstNull>(s32(INST_POINTER));
  if (mpCursorInst) {
    mpHitObj = getObject<cGUIObjPolygon>(mpCursorInst, OBJ_HIT);
    mpTouchObj = getObject<cGUIObject>(mpCursorInst, OBJ_TOUCH);
  }
  setDrawView(DRAW_VIEW_GUI);
  setShown(false);
}

// Without a controller this is MODE_NONE, which is why code that has matched another mode goes on
// to use mpController without testing it.
s32 uInvestigationPointGUI::mode() const { return mpController ? mpController->mMode : uInvestigationGUI::MODE_NONE; }

// False without a controller, so such a cursor takes the ordinary branches.
bool uInvestigationPointGUI::isPowderMode() const { return mpController && mpController->mIsPointerMode == 0; }

void uInvestigationPointGUI::play(s32 sequence) {
  if (!mpCursorInst) return;
  mpCursorInst->setSequenceId(sequence);
  mpCursorInst->setFrame(true, 0.0f);
}

bool uInvestigationPointGUI::isPlaying(s32 sequence) const { return isCurrentSequence(mpCursorInst, sequence); }

void uInvestigationPointGUI::move() {
  switch (mState) {
    case STATE_OPEN: stateOpen(); break;
    case STATE_ROTATE_BACK: stateRotateBack(); break;
    case STATE_DECIDE: stateDecide(); break;
    default: break;
  }
  // Decided anew on each move in the fingerprint mode. Powder mode or either hide flag wins over
  // mFingerEnabled; when none of them applies, the draw and shown states stay as they were.
  if (mode() == uInvestigationGUI::MODE_FINGERPRINT) {
    if (isPowderMode() || sAppFlag::isSystemFlag(SYS_FLAG_FINGER_HIDE) ||
        (sAppFlag::get() && sAppFlag::get()->isFlag(kSce01FlagType, SCE01_FLAG_FINGER_HIDE))) {
      setDraw(false);
    } else if (mFingerEnabled) {
      setDraw(true);
      setShown(true);
    }
  }
  if (mpCursorInst) {
    // On a 2132 by 1280 viewport both scales are 2, and the pointing square becomes 120 by 120
    // pixels. moveBy() reads this size back for its edge test, so it follows a change of the
    // viewport.
    const f32 sx = longSide() / kLayoutW, sy = shortSide() / kLayoutH;
    mpCursorInst->setScaleX(sx);
    mpCursorInst->setScaleY(sy);
    if (mpHitObj) mpHitObj->setSize(KxFloat2{{SQUARE_SIZE * sx, SQUARE_SIZE * sy}});
  }
  uAppGUI::move();
}

void uInvestigationPointGUI::onAnimationEvent(s32 instanceId, s32 animationId, u32 argument) {
  (void)animationId;
  // Only an event with argument 0 that comes from the cursor instance during SEQ_IDLE counts;
  // events of the other sequences leave the flag alone.
  if (instanceId == s32(INST_CURSOR) && argument == 0 && isPlaying(SEQ_IDLE)) mIdleReached = true;
}

void uInvestigationPointGUI::open() {
  // Read once at the top: a pending start centres or resets the pointer, any other open leaves it
  // where it was.
  const bool pending = mpController && mpController->mIsStartPending;
  if (mode() == uInvestigationGUI::MODE_FINGERPRINT) {
    // While held, a fingerprint open changes nothing, neither the pad nor the cursor's state.
    if (mHold) return;
    if (uInvestigationFingerPointGUI* pad = mFingerRef.get()) {
      pad->open();
    } else if (mFingerEnabled) {
      auto* made = new uInvestigationFingerPointGUI(mpController, this);
      sAppUnit* units = sAppUnit::get();
      // Only a pad that the unit list has accepted is referenced; a refused one still belongs to
      // this method and is deleted below.
      if (units && units->addUnit(made, sAppUnit::LINE_GUI_01, 0)) {
        mFingerRef = made;
        setPriority(PRIORITY_WITH_PAD);
        if (isPowderMode()) made->mIsOpenRequest = true;
      } else {
        delete made;
      }
    }
    if (pending) resetPosition();
    mState = STATE_IDLE;
    play(SEQ_IDLE);
    // Shown but not drawn: move() turns the drawing on once neither powder mode nor a hide flag
    // forbids it and the finger is enabled.
    setDraw(false);
    setShown(true);
    return;
  }
  // Outside the fingerprint mode the pad is forgotten, not killed.
  mFingerRef = nullptr;
  // Comes before the early return, because the fingerprint mode may have left a shown cursor
  // undrawn.
  setDraw(true);
  if (isShown()) return;
  if (pending) {
    setShown(true);
    resetPosition();
    play(SEQ_APPEAR);
    mState = STATE_OPEN;
    return;
  }
  const bool examine = mode() == uInvestigationGUI::MODE_EXAMINE;
  // Reopening a placed cursor in the examine mode first turns the camera to the angles the
  // controller gives for it. The cursor stays hidden meanwhile, and stateRotateBack() shows it.
  // Without a motion camera the state is still entered and ends on the next move.
  if (mPlaced && examine && mpController->mViewHistoryDepth < 0) {
    uAppMotionCamera* camera = kxCast<uAppMotionCamera>(sAppCamera::get() ? sAppCamera::get()->getCurrentCamera() : nullptr);
    if (camera) {
      f32 yaw = 0.0f, pitch = 0.0f;
      mpController->getLookAngles(&yaw, &pitch);
      const sScenario* s = sScenario::get();
      const uScene* scene = s ? s->getScene() : nullptr;
      camera->setRotateTarget(yaw, pitch, scene ? scene->mRotationFrame : 0.0f);
    }
    mState = STATE_ROTATE_BACK;
    return;
  }
  play(SEQ_IDLE);
  setShown(true);
  if (mPlaced && examine) mpController->updateCursorLook();
  mState = STATE_IDLE;
}

void uInvestigationPointGUI::stateOpen() {
  // Without a cursor instance there is no animation to wait for, so the state ends at once and
  // cannot get stuck.
  if (mpCursorInst && !mpCursorInst->isAnimationEnd()) return;
  mState = STATE_IDLE;
  if (mpController) mpController->updateCursorLook();
}

void uInvestigationPointGUI::stateRotateBack() {
  const sAppCamera* cameras = sAppCamera::get();
  const uAppMotionCamera* camera = kxCast<uAppMotionCamera>(cameras ? cameras->getCurrentCamera() : nullptr);
  if (camera && camera->isRotating()) return;
  mState = STATE_IDLE;
  // The state is already idle here, so if the front is not shown the cursor just stays hidden and
  // is not left busy.
  if (!mpController || !mpController->isFrontShown()) return;
  play(SEQ_IDLE);
  mpController->updateCursorLook();
  setShown(true);
}

void uInvestigationPointGUI::close() {
  if (mode() == uInvestigationGUI::MODE_FINGERPRINT && (isPowderMode() || mpController->isCursorReady())) {
    if (uInvestigationFingerPointGUI* pad = mFingerRef.get()) pad->close();
    mIdleReached = false;
    setShown(false);
  }
  // A decide in progress runs to its end and hides the cursor itself.
  if (isPlaying(SEQ_DECIDE)) return;
  play(SEQ_HIDDEN);
  setShown(false);
  mIdleReached = false;
}

// The cursor counts as busy until the decide has ended.
void uInvestigationPointGUI::decide() {
  // In powder mode the pad plays the decide instead of the cursor, and stateDecide() makes the
  // same choice when it waits for the end.
  const bool dust = mode() == uInvestigationGUI::MODE_FINGERPRINT && isPowderMode();
  if (!dust) {
    play(SEQ_DECIDE);
  } else if (uInvestigationFingerPointGUI* pad = mFingerRef.get()) {
    pad->decide();
    pad->addDecideEffect();
  }
  mIdleReached = false;
  mState = STATE_DECIDE;
}

void uInvestigationPointGUI::stateDecide() {
  if (mode() == uInvestigationGUI::MODE_FINGERPRINT && isPowderMode()) {
    // Without a pad there is nothing to wait for: the decide ends here, so
    // that the cursor and the controller do not stay busy.
    const uInvestigationFingerPointGUI* pad = mFingerRef.get();
    if (pad && !pad->isDecidePlaying()) return;
    mState = STATE_IDLE;
    mIdleReached = false;
    return;
  }
  // Outside powder mode the end of the cursor's own animation closes the decide and hides the
  // cursor, so it takes another open() to bring it back.
  if (mpCursorInst && !mpCursorInst->isAnimationEnd()) return;
  mState = STATE_IDLE;
  if (mode() != uInvestigationGUI::MODE_FINGERPRINT || !isPowderMode()) {
    play(SEQ_HIDDEN);
    setShown(false);
  } else {
    play(SEQ_IDLE);
  }
  mIdleReached = false;
}

void uInvestigationPointGUI::resetPosition() {
  mPlaced = true;
  // On a 2132 by 1280 viewport the fingerprint pointer goes to 840, 640, while the look point goes
  // to the centre at 1066, 640 in each mode.
  const f32 w = longSide(), h = shortSide();
  if (mpPointerInst) {
    if (mode() == uInvestigationGUI::MODE_FINGERPRINT) {
      mpPointerInst->setPositionX(w / kLayoutW * FINGER_POS_X);
      mpPointerInst->setPositionY(h / kLayoutH * FINGER_POS_Y);
    } else {
      mpPointerInst->setPositionX(w * 0.5f);
      mpPointerInst->setPositionY(h * 0.5f);
    }
  }
  mViewX = w * 0.5f;
  mViewY = h * 0.5f;
}

void uInvestigationPointGUI::moveBy(f32 dx, f32 dy, const KxRect* bounds) {
  mPlaced = true;
  const s32 m = mode();
  f32 left = 0.0f, top = 0.0f, right = longSide(), bottom = shortSide();
  if (bounds) {
    left = f32(bounds->left), top = f32(bounds->top), right = f32(bounds->right), bottom = f32(bounds->bottom);
  } else if (m == uInvestigationGUI::MODE_POINT_OUT || m == uInvestigationGUI::MODE_POINT_OUT_PICTURE) {
    // At a height of 1280 the strip takes 124 pixels, which leaves the bottom at 1156. Bounds from
    // the caller are used as given, without the strip.
    bottom = f32(s32(bottom - fromLayoutY(BOTTOM_STRIP)));
  }
  // Cut to whole pixels towards zero: 1.9 moves by 1, and a delta of 0.7 does not move at all.
  dx = f32(s32(dx));
  dy = f32(s32(dy));
  if (mpPointerInst) {
    f32 x = mpPointerInst->getPositionX() + dx, y = mpPointerInst->getPositionY() + dy;
    const f32 scale = mpPointerInst->getScaleX();
    KxFloat2 size{{SQUARE_SIZE, SQUARE_SIZE}};
    f32 ox = 0.0f, oy = 0.0f;
    if (mpHitObj) {
      size = mpHitObj->getSize();
      ox = mpHitObj->getPositionX();
      oy = mpHitObj->getPositionY();
    }
    if (m == uInvestigationGUI::MODE_FINGERPRINT) size = KxFloat2{{FINGER_SQUARE_SIZE, FINGER_SQUARE_SIZE}};
    const f32 ex = f32(s32(size.v[0] * scale)), ey = f32(s32(size.v[1] * scale));
    // The square starts at the hit object's offset from the pointer, so the edges are tested with
    // the offset added and it is taken off again when x is set. With a right bound of 1066, an
    // offset of -30 and a width of 60, x = 1050 would end at 1080 and is set back to 1036. If the
    // bounds are narrower than the square, the left and top edges win.
    const f32 edgeX = f32(s32(x + ox)), edgeY = f32(s32(y + oy));
    if (edgeX < left) x = left - ox;
    else if (edgeX + ex > right) x = right - ex - ox;
    if (edgeY < top) y = top - oy;
    else if (edgeY + ey > bottom) y = bottom - ey - oy;
    mpPointerInst->setPositionX(x);
    mpPointerInst->setPositionY(y);
    // Sent after the clamp, so the pad gets the position the pointer really took.
    if (uInvestigationFingerPointGUI* pad = mFingerRef.get()) pad->setPadPosition(toLayoutX(x), toLayoutY(y));
  }
  // The look point goes twice as far as the pointer unless the flag is set: a delta of 10 moves it
  // by 20. It is clamped as a bare point to the same bounds, so it can reach an edge where the
  // square's width stops the pointer.
  const f32 factor = sAppFlag::isSystemFlag(SYS_FLAG_VIEW_TURN) ? 1.0f : 2.0f;
  mViewX = std::clamp(mViewX + f32(s32(dx * factor)), left, right);
  mViewY = std::clamp(mViewY + f32(s32(dy * factor)), top, bottom);
}

// The pad stands in layout units.
void uInvestigationPointGUI::setPositionX(f32 x) {
  mPlaced = true;
  // Unlike moveBy(), this neither clamps nor moves the look point; the caller has to pass a
  // position inside the screen.
  if (mpPointerInst) mpPointerInst->setPositionX(x);
  if (uInvestigationFingerPointGUI* pad = mFingerRef.get()) pad->setPositionX(toLayoutX(x));
}
void uInvestigationPointGUI::setPositionY(f32 y) {
  mPlaced = true;
  if (mpPointerInst) mpPointerInst->setPositionY(y);
  if (uInvestigationFingerPointGUI* pad = mFingerRef.get()) pad->setPositionY(toLayoutY(y));
}
f32 uInvestigationPointGUI::getPositionX() const { return mpPointerInst ? mpPointerInst->getPositionX() : 0.0f; }
f32 uInvestigationPointGUI::getPositionY() const { return mpPointerInst ? mpPointerInst->getPositionY() : 0.0f; }
void uInvestigationPointGUI::setPointerScaleX(f32 scale) {
  if (mpPointerInst) mpPointerInst->setScaleX(scale);
  // The pad may be there without its instance, so both are tested before the scale is passed on.
  const uInvestigationFingerPointGUI* pad = mFingerRef.get();
  if (cGUIInstAnimation* i = pad ? pad->getPadInstance() : nullptr) i->setScaleX(scale);
}
void uInvestigationPointGUI::setPointerScaleY(f32 scale) {
  if (mpPointerInst) mpPointerInst->setScaleY(scale);
  const uInvestigationFingerPointGUI* pad = mFingerRef.get();
  if (cGUIInstAnimation* i = pad ? pad->getPadInstance() : nullptr) i->setScaleY(scale);
}

void uInvestigationPointGUI::setLook(u32 index) {
  const s32 sequence = SEQ_LOOK + s32(index);
  // A look that is already playing is not restarted, so this can be called repeatedly with the
  // same index; index 3 plays 1000003.
  if (!isPlaying(sequence)) play(sequence);
}

// The idle look restarts only when another look was playing, so that a
// cursor held still keeps its idle animation running.
void uInvestigationPointGUI::setNormalLook() {
  if (!isPlaying(SEQ_IDLE)) play(SEQ_IDLE);
}

bool uInvestigationPointGUI::isTouchOnCursor() const {
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  // Without a touch buffer or either GUI part the answer is no hit.
  if (!touch || !mpCursorInst || !mpTouchObj) return false;
  return checkHitInstanceObject(mpCursorInst, mpTouchObj, KxPoint{s32(touch->mCurrent.x), s32(touch->mCurrent.y)});
}

// At a long side of 2132 pixels, 533 pixels give 266.5 units, and fromLayoutX() turns these back
// into 533.
f32 uInvestigationPointGUI::toLayoutX(f32 px) { return px * kLayoutW / longSide(); }
f32 uInvestigationPointGUI::toLayoutY(f32 px) { return px * kLayoutH / shortSide(); }
f32 uInvestigationPointGUI::fromLayoutX(f32 u) { return longSide() * u / kLayoutW; }
f32 uInvestigationPointGUI::fromLayoutY(f32 u) { return shortSide() * u / kLayoutH; }
