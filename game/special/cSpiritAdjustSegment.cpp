/*
 * Pushes a moving point back inside a wall. set derives the length, direction and normal that
 * adjust relies on, so end points have to be changed through set.
 */
#include "game/special/cSpiritAdjustSegment.h"

#include <cmath>

KX_DEFINE_DTI(cSpiritAdjustSegment, cAppObjUnit, 0);

namespace {
f32 dot(const KxVector2& a, const KxVector2& b) { return a.x * b.x + a.y * b.y; }
f32 cross(const KxVector2& a, const KxVector2& b) { return a.x * b.y - a.y * b.x; }
}  // namespace

void cSpiritAdjustSegment::set(const KxVector2& start, const KxVector2& end) {
  mStart = start;
  mEnd = end;
  mDelta = end - start;
  mLength = std::sqrt(dot(mDelta, mDelta));
  mDirection = mLength >= KX_FLT_EPSILON ? mDelta * (1.0f / mLength) : mDelta;
  // The direction turned by 90 degrees: a wall from (0,0) to (10,0) gets the normal (0,1).
  mNormal = KxVector2(-mDirection.y, mDirection.x);
}

bool cSpiritAdjustSegment::isIntersect(const KxVector2& a, const KxVector2& b, const KxVector2& c,
                                       const KxVector2& d) {
  const KxVector2 ab = b - a, cd = d - c;
  const f32 c1 = cross(ab, c - a), c2 = cross(ab, d - a);
  const f32 c3 = cross(cd, a - c), c4 = cross(cd, b - c);
  return c1 * c2 <= 0.0f && c3 * c4 <= 0.0f;
}

bool cSpiritAdjustSegment::adjust(const KxVector2& a, KxVector2* b) const {
  if (dot(*b - a, mNormal) >= 0.0f) return false;
  if (!isIntersect(a, *b, mStart, mEnd)) return false;
  const f32 l = dot(*b - mStart, mDirection);
  // Clamped so the foot stays between the end points. On that wall a move from (5,2) to (5,-3) has
  // l = 5 and ends at (5,0.25).
  const KxVector2 foot = l < 0.0f ? mStart : l > mLength ? mEnd : mStart + mDirection * l;
  const KxVector2 moved = foot + mNormal * INSIDE;
  if (moved == *b) return false;
  *b = moved;
  return true;
}
