#include "engine/ai/sAI.h"

KX_DEFINE_DTI(sAI, cSystem, 0);

std::atomic<sAI*> sAI::spInstance{nullptr};

sAI::sAI() { spInstance.store(this, std::memory_order_release); }

sAI::~sAI() {
  sAI* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}
