#pragma once
// Directional sets ("sdsr"): shapes by id that give a voice's level factor
// from the angle between the listener's facing and the voice. Read whole into
// one image whose offsets become references in place, after every count and
// offset has been checked; an id map finds an entry by its id.
#include "engine/core/cResource.h"
#include "engine/sound/rSoundCurveSet.h"

class KxStream;

class rSoundDirectionalSet : public cResource {
  KX_DECLARE_DTI(rSoundDirectionalSet)
 public:
  static constexpr u32 MAGIC = 0x52534453;  // "SDSR"
  static constexpr u32 VERSION = 1;
  static constexpr u32 HEADER_SIZE = 16;
  static constexpr u64 NONE = ~u64(0);  // an offset that names nothing
  static constexpr u16 NO_ENTRY = 0xFFFF;

  using Point = rSoundCurveSet::Point;
  struct Shape {
    u32 pointNum;
    f32 value0;         // at angle 0
    f32 valueOpposite;  // at the opposite direction
    u32 reserved;
    const Point* pPoints;  // the file's offset until read
  };
  struct Entry {
    u32 id;
    u32 reserved;
    const Shape* pShape;
  };
  static_assert(sizeof(Shape) == 24 && sizeof(Entry) == 16);

  rSoundDirectionalSet();
  ~rSoundDirectionalSet() override;

  const char* getExtension() const override { return "sdsr"; }  // slot 7
  bool load(KxStream* stream) override;                          // slot 13
  bool save(KxStream* stream) override;                          // slot 14

  // x = |angle to the listener's facing| / pi; 1 for an id without a shape.
  f32 evaluate(u32 id, f32 x) const;
  const Entry* findEntry(u32 id) const;

  u32 getEntryNum() const { return mEntryNum; }
  u32 getShapeNum() const { return mShapeNum; }
  const Entry* getEntry(u32 i) const { return i < mEntryNum ? &mpEntries[i] : nullptr; }
  const Shape* getShape(u32 i) const { return i < mShapeNum ? &mpShapes[i] : nullptr; }
  u32 getIdMapNum() const { return mIdMapNum; }

 private:
  void freeAll();

  u8* mpImage = nullptr;
  u32 mEntryNum = 0, mShapeNum = 0;
  Entry* mpEntries = nullptr;
  Shape* mpShapes = nullptr;
  u16* mpIdMap = nullptr;
  u32 mIdMapNum = 0;
};
