#pragma once
// Writes motion list files ("lmt", version 67): the header with its slot
// offsets, the 80-byte motion records, then for each motion its track array,
// the tracks' bounds records and key runs, and its event block with the
// entries. Track keys are given as values and quantised into the format's key
// layout, with bounds computed from the values; the key encoders below are
// shared with the camera-list builder. A test breaks a field of the built
// file through the offsets the builder reports.
#include <array>
#include <optional>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct LmtKey {
  std::array<f32, 4> value{};
  u32 length = 0;  // frames to the next key; 0 for the last (unused by formats 8 and 9)
};

struct LmtTrack {
  u8 format = 3;
  u8 usage = 0;
  u8 jointNo = 0;
  f32 weight = 1.0f;
  std::array<f32, 4> constant{};
  std::vector<LmtKey> keys;
  // Scale then bias; by default the range of the keys' values.
  std::optional<std::array<f32, 8>> bounds;
  // Key bytes written as they are instead of encoding `keys`.
  std::optional<std::vector<u8>> rawKeys;
};

struct LmtEvent {
  u32 bits = 0;
  s32 frames = 0;
};

struct LmtMotion {
  std::vector<LmtTrack> tracks;
  u32 frameCount = 1;
  s32 loopFrame = -1;
  u32 flags = 0;
  bool events = false;
  std::array<std::vector<LmtEvent>, 4> eventGroups;
  // Six 16-bit numbers of each group's header, at its bytes 52-62.
  std::array<std::array<u16, 6>, 4> eventParams{};
};

// The bounds a format's keys are quantised against: scale then bias.
std::array<f32, 8> lmtBoundsFor(u8 format, const std::vector<LmtKey>& keys);
// The key run of a track format quantised against the bounds.
std::vector<u8> encodeTrackKeys(u8 format, const std::vector<LmtKey>& keys, const std::array<f32, 8>& bounds);
// The stored field of a quantised component: 8 + round(q x D), q in [0, 1].
u32 lmtQuantise(f32 q, u32 d);

struct CurveKey {
  f32 value = 0.0f;
  u32 frames = 0;  // 0 for the last key
};
// The key run of a float curve (formats 3-5); values of 4 and 5 are
// quantised as (value - base) / scale.
std::vector<u8> encodeCurveKeys(u8 format, const std::vector<CurveKey>& keys, f32 base, f32 scale);

class LmtBuilder {
 public:
  // A slot without a motion writes offset 0.
  std::vector<std::optional<LmtMotion>> motions;
  // Slot i writes the record of slot sameAs[i] when that is set.
  std::vector<std::optional<u32>> sameAs;
  u32 magic = 0x00544D4C;
  u16 version = 67;
  std::optional<u16> countField;

  std::vector<u8> build();

  // Where build() put things (of the slots that own their record).
  u64 slotOffset(u32 slot) const { return 8 + u64(slot) * 8; }
  u64 motionOffset(u32 slot) const { return mMotion.at(slot); }
  u64 trackOffset(u32 slot, u32 track) const { return mTracks.at(slot) + u64(track) * 48; }
  u64 keyOffset(u32 slot, u32 track) const { return mKeys.at(slot).at(track); }
  u64 boundsOffset(u32 slot, u32 track) const { return mBounds.at(slot).at(track); }
  u64 eventBlockOffset(u32 slot) const { return mEvents.at(slot); }
  u64 eventEntriesOffset(u32 slot, u32 group) const { return mEntries.at(slot).at(group); }

 private:
  std::vector<u64> mMotion, mTracks, mEvents;
  std::vector<std::vector<u64>> mKeys, mBounds, mEntries;
};

}  // namespace kxtest
