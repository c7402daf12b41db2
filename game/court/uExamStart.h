#pragma once
// Beside the examine demo at the start of a cross-examination: two screen
// effects and then the versus face. It is busy until its step reaches 9.
// Nothing in the story sets step 1, so as the game stands it finishes at
// once; step 1 starts the effects and the versus face.
#include "engine/framework/cUnitRef.h"
#include "game/framework/uAppUnit.h"

class rEffect2D;
class uEffect2D;

class uExamStart : public uAppUnit {
  KX_DECLARE_DTI(uExamStart)
 public:
  static constexpr u32 STEP_START = 1, STEP_END = 9;
  static constexpr u32 EFFECT_NUM = 2;
  static constexpr f32 FACE_DELAY = 15.0f, FACE_DELAY_LISTED = 25.0f;
  // The versus face's end is taken this many frames before its sequence's end.
  static constexpr u32 FACE_END_LEAD = 12;

  uExamStart() = default;
  // The command's two values are kept, unused.
  uExamStart(s32 a, s32 b) : mValue{a, b} {}
  ~uExamStart() override;

  void setup() override;
  void move() override;
  void draw(cDraw*) override {}
  void kill() override;

  bool isBusy() const { return getStep() != STEP_END; }
  u32 getStep() const { return mRno & 0xff; }
  void setStep(u32 step) { mRno = step & 0xff; }
  static const char* effectPath(bool listedBg) {
    return listedBg ? "scene\\event\\event9220\\effect\\ef_ev9220_01" : "scene\\event\\event9225\\effect\\ef_ev9225_00";
  }

  s32 mValue[2] = {};
  cUnitRef<uEffect2D> mpEffect[EFFECT_NUM];
  rEffect2D* mpEffect2D = nullptr;
  f32 mTimer = 0.0f;

 private:
  void startEffects();
  void releaseEffects();
};
