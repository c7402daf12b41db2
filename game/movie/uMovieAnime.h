#pragma once
// A full-screen movie of the movie table, played as a chain of routines:
// cover, load, begin, wait for the end, end (a volume fade over the end
// fade frames, then the clean-up). The story's movie lives in the unit
// hub's slot; the extras' movie screen and the staff roll own one each.
// The picture plays in a movie unit of its own (uMovie, texture path,
// view 2, move line 21) from the "mp4" resource "movie\<path>", with the
// row's subtitles in the subtitle window and, when the row asks, the TV
// noise effect over it.
#include "engine/core/KxString.h"
#include "engine/effect/uEffect2D.h"
#include "engine/framework/cUnitRef.h"
#include "engine/movie/uMovie.h"
#include "game/framework/cAppParamBase.h"
#include "game/framework/cAppParamPicture.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppUnit.h"
#include "game/framework/uFader.h"
#include "game/movie/uSubtitlesGUI.h"

class rEffect2D;
class rGUIMessage;
class rSubtitles;

class uMovieAnime : public uAppUnit {
  KX_DECLARE_DTI(uMovieAnime)
 public:
  static constexpr u32 PATH_LENGTH = 63;
  static constexpr s32 DEFAULT_FADE_FRAMES = 30;
  static constexpr f32 DEFAULT_FPS = 24.0f;
  static constexpr s32 ANIME_NUM = 33;  // the anime flags: one per movie number
  static constexpr u32 FADER_LINE = 6, MOVIE_LINE = 21, SUBTITLE_LINE = 17, EFFECT_LINE = 13;
  static constexpr u32 MOVIE_VIEW_MASK = 4;  // view 2
  static constexpr s32 SE_KIND = 17;
  static constexpr u32 SYS_MOVIE_SHOWN = 2, SYS_NO_START_SE = 116;
  static constexpr const char* NOISE_ARCHIVE = "archive\\movie_noise";
  static constexpr const char* NOISE_EFFECT = "effect\\ef004\\ef004_000";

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
  // instead. A number outside the table and the anime flags, or a row with
  // an empty path, is refused (false; nothing runs, the refused flag is set).
  bool start(s32 n, bool killAtEnd);
  // The menus' name of the same start.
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
  uMovie* getMovie() const { return mMovie.get(); }
  uMasterFader* getFader() const { return mFader.get(); }
  uSubtitlesGUI* getSubtitlesGUI() const { return mSubtitlesGUI.get(); }
  uEffect2D* getNoise() const { return mNoise.get(); }
  const rSubtitles* getSubtitles() const { return mpSubtitles; }
  const rGUIMessage* getSubtitleMessages() const { return mpMessages; }

  s32 mStep = 0;
  bool mIsSetup = false;
  s32 mAnimeNo = -1;
  char mMoviePath[PATH_LENGTH + 1] = {};
  char mSubtitlePath[PATH_LENGTH + 1] = {};
  char mMessagePath[PATH_LENGTH + 1] = {};
  s32 mBgmNo = 0;
  s32 mGalleryBgmNo = -1;
  f32 mFps = DEFAULT_FPS;
  bool mIsNoise = false, mIsPlaySe = false, mIsDisableSkip = false;
  s32 mFrame = 0;
  s32 mSubtitleIndex = 0;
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
  void endCleanUp();
  void walkSubtitles();
  bool isSeen() const;
  bool isSkipOffered() const;
  void setSkipButton(bool on) const;
  void releaseSubtitles();
  void cleanUp();

  cRoutineCtrl<uMovieAnime> mRoutine;
  cUnitRef<uMovie> mMovie;
  cUnitRef<uMasterFader> mFader;
  cUnitRef<uSubtitlesGUI> mSubtitlesGUI;
  rSubtitles* mpSubtitles = nullptr;
  rGUIMessage* mpMessages = nullptr;
  rEffect2D* mpNoiseEffect = nullptr;
  cUnitRef<uEffect2D> mNoise;
  cAppParamHolder<APP_PARAM_ID_ANIME> mTable;
  bool mUseFader = true;
  bool mLoadFailed = false;  // the movie did not load: ended, not seen
  bool mCleanedUp = false;
};
