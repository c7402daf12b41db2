#pragma once
// The point-out movie: the player stops a movie and touches what is wrong;
// the script registers the hit ids that count as right and branches by the
// player's hit.
// Not yet: the movie, its hit data and GUIs; a play waits for the
// pointing's decide call, which gives the chosen hit id.
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppUnit.h"

class uPointOutMovie : public uAppUnit {
  KX_DECLARE_DTI(uPointOutMovie)
 public:
  static constexpr u32 ANSWER_NUM = 4;

  uPointOutMovie() = default;

  void move() override { mRoutine.run(this); }

  // Started, and either idle or waiting for the player's pointing.
  bool isWaitPointing() const {
    return mStarted && (!mRoutine.isExecute() || mRoutine.get() == &uPointOutMovie::routinePlay);
  }
  bool isExecute() const { return mRoutine.isExecute(); }
  // The player moves the cursor (the screen GUI then ignores its controls);
  // no cursor routine yet.
  bool isCursorMove() const { return false; }

  // The play from its start: done byte cleared until the play has ended.
  void execute();
  // The pointing's end of a play with the hit id under the player's touch
  // (-1 none).
  void decide(s32 hitId);
  // Into the first free entry; false with all four used.
  bool registerAnswer(s32 hitId);
  void clearAnswer();
  // The chosen hit id is one of the answers (the search stops at the first
  // free entry); never for -1.
  bool isCorrect() const;

  u8 mDone = 0;  // set when its play has ended
  u8 mFirstRun = 0;
  bool mStarted = false;
  s32 mHitId = -1;
  s32 mAnswer[ANSWER_NUM] = {-1, -1, -1, -1};
  // Whether menus and panel buttons may act while it runs; its own
  // routines will decide.
  bool isOperable() const { return mOperable; }
  bool mOperable = false;
  // Set while a routine other than the play and the court record runs;
  // the sub-panel controller waits on it.
  bool isBusy() const { return mBusy; }
  bool mBusy = false;

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 32;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);
  // The restore test after a load: true while the unit is still restoring.
  bool isRestoring(const cSaveBlockView& in) const;
  static constexpr s32 KIND_NUM = 2;
  // Creates the unit through the unit hub and gives it the kind; a kind past
  // 1 is a program error.
  static void startPointOutMovie(s32 kind);
  // Deletes the unit and clears the mode bit.
  static void endPointOutMovie();

  s32 mKind = 0;

 private:
  friend class cRoutineCtrl<uPointOutMovie>;
  void routinePlay() {}

  cRoutineCtrl<uPointOutMovie> mRoutine;
};
