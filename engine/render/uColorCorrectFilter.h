#pragma once
// Recolours the frame with one 4x4 colour matrix, the product of up to 16
// correctors rebuilt every move. Colours are row vectors (r, g, b, 1) on the
// left: rows 0-2 weigh the input channels, row 3 is the offset.
#include "engine/render/uFilter.h"

class uColorCorrectFilter : public uFilter {
  KX_DECLARE_DTI(uColorCorrectFilter)
 public:
  static constexpr u32 CORRECTOR_MAX = 16;
  static constexpr u32 CORRECTOR_TYPE_MAX = 24;

  class Corrector : public KxObject {
    KX_DECLARE_DTI(Corrector)
   public:
    Corrector() = default;
    void registerProperties(KxPropertyList* list) override;
    // This corrector's matrix; the identity when it is off.
    KxMatrix getMatrix() const;

    bool mEnable = true;
    u32 mType = 0;
    KxVector3 mFactor{0.5f, 0.5f, 0.5f};
    KxVector3 mFactor2{1, 1, 1};
    KxVector3 mFactor3{1, 1, 1};
  };

  uColorCorrectFilter();
  void registerProperties(KxPropertyList* list) override;  // slot 4
  void move() override;                                     // slot 9
  void draw(cDraw* draw) override;                          // slot 12
  void setShaderParam(cDraw* draw) override;                // slot 17

  Corrector* getCorrector(u32 index) { return index < CORRECTOR_MAX ? &mCorrector[index] : nullptr; }
  // Enable off and kind 0 on every corrector.
  void disableAllCorrectors();
  const KxMatrix& getColorMatrix() const { return mColorMatrix; }
  // Whether the matrix leaves every colour as it is: drawing it would copy
  // the frame, clamped to what the target holds anyway.
  bool isNeutral() const;

  f32 getAttenuationStartZ() const { return mStartZ; }
  void setAttenuationStartZ(f32 z);
  f32 getAttenuationEndZ() const { return mEndZ; }
  void setAttenuationEndZ(f32 z);
  u32 getAttenuationEnable() const { return mAttenuationEnable; }

 protected:
  Corrector mCorrector[CORRECTOR_MAX];
  KxVector3 mPos;
  KxMatrix mColorMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  f32 mStartZ = 0;
  f32 mEndZ = 0;
  u32 mAttenuationEnable = 0;
};
