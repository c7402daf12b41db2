#pragma once
// The scripted scenes around the emotion scope: the opening, a change, the
// meter and the closing, each a step of its routine.
// Not yet: its layout, consoles and meter pictures; here each step runs for
// STEP_FRAMES and then the routine is idle, and the opening's end sets the
// done bit.
#include "game/framework/uAppGUI.h"
#include "game/framework/cSaveBlock.h"

class uKokoroDemoGUI : public uAppGUI {
  KX_DECLARE_DTI(uKokoroDemoGUI)
 public:
  enum : u8 { STEP_IDLE = 0, STEP_OPEN = 1, STEP_CLOSE = 2, STEP_METER = 5, STEP_CHANGE = 6, STEP_OPEN_SCENE = 7 };
  static constexpr f32 STEP_FRAMES = 8.0f;
  static constexpr s32 LOOK_CHARACTER = 4;
  // The layout cameras of the opening scene by the look bit.
  static constexpr s32 CAMERA_LOOK_OFF = 1, CAMERA_LOOK_ON = 7;

  uKokoroDemoGUI() = default;

  void move() override;

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 32;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  // Kind 0 the opening; 1 and 2 the opening scene, 1 with its camera; any
  // other kind starts nothing.
  void start(s32 kind);
  void requestChange(s32 kind);
  void requestMeter(s32 look, s32 from, s32 to);
  void requestClose();
  bool isDone() const { return mDone; }

  // The routine word as the sound rules read it: the step in the low byte.
  u32 getRno() const { return mStep; }

  u8 mStep = 0;  // the routine step, 0 idle
  bool mDone = false;
  s32 mKind = 0;
  bool mLook = false;
  s32 mChangeKind = 0;
  s32 mMeter[3] = {};  // look, from, to
  f32 mStepTime = 0.0f;

 private:
  void enter(u8 step);
};
