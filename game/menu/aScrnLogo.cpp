/*
 * Runs as a small state machine on mRno, advanced by update one state at a time. start puts the
 * master fader to black, creates the logo unit and silences sound; update then lifts the fade,
 * shows the logo and runs its timer, covers the picture again and asks the area system for the
 * title. The fader is shared with the other screens, so the states wait on its busy flag before
 * they go on. The destructor deletes the logo unit that start created.
 */
#include "game/menu/aScrnLogo.h"

#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/sound/sSound.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/uDrologoGUI.h"

KX_DEFINE_DTI(aScrnLogo, aAppArea, 0);

namespace {

const KxColor kOpaqueBlack(0, 0, 0, 255);

uMasterFader* masterFader() {
  sAppFade* fade = sAppFade::get();
  return fade ? fade->mpMasterFader[APP_DISP_M].get() : nullptr;
}

void requestMaster(const KxColor& color, f32 from, f32 to, f32 frames) {
  if (uMasterFader* m = masterFader()) m->request(color, from, to, frames);
}

bool isFadeBusy() {
  const sAppFade* fade = sAppFade::get();
  return fade && fade->isBusy();
}

}  // namespace

aScrnLogo::~aScrnLogo() {
  if (sAppUnit* units = sAppUnit::get()) units->deleteDrologoGUI();
}

bool aScrnLogo::isReady() {
  if (!aAppArea::isReady()) return false;
  if (sAppResource* resource = sAppResource::get(); resource && (resource->getFlag() & sAppResource::FLAG_ARCHIVE))
    resource->addArchive(sAppResource::LIST_MODE, ARCHIVE_PATH, false);
  return true;
}

// The cover goes on in zero frames, so nothing shows before STATE_FADE_IN lifts it.
void aScrnLogo::start() {
  aAppArea::start();
  if (sAppCamera* camera = sAppCamera::get()) {
    camera->resetCamera();
    camera->setCamera(nullptr);
  }
  if (sAppUnit* units = sAppUnit::get()) {
    units->createDrologoGUI();
    mpLogo = units->getDrologoGUI();
  }
  mRno = STATE_FADE_IN;
  if (sAppFade* fade = sAppFade::get()) fade->fadeOutMaster(0.0f);
  if (sSound* sound = sSound::get()) {
    sound->stopSe(nullptr, -1, sSound::ANY_OWNER, false);
    sound->stopStream(nullptr, -1, sSound::ANY_OWNER, false);
    sound->stopAllSe();
    sound->stopAllStream();
  }
}

void aScrnLogo::update() {
  aAppArea::update();
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  const sAppPad::cPad* pad = sAppPad::getPlayerTable();
  uDrologoGUI* logo = mpLogo.get();
  switch (mRno) {
    case STATE_FADE_IN:
      if (isFadeBusy()) break;
      // Reuses the fader's present colour so the fade lifts from whatever covers the screen. The
      // next state does not wait for it: the 30 frames of fade run inside the 90 of the hold.
      if (uMasterFader* m = masterFader()) m->request(m->getColor(), 1.0f, 0.0f, FADE_FRAMES);
      mRno = STATE_SHOW;
      break;
    case STATE_SHOW:
      if (logo) {
        logo->setShown(true);
        logo->startTimer(HOLD_FRAMES);
      }
      mRno = STATE_HOLD;
      break;
    case STATE_HOLD:
      // Without a logo there is no timer to wait for, so the screen moves on instead of hanging
      // here.
      if (!logo || logo->isTimerEnd()) {
        requestMaster(kOpaqueBlack, 0.0f, 1.0f, FADE_FRAMES);
        mRno = STATE_FADE_OUT;
      } else if (logo->isSkippable() &&
                 ((touch && touch->mTrigger == 1) || (pad && pad->isTrigger(PAD_ENTRY_TOUCH)))) {
        requestMaster(kOpaqueBlack, 0.0f, 1.0f, 0.0f);
        mRno = STATE_FADE_OUT;
      }
      break;
    case STATE_FADE_OUT:
      // A tap passes the wait while the fade still runs; the zero-frame request below then
      // completes the cover before the switch.
      if (isFadeBusy() && !(touch && touch->mTap)) break;
      requestMaster(kOpaqueBlack, 0.0f, 1.0f, 0.0f);
      // The switch itself happens at the end of the area system's update.
      if (sAppArea* area = sAppArea::get()) area->sArea::request(&aScrnTitleIOS::DTI);
      // update has no case for this state, so the title is requested once.
      mRno = STATE_LEAVE;
      break;
    default:
      break;
  }
}
