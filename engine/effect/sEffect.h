#pragma once
// The effect system: effect units, their resources, wind and the work buffer.
// Not yet: the rest of it; the system has no per-frame work.
#include <atomic>

#include "engine/framework/cSystem.h"

class sEffect : public cSystem {
  KX_DECLARE_DTI(sEffect)
 public:
  sEffect();
  ~sEffect() override;

  static sEffect* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;
  virtual void beginFrame() {}  // slot 10

  // Off: primitives draw without fog. Read by the primitive system's emission jobs.
  bool getFogEnable() const { return mFogEnable.load(std::memory_order_acquire); }
  void setFogEnable(bool on) { mFogEnable.store(on, std::memory_order_release); }

 private:
  std::atomic<bool> mFogEnable{true};
  static std::atomic<sEffect*> spInstance;
};
