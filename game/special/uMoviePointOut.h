#pragma once
// The point-out movie's player: one channel of the kind's movies at a time,
// played as textures through a movie unit, its frame at 30 a second kept for
// the hit lookup. Loading, channel switches and the end are covered by TV
// noise; while a movie plays a 2D effect frames it, and a pause shows a
// second one. A switch stops the old channel, opens the new one and leaves
// it paused at the old position. A movie that cannot be loaded is printed
// and leaves the player on the TV noise, with isLoadFailed set.
#include "engine/core/KxString.h"
#include "engine/effect/uEffect2D.h"
#include "engine/framework/cUnitRef.h"
#include "engine/movie/uMovie.h"
#include "engine/render/uTVNoiseFilter.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppUnit.h"
#include "game/special/cPointOutMovieParam.h"

class rEffect2D;
class rMovie;

class uMoviePointOut : public uAppUnit {
  KX_DECLARE_DTI(uMoviePointOut)
 public:
  static constexpr u32 PATH_SIZE = 64;
  static constexpr const char* EFFECT_PATH = "effect\\ef004\\ef004_000";
  static constexpr u32 PAUSE_EFFECT_GROUP = 2, FILTER_EFFECT_GROUP = 1;
  static constexpr u32 MOVIE_VIEW_MASK = 4;
  static constexpr u32 NOISE_VIEW_MASK = 1;
  static constexpr u32 SYS_FLAG_MOVIE = 2;
  static constexpr s64 SEEK_TIMEOUT_SECONDS = 2;
  // The channel-switch steps.
  enum : s32 {
    RNO_INIT = 0,
    RNO_PAUSE = 1,
    RNO_SHUTDOWN = 2,
    RNO_MOVIE_SWITCH = 3,
    RNO_MOVIE_LOADING = 4,
    RNO_MOVIE_PREPARE = 5,
    RNO_MOVIE_PLAY_WAIT = 6,
    RNO_MOVIE_SEEK_WAIT = 7,
    RNO_MOVIE_PAUSE_WAIT = 9,
    RNO_MOVIE_START = 10,
  };

  // The frame at 30 a second of a position in milliseconds (taken unsigned).
  static u32 frameOfTime(s32 ms);
  // The step of n frames at 30 a second, in milliseconds.
  static u32 stepOfFrames(u32 n) { return (n % 30u) * 33u + (n / 30u) * 1000u; }

  uMoviePointOut() = default;
  ~uMoviePointOut() override;

  void setup() override;  // slot 6
  void move() override;   // slot 9
  void kill() override;   // slot 16

  void requestStart(u32 kind, u32 channel);
  void restartMovie();
  void requestChannel(u32 channel);
  bool isChannelSwitching() const;
  void requestPause();
  void requestResume();
  void resumeMovie();
  void skipForward(s32 ms);
  void skipBack(s32 ms);
  void stepFrames(u32 n);
  bool canSkipForward(s32 ms) const;
  bool isSeeking();
  bool isSeekTimeout() const { return mSeekTimeout; }
  void setSeekTimeout(bool on) { mSeekTimeout = on; }
  bool isMovieEnd() const;
  void requestStop() { mStopRequest = true; }
  bool isTVNoise() const { return mpNoiseFilter.get() != nullptr; }
  void requestShutdown();
  void createTVNoise();
  // The current movie could not be loaded (data): it stays on the TV noise.
  bool isLoadFailed() const { return mLoadFailed; }

  bool isSetupDone() const { return mSetupDone; }
  bool isPaused() const { return mPause; }
  bool isIdle() const { return mRoutine.get() == &uMoviePointOut::moveIdle; }
  bool isWatch() const { return mRoutine.get() == &uMoviePointOut::moveWatch; }
  s32 getStep() const { return mStep; }
  u32 getKind() const { return mKind; }
  u32 getChannel() const { return mChannelID; }
  const char* getMoviePath() const { return mMoviePath; }
  uMovie* getMovie() const { return mpMovieUnit.get(); }
  uTVNoiseFilter* getNoiseFilter() const { return mpNoiseFilter.get(); }
  uEffect2D* getPauseEffect() const { return mpPauseEffect.get(); }
  uEffect2D* getFilterEffect() const { return mpFilterEffect.get(); }
  const cPointOutMovieParam& getParam() const { return mParam; }

  // Read by the owner.
  bool mStarted = false;
  u32 mFrame = 0;

 private:
  friend class cRoutineCtrl<uMoviePointOut>;
  void setRoutine(void (uMoviePointOut::*routine)(), u32 delay) {
    mRoutine.set(this, routine, delay);
    mStep = 0;
  }
  void moveStartMovie();
  void movePrepareMovie();
  void movePlayMovie();
  void moveWatch();
  void moveIdle() {}
  void moveRestart();
  void moveShutdown();
  void moveSwitchMovie();

  void setMoviePath();
  // Releases the movie and asks the loader for the one at mMoviePath.
  bool requestMovie();
  // The loaded movie given to the movie unit and opened; false while loading.
  bool openLoadedMovie();
  void failLoad(const char* what);
  void createFilterEffect();
  // Creating or adding an effect unit fails only by a program error.
  uEffect2D* createEffect(u32 group);
  void startPlay(bool withEffect);
  s32 getPosition() const;
  void killNoise();
  void killEffect(cUnitRef<uEffect2D>& effect);
  void releaseAll();
  static void setMainRenderMode(bool on);
  static void setMovieFlag(bool on);

  cRoutineCtrl<uMoviePointOut> mRoutine;
  s32 mStep = 0;
  bool mSetupDone = false;
  char mMoviePath[PATH_SIZE] = {};
  bool mPause = false;
  s64 mResumeTime = 0;
  bool mWasPaused = false;
  s64 mSeekClock = 0;
  s64 mStartClock = 0;
  bool mSeekTimeout = false;
  rMovie* mpMovie = nullptr;
  cUnitRef<uMovie> mpMovieUnit;
  cUnitRef<uTVNoiseFilter> mpNoiseFilter;
  u32 mKind = 0;
  u32 mChannelID = 0;
  u32 mChannelRequest = 0;
  cPointOutMovieParam mParam;
  rEffect2D* mpEffect = nullptr;
  cUnitRef<uEffect2D> mpPauseEffect;
  cUnitRef<uEffect2D> mpFilterEffect;
  bool mStopRequest = false;
  bool mLoadFailed = false;
};
