#pragma once
// The page-clear panel: the page-advance sign under the message window and
// the touch targets that end a page. The single layout (0) has one sign that
// takes a touch anywhere on the screen; layout 3 adds a second sign; the
// double layout (1) has a left and a right sign that step testimony
// statements or the emotion scope's pages. It is a state machine over 56
// page types; each type picks the signs' looks and, from the running script
// player and the message input, the next type. The message input reads the
// panel's layout, type and trackers, and the panel reads the input's mask:
// each sees the other's previous step.
#include "game/court/cSubPanelButtonTouch.h"
#include "game/court/uSubPanelBaseGUI.h"

class cGUIInstance;

class uSubPanelPageClearGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelPageClearGUI)
 public:
  static constexpr const char* PATH_SINGLE = "UI\\0_system\\03_panel\\sys_panel00";
  static constexpr const char* PATH_DOUBLE = "UI\\0_system\\03_panel\\sys_panel01";
  enum : s32 { LAYOUT_SINGLE = 0, LAYOUT_DOUBLE = 1, LAYOUT_SINGLE_TWO = 3 };
  // Page types the game reads; 4 is the auto-advance mark.
  enum : s32 { STATE_HIDDEN = 0, STATE_AUTO_MARK = 4 };
  static constexpr s32 TYPE_MAX = 55;
  static constexpr u32 SAVE_SIZE = 24;
  // Sign looks beside the shared sequence ids.
  static constexpr s32 SEQ_LAST = 1000013;
  static constexpr s32 SEQ_LAST_LEFT = 1000012;

  uSubPanelPageClearGUI() : uSubPanelBaseGUI(nullptr, PATH_SINGLE) { construct(); }
  explicit uSubPanelPageClearGUI(uSubPanelCtrlGUI* owner) : uSubPanelBaseGUI(owner, PATH_SINGLE) { construct(); }

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void moveSecond() override;

  void setPageType(s32 type);
  s32 getPageType() const { return mState; }
  // 0, 1 or 3; any other layout is refused.
  void setLayout(s32 layout);
  void setSequences(u32 sign, s32 signSequence, s32 baseSequence);
  bool isSequenceEnd() const;
  // This frame's touch into the two trackers (the controller calls it).
  void updateTouch();
  bool isShown() const { return mState != STATE_HIDDEN; }

  void saveState(cSaveBlock& out) const;
  // The layout must be 0, 1 or 3 (setLayout builds from it); a type past the
  // table is kept, as it has no handler.
  static bool checkState(const cSaveBlockView& in);
  // A record that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  s32 mResType = LAYOUT_SINGLE;
  s32 mState = 1;
  f32 mAutoPageTime = 0.0f;
  f32 mPageClearHoldTime = 0.0f;
  // The reserved byte; the message input reads it as the flick lock.
  u8 mTouchLock = 0;
  bool mIsScreenLayout = false;
  cGUIInstance* mpInstNull[2] = {};
  cGUIInstance* mpInstIcon[2] = {};
  cGUIInstance* mpInstBase[2] = {};
  cSubPanelButtonTouch mTouch[2];
  bool mIsFirstStatement = false;
  bool mIsLastActiveStatement = false;

 private:
  void construct();
  uSubPanelCtrlGUI* owner() const;
  void runType();
  // Two-step types: the first action once, then the wait.
  bool firstStep();
  void pressed();
  void off();
  void rest();
  void rightSign();
  void showLayoutTwo(s32 layout, s32 sequence);
  void updateStatementPosition();
  void runScopePages(bool withInput);
  void runScopeSingle();
  void runAssertion();
};
