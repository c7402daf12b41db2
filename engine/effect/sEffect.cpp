#include "engine/effect/sEffect.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(sEffect, cSystem, 0);

std::atomic<sEffect*> sEffect::spInstance{nullptr};

sEffect::sEffect() { spInstance.store(this, std::memory_order_release); }

sEffect::~sEffect() {
  sEffect* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}

void sEffect::registerProperties(KxPropertyList* list) {
  cSystem::registerProperties(list);
  list->addAccessor<KX_PROP_BOOL>("mFogEnable", this, &sEffect::getFogEnable, &sEffect::setFogEnable);
}
