#pragma once
// Blurs the picture of one draw layer at half or quarter resolution (or
// both, mixed) and lays it back over the layer, tinted by a colour whose
// alpha is the strength. It always composites itself.
#include "engine/render/uFilter.h"

namespace nDraw {
class FrameBuffer;
}
class rTexture;

class uBokehFilter : public uFilter {
  KX_DECLARE_DTI(uBokehFilter)
 public:
  static constexpr u32 PASS_MAX = 8;
  static constexpr u32 BLEND_MODE_MAX = 2;
  static constexpr u32 COLOR_BIAS_MAX = 2;

  uBokehFilter();
  ~uBokehFilter() override;
  KxObject* getSubObject() override { return uFilter::getSubObject(); }  // slot 2
  void registerProperties(KxPropertyList* list) override;               // slot 4
  void move() override;                                                  // slot 9
  void draw(cDraw* draw) override;                                       // slot 12

  rTexture* getAlphaMap() const { return mpAlphaMap; }
  // Takes its own reference; the current one is kept as it is.
  void setAlphaMap(rTexture* texture);
  // The draw layer mPass selects; 0 when mPass is outside the table.
  static u32 getLayer(u32 pass);

  KxVector4 mColor{1, 1, 1, 1};
  u32 mBokehMode = 2;  // bit 0 half resolution, bit 1 quarter resolution
  u32 mBlendMode = 0;  // 0 alpha, 1 additive, 2 reverse subtractive
  u32 mColorBias = 0;  // 0: 1.0, 1: 2.0, 2: 0.5
  KxVector2 mAlphaMapOffset;
  u16 mPass = 4;

 protected:
  void releaseTargets();
  void createTargets(s32 width, s32 height);

  nDraw::Texture* mpHalfMap[2] = {};
  nDraw::Texture* mpQuarterMap[2] = {};
  nDraw::FrameBuffer* mpHalfFrameBuffer[2] = {};
  nDraw::FrameBuffer* mpQuarterFrameBuffer[2] = {};
  s32 mTargetSize[2] = {0, 0};
  rTexture* mpAlphaMap = nullptr;
};
