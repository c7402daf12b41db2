#pragma once
// The detective-part panel: one button for each part of the investigation
// the story offers (talk, examine, present, move); the controller reads the
// chosen part from the cursor. The part chosen last time is remembered so
// that the cursor starts on it when the panel opens again.
#include "game/court/cSubPanelButtonTouch.h"
#include "game/court/uSubPanelBaseGUI.h"

class cGUIInstAnimation;
class cGUIObjMessage;
class cGUIObject;
class rGUIMessage;

class uSubPanelDetecGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelDetecGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\1_ig\\13_dtc\\dtc_index";
  static constexpr u32 SAVE_SIZE = 192;
  static constexpr u32 BUTTON_NUM = 14;
  static constexpr u32 LAYOUT_NUM = 7;
  enum : s32 { PART_TALK = 0, PART_EXAMINE = 1, PART_PRESENT = 2, PART_MOVE = 3, PART_NONE = 5 };
  enum : s32 { MODE_HIDDEN = 0, MODE_WAIT = 1, MODE_OPEN = 2, MODE_CLOSE = 3, MODE_DECIDE = 4, MODE_NUM = 5 };
  enum : s32 {
    SEQ_IDLE = 1,
    SEQ_APPEAR = 2,
    SEQ_CLOSE = 3,
    SEQ_HELD = 10006,
    SEQ_DECIDED = 10009,
    SEQ_HIDDEN = 10012,
  };
  // The part's label message in the UI file and its icon frame.
  static constexpr s32 LABEL_MESSAGE[4] = {46, 47, 49, 48};
  static constexpr s32 ICON_FRAME[4] = {0, 1, 2, 0};

  // One button slot: its instance, label and icon, the part it shows and
  // its touch tracker.
  class cDtcButton {
   public:
    // A missing instance or object is printed by the lookups and left out.
    void bind(uSubPanelDetecGUI* panel, s32 slot);
    void setKind(s32 kind);
    void play(s32 sequence);
    bool isHidden() const { return mSequence == SEQ_HIDDEN; }
    // The shown sequence has played to its end (no instance: at once).
    bool isEnd() const;

    uSubPanelDetecGUI* mpPanel = nullptr;
    s32 mInstType = 0;
    s32 mBtnType = 0;
    cGUIInstAnimation* mpInstAnime = nullptr;
    cGUIObjMessage* mpObjMsg = nullptr;
    cGUIObject* mpObjIcon = nullptr;
    cSubPanelButtonTouch mTouch;
    // The sequence last played, also without an instance.
    s32 mSequence = SEQ_HIDDEN;

   private:
    void applyIcon();
  };

  uSubPanelDetecGUI();
  explicit uSubPanelDetecGUI(uSubPanelCtrlGUI* owner);
  ~uSubPanelDetecGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void moveSecond() override;

  // A mode other than the current one starts from its first step.
  void setMode(s32 mode);
  // The part the cursor starts on at the next opening (PART_NONE: the
  // layout's own first button).
  void setRememberedButton(s32 part) { mCursorPrev = part; }
  s32 getRememberedButton() const { return mCursorPrev; }

  // The controller's touch pass.
  void updateTouch();
  // A release on the cursor button, or the pad's decide key; never while
  // the cursor is on no shown button.
  bool isDecided() const;
  // The part slot `slot` shows; -1 while it is hidden.
  s32 shownPart(u32 slot) const;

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
  cDtcButton mButton[BUTTON_NUM];
  rGUIMessage* mpMsgRes = nullptr;
  bool mCursorValid = false;

 private:
  void stepOpen();
  void stepWait();
  void stepClose();
  void stepDecide();
  bool allShownEnded() const;
  cDtcButton* cursorButton();
  const cDtcButton* cursorButton() const;
};
