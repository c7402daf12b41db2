#pragma once
// The game's scripted fog: it owns one fog unit, made at set-up, and copies
// its values and its move and draw state into it every second pass.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnit.h"
#include "engine/framework/cUnitRef.h"
#include "engine/model/uFog.h"

class uColorFog : public cUnit {
  KX_DECLARE_DTI(uColorFog)
 public:
  static constexpr u32 FOG_LINE = 14;               // "FILTER"
  static constexpr u64 FOG_GROUPS = 1ull << 16;     // "STATIC"
  static constexpr f32 DENSITY_SCALE = 0.4f;

  uColorFog() = default;
  ~uColorFog() override;
  void registerProperties(KxPropertyList* list) override;
  void setup() override;       // slot 6
  void moveThird() override {}  // slot 10
  void moveSecond() override;  // slot 11
  void draw(cDraw*) override {}  // slot 12

  uFog* getFog() const { return mpFog.get(); }
  KxObject* getFogObject() const { return mpFog.get(); }
  void setFogObject(KxObject* fog) { mpFog = kxCast<uFog>(fog); }

  // The owner writes these through the properties.
  f32 mStart = 0.0f;
  f32 mEnd = 0.0f;
  f32 mDensity = 0.0f;
  KxColor mColor;

 private:
  // Weak: the fog may be killed by a screen change before this unit.
  cUnitRef<uFog> mpFog;
};
