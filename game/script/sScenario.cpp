#include "game/script/sScenario.h"

KX_DEFINE_DTI(sScenario, cSystem, 0);

std::atomic<sScenario*> sScenario::spInstance{nullptr};

sScenario::sScenario() { spInstance.store(this, std::memory_order_release); }

sScenario::~sScenario() {
  sScenario* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}
