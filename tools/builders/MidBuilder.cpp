/*
 * Collects events track by track as ready-made byte strings and turns them into a file when asked.
 * The event helpers all end in add(), which appends without sorting. events() then orders a copy,
 * encodes the time differences and drops repeated status bytes, and build() puts each track's
 * result in a chunk behind the header. Both are const, so a builder can be extended and built
 * again.
 */
#include "tools/builders/MidBuilder.h"

#include <algorithm>

#include "engine/sound/rSoundSequence.h"

namespace kxtest {

namespace {

void put32BE(std::vector<u8>& out, u32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(u8(v >> shift));
}
void putChunk(std::vector<u8>& out, const std::string& type, const std::vector<u8>& data,
              std::optional<u32> lengthField) {
  static_assert(kxsmf::CHUNK_TYPE == 0 && kxsmf::CHUNK_LENGTH == 4 && kxsmf::CHUNK_HEADER_SIZE == 8);
  // A short type is padded with spaces and a long one cut, so the chunk header keeps its 8 bytes.
  for (u32 i = 0; i < 4; ++i) out.push_back(i < type.size() ? u8(type[i]) : u8(' '));
  // An override changes just the stated length; the data that follows is still written whole.
  put32BE(out, lengthField.value_or(u32(data.size())));
  out.insert(out.end(), data.begin(), data.end());
}

}  // namespace

std::vector<u8> MidBuilder::vlq(u32 value) {
  // The lowest seven bits form the last byte, with bit 7 clear; higher groups go in front with bit
  // 7 set. 480 becomes 83 60, and 0 the single byte 00.
  std::vector<u8> out{u8(value & 0x7F)};
  while (value >>= 7) out.insert(out.begin(), u8(0x80 | (value & 0x7F)));
  return out;
}

MidTrack& MidTrack::add(u32 tick, std::vector<u8> bytes, bool rawBytes) {
  mEvents.push_back({tick, std::move(bytes), rawBytes});
  return *this;
}

MidTrack& MidTrack::noteOn(u32 tick, u8 channel, u8 key, u8 velocity) {
  // The masks keep data bytes below 0x80, so none reads as a status. Values wrap rather than
  // clamp: channel 16 lands on 0.
  return add(tick, {u8(0x90 | (channel & 15)), u8(key & 0x7F), u8(velocity & 0x7F)});
}
MidTrack& MidTrack::noteOff(u32 tick, u8 channel, u8 key, u8 velocity) {
  return add(tick, {u8(0x80 | (channel & 15)), u8(key & 0x7F), u8(velocity & 0x7F)});
}
MidTrack& MidTrack::note(u32 tick, u32 length, u8 channel, u8 key, u8 velocity) {
  noteOn(tick, channel, key, velocity);
  return noteOff(tick + length, channel, key);
}
MidTrack& MidTrack::control(u32 tick, u8 channel, u8 controller, u8 value) {
  return add(tick, {u8(0xB0 | (channel & 15)), u8(controller & 0x7F), u8(value & 0x7F)});
}
MidTrack& MidTrack::rpn(u32 tick, u8 channel, u8 msb, u8 lsb, u8 dataMsb, std::optional<u8> dataLsb) {
  // 101 and 100 select the parameter that 6 and 38 then fill. They share one tick, so their order
  // rests on the stable sort in events().
  control(tick, channel, 101, msb);
  control(tick, channel, 100, lsb);
  control(tick, channel, 6, dataMsb);
  return dataLsb ? control(tick, channel, 38, *dataLsb) : *this;
}
MidTrack& MidTrack::nrpn(u32 tick, u8 channel, u8 msb, u8 lsb, u8 dataMsb, std::optional<u8> dataLsb) {
  control(tick, channel, 99, msb);
  control(tick, channel, 98, lsb);
  control(tick, channel, 6, dataMsb);
  return dataLsb ? control(tick, channel, 38, *dataLsb) : *this;
}
MidTrack& MidTrack::program(u32 tick, u8 channel, u8 program) {
  return add(tick, {u8(0xC0 | (channel & 15)), u8(program & 0x7F)});
}
MidTrack& MidTrack::channelPressure(u32 tick, u8 channel, u8 value) {
  return add(tick, {u8(0xD0 | (channel & 15)), u8(value & 0x7F)});
}
MidTrack& MidTrack::pitchBend(u32 tick, u8 channel, s32 value) {
  // Moves the centre to 8192 and clamps to 14 bits, sent low seven first: 0 gives 00 40, 8191
  // gives 7F 7F.
  const u32 v = u32(std::clamp(value + 8192, 0, 16383));
  return add(tick, {u8(0xE0 | (channel & 15)), u8(v & 0x7F), u8(v >> 7)});
}
MidTrack& MidTrack::tempo(u32 tick, u32 us) {
  // Three bytes, high first: 500000 is written as 07 A1 20, and bits above the 24th are dropped.
  return meta(tick, kxsmf::META_TEMPO, {u8(us >> 16), u8(us >> 8), u8(us)});
}
MidTrack& MidTrack::marker(u32 tick, const std::string& text) {
  return meta(tick, kxsmf::META_MARKER, std::vector<u8>(text.begin(), text.end()));
}
MidTrack& MidTrack::meta(u32 tick, u8 type, const std::vector<u8>& data) {
  std::vector<u8> bytes{kxsmf::META, type};
  const std::vector<u8> length = MidBuilder::vlq(u32(data.size()));
  bytes.insert(bytes.end(), length.begin(), length.end());
  bytes.insert(bytes.end(), data.begin(), data.end());
  return add(tick, std::move(bytes));
}
MidTrack& MidTrack::sysex(u32 tick, const std::vector<u8>& data, bool escape) {
  std::vector<u8> bytes{escape ? kxsmf::SYSEX_ESCAPE : kxsmf::SYSEX};
  // The length counts the given data alone. No closing 0xF7 is added, so a caller who wants one
  // includes it.
  const std::vector<u8> length = MidBuilder::vlq(u32(data.size()));
  bytes.insert(bytes.end(), length.begin(), length.end());
  bytes.insert(bytes.end(), data.begin(), data.end());
  return add(tick, std::move(bytes));
}
MidTrack& MidTrack::raw(u32 tick, const std::vector<u8>& bytes) { return add(tick, bytes, true); }

std::vector<u8> MidTrack::events() const {
  std::vector<Event> sorted = mEvents;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
  std::vector<u8> out;
  u32 tick = 0;
  u8 running = 0;
  for (const Event& e : sorted) {
    // The sort makes ticks ascend, so this unsigned difference cannot wrap.
    const std::vector<u8> delta = MidBuilder::vlq(e.tick - tick);
    out.insert(out.end(), delta.begin(), delta.end());
    tick = e.tick;
    if (e.rawBytes) {
      out.insert(out.end(), e.bytes.begin(), e.bytes.end());
      // Raw bytes may hold any status, so the next channel event must write its own.
      running = 0;
      continue;
    }
    const u8 status = e.bytes[0];
    const bool channelEvent = status < 0xF0;
    // Sysex and meta events cancel running status.
    const bool skipStatus = runningStatus && channelEvent && status == running;
    // Two note ons on channel 0 come out as 90 3C 64, then 3E 64 after its delta.
    out.insert(out.end(), e.bytes.begin() + (skipStatus ? 1 : 0), e.bytes.end());
    running = channelEvent ? status : 0;
  }
  if (endOfTrack) {
    // Delta 0 puts the end at the last event's tick.
    out.push_back(0);
    out.insert(out.end(), {kxsmf::META, kxsmf::META_END, 0});
  }
  out.insert(out.end(), trailing.begin(), trailing.end());
  return out;
}

std::vector<u8> MidBuilder::build() const {
  std::vector<u8> out;
  std::vector<u8> header(kxsmf::HEADER_LENGTH);
  auto at = [&](u32 offset, u16 v) {
    header[offset] = u8(v >> 8);
    header[offset + 1] = u8(v);
  };
  at(kxsmf::HEADER_FORMAT, format);
  at(kxsmf::HEADER_TRACKS, trackCountField.value_or(u16(tracks.size())));
  at(kxsmf::HEADER_DIVISION, division);
  putChunk(out, headerMagic, header, headerLengthField);
  // Called for each track index, then with the track count, which also takes chunks placed past
  // the end. Each chunk is thus written once: with 2 tracks, beforeTrack 7 follows the second.
  auto chunksBefore = [&](u32 track) {
    for (const MidChunk& c : chunks)
      if (c.beforeTrack == track || (track == tracks.size() && c.beforeTrack > track))
        putChunk(out, c.type, c.data, c.lengthField);
  };
  for (u32 i = 0; i < tracks.size(); ++i) {
    chunksBefore(i);
    putChunk(out, "MTrk", tracks[i].events(), tracks[i].lengthField);
  }
  chunksBefore(u32(tracks.size()));
  return out;
}

}  // namespace kxtest
