/*
 * Holds one equaliser preset table, hands it to the sound system and switches the equaliser unit.
 */
#include "game/framework/cSoundEqCtrl.h"

#include "engine/core/sResource.h"
#include "engine/sound/rSoundEQ.h"
#include "engine/sound/sSound.h"

KX_DEFINE_DTI(cSoundEqCtrl, cAppObjSystem, 0);

cSoundEqCtrl::~cSoundEqCtrl() {
  if (mpPreset) mpPreset->release();
}

void cSoundEqCtrl::load(const char* path) {
  if (mpPreset) mpPreset->release();
  mpPreset = nullptr;
  if (sResource* manager = sResource::get()) {
    cResource* got = manager->requestResource(&rSoundEQ::DTI, path, sResource::REQUEST_NOW);
    mpPreset = kxCast<rSoundEQ>(got);
    // A resource of another class is given back here, since mpPreset stays null and the destructor
    // would not release it.
    if (got && !mpPreset) got->release();
  }
  if (sSound* sound = sSound::get()) {
    sound->setEQ(mpPreset);
    sound->setEqPreset(0, 0);
  }
}

void cSoundEqCtrl::setEnable(bool on) {
  // The flag changes even without a sound system, so isEnable() tells what was asked for.
  mFlags = on ? mFlags | u32(FLAG_ENABLE) : mFlags & ~u32(FLAG_ENABLE);
  if (sSound* sound = sSound::get()) sound->setEqEnable(EQ_UNIT, on);
}
