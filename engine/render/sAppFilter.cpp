/*
 * Publishes the live instance atomically; the destructor clears the pointer only if it still names
 * this object.
 */
#include "engine/render/sAppFilter.h"

KX_DEFINE_DTI(sAppFilter, cSystem, 0);

std::atomic<sAppFilter*> sAppFilter::spInstance{nullptr};

sAppFilter::sAppFilter() { spInstance.store(this, std::memory_order_release); }

sAppFilter::~sAppFilter() {
  sAppFilter* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}
