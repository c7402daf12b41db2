#include "engine/ai/sAI.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sAI, cSystem, 0);

std::atomic<sAI*> sAI::spInstance{nullptr};

sAI::sAI() { spInstance.store(this, std::memory_order_release); }

sAI::~sAI() {
  kxReleaseInstance(spInstance, this);
}
