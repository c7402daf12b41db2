#pragma once
// Writes the key-frame tracks of the effect files: the 32-bit header and
// the keys of each kind, exactly as a parameter block holds them. A broken
// key count or a cut last key can be asked for, for the bad-data tables.
#include <vector>

#include "engine/core/KxMath.h"

namespace kxtest {

class KeyTrackWriter {
 public:
  enum Kind : u32 { INT, FLOAT, COLOR, VECTOR2, VECTOR3, ANGLE };
  explicit KeyTrackWriter(Kind kind) : mKind(kind) {}

  // Header fields.
  KeyTrackWriter& mode(u32 m) { mMode = m; return *this; }
  KeyTrackWriter& loop(bool on = true) { mLoop = on; return *this; }
  KeyTrackWriter& source(u32 code) { mSource = code; return *this; }
  KeyTrackWriter& singleColor(bool on = true) { mSingle = on; return *this; }
  KeyTrackWriter& generatorBit(bool on = true) { mGenerator = on; return *this; }
  // A count other than the keys' in the header.
  KeyTrackWriter& statedCount(u32 n) { mStated = s32(n); return *this; }
  // The last `bytes` of the track left out.
  KeyTrackWriter& cut(u32 bytes) { mCut = bytes; return *this; }

  // Keys, one per call in frame order; each must match the kind.
  KeyTrackWriter& intKey(u32 frame, u16 base, u16 range = 0);
  KeyTrackWriter& floatKey(u32 frame, f32 base, f32 range = 0);
  KeyTrackWriter& colorKey(u32 frame, u32 color0, u32 color1);
  KeyTrackWriter& vector2Key(u32 frame, const KxVector2& base, const KxVector2& range = {});
  KeyTrackWriter& vectorKey(u32 frame, const KxVector3& base, const KxVector3& range = {});
  // Base and range per axis in 1/4096 of a turn.
  KeyTrackWriter& angleKey(u32 frame, const s32 base[3], const u32 range[3]);

  u32 header() const;
  u32 keySize() const;
  // The track's bytes.
  std::vector<u8> build() const;
  // Only the keys (for the evaluators that take the keys apart from a header).
  std::vector<u8> keys() const { return mKeys; }

 private:
  void frame(u32 frame, Kind kind);
  void word(u32 v);
  void real(f32 v);

  Kind mKind;
  u32 mMode = 0, mSource = 0, mCut = 0, mCount = 0;
  bool mLoop = false, mSingle = false, mGenerator = false;
  s32 mStated = -1;
  std::vector<u8> mKeys;
};

}  // namespace kxtest
