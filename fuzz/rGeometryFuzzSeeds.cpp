// Writes the world geometry readers' seed files: the bundle's figure samples
// ("geo2", "geog", "geo3"), made from their source by the resources' own writers.
#include <fstream>
#include <sstream>

#include "engine/core/cResource.h"
#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/bundle/KxGeometrySample.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "geometry", [] {
    std::vector<std::string> seeds;
    std::ifstream file(KX_DATA_FOLDER "/models/figure_geometry.txt", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    KxGeometrySample sample;
    if (!kxParseGeometrySample(text.str(), &sample, nullptr)) return seeds;
    for (KxGeometrySample::File& f : sample.files) {
      const std::string bytes = kxGeometrySampleBytes(f.resource.get());
      if (!bytes.empty()) seeds.push_back(bytes);
    }
    return seeds;
  });
}
