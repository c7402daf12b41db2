#pragma once
// A full-screen movie of the movie table, played as a chain of routines:
// cover, load, begin, wait for the end, end (a volume fade over the end
// fade frames, then the clean-up). The story's movie lives in the unit
// hub's slot; the extras' movie screen and the staff roll own one each.
// The picture plays in a movie unit of its own (uMovie, texture path,
// view 2, move line 21) from the "mp4" resource "movie\<path>".
#include "engine/core/KxString.h"
#include "engine/framework/cUnitRef.h"
#include "engine/movie/uMovie.h"
#include "game/framework/cAppParamBase.h"
#include "game/framework/cAppParamPicture.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppUnit.h"

class uMovieAnime : public uAppUnit {
  KX_DECLARE_DTI(uMovieAnime)
 public:
  static constexpr u32 PATH_LENGTH = 63;
  static constexpr s32 DEFAULT_FADE_FRAMES = 30;
  static constexpr f32 DEFAULT_FPS = 24.0f;
  static constexpr u32 MOVIE_LINE = 21;
  static constexpr u32 MOVIE_VIEW_MASK = 4;  // view 2

  // `useFader`: the unit covers the screen with a fader of its own (the
  // hub's factory and the staff roll); the extras' movie screen has none.
  explicit uMovieAnime(bool useFader = true) : mUseFader(useFader) {}
  ~uMovieAnime() override;

  void setup() override;
  void move() override;
  void kill() override;

  // The hub's start: setup then starts movie n, killing the unit at its end.
  void setAnimeNo(s32 n);
  // Starts row n unless a routine runs; a prepared movie starts at once
  // instead. A row the table lacks or one with an empty path is refused
  // (false; nothing runs, the refused flag is set).
  bool start(s32 n, bool killAtEnd);
  bool play(s32 n, s32 killAtEnd) { return start(n, killAtEnd != 0); }
  // As start, but the chain stops once the movie is open (the prepared
  // flag); a later start plays it.
  bool prepare(s32 n);
  void requestEnd();
  void forceEnd();

  bool isSetup() const { return mIsSetup; }
  bool isPlaying() const { return mIsRunning; }
  bool isPrepared() const { return mIsStarted && mPrepareOnly; }
  bool isRefused() const { return mIsRefused; }
  bool isExecute() const { return mRoutine.isExecute(); }
  bool isIdle() const { return !mRoutine.isExecute(); }
  f32 getPlayTime() const { return mPlayTime; }
  uMovie* getMovie() const { return mMovie.get(); }

  s32 mAnimeNo = -1;
  char mMoviePath[PATH_LENGTH + 1] = {};
  char mSubtitlePath[PATH_LENGTH + 1] = {};
  char mMessagePath[PATH_LENGTH + 1] = {};
  s32 mBgmNo = 0;
  s32 mGalleryBgmNo = -1;
  f32 mFps = DEFAULT_FPS;
  bool mIsNoise = false, mIsPlaySe = false, mIsDisableSkip = false;
  s32 mFrame = 0;
  s32 mFadeFrame = DEFAULT_FADE_FRAMES;
  f32 mFadeLevel = 1.0f;
  f32 mFadeStep = 0.0f;
  bool mKillAtEnd = false;
  bool mIsRunning = false;
  bool mIsStarted = false;
  bool mIsImmediate = false;
  bool mPrepareOnly = false;
  bool mHoldAtEnd = false;
  bool mSkippable = false;
  bool mIsSetup = false;
  bool mIsRefused = false;

 private:
  friend class cRoutineCtrl<uMovieAnime>;
  void routineCover();
  void routineLoad();
  void routineBegin();
  void routineWait();
  void routineEnd();
  void playStep();
  void endStep0();

  void cleanUp();

  cRoutineCtrl<uMovieAnime> mRoutine;
  cUnitRef<uMovie> mMovie;
  cAppParamHolder<APP_PARAM_ID_ANIME> mTable;
  f32 mPlayTime = 0.0f;  // frames since the play step
  bool mUseFader = true;
  bool mLoadFailed = false;  // the movie did not load: ended, not seen
};
