#include "tools/bundle/KxEvidenceModelSample.h"

#include <cstring>
#include <utility>
#include <sstream>

#include "engine/model/rModel.h"
#include "engine/render/rMaterial.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {
constexpr const char* kMaterial = "surface";
}  // namespace

std::vector<u8> KxEvidenceModelSample::buildModel() const {
  kxtest::ModBuilder mod = kxtest::ModBuilder::square(kMaterial, half, VERTEX_STRIDE);
  // The decal's technique reads a vertex colour: white ones, after the
  // texture coordinate.
  mod.primitives[0].vertexFormat = kxtest::ModBuilder::layoutHandle("IAMaterialNonSkinVC");
  // The square's corners in strip order: top left, top right, bottom left,
  // bottom right, so that v runs down the mask as its rows do.
  const f32 uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (u32 i = 0; i < 4; ++i) {
    u8* vertex = &mod.vertexData[i * VERTEX_STRIDE];
    std::memcpy(vertex + TEX_COORD_OFFSET, uv[i], 8);
    std::memset(vertex + COLOUR_OFFSET, 0xff, 4);
    if (facesPlusZ) {
      // Half a turn about Y: x and the normal's z change sign.
      f32 value;
      for (u32 at : {0u, 20u}) {
        std::memcpy(&value, vertex + at, 4);
        value = -value;
        std::memcpy(vertex + at, &value, 4);
      }
    }
  }
  return mod.build();
}

std::vector<u8> KxEvidenceModelSample::buildMaterials() const {
  kxtest::MrlBuilder f;
  kxtest::MrlMaterial m = kxtest::MrlBuilder::flatColour(kMaterial, MATERIAL_FLOATS, colour, 1.0f);
  m.className = "nDraw::MaterialNonSkinDecalVCExt";
  m.entries[0].data[14] = m.entries[0].data[15] = 1.0f;  // the base UV scale
  f.addTexture(kxtest::MrlTexture{"rTexture", albedo});
  f.addTexture(kxtest::MrlTexture{"rTexture", powder});
  if (!third.empty()) f.addTexture(kxtest::MrlTexture{"rTexture", third});
  // The mask's slot is listed with the package default, for the model to
  // fill; the powder shows through it in place of the albedo.
  const std::pair<const char*, u64> slots[] = {
      {"tAlbedoMap", 1}, {"tAlbedoMap2", 2}, {"tAlbedoMap3", third.empty() ? 2u : 3u}, {"tColorMaskMap", 0}};
  for (const auto& [slot, texture] : slots) {
    kxtest::MrlEntry e;
    e.kind = 2;
    e.slot = slot;
    e.texture = texture;
    m.entries.push_back(e);
  }
  f.addMaterial(m);
  return f.build();
}

bool kxParseEvidenceModels(const std::string& text, std::vector<KxEvidenceModelSample>* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next()) {
    if (src.word() != "evidence") return src.fail("a line starts with evidence");
    std::istringstream& in = src.in();
    KxEvidenceModelSample s;
    u32 rgb[3] = {};
    if (!(in >> s.path) || !kxReadSourceFloat(in, &s.half) || !(s.half > 0) || !(in >> s.albedo >> s.powder) ||
        !kxReadSourceNumber(in, 0, 255, &rgb[0]) || !kxReadSourceNumber(in, 0, 255, &rgb[1]) ||
        !kxReadSourceNumber(in, 0, 255, &rgb[2]))
      return src.fail(
          "evidence <model path> <half size above 0> <albedo texture path> <powder texture path> <red> <green> <blue>");
    for (std::string key; in >> key;) {
      std::string value;
      if (key == "map3" && s.third.empty() && in >> value)
        s.third = value;
      else if (key == "facing" && !s.facesPlusZ && in >> value && value == "+z")
        s.facesPlusZ = true;
      else
        return src.fail("after the colour only \"map3 <texture path>\" and \"facing +z\", once each");
    }
    for (u32 k = 0; k < 3; ++k) s.colour[k] = u8(rgb[k]);
    out->push_back(std::move(s));
  }
  return true;
}

bool writeSampleEvidenceModels(KxBundle& bundle) {
  std::vector<KxEvidenceModelSample> models;
  if (!bundle.parseSource("investigation/evidence.txt", [&](const std::string& text, std::string* error) {
        return kxParseEvidenceModels(text, &models, error);
      }))
    return false;
  for (const KxEvidenceModelSample& m : models) {
    const std::vector<u8> mod = m.buildModel(), mrl = m.buildMaterials();
    if (!bundle.writeResource(&rModel::DTI, m.path.c_str(), mod.data(), mod.size()) ||
        !bundle.writeResource(&rMaterial::DTI, m.path.c_str(), mrl.data(), mrl.size()))
      return false;
  }
  return true;
}
