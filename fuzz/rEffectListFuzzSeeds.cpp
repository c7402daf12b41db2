// Writes the seed files of the rEffectList fuzz target with the builders: every generator type with its blocks, tracks, strips, child lists and joints, and a one-entry list.
#include "fuzz/EffectFuzzFiles.h"
#include "fuzz/KxFuzzSeedWriter.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "list", [] { return kxfuzz::effectListSeeds(); });
}
