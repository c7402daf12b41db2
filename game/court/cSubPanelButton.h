#pragma once
// The command button of the button bar: the animated button with a kind
// (0-32), a life cycle the sub-panel controller drives through mProc, blink
// and dim looks, the scenario's button-hide flag and the decide test the
// controller asks every frame.
#include "game/court/cSubPanelButtonAnime.h"
#include "game/court/cSubPanelButtonTouch.h"

class cSubPanelButton : public cSubPanelButtonAnime {
 public:
  // The steps the controller writes and reads.
  enum : s32 {
    PROC_IDLE = 0,
    PROC_APPEAR = 1,
    PROC_BECOME_INACTIVE = 3,
    PROC_SPECIAL_APPEAR = 5,
    PROC_SHOW = 6,
    PROC_READY = 7,
    PROC_INACTIVE = 9,
    PROC_DISAPPEAR = 10,
    PROC_DISAPPEAR_INACTIVE = 12,
    PROC_DECIDE = 13,
    PROC_DECIDED = 15,
  };
  static constexpr s32 PROC_MAX = 15;
  static constexpr s32 KIND_MAX = 32;
  enum : s32 { STATE_HIDDEN = 0, STATE_NORMAL = 2, STATE_HELD = 4, STATE_PRESS = 5, STATE_APPEAR = 6,
               STATE_DISAPPEAR = 7 };
  enum : u32 { DISP_BLINK = 0x1, DISP_DISABLED = 0x2, DISP_DIM = 0x4, DISP_COLOURED = 0x8 };
  static constexpr u32 SAVE_SIZE = 52;
  static constexpr u32 SEQ_SPECIAL = 1000020;
  static constexpr s32 SLOT_NONE = 15;

  void setup(uAppGUI* owner, cGUIInstAnimation* instance, const char* messagePath, s32 labelObjectId,
             s32 messageNo) override;
  void setupNoLabel(uAppGUI* owner, cGUIInstAnimation* instance) override;
  void updateProc() override;
  void update() override;
  void onSteady() override;
  void initAnimTable() override;
  bool isBusy() const override;

  // The kind and its label; the display flags start clear.
  void setType(s32 kind);
  s32 getType() const { return mType; }
  // True when the button is decided this frame; kind 7 first writes the
  // scenario into the game record, kind 24 takes the pending request.
  bool isDecide();
  void setDisable(bool on);
  bool isDisable() const { return mDispFlag & DISP_DISABLED; }
  void setBlink(bool on);
  bool isBlink() const { return mDispFlag & DISP_BLINK; }
  void setDim(bool on);
  bool isDim() const { return mDispFlag & DISP_DIM; }
  void blendColorScale(const KxVector4& target, f32 factor);
  void setSequence(s32 id);
  s32 getSequence() const;
  void setPriority(u32 priority);
  void setVisible(bool on);
  // The running sequence has played out.
  bool isAnimationAtRest() const { return isAnimationEnd(); }
  // The running look finishes, then the button shows its steady look and
  // becomes ready.
  void restartAppear() {
    mProc = 2;
    mRno = 4;
  }

  void saveState(cSaveBlock& out) const;
  // Step, kind and display states in range, or the owning panel refuses
  // its record.
  static bool checkState(const cSaveBlockView& in);
  void loadState(const cSaveBlockView& in);

  s32 mProc = PROC_IDLE;
  s32 mType = 0;
  cSubPanelButtonTouch mTouch;
  u32 mDispFlag = 0;
  bool mIsHiding = false;
  s32 mHideResume = 0;
  bool mIsSpecial = false;
  s32 mSlotNo = SLOT_NONE;

 private:
  void updateHide();
  void updateLifeCycle();
  void updateHeldLook();
  void updateDisplayFlags();
  void updateLabelSwaps();
  bool isKindDecided();
};
