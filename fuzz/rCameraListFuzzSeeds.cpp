// Writes the camera list reader's seed files with the camera list builder:
// cuts with tracks of every key format and curves of every format, and a
// list with empty and shared slots.
#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/LcmBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "camera", [] {
    using namespace kxtest;
    std::vector<std::string> seeds;
    auto add = [&](LcmBuilder& b) {
      const std::vector<u8> bytes = b.build();
      seeds.emplace_back(bytes.begin(), bytes.end());
    };
    auto track = [](u8 f) {
      LmtTrack t;
      t.format = f;
      t.constant = {1, 0, 0, 0};
      const u32 keys = (f == 8 || f == 9) ? 4 : 3;
      for (u32 k = 0; k < keys; ++k) {
        LmtKey key;
        key.value = {0.1f * f32(k), 0.5f, -0.25f * f32(k), 0.8f};
        key.length = k + 1 < keys ? 2 : 0;
        t.keys.push_back(key);
      }
      return t;
    };
    LcmBuilder all;
    for (u8 f = 0; f < 16; ++f) {
      LcmCut cut;
      cut.frameCount = 4;
      cut.fovType = f & 1;
      cut.nearPlane = 10;
      cut.farPlane = 5000;
      cut.fade = {10, 20, 70, 0};
      cut.eye = track(f);
      cut.target = track(u8((f + 5) % 16));
      cut.rotation = track(u8((f + 9) % 16));
      cut.fov.format = u8(f % 6);
      cut.fov.base = 30;
      cut.fov.scale = 20;
      if (cut.fov.format >= 3) cut.fov.keys = {{30, 2}, {40, 2}, {50, 0}};
      if (cut.fov.format == 1) cut.fov.rawKeys = std::vector<u8>(8, 1);
      all.cuts.push_back(cut);
    }
    add(all);
    LcmBuilder slots;
    slots.cuts = {all.cuts[3], std::nullopt, all.cuts[9], std::nullopt};
    slots.sameAs = {std::nullopt, std::nullopt, std::nullopt, 0u};
    add(slots);
    return seeds;
  });
}
