#pragma once
// The puzzle box's overlay on display M: the marker on the selected dial,
// the two turn buttons beside it and the four dial targets with which the
// player selects a dial in the whole-box view.
#include "engine/core/KxMath.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"

class cGUIInstAnimation;

class uPuzzleBoxMainGUI : public uAppGUI {
  KX_DECLARE_DTI(uPuzzleBoxMainGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\6_scd\\62_scd3\\scd3_main";
  static constexpr f32 MOVE_FRAMES = 8.0f;
  static constexpr u32 DIAL_NUM = 4;
  enum : s32 { INST_MARKER = 3, INST_DIAL_POS = 4, INST_FORWARD = 8, INST_BACKWARD = 10 };
  static constexpr s32 INST_TARGET[DIAL_NUM] = {15, 17, 18, 19};
  enum : u32 { PAD_FORWARD = 13, PAD_BACKWARD = 11, PAD_DECIDE = 14 };
  enum : s32 { SEQ_SHOWN = 1, SEQ_APPEAR = 2, SEQ_DISAPPEAR = 3, SEQ_PRESSED = 10006, SEQ_HIDDEN = 10012 };
  static constexpr u32 WATCHES = 8;

  uPuzzleBoxMainGUI() { setGUIPath(LAYOUT_PATH); }

  void setup() override;
  void move() override;
  void moveSecond() override;

  // Without animation; a dial above 3 is ignored.
  void setDialNo(u32 n) {
    if (n <= 3) mDialNo = n;
  }
  // The marker travels to dial n; nothing for the dial it is on or above 3.
  void moveDial(u32 n);
  bool isBusy() const { return mRoutine.get() == &uPuzzleBoxMainGUI::routineMove; }
  // The marker and the turn buttons at the selected dial.
  void snap();
  void showControls();
  void hideControls();
  void setControlTouch(bool on);
  bool isActive() const;
  // A touch on a dial target selects that dial of the box.
  void touchDial(const KxPoint& at);
  cGUIInstAnimation* getMarker() const { return mpMarker; }
  cGUIInstAnimation* getTurnButton(u32 i) const { return i < 2 ? mpTurn[i] : nullptr; }
  cGUIInstAnimation* getTarget(u32 dial) const { return dial < DIAL_NUM ? mpTarget[dial] : nullptr; }

  u32 mDialNo = 0;
  f32 mMoveTimer = 0.0f;
  KxVector3 mMoveStep;
  KxVector3 mDialPos[DIAL_NUM];
  KxVector3 mTurnHome[2];
  bool mIsHeld[2] = {};

 private:
  friend class cRoutineCtrl<uPuzzleBoxMainGUI>;
  using Routine = cRoutineCtrl<uPuzzleBoxMainGUI>::Routine;

  void routineIdle() {}
  void routineMove();
  void renewTargetTouch();
  void hideTurnButtons();
  void playWatched(cGUIInstAnimation* instance, s32 sequence, s32 next);
  static bool isGoing(const cGUIInstAnimation* instance);

  cRoutineCtrl<uPuzzleBoxMainGUI> mRoutine;
  cGUIInstAnimation* mpMarker = nullptr;
  cGUIInstAnimation* mpTurn[2] = {};
  cGUIInstAnimation* mpTarget[DIAL_NUM] = {};
};
