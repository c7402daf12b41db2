#include "game/movie/uMovieAnime.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "engine/core/KxDebugReport.h"
#include "game/framework/sAppFlag.h"

KX_DEFINE_DTI(uMovieAnime, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uMovieAnime);

namespace {
std::atomic<f32> gPlayFrames{uMovieAnime::DEFAULT_PLAY_FRAMES};
}  // namespace

void uMovieAnime::setPlayFrames(f32 frames) { gPlayFrames.store(frames > 0.0f ? frames : 0.0f); }
f32 uMovieAnime::getPlayFrames() { return gPlayFrames.load(); }

void uMovieAnime::setup() {
  mTable.load();
  mIsSetup = true;
  uAppUnit::setup();
  if (mKillAtEnd) start(mAnimeNo, true);
}

void uMovieAnime::move() {
  if (mRoutine.isExecute()) mFrame = s32(mPlayTime / (mFps > 0.0f ? 30.0f / mFps : 1.0f));
  mRoutine.run(this);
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

void uMovieAnime::routineLoad() { mRoutine.set(this, &uMovieAnime::routineBegin, 1); }

void uMovieAnime::routineBegin() {
  mIsStarted = true;
  if (mPrepareOnly) {
    mRoutine.clear();
    return;
  }
  playStep();
  mRoutine.set(this, &uMovieAnime::routineWait, 1);
}

void uMovieAnime::playStep() { mPlayTime = 0.0f; }

void uMovieAnime::routineWait() {
  mPlayTime += getDeltaTime();
  if (mPlayTime < getPlayFrames()) return;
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
  if (sAppFlag* flags = sAppFlag::get(); flags && mAnimeNo >= 0) flags->mAnimeFlag.on(u32(mAnimeNo));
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
  if (mFadeFrame > 0 && mFadeLevel > 0.0f) return;
  mRoutine.clear();
  if (mKillAtEnd) kill();
}
