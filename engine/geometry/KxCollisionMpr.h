#pragma once
// The settings of the Minkowski-portal refinement, built on the caller's
// stack with these two values.
#include "engine/core/KxObject.h"

class KxCollisionMpr : public KxObject {
  KX_DECLARE_DTI(KxCollisionMpr)
 public:
  KxCollisionMpr() : KxCollisionMpr(0.001f, 64) {}
  KxCollisionMpr(f32 tolerance, u32 maxIteration) : mTolerance(tolerance), mMaxIteration(maxIteration) {}

  f32 mTolerance;
  u32 mMaxIteration;
};
