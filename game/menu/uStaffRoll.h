#pragma once
// The staff roll: the credits over the ending movie.
// Not yet: its GUI, start request, hold and stop.
#include "engine/framework/cUnitRef.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppUnit.h"
#include "game/movie/uMovieAnime.h"

class uStaffRoll : public uAppUnit {
  KX_DECLARE_DTI(uStaffRoll)
 public:
  uStaffRoll() = default;

  void move() override { mRoutine.run(this); }

  // Ends the movie at once and closes.
  void close() {
    if (uMovieAnime* movie = mMovieAnime.get()) movie->forceEnd();
    mRoutine.set(this, &uStaffRoll::routineEnd, 1);
  }
  bool isEnding() const { return mRoutine.get() == &uStaffRoll::routineEnd; }

  cUnitRef<uMovieAnime> mMovieAnime;
  u8 mFinished = 0;

 private:
  friend class cRoutineCtrl<uStaffRoll>;
  void routineEnd() {
    mFinished = 1;
    mRoutine.clear();
  }

  cRoutineCtrl<uStaffRoll> mRoutine;
};
