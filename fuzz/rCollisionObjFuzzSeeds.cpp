// Writes the seed files of the rCollisionObj fuzz target with the obc builder:
// a part of each shape, a part without geometries, no parts, and a file cut
// inside its last shape.
#include <string>
#include <vector>

#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/ObcBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "obc", [] {
    using namespace kxtest;
    std::vector<std::string> seeds;
    auto add = [&](const ObcBuilder& b) {
      const std::vector<u8> v = b.build();
      seeds.emplace_back(v.begin(), v.end());
    };
    ObcBuilder b;
    b.records.resize(2);
    ObcPart part;
    part.box = {-1, -1, -1, 0, 1, 1, 1, 0};
    for (u32 type : {5u, 6u, 7u, 8u, 11u}) part.geometries.push_back({type, type * 3, {}});
    part.geometries[0].values = {0, 0, 0, 1};
    b.parts = {part, ObcPart{}};
    add(b);
    add(ObcBuilder{});
    ObcBuilder cut = b;
    cut.cutAt = b.build().size() - 10;
    add(cut);
    return seeds;
  });
}
