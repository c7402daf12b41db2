#pragma once
// A sense cursor of spirit vision, made only by class (a timeline may
// create it): it starts hidden with its cursor instance out of sight.
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"

class uSpiritSenseCursorGUI : public uAppGUI {
  KX_DECLARE_DTI(uSpiritSenseCursorGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\3_mg\\37_sp\\sp_cursor";
  static constexpr u32 PRIORITY = 40;
  static constexpr s32 INST_BASE = 2, INST_CURSOR = 7;
  static constexpr u32 BASE_DRAW_PASS = 3;
  static constexpr s32 SEQ_HIDDEN = 10012;
  static constexpr u32 WATCH_SLOTS = 4;

  uSpiritSenseCursorGUI() { setGUIPath(LAYOUT); }
  void setup() override;  // slot 6
  void move() override;   // slot 9

  cGUIInstAnimation* getCursor() const { return mpCursor; }

 private:
  friend class cRoutineCtrl<uSpiritSenseCursorGUI>;
  void moveCount() { ++mRno; }

  cRoutineCtrl<uSpiritSenseCursorGUI> mRoutine;
  cGUIInstAnimation* mpCursor = nullptr;
};
