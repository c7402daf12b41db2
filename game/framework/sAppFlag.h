#pragma once
// The story flags.
// Not yet: the flag tables and their tests.
#include <atomic>

#include "engine/framework/cSystem.h"

class sAppFlag : public cSystem {
  KX_DECLARE_DTI(sAppFlag)
 public:
  sAppFlag();
  ~sAppFlag() override;

  static sAppFlag* get() { return spInstance.load(std::memory_order_acquire); }

 private:
  static std::atomic<sAppFlag*> spInstance;
};
