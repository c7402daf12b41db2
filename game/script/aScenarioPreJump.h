#pragma once
// The short screen passed through whenever the story is started or
// restarted from outside the scenario area: it covers the screen, drops an
// outdated snapshot save and then hands over to the scenario area.
#include "game/framework/aAppArea.h"

class aScenarioPreJump : public aAppArea {
  KX_DECLARE_DTI(aScenarioPreJump)
 public:
  static constexpr s32 HAND_OVER_FRAMES = 6;
  enum : u32 { STATE_ENTER = 0, STATE_SNAPSHOT = 1, STATE_WAIT = 2 };

  void start() override;
  void update() override;
  void end() override;

  u32 getSubState() const { return mSubRno; }
  s32 getFrameCount() const { return mFrameCount; }

 private:
  // mRno is the state; the sub-state of the snapshot step beside it.
  u32 mSubRno = 0;
  s32 mFrameCount = 0;
};
