#pragma once
// Decals with vertex colours that carry two further albedo maps and a
// colour mask: the shader blends the base albedo with map two or three
// where the mask says so. The owner picks the map through
// `mUseAlbedoMapThree`.
#include "engine/render/nDrawMaterial.h"

namespace nDraw {

class MaterialSkinDecalVCExt : public Material {
  KX_DECLARE_DTI(MaterialSkinDecalVCExt)
 public:
  MaterialSkinDecalVCExt();
  bool setupDraw(cDraw* draw) override;  // slot 18

  Texture* getAlbedoMap2() const;
  Texture* getAlbedoMap3() const;
  // Counted; true when the technique has the slot.
  bool setColorMaskMap(Texture* texture);

  u32 mUseAlbedoMapThree = 0;  // 1: map three, anything else: map two

 protected:
  explicit MaterialSkinDecalVCExt(u32 techniqueSet) : Material(techniqueSet) {}
  // The base's set-up once, then the choice written to member `flag` of
  // `buffer` whatever the base decided; the base's answer.
  bool setupWithBuffer(cDraw* draw, u32 buffer, u32 flag);
};

class MaterialNonSkinDecalVCExt : public MaterialSkinDecalVCExt {
  KX_DECLARE_DTI(MaterialNonSkinDecalVCExt)
 public:
  MaterialNonSkinDecalVCExt();
  bool setupDraw(cDraw* draw) override;  // slot 18
};

}  // namespace nDraw
