// Writes seed inputs for uScriptPlayerFuzz into a folder: each scene of the
// sample story compiled as the bundle compiles it, played from its first
// labels, with no choice rows and with the two rows a choice of the story
// reads.
#include "engine/core/KxBytes.h"
#include "fuzz/KxFuzzSeedWriter.h"
#include "fuzz/KxStoryFuzzSeeds.h"

namespace {

std::string row(s32 message, s32 index, s32 label) {
  std::string out(14, '\0');
  u8* p = reinterpret_cast<u8*>(out.data());
  kxWrite32(p, u32(message));
  kxWrite32(p + 4, u32(index));
  kxWrite32(p + 8, u32(label));
  p[13] = u8(-1);  // the common message file
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "seed", [] {
    KxStoryList list;
    std::vector<std::string> seeds;
    for (const KxStoryScript& script : kxSampleStoryScripts(&list)) {
      u32 sceneRow = 0;
      for (const KxStoryScene& scene : list.scenes)
        if (scene.script == script.name) sceneRow = u32(scene.scene);
      const std::string bytes = script.build();
      for (u32 label = 0; label < 3 && label < script.labels.size(); ++label) {
        const char pick = char(sceneRow % 3 + 3 * label);
        seeds.push_back(std::string{pick, 0} + bytes);
        seeds.push_back(std::string{pick, 2} + row(0, 0, 1) + row(1, 1, 2) + bytes);
      }
    }
    return seeds;
  });
}
