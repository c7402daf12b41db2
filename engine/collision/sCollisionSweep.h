#pragma once
// What one pass of a sweep's slide loop hands to the contact response; the
// sweep's own state is its adjust-position record (sCollision.h).
#include "engine/collision/sCollision.h"

struct sCollision::SweepPass {
  KxVector3 position, p0, t0, motion, m0, m00;
  KxVector3 contact, normal, kept;
};
