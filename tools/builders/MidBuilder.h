#pragma once
// Writes Standard MIDI Files (formats 0 and 1) in the layout the sequence
// reader expects: the "MThd" header, then each track as an "MTrk" chunk of
// delta-timed events, with other chunks placed between tracks. Events are
// given at absolute ticks and written in tick order (ties in the order given),
// with running status unless a track turns it off; a track ends with the
// end-of-track meta unless told not to. A test can write another magic,
// header length, format, track count or chunk length than the real ones, or
// raw event bytes of its own.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

class MidTrack {
 public:
  MidTrack& noteOn(u32 tick, u8 channel, u8 key, u8 velocity);
  MidTrack& noteOff(u32 tick, u8 channel, u8 key, u8 velocity = 64);
  // A note on and, `length` ticks later, its note off.
  MidTrack& note(u32 tick, u32 length, u8 channel, u8 key, u8 velocity = 100);
  MidTrack& control(u32 tick, u8 channel, u8 controller, u8 value);
  MidTrack& bankSelect(u32 tick, u8 channel, u8 bank) { return control(tick, channel, 0, bank); }
  MidTrack& sustain(u32 tick, u8 channel, bool on) { return control(tick, channel, 64, on ? 127 : 0); }
  // Selects the registered (or non-registered) parameter msb:lsb and enters
  // the data; the LSB of the data only when given.
  MidTrack& rpn(u32 tick, u8 channel, u8 msb, u8 lsb, u8 dataMsb, std::optional<u8> dataLsb = std::nullopt);
  MidTrack& nrpn(u32 tick, u8 channel, u8 msb, u8 lsb, u8 dataMsb, std::optional<u8> dataLsb = std::nullopt);
  MidTrack& program(u32 tick, u8 channel, u8 program);
  MidTrack& channelPressure(u32 tick, u8 channel, u8 value);
  // value -8192 .. 8191, 0 the centre.
  MidTrack& pitchBend(u32 tick, u8 channel, s32 value);
  MidTrack& tempo(u32 tick, u32 microsecondsPerQuarter);
  MidTrack& marker(u32 tick, const std::string& text);
  MidTrack& meta(u32 tick, u8 type, const std::vector<u8>& data);
  MidTrack& sysex(u32 tick, const std::vector<u8>& data, bool escape = false);
  // Bytes written as they are after the event's delta time.
  MidTrack& raw(u32 tick, const std::vector<u8>& bytes);

  bool runningStatus = true;
  bool endOfTrack = true;
  std::optional<u32> lengthField;  // the chunk length written instead of the real one
  std::vector<u8> trailing;        // bytes after the last event (after the end meta)

  // The chunk's data: the delta-timed events.
  std::vector<u8> events() const;

 private:
  struct Event {
    u32 tick;
    std::vector<u8> bytes;  // status first (channel, 0xF0, 0xF7 or 0xFF)
    bool rawBytes;
  };
  MidTrack& add(u32 tick, std::vector<u8> bytes, bool rawBytes = false);
  std::vector<Event> mEvents;
};

struct MidChunk {
  std::string type = "XFIH";
  std::vector<u8> data;
  u32 beforeTrack = 0;  // written before this track (past the last: at the end)
  std::optional<u32> lengthField;
};

class MidBuilder {
 public:
  u16 format = 1;
  u16 division = 480;
  std::vector<MidTrack> tracks;
  std::vector<MidChunk> chunks;
  std::string headerMagic = "MThd";
  std::optional<u32> headerLengthField;
  std::optional<u16> trackCountField;

  std::vector<u8> build() const;

  // The encoding of a variable-length number (at most 28 bits).
  static std::vector<u8> vlq(u32 value);
};

}  // namespace kxtest
