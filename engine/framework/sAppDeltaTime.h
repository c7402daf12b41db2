#pragma once
// The game's adjustable time factor: scripts ease it towards a target over a
// number of frames to slow effect time down or speed it up; effect units step
// by mCurrentDeltaTime, the factor times the main delta time.
#include "engine/core/cInterpolator.h"
#include "engine/framework/cSystem.h"

class sAppDeltaTime : public cSystem {
  KX_DECLARE_DTI(sAppDeltaTime)
 public:
  sAppDeltaTime();
  ~sAppDeltaTime() override;

  static sAppDeltaTime* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;
  void reset() override;   // slot 6
  void update() override;  // slot 7: after the scenario, each frame

  // Eases from the current factor to `target`; a negative duration keeps the
  // running duration. Immediate: the factor is the target at once.
  void set(u32 easing, bool immediate, f32 target, f32 duration);
  bool isChanging() const;

  f32 getAppDeltaTime() const { return mAppDeltaTime; }
  f32 getCurrentDeltaTime() const { return mCurrentDeltaTime; }
  const cInterpolator<f32>& getInterpolation() const { return mInterPolation; }

 private:
  f32 mAppDeltaTime = 1.0f;
  f32 mCurrentDeltaTime = 1.0f;
  cInterpolator<f32> mInterPolation;
  f32 mSpare = 1.0f;

  static std::atomic<sAppDeltaTime*> spInstance;
};
