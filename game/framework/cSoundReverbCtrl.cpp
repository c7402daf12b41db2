/*
 * Holds one reverb preset table and connects it to the sound system while reverb is enabled.
 * load() only stores the table; setEnable(true) hands it over, so a table loaded later needs
 * another such call.
 */
#include "game/framework/cSoundReverbCtrl.h"

#include "engine/core/sResource.h"
#include "engine/sound/rSoundReverb.h"
#include "engine/sound/sSound.h"

KX_DEFINE_DTI(cSoundReverbCtrl, cAppObjSystem, 0);

cSoundReverbCtrl::~cSoundReverbCtrl() {
  if (mpPreset) mpPreset->release();
}

void cSoundReverbCtrl::load(const char* path) {
  if (mpPreset) mpPreset->release();
  mpPreset = nullptr;
  sResource* manager = sResource::get();
  if (!manager) return;
  cResource* got = manager->requestResource(&rSoundReverb::DTI, path, sResource::REQUEST_NOW);
  mpPreset = kxCast<rSoundReverb>(got);
  // Not kept in mpPreset, so it has to be released here.
  if (got && !mpPreset) got->release();
}

void cSoundReverbCtrl::setEnable(bool on) {
  sSound* sound = sSound::get();
  if (on) {
    mFlags |= FLAG_ENABLE;
    if (!sound) return;
    // The resource goes in before a preset is chosen from it, and the effect is switched on last.
    sound->setReverbResource(mpPreset);
    sound->setReverbPreset(0, CHAIN, 0);
    sound->setEffectEnable(CHAIN, true);
    return;
  }
  mFlags &= ~u32(FLAG_ENABLE);
  if (!sound) return;
  // The effect is switched off before the reverb it uses is released.
  sound->setEffectEnable(CHAIN, false);
  sound->releaseReverb();
}
