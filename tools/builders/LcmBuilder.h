#pragma once
// Writes camera list files ("lcm", version 5): the header with its cut
// offsets, the 216-byte cut records, then each cut's bounds records and key
// runs. Tracks use the motion list builder's track description and key
// encoders; the field-of-view curve is written in any of its formats. A test
// breaks a field of the built file through the offsets the builder reports.
#include <array>
#include <optional>
#include <vector>

#include "tools/builders/LmtBuilder.h"

namespace kxtest {

struct LcmCurve {
  u8 format = 2;
  f32 base = 40.0f;  // the value of format 2; the bias of 4 and 5
  f32 scale = 0.0f;  // the range of 4 and 5
  std::vector<CurveKey> keys;
  // Key bytes written as they are instead of encoding `keys`.
  std::optional<std::vector<u8>> rawKeys;
};

inline LmtTrack zeroTrack() {
  LmtTrack t;
  t.format = 0;
  return t;
}

struct LcmCut {
  s32 nearPlane = 0;
  s32 farPlane = 0;
  std::array<u16, 4> panLimit{};
  std::array<u16, 4> fade{};
  u32 frameCount = 1;
  u32 fovType = 0;
  // Format 0 (zero, no keys) unless set.
  LmtTrack eye = zeroTrack(), target = zeroTrack(), rotation = zeroTrack();
  LcmCurve fov;
};

class LcmBuilder {
 public:
  // A slot without a cut writes offset 0.
  std::vector<std::optional<LcmCut>> cuts;
  // Slot i writes the record of slot sameAs[i] when that is set.
  std::vector<std::optional<u32>> sameAs;
  u32 magic = 0x004D434C;
  u16 version = 5;
  std::optional<u16> countField;

  std::vector<u8> build();

  // Where build() put things; track 0 eye, 1 target, 2 rotation.
  u64 slotOffset(u32 slot) const { return 8 + u64(slot) * 8; }
  u64 cutOffset(u32 slot) const { return mCut.at(slot); }
  u64 trackOffset(u32 slot, u32 track) const { return mCut.at(slot) + 48 + u64(track) * 48; }
  u64 curveOffset(u32 slot) const { return mCut.at(slot) + 192; }
  u64 keyOffset(u32 slot, u32 track) const { return mKeys.at(slot).at(track); }
  u64 boundsOffset(u32 slot, u32 track) const { return mBounds.at(slot).at(track); }
  u64 curveKeyOffset(u32 slot) const { return mCurveKeys.at(slot); }

 private:
  std::vector<u64> mCut, mCurveKeys;
  std::vector<std::array<u64, 3>> mKeys, mBounds;
};

}  // namespace kxtest
