#include "engine/collision/sZone.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sZone, cSystem, 0);

std::atomic<sZone*> sZone::spInstance{nullptr};

sZone::sZone() { spInstance.store(this, std::memory_order_release); }

sZone::~sZone() {
  kxReleaseInstance(spInstance, this);
}
