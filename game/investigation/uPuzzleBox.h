#pragma once
// The puzzle box: a 3D box the player turns until it opens. The script runs
// a play, branches by its right or wrong result and opens the box.
// Not yet: the box model and its camera; a play waits for the player's
// result through finishPlay (the first attempt after an introduction of
// INTRO_FRAMES, a later one at once), and the opening takes OPEN_FRAMES.
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppUnit.h"

class uPuzzleBox : public uAppUnit {
  KX_DECLARE_DTI(uPuzzleBox)
 public:
  static constexpr f32 INTRO_FRAMES = 10.0f;
  static constexpr f32 OPEN_FRAMES = 10.0f;

  uPuzzleBox() = default;

  void move() override { mRoutine.run(this); }

  // A play: the done and right bytes cleared, the second variant once a
  // first attempt has been made.
  void execute();
  // The opening: done byte cleared until the box is open.
  void open();
  // The player's result of a play; nothing while no play waits for one.
  void finishPlay(bool right);
  bool isExecute() const { return mRoutine.isExecute(); }
  // A play waits for the player's result.
  bool isPlayWait() const { return mRoutine.get() == &uPuzzleBox::routinePlayWait; }

  s32 mPhase = 0;
  u8 mDone = 0;
  u8 mRight = 0;
  u8 mWrong = 0;
  u8 mTried = 0;  // a first attempt has been made
  s32 mPlayVariant = 0;  // 1 or 2: the variant of the last play
  // Whether menus and panel buttons may act while it runs; its own
  // routines will decide.
  bool isOperable() const { return mOperable; }
  bool mOperable = false;

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 32;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);
  // The restore test after a load: true while the unit is still restoring.
  bool isRestoring(const cSaveBlockView& in) const;
  // Creates the unit through the unit hub, sets the mode bit and loads its
  // sound kind.
  static void startPuzzleBox();
  // Its sound kind released, the unit deleted, the mode bit and system flag
  // 39 cleared.
  static void endPuzzleBox();
  static constexpr s32 SE_KIND = 16;
  static constexpr u32 SYS_FLAG_BOX = 39;

 private:
  friend class cRoutineCtrl<uPuzzleBox>;
  void routinePlayFirst();
  void routinePlaySecond();
  void routinePlayWait() {}
  void routineOpen();

  cRoutineCtrl<uPuzzleBox> mRoutine;
  f32 mTimer = 0.0f;
};
