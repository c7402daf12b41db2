#pragma once
// The point-out movie: the player stops a movie and touches what is wrong.
// Not yet: the movie, hit data, answers and the save block.
#include "game/framework/uAppUnit.h"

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
};
