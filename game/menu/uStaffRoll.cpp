/*
 * Plays a movie and a song side by side through routines that move runs one at a time. prepare,
 * start and end each install a routine, and a caller waits on mPrepared and mBusy between them. A
 * start replaces the routine that waits for the movie, so it belongs after isPrepared has turned
 * true. end stops the movie, and the unit kills itself once the movie is idle.
 */
#include "game/menu/uStaffRoll.h"

#include "engine/core/KxDebugReport.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uStaffRoll, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uStaffRoll);

void uStaffRoll::setup() {
  uAppUnit::setup();
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  uMovieAnime* movie = new uMovieAnime(true);
  if (units->addUnit(movie, sAppUnit::LINE_GUI, 0)) {
    movie->mFadeFrame = END_FADE_FRAMES;
    mMovie = movie;
  } else {
    // A movie the unit list refuses is not kept in mMovie, so it is deleted here.
    movie->kill();
    delete movie;
  }
  if (units->isExistSubPanelCtrlGUI()) units->setStateSubPanelCtrlGUI(0);
}

void uStaffRoll::kill() {
  if (uMovieAnime* movie = mMovie.get()) movie->kill();
  mMovie = nullptr;
  uAppUnit::kill();
}

bool uStaffRoll::prepare() {
  uMovieAnime* movie = mMovie.get();
  if (!movie || !movie->isSetup()) return false;
  mPrepared = false;
  mRefused = !movie->prepare(MOVIE_ROW);
  movie->mHoldAtEnd = true;
  mRoutine.set(this, &uStaffRoll::routineWaitPrepared, 0);
  return true;
}

void uStaffRoll::start() {
  mBusy = true;
  mRoutine.set(this, &uStaffRoll::routineBegin, 0);
}

void uStaffRoll::end() {
  if (uMovieAnime* movie = mMovie.get()) movie->forceEnd();
  mRoutine.set(this, &uStaffRoll::routineWaitEnd, 0);
}

bool uStaffRoll::isMovieIdle() const {
  const uMovieAnime* movie = mMovie.get();
  return !movie || movie->isIdle();
}

void uStaffRoll::routineWaitPrepared() {
  const uMovieAnime* movie = mMovie.get();
  // A movie that cannot be opened would never report prepared and the
  // script would wait for ever: it counts as prepared, once reported.
  if (mRefused || !movie) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uStaffRoll: movie %d cannot be prepared\n", MOVIE_ROW);
    mPrepared = true;
    mRoutine.clear();
    return;
  }
  if (!movie->isPrepared()) return;
  mPrepared = true;
  mRoutine.clear();
}

void uStaffRoll::routineBegin() {
  if (uMovieAnime* movie = mMovie.get(); movie && !mRefused) movie->play(MOVIE_ROW, 0);
  mSongStep = 0;
  mSongNo = -1;
  if (sAppSound* sound = sAppSound::get()) {
    mSongNo = sound->getStreamNo(0, SONG_ROW);
    if (mSongNo >= 0) sound->playStream(0, mSongNo);
  }
  mRoutine.set(this, &uStaffRoll::routineRun, 0);
}

// Fades the song out at its second marker region. Markers read as -1, 0, 1 over the frames set
// step 1 at the 0 and start the fade at the 1; a -1 after the 0 starts it too.
void uStaffRoll::stepSong() {
  sAppSound* sound = sAppSound::get();
  if (!sound || mSongNo < 0) return;
  // A fade already running is left alone, or each frame would request it anew.
  if (!sound->isStreamPlaying(0, mSongNo) || sound->isStreamFading(0, mSongNo)) return;
  const s32 marker = sound->getStreamMarkerNo(0, mSongNo);
  if (mSongStep == 1) {
    if (marker > 0 || marker == -1) sound->stopStreamFade(0, mSongNo, SONG_FADE_MS);
  } else if (marker != -1) {
    mSongStep = 1;
  }
}

void uStaffRoll::routineRun() {
  stepSong();
  if (!isMovieIdle()) return;
  mBusy = false;
  mRoutine.clear();
}

void uStaffRoll::routineWaitEnd() {
  // kill takes the movie unit down too, so it waits until the movie is idle.
  if (!isMovieIdle()) return;
  mRoutine.clear();
  kill();
}
