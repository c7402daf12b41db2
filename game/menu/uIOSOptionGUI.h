#pragma once
// The options screen: music and sound-effect sliders with mute icons, the
// skip, subtitle, consultation, screen-shake and vibration choices, the
// credits and a button that puts every option back to its default, on two
// pages turned by a flick or the arrows. Every change takes effect at once
// in the sound system and the scenario; a close after a change writes the
// system file. The wallpaper GUI shows behind it.
#include "engine/core/KxObject.h"
#include "game/framework/uAppGUI.h"

class cGUIObjMessage;
class cGUIObjPolygon;
class rGUIMessage;

class uIOSOptionGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSOptionGUI)
 public:
  enum : u8 { STATE_INPUT = 0, STATE_OPENING = 1, STATE_NEW = 3, STATE_CREDITS = 4 };
  enum : u32 {
    SEQ_OPEN = 1,
    SEQ_FIRST_PAGE = 3,
    SEQ_SECOND_PAGE = 4,
    SEQ_NEXT_PHONE = 5,
    SEQ_PREV_PHONE = 6,
    SEQ_PREV = 12,
    SEQ_NEXT = 13,
    SEQ_SECOND_PAGE_ALT = 14,
  };
  enum : s32 { LOOK_NORMAL = 1, LOOK_CREDITS = 5, LOOK_HELD = 10006, LOOK_DECIDED = 10009 };
  static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\46_option\\option";
  // Language replaced.
  static constexpr const char* INTERFACE_MESSAGES = "msg\\iOS_UI_jpn";
  static constexpr const char* OPTION_MESSAGES = "msg\\Option_jpn";
  static constexpr u32 PRIORITY = 270;
  static constexpr u32 WALLPAPER_PRIORITY = 269;
  static constexpr s32 INST_PREV = 12, INST_NEXT = 13, INST_TITLE = 20;
  static constexpr u32 CHOICE_MAX = 3;
  // Red 255, green 233, blue 86: the knob of a slider being dragged.
  static const KxColor KNOB_DRAGGED;
  static const char* const CREDIT_ARCHIVE;

  // The parts' lookups print a missing element and leave that part inert.
  class cPanel : public KxObject {
    KX_DECLARE_DTI(cPanel)
   public:
    void bind(uIOSOptionGUI* owner, s32 instance, const char* label);
    cGUIInstAnimation* getInstance() const { return mpInst; }
    bool isBound() const { return mpInst != nullptr; }

   protected:
    uIOSOptionGUI* mpOwner = nullptr;
    cGUIInstAnimation* mpInst = nullptr;
    cGUIObjMessage* mpObjLabel = nullptr;
  };

  class cVolumePanel : public cPanel {
    KX_DECLARE_DTI(cVolumePanel)
   public:
    void bind(uIOSOptionGUI* owner, s32 instance, const char* label);
    // The value in whole slider frames; a slider without frames keeps it
    // as given on frame 0. Anything but 0-1 counts as its nearer end.
    void setValue(f32 x);
    void dragTo(const KxPoint& position);
    bool isKnobHit(const KxPoint& position) const;
    bool isMuteHit(const KxPoint& position) const;
    void setKnobColor(const KxColor& color);
    KxColor getKnobColor() const;
    f32 getValue() const { return mValue; }
    bool isChanged() const { return mValue != mValueAtOpen; }
    void keepOpening() { mValueAtOpen = mValue; }
    cGUIInstAnimation* getSlider() const { return mpInstSlider; }

   private:
    cGUIInstAnimation* mpInstSlider = nullptr;
    cGUIObjPolygon* mpObjKnobColor = nullptr;
    cGUIObject* mpObjKnob = nullptr;
    cGUIObject* mpObjTrack = nullptr;
    cGUIObject* mpObjMute = nullptr;
    cGUIObject* mpObjMuteLook[2] = {};
    f32 mValue = 0.0f;
    f32 mValueAtOpen = 0.0f;
    s32 mHitKind = 0;  // the knob is the drag handle
  };

  class cSelectablePanel : public cPanel {
    KX_DECLARE_DTI(cSelectablePanel)
   public:
    void registerProperties(KxPropertyList* list) override;
    // Choice texts and choice object ids, `count` of them (at most 3).
    void bind(uIOSOptionGUI* owner, s32 instance, const char* label, u32 count, const char* const* texts);
    // An index not below the choice count is ignored.
    void select(s32 index, bool sound);
    // The choice under the position, -1 for none.
    s32 hitChoice(const KxPoint& position) const;
    s32 getChoice() const { return mChoice; }
    bool isChanged() const { return mChoice != mChoiceAtOpen; }
    void keepOpening() { mChoiceAtOpen = mChoice; }

   private:
    bool getSelect0() const { return mChoice == 0; }
    bool getSelect1() const { return mChoice == 1; }
    bool getSelect2() const { return mChoice == 2; }
    void setSelect0(bool on) { if (on) select(0, false); }
    void setSelect1(bool on) { if (on) select(1, false); }
    void setSelect2(bool on) { if (on) select(2, false); }

    s32 mChoiceNum = 0;
    s32 mChoice = 0;
    s32 mChoiceAtOpen = 0;
    cGUIObjMessage* mpObjChoiceText[CHOICE_MAX] = {};
    cGUIObject* mpObjChoice[CHOICE_MAX] = {};
  };

  class cDecidablePanel : public cPanel {
    KX_DECLARE_DTI(cDecidablePanel)
   public:
    void update(bool touching, bool pressed, const KxPoint& position);
    void press();
    void reset();
    void play(s32 look);
    bool isLook(s32 look) const;
    bool isHit(const KxPoint& position) const;
  };

  uIOSOptionGUI();
  ~uIOSOptionGUI() override;
  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;

  void open(bool inGame);
  void close();
  bool isBusy() const { return mRno == STATE_CREDITS; }
  u8 getState() const { return u8(mRno); }

  void loadValues();
  void resetToDefaults();
  void nextPage();
  void prevPage();

  // Skip choices 0/1/2 are the scenario's skip modes 1/0/2.
  static s32 skipModeOfChoice(s32 choice);
  static s32 choiceOfSkipMode(s32 mode);

  const rGUIMessage* getOptionMessages() const { return mpMsgOption; }
  const rGUIMessage* getInterfaceMessages() const { return mpMsgInterface; }

  cVolumePanel mPanelBGM;
  cVolumePanel mPanelSE;
  cSelectablePanel mPanelSkip;
  cSelectablePanel mPanelSubtitles;
  cSelectablePanel mPanelConsult;
  cSelectablePanel mPanelScreenShake;
  cSelectablePanel mPanelVibration;
  cDecidablePanel mPanelCredits;
  cDecidablePanel mPanelDefaults;

 private:
  void updateOpen();
  void updateInput();
  void updateCredits();
  // False when nothing the touch began on is the screen's.
  bool onTouchStart(const KxPoint& position);
  void writeBack();
  void setVisibleAll(bool on);
  bool isChanged() const;
  void writeGameSound();
  bool isCurrentSequence(u32 id) const;
  bool isInstanceHit(s32 instance, const KxPoint& position) const;
  void runDefaults() { resetToDefaults(); }

  rGUIMessage* mpMsgInterface = nullptr;
  rGUIMessage* mpMsgOption = nullptr;
  cGUIObjMessage* mpObjTitle = nullptr;
  cGUIInstance* mpInstNext = nullptr;
  cGUIInstance* mpInstPrev = nullptr;
  f32 mRememberedBgm = 0.0f, mRememberedSe = 0.0f;
  f32 mRememberedAtOpen[2] = {};
  bool mDragBgm = false, mDragSe = false;
  bool mOpened = false;
  bool mInGame = false;
  f32 mCurrentBgm = 0.0f, mCurrentSe = 0.0f;
  bool mFlickStarted = false;
  KxVector2 mFlickStart;
  s32 mRememberedStream = -1;
  u8 mSubStep = 0;
  u8 mCreditsFade = 0;  // the sub-step's fade has been started
  bool mArchiveAdded = false;
};
