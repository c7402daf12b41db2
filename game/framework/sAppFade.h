#pragma once
// The game's fade system: the faders that screens change behind.
// Not yet: the fader units; setup creates none and clearAll has none to clear.
#include <atomic>

#include "engine/framework/cSystem.h"

class sAppFade : public cSystem {
  KX_DECLARE_DTI(sAppFade)
 public:
  sAppFade();
  ~sAppFade() override;

  static sAppFade* get() { return spInstance.load(std::memory_order_acquire); }

  void setup() {}
  // Every fader clear at once, the masters too.
  void clearAll() {}

 private:
  static std::atomic<sAppFade*> spInstance;
};
