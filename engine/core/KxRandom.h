#pragma once
// The engine's seeded random generator: xorshift on four 32-bit words.
#include "engine/core/KxMath.h"

class KxRandom {
 public:
  static constexpr u32 DEFAULT_SEED = 4357;

  explicit KxRandom(u32 seed = DEFAULT_SEED) { setSeed(seed); }

  void setSeed(u32 seed);
  u32 getU32();
  // A point in the unit ball (never farther than 1 from the origin).
  KxVector3 getPointInBall();

  u32 x, y, z, w;
};

// The process-wide generator, seeded with the default seed.
extern KxRandom gKxRandom;
