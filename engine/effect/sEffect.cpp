#include "engine/effect/sEffect.h"

KX_DEFINE_DTI(sEffect, cSystem, 0);

std::atomic<sEffect*> sEffect::spInstance{nullptr};

sEffect::sEffect() { spInstance.store(this, std::memory_order_release); }

sEffect::~sEffect() {
  sEffect* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}
