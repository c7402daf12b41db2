#pragma once
// The spirit vision movie: one movie unit played as textures in a fixed
// window of the 1066 x 640 layout, its position turned into a frame at 30
// frames a second every frame (never counted, so seeks and pauses need no
// correction). A chain of routines loads, starts, plays and, once the owner
// asks, stops and closes it; a movie that ends by itself keeps its routine
// and reads as ended until then.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "engine/movie/uMovie.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppUnit.h"

class uMovieSpiritualism : public uAppUnit {
  KX_DECLARE_DTI(uMovieSpiritualism)
 public:
  static constexpr u32 PATH_LENGTH = 63;
  static constexpr u32 MOVIE_LINE = 21;
  static constexpr u32 MOVIE_VIEW_MASK = 1;
  static constexpr f32 LAYOUT_WIDTH = 1066.0f, LAYOUT_HEIGHT = 640.0f;

  // The frame of a position of t milliseconds, in 32-bit microseconds.
  static u32 frameOfTime(s32 ms);

  uMovieSpiritualism() = default;
  ~uMovieSpiritualism() override;

  void setup() override;  // slot 6
  void move() override;   // slot 9
  void kill() override;   // slot 16

  // "movie\<name>" in the current language, cut to 63; refused while a
  // routine runs.
  bool play(const char* name);
  void requestStop() { mStopRequest = true; }
  void pause();
  void resume();
  void seek(s64 us);
  bool isSeeking() const;
  bool isEnd() const;
  bool isReallyPlaying() const;
  u32 getFrame() const { return mFrame; }
  bool isExecute() const { return mRoutine.isExecute(); }
  bool isSetupDone() const { return mSetupDone; }
  bool isPaused() const { return mPaused; }
  bool isStarted() const { return mStarted; }
  const char* getPath() const { return mPath; }
  uMovie* getMovie() const { return mMovie.get(); }

  KxVector2 mPos{195.0f, 45.0f};
  KxVector2 mSize{675.0f, 422.0f};

 private:
  friend class cRoutineCtrl<uMovieSpiritualism>;
  void moveLoad();
  void moveStart();
  void movePlay();
  void moveStop();

  cRoutineCtrl<uMovieSpiritualism> mRoutine;
  bool mSetupDone = false;
  bool mStarted = false;
  bool mStopRequest = false;
  char mPath[PATH_LENGTH + 1] = {};
  u32 mPathLength = 0;
  u32 mFrame = 0;
  bool mPaused = false;
  cUnitRef<uMovie> mMovie;
};
