#pragma once
// The ending staff roll: a prepared movie played on its own movie unit with
// the ending song, which fades out once it reaches its second marker
// region. The script prepares it, starts it, waits while it is busy and
// ends it; its end lets the movie fade its sound and then kills both.
#include "engine/framework/cUnitRef.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppUnit.h"
#include "game/movie/uMovieAnime.h"

class uStaffRoll : public uAppUnit {
  KX_DECLARE_DTI(uStaffRoll)
 public:
  static constexpr s32 MOVIE_ROW = 20;
  static constexpr s32 SONG_ROW = 48;
  static constexpr s32 END_FADE_FRAMES = 16;
  static constexpr u32 SONG_FADE_MS = 400;

  uStaffRoll() = default;

  void setup() override;
  void move() override { mRoutine.run(this); }
  void kill() override;

  // False while the movie unit is missing or not set up yet (the script
  // asks again next frame). A movie row that cannot be prepared counts as
  // prepared, and its start then ends at once.
  bool prepare();
  void start();
  void end();

  bool isPrepared() const { return mPrepared; }
  bool isBusy() const { return mBusy; }
  uMovieAnime* getMovie() const { return mMovie.get(); }
  u32 getSongStep() const { return mSongStep; }

 private:
  friend class cRoutineCtrl<uStaffRoll>;
  void routineWaitPrepared();
  void routineBegin();
  void routineRun();
  void routineWaitEnd();
  void stepSong();
  bool isMovieIdle() const;

  cRoutineCtrl<uStaffRoll> mRoutine;
  cUnitRef<uMovieAnime> mMovie;
  bool mPrepared = false;
  bool mBusy = false;
  bool mRefused = false;
  u32 mSongStep = 0;
  s32 mSongNo = -1;
};
