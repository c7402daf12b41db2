// Writes the model reader's seed files with the model builder: a static
// model, a skinned one and one without vertex data.
#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/ModBuilder.h"

// Builds one plain model and derives the other two from copies of it, so each seed differs from
// the first only in what is changed after the copy.
int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "model", [] {
    using kxtest::ModBuilder;
    using kxtest::ModPrimitive;
    std::vector<std::string> seeds;
    auto add = [&](ModBuilder& m) {
      const std::vector<u8> b = m.build();
      seeds.emplace_back(b.begin(), b.end());
    };
    ModBuilder plain;
    plain.materials = {"a", "b"};
    plain.partsNumbers = {1, 2};
    for (u32 i = 0; i < 3; ++i) {
      ModPrimitive p;
      // Primitives 0, 1 and 2 take materials 0, 1 and 0, and below get 1, 2 and 1 boxes.
      p.material = i % 2;
      p.partsNo = i;
      p.indexCount = 3;
      p.boxes.resize(i % 2 + 1);
      plain.primitives.push_back(p);
    }
    plain.vertexData.assign(48, 1);
    plain.indices = {0, 1, 2};
    add(plain);
    ModBuilder skinned = plain;
    skinned.joints.resize(3);
    skinned.joints[1].parent = 0;
    skinned.joints[1].number = 1;
    skinned.joints[2].parent = 1;
    skinned.joints[2].number = 2;
    skinned.skinGroups = {{{0, 1, 2}}};
    skinned.primitives[0].weights = 2;
    add(skinned);
    // Copied from plain, not skinned; the primitives and the three indices stay while the vertex
    // bytes go.
    ModBuilder empty = plain;
    empty.vertexData.clear();
    add(empty);
    return seeds;
  });
}
