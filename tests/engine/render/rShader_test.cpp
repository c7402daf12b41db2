/*
 * Builds shader packages in memory, loads them through rShader and checks the result: either file
 * offsets have become usable pointers, or the load is refused. MfxBuilder returns an index for an
 * added object, and the same index finds it later through getObject, in the file's object table
 * and in references from other objects. The damage tests copy the bytes of a good package, then
 * overwrite fields, cut the end or flip bits before loading. The last tests send the same package
 * through a stream and through the resource manager that sShader uses.
 */
#include "engine/render/rShader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "tools/builders/MfxBuilder.h"

namespace {

using namespace nShaderPackage;
using kxtest::MfxBuilder;
using kxtest::MfxMember;

// Offsets count floats, not bytes, so two of these side by side sit at 0 and 4. Type and size keep
// the defaults of MfxMember.
MfxMember vec4(const std::string& name, u32 offset) {
  MfxMember m;
  m.name = name;
  m.floatOffset = offset;
  return m;
}

// A package with one object of every kind.
struct Package {
  // The technique names its shaders by index, so vs and fs must be added before the technique set.
  // Eight objects are added, and the loaded count is 9 because entry 0 stays null.
  MfxBuilder b;
  u32 cb, tex, smp, layout, strct, vs, fs, tech;
  Package() {
    cb = b.addConstantBuffer("CBMaterial", 8, {vec4("fDiffuse", 0), vec4("fSpecular", 4)},
                             {1.0f, 0.5f, 0.25f, 1.0f});
    tex = b.addTexture("tBaseMap");
    std::array<u8, 32> d{};
    d[0] = 7;
    smp = b.addSampler("SSBase", d);
    layout = b.addInputLayout("IAPosColor", {{"Position", 0, 1, 3, 0}, {"Color", 0, 11, 1, 12}});
    MfxMember label;
    label.name = "sLabel";
    label.baseType = 8;
    label.sizeInFloats = 2;
    strct = b.addStructure("SLight", {vec4("fColor", 0), label});
    // The root's word holds 1 in its low bits and a child count of 2 from bit 16 up. The words 5
    // and 2 are given without a count; those nodes have two children and one.
    kxtest::MfxNode tree{1u | (2u << 16), {{5, {{0, {}}, {0, {}}}}, {2, {{0, {}}}}}};
    vs = b.addShader("VSMain", {vec4("CBMaterial", 0)}, tree);
    fs = b.addShader("FSMain", {vec4("tBaseMap", 0)});
    kxtest::MfxTechnique t;
    t.name = "Default";
    t.vertexShader = vs;
    t.fragmentShader = fs;
    t.conditions = {{1, 2, 0, true, 0x3f800000u, ""}};
    // Two variants make 0 and 1 the valid defaults. Choosing 1, the last of them, lets a damage
    // test step just past the end with 2.
    t.variants = {{1, 1}, {0, 0}};
    t.defaultVariant = 1;
    tech = b.addTechniqueSet("TMaterial", {t});
    b.setDefaultRange(1, 3);
  }
};

TEST(rShader, LoadsEveryObjectKindWithItsPointers) {
  Package p;
  const std::vector<u8> file = p.b.build();
  rShader shader;
  ASSERT_TRUE(shader.loadImage(file.data(), file.size()));
  EXPECT_STREQ(shader.getExtension(), "mfx");
  EXPECT_EQ(shader.getObjectCount(), 9u);
  EXPECT_EQ(shader.getDefaultFirst(), 1u);
  EXPECT_EQ(shader.getDefaultCount(), 3u);
  EXPECT_EQ(shader.getTechniqueCount(), 1u);
  EXPECT_EQ(shader.getIdentity(), 0x4B573230u);
  EXPECT_EQ(shader.getObject(0), nullptr);
  EXPECT_EQ(shader.getObject(9), nullptr);

  // A static_cast checks nothing at run time, so the casts in this test rely on the index saved
  // when an object of that kind was added.
  auto* cb = static_cast<ConstantBuffer*>(shader.getObject(p.cb));
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb->getKind(), u32(KIND_CONSTANT_BUFFER));
  EXPECT_STREQ(cb->name, "CBMaterial");
  EXPECT_EQ(cb->crc, MfxBuilder::crc("CBMaterial"));
  EXPECT_EQ(cb->index, p.cb);
  EXPECT_EQ(cb->getSizeInFloats(), 8u);
  ASSERT_EQ(cb->getMemberCount(), 2u);
  EXPECT_STREQ(cb->members[1].name, "fSpecular");
  EXPECT_EQ(cb->members[1].getFloatOffset(), 4u);
  EXPECT_EQ(cb->defaults[1], 0.5f);

  auto* layout = static_cast<nShaderPackage::InputLayout*>(shader.getObject(p.layout));
  ASSERT_EQ(layout->elementCount, 2u);
  EXPECT_STREQ(layout->elements[1].name, "Color");
  // The last number given for "Color", 12, sits in the eight bits that start at bit 18 of the
  // packed word.
  EXPECT_EQ((layout->elements[1].packed >> 18) & 0xff, 12u);
  EXPECT_EQ(static_cast<SamplerState*>(shader.getObject(p.smp))->descriptor[0], 7);

  auto* set = static_cast<TechniqueSet*>(shader.getObject(p.tech));
  ASSERT_EQ(set->count, 1u);
  const Technique& t = set->techniques[0];
  EXPECT_STREQ(t.name, "Default");
  // A technique refers to its shader by a handle made from name and index, so this value can be
  // compared without following a pointer.
  EXPECT_EQ(t.vertexShader, MfxBuilder::handle("VSMain", p.vs));
  ASSERT_EQ(t.conditionCount, 1u);
  EXPECT_EQ(t.conditions[0].constant, 0x3f800000u);
  ASSERT_EQ(t.variantCount, 2u);
  EXPECT_EQ(t.variants[0], 1u);
  EXPECT_EQ(t.defaultVariant, 1u);

  auto* vs = static_cast<Shader*>(shader.getObject(p.vs));
  ASSERT_EQ(vs->getParamCount(), 1u);
  EXPECT_STREQ(vs->params[0].name, "CBMaterial");
  ASSERT_NE(vs->body, nullptr);
  EXPECT_EQ(Node::childCount(vs->body->word), 2u);
  // Going down two levels shows that the child pointers of inner nodes were resolved too, not just
  // those of the root.
  EXPECT_EQ(vs->body->child[0]->getType(), 5u);
  EXPECT_EQ(vs->body->child[0]->child[1]->getType(), 0u);
  EXPECT_EQ(vs->body->child[1]->child[0]->getType(), 0u);
  // No tree was passed for this shader, so its body has to stay null and must not become the
  // address of the image's start.
  EXPECT_EQ(static_cast<Shader*>(shader.getObject(p.fs))->body, nullptr);
}

TEST(rShader, StringDefaultsBecomeAddresses) {
  MfxBuilder b;
  // Class 3, strings, 4 elements of 8 floats: 4 string addresses per element.
  MfxMember names;
  names.name = "sNames";
  names.baseType = 8;
  names.elements = 4;
  names.sizeInFloats = 32;
  // A string address takes 8 bytes, or two floats, so string j of element e goes to float e * 8 +
  // j * 2. For e = 2 and j = 3 that is float 22, byte 88, which is entry 11 in an array of 8-byte
  // pointers, and its text is "n11".
  for (u32 e = 0; e < 4; ++e)
    for (u32 j = 0; j < 4; ++j) names.stringsAt.push_back({e * 8 + j * 2, "n" + std::to_string(e * 4 + j)});
  // A structure member whose default holds a string at the structure's member offset.
  MfxMember label;
  label.name = "sLabel";
  label.baseType = 8;
  label.sizeInFloats = 2;
  label.floatOffset = 4;
  const u32 strct = b.addStructure("SItem", {vec4("fValue", 0), label});
  MfxMember items;
  items.name = "mItems";
  items.cls = 5;
  items.structure = strct;
  items.elements = 2;
  items.sizeInFloats = 12;
  // One item is 12 / 2 = 6 floats long with its label at float 4, so the strings belong at 4 and
  // at 6 + 4 = 10. The second is found only if the loader steps through both elements.
  items.stringsAt = {{4, "first"}, {10, "second"}};
  const u32 cb = b.addConstantBuffer("CBText", 44, {names, items});
  const std::vector<u8> file = b.build();
  rShader shader;
  ASSERT_TRUE(shader.loadImage(file.data(), file.size()));
  auto* c = static_cast<ConstantBuffer*>(shader.getObject(cb));
  const char* const* texts = static_cast<const char* const*>(c->members[0].defaultValue);
  for (u32 i = 0; i < 16; ++i) EXPECT_STREQ(texts[i], ("n" + std::to_string(i)).c_str());
  const u8* block = static_cast<const u8*>(c->members[1].defaultValue);
  const char* first;
  const char* second;
  // Float offsets 4 and 10 are bytes 16 and 40 of the block. The copy takes a pointer's 8 bytes
  // out of raw storage, which assumes a 64-bit build.
  std::memcpy(&first, block + 4 * 4, 8);
  std::memcpy(&second, block + 10 * 4, 8);
  EXPECT_STREQ(first, "first");
  EXPECT_STREQ(second, "second");
}

TEST(rShader, AnEmptyEntryStaysNull) {
  MfxBuilder b;
  b.addTexture("tA");
  // The empty entry uses up an index, so the texture after it must still be found under its own.
  const u32 empty = b.addEmpty();
  const u32 last = b.addTexture("tB");
  const std::vector<u8> file = b.build();
  rShader shader;
  ASSERT_TRUE(shader.loadImage(file.data(), file.size()));
  EXPECT_EQ(shader.getObject(empty), nullptr);
  EXPECT_STREQ(shader.getObject(last)->name, "tB");
}

// Header faults: each is refused before any offset is touched.
TEST(rShader, RejectsBadHeaders) {
  // The width in bytes lets a two-byte field change without touching its neighbour. A count of
  // 1000 needs 40 + 8 * 1000 = 8040 bytes for header and table; a default range that starts at 8
  // with 3 objects ends at 11, past the 9 entries.
  struct Case {
    const char* what;
    u64 at;
    u32 value;
    u32 bytes;
  } cases[] = {
      {"version 53", 6, 53, 2},
      {"non-zero field at 4", 4, 1, 2},
      {"magic", 0, 0x0058464d, 4},  // "MFX" without its zero byte in place
      {"1,025 objects", 12, 1025, 4},
      {"table past the end", 12, 1000, 4},
      {"default range past the table", 16, 8, 4},
      {"string table past the end", 32, 0x7fffffff, 4},
  };
  Package p;
  const std::vector<u8> good = p.b.build();
  for (const Case& c : cases) {
    std::vector<u8> file = good;
    // With a width of 2 this copies the low half of the value, which relies on a little-endian
    // host.
    std::memcpy(&file[c.at], &c.value, c.bytes);
    // The value in the table is written as the bytes M, F, X and zero. This line turns the fourth
    // byte into 'X', and that is what makes the case a bad one.
    if (std::strcmp(c.what, "magic") == 0) file[3] = 'X';
    rShader shader;
    EXPECT_FALSE(shader.loadImage(file.data(), file.size())) << c.what;
    EXPECT_FALSE(shader.hasImage()) << c.what;
  }
}

// Every truncation of a good file fails cleanly; none reads past its end.
TEST(rShader, EveryTruncationFails) {
  Package p;
  const std::vector<u8> file = p.b.build();
  for (size_t n = 0; n < file.size(); ++n) {
    // Each prefix gets a vector of its own, so a read past n leaves the heap block, where a
    // sanitizer can notice it. For n = 0 the data pointer may be null.
    std::vector<u8> cut(file.begin(), file.begin() + n);
    rShader shader;
    EXPECT_FALSE(shader.loadImage(cut.data(), cut.size())) << n;
  }
}

// Copying bytes avoids an unaligned or wrongly typed access. There is no bounds check: the caller
// must keep all 8 bytes inside the file.
u64 rd64(const std::vector<u8>& f, u64 at) {
  u64 v;
  std::memcpy(&v, &f[at], 8);
  return v;
}
void wr64(std::vector<u8>& f, u64 at, u64 v) { std::memcpy(&f[at], &v, 8); }
void wr32(std::vector<u8>& f, u64 at, u32 v) { std::memcpy(&f[at], &v, 4); }

TEST(rShader, RejectsDamagedRecords) {
  Package p;
  const std::vector<u8> good = p.b.build();
  const u64 cb = p.b.objectOffset(p.cb);
  // In the file, links are offsets from its start: +48 in the constant buffer leads to its member
  // list, +72 in the shader to the root of its tree.
  const u64 members = rd64(good, cb + 48);
  const u64 vs = p.b.objectOffset(p.vs);
  const u64 tree = rd64(good, vs + 72);
  // The word at cb + 40 keeps the size in floats in its low half and the member count in its high
  // half. The value 8 | 60000 << 16 therefore asks for 60000 members, while 0xffff | 2 << 16 keeps
  // two members and asks for 65535 floats, or 262140 bytes, of defaults.
  struct Case {
    const char* what;
    std::function<void(std::vector<u8>&)> damage;
  } cases[] = {
      {"member list past the end", [&](auto& f) { wr64(f, cb + 48, f.size() - 8); }},
      {"misaligned member list", [&](auto& f) { wr64(f, cb + 48, members + 4); }},
      {"member count beyond the list", [&](auto& f) { wr32(f, cb + 40, 8u | (60000u << 16)); }},
      {"a count without a list", [&](auto& f) { wr64(f, cb + 48, 0); }},
      {"defaults past the end", [&](auto& f) { wr32(f, cb + 40, 0xffffu | (2u << 16)); }},
      {"member list inside another object", [&](auto& f) { wr64(f, cb + 48, p.b.objectOffset(p.tex)); }},
      {"a member list that contains itself",
       [&](auto& f) {
         // The first member becomes its own sub-member, with the count of 1 stored from bit 24 up.
         // Following such a list without a limit would not end.
         wr64(f, members + 32, members);
         wr32(f, members + 24, 1u << 24);
       }},
      {"an expression tree with a cycle", [&](auto& f) { wr64(f, tree + 8, tree); }},
      {"a name outside the string table", [&](auto& f) { wr64(f, cb + 0, f.size()); }},
      {"a name without its terminating zero", [&](auto& f) {
         f.back() = 'x';  // the last string loses its zero byte
       }},
      {"an object index that is not its own", [&](auto& f) { std::memset(&f[cb + 22], 9, 2); }},
      {"two table entries for one object", [&](auto& f) { wr64(f, 40 + 8 * p.tex, cb); }},
      {"an object table entry past the end", [&](auto& f) { wr64(f, 40 + 8 * p.tex, f.size()); }},
      {"a default variant past the variants", [&](auto& f) {
         wr32(f, p.b.objectOffset(p.tech) + 48 + 60, 2);
       }},
      {"conditions without a list", [&](auto& f) { wr64(f, p.b.objectOffset(p.tech) + 48 + 40, 0); }},
      {"a structure default whose index is no structure", [&](auto& f) {
         // The struct's string member becomes a structure member of object 1 (a constant buffer).
         const u64 s = p.b.objectOffset(p.strct);
         // Member records are 48 bytes apart, so list + 48 is the second member, sLabel.
         const u64 list = rd64(f, s + 48);
         wr32(f, list + 48 + 8, (5u << 19) | (2u << 22));
         wr32(f, list + 48 + 12, p.cb);
         // The borrowed offset gives the member a default inside the file, so that the wrong
         // structure index is what the loader has to object to.
         wr64(f, list + 48 + 40, rd64(f, cb + 56));
       }},
  };
  {
    rShader shader;
    // The undamaged file must load first; otherwise the refusals below could all have some other
    // cause.
    ASSERT_TRUE(shader.loadImage(good.data(), good.size()));
  }
  for (const Case& c : cases) {
    std::vector<u8> file = good;
    c.damage(file);
    rShader shader;
    EXPECT_FALSE(shader.loadImage(file.data(), file.size())) << c.what;
  }
}

// Wraps a leaf in depth one-child nodes, from the inside out, so the tree has depth + 1 nodes. A
// depth of 0 gives the bare leaf.
kxtest::MfxNode chain(u32 depth) {
  kxtest::MfxNode n{0, {}};
  for (u32 i = 0; i < depth; ++i) n = kxtest::MfxNode{2, {n}};
  return n;
}

TEST(rShader, RecursionIsBounded) {
  // MAX_DEPTH and MAX_DEPTH + 1 test both sides of the limit: the first must load, the second must
  // not.
  for (u32 depth : {10u, MAX_DEPTH, MAX_DEPTH + 1, 500u}) {
    MfxBuilder b;
    b.addShader("VS", {}, chain(depth));
    const std::vector<u8> file = b.build();
    rShader shader;
    EXPECT_EQ(shader.loadImage(file.data(), file.size()), depth <= MAX_DEPTH) << depth;
  }
  MfxMember deep = vec4("m", 0);
  for (int i = 0; i < 100; ++i) {
    MfxMember outer = vec4("m", 0);
    // Each round puts a copy of the chain so far inside a new member, which ends in 100 levels of
    // sub-members around the first one.
    outer.subMembers.push_back(deep);
    deep = outer;
  }
  MfxBuilder b;
  b.addConstantBuffer("CB", 4, {deep});
  const std::vector<u8> file = b.build();
  rShader shader;
  EXPECT_FALSE(shader.loadImage(file.data(), file.size()));
}

TEST(rShader, SharedListsAreFixedOnce) {
  Package p;
  std::vector<u8> file = p.b.build();
  // The fragment shader's parameters point at the vertex shader's list.
  const u64 vs = p.b.objectOffset(p.vs), fs = p.b.objectOffset(p.fs);
  // Both shaders have one parameter, so the count still fits the shared list. Offsets become
  // addresses during the load; converting this list a second time would spoil its name pointers.
  wr64(file, fs + 24, rd64(file, vs + 24));
  rShader shader;
  ASSERT_TRUE(shader.loadImage(file.data(), file.size()));
  auto* a = shader.getObject(p.vs);
  auto* c = shader.getObject(p.fs);
  EXPECT_EQ(a->params, c->params);
  EXPECT_STREQ(c->params[0].name, "CBMaterial");
}

// Random damage: every load either succeeds or fails; none crashes or reads
// past the image (the sanitizer build checks the latter).
TEST(rShader, RandomDamageNeverCrashes) {
  Package p;
  const std::vector<u8> good = p.b.build();
  // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  int loaded = 0;
  for (int i = 0; i < 3000; ++i) {
    std::vector<u8> file = good;
    const int flips = 1 + int(random() % 4);
    for (int k = 0; k < flips; ++k) file[random() % file.size()] ^= u8(1u << (random() % 8));
    rShader shader;
    if (shader.loadImage(file.data(), file.size())) {
      ++loaded;
      // Damage may leave an entry null, which is allowed; an object that is present must still
      // carry its own index.
      for (u32 o = 0; o < shader.getObjectCount(); ++o)
        if (Object* obj = shader.getObject(o)) {
          EXPECT_EQ(obj->index, o);
        }
    }
  }
  EXPECT_GT(loaded, 0);  // flips in names and floats still load
}

}  // namespace

#include "engine/core/KxStream.h"

namespace {

TEST(rShader, LoadsFromAStream) {
  Package p;
  std::vector<u8> file = p.b.build();
  auto* stream = new KxMemoryStream(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  rShader shader;
  ASSERT_TRUE(shader.load(stream));
  EXPECT_STREQ(shader.getObject(p.cb)->name, "CBMaterial");
  delete stream;
  // A stream that ends early fails the load.
  auto* cut = new KxMemoryStream(file.data(), 39, KxMemoryStream::READABLE);
  // The object table starts at byte 40, so 39 bytes stop one short of it. This shader already held
  // a package, and the failed load must not leave that one behind.
  EXPECT_FALSE(shader.load(cut));
  EXPECT_FALSE(shader.hasImage());
  delete cut;
  EXPECT_FALSE(shader.load(nullptr));
}

}  // namespace

#include "engine/render/sShader.h"
#include "tests/support/KxResourceFixture.h"

namespace {

using ShaderResourceTest = KxResourceFixture;

// The range constructor keeps zero bytes, which a conversion from a C string would stop at.
std::string asText(const std::vector<u8>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(ShaderResourceTest, TheShaderSystemLoadsThePackageAsAResource) {
  Package p;
  ASSERT_TRUE(writeResource("system/shader/ShaderPackage.mfx", asText(p.b.build())));
  // The constructor requests the package, so the file has to be written before this line.
  auto* shader = new sShader(1);
  ASSERT_TRUE(shader->isReady());
  EXPECT_NE(shader->getHandle("CBMaterial"), 0u);
  EXPECT_STREQ(shader->getPackage()->getExtension(), "mfx");
  // One reference means that the system is the sole holder, and deleting it must empty the
  // manager.
  EXPECT_EQ(shader->getPackage()->getRefCount(), 1);
  delete shader;  // gives its reference back
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(ShaderResourceTest, AMissingOrDamagedPackageLeavesTheSystemEmpty) {
  {
    auto* shader = new sShader(1);
    EXPECT_FALSE(shader->isReady());
    EXPECT_EQ(shader->getHandle("CBMaterial"), 0u);
    delete shader;
  }
  Package p;
  std::vector<u8> file = p.b.build();
  file[6] = 53;  // version 53
  ASSERT_TRUE(writeResource("system/shader/ShaderPackage.mfx", asText(file)));
  auto* shader = new sShader(1);
  EXPECT_FALSE(shader->isReady());
  delete shader;
  // A package that failed to load must not stay registered with the manager.
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

}  // namespace
