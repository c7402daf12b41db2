#pragma once
// The system message window: one framed text of the system message file over
// a darkened back, with a save slot panel, a progress mark and up to three
// buttons. The caller opens it with a message number and a window type and
// waits for state 7; the text's own tags choose the buttons, the focus and
// whether the window closes after the choice. Every element of the layout is
// optional: a missing one is reported by the lookup and stays inert.
#include "game/framework/uAppGUI.h"
#include "game/menu/uSaveLoadGUI.h"

class cGUIInstAnimation;
class cGUIInstance;
class cGUIObjMessage;
class cGUIObjText;
class rGUIMessage;
struct cInfoTagElement;

class uSysMsgGUI : public uAppGUI {
  KX_DECLARE_DTI(uSysMsgGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\40_title\\check";
  static constexpr const char* MSG_PATH_ENG = "msg\\ios_system_eng";
  static constexpr const char* MSG_PATH_JPN = "msg\\ios_system_jpn";
  enum : s32 { BUTTON_L = 0, BUTTON_R = 1, BUTTON_C = 2, BUTTON_NUM = 6, RESULT_NONE = 6, CANCEL_NONE = -1 };
  enum : u8 {
    STATE_OPENING = 0,
    STATE_CLOSING = 1,
    STATE_PRINTING = 2,
    STATE_CHOICE = 3,
    STATE_DECIDED = 4,
    STATE_FORCE_CLOSING = 6,
    STATE_IDLE = 7,
    STATE_BACK_ONLY = 8,
  };
  enum : u32 {
    FLAG_OPEN = 1u << 0,
    FLAG_LOADING = 1u << 1,  // the progress mark is shown
    FLAG_PAGE_CLEAR = 1u << 2,
    FLAG_BACK = 1u << 3,
    FLAG_DECIDED = 1u << 4,
    FLAG_CLOSE_AFTER = 1u << 5,  // CLS
  };
  enum : s32 { WINDOW_TYPE_NUM = 7, CHOICE_TYPE_NUM = 7 };
  enum : s32 {
    INST_BACK = 5,
    INST_NULL = 6,
    INST_PROGRESS = 7,
    INST_WINDOW = 9,
    INST_SLOT = 13,
    INST_LOADING = 14,
    OBJ_BACK = 6,  // sized to the screen
  };
  enum : s32 {
    SEQ_IDLE = 1,
    SEQ_OPEN = 2,
    SEQ_CLOSE = 3,
    SEQ_PRESSED = 10006,
    SEQ_DECIDE = 10009,
    SEQ_HIDDEN = 10012,
    SEQ_BACK_ALONE = 1000008,
    SEQ_PROGRESS_START = 1000009,  // PRGS
    SEQ_PROGRESS_DONE = 1000010,   // PRGD
    SEQ_PROGRESS_IDLE = 1,         // PRGI
  };
  // The message the page-end button shows.
  static constexpr s32 MSG_CONTINUE = 16;
  // Over the screens that ask it (the save screen 250, its back button 280,
  // the story's panels up to 400); under the loading icon.
  static constexpr u32 PRIORITY = 500;

  class cButton : public KxObject {
    KX_DECLARE_DTI(cButton)
   public:
    enum : u8 { BTN_OPENING = 0, BTN_CLOSING = 1, BTN_SHOWN = 2, BTN_FOCUSED = 3, BTN_DECIDED = 4, BTN_HIDDEN = 5 };
    enum : u8 { BTN_FLAG_FOCUS = 1u << 1 };

    cButton() = default;
    void bind(uSysMsgGUI* owner, s32 index, cGUIInstAnimation* instance, cGUIObjMessage* label);
    void setup(s32 label, bool focus);
    void close(bool animated);
    void unfocus(bool focus);
    void decide();
    void update();

    u8 getState() const { return mState; }
    s32 getIndex() const { return mIndex; }
    s32 getLabel() const { return mLabel; }
    bool isFocus() const { return mFlags & BTN_FLAG_FOCUS; }
    bool isAnimationEnd() const;
    cGUIInstAnimation* getInstance() const { return mpInst; }
    void play(s32 sequence);

   private:
    void setState(u8 state) {
      mState = state;
      mStep = 0;
    }
    void updateShown();

    u8 mState = BTN_HIDDEN;
    u8 mStep = 0;
    s32 mIndex = 0;
    uSysMsgGUI* mpOwner = nullptr;
    cGUIInstAnimation* mpInst = nullptr;
    cGUIObjMessage* mpObjLabel = nullptr;
    s32 mLabel = -1;
    u8 mFlags = 0;
  };

  uSysMsgGUI();
  ~uSysMsgGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void draw(cDraw* draw) override;

  void open(s32 message, s32 param, s32 windowType, s32 se1 = 0, s32 se2 = 0, s32 se3 = 0);
  void requestClose() { setState(STATE_CLOSING); }
  void forceClose(bool animated);
  void showBackOnly();
  void setSecondParam(s32 message) { mSecondParam = message; }
  void setNullVisible(bool on);
  void showLoadingMark(bool on);
  // The chapter end's looks around the card: the base part (the window's
  // root) hidden; the sub part, the darkened back, standing (sequence 1);
  // the plain look, no back.
  void hideBasePart() { setNullVisible(false); }
  void showSubPart();
  void showPlainLook();
  // A button was touched; only in the choice state.
  void decide(s32 index);

  // An info tag element the typed text reached.
  void onTextCommand(const cInfoTagElement* element);

  // The unit's state word: the state in the low byte, the frames spent in
  // its steps in the next.
  u8 getState() const { return u8(mRno & 0xff); }
  u8 getStep() const { return u8((mRno >> 8) & 0xff); }
  bool isIdle() const { return getState() == STATE_IDLE; }
  s32 getResult() const { return mResult; }
  u32 getFlags() const { return mFlags; }
  bool isLoading() const { return mFlags & FLAG_LOADING; }
  void setLoading(bool on) { setFlag(FLAG_LOADING, on); }
  bool isPageClear() const { return mFlags & FLAG_PAGE_CLEAR; }
  void setPageClear(bool on) { setFlag(FLAG_PAGE_CLEAR, on); }
  s32 getWindowType() const { return mWindowType; }
  s32 getChoiceType() const { return mChoiceType; }
  s32 getFocusIndex() const { return mFocusIndex; }
  s32 getCancelIndex() const { return mCancelIndex; }
  s32 getMessageNo() const { return mMessageNo; }
  const KxVector2& getBackSize() const { return mBackSize; }
  const cButton& getButton(s32 n) const { return mButton[n >= 0 && n < BUTTON_NUM ? n : 0]; }
  uSaveLoadGUI::cSlot& getSlotPanel() { return mSlot; }
  cGUIInstAnimation* getWindowInstance() const { return mpInstWnd; }
  cGUIInstAnimation* getBackInstance() const { return mpInstBack; }
  cGUIObjText* getPrintingText() const { return mpObjPrint; }
  const rGUIMessage* getMessageFile() const { return mpGUIMsg; }
  // The text of message n of the window's file ("" when there is none).
  const char* getMessageText(s32 n) const;

  // The back's size for a scene whose long and short sides are l and s
  // pixels; either 0 (no surface yet) gives 1066 by 640.
  static KxVector2 calcBackSize(s32 l, s32 s);

 protected:
  // Plays a sequence of the progress mark (PRGD, PRGI, PRGS).
  virtual void playProgressSequence(s32 id);

 private:
  void setState(u8 state) { mRno = state; }
  void setStep(u8 step) { mRno = (mRno & 0xffu) | (u32(step) << 8); }
  void setFlag(u32 bits, bool on) { mFlags = on ? mFlags | bits : mFlags & ~bits; }
  void updateBackSize();
  void clearTexts();
  void fillTexts();
  void setText(cGUIObjMessage* object, s32 message);
  void openButtons();
  void closeButtons(bool animated);
  bool isButtonsEnd() const;
  bool isWindowTypeSlot() const { return mWindowType == 1 || mWindowType == 5; }
  s32 windowSequence(s32 look) const;
  void runState();

  rGUIMessage* mpGUIMsg = nullptr;
  cGUIInstance* mpInstNull = nullptr;
  cGUIInstAnimation* mpInstWnd = nullptr;
  cGUIInstAnimation* mpInstBack = nullptr;
  cGUIInstAnimation* mpInstProgress = nullptr;
  cGUIInstAnimation* mpInstLoading = nullptr;
  cGUIObjMessage* mpObjSysMsg = nullptr;
  cGUIObjMessage* mpObjQueMsg = nullptr;
  cGUIObjMessage* mpObjSceMsg = nullptr;
  cGUIObjMessage* mpObjSceMsg2 = nullptr;
  cGUIObjText* mpObjPrint = nullptr;
  u32 mFlags = 0;
  s32 mMessageNo = -1;
  s32 mParam = -1;
  s32 mSecondParam = -1;
  cButton mButton[BUTTON_NUM];
  uSaveLoadGUI::cSlot mSlot;
  s32 mResult = RESULT_NONE;
  s32 mFocusIndex = 0;
  s32 mCancelIndex = CANCEL_NONE;
  s32 mWindowType = 0;
  s32 mChoiceType = 0;
  s32 mSe[3] = {};
  KxVector2 mBackSize{1066.0f, 640.0f};
};
