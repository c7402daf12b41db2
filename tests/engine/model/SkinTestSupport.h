#pragma once
// Pieces shared by the skinned-draw tests: a package whose model technique
// reads every buffer the skinned draw writes, a two-joint skinned model and
// the readers of recorded draw commands.
#include <vector>

#include "engine/render/cDraw.h"
#include "engine/render/nDrawProgram.h"
#include "engine/render/sShader.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/SceneTestSupport.h"
#include "tools/builders/MfxBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"

namespace kxtest {

// The technique set's index.
inline u32 addSkinObjects(MfxBuilder& b) {
  using namespace mfx;
  MfxMember world = vec("fWorld", 4);
  world.elements = 3;
  world.sizeInFloats = 12;
  const u32 cbWorld = b.addConstantBuffer("CBWorld", 12, {world});
  const u32 cbView = b.addConstantBuffer(
      "CBViewProjection", 36, {sceneMember("fViewProj", 0, 4, 4), sceneMember("fView", 16, 4, 4), sceneMember("fCameraPos", 32)});
  MfxMember skin = vec("fSkinMatrix", 4);
  skin.elements = 96;
  skin.sizeInFloats = 384;
  const u32 cbSkin = b.addConstantBuffer("CBMaterialSkinMatrix", 384, {skin});
  const u32 cbWeight = b.addConstantBuffer("CBMaterialSkinWeight", 12,
                                           {sceneMember("bSkinWeight0", 0, 1, 1), sceneMember("bSkinWeight1", 4, 1, 1),
                                            sceneMember("bSkinWeight2", 8, 1, 1)});
  const u32 cbColour = b.addConstantBuffer("CBMaterialVertexColor", 4, {sceneMember("bVertexColor", 0, 1, 1)});
  const u32 cbMaterial =
      b.addConstantBuffer("CBMaterial", 8, {at(vec("fDiffuseColor", 4), 0), at(scalar("fTransparency"), 4)});
  b.addConstantBuffer("CBTransparency", 4, {scalar("fGlobalTransparency")}, {1, 0, 0, 0});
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

inline std::vector<u8> skinMaterialFile(u32 identity) {
  MrlBuilder f;
  f.setIdentity(identity);
  MrlMaterial m;
  m.name = "body";
  MrlEntry e;
  e.slot = "CBMaterial";
  e.data = {1, 1, 1, 1, 1, 0, 0, 0};
  m.entries = {e};
  f.addMaterial(m);
  return f.build();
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

// The indexed draw commands of a recorded list, branches included.
inline void collectIndexedDraws(const cDraw::Tag* tags, u32 count, std::vector<const cDraw::Tag*>& out) {
  for (u32 i = 0; i < count; ++i) {
    const void* record = tags[i].record;
    if (cDraw::kindOf(record) == cDraw::KIND_BRANCH) {
      const auto* branch = static_cast<const cDraw::BranchCommand*>(record);
      collectIndexedDraws(branch->tags, branch->count, out);
    } else if (cDraw::kindOf(record) == cDraw::KIND_DRAW_INDEXED) {
      out.push_back(&tags[i]);
    }
  }
}

// The data a draw command's program block holds for a package object.
inline const void* boundData(const sShader* shader, const cDraw::Tag* tag, const char* name) {
  const auto* c = static_cast<const cDraw::DrawCommand*>(tag->record);
  const nDraw::Program* program = c->program ? c->program->program : nullptr;
  const u32 slot = shader->getHandle(name) & 0xfff;
  for (u32 b = 0; program && b < program->getBindingCount(); ++b)
    if (program->getBindings()[b].getSlot() == slot) return reinterpret_cast<const void*>(uintptr_t(c->program->slot[b]));
  return nullptr;
}

}  // namespace kxtest
