#include "engine/collision/sCollision.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sCollision, cSystem, 0);

std::atomic<sCollision*> sCollision::spInstance{nullptr};

sCollision::sCollision(u32 mode, void* setup) : mMode(mode) {
  (void)setup;
  spInstance.store(this, std::memory_order_release);
}

sCollision::~sCollision() {
  kxReleaseInstance(spInstance, this);
}
