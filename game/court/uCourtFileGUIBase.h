#pragma once
// The court record's frame (background, the three list tabs, the caption
// line, the open and close animations by open mode) and its lower band.
// Neither holds item data; the record creates and drives both.
#include "engine/framework/cUnitRef.h"
#include "game/court/uCourtFileGUI.h"

class cGUIInstance;

class uCourtFileGUI::uBase : public uAppGUI {
  KX_DECLARE_DTI(uBase)
 public:
  static constexpr const char* LAYOUT = "UI\\1_ig\\10_file\\base";
  static constexpr const char* CAPTION_MESSAGES = "msg\\iOS_UI_jpn";
  enum : u32 { STATE_IDLE = 0, STATE_OPEN = 1, STATE_CLOSING = 2 };
  enum : s32 { LIST_NONE = 3, MODE_NONE = 5, TAB_NUM = 3 };
  static constexpr s32 PRIORITY = 221;

  // One list tab: normal, pressed or selected.
  class cTab : public KxObject {
    KX_DECLARE_DTI(cTab)
   public:
    enum : s32 { STATE_NORMAL = 0, STATE_PRESSED = 1, STATE_SELECTED = 2 };
    void registerProperties(KxPropertyList* list) override;
    void init(uBase* owner, s32 index, cGUIInstance* instance);
    // True when the tab was pressed or released this frame.
    bool update();
    bool isHit() const;
    void play(s32 sequence);

    s32 mState = STATE_NORMAL;
    s32 mIndex = 0;
    uBase* mpOwner = nullptr;
    cGUIInstance* mpInstAnim = nullptr;
    void* mpUserData = nullptr;
  };
  // Registered beside the tab; the frame makes none.
  class cButton : public cTab {
    KX_DECLARE_DTI(cButton)
  };

  uBase();

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void moveSecond() override;
  void kill() override;

  void setOwner(uCourtFileGUI* owner) { mpOwner = owner; }
  uCourtFileGUI* getOwner() const { return mpOwner.get(); }
  void setMode(s32 mode);
  void setList(s32 list);
  s32 getMode() const { return mOpenMode; }
  s32 getList() const { return mList; }
  // 0 the mode's opening, 1 the arrival display, 2 the replace display.
  void open(s32 kind);
  void close(bool immediate);
  void reset() { mList = LIST_NONE, mOpenMode = MODE_NONE; }
  void setCaption(s32 kind);
  bool isBusy() const;
  bool updateTabs();
  bool isTouchOnStrip() const;
  u32 getState() const { return mRno & 0xff; }
  // The frame's own sequence now playing; -1 for none.
  s32 getCurrentSequence() const;

  cGUIInstance* mpInstNull = nullptr;
  cGUIInstance* mpInstBase = nullptr;
  cTab mTab[TAB_NUM];
  cUnitRef<uCourtFileGUI> mpOwner;
  s32 mList = LIST_NONE;
  s32 mOpenMode = 0;
};

class uCourtFileGUI::uUnder : public uAppGUI {
  KX_DECLARE_DTI(uUnder)
 public:
  static constexpr const char* LAYOUT = "UI\\1_ig\\10_file\\base_under";
  enum : u32 { STATE_IDLE = 0, STATE_IN = 1, STATE_OUT = 2 };
  static constexpr s32 PRIORITY = 219;

  uUnder();

  void setup() override;
  void moveSecond() override;

  void setOwner(uCourtFileGUI* owner) { mpOwner = owner; }
  // 0 normal, 1 the arrival display, 2 the replace display, 3 open mode 4.
  void open(s32 kind);
  void close();
  bool isBusy() const { return (mRno & 0xff) != STATE_IDLE; }
  u32 getState() const { return mRno & 0xff; }
  u32 getStep() const { return (mRno >> 8) & 0xff; }

  cUnitRef<uCourtFileGUI> mpOwner;
  cGUIInstance* mpInst = nullptr;

 private:
  void setState(u32 state, u32 step) { mRno = state | step << 8; }
};
