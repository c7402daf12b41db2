#pragma once
// The emotion scope's touch pad: a drag area whose drag moves the pointing
// cursor. While tracking it keeps the touch position in whole pixels and the
// last frame's drag with Y upwards, and marks a drag of more than 2 pixels
// in one frame as moved. Its touch modes: 0 off, 1 tracking, 2 appearing,
// 3 disappearing.
#include "engine/core/KxMath.h"
#include "game/court/uSubPanelBaseGUI.h"

class cGUIInstAnimation;

class uSubPanelKokoroTouchGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelKokoroTouchGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\3_mg\\32_kokoro\\kokoro_panel";
  static constexpr u32 SAVE_SIZE = 12;
  static constexpr s32 TOUCH_MODE_NUM = 4;
  static constexpr f32 MOVE_LIMIT = 2.0f;
  enum Mode : s32 { MODE_OFF = 0, MODE_TRACKING, MODE_APPEAR, MODE_DISAPPEAR };
  enum : u32 { FLAG_TRIGGER = 1u << 0, FLAG_ON = 1u << 1, FLAG_ENABLE_COLOR = 1u << 2, FLAG_SECOND_TOUCH = 1u << 3,
               FLAG_MOVED = 1u << 4 };
  enum : s32 { INST_NULL = 6, INST_GRID = 8, INST_MARKER = 7 };
  static constexpr s32 HIDDEN_ICONS[4] = {4, 3, 2, 5};

  uSubPanelKokoroTouchGUI() { setGUIPath(LAYOUT_PATH); }
  explicit uSubPanelKokoroTouchGUI(uSubPanelCtrlGUI* owner) : uSubPanelBaseGUI(owner, LAYOUT_PATH) {}

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void moveSecond() override;  // slot 11
  void draw(cDraw* draw) override;

  // 0-3; 2 and 3 play the grid's and the marker's looks. Others are refused.
  void setTouchMode(s32 mode);
  s32 getTouchMode() const { return mTouchMode; }
  void setEnable(bool on);
  bool isEnable() const { return mTouchFlags & FLAG_ENABLE_COLOR; }

  bool isTrigger() const { return mTouchFlags & FLAG_TRIGGER; }
  void setTrigger(bool on) { setFlag(FLAG_TRIGGER, on); }
  bool isOn() const { return mTouchFlags & FLAG_ON; }
  void setOn(bool on) { setFlag(FLAG_ON, on); }
  bool isSecondTouch() const { return mTouchFlags & FLAG_SECOND_TOUCH; }
  bool isMoved() const { return mTouchFlags & FLAG_MOVED; }
  // A moved touch is no tap: the controller hides the decide button.
  bool isTouchOff() const { return isMoved(); }
  void setBlink(bool on) { setEnable(on); }
  const KxVector2& getTouchPos() const { return mTouchPos; }
  // The last frame's drag, Y upwards.
  const KxVector2& getDelta() const { return mDelta; }

  // Block: routine number, touch mode, touch flags.
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  void loadState(const cSaveBlockView& in);

  cGUIInstAnimation* mpInstNull = nullptr;
  cGUIInstAnimation* mpInstGrid = nullptr;
  cGUIInstAnimation* mpInstMarker = nullptr;
  s32 mTouchMode = MODE_OFF;
  u32 mTouchFlags = 0;
  KxVector2 mTouchPos{0.0f, 0.0f};
  KxVector2 mDelta{0.0f, 0.0f};
  u32 mStep = 0;

 private:
  void setFlag(u32 bit, bool on) { mTouchFlags = on ? mTouchFlags | bit : mTouchFlags & ~bit; }
  void track();
  bool isLookEnd() const;
};
