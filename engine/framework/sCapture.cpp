#include "engine/framework/sCapture.h"

KX_DEFINE_DTI(sCapture, cSystem, 0);

std::atomic<sCapture*> sCapture::spInstance{nullptr};

sCapture::sCapture() { spInstance.store(this, std::memory_order_release); }

sCapture::~sCapture() {
  sCapture* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}
