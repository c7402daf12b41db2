#pragma once
// The one-line place or time caption above the message window; the window
// creates it and keeps its number in the window's save record.
// Not yet: its layout, the caption table and its texts; it keeps the number.
#include "game/framework/uAppGUI.h"

class uMsgWndGUI;

class uMsgCaptionGUI : public uAppGUI {
  KX_DECLARE_DTI(uMsgCaptionGUI)
 public:
  uMsgCaptionGUI() = default;
  explicit uMsgCaptionGUI(uMsgWndGUI* owner) : mpOwner(owner) {}

  void setCaption(s32 n) { mCaptionNo = n; }
  s32 getCaption() const { return mCaptionNo; }
  // Drops the caption's message. Not `release`: that would replace the GUI
  // unit's own, which frees its layout.
  void releaseMessage() { mReleased = true; }
  bool isReleased() const { return mReleased; }

 private:
  uMsgWndGUI* mpOwner = nullptr;
  s32 mCaptionNo = 0;
  bool mReleased = false;
};
