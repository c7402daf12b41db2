#pragma once
// Spirit vision: the movie in which the player touches the places where a
// sense shows and chooses assertions about them. The script starts a play,
// reads what the player chose (touch, hit id, assertion, sense, play value)
// and edits the assertions between plays.
// The chapter skip runs on the movie unit and the assertion select panel
// that the unit is given (setMovie, setAssertionPanel): the five chapters of
// the kind's movie, skipped to by the panel's markers and its previous and
// next buttons, one more skip queued while one settles.
// Not yet: the unit does not create its movie, panel, main GUI or senses
// GUIs itself, and the pointing ends a play through finishPlay, a tutorial
// step that waits for the player through finishTutorial. Without a movie
// unit a play's frame runs by the unit's own clock.
#include "engine/framework/cUnitRef.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppUnit.h"
#include "game/special/cSpiritAssertionMgr.h"
#include "game/special/cSpiritChapterMgr.h"

class rGUIMessage;
class uMovieSpiritualism;
class uSubPanelAssertionSelectGUI;

class uSpiritVision : public uAppUnit {
  KX_DECLARE_DTI(uSpiritVision)
 public:
  static constexpr s32 KIND_NUM = 7;
  static constexpr s32 SE_KIND = 14;
  static constexpr s32 TUTORIAL_NUM = 16;
  static constexpr f32 START_WAIT_FRAME = 70.0f;
  static constexpr s32 SPECIAL_OBJECT = 10000;  // the third touch value of a special object
  enum : s32 { PLAY_WATCH = 0, PLAY_INVESTIGATE = 1, PLAY_TUTORIAL = 2 };
  enum : s32 { RUN_IDLE = 0, RUN_PLAY = 1, RUN_REPLAY = 2 };

  uSpiritVision() = default;
  ~uSpiritVision() override;

  void setup() override;
  void move() override;
  void kill() override;

  // The kind's message file ("msg\\" + its message name + "_jpn"), loaded at
  // setup; null for a kind without one or a missing file.
  rGUIMessage* getKindMessage() const { return mpKindMessage; }
  static const char* getKindMessageName(s32 kind);

  bool isStartWait() const { return mStartWait; }
  bool isTutorialExecute() const { return mTutorialExecute && mRoutine.isExecute(); }
  bool isExecute() const { return mRoutine.isExecute(); }
  cSpiritAssertionMgr& getAssertionMgr() { return mAssertionMgr; }
  const cSpiritAssertionMgr& getAssertionMgr() const { return mAssertionMgr; }

  // Type 2 runs the tutorial play, 0 and 1 the normal one; the stop byte
  // is set when the play has ended.
  void startPlay(s32 type);
  // The segment of the kind's table that the next play shows; its
  // assertions replace the list. Ignored past the kind's count.
  void setSegment(s32 segment);
  // The movie runs up to `frame` and stays there.
  void startReplay(s32 frame);
  void endReplay();
  // The current play from its start again.
  void restart();
  // The assertion list of the script's commands.
  bool addAssertion(s32 before, s32 no, s32 change) { return mAssertionMgr.insertAssertion(before, no, change); }
  bool changeAssertion(s32 no) { return mAssertionMgr.requestChange(no); }
  void commitAssertion() { mAssertionMgr.commitChanges(); }
  // Steps 0-15; another step does nothing.
  void startTutorial(s32 step);

  // The pointing's end of a play and the player's end of a tutorial step.
  void finishPlay();
  void finishTutorial();

  static u32 getChapterNum(s32 kind);
  // The movie's length in frames.
  static u32 getTotalFrame(s32 kind);

  s32 mTutorialNo = -1;
  u8 mFinished = 0;
  s32 mRunState = RUN_IDLE;
  bool mStartWait = false;  // from a start until the movie passes frame 70
  bool mTutorialExecute = false;
  // Whether menus and panel buttons may act while it runs; its own
  // routines will decide.
  bool isOperable() const { return mOperable; }
  bool mOperable = false;
  // Set while a detour to another panel state runs; the sub-panel
  // controller waits on it.
  bool isBusy() const { return mBusy; }
  bool mBusy = false;

  // What the player chose, read by the script.
  s32 mTouch[3] = {-1, -1, -1};
  s32 mHitId = -1;
  s32 mAssertion[2] = {-1, -1};
  s32 mSense = -1;
  s32 mPlayValue = 0;
  u8 mStop = 0;
  u8 mPlaySwitch = 0;
  u8 mWatchOnly = 0;  // set by play types 0 and 2, cleared by 1
  s32 mPlayType = PLAY_WATCH;
  s32 mSegment = 0;
  f32 mMovieFrame = 0.0f;
  s32 mReplayFrame = 0;

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 208;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);
  // The restore test after a load: true while the unit is still restoring.
  bool isRestoring(const cSaveBlockView& in) const;
  // Creates the unit through the unit hub, gives it the kind, sets the mode
  // bit and loads its sounds; a kind past 6 is a program error.
  static void startSpiritVision(s32 kind);
  // Its sounds released, the unit and the assertion-change panel deleted,
  // the mode bit cleared.
  static void endSpiritVision();

  s32 mKind = 0;

  // ---- the movie's chapters and their skip ----
  enum : u32 { SKIP_NONE = 0, SKIP_PREV = 1, SKIP_NEXT = 2 };
  static constexpr f32 SKIP_SETTLE_FRAMES = 10.0f, SKIP_HOLD_FRAMES = 25.0f;
  static constexpr s32 SKIP_SE_NO = 0;
  void setMovie(uMovieSpiritualism* movie);
  uMovieSpiritualism* getMovie() const;
  void setAssertionPanel(uSubPanelAssertionSelectGUI* panel);
  uSubPanelAssertionSelectGUI* getAssertionPanel() const;
  // The movie's current frame in microseconds (the unit's own clock
  // without a movie unit).
  s64 getNow() const;
  void initChapters();
  void updateChapterMarker();
  // The player's skip from a play: a touched marker, or the previous or
  // next button; nothing in watch mode or without chapters.
  void checkChapterSkip();
  // Where the buttons or a queued request send the movie from t, or
  // NO_TIME; the queued request is used up.
  s64 getSkipTime(s64 t);
  // False for NO_TIME; else the skip to the chapter of `target` starts
  // (continuing: a skip that follows a skip, without pausing again).
  bool requestSkip(s64 target, bool continuing);
  bool isChapterSkip() const { return mRoutine.get() == &uSpiritVision::moveChapterSkip; }

  u32 mTotalFrame = 0;
  u32 mChapter = 0;  // the chapter the last skip went to
  u32 mSkipRequest = SKIP_NONE;
  u32 mSeeking = 0;
  s64 mSeekTime = 0;
  s64 mSeekClock = 0;  // calendar seconds when the seek was issued
  f32 mTimer = 0.0f;
  bool mPause = false;  // the player paused the movie
  cSpiritChapterMgr mChapterMgr;

 private:
  friend class cRoutineCtrl<uSpiritVision>;
  void routinePlay();
  void routineTutorialPlay();
  void routineRestart();
  void routineReplay();
  void routineReplayEnd();
  void routineTutorial();
  void moveChapterSkip();
  // The button under a touch that begins this frame; the panel plays its press.
  bool isPrevHit() const;
  bool isNextHit() const;
  // The routine a settled skip returns to.
  void returnFromSkip();
  // The movie's clock; false once it has reached the end.
  bool stepMovie();
  void endPlay();

  void loadKindMessage();
  void releaseKindMessage();

  cRoutineCtrl<uSpiritVision> mRoutine;
  cSpiritAssertionMgr mAssertionMgr;
  cUnitRef<uMovieSpiritualism> mpMovie;
  cUnitRef<uSubPanelAssertionSelectGUI> mpAssertionPanel;
  rGUIMessage* mpKindMessage = nullptr;
};
