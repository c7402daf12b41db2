// Writes the seed files of the skinned mesh unit's fuzz target with the dsc
// builder: a mesh on two slots with two parts, one part of 1,001 triangles
// (two trees), one whose part ID is 256 and one whose vertex names a slot
// past the slots.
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
    b.jointMap[0] = 0;
    b.jointMap[3] = 1;
    b.groups = {{1, {0, 1}, std::nullopt}, {2, {1}, std::nullopt}};
    add(b);
    DscBuilder large = b;
    large.groups = {{3, std::vector<u32>(1001, 0), std::nullopt}};
    add(large);
    DscBuilder badId = b;
    badId.groups[1].word = 256;
    add(badId);
    DscBuilder badSlot = b;
    badSlot.vertices[2].joints[1] = 7;
    add(badSlot);
    return seeds;
  });
}
