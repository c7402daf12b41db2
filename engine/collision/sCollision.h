#pragma once
// The collision system: collision meshes, BVH and grid collision and the
// queries the investigation screens make.
// Not yet: meshes, rebuilds and queries; the frame calls and the origin shift
// do nothing.
#include <atomic>

#include "engine/framework/cSystem.h"

class sCollision : public cSystem {
  KX_DECLARE_DTI(sCollision)
 public:
  sCollision(u32 mode = 1, void* setup = nullptr);
  ~sCollision() override;

  static sCollision* get() { return spInstance.load(std::memory_order_acquire); }

  // Marks the frame started and runs pending rebuilds.
  void beginFrame() {}
  virtual void endFrame() {}  // slot 10: after all updates

  u32 getMode() const { return mMode; }

 private:
  u32 mMode;

  static std::atomic<sCollision*> spInstance;
};
