#pragma once
// The save and load screen and the small parts it is built from: the
// caption, the slot panels and the tabs. The slot panel also serves the
// system message window, which shows one inside its window.
// Not yet: the screen's flow, its questions and storage requests; it binds
// its parts, keeps the state (the routine step) and the mode, and answers
// the parts' call-backs.
#include "game/framework/uAppGUI.h"

class cGUIInstAnimation;
class cGUIObject;
class cGUIObjMessage;
class cGUIObjTexture;
class rGUIMessage;

class uSaveLoadGUI : public uAppGUI {
  KX_DECLARE_DTI(uSaveLoadGUI)
 public:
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

  enum : s32 { STATE_WAIT = 3 };
  // The system message window is idle in this state.
  static constexpr u32 SYSMSG_IDLE = 7;
  static constexpr u32 PRIORITY = 250;
  enum : s32 { INST_INFO = 10, INST_SLOT_0 = 3, INST_SLOT_1 = 30 };
  enum : s32 { TAB_DELETE, TAB_TITLE, TAB_OPTION, TAB_TWITTER, TAB_FACEBOOK, TAB_MANUAL };

  uSaveLoadGUI();
  ~uSaveLoadGUI() override;
  void setup() override;
  void moveSecond() override;

  // The screen's state (its routine step) and mode (0 load, 1 save, 2 delete,
  // 3-4 the system file only).
  s32 getState() const { return s32(mRno); }
  void setState(s32 state) { mRno = u32(state); }
  static constexpr s64 SLOT_NONE = INT64_MAX;
  void open(s32, s32, bool, bool, s64, bool, bool, bool) {}
  s32 getResult() const { return 0; }
  s32 getMode() const { return mMode; }
  void setMode(s32 mode) { mMode = mode; }

  // Call-backs of the parts.
  virtual void decideSlot(s64 row);
  virtual void onTabDecided(s32 kind);
  bool isPartsSettled() const;
  bool isInputReady() const;

  // Fills a slot panel's texts from the slot header with the given messages;
  // answers the picture index (-1 none). Needs no screen: the screen's own
  // panel of the row takes the picture only when the screen exists.
  static s32 setSlotTexts(s64 row, bool empty, cGUIObjMessage* const texts[cSlot::TEXT_NUM], cGUIObject* object52,
                          const rGUIMessage* saveLoadMsg, const rGUIMessage* titleMsg);
  // Shows the picture band of an index in object 36 of an instance, or hides it (-1).
  static void setSlotThumbnail(s32 index, cGUIInstAnimation* instance);

  enum : u32 { SLOT_NUM = 2, TAB_NUM = 6 };
  cSlot& getSlot(u32 n) { return mSlot[n < SLOT_NUM ? n : 0]; }
  cTab& getTab(u32 n) { return mTab[n < TAB_NUM ? n : 0]; }
  cInfo& getInfo() { return mInfo; }
  const rGUIMessage* getMessages() const { return mpMsgSaveLoad; }
  // The message paths in the current language.
  static rGUIMessage* requestMessages(const char* path);
  static void releaseMessages(rGUIMessage*& messages);
  static const char* const SAVELOAD_MESSAGES;
  static const char* const TITLE_MESSAGES;
  // Last call-backs, for the screen to come.
  s64 getDecidedRow() const { return mDecidedRow; }
  s32 getDecidedTab() const { return mDecidedTab; }

 private:
  s32 mMode = 0;
  rGUIMessage* mpMsgSaveLoad = nullptr;
  rGUIMessage* mpMsgTitle = nullptr;
  cInfo mInfo;
  cSlot mSlot[SLOT_NUM];
  cTab mTab[TAB_NUM];
  s64 mDecidedRow = -1;
  s32 mDecidedTab = -1;
};
