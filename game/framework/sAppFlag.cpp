#include "game/framework/sAppFlag.h"

KX_DEFINE_DTI(sAppFlag, cSystem, 0);

std::atomic<sAppFlag*> sAppFlag::spInstance{nullptr};

sAppFlag::sAppFlag() { spInstance.store(this, std::memory_order_release); }

sAppFlag::~sAppFlag() {
  sAppFlag* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}
