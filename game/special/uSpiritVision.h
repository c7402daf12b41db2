#pragma once
// Spirit vision: the movie in which the player touches the places where a
// sense shows and chooses assertions about them.
// Not yet: the movie, touches, assertions' play and replays; the save block
// carries its run state, kind and tutorial.
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppUnit.h"
#include "game/special/cSpiritAssertionMgr.h"

class uSpiritVision : public uAppUnit {
  KX_DECLARE_DTI(uSpiritVision)
 public:
  uSpiritVision() = default;

  void move() override { mRoutine.run(this); }

  bool isStartWait() const { return mStartWait; }
  bool isTutorialExecute() const { return mTutorialExecute; }
  bool isExecute() const { return mRoutine.isExecute(); }
  cSpiritAssertionMgr& getAssertionMgr() { return mAssertionMgr; }

  // A play routine that keeps running until the test clears it.
  void startPlay() { mRoutine.set(this, &uSpiritVision::routinePlay, 0); }
  void stopPlay() { mRoutine.clear(); }

  s32 mTutorialNo = -1;
  u8 mFinished = 0;
  s32 mRunState = 0;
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

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 208;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);
  // The restore test after a load: true while the unit is still restoring.
  bool isRestoring(const cSaveBlockView& in) const;
  static constexpr s32 KIND_NUM = 7;
  // Creates the unit through the unit hub and gives it the kind; a kind past
  // 6 is a program error.
  static void startSpiritVision(s32 kind);

  s32 mKind = 0;

 private:
  friend class cRoutineCtrl<uSpiritVision>;
  void routinePlay() { mRoutine.mDelay = 1; }

  cRoutineCtrl<uSpiritVision> mRoutine;
  cSpiritAssertionMgr mAssertionMgr;
};
