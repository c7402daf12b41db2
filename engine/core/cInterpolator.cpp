/*
 * Computes the value between mStart and mEnd at mTime for numbers, vectors, quaternions and
 * rectangles. Each getValue turns time into a fraction through kxEase and blends per component; it
 * changes nothing, so the same fields give the same value.
 */
#include "engine/core/cInterpolator.h"

#include <algorithm>

template <>
KX_DEFINE_DTI_NAMED(cInterpolator<u32>, "cInterpolator<u32>", KxObject, 0);
template <>
KX_DEFINE_DTI_NAMED(cInterpolator<f32>, "cInterpolator<f32>", KxObject, 0);
template <>
KX_DEFINE_DTI_NAMED(cInterpolator<KxVector2>, "cInterpolator<KxVector2>", KxObject, 0);
template <>
KX_DEFINE_DTI_NAMED(cInterpolator<KxVector3>, "cInterpolator<KxVector3>", KxObject, 0);
template <>
KX_DEFINE_DTI_NAMED(cInterpolator<KxQuaternion>, "cInterpolator<KxQuaternion>", KxObject, 0);
template <>
KX_DEFINE_DTI_NAMED(cInterpolator<KxRect>, "cInterpolator<KxRect>", KxObject, 0);

// Cubic curves over t from 0 to 1. At time 2.5 of 10, t is 0.25: ease-in gives 0.015625, ease-out
// 0.578125, in-out 0.0625 and other modes 0.25.
f32 kxEase(u32 mode, f32 time, f32 duration) {
  // A time past the end holds the end value; no duration means the end at once.
  const f32 t = duration > 0 ? std::clamp(time / duration, 0.0f, 1.0f) : 1.0f;
  switch (mode) {
    case KX_EASE_IN: return t * t * t;
    case KX_EASE_OUT: {
      const f32 u = t - 1;
      return u * u * u + 1;
    }
    case KX_EASE_IN_OUT: {
      const f32 t2 = t * 2;  // time / (duration / 2)
      if (t2 < 1) return t2 * t2 * t2 / 2;
      // The second half runs u from -1 to 0, so it starts at (-1 + 2) / 2 = 0.5, where the first
      // half ends.
      const f32 u = t2 - 2;
      return (u * u * u + 2) / 2;
    }
    default: return t;
  }
}

namespace {

f32 lerp(f32 a, f32 b, f32 e) { return a + (b - a) * e; }

// Whole numbers are computed in float and truncated toward zero; the linear
// mode blends both ends.
f32 lerpWhole(f32 a, f32 b, u32 mode, f32 t, f32 e) {
  // The two-sided blend gives exactly b at t = 1, where a + (b - a) could round.
  return mode == KX_EASE_LINEAR ? a * (1 - t) + b * t : a + (b - a) * e;
}

// Has to clamp as kxEase does, so the linear mode stops at the same ends.
f32 linearFraction(f32 time, f32 duration) {
  return duration > 0 ? std::clamp(time / duration, 0.0f, 1.0f) : 1.0f;
}

}  // namespace

template <>
u32 cInterpolator<u32>::getValue() const {
  const f32 t = linearFraction(mTime, mDuration), e = kxEase(mMode, mTime, mDuration);
  // Converted to f32 before subtracting, because a falling range would wrap in u32. From 10 to 5,
  // halfway in linear mode, 7.5 becomes 7.
  return u32(lerpWhole(f32(mStart), f32(mEnd), mMode, t, e));
}

template <>
f32 cInterpolator<f32>::getValue() const {
  return lerp(mStart, mEnd, kxEase(mMode, mTime, mDuration));
}

template <>
KxVector2 cInterpolator<KxVector2>::getValue() const {
  const f32 e = kxEase(mMode, mTime, mDuration);
  return {lerp(mStart.x, mEnd.x, e), lerp(mStart.y, mEnd.y, e)};
}

template <>
KxVector3 cInterpolator<KxVector3>::getValue() const {
  const f32 e = kxEase(mMode, mTime, mDuration);
  return {lerp(mStart.x, mEnd.x, e), lerp(mStart.y, mEnd.y, e), lerp(mStart.z, mEnd.z, e)};
}

// The components are blended separately and returned without normalising.
template <>
KxQuaternion cInterpolator<KxQuaternion>::getValue() const {
  const f32 e = kxEase(mMode, mTime, mDuration);
  return {lerp(mStart.x, mEnd.x, e), lerp(mStart.y, mEnd.y, e), lerp(mStart.z, mEnd.z, e),
          lerp(mStart.w, mEnd.w, e)};
}

template <>
KxRect cInterpolator<KxRect>::getValue() const {
  const f32 t = linearFraction(mTime, mDuration), e = kxEase(mMode, mTime, mDuration);
  // Each edge truncates toward zero by itself: halfway from 0 to 5 gives 2, and from 0 to -5 gives
  // -2.
  auto c = [&](s32 a, s32 b) { return s32(lerpWhole(f32(a), f32(b), mMode, t, e)); };
  return {c(mStart.left, mEnd.left), c(mStart.top, mEnd.top), c(mStart.right, mEnd.right),
          c(mStart.bottom, mEnd.bottom)};
}
