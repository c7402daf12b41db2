#pragma once
// Moves a value from a start to an end over a duration with one of four
// easing modes. Callers advance the time with their own step and read the value.
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"

enum KxEaseMode : u32 {
  KX_EASE_LINEAR = 0,
  KX_EASE_IN = 1,
  KX_EASE_OUT = 2,
  KX_EASE_IN_OUT = 3,
};

// The eased fraction of `time` within `duration` (time clamped to the duration).
f32 kxEase(u32 mode, f32 time, f32 duration);

template <class T>
class cInterpolator : public KxObject {
  KX_DECLARE_DTI(cInterpolator)
 public:
  void start(const T& from, const T& to, f32 duration, u32 mode = KX_EASE_LINEAR) {
    mMode = mode;
    mStart = from;
    mEnd = to;
    mTime = 0;
    mDuration = duration;
  }
  void setTime(f32 time) { mTime = time; }
  void addTime(f32 step) { mTime += step; }
  bool isEnd() const { return mTime >= mDuration; }
  T getValue() const;

  u32 mMode = KX_EASE_LINEAR;
  T mStart{};
  T mEnd{};
  f32 mTime = 0;
  f32 mDuration = 0;
};

template <>
KxDTI cInterpolator<u32>::DTI;
template <>
KxDTI cInterpolator<f32>::DTI;
template <>
KxDTI cInterpolator<KxVector2>::DTI;
template <>
KxDTI cInterpolator<KxVector3>::DTI;
template <>
KxDTI cInterpolator<KxQuaternion>::DTI;
template <>
KxDTI cInterpolator<KxRect>::DTI;

template <>
u32 cInterpolator<u32>::getValue() const;
template <>
f32 cInterpolator<f32>::getValue() const;
template <>
KxVector2 cInterpolator<KxVector2>::getValue() const;
template <>
KxVector3 cInterpolator<KxVector3>::getValue() const;
template <>
KxQuaternion cInterpolator<KxQuaternion>::getValue() const;
template <>
KxRect cInterpolator<KxRect>::getValue() const;
