// Writes seed inputs for KxStoryCompilerFuzz: the sample story's list with
// each of its scripts, as data/story holds them.
#include <fstream>
#include <sstream>

#include "fuzz/KxFuzzSeedWriter.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "seed", [] {
    const std::string folder = std::string(KX_DATA_FOLDER) + "/story/";
    const std::string list = readFile(folder + "story.txt");
    std::vector<std::string> seeds;
    for (const char* script : {"sce00", "sce01", "sce02"})
      seeds.push_back(list + std::string(1, '\0') + readFile(folder + script + ".txt"));
    return seeds;
  });
}
