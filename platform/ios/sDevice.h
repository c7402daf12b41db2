#pragma once
// The device system: made and removed by its own creation and destroy
// functions, like the other platform systems the game's main system creates.
// Not yet: device facts beyond what the native bridge answers; at start-up it
// turns the resource manager's patch folder off, and its update does nothing.
#include <atomic>

#include "engine/framework/cSystem.h"

class sDevice : public cSystem {
  KX_DECLARE_DTI(sDevice)
 public:
  // A destroy is safe to call twice.
  static sDevice* create();
  static void destroy();
  static sDevice* get() { return spInstance.load(std::memory_order_acquire); }

 private:
  static std::atomic<sDevice*> spInstance;
};
