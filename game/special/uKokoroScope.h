#pragma once
// The emotion scope: the witness's emotions examined page by page.
// Not yet: its pages and routines; the save block carries its mode and kind.
#include "game/framework/uAppUnit.h"
#include "game/framework/cSaveBlock.h"

class uKokoroScope : public uAppUnit {
  KX_DECLARE_DTI(uKokoroScope)
 public:
  uKokoroScope() = default;

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 528;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);
  // The restore test after a load: true while the unit is still restoring.
  bool isRestoring(const cSaveBlockView& in) const;
  static constexpr s32 KIND_NUM = 5;
  // The archive of a scope kind; "" for kind 0 and for a kind past the table.
  static const char* getArchivePath(s32 kind);

  u8 mMode = 0;  // picks the sub-panel state of the scope
  s32 mKind = 0;
  u8 mBusy = 0;
  // Whether menus and panel buttons may act while it runs; its own
  // routines will decide.
  bool isOperable() const { return mOperable; }
  bool mOperable = false;
};
