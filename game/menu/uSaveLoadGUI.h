#pragma once
// The save and load screen and the small parts it is built from: the
// caption, the slot panels and the tabs. The slot panel also serves the
// system message window, which shows one inside its window.
// The screen loads, saves or deletes a game slot, or writes the system file
// for another screen without showing anything; every question goes through
// the system message window and every file through the save process GUI.
// A caller opens it and polls its state until 0, then reads the result.
#include "game/framework/uAppGUI.h"

class cGUIInstAnimation;
class cGUIInstance;
class cGUIObject;
class cGUIObjMessage;
class cGUIObjTexture;
class rGUIMessage;

class uSaveLoadGUI : public uAppGUI {
  KX_DECLARE_DTI(uSaveLoadGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\40_title\\data";
  // One part bound to one instance of its owner's layout.
  class cBase : public KxObject {
    KX_DECLARE_DTI(cBase)
   public:
    enum : u8 { PART_INACTIVE = 0, PART_OPENING = 1, PART_CLOSING = 2, PART_IDLE = 3, PART_FOCUSED = 4, PART_DECIDED = 6 };
    enum : s32 { SEQ_NORMAL = 1, SEQ_OPEN = 2, SEQ_CLOSE = 3, SEQ_FOCUSED = 5, SEQ_DISABLED = 7,
                 SEQ_PRESSED = 10009, SEQ_HIDDEN = 10012 };

    cBase() = default;
    ~cBase() override = default;
    void registerProperties(KxPropertyList* list) override;

    // A null instance leaves the part inert.
    void init(uAppGUI* owner, cGUIInstAnimation* instance);
    void open();
    // The look the opening ends in, without playing it: a close leaves
    // values that only the opening's tracks set back.
    void skipOpening();
    void close();
    void setVisible(bool on);
    virtual void update();
    virtual void play(s32 sequence, bool force);
    bool isHit() const;
    u8 getPartState() const { return mPartState; }
    cGUIInstAnimation* getInstance() const { return mpInstBase; }
    uAppGUI* getOwner() const { return mpOwner; }

   protected:
    bool isAnimationEnd() const;
    // The owner as the save and load screen, or null.
    uSaveLoadGUI* getScreen() const;
    // Whether the parts of the owner take input this frame (never those of
    // another owner).
    bool isInputAllowed() const;

    u8 mPartState = PART_INACTIVE;
    u8 mReserved = 0;
    uAppGUI* mpOwner = nullptr;
    cGUIInstAnimation* mpInstBase = nullptr;
  };

  class cInfo : public cBase {
    KX_DECLARE_DTI(cInfo)
   public:
    void setup(uSaveLoadGUI* owner, cGUIInstAnimation* instance);
    void setMode(s32 mode, bool animate);
    s32 getMode() const { return mMode; }
    void play(s32 sequence, bool force) override;

   private:
    cGUIObjMessage* mpObjText = nullptr;
    s32 mMode = 0;
  };

  class cTab : public cBase {
    KX_DECLARE_DTI(cTab)
   public:
    enum : s32 { NO_TEXT = -1 };
    void setup(uSaveLoadGUI* owner, cGUIInstAnimation* instance, s32 kind, s32 textObjectId);
    void setLabel(s32 label, bool animate);
    void hide(bool close);
    s32 getKind() const { return mKind; }
    s32 getLabel() const { return mLabel; }
    void update() override;
    void play(s32 sequence, bool force) override;
    // The sequence a tab with this label plays for a requested one.
    static s32 mapSequence(s32 label, s32 sequence);

   private:
    s32 mKind = 0;
    cGUIObjMessage* mpObjText = nullptr;
    s32 mLabel = 0;
  };

  class cSlot : public cBase {
    KX_DECLARE_DTI(cSlot)
   public:
    enum : u32 { DISP_EMPTY = 0x01, DISP_FOCUSED = 0x02, DISP_DISABLED = 0x04, DISP_IN_MESSAGE = 0x08, DISP_PICTURE = 0x10 };
    enum : u32 { TEXT_SLOT_NAME, TEXT_EPISODE, TEXT_TITLE, TEXT_MODE_DAY, TEXT_PART, TEXT_DATE, TEXT_NO_DATA, TEXT_NUM };

    void setup(uSaveLoadGUI* owner, cGUIInstAnimation* instance, s64 row);
    // The message window's instance 13.
    void setupInMessage(uAppGUI* owner, cGUIInstAnimation* instance);
    void setRow(s64 row) { mRow = row; }
    s64 getRow() const { return mRow; }
    void show(bool empty, bool focused, s32 mode, bool animate);
    void refresh(bool empty, bool focused, bool play);
    void setFocus(bool focus, bool force);
    void decide();
    void setThumbnail(s32 index);
    u32 getDispFlags() const { return mDispFlags; }
    s32 getPictureIndex() const { return mPictureIndex; }
    s32 getMode() const { return mMode; }
    cGUIObjMessage* getTextObject(u32 n) const { return n < TEXT_NUM ? mpObjText[n] : nullptr; }
    void update() override;
    void play(s32 sequence, bool force) override;
    // The sequence a panel with these display flags plays for a requested one.
    static s32 mapSequence(u32 dispFlags, s32 sequence);

    ~cSlot() override;

   private:
    void bind(uAppGUI* owner, cGUIInstAnimation* instance);
    void releaseMessages();
    void playResting();
    void handleInput(bool focused);
    bool isPictureShown() const;

    s64 mRow = 0;
    cGUIObjMessage* mpObjText[TEXT_NUM] = {};
    cGUIObject* mpObjPanel = nullptr;
    cGUIObjTexture* mpObjPicture = nullptr;
    cGUIObject* mpObj52 = nullptr;
    u32 mDispFlags = 0;
    s32 mPictureIndex = -1;
    s32 mMode = 0;
    // The screen's messages, loaded by the panel itself so that a panel
    // without the screen (inside the message window) has its texts.
    rGUIMessage* mpMsgSaveLoad = nullptr;
    rGUIMessage* mpMsgTitle = nullptr;

    friend class uSaveLoadGUI;
  };

  // The screen's states (the low byte of the routine step; the next byte is
  // the state's sub-step).
  enum : s32 {
    STATE_IDLE = 0,
    STATE_OPEN = 1,
    STATE_CLOSE = 2,
    STATE_WAIT = 3,
    STATE_SLOT_CHOSEN = 4,
    STATE_LOAD_ASK = 5,
    STATE_LOAD_ASK_AGAIN = 6,
    STATE_LOAD = 7,
    STATE_SAVE_ASK = 8,
    STATE_SAVE = 9,
    STATE_SYSTEM_ASK = 10,
    STATE_SYSTEM_SAVE = 11,
    STATE_SYSTEM_SAVE_QUIET = 12,
    STATE_DELETE_ASK = 14,
    STATE_DELETE_ASK_AGAIN = 15,
    STATE_DELETE = 16,
    STATE_CANCEL = 17,
    STATE_TITLE_ASK = 18,
    STATE_TITLE_ASK_UNSAVED = 19,
    STATE_TITLE = 20,
    STATE_TO_LOAD = 21,
    STATE_TO_SAVE = 22,
    STATE_TO_DELETE = 23,
    STATE_BACK_ASK_UNSAVED = 24,
    STATE_SYSTEM_WRITTEN = 25,
    STATE_MANUAL = 26,
    STATE_OPTION = 27,
  };
  enum : s32 { MODE_LOAD = 0, MODE_SAVE = 1, MODE_DELETE = 2, MODE_SYSTEM_ASK = 3, MODE_SYSTEM = 4, MODE_NONE = 5 };
  enum : u32 {
    FLAG_BACK_CLOSE = 0x10,  // closing by the back button: ends with result 3
    FLAG_SAVED = 0x20,       // a slot or the system file was written since the opening
    FLAG_ANIMATE = 0x40,
    FLAG_MARK = 0x80,    // the save's mark byte: the slot panel shows the protagonist
    FLAG_QUIET = 0x400,  // the save shows no message
  };
  enum : s32 { RESULT_LOADED = 0, RESULT_TITLE = 1, RESULT_BACK = 3, RESULT_SYSTEM_WRITTEN = 4, RESULT_RESET = 6 };
  // Questions of the system message file.
  enum : s32 {
    MSG_LOAD = 21,
    MSG_LOAD_IN_GAME = 22,
    MSG_DELETE = 23,
    MSG_DELETE_AGAIN = 24,
    MSG_SAVE_EMPTY = 25,
    MSG_SAVE_OVER = 26,
    MSG_TITLE = 27,
    MSG_UNSAVED = 28,
    MSG_SYSTEM = 83,
  };
  // The requested slot of an opening that names none.
  static constexpr s64 SLOT_NONE = 0x7FFFFFFFFFFFFFFF;
  // The cursor slot when no panel has it.
  static constexpr s64 CURSOR_NONE = 2;
  // The system message window is idle in this state.
  static constexpr u32 SYSMSG_IDLE = 7;
  static constexpr u32 PRIORITY = 250;
  enum : s32 { INST_BASE = 2, INST_INFO = 10, INST_SLOT_0 = 3, INST_SLOT_1 = 30 };
  enum : s32 { TAB_DELETE, TAB_TITLE, TAB_OPTION, TAB_TWITTER, TAB_FACEBOOK, TAB_MANUAL };

  uSaveLoadGUI();
  ~uSaveLoadGUI() override;
  void setup() override;
  void moveSecond() override;
  void kill() override;

  // flagA and flagB are taken and not used.
  void open(s32 mode, s32 context, bool clearSaved, bool animate, s64 requestedSlot, bool flagA, bool quiet,
            bool flagB);
  // The state 0 to 27 (0 idle or finished) and its sub-step.
  s32 getState() const { return s32(mRno & 0xffu); }
  s32 getSubStep() const { return s32((mRno >> 8) & 0xffu); }
  void setState(s32 state) { mRno = u32(state) & 0xffu; }
  s32 getResult() const { return mResult; }
  s32 getMode() const { return mMode; }
  void setMode(s32 mode) { mMode = mode; }
  s32 getContext() const { return mContext; }
  u32 getFlags() const { return mFlags; }
  s64 getCursorSlot() const { return mCursorSlot; }
  s64 getReturnSlot() const { return mReturnSlot; }
  s64 getRequestedSlot() const { return mRequestedSlot; }
  // Idle, waiting or showing the manual or the options, with every part at rest.
  bool isSettled() const;
  // A part opens or closes, or the caption's sequence runs.
  bool isAnimating() const;

  // Call-backs of the parts.
  virtual void decideSlot(s64 row);
  virtual void onTabDecided(s32 kind);
  void moveCursor(s64 slot);
  bool isPartsSettled() const;
  bool isInputReady() const;

  // Fills a slot panel's texts from the slot header with the given messages;
  // answers the picture index (-1 none). Needs no screen: the screen's own
  // panel of the row takes the picture only when the screen exists.
  static s32 setSlotTexts(s64 row, bool empty, cGUIObjMessage* const texts[cSlot::TEXT_NUM], cGUIObject* object52,
                          const rGUIMessage* saveLoadMsg, const rGUIMessage* titleMsg);
  // Shows the picture band of an index in object 36 of an instance, or hides it (-1).
  static void setSlotThumbnail(s32 index, cGUIInstAnimation* instance);
  // The slot the load and delete screens put the cursor on: the requested
  // one when it holds data, else the newest, 2 with none.
  static s64 chooseNewestCursor(s64 requestedSlot);

  enum : u32 { SLOT_NUM = 2, TAB_NUM = 6 };
  cSlot& getSlot(u32 n) { return mSlot[n < SLOT_NUM ? n : 0]; }
  cTab& getTab(u32 n) { return mTab[n < TAB_NUM ? n : 0]; }
  cInfo& getInfo() { return mInfo; }
  const rGUIMessage* getMessages() const { return mpMsgSaveLoad; }
  // The message paths in the current language.
  static const char* const SAVELOAD_MESSAGES;
  static const char* const TITLE_MESSAGES;
  // The parts' last call-backs.
  s64 getDecidedRow() const { return mDecidedRow; }
  s32 getDecidedTab() const { return mDecidedTab; }

 private:
  void updateScreen();
  void nextSubStep() { mRno += 0x100u; }
  void runOpen();
  void runClose();
  void runWait();
  void chooseCursor();
  void showTabs(bool animate);
  // A question in sub-steps 0 and 1: -1 while it runs, then 0 yes or 1 no.
  s32 ask(s32 message, s32 windowType, s32 firstSe);
  // The same, a "no" closing the window and cancelling.
  s32 askOrCancel(s32 message, s32 windowType, s32 firstSe);
  // The save process GUI's request of the state, in sub-step 0; then -1
  // while it runs, 0 success, 1 failure, 2 the save data was reset meanwhile.
  s32 requestOutcome();
  void closeWindow();
  void refreshEmpty(s64 slot);
  void setBackDisabled(bool on);
  bool isBackTapped() const;
  void openBack(bool animate);
  bool isWindowIdle() const;
  bool isSlotPanel(s64 slot) const { return slot == 0 || slot == 1; }
  void endWith(s32 result);

  s32 mMode = MODE_NONE;
  rGUIMessage* mpMsgSaveLoad = nullptr;
  rGUIMessage* mpMsgTitle = nullptr;
  cInfo mInfo;
  cSlot mSlot[SLOT_NUM];
  cTab mTab[TAB_NUM];
  s64 mCursorSlot = CURSOR_NONE;
  s64 mReturnSlot = CURSOR_NONE;
  s64 mRequestedSlot = 0;
  s32 mResult = 0;
  u32 mFlags = 0;
  cGUIInstance* mpInstBase = nullptr;
  cGUIInstAnimation* mpInstCaption = nullptr;
  s32 mContext = 0;
  u32 mSavedWindowPriority = 0;
  // Whether the system block carried its signature when the request began.
  bool mSystemValidAtRequest = false;
  s64 mDecidedRow = -1;
  s32 mDecidedTab = -1;
};
