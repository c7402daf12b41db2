// Writes the MIDI file reader's seed files with the MIDI builder: a format 1
// song with tempo changes, loop and jump markers, controllers, data entry,
// sustain and pitch bend, and a format 0 file without running status, with
// sysex and another chunk between its tracks.
#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/MidBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "mid", [] {
    using namespace kxtest;
    std::vector<std::string> seeds;
    auto add = [&](const MidBuilder& b) {
      std::vector<u8> bytes = b.build();
      seeds.emplace_back(bytes.begin(), bytes.end());
    };
    MidBuilder song;
    song.division = 96;
    song.tracks.resize(3);
    song.tracks[0].tempo(0, 500000).marker(0, "A").marker(192, "Jump2End").tempo(200, 300000);
    song.tracks[0].marker(288, "End").marker(384, "Loop3A");
    song.tracks[1].program(0, 0, 1).bankSelect(0, 0, 1).rpn(0, 0, 0, 0, 12, 0).nrpn(0, 0, 0, 3, 70);
    for (u32 i = 0; i < 16; ++i) song.tracks[1].note(i * 24, 20, 0, u8(48 + i), u8(40 + i * 5));
    song.tracks[2].sustain(0, 1, true).note(10, 10, 1, 100).sustain(90, 1, false);
    song.tracks[2].pitchBend(30, 1, 4000).control(40, 1, 7, 90).control(40, 1, 91, 60).control(50, 1, 74, 20);
    song.tracks[2].nrpn(60, 1, 0, 0, 40).nrpn(60, 1, 0, 1, 30).control(60, 1, 1, 127).note(64, 200, 1, 70);
    add(song);
    MidBuilder zero;
    zero.format = 0;
    zero.tracks.resize(1);
    zero.tracks[0].runningStatus = false;
    zero.tracks[0].sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).note(0, 48, 9, 36).channelPressure(10, 9, 40);
    zero.tracks[0].meta(20, 0x03, {'s', 'e', 'q'}).note(48, 48, 9, 38);
    zero.chunks = {{"XFIH", {1, 2, 3}, 1}};
    add(zero);
    return seeds;
  });
}
