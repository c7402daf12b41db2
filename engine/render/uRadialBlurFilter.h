#pragma once
// Streaks the frame towards or away from a centre, on the screen or in the
// world. Its chain of passes blurs the scene into one of two square work
// textures; only the combined pass lays the result over the frame.
#include "engine/render/uFilter.h"

namespace nDraw {
class FrameBuffer;
}
class rTexture;

// Everything the particle code copies in one go, in this order.
struct uRadialBlurFilterParam {
  KxVector3 mBlendColor{1, 1, 1};
  KxVector3 mCenterPos{0, 0, 0};
  KxVector2 mBias{0.045f, 0.045f};
  KxVector2 mMaskUv[2] = {{0, 0}, {1, 1}};
  rTexture* mpAlphaMap = nullptr;  // held by the filter; setParam keeps its own
  f32 mBlendRate = 0.5f;
  u32 mSampleCount = 3;
  bool mMode3D = false;
  bool mUvClamp = false;
  f32 mStartZ = 0.0f;
  f32 mEndZ = 10000.0f;
  KxVector3 mCullingDir{0, 0, 1};
  f32 mCullingAngleStart = 0.0f;
  f32 mCullingAngleEnd = 0.0f;
  f32 mCullingRate = 0.0f;
  bool mCullingEnable = false;
  bool mCullingBothDir = false;
  bool mCullingOverlap = false;
  bool mScreenAttenuateFlag = false;
  f32 mScreenAttenuateDist = 0.0f;
  f32 mScreenAttenuateRate = 0.0f;
  bool mUseCustomDrawRect = false;
  KxRect mCustomDrawRect{0, 0, 0, 0};
  f32 mBlendAlpha = 1.0f;
  bool mBlendFade = false;
};

class uRadialBlurFilter : public uFilter, public uRadialBlurFilterParam {
  KX_DECLARE_DTI(uRadialBlurFilter)
 public:
  using Param = uRadialBlurFilterParam;
  static constexpr u32 SAMPLE_COUNT_MAX = 64;
  static constexpr s32 WORK_SIZE_MIN = 256;
  // Bytes of one vertex of "IARBFilter": position, four taps, mask coordinate.
  static constexpr u32 VERTEX_SIZE = 48;

  uRadialBlurFilter();
  ~uRadialBlurFilter() override;
  void registerProperties(KxPropertyList* list) override;  // slot 4
  void move() override;                                     // slot 9
  void draw(cDraw* draw) override;                          // slot 12
  void setShaderParam(cDraw* draw) override;                // slot 17

  void setParam(const Param& param);
  rTexture* getAlphaMap() const { return mpAlphaMap; }
  void setAlphaMap(rTexture* texture);

  // The side of the square work textures for a scene of w x h on a device
  // whose textures are at most `maxTexture` wide.
  static s32 getWorkSize(s32 w, s32 h, s32 maxTexture);
  s32 getWorkSize() const { return mWorkSize; }
  // The centre in [-1, 1] (left/top to right/bottom of the rectangle) and
  // the strength left after the 3D fade.
  void getCenter(cDraw* draw, const KxRect& rect, f32* cx, f32* cy, f32* rate) const;

 protected:
  // Makes the work textures, their frame buffers and the fallback texture
  // for a scene of that size on a device with that texture limit (tests
  // give sizes the machine does not have).
  void createObjects(s32 sceneWidth, s32 sceneHeight, s32 maxTexture);
  void releaseObjects();
  // The sample count the chain uses: the property, capped.
  u32 getPassSampleCount() const { return mSampleCount < SAMPLE_COUNT_MAX ? mSampleCount : SAMPLE_COUNT_MAX; }

  nDraw::Texture* mpWorkTexture[2] = {};
  nDraw::FrameBuffer* mpWorkFrameBuffer[2] = {};
  nDraw::Texture* mpFallbackTexture = nullptr;
  s32 mWorkSize = 0;
  bool mObjectsMade = false;
  bool mResultReady = false;
  // The last chain's strength and fix alpha, handed to the combined pass.
  f32 mLastRate = 0.5f;
  f32 mLastFixAlpha = 1.0f;
  u32 mLastSampleCount = 3;
  bool mLastHadMask = false;
  bool mCleared = false;
  // This frame's strength fell to 0 after the buffers were cleared.
  bool mFaded = false;
};
