// Writes the motion list reader's seed files with the motion list builder:
// one motion with a track of every key format and events, and a list with
// empty and shared slots.
#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/LmtBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "motion", [] {
    using namespace kxtest;
    std::vector<std::string> seeds;
    auto add = [&](LmtBuilder& b) {
      const std::vector<u8> bytes = b.build();
      seeds.emplace_back(bytes.begin(), bytes.end());
    };
    LmtMotion all;
    all.frameCount = 4;
    all.loopFrame = 1;
    for (u8 f = 0; f < 16; ++f) {
      LmtTrack t;
      t.format = f;
      t.usage = f % 5;
      t.jointNo = f;
      t.constant = {1, 0, 0, 0};
      const u32 keys = (f == 8 || f == 9) ? 4 : 3;
      for (u32 k = 0; k < keys; ++k) {
        LmtKey key;
        key.value = {0.1f * f32(k), 0.5f, -0.25f * f32(k), 0.8f};
        key.length = k + 1 < keys ? 2 : 0;
        t.keys.push_back(key);
      }
      all.tracks.push_back(t);
    }
    all.events = true;
    all.eventGroups[0] = {{1, 2}, {2, 2}};
    all.eventGroups[3] = {{8, 4}};
    LmtBuilder one;
    one.motions = {all};
    add(one);
    LmtBuilder slots;
    slots.motions = {all, std::nullopt, LmtMotion{}, std::nullopt};
    slots.sameAs = {std::nullopt, std::nullopt, std::nullopt, 0u};
    add(slots);
    return seeds;
  });
}
