// The shader language: what a text becomes in the package (buffer layouts,
// defaults, samplers, layouts, techniques and their variants) and the
// messages for texts that GLSL ES or the package cannot take.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/render/nDrawInputLayout.h"
#include "engine/render/nDrawTexture.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/shaders/FxCompiler.h"

namespace {

using namespace kxtest;
using namespace nShaderPackage;

// A screen quad's shaders, for the texts that need a technique.
const char kQuad[] = R"(
struct VSOut { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
VSOut VS(float2 position : Position) {
  VSOut o;
  o.pos = float4(position, 0, 1);
  o.uv = position;
  return o;
}
)";

// A test calls compile(), which fills the fixture's builder `b`, then the inherited load(), which
// turns `b` into a package and a shader system. The lookups below read both of those, so they work
// only after load().
class FxCompilerTest : public ShaderPackageFixture {
 protected:
  // The message is handed out on success too, so a caller that passes `error` can print it
  // whichever way the result went.
  bool compile(const std::string& text, std::string* error = nullptr) {
    std::string e;
    const bool ok = kxtools::FxCompiler::compileText("test.fx", text, &b, &e);
    if (error) *error = e;
    return ok;
  }
  const Object* object(const char* name) const {
    // The low 12 bits of a handle are the object's index in the package, hence the mask. Handle 0
    // is taken as "no such name" and gives null.
    const u32 h = shader->getHandle(name);
    return h ? package->getObject(h & 0xfff) : nullptr;
  }
  const Member* member(const char* buffer, const char* name) const {
    auto* cb = static_cast<const ConstantBuffer*>(object(buffer));
    // A missing buffer leaves cb null, which ends the loop before its first step, so an unknown
    // buffer and an unknown member both come back as null.
    for (u32 i = 0; cb && i < cb->getMemberCount(); ++i)
      if (std::strcmp(cb->members[i].name, name) == 0) return &cb->members[i];
    return nullptr;
  }
  // The buffer has to be in the package. The result is indexed in floats, four to a register, the
  // same unit that getFloatOffset() uses.
  const f32* defaults(const char* buffer) const {
    return static_cast<const ConstantBuffer*>(object(buffer))->defaults;
  }
  // Integer and bool defaults lie in the float array as raw bits, so they are copied out and not
  // converted. The bits of -3, read as a float, would be a NaN.
  s32 intAt(const char* buffer, u32 at) const {
    s32 v;
    std::memcpy(&v, defaults(buffer) + at, 4);
    return v;
  }
};

TEST_F(FxCompilerTest, BuffersArePackedAsHLSLPacksThemWithTheirDefaults) {
  ASSERT_TRUE(compile(R"(
    cbuffer CBTest {
      float3 fColour = float3(0.5, 0.25, 1);
      float fAlpha = 2;          // fits after fColour
      float2 fPair = 3;          // a scalar fills a vector
      float3 fNext;              // does not fit after fPair: the next register
      float4 fRows[2] = {float4(1, 2, 3, 4)};
      float fAfterArray;         // starts a register
      float3x3 fTurn = float3x3(1, 2, 3, 4, 5, 6, 7, 8, 9);
      int iMode = -3;
      bool bOn = true;
    };
  )"));
  load();
  // Offsets count floats. fPair ends at 6, so the three floats of fNext would cross the register
  // boundary at 8 and start there instead. fNext ends at 11, and the array starts at the next
  // register, 12; its two elements end at 20. The last row of fTurn covers 32 to 34, yet iMode is
  // expected at 36: the matrix keeps the rest of its last register.
  const std::pair<const char*, u32> offsets[] = {{"fColour", 0}, {"fAlpha", 3}, {"fPair", 4},     {"fNext", 8},
                                                 {"fRows", 12},  {"fAfterArray", 20}, {"fTurn", 24}, {"iMode", 36},
                                                 {"bOn", 37}};
  for (const auto& [name, offset] : offsets) {
    const Member* m = member("CBTest", name);
    // This has to be an ASSERT, because the next line goes through the pointer.
    ASSERT_NE(m, nullptr) << name;
    EXPECT_EQ(m->getFloatOffset(), offset) << name;
  }
  // bOn ends at 38, and the size is rounded up to whole registers, which gives 40 floats.
  EXPECT_EQ(shader->getConstantBufferSize(shader->getHandle("CBTest")), 40u);
  EXPECT_EQ(member("CBTest", "fRows")->getElementCount(), 2u);
  const f32* d = defaults("CBTest");
  EXPECT_EQ(d[0], 0.5f);
  EXPECT_EQ(d[2], 1.0f);
  EXPECT_EQ(d[3], 2.0f);
  EXPECT_EQ(d[4], 3.0f);
  EXPECT_EQ(d[5], 3.0f);
  EXPECT_EQ(d[15], 4.0f);  // the first element; the second is zero
  EXPECT_EQ(d[16], 0.0f);
  // Matrix rows four floats apart, as the engine reads them.
  EXPECT_EQ(d[24], 1.0f);
  // Row r, column c of fTurn lies at 24 + 4r + c. The fourth value opens row 1 at 28, and the
  // ninth is row 2, column 2, at 24 + 8 + 2 = 34.
  EXPECT_EQ(d[28], 4.0f);
  EXPECT_EQ(d[34], 9.0f);
  EXPECT_EQ(intAt("CBTest", 36), -3);
  EXPECT_EQ(intAt("CBTest", 37), 1);
  // The engine's member handle reads the same shape.
  const u32 h = shader->getMemberHandle("fColour");
  // These two bits hold the component count less one, so a float3 reads as 2.
  EXPECT_EQ((h >> 10) & 3, 2u);  // three components
}

TEST_F(FxCompilerTest, SamplerStatesAndLayoutsAreWhatTheirSettingsSay) {
  ASSERT_TRUE(compile(R"(
    SamplerState SSTest { Filter = MIN_MAG_MIP_LINEAR; AddressU = CLAMP; AddressV = WRAP; MaxAnisotropy = 4; };
    InputLayout IATest { float3 Position; color Color; float2 TexCoord1; ubyte4n Weight; };
  )"));
  load();
  auto* s = static_cast<const nDraw::SamplerState*>(shader->getDefault(shader->getHandle("SSTest")));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getFilter(), 7u);
  // The wrap modes are compared through the engine's own getWrap(), so the test fixes that CLAMP
  // stands for 2 and WRAP for 0 without repeating what getWrap() makes of them.
  EXPECT_EQ(s->getWrapU(), nDraw::SamplerState::getWrap(2));
  EXPECT_EQ(s->getWrapV(), nDraw::SamplerState::getWrap(0));
  EXPECT_EQ(s->getMaxAnisotropy(), 4u);
  const nDraw::InputLayout* layout = shader->getInputLayout(shader->getHandle("IATest"));
  ASSERT_NE(layout, nullptr);
  ASSERT_EQ(layout->getElementCount(), 4u);
  // The elements follow each other without gaps: 12 bytes for the float3, 4 for the color, 8 for
  // the float2 and 4 for the ubyte4n make 28. The offsets 16 and 24 below come from the same sum.
  EXPECT_EQ(layout->getStride(), 28u);
  const nDraw::InputElement* e = layout->getElements();
  // The digit at the end of TexCoord1 is split off as the semantic index, so the stored name is
  // bare.
  EXPECT_STREQ(e[2].name, "TexCoord");
  EXPECT_EQ(e[2].getSemanticIndex(), 1u);
  EXPECT_EQ(e[2].getOffset(), 16u);
  EXPECT_EQ(e[1].getType(), 11u);
  EXPECT_EQ(e[3].getType(), 10u);
  EXPECT_EQ(e[3].getOffset(), 24u);
}

// [static] ifs become the technique's conditions: one variant per
// combination of different tests, the default the one the defaults select,
// and each variant's text holds only its branches.
TEST_F(FxCompilerTest, StaticIfsMakeConditionsAndVariants) {
  ASSERT_TRUE(compile(std::string(kQuad) + R"(
    cbuffer CBSwitch { bool bRed = true; int iMode = 2; float fLevel; };
    float4 PS(VSOut i) : SV_Target {
      float4 c = float4(0, 0, 0, 1);
      [static] if (bRed) c.r = 1;
      [static] if (bRed) c.a = 0.5;        // the same test: no more variants
      [static] if (iMode == 3) c.g = 1; else c.g = 0.25;
      [static] if (!(fLevel > 0.5)) c.b = 1;
      if (bRed) c.b = 0.75;                // an ordinary if stays
      return c;
    }
    technique TSwitch { pass Default { VertexShader = VS; PixelShader = PS; } }
  )"));
  load();
  const u32 set = shader->getHandle("TSwitch");
  const Technique* t = technique(set & 0xfff);
  ASSERT_NE(t, nullptr);
  // Each [static] if adds a condition, even when its test repeats an earlier one. Variants grow
  // with the different tests only: bRed, iMode == 3 and the one on fLevel give 2 x 2 x 2 = 8.
  ASSERT_EQ(t->conditionCount, 4u);
  ASSERT_EQ(t->variantCount, 8u);  // three different tests
  const Condition* c = t->conditions;
  EXPECT_EQ(c[0].getOperation(), 0u);
  EXPECT_EQ(c[2].getOperation(), 1u);
  EXPECT_EQ(c[2].constant, 3u);
  EXPECT_EQ(c[2].word >> 63, 0u);  // integers
  EXPECT_EQ(c[3].getOperation(), 6u);  // !(x > 0.5) is x <= 0.5
  EXPECT_EQ(c[3].word >> 63, 1u);  // floats
  // bRed, iMode and fLevel take floats 0, 1 and 2 of CBSwitch.
  EXPECT_EQ((c[3].word >> 32) & 0xffff, 2u);  // fLevel's float
  for (u32 v = 0; v < t->variantCount; ++v) {
    // A variant is two words: a mask of the conditions it depends on, then the outcome of each,
    // with bit n for condition n.
    EXPECT_EQ(t->variants[v * 2], 0xfu);  // every condition counts
    const u32 value = t->variants[v * 2 + 1];
    EXPECT_EQ(value & 1, (value >> 1) & 1) << "the two ifs on bRed hold together";
  }
  // bRed true, iMode 2, fLevel 0: the first and the last tests hold.
  EXPECT_EQ(t->variants[t->defaultVariant * 2 + 1], 0xbu);
  for (u32 v = 0; v < t->variantCount; ++v) {
    const GeneratedPair g = generate(t->vertexShader & 0xfff, t->fragmentShader & 0xfff, t, v);
    ASSERT_TRUE(g.error.empty()) << g.error;
    EXPECT_LINKS(g);
    const u32 value = t->variants[v * 2 + 1];
    // A static branch is settled while the text is generated, so its assignment appears only in
    // the variants whose bit selects it; bit 2 chooses between the two sides of the if on iMode.
    // The components written as r and g in the source come out as x and y.
    EXPECT_EQ(g.fragment.find("c.x=1.0") != std::string::npos, (value & 1) != 0) << g.fragment;
    EXPECT_EQ(g.fragment.find("c.y=1.0") != std::string::npos, (value & 4) != 0) << g.fragment;
    EXPECT_EQ(g.fragment.find("c.y=0.25") != std::string::npos, (value & 4) == 0) << g.fragment;
    // The ordinary if tests the same bRed but is left to run time, so it must be there in every
    // variant.
    EXPECT_NE(g.fragment.find("if (_fs_bRed)"), std::string::npos) << g.fragment;
  }
}

// What a text may not say, with the place it says it.
TEST_F(FxCompilerTest, TextsTheCompilerRefusesSayWhereAndWhy) {
  // Every case builds on the same quad shader and buffer, so a case can clash with them on
  // purpose, as the second CB and the second fLevel do.
  const std::string head = std::string(kQuad) + "cbuffer CB { float4 fColour; float fLevel; int iCount; };\n";
  auto pixel = [&](const std::string& body) { return head + "float4 PS(VSOut i) : SV_Target {\n" + body + "\n}\n"; };
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {pixel("return fShade;"), "'fShade' is not declared"},
      {pixel("float x = fLevel + iCount; return fColour;"), "float + int: convert one side"},
      {pixel("fLevel = 1; return fColour;"), "only a variable of the function can be assigned"},
      {pixel("if (fColour.xy < i.uv) discard; return fColour;"), "GLSL ES compares single numbers only"},
      {pixel("return fLevel.xxxx;"), "has no components to select"},
      {pixel("float4x4 m = float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); return fColour;"),
       "matrices come from buffers"},
      {pixel("return float4(1, 2, 3);"), "float4 takes 4 components, not 3"},
      {pixel("return later(fColour);") + "float4 later(float4 c) { return c; }", "'later' is called before it is written"},
      {pixel("float2 uv = fColour; return fColour;"), "float4 where float2 is wanted"},
      {pixel("[static] if (iCount > fLevel) discard; return fColour;"), "compares a buffer member with a number"},
      {pixel("float k = 1; [static] if (k) discard; return fColour;"), "[static] tests a buffer member"},
      {pixel("return fColour") , "expected ';'"},
      {head + "cbuffer CB2 { float fLevel; };", "the member 'fLevel' is in two buffers"},
      {head + "Texture2D CB;", "'CB' is declared twice"},
      {head + "float4 PS(VSOut i) : SV_Target { return fColour; }\n"
              "technique T { pass P { VertexShader = PS; PixelShader = PS; } }",
       "the vertex shader 'PS' returns no SV_Position"},
      {head + "SamplerState S { Filter = BLURRY; };", "'BLURRY' is not a value of Filter"},
      {head + "/* never closed", "a comment is not closed"},
      {head + "#include \"missing.fx\"", "missing.fx: cannot be read"},
  };
  for (const auto& c : cases) {
    // Each text declares CB and VS again, so each gets an empty builder of its own.
    MfxBuilder fresh;
    std::string error;
    EXPECT_FALSE(kxtools::FxCompiler::compileText("test.fx", c.text, &fresh, &error)) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << "wanted: " << c.message << "\ngot: " << error;
    // A reverse search limited to position 0 can match only at the start, which makes this a
    // prefix test.
    EXPECT_EQ(error.rfind("test.fx:", 0), 0u) << error;  // the place comes first
  }
  // The line of the fault, in the file that holds it.
  MfxBuilder fresh;
  std::string error;
  // The undeclared c stands on the third line, after an empty second one, so a count that skips
  // blank lines would fail here.
  EXPECT_FALSE(kxtools::FxCompiler::compileText("test.fx", "cbuffer A { float a; };\n\n  float b = c;", &fresh, &error));
  EXPECT_EQ(error.rfind("test.fx:3:", 0), 0u) << error;
}

TEST_F(FxCompilerTest, IncludesAreReadRelativeToTheIncludingFile) {
  KxTestFileRoot root;
  ASSERT_TRUE(root.write("shaders/inner/Buffers.fx", "cbuffer CBInner { float4 fInner = float4(1, 2, 3, 4); };\n"));
  // Buffers.fx is named without a folder and lies beside More.fx. It would not be found if the
  // search began at the folder of Top.fx.
  ASSERT_TRUE(root.write("shaders/inner/More.fx", "#include \"Buffers.fx\"\nTexture2D tInner;\n"));
  ASSERT_TRUE(root.write("shaders/Top.fx", "#include \"inner/More.fx\"\ncbuffer CBTop { float fTop = 5; };\n"));
  std::string error;
  ASSERT_TRUE(kxtools::FxCompiler::compileFile(root.at("shaders/Top.fx"), &b, &error)) << error;
  load();
  // Indices start at 1, and an included file's objects take their place where the #include stands:
  // Buffers.fx comes before tInner, and both come before CBTop.
  EXPECT_EQ(object("CBInner")->index, 1u);  // in the order read
  EXPECT_EQ(object("tInner")->index, 2u);
  EXPECT_EQ(object("CBTop")->index, 3u);
  EXPECT_EQ(defaults("CBInner")[3], 4.0f);
  // A file that includes itself has no natural end, so the compiler has to stop at a depth limit
  // and report it.
  ASSERT_TRUE(root.write("shaders/Loop.fx", "#include \"Loop.fx\"\n"));
  MfxBuilder fresh;
  EXPECT_FALSE(kxtools::FxCompiler::compileFile(root.at("shaders/Loop.fx"), &fresh, &error));
  EXPECT_NE(error.find("includes nest too deep"), std::string::npos) << error;
}

}  // namespace
