// Writes the equaliser preset reader's seed files with the preset builder:
// presets on each unit, one with a duplicate id, enabled and not.
#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/EqurBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "eq", [] {
    using namespace kxtest;
    EqurBuilder b;
    for (u32 i = 0; i < 5; ++i) {
      EqurPreset p;
      p.id = s32(i == 4 ? 1 : i);
      p.category = i % 4;
      p.enable = i % 2;
      p.type = i;
      p.freq = 200 + 900 * i;
      p.gain = -6.0f + 3.0f * f32(i);
      p.q = 0.5f + 0.3f * f32(i);
      b.presets.push_back(p);
    }
    std::vector<u8> one = b.build();
    return std::vector<std::string>{{one.begin(), one.end()}};
  });
}
