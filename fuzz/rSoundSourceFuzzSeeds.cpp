// Writes the sound source reader's seed files with the source builder: an
// IMA4 source with a loop, an encoded AAC source with a loop and markers, and
// a small AAC source of given packets.
#include <cmath>

#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/CafBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "source", [] {
    using kxtest::CafBuilder;
    std::vector<std::string> seeds;
    auto add = [&](CafBuilder& b) {
      const std::vector<u8> bytes = b.build();
      seeds.emplace_back(bytes.begin(), bytes.end());
    };
    std::vector<s16> tone(6000);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = s16(8000.0 * std::sin(0.05 * double(i)));
    CafBuilder ima;
    ima.samples = tone;
    ima.loopStart = 1200;
    ima.loopEnd = 5000;
    add(ima);
    CafBuilder aac;
    aac.format = CafBuilder::AAC;
    aac.sampleRate = 44100.0;
    aac.samples = tone;
    aac.loopStart = 1500;
    aac.loopEnd = 5500;
    aac.markers = {{0, 100}, {1, 2000}, {200, 3000}};
    add(aac);
    CafBuilder given;
    given.format = CafBuilder::AAC;
    given.channels = 2;
    given.aacPackets = std::vector<std::vector<u8>>{std::vector<u8>(300, 1), std::vector<u8>(129, 2),
                                                    std::vector<u8>(40, 3)};
    given.givenPrimingFrames = 1024;
    given.givenValidFrames = 1500;
    given.loopStart = 100;
    given.loopEnd = 1400;
    add(given);
    return seeds;
  });
}
