#pragma once
// The circle-of-confusion depth of field: the picture and depth scaled to
// half size, blurred with a separable five-tap Gaussian as often as asked,
// and composited over the layer by the Poisson (circle of confusion) or
// the light (near, focus and far depths) technique. It always composites
// itself.
#include "engine/render/uFilter.h"

namespace nDraw {
class FrameBuffer;
}

class uDOFFilter2 : public uFilter {
  KX_DECLARE_DTI(uDOFFilter2)
 public:
  static constexpr u32 TYPE_MAX = 2;
  static constexpr u32 BLUR_COUNT_MAX = 16;

  uDOFFilter2();
  ~uDOFFilter2() override;
  KxObject* getSubObject() override { return uFilter::getSubObject(); }  // slot 2
  void registerProperties(KxPropertyList* list) override;               // slot 4
  void draw(cDraw* draw) override;                                       // slot 12

  u32 getBlurCount() const { return mBlurCount; }
  void setBlurCount(u32 count);
  f32 getFocal() const { return mFocal; }
  void setFocal(f32 v) { mFocal = v; }
  f32 getNear() const { return mNear; }
  // Kept at most the focus, at least the first viewport camera's near plane, and not negative.
  void setNear(f32 v);
  f32 getFar() const { return mFar; }
  // Kept at least the focus and at most the first viewport camera's far plane.
  void setFar(f32 v);

  // The depth z/w of the point `distance` along the context's view, in [0, 1].
  static f32 getDepth(const cDraw* draw, f32 distance);
  // The five weights of the Gaussian of deviation `sigma` (normalised).
  static void getBlurWeights(f32 sigma, f32 out[5]);
  // 1 / d, or 0 where d is 0 or the result is not finite.
  static f32 safeInverse(f32 d);

  nDraw::Texture* getTempTexture(u32 i) const { return i < 2 ? mpTempTexture[i] : nullptr; }

  u32 mType = 1;      // 0 "Poisson", 1 "Light", 2 "Light2"
  u32 mBlurType = 2;  // 0 and 2 point sampling, 1 linear
  KxVector3 mGradateColor{1, 1, 1};
  f32 mBlurSize = 1.0f;
  f32 mBlurDeviation = 10.0f;
  f32 mAperture = 1.0f;
  f32 mFocalLength = 0.8f;
  f32 mLowCoCScale = 1.0f;
  f32 mCoCScale = 0.953756f;
  f32 mCoCBias = 0.267385f;
  f32 mFarBlurLimit = 1.0f;
  f32 mNearBlurLimit = 1.0f;
  KxVector2 mPoissonUVMinBias{0, 0};
  KxVector2 mPoissonUVMaxBias{0.001f, 0.001f};
  u16 mPass = 4;

 private:
  u32 mBlurCount = 1;
  nDraw::Texture* mpTempTexture[2] = {};
  nDraw::FrameBuffer* mpTempFrameBuffer[2] = {};
  f32 mNear = 200.0f;
  f32 mFar = 200000.0f;
  f32 mFocal = 1000.0f;
};
