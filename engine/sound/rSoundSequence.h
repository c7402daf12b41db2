#pragma once
// A Standard MIDI File ("mid") for the sequence player. The reader checks the
// header and the chunk table and keeps each "MTrk" chunk's bytes as they are;
// the player parses the events, within each block's bounds.
#include "engine/core/cResource.h"

class KxStream;

// Where the fields of a Standard MIDI File lie: the reader's checks and the
// builder both use these.
namespace kxsmf {
constexpr u32 CHUNK_TYPE = 0;    // four characters
constexpr u32 CHUNK_LENGTH = 4;  // u32, big-endian
constexpr u32 CHUNK_HEADER_SIZE = 8;
constexpr u32 HEADER_MAGIC = 0x4D546864;  // "MThd"
constexpr u32 TRACK_MAGIC = 0x4D54726B;   // "MTrk"
constexpr u32 HEADER_LENGTH = 6;          // the only length the header may have
// Inside the header chunk's data (big-endian u16 each).
constexpr u32 HEADER_FORMAT = 0;
constexpr u32 HEADER_TRACKS = 2;
constexpr u32 HEADER_DIVISION = 4;
constexpr u32 FORMAT_MAX = 1;          // formats 0 and 1
constexpr u32 DIVISION_SMPTE = 0x8000;  // time-code division, refused
static_assert(HEADER_DIVISION + 2 == HEADER_LENGTH);

// Events.
constexpr u8 META = 0xFF;
constexpr u8 SYSEX = 0xF0;
constexpr u8 SYSEX_ESCAPE = 0xF7;
constexpr u8 META_MARKER = 0x06;
constexpr u8 META_END = 0x2F;
constexpr u8 META_TEMPO = 0x51;
constexpr u32 VLQ_BYTES_MAX = 4;  // a variable-length number holds at most 28 bits
}  // namespace kxsmf

class rSoundSequence : public cResource {
  KX_DECLARE_DTI(rSoundSequence)
 public:
  rSoundSequence();
  ~rSoundSequence() override;

  const char* getExtension() const override { return "mid"; }  // slot 7
  // Refuses (keeping what it had) a file whose header is not a format 0 or 1
  // header with a tick division of 1 to 0x7FFF, whose announced tracks are
  // not all there, or whose chunk lengths run past the end of the stream.
  bool load(KxStream* stream) override;  // slot 13
  void clear() override;                 // slot 17

  u32 getTrackNum() const { return mTrackNum; }
  u32 getDivision() const { return mDivision; }  // ticks per quarter note
  // The bytes of track i (without its chunk header); null when i is out of
  // range or nothing is loaded.
  const u8* getTrack(u32 i) const { return i < mTrackNum ? mpTracks[i].data : nullptr; }
  u32 getTrackSize(u32 i) const { return i < mTrackNum ? mpTracks[i].size : 0; }

 private:
  struct Track {
    const u8* data;
    u32 size;
  };
  u8* mpImage = nullptr;  // the whole file; the tracks point into it
  Track* mpTracks = nullptr;
  u32 mTrackNum = 0;
  u32 mDivision = 0;
};

// The same resource made from an unconverted source file: its conversion
// copies the source as it is.
class rSoundSequenceIntermediate : public rSoundSequence {
  KX_DECLARE_DTI(rSoundSequenceIntermediate)
 public:
  rSoundSequenceIntermediate();
  bool saveThird(KxStream* out) override { return convert(out); }  // slot 15
  // Reads the resource's own file whole and writes it to out unchanged;
  // false when there is no file to read or the copy is short.
  bool convert(KxStream* out);
};
