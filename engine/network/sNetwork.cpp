#include "engine/network/sNetwork.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sNetwork, cSystem, 0);

std::atomic<sNetwork*> sNetwork::spInstance{nullptr};

sNetwork::sNetwork() : sNetwork(Setup{}) {}

sNetwork::sNetwork(const Setup& setup) : mSetup(setup) { spInstance.store(this, std::memory_order_release); }

sNetwork::~sNetwork() {
  kxReleaseInstance(spInstance, this);
}

void sNetwork::setTransport(u32 kind, u32 id) {
  for (Transport& t : mTransport) t = {kind, id};
}
