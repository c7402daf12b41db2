// Writes the movie decoder's seed movies with the movie builder: H.264 with
// sound, MPEG-4 without, and an odd width.
#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/Mp4Builder.h"

// libx264 keeps a copy of its option names made once per process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx264.so\n"; }

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "movie", [] {
    using kxtest::Mp4Builder;
    std::vector<std::string> seeds;
    auto add = [&](Mp4Builder& b) {
      const std::vector<u8> bytes = b.build();
      seeds.emplace_back(bytes.begin(), bytes.end());
    };
    Mp4Builder h264;
    h264.width = 64;
    h264.height = 32;
    h264.frames = 8;
    add(h264);
    Mp4Builder mpeg4 = h264;
    mpeg4.codec = "mpeg4";
    mpeg4.sound = false;
    add(mpeg4);
    Mp4Builder odd = h264;
    odd.width = 33;
    odd.frames = 4;
    add(odd);
    return seeds;
  });
}
