#pragma once
// One wall of spirit vision's main GUI: a segment the visual cursor may not
// cross from its inner side (the side its normal points to). A move against
// it that crosses it is put back onto the wall, a quarter unit inside.
#include "engine/core/KxMath.h"
#include "game/framework/cAppObjUnit.h"

class cSpiritAdjustSegment : public cAppObjUnit {
  KX_DECLARE_DTI(cSpiritAdjustSegment)
 public:
  static constexpr f32 INSIDE = 0.25f;

  cSpiritAdjustSegment() = default;
  cSpiritAdjustSegment(const cSpiritAdjustSegment& o)
      : cAppObjUnit(), mStart(o.mStart), mEnd(o.mEnd), mDelta(o.mDelta), mDirection(o.mDirection),
        mNormal(o.mNormal), mLength(o.mLength) {}
  cSpiritAdjustSegment& operator=(const cSpiritAdjustSegment& o) {
    mStart = o.mStart, mEnd = o.mEnd, mDelta = o.mDelta, mDirection = o.mDirection, mNormal = o.mNormal;
    mLength = o.mLength;
    return *this;
  }

  // A segment shorter than the float epsilon keeps its raw delta as direction.
  void set(const KxVector2& start, const KxVector2& end);
  // Whether the segments a-b and c-d meet; an end point on the other's line counts.
  static bool isIntersect(const KxVector2& a, const KxVector2& b, const KxVector2& c, const KxVector2& d);
  // The move from a to *b: true when this wall changed *b.
  bool adjust(const KxVector2& a, KxVector2* b) const;

  KxVector2 mStart, mEnd, mDelta, mDirection, mNormal;
  f32 mLength = 0.0f;
};
