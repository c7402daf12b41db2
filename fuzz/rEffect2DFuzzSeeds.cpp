// Writes the seed files of the rEffect2D fuzz target with the 2D effect builder: every particle kind with its blocks, tracks and resources, a render-target effect and a one-entry effect.
#include "fuzz/Effect2DFuzzFiles.h"
#include "fuzz/KxFuzzSeedWriter.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "effect2d", [] { return kxfuzz::effect2DSeeds(); });
}
