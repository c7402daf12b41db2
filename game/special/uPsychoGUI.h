#pragma once
// The psycho display over a character that guards a secret.
// Not yet: its layout, its locks' animations and what each request shows;
// here a request runs for REQUEST_FRAMES and the display is busy meanwhile,
// and a start keeps its lock counts.
#include "game/framework/uAppGUI.h"
#include "game/framework/cSaveBlock.h"

class uPsychoGUI : public uAppGUI {
  KX_DECLARE_DTI(uPsychoGUI)
 public:
  // Request codes: 1 and 16 start (16 without the level), 29 closes with a
  // flag byte; 20, 23, 45 and 49 are the display's other steps.
  enum : s32 {
    REQ_START = 1,
    REQ_START_2 = 16,
    REQ_20 = 20,
    REQ_23 = 23,
    REQ_CLOSE = 29,
    REQ_45 = 45,
    REQ_49 = 49,
  };
  static constexpr f32 REQUEST_FRAMES = 6.0f;

  uPsychoGUI() = default;

  void move() override;

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 20;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);
  // The restore test after a load: true while the unit is still restoring.
  bool isRestoring(const cSaveBlockView& in) const;

  // An unknown code is ignored. `value` is the lock count of a start and
  // the flag byte of 29.
  void request(s32 code, s32 value = 0);
  void start(s32 lockCount) { request(REQ_START, lockCount); }
  bool isBusy() const { return mRequestTime > 0.0f; }

  s32 mRequest = 0;  // the last request taken
  s32 mLockCount = 0;
  s32 mLockLeft = 0;
  f32 mLevel = 0.0f;
  u8 mCloseFlag = 0;
  f32 mRequestTime = 0.0f;
};
