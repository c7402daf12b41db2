#include "game/character/uCharacter.h"

#include "game/character/rCharacter.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uCharacter, uAppModel, 0);

uCharacter::~uCharacter() { setResource(nullptr); }

void uCharacter::setup() {
  uAppModel::setup();
  if (mId == 4)
    if (sAppUnit* hub = sAppUnit::get()) hub->setId4Character(this);
}

void uCharacter::kill() {
  if (mId == 87)
    if (sAppUnit* hub = sAppUnit::get(); hub && hub->isExistGadgetGUI()) hub->deleteGadgetGUI();
  uAppModel::kill();
}

void uCharacter::setResource(rCharacter* resource) {
  if (resource) resource->addRef();
  if (mpResource) mpResource->release();
  mpResource = resource;
}

void uCharacter::shiftEventTable() {
  for (u32 i = 0; i < EVENT_NUM; ++i) {
    mPrevEvent[i] = mEvent[i];
    mEvent[i] = 0;
  }
}
