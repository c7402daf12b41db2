#pragma once
// Spirit vision: the movie in which the player touches the places where a
// sense shows and chooses assertions about them. The script starts a play,
// reads what the player chose (touch, hit id, assertion, decision, answer,
// miss kind) and edits the assertions between plays.
// At setup the unit makes and owns its movie unit, assertion select panel,
// pointing cursor, caption, main and background GUIs and two timelines;
// each play makes its senses GUI. A play runs the start sequence, then the
// main routine until the movie ends (the watch ending, or the replay of an
// investigation) or the player leaves for the court record or the save
// screen and comes back. The chapter skip runs on the movie unit and the
// panel: five chapters, one more skip queued while one settles.
// Pointing: the player picks an assertion, moves the cursor over the sense
// icons and the movie picture and confirms; the objection follows and the
// choice is judged against the segment's accepted answers. Two misses with
// consulting on offer a hint that ends the play unjudged.
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uScheduler.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppUnit.h"
#include "game/special/cSpiritAssertionMgr.h"
#include "game/special/cSpiritChapterMgr.h"
#include "game/special/nSpirit.h"

class rEffect2D;
class rGUIMessage;
class rMovieHitData;
class uCaptionGUI;
class uEffect2D;
class uMasterFader;
class uMovieSpiritualism;
class uSpiritBGGUI;
class uSpiritMainGUI;
class uSpiritSensesGUI;
class uSpiritVisualCursorGUI;
class uSubPanelAssertionSelectGUI;
class uSubPanelCtrlGUI;

class uSpiritVision : public uAppUnit {
  KX_DECLARE_DTI(uSpiritVision)
 public:
  static constexpr s32 KIND_NUM = 7;
  static constexpr s32 SE_KIND = 14;
  static constexpr s32 TUTORIAL_NUM = 16;
  static constexpr f32 START_WAIT_FRAME = 70.0f;
  static constexpr s32 SPECIAL_OBJECT = 10000;  // the third touch value of a special object
  static constexpr u32 SHOW_SYS_FLAG = 1;
  enum : s32 { PLAY_WATCH = 0, PLAY_INVESTIGATE = 1, PLAY_ONCE = 2 };
  enum : s32 { RUN_IDLE = 0, RUN_PLAY = 1, RUN_POSITIONED = 2 };

  static constexpr f32 START_DELAY_FRAMES = 4.0f;   // after the movie plays
  static constexpr f32 WATCH_END_FRAMES = 90.0f;    // the background's hold
  static constexpr f32 REPEAT_FRAMES = 21.0f;
  static constexpr s32 STREAM_REQUEST = 21;
  static constexpr u32 PANEL_PRIORITY = 45, MAIN_PRIORITY = 40, BG_PRIORITY = 1;
  static constexpr u64 TIMELINE_GROUPS = 0x20000;  // PAUSE
  static constexpr const char* TIMELINE_PATH[2] = {"effect\\ef000\\ef000_001", "effect\\ef000\\ef000_002"};
  static constexpr const char* EFFECT_PATH = "effect\\ef000\\ef000_000";
  static constexpr const char* COMMON_MESSAGE = "msg\\spirit_common_jpn";
  // Sub-panel states and event numbers the play reads.
  enum : s32 { PANEL_NONE = 0, PANEL_CFILE = 5, PANEL_SAVE = 24, PANEL_PLAY = 45, PANEL_TUTORIAL0 = 46, PANEL_POINTING = 48 };
  enum : u32 {
    EV_CFILE = 38,
    EV_POINT = 39,
    EV_SAVE = 41,
    EV_CFILE_DONE = 42,
    EV_POINT_DONE = 43,
    EV_POINT_CANCEL = 45,
    EV_HINT = 59
  };
  enum : u32 { SEQ_PLAYING = 1000045, SEQ_PAUSED = 10009 };

  uSpiritVision() = default;
  ~uSpiritVision() override;

  void setup() override;      // slot 6
  void move() override;       // slot 9
  void moveThird() override;  // slot 10
  void kill() override;       // slot 16

  // The kind's message file ("msg\\" + its message name + "_jpn"), loaded at
  // setup; null for a kind without one or a missing file.
  rGUIMessage* getKindMessage() const { return mpKindMessage; }
  static const char* getKindMessageName(s32 kind);

  bool isStartWait() const { return mStartWait; }
  // True without a unit, or while the player has paused the movie.
  static bool isMoviePaused();
  // The player may consult and has failed twice.
  static bool isHintReady();
  // The skip button may show: the system skip setting 2, or the kind's
  // movie was seen to its end before.
  bool isSkippable() const;
  // The movie's end: the kind's seen bit, the start wait back on.
  void finishMovie();
  // Fills the panel with the texts of the assertions (by their labels in
  // the kind's message file), tells it about the hint and opens it at the
  // kept selection. Nothing without a panel.
  void openAssertionPanel();
  bool mHintShown = false;  // the hint button has been offered
  bool mHintUsed = false;
  // Pauses or resumes the movie; the panel's markers take the look.
  void setMoviePause(bool on);
  // The press of the play button: a paused movie resumes, a playing one
  // pauses only once it really plays. False when the press is ignored.
  bool pressPlayButton();
  // Whether a sub-panel event of this frame is up (38-59).
  static bool isEvent(const uSubPanelCtrlGUI* ctrl, u32 event);
  // The owned units and resources.
  uSpiritSensesGUI* getSensesGUI() const;
  uSpiritMainGUI* getMainGUI() const;
  uSpiritBGGUI* getBGGUI() const;
  uCaptionGUI* getCaption() const;
  uSpiritVisualCursorGUI* getCursor() const;
  uScheduler* getTimeline(u32 i) const { return i < 2 ? mpTimeline[i].get() : nullptr; }
  const rMovieHitData* getHitData() const { return mpHitData; }
  const rGUIMessage* getCommonMessage() const { return mpCommonMessage; }
  const rEffect2D* getEffect() const { return mpEffect; }
  bool isMainRoutine() const { return mRoutine.get() == &uSpiritVision::moveMain; }
  bool isStartRoutine() const { return mRoutine.get() == &uSpiritVision::moveStart; }
  bool isWatchEnd() const { return mRoutine.get() == &uSpiritVision::moveWatchEnd; }
  bool isReplay() const { return mRoutine.get() == &uSpiritVision::moveReplay; }
  bool isEndRoutine() const { return mRoutine.get() == &uSpiritVision::moveEnd; }
  bool isDetour() const {
    return mRoutine.get() == &uSpiritVision::moveCourtRecordWait || mRoutine.get() == &uSpiritVision::moveCourtRecord ||
           mRoutine.get() == &uSpiritVision::moveSave;
  }
  bool isTutorialExecute() const { return mTutorial && mRoutine.isExecute(); }
  bool isExecute() const { return mRoutine.isExecute(); }
  // A chapter skip or a replay runs, or the panel still runs a routine:
  // the sub-panel controller holds its decisions meanwhile.
  bool isPlaying() const;
  // The panel and the selection part as the sub-panel states ask them,
  // passed on to the panel and the cursor.
  void showPanel();
  void hidePanel();
  void hidePanelForSelect();
  void showSelect();
  void hideSelect();
  void returnFromSelect();
  bool mPanelShown = false;
  bool mSelectShown = false;
  cSpiritAssertionMgr& getAssertionMgr() { return mAssertionMgr; }
  const cSpiritAssertionMgr& getAssertionMgr() const { return mAssertionMgr; }

  // 0 watch, 1 investigate, 2 play once (no senses, no input); mEnded is
  // set when the play has ended.
  void setPlayMode(s32 mode);
  // The segment of the kind's table that the next play shows; its
  // assertions replace the list and the panel's selection goes back to the
  // first. Ignored past the kind's count.
  void setSegment(s32 segment);
  // The segment count of a kind, 0 outside the table.
  static u32 getSegmentNum(s32 kind);
  // The assertion list of the script's commands.
  bool addAssertion(s32 before, s32 no, s32 change) { return mAssertionMgr.insertAssertion(before, no, change); }
  bool changeAssertion(s32 no) { return mAssertionMgr.requestChange(no); }
  void commitAssertion() { mAssertionMgr.commitChanges(); }
  // ---- tutorials ----
  static constexpr s32 TUTORIAL_PAUSE_FRAME = 80;  // step 0 stops the movie here
  static constexpr f32 POSITION_WAIT_FRAMES = 20.0f;
  static constexpr u32 POSITION_SEEK_CHECKS = 3;
  static constexpr f32 PLAY_BUTTON_HOLD_FRAMES = 5.0f;
  static constexpr f32 FINISH_COVER_FRAMES = 16.0f;
  static constexpr s32 TUTORIAL_BUTTON_SLOT = 1;
  static constexpr s32 SEQ_BUTTON_HIGHLIGHT = 1000022, SEQ_BUTTON_REST = 1;
  static constexpr s32 LOCKED_KINDS[4] = {3, 5, 6, 7};
  enum : s32 { PANEL_TUTORIAL_ONLY = 47, PANEL_TUTORIAL_SELECT = 49 };
  enum : u32 { EV_PLAY = 40 };  // the bar's play button (kind 21)
  enum : s32 { ACK_TAKEN = 1, ACK_RESET = 3 };
  // Steps 0-15 as the script teaches them; another step only clears the
  // tutorial flag.
  void startTutorial(s32 step);
  // The movie of the segment shown paused at a frame, for the script's
  // explanations; play state 2 until it is closed.
  void positionMovie(s32 frame);
  void closePositionedMovie();
  // The tutorial play ends: a cover of display M, then the end routine.
  void finishTutorial();
  bool isTutorialButtonSelect() const { return mRoutine.get() == &uSpiritVision::moveTutorialButtonSelect; }
  bool isTutorialSenseSelect() const { return mRoutine.get() == &uSpiritVision::moveTutorialSenseSelect; }
  bool isTutorialPlayButton() const { return mRoutine.get() == &uSpiritVision::moveTutorialPlayButton; }
  bool isPositionMovie() const { return mRoutine.get() == &uSpiritVision::movePositionMovie; }
  u32 mTutorialFrame = 0;
  u32 mTutorialChapter = 0;

  // ---- pointing and judgement ----
  static constexpr s32 POINT_CAPTION = 45;  // the message line's caption row
  static constexpr f32 AUTO_SNAP = 3.0f;    // a glide closer than this lands
  static constexpr f32 AUTO_FACTOR = 0.5f;
  static constexpr f32 PICTURE_W = 400.0f, PICTURE_H = 240.0f;
  static constexpr f32 LAYOUT_W = 1066.0f, LAYOUT_H = 640.0f;
  static constexpr s32 SHOUT_KIND = 0;
  static constexpr s32 SHOUT_SE[3] = {32, 33, 35};
  static constexpr f32 OBJECTION_COVER_FRAMES = 8.0f, OBJECTION_END_FRAMES = 20.0f;
  static constexpr f32 HINT_WAIT_FRAMES = 8.0f, HINT_COVER_FRAMES = 8.0f, HINT_END_FRAMES = 16.0f;
  // Whether the current choice satisfies an answer's sense part.
  bool isAnswerSense(const nSpirit::cSpiritAnswerInfo& answer) const;
  // The index of the segment's accepted answer the choice matches, or -1;
  // sets mMissKind (2 before 1 before 3 whatever the answers' order).
  s32 judge();
  // One step of the cursor: a tap glides it when the path is free, a drag
  // moves it, the main GUI's walls clamp every move.
  void moveCursor();
  // The sense under the cursor: an icon, else a place of the segment's hit
  // data at the movie's frame; the cursor takes its look.
  void updateSense();
  bool isPointOutWait() const { return mRoutine.get() == &uSpiritVision::movePointOutWait; }
  bool isSenseSelect() const { return mRoutine.get() == &uSpiritVision::moveSenseSelect; }
  bool isObjection() const { return mRoutine.get() == &uSpiritVision::moveObjection; }
  bool isHint() const { return mRoutine.get() == &uSpiritVision::moveHint; }
  KxVector2 mMoveTarget{0.0f, 0.0f};
  KxVector2 mCursorPos{0.0f, 0.0f};
  bool mAutoMove = false;
  bool mDragGuard = false;
  KxVector3 mPointPos{0.0f, 0.0f, 0.0f};

  // A running play ended at once, unjudged (the end routine's work).
  void finishPlay();

  // The movie's length in frames.
  static u32 getTotalFrame(s32 kind);

  s32 mTutorialNo = -1;
  u8 mFinished = 0;
  u8 mEnded = 1;  // set when a play ends; command 529 waits on it
  s32 mPlayState = RUN_IDLE;
  bool mStartWait = true;  // from a start until the movie reaches frame 70
  // The start wait after a frame of the movie: over from frame 70 on.
  void updateStartWait(f32 frame) { mStartWait = mStartWait && frame < START_WAIT_FRAME; }
  bool mTutorial = false;  // a tutorial routine runs
  // Whether menus and panel buttons may act: never during a positioned
  // movie or a play-once play, always while a routine runs, else as the
  // running script player says.
  bool isOperable() const;
  // Set while a detour to another panel state runs; the sub-panel
  // controller waits on it.
  bool isBusy() const { return mBusy; }
  bool mBusy = false;

  // What the player chose, read by the script.
  cSenseTag mSenseTag{nSpirit::NO_SENSE};
  s32 mHitId = -1;  // the hit-data id under the cursor for a place, else -1
  cAssertionTag mAssertionTag;
  s32 mAnswer = -1;   // the accepted answer (0-3) the last judgement matched, -1 none
  u32 mMissKind = 0;  // 0 matched, 1 only the sense, 2 only the assertion, 3 neither
  bool mDecided = false;  // the player confirmed a choice
  u8 mWatchOnly = 0;       // set by play modes 0 and 2, cleared by 1
  bool mPlayOnce = false;  // play mode 2
  u32 mPanelSelect = 0;  // the panel's selection kept over a detour
  s32 mSegment = 0;
  bool mNoTable = false;  // the kind has no segment table
  bool mSkipped = false;  // the player skipped the movie
  f32 mRepeatTimer = 0.0f;
  f32 mMovieFrame = 0.0f;

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 208;   // the record's slot
  static constexpr u32 BLOCK_SIZE = 200;  // what is written at its front
  static constexpr u32 MGR_AT = 88;
  static constexpr u32 PANEL_SELECT_MAX = 10;
  void saveState(cSaveBlock& out) const;
  // Refuses a kind past 6, a segment not below the kind's count, a play
  // state past 2, a panel selection of 10 or more and a damaged list.
  static bool checkState(const cSaveBlockView& in);
  // All but the kind (the scenario's store starts the unit with it) and
  // the list (the restore brings that); a refused block changes nothing.
  bool loadState(const cSaveBlockView& in);
  // One step of the restore; true while it is still busy.
  bool restoreState(const cSaveBlockView& in);
  bool isRestoring(const cSaveBlockView& in) { return restoreState(in); }
  u32 mRestoreStep = 0;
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
  bool mPausePrev = false;  // mPause before its last change
  cSpiritChapterMgr mChapterMgr;

 private:
  friend class cRoutineCtrl<uSpiritVision>;
  // The start of a play: busy until the movie plays and the screen opens.
  bool updateStart();
  void moveStart();
  void movePlayOnceStart();
  void movePlayOnce();
  void moveResume();
  void moveMain();
  void moveCourtRecordWait();
  void moveCourtRecord();
  void moveSave();
  void moveWatchEnd();
  void moveReplay();
  void moveEnd();
  // The last of moveEnd at once: the camera, the flags, the routine.
  void closePlay();
  // Where a play returns to after a detour or a replay.
  void toPlayRoutine(u32 delay);
  void setPanelInput(bool on);
  void dimPanelButtons(bool dim);
  void coverM(f32 frames);
  void uncoverM(f32 frames);
  bool isMasterIdle() const;
  void playTimeline(u32 i, f32 speed);
  void stopTimelines();
  void killSensesGUI();
  void loadHitData();
  void releaseResources();
  void moveTutorial();
  void moveTutorialStart();
  void moveTutorialWatch();
  void moveTutorialButtonSelect();
  void moveTutorialSenseSelect();
  void moveTutorialPlayStart();
  void moveTutorialPlayButton();
  void moveTutorialChapter();
  void movePositionMovie();
  void moveClosePositionedMovie();
  void moveFinishTutorial();
  // The play after a restore: the panel first, then the movie from the
  // segment's start.
  bool resumePlay(const cSaveBlockView& in);
  // The kind's message file and the list of a block.
  void restoreData(const cSaveBlockView& in);
  // The bar's button that the tutorials point at.
  void setTutorialHighlight(bool on);
  void setButtonsLocked(bool on);
  void reportNoController(const char* routine) const;
  void moveChapterSkip();
  void movePointOutWait();
  void moveSenseSelect();
  void moveObjection();
  void moveHint();
  // Unpaused again unless it was paused before the last pause.
  void unpauseUnlessBefore();
  // The button under a touch that begins this frame; the panel plays its press.
  bool isPrevHit() const;
  bool isNextHit() const;
  // The routine a settled skip returns to.
  void returnFromSkip();
  void endPlay();
  // A play shows from its start to its end: system flag 1 on and the main
  // target's multisampling off, both given back at the end and by the
  // destructor. The play's hit data, senses GUI and movie.
  void subInReady();
  void showEnd();
  // Viewport 0 shows the camera system's second camera during a play and
  // its default camera after it.
  void useSecondCamera();
  void giveBackCamera();
  // The pause sound of a press, unless the movie is already paused.
  void playStopEffect();
  bool isPlayButtonHit() const;

  void loadKindMessage();
  void releaseKindMessage();

  cRoutineCtrl<uSpiritVision> mRoutine;
  cSpiritAssertionMgr mAssertionMgr;
  cUnitRef<uMovieSpiritualism> mpMovie;
  cUnitRef<uSubPanelAssertionSelectGUI> mpAssertionPanel;
  cUnitRef<uSpiritSensesGUI> mpSensesGUI;
  cUnitRef<uMasterFader> mpMasterFader[2];
  cUnitRef<uSpiritMainGUI> mpMainGUI;
  cUnitRef<uSpiritBGGUI> mpBGGUI;
  cUnitRef<uCaptionGUI> mpCaption;
  cUnitRef<uSpiritVisualCursorGUI> mpCursor;
  cUnitRef<uScheduler> mpTimeline[2];  // the background and the stop timelines
  cUnitRef<uEffect2D> mpRepeatEffect;  // nothing fills it yet; leaving an icon ends it
  rMovieHitData* mpHitData = nullptr;
  rGUIMessage* mpCommonMessage = nullptr;
  rEffect2D* mpEffect = nullptr;
  rGUIMessage* mpKindMessage = nullptr;
};
