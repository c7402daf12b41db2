#pragma once
// Softens the whole picture: one 9-tap Gaussian pass renders a blurred copy
// of the scene into a small work texture, which is mixed back over the scene
// by a ratio, by the combined pass or by the filter's own composite.
#include "engine/render/uFilter.h"

namespace nDraw {
class FrameBuffer;
}

class uBlurFilter : public uFilter {
  KX_DECLARE_DTI(uBlurFilter)
 public:
  static constexpr u32 WORK_SIZE = 256;
  static constexpr u32 TAP_COUNT = 9;
  // The weights of the nine taps, a Gaussian of unit deviation over 3 x 3.
  static const f32 WEIGHTS[TAP_COUNT];

  uBlurFilter();
  ~uBlurFilter() override;
  KxObject* getSubObject() override { return uFilter::getSubObject(); }  // slot 2
  void registerProperties(KxPropertyList* list) override;               // slot 4
  void draw(cDraw* draw) override;                                       // slot 12
  void setShaderParam(cDraw* draw) override;                             // slot 17

  // The nine (u, v) offsets for a scene of w x h pixels, in tap order.
  static void getOffsets(f32 delta, f32 w, f32 h, f32 out[TAP_COUNT][2]);

  nDraw::Texture* getSceneTexture() const { return mpSceneTex; }

  f32 mBlurDeltaRange = 1.0f;
  f32 mBlurMixingRatio = 0.0f;

 private:
  nDraw::Texture* mpSceneTex = nullptr;
  nDraw::FrameBuffer* mpBlurFrameBuffer = nullptr;
};
