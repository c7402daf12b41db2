#include "engine/render/sPrimitive.h"

KX_DEFINE_DTI(sPrimitive, cSystem, 0);

std::atomic<sPrimitive*> sPrimitive::spInstance{nullptr};

sPrimitive::sPrimitive(u32 vertexBytes, u32 indexBytes) : mVertexBytes(vertexBytes), mIndexBytes(indexBytes) {
  spInstance.store(this, std::memory_order_release);
}

sPrimitive::~sPrimitive() {
  sPrimitive* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}
