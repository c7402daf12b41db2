#pragma once
// The gadget: a small sign hung on the character that carries it (character
// 87). It comes in and goes out with the carrier's actions, follows the
// visibility and view of the carrier's controller (its owner), faces left or
// right by the camera cut, fades with the owner and shows one of five
// colour states, which it also stores in the owner.
#include "engine/core/KxMath.h"
#include "game/framework/uAppGUI.h"

class uCharacter;

class uGadgetGUI : public uAppGUI {
  KX_DECLARE_DTI(uGadgetGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\0_system\\05_gadget\\gadget";
  static constexpr u32 INST_ANIM = 2;
  static constexpr u32 INST_COLOR = 3;
  static constexpr u32 COLOR_NUM = 5;
  // Sequences of the sign's animation.
  enum : s32 {
    SEQ_IN = 2,
    SEQ_OUT = 3,
    SEQ_OFF = 10012,
    SEQ_SHOWN = 1000000,
    SEQ_REST_2 = 1000002,
    SEQ_PASS_5 = 1000005,
    SEQ_PASS_6 = 1000006,
    SEQ_PASS_7 = 1000007,
  };
  // The cuts in which the sign faces forward.
  static constexpr u32 FORWARD_CUTS[3] = {12, 38, 59};
  static constexpr u32 SYS_FLAG_HOLD = 1;
  static constexpr s32 SE_KIND = 11, SE_NO = 221;

  struct ColorRow {
    KxColor ambient;
    KxVector4 scale;
  };
  // The row of a colour state; null past the table.
  static const ColorRow* getColorRow(u32 state);
  // The resting sequence a save keeps for a passing one.
  static s32 restingSequence(s32 id);

  uGadgetGUI();
  void setup() override;
  void move() override;
  void onAnimationEvent(s32 instanceId, s32 animationId, u32 argument) override;

  // Once a frame from the unit hub, after its drawing switches.
  void update();
  void setColor(s32 state);
  void setAlphaFade(f32 target, f32 frames);
  // Entry n of the sign animation's sequence list; past the end the last.
  // A negative n or an empty list does nothing.
  void setSequenceIndex(s32 n);
  bool isShowing() const;
  s32 getSaveSequence() const;
  void setSequence(s32 id);
  // The sign's current sequence; the last one set while there is no animation.
  s32 getSignSequence() const;
  // The script's wait: a busy byte and the sign's animation having ended.
  bool isBusy() const { return mIsBusy != 0; }
  bool isAnimationEnd() const;

  cGUIInstAnimation* getInstAnim() const { return mpInstAnim; }
  cGUIInstNull* getInstColor() const { return mpInstColor; }
  // The carrier's controller, looked up afresh: null when either has gone.
  uCharacter* getOwner() const;

  cGUIInstNull* mpInstColor = nullptr;
  cGUIInstAnimation* mpInstAnim = nullptr;
  u32 mColorIndex = 0;
  f32 mAlphaSpeed = 0.0f;
  f32 mAlphaTarget = 0.0f;
  u8 mIsColorOverride = 1;
  u8 mLastAction = 0xff;
  u8 mIsOutLatch = 0;
  u8 mIsUpdate = 0;
  u8 mIsBusy = 0;
  // The entry last asked of setSequenceIndex (-1 none).
  s32 mSequenceIndex = -1;
  // The sequence last set, which stands while there is no animation instance.
  s32 mSequence = 0;

 private:
  void applyColorRow(u32 state);
  void followAction(uCharacter* carrier, uCharacter* owner);
  void faceCamera();
  void setFacing(bool forward);
  void updateColor(const uCharacter* owner);
  bool isAnimEnd() const;
};
