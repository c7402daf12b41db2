#pragma once
// A sub panel of one sense button ("i_panel00_base" with its text
// "m_sense"), registered with the other panels though nothing in the game
// creates it or starts its decision; its constructor names no layout. A
// layout without the button or its text is printed and the panel goes.
#include "game/court/uSubPanelBaseGUI.h"
#include "game/framework/cRoutineCtrl.h"

class cGUIInstAnimation;
class cGUIObjMessage;

class uSubPanelSpiritSenseGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelSpiritSenseGUI)
 public:
  static constexpr const char* BUTTON = "i_panel00_base";
  static constexpr const char* TEXT = "m_sense";
  static constexpr const char* MESSAGE_PATH = "msg\\UI_jpn";
  static constexpr s32 MESSAGE_NO = 37;

  uSubPanelSpiritSenseGUI() = default;

  void setup() override;       // slot 6
  void moveSecond() override;  // slot 11
  // Busy while its decision runs.
  bool isBusy() const override { return mRoutine.get() == &uSubPanelSpiritSenseGUI::moveDecide; }

  // The decision, for a creator that wants one.
  void startDecide() { mRoutine.set(this, &uSubPanelSpiritSenseGUI::moveDecide, 0); }

  bool mActive = true;
  bool mDecided = false;
  cGUIInstAnimation* getButton() const { return mpButton; }

 private:
  friend class cRoutineCtrl<uSubPanelSpiritSenseGUI>;
  void moveDecide();
  bool isDecision() const;
  void select(const char* sequence);

  cRoutineCtrl<uSubPanelSpiritSenseGUI> mRoutine;
  cGUIInstAnimation* mpButton = nullptr;
  cGUIObjMessage* mpText = nullptr;
};
