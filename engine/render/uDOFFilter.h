#pragma once
// Blurs what lies nearer or farther than a focal distance: a density mask
// from the scene's depth, the picture blurred at quarter size with the
// bokeh blur, laid over the layer through the mask. It always composites
// itself.
#include "engine/render/uFilter.h"

namespace nDraw {
class FrameBuffer;
}

class uDOFFilter : public uFilter {
  KX_DECLARE_DTI(uDOFFilter)
 public:
  uDOFFilter();
  ~uDOFFilter() override;
  KxObject* getSubObject() override { return uFilter::getSubObject(); }  // slot 2
  void registerProperties(KxPropertyList* list) override;               // slot 4
  void move() override { mDrawnThisFrame = false; }                      // slot 9
  void draw(cDraw* draw) override;                                       // slot 12

  f32 getNear() const { return mNear; }
  void setNear(f32 v) { mNear = v; }
  f32 getNearLimit() const { return mNearLimit; }
  void setNearLimit(f32 v) { mNearLimit = v; }
  f32 getFar() const { return mFar; }
  void setFar(f32 v) { mFar = v; }
  f32 getFarLimit() const { return mFarLimit; }
  void setFarLimit(f32 v) { mFarLimit = v; }
  f32 getFocal() const { return mFocal; }
  void setFocal(f32 v) { mFocal = v; }

  // The depth z/w of the point `distance` along the context's view.
  static f32 getDepth(const cDraw* draw, f32 distance);

  nDraw::Texture* getMaskMap() const { return mpDOFMaskMap; }
  nDraw::Texture* getBlurMap(u32 i) const { return i < 2 ? mpDOFBlurMap[i] : nullptr; }

  u16 mPass = 4;
  KxVector4 mDOFColor{1, 1, 1, 1};

 private:
  nDraw::Texture* mpDOFMaskMap = nullptr;
  nDraw::Texture* mpDOFBlurMap[2] = {};
  nDraw::FrameBuffer* mpDOFMaskFrameBuffer = nullptr;
  nDraw::FrameBuffer* mpDOFBlurFrameBuffer[2] = {};
  s32 mTargetSize[2] = {0, 0};
  f32 mNear = 100.0f;
  f32 mNearLimit = 1.0f;
  f32 mFar = 3000.0f;
  f32 mFarLimit = 1.0f;
  f32 mFocal = 1000.0f;
  bool mDrawnThisFrame = false;
};
