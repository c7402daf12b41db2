#pragma once
// The game-over panel: a continue button and a title button, opened by the
// scenario's game-over commands, chosen by touch or pad, then closed. What a
// choice leads to is the caller's: it polls isBusy and reads mChoice.
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"
#include "game/menu/cTitleCommonPanel.h"

class rGUIMessage;

class uGameOverGUI : public uAppGUI {
  KX_DECLARE_DTI(uGameOverGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\40_title\\title_gameover";
  static constexpr const char* MESSAGE_PATH = "msg\\ios_system_jpn";
  enum : s32 { BUTTON_CONTINUE = 0, BUTTON_TITLE = 1, BUTTON_NUM = 2 };
  static constexpr s32 BUTTON_INSTANCE[BUTTON_NUM] = {59, 60};
  static constexpr s32 BUTTON_MESSAGE[BUTTON_NUM] = {38, 39};
  enum : u32 { SEQ_OPEN = 1, SEQ_CLOSE = 2 };
  // Sound effects of kind 0.
  enum : s32 { SE_KIND = 0, SE_CURSOR = 0, SE_DECIDE = 12 };
  // Pad entries: decide, up, down and the touch.
  enum : u32 { PAD_DECIDE = 0, PAD_UP = 10, PAD_DOWN = 12, PAD_TOUCH = 14 };

  uGameOverGUI();
  ~uGameOverGUI() override;
  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void kill() override;

  void open();
  void close();
  bool isBusy() const { return mRoutine.isExecute(); }

  // The button with the focus, kept from one opening to the next.
  s32 mCursor = 0;
  // The button decided last; read once the panel is no longer busy.
  s32 mChoice = 0;
  // Set once the decision has finished playing.
  u8 mDecided = 0;
  cTitleCommonPanel* mpButton[BUTTON_NUM] = {};

  const cRoutineCtrl<uGameOverGUI>& getRoutineCtrl() const { return mRoutine; }
  bool isSelecting() const { return mRoutine.get() == &uGameOverGUI::routineSelect; }
  bool isDeciding() const { return mRoutine.get() == &uGameOverGUI::routineDecide; }

 private:
  friend class cRoutineCtrl<uGameOverGUI>;
  void setupButtons();
  void deleteButtons();
  bool isButton(s32 n) const { return n >= 0 && n < BUTTON_NUM && mpButton[n] && mpButton[n]->isBound(); }
  // The cursor's button focused, the other plain.
  void showFocus();
  bool checkDecide();
  void routineOpen();
  void routineSelect();
  void routineDecide();
  void routineClose();

  cRoutineCtrl<uGameOverGUI> mRoutine;
  rGUIMessage* mpMessage = nullptr;
};
