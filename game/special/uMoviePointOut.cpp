/*
 * Plays one movie channel at a time through a movie unit and covers each gap with TV noise.
 * Requests from the owner set a routine and reset mStep; move() first refreshes mFrame, then runs
 * that routine. A start goes through moveStartMovie, movePrepareMovie and movePlayMovie to
 * moveWatch, which falls to moveIdle when the movie ends. A channel switch runs its own step
 * machine and returns to moveWatch, while a failed load ends in moveIdle. mpMovie holds the loaded
 * resource, and the movie, noise and effect units are held by unit references that are cleared
 * when the units are killed.
 */
#include "game/special/uMoviePointOut.h"

#include <cstdio>

#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeTime.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/uEffect2D.h"
#include "engine/gui/sGUI.h"
#include "engine/movie/rMovie.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"

KX_DEFINE_DTI(uMoviePointOut, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uMoviePointOut);

namespace {
constexpr u32 ALL_MATERIALS = 0xffffffffu;
}  // namespace

// Whole seconds count 30 frames and the rest one frame per 33 ms, so 2500 ms gives 60 + 500 / 33 =
// 75. The last 10 ms of a second already reach the next second's first frame: 990 ms and 1000 ms
// both give 30.
u32 uMoviePointOut::frameOfTime(s32 ms) {
  const u32 t = u32(ms);
  return t / 1000u * 30u + t % 1000u / 33u;
}

uMoviePointOut::~uMoviePointOut() { releaseAll(); }

// Runs from both kill() and the destructor. Each reference and pointer is nulled once dropped, so
// a second pass finds nothing to release.
void uMoviePointOut::releaseAll() {
  if (uMovie* m = mpMovieUnit.get()) m->kill();
  mpMovieUnit = nullptr;
  killNoise();
  killEffect(mpPauseEffect);
  killEffect(mpFilterEffect);
  if (mpEffect) mpEffect->release();
  mpEffect = nullptr;
  if (mpMovie) mpMovie->release();
  mpMovie = nullptr;
}

void uMoviePointOut::setup() {
  mParam.load();
  auto* movie = new uMovie;
  movie->setDrawView(MOVIE_VIEW_MASK);
  sAppUnit* units = sAppUnit::get();
  // Until addUnit succeeds the movie unit belongs to this function and is deleted here. Afterwards
  // it is only ended through kill().
  if (!units || !units->addUnit(movie, sAppUnit::LINE_MOVIE, 0)) {
    delete movie;
    kill();
    return;
  }
  mpMovieUnit = movie;
  if (sResource* res = sResource::get())
    mpEffect = kxCast<rEffect2D>(res->requestResource(&rEffect2D::DTI, EFFECT_PATH, sResource::REQUEST_NOW));
  uAppUnit::setup();
  mSetupDone = true;
}

void uMoviePointOut::move() {
  // The frame holds its last value during a seek, so the hit lookup doesn't follow a position that
  // is still moving. This call also drives the seek timeout.
  if (!isSeeking()) mFrame = frameOfTime(getPosition());
  mRoutine.run(this);
}

void uMoviePointOut::kill() {
  uAppUnit::kill();
  releaseAll();
}

s32 uMoviePointOut::getPosition() const {
  const uMovie* m = mpMovieUnit.get();
  return m ? m->getTime() : 0;
}

// ------------------------------------------------------------------ requests

void uMoviePointOut::setMoviePath() {
  // Only a channel of 0 or 1 reaches here: requestStart keeps it below the
  // row's count, which the table keeps at two.
  const char* name = mParam.getMovieName(mKind, mChannelID);
  char localised[sGUI::PATH_SIZE];
  const sGUI* gui = sGUI::get();
  if (!gui || !gui->replaceLanguagePath(localised, name, 0)) std::snprintf(localised, sizeof localised, "%s", name);
  // The prefix takes 6 of the 64 bytes and the terminator one, which leaves 57 characters for the
  // localised name.
  const int n = std::snprintf(mMoviePath, sizeof mMoviePath, "movie\\%s", localised);
  // A cut path could name another file: no path, so the load fails plainly.
  if (n < 0 || size_t(n) >= sizeof mMoviePath) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "%s::setMoviePath() path too long: movie\\%s\n", getDTI()->getName(), localised);
    mMoviePath[0] = '\0';
  }
}

void uMoviePointOut::requestStart(u32 kind, u32 channel) {
  // Refused while any routine other than watch or idle is running, which includes a start, a
  // restart or a shutdown in progress.
  if (isChannelSwitching()) return;
  mKind = kind;
  const u32 num = mParam.getMovieNum(kind);
  // A channel outside the row falls back to 0. The kind and channel must be set before
  // setMoviePath, which reads both.
  mChannelID = channel < num && channel <= 1 ? channel : 0;
  setMoviePath();
  mFrame = 0;
  mPause = mStarted = false;
  mLoadFailed = false;
  setRoutine(&uMoviePointOut::moveStartMovie, 1);
}

// Replays the current kind and channel. Unlike requestStart it doesn't check for a running
// routine, but replaces it.
void uMoviePointOut::restartMovie() {
  setMoviePath();
  mFrame = 0;
  mPause = mStarted = false;
  mLoadFailed = false;
  createTVNoise();
  setRoutine(&uMoviePointOut::moveRestart, 1);
}

void uMoviePointOut::requestChannel(u32 channel) {
  // The request is kept apart from mChannelID, which changes only once the old channel is closed.
  // An invalid channel starts no switch.
  mChannelRequest = channel;
  if (channel < mParam.getMovieNum(mKind) && channel <= 1) setRoutine(&uMoviePointOut::moveSwitchMovie, 1);
}

bool uMoviePointOut::isChannelSwitching() const {
  return mRoutine.isExecute() && !isWatch() && !isIdle();
}

// Does nothing when already paused, so the movie unit gets one pause and the effect is created
// once.
void uMoviePointOut::requestPause() {
  if (mPause) return;
  if (uMovie* m = mpMovieUnit.get()) m->pause();
  mPause = true;
  if (!mpPauseEffect.get())
    mpPauseEffect = createEffect(PAUSE_EFFECT_GROUP);
}

void uMoviePointOut::requestResume() {
  if (!mPause) return;
  if (uMovie* m = mpMovieUnit.get()) m->play();
  mPause = false;
  killEffect(mpPauseEffect);
}

// Plays whatever mPause says and leaves the pause effect up; requestResume is the one that removes
// it.
void uMoviePointOut::resumeMovie() {
  if (uMovie* m = mpMovieUnit.get()) m->play();
  mPause = false;
}

void uMoviePointOut::skipForward(s32 ms) {
  if (!canSkipForward(ms)) return;
  // Starts the clock that isSeeking measures its timeout from.
  mSeekClock = nativeGetTime();
  if (uMovie* m = mpMovieUnit.get()) m->seek(m->getTime() + ms);
}

void uMoviePointOut::skipBack(s32 ms) {
  mSeekClock = nativeGetTime();
  if (uMovie* m = mpMovieUnit.get()) {
    const s32 to = m->getTime() - ms;
    // A step past the beginning lands on 0: at 3000 ms, going back 5000 gives -2000, so the seek
    // goes to 0.
    m->seek(to < 1 ? 0 : to);
  }
}

void uMoviePointOut::stepFrames(u32 n) {
  // 45 frames make 15 * 33 + 1000 = 1495 ms.
  if (uMovie* m = mpMovieUnit.get()) m->seek(m->getTime() + s32(stepOfFrames(n)));
}

bool uMoviePointOut::canSkipForward(s32 ms) const {
  const uMovie* m = mpMovieUnit.get();
  if (!m) return false;
  const s32 duration = m->getDuration();
  if (duration < 0) return false;
  // Unsigned on purpose: a step past the length passes while the position is known.
  return u64(s64(duration) - s64(ms)) > u64(s64(m->getTime()));
}

bool uMoviePointOut::isSeeking() {
  const uMovie* m = mpMovieUnit.get();
  if (!m) return false;
  // A finished seek still counts as seeking while the unit is opening or has a pause pending,
  // since its position hasn't settled.
  if (m->isSeekEnd()) return m->getStatus() == uMovie::STATUS_OPENING || m->getStatus() == uMovie::STATUS_PAUSE_ASKED;
  // With no clock started there is nothing to time, so the wait goes on until the unit reports the
  // seek's end.
  if (mSeekClock == 0) return true;
  if (nativeGetTime() - mSeekClock < SEEK_TIMEOUT_SECONDS) return true;
  mSeekClock = 0;
  // Stays set until the owner clears it through setSeekTimeout.
  mSeekTimeout = true;
  return false;
}

bool uMoviePointOut::isMovieEnd() const {
  const uMovie* m = mpMovieUnit.get();
  return !m || m->getStatus() == uMovie::STATUS_STOPPED;
}

void uMoviePointOut::requestShutdown() { setRoutine(&uMoviePointOut::moveShutdown, 1); }

// ------------------------------------------------------------------ noise and effects

void uMoviePointOut::createTVNoise() {
  // The filter effect goes even when the noise is already up, so the frame of a playing movie
  // never stays over the noise.
  killEffect(mpFilterEffect);
  if (mpNoiseFilter.get()) return;
  auto* noise = new uTVNoiseFilter;
  if (!noise) debugReport(&gKxDebugChannel, "%s::createTVNoise() Can't created TVNoiseFilter", getDTI()->getName());
  noise->setDrawView(NOISE_VIEW_MASK);
  sAppUnit* units = sAppUnit::get();
  if (!units || !units->addUnit(noise, sAppUnit::LINE_FILTER, 0)) {
    delete noise;
    debugReport(&gKxDebugChannel, "%s::createTVNoise() mpNoiseFilter addBottom() failed.\n", getDTI()->getName());
  }
  noise->setPropertyF32("mScaleY", 0.75f);
  noise->setPropertyF32("mNoisePower", 4.5f);
  noise->setPropertyF32("mNoisePowerCroma", 0.0f);
  noise->setPropertyF32("mScaleCrCb", 1.0f);
  noise->setPropertyU32("mScanlineSize", 1);
  noise->setPropertyF32("mScanlineAlpha", 0.5f);
  noise->setPropertyBool("mEnableBlankScan", true);
  noise->setPropertyU8("mBlankAlpha", 48);
  noise->setPropertyF32("mBlankSpeed", 6.0f);
  noise->setPropertyF32("mBlankSize", 128.0f);
  mpNoiseFilter = noise;
}

void uMoviePointOut::killNoise() {
  if (uTVNoiseFilter* n = mpNoiseFilter.get()) n->kill();
  mpNoiseFilter = nullptr;
}

uEffect2D* uMoviePointOut::createEffect(u32 group) {
  auto* effect = new uEffect2D;
  sAppUnit* units = sAppUnit::get();
  if (!units || !units->addUnit(effect, sAppUnit::LINE_EFFECT, 0)) {
    delete effect;
    if (group == PAUSE_EFFECT_GROUP)
      debugReport(&gKxDebugChannel, "%s::requestPause() Can't created pause effect unit.\n", getDTI()->getName());
    debugReport(&gKxDebugChannel, "%s::setup() Can't created filter effect unit.\n", getDTI()->getName());
  }
  if (mpEffect) effect->setEffect2D(mpEffect, group, ALL_MATERIALS);
  return effect;
}

void uMoviePointOut::killEffect(cUnitRef<uEffect2D>& effect) {
  if (uEffect2D* e = effect.get()) e->kill();
  effect = nullptr;
}

void uMoviePointOut::createFilterEffect() {
  if (mpFilterEffect.get()) return;
  mpFilterEffect = createEffect(FILTER_EFFECT_GROUP);
}

// Marks playback as started for the owner. The filter effect is put up before the noise is
// removed.
void uMoviePointOut::startPlay(bool withEffect) {
  if (uMovie* m = mpMovieUnit.get()) {
    m->setDraw(true);
    m->play();
  }
  mPause = false;
  mStarted = true;
  if (withEffect) {
    createFilterEffect();
    killNoise();
  }
}

void uMoviePointOut::setMainRenderMode(bool on) {
  if (sMobileSkeletonMain* main = kxCast<sMobileSkeletonMain>(sMain::get())) main->setRenderMode(on);
}

void uMoviePointOut::setMovieFlag(bool on) {
  if (sAppFlag* flags = sAppFlag::get()) on ? flags->onFlag(0, SYS_FLAG_MOVIE) : flags->offFlag(0, SYS_FLAG_MOVIE);
}

// ------------------------------------------------------------------ loading

bool uMoviePointOut::requestMovie() {
  // The old resource is released before the new request, so after a failure mpMovie is null and
  // not the previous channel's movie.
  if (mpMovie) mpMovie->release();
  mpMovie = nullptr;
  sResource* res = sResource::get();
  cResource* got = res ? res->requestResource(&rMovie::DTI, mMoviePath, sResource::REQUEST_BACKGROUND) : nullptr;
  mpMovie = kxCast<rMovie>(got);
  // A resource of another type fails the cast, but its reference still has to be given back.
  if (!mpMovie && got) got->release();
  return mpMovie != nullptr;
}

bool uMoviePointOut::openLoadedMovie() {
  // Needs a non-null mpMovie. Both callers reach this step only after requestMovie succeeded.
  if (!mpMovie->isLoaded()) return false;
  if (uMovie* m = mpMovieUnit.get()) {
    m->setResource(mpMovie);
    m->setRenderMode(1);
    m->prepare();
  }
  return true;
}

// Movie files are data: a missing or broken one leaves the player idle on
// the TV noise, which the owner can read.
void uMoviePointOut::failLoad(const char* what) {
  nativeDebugPrintf(KX_DEBUG_ERROR, "%s::movePrepareMovie() Movie resource %s.\npath=%s\n", getDTI()->getName(), what,
                    mMoviePath);
  if (mpMovie) mpMovie->release();
  mpMovie = nullptr;
  mLoadFailed = true;
  createTVNoise();
  // Idle doesn't count as switching, so requestStart is accepted again after a failure.
  setRoutine(&uMoviePointOut::moveIdle, 1);
}

// ------------------------------------------------------------------ routines

void uMoviePointOut::moveStartMovie() {
  setMainRenderMode(true);
  setMovieFlag(true);
  setRoutine(&uMoviePointOut::movePrepareMovie, 1);
}

// Step 0 asks for the movie in the background and step 1 polls it on later runs. Failure is tested
// before loading, so a broken file can't keep the routine waiting.
void uMoviePointOut::movePrepareMovie() {
  switch (mStep) {
    case 0:
      if (!requestMovie()) {
        failLoad("can't created");
        return;
      }
      mStep = 1;
      break;
    case 1:
      if (mpMovie->isFailed()) {
        failLoad("load failed");
        return;
      }
      if (!openLoadedMovie()) return;
      setRoutine(&uMoviePointOut::movePlayMovie, 1);
      break;
    default: break;
  }
}

void uMoviePointOut::movePlayMovie() {
  setMainRenderMode(false);
  startPlay(true);
  setRoutine(&uMoviePointOut::moveWatch, 1);
}

// Ends on a missing unit, a stopped movie or a stop request. The request is cleared here so that
// it can't end the next movie's watch.
void uMoviePointOut::moveWatch() {
  const uMovie* m = mpMovieUnit.get();
  if (m && m->getStatus() != uMovie::STATUS_STOPPED && !mStopRequest) return;
  createTVNoise();
  mStopRequest = mPause = false;
  setRoutine(&uMoviePointOut::moveIdle, 1);
}

void uMoviePointOut::moveRestart() {
  switch (mStep) {
    case 0:
      createTVNoise();
      if (uMovie* m = mpMovieUnit.get()) {
        m->stop();
        m->close();
        m->setDraw(false);
      }
      mStep = 1;
      break;
    case 1: setRoutine(&uMoviePointOut::movePrepareMovie, 1); break;
    default: break;
  }
}

// Takes down the noise, both effects and the movie flag, and closes the movie. The movie unit
// itself is kept; clearing the routine leaves the player free for a new start.
void uMoviePointOut::moveShutdown() {
  killNoise();
  if (uMovie* m = mpMovieUnit.get()) {
    m->stop();
    m->close();
    m->setDraw(false);
  }
  setMovieFlag(false);
  setMainRenderMode(true);
  killEffect(mpPauseEffect);
  killEffect(mpFilterEffect);
  mRoutine.clear();
}

void uMoviePointOut::moveSwitchMovie() {
  uMovie* m = mpMovieUnit.get();
  if (!m) {
    mRoutine.clear();
    return;
  }
  // The steps don't run in numeric order: after the play wait (6) comes the pause wait (9), then
  // the seek wait (7) and the start (10).
  switch (mStep) {
    case RNO_INIT:
      // Saved before requestPause sets mPause, or the earlier state would be lost. The position is
      // likewise read before the close.
      mWasPaused = mPause;
      requestPause();
      mResumeTime = m->getTime();
      mStep = RNO_PAUSE;
      break;
    case RNO_PAUSE:
      // The noise goes up one step before the close, so it covers the picture when the old movie
      // disappears.
      createTVNoise();
      mStep = RNO_SHUTDOWN;
      break;
    case RNO_SHUTDOWN:
      m->close();
      mStep = RNO_MOVIE_SWITCH;
      break;
    case RNO_MOVIE_SWITCH:
      if (isSeeking()) return;
      mChannelID = mChannelRequest;
      setMoviePath();
      if (!requestMovie()) {
        failLoad("can't created");
        return;
      }
      mStep = RNO_MOVIE_LOADING;
      break;
    case RNO_MOVIE_LOADING:
      if (mpMovie->isFailed()) {
        failLoad("load failed");
        return;
      }
      if (!openLoadedMovie()) return;
      mStep = RNO_MOVIE_PREPARE;
      break;
    case RNO_MOVIE_PREPARE:
      if (m->getStatus() != uMovie::STATUS_READY) return;
      m->play();
      mStep = RNO_MOVIE_PLAY_WAIT;
      break;
    case RNO_MOVIE_PLAY_WAIT:
      // A time of at least 1 ms shows that playback has really begun; only then is the movie
      // paused and moved to the old position.
      if (m->getStatus() != uMovie::STATUS_PLAYING || m->getTime() < 1) return;
      m->pause();
      mStep = RNO_MOVIE_PAUSE_WAIT;
      break;
    case RNO_MOVIE_PAUSE_WAIT:
      if (m->getStatus() != uMovie::STATUS_PAUSED || m->getTime() < 1) return;
      m->seek(s32(mResumeTime));
      mStep = RNO_MOVIE_SEEK_WAIT;
      break;
    case RNO_MOVIE_SEEK_WAIT:
      if (!m->isSeekEnd()) return;
      mStep = RNO_MOVIE_START;
      // Set only if the movie was paused before the switch. The next step then waits until the
      // clock passes this value; otherwise mStartClock is still 0 and there is no such wait.
      if (mWasPaused) mStartClock = nativeGetTime();
      break;
    case RNO_MOVIE_START:
      if (isSeeking() || nativeGetTime() <= mStartClock) return;
      mStartClock = 0;
      // Raising the noise killed this effect, so it is made anew. mPause stays true, and the owner
      // resumes the movie.
      createFilterEffect();
      killNoise();
      setRoutine(&uMoviePointOut::moveWatch, 1);
      break;
    default: break;
  }
}
