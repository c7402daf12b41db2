// Writes the seed files of the height-field fuzz target with the sbch
// builder: random fields of several shapes, a field whose cells share the
// grid cells along their edges, and one file of each refused field.
#include <string>
#include <vector>

#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/SbchBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "sbch", [] {
    using kxtest::SbchBuilder;
    std::vector<std::string> seeds;
    auto add = [&](const SbchBuilder& b) {
      const std::vector<u8> v = b.build();
      seeds.emplace_back(v.begin(), v.end());
    };
    u32 seed = 1;
    for (auto [nx, nz] : std::vector<std::pair<u32, u32>>{{1, 1}, {4, 3}, {8, 8}, {16, 2}}) add(SbchBuilder::randomField(nx, nz, seed++));
    SbchBuilder shared = SbchBuilder::randomField(5, 5, 9);
    shared.shareEdges = true;
    add(shared);
    using B = SbchBuilder::Break;
    for (B field : {B::Magic, B::Version, B::HeightNum, B::CornerPast, B::CornerNegative, B::CellAttr, B::GridItem,
                    B::CellNumPast, B::GridSection}) {
      SbchBuilder b = SbchBuilder::randomField(4, 4, 7);
      b.breakField = field;
      add(b);
    }
    return seeds;
  });
}
