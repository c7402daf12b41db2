// Writes the seed files of the rEffectAnim fuzz target with the builders: two sheet animations.
#include "fuzz/EffectFuzzFiles.h"
#include "fuzz/KxFuzzSeedWriter.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "anim", [] { return std::vector<std::string>{kxfuzz::asString(kxfuzz::effectAnimSeed())}; });
}
