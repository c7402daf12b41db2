#pragma once
// The button bar's two touch-screen buttons beside the command row (press,
// type 34, and present, type 35) and its microphone toggle. Each binds one
// animation instance of the bar's layout and steps its own life cycle once
// a frame; the sub-panel controller writes the starting steps and reads the
// decided ones.
#include "engine/core/KxMath.h"
#include "game/court/cSubPanelButtonTouch.h"
#include "game/framework/cSaveBlock.h"

class cGUIInstAnimation;
class cGUIObjMessage;
class rGUIMessage;
class uAppGUI;

class cSubPanelButtonIOS {
 public:
  enum : s32 { TYPE_PRESS = 34, TYPE_PRESENT = 35 };
  // mProc steps the controller writes and reads.
  enum : s32 {
    PROC_IDLE = 0,
    PROC_APPEAR = 1,
    PROC_APPEAR_INACTIVE = 3,
    PROC_READY = 5,
    PROC_INACTIVE = 6,
    PROC_DECIDE = 7,
    PROC_DECIDED = 9,
    PROC_DISAPPEAR = 10,
    PROC_DISAPPEAR_INACTIVE = 12,
  };
  static constexpr s32 PROC_MAX = 12;
  static constexpr u32 NO_LABEL = 0xffff;
  static constexpr u32 SAVE_SIZE = 16;
  static constexpr s32 GLOW_OBJECT = 8;

  cSubPanelButtonIOS() = default;
  ~cSubPanelButtonIOS();
  cSubPanelButtonIOS(const cSubPanelButtonIOS&) = delete;
  cSubPanelButtonIOS& operator=(const cSubPanelButtonIOS&) = delete;

  // The message file is loaded even without a label object.
  void setup(uAppGUI* owner, cGUIInstAnimation* instance, const char* messagePath, u32 labelObjectId);
  // 0: the press button with message 8; 1: the present button with 24.
  void setType(s32 selector);
  void update();
  bool isDecide() const;
  bool isBusy() const { return (mProc >= 1 && mProc <= 4) || mProc > 6; }
  void setGlowVisible(bool on);
  void setGlow(const KxColor& colour);
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  void loadState(const cSaveBlockView& in);

  s32 mProc = PROC_IDLE;
  s32 mType = TYPE_PRESS;
  uAppGUI* mpOwner = nullptr;
  cGUIInstAnimation* mpInst = nullptr;
  cSubPanelButtonTouch mTouch;
  cGUIObjMessage* mpObjMess = nullptr;
  rGUIMessage* mpMessageRes = nullptr;
  s32 mMessageNo = 0;

 private:
  void play(s32 sequence);
  bool isAnimationEnd() const;
  void showMessage(s32 no);
  void releaseMessage();
};

class cSubPanelMicButton {
 public:
  static constexpr u32 SAVE_SIZE = 8;
  void setup(uAppGUI* owner, cGUIInstAnimation* instance);
  void update();
  bool isBusy() const { return mProc != 0 && mProc != 3; }
  void saveState(cSaveBlock& out) const;
  void loadState(const cSaveBlockView& in);

  s32 mProc = 0;
  uAppGUI* mpOwner = nullptr;
  cGUIInstAnimation* mpInst = nullptr;
  cSubPanelButtonTouch mTouch;

 private:
  void play(s32 sequence);
};
