#include "engine/network/sRemoteProcedure.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sRemoteProcedure, cSystem, 0);

std::atomic<sRemoteProcedure*> sRemoteProcedure::spInstance{nullptr};

sRemoteProcedure::sRemoteProcedure() { spInstance.store(this, std::memory_order_release); }

sRemoteProcedure::~sRemoteProcedure() {
  kxReleaseInstance(spInstance, this);
}
