#pragma once
// Writes the sound system's distance-curve files ("scsr", version 2) and
// directional-set files ("sdsr", version 1) in the reader's layout: header,
// entries, the curve offset table or the shape records, then the curves or
// the shapes' points, offsets as 64-bit file offsets. A test can write other
// counts, indices or offsets than the real ones, or break any field through
// the offsets build reports.
#include <map>
#include <optional>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct ScsrPoint {
  f32 x = 0.0f;
  f32 value = 0.0f;
};

struct ScsrCurve {
  f32 range = 100.0f, startValue = 1.0f, endValue = 0.0f;
  std::vector<ScsrPoint> points;
  std::optional<u32> pointCountField;
};

struct ScsrEntry {
  u16 volumeCurve = 0x8000;  // bit 15: no curve
  u16 sendCurve = 0x8000;
};

struct SdsrShape {
  f32 value0 = 1.0f, valueOpposite = 0.0f;
  std::vector<ScsrPoint> points;  // none written (offset all ones) when empty
  std::optional<u32> pointCountField;
  std::optional<u64> pointsOffsetField;
};

struct SdsrEntry {
  u32 id = 0;
  s32 shape = -1;  // index into the shapes, -1 none
  std::optional<u64> shapeOffsetField;
};

class ScsrBuilder {
 public:
  // ---- "scsr" ----
  std::vector<ScsrEntry> entries;
  std::vector<ScsrCurve> curves;
  u32 curveMagic = 0x52534353, curveVersion = 2;
  std::optional<u32> entryCountField, curveCountField;
  std::map<u32, u64> curveOffsetField;  // curve -> the offset written instead
  std::vector<u8> buildCurves();
  u64 curveOffset(u32 i) const { return i < mCurveAt.size() ? mCurveAt[i] : 0; }
  u64 curveTableOffset() const { return 16 + u64(entries.size()) * 8; }

  // ---- "sdsr" ----
  std::vector<SdsrEntry> directionalEntries;
  std::vector<SdsrShape> shapes;
  u32 directionalMagic = 0x52534453, directionalVersion = 1;
  std::optional<u32> directionalEntryCountField, shapeCountField;
  std::vector<u8> buildDirectional();
  u64 shapeOffset(u32 i) const { return 16 + u64(directionalEntries.size()) * 16 + u64(i) * 24; }
  u64 pointsOffset(u32 i) const { return i < mPointsAt.size() ? mPointsAt[i] : 0; }

 private:
  std::vector<u64> mCurveAt, mPointsAt;
};

}  // namespace kxtest
