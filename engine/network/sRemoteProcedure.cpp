#include "engine/network/sRemoteProcedure.h"

KX_DEFINE_DTI(sRemoteProcedure, cSystem, 0);

std::atomic<sRemoteProcedure*> sRemoteProcedure::spInstance{nullptr};

sRemoteProcedure::sRemoteProcedure() { spInstance.store(this, std::memory_order_release); }

sRemoteProcedure::~sRemoteProcedure() {
  sRemoteProcedure* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}
