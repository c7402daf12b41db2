// Writes the condition tree reader's seed files: the bundle's sample trees,
// made from their source by the bundle's own writer.
#include <fstream>
#include <sstream>

#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/bundle/KxConditionTreeSample.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "conditions", [] {
    std::vector<std::string> seeds;
    std::ifstream file(KX_DATA_FOLDER "/ai/conditions.xml", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string bytes = kxConditionTreeFile(text.str(), nullptr);
    if (!bytes.empty()) seeds.push_back(bytes);
    return seeds;
  });
}
