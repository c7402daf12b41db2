#pragma once
// The skinned limb of the frame-road pictures: a package whose vertex
// program skins with "fSkinMatrix", a two-joint limb from the model builder
// (the lower segment red by its material, the upper green by its vertex
// colours) and the pixel a world point at depth 10 lands on.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/rMaterial.h"
#include "tests/engine/model/FrameRoadTestSupport.h"
#include "tests/engine/model/SkinTestSupport.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"

namespace kxtest {

using namespace fxop;
using namespace mfx;

inline constexpr u8 kGreen[4] = {0, 255, 0, 255};

class SkinLimbFixture : public FrameRoadFixture {
 protected:
  SkinLimbFixture() : FrameRoadFixture(1000.0f) {}

  // Positions skinned by the first two joints of the palette with the
  // vertex's two weights; the colour is the vertex's when "bVertexColor"
  // says so, else the material's.
  void buildPackage() override {
    const u32 last = buildLimbPackage();
    b.setDefaultRange(1, last);
    load(1);
  }
  // The package's objects without loading it; the last technique set's
  // index. Vertex program "VSSkin" is mLimbVertex, its output mLimbOut.
  u32 buildLimbPackage() {
    const u32 cbView = addViewBuffer();
    const u32 cbSkin = addSkinMatrixBuffer(b);
    const u32 cbColour = b.addConstantBuffer("CBMaterialVertexColor", 4, {scalar("bVertexColor", 4)});
    const u32 cbMaterial = addMaterialBuffers(b);
    b.addInputLayout("IASkin2", {{"POSITION", 0, 1, 3, 0}, {"BLENDWEIGHT", 0, 1, 2, 12}, {"COLOR", 0, 1, 4, 20}});
    const u32 out = b.addStructure("VSOut", {at(vec("pos", 4, FLOAT, "SV_Position"), 0), at(vec("colour", 4, FLOAT, "COLOR"), 4)});

    MfxFunction v;
    v.name = "VSSkin";
    v.inputs = {vec("position", 4, FLOAT, "POSITION"), vec("weight", 2, FLOAT, "BLENDWEIGHT"),
                vec("colour", 4, FLOAT, "COLOR")};
    v.locals = {vec("s", 4), vec("clip", 4), structure("o", out, 8)};
    v.result = structure("", out, 8);
    v.pool = {0, 1, 2, 3, 4, 5};
    v.dependencies = {cbView, cbSkin, out};
    auto index = [](u32 i) { return lit(2, INT, 1, 1, i); };
    // Locals follow the inputs: s is 3, clip 4, o 5.
    std::vector<MfxNode> body = {declare(3, expr({var(0)}))};
    // s.i = dot(fSkinMatrix[i], p) * weight.x + dot(fSkinMatrix[3 + i], p) * weight.y
    for (u32 i = 0; i < 3; ++i)
      body.push_back(expr({var(3), swizzle({i}), obj(cbSkin, 0), index(i), op(INDEX), var(0), intrinsic(2, DOT),
                           var(1), swizzle({0}), op(MUL), obj(cbSkin, 0), index(3 + i), op(INDEX), var(0),
                           intrinsic(2, DOT), var(1), swizzle({1}), op(MUL), op(ADD), op(ASSIGN)}));
    // clip = fViewProj[3] + s.x * fViewProj[0] + s.y * fViewProj[1] + s.z * fViewProj[2]
    body.push_back(declare(4, expr({obj(cbView, 0), index(3), op(INDEX)})));
    for (u32 i = 0; i < 3; ++i)
      body.push_back(expr({var(4), var(3), swizzle({i}), obj(cbView, 0), index(i), op(INDEX), op(MUL), op(ADD_ASSIGN)}));
    body.push_back(declare(5));
    body.push_back(expr({var(5), member(0, out), var(4), op(ASSIGN)}));
    body.push_back(expr({var(5), member(1, out), var(2), op(ASSIGN)}));
    body.push_back(return_(expr({var(5)})));
    v.body = block(body);
    const u32 vs = b.addFunction(v);

    MfxFunction f;
    f.name = "FSSkin";
    f.inputs = {vec("colour", 4, FLOAT, "COLOR")};
    f.locals = {vec("c", 4, 2)};
    f.result = vec("", 4, 2, "SV_Target");
    f.dependencies = {cbMaterial, cbColour};
    f.body = block({declare(1, expr({obj(cbMaterial, 0)})),
                    if_(expr({obj(cbColour, 0)}, "vertexColour"), expr({var(1), var(0), op(ASSIGN)})),
                    return_(expr({var(1)}))});
    const u32 fs = b.addFunction(f);
    mLimbVertex = vs;
    mLimbOut = out;
    return b.addTechniqueSet("TMaterialNonSkin", {mfx::technique("Default", vs, fs)});
  }
  u32 mLimbVertex = 0;
  u32 mLimbOut = 0;

  // Joint 0 at the origin, joint 1 two above it. The lower segment (red
  // material) follows joint 0, the upper one (green vertex colours) joint 1.
  ModBuilder limb() const {
    ModBuilder m = skinnedModel();
    m.materials = {"limb"};
    m.primitives.clear();
    m.vertexData.clear();
    for (u32 s = 0; s < 2; ++s)
      for (u32 c = 0; c < 4; ++c) {
        const f32 v[9] = {c & 1 ? 0.5f : -0.5f, f32(s * 2 + (c >> 1) * 2), 0, s == 0 ? 1.0f : 0.0f, s == 0 ? 0.0f : 1.0f,
                          0, 1, 0, 1};
        const u8* bytes = reinterpret_cast<const u8*>(v);
        m.vertexData.insert(m.vertexData.end(), bytes, bytes + sizeof v);
      }
    m.vertexCount = 8;
    m.indices = {0, 1, 2, 2, 1, 3, 0, 1, 2, 2, 1, 3};
    m.polygonCount = 4;
    m.sphere = {0, 2, 0, 3};
    m.boxMin = {-2, 0, -1};
    m.boxMax = {2, 4, 1};
    for (u32 s = 0; s < 2; ++s) {
      ModPrimitive p;
      p.topology = 3;
      p.vertexFormat = ModBuilder::layoutHandle("IASkin2");
      p.firstIndex = s * 6;
      p.indexCount = 6;
      p.baseVertex = s * 4;
      p.weights = 2;
      p.vertexColor = s == 1;
      ModBox box;
      box.joint = s;
      box.radius = 2;
      p.boxes = {box};
      m.primitives.push_back(p);
    }
    return m;
  }

  std::vector<u8> materialFile() const {
    MrlBuilder f;
    f.setIdentity(shader->getIdentity());
    MrlMaterial m;
    m.name = "limb";
    MrlEntry e;
    e.slot = "CBMaterial";
    e.data = {1, 0, 0, 1, 1, 0, 0, 0};
    m.entries = {e};
    f.addMaterial(m);
    return f.build();
  }

  // The pixel a world point at depth 10 lands on; rows from the bottom.
  const u8* pixelAt(const std::vector<u8>& px, s32 w, s32 h, f32 x, f32 y) const {
    const KxMatrix proj = eye->getProjectionMatrix();
    const f32 nx = x * proj.m[0][0] / 10.0f, ny = y * proj.m[1][1] / 10.0f;
    const s32 col = s32((nx + 1.0f) * 0.5f * f32(w)), row = s32((ny + 1.0f) * 0.5f * f32(h));
    return &px[(size_t(row) * size_t(w) + size_t(col)) * 4];
  }
};

}  // namespace kxtest
