#pragma once
// How an interpolated value moves: by a constant step, from a start to an
// end value over a time, or by a timer alone. Plain property records that
// object files and timelines create by name; nothing else reads them here.
#include "engine/core/KxPropertyList.h"

namespace ost::interpolate::operation {

class linear : public KxObject {
  KX_DECLARE_DTI(linear)
 public:
  void registerProperties(KxPropertyList* list) override;

  f32 mAdd = 1.0f;
};

class divide : public KxObject {
  KX_DECLARE_DTI(divide)
 public:
  void registerProperties(KxPropertyList* list) override;

  f32 mStart = 1.0f;
  f32 mEnd = 1.0f;
  f32 mTimer = 0.0f;
};

class timer : public KxObject {
  KX_DECLARE_DTI(timer)
 public:
  void registerProperties(KxPropertyList* list) override;

  f32 mTimer = 0.0f;
};

}  // namespace ost::interpolate::operation
