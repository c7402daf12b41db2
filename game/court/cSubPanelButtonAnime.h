#pragma once
// The animated sub-panel button: a table of GUI sequences for each of its
// twelve display states (steady, enter, leave) and a stepper that, on a
// change of state, plays the old state's leave sequence, then the new
// state's enter sequence, then its steady one, one step a frame. It binds
// one animation instance of its panel's layout and an optional label.
#include "engine/core/KxMath.h"
#include "game/court/cSubPanelButtonTouch.h"
#include "game/framework/cSaveBlock.h"

class cGUIInstAnimation;
class cGUIObjMessage;
class rGUIMessage;
class uAppGUI;

class cSubPanelButtonAnime {
 public:
  static constexpr u32 STATE_NUM = 12;
  static constexpr u32 SEQ_NONE = 555555;
  enum : u32 { SEQ_STEADY = 0, SEQ_ENTER = 1, SEQ_LEAVE = 2 };
  static constexpr u32 SAVE_SIZE = 32;

  cSubPanelButtonAnime();
  virtual ~cSubPanelButtonAnime();
  cSubPanelButtonAnime(const cSubPanelButtonAnime&) = delete;
  cSubPanelButtonAnime& operator=(const cSubPanelButtonAnime&) = delete;

  virtual void setup(uAppGUI* owner, cGUIInstAnimation* instance, const char* messagePath, s32 labelObjectId,
                     s32 messageNo);
  virtual void setupNoLabel(uAppGUI* owner, cGUIInstAnimation* instance);
  virtual void updateProc() {}
  virtual void update();
  virtual void onEnter() {}
  virtual void onLeave() {}
  virtual void onSteady() {}
  virtual void initAnimTable() = 0;
  virtual bool isBusy() const { return mRno != 0; }

  // A change of display state; the leave sequence is skipped on request.
  void setState(s32 state, bool skipLeave = false);
  s32 getState() const { return mState; }
  void setMessage(const char* path, s32 labelObjectId);
  void setMessageNo(s32 no);
  void releaseMessage();
  void setPosition(f32 x, f32 y);
  // The enabled or disabled colours of the button-bar slot the instance is;
  // an instance of no slot is not coloured.
  void setEnableColor(bool disabled);
  void saveState(cSaveBlock& out) const;
  // The step and both display states in range, or the owning panel refuses
  // its record.
  static bool checkState(const cSaveBlockView& in);
  void loadState(const cSaveBlockView& in);

  s32 mRno = 0;
  s32 mState = 0;
  s32 mStateOld = 0;
  s32 mMessageNo = 0;
  s32 mMessageObjId = 0;
  uAppGUI* mpParent = nullptr;
  cGUIInstAnimation* mpInst = nullptr;
  cGUIObjMessage* mpObjMess = nullptr;
  rGUIMessage* mpMessageRes = nullptr;
  u32 mAnimSeq[STATE_NUM][3];

 protected:
  void playSequence(u32 id);
  bool isAnimationEnd() const;
  void bindLabel(s32 labelObjectId);
};
