// A mesh drawn from a material file through a generated program, lit by a
// registered light and fogged by a registered fog unit, executed on Mesa and
// read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/model/uFog.h"
#include "engine/model/uLight.h"
#include "engine/render/cDrawExecutor.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawMaterial.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rMaterial.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/SceneTestSupport.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/builders/MrlBuilder.h"

namespace {

using namespace kxtest;
using namespace kxtest::mfx;

// Intrinsic and method numbers of the intermediate form.
constexpr u32 CLAMP = 13, DOT = 24, LERP = 40, MAX = 45, SAMPLE = 95;
constexpr u32 MUL = 42, SUB = 45, ASSIGN = 61, MUL_ASSIGN = 129;

struct Colour {
  f32 r, g, b, a;
};

class MaterialDrawTest : public SceneFixture {
 protected:
  static constexpr s32 W = 64, H = 64;
  // The fragment shader's fixed view distance for the fog.
  static constexpr f32 FOG_DISTANCE = 20.0f;

  void SetUp() override {
    SceneFixture::SetUp();
    if (IsSkipped()) return;
    nativeSetResourceRoot(root.path().c_str());
    resources = new sResource();

    // "CBLighting" holds one light: its rows are declared one at a time.
    const u32 cbMaterial = b.addConstantBuffer("CBMaterial", 8,
                                               {at(vec("fDiffuseColor", 4), 0), at(scalar("fTransparency"), 4)});
    const u32 cbLighting = b.addConstantBuffer(
        "CBLighting", 68,
        {at(vec("fLightPos", 4), 0), at(vec("fLightDiffuseColor", 4), 16), at(scalar("bInfiniteLighting", 4), 56),
         at(scalar("bPointLighting", 4), 60)});
    const u32 cbDebug = b.addConstantBuffer("CBDebugView", 4, {scalar("iDebugView", 5)});
    const u32 cbFog = b.addConstantBuffer("CBFog", 8, {at(vec("fFogParam", 4), 0), at(vec("fFogColor", 4), 4)});
    b.addConstantBuffer("CBTransparency", 4, {scalar("fGlobalTransparency")}, {1, 0, 0, 0});
    const u32 albedo = b.addTexture("tAlbedoMap");
    const u32 sampler = b.addSampler("SSAlbedoMap");
    // The slots a material fills with the scene's defaults when it has no texture of its own.
    b.addTexture("tNormalMap");
    b.addTexture("tSpecularMap");
    b.addTexture("tEnvMap", 2);
    b.addTexture("tLightMap");
    for (const char* name : {"SSNormalMap", "SSSpecularMap", "SSEnvMap", "SSLightMap"}) b.addSampler(name);
    b.addSampler("SSPoint");
    b.addSampler("SSLinear");
    b.addInputLayout("IAMesh", {{"POSITION", 0, 1, 4, 0}, {"NORMAL", 0, 1, 4, 16}});

    const u32 out = b.addStructure("VSMeshOut", {at(vec("pos", 4, 1, "SV_Position"), 0),
                                                 at(vec("normal", 4, 1, "TEXCOORD", 0), 4),
                                                 at(vec("uv", 2, 1, "TEXCOORD", 1), 8)});
    MfxFunction v;
    v.name = "VSMesh";
    v.inputs = {vec("position", 4, 1, "POSITION"), vec("normal", 4, 1, "NORMAL")};
    v.locals = {structure("o", out, 10)};
    v.result = structure("", out, 10);
    v.pool = {f32bits(0.5f)};
    v.dependencies = {out};
    // o.pos = position; o.normal = normal; o.uv = position.xy * 0.5 + 0.5
    v.body = block({declare(2), expr({var(2), member(0, out), var(0), op(ASSIGN)}),
                    expr({var(2), member(1, out), var(1), op(ASSIGN)}),
                    expr({var(2), member(2, out), var(0), swizzle({0, 1}), lit(2, 1, 1, 1, 0), op(MUL),
                          lit(2, 1, 1, 1, 0), op(43), op(ASSIGN)}),
                    return_(expr({var(2)}))});
    const u32 vs = b.addFunction(v);

    MfxFunction f;
    f.name = "FSMesh";
    f.inputs = {vec("normal", 4, 1, "TEXCOORD", 0), vec("uv", 2, 1, "TEXCOORD", 1)};
    f.locals = {vec("c", 4, 2), scalar("fog", 2)};
    f.result = vec("", 4, 2, "SV_Target");
    f.pool = {f32bits(0.0f), f32bits(1.0f), f32bits(FOG_DISTANCE)};
    f.dependencies = {cbMaterial, cbLighting, cbFog, albedo, sampler};
    const u32 rgb = swizzle({0, 1, 2});
    const u32 zero = lit(2, 1, 1, 1, 0), one = lit(2, 1, 1, 1, 1), distance = lit(2, 1, 1, 1, 2);
    f.body = block({
        // c = tAlbedoMap.Sample(SSAlbedoMap, uv) * fDiffuseColor
        declare(2, expr({obj(albedo), obj(sampler), var(1), method(2, SAMPLE), obj(cbMaterial, 0), op(MUL)})),
        // if (bInfiniteLighting) c.rgb *= fLightDiffuseColor.rgb * max(dot(normal, fLightPos), 0)
        if_(expr({obj(cbLighting, 2)}),
            expr({var(2), rgb, obj(cbLighting, 1), rgb, var(0), obj(cbLighting, 0), intrinsic(2, DOT), zero,
                  intrinsic(2, MAX), op(MUL), op(MUL_ASSIGN)})),
        // fog = clamp((distance - fFogParam.y) * fFogParam.z, 0, 1) * fFogParam.x
        declare(3, expr({distance, obj(cbFog, 0), swizzle({1}), op(SUB), obj(cbFog, 0), swizzle({2}), op(MUL), zero,
                         one, intrinsic(3, CLAMP), obj(cbFog, 0), swizzle({0}), op(MUL)})),
        // c.rgb = lerp(c.rgb, fFogColor.rgb, fog)
        expr({var(2), rgb, var(2), rgb, obj(cbFog, 1), rgb, var(3), intrinsic(3, LERP), op(ASSIGN)}),
        return_(expr({var(2)})),
    });
    const u32 fs = b.addFunction(f);
    MfxTechnique t;
    t.name = "Default";
    t.vertexShader = vs;
    t.fragmentShader = fs;
    t.variants = {{0, 0}};
    b.addTechniqueSet("TMaterialNonSkin", {t});

    // Switches: red when "iDebugView" is -1, green and blue for two lighting bools.
    MfxFunction sw;
    sw.name = "FSSwitches";
    sw.inputs = {vec("normal", 4, 1, "TEXCOORD", 0), vec("uv", 2, 1, "TEXCOORD", 1)};
    sw.locals = {vec("c", 4, 2)};
    sw.result = vec("", 4, 2, "SV_Target");
    sw.pool = {f32bits(0.0f), f32bits(1.0f), u32(-1)};
    sw.dependencies = {cbLighting, cbDebug};
    auto component = [&](u32 i) { return expr({var(2), swizzle({i}), one, op(ASSIGN)}); };
    sw.body = block({
        declare(2, expr({zero, zero, zero, one, construct(4, 3, 1, 4, 1)})),
        if_(expr({obj(cbDebug, 0), lit(2, 5, 1, 1, 2), op(136)}), component(0)),
        if_(expr({obj(cbLighting, 2)}), component(1)),
        if_(expr({obj(cbLighting, 3)}), component(2)),
        return_(expr({var(2)})),
    });
    MfxTechnique switches;
    switches.name = "Default";
    switches.programIndex = 1;
    switches.vertexShader = vs;
    switches.fragmentShader = b.addFunction(sw);
    switches.variants = {{0, 0}};
    b.addTechniqueSet("TSwitches", {switches});
    build(b);
    if (HasFatalFailure()) return;

    colour = new nDraw::Texture(W, H, 1, 1, nDraw::TEXMISC_RENDER_TARGET, nullptr);
    target = new nDraw::FrameBuffer(colour, nullptr, 0, 0);
    // One triangle over the clip volume at depth 0.5, facing the viewer.
    const f32 vertices[24] = {-1, -1, 0.5f, 1, 0, 0, 1, 0, 3, -1, 0.5f, 1, 0, 0, 1, 0, -1, 3, 0.5f, 1, 0, 0, 1, 0};
    mesh = new nDraw::VertexBuffer(sizeof vertices, nDraw::USAGE_STATIC, vertices);
  }
  void TearDown() override {
    glUseProgram(0);
    for (nDraw::Resource* r : std::initializer_list<nDraw::Resource*>{target, colour, mesh})
      if (r) r->release();
    delete file;
    delete resources;
    nativeSetResourceRoot(nullptr);
    SceneFixture::TearDown();
    resetGLState();
  }

  // A 2 x 2 texture of one colour, as a texture file under the root.
  void writeTexture(const char* path, const u8 rgba[4]) {
    KxTexBuilder t;
    t.width = t.height = 2;
    for (u32 i = 0; i < 4; ++i) t.data.insert(t.data.end(), rgba, rgba + 4);
    ASSERT_TRUE(root.write(path, t.build()));
  }
  // Reads a material file with one material "mesh" and sets it up.
  nDraw::Material* loadMaterial(const std::vector<MrlTexture>& textures, const std::vector<MrlEntry>& entries) {
    MrlBuilder m;
    m.setIdentity(shader->getIdentity());
    for (const MrlTexture& t : textures) m.addTexture(t);
    MrlMaterial material;
    material.name = "mesh";
    material.entries = entries;
    m.addMaterial(material);
    const std::vector<u8> bytes = m.build();
    file = new rMaterial;
    if (!file->loadImage(bytes.data(), bytes.size()) || !file->postLoad()) return nullptr;
    nDraw::Material* result = file->getMaterial("mesh");
    if (result) result->update(0);
    return result;
  }
  static MrlEntry materialConstants(const Colour& diffuse) {
    MrlEntry e;
    e.slot = "CBMaterial";
    e.data = {diffuse.r, diffuse.g, diffuse.b, diffuse.a, 1.0f, 0, 0, 0};
    return e;
  }
  static MrlEntry textureEntry(const char* slot, u64 index) {
    MrlEntry e;
    e.kind = 2;
    e.slot = slot;
    e.texture = index;
    return e;
  }
  static MrlEntry samplerEntry(const char* slot, const char* sampler) {
    MrlEntry e;
    e.kind = 1;
    e.slot = slot;
    e.sampler = sampler;
    return e;
  }

  void clearTarget() {
    setWholeTarget(draw, target, W, H);
    const f32 black[4] = {0, 0, 0, 1};
    ASSERT_TRUE(draw.clear(1, black, 0, 1.0f));
  }
  void drawMesh() {
    draw.setPrimitiveType(3);
    draw.setVertexBuffer(mesh, 0);
    draw.setIndexBuffer(nullptr);
    draw.setInputLayout(shader->getHandle("IAMesh"));
    ASSERT_TRUE(draw.beginDraw());
    ASSERT_TRUE(draw.draw(3, 0));
    draw.endDraw();
  }
  // Records one draw of the mesh with `material` in the primary scene pass;
  // `inside` runs in the material's section.
  void recordMesh(nDraw::Material* material, const std::function<void()>& inside = {}) {
    clearTarget();
    draw.beginBranch(1, "Primary Scene");
    scene->setupLighting(&draw, 1, sScene::MAX_LIGHTS, KxSphere{0, 0, 0, 1.0f}, true);
    ASSERT_TRUE(draw.setMaterial(material));
    if (inside) inside();
    drawMesh();
    draw.endMaterial();
    draw.endBranch();
  }
  void run() {
    const u32 n = draw.end();
    render->getRing().drain();
    executor.begin(H, W);
    executeList(executor, draw.getTags(), n);
  }
  void expectPixel(s32 x, s32 y, const Colour& c) {
    u8 p[4];
    readPixel(x, H - 1 - y, p);
    auto level = [](f32 v) { return u8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    EXPECT_TRUE(pixelNear(p, level(c.r), level(c.g), level(c.b), level(c.a), 3))
        << "at " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " " << int(p[3])
        << ", expected " << int(level(c.r)) << " " << int(level(c.g)) << " " << int(level(c.b));
  }

  // The fragment shader's formula.
  static Colour shade(const Colour& texel, const Colour& diffuse, const KxVector3& lightColour,
                      const KxVector3& lightDir, bool lit, const uFog& fog) {
    Colour c{texel.r * diffuse.r, texel.g * diffuse.g, texel.b * diffuse.b, texel.a * diffuse.a};
    if (lit) {
      const KxVector3 towards = lightDir.normalized();
      const f32 n = std::max(towards.z, 0.0f);  // the mesh's normal is +z
      c.r *= lightColour.x * n, c.g *= lightColour.y * n, c.b *= lightColour.z * n;
    }
    const f32 k = std::clamp((FOG_DISTANCE - fog.mStart) / (fog.mEnd - fog.mStart), 0.0f, 1.0f) *
                  std::clamp(fog.mDensity, 0.0f, 1.0f);
    const f32 r = fog.mColor.r / 255.0f, g = fog.mColor.g / 255.0f, b = fog.mColor.b / 255.0f;
    c.r += (r - c.r) * k, c.g += (g - c.g) * k, c.b += (b - c.b) * k;
    return c;
  }

  KxTestFileRoot root;
  sResource* resources = nullptr;
  rMaterial* file = nullptr;
  MfxBuilder b;
  nDraw::Texture* colour = nullptr;
  nDraw::FrameBuffer* target = nullptr;
  nDraw::VertexBuffer* mesh = nullptr;
  cDrawExecutor executor;
};

TEST_F(MaterialDrawTest, AMeshDrawsWithItsMaterialFileUnderALightAndFog) {
  const u8 texel[4] = {200, 100, 255, 255};
  writeTexture("nativeIOS/model/mesh.tex", texel);
  const Colour diffuse{0.5f, 1.0f, 0.75f, 1.0f};
  nDraw::Material* material = loadMaterial(
      {MrlTexture{"rTexture", "model\\mesh"}},
      {materialConstants(diffuse), textureEntry("tAlbedoMap", 1), samplerEntry("SSAlbedoMap", "SSPoint")});
  ASSERT_NE(material, nullptr);
  ASSERT_NE(material->getAlbedoMap(), nullptr);

  auto* light = add(new uInfiniteLight);
  light->mDir = KxVector3(0, 0.6f, 0.8f);  // towards the light
  light->mColor = KxVector3(1.0f, 0.5f, 0.75f);
  auto* fog = add(new uFog);
  fog->mStart = 10, fog->mEnd = 40, fog->mColor = KxColor(64, 128, 191, 255);
  scene->update();

  recordMesh(material);
  if (HasFatalFailure()) return;
  run();
  EXPECT_EQ(executor.getDrawCount(), 1u);
  const Colour t{200 / 255.0f, 100 / 255.0f, 1.0f, 1.0f};
  const Colour expected = shade(t, diffuse, light->mColor, light->mDir, true, *fog);
  for (const auto& [x, y] : {std::pair{2, 2}, std::pair{32, 32}, std::pair{61, 61}}) expectPixel(x, y, expected);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A material without textures of its own binds the scene's defaults: the
// white albedo leaves the diffuse colour as it is.
TEST_F(MaterialDrawTest, AMaterialWithoutTexturesDrawsWithTheScenesDefaults) {
  const Colour diffuse{0.75f, 0.5f, 1.0f, 1.0f};
  nDraw::Material* material = loadMaterial({}, {materialConstants(diffuse)});
  ASSERT_NE(material, nullptr);
  ASSERT_EQ(material->getAlbedoMap(), nullptr);
  auto* light = add(new uInfiniteLight);
  light->mDir = KxVector3(0, 0, 1);
  auto* fog = add(new uFog);
  fog->mStart = 0, fog->mEnd = 80, fog->mColor = KxColor(255, 255, 255, 255);
  scene->update();
  scene->selectEnvironmentMap();
  ASSERT_NE(scene->getEnvironmentMap(), nullptr);

  recordMesh(material, [&] {
    struct Expect {
      const char* slot;
      nDraw::Texture* texture;
    } expects[] = {{"tAlbedoMap", scene->getWhiteTexture()},
                   {"tSpecularMap", scene->getWhiteTexture()},
                   {"tNormalMap", scene->getFlatNormalTexture()},
                   {"tEnvMap", scene->getEnvironmentMap()},
                   {"tLightMap", scene->getBlackTexture()}};
    for (const Expect& e : expects)
      EXPECT_EQ(draw.getSlot(shader->getHandle(e.slot)).value, e.texture) << e.slot;
  });
  if (HasFatalFailure()) return;
  run();
  const Colour expected = shade(Colour{1, 1, 1, 1}, diffuse, light->mColor, light->mDir, true, *fog);
  expectPixel(32, 32, expected);
}

// Bool and int members reach GL as integers: an int of -1 compares equal to
// -1 in the shader, a set bool is true and a clear one false.
TEST_F(MaterialDrawTest, TheScenesIntAndBoolConstantsReachTheShader) {
  auto* light = add(new uInfiniteLight);
  scene->update();
  clearTarget();
  draw.beginBranch(1, "Primary Scene");
  scene->draw(&draw);  // "iDebugView" = -1
  scene->setupLighting(&draw, 1, sScene::MAX_LIGHTS, KxSphere{0, 0, 0, 1.0f}, true);
  draw.setTechnique(shader->getHandle("TSwitches"), 0);
  drawMesh();
  draw.endBranch();
  run();
  ASSERT_EQ(light->getType(), u32(uLight::TYPE_INFINITE));
  expectPixel(32, 32, Colour{1, 1, 0, 1});
}

}  // namespace
