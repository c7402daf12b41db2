#include "engine/render/nDrawMaterialSkinDecalVCExt.h"

#include "engine/render/cDraw.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

namespace nDraw {

KX_DEFINE_DTI_NAMED(MaterialSkinDecalVCExt, "nDraw::MaterialSkinDecalVCExt", Material, 0);
KX_DEFINE_DTI_NAMED(MaterialNonSkinDecalVCExt, "nDraw::MaterialNonSkinDecalVCExt", MaterialSkinDecalVCExt, 0);

namespace {
struct DecalExtSites {};
template <int Site>
u32 handle(const char* name) {
  return SHADER_HANDLE_HOLDER<DecalExtSites, Site>::get(name);
}
}  // namespace

MaterialSkinDecalVCExt::MaterialSkinDecalVCExt() : Material(handle<0>("TMaterialSkinDecalVCExt")) {}
MaterialNonSkinDecalVCExt::MaterialNonSkinDecalVCExt()
    : MaterialSkinDecalVCExt(handle<1>("TMaterialNonSkinDecalVCExt")) {}

Texture* MaterialSkinDecalVCExt::getAlbedoMap2() const {
  const u32 slot = handle<2>("tAlbedoMap2");
  return slot ? getTexture(slot) : nullptr;
}

Texture* MaterialSkinDecalVCExt::getAlbedoMap3() const {
  const u32 slot = handle<3>("tAlbedoMap3");
  return slot ? getTexture(slot) : nullptr;
}

bool MaterialSkinDecalVCExt::setColorMaskMap(Texture* texture) {
  const u32 slot = handle<4>("tColorMaskMap");
  return slot && setTexture(slot, texture);
}

bool MaterialSkinDecalVCExt::setupWithBuffer(cDraw* draw, u32 buffer, u32 flag) {
  const bool accepted = Material::setupDraw(draw);
  const sShader* shader = sShader::get();
  if (draw && buffer && shader) {
    if (auto* b = static_cast<f32*>(draw->mapConstantBuffer(buffer, true))) {
      const f32 row[4] = {sScene::intConstant(mUseAlbedoMapThree == 1 ? 1 : 0), 0, 0, 0};
      cDraw::writeMember(b, shader->getConstantBufferSize(buffer), flag, row, 1);
    }
    draw->unmapConstantBuffer(buffer);
  }
  return accepted;
}

bool MaterialSkinDecalVCExt::setupDraw(cDraw* draw) {
  return setupWithBuffer(draw, handle<6>("CBMaterialSkinDecalVCExt"),
                         SHADER_HANDLE_HOLDER<DecalExtSites, 5>::getMember("bUseAlbedoMapThree"));
}

bool MaterialNonSkinDecalVCExt::setupDraw(cDraw* draw) {
  // The package's names are global: the rigid decal's flag may carry its own.
  return setupWithBuffer(draw, handle<7>("CBMaterialNonSkinDecalVCExt"),
                         prefixedMember<DecalExtSites, 8>("bNonSkinUseAlbedoMapThree", "bUseAlbedoMapThree"));
}

}  // namespace nDraw
