#pragma once
// Remote procedure calls over the network sessions.
// Not yet: call registration and delivery; the update does nothing.
#include <atomic>

#include "engine/framework/cSystem.h"

class sRemoteProcedure : public cSystem {
  KX_DECLARE_DTI(sRemoteProcedure)
 public:
  sRemoteProcedure();
  ~sRemoteProcedure() override;

  static sRemoteProcedure* get() { return spInstance.load(std::memory_order_acquire); }

 private:
  static std::atomic<sRemoteProcedure*> spInstance;
};
