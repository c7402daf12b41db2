#pragma once
// Asks in a system alert whether to look at the maker's other games and on
// "Yes" opens the maker's developer page of the store. Its creator polls
// isBusy and kills it once it is false.
#include "engine/framework/cUnit.h"

class uStoreJump : public cUnit {
  KX_DECLARE_DTI(uStoreJump)
 public:
  static constexpr s32 ALERT_TAG = 11;
  static constexpr s32 BUTTON_YES = 1;
  enum : u32 { STEP_ASK = 0, STEP_WAIT = 1, STEP_DONE = 2 };

  uStoreJump() = default;

  void setup() override;
  void move() override;
  virtual bool isBusy() const { return mRno != STEP_DONE; }
};
