#pragma once
// The assertions of spirit vision: what the player has claimed about the
// senses seen in the movie.
// Not yet: the assertion records and their states.
#include "engine/core/KxTypes.h"

class cSpiritAssertionMgr {
 public:
  s32 mBacklogLabel = -1;  // first backlog label, -1 for none
  u32 mAssertionNum = 0;
};
