#pragma once
// The demos around the insight mode: 0 the sign, 1 the opening, 2 the hit.
// Not yet: their timelines; here a demo's model starts its motion on the
// first frame after the request and the demo ends after DEMO_FRAMES.
#include "game/framework/uAppGUI.h"

class uInsightDemoGUI : public uAppGUI {
  KX_DECLARE_DTI(uInsightDemoGUI)
 public:
  static constexpr s32 KIND_NUM = 3;
  static constexpr f32 DEMO_FRAMES = 20.0f;

  uInsightDemoGUI() = default;

  void move() override;
  // A kind outside 0-2 starts nothing.
  void requestDemo(s32 kind);
  // The timeline's model plays its motion.
  bool isReady() const { return mDemoKind >= 0 && mFrame > 0.0f; }
  bool isDone() const { return mDone; }

  s32 mDemoKind = -1;
  f32 mFrame = 0.0f;
  bool mPlaying = false;
  bool mDone = false;
};
