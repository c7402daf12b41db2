// Writes the reverb preset reader's seed files with the preset builder: a
// few presets of different levels and decay times.
#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/RevrBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "reverb", [] {
    using namespace kxtest;
    RevrBuilder b;
    for (u32 i = 0; i < 4; ++i) {
      RevrPreset p;
      p.id = i * 2;
      p.outputLevel = -3.0f * f32(i);
      p.values[4] = 0.5f + f32(i);
      b.presets.push_back(p);
    }
    std::vector<u8> one = b.build();
    return std::vector<std::string>{{one.begin(), one.end()}};
  });
}
