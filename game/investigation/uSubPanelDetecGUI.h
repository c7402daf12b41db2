#pragma once
// The detective-part panel: one button for each part of the investigation
// the story offers (talk, examine, present, move); the controller reads the
// chosen part from the cursor. The part chosen last time is remembered so
// that the cursor starts on it when the panel opens again.
// Not yet: its layout, labels, touches and pad; the modes step through
// without animations.
#include "game/court/uSubPanelBaseGUI.h"

class cTouchBuffer;

class uSubPanelDetecGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelDetecGUI)
 public:
  static constexpr u32 SAVE_SIZE = 192;
  static constexpr u32 BUTTON_NUM = 14;
  static constexpr u32 LAYOUT_NUM = 7;
  enum : s32 { PART_TALK = 0, PART_EXAMINE = 1, PART_PRESENT = 2, PART_MOVE = 3, PART_NONE = 5 };
  enum : s32 { MODE_HIDDEN = 0, MODE_WAIT = 1, MODE_OPEN = 2, MODE_CLOSE = 3, MODE_DECIDE = 4, MODE_NUM = 5 };
  // The part a slot shows; -1 while it is hidden.
  static constexpr s32 HIDDEN = -1;
  // The button sequences a slot is saved with: shown steady, hidden.
  static constexpr s32 SEQ_IDLE = 1, SEQ_HIDDEN = 10012;

  uSubPanelDetecGUI() = default;
  explicit uSubPanelDetecGUI(uSubPanelCtrlGUI* owner) : uSubPanelBaseGUI(owner, nullptr) {}

  void moveSecond() override;

  // A mode other than the current one starts from its first step.
  void setMode(s32 mode);
  // The part the cursor starts on at the next opening (PART_NONE: the
  // layout's own first button).
  void setRememberedButton(s32 part) { mCursorPrev = part; }
  s32 getRememberedButton() const { return mCursorPrev; }

  // The parts take their touches in their own passes yet: nothing here.
  void updateTouch() {}

  // Block: mode, layout, cursor, remembered part, cursor slot, per slot
  // {slot, part, sequence} from 20, the routine number at 188.
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  s32 mState = MODE_HIDDEN;
  s32 mLayout = 0;
  s32 mCursor = 0;
  s32 mCursorPrev = PART_NONE;
  s32 mCursorInst = 0;
  s32 mButtonPart[BUTTON_NUM] = {HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN,
                                 HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN};

 private:
  void open();
};
