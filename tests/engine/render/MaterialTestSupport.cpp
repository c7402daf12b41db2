#include "tests/engine/render/MaterialTestSupport.h"

#include <cstring>

#include "tests/engine/render/RenderTestEnvironment.h"

namespace kxtest {

void MaterialFixture::SetUp() {
  RecordingFixture::SetUp();
  if (IsSkipped()) return;
  using namespace mfx;
  cbMaterial = b.addConstantBuffer(
      "CBMaterial", MATERIAL_FLOATS,
      {at(vec("fDiffuseColor", 4), DIFFUSE), at(scalar("fTransparency"), TRANSPARENCY),
       at(vec("fEmissiveColor", 3), EMISSIVE), at(vec("fEdgeHighlightColor", 3), EDGE),
       at(vec("fBaseUVOffset", 2), UV_OFFSET), at(vec("fBaseUVScale", 2), UV_SCALE),
       at(scalar("fBaseUVRotate"), UV_ROTATE), at(value("fUVMatrix", 4, 1, 4, 2), UV_MATRIX),
       at(scalar("iCount", 5), COUNT)});
  cbBias = b.addConstantBuffer("CBMaterialDepthBias", 4, {scalar("fMaterialDepthBias")});
  cbTransparency = b.addConstantBuffer("CBTransparency", 4, {scalar("fGlobalTransparency")}, {1, 0, 0, 0});
  cbToon = b.addConstantBuffer("CBMaterialToon", 16, {value("tMaterialToonFresnel", 4, 1, 4, 4)});
  const u32 albedo = b.addTexture("tAlbedoMap");
  b.addTexture("tNormalMap");
  b.addTexture("tMaterialToonFresnelMap");
  b.addTexture("tBaseMap");
  b.addTexture("tDistortionMap");
  b.addTexture("tAlbedoMap2");
  b.addTexture("tAlbedoMap3");
  b.addTexture("tColorMaskMap");
  b.addConstantBuffer("CBMaterialSkinDecalVCExt", 4, {scalar("bUseAlbedoMapThree")}, {9, 9, 9, 9});
  b.addConstantBuffer("CBMaterialNonSkinDecalVCExt", 4, {scalar("bNonSkinUseAlbedoMapThree")}, {9, 9, 9, 9});
  b.addInputLayout("IASystemCopy", {{"Position", 0, 1, 2, 0}, {"TexCoord", 0, 1, 2, 8}});
  b.addSampler("SSAlbedoMap");
  b.addSampler("SSPoint");
  b.addSampler("SSLinear");
  b.addInputLayout("IAPos", {{"Position", 0, 1, 3, 0}});
  MfxFunction v = passThroughVertex("VS", "Position"), f = whiteFragment("FS");
  v.dependencies = {cbMaterial};
  f.dependencies = {albedo};
  const u32 vs = b.addFunction(v), fs = b.addFunction(f);
  u32 programIndex = 0;
  auto technique = [&](const char* name) {
    MfxTechnique t;
    t.name = name;
    t.programIndex = programIndex++;  // every technique its own program
    t.vertexShader = vs;
    t.fragmentShader = fs;
    return t;
  };
  b.addTechniqueSet("TMaterialNonSkin", {technique("Default"), technique("AlphaMask")});
  b.addTechniqueSet("TMaterialSkin", {technique("Default")});
  b.addTechniqueSet("TMaterialNonSkinEnvMap", {technique("Default"), technique("AlphaMask")});
  b.addTechniqueSet("TMaterialSkinEnvMap", {technique("Default")});
  b.addTechniqueSet("TMaterialSkinShadowCast", {technique("Default"), technique("AlphaMask")});
  b.addTechniqueSet("TMaterialNull", {technique("Default")});
  b.addTechniqueSet("TMaterialToon", {technique("Default")});
  b.addTechniqueSet("TMaterialSkinDecalVCExt", {technique("Default")});
  b.addTechniqueSet("TMaterialNonSkinDecalVCExt", {technique("Default")});
  b.addTechniqueSet("TNoDefault", {technique("Other")});
  b.addTechniqueSet("TSystem", {technique("Copy")});
  b.setDefaultRange(1, cbToon);
  startRecording(2048);
}

std::vector<f32> MaterialFixture::materialData(f32 transparency) const {
  std::vector<f32> d(MATERIAL_FLOATS, 0.0f);
  d[DIFFUSE] = 0.25f, d[DIFFUSE + 1] = 0.5f, d[DIFFUSE + 2] = 0.75f, d[DIFFUSE + 3] = 1.0f;
  d[TRANSPARENCY] = transparency;
  d[UV_SCALE] = d[UV_SCALE + 1] = 1.0f;
  return d;
}

std::vector<u8> MaterialFixture::entryBlock(const std::vector<f32>& data,
                                             const std::vector<std::pair<const char*, void*>>& textures,
                                             bool withBuffer) {
  const u32 count = u32(textures.size()) + (withBuffer ? 1 : 0);
  const u32 dataAt = (count * 24 + 15) & ~15u;
  std::vector<u8> block(dataAt + data.size() * 4 + 16, 0);
  // The block is used where it lies: its data must be 16-byte aligned there too.
  auto* entries = reinterpret_cast<nDraw::Material::ConstantEntry*>(block.data());
  u32 k = 0;
  if (withBuffer) {
    entries[k].word = nDraw::Material::ENTRY_CONSTANT_BUFFER | (cbMaterial << 20);
    entries[k].value = block.data() + dataAt;
    std::memcpy(block.data() + dataAt, data.data(), data.size() * 4);
    ++k;
  }
  for (const auto& [name, texture] : textures) {
    const u32 h = handle(name);
    entries[k].word = nDraw::Material::ENTRY_TEXTURE | ((h & 0xfff) << 20);
    entries[k].value = texture;
    entries[k].slotWord = h & ~0xfffu;
    ++k;
  }
  return block;
}

void MaterialFixture::load(nDraw::Material& m, const std::vector<u8>& block, u32 count) {
  ASSERT_TRUE(m.loadConstants(reinterpret_cast<const nDraw::Material::ConstantEntry*>(block.data()), count,
                              u32(block.size())));
}

const nDraw::Program* MaterialFixture::drawnProgram() {
  draw.setInputLayout(handle("IAPos"));
  if (!draw.beginDraw()) return nullptr;
  draw.draw(3, 0);
  draw.endDraw();
  const auto* c = static_cast<const cDraw::DrawCommand*>(draw.getTags()[draw.getTagNum() - 1].record);
  return c && c->program ? c->program->program : nullptr;
}

}  // namespace kxtest
