#pragma once
// One button of the button-bar layout on its own: a caption given by its
// user, its appear and press animations, and a decision by touch or by one
// pad button. The options screen's three-button choice makes three of them,
// switches their own decision off and decides them itself.
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"

class rGUIMessage;
class cGUIObjMessage;

class uSubBtnGUI : public uAppGUI {
  KX_DECLARE_DTI(uSubBtnGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\0_system\\03_panel\\sys_panel03";
  static constexpr const char* MESSAGE_PATH = "msg\\UI_jpn";  // language replaced
  static constexpr s32 SLOT_NUM = 6;
  static constexpr s32 PAD_NONE = 17;
  static constexpr u32 PRIORITY = 280;
  static constexpr s32 CAPTION_SIZE = 256;  // bytes with the terminator
  enum : s32 { SEQ_NORMAL = 1, SEQ_APPEAR = 2, SEQ_DECIDED = 10009, SEQ_HIDDEN = 10012 };

  uSubBtnGUI();
  ~uSubBtnGUI() override;
  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void kill() override;

  // Before the unit's set-up. The caption is copied (cut before a character
  // that does not fit): its user may free it before the set-up reads it. A
  // null caption clears the text.
  void setConfig(s32 slot, const char* text, s32 seKind, s32 seNo);
  // Only while no routine runs: the appear routine, or straight to waiting.
  void start(bool appear);
  bool isTouched() const;
  void decide();
  bool isAnimationEnd() const { return !mpInst || mpInst->isAnimationEnd(); }
  bool isExecute() const { return mRoutine.isExecute(); }

  // The names the options screen's choice calls them by.
  void setup(s32 slot, const char* text, s32 seKind, s32 seNo) { setConfig(slot, text, seKind, seNo); }
  void open(bool appear) { start(appear); }
  bool isTouchDecided() const { return isTouched(); }

  cGUIInstAnimation* mpInst = nullptr;
  cGUIObjMessage* mpObjMess = nullptr;
  s32 mSlotNo = 3;
  s32 mPadButton = PAD_NONE;
  const char* mpText = mCaption;  // null: no caption
  s32 mSeKind = 0, mSeNo = 0;
  bool mIsDecided = false;
  bool mIsPlaySe = true;
  bool mIsInputOff = false;
  bool mIsSelfDecide = true;

 private:
  friend class cRoutineCtrl<uSubBtnGUI>;
  void routineAppear();
  void routineWait();
  void routinePress();
  void play(s32 sequence);
  void releaseMessages();

  rGUIMessage* mpMessageRes = nullptr;
  char mCaption[CAPTION_SIZE] = {};
  cRoutineCtrl<uSubBtnGUI> mRoutine;
};
