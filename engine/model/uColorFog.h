#pragma once
// The scene's colour fog: a fog unit whose density the background tint
// fades out and back in.
#include "engine/model/uFog.h"

class uColorFog : public uFog {
  KX_DECLARE_DTI(uColorFog)
 public:
  uColorFog() = default;
};
