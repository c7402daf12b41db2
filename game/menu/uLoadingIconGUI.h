#pragma once
// The loading icon that screens request while they wait for resources or
// save data. Callers only raise and lower the request; the icon decides when
// to appear (at once or after a delay), loops while the request stands,
// lingers a few frames after it ends so that short gaps do not make it
// flicker, and closes with its animation. It is drawn over everything.
#include "game/framework/uAppGUI.h"

class uLoadingIconGUI : public uAppGUI {
  KX_DECLARE_DTI(uLoadingIconGUI)
 public:
  enum : u8 { STATE_SHOWING = 1, STATE_HIDING = 2, STATE_HIDDEN = 3 };
  // Bit 0 of requestHide's argument: keep the icon until it has lingered and
  // closed instead of hiding it at once.
  static constexpr u32 HIDE_LATER = 0x1;
  static constexpr s32 ICON_INSTANCE = 2;
  static constexpr u32 SEQ_LOOP = 1, SEQ_OPEN = 2, SEQ_CLOSE = 3;
  static constexpr f32 DELAY_FRAMES = 30.0f;
  static constexpr f32 LINGER_FRAMES = 5.0f;
  // While this system flag is on, requests are ignored.
  static constexpr u32 SYS_FLAG_NO_ICON = 37;
  static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\40_title\\loading_main";

  uLoadingIconGUI() : uAppGUI(LAYOUT_PATH) {}

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;

  // With delay, the icon appears only after the request has stood for 30 frames.
  void requestShow(bool delay);
  void requestHide(u32 keep);
  bool isNowLoading() const { return mNowLoading; }

  u8 getState() const { return u8(mRno & 0xff); }
  u8 getStep() const { return u8((mRno >> 8) & 0xff); }
  // The icon instance is shown (false without one).
  bool isIconVisible() const { return mpInstLoad && mpInstLoad->isVisible(); }

  cGUIInstAnimation* mpInstLoad = nullptr;
  bool mNowLoading = false;

 private:
  void setState(u8 state) { mRno = state; }
  void nextStep() { mRno = (mRno & 0xff) | (u32(getStep() + 1) << 8); }
  void setStep(u8 step) { mRno = (mRno & 0xff) | (u32(step) << 8); }
  // One step; true when it handed on to another step that runs this frame too.
  bool runStep();
  void playIcon(u32 sequence);
  bool isIconEnd() const { return !mpInstLoad || mpInstLoad->isAnimationEnd(); }
  void setIconVisible(bool on) {
    if (mpInstLoad) mpInstLoad->setVisible(on);
  }

  f32 mTimer = 0.0f;
  bool mDelay = false;
};
