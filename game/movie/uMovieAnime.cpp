#include "game/movie/uMovieAnime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/uEffect2D.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "engine/movie/rMovie.h"
#include "engine/movie/rSubtitles.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uFader.h"
#include "game/movie/uSubtitlesGUI.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uMovieAnime, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uMovieAnime);

namespace {

const KxColor kBlack(0, 0, 0, 255);

sMobileSkeletonMain* mainSystem() { return kxCast<sMobileSkeletonMain>(sMain::get()); }

uMasterFader* mainFader() {
  sAppFade* fades = sAppFade::get();
  return fades ? fades->mpMasterFader[APP_DISP_M].get() : nullptr;
}

void setSystemFlag(u32 bit, bool on) {
  if (sAppFlag* flags = sAppFlag::get()) on ? flags->onFlag(0, bit) : flags->offFlag(0, bit);
}

// "movie\%s"-style paths of a row, in the language of setting 0, cut to 63.
void localPath(char* out, const char* format, const char* name) {
  char raw[sGUI::PATH_SIZE];
  std::snprintf(raw, sizeof raw, format, name);
  char localised[sGUI::PATH_SIZE];
  const sGUI* gui = sGUI::get();
  if (!gui || !gui->replaceLanguagePath(localised, raw, 0)) std::snprintf(localised, sizeof localised, "%s", raw);
  const size_t n = std::min(std::strlen(localised), size_t(uMovieAnime::PATH_LENGTH));
  std::memcpy(out, localised, n);
  out[n] = '\0';
}

template <class R>
R* requestNow(const char* path) {
  sResource* resources = sResource::get();
  cResource* got = resources && path[0] ? resources->requestResource(&R::DTI, path, sResource::REQUEST_NOW) : nullptr;
  R* typed = kxCast<R>(got);
  if (!typed && got) got->release();
  return typed;
}

template <class R>
void releaseResource(R*& resource) {
  if (resource) resource->release();
  resource = nullptr;
}

}  // namespace

uMovieAnime::~uMovieAnime() { cleanUp(); }

void uMovieAnime::setup() {
  mTable.load();
  sAppUnit* units = sAppUnit::get();
  if (!units) {
    kill();
    return;
  }
  if (mUseFader) {
    uMasterFader* fader = new uMasterFader;
    if (!units->addUnit(fader, FADER_LINE, 0)) {
      delete fader;
      kill();
      return;
    }
    mFader = fader;
  }
  uMovie* movie = new uMovie;
  movie->setDrawView(MOVIE_VIEW_MASK);
  movie->setDraw(false);
  if (!units->addUnit(movie, MOVIE_LINE, 0)) {
    delete movie;
    kill();
    return;
  }
  mMovie = movie;
  uSubtitlesGUI* window = new uSubtitlesGUI;
  if (units->addUnit(window, SUBTITLE_LINE, 0)) {
    window->hide();
    mSubtitlesGUI = window;
  } else {
    delete window;  // the movie plays without subtitles
  }
  mIsSetup = true;
  uAppUnit::setup();
  // A refused movie of the hub ends at once: its owner waits while the unit stands.
  if (mKillAtEnd && !start(mAnimeNo, true)) kill();
}

void uMovieAnime::move() {
  uMovie* movie = mMovie.get();
  if (!movie) {
    mRoutine.clear();
    return;
  }
  if (mRoutine.isExecute()) {
    // A rate of 0 or less would divide by nothing: the default rate.
    const f32 fps = mFps > 0.0f ? mFps : DEFAULT_FPS;
    mFrame = s32(f32(movie->getTime()) / (1000.0f / fps));
    // The music's volume each frame (left alone while music is muted); the
    // end's fade scales it down.
    const sAppSound* sound = sAppSound::get();
    if (sound && !sound->isBgmMute()) {
      f32 volume = sound->getTotalMasterVolume() * sound->getMasterVolume(sSound::MASTER_BGM);
      if (sound->isHeadphones()) {
        const f32 g = getDefaultGainDb();
        volume *= g <= -96.0f ? 0.0f : std::pow(10.0f, g / 20.0f);
      }
      movie->setVolume(volume);
    }
  }
  mRoutine.run(this);
}

void uMovieAnime::kill() {
  const bool fixed = isFix();
  uAppUnit::kill();
  if (!fixed) cleanUp();
}

void uMovieAnime::releaseSubtitles() {
  releaseResource(mpSubtitles);
  releaseResource(mpMessages);
}

void uMovieAnime::cleanUp() {
  // Once: the destructor runs after a kill, when another movie may have
  // loaded the movie sound and shown the skip button again.
  if (mCleanedUp) return;
  mCleanedUp = true;
  if (uMovie* movie = mMovie.get()) {
    movie->close();
    movie->kill();
  }
  mMovie = nullptr;
  if (uMasterFader* fader = mFader.get()) fader->kill();
  mFader = nullptr;
  if (uSubtitlesGUI* window = mSubtitlesGUI.get()) window->kill();
  mSubtitlesGUI = nullptr;
  if (uEffect2D* noise = mNoise.get()) noise->kill();
  mNoise = nullptr;
  releaseSubtitles();
  releaseResource(mpNoiseEffect);
  if (sAppSound* sound = sAppSound::get()) {
    sound->stopSe(SE_KIND, 0);
    sound->releaseSe(SE_KIND);
  }
  sAppUnit* units = sAppUnit::get();
  if (units && units->isExistSkipGUI()) units->setSkipGUIDisp(false);
}

void uMovieAnime::setAnimeNo(s32 n) {
  mAnimeNo = n;
  mKillAtEnd = true;
  mIsRunning = true;
}

bool uMovieAnime::start(s32 n, bool killAtEnd) {
  if (mRoutine.isExecute()) return false;
  if (mPrepareOnly && mIsStarted) {
    mPrepareOnly = false;
    mKillAtEnd = killAtEnd;
    mIsRunning = true;
    playStep();
    mRoutine.set(this, &uMovieAnime::routineWait, 0);
    return true;
  }
  mTable.load();
  // The number comes from scripts and the extras: it indexes the table and
  // the anime flags, so one outside either is refused.
  const APP_PARAM_ID_ANIME::PARAM* row = n >= 0 && n < ANIME_NUM ? mTable.row(u32(n)) : nullptr;
  if (!row || row->path.c_str()[0] == '\0') {
    // A refused movie leaves nothing running, so that its owner goes on.
    if (!mIsRefused) nativeDebugPrintf(KX_DEBUG_ERROR, "uMovieAnime: movie %d refused\n", n);
    mIsRefused = true;
    mIsRunning = false;
    mIsStarted = false;
    mPrepareOnly = false;
    return false;
  }
  mIsRefused = false;
  mAnimeNo = n;
  localPath(mMoviePath, "movie\\%s", row->path.c_str());
  const char* subtitle = row->subtitlePath.c_str();
  localPath(mMessagePath, "msg\\subtitles\\%s_jpn", subtitle);
  localPath(mSubtitlePath, "movie\\subtitles\\%s_jpn", subtitle);
  mBgmNo = s32(row->bgmNo);
  mGalleryBgmNo = s32(row->galleryBgmNo);
  mFps = row->fps;
  mIsNoise = row->isNoise != 0;
  mIsPlaySe = row->isPlaySe != 0;
  mIsDisableSkip = row->isDisableSkip != 0;
  mKillAtEnd = killAtEnd;
  mIsRunning = true;
  mIsStarted = false;
  mPrepareOnly = false;
  mFrame = 0;
  mSubtitleIndex = 0;
  mLoadFailed = false;
  mRoutine.set(this, &uMovieAnime::routineCover, 0);
  return true;
}

bool uMovieAnime::prepare(s32 n) {
  if (!start(n, false)) return false;
  mPrepareOnly = true;
  return true;
}

void uMovieAnime::requestEnd() {
  mIsStarted = false;
  mRoutine.set(this, &uMovieAnime::routineEnd, 0);
  if (mIsImmediate) endStep0();
}

void uMovieAnime::forceEnd() {
  mIsRunning = false;
  mHoldAtEnd = false;
  requestEnd();
}

bool uMovieAnime::isSeen() const {
  const sAppFlag* flags = sAppFlag::get();
  return flags && mAnimeNo >= 0 && mAnimeNo < ANIME_NUM && flags->mAnimeFlag.is(u32(mAnimeNo));
}

bool uMovieAnime::isSkipOffered() const { return mSkippable && !mIsDisableSkip && isSeen(); }

void uMovieAnime::setSkipButton(bool on) const {
  if (sAppUnit* units = sAppUnit::get()) units->setSkipGUIDisp(on);
}

void uMovieAnime::routineCover() {
  if (uMasterFader* fader = mFader.get()) fader->request(kBlack, 0.0f, 1.0f, 0.0f);
  if (uMasterFader* fader = mainFader()) fader->request(fader->getColor(), 1.0f, 0.0f, 0.0f);
  if (sMobileSkeletonMain* main = mainSystem()) main->setRenderMode(false);
  setSystemFlag(SYS_MOVIE_SHOWN, true);
  mIsRunning = true;
  if (uMovie* movie = mMovie.get(); movie && mIsImmediate) {
    movie->mDrawPass = 10;
    movie->mDrawPriority = 255;
  }
  mRoutine.set(this, &uMovieAnime::routineLoad, 1);
}

void uMovieAnime::routineLoad() {
  uMovie* movie = mMovie.get();
  rMovie* resource = movie ? requestNow<rMovie>(mMoviePath) : nullptr;
  if (!resource) {
    // Ended as an ended movie is, so that the screen comes back and the owner goes on.
    nativeDebugPrintf(KX_DEBUG_ERROR, "uMovieAnime: movie %s does not load\n", mMoviePath);
    mLoadFailed = true;
    mIsStarted = false;
    mRoutine.set(this, &uMovieAnime::routineEnd, 1);
    return;
  }
  movie->setResource(resource);
  const char* path = resource->getPath();
  if (KxString::findNoCase(path, "movie\\kw_") || KxString::findNoCase(path, "movie\\dance"))
    if (sMobileSkeletonMain* main = mainSystem()) main->setFrameRateMode(true);
  movie->setRenderMode(1);
  movie->prepare();
  releaseSubtitles();
  // Missing subtitles are no fault: the movie plays without them.
  mpSubtitles = requestNow<rSubtitles>(mSubtitlePath);
  mpMessages = requestNow<rGUIMessage>(mMessagePath);
  sAppSound* sound = sAppSound::get();
  if (sound) sound->loadSe(SE_KIND);
  if (mIsNoise) {
    rArchive* archive = requestNow<rArchive>(NOISE_ARCHIVE);
    releaseResource(mpNoiseEffect);
    mpNoiseEffect = requestNow<rEffect2D>(NOISE_EFFECT);
    if (uEffect2D* old = mNoise.get()) old->kill();
    uEffect2D* noise = new uEffect2D;
    sAppUnit* units = sAppUnit::get();
    if (!units || !units->addUnit(noise, EFFECT_LINE, 0)) {
      delete noise;
      debugReport(&gKxDebugChannel, "%s::setup() Can't created filter effect unit.\n", DTI.getName());
    }
    noise->setEffect2D(mpNoiseEffect, 1u, ~0u);
    mNoise = noise;
    if (archive) archive->release();
  }
  resource->release();  // the movie unit holds its own
  mRoutine.set(this, &uMovieAnime::routineBegin, 1);
}

void uMovieAnime::routineBegin() {
  // A movie already ready (state 3) plays as an opening one does; waiting
  // for it would wait for ever, since nothing else moves it on.
  mIsStarted = true;
  if (mPrepareOnly) {
    mRoutine.clear();
    return;
  }
  playStep();
  mRoutine.set(this, &uMovieAnime::routineWait, 1);
  if (mIsPlaySe && !sAppFlag::isSystemFlag(SYS_NO_START_SE))
    if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, 0);
  setSystemFlag(SYS_NO_START_SE, false);
}

void uMovieAnime::playStep() {
  if (uMasterFader* fader = mFader.get()) fader->request(fader->getColor(), 1.0f, 0.0f, 0.0f);
  if (uMovie* movie = mMovie.get()) {
    movie->setDraw(true);
    movie->play();
  }
  mSubtitleIndex = 0;
  setSkipButton(isSkipOffered());
}

void uMovieAnime::walkSubtitles() {
  uSubtitlesGUI* window = mSubtitlesGUI.get();
  if (!mpSubtitles || !window) return;
  const sScenario* scenario = sScenario::get();
  if (scenario && !scenario->mAnimeSubTitle) {
    window->hide();
    return;
  }
  const s32 i = mpSubtitles->findSubtitle(mSubtitleIndex, mFrame);
  if (i != -1) {
    mSubtitleIndex = i;
    window->setText(mpMessages ? mpMessages->getMessage(i) : "");
    window->show();
    mSubtitleIndex = i + 1;
  }
  if (mpSubtitles->isPastOffFrame(mSubtitleIndex, mFrame)) window->hide();
}

void uMovieAnime::routineWait() {
  uMovie* movie = mMovie.get();
  // Not opened yet (the native player still closing the last movie): the play asks again.
  if (movie && movie->getStatus() == uMovie::STATUS_SET) movie->play();
  walkSubtitles();
  bool ended = false;
  sAppUnit* units = sAppUnit::get();
  if (isSkipOffered() && units && units->isSkipDecided()) {
    ended = true;
  } else {
    // At the end, stopped, or dropped by the native player (nothing to wait for).
    const s32 status = movie ? movie->getStatus() : uMovie::STATUS_STOPPED;
    ended = status == uMovie::STATUS_STOPPED || status == uMovie::STATUS_NONE;
  }
  if (!ended) return;
  mIsRunning = false;
  mIsStarted = false;
  if (mHoldAtEnd)
    mRoutine.clear();
  else
    mRoutine.set(this, &uMovieAnime::routineEnd, 1);
  setSkipButton(false);
}

void uMovieAnime::endStep0() {
  mIsRunning = false;
  mIsStarted = false;
  if (sAppFlag* flags = sAppFlag::get(); flags && !mLoadFailed && mAnimeNo >= 0 && mAnimeNo < ANIME_NUM)
    flags->mAnimeFlag.on(u32(mAnimeNo));
  setSkipButton(false);
  mFadeLevel = 1.0f;
  // The level only falls: without a fade length it is gone at the first step.
  mFadeStep = mFadeFrame > 0 ? -1.0f / f32(mFadeFrame) : -1.0f;
  if (uMasterFader* fader = mFader.get()) fader->request(kBlack, 0.0f, 1.0f, f32(std::max(mFadeFrame, 0)));
  mRno = 1;
}

void uMovieAnime::routineEnd() {
  if (mRno == 0) {
    endStep0();
    return;
  }
  mFadeLevel = mFadeFrame > 0 ? std::max(mFadeLevel + mFadeStep * getDeltaTime(), 0.0f) : 0.0f;
  uMovie* movie = mMovie.get();
  if (movie) movie->setVolume(movie->getVolume() * mFadeLevel);
  if (const uMasterFader* fader = mFader.get(); fader && fader->isRunning()) return;
  endCleanUp();
}

void uMovieAnime::endCleanUp() {
  if (uSubtitlesGUI* window = mSubtitlesGUI.get()) window->hide();
  if (uMovie* movie = mMovie.get()) {
    movie->stop();
    movie->close();
    movie->setDraw(false);
  }
  if (sAppSound* sound = sAppSound::get()) {
    sound->stopSe(SE_KIND, 0);
    sound->releaseSe(SE_KIND);
  }
  if (uMasterFader* fader = mainFader()) fader->request(kBlack, 1.0f, 1.0f, 0.0f);
  if (sMobileSkeletonMain* main = mainSystem()) main->setFrameRateMode(false);
  setSystemFlag(SYS_MOVIE_SHOWN, false);
  if (sMobileSkeletonMain* main = mainSystem()) main->setRenderMode(true);
  mRoutine.clear();
  if (mKillAtEnd) kill();
}
