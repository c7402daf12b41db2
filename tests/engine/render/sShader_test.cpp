/*
 * Builds small shader packages and checks how sShader turns their names into handles, and how it
 * serves defaults, binding tables and GL programs from them. A fixture test fills the builder b,
 * calls load() and then queries shader, so objects must be added before load(); a second package
 * in the same test needs TearDown() first. Handles keep an object's table index in their low 12
 * bits, and SHADER_HANDLE_HOLDER keeps a resolved handle together with the package generation.
 * Tests that inspect programs start with KX_REQUIRE_GL. The last test goes through the resource
 * manager instead of the package fixture.
 */
#include "engine/render/sShader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/render/cDraw.h"
#include "engine/render/cGLProgram.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/nDrawMaterial.h"
#include "engine/render/nDrawProgram.h"
#include "engine/render/nDrawTexture.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/support/KxResourceFixture.h"

namespace {

using namespace kxtest;
using namespace kxtest::mfx;

// Two names whose CRCs share the low 20 bits, the part a handle keeps.
std::pair<std::string, std::string> collidingNames() {
  // Maps the low 20 bits of a CRC to the first name that had them. With 2^20 possible keys the
  // loop must end by the pigeonhole rule, and a birthday collision is to be expected after little
  // more than a thousand names.
  std::unordered_map<u32, std::string> seen;
  for (u32 i = 0;; ++i) {
    const std::string name = "tCollide" + std::to_string(i);
    const u32 key = MfxBuilder::crc(name) & 0xfffff;
    auto [it, fresh] = seen.emplace(key, name);
    // The earlier name comes first in the pair; the numeric suffix guarantees that the two names
    // differ.
    if (!fresh) return {it->second, name};
  }
}

using ShaderTest = ShaderPackageFixture;

// Tag that, with __LINE__, gives a holder its own type and so its own static mHandle. Two holders
// declared with the same tag on one line would share their cached value.
struct Sites {};

// A handle is the CRC shifted left by 12 with the table index below it. The shift drops the CRC's
// top 12 bits, which is why names that agree in the low 20 can collide.
TEST_F(ShaderTest, ObjectHandlesAndTheirHolders) {
  const auto [first, second] = collidingNames();
  const u32 cb = b.addConstantBuffer("CBMaterial", 4, {vec("fDiffuse", 4)});
  const u32 hit = b.addTexture(first);
  // Added straight after the first name, so it takes the next table index; the hit + 1 below
  // depends on that.
  b.addTexture(second);
  load();
  EXPECT_EQ(shader->getHandle("CBMaterial"), (MfxBuilder::crc("CBMaterial") << 12) | cb);
  // Names are matched by their whole CRC, so each finds its own object; the
  // 20 bits their handles keep collide, and a rebind finds the first of them.
  const u32 firstHandle = shader->getHandle(first.c_str()), secondHandle = shader->getHandle(second.c_str());
  EXPECT_EQ(firstHandle & 0xfff, hit);
  EXPECT_EQ(secondHandle & 0xfff, hit + 1);
  EXPECT_EQ(firstHandle & ~0xfffu, secondHandle & ~0xfffu);
  EXPECT_EQ(shader->rebindHandle(secondHandle), firstHandle);
  EXPECT_EQ(shader->getHandle("tNowhere"), 0u);

  using Holder = SHADER_HANDLE_HOLDER<Sites, __LINE__>;
  // mHandle holds the package generation in its high 32 bits and the handle in its low 32, so a
  // miss is stored as the generation with a zero low half.
  EXPECT_EQ(Holder::get("tNowhere"), 0u);
  // A failed lookup is kept as 0 for this package, not looked up again.
  EXPECT_EQ(Holder::mHandle.load(), u64(sShader::getGeneration()) << 32);
  using Found = SHADER_HANDLE_HOLDER<Sites, __LINE__>;
  EXPECT_EQ(Found::get("CBMaterial"), shader->getHandle("CBMaterial"));
  // Once resolved, the name argument no longer matters. A call site must therefore use its holder
  // for one name.
  EXPECT_EQ(Found::get("something else"), shader->getHandle("CBMaterial")) << "a holder resolves once";
}

// A member handle packs, from the top: the buffer's index from bit 22, the offset in floats in
// bits 12 to 21, the vector width less one in bits 10 and 11, a field in bits 8 and 9 that is 0
// for a vector and 3 for the 4 x 4 matrix, and the element count in the low 8 bits.
TEST_F(ShaderTest, MemberHandlesPackTheMembersShape) {
  MfxMember lights = vec("fLights", 4);
  lights.elements = 16;
  lights.sizeInFloats = 64;
  // Offsets count floats: the colour takes 0 to 3, the matrix 4 to 19 and the 16 four-float lights
  // 20 to 83, which gives the buffer size of 84.
  const u32 first = b.addConstantBuffer("CBFirst", 84, {at(vec("fColor", 4), 0), at(mat("fWorld", 4), 4), at(lights, 20)});
  // Repeats fColor in a later buffer, to show that a lookup by member name alone stops at the
  // first match.
  b.addConstantBuffer("CBSecond", 4, {at(vec("fColor", 4), 0)});
  load();
  const u32 colour = shader->getMemberHandle("fColor");
  EXPECT_EQ(colour >> 22, first) << "the first buffer in table order";
  EXPECT_EQ((colour >> 10) & 3, 3u);
  EXPECT_EQ((colour >> 8) & 3, 0u);
  EXPECT_EQ(colour & 0xff, 1u);
  const u32 world = shader->getMemberHandle("fWorld");
  EXPECT_EQ((world >> 12) & 0x3ff, 4u);
  EXPECT_EQ((world >> 10) & 3, 3u);
  EXPECT_EQ((world >> 8) & 3, 3u);
  const u32 array = shader->getMemberHandle("fLights");
  EXPECT_EQ(array & 0xff, 16u);
  EXPECT_EQ((array >> 12) & 0x3ff, 20u);
  EXPECT_EQ(shader->getMemberHandle("fNowhere"), 0u);
  using Holder = SHADER_HANDLE_HOLDER<Sites, __LINE__>;
  EXPECT_EQ(Holder::getMember("fLights"), array);
}

TEST_F(ShaderTest, TechniqueIndicesAndAMissingTechniqueLooksUpAgain) {
  const u32 vs = b.addFunction(passThroughVertex());
  const u32 fs = b.addFunction(whiteFragment("FS"));
  MfxTechnique t0, t1;
  t0.name = "Default";
  t1.name = "AlphaMask";
  // Both techniques share one pair of functions, so nothing but name and program index tells them
  // apart.
  t0.vertexShader = t1.vertexShader = vs;
  t0.fragmentShader = t1.fragmentShader = fs;
  t0.variants = t1.variants = {{0, 0}};
  t1.programIndex = 1;
  const u32 set = b.addTechniqueSet("TMaterial", {t0, t1});
  load();
  const u32 handle = shader->getHandle("TMaterial");
  EXPECT_EQ(shader->getTechniqueIndex(handle, "AlphaMask"), 1);
  EXPECT_EQ(shader->getTechniqueIndex(handle, "Missing"), -1);
  // FS names a function, so its handle is valid but has no techniques to search; the result is the
  // same -1 as for an unknown name.
  EXPECT_EQ(shader->getTechniqueIndex(shader->getHandle("FS"), "Default"), -1) << "not a technique set";
  using Holder = SHADER_HANDLE_HOLDER<Sites, __LINE__>;
  EXPECT_EQ(Holder::get(handle, "Missing"), -1);
  // Index 0 is a valid technique, so a miss can't be stored as 0 as it is for handles; the low
  // half holds -1 as an unsigned value instead.
  EXPECT_EQ(u32(Holder::mHandle.load()), ~0u) << "kept unresolved";
  EXPECT_EQ(Holder::get(handle, "Missing"), -1);
  using Found = SHADER_HANDLE_HOLDER<Sites, __LINE__>;
  EXPECT_EQ(Found::get(handle, "AlphaMask"), 1);
  EXPECT_EQ(u32(Found::mHandle.load()), 1u);
  (void)set;
}

TEST_F(ShaderTest, AStoredHandleIsReboundToTheObjectsNewIndex) {
  b.addTexture("tFirst");
  b.addTexture("tMoved");
  load();
  const u32 stored = shader->getHandle("tMoved");
  // The first object added gets index 1, so the second has 2.
  ASSERT_EQ(stored & 0xfff, 2u);
  // Drops the first package before another is loaded. The framework runs TearDown() again after
  // the test body, so it has to stand more than one call.
  TearDown();
  // A fresh builder is needed because the old one still holds the first package's objects.
  b = MfxBuilder();
  b.addTexture("tFirst");
  b.addSampler("sOther");
  b.addEmpty();
  const u32 moved = b.addTexture("tMoved");
  load();
  // Rebinding keeps the upper 20 bits and replaces the index, so a stale index in a stored handle
  // does no harm as long as the name still exists.
  EXPECT_EQ(shader->rebindHandle(stored), (stored & ~0xfffu) | moved);
  EXPECT_EQ(shader->rebindHandle(MfxBuilder::crc("tGone") << 12), 0u);
}

TEST_F(ShaderTest, SlotDefaultsByKind) {
  std::array<u8, 32> description{};
  description[0] = 5;
  const u32 cb = b.addConstantBuffer("CBColor", 4, {vec("fColor", 4)}, {0.25f, 0.5f, 0.75f, 1.0f});
  const u32 sampler = b.addSampler("SSLinear", description);
  const u32 layout = b.addInputLayout("IAPos", {{"POSITION", 0, 1, 3, 0}});
  const u32 texture = b.addTexture("tBase");
  // First index and count: objects 1 to 3 are the constant buffer, the sampler and the layout. The
  // texture, at index 4, stays outside.
  b.setDefaultRange(1, 3);
  load();
  const auto* data = static_cast<const f32*>(shader->getDefault(shader->getHandle("CBColor")));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data[2], 0.75f);
  // The bare table index is passed here, while the constant buffer above was looked up by its full
  // handle; getDefault accepts both.
  auto* state = static_cast<nDraw::SamplerState*>(shader->getDefault(sampler));
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(kxCast<nDraw::SamplerState>(state), state);
  EXPECT_EQ(state->getFilter(), 5u);
  EXPECT_EQ(shader->getDefault(layout), shader->getInputLayout(shader->getHandle("IAPos")));
  EXPECT_NE(shader->getDefault(layout), nullptr);
  EXPECT_EQ(shader->getDefault(texture), nullptr);
  // An index past the end of the table gives null, just like a kind without a default.
  EXPECT_EQ(shader->getDefault(999), nullptr);
  // Every draw context starts from the default range.
  cDraw draw;
  // The context records into this array, so it must outlive the recording.
  std::vector<cDraw::Tag> tags(64);
  draw.begin(tags.data(), u32(tags.size()));
  EXPECT_EQ(draw.getSlot(shader->getHandle("CBColor")).value, shader->getDefault(cb));
  EXPECT_EQ(draw.getSlot(sampler).value, state);
  EXPECT_EQ(draw.getSlot(texture).value, nullptr);
  EXPECT_EQ(shader->getDefaultFirst(), 1u);
  EXPECT_EQ(shader->getDefaultCount(), 3u);
}

// Races eight threads on a holder that is still unresolved; whichever stores first, they must all
// return the same handle.
TEST_F(ShaderTest, ConcurrentFirstUsersAgreeOnOneHandle) {
  b.addTexture("tShared");
  load();
  using Holder = SHADER_HANDLE_HOLDER<Sites, __LINE__>;
  std::atomic<bool> go{false};
  // Sized before the threads start, so no reallocation can happen while they write, and each
  // thread writes just its own element.
  std::vector<u32> seen(8, 0);
  std::vector<std::thread> threads;
  for (u32 i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      // Spins until the flag is set, so that thread start-up time doesn't spread out the first
      // calls.
      while (!go.load(std::memory_order_acquire)) {
      }
      seen[i] = Holder::get("tShared");
    });
  go.store(true, std::memory_order_release);
  // Joining makes the threads' writes to seen visible here; reading it earlier would be a data
  // race.
  for (std::thread& t : threads) t.join();
  for (u32 v : seen) EXPECT_EQ(v, shader->getHandle("tShared"));
}

// The bindings of a technique: the constant buffers, textures and sampler
// states of both functions and the functions they call, each object once.
TEST_F(ShaderTest, TheBindingTableOfATechnique) {
  KX_REQUIRE_GL();
  const u32 cb = b.addConstantBuffer("CBShared", 4, {vec("fShared", 4)});
  const u32 tex = b.addTexture("tDetail");
  const u32 smp = b.addSampler("SSDetail");
  const u32 tex2 = b.addTexture("tMask");
  // A structure is listed as a dependency but occupies no slot, so it must not show up in the
  // table.
  const u32 structure = b.addStructure("SUnused", {vec("v", 4)});
  MfxFunction helper;
  helper.name = "Helper";
  helper.result = scalar("", 2);
  helper.pool = {f32bits(0.5f)};
  // The body returns a plain literal, so these bindings can come from the dependency list alone.
  // Here cb repeats a dependency of the vertex function.
  helper.dependencies = {tex, smp, cb};
  helper.body = block({return_(expr({lit(2, 2, 1, 1, 0)}))});
  const u32 helperIndex = b.addFunction(helper);
  MfxFunction v = passThroughVertex();
  v.dependencies = {cb, helperIndex, structure};
  const u32 vs = b.addFunction(v);
  MfxFunction f = whiteFragment("FS");
  f.dependencies = {cb, tex2, smp};
  const u32 fs = b.addFunction(f);
  MfxTechnique t;
  t.name = "Default";
  t.vertexShader = vs;
  t.fragmentShader = fs;
  t.variants = {{0, 0}};
  b.addTechniqueSet("TBind", {t});
  load();
  nDraw::Program* program = shader->getProgram(shader->getHandle("TBind"), 0);
  ASSERT_NE(program, nullptr);
  // Order of first meeting, as slot and kind (0 constant buffer, 1 texture, 3 sampler). The vertex
  // function gives cb, then its helper gives tex and smp; the fragment function adds tex2, since
  // its cb and smp are already listed.
  const std::vector<std::pair<u32, u32>> expected = {{cb, 0}, {tex, 1}, {smp, 3}, {tex2, 1}};
  ASSERT_EQ(program->getBindingCount(), expected.size());
  for (u32 i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(program->getBindings()[i].getSlot(), expected[i].first) << i;
    EXPECT_EQ(program->getBindings()[i].getKind(), expected[i].second) << i;
  }
  EXPECT_EQ(program->getBindings()[1].crc, MfxBuilder::crc("tDetail"));
}

// With the lazy flag only each technique's default pass is made at set-up;
// another pass is made when it is first activated. Without it every pass is.
TEST_F(ShaderTest, LazyPassesAreMadeOnFirstUse) {
  KX_REQUIRE_GL();
  const u32 vs = b.addFunction(passThroughVertex());
  MfxFunction f;
  f.name = "FS";
  f.result = vec("", 4, 2, "SV_Target");
  f.pool = {kxtest::mfx::f32bits(1.0f)};
  f.body = block({return_(expr({lit(3, 2, 4, 1, 0)}))});
  f.pool = {f32bits(1), f32bits(1), f32bits(1), f32bits(1)};
  const u32 fs = b.addFunction(f);
  MfxTechnique t;
  t.name = "Default";
  t.vertexShader = vs;
  t.fragmentShader = fs;
  // Mask and value pairs. Passes 0 and 2 have equal pairs but still count as separate passes with
  // their own program slots.
  t.variants = {{1, 0}, {1, 1}, {1, 0}};
  t.defaultVariant = 1;
  b.addTechniqueSet("TLazy", {t});
  load(1);
  nDraw::Program* program = shader->getProgram(shader->getHandle("TLazy"), 0);
  ASSERT_NE(program, nullptr);
  EXPECT_TRUE(program->isReady());
  EXPECT_EQ(program->getVariantCount(), 3u);
  EXPECT_EQ(program->getCurrentVariant(), 1u);
  EXPECT_EQ(program->getGLProgram(0), nullptr);
  ASSERT_NE(program->getGLProgram(1), nullptr);
  EXPECT_TRUE(program->getGLProgram(1)->isLinked()) << program->getGLProgram(1)->getInfoLog();
  EXPECT_EQ(program->getVariant(1)->mask, 1u);
  EXPECT_EQ(program->getVariant(1)->value, 1u);
  // Activating makes the missing pass and also makes it the current one.
  EXPECT_TRUE(program->activate(2));
  ASSERT_NE(program->getGLProgram(2), nullptr);
  EXPECT_TRUE(program->getGLProgram(2)->isLinked());
  EXPECT_EQ(program->getCurrentVariant(), 2u);
  // Valid passes are 0 to 2; one past the end is refused.
  EXPECT_FALSE(program->activate(3));
  EXPECT_EQ(shader->getProgramCount(), 1u);

  // A reference for a caller that keeps the program.
  nDraw::Program* ref = shader->getProgramRef(shader->getHandle("TLazy"), 0);
  EXPECT_EQ(ref, program);
  // getProgram added no reference, so the count is the one already held plus the one from
  // getProgramRef, which the caller has to release.
  EXPECT_EQ(program->getRefCount(), 2);
  ref->release();

  // Loads the same builder contents without the lazy flag. The program must be fetched again,
  // because the old pointer belongs to the package just torn down.
  TearDown();
  load(0);
  program = shader->getProgram(shader->getHandle("TLazy"), 0);
  for (u32 pass = 0; pass < 3; ++pass) EXPECT_NE(program->getGLProgram(pass), nullptr) << pass;
  EXPECT_NE(kxCast<nDraw::MaterialNull>(shader->getNullMaterial()), nullptr);
  EXPECT_FALSE(shader->getNullMaterial()->setupDraw(nullptr));
}

// A pass whose sources do not compile is kept without a usable program, with
// the compiler's log; one whose pairs do not fit is not made at all.
TEST_F(ShaderTest, PassesThatCannotBeMadeAreReported) {
  KX_REQUIRE_GL();
  // The failures below are intended.
  programsMeantToCompile = false;
  const u32 vs = b.addFunction(passThroughVertex());
  MfxFunction bad;
  bad.name = "FSBad";
  bad.result = vec("", 4, 2, "SV_Target");
  bad.body = block({return_(expr({intrinsic(0, 14)}))});  // "clip": no such GLSL function
  const u32 badIndex = b.addFunction(bad);
  MfxFunction many;
  many.name = "FSMany";
  many.inputs = {vec("uv", 2, 1, "TEXCOORD")};
  many.result = vec("", 4, 2, "SV_Target");
  std::vector<u32> sum;
  // One texture more than the limit of 32. Each sample uses a texture of its own, so no two pairs
  // can be merged.
  for (u32 i = 0; i < 33; ++i) {
    const u32 t = b.addTexture("tMany" + std::to_string(i));
    many.dependencies.push_back(t);
    sum.insert(sum.end(), {obj(t), obj(t), var(0), method(2, 95)});
    // The expression is in postfix order: a binary operator follows every sample but the first, so
    // 33 samples and 32 operators leave one value.
    if (i) sum.push_back(op(43));
  }
  many.body = block({return_(expr(sum))});
  const u32 manyIndex = b.addFunction(many);
  MfxTechnique t0, t1;
  t0.name = "Bad";
  t0.vertexShader = t1.vertexShader = vs;
  t0.fragmentShader = badIndex;
  t1.name = "Many";
  t1.fragmentShader = manyIndex;
  t1.programIndex = 1;
  t0.variants = t1.variants = {{0, 0}};
  b.addTechniqueSet("TFail", {t0, t1});
  load();
  nDraw::Program* badProgram = shader->getProgram(shader->getHandle("TFail"), 0);
  ASSERT_NE(badProgram, nullptr);
  // A failed compile still leaves a GL program object, because it carries the log; callers must
  // test isLinked() and not just for null.
  ASSERT_NE(badProgram->getGLProgram(0), nullptr);
  EXPECT_FALSE(badProgram->getGLProgram(0)->isLinked());
  EXPECT_NE(std::string(badProgram->getGLProgram(0)->getInfoLog()), "");
  nDraw::Program* manyProgram = shader->getProgram(shader->getHandle("TFail"), 1);
  ASSERT_NE(manyProgram, nullptr);
  // With too many pairs there is no GL program to ask, so the reason is read from getLastError,
  // which names technique and pass.
  EXPECT_EQ(manyProgram->getGLProgram(0), nullptr);
  char error[192];
  shader->getLastError(error, sizeof error);
  EXPECT_NE(std::string(error).find("Many pass 0: more than 32 texture-sampler pairs"), std::string::npos) << error;
}

class ShaderPackageResourceTest : public KxResourceFixture {};

// The system requests its package from the resource manager and holds it
// for its life.
TEST_F(ShaderPackageResourceTest, ThePackageComesFromTheResourceManager) {
  MfxBuilder b;
  b.addTexture("tBase");
  b.setIdentity(0x12345678);
  const std::vector<u8> file = b.build();
  ASSERT_TRUE(writeResource("system/shader/ShaderPackage.mfx", std::string(file.begin(), file.end())));
  {
    // Lives in its own scope so that its destructor has run before the checks that follow the
    // block.
    sShader shader(1);
    ASSERT_NE(shader.getPackage(), nullptr);
    // The file was written with forward slashes and an extension; the resource's path has
    // backslashes and no extension.
    EXPECT_STREQ(shader.getPackage()->getPath(), "system\\shader\\ShaderPackage");
    EXPECT_EQ(shader.getPackage()->getRefCount(), 1);
    EXPECT_EQ(shader.getIdentity(), 0x12345678u);
    EXPECT_TRUE(shader.isReady());
    EXPECT_NE(shader.getHandle("tBase"), 0u);
    EXPECT_EQ(sShader::get(), &shader);
  }
  // The shader held the sole reference, so its destruction also removes the package from the
  // manager.
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
  EXPECT_EQ(sShader::get(), nullptr);
}

}  // namespace
