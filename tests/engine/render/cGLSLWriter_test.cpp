/*
 * Builds small shader packages with MfxBuilder, runs them through the GLSL generator and compares
 * the resulting text, its texture-sampler pairs or its error message. A generator test fills the
 * fixture's builder b, calls load() and then generates, because the generator works on the loaded
 * package and finds objects by the indexes that the add calls returned. Expressions are token
 * lists in postfix order: operands first, then the operator, call or constructor that takes them.
 * Many pairs also go through EXPECT_LINKS, so text that matches must be accepted as shaders too.
 * The limit tests call the generator directly with buffers of their own.
 */
#include "engine/render/cGLSLWriter.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/render/cGLProgram.h"
#include "engine/render/nDrawProgram.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"

namespace {

using namespace kxtest;
using namespace kxtest::mfx;

// Type codes for members, literals and casts. The generator writes UINT as int and DOUBLE as
// float, since GLSL ES 1.00 has neither type.
enum : u32 { FLOAT = 1, HALF = 2, BOOL = 4, INT = 5, UINT = 6, DOUBLE = 7 };
// Operator codes. Single-character operators use their ASCII code, such as 43 for +, while longer
// ones have codes above 127, such as 131 for +=.
enum : u32 { ADD = 43, SUB = 45, MUL = 42, LESS = 60, GREATER = 62, ASSIGN = 61, ADD_ASSIGN = 131 };

using GeneratorTest = ShaderPackageFixture;

// The declarations of a pass as the generator writes them: attributes and
// their arguments, precision by stage, uniforms under their stage's prefix
// (never the built-in constants), varyings, a returned structure, texture
// sampling and its pair.
TEST_F(GeneratorTest, APairOfDeclarationsAndTheirMain) {
  KX_REQUIRE_GL();
  // at() places a member by its offset in floats: the vec4 fills 0 to 3, so the scalar sits at 4
  // and the buffer is 8 floats long. The scalar bears the name of a GLSL built-in, so neither
  // stage may declare it as a uniform.
  const u32 cb = b.addConstantBuffer("CBView", 8, {at(vec("fColor", 4), 0), at(scalar("gl_MaxDrawBuffers", INT), 4)});
  // The semantics steer main: SV_Position goes to gl_Position and the other members to varyings. A
  // semantic index other than 0 is appended to the name, giving _varTEXCOORD1 beside plain
  // _varCOLOR.
  const u32 out = b.addStructure("VSOut", {at(vec("pos", 4, FLOAT, "SV_Position"), 0),
                                           at(vec("col", 4, HALF, "COLOR"), 4), at(vec("uv", 2, FLOAT, "TEXCOORD", 1), 8)});
  const u32 tex = b.addTexture("tBase", 1, 1);
  const u32 smp = b.addSampler("SSLinear");
  MfxFunction v;
  v.name = "VSMain";
  v.inputs = {vec("pos", 4, FLOAT, "POSITION", 0), vec("uv", 2, FLOAT, "TEXCOORD", 1)};
  // var() numbers run through the inputs and then the locals: here pos is 0, uv is 1 and o is 2.
  v.locals = {structure("o", out, 10)};
  v.result = structure("", out, 10);
  v.dependencies = {cb, out};
  // Read each list as a stack: var(2), member(0) and var(0) leave o.pos and pos, and ASSIGN joins
  // them into o.pos=pos.
  v.body = block({declare(2), expr({var(2), member(0, out), var(0), op(ASSIGN)}),
                  expr({var(2), member(1, out), obj(cb, 0), op(ASSIGN)}),
                  expr({var(2), member(2, out), var(1), op(ASSIGN)}), return_(expr({var(2)}))});
  const u32 vs = b.addFunction(v);
  MfxFunction f;
  f.name = "FSMain";
  f.inputs = {vec("col", 4, HALF, "COLOR"), vec("uv", 2, FLOAT, "TEXCOORD", 1), vec("fragPos", 4, FLOAT, "SV_Position")};
  f.result = vec("", 4, HALF, "SV_Target");
  f.dependencies = {tex, smp, cb};
  // The first number of method() counts the arguments after the texture: here the sampler state
  // and uv. The sampler does not show in the text, as GLSL ES 1.00 has no separate sampler
  // objects; it comes back in the pair list instead. The result is multiplied by col and then
  // fColor is added, which gives the nested parentheses below.
  f.body = block({return_(expr({obj(tex), obj(smp), var(1), method(2, 95), var(0), op(MUL), obj(cb, 0), op(ADD)}))});
  const u32 fs = b.addFunction(f);
  load();

  const GeneratedPair g = generate(vs, fs);
  // The counts are the numbers of texture-sampler pairs of the two stages; a negative count means
  // that generation failed and g.error says why.
  ASSERT_EQ(g.vertexPairs, 0) << g.error;
  ASSERT_EQ(g.fragmentPairs, 1) << g.error;
  // The vertex stage defaults to highp, so half values carry a mediump qualifier and full floats
  // carry none. The fragment stage is the other way round: mediump by default, with highp written
  // on full floats.
  EXPECT_EQ(g.vertex,
            "precision highp float;\n"
            "//! attributes\n"
            "attribute vec4 POSITION;\n"
            "attribute vec2 TEXCOORD1;\n"
            "//! uniforms\n"
            "uniform vec4 _vs_fColor;\n"
            "//! varyings\n"
            "varying mediump vec4 _varCOLOR;\n"
            "varying vec2 _varTEXCOORD1;\n"
            "\n"
            "struct VSOut\n"
            "{\n"
            "\tvec4 pos;\n"
            "\tmediump vec4 col;\n"
            "\tvec2 uv;\n"
            "};\n"
            "\n"
            "VSOut VSMain(\n"
            "\tvec4 pos,\n"
            "\tvec2 uv)\n"
            "{\n"
            "\tVSOut o;\n"
            "\to.pos=pos;\n"
            "\to.col=_vs_fColor;\n"
            "\to.uv=uv;\n"
            "\treturn o;\n"
            "}\n"
            "\n"
            "void main()\n"
            "{\n"
            "\tvec4 _arg0 = POSITION;\n"
            "\tvec2 _arg1 = TEXCOORD1;\n"
            "\tVSOut _ret = VSMain(_arg0,_arg1);\n"
            "\tgl_Position = _ret.pos;\n"
            "\t_varCOLOR = _ret.col;\n"
            "\t_varTEXCOORD1 = _ret.uv;\n"
            "}\n");
  // fColor is read by both stages and so exists twice, as _vs_fColor and _fs_fColor. The
  // SV_Position input gets no varying: main fills it from gl_FragCoord.
  EXPECT_EQ(g.fragment,
            "precision mediump float;\n"
            "precision lowp sampler2D;\n"
            "precision lowp samplerCube;\n"
            "//! uniforms\n"
            "uniform mediump sampler2D _fs_tBase;\n"
            "uniform highp vec4 _fs_fColor;\n"
            "//! varyings\n"
            "varying vec4 _varCOLOR;\n"
            "varying highp vec2 _varTEXCOORD1;\n"
            "\n"
            "\n"
            "vec4 FSMain(\n"
            "\tvec4 col,\n"
            "\thighp vec2 uv,\n"
            "\thighp vec4 fragPos)\n"
            "{\n"
            "\treturn ((texture2D(_fs_tBase,uv)*col)+_fs_fColor);\n"
            "}\n"
            "\n"
            "void main()\n"
            "{\n"
            "\tvec4 _arg0 = _varCOLOR;\n"
            "\thighp vec2 _arg1 = _varTEXCOORD1;\n"
            "\thighp vec4 _arg2 = gl_FragCoord;\n"
            "\tvec4 _ret = FSMain(_arg0,_arg1,_arg2);\n"
            "\tgl_FragColor = _ret;\n"
            "}\n");
  // The list is flat, with the texture's name hash followed by the sampler's, so one pair takes
  // two entries.
  ASSERT_EQ(g.pairs.size(), 2u);
  EXPECT_EQ(g.pairs[0], MfxBuilder::crc("tBase"));
  EXPECT_EQ(g.pairs[1], MfxBuilder::crc("SSLinear"));
  EXPECT_LINKS(g);
}

// A fragment output of any other semantic than the target is dropped, and so
// is a position output (gl_FragCoord cannot be written).
TEST_F(GeneratorTest, OnlyTheTargetOfAFragmentStructureIsWritten) {
  KX_REQUIRE_GL();
  const u32 out = b.addStructure("PSOut", {at(vec("color", 4, HALF, "SV_Target"), 0), at(vec("extra", 4, HALF, "COLOR", 1), 4),
                                           at(vec("where", 4, FLOAT, "SV_Position"), 8)});
  const u32 vs = b.addFunction(passThroughVertex());
  MfxFunction f;
  f.name = "FSOut";
  f.locals = {structure("o", out, 12)};
  f.result = structure("", out, 12);
  f.pool = {f32bits(1.0f)};
  f.dependencies = {out};
  // lit() takes a kind (2 scalar, 3 vector, 4 matrix), a type, the dimensions and the index of its
  // first word in the pool. This one reads four words from index 0 and becomes a vec4.
  f.body = block({declare(0), expr({var(0), member(0, out), lit(3, HALF, 4, 1, 0), op(ASSIGN)}), return_(expr({var(0)}))});
  // One value for all four components: the pool holds four words.
  f.pool = {f32bits(1.0f), f32bits(0.5f), f32bits(0.25f), f32bits(1.0f)};
  const u32 fs = b.addFunction(f);
  load();
  const GeneratedPair g = generate(vs, fs);
  ASSERT_GE(g.fragmentPairs, 0) << g.error;
  const size_t mainAt = g.fragment.find("void main()");
  ASSERT_NE(mainAt, std::string::npos);
  // Three members are returned, but main has a single assignment: extra and where leave no line
  // behind.
  EXPECT_EQ(g.fragment.substr(mainAt),
            "void main()\n"
            "{\n"
            "\tPSOut _ret = FSOut();\n"
            "\tgl_FragColor = _ret.color;\n"
            "}\n");
  // Even an empty parameter list puts the closing parenthesis on its own line, which the
  // comparison has to match.
  EXPECT_EQ(functionText(g.fragment, "PSOut FSOut("),
            "PSOut FSOut(\n"
            "\t)\n"
            "{\n"
            "\tPSOut o;\n"
            "\to.color=vec4(1.000000,0.500000,0.250000,1.000000);\n"
            "\treturn o;\n"
            "}\n");
  EXPECT_LINKS(g);
}

// A function called from two places is declared once, before its first
// caller; a function without parameters has an empty list; the built-in
// constants keep their own names where they are read.
TEST_F(GeneratorTest, CalledFunctionsAreDeclaredOnceBeforeTheirFirstCaller) {
  KX_REQUIRE_GL();
  const u32 cb = b.addConstantBuffer("CBLimits", 4, {scalar("gl_MaxDrawBuffers", INT)});
  MfxFunction half;
  half.name = "Half";
  half.result = scalar("", FLOAT);
  half.pool = {f32bits(0.5f)};
  half.body = block({return_(expr({lit(2, FLOAT, 1, 1, 0)}))});
  const u32 halfIndex = b.addFunction(half);
  MfxFunction twice;
  twice.name = "Twice";
  twice.inputs = {scalar("x", FLOAT)};
  twice.result = scalar("", FLOAT);
  twice.dependencies = {halfIndex};
  // call() takes the number of arguments and then the package index of the function.
  twice.body = block({return_(expr({var(0), call(0, halfIndex), op(MUL)}))});
  const u32 twiceIndex = b.addFunction(twice);
  MfxFunction f;
  f.name = "FSCalls";
  f.result = vec("", 4, HALF, "SV_Target");
  f.pool = {f32bits(1.0f)};
  // Twice is listed before Half, although Half must be declared first because Twice calls it. The
  // order in the source therefore has to come from following each function's own dependencies, not
  // from this list alone.
  f.dependencies = {twiceIndex, halfIndex, cb};
  // As a stack: Half() is the argument taken by Twice, then come a second Half(), the built-in
  // cast to float and the literal 1.0. construct(4, ...) takes those four values and makes a vec4.
  f.body = block({return_(expr({call(0, halfIndex), call(1, twiceIndex), call(0, halfIndex), obj(cb, 0),
                                cast(2, FLOAT, 1, 1), lit(2, FLOAT, 1, 1, 0), construct(4, 3, HALF, 4, 1)}))});
  const u32 fs = b.addFunction(f);
  const u32 vs = b.addFunction(passThroughVertex());
  load();
  const GeneratedPair g = generate(vs, fs);
  ASSERT_GE(g.fragmentPairs, 0) << g.error;
  // Cuts out everything from the first helper up to the entry function, so that an extra or
  // misplaced declaration between them fails the comparison.
  const size_t from = g.fragment.find("highp float Half(");
  const size_t to = g.fragment.find("vec4 FSCalls(");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(g.fragment.substr(from, to - from),
            "highp float Half(\n"
            "\t)\n"
            "{\n"
            "\treturn 0.500000;\n"
            "}\n"
            "\n"
            "highp float Twice(\n"
            "\thighp float x)\n"
            "{\n"
            "\treturn (x*Half());\n"
            "}\n"
            "\n"
            "\n");
  // The name starts 12 characters into the declaration, so a search from 20 on skips the first
  // one. Calls are written with both parentheses on one line and do not match.
  EXPECT_EQ(g.fragment.find("Half(\n", from + 20), std::string::npos) << "declared twice";
  EXPECT_EQ(g.fragment.find("\nuniform "), std::string::npos) << "a built-in constant was declared";
  EXPECT_NE(g.fragment.find("\treturn vec4(Twice(Half()),Half(),float(gl_MaxDrawBuffers),1.000000);\n"),
            std::string::npos)
      << g.fragment;
  EXPECT_LINKS(g);
}

// Expressions: every two-operand operation in parentheses, whatever the
// precedence; assignments bare; literals; intrinsics under their GLSL names;
// the for statement with its declared counter.
TEST_F(GeneratorTest, StatementsAndExpressions) {
  KX_REQUIRE_GL();
  const u32 vs = b.addFunction(passThroughVertex());
  MfxFunction f;
  f.name = "FSExpr";
  // Names the variables in the order of f.locals below. There are no inputs, so the numbers start
  // at 0; the two lists must stay in step.
  enum { A, B, C, X, V3, U, I };
  f.locals = {scalar("a", HALF), scalar("b", HALF), scalar("c", HALF), scalar("x", HALF),
              vec("v3", 3, HALF), scalar("u", UINT), scalar("i", INT)};
  f.result = vec("", 4, HALF, "SV_Target");
  // 0: 1.0  1-3: 1, 2, 3  4: 255  5: int 0  6: int 4  7: 0.25
  f.pool = {f32bits(1.0f), f32bits(1.0f), f32bits(2.0f), f32bits(3.0f), 255, 0, 4, f32bits(0.25f)};
  // The expected text follows these statements in order. The tokens a b c MUL ADD give (a+(b*c)),
  // while a b ADD c MUL gives ((a+b)*c). Operator 58 takes three operands and becomes the
  // conditional a>b ? a : b; 152 is the unary minus and 143 the increment written after its
  // operand. The literal 255 is UINT and is therefore written as 0xff. for_ takes its initial
  // statements, the condition, the steps and the body, in that order.
  f.body = block({
      declare(A, expr({lit(2, HALF, 1, 1, 7)})),
      declare(B, expr({lit(2, HALF, 1, 1, 7)})),
      declare(C, expr({lit(2, HALF, 1, 1, 7)})),
      declare(X),
      expr({var(X), var(A), var(B), var(C), op(MUL), op(ADD), op(ASSIGN)}),
      expr({var(X), var(A), var(B), op(ADD), var(C), op(MUL), op(ASSIGN)}),
      expr({var(X), var(A), var(B), op(ADD), op(ASSIGN)}),
      expr({var(X), lit(2, HALF, 1, 1, 0), op(ASSIGN)}),
      declare(V3, expr({lit(3, HALF, 3, 1, 1)})),
      declare(U, expr({lit(2, UINT, 1, 1, 4)})),
      expr({var(X), var(A), var(B), var(C), intrinsic(3, 40), op(ASSIGN)}),
      expr({var(X), var(A), var(B), op(GREATER), var(A), var(B), op(58), op(ASSIGN)}),
      expr({var(X), var(A), op(152), op(ASSIGN)}),
      expr({var(X), var(V3), swizzle({1}), var(U), cast(2, HALF, 1, 1), op(ADD), op(ASSIGN)}),
      for_({declare(I, expr({lit(2, INT, 1, 1, 5)}))}, expr({var(I), lit(2, INT, 1, 1, 6), op(LESS)}),
           {expr({var(I), op(143)})}, expr({var(X), var(A), op(ADD_ASSIGN)})),
      return_(expr({var(X), var(X), var(X), lit(2, HALF, 1, 1, 0), construct(4, 3, HALF, 4, 1)})),
  });
  const u32 fs = b.addFunction(f);
  load();
  const GeneratedPair g = generate(vs, fs);
  ASSERT_GE(g.fragmentPairs, 0) << g.error;
  EXPECT_EQ(functionText(g.fragment, "vec4 FSExpr("),
            "vec4 FSExpr(\n"
            "\t)\n"
            "{\n"
            "\tfloat a = 0.250000;\n"
            "\tfloat b = 0.250000;\n"
            "\tfloat c = 0.250000;\n"
            "\tfloat x;\n"
            "\tx=(a+(b*c));\n"
            "\tx=((a+b)*c);\n"
            "\tx=(a+b);\n"
            "\tx=1.000000;\n"
            "\tvec3 v3 = vec3(1.000000,2.000000,3.000000);\n"
            "\tint u = 0xff;\n"
            "\tx=mix(a,b,c);\n"
            "\tx=((a>b)?a:b);\n"
            "\tx=(-a);\n"
            "\tx=(v3.y+float(u));\n"
            "\tfor (int i = 0;(i<4);(i++))\n"
            "\t\tx+=a;\n"
            "\treturn vec4(x,x,x,1.000000);\n"
            "}\n");
  EXPECT_LINKS(g);
}

// A switch becomes if groups inside a block that declares the selector:
// labels sharing a body test together, the default is the final else.
TEST_F(GeneratorTest, ASwitchIsLoweredToIfGroups) {
  KX_REQUIRE_GL();
  const u32 vs = b.addFunction(passThroughVertex());
  MfxFunction f;
  f.name = "FSSwitch";
  f.locals = {scalar("s", INT), scalar("x", HALF)};
  f.result = vec("", 4, HALF, "SV_Target");
  // Pool word 0 is the integer selector value; words 1 to 3 are the floats that the branches
  // assign.
  f.pool = {2, f32bits(1.0f), f32bits(2.0f), f32bits(3.0f)};
  // Builds x = literal, with the value taken from the given pool index.
  auto set = [](u32 poolIndex) { return expr({var(1), lit(2, HALF, 1, 1, poolIndex), op(ASSIGN)}); };
  // leaf(10) is a break. Here each body ends in one, and none of them appears in the result,
  // because the if groups already keep the bodies apart.
  f.body = block({declare(0, expr({lit(2, INT, 1, 1, 0)})), declare(1),
                  switch_(expr({var(0)}), {case_(1), case_(2), set(1), leaf(10), case_(3), set(2), leaf(10), default_(),
                                           set(3), leaf(10)}),
                  return_(expr({var(1), var(1), var(1), var(1), construct(4, 3, HALF, 4, 1)}))});
  const u32 fs = b.addFunction(f);
  load();
  const GeneratedPair g = generate(vs, fs);
  ASSERT_GE(g.fragmentPairs, 0) << g.error;
  // The selector is copied once into _select and tested from there. The extra braces limit its
  // scope, so a second switch in the same function could declare the same name again.
  EXPECT_EQ(functionText(g.fragment, "vec4 FSSwitch("),
            "vec4 FSSwitch(\n"
            "\t)\n"
            "{\n"
            "\tint s = 2;\n"
            "\tfloat x;\n"
            "\t{\n"
            "\tint _select = s;\n"
            "\tif (_select == 1 || _select == 2){\n"
            "\tx=1.000000;\n"
            "\t}\n"
            "\telse if (_select == 3){\n"
            "\tx=2.000000;\n"
            "\t}\n"
            "\telse{\n"
            "\tx=3.000000;\n"
            "\t}\n"
            "\t}\n"
            "\treturn vec4(x,x,x,x);\n"
            "}\n");
  EXPECT_LINKS(g);
}

// The fragment source of a pass keeps only the branch its pass value
// selects for each of the technique's conditions; an "always" condition
// keeps the then branch; the vertex source writes the if as it stands.
TEST_F(GeneratorTest, StaticBranchesFoldPerPass) {
  KX_REQUIRE_GL();
  // Two flags, each one float long, at offsets 0 and 1. Member 0 is bLit and member 1 is bFog in
  // the obj() calls below.
  const u32 cb = b.addConstantBuffer("CBFlags", 4, {scalar("bLit", BOOL), at(scalar("bFog", BOOL), 1)});
  MfxFunction v = passThroughVertex();
  v.dependencies = {cb};
  // The text after the condition is the name under which a technique can list the if as static.
  v.body = block({if_(expr({obj(cb, 1)}, "vertexFog"), expr({var(0), var(0), op(ASSIGN)})),
                  return_(expr({var(0)}))});
  const u32 vs = b.addFunction(v);
  MfxFunction f;
  f.name = "FSBranch";
  f.locals = {vec("c", 4, HALF)};
  f.result = vec("", 4, HALF, "SV_Target");
  f.pool = {f32bits(1.0f), f32bits(0.0f)};
  f.dependencies = {cb};
  // r and g are pool indexes, not colour values: index 0 holds 1.0 and index 1 holds 0.0. So
  // colour(0, 1) is the red vec4(1,0,0,1) and colour(1, 0) the green one.
  auto colour = [](u32 r, u32 g) {
    return expr({var(0), lit(2, HALF, 1, 1, r), lit(2, HALF, 1, 1, g), lit(2, HALF, 1, 1, 1), lit(2, HALF, 1, 1, 0),
                 construct(4, 3, HALF, 4, 1), op(ASSIGN)});
  };
  // The first three ifs bear names that the technique lists, so they fold. The last tests the same
  // flag as "fog" but has no name, so it stays in the source as an ordinary if.
  f.body = block({declare(0), if_(expr({obj(cb, 0)}, "lit"), colour(0, 1), colour(1, 0)),
                  if_(expr({obj(cb, 0)}, "always"), expr({var(0), var(0), op(ADD_ASSIGN)})),
                  if_(expr({obj(cb, 1)}, "fog"), expr({var(0), var(0), op(ADD_ASSIGN)})),
                  if_(expr({obj(cb, 1)}), expr({var(0), var(0), op(ADD_ASSIGN)})), return_(expr({var(0)}))});
  const u32 fs = b.addFunction(f);
  MfxTechnique t;
  t.name = "Default";
  t.vertexShader = vs;
  t.fragmentShader = fs;
  // A condition's place in this list is its bit in the pass value: "lit" is bit 0 and "fog" is bit
  // 2. The entry whose first field is 7 is kept whatever the value.
  t.conditions = {{0, 0, 0, false, 0, "lit"}, {7, 0, 0, false, 0, "always"}, {0, 1, 0, false, 0, "fog"},
                  {0, 1, 0, false, 0, "vertexFog"}};
  // The second number is the pass value. Pass 0 has no bit set, pass 1 has bit 0 for "lit", and
  // pass 2 has 4, which is bit 2 for "fog".
  t.variants = {{5, 0}, {5, 1}, {5, 4}};
  const u32 set = b.addTechniqueSet("TBranch", {t});
  load(0);
  const nShaderPackage::Technique* tq = technique(set);
  ASSERT_NE(tq, nullptr);
  const char* kept = "\tif (_fs_bFog)\n";
  for (u32 pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    const GeneratedPair g = generate(vs, fs, tq, pass);
    ASSERT_GE(g.fragmentPairs, 0) << g.error;
    const std::string red = "\t\tc=vec4(1.000000,0.000000,0.000000,1.000000);\n";
    const std::string green = "\t\tc=vec4(0.000000,1.000000,0.000000,1.000000);\n";
    const std::string body = functionText(g.fragment, "vec4 FSBranch(");
    // Pass 0 takes the green else branch, pass 1 the red one, and pass 2 green plus the fog
    // statement. A folded branch loses its if line but keeps the deeper indentation, hence the two
    // tabs.
    EXPECT_EQ(body,
              "vec4 FSBranch(\n"
              "\t)\n"
              "{\n"
              "\tvec4 c;\n" +
                  (pass == 1 ? red : green) +
                  "\t\tc+=c;\n" +  // always
                  (pass == 2 ? "\t\tc+=c;\n" : "") + kept + "\t\tc+=c;\n" + "\treturn c;\n}\n");
    // The "vertexFog" bit is clear in all three passes, yet the vertex source still holds the
    // test: folding applies to the fragment stage alone.
    EXPECT_NE(g.vertex.find("\tif (_vs_bFog)\n\t\tposition=position;\n"), std::string::npos) << g.vertex;
    EXPECT_LINKS(g);
  }
}

// Where the text would not compile on a conforming compiler, the valid form
// is written: a one-component vector as its scalar, a double as a float, a
// cast as a constructor, a structure value as its constructor, parameters
// and structure members without initialisers, an unsigned literal in
// hexadecimal form, a missing then branch as the empty statement, the call of
// a void function without a result, and the attributes of a structure input.
TEST_F(GeneratorTest, ValidFormsForWhatGLSLESDoesNotHave) {
  KX_REQUIRE_GL();
  MfxMember withDefault = vec("w", 2, FLOAT);
  // GLSL does not allow initialisers in a structure, so these values must not show up in the
  // declaration of Pair.
  withDefault.defaults = {0.5f, 0.25f};
  const u32 pair = b.addStructure("Pair", {at(scalar("k", FLOAT), 0), at(withDefault, 1)});
  const u32 in = b.addStructure("VSIn", {at(vec("p", 4, FLOAT, "POSITION"), 0), at(vec("t", 2, FLOAT, "TEXCOORD"), 4)});
  MfxFunction v;
  v.name = "VSStruct";
  // A structure input has no single attribute. Each member gets its own, and main assembles the
  // value with the structure's constructor before the call.
  v.inputs = {structure("i", in, 6)};
  v.result = vec("", 4, FLOAT, "SV_Position");
  v.dependencies = {in};
  v.body = block({return_(expr({var(0), member(0, in)}))});
  const u32 vs = b.addFunction(v);
  MfxFunction nothing;
  nothing.name = "Nothing";
  nothing.inputs = {scalar("x", FLOAT)};
  nothing.result = voidResult();
  nothing.body = block({});
  const u32 nothingIndex = b.addFunction(nothing);
  MfxFunction f;
  f.name = "FSValid";
  MfxMember tint = vec("tint", 4, HALF);  // no semantic: main passes its default
  tint.defaults = {1.0f, 0.5f, 0.25f, 1.0f};
  MfxMember pairValue = structure("pv", pair, 3);
  // Defaults are a flat list over the members: 2.0 goes to k, then 3.0 and 4.0 to w, giving
  // Pair(2.0, vec2(3.0, 4.0)).
  pairValue.defaults = {2.0f, 3.0f, 4.0f};
  f.inputs = {tint};
  // After the input tint at 0 these are variables 1 to 4. The one-component vector and the double
  // are here for the forms that they must be rewritten to.
  f.locals = {vec("one", 1, HALF), scalar("d", DOUBLE), pairValue, scalar("u", UINT)};
  f.result = vec("", 4, HALF, "SV_Target");
  f.pool = {f32bits(0.5f), 0xffffffffu, f32bits(7.0f), f32bits(8.0f), f32bits(9.0f)};
  f.dependencies = {pair, nothingIndex};
  // declare(3) has no initial value of its own and so falls back on the member's defaults, while
  // structLit(pair, 2) reads pool words 2 to 4, which are 7, 8 and 9. The if has no then branch,
  // and its place must still be filled for the else to be legal.
  f.body = block({declare(1, expr({lit(3, HALF, 1, 1, 0)})), declare(2, expr({var(1), cast(2, DOUBLE, 1, 1)})),
                  declare(3), declare(4, expr({lit(2, UINT, 1, 1, 1)})),
                  expr({var(3), structLit(pair, 2), op(ASSIGN)}),
                  if_(expr({var(1), var(2), op(GREATER)}), none(), expr({var(1), var(2), op(ASSIGN)})),
                  expr({var(2), call(1, nothingIndex)}),
                  return_(expr({var(0), var(1), op(MUL)}))});
  const u32 fs = b.addFunction(f);
  // A second fragment function in the same package, generated later with the same vertex function.
  // leaf(13) is the discard statement.
  MfxFunction quiet;
  quiet.name = "FSDiscard";
  quiet.result = voidResult();
  quiet.body = block({leaf(13)});
  const u32 quietIndex = b.addFunction(quiet);
  load();
  const GeneratedPair g = generate(vs, fs);
  ASSERT_GE(g.fragmentPairs, 0) << g.error;
  EXPECT_NE(g.vertex.find("attribute vec4 POSITION;\nattribute vec2 TEXCOORD;\n"), std::string::npos) << g.vertex;
  EXPECT_NE(g.vertex.find("\tVSIn _arg0 = VSIn(vec4(POSITION),vec2(TEXCOORD));\n"), std::string::npos) << g.vertex;
  EXPECT_NE(g.fragment.find("struct Pair\n{\n\thighp float k;\n\thighp vec2 w;\n};\n"), std::string::npos) << g.fragment;
  EXPECT_NE(g.fragment.find("void Nothing(\n\thighp float x)\n{\n}\n"), std::string::npos) << g.fragment;
  EXPECT_EQ(functionText(g.fragment, "vec4 FSValid("),
            "vec4 FSValid(\n"
            "\tvec4 tint)\n"
            "{\n"
            "\tfloat one = 0.500000;\n"
            "\thighp float d = float(one);\n"
            "\tPair pv = Pair(2.000000,vec2(3.000000,4.000000));\n"
            "\tint u = 0xffffffff;\n"
            "\tpv=Pair(7.000000,vec2(8.000000,9.000000));\n"
            "\tif ((one>d))\n"
            "\t\t;\n"
            "\telse\n"
            "\t\tone=d;\n"
            "\tNothing(d);\n"
            "\treturn (tint*one);\n"
            "}\n");
  EXPECT_NE(g.fragment.find("\tvec4 _arg0 = vec4(1.000000,0.500000,0.250000,1.000000);\n"), std::string::npos)
      << g.fragment;
  EXPECT_LINKS(g);

  // A void function as the fragment function is called without a result.
  const GeneratedPair d = generate(vs, quietIndex);
  ASSERT_GE(d.fragmentPairs, 0) << d.error;
  EXPECT_NE(d.fragment.find("void main()\n{\n\tFSDiscard();\n}\n"), std::string::npos) << d.fragment;
  EXPECT_NE(d.fragment.find("{\n\tdiscard;\n}\n"), std::string::npos) << d.fragment;
  EXPECT_LINKS(d);
}

// Matrices, arrays, loops and the other texture methods.
TEST_F(GeneratorTest, MatricesArraysLoopsAndTextureMethods) {
  KX_REQUIRE_GL();
  MfxMember lights = vec("fLights", 4);
  // Sixteen vec4 take 64 floats. They start at 16, behind the 4 x 4 matrix, and end at 80, where
  // fIndex sits; that makes the buffer 84 floats long.
  lights.elements = 16;
  lights.sizeInFloats = 64;
  MfxMember index = scalar("fIndex", FLOAT);
  index.semanticIndex = 2;  // declared, read and uploaded under the member's own name
  const u32 cb = b.addConstantBuffer("CBWorld", 84, {at(mat("fWorld", 4), 0), at(lights, 16), at(index, 80)});
  // The second argument is the kind of texture, 1 for sampler2D and 2 for samplerCube. The third
  // sets the precision on the uniform: 0 leaves it out, 1 gives mediump and 2 gives highp.
  const u32 cube = b.addTexture("tEnv", 2, 2);
  const u32 flat = b.addTexture("tShadow", 1, 0);
  const u32 smp = b.addSampler("SSEnv");
  MfxFunction v;
  v.name = "VSWorld";
  MfxMember position = vec("pos", 4, FLOAT, "POSITION");
  position.qualifiers = 1u << 9;  // in
  v.inputs = {position};
  MfxMember identity = mat("m", 2, FLOAT);
  // Each column of a matrix default takes four floats, even for a 2 x 2 matrix. Words 0, 1, 4 and
  // 5 are used, which gives mat2(1,0,0,1), and the rest is padding.
  identity.defaults = {1, 0, 0, 0, 0, 1, 0, 0};
  v.locals = {identity, scalar("k", INT)};
  v.result = vec("", 4, FLOAT, "SV_Position");
  v.pool = {0, 3};
  v.dependencies = {cb};
  // Variable 0 is pos, 1 is m and 2 is k. Operators 145 and 144 are the increment and decrement
  // written before the operand, 91 is the array index and 129 is *=. leaf(12) is continue and
  // leaf(10) is break. The for loop has neither condition nor step, so both places stay empty
  // between the semicolons.
  v.body = block({
      declare(1),
      declare(2, expr({lit(2, INT, 1, 1, 0)})),
      while_(expr({var(2), lit(2, INT, 1, 1, 1), op(LESS)}),
             block({expr({var(2), op(145)}), expr({var(0), obj(cb, 1), var(2), op(91), op(ADD_ASSIGN)}), leaf(12)})),
      do_(expr({var(2), op(144)}), expr({var(2), lit(2, INT, 1, 1, 0), op(GREATER)})),
      for_({expr({var(2), lit(2, INT, 1, 1, 1), op(ASSIGN)})}, none(), {}, leaf(10)),
      expr({var(0), obj(cb, 2), op(129)}),
      return_(expr({var(0), obj(cb, 0), op(MUL)})),
  });
  const u32 vs = b.addFunction(v);
  MfxFunction f;
  f.name = "FSTextures";
  f.inputs = {vec("dir", 3, HALF, "TEXCOORD", 0), vec("proj", 4, FLOAT, "TEXCOORD", 1)};
  f.result = vec("", 4, HALF, "SV_Target");
  f.dependencies = {cube, flat, smp};
  // The same method code gives a different function by the kind of texture: 95 is texture2D on a
  // flat texture and textureCube on a cube map. Code 109 is the projected lookup, which takes the
  // vec4 coordinate.
  f.body = block({return_(expr({obj(cube), obj(smp), var(0), method(2, 95), obj(flat), obj(smp), var(1), method(2, 109),
                                op(MUL)}))});
  const u32 fs = b.addFunction(f);
  // The vertex function that feeds the fragment function's inputs.
  const u32 feedOut = b.addStructure("Feed", {at(vec("p", 4, FLOAT, "SV_Position"), 0), at(vec("d", 3, HALF, "TEXCOORD"), 4),
                                              at(vec("q", 4, FLOAT, "TEXCOORD", 1), 8)});
  MfxFunction feed;
  feed.name = "VSFeed";
  feed.inputs = {vec("pos", 4, FLOAT, "POSITION")};
  feed.locals = {structure("o", feedOut, 12)};
  feed.result = structure("", feedOut, 12);
  feed.dependencies = {feedOut};
  feed.body = block({declare(1), expr({var(1), member(0, feedOut), var(0), op(ASSIGN)}),
                     expr({var(1), member(1, feedOut), var(0), swizzle({0, 1, 2}), op(ASSIGN)}),
                     expr({var(1), member(2, feedOut), var(0), op(ASSIGN)}), return_(expr({var(1)}))});
  const u32 feedIndex = b.addFunction(feed);
  load();
  const GeneratedPair g = generate(vs, fs);
  ASSERT_GE(g.fragmentPairs, 0) << g.error;
  std::string log;
  // VSWorld writes no varyings for the inputs of FSTextures, so the two are checked one stage at a
  // time. The pair that is linked uses VSFeed.
  EXPECT_TRUE(compiles(GL_VERTEX_SHADER, g.vertex, &log)) << log << g.vertex;
  EXPECT_TRUE(validatesAsES100(GL_VERTEX_SHADER, g.vertex, &log)) << log;
  EXPECT_TRUE(validatesAsES100(GL_FRAGMENT_SHADER, g.fragment, &log)) << log;
  const GeneratedPair fed = generate(feedIndex, fs);
  EXPECT_NE(fed.vertex.find("\to.d=pos.xyz;\n"), std::string::npos) << fed.vertex;
  EXPECT_LINKS(fed);
  EXPECT_NE(g.vertex.find("//! uniforms\n"
                          "uniform mat4 _vs_fWorld;\n"
                          "uniform vec4 _vs_fLights[16];\n"
                          "uniform float _vs_fIndex;\n"),
            std::string::npos)
      << g.vertex;
  // The product keeps the order of its operands. With the vector on the left, GLSL treats it as a
  // row vector, so swapping the two would change the result.
  EXPECT_EQ(functionText(g.vertex, "vec4 VSWorld("),
            "vec4 VSWorld(\n"
            "\tin vec4 pos)\n"
            "{\n"
            "\tmat2 m = mat2(1.000000,0.000000,0.000000,1.000000);\n"
            "\tint k = 0;\n"
            "\twhile((k<3))\n"
            "\t\t{\n"
            "\t\t\t(++k);\n"
            "\t\t\tpos+=_vs_fLights[k];\n"
            "\t\t\tcontinue;\n"
            "\t\t}\n"
            "\tdo\t\t(--k);\n"
            "\twhile((k>0));\n"
            "\tfor (k=3;;)\n"
            "\t\tbreak;\n"
            "\tpos*=_vs_fIndex;\n"
            "\treturn (pos*_vs_fWorld);\n"
            "}\n");
  EXPECT_NE(g.fragment.find("uniform highp samplerCube _fs_tEnv;\nuniform sampler2D _fs_tShadow;\n"), std::string::npos)
      << g.fragment;
  EXPECT_NE(g.fragment.find("\treturn (textureCube(_fs_tEnv,dir)*texture2DProj(_fs_tShadow,proj));\n"),
            std::string::npos)
      << g.fragment;
  // One sampler used with two textures counts as two pairs, hence four entries: textures at 0 and
  // 2, samplers at 1 and 3.
  ASSERT_EQ(g.fragmentPairs, 2);
  EXPECT_EQ(g.pairs[0], MfxBuilder::crc("tEnv"));
  EXPECT_EQ(g.pairs[2], MfxBuilder::crc("tShadow"));
  EXPECT_EQ(g.pairs[3], MfxBuilder::crc("SSEnv"));
}

// A constant-buffer member with a semantic index is declared, read and
// uploaded under one name: the pass links and the buffer's value reaches
// the uniform the fragment source reads.
TEST_F(GeneratorTest, AMemberWithASemanticIndexIsDeclaredReadAndUploadedUnderOneName) {
  KX_REQUIRE_GL();
  MfxMember tint = vec("fTint", 4, FLOAT);
  // The index must not end up in the name: the uniform is _fs_fTint, not _fs_fTint1.
  tint.semanticIndex = 1;
  const u32 cb = b.addConstantBuffer("CBTint", 4, {tint});
  const u32 vs = b.addFunction(passThroughVertex());
  MfxFunction f;
  f.name = "FSTint";
  f.result = vec("", 4, HALF, "SV_Target");
  f.dependencies = {cb};
  f.body = block({return_(expr({obj(cb, 0)}))});
  const u32 fs = b.addFunction(f);
  // The other checks work on text alone. This one draws its program through the shader, which
  // needs a technique set to find the pass by.
  b.addTechniqueSet("TTint", {mfx::technique("Default", vs, fs)});
  load();
  const GeneratedPair g = generate(vs, fs);
  ASSERT_GE(g.fragmentPairs, 0) << g.error;
  EXPECT_NE(g.fragment.find("uniform highp vec4 _fs_fTint;\n"), std::string::npos) << g.fragment;
  EXPECT_LINKS(g);

  nDraw::Program* program = shader->getProgram(shader->getHandle("TTint"), 0);
  ASSERT_NE(program, nullptr);
  // Activation comes first, because the GL program is then fetched as the current one of this
  // pass.
  ASSERT_TRUE(program->activate(0));
  cGLProgram* gl = program->getCurrentGLProgram();
  ASSERT_NE(gl, nullptr);
  ASSERT_TRUE(gl->isLinked()) << gl->getInfoLog();
  ASSERT_EQ(program->getBindingCount(), 1u);
  // In OpenGL ES 2.0 uniform values go to the program in use, so it must be bound before the
  // upload.
  glUseProgram(gl->getName());
  alignas(16) f32 values[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  // Each slot holds the address of a buffer's values as a 64-bit integer. The array has to stay
  // alive until upload() returns.
  const u64 slots[1] = {u64(reinterpret_cast<uintptr_t>(values))};
  program->upload(slots, nullptr, 0, 1);
  // Uniforms are looked up by the hash of the member's own name, without the stage prefix that the
  // GLSL name carries.
  const cGLProgram::Uniform* uniform = gl->findUniform(MfxBuilder::crc("fTint"));
  ASSERT_NE(uniform, nullptr) << "the uniform does not carry its member's name";
  // Starts at zero, so that a uniform that was not set cannot pass the two comparisons with
  // non-zero values.
  GLfloat sent[4] = {};
  glGetUniformfv(gl->getName(), uniform->location, sent);
  EXPECT_EQ(sent[1], 0.5f);
  EXPECT_EQ(sent[2], 0.75f);
  glUseProgram(0);
}

// Forms that GLSL ES 1.00 does not have: each is written in a form that the
// reference compiler and the driver take, or the pass is refused with a
// message. Variable 0 of each fragment function is its uv input.
TEST_F(GeneratorTest, FormsGLSLES100LacksAreWrittenValidOrRefused) {
  KX_REQUIRE_GL();
  // make() fills in the body of a prepared fragment function. A case with a refused text expects
  // failure with that message; otherwise each entry of written must occur in the source.
  struct Case {
    std::string name;
    std::function<void(MfxBuilder&, MfxFunction&)> make;
    std::vector<std::string> written;  // texts the fragment source holds
    std::string refused = {};          // or the message it is refused with
  };
  // Spreads one scalar variable over a vec4, so that a case can return it as the colour.
  auto colour = [](u32 v) { return expr({var(v), var(v), var(v), var(v), construct(4, 3, HALF, 4, 1)}); };
  // Turns a member into an array of n. The size is right for scalars, which take one float per
  // element.
  auto array = [](MfxMember m, u32 n) {
    m.elements = n;
    m.sizeInFloats = n;
    return m;
  };
  std::vector<Case> cases = {
      {"a switch",
       [&](MfxBuilder&, MfxFunction& f) {
         f.locals = {scalar("s", INT), scalar("x", HALF)};
         f.pool = {2, f32bits(1.0f), f32bits(0.5f)};
         f.body = block({declare(1, expr({lit(2, INT, 1, 1, 0)})), declare(2),
                         switch_(expr({var(1)}), {case_(2), expr({var(2), lit(2, HALF, 1, 1, 1), op(ASSIGN)}), leaf(10),
                                                  default_(), expr({var(2), lit(2, HALF, 1, 1, 2), op(ASSIGN)}),
                                                  leaf(10)}),
                         return_(colour(2))});
       },
       {"\tint _select = s;\n\tif (_select == 2){\n"}},
      {"matrix element selections",
       [&](MfxBuilder&, MfxFunction& f) {
         f.locals = {mat("m", 4, HALF), scalar("x", HALF), vec("d", 4, HALF)};
         // Elements are numbered along the rows, four to a row, while GLSL names the column first.
         // Element 1 is row 0, column 1 and so becomes m[1][0]; 0, 5, 10 and 15 are the diagonal.
         f.body = block({declare(1), declare(2, expr({var(1), matrixElement({1}, 4)})),
                         declare(3, expr({var(1), matrixElement({0, 5, 10, 15}, 4)})),
                         return_(expr({var(3), var(2), op(MUL)}))});
       },
       {"\tfloat x = m[1][0];\n", "\tvec4 d = vec4(m[0][0],m[1][1],m[2][2],m[3][3]);\n"}},
      {"a brace list initialising an array and a vector",
       [&](MfxBuilder&, MfxFunction& f) {
         f.locals = {array(scalar("a", HALF), 2), vec("v", 2, HALF)};
         f.pool = {f32bits(0.25f), f32bits(0.5f), 0, 1};
         // GLSL ES 1.00 has no array constructors, so the array's list becomes one assignment per
         // element after the declaration. The vector's list can stay an initial value as
         // vec2(...).
         f.body = block({declare(1, expr({lit(2, HALF, 1, 1, 0), lit(2, HALF, 1, 1, 1), brace(2)})),
                         declare(2, expr({lit(2, HALF, 1, 1, 0), lit(2, HALF, 1, 1, 1), brace(2)})),
                         return_(expr({var(1), lit(2, INT, 1, 1, 2), op(91), var(1), lit(2, INT, 1, 1, 3), op(91),
                                       var(2), construct(3, 3, HALF, 4, 1)}))});
       },
       {"\tfloat a[2];\n\ta[0]=0.250000;\n\ta[1]=0.500000;\n", "\tvec2 v = vec2(0.250000,0.500000);\n"}},
      {"a brace list that is not an initial value",
       [&](MfxBuilder&, MfxFunction& f) {
         f.locals = {vec("v", 2, HALF)};
         f.pool = {f32bits(0.25f)};
         // Outside a declaration there is no type to build the list for, so the pass is refused.
         f.body = block({declare(1), expr({var(1), lit(2, HALF, 1, 1, 0), lit(2, HALF, 1, 1, 0), brace(2), op(ASSIGN)}),
                         return_(colour(1))});
       },
       {}, "a brace list"},
      {"an array default",
       [&](MfxBuilder&, MfxFunction& f) {
         MfxMember k = array(scalar("k", FLOAT), 3);
         // Defaults of an array take the same route as a brace list: one assignment for each
         // element, written after the declaration.
         k.defaults = {1.0f, 2.0f, 3.0f};
         f.locals = {k};
         f.pool = {0, 1, 2};
         f.body = block({declare(1), return_(expr({var(1), lit(2, INT, 1, 1, 0), op(91), var(1), lit(2, INT, 1, 1, 1),
                                                   op(91), var(1), lit(2, INT, 1, 1, 2), op(91), var(1),
                                                   lit(2, INT, 1, 1, 0), op(91), construct(4, 3, HALF, 4, 1)}))});
       },
       {"\thighp float k[3];\n\tk[0]=1.000000;\n\tk[1]=2.000000;\n\tk[2]=3.000000;\n"}},
      {"an array in a structure value",
       [&](MfxBuilder& b, MfxFunction& f) {
         // A structure constructor would need an array as its argument, and GLSL ES 1.00 cannot
         // write one in an expression. This value is therefore refused instead of split up.
         const u32 s = b.addStructure("SArray", {array(scalar("w", FLOAT), 2)});
         f.locals = {structure("sv", s, 2)};
         f.pool = {f32bits(1.0f), f32bits(2.0f)};
         f.dependencies = {s};
         f.body = block({declare(1, expr({structLit(s, 0)})), return_(expr({var(0), var(0), construct(2, 3, HALF, 4, 1)}))});
       },
       {}, "an array value"},
      {"a 4x3 matrix literal",
       [&](MfxBuilder&, MfxFunction& f) {
         // GLSL ES 1.00 has square matrices only. The literal's twelve values have no constructor
         // to go to; the next case checks the same for a default.
         f.locals = {value("m", 4, FLOAT, 4, 3)};
         f.pool = std::vector<u32>(12, f32bits(1.0f));
         f.body = block({declare(1, expr({lit(4, FLOAT, 4, 3, 0)})), return_(expr({var(0), var(0), construct(2, 3, HALF, 4, 1)}))});
       },
       {}, "a 4x3 matrix"},
      {"a 4x3 matrix default",
       [&](MfxBuilder&, MfxFunction& f) {
         MfxMember m = value("m", 4, FLOAT, 4, 3);
         m.defaults = std::vector<f32>(12, 1.0f);
         f.locals = {m};
         f.body = block({declare(1), return_(expr({var(0), var(0), construct(2, 3, HALF, 4, 1)}))});
       },
       {}, "a 4x3 matrix"},
      {"texture2DLod in a fragment source",
       [&](MfxBuilder& b, MfxFunction& f) {
         const u32 t = b.addTexture("tBase");
         f.pool = {f32bits(0.0f)};
         f.dependencies = {t};
         // In the core language the lookup with an explicit level belongs to the vertex stage. A
         // fragment source needs the extension, so its directive and the EXT name have to appear
         // together.
         f.body = block({return_(expr({obj(t), var(0), lit(2, HALF, 1, 1, 0), intrinsic(3, 92)}))});
       },
       {"#extension GL_EXT_shader_texture_lod : enable\n", "texture2DLodEXT(_fs_tBase,uv,0.000000)"}},
      {"a sampler-state parameter and argument",
       [&](MfxBuilder& b, MfxFunction& f) {
         const u32 smp = b.addSampler("SSLinear");
         MfxFunction shade;
         shade.name = "Shade";
         shade.inputs = {samplerState("s"), scalar("x", HALF)};
         shade.result = scalar("", HALF);
         shade.body = block({return_(expr({var(1)}))});
         const u32 helper = b.addFunction(shade);
         f.pool = {f32bits(0.5f)};
         f.dependencies = {smp, helper};
         // GLSL has no sampler-state type, so both the parameter and the argument in its place
         // vanish. The call still counts two arguments here but is written with one.
         f.body = block({return_(expr({obj(smp), lit(2, HALF, 1, 1, 0), call(2, helper), construct(1, 3, HALF, 4, 1)}))});
       },
       {"float Shade(\n\tfloat x)\n", "\treturn vec4(Shade(0.500000));\n"}},
      {"a sampling through a sampler-state parameter",
       [&](MfxBuilder& b, MfxFunction& f) {
         const u32 t = b.addTexture("tBase");
         MfxFunction fetch;
         fetch.name = "Fetch";
         fetch.inputs = {samplerState("s"), vec("at", 2, FLOAT)};
         fetch.result = vec("", 4, HALF);
         fetch.dependencies = {t};
         // The sampler is a parameter here, so at this sampling no sampler object is known that
         // could be paired with the texture.
         fetch.body = block({return_(expr({obj(t), var(0), var(1), method(2, 95)}))});
         f.dependencies = {b.addFunction(fetch)};
       },
       {}, "sampled through"},
      {"const static",
       [&](MfxBuilder&, MfxFunction& f) {
         MfxMember k = scalar("k", HALF);
         // Two qualifiers are set, and only const survives, as GLSL ES has no static.
         k.qualifiers = (1u << 1) | (1u << 6);
         f.locals = {k};
         f.pool = {f32bits(0.5f)};
         f.body = block({declare(1, expr({lit(2, HALF, 1, 1, 0)})), return_(colour(1))});
       },
       {"\tconst float k = 0.500000;\n"}},
      {"empty conditions and empty statements",
       [&](MfxBuilder&, MfxFunction& f) {
         f.locals = {scalar("x", HALF)};
         f.pool = {f32bits(0.5f)};
         // leaf(0) is an empty statement and none() a missing part. GLSL requires a condition in
         // while and do loops, so a missing one is written as true; the break bodies keep the
         // loops finite.
         f.body = block({declare(1, expr({lit(2, HALF, 1, 1, 0)})),
                         if_(expr({var(1), lit(2, HALF, 1, 1, 0), op(GREATER)}), leaf(0), leaf(0)),
                         while_(none(), leaf(10)), do_(leaf(10), none()), return_(colour(1))});
       },
       {"\tif ((x>0.500000))\n\t\t;\n\telse\n\t\t;\n", "\twhile(true)\n\t\tbreak;\n", "\twhile(true);\n"}},
      {"floats that read back as the same value",
       [&](MfxBuilder&, MfxFunction& f) {
         MfxMember y = scalar("y", FLOAT);
         y.defaults = {1e-7f};
         f.locals = {scalar("x", FLOAT), y};
         // Six decimals are used where they give the exact value. 1e-7 would become 0.000000 and
         // pi would lose a digit, so these get a form that reads back the same. The negative
         // literal is put in parentheses, because a minus directly after the subtraction would
         // read as a decrement.
         f.pool = {f32bits(1e-7f), f32bits(-0.5f), f32bits(3.14159274f)};
         f.body = block({declare(1, expr({lit(2, FLOAT, 1, 1, 0)})), declare(2),
                         expr({var(1), var(1), lit(2, FLOAT, 1, 1, 1), op(SUB), op(ASSIGN)}),
                         expr({var(1), lit(2, FLOAT, 1, 1, 2), op(ADD_ASSIGN)}),
                         return_(expr({var(1), var(2), var(1), var(2), construct(4, 3, HALF, 4, 1)}))});
       },
       {"\thighp float x = 1e-07;\n", "\thighp float y = 1e-07;\n", "\tx=(x-(-0.500000));\n", "\tx+=3.1415927;\n"}},
  };
  // Operators GLSL ES 1.00 does not have: modulo and the bitwise ones.
  const std::vector<std::pair<u32, const char*>> binary = {{37, "%"}, {38, "&"}, {124, "|"}, {94, "^"}, {146, "<<"}, {147, ">>"}};
  // Each operator becomes a case of its own that declares i as 7 op 2 and expects the message to
  // quote the operator.
  for (const auto& [code, text] : binary)
    cases.push_back({std::string("operator ") + text,
                     [code = code](MfxBuilder&, MfxFunction& f) {
                       f.locals = {scalar("i", INT)};
                       f.pool = {7, 2};
                       f.body = block({declare(1, expr({lit(2, INT, 1, 1, 0), lit(2, INT, 1, 1, 1), op(code)})),
                                       return_(expr({var(1), construct(1, 3, HALF, 4, 1)}))});
                     },
                     {}, std::string("\"") + text + "\" has no GLSL ES 1.00 form"});
  const std::vector<std::pair<u32, const char*>> unary = {{126, "~"}, {133, "%="}, {132, "&="}, {134, "|="}, {135, "^="},
                                                          {148, "<<="}, {149, ">>="}};
  for (const auto& [code, text] : unary)
    cases.push_back({std::string("operator ") + text,
                     [code = code](MfxBuilder&, MfxFunction& f) {
                       f.locals = {scalar("i", INT)};
                       f.pool = {7};
                       // Code 126 takes a single operand and gives i = ~i, while the compound
                       // assignments need a target and a value, as in i %= 7.
                       const std::vector<u32> tokens =
                           code == 126 ? std::vector<u32>{var(1), var(1), op(code), op(ASSIGN)}
                                       : std::vector<u32>{var(1), lit(2, INT, 1, 1, 0), op(code)};
                       f.body = block({declare(1, expr({lit(2, INT, 1, 1, 0)})), expr(tokens),
                                       return_(expr({var(1), construct(1, 3, HALF, 4, 1)}))});
                     },
                     {}, std::string("\"") + text + "\" has no GLSL ES 1.00 form"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The loop uses one fixture for all cases, so it runs TearDown itself and then starts a new
    // builder, which makes object indexes begin again. TearDown is thus called before anything is
    // loaded and once more by the framework at the end, and must bear both.
    TearDown();
    b = MfxBuilder();
    // Built before the case adds its objects, so that each fragment function has a vertex function
    // that feeds its uv input.
    const u32 vs = b.addFunction(positionUVVertex("VSForm", addTexturedOutput(b)));
    MfxFunction f;
    f.name = "FSForm";
    f.inputs = {vec("uv", 2, FLOAT, "TEXCOORD")};
    f.result = vec("", 4, HALF, "SV_Target");
    c.make(b, f);
    const u32 fs = b.addFunction(f);
    load();
    const GeneratedPair g = generate(vs, fs);
    // A refusal must show in both places, the negative count and the message. The checks on the
    // text are skipped, since there is none to look at.
    if (!c.refused.empty()) {
      EXPECT_LT(g.fragmentPairs, 0) << g.fragment;
      EXPECT_NE(g.error.find(c.refused), std::string::npos) << g.error;
      continue;
    }
    ASSERT_GE(g.fragmentPairs, 0) << g.error;
    for (const std::string& w : c.written) EXPECT_NE(g.fragment.find(w), std::string::npos) << w << "\n" << g.fragment;
    // GLSL reserves names with two underscores in a row, so the generator's own names, such as
    // _select, start with one.
    EXPECT_EQ(g.fragment.find("__"), std::string::npos) << "a reserved name\n" << g.fragment;
    EXPECT_LINKS(g);
  }
}

// The generator tests check their texts with the reference compiler: it
// must take GLSL ES 1.00 of each stage and refuse what that version lacks.
TEST(ReferenceCompiler, TakesGLSLES100AndRefusesWhatItLacks) {
  // The validator is an external tool, so the test is skipped where it is not installed.
  if (!haveReferenceCompiler()) GTEST_SKIP() << "glslangValidator is not installed";
  const std::string vertex = "attribute vec4 POSITION;\nvoid main()\n{\n\tgl_Position = POSITION;\n}\n";
  const std::string fragment = "precision mediump float;\nvoid main()\n{\n\tgl_FragColor = vec4(1.0);\n}\n";
  std::string log;
  EXPECT_TRUE(validatesAsES100(GL_VERTEX_SHADER, vertex, &log)) << log;
  EXPECT_TRUE(validatesAsES100(GL_FRAGMENT_SHADER, fragment, &log)) << log;
  // The same source that passed as a fragment shader must fail here, which shows that the stage
  // argument is taken into account.
  EXPECT_FALSE(validatesAsES100(GL_VERTEX_SHADER, fragment, &log)) << "gl_FragColor in a vertex source";
  // Shows that the reference compiler itself rejects a double underscore, the rule that the
  // generator tests check for by text search.
  const std::string reserved = "precision mediump float;\nvoid main()\n{\n\tint __select = 1;\n\tgl_FragColor = vec4(1.0);\n}\n";
  EXPECT_FALSE(validatesAsES100(GL_FRAGMENT_SHADER, reserved, &log));
  // The message names the variable, so the refusal comes from the reserved name and not from
  // something else in the source.
  EXPECT_NE(log.find("__select"), std::string::npos) << log;
}

// Functions that do not fit the bounds or whose data is out of range fail
// with a message and leave neither text nor pairs.
TEST(GeneratorLimits, AFunctionThatDoesNotFitFailsCleanly) {
  struct Case {
    const char* name;
    std::function<void(MfxBuilder&, MfxFunction&)> make;
    const char* message;
    // Only the cases about small buffers override these two; the others run with the sizes of the
    // shader class, so that their failure cannot come from lack of room.
    u32 textSize = sShader::TEXT_SIZE;
    u32 pairCapacity = sShader::PAIR_CAPACITY;
  };
  // Gives n operands and no operator. None is ever taken off the stack, so 33 of them exceed the
  // 32 it holds.
  auto names = [](u32 n) {
    std::vector<u32> t;
    for (u32 i = 0; i < n; ++i) t.push_back(var(0));
    return t;
  };
  const std::vector<Case> cases = {
      {"text beyond the buffer",
       [](MfxBuilder&, MfxFunction& f) {
         std::vector<MfxNode> many;
         // Each statement takes about 10 bytes, a tab, v=(v+v); and a line end. 8000 of them make
         // 80,000, past the 65,536 of the buffer.
         for (int i = 0; i < 8000; ++i) many.push_back(expr({var(0), var(0), var(0), op(ADD), op(ASSIGN)}));
         f.body = block(std::move(many));
       },
       "the source does not fit in 65536 bytes"},
      {"a small buffer", [](MfxBuilder&, MfxFunction&) {}, "the source does not fit in 64 bytes", 64},
      {"more pairs than the buffer holds",
       [](MfxBuilder& b, MfxFunction& f) {
         const u32 t = b.addTexture("tA"), smp = b.addSampler("sA");
         f.dependencies = {t, smp};
         // The same texture and sampler are used twice. The second use already exceeds a capacity
         // of 1, so repeated pairs are not merged.
         f.body = block({expr({var(0), obj(t), obj(smp), var(0), swizzle({0, 1}), method(2, 95), op(ASSIGN)}),
                         expr({var(0), obj(t), obj(smp), var(0), swizzle({0, 1}), method(2, 95), op(ASSIGN)})});
       },
       "more than 1 texture-sampler pairs", sShader::TEXT_SIZE, 1},
      {"more than 32 operands", [&](MfxBuilder&, MfxFunction& f) { f.body = block({expr(names(33))}); },
       "more than 32 operands"},
      {"more than 4,097 tokens",
       [&](MfxBuilder&, MfxFunction& f) {
         std::vector<u32> t = {var(0)};
         // The list itself has 1 + 1100 * 2 = 2201 tokens. Written out, each sum adds a sign, an
         // operand and two parentheses, 1 + 1100 * 4 = 4401 in all, which is past 4097.
         for (int i = 0; i < 1100; ++i) t.insert(t.end(), {var(0), op(ADD)});
         f.body = block({expr(t)});
       },
       "longer than 4097 tokens"},
      {"an operator without its operands",
       [](MfxBuilder&, MfxFunction& f) { f.body = block({expr({var(0), op(ADD)})}); }, "lacks its operands"},
      {"a variable beyond the function's",
       [](MfxBuilder&, MfxFunction& f) { f.body = block({expr({var(9)})}); }, "variable 9 is not in the function"},
      {"an object beyond the table",
       [](MfxBuilder&, MfxFunction& f) { f.body = block({expr({obj(500)})}); }, "object 500 is not in the package"},
      {"a literal beyond the pool",
       [](MfxBuilder&, MfxFunction& f) {
         f.pool = {0};
         f.body = block({expr({lit(2, FLOAT, 1, 1, 5)})});
       },
       "literal 5 is beyond the constant pool"},
      {"a member beyond the buffer",
       [](MfxBuilder& b, MfxFunction& f) {
         // The buffer has member 0 alone, so asking for member 7 must fail with the buffer's name
         // in the message.
         const u32 cb = b.addConstantBuffer("CB", 4, {vec("fA", 4)});
         f.body = block({expr({obj(cb, 7)})});
       },
       "member 7 is not in CB"},
      {"an unknown intrinsic", [](MfxBuilder&, MfxFunction& f) { f.body = block({expr({intrinsic(0, 200)})}); },
       "intrinsic 200 is not known"},
      {"a structure that holds itself",
       [](MfxBuilder& b, MfxFunction& f) {
         // The loader refuses such a default; a literal from the pool comes to the writer.
         const u32 self = b.addStructure("Loop", {structure("inner", 2, 4)});  // index 2: itself
         // Four words, as many as the size given for the inner structure, so the failure comes
         // from the nesting and not from a short pool.
         f.pool = {1, 2, 3, 4};
         f.body = block({expr({structLit(self, 0)})});
       },
       "structures nest deeper than 16"},
      {"an unsupported texture method",
       [](MfxBuilder& b, MfxFunction& f) {
         const u32 t = b.addTexture("tVolume", 3), smp = b.addSampler("sV");
         f.body = block({expr({obj(t), obj(smp), var(0), method(2, 95)})});
       },
       "texture method 95 on a texture of type 3 is not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MfxBuilder b;
    b.addEmpty();  // index 1, so that the cases' own objects start at 2
    MfxFunction f;
    f.name = "FSLimit";
    f.inputs = {vec("v", 4, HALF, "COLOR")};
    f.result = vec("", 4, HALF, "SV_Target");
    // The default body is valid, so a case that leaves it alone fails for its buffer size only.
    f.body = block({return_(expr({var(0)}))});
    c.make(b, f);
    const u32 fs = b.addFunction(f);
    const std::vector<u8> file = b.build();
    auto* package = new rShader;
    ASSERT_TRUE(package->loadImage(file.data(), file.size()));
    sShader shader(package, 1);
    // Filled with x so that the check of text[0] at the end proves the generator wrote the
    // terminator itself.
    std::vector<char> text(c.textSize, 'x');
    // Two words for each pair, and two more beyond the capacity.
    std::vector<u32> pairs(c.pairCapacity * 2 + 2, 0xdead);
    char error[256] = {};
    const auto* function = static_cast<const nShaderPackage::Shader*>(package->getObject(fs));
    // Called directly rather than through the fixture, so that a case can choose both capacities.
    // No technique is given, so no branch folds.
    EXPECT_EQ(sShader::generateFragmentShader(&shader, text.data(), function, c.textSize, pairs.data(),
                                              c.pairCapacity, nullptr, 0, error, sizeof error),
              -1);
    EXPECT_NE(std::string(error).find(c.message), std::string::npos) << error;
    EXPECT_EQ(text[0], 0) << "text left behind";
    package->release();
  }
}

// A call cycle between two functions ends: each is declared once.
TEST_F(GeneratorTest, ACallCycleIsWalkedOnce) {
  MfxFunction a, c;
  a.name = "A";
  a.result = scalar("", HALF);
  // The two functions refer to each other, so their indexes must be written down before they
  // exist. They are the first objects added: A gets 1 and B gets 2.
  a.dependencies = {2, 0x1000 | 2};  // B, and B again with high bits set
  a.body = block({return_(expr({call(0, 2)}))});
  c.name = "B";
  c.result = scalar("", HALF);
  c.dependencies = {1};
  c.body = block({return_(expr({call(0, 1)}))});
  const u32 ai = b.addFunction(a);
  b.addFunction(c);
  MfxFunction f;
  f.name = "FSCycle";
  f.result = vec("", 4, HALF, "SV_Target");
  f.dependencies = {ai};
  f.body = block({return_(expr({call(0, ai), construct(1, 3, HALF, 4, 1)}))});
  const u32 fs = b.addFunction(f);
  load();
  std::string error;
  // GLSL forbids recursion, so this text could not compile. It is only searched, which is why the
  // test needs no GL context.
  const std::string text = fragmentSource(fs, nullptr, 0, &error);
  ASSERT_FALSE(text.empty()) << error;
  // The first and the last hit being the same means that the declaration is not repeated.
  EXPECT_EQ(text.find("float A("), text.rfind("float A("));
  EXPECT_EQ(text.find("float B("), text.rfind("float B("));
  // The walk starts at A and goes to its dependency B first. B leads back to A, which is already
  // being visited, so B is written and A follows.
  EXPECT_LT(text.find("float B("), text.find("float A("));
}

// The technique has a single variant, so pass 0 is the only one. Asking for pass 5 must give an
// empty text and a message with the pass and the technique's name.
TEST_F(GeneratorTest, APassOutsideTheTechniqueFails) {
  const u32 vs = b.addFunction(passThroughVertex());
  const u32 fs = b.addFunction(whiteFragment("FSOne"));
  MfxTechnique t;
  t.name = "Default";
  t.vertexShader = vs;
  t.fragmentShader = fs;
  t.variants = {{0, 0}};
  const u32 set = b.addTechniqueSet("TOne", {t});
  load();
  std::string error;
  EXPECT_TRUE(fragmentSource(fs, technique(set), 5, &error).empty());
  EXPECT_NE(error.find("pass 5 is not in technique Default"), std::string::npos) << error;
}

}  // namespace
