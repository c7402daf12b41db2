/*
 * Moves, scales and animates a cursor made of two layout instances that setup looks up. startIn
 * and startOut only choose a routine; move runs it one step at a time through mRno, and moveThird
 * then advances the animation and puts the look's frame on the icons. flash works outside the
 * routines and leaves the return to idle to the animation manager.
 */
#include "game/special/uSpiritVisualCursorGUI.h"

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIInstance.h"
#include "game/framework/sMobileSkeletonMain.h"

KX_DEFINE_DTI(uSpiritVisualCursorGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uSpiritVisualCursorGUI);

namespace {

// The game viewport's extents in pixels; zero without the game's main system.
KxVector2 viewportSize() {
  const sMobileSkeletonMain* main = kxCast<sMobileSkeletonMain>(sMain::get());
  return main ? KxVector2(main->getViewportWidth(), main->getViewportHeight()) : KxVector2(0.0f, 0.0f);
}

}  // namespace

void uSpiritVisualCursorGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addField<KX_PROP_CLASS>("mRoutine", this, &mRoutine, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_S32>("mLook", this, &mLook, KX_PROP_NO_SAVE);
}

s32 uSpiritVisualCursorGUI::getLookFrame(s32 look) {
  // Looks 2 and 3 are crossed: 2 gives frame 4 and 3 gives frame 3. The starting look of -1 gives
  // 0.
  static constexpr s32 kFrames[4] = {1, 2, 4, 3};
  return look >= 0 && look < 4 ? kFrames[look] : 0;
}

void uSpiritVisualCursorGUI::setup() {
  uAppGUI::setup();
  setPriority(PRIORITY);
  mpCursor = kxCast<cGUIInstAnimation>(getInstance(INST_CURSOR));
  mpPosition = kxCast<cGUIInstNull>(getInstance(INST_POSITION));
  if (!mpCursor || !mpPosition) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uSpiritVisualCursorGUI: the layout lacks instance %u or %u\n", INST_CURSOR,
                      INST_POSITION);
    // Both are cleared even if only one is missing, so a null test on either one covers the pair.
    mpCursor = nullptr;
    mpPosition = nullptr;
    kill();
    return;
  }
  const KxVector2 size = viewportSize();
  // Home is the middle of the viewport as it is now, (533, 320) for 1066 by 640. It is not worked
  // out again if the viewport changes, while the scale in move is.
  mHome = KxVector4(size.x * 0.5f, size.y * 0.5f, 0.0f, 0.0f);
  mpCursor->setSequenceId(SEQ_HIDDEN);
  // A missing icon is printed by the lookup; the cursor then shows no look.
  mpIcon[0] = getObject<cGUIObject>(mpCursor, OBJ_ICON_A);
  mpIcon[1] = getObject<cGUIObject>(mpCursor, OBJ_ICON_B);
  getAnimMgr().setup(this, WATCH_SLOTS);
  mRoutine.set(this, &uSpiritVisualCursorGUI::moveIdle, 0);
}

void uSpiritVisualCursorGUI::move() {
  if (mpCursor) {
    const KxVector2 size = viewportSize();
    // Each axis has its own scale: a viewport of 2132 by 640 gives 2.0 across and 1.0 down.
    // Without the main system the size is zero, and so is the scale.
    mpCursor->setScaleX(size.x / LAYOUT_WIDTH);
    mpCursor->setScaleY(size.y / LAYOUT_HEIGHT);
  }
  uAppGUI::move();
  mRoutine.run(this);
}

// The look's frame is set after the animation has moved, so that the
// frame drawn is the look's and not one the animation stepped on from it.
void uSpiritVisualCursorGUI::moveThird() {
  moveAnimation();
  const f32 frame = f32(getLookFrame(mLook));
  for (cGUIObject* icon : mpIcon)
    if (icon) icon->setFrame(true, frame);
}

void uSpiritVisualCursorGUI::kill() { uAppGUI::kill(); }

KxVector4 uSpiritVisualCursorGUI::getPosition() const {
  if (!mpPosition) return KxVector4(0.0f, 0.0f, 0.0f, 0.0f);
  return KxVector4(mpPosition->getPositionX(), mpPosition->getPositionY(), mpPosition->getPositionZ(), 0.0f);
}

void uSpiritVisualCursorGUI::setPosition(const KxVector4& position) {
  if (mpPosition) mpPosition->setPosition(KxVector3(position.x, position.y, position.z));
}

void uSpiritVisualCursorGUI::goHome() { setPosition(mHome); }

void uSpiritVisualCursorGUI::startIn() { mRoutine.set(this, &uSpiritVisualCursorGUI::moveIn, 0); }

void uSpiritVisualCursorGUI::startOut() { mRoutine.set(this, &uSpiritVisualCursorGUI::moveOut, 0); }

void uSpiritVisualCursorGUI::flash() {
  // Watches from an earlier flash go first, so that they cannot cut the new one short.
  getAnimMgr().cancelAll(false);
  if (!mpCursor) return;
  mpCursor->setSequenceId(SEQ_FLASH);
  mpCursor->setFrame(true, 0.0f);
  getAnimMgr().entry(mpCursor, cGUIAnimMgr::KIND_INSTANCE, SEQ_IDLE);
}

void uSpiritVisualCursorGUI::moveIn() {
  if (!mpCursor) {
    mRoutine.clear();
    return;
  }
  switch (mRno) {
    case 0:
      mpCursor->setSequenceId(SEQ_IN);
      mpCursor->setFrame(true, 0.0f);
      mRno = 1;
      break;
    case 1:
      if (!mpCursor->isAnimationEnd()) break;
      mpCursor->setSequenceId(SEQ_IDLE);
      // Starts at step 1; moveIdle then raises mRno by one on each run. From here isIdle returns
      // true.
      mRoutine.set(this, &uSpiritVisualCursorGUI::moveIdle, 1);
      break;
    default: break;
  }
}

void uSpiritVisualCursorGUI::moveOut() {
  if (!mpCursor) {
    mRoutine.clear();
    return;
  }
  switch (mRno) {
    case 0:
      // A watch left by flash would otherwise bring SEQ_IDLE back and show the cursor again after
      // it was hidden.
      getAnimMgr().cancelAll(false);
      mpCursor->setSequenceId(SEQ_HIDDEN);
      mpCursor->setFrame(true, 0.0f);
      mRno = 1;
      break;
    case 1:
      // The routine ends here instead of going to moveIdle, so isRoutine and isIdle are both false
      // once the cursor is out.
      if (mpCursor->isAnimationEnd()) mRoutine.clear();
      break;
    default: break;
  }
}
