#pragma once
// The maker's logo on the logo screen. It is created hidden (its draw gate
// closed) and holds for a number of frames once the screen shows it; the
// hold is counted in the unit's own delta time, so it lasts as many frames
// at whatever frame rate is in force.
#include "game/framework/uAppGUI.h"

class uDrologoGUI : public uAppGUI {
  KX_DECLARE_DTI(uDrologoGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\40_title\\drologo";
  // Frames of the hold before a touch may cut it short.
  static constexpr f32 SKIPPABLE_FRAMES = 30.0f;
  enum : u32 { ROUTINE_IDLE = 0, ROUTINE_HOLD = 1 };

  uDrologoGUI() : uAppGUI(LAYOUT_PATH) {}

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;

  void startTimer(f32 frames);
  bool isTimerEnd() const { return mRno != ROUTINE_HOLD; }
  bool isSkippable() const { return mElapsed >= SKIPPABLE_FRAMES; }
  f32 getElapsed() const { return mElapsed; }
  f32 getHoldTime() const { return mHoldTime; }

 private:
  f32 mElapsed = 0.0f;
  f32 mHoldTime = 0.0f;
};
