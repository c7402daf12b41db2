/*
 * Turns writes of the event property into stream calls with the channel and number stored at that
 * moment, so those must be set first.
 */
#include "game/framework/uAppStreamPlayer.h"

#include "engine/core/KxPropertyList.h"
#include "game/framework/sAppSound.h"

KX_DEFINE_DTI(uAppStreamPlayer, uAppUnit, 0);

void uAppStreamPlayer::registerProperties(KxPropertyList* list) {
  uAppUnit::registerProperties(list);
  list->addAccessor<KX_PROP_S32>("BGM種類", this, &uAppStreamPlayer::getChannel, &uAppStreamPlayer::setChannel);
  list->addAccessor<KX_PROP_S32>("BGM番号", this, &uAppStreamPlayer::getNo, &uAppStreamPlayer::setNo);
  list->addAccessor<KX_PROP_S32>("イベント", this, &uAppStreamPlayer::getEvent, &uAppStreamPlayer::setEvent);
}

void uAppStreamPlayer::setEvent(s32 event) {
  mEvent = event;
  sAppSound* sound = sAppSound::get();
  // The event is already stored, so getEvent returns it even when this check ends the call.
  if (!sound || (mChannel != 0 && mChannel != 1)) return;
  switch (event) {
    case EVENT_PLAY: sound->playStream(mChannel, mNo); break;
    case EVENT_STOP: sound->stopStream(mChannel, mNo, sAppSound::ANY_OWNER); break;
    case EVENT_FADE_OUT: sound->stopStreamFadeOrAll(mChannel, mNo, FADE_OUT_MS, sAppSound::ANY_OWNER); break;
    // Other values, 0 included, are stored without a sound call.
    default: break;
  }
}
