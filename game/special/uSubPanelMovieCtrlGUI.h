#pragma once
// The point-out movie's control sub panel: no layout and nothing drawn; it
// follows the pad each frame (which control a pad input would press) and
// answers the owner's and the sub-panel controller's questions, which all
// say it never operates and is never busy.
#include "game/court/uSubPanelBaseGUI.h"
#include "game/framework/cRoutineCtrl.h"

class uSubPanelMovieCtrlGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelMovieCtrlGUI)
 public:
  // The pad entries for the controls, in their priority: up the channel,
  // down play/pause, left rewind, right fast forward.
  static constexpr u32 PAD_UP = 10, PAD_RIGHT = 11, PAD_DOWN = 12, PAD_LEFT = 13;

  explicit uSubPanelMovieCtrlGUI(uSubPanelCtrlGUI* owner = nullptr) : uSubPanelBaseGUI(owner, nullptr) {}

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void setup() override {}                                 // slot 6: no layout
  void moveThird() override;                               // slot 10
  bool isBusy() const override { return mRoutine.isExecute(); }  // slot 54

  bool isOperate() const { return false; }
  void operate() {}
  void resetOperate() {}

  s32 mOperate = 0;
  bool mIsMoviePause = false;
  bool mMultiChannel = true;
  bool mDirection = false;  // a direction is held
  bool mNoDirection = true;
  s32 mPoint[2][2] = {};
  bool mBusy = false;

 private:
  cRoutineCtrl<uSubPanelMovieCtrlGUI> mRoutine;
};
