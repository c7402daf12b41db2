#pragma once
// A full-screen movie animation played over the game.
// Not yet: the movie itself, its sound fade and its skip guide.
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppUnit.h"

class uMovieAnime : public uAppUnit {
  KX_DECLARE_DTI(uMovieAnime)
 public:
  uMovieAnime() = default;

  void move() override { mRoutine.run(this); }

  // Asks for the movie with its start request and playing flags set.
  void start(s32 movieNo) {
    mMovieNo = movieNo;
    mStartRequest = true;
    mPlaying = true;
    mRoutine.set(this, &uMovieAnime::routinePlay, 0);
  }
  void requestEnd() { mRoutine.set(this, &uMovieAnime::routineEnd, 0); }
  void forceEnd() {
    mPlaying = false;
    mRoutine.clear();
  }
  bool isExecute() const { return mRoutine.isExecute(); }

  s32 mMovieNo = -1;
  bool mStartRequest = false;
  bool mPlaying = false;
  bool mWait = false;  // waits for the movie's preparation
  u32 mVolumeFadeTime = 30;
  bool mEndAtOnce = false;
  bool mSkippable = false;

 private:
  friend class cRoutineCtrl<uMovieAnime>;
  void routinePlay() { mRoutine.mDelay = 1; }
  void routineEnd() {
    mPlaying = false;
    mRoutine.clear();
  }

  cRoutineCtrl<uMovieAnime> mRoutine;
};
