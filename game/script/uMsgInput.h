#pragma once
// Turns the player's input during dialogue into one bit mask a frame:
// advance, hold, skip and the testimony's next and previous statement, from
// the game's pad record, the touch buffer and the page-clear panel's two
// touch buttons. Readers take the fields directly.
#include "game/framework/uAppUnit.h"

class uSubPanelCtrlGUI;

class uMsgInput : public uAppUnit {
  KX_DECLARE_DTI(uMsgInput)
 public:
  // Bits of mInput.
  enum : u32 {
    INPUT_ADVANCE = 0x1,
    INPUT_ADVANCE_TRG = 0x2,
    INPUT_ADVANCE_LONG = 0x4,
    INPUT_SKIP = 0x8,
    INPUT_SKIP_TRG = 0x10,
    INPUT_SKIP_LONG = 0x20,
    INPUT_PAGE_TAP = 0x80,
    INPUT_TOUCH_LONG = 0x100,
    INPUT_TOUCH_LONG2 = 0x200,
    INPUT_NEXT = 0x400,
    INPUT_PREV = 0x800,
  };
  // The system flags it tests: the auto-advance mode and the tutorial's page tap.
  static constexpr u32 SYS_FLAG_AUTO = 32;
  static constexpr u32 SYS_FLAG_PAGE_TAP = 44;

  // The mask bits that skip a page.
  static constexpr u32 MASK_SKIP = 0x1F2;

  uMsgInput() = default;

  // The script player's reads and writes.
  u32 getInputMask() const { return mInput; }
  void setInputMask(u32 mask) { mInput = mask; }
  bool isTapLatch() const { return mTapLatch; }
  void setTapLatch(bool on) { mTapLatch = on; }

  void setup() override;
  void move() override;

  u32 mInput = 0;
  f32 mHoldTime = 0.0f;
  f32 mTouchHoldTime = 0.0f;
  f32 mSkipHoldTime = 0.0f;
  f32 mAutoHoldTime = 0.0f;
  bool mAutoHoldEnable = false;
  bool mTapLatch = false;

 private:
  void update(uSubPanelCtrlGUI* ctrl);
};
