#pragma once
// The primitive system: per-thread buffers in which effect and GUI code
// records primitive packets, merged and sorted into the draw context.
// Not yet: the buffers, beginDraw and endDraw; every slot does nothing.
#include <atomic>

#include "engine/framework/cSystem.h"

class sPrimitive : public cSystem {
  KX_DECLARE_DTI(sPrimitive)
 public:
  sPrimitive(u32 vertexBytes = 1u << 20, u32 indexBytes = 1u << 20);
  ~sPrimitive() override;

  static sPrimitive* get() { return spInstance.load(std::memory_order_acquire); }

  void update() override {}        // slot 7
  virtual void beginFrame() {}     // slot 10: resets the per-thread buffers
  virtual void endFrame() {}       // slot 11

  u32 getVertexBytes() const { return mVertexBytes; }
  u32 getIndexBytes() const { return mIndexBytes; }

 private:
  u32 mVertexBytes;
  u32 mIndexBytes;

  static std::atomic<sPrimitive*> spInstance;
};
