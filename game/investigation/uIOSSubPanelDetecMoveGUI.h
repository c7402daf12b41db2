#pragma once
// The detective move panel: up to eight places the story lets the player
// move to, copied from the scenario's move list when it opens, each with its
// name and picture and the marks of the current place and of a place not
// visited yet. The script's menu reads the place under the cursor after a
// decision: its background number and the script value the move hands back.
#include "game/court/cSubPanelButtonTouch.h"
#include "game/court/uSubPanelBaseGUI.h"

class cGUIInstAnimation;
class rGUIMessage;

class uIOSSubPanelDetecMoveGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uIOSSubPanelDetecMoveGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\1_ig\\13_dtc\\ios_dtc_move";
  static constexpr const char* PICTURE_FOLDER = "UI\\1_ig\\13_dtc\\tex\\";
  static constexpr const char* PICTURE_NOT_VISITED = "dtc_move_pic00_BM_NOMIP";
  static constexpr u32 PLACE_NUM = 8;
  enum : s32 { MODE_HIDDEN = 0, MODE_WAIT = 1, MODE_OPEN = 2, MODE_CLOSE = 3, MODE_DECIDE = 4, MODE_DECIDED = 5, MODE_NUM = 6 };
  enum : s32 {
    SEQ_IDLE = 1,
    SEQ_CURRENT = 1000000,
    SEQ_CURRENT_HELD = 1000001,
    SEQ_HELD = 10009,
    SEQ_HIDDEN = 10012,
    FLOW_OPEN = 3,
    FLOW_OPEN_END = 8,
    FLOW_CLOSE = 10,
    FLOW_CLOSE_END = 2,
  };
  // Objects inside a slot instance.
  enum : s32 { OBJ_NAME = 5, OBJ_NOT_VISITED = 7, OBJ_CURRENT = 8, OBJ_PICTURE = 10 };

  struct Place {
    u8 mUsed = 0;
    u8 mIsCurrent = 0;
    s32 mBgNo = 0;
    s32 mValue = 0;
  };

  uIOSSubPanelDetecMoveGUI();
  explicit uIOSSubPanelDetecMoveGUI(uSubPanelCtrlGUI* owner);
  ~uIOSSubPanelDetecMoveGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void moveSecond() override;
  void draw(cDraw* draw) override;
  void onFlowChanged(const nGUI::FlowInfo* now, const nGUI::FlowInfo* old) override;

  // A mode other than the current one starts from its first step.
  void setMode(s32 mode);
  // Only while waiting: a release on the cursor slot or the pad's decide
  // key; on the current place the refusal sound plays and nothing is
  // decided.
  bool isDecided();
  // The place under the cursor; null when the cursor is on no used place.
  const Place* getChosenPlace() const;
  // A background number's visited bit; a number off the bits is not visited.
  static bool isVisited(s32 bgNo);
  // The look a slot plays (cursor -1: none).
  s32 lookOf(u32 slot, s32 heldCursor) const;

  s32 mState = MODE_HIDDEN;
  Place mPlace[PLACE_NUM];
  s32 mCursor = 0;
  bool mFlowDone = false;
  bool mHeld = false;
  cSubPanelButtonTouch mTouchPanel[PLACE_NUM];
  cGUIInstAnimation* mpSlotInst[PLACE_NUM] = {};
  rGUIMessage* mpBgMsgRes = nullptr;

 private:
  void stepOpen();
  void stepWait();
  void fillSlot(u32 slot);
  void refreshLooks(s32 heldCursor);
  bool startFlow(s32 id);
  u32 usedCount() const;
};
