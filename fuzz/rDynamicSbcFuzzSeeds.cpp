// Writes the seed files of the rDynamicSbc fuzz target with the dsc builder:
// a small mesh on two slots with two groups, the same without groups, an
// empty mesh, and one cut inside its last group.
#include <string>
#include <vector>

#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/DscBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "dsc", [] {
    using namespace kxtest;
    std::vector<std::string> seeds;
    auto add = [&](const DscBuilder& b) {
      const std::vector<u8> v = b.build();
      seeds.emplace_back(v.begin(), v.end());
    };
    DscBuilder b;
    for (u32 i = 0; i < 4; ++i) {
      DscVertex v;
      v.joints = {u8(i & 1), u8(1 - (i & 1)), 0, 0};
      v.pos = {f32(i), 1, 0, 1};
      v.weights = {0.5f, 0.5f, 0, 0};
      b.vertices.push_back(v);
    }
    b.triangles = {{{0, 1, 2}, 0}, {{2, 1, 3}, 0}};
    b.joints.resize(2);
    b.records.resize(1);
    b.jointMap[0] = 0;
    b.jointMap[3] = 1;
    b.groups = {{1, {0, 1}, std::nullopt}, {2, {1}, std::nullopt}};
    add(b);
    DscBuilder flat = b;
    flat.groups.clear();
    add(flat);
    add(DscBuilder{});
    DscBuilder cut = b;
    cut.cutAt = b.build().size() - 2;
    add(cut);
    return seeds;
  });
}
