// Writes the seed files of the rChainCol fuzz target with the chain builder:
// no records, each shape kind on mapped and unmapped joints, and one of each
// refused kind.
#include <string>
#include <vector>

#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/ChainBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "shapes", [] {
    using kxtest::ChainBuilder;
    using kxtest::CclShape;
    std::vector<std::string> seeds;
    auto add = [&](const ChainBuilder& b) {
      const std::vector<u8> v = b.build();
      seeds.emplace_back(v.begin(), v.end());
    };
    add(ChainBuilder::ccl({}));
    std::vector<CclShape> shapes(4);
    shapes[0] = {0, 1, 0, {0, 0.2f, 0}, {}, 0.25f, {}};
    shapes[1] = {1, 2, 3, {0, 0, 0}, {0, 1, 0}, 0.1f, {}};
    shapes[2] = {3, 200, 0, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, 0, {0.1f, 0.2f, 0.3f}};
    shapes[3] = {7, 4, 4, {}, {}, 1, {}};
    add(ChainBuilder::ccl(shapes));
    ChainBuilder over = ChainBuilder::ccl(shapes);
    over.word4 = 4 * 64 + 1;
    add(over);
    ChainBuilder wrap = ChainBuilder::ccl(shapes);
    wrap.word3 = 0x04000004u;
    add(wrap);
    ChainBuilder cut = ChainBuilder::ccl(shapes);
    cut.cutAt = 16 + 3 * 64 + 5;
    add(cut);
    return seeds;
  });
}
