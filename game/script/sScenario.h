#pragma once
// The scenario: story position, the main script, the two script players and
// the message input.
// Not yet: all of it; reset has no state to clear and the update does nothing.
#include <atomic>

#include "engine/framework/cSystem.h"

class sScenario : public cSystem {
  KX_DECLARE_DTI(sScenario)
 public:
  sScenario();
  ~sScenario() override;

  static sScenario* get() { return spInstance.load(std::memory_order_acquire); }

  // The scenario state back to its start values.
  void reset() override {}  // slot 6

 private:
  static std::atomic<sScenario*> spInstance;
};
