/*
 * Plays a named movie in a screen rectangle through a movie unit that stays hidden until playback
 * starts. play() builds the path and sets moveLoad, which leads through moveStart and movePlay to
 * moveStop; move() refreshes mFrame and runs the current routine. The end of a movie alone doesn't
 * finish the chain: moveStop waits for mStopRequest, and until then play() refuses another movie.
 */
#include "game/special/uMovieSpiritualism.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/gui/sGUI.h"
#include "engine/movie/rMovie.h"
#include "game/framework/sAppUnit.h"
#include "platform/ios/NativeMovie.h"

KX_DEFINE_DTI(uMovieSpiritualism, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uMovieSpiritualism);

namespace {
// The native player's state while it plays.
constexpr s32 kNativePlaying = 5;
}  // namespace

// Works in microseconds at 33333 per frame: 2500 ms gives 2 * 30 + 500000 / 33333 = 75, and 999 ms
// gives 29. The product fits u32 up to 4294967 ms, about 71 minutes.
u32 uMovieSpiritualism::frameOfTime(s32 ms) {
  const u32 us = u32(ms) * 1000u;
  const u32 s = us / 1000000u;
  return s * 30u + (us - s * 1000000u) / 33333u;
}

uMovieSpiritualism::~uMovieSpiritualism() {
  if (uMovie* movie = mMovie.get()) movie->kill();
}

void uMovieSpiritualism::setup() {
  uAppUnit::setup();
  uMovie* movie = new uMovie;
  movie->setDrawView(MOVIE_VIEW_MASK);
  movie->setDraw(false);  // until the start
  s32 w = 0, h = 0;
  if (const sMain* main = sMain::get()) main->getScreenSize(&w, &h);
  // Position and size are in layout units and are scaled per axis: on a screen twice the layout's
  // width, x and width double. This is done once, here.
  const f32 sx = f32(w) / LAYOUT_WIDTH, sy = f32(h) / LAYOUT_HEIGHT;
  movie->setDrawRect(mPos.x * sx, mPos.y * sy, mSize.x * sx, mSize.y * sy);
  sAppUnit* units = sAppUnit::get();
  if (!units || !units->addUnit(movie, MOVIE_LINE, 0)) {
    delete movie;
    kill();
    return;
  }
  mMovie = movie;
  mSetupDone = true;
}

void uMovieSpiritualism::move() {
  if (const uMovie* movie = mMovie.get()) mFrame = frameOfTime(movie->getTime());
  mRoutine.run(this);
}

void uMovieSpiritualism::kill() {
  uAppUnit::kill();
  if (uMovie* movie = mMovie.get()) movie->kill();
}

bool uMovieSpiritualism::play(const char* name) {
  // Returns false while a routine is active, so the current movie's path and state aren't
  // overwritten.
  if (mRoutine.isExecute() || !name) return false;
  char raw[sGUI::PATH_SIZE];
  std::snprintf(raw, sizeof raw, "movie\\%s", name);
  char localised[sGUI::PATH_SIZE];
  const sGUI* gui = sGUI::get();
  if (!gui || !gui->replaceLanguagePath(localised, raw, 0)) std::snprintf(localised, sizeof localised, "%s", raw);
  // A longer path is cut to PATH_LENGTH characters, and the terminator is written after them.
  mPathLength = u32(std::min(std::strlen(localised), size_t(PATH_LENGTH)));
  std::memcpy(mPath, localised, mPathLength);
  mPath[mPathLength] = '\0';
  mFrame = 0;
  mPaused = false;
  mStarted = false;
  mRoutine.set(this, &uMovieSpiritualism::moveLoad, 1);
  return true;
}

void uMovieSpiritualism::pause() {
  uMovie* movie = mMovie.get();
  if (mPaused || !movie) return;
  movie->pause();
  mPaused = true;
}

void uMovieSpiritualism::resume() {
  uMovie* movie = mMovie.get();
  if (!mPaused || !movie) return;
  movie->play();
  mPaused = false;
}

void uMovieSpiritualism::seek(s64 us) {
  if (uMovie* movie = mMovie.get()) {
    // Takes microseconds and drops the remainder: 1500999 becomes 1500 ms. Values outside the
    // positive s32 range are ignored.
    const s64 ms = us / 1000;
    if (ms >= 0 && ms <= 0x7fffffff) movie->seek(s32(ms));
  }
}

bool uMovieSpiritualism::isSeeking() const {
  const uMovie* movie = mMovie.get();
  return movie && !movie->isSeekEnd();
}

bool uMovieSpiritualism::isEnd() const {
  const uMovie* movie = mMovie.get();
  if (!movie) return true;
  const s32 status = movie->getStatus();
  // A paused status without mPaused means that the movie halted by itself, which counts as the
  // end. A pause made through pause() doesn't.
  return status == uMovie::STATUS_STOPPED || (status == uMovie::STATUS_PAUSED && !mPaused);
}

bool uMovieSpiritualism::isReallyPlaying() const {
  const uMovie* movie = mMovie.get();
  // Both the unit and the native player must report playing, as the unit's status alone isn't
  // enough here.
  return movie && movie->getStatus() == uMovie::STATUS_PLAYING && native::movie::getState() == kNativePlaying;
}

void uMovieSpiritualism::moveLoad() {
  switch (mRno) {
    case 0:
      // Drops a stop request left from before, which would otherwise end the new movie at once.
      mStopRequest = false;
      mRno = 1;
      break;
    case 1: {
      uMovie* movie = mMovie.get();
      sResource* resources = sResource::get();
      cResource* got = movie && resources ? resources->requestResource(&rMovie::DTI, mPath, sResource::REQUEST_NOW)
                                          : nullptr;
      rMovie* resource = kxCast<rMovie>(got);
      if (!resource) {
        if (got) got->release();
        // Clearing the routine lets play() be called again; mStarted stays false.
        mRoutine.clear();  // nothing plays
        return;
      }
      movie->setResource(resource);
      movie->setRenderMode(1);
      movie->prepare();
      resource->release();  // the movie unit holds its own
      mRoutine.set(this, &uMovieSpiritualism::moveStart, 1);
      break;
    }
    default: break;
  }
}

// A movie already ready here is asked to play as an opening one is;
// waiting for it would wait for ever.
void uMovieSpiritualism::moveStart() {
  if (uMovie* movie = mMovie.get()) {
    movie->setDraw(true);
    movie->play();
  }
  mPaused = false;
  mStarted = true;
  mRoutine.set(this, &uMovieSpiritualism::movePlay, 1);
}

void uMovieSpiritualism::movePlay() {
  const uMovie* movie = mMovie.get();
  // Goes on waiting while the movie runs. A missing unit, a stop request or the movie's end leads
  // to moveStop.
  if (movie && !mStopRequest && !isEnd()) return;
  mRoutine.set(this, &uMovieSpiritualism::moveStop, 0);
}

void uMovieSpiritualism::moveStop() {
  // After a natural end the movie stays open and drawn until the stop is requested; then it is
  // stopped, closed and hidden.
  if (!mStopRequest) return;
  if (uMovie* movie = mMovie.get()) {
    movie->stop();
    movie->close();
    movie->setDraw(false);
  }
  mRoutine.clear();
}
