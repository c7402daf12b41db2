#pragma once
// Reads the advance and skip input of the message window.
// Not yet: its layout and behaviour; only the input mask and the tap latch
// the script player reads and sets, which the input's own code and tests set.
#include "game/framework/uAppUnit.h"

class uMsgInput : public uAppUnit {
  KX_DECLARE_DTI(uMsgInput)
 public:
  // The mask bits that skip a page.
  static constexpr u32 MASK_SKIP = 0x1F2;

  uMsgInput() = default;

  u32 getInputMask() const { return mInputMask; }
  void setInputMask(u32 mask) { mInputMask = mask; }
  bool isTapLatch() const { return mTapLatch; }
  void setTapLatch(bool on) { mTapLatch = on; }

 private:
  u32 mInputMask = 0;
  bool mTapLatch = false;
};
