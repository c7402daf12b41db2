#pragma once
// The system font: text drawn with the platform's font into a surface that
// the GUI shows.
// Not yet: the platform font and its 320 x 480 text surface; setup does nothing.
#include <atomic>

#include "engine/framework/cSystem.h"

class sSystemFont : public cSystem {
  KX_DECLARE_DTI(sSystemFont)
 public:
  // The singleton's creation and destroy functions; a destroy is safe twice.
  static sSystemFont* create();
  static void destroy();
  static sSystemFont* get() { return spInstance.load(std::memory_order_acquire); }

  virtual void setup() {}  // slot 10: the text surface

 private:
  static std::atomic<sSystemFont*> spInstance;
};
