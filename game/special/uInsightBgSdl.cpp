/*
 * Starts the insight background timeline at frame 0 as soon as the object is built, then adjusts
 * what it shows on every frame: the first pass places the named model, and the third hands the
 * view mode to unit 0 if that is a uBg. A system flag goes up in setup and down in kill.
 */
#include "game/special/uInsightBgSdl.h"

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/model/uModel.h"
#include "game/character/uBg.h"
#include "game/framework/sAppFlag.h"

KX_DEFINE_DTI(uInsightBgSdl, uScheduler, 0);

uInsightBgSdl::uInsightBgSdl() {
  if (sResource* resources = sResource::get()) {
    cResource* r = resources->requestResource(&rScheduler::DTI, TIMELINE_PATH, sResource::REQUEST_NOW);
    setScheduler(kxCast<rScheduler>(r));
    if (r) r->release();  // the player holds its own reference
  }
  setPause(false);
  setFrame(0);
}

void uInsightBgSdl::registerProperties(KxPropertyList* list) {
  uScheduler::registerProperties(list);
  list->addField<KX_PROP_U32>("mViewMode", this, &mViewMode);
}

void uInsightBgSdl::setup() {
  uScheduler::setup();
  if (sAppFlag* flags = sAppFlag::get()) flags->onFlag(0, SYS_FLAG_INSIGHT_BG);
}

void uInsightBgSdl::move() {
  uScheduler::move();
  const u32 index = findUnitIndex(&uBg::DTI, MODEL_NAME);
  // Written after the base pass and on every move, so it has the last word here; a missing unit or
  // another type is skipped.
  if (uModel* model = index != NONE ? kxCast<uModel>(getUnit(index)) : nullptr) {
    model->mPos = KxVector3(0.0f, 50.0f, -400.0f);
    model->setAngleY(3.141593f);
  }
}

void uInsightBgSdl::moveThird() {
  uScheduler::moveThird();
  if (uBg* bg = kxCast<uBg>(getUnit(0))) bg->setDrawView(mViewMode);
}

void uInsightBgSdl::kill() {
  if (sAppFlag* flags = sAppFlag::get()) flags->offFlag(0, SYS_FLAG_INSIGHT_BG);
  uScheduler::kill();
}
