#pragma once
// Distance curves ("scsr"): a voice placed in 3D takes its volume and send
// level factors from the curves that its request entry names. The file is
// read whole into one image whose offsets become references in place; every
// count, index and offset is checked first, so a bad file fails the read and
// leaves the set as it was.
#include "engine/core/cResource.h"

class KxStream;

class rSoundCurveSet : public cResource {
  KX_DECLARE_DTI(rSoundCurveSet)
 public:
  static constexpr u32 MAGIC = 0x52534353;  // "SCSR"
  static constexpr u32 VERSION = 2;
  static constexpr u32 HEADER_SIZE = 16;
  static constexpr u16 NO_CURVE = 0x8000;  // the bit of an index that names no curve

  struct Point {
    f32 x;  // a fraction of the range, increasing
    f32 value;
  };
  struct Entry {
    u16 reserved0;
    u16 volumeCurve;
    u16 sendCurve;
    u16 reserved1;
  };
  struct Curve {
    u32 pointNum;
    f32 range;       // the distance at which the curve reaches its end value
    f32 startValue;  // at distance 0
    f32 endValue;
    const Point* getPoints() const { return reinterpret_cast<const Point*>(this + 1); }
  };
  static_assert(sizeof(Point) == 8 && sizeof(Entry) == 8 && sizeof(Curve) == 16);

  rSoundCurveSet();
  ~rSoundCurveSet() override;

  const char* getExtension() const override { return "scsr"; }  // slot 7
  bool load(KxStream* stream) override;                          // slot 13
  bool save(KxStream* stream) override;                          // slot 14

  // 1 without a loaded set, an entry past the count or an entry without that curve.
  f32 getVolumeFactor(u32 entry, f32 distance) const;
  f32 getSendFactor(u32 entry, f32 distance) const;
  static f32 evaluate(const Curve* curve, f32 distance);
  // The walk from (0, start) over the points to (1, end) at t.
  static f32 interpolate(const Point* points, u32 count, f32 t, f32 startValue, f32 endValue);
  // Whether `count` little-endian floats from p are all finite: the check
  // the curve and directional readers make of every value they keep.
  static bool allFinite(const u8* p, u64 count);

  u32 getEntryNum() const { return mEntryNum; }
  u32 getCurveNum() const { return mCurveNum; }
  const Entry* getEntry(u32 i) const { return i < mEntryNum ? &mpEntries[i] : nullptr; }
  const Curve* getCurve(u32 i) const { return i < mCurveNum ? mppCurves[i] : nullptr; }

 private:
  f32 factor(u32 entry, bool send, f32 distance) const;
  void freeImage();

  u8* mpImage = nullptr;
  u32 mEntryNum = 0, mCurveNum = 0;
  Entry* mpEntries = nullptr;
  Curve** mppCurves = nullptr;
};
