#pragma once
// The effect system: effect units, their resources, wind and the work buffer.
// Not yet: all of it; the system has no per-frame work.
#include <atomic>

#include "engine/framework/cSystem.h"

class sEffect : public cSystem {
  KX_DECLARE_DTI(sEffect)
 public:
  sEffect();
  ~sEffect() override;

  static sEffect* get() { return spInstance.load(std::memory_order_acquire); }

  virtual void beginFrame() {}  // slot 10

 private:
  static std::atomic<sEffect*> spInstance;
};
