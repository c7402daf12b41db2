// Writes the seed files of the rChain fuzz target with the chain builder:
// empty and filled payloads, and one of each refused kind.
#include <string>
#include <vector>

#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/ChainBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "chain", [] {
    using kxtest::ChainBuilder;
    std::vector<std::string> seeds;
    auto add = [&](const ChainBuilder& b) {
      const std::vector<u8> v = b.build();
      seeds.emplace_back(v.begin(), v.end());
    };
    add(ChainBuilder::chn({}));
    add(ChainBuilder::chn(std::vector<u8>(64, 0x5a)));
    ChainBuilder big = ChainBuilder::chn(std::vector<u8>(16, 1));
    big.word3 = 0xC0000000u;
    add(big);
    ChainBuilder shortFile = ChainBuilder::chn(std::vector<u8>(32, 2));
    shortFile.cutAt = 40;
    add(shortFile);
    ChainBuilder wrongMagic = ChainBuilder::chn(std::vector<u8>(8, 3));
    wrongMagic.magic = 0x004C4343;
    add(wrongMagic);
    return seeds;
  });
}
