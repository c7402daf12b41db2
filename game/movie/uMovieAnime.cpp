#include "game/movie/uMovieAnime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/KxDebugReport.h"
#include "engine/core/sResource.h"
#include "engine/movie/rMovie.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uMovieAnime, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uMovieAnime);

uMovieAnime::~uMovieAnime() { cleanUp(); }

void uMovieAnime::setup() {
  mTable.load();
  uMovie* movie = new uMovie;
  movie->setDrawView(MOVIE_VIEW_MASK);
  movie->setDraw(false);
  sAppUnit* units = sAppUnit::get();
  if (!units || !units->addUnit(movie, MOVIE_LINE, 0)) {
    delete movie;
    kill();
    return;
  }
  mMovie = movie;
  mIsSetup = true;
  uAppUnit::setup();
  if (mKillAtEnd) start(mAnimeNo, true);
}

void uMovieAnime::move() {
  uMovie* movie = mMovie.get();
  if (!movie) {
    mRoutine.clear();
    return;
  }
  if (mRoutine.isExecute()) {
    const f32 fps = mFps > 0.0f ? mFps : DEFAULT_FPS;
    mFrame = s32(f32(movie->getTime()) / (1000.0f / fps));
    // The music's volume each frame (left alone while music is muted); the
    // end's fade scales it down.
    if (const sAppSound* sound = sAppSound::get()) {
      if (!sound->isBgmMute()) {
        f32 volume = sound->getTotalMasterVolume() * sound->getMasterVolume(sSound::MASTER_BGM);
        if (sound->isHeadphones()) {
          const f32 g = getDefaultGainDb();
          volume *= g <= -96.0f ? 0.0f : std::pow(10.0f, g / 20.0f);
        }
        movie->setVolume(volume);
      }
    } else {
      movie->setVolume(1.0f);
    }
  }
  mRoutine.run(this);
}

void uMovieAnime::kill() {
  const bool fixed = isFix();
  uAppUnit::kill();
  if (!fixed) cleanUp();
}

void uMovieAnime::cleanUp() {
  if (uMovie* movie = mMovie.get()) {
    movie->close();
    movie->kill();
  }
  mMovie = nullptr;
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
  const APP_PARAM_ID_ANIME::PARAM* row = n >= 0 ? mTable.row(u32(n)) : nullptr;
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
  std::snprintf(mMoviePath, sizeof mMoviePath, "movie\\%s", row->path.c_str());
  nAppPicture::subtitlePaths(row->subtitlePath.c_str(), mMessagePath, mSubtitlePath);
  mBgmNo = s32(row->bgmNo);
  mGalleryBgmNo = s32(row->galleryBgmNo);
  mFps = row->fps > 0.0f ? row->fps : DEFAULT_FPS;
  mIsNoise = row->isNoise != 0;
  mIsPlaySe = row->isPlaySe != 0;
  mIsDisableSkip = row->isDisableSkip != 0;
  mKillAtEnd = killAtEnd;
  mIsRunning = true;
  mIsStarted = false;
  mPrepareOnly = false;
  mPlayTime = 0.0f;
  mFrame = 0;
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

void uMovieAnime::routineCover() {
  mIsRunning = true;
  mRoutine.set(this, &uMovieAnime::routineLoad, 1);
}

void uMovieAnime::routineLoad() {
  uMovie* movie = mMovie.get();
  sResource* resource = sResource::get();
  cResource* got = movie && resource ? resource->requestResource(&rMovie::DTI, mMoviePath, sResource::REQUEST_NOW) : nullptr;
  if (!got) {
    // Ended as an ended movie is, so that the screen and the owner go on.
    nativeDebugPrintf(KX_DEBUG_ERROR, "uMovieAnime: movie %s does not load\n", mMoviePath);
    mLoadFailed = true;
    mIsStarted = false;
    mRno = 0;
    mRoutine.set(this, &uMovieAnime::routineEnd, 1);
    return;
  }
  movie->setResource(static_cast<rMovie*>(got));
  movie->setRenderMode(1);
  movie->prepare();
  got->release();  // the movie unit holds its own
  mRoutine.set(this, &uMovieAnime::routineBegin, 1);
}

void uMovieAnime::routineBegin() {
  mIsStarted = true;
  if (mPrepareOnly) {
    mRoutine.clear();
    return;
  }
  playStep();
  mRoutine.set(this, &uMovieAnime::routineWait, 1);
}

void uMovieAnime::playStep() {
  mPlayTime = 0.0f;
  if (uMovie* movie = mMovie.get()) {
    movie->setDraw(true);
    movie->play();
  }
}

void uMovieAnime::routineWait() {
  mPlayTime += getDeltaTime();
  uMovie* movie = mMovie.get();
  // Not opened yet (the player still closing the last movie): the play asks again.
  if (movie && movie->getStatus() == uMovie::STATUS_SET) movie->play();
  // At the end, stopped, or dropped by the native player (nothing to wait for).
  const s32 status = movie ? movie->getStatus() : uMovie::STATUS_STOPPED;
  if (status != uMovie::STATUS_STOPPED && status != uMovie::STATUS_NONE) return;
  mIsRunning = false;
  mIsStarted = false;
  if (mHoldAtEnd)
    mRoutine.clear();
  else
    mRoutine.set(this, &uMovieAnime::routineEnd, 1);
}

void uMovieAnime::endStep0() {
  mIsRunning = false;
  mIsStarted = false;
  if (sAppFlag* flags = sAppFlag::get(); flags && mAnimeNo >= 0 && !mLoadFailed) flags->mAnimeFlag.on(u32(mAnimeNo));
  mFadeLevel = 1.0f;
  mFadeStep = mFadeFrame > 0 ? -1.0f / f32(mFadeFrame) : -1.0f;
  mRno = 1;
}

void uMovieAnime::routineEnd() {
  if (mRno == 0) {
    endStep0();
    return;
  }
  mFadeLevel = std::max(mFadeLevel + mFadeStep * getDeltaTime(), 0.0f);
  // The volume reaches nothing over the fade frames; with 0 frames at once.
  uMovie* movie = mMovie.get();
  if (movie) movie->setVolume(movie->getVolume() * mFadeLevel);
  if (mFadeFrame > 0 && mFadeLevel > 0.0f) return;
  if (movie) {
    movie->stop();
    movie->close();
    movie->setDraw(false);
  }
  mRoutine.clear();
  if (mKillAtEnd) kill();
}
