#include "game/framework/cGUIObjAppSE.h"

#include "engine/core/KxPropertyList.h"
#include "game/framework/sAppSound.h"

KX_DEFINE_DTI(cGUIObjAppSE, cGUIObject, 0);

void cGUIObjAppSE::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  using O = cGUIObjAppSE;
  list->addAccessor<KX_PROP_U32>("SEType", this, &O::getType, &O::setType);
  list->addAccessor<KX_PROP_U32>("RequestNo", this, &O::getNo, &O::setNo);
  list->addEvent32("playSe", this, &O::setPlayRequest, 0);
  registerObjectProperties(list, 0);
}

void cGUIObjAppSE::update(f32 delta) {
  (void)delta;
  sAppSound* sound = sAppSound::get();
  switch (mPlayRequest) {
    case REQUEST_STOP:
      // Kept: the stop is repeated each frame until the animation writes another value.
      if (sound) sound->stopSe(mSeType, mRequestNo, sSound::ANY_OWNER);
      break;
    case REQUEST_PLAY:
      // A looping SE that already plays is not started a second time.
      if (sound && !(sound->isLoopSe(mSeType, mRequestNo) && sound->isSePlaying(mSeType, mRequestNo, sSound::ANY_OWNER)))
        sound->playSe(mSeType, mRequestNo, sAppSound::NO_OWNER, 0);
      mPlayRequest = REQUEST_NONE;
      break;
    default:
      break;
  }
}
