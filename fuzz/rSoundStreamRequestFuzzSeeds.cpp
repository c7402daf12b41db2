// Writes the stream request table reader's seed files with the table
// builder: entries that stream the fuzz target's one real source (plain,
// prepared, chained, faded), and one naming a source that does not exist.
#include "engine/sound/rSoundSource.h"
#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/StqrBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "stream", [] {
    using namespace kxtest;
    StqrSource song, missing;
    song.path = "bgm\\song";
    song.samples = 8192;
    song.loopStart = 1024;
    song.loopEnd = 8000;
    song.classId = rSoundSourceAAC::DTI.getId();
    missing = song;
    missing.path = "bgm\\none";
    StqrBuilder b;
    b.sources = {song, missing};
    StqrEntry plain, prepared, chained, faded, gone;
    plain.requestNumber = 0;
    plain.sourceIndex = 0;
    plain.pan = 64;
    prepared.requestNumber = 1;
    prepared.sourceIndex = 0;
    prepared.action = 10;
    chained.requestNumber = 2;
    chained.sourceIndex = 0;
    chained.next = 0;
    chained.limitKey1 = 2;
    faded.requestNumber = 3;
    faded.sourceIndex = 0;
    faded.fadeTime = 30;
    faded.stopFadeTime = 20;
    faded.priority = 90;
    gone.requestNumber = 4;
    gone.sourceIndex = 1;
    b.entries = {plain, prepared, chained, faded, gone};
    std::vector<u8> one = b.build();
    return std::vector<std::string>{{one.begin(), one.end()}};
  });
}
