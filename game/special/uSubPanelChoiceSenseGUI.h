#pragma once
// A sub panel of four sense choices and a title, registered with the other
// panels though nothing in the game creates it; its constructor names no
// layout, so a creator gives one with the instances "i_choice_00" to
// "i_choice_03" and instance 9. A layout without them is printed and the
// panel goes.
#include "game/court/uSubPanelBaseGUI.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/special/cSenseTag.h"

class cGUIInstance;
class cGUIObjMessage;

class uSubPanelChoiceSenseGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelChoiceSenseGUI)
 public:
  static constexpr u32 CHOICE_NUM = 4;
  static constexpr u32 INST_TITLE = 9, INST_TOUCH = 10;
  static constexpr s32 OBJ_TEXT = 34, OBJ_TEXT_JPN = 4, OBJ_TITLE_TEXT = 29;
  static constexpr s32 SEQ_HIDDEN = 10012;

  struct Choice {
    cSenseTag mSense;
    cGUIInstance* mpInstance = nullptr;
    cGUIObjMessage* mpText = nullptr;
  };

  uSubPanelChoiceSenseGUI() = default;

  void setup() override;  // slot 6
  void move() override;   // slot 9

  const Choice& getChoice(u32 i) const { return mChoice[i < CHOICE_NUM ? i : 0]; }
  cGUIInstance* getTitle() const { return mpTitle; }

 private:
  friend class cRoutineCtrl<uSubPanelChoiceSenseGUI>;
  cRoutineCtrl<uSubPanelChoiceSenseGUI> mRoutine;
  Choice mChoice[CHOICE_NUM];
  cSenseTag mSense;
  cGUIInstance* mpTitle = nullptr;
  cGUIObjMessage* mpTitleText = nullptr;
};
