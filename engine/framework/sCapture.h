#pragma once
// The capture system: frames saved as numbered image files at a fixed rate.
// Not yet: capturing; the update does nothing.
#include <atomic>

#include "engine/framework/cSystem.h"

class sCapture : public cSystem {
  KX_DECLARE_DTI(sCapture)
 public:
  sCapture();
  ~sCapture() override;

  static sCapture* get() { return spInstance.load(std::memory_order_acquire); }

 private:
  static std::atomic<sCapture*> spInstance;
};
