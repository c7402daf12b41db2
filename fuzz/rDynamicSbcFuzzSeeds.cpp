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
    DscBuilder b = DscBuilder::twoSlotQuad();
    b.records.resize(1);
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
