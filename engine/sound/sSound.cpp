#include "engine/sound/sSound.h"

KX_DEFINE_DTI(sSound, cSystem, 0);

std::atomic<sSound*> sSound::spInstance{nullptr};

sSound::sSound() { spInstance.store(this, std::memory_order_release); }

sSound::~sSound() {
  sSound* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}

void sSound::activate() { mOutputRunning.store(true, std::memory_order_release); }
