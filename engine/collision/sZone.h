#pragma once
// The zone system: zones and their shapes, tracking the units inside them.
// Not yet: zones, shapes and the delay jobs of its parallel work.
#include <atomic>

#include "engine/framework/cSystem.h"

class sZone : public cSystem {
  KX_DECLARE_DTI(sZone)
 public:
  sZone();
  ~sZone() override;

  static sZone* get() { return spInstance.load(std::memory_order_acquire); }

  virtual void beginFrame() {}  // slot 10

 private:
  static std::atomic<sZone*> spInstance;
};
