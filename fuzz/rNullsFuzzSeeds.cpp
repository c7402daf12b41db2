// Writes the seed files of the rNulls fuzz target with the builders: two records, and none.
#include "fuzz/EffectFuzzFiles.h"
#include "fuzz/KxFuzzSeedWriter.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "nulls", [] { return kxfuzz::nullSeeds(); });
}
