// Writes the state-machine reader's seed files: the bundle's sample machine,
// made from its source by the bundle's own writer.
#include <fstream>
#include <sstream>

#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/bundle/KxMachineSample.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "machine", [] {
    std::vector<std::string> seeds;
    std::ifstream file(KX_DATA_FOLDER "/ai/machine.xml", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string bytes = kxMachineFile(text.str(), nullptr);
    if (!bytes.empty()) seeds.push_back(bytes);
    return seeds;
  });
}
