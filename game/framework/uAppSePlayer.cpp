/*
 * Turns writes of the event property into sound calls with the kind and number stored at that
 * moment, so those must be set first.
 */
#include "game/framework/uAppSePlayer.h"

#include "engine/core/KxPropertyList.h"
#include "game/framework/sAppSound.h"

KX_DEFINE_DTI(uAppSePlayer, uAppUnit, 0);

void uAppSePlayer::registerProperties(KxPropertyList* list) {
  uAppUnit::registerProperties(list);
  list->addAccessor<KX_PROP_S32>("SE種類", this, &uAppSePlayer::getKind, &uAppSePlayer::setKind);
  list->addAccessor<KX_PROP_S32>("SE番号", this, &uAppSePlayer::getNo, &uAppSePlayer::setNo);
  list->addAccessor<KX_PROP_S32>("イベント", this, &uAppSePlayer::getEvent, &uAppSePlayer::setEvent);
}

void uAppSePlayer::setEvent(s32 event) {
  // Nothing compares the old value: writing 1 twice makes two play calls.
  mEvent = event;
  sAppSound* sound = sAppSound::get();
  if (!sound) return;
  if (event == EVENT_PLAY)
    sound->playSe(mKind, mNo, sAppSound::NO_OWNER, 0);
  else if (event == EVENT_STOP)
    sound->stopSe(mKind, mNo, sAppSound::ANY_OWNER);
}
