// The engine's own shader package, compiled from data/shader: every
// generated text is GLSL ES 1.00, and every technique and variant draws on
// Mesa what its inputs give. The inputs reach the draw as the engine gives
// them: lights, the ambient term, fog and shadow through the render scene,
// the view through the draw context; the filters' constants (whose writers
// come later) as their buffers are laid out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/KxMath.h"
#include "engine/framework/sUnit.h"
#include "engine/model/sCamera.h"
#include "engine/model/uFog.h"
#include "engine/model/uLight.h"
#include "engine/movie/uMovie.h"
#include "engine/render/cDrawExecutor.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/nDrawMaterialSkinDecalVCExt.h"
#include "engine/render/nDrawProgram.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rMaterial.h"
#include "engine/render/sScene.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tools/builders/MrlBuilder.h"
#include "tools/shaders/ShaderPackage.h"

namespace {

using namespace kxtest;

class ShaderPackageTest : public ShaderPackageFixture {};

// Every pass of every technique generates text that the reference compiler
// takes as GLSL ES 1.00 (load() checks them all), and every default pass
// compiles and links on Mesa (the shader system built them).
TEST_F(ShaderPackageTest, EveryGeneratedTextIsGLSLES100) {
  std::string error;
  ASSERT_TRUE(kxtools::buildShaderPackage(&b, &error)) << error;
  load();
  ASSERT_TRUE(shader->isReady());
  EXPECT_GT(package->getTechniqueCount(), 30u);
}

struct Colour {
  f32 r = 0, g = 0, b = 0, a = 1;
};
Colour operator+(Colour x, Colour y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a}; }
Colour operator*(Colour x, Colour y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
Colour operator*(Colour x, f32 k) { return {x.r * k, x.g * k, x.b * k, x.a}; }
Colour mix(Colour x, Colour y, f32 t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a};
}
Colour rgb(Colour c, f32 a) { return {c.r, c.g, c.b, a}; }
Colour bytes(u8 r, u8 g, u8 b, u8 a = 255) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
f32 saturate(f32 v) { return std::clamp(v, 0.0f, 1.0f); }
Colour saturate(Colour c) { return {saturate(c.r), saturate(c.g), saturate(c.b), saturate(c.a)}; }
Colour colour(const KxVector3& v) { return {v.x, v.y, v.z, 1}; }
f32 dot(const KxVector3& a, const KxVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// One draw of the table: a technique of a set, its vertices' layout, the
// inputs it gets and the colour expected at a pixel whose world position
// (relative to the camera at the origin) is given.
struct Row {
  std::string name;
  const char* set;
  const char* technique;
  const char* layout;
  std::function<void()> inputs;
  std::function<Colour(const KxVector3& p)> expected;  // null: nothing is drawn
  std::string techniqueName = {};  // in place of `technique` when that is empty
  std::function<void(u8* vertex)> vertex = {};  // rewrites each vertex of the mesh
};

class ShaderPackageDrawTest : public ::testing::Test {
 protected:
  static constexpr s32 W = 16, H = 16;
  static constexpr f32 DEPTH = 0.5f;       // the triangle's z
  static constexpr f32 SKIN_SHIFT = 0.25f;  // joint 1 moves the vertex this far along z

  void SetUp() override {
    KX_REQUIRE_GL();
    render = new sRender;
    std::string error;
    ASSERT_TRUE(kxtools::buildShaderPackage(&b, &error)) << error;
    file = b.build();
    ASSERT_TRUE(package.loadImage(file.data(), file.size()));
    shader = new sShader;
    ASSERT_TRUE(shader->setup(&package));
    units = new sUnit;
    camera = new sCamera;
    scene = new sScene;
    tags.resize(4096);
    target = new nDraw::FrameBuffer(texture(new nDraw::Texture(W, H, 1, 1, nDraw::TEXMISC_RENDER_TARGET, nullptr)),
                                    nullptr, 0, 0);
    makeLights();
  }
  void TearDown() override {
    glUseProgram(0);
    if (target) target->release();
    for (nDraw::Resource* r : resources) r->release();
    for (nDraw::VertexBuffer* v : meshes) v->release();
    for (rMaterial* m : materialFiles) delete m;
    delete units;  // its units leave the scene first
    delete scene;
    delete camera;
    delete shader;
    delete render;
    resetGLState();
  }

  nDraw::Texture* texture(nDraw::Texture* t) {
    resources.push_back(t);
    return t;
  }
  // A 2 x 2 texture of one colour.
  nDraw::Texture* flat(Colour c) {
    auto level = [](f32 v) { return u8(std::lround(saturate(v) * 255.0f)); };
    u8 data[16];
    for (u32 i = 0; i < 4; ++i) {
      data[i * 4] = level(c.r), data[i * 4 + 1] = level(c.g), data[i * 4 + 2] = level(c.b), data[i * 4 + 3] = level(c.a);
    }
    return texture(new nDraw::Texture(2, 2, 1, 1, u32(0), data));
  }
  // A decal material read from a material file whose four texture slots
  // start empty; unlit, unfogged and drawn from both sides like the table's
  // triangle.
  nDraw::Material* decalMaterial(bool skinned) {
    MrlBuilder m;
    m.setIdentity(shader->getIdentity());
    MrlMaterial material;
    material.className = skinned ? "nDraw::MaterialSkinDecalVCExt" : "nDraw::MaterialNonSkinDecalVCExt";
    material.name = "decal";
    material.fog = false;
    material.cull = 0;
    for (const char* slot : {"tAlbedoMap", "tAlbedoMap2", "tAlbedoMap3", "tColorMaskMap"}) {
      MrlEntry e;
      e.kind = 2;
      e.slot = slot;
      material.entries.push_back(e);
    }
    m.addMaterial(material);
    const std::vector<u8> bytes = m.build();
    auto* file = new rMaterial;
    materialFiles.push_back(file);
    if (!file->loadImage(bytes.data(), bytes.size()) || !file->postLoad()) return nullptr;
    nDraw::Material* result = file->getMaterial("decal");
    if (result) result->update(0);
    return result;
  }
  nDraw::Texture* flatCube(Colour c) {
    auto level = [](f32 v) { return u8(std::lround(saturate(v) * 255.0f)); };
    u8 data[16 * 6];
    for (u32 i = 0; i < 24; ++i) {
      data[i * 4] = level(c.r), data[i * 4 + 1] = level(c.g), data[i * 4 + 2] = level(c.b), data[i * 4 + 3] = level(c.a);
    }
    return texture(new nDraw::Texture(2, 1, 1, u32(0), data));  // a cube of 2 x 2 faces
  }

  template <class T>
  T* add(T* unit) {
    units->addUnit(0, unit, 0);
    unit->setBeFlag(cUnit::STATE_ACTIVE);
    unit->setDrawMode(1);
    return unit;
  }
  // The scene's lights, each in a light group of its own: a draw picks them
  // by its group mask.
  enum : u32 { INFINITE = 1, POINT = 2, SPOT = 4, HEMISPHERE = 8 };
  void makeLights() {
    infinite = add(new uInfiniteLight);
    infinite->mGroup = INFINITE;
    infinite->mDir = KxVector3(-0.6f, 0, -0.8f);  // towards the light
    infinite->mColor = KxVector3(0.6f, 0.5f, 0.4f);
    point = add(new uPointLight);
    point->mGroup = POINT;
    point->mPos = KxVector3(0.2f, 0.1f, 0);
    point->mEnd = 3;
    point->mColor = KxVector3(0.3f, 0.4f, 0.5f);
    point->mBalance = -0.2f;  // handed on as 0.8
    point->moveThird();
    spot = add(new uSpotLight);
    spot->mGroup = SPOT;
    spot->mPos = KxVector3(0, 0, 0);
    spot->mEnd = 4;
    spot->mDir = KxVector3(0, 0, 1);
    // Full light inside cos 0.95, none outside cos 0.7.
    spot->mCone = 2 * std::acos(0.7f) / uLight::DEGREE;
    spot->mSpread = spot->mCone - 2 * std::acos(0.95f) / uLight::DEGREE;
    spot->mColor = KxVector3(0.7f, 0.6f, 0.5f);
    spot->moveThird();
    sky = add(new uHemiSphereLight);
    sky->mGroup = HEMISPHERE;
    sky->mColor = KxVector3(0.2f, 0.25f, 0.3f);
    sky->mDir = KxVector3(0, 0, -1);  // the surfaces' normal, no ground: the sky's colour alone
    fog = add(new uFog);
    fog->mStart = 0;
    fog->mEnd = 4;
    fog->mColor = KxColor(26, 51, 230, 255);
    scene->update();
  }

  // ---- the light the scene's lights give, computed here
  KxVector3 diffuseOf(const uLight* l, const KxVector3& p, const KxVector3& n) const {
    const KxVector3 c = KxVector3(l->mColor.x, l->mColor.y, l->mColor.z) * (l->mBalance + 1);
    if (l == infinite) return c * std::max(dot(n, infinite->mDir.normalized()), 0.0f);
    const auto* local = static_cast<const uPointLight*>(l);
    const KxVector3 d = local->mPos - p;
    const f32 r = d.length();
    KxVector3 out = c * (std::max(dot(n, d * (1.0f / r)), 0.0f) * saturate(1.0f - r / local->mEnd));
    if (l == spot) {
      const f32 cosine = dot((p - spot->mPos).normalized(), spot->mDir.normalized());
      const f32 outer = std::cos(spot->mCone / 2 * uLight::DEGREE);
      const f32 inner = std::cos((spot->mCone - spot->mSpread) / 2 * uLight::DEGREE);
      out = out * std::pow(saturate((cosine - outer) / (inner - outer)), spot->mFalloff);
    }
    return out;
  }
  // The lights of a group mask as the scene orders them (infinite first).
  KxVector3 lightsOf(u32 mask, bool dynamicPrimary, const KxVector3& p, const KxVector3& n) const {
    std::vector<const uLight*> selected;
    for (const uLight* l : {static_cast<const uLight*>(infinite), static_cast<const uLight*>(point),
                            static_cast<const uLight*>(spot)})
      if (l->mGroup & mask) selected.push_back(l);
    KxVector3 sum(0, 0, 0);
    if (selected.empty()) return sum;
    if (!dynamicPrimary) return diffuseOf(selected[0], p, n);  // the first light, once
    for (const uLight* l : selected) sum = sum + diffuseOf(l, p, n);
    return sum;
  }
  // A sky without ground, evaluated along its own direction: the constant
  // band (sky / 2 x 5.3173623) and the linear band (sky / 2 x 1.5000013 / 0.488603)
  // through the scene's packing.
  static constexpr f32 kSkyFacing = 0.28209478f * 5.3173623f / 2 + 0.32573497f * 1.5000013f / 0.488603f / 2;
  Colour ambientOf(u32 mask) const {
    return mask & HEMISPHERE ? Colour{sky->mColor.x, sky->mColor.y, sky->mColor.z, 1} * kSkyFacing : Colour{0, 0, 0, 1};
  }
  f32 fogOf(const KxVector3& p) const { return saturate((p.length() - fog->mStart) / (fog->mEnd - fog->mStart)); }

  // ---- recording and execution
  void begin() {
    render->beginFrame();
    draw.begin(tags.data(), u32(tags.size()));
    draw.setViewMask(1);
    draw.beginBranch(1, "Primary Scene");
    setWholeTarget(draw, target, W, H);
    const f32 clear[4] = {0, 0, 0, 0};
    draw.clear(1, clear, 0, 1.0f);
    draw.setViewProjection(KxMatrix::IDENTITY, KxMatrix::IDENTITY, KxRect(0, 0, W, H), 1.0f);
  }
  void run() {
    draw.endBranch();
    const u32 n = draw.end();
    render->getRing().drain();
    executor.begin(H, W);
    executeList(executor, draw.getTags(), n);
    // The next row is the next frame: its constant blocks may lie where this
    // row's did, and an upload is skipped only within one frame.
    render->syncResources();
  }

  // Writes a buffer member as rows of four floats, keeping what the draw
  // context's buffer holds already.
  void write(const char* member, std::vector<f32> rows) {
    const u32 m = shader->getMemberHandle(member);
    ASSERT_NE(m, 0u) << member;
    const u32 buffer = m >> 22;
    auto* b = static_cast<f32*>(draw.cloneConstantBuffer(buffer));
    ASSERT_NE(b, nullptr);
    rows.resize((rows.size() + 3) & ~size_t(3), 0.0f);
    cDraw::writeMember(b, shader->getConstantBufferSize(buffer), m, rows.data(), u32(rows.size() / 4));
  }
  void writeInt(const char* member, s32 v) { write(member, {sScene::intConstant(v)}); }
  void bind(const char* name, nDraw::Texture* t) {
    const u32 h = shader->getHandle(name);
    ASSERT_NE(h, 0u) << name;
    draw.setTexture(h, t);
  }
  void sampler(const char* slot, const char* state) {
    draw.setSamplerState(shader->getHandle(slot), shader->getObject(shader->getHandle(state))->value);
  }

  // One triangle over the whole target (a strip of four for the screen
  // quad), in the layout's format.
  nDraw::VertexBuffer* mesh(const char* layoutName, u32* count, const std::function<void(u8*)>& patch = {}) {
    const nDraw::InputLayout* layout = shader->getInputLayout(shader->getHandle(layoutName));
    if (!layout) return nullptr;
    // The haze grid's positions come times 32767.
    const bool grid = std::strcmp(layoutName, "IAHaze") == 0;
    const bool screen = std::strcmp(layoutName, "IASystemCopy") == 0 || std::strcmp(layoutName, "IAFilter") == 0 ||
                        std::strcmp(layoutName, "IARBFilter") == 0 || grid;
    *count = screen ? 4 : 3;
    const f32 corners[4][2] = {{-1, -1}, {3, -1}, {-1, 3}, {0, 0}};
    const f32 quad[4][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
    std::vector<u8> data(layout->getStride() * *count, 0);
    for (u32 v = 0; v < *count; ++v) {
      u8* at = data.data() + v * layout->getStride();
      for (u32 e = 0; e < layout->getElementCount(); ++e) {
        const nDraw::InputElement& el = layout->getElements()[e];
        const std::string name = el.name;
        f32 values[4] = {0, 0, 0, 0};
        u8 packed[4] = {0, 0, 0, 0};
        if (name == "Position" && screen) {
          values[0] = quad[v][0] * (grid ? 32767 : 1), values[1] = quad[v][1] * (grid ? 32767 : 1);
        } else if (name == "Position") {
          values[0] = corners[v][0], values[1] = corners[v][1], values[2] = DEPTH;
        } else if (name == "TexCoord1" && screen) {  // the filters' screen coordinate, v down
          values[0] = (quad[v][0] + 1) * 0.5f, values[1] = (1 - quad[v][1]) * 0.5f;
        } else if (name == "TexCoord" && screen) {
          values[0] = (quad[v][0] + 1) * 0.5f, values[1] = (quad[v][1] + 1) * 0.5f;
        } else if (name == "TexCoord") {
          values[0] = values[1] = 0.25f;
        } else if (name == "Normal") {
          values[2] = -1;  // towards the camera
        } else if (name == "Joint") {
          packed[0] = 0, packed[1] = 1;
        } else if (name == "Weight") {
          packed[0] = 128;  // half and half with two weights
        } else if (name == "Visible") {
          packed[0] = 255;  // any byte but 0 shows a primitive vertex
        } else if (name == "Color" && el.getSemanticIndex() == 1 && std::strcmp(layoutName, "IAPrimitiveSprite") == 0) {
          // A sprite's corner (0, 0) and aspect 1 in the second colour word: no spread.
          packed[0] = 0, packed[1] = 0, packed[2] = 16, packed[3] = 255;
        } else if (name == "Color" && std::strcmp(layoutName, "IAPrimitiveNT") == 0) {
          // A size billboard's angle and corners of 0: no spread.
        } else if (name == "Color" && std::strcmp(layoutName, "IAPrimitivePolyline") == 0) {
          // A ribbon's width and direction of 0: no spread.
        } else if (name == "Color") {
          packed[0] = 255, packed[1] = 204, packed[2] = 153, packed[3] = 255;
        }
        if (el.getType() == 1)
          std::memcpy(at + el.getOffset(), values, 4 * el.getComponents());
        else
          std::memcpy(at + el.getOffset(), packed, 4);
      }
      if (patch) patch(at);
    }
    auto* vb = new nDraw::VertexBuffer(u32(data.size()), nDraw::USAGE_STATIC, data.data());
    meshes.push_back(vb);
    return vb;
  }

  // Records and executes one row's draw; false when the technique is missing.
  bool drawRow(const Row& row) {
    const char* techniqueName = *row.technique ? row.technique : row.techniqueName.c_str();
    const u32 set = shader->getHandle(row.set);
    const s32 technique = set ? shader->getTechniqueIndex(set, techniqueName) : -1;
    if (technique < 0) return false;
    u32 count = 0;
    nDraw::VertexBuffer* vb = mesh(row.layout, &count, row.vertex);
    if (!vb) return false;
    begin();
    row.inputs();
    draw.setTechnique(set, u32(technique));
    draw.setInputLayout(shader->getHandle(row.layout));
    draw.setPrimitiveType(count == 4 ? 4 : 3);
    draw.setVertexBuffer(vb, 0);
    draw.setIndexBuffer(nullptr);
    if (!draw.beginDraw()) return false;
    draw.draw(count, 0);
    draw.endDraw();
    run();
    const nDraw::Program* p = shader->getProgram(set, u32(technique));
    drawn.insert({row.set, techniqueName, p ? p->getCurrentVariant() : ~0u});
    return true;
  }

  void expectPixels(const Row& row) {
    for (const auto& [x, y] : {std::pair{3, 3}, std::pair{12, 5}, std::pair{6, 12}}) {
      const KxVector3 p((x + 0.5f) * 2.0f / W - 1.0f, (y + 0.5f) * 2.0f / H - 1.0f, DEPTH);
      const Colour c = row.expected ? saturate(row.expected(p)) : Colour{0, 0, 0, 0};
      auto level = [](f32 v) { return u8(std::lround(saturate(v) * 255.0f)); };
      u8 px[4];
      readPixel(x, y, px);
      EXPECT_TRUE(pixelNear(px, level(c.r), level(c.g), level(c.b), level(c.a), 3))
          << row.name << " at " << x << "," << y << ": " << int(px[0]) << " " << int(px[1]) << " " << int(px[2])
          << " " << int(px[3]) << ", expected " << int(level(c.r)) << " " << int(level(c.g)) << " " << int(level(c.b))
          << " " << int(level(c.a));
    }
  }

  MfxBuilder b;
  std::vector<u8> file;
  rShader package;
  sRender* render = nullptr;
  sShader* shader = nullptr;
  sUnit* units = nullptr;
  sCamera* camera = nullptr;
  sScene* scene = nullptr;
  std::vector<cDraw::Tag> tags;
  cDraw draw;
  cDrawExecutor executor;
  nDraw::FrameBuffer* target = nullptr;
  std::vector<nDraw::Resource*> resources;
  std::vector<rMaterial*> materialFiles;
  std::vector<nDraw::VertexBuffer*> meshes;
  uInfiniteLight* infinite = nullptr;
  uPointLight* point = nullptr;
  uSpotLight* spot = nullptr;
  uHemiSphereLight* sky = nullptr;
  uFog* fog = nullptr;
  std::set<std::tuple<std::string, std::string, u32>> drawn;  // set, technique, variant
};

TEST_F(ShaderPackageDrawTest, EveryTechniqueAndVariantDrawsWhatItsInputsGive) {
  // ---- the filters: a screen quad over a picture of one colour
  const Colour base = bytes(51, 102, 153, 255);
  nDraw::Texture* picture = flat(base);
  const Colour plane = bytes(255, 0, 64, 255), blurred = bytes(0, 200, 40), radial = bytes(0, 255, 0),
               glow = bytes(100, 100, 100), projected = bytes(250, 200, 0), hazeColour = bytes(10, 220, 120, 128);
  // Output channel c = dot((r, g, b, 1), row c): green + 0.1, blue, red.
  const std::vector<f32> matrix = {0, 1, 0, 0.1f, 0, 0, 1, 0, 1, 0, 0, 0};
  auto corrected = [](Colour c) { return Colour{c.g + 0.1f, c.b, c.r, c.a}; };
  auto screenInputs = [&](const char* texture) {
    return [&, texture] {
      bind(texture, picture);
      sampler("SSSystem", "SSPoint");
    };
  };
  auto planeInputs = [&](s32 type, f32 alpha) {
    bind("tBlendMap", flat(plane));
    write("fImagePlaneColor", {1, 1, 1, alpha});
    writeInt("iImagePlaneBlendType", type);
  };
  // Every screen point projects to the middle of the projector's texture,
  // in mode `mode` (none past 3), faded to `fade` (1: no fade terms).
  auto projectionInputs = [&](s32 mode = 0, f32 fade = 1) {
    bind("tDepthMap", flat(bytes(128, 0, 0)));
    bind("tProjectionMap", flat(projected));
    write("fProjectionMatrix", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2});
    write("fProjectionColor", {1, 1, 1, 0.25f});
    std::vector<f32> modes(4, sScene::intConstant(0));
    if (mode < 4) modes[size_t(mode)] = sScene::intConstant(1);
    write("bProjectionMode", modes);
    write("fProjectionViewMatrix", {0, 0, 0, fade * 4, 0, 0, 0, 4});
    write("fProjectionAttn", {0, 0, fade < 1 ? 1.5f : 0, 0});
  };
  auto hazeGridInputs = [&] {
    bind("tBaseMap", picture);
    write("fHazeColor", {1, 1, 1, 0.5f});
    write("fHazeScale", {0, 0});
    write("fHazeUVScale", {1, -1});
    write("fHazeUVOffset", {0, 1});
    write("fAlphaMapScale", {1, 1});
    std::vector<f32> turn(40, 0);
    turn[0] = turn[12] = 1;
    write("fHazeRotParam", turn);
  };
  auto dofInputs = [&] {
    bind("tDepthMap", flat(bytes(128, 0, 0)));
    write("fDOFDistance", {-0.5f + 1.0f / 255, 2, 1, 1});
    write("fDOFFocal", {0.5f + 1.0f / 255});
  };
  auto dof2Inputs = [&] {
    bind("tDOFMap", picture);
    bind("tDepthMap", flat(bytes(128, 0, 0)));
    write("fDOF2Focus", {-0.5f + 1.0f / 255});
    write("fDOF2CorrectParamFar", {1});
    write("fDOF2FarLimit", {1});
    write("fDOF2GradateColor", {1, 0.5f, 1});
  };
  // Weights summing to one half: the taps agree over one colour.
  auto dof2BlurInputs = [&] {
    bind("tBaseMap", picture);
    write("fDOF2BlurUVOffsets", std::vector<f32>(20, 0.1f));
    write("fDOF2BlurWeights", {0.1f, 0, 0, 0, 0.1f, 0, 0, 0, 0.1f, 0, 0, 0, 0.1f, 0, 0, 0, 0.1f, 0, 0, 0});
    write("fDOF2BlurUVMin", {0, 0, 0, 0});
    write("fDOF2BlurUVMax", {1, 1, 0, 0});
  };
  auto everyFilter = [&] {
    bind("tHazeMap", flat(hazeColour));
    bind("tBlurFilterMap", flat(blurred));
    write("fBlurMixingRatio", {0.75f});
    bind("tRadialBlurMap", flat(radial));
    write("fRBFixColor", {1, 0.5f, 1, 0.5f});
    write("fRBBlendAlpha", {1});
    bind("tBloomGatherMap", flat(glow));
    write("fBloomColor", {0.5f, 0.25f, 0, 0});
    projectionInputs();
    write("fColorCorrectMatrix", matrix);
    planeInputs(1, 0.5f);
  };
  auto haze = [&](Colour c) { return mix(c, hazeColour, hazeColour.a); };
  auto blur = [&](Colour c) { return mix(c, blurred, 0.75f); };
  auto radialBlur = [&](Colour c) { return mix(c, radial * Colour{1, 0.5f, 1, 1}, 0.5f); };
  auto bloom = [&](Colour c) { return c + glow * Colour{0.5f, 0.25f, 0, 1}; };
  auto projection = [&](Colour c) { return mix(c, projected, 0.25f); };
  auto alphaPlane = [&](Colour c) { return mix(c, plane, 0.5f); };
  auto flags = [&](std::vector<const char*> on) {
    for (const char* f : {"bFxaa", "bColorCorrect", "bImagePlane", "bBlurFilter", "bRadialBlur", "bBloom", "bBokeh",
                          "bDOF", "bProjection", "bHaze"})
      writeInt(f, std::find(on.begin(), on.end(), std::string(f)) != on.end() ? 1 : 0);
  };
  // A movie picture: one 2 x 1 block packed by the movie unit's copy, read
  // back through the device format's expansion and the technique.
  const u8 lumaPair[2] = {81, 170}, chromaPair[2] = {90, 240};
  u8 block[4] = {};
  uMovie::copyRow422(block, lumaPair, chromaPair, 2);
  nDraw::Texture* moviePicture = texture(new nDraw::Texture(2, 1, 1, uMovie::PIXEL_FORMAT_YCBCR422, u32(0), block));
  auto videoColour = [&](u8 y8) {
    const f32 y = 1.164383f * (y8 / 255.0f - 0.0627451f), cb = chromaPair[0] / 255.0f - 0.5f,
              cr = chromaPair[1] / 255.0f - 0.5f;
    return Colour{y + 1.596027f * cr, y - 0.391762f * cb - 0.812968f * cr, y + 2.017232f * cb, 1};
  };
  std::vector<Row> rows = {
      {"system copy", "TSystem", "Copy", "IASystemCopy", screenInputs("tBaseMap"), [&](auto&) { return base; }},
      {"movie picture", "TSystem", "YCbCr", "IASystemCopy",
       [&] {
         bind("tBaseMap", moviePicture);
         sampler("SSSystem", "SSPoint");
       },
       [&](const KxVector3& p) { return videoColour(p.x < 0 ? lumaPair[0] : lumaPair[1]); }},
      {"camera copy", "TFilter", "Copy", "IASystemCopy", screenInputs("tBaseMap"), [&](auto&) { return base; }},
      {"colour correction", "TColorCorrectFilter", "Default", "IASystemCopy",
       [&] { screenInputs("tBaseMap")(); write("fColorCorrectMatrix", matrix); },
       [&](auto&) { return corrected(base); }},
      {"image plane, alpha", "TImagePlaneFilter", "Default", "IASystemCopy",
       [&] { screenInputs("tBaseMap")(); planeInputs(1, 0.5f); }, [&](auto&) { return alphaPlane(base); }},
      {"image plane over the frame", "TImagePlaneFilter", "Direct", "IAFilter", [&] { planeInputs(1, 0.5f); },
       [&](auto&) { return rgb(plane, 0.5f); }},
      {"bokeh blur", "TBokehFilter", "Blur", "IAFilter",
       [&] {
         bind("tBaseMap", picture);
         bind("tBokeTempMap", picture);
       },
       [&](auto&) { return base; }},
      {"bokeh composite", "TBokehFilter", "Composite", "IAFilter",
       [&] {
         bind("tBaseMap", picture);
         bind("tBokeTempMap", flat(bytes(255, 255, 255, 255)));
         write("fBokehColor", {1, 0.5f, 1, 0.5f});
         write("fBokehBias", {2});
       },
       [&](auto&) { return rgb(base * Colour{2, 1, 2, 1}, 0.5f); }},
      {"colour filter", "TColorFilter", "Default", "IAColorFilter", [] {},
       [&](auto&) { return bytes(255, 204, 153, 255); }},
      {"image plane, multiply", "TImagePlaneFilter", "Default", "IASystemCopy",
       [&] { screenInputs("tBaseMap")(); planeInputs(4, 1); }, [&](auto&) { return base * rgb(plane, 1); }},
      // Over one colour every tap agrees: the chain gives the colour, opaque,
      // and the mask passes set its alpha.
      {"radial blur chain", "TRadialBlurFilter", "Default", "IARBFilter",
       [&] {
         bind("tBaseMap", flat(bytes(51, 102, 153, 0)));
         write("fRBBlendColor", {0.5f, 0.5f, 0.5f, 1});
       },
       [&](auto&) { return rgb(base, 1); }},
      {"radial blur mask", "TRadialBlurFilter", "AlphaMap", "IARBFilter",
       [&] {
         bind("tBaseMap", picture);
         bind("tRadialBlurAlphaMask", flat(bytes(255, 0, 0, 64)));
       },
       [&](auto&) { return rgb(base, 64 / 255.0f); }},
      {"radial blur intensity mask", "TRadialBlurFilter", "AlphaMapAM", "IARBFilter",
       [&] {
         bind("tBaseMap", picture);
         bind("tRadialBlurAlphaMask", flat(bytes(64, 0, 0, 255)));
       },
       [&](auto&) { return rgb(base, 64 / 255.0f); }},
      {"radial blur alone", "TCombinedFilter", "Default", "IASystemCopy",
       [&] {
         screenInputs("tBaseMap")();
         bind("tRadialBlurMap", flat(radial));
         write("fRBFixColor", {1, 0.5f, 1, 0.5f});
         write("fRBBlendAlpha", {1});
         flags({"bRadialBlur"});
       },
       [&](auto&) { return radialBlur(base); }},
      {"bloom", "TBloomFilter", "Final", "IASystemCopy",
       [&] {
         screenInputs("tBaseMap")();
         bind("tBloomGatherMap", flat(glow));
         write("fBloomColor", {0.5f, 0.25f, 0, 0});
       },
       [&](auto&) { return bloom(base); }},
      {"projection", "TProjectionFilter", "Default", "IASystemCopy",
       [&] { screenInputs("tBaseMap")(); projectionInputs(); }, [&](auto&) { return projection(base); }},
      {"projection, added at half fade", "TProjectionFilter", "Default", "IASystemCopy",
       [&] { screenInputs("tBaseMap")(); projectionInputs(1, 0.5f); },
       [&](auto&) { return rgb(base + projected * 0.125f, 1); }},
      {"projection, multiplied", "TProjectionFilter", "Default", "IASystemCopy",
       [&] { screenInputs("tBaseMap")(); projectionInputs(2); },
       [&](auto&) { return rgb(mix(base, base * projected, 0.25f), 1); }},
      {"projection, taken away", "TProjectionFilter", "Default", "IASystemCopy",
       [&] { screenInputs("tBaseMap")(); projectionInputs(3); },
       [&](auto&) { return rgb(base + projected * -0.25f, 1); }},
      {"projection, no mode", "TProjectionFilter", "Default", "IASystemCopy",
       [&] { screenInputs("tBaseMap")(); projectionInputs(4); }, [&](auto&) { return base; }},
      {"blur", "TBlurFilter", "Default", "IASystemCopy",
       [&] {
         screenInputs("tBaseMap")();
         bind("tBlurFilterMap", flat(blurred));
         write("fBlurMixingRatio", {0.75f});
       },
       [&](auto&) { return blur(base); }},
      // Over one colour the taps agree: the weights' sum scales it.
      {"blur pass", "TBlurFilter", "BlurClamp", "IABlurFilter",
       [&] {
         bind("tBaseMap", picture);
         write("fBlurUVMin", {0, 0});
         write("fBlurUVMax", {1, 1});
         write("fBlurUVOffsets", std::vector<f32>(36, 0.25f));
         std::vector<f32> weights(36, 0);
         weights[0] = 0.25f;
         weights[16] = 0.5f;
         write("fBlurWeights", weights);
       },
       [&](auto&) { return rgb(base * Colour{0.75f, 0.75f, 0.75f, 1}, 1); }},
      {"blur over the frame", "TBlurFilter", "Direct", "IAFilter",
       [&] {
         bind("tBlurFilterMap", flat(blurred));
         write("fBlurMixingRatio", {0.75f});
       },
       [&](auto&) { return rgb(blurred, 0.75f); }},
      {"bloom extraction", "TBloomFilter", "Extraction", "IAFilter",
       [&] {
         bind("tBaseMap", picture);
         write("fBloomThreshold", {0.25f});
         write("fBloomScale", {2});
       },
       [&](auto&) {
         auto over = [](f32 v) { return std::max(v - 0.25f, 0.0f) * 2; };
         return Colour{over(base.r), over(base.g), over(base.b), 1};
       }},
      {"bloom scale-down", "TBloomFilter", "ScaleDown", "IABloomFilter", [&] { bind("tBaseMap", picture); },
       [&](auto&) { return rgb(base, 1); }},
      {"bloom gather", "TBloomFilter", "Gather", "IABloomFilter", [&] { bind("tBaseMap", flat(bytes(20, 40, 60))); },
       [&](auto&) { return bytes(80, 160, 240); }},
      {"bloom gather, clamped", "TBloomFilter", "GatherClamp", "IABloomFilter",
       [&] {
         bind("tBaseMap", flat(bytes(20, 40, 60)));
         write("fBloomGatherUVRange", {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1});
       },
       [&](auto&) { return bytes(80, 160, 240); }},
      {"bloom over the frame", "TBloomFilter", "Direct", "IAFilter",
       [&] {
         bind("tBloomGatherMap", flat(glow));
         write("fBloomColor", {0.5f, 0.25f, 0, 0});
       },
       [&](auto&) { return glow * Colour{0.5f, 0.25f, 0, 1}; }},
      // Over one colour the seven taps agree: the weights' sum (twice the
      // outer three and the centre once) scales it, alpha too.
      {"gaussian blur", "TFilter", "GaussianBlur", "IAFilter",
       [&] {
         bind("tBaseMap", picture);
         write("fGaussianBlurWeight", {0.05f, 0.05f, 0.1f, 0.2f});
         write("fGaussianBlurOffset", std::vector<f32>(16, 0.125f));
       },
       [&](auto&) { return rgb(base * 0.6f, 0.6f); }},
      {"gaussian blur, clamped", "TFilter", "GaussianBlurClamp", "IAFilter",
       [&] {
         bind("tBaseMap", picture);
         write("fGaussianBlurWeight", {0, 0, 0, 1});
         write("fGaussianBlurOffset", std::vector<f32>(16, 2));
         write("fFilterUVMin", {0, 0});
         write("fFilterUVMax", {1, 1});
       },
       [&](auto&) { return base; }},
      // Without noise power only the scanline mask (black, at alpha 0.5)
      // darkens the picture, times the vertex colour.
      {"tv noise", "TTVNoiseFilter", "Default", "IATVNoiseFilter",
       [&] {
         bind("tBaseMap", picture);
         bind("tTVNoiseMap", flat(bytes(128, 128, 128)));
         bind("tTVNoiseMaskMap", flat(bytes(0, 0, 0)));
         write("fTVNoiseScanline", {1, 0.5f, 0, 0});
         write("fTVNoiseBlankWidth", {1.2f, 1.2f, 0, 0});
         write("fFilterUVMin", {0, 0});
         write("fFilterUVMax", {1, 1});
       },
       [&](auto&) { return rgb(base * bytes(255, 204, 153) * 0.5f, 1); }},
      {"tv band", "TTVNoiseFilter", "Scan", "IATVScanFilter", [] {},
       [&](auto&) { return bytes(255, 204, 153, 255); }},
      // The grid without distortion: the picture, at the colour's alpha
      // times the mask's (its alpha, or for the intensity pass its red).
      {"haze grid", "THazeFilter", "Default", "IAHaze",
       [&] {
         hazeGridInputs();
         bind("tHazeTempMap", flat(bytes(255, 255, 255, 128)));
       },
       [&](auto&) { return rgb(base, 0.5f * 128 / 255); }},
      {"haze grid, intensity mask", "THazeFilter", "AM", "IAHaze",
       [&] {
         hazeGridInputs();
         bind("tHazeTempMap", flat(bytes(64, 0, 0, 255)));
       },
       [&](auto&) { return rgb(base, 0.5f * 64 / 255); }},
      // Depth 128 in the buffer is z/w 1/255: with the focus half a depth
      // unit beyond and the near depth one unit nearer than the focus, the
      // near density is 0.5 (its limit 1), the far one 0; both give the larger.
      {"depth of field, near", "TDOFFilter", "DensityNear", "IAFilter", [&] { dofInputs(); },
       [&](auto&) { return Colour{0.5f, 0.5f, 0.5f, 1}; }},
      {"depth of field, far", "TDOFFilter", "DensityFar", "IAFilter", [&] { dofInputs(); },
       [&](auto&) { return Colour{0, 0, 0, 1}; }},
      {"depth of field, both", "TDOFFilter", "Density", "IAFilter", [&] { dofInputs(); },
       [&](auto&) { return Colour{0.5f, 0.5f, 0.5f, 1}; }},
      {"depth of field composite", "TDOFFilter", "MaskedComposite", "IAFilter",
       [&] {
         bind("tBaseMap", picture);
         bind("tDOFMaskMap", flat(bytes(64, 0, 0)));
         write("fDOFColor", {1, 0.5f, 1, 1});
       },
       [&](auto&) { return rgb(base * Colour{1, 0.5f, 1, 1}, 64 / 255.0f); }},
      // Depth 128 is z/w 1/255: 0.5 beyond a focus at -0.5 + 1/255, with the
      // far correction 1 and limit 1, gives the copy at alpha 0.5 (Light2:
      // 0.25); the Poisson taps at radius 0.5 all read the one colour.
      {"circle of confusion, downscale", "TDOFFilter2", "DownScale", "IAFilter",
       [&] {
         bind("tBaseMap", picture);
         bind("tDepthMap", flat(bytes(128, 0, 0)));
       },
       [&](auto&) { return rgb(base, 128 / 255.0f); }},
      {"circle of confusion, across", "TDOFFilter2", "GaussianFilterH", "IAFilter", [&] { dof2BlurInputs(); },
       [&](auto&) { return rgb(base * 0.5f, 0.5f); }},
      {"circle of confusion, down", "TDOFFilter2", "GaussianFilterV", "IAFilter", [&] { dof2BlurInputs(); },
       [&](auto&) { return rgb(base * 0.5f, 0.5f); }},
      {"circle of confusion, light", "TDOFFilter2", "Light", "IAFilter", [&] { dof2Inputs(); },
       [&](auto&) { return rgb(base * Colour{1, 0.5f, 1, 1}, 0.5f); }},
      {"circle of confusion, light squared", "TDOFFilter2", "Light2", "IAFilter", [&] { dof2Inputs(); },
       [&](auto&) { return rgb(base * Colour{1, 0.5f, 1, 1}, 0.25f); }},
      {"circle of confusion, poisson", "TDOFFilter2", "Poisson", "IAFilter",
       [&] {
         dof2Inputs();
         write("fDOF2CoCScale", {0});
         write("fDOF2CoCBias", {0.5f});
         write("fDOF2RadiusScale", {1});
         write("fDOF2PoissonOffsets", std::vector<f32>(32, 0.01f));
         write("fDOF2PoissonUVMin", {0, 0, 0, 0});
         write("fDOF2PoissonUVMax", {1, 1, 0, 0});
       },
       [&](auto&) { return rgb(base * Colour{1, 0.5f, 1, 1}, 0.5f); }},
      {"haze", "THazeFilter", "Final", "IASystemCopy",
       [&] { screenInputs("tBaseMap")(); bind("tHazeMap", flat(hazeColour)); }, [&](auto&) { return haze(base); }},
      // The game's filters as they are today: raised, their buffers untouched.
      {"combined, defaults", "TCombinedFilter", "Default", "IASystemCopy",
       [&] { screenInputs("tBaseMap")(); flags({"bFxaa", "bColorCorrect", "bImagePlane"}); },
       [&](auto&) { return base; }},
      {"combined, two filters", "TCombinedFilter", "Default", "IASystemCopy",
       [&] {
         screenInputs("tBaseMap")();
         everyFilter();
         flags({"bColorCorrect", "bImagePlane"});
       },
       [&](auto&) { return alphaPlane(corrected(base)); }},
      // Anti-aliasing over one colour changes nothing, with the taps a texel apart.
      {"combined, every filter", "TCombinedFilter", "Default", "IASystemCopy",
       [&] {
         screenInputs("tBaseMap")();
         everyFilter();
         write("fScreenInverseSize", {1.0f / W, 1.0f / H});
         flags({"bFxaa", "bColorCorrect", "bImagePlane", "bBlurFilter", "bRadialBlur", "bBloom", "bProjection", "bHaze"});
       },
       [&](auto&) {
         return alphaPlane(corrected(projection(bloom(radialBlur(blur(haze(base)))))));
       }},
  };

  // ---- the materials: one triangle at z 0.5 facing the camera at the origin
  const Colour texel = bytes(200, 150, 100, 255), diffuse{0.9f, 0.8f, 0.7f, 1}, emissive{0.05f, 0.1f, 0.15f, 1};
  const Colour vertexColour = bytes(255, 204, 153, 255), envColour = bytes(60, 30, 90), specular = bytes(255, 128, 64);
  const Colour behind = bytes(90, 180, 30), ramp = bytes(40, 80, 120), edge{0.5f, 0.25f, 1, 1},
               constant{0.5f, 0.75f, 1, 0.8f};
  const KxVector3 normal(0, 0, -1);
  nDraw::Texture* albedo = flat(texel);
  enum Look { LIT, ENV_MAP, DECAL, DECAL_FOG, RM, CONSTANT, CONSTANT_FOG, SHADOW_CAST, TOON };
  struct Material {
    const char* set;
    Look look;
    bool skinned, vertexColour, alphaMask;
  };
  // The scene's part of a draw, as a model unit asks for it.
  auto sceneInputs = [&](u32 mask, bool dynamicPrimary, bool fogOn) {
    scene->setupAmbient(&draw, mask, KxSphere{0, 0, 0, 100});
    scene->setupLighting(&draw, mask, sScene::MAX_LIGHTS, KxSphere{0, 0, 0, 100}, dynamicPrimary);
    scene->setupFog(&draw, fogOn);
    scene->setupShadow(&draw);
  };
  auto fogs = [](const Material& m) {
    return m.look == LIT || m.look == ENV_MAP || m.look == DECAL_FOG || m.look == RM || m.look == CONSTANT_FOG ||
           m.look == TOON;
  };
  // `fogOn` false: the scene has no fog for the draw (the technique's
  // unfogged variant).
  auto materialRow = [&](const Material& m, const char* technique, u32 mask, bool dynamicPrimary, s32 alphaRef,
                         f32 transparency, const std::string& note, bool fogOn = true) {
    const bool fogged = fogs(m) && fogOn;
    Row row;
    row.name = std::string(m.set) + "/" + technique + " " + note + (fogOn ? "" : ", no fog");
    row.set = m.set;
    row.technique = technique;
    row.layout = m.skinned ? (m.vertexColour ? "IAMaterialSkinVC" : "IAMaterialSkin")
                           : (m.vertexColour ? "IAMaterialNonSkinVC" : "IAMaterialNonSkin");
    row.inputs = [=, this, &m] {
      sceneInputs(mask, dynamicPrimary, fogged);
      bind("tAlbedoMap", albedo);
      write("fDiffuseColor", {diffuse.r, diffuse.g, diffuse.b});
      write("fTransparency", {transparency});
      write("fEmissiveColor", {emissive.r, emissive.g, emissive.b});
      write("fEdgeHighlightColor", {edge.r, edge.g, edge.b});
      if (alphaRef >= 0) draw.setAlphaTest(true, u32(alphaRef));
      if (m.skinned) {
        // Joint 0 leaves the vertex, joint 1 moves it along z; two weights of about one half.
        write("fSkinMatrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2 * SKIN_SHIFT});
        writeInt("bSkinWeight0", 0);
        writeInt("bSkinWeight1", 1);
      }
      bind("tEnvMap", flatCube(envColour));
      bind("tSpecularMap", flat(specular));
      bind("tDistortionMap", flat(behind));
      bind("tMaterialToonFresnelMap", flat(ramp));
      write("fMaterialConstantBase", {constant.r, constant.g, constant.b, constant.a});
    };
    const bool discarded = alphaRef >= 0 && std::lround(transparency * 255.0f) < alphaRef;
    if (discarded) return row;  // nothing drawn: the clear colour stays
    row.expected = [=, this](const KxVector3& screen) {
      // Joint 1 takes 1 - 128 / 255 of the vertex.
      const KxVector3 p = m.skinned ? screen + KxVector3(0, 0, 2 * SKIN_SHIFT * (127.0f / 255.0f)) : screen;
      Colour a = texel * rgb(diffuse, transparency) * (m.vertexColour ? vertexColour : Colour{1, 1, 1, 1});
      Colour c;
      const Colour direct = colour(lightsOf(mask, dynamicPrimary, p, normal));
      const Colour lit = a * (ambientOf(mask) + direct) + emissive;
      switch (m.look) {
        case LIT: c = lit; break;
        case ENV_MAP: c = lit + envColour * specular; break;
        case DECAL:
        case DECAL_FOG: c = a; break;
        case RM: c = a * behind; break;
        case CONSTANT:
        case CONSTANT_FOG: c = constant * (m.vertexColour ? vertexColour : Colour{1, 1, 1, 1}); break;
        case SHADOW_CAST: return Colour{1, 1, 1, 1};
        case TOON: c = lit + ramp * edge; break;
      }
      if (m.look == CONSTANT || m.look == CONSTANT_FOG) a.a = c.a;
      if (fogged) c = mix(c, colour(KxVector3(fog->mColor.r / 255.0f, fog->mColor.g / 255.0f, fog->mColor.b / 255.0f)), fogOf(p));
      return rgb(c, a.a);
    };
    return row;
  };
  const Material materials[] = {
      {"TMaterialNull", DECAL, false, false, false},
      {"TMaterialNonSkin", LIT, false, false, true},
      {"TMaterialNonSkinEnvMap", ENV_MAP, false, false, true},
      {"TMaterialNonSkinDecal", DECAL, false, false, true},
      {"TMaterialNonSkinDecalVC", DECAL, false, true, true},
      {"TMaterialNonSkinDecalFog", DECAL_FOG, false, false, true},
      {"TMaterialNonSkinRM", RM, false, false, false},
      {"TMaterialSkin", LIT, true, false, true},
      {"TMaterialSkinEnvMap", ENV_MAP, true, false, true},
      {"TMaterialSkinDecal", DECAL, true, false, true},
      {"TMaterialSkinDecalVC", DECAL, true, true, true},
      {"TMaterialSkinRM", RM, true, false, false},
      {"TMaterialSkinShadowCast", SHADOW_CAST, true, false, true},
      {"TMaterialToon", TOON, false, false, false},
      {"TMaterialConstantVC", CONSTANT, false, true, false},
      {"TMaterialConstantVCFog", CONSTANT_FOG, false, true, false},
  };
  // Every light case and both fog states where the technique has variants
  // for them; the alpha-masked technique once more discarded.
  struct LightCase {
    u32 mask;
    bool dynamicPrimary;
    const char* note;
  };
  const LightCase lightCases[] = {{INFINITE | POINT | HEMISPHERE, true, "two lights"},
                                  {INFINITE | HEMISPHERE, true, "one light"},
                                  {INFINITE | POINT | HEMISPHERE, false, "first light"},
                                  {HEMISPHERE, true, "no lights"}};
  for (const Material& m : materials) {
    const bool lit = m.look == LIT || m.look == ENV_MAP || m.look == TOON;
    for (const LightCase& l : lightCases) {
      if (!lit && l.mask != lightCases[0].mask) continue;
      for (const bool fogOn : {true, false}) {
        if (!fogOn && !fogs(m)) continue;
        rows.push_back(materialRow(m, "Default", l.mask, l.dynamicPrimary, -1, 1, l.note, fogOn));
        if (m.alphaMask)
          rows.push_back(materialRow(m, "AlphaMask", l.mask, l.dynamicPrimary, 100, 0.5f,
                                     std::string("kept, ") + l.note, fogOn));
      }
    }
    if (m.alphaMask) rows.push_back(materialRow(m, "AlphaMask", INFINITE | HEMISPHERE, false, 200, 0.5f, "discarded"));
  }
  // The decals with two further maps: under a full mask the chosen map
  // replaces the base albedo.
  static const Material extended[] = {{"TMaterialSkinDecalVCExt", DECAL, true, true, false},
                                      {"TMaterialNonSkinDecalVCExt", DECAL, false, true, false}};
  const Colour mapTwo = bytes(20, 220, 60), mapThree = bytes(240, 30, 120);
  for (const Material& m : extended)
    for (s32 third : {0, 1}) {
      Row row = materialRow(m, "Default", INFINITE | POINT | HEMISPHERE, true, -1, 1, third ? "map three" : "map two");
      row.inputs = [=, this, base = row.inputs] {
        base();
        bind("tAlbedoMap2", flat(mapTwo));
        bind("tAlbedoMap3", flat(mapThree));
        bind("tColorMaskMap", flat(bytes(255, 0, 0)));
        writeInt(m.skinned ? "bUseAlbedoMapThree" : "bNonSkinUseAlbedoMapThree", third);
      };
      row.expected = [=](const KxVector3&) {
        const Colour a = (third ? mapThree : mapTwo) * rgb(diffuse, 1) * vertexColour;
        return rgb(a, a.a);
      };
      rows.push_back(row);
    }
  // The same through the decal materials' own set-up, read from a material
  // file: the choice reaches the shader only by the material's write (the
  // row before left the other map chosen); 1 is map three, anything else
  // map two.
  for (const Material& m : extended)
    for (u32 use : {2u, 1u}) {
      nDraw::Material* decal = decalMaterial(m.skinned);
      ASSERT_NE(decal, nullptr) << m.set;
      auto* ext = kxCast<nDraw::MaterialSkinDecalVCExt>(decal);
      ASSERT_NE(ext, nullptr) << m.set;
      ext->mUseAlbedoMapThree = use;
      EXPECT_TRUE(decal->setTexture(shader->getHandle("tAlbedoMap"), albedo));
      EXPECT_TRUE(decal->setTexture(shader->getHandle("tAlbedoMap2"), flat(mapTwo)));
      EXPECT_TRUE(decal->setTexture(shader->getHandle("tAlbedoMap3"), flat(mapThree)));
      EXPECT_TRUE(ext->setColorMaskMap(flat(bytes(255, 0, 0))));
      Row row = materialRow(m, "Default", INFINITE | POINT | HEMISPHERE, true, -1, 1,
                            use == 1 ? "map three, set up by the material" : "map two, set up by the material");
      row.inputs = [=, this, base = row.inputs] {
        base();
        EXPECT_TRUE(draw.setMaterial(decal));
        draw.endMaterial();
      };
      row.expected = [=](const KxVector3&) {
        const Colour a = (use == 1 ? mapThree : mapTwo) * rgb(diffuse, 1) * vertexColour;
        return rgb(a, a.a);
      };
      rows.push_back(row);
    }
  rows.push_back(materialRow(materials[1], "Default", SPOT | HEMISPHERE, true, -1, 1, "spot light"));
  rows.push_back(materialRow(materials[1], "Default", 0, true, -1, 1, "no lights"));

  // ---- the primitives: the first colour word doubled (it holds the colour
  // at half scale), the alpha from the second word's last byte (the alpha
  // less 128, doubled: 255 is past 1), times the base map.
  const Colour primitiveTexel = bytes(64, 128, 102, 255);
  nDraw::Texture* primitiveMap = flat(primitiveTexel);
  auto primitiveInputs = [&](bool screen) {
    return [&, screen] {
      bind("tBaseMap", primitiveMap);
      sampler("SSPrimitive", "SSWrapPoint");
      // Screen primitives are in pixels: these sizes stretch the triangle over the target.
      if (screen) write("fPrimInvViewportSize", {2, -2, -2, 2});
      write("fPrimDeviceRotation", {0});
    };
  };
  auto primitiveColour = [&](auto&) { return vertexColour * 2.0f * primitiveTexel; };
  // The sprite strips: the colour whole after the position, times the base
  // map; a quad with a normal (signed bytes, here towards the camera) also
  // times the scene's ambient term and lights on it.
  const u8 spriteColour[4] = {255, 204, 153, 200};
  const Colour spriteTint = bytes(255, 204, 153, 200);
  auto spriteVertex = [&](bool lit) {
    return [&, lit](u8* v) {
      std::memcpy(v + 12, spriteColour, 4);
      const u8 normal[8] = {0, 0, u8(lit ? 0x81 : 0), 0, 0, 0, 0, 0x80};
      std::memcpy(v + 24, normal, 8);
    };
  };
  {
    Row row{"primitive Default, unlit", "TPrimitive", "Default", "IAPrimitivePolygon", primitiveInputs(false),
            [&](auto&) { return spriteTint * primitiveTexel; }};
    row.vertex = spriteVertex(false);
    rows.push_back(row);
  }
  for (const LightCase& l : lightCases) {
    const u32 mask = l.mask;
    const bool dynamicPrimary = l.dynamicPrimary;
    Row row{std::string("primitive Default, lit, ") + l.note, "TPrimitive",
            "Default", "IAPrimitivePolygon",
            [&, mask, dynamicPrimary, base = primitiveInputs(false)] {
              base();
              sceneInputs(mask, dynamicPrimary, false);
            },
            [&, mask, dynamicPrimary](const KxVector3& p) {
              const Colour a = spriteTint * primitiveTexel;
              return rgb(a * (ambientOf(mask) + colour(lightsOf(mask, dynamicPrimary, p, normal))), a.a);
            }};
    row.vertex = spriteVertex(true);
    rows.push_back(row);
  }
  // The billboards, ribbons and lines take their colour whole from the word
  // after the position (red here); their corners and widths here spread nothing.
  auto billboardColour = [&](auto&) { return Colour{1, 0, 0, 0} * primitiveTexel; };
  rows.push_back({"primitive Simple", "TPrimitive", "Simple", "IAPrimitivePolygon", primitiveInputs(false),
                  billboardColour});
  for (const char* t : {"Polyline", "PolylineNormalize"})
    rows.push_back({std::string("primitive ") + t, "TPrimitive", t, "IAPrimitivePolyline", primitiveInputs(false),
                    billboardColour});
  rows.push_back({"primitive Particle", "TPrimitive", "Particle", "IAPrimitiveSprite", primitiveInputs(false),
                  billboardColour});
  rows.push_back({"primitive ParticleNT", "TPrimitive", "ParticleNT", "IAPrimitiveNT", primitiveInputs(false),
                  billboardColour});
  // The fader's Default reads the colour words; the 2D particles' techniques
  // take their colour whole from the word that hides a vertex (red here),
  // and their size, width and tangent bytes here spread nothing.
  auto particle2DColour = [&](auto&) { return Colour{1, 0, 0, 0} * primitiveTexel; };
  for (const char* t : {"Simple", "Polyline", "Default", "Sprite"})
    rows.push_back({std::string("screen primitive ") + t, "TPrimitive2D", t, "IAPrimitiveSprite",
                    primitiveInputs(true),
                    std::string(t) == "Default" ? std::function<Colour(const KxVector3&)>(primitiveColour)
                                                : std::function<Colour(const KxVector3&)>(particle2DColour)});

  // ---- the GUI: flat and textured triangles of GUI vertices
  const Colour guiTexel = bytes(200, 150, 100, 128), scale{0.5f, 1, 0.5f, 1}, ambientTerm{0.1f, 0, 0.2f, 0};
  const Colour staticColour{0.2f, 0.4f, 0.6f, 1};
  // The font filters' map, over the glyph's coverage in the blend kinds.
  const Colour guiBlendTexel = bytes(255, 128, 64, 192);
  auto guiInputs = [&](bool is2D, bool scaled) {
    return [&, is2D, scaled] {
      // 2D: the pixel mapping's first column (1, 1, 0, 0) keeps clip space.
      if (is2D) write("fGUIViewProjL", {1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
      bind("tGUIBaseMap", flat(guiTexel));
      bind("tGUIBlendMap", flat(guiBlendTexel));
      sampler("SSGUI", "SSClampPoint");
      write("fGUITextureChannel", {0, 1, 0, 0});
      if (scaled) {
        write("fGUIColorScale", {scale.r, scale.g, scale.b, scale.a});
        write("fGUIAmbientColor", {ambientTerm.r, ambientTerm.g, ambientTerm.b, ambientTerm.a});
      }
    };
  };
  auto levelled = [&](Colour c, bool scaled) {
    return scaled ? Colour{c.r * scale.r + ambientTerm.r, c.g * scale.g + ambientTerm.g, c.b * scale.b + ambientTerm.b,
                           c.a * scale.a + ambientTerm.a}
                  : c;
  };
  const f32 channel = guiTexel.g;
  const std::pair<const char*, std::function<Colour()>> guiKinds[] = {
      {"Polygon", [&] { return vertexColour; }},
      {"Texture", [&] { return vertexColour * guiTexel; }},
      {"Blend", [&] { return rgb(vertexColour * guiBlendTexel, vertexColour.a * guiBlendTexel.a * guiTexel.a); }},
      {"TextureChanneling", [&] { return rgb(vertexColour * channel, vertexColour.a * channel); }},
      {"BlendChanneling",
       [&] { return rgb(vertexColour * guiBlendTexel, vertexColour.a * guiBlendTexel.a * channel); }},
  };
  for (const auto& [kind, shade] : guiKinds)
    for (const char* dim : {"2D", "3D"})
      for (bool scaled : {false, true}) {
        std::string name = kind;
        const size_t ch = name.find("Channeling");
        const std::string stem = ch == std::string::npos ? name : name.substr(0, ch);
        const std::string technique = stem + dim + (scaled ? "CS" : "") + (ch == std::string::npos ? "" : "Channeling");
        const bool is2D = std::string(dim) == "2D";
        rows.push_back({"GUI " + technique, "TGUI", "", "IAGUI", guiInputs(is2D, scaled),
                        [=, shade = shade](auto&) { return levelled(shade(), scaled); }});
        rows.back().techniqueName = technique;
      }
  for (const char* dim : {"2D", "3D"}) {
    rows.push_back({std::string("GUI Develop") + dim, "TGUI", "", "IAGUI", guiInputs(std::string(dim) == "2D", false),
                    [&](auto&) { return vertexColour; }});
    rows.back().techniqueName = std::string("Develop") + dim;
  }
  rows.push_back({"GUI static colour", "TGUI", "", "IAGUI",
                  [&] {
                    guiInputs(true, false)();
                    write("fGUIStaticColor", {staticColour.r, staticColour.g, staticColour.b, staticColour.a});
                    write("bGUIUseStaticColor", {1});
                  },
                  [&](auto&) { return staticColour; }});
  rows.back().techniqueName = "Polygon2D";

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(drawRow(row)) << row.name << ": " << row.set << "/" << row.technique << " cannot be drawn";
    expectPixels(row);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

  // The table reaches every technique of the package and every variant of each.
  for (u32 i = 1; i < package.getObjectCount(); ++i) {
    const auto* o = package.getObject(i);
    if (!o || o->getKind() != nShaderPackage::KIND_TECHNIQUE_SET) continue;
    const auto* set = static_cast<const nShaderPackage::TechniqueSet*>(o);
    for (u32 t = 0; t < set->count; ++t)
      for (u32 v = 0; v < std::max(1u, set->techniques[t].variantCount); ++v)
        EXPECT_TRUE(drawn.count({o->name, set->techniques[t].name, v}))
            << o->name << "/" << set->techniques[t].name << " variant " << v << " is not drawn";
  }
}

}  // namespace
