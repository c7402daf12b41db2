#pragma once
// The emotion scope: the witness's emotions examined page by page.
// Not yet: its pages' items and routines; here a page turn takes a fixed
// time, the reset holds it busy as long, and the save block carries its mode
// and kind.
#include "game/framework/uAppUnit.h"
#include "game/framework/cSaveBlock.h"

class uKokoroScope : public uAppUnit {
  KX_DECLARE_DTI(uKokoroScope)
 public:
  static constexpr f32 TURN_FRAMES = 3.0f;

  uKokoroScope() = default;

  void move() override;
  void setPage(s32 page) { mPage = page; }
  void requestNextPage() { turn(mPage + 1); }
  void requestPrevPage(s32) { turn(mPage > 0 ? mPage - 1 : 0); }
  bool isPageTurning() const { return mTurnTime > 0.0f; }
  // Back to its first page, busy while it gets there.
  void reset();
  bool isBusy() const { return mBusy != 0 || mResetTime > 0.0f; }
  // Whether the message window must close while a page turns.
  bool isCloseMsgWnd() const { return mCloseMsgWnd; }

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
  s32 mPage = 0;
  f32 mTurnTime = 0.0f;
  f32 mResetTime = 0.0f;
  u32 mResetCount = 0;
  bool mCloseMsgWnd = false;
  // Whether menus and panel buttons may act while it runs; its own
  // routines will decide.
  bool isOperable() const { return mOperable; }
  bool mOperable = false;

 private:
  void turn(s32 page) {
    mPage = page;
    mTurnTime = TURN_FRAMES;
  }
};
