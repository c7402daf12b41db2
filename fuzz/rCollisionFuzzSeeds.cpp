// Writes the seed files of the rCollision fuzz target with the sbc builder:
// random scenes in every pairing of BVH, grid and no structure for parts and
// root, grids packed and listed with u32 and u16 items, one part, and one file
// of each refused field.
#include <string>
#include <vector>

#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/SbcBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "sbc", [] {
    using kxtest::SbcBuilder;
    std::vector<std::string> seeds;
    auto add = [&](const SbcBuilder& b) {
      const std::vector<u8> v = b.build();
      seeds.emplace_back(v.begin(), v.end());
    };
    u32 seed = 1;
    for (u32 partKind : {1u, 2u, 3u})
      for (u32 rootKind : {1u, 2u, 3u})
        for (u32 grid = 0; grid < 3; ++grid) {
          SbcBuilder b = SbcBuilder::randomScene(seed++, 40, 5, 20);
          b.partKind = partKind;
          b.rootKind = rootKind;
          b.gridIndexType = grid == 2 ? 1 : 0;
          b.gridPacked = grid != 1;
          add(b);
        }
    SbcBuilder one = SbcBuilder::randomScene(99, 12, 1, 10);
    add(one);
    using B = SbcBuilder::Break;
    for (B field : {B::Magic, B::PolygonRun, B::TriangleNumber, B::SecondTriangle, B::VertexNumber, B::PolygonAttr,
                    B::TriangleAttr, B::Corner, B::DataSizeLow, B::DataSizeHigh, B::CountPastFile, B::PartSection,
                    B::RootSection})
      for (u32 kind : {1u, 2u}) {
        SbcBuilder b = SbcBuilder::randomScene(7, 16, 3, 10);
        b.partKind = b.rootKind = kind;
        b.breakField = field;
        add(b);
      }
    return seeds;
  });
}
