#pragma once
// The platform's cloud document store, made and removed by its own creation
// and destroy functions.
// Not yet: the document store and its queries; nothing is stored.
#include <atomic>

#include "engine/framework/cSystem.h"

class sCloudStorage : public cSystem {
  KX_DECLARE_DTI(sCloudStorage)
 public:
  // A destroy is safe to call twice.
  static sCloudStorage* create();
  static void destroy();
  static sCloudStorage* get() { return spInstance.load(std::memory_order_acquire); }

 private:
  static std::atomic<sCloudStorage*> spInstance;
};
