/*
 * Drives a particle effect through the frame: move() sets the step, moveThird() copies the
 * controller's look and settles visibility by place, and draw() asks isDrawn() first. Place and
 * flag must both allow the effect.
 */
#include "game/framework/uAppEffect.h"

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sAppDeltaTime.h"
#include "game/framework/sAppFlag.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uAppEffect, uEffect, 0);

void uAppEffect::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("mIsAsyncTransparent", this, &mIsAsyncTransparent);
  list->addField<KX_PROP_BOOL>("mViewKakiwari", this, &mViewKakiwari);
  list->addField<KX_PROP_S32>("mVisibleByPlace", this, &mVisibleByPlace);
  list->addField<KX_PROP_S32>("mDispCtrlSysFlag", this, &mDispCtrlSysFlag);
  list->addField<KX_PROP_S32>("mDispCtrl", this, &mDispCtrl);
  uEffect::registerProperties(list);
}

void uAppEffect::setup() {
  uEffect::setup();
  setDrawView(1);
}

void uAppEffect::move() {
  if (const sAppDeltaTime* dt = sAppDeltaTime::get()) setDeltaTime(dt->getCurrentDeltaTime());
  uEffect::move();
}

void uAppEffect::moveThird() {
  if (uBaseModel* c = mpController.get()) {
    setDrawView(c->getDrawView());
    if (!mIsAsyncTransparent) setTransparency(c->mTransparency);
  }
  const sScenario* scenario = sScenario::get();
  // Without a scenario no place counts as listed, so 1 hides the effect and 2 shows it.
  switch (mVisibleByPlace) {
    case 0: mVisible = true; break;
    case 1: mVisible = scenario && scenario->isListedBg(); break;
    case 2: mVisible = !(scenario && scenario->isListedBg()); break;
    default: break;  // the last result stands
  }
  uEffect::moveThird();
}

bool uAppEffect::isDrawn() const {
  if (!mVisible) return false;
  if (mDispCtrl == 0) return true;
  // The default flag 132 lies just past the last one, so a flag-controlled effect with no flag
  // chosen stays hidden.
  if (mDispCtrlSysFlag < 0 || mDispCtrlSysFlag > SYS_FLAG_LAST) return false;
  const sAppFlag* flags = sAppFlag::get();
  const bool on = flags && flags->isFlag(0, u32(mDispCtrlSysFlag));
  // 1 wants the flag on, other non-zero values want it off: with 2 and a clear flag, false ==
  // false draws.
  return (mDispCtrl == 1) == on;
}

void uAppEffect::draw(cDraw* draw) {
  if (!isDrawn()) return;
  uEffect::draw(draw);
}
