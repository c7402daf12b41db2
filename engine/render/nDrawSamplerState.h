#pragma once
// The run-time object of a sampler state of the shader package: it keeps the
// package's 32-byte description (filter, address modes, anisotropy, ...),
// which the device reads when it applies the sampler to a texture.
#include "engine/render/nDrawResource.h"

namespace nDraw {

class SamplerState : public Resource {
  KX_DECLARE_DTI(SamplerState)
 public:
  static constexpr u32 DESCRIPTION_SIZE = 32;

  SamplerState() : SamplerState(nullptr) {}
  explicit SamplerState(const void* description);

  const u8* getDescription() const { return mDescription; }
  u32 getFilter() const { return mDescription[0]; }

 private:
  u8 mDescription[DESCRIPTION_SIZE] = {};
};

}  // namespace nDraw
