#pragma once
// A character's data file: its model, motion list and action timelines.
// Not yet: the file reader and writer; a request for one fails.
#include "engine/core/cResource.h"

class rCharacter : public cResource {
  KX_DECLARE_DTI(rCharacter)
 public:
  rCharacter() = default;

  const char* getExtension() const override { return "chr"; }
};
