/*
 * Builds a small shader package in memory and, on top of it, the engine systems that scene draws
 * need. SetUp() makes only the render system; a test then calls build() with a builder that
 * addSceneObjects() can fill first, and from there the draw context is recording. The techniques
 * share two shader functions but differ in program index, so selectedProgram() can show which one
 * a draw picked. TearDown() also copes with a test that skipped or never called build().
 */
#include "tests/engine/render/SceneTestSupport.h"

#include "engine/render/nDrawProgram.h"
#include "tests/engine/render/GLSLTestSupport.h"

namespace kxtest {

MfxMember sceneMember(const std::string& name, u32 offset, u32 registers, u32 floats, u32 elements) {
  MfxMember m;
  m.name = name;
  m.floatOffset = offset;
  // A register holds one column; 4 is stored as 0.
  m.rows = floats & 3;
  m.columns = registers & 3;
  m.elements = elements;
  // Every element takes whole registers, and 0 elements counts as one: a one-float flag still
  // spans 4 floats, while fSHCoef with 1 register and 7 elements spans 28.
  m.sizeInFloats = registers * 4 * (elements ? elements : 1);
  return m;
}

void SceneFixture::addSceneObjects(MfxBuilder& b) {
  b.addConstantBuffer("CBViewProjection", 4, {sceneMember("fCameraPos", 0)});
  // Sizes and offsets count floats, and the size must reach past the last member: bSpotLighting
  // starts at 64 and takes 4, which gives 68.
  b.addConstantBuffer("CBLighting", 68,
                      {sceneMember("fLightPos", 0, 4, 4), sceneMember("fLightDiffuseColor", 16, 4, 4),
                       sceneMember("fLightDistAttn", 32), sceneMember("fLightSpecularColor", 36),
                       sceneMember("fSpotLightDir", 40), sceneMember("fSpotLightAttn", 44),
                       sceneMember("bDynamicPrimaryLighting", 48, 1, 1), sceneMember("bDynamicOptionLighting", 52, 1, 1),
                       sceneMember("bInfiniteLighting", 56, 1, 1), sceneMember("bPointLighting", 60, 1, 1),
                       sceneMember("bSpotLighting", 64, 1, 1)},
                      std::vector<f32>(68, 9.0f));
  b.addConstantBuffer("CBAmbient", 28, {sceneMember("fSHCoef", 0, 1, 4, 7)}, std::vector<f32>(28, 9.0f));
  b.addConstantBuffer("CBFog", 8, {sceneMember("fFogParam", 0), sceneMember("fFogColor", 4)},
                      std::vector<f32>(8, 9.0f));
  b.addConstantBuffer("CBMaterialShadow", 24,
                      {sceneMember("fShadowProjection", 0, 4, 4), sceneMember("bShadowDepthComparison", 16, 1, 1),
                       sceneMember("bShadowFading", 20, 1, 1)},
                      std::vector<f32>(24, 9.0f));
  static const char* const kFlags[] = {"bFxaa",  "bColorCorrect", "bImagePlane", "bBlurFilter", "bRadialBlur",
                                       "bBloom", "bBokeh",        "bDOF",        "bProjection", "bHaze"};
  std::vector<MfxMember> flags;
  // The bound and the buffer size below follow the ten names: bHaze, the last, sits at float 36
  // and ends at 40.
  for (u32 i = 0; i < 10; ++i) flags.push_back(sceneMember(kFlags[i], i * 4, 1, 1));
  b.addConstantBuffer("CBCombinedFilter", 40, flags, std::vector<f32>(40, 9.0f));
  b.addConstantBuffer("CBDebugView", 4, {sceneMember("iDebugView", 0, 1, 1)}, {5.0f});
  b.addTexture("tShadowColorMap");
  b.addTexture("tAlbedoMap");
  b.addTexture("");  // a texture object without a name gets no entry
  b.addInputLayout("IAPos", {{"Position", 0, 1, 3, 0}});
}

void SceneFixture::SetUp() {
  if (!kxtest::glView()) GTEST_SKIP() << "no EGL context";
  render = new sRender;
}

void SceneFixture::build(MfxBuilder& b, u32 sceneCapacity) {
  const u32 vs = b.addFunction(passThroughVertex("VS", "Position"));
  const u32 fs = b.addFunction(whiteFragment("FS"));
  u32 programIndex = 0;
  auto techniques = [&](std::vector<std::string> names) {
    std::vector<MfxTechnique> list;
    for (const std::string& n : names) {
      MfxTechnique t;
      t.name = n;
      t.vertexShader = vs;
      t.fragmentShader = fs;
      // The counter runs on across the sets: "Default" of TCombinedFilter gets 0, "Other" of
      // TFilter 1 and "Copy" 2.
      t.programIndex = programIndex++;  // every technique its own program
      list.push_back(t);
    }
    return list;
  };
  b.addTechniqueSet("TCombinedFilter", techniques({"Default"}));
  b.addTechniqueSet("TFilter", techniques({"Other", "Copy", "GaussianBlur", "GaussianBlurClamp"}));
  b.addTechniqueSet("TColorCorrectFilter", techniques({"Default"}));
  b.addTechniqueSet("TImagePlaneFilter", techniques({"Default", "Direct"}));
  b.addTechniqueSet("TColorFilter", techniques({"Default"}));
  b.addTechniqueSet("TBokehFilter", techniques({"Blur", "Composite"}));
  b.addTechniqueSet("TRadialBlurFilter", techniques({"Default", "AlphaMap", "AlphaMapAM"}));
  b.addTechniqueSet("TBlurFilter", techniques({"Default", "BlurClamp", "Direct"}));
  b.addTechniqueSet("TTVNoiseFilter", techniques({"Default", "Scan"}));
  b.addTechniqueSet("THazeFilter", techniques({"Final", "Default", "AM"}));
  b.addTechniqueSet("TDOFFilter", techniques({"DensityNear", "DensityFar", "Density", "MaskedComposite"}));
  b.addTechniqueSet("TProjectionFilter", techniques({"Default"}));
  b.addTechniqueSet("TDOFFilter2",
                    techniques({"DownScale", "GaussianFilterH", "GaussianFilterV", "Poisson", "Light", "Light2"}));
  // The default range ends at this set, so one added after it would fall outside.
  const u32 last = b.addTechniqueSet("TBloomFilter", techniques({"Bright", "Final", "Extraction", "ScaleDown", "Gather", "GatherClamp", "Direct"}));
  b.setDefaultRange(1, last);
  file = b.build();
  // A failed assertion returns from build() alone; the caller runs on with built still false.
  ASSERT_TRUE(package.loadImage(file.data(), file.size()));
  shader = new sShader;
  ASSERT_TRUE(shader->setup(&package));
  EXPECT_PROGRAMS_VALID(shader);
  units = new sUnit;
  camera = new sCamera;
  scene = new sScene(sceneCapacity);
  tags.resize(4096);
  render->beginFrame();
  // The context gets a raw pointer into tags, so the vector must not be resized while it records.
  draw.begin(tags.data(), u32(tags.size()));
  draw.setViewMask(1);
  built = true;
}

void SceneFixture::TearDown() {
  delete units;  // its units leave the scene first
  delete scene;
  delete camera;
  delete shader;
  delete render;
}

// Records a real three-vertex draw with the current state and reads the program from its command,
// so a call adds to the recording and leaves IAPos as the input layout. The caller selects the
// technique first; null means the draw was refused or has no program.
const nDraw::Program* SceneFixture::selectedProgram() {
  draw.setInputLayout(shader->getHandle("IAPos"));
  if (!draw.beginDraw()) return nullptr;
  draw.draw(3, 0);
  draw.endDraw();
  // The cast holds only while the last tag is this draw's, so nothing may be recorded between
  // endDraw() and here.
  const auto* c = static_cast<const cDraw::DrawCommand*>(draw.getTags()[draw.getTagNum() - 1].record);
  return c->program ? c->program->program : nullptr;
}

}  // namespace kxtest
