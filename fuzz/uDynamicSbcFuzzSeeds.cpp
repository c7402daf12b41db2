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
    DscBuilder b = DscBuilder::twoSlotQuad();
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
