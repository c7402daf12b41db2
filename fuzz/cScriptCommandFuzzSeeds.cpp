// Writes seed inputs for cScriptCommandFuzz into a folder: the argument texts
// of the sample story's command tags, and the string-argument form of a jump
// to each script its script table names.
#include "fuzz/KxFuzzSeedWriter.h"
#include "fuzz/KxStoryFuzzSeeds.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "seed", [] {
    KxStoryList list;
    std::vector<std::string> seeds = kxSampleStoryCommandArguments(kxSampleStoryScripts(&list));
    for (const KxStoryScene& scene : list.scenes)
      seeds.push_back(std::to_string(scene.scenario) + " " + std::to_string(scene.scene) + " " + scene.script + " 1");
    return seeds;
  });
}
