/*
 * Keeps the logo hidden after setup and, once startTimer is called, counts frames in move until
 * the hold is over.
 */
#include "game/menu/uDrologoGUI.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(uDrologoGUI, uAppGUI, 0);

void uDrologoGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addField<KX_PROP_F32>("mElapsed", this, &mElapsed);
  list->addField<KX_PROP_F32>("mHoldTime", this, &mHoldTime);
}

void uDrologoGUI::setup() {
  uAppGUI::setup();
  // The screen opens the gate once its fade-in starts.
  setShown(false);
}

void uDrologoGUI::move() {
  uAppGUI::move();
  if (mRno != ROUTINE_HOLD) return;
  mElapsed += getDeltaTime();
  // The test is strict: with a delta of 1, a hold of 30 ends on the 31st move.
  if (mElapsed > mHoldTime) mRno = ROUTINE_IDLE;
}

void uDrologoGUI::startTimer(f32 frames) {
  mHoldTime = frames;
  mElapsed = 0.0f;
  mRno = ROUTINE_HOLD;
}
