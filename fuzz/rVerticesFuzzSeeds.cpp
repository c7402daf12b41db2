// Writes the seed files of the rVertices fuzz target with the builders: two points, and a payload without vertices.
#include "fuzz/EffectFuzzFiles.h"
#include "fuzz/KxFuzzSeedWriter.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "vertices", [] { return kxfuzz::vertexSeeds(); });
}
