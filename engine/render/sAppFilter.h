#pragma once
// The game's filter system: the colour-correct and image-plane filters on the
// filter line, with their presets, save and restore.
// Not yet: the filter units; createFilters makes none.
#include <atomic>

#include "engine/framework/cSystem.h"

class sAppFilter : public cSystem {
  KX_DECLARE_DTI(sAppFilter)
 public:
  sAppFilter();
  ~sAppFilter() override;

  static sAppFilter* get() { return spInstance.load(std::memory_order_acquire); }

  // Once at start-up: the filter units on the filter line.
  void createFilters() {}

 private:
  static std::atomic<sAppFilter*> spInstance;
};
