#pragma once
// The material base as the shader system needs it: the technique set a
// material draws with and its per-draw set-up; and the null material, which
// names "TMaterialNull" and draws nothing.
#include "engine/render/nDrawResource.h"

class cDraw;

namespace nDraw {

class Material : public Resource {
  KX_DECLARE_DTI(Material)
 public:
  Material() : Material(0) {}
  explicit Material(u32 techniqueSet) : mTechniqueSet(techniqueSet) {}

  u32 getTechniqueSet() const { return mTechniqueSet; }
  // Prepares one draw; false when nothing is to be drawn.
  virtual bool setupDraw(cDraw* draw) {
    (void)draw;
    return true;
  }

 protected:
  u32 mTechniqueSet;
};

class MaterialNull : public Material {
  KX_DECLARE_DTI(MaterialNull)
 public:
  MaterialNull();
  bool setupDraw(cDraw* draw) override {
    (void)draw;
    return false;
  }
};

}  // namespace nDraw
