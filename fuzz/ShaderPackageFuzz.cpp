// The shader package loader on damaged packages: the input is laid over a
// well-formed package as a XOR mask (and its length cuts or extends it), and is
// also tried as a package of its own. A load either fails or leaves every
// pointer inside the image.
#include <cstring>
#include <vector>

#include "engine/render/rShader.h"
#include "tools/builders/MfxBuilder.h"

namespace {

const std::vector<u8>& basePackage() {
  static const std::vector<u8> bytes = [] {
    using namespace kxtest;
    MfxBuilder b;
    MfxMember colour;
    colour.name = "fColor";
    MfxMember names;
    names.name = "sNames";
    names.baseType = 8;
    names.elements = 2;
    names.sizeInFloats = 4;
    names.stringsAt = {{0, "a"}, {2, "b"}};
    b.addConstantBuffer("CB", 8, {colour, names}, {1, 2, 3, 4});
    MfxMember label;
    label.name = "sLabel";
    label.baseType = 8;
    label.sizeInFloats = 2;
    const u32 s = b.addStructure("S", {colour, label});
    MfxMember item;
    item.name = "mItem";
    item.cls = 5;
    item.structure = s;
    item.sizeInFloats = 6;
    item.stringsAt = {{4, "x"}};
    b.addConstantBuffer("CBS", 6, {item});
    b.addTexture("t");
    b.addSampler("ss");
    b.addInputLayout("IA", {{"Position", 0, 1, 3, 0}, {"Color", 0, 11, 1, 12}});
    MfxNode tree{1u | (2u << 16), {{5, {{0, {}}, {0, {}}}}, {6u | (1u << 16), {{0, {}}, {0, {}}, {0, {}}}}}};
    const u32 vs = b.addShader("VS", {colour}, tree, {colour});
    MfxTechnique t;
    t.name = "T";
    t.vertexShader = t.fragmentShader = vs;
    t.conditions = {{1, 0, 0, true, 0}};
    t.variants = {{1, 1}, {0, 0}};
    b.addTechniqueSet("TS", {t});
    return b.build();
  }();
  return bytes;
}

void check(const rShader& shader) {
  const u8* begin = shader.getImage();
  const u8* end = begin + shader.getImageSize();
  for (u32 i = 0; i < shader.getObjectCount(); ++i) {
    const nShaderPackage::Object* o = shader.getObject(i);
    if (!o) continue;
    const u8* p = reinterpret_cast<const u8*>(o);
    if (p < begin || p + sizeof *o > end || o->index != i) __builtin_trap();
    if (o->name && (reinterpret_cast<const u8*>(o->name) < begin || reinterpret_cast<const u8*>(o->name) >= end))
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  {
    rShader shader;
    if (shader.loadImage(data, size)) check(shader);
  }
  std::vector<u8> damaged = basePackage();
  if (size > 0) damaged.resize(damaged.size() - (data[0] % 64) + (data[0] >= 192 ? 64 : 0), 0);
  for (size_t i = 1; i < size; ++i) damaged[(i * 131) % damaged.size()] ^= data[i];
  rShader shader;
  if (shader.loadImage(damaged.data(), damaged.size())) check(shader);
  return 0;
}
