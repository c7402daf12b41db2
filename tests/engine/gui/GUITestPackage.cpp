/*
 * Builds the GUI shader objects by hand as expression trees instead of compiling shader source.
 * Constant buffers, texture, samplers and input layout go into the builder first, because the
 * programs refer to the buffers by the numbers those calls return. One vertex program and two
 * fragment programs follow, and the technique loops then pair them under each name. The 3D
 * techniques share the flat vertex program with the 2D ones, and the texture techniques give the
 * vertex colour without sampling.
 */
#include "tests/engine/gui/GUITestPackage.h"

#include <string>

namespace kxtest {

using namespace mfx;

namespace {
constexpr u32 MUL = 42, ADD = 43, ASSIGN = 61;
}

void addGUIObjects(MfxBuilder& b) {
  // Scale one and ambient zero leave a colour as it is: 0.5 * 1 + 0 = 0.5.
  const u32 cbColor = b.addConstantBuffer("CBGUIColor", 8, {at(vec("fGUIColorScale", 4), 0), at(vec("fGUIAmbientColor", 4), 4)},
                                          {1, 1, 1, 1, 0, 0, 0, 0});
  const u32 cbMatrix = b.addConstantBuffer("CBGUIMatrix", 20, {at(mat("fGUIMatrix", 4), 0), at(vec("fGUIScreenInfo", 4), 16)},
                                           {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  // The identity given here makes L (1, 0, 0, 0), whose zero y scale flattens a quad, so a draw
  // needs real scales and offsets in this buffer.
  const u32 cbViewport = b.addConstantBuffer("CBGUIViewport", 20,
                                             {at(mat("fGUIViewProjL", 4), 0), at(scalar("bGUIDrawStereo"), 16)},
                                             {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  b.addConstantBuffer("CBGUIStaticColor", 8, {at(vec("fGUIStaticColor", 4), 0), at(scalar("bGUIUseStaticColor"), 4)});
  b.addConstantBuffer("CBGUICoord", 8, {at(vec("fGUITextureChannel", 4), 0), at(vec("fGUIInvTextureSize", 2), 4)});
  b.addTexture("tGUIBaseMap");
  b.addSampler("SSGUI");
  for (const char* s : {"SSWrapLinear", "SSClampLinear", "SSWrapPoint", "SSClampPoint"}) b.addSampler(s);
  b.addInputLayout("IAGUI", {{"POSITION", 0, 1, 3, 0}, {"COLOR", 0, 10, 4, 12}, {"TEXCOORD", 0, 1, 2, 16}});

  const u32 out = b.addStructure("VSGUIOut", {at(vec("pos", 4, 1, "SV_Position"), 0), at(vec("col", 4, 1, "TEXCOORD"), 4)});
  // o.pos = (p.x * L.x + L.z, p.y * L.y + L.w, 0, 1), p = position.xy * (M00, M11) + (M30, M31).
  MfxFunction v;
  // For example, x 30 with M00 1 and M30 10 gives p.x 40; with L.x 0.00625 and L.z -1 the result
  // is 0.25 - 1 = -0.75.
  v.name = "VSGUI2D";
  v.inputs = {vec("position", 4, 1, "POSITION"), vec("color", 4, 1, "COLOR")};
  v.locals = {structure("o", out, 8), vec("L", 4), vec("p", 2)};
  v.result = structure("", out, 8);
  v.pool = {f32bits(0.0f), f32bits(1.0f)};
  v.dependencies = {out, cbMatrix, cbViewport};
  // Variables are numbered with the inputs first (0 position, 1 color), then the locals in their
  // listed order, so a new input shifts these three. In the expressions below, operators follow
  // their operands.
  const u32 o = 2, L = 3, p = 4;
  v.body = block({
      declare(o),
      declare(L, expr({obj(cbViewport, 0), matrixElement({0, 4, 8, 12}, 4)})),
      declare(p, expr({var(0), swizzle({0, 1}), obj(cbMatrix, 0), matrixElement({0, 5}, 4), op(MUL), obj(cbMatrix, 0),
                       matrixElement({12, 13}, 4), op(ADD)})),
      expr({var(o), member(0, out), var(p), swizzle({0}), var(L), swizzle({0}), op(MUL), var(L), swizzle({2}), op(ADD),
            var(p), swizzle({1}), var(L), swizzle({1}), op(MUL), var(L), swizzle({3}), op(ADD), lit(2, 1, 1, 1, 0),
            lit(2, 1, 1, 1, 1), construct(4, 3, 1, 4, 1), op(ASSIGN)}),
      expr({var(o), member(1, out), var(1), op(ASSIGN)}),
      return_(expr({var(o)})),
  });
  const u32 vs = b.addFunction(v);

  auto fragment = [&](const char* name, bool scaled) {
    MfxFunction f;
    f.name = name;
    f.inputs = {vec("col", 4, 1, "TEXCOORD")};
    f.result = vec("", 4, 2, "SV_Target");
    if (scaled) {
      f.dependencies = {cbColor};
      f.body = block({return_(expr({var(0), obj(cbColor, 0), op(MUL), obj(cbColor, 1), op(ADD)}))});
    } else {
      f.body = block({return_(expr({var(0)}))});
    }
    return b.addFunction(f);
  };
  const u32 plain = fragment("FSGUI", false);
  const u32 scaled = fragment("FSGUICS", true);

  std::vector<MfxTechnique> techniques;
  u32 program = 0;
  for (const char* kind : {"Polygon", "Texture", "Blend"})
    for (const char* dim : {"2D", "3D"})
      for (bool cs : {false, true}) {
        // Polygon has no channeling form, so the loops give 20 techniques, programs 0 to 19, and
        // the two Develop ones take 20 and 21.
        for (bool channeling : {false, true}) {
          if (channeling && std::string(kind) == "Polygon") continue;
          const std::string name = std::string(kind) + dim + (cs ? "CS" : "") + (channeling ? "Channeling" : "");
          MfxTechnique t = technique(name, vs, cs ? scaled : plain);
          t.programIndex = program++;
          techniques.push_back(t);
        }
      }
  for (const char* name : {"Develop2D", "Develop3D"}) {
    MfxTechnique t = technique(name, vs, plain);
    t.programIndex = program++;
    techniques.push_back(t);
  }
  b.addTechniqueSet("TGUI", techniques);
}

}  // namespace kxtest
