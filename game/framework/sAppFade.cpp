#include "game/framework/sAppFade.h"

KX_DEFINE_DTI(sAppFade, cSystem, 0);

std::atomic<sAppFade*> sAppFade::spInstance{nullptr};

sAppFade::sAppFade() { spInstance.store(this, std::memory_order_release); }

sAppFade::~sAppFade() {
  sAppFade* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}
