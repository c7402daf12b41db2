#pragma once
// The AI system: state machines, condition trees and tasks.
// Not yet: all of it; both steps of the frame do nothing.
#include <atomic>

#include "engine/framework/cSystem.h"

class sAI : public cSystem {
  KX_DECLARE_DTI(sAI)
 public:
  sAI();
  ~sAI() override;

  static sAI* get() { return spInstance.load(std::memory_order_acquire); }

  // The second step of the frame, right after the third unit pass.
  void updateSecond() {}

 private:
  static std::atomic<sAI*> spInstance;
};
