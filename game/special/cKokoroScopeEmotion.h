#pragma once
// One gauge of the emotion scope: its needle, its gauge animation and its
// level effect. A gauge turned on pulses its emotion's sound at once and then
// every 30 frames; in the pointing phase it first swings its needle out.
#include "game/framework/cAppObjUnit.h"

class cGUIInstAnimation;

class cKokoroScopeEmotion : public cAppObjUnit {
  KX_DECLARE_DTI(cKokoroScopeEmotion)
 public:
  static constexpr u32 EMOTION_NUM = 4;
  static constexpr s32 LEVEL_MAX = 5;
  static constexpr f32 SE_FRAMES = 30.0f;
  static constexpr f32 SWING_FRAMES = 7.0f;
  static constexpr s32 SE_KIND = 11;
  // The gauge's look when neither on nor pointing.
  static constexpr s32 SEQ_POINTING_OTHER = 7;

  enum State : s32 { STATE_OFF = 0, STATE_ON = 1, STATE_SWITCH_ON = 2, STATE_SWING = 3 };

  struct Row {
    s32 instance[3];  // needle, gauge, effect
    s32 gauge[LEVEL_MAX + 1];
    s32 pointing4, pointing5;
    f32 rest, swing;
    s32 se;
    s32 hover[2], decide[2];  // level 0, level above 0
  };
  // The row of an emotion; null outside 0-3.
  static const Row* getRow(u32 index);
  // The level effect's sequence (the level-5 variant added for level 5).
  static s32 getEffectSequence(s32 level, s32 variant);
  // 0 with 40 % chance, else 1-3, from two random numbers.
  static s32 pickVariant(u32 first, u32 second);

  // Index 0-3 and the three instances (any may be null).
  void initialize(u32 index, cGUIInstAnimation* needle, cGUIInstAnimation* gauge, cGUIInstAnimation* effect);
  void update(f32 delta);
  void refresh();
  void startSwing();
  void turnOn();
  void turnOff() { mState = STATE_OFF; }
  // Levels come from tables and the mode command: kept in 0-5.
  void setLevel(s32 level);
  void setPointingLook();
  void hover();
  void decide();
  // The needle's angle in degrees, as last set.
  f32 getNeedleAngle() const;

  s32 mState = STATE_OFF;
  s32 mStep = 0;
  s32 mPointing = 0;
  f32 mSeTimer = 0.0f;
  bool mMute = false;
  u32 mIndex = 0;
  s32 mLevel = 0;
  bool mSwingGo = false;
  f32 mDelta = 0.0f;
  f32 mTime = 0.0f;
  cGUIInstAnimation* mpNeedle = nullptr;
  cGUIInstAnimation* mpGauge = nullptr;
  cGUIInstAnimation* mpEffect = nullptr;

 private:
  void setNeedle(f32 degrees);
  void pulse(f32 delta);
};
