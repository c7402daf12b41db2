#pragma once
// The system message window.
// Not yet: its layout, opening, buttons and results; it only handles the
// text commands its text meets.
#include "game/framework/uAppGUI.h"

class cGUIInstAnimation;
struct cInfoTagElement;

class uSysMsgGUI : public uAppGUI {
  KX_DECLARE_DTI(uSysMsgGUI)
 public:
  enum : u32 {
    SEQUENCE_PROGRESS_DONE = 1000010,  // "PRGD"
    SEQUENCE_PROGRESS_IDLE = 1,        // "PRGI"
    SEQUENCE_PROGRESS_START = 1000009, // "PRGS"
  };
  static constexpr u32 CHOICE_NUM = 3;

  uSysMsgGUI() = default;

  // An info tag element the typed text reached.
  void onTextCommand(const cInfoTagElement* element);
  // Plays a sequence of the window instance, when there is one.
  virtual void playWindowSequence(u32 id);

  bool isClearRequested() const { return mClearFlag; }
  void setClearRequested(bool on) { mClearFlag = on; }
  s32 getChoice(u32 n) const { return n < CHOICE_NUM ? mChoice[n] : 0; }
  void setWindowInstance(cGUIInstAnimation* instance) { mpWindowInst = instance; }

 private:
  cGUIInstAnimation* mpWindowInst = nullptr;
  bool mClearFlag = false;
  s32 mChoice[CHOICE_NUM] = {};
};
