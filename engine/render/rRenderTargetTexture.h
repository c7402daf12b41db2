#pragma once
// A texture resource of its own class, so that the textures the 2D effects,
// effect lists and GUI layouts request stay apart from plain textures in the
// resource table (the class is part of a resource's key). It behaves as a
// texture in every other way.
#include "engine/render/rTexture.h"

class rRenderTargetTexture : public rTexture {
  KX_DECLARE_DTI(rRenderTargetTexture)
 public:
  rRenderTargetTexture() = default;
  ~rRenderTargetTexture() override = default;
};
