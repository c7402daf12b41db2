#pragma once
// The button bar of the sub panel: fifteen command-button slots bound to the
// instances of its layout, a microphone toggle and the two touch-screen
// buttons beside the row (press and present). The sub-panel controller gives
// slots their kinds and drives their steps; the bar steps the buttons each
// frame, updates their trackers when the controller asks, lights the press
// hint, shows the tutorial shade and dims the buttons while the scenario
// does not let the player operate.
#include "game/court/cSubPanelButton.h"
#include "game/court/cSubPanelButtonIOS.h"
#include "game/court/cSubPanelButtonTouch.h"
#include "game/court/uSubPanelBaseGUI.h"

class cGUIInstance;

class uSubPanelButtonGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelButtonGUI)
 public:
  static constexpr const char* PATH = "UI\\0_system\\03_panel\\sys_panel03";
  static constexpr u32 SLOT_NUM = 15;
  static constexpr u32 IOS_BUTTON_NUM = 2;
  static constexpr s32 KIND_MAX = 32;
  static constexpr u32 SAVE_SIZE = 836;
  enum : u32 {
    OFS_MIC = 780,
    OFS_IOS = 788,
    OFS_ROUTINE = 820,
    OFS_HINT = 824,
    OFS_RESERVED = 828,
    OFS_TUTO_BLACK = 832,
  };
  static constexpr f32 DIM_HOLD_FRAMES = 3.0f;
  static constexpr f32 DIM_BLEND = 0.4f;
  // The dimmed colour scale of a button.
  static constexpr f32 DIM_COLOUR[4] = {0.38f, 0.40f, 0.48f, 1.0f};

  // The instance of a slot (constant, the layout's contract); -1 without one.
  static s32 getSlotInstanceId(s32 slot);
  // The slot of a kind 0-32; -1 for any other.
  static s32 getSlotOfKind(s32 kind);

  uSubPanelButtonGUI() : uSubPanelBaseGUI(nullptr, PATH) { construct(); }
  explicit uSubPanelButtonGUI(uSubPanelCtrlGUI* owner) : uSubPanelBaseGUI(owner, PATH) { construct(); }

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void moveSecond() override;
  void moveThird() override;
  void draw(cDraw* draw) override;

  // ---- the slots ----
  // The button of a kind's slot (whatever kind it holds now); null for a
  // kind outside 0-32.
  cSubPanelButton* getButton(s32 kind);
  // The button of slot 0-14; null for another slot.
  cSubPanelButton* getButtonAt(s32 slot);
  // The kind's slot button takes the kind.
  void setButtonKind(s32 kind);
  void setButtonBlink(s32 kind, bool on);
  void setButtonDisable(s32 kind, bool on);
  // Extra button 0 or 1; null for another index.
  cSubPanelButtonIOS* getButtonIOS(s32 index);
  // Type 35 is extra button 1, every other type extra button 0.
  cSubPanelButtonIOS* getButtonIOSByType(s32 type);
  // Extra button `index` takes type selector `index`.
  void setButtonIOSType(s32 index);

  // ---- touch ----
  // The seventeen trackers (slots and extra buttons) for this frame; all of
  // them cleared while input is locked.
  void updateTouch();
  void clearTouch();
  bool isAnyButtonTouched() const;
  bool isAnyButtonTapped() const;
  // The name the message input knows.
  bool isAnyButtonTapRelease() const { return isAnyButtonTapped(); }
  bool isBusy() const override;

  // ---- save record ----
  void saveState(cSaveBlock& out) const;
  // Each button's record is checked; one out of range refuses the whole.
  static bool checkState(const cSaveBlockView& in);
  // A refused record changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  cGUIInstance* mpInstNull = nullptr;
  cSubPanelButton mButtonSlot[SLOT_NUM];
  cSubPanelMicButton mMicButton;
  cSubPanelButtonIOS mButtonIOS[IOS_BUTTON_NUM];
  f32 mDimHoldTimer = DIM_HOLD_FRAMES;
  f32 mHintLevel = 0.0f;
  u32 mReserved = 0;
  bool mIsVisibleTutoBlack = false;
  cGUIInstance* mpInstTutoBlack = nullptr;

  // The script's extra-part switch (a command sets it); the bar's layout
  // has no extra part of its own to show, so nothing reads it yet.
  bool mIsExtraPart = false;

 private:
  void construct();
  bool isInputLocked() const;
  void updateHint();
  void updateTutorialShade();
  void updateColours();
  template <class F>
  void forEachTracker(F f);
  template <class F>
  bool anyTracker(F f) const;
};
