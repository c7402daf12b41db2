#pragma once
// Pieces shared by the skinned-draw tests: a package whose model technique
// reads every buffer the skinned draw writes and a two-joint skinned model.
#include <vector>

#include "tests/engine/model/ModelDrawTestSupport.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tools/builders/MfxBuilder.h"
#include "tools/builders/ModBuilder.h"

namespace kxtest {

// "CBMaterialSkinMatrix": the palette of 96 rows the skinned draw writes.
inline u32 addSkinMatrixBuffer(MfxBuilder& b) {
  MfxMember skin = mfx::vec("fSkinMatrix", 4);
  skin.elements = 96;
  skin.sizeInFloats = 384;
  return b.addConstantBuffer("CBMaterialSkinMatrix", 384, {skin});
}

// The technique set's index.
inline u32 addSkinObjects(MfxBuilder& b) {
  using namespace mfx;
  const u32 cbWorld = addWorldBuffer(b);
  const u32 cbView = addSceneViewBuffer(b);
  const u32 cbSkin = addSkinMatrixBuffer(b);
  const u32 cbWeight = b.addConstantBuffer("CBMaterialSkinWeight", 12,
                                           {sceneMember("bSkinWeight0", 0, 1, 1), sceneMember("bSkinWeight1", 4, 1, 1),
                                            sceneMember("bSkinWeight2", 8, 1, 1)});
  const u32 cbColour = b.addConstantBuffer("CBMaterialVertexColor", 4, {sceneMember("bVertexColor", 0, 1, 1)});
  const u32 cbMaterial = addMaterialBuffers(b);
  b.addInputLayout("IAPos", {{"Position", 0, 1, 3, 0}});
  MfxFunction v = passThroughVertex("VSModel", "Position");
  v.dependencies = {cbWorld, cbView, cbSkin, cbWeight, cbColour};
  MfxFunction f = whiteFragment("FSModel");
  f.dependencies = {cbMaterial};
  const u32 vs = b.addFunction(v), fs = b.addFunction(f);
  const u32 set = b.addTechniqueSet("TMaterialNonSkin", {technique("Default", vs, fs)});
  b.addTechniqueSet("TMaterialSkinShadowCast", {technique("Default", vs, fs)});
  return set;
}

inline ModPrimitive skinnedPrimitive() {
  ModPrimitive p;
  p.vertexFormat = ModBuilder::layoutHandle("IAPos");
  p.indexCount = 3;
  p.topology = 3;
  p.weights = 2;
  ModBox box;
  box.radius = 1.0f;
  p.boxes = {box};
  return p;
}

// Joint 0 at the origin, joint 1 two above it, bound where they stand; one
// skin group of both and one primitive.
inline ModBuilder skinnedModel() {
  ModBuilder m;
  ModJoint root;
  root.number = 0;
  ModJoint limb;
  limb.number = 1;
  limb.parent = 0;
  limb.offset = {0, 2, 0};
  limb.local[13] = 2;
  limb.inverse[13] = -2;
  m.joints = {root, limb};
  m.skinGroups = {{{0, 1}}};
  m.materials = {"body"};
  m.primitives = {skinnedPrimitive()};
  m.vertexData = std::vector<u8>(36, 0);
  m.indices = {0, 1, 2};
  m.sphere = {0, 0, 0, 1};
  return m;
}

}  // namespace kxtest
