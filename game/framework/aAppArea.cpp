/*
 * Brackets a screen's life: start() stops sounds, resets volumes and effects and sets the render
 * mode, and end() kills units and empties archive lists. Each manager is checked for null, so a
 * missing one skips only its own step.
 */
#include "game/framework/aAppArea.h"

#include "game/framework/sAppEffect.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"

KX_DEFINE_DTI(aAppArea, cArea, KX_DTI_ABSTRACT);

void aAppArea::start() {
  cArea::start();
  if (sAppSound* sound = sAppSound::get()) {
    sound->stopRequest(nullptr, -1, sSound::ANY_OWNER, 0);
    sound->stopAllStream();
    sound->resetVolumes();
  }
  if (sAppEffect* effect = sAppEffect::get()) effect->reset();
  // The cast gives null for another kind of main object, whose render mode is then left alone.
  if (auto* main = kxCast<sMobileSkeletonMain>(sMain::get())) main->setRenderMode(true);
}

void aAppArea::end() {
  cArea::end();
  // Units go first, while the archive lists are still filled.
  if (sAppUnit* units = sAppUnit::get()) units->killAllUnit();
  if (sAppResource* resource = sAppResource::get())
    for (u32 list = sAppResource::LIST_MODE; list <= sAppResource::LIST_BG; ++list) resource->clearArchiveList(list);
}
