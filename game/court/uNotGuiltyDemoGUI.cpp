#include "game/court/uNotGuiltyDemoGUI.h"

#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"

KX_DEFINE_DTI(uNotGuiltyDemoGUI, uDemoGUI, 0);

uNotGuiltyDemoGUI::~uNotGuiltyDemoGUI() {
  removeArchive();
  if (sAppSound* sound = sAppSound::get()) sound->stopStreamFadeOrAll(STREAM_CHANNEL, -1, FADE_MS);
}

void uNotGuiltyDemoGUI::request(s32 variant) {
  mVariant = variant == 1 ? 1 : 0;
  removeArchive();
  const char* archive = getArchivePath(mVariant, isListedBg());
  if (sAppResource* res = sAppResource::get()) {
    res->addArchive(ARCHIVE_LIST, archive, true);
    mpArchive = archive;  // a failed request leaves an entry too
  }
  setStep(1);
}

void uNotGuiltyDemoGUI::move() {
  uDemoGUI::move();
  switch (getStep()) {
    case 1: {
      const sAppResource* res = sAppResource::get();
      if (res && !res->isLoadedAllArchive()) return;
      loadScheduler(getTimelinePath(mVariant, isListedBg()), true);
      play();
      setStep(2);
      return;
    }
    case 2:
      if (!isTimelineEnd()) return;
      setScheduler(nullptr);
      removeArchive();
      if (sAppSound* sound = sAppSound::get()) sound->stopStreamFade(STREAM_CHANNEL, STREAM_NO, FADE_MS);
      setStep(0);
      return;
    default:
      return;
  }
}

void uNotGuiltyDemoGUI::kill() {
  removeArchive();
  uDemoGUI::kill();
}

void uNotGuiltyDemoGUI::onTimelineEvent(s32 value) {
  sAppSound* sound = sAppSound::get();
  if (!sound) return;
  if (value == 0) sound->playStream(STREAM_CHANNEL, STREAM_NO);
  if (value == 1) sound->stopStreamFade(STREAM_CHANNEL, STREAM_NO, FADE_MS);
}

void uNotGuiltyDemoGUI::removeArchive() {
  if (!mpArchive) return;
  if (sAppResource* res = sAppResource::get()) res->removeArchive(mpArchive);
  mpArchive = nullptr;
}
