#pragma once
// The skip guide shown over movies and special scenes: while skipping is
// offered a first tap shows it, a second tap while it shows decides the
// skip, and it hides again after 60 time units without a tap.
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"

class uSkipGUI : public uAppGUI {
  KX_DECLARE_DTI(uSkipGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\5_guide\\51_skip\\skip";
  static constexpr const char* MESSAGE_PATH = "msg\\ios_system_jpn";  // language replaced
  static constexpr s32 GUIDE_INSTANCE = 3;
  static constexpr s32 TEXT_OBJECT = 3;
  static constexpr s32 TEXT_MESSAGE = 134;
  static constexpr u32 SEQ_SHOW = 1, SEQ_HIDDEN = 10012;
  // The touch button's press (where on-row entry 31, past the row, would lie).
  static constexpr u32 PAD_PRESS = 14;
  static constexpr f32 SHOW_TIME = 60.0f;

  uSkipGUI() : uAppGUI(LAYOUT_PATH) {}

  void setup() override;
  void move() override;

  // The active routine while skipping is offered, else the hidden one.
  void setRoutine(bool active) { mRoutine.set(this, active ? &uSkipGUI::routineActive : &uSkipGUI::routineHide, 1); }
  bool isDecided() const { return mDecided; }
  bool isActive() const { return mRoutine.get() == &uSkipGUI::routineActive; }
  bool isHidden() const { return mRoutine.get() == &uSkipGUI::routineHide; }
  u32 getRoutineDelay() const { return mRoutine.mDelay; }

  cGUIInstAnimation* mpInstGuide = nullptr;
  f32 mTimer = 0.0f;
  bool mDecided = false;  // the player pressed skip

 private:
  friend class cRoutineCtrl<uSkipGUI>;
  void routineActive();
  void routineHide();
  void playGuide(u32 sequence);
  static bool isNewPress();

  cRoutineCtrl<uSkipGUI> mRoutine;
};
