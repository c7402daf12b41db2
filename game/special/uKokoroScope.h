#pragma once
// The emotion scope: the witness's emotions examined page by page.
// Not yet: its pages, routines, archives and save block.
#include "game/framework/uAppUnit.h"

class uKokoroScope : public uAppUnit {
  KX_DECLARE_DTI(uKokoroScope)
 public:
  uKokoroScope() = default;

  u8 mMode = 0;  // picks the sub-panel state of the scope
  s32 mKind = 0;
  u8 mBusy = 0;
  // Whether menus and panel buttons may act while it runs; its own
  // routines will decide.
  bool isOperable() const { return mOperable; }
  bool mOperable = false;
};
