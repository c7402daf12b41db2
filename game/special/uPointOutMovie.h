#pragma once
// The point-out movie: the player stops a movie and touches what is wrong.
// Not yet: the movie, hit data and answers; the save block carries its done
// byte and kind.
#include "game/framework/uAppUnit.h"
#include "game/framework/cSaveBlock.h"

class uPointOutMovie : public uAppUnit {
  KX_DECLARE_DTI(uPointOutMovie)
 public:
  uPointOutMovie() = default;

  bool isWaitPointing() const { return mWaitPointing; }

  u8 mDone = 0;  // set when its play has ended
  bool mWaitPointing = false;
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

  s32 mKind = 0;
};
