#pragma once
// Distance fog: registers with the render scene for its whole life; the
// scene picks one fog per viewport and lets it write "CBFog".
#include "engine/core/KxMath.h"
#include "engine/framework/cUnit.h"

class uFog : public cUnit {
  KX_DECLARE_DTI(uFog)
 public:
  uFog();
  ~uFog() override;
  void registerProperties(KxPropertyList* list) override;

  // "fFogParam" = (density, start, 1 / (end - start), or 0 unless end is
  // beyond start), "fFogColor" = the colour over 255.
  void setupConstants(cDraw* draw);
  // The "fFogParam" row this fog writes.
  void getFogParam(f32 out[4]) const;

  f32 mStart = 1000.0f;
  f32 mEnd = 30000.0f;
  f32 mDensity = 1.0f;
  KxColor mColor{255, 255, 255, 255};
  u32 mFogMask = 1;  // matched against the draw's fog request
};
