// The dance movie (command 547): a movie unit of the player's own on move
// line 22, played full screen at 60 frames a second behind a skip button
// that jumps to its last part, then the screen back to black and 30 frames.
#include <cmath>
#include <memory>

#include "engine/core/sResource.h"
#include "engine/framework/cUnitRef.h"
#include "engine/movie/rMovie.h"
#include "engine/movie/uMovie.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/uScriptPlayer.h"

namespace {

using Player = uScriptPlayer;

constexpr u32 kDanceLine = 22;
constexpr u32 kSysMovieShown = 2, kSysSecondDance = 48;
constexpr s32 kSkipTo = 96000;  // ms: the dance's last part

// Made while a dance plays only: a standing reference would sit in the
// references' global list from start-up.
std::unique_ptr<cUnitRef<uMovie>> gDance;
// The system save has no place for it yet: seen is kept for the run.
bool gDanceSeen = false;

void setSystemFlag(u32 bit, bool on) {
  if (sAppFlag* flags = sAppFlag::get()) on ? flags->onFlag(0, bit) : flags->offFlag(0, bit);
}
sMobileSkeletonMain* mainSystem() { return kxCast<sMobileSkeletonMain>(sMain::get()); }

// The movie's volume: the sound system's total and music masters, and the
// headphone gain when headphones are in; left alone while music is muted.
void applyVolume(uMovie* movie) {
  const sAppSound* sound = sAppSound::get();
  if (!sound || sound->isBgmMute()) return;
  f32 volume = sound->getTotalMasterVolume() * sound->getMasterVolume(sSound::MASTER_BGM);
  if (sound->isHeadphones()) {
    const f32 g = getDefaultGainDb();
    volume *= g <= -96.0f ? 0.0f : std::pow(10.0f, g / 20.0f);
  }
  movie->setVolume(volume);
}

void cmdDance(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }

void routineDance(Player* p) {
  sAppUnit* units = sAppUnit::get();
  uMovie* movie = gDance ? gDance->get() : nullptr;
  if (movie && movie->getStatus() == uMovie::STATUS_PLAYING) applyVolume(movie);
  switch (p->mRoutineNo) {
    case 0: {
      const bool second = sAppFlag::isSystemFlag(kSysSecondDance);
      if (units) {
        if (!units->isExistSkipGUI()) units->createSkipGUI();
        const sAppSaveData* save = sAppSaveData::get();
        units->setSkipGUIDisp(second || gDanceSeen || (save && save->getSkipMode() == 2));
      }
      uMovie* unit = new uMovie;
      if (!units || !units->addUnit(unit, kDanceLine, 0)) {
        delete unit;
        p->mRoutineNo = 5;  // nothing to play: the screen comes back as at the end
        break;
      }
      gDance = std::make_unique<cUnitRef<uMovie>>(unit);
      sResource* resource = sResource::get();
      cResource* r = resource ? resource->requestResource(&rMovie::DTI, second ? "movie\\dance01" : "movie\\dance00",
                                                          sResource::REQUEST_NOW)
                              : nullptr;
      unit->setResource(static_cast<rMovie*>(r));
      if (r) r->release();  // the unit holds its own
      unit->setRenderMode(1);
      unit->prepare();
      if (sMobileSkeletonMain* main = mainSystem()) {
        main->setRenderMode(false);
        main->setFrameRateMode(true);
      }
      setSystemFlag(kSysMovieShown, true);
      p->mRoutineNo = 1;
      break;
    }
    case 1:
      if (!movie || movie->getStatus() == uMovie::STATUS_NONE) {
        p->mRoutineNo = 4;  // the movie did not open: ended
      } else if (movie->getStatus() == uMovie::STATUS_READY) {
        movie->play();
        p->mRoutineNo = 2;
      }
      break;
    case 2:
      if (movie && movie->getStatus() == uMovie::STATUS_PLAYING) {
        sAppFade* fades = sAppFade::get();
        if (uMasterFader* f = fades ? fades->mpMasterFader[APP_DISP_M].get() : nullptr)
          f->request(f->getColor(), 1.0f, 0.0f, 8.0f);
        p->mRoutineNo = 3;
      } else if (!movie || movie->getStatus() == uMovie::STATUS_STOPPED || movie->getStatus() == uMovie::STATUS_NONE) {
        p->mRoutineNo = 4;
      }
      break;
    case 3:
      // A movie that ends before its last part (a shorter one) ends the wait too.
      if (!movie || movie->getTime() > kSkipTo || movie->getStatus() == uMovie::STATUS_STOPPED) {
        if (units) units->setSkipGUIDisp(false);
        p->mRoutineNo = 4;
      } else if (units && units->isSkipDecided()) {
        movie->seek(kSkipTo);
        units->setSkipGUIDisp(false);
        p->mRoutineNo = 4;
      }
      break;
    case 4:
      if (movie && movie->getStatus() != uMovie::STATUS_STOPPED && movie->getStatus() != uMovie::STATUS_NONE) break;
      if (movie) {
        movie->stop();
        movie->close();
        movie->kill();
      }
      gDance.reset();
      if (sAppFade* fades = sAppFade::get())
        if (uMasterFader* f = fades->mpMasterFader[APP_DISP_M].get()) f->request(KxColor(0, 0, 0, 255), 1.0f, 1.0f, 0.0f);
      p->mRoutineNo = 5;
      break;
    default:
      if (sMobileSkeletonMain* main = mainSystem()) {
        main->setRenderMode(true);
        main->setFrameRateMode(false);
      }
      setSystemFlag(kSysMovieShown, false);
      gDanceSeen = true;
      p->endExtendRoutine();
      break;
  }
}

}  // namespace

void uScriptPlayer::installMovieCommands() {
  setHandler(547, cmdDance);
  setRoutine(547, routineDance);
}

bool uScriptPlayer::isDanceSeen() { return gDanceSeen; }
