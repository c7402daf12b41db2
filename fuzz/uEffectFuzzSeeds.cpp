// Writes the seed files of the uEffect fuzz target with the builders: lists that play every generator type, a linked child and a unit generator, and the list reader's seeds.
#include "fuzz/EffectFuzzFiles.h"
#include "fuzz/KxFuzzSeedWriter.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "play", [] {
    std::vector<std::string> seeds = kxfuzz::effectPlaySeeds();
    for (std::string& s : kxfuzz::effectListSeeds()) seeds.push_back(std::move(s));
    return seeds;
  });
}
