#pragma once
// Shared by the generator and program tests: a shader package built by the
// test, set up in a shader system of its own, the two sources of a pass,
// and compiling and linking them on the test's GL context.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/cDraw.h"
#include "engine/render/cDrawExecutor.h"
#include "engine/render/rShader.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"
#include "tools/builders/MfxBuilder.h"

namespace kxtest {

struct GeneratedPair {
  std::string vertex;
  std::string fragment;
  s32 vertexPairs = -1;
  s32 fragmentPairs = -1;
  std::vector<u32> pairs;
  std::string error;
};

class ShaderPackageFixture : public ::testing::Test {
 protected:
  void TearDown() override;
  // Builds and loads the package and sets up a shader system over it.
  void load(u8 lazy = 1);
  const nShaderPackage::Shader* function(u32 index) const;
  const nShaderPackage::Technique* technique(u32 set, u32 index = 0) const;
  // The sources of a pass; the fragment's static branches follow the
  // technique's pass when one is given.
  GeneratedPair generate(u32 vertexFunction, u32 fragmentFunction, const nShaderPackage::Technique* t = nullptr,
                         u32 pass = 0, u32 textSize = sShader::TEXT_SIZE, u32 pairCapacity = sShader::PAIR_CAPACITY);
  std::string vertexSource(u32 f, u32 textSize = sShader::TEXT_SIZE, std::string* error = nullptr);
  std::string fragmentSource(u32 f, const nShaderPackage::Technique* t = nullptr, u32 pass = 0,
                             std::string* error = nullptr);

  MfxBuilder b;
  std::vector<u8> file;
  rShader* package = nullptr;
  sShader* shader = nullptr;
  // load() expects every program of the package to be valid GLSL ES 1.00.
  bool programsMeantToCompile = true;
  std::vector<std::string> setsMeantToFail;  // left out of the check at load
};

// A package the test builds in `b`, loaded into a shader system of its own,
// with a render system and a draw context recording into its frame.
class RecordingFixture : public ::testing::Test {
 protected:
  void SetUp() override;  // skips without GL; creates the render system
  void TearDown() override;
  // Builds and loads the package, sets up the shader system over it and
  // begins recording into `tagCount` tags.
  void startRecording(u32 tagCount = 2048);

  MfxBuilder b;
  std::vector<u8> file;
  rShader package;
  sShader* shader = nullptr;
  sRender* render = nullptr;
  std::vector<cDraw::Tag> tags;
  cDraw draw;
};

// A plain pass over the whole of a w x h target: no blending, depth test
// or culling.
void setWholeTarget(cDraw& draw, nDraw::FrameBuffer* target, s32 w, s32 h);
// Executes a recorded list on a test's own executor, branches in place.
void executeList(cDrawExecutor& executor, const cDraw::Tag* list, u32 n);

// Compiles both sources and links them; the log of the first failure.
bool compileAndLink(const std::string& vertex, const std::string& fragment, std::string* log = nullptr);
// One stage alone.
bool compiles(GLenum stage, const std::string& source, std::string* log = nullptr);
// The reference GLSL ES compiler (glslangValidator, from glslang-tools),
// when it is installed.
bool haveReferenceCompiler();
// Whether the reference compiler takes the source as GLSL ES 1.00 of the
// stage; its log when not. True without the compiler. A text it took
// once is not run again.
bool validatesAsES100(GLenum stage, const std::string& source, std::string* log = nullptr);
// Generates both sources of every pass of every technique in the shader
// system's package and validates them; the first failure in `log`.
// Technique sets named in `skip` hold passes made to fail on purpose.
bool programsValidate(const sShader* shader, std::string* log, const std::vector<std::string>& skip = {});

// Both sources of a pair compile and link on the test's context and are
// valid GLSL ES 1.00 for the reference compiler.
#define EXPECT_LINKS(g)                                                                     \
  do {                                                                                      \
    std::string log_;                                                                       \
    EXPECT_TRUE(::kxtest::compileAndLink((g).vertex, (g).fragment, &log_))                  \
        << log_ << "\n" << (g).vertex << "\n" << (g).fragment;                             \
    EXPECT_TRUE(::kxtest::validatesAsES100(GL_VERTEX_SHADER, (g).vertex, &log_)) << log_;   \
    EXPECT_TRUE(::kxtest::validatesAsES100(GL_FRAGMENT_SHADER, (g).fragment, &log_)) << log_; \
  } while (0)
// Every program of the package a fixture loaded is valid GLSL ES 1.00.
#define EXPECT_PROGRAMS_VALID(shader)                                          \
  do {                                                                         \
    std::string log_;                                                          \
    EXPECT_TRUE(::kxtest::programsValidate((shader), &log_)) << log_;          \
  } while (0)

// The text of a function's declaration: from the line that starts with
// `head` up to and including the closing brace of its body.
std::string functionText(const std::string& source, const std::string& head);

// A vertex function that passes its input of the semantic on as SV_Position.
MfxFunction passThroughVertex(const std::string& name = "VSQuad", const std::string& semantic = "POSITION");
// A fragment function that returns opaque white as SV_Target.
MfxFunction whiteFragment(const std::string& name);

// The vertex output of a textured pass, "VSOut": "pos" (SV_Position) and
// "uv" (TEXCOORD); its structure index.
u32 addTexturedOutput(MfxBuilder& b);
// Over that output: pos = position, uv = position.xy * 0.5 + 0.5.
MfxFunction positionUVVertex(const std::string& name, u32 out);
// "FSDraw": the colour cb[0], times texture(sampler, uv) where the static
// branch "textured" on cb[1] is taken.
MfxFunction tintedFragment(u32 cb, u32 texture, u32 sampler);

}  // namespace kxtest
