#include "engine/collision/sZone.h"

KX_DEFINE_DTI(sZone, cSystem, 0);

std::atomic<sZone*> sZone::spInstance{nullptr};

sZone::sZone() { spInstance.store(this, std::memory_order_release); }

sZone::~sZone() {
  sZone* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}
