/*
 * Turns keyed timeline events into one screen quake or one flash. A script or timeline first sets
 * the arming flags, then the event with a nonzero argument passes the request to the effect system
 * or the scenario and clears them, so a key that fires again does nothing until the next arming.
 */
#include "game/character/uCharacterQuakeCtrl.h"

#include "game/character/uCharacter.h"
#include "engine/core/KxPropertyList.h"
#include "game/character/uQuakeEffect.h"
#include "game/framework/sAppEffect.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI_NAMED(uCharacter::cQuakeCtrl, "uCharacter::cQuakeCtrl", KxObject, 0);
KX_DEFINE_DTI_NAMED(uCharacter::cFlashCtrl, "uCharacter::cFlashCtrl", KxObject, 0);

using cQuakeCtrl = uCharacter::cQuakeCtrl;
using cFlashCtrl = uCharacter::cFlashCtrl;

void cQuakeCtrl::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_BOOL>("Enable", this, &cQuakeCtrl::isEnable, &cQuakeCtrl::setEnable);
  list->addAccessor<KX_PROP_S32>("Power", this, &cQuakeCtrl::getPower, &cQuakeCtrl::setPower);
  list->addAccessor<KX_PROP_F32>("Frame", this, &cQuakeCtrl::getFrame, &cQuakeCtrl::setFrame);
  list->addEvent32("start", this, &cQuakeCtrl::start, 0);
  list->addField<KX_PROP_BOOL>("mForce", this, &mForce);
}

void cQuakeCtrl::start(u32 argument) {
  // These exits come before the disarming, so an argument of 0 or a negative power keeps the
  // arming for a later key.
  if (!(mEnable || mForce) || argument == 0 || mPower < 0) return;
  // A paused quake ignores the request by its own rule; disarmed all the same.
  const sAppEffect* effect = sAppEffect::get();
  if (uQuakeEffect* quake = effect ? effect->mpQuakeEffect[0].get() : nullptr) quake->request(mPower, mFrame);
  // Reached even when no quake unit exists or the unit turns the request down.
  mEnable = mForce = false;
}

void cFlashCtrl::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_BOOL>("Enable", this, &cFlashCtrl::isEnable, &cFlashCtrl::setEnable);
  list->addEvent32("flash", this, &cFlashCtrl::flash, 0);
}

void cFlashCtrl::flash(u32 argument) {
  if (argument == 0 || !mEnable) return;
  if (sScenario* scenario = sScenario::get()) scenario->startFlash(1);
  // The arming is spent even when there is no scenario to flash.
  mEnable = false;
}
