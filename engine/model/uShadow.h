#pragma once
// The shadow map: each frame a shadow camera placed from a light (or its own
// position) towards a target renders the casters into the unit's own square
// target in the "Shadow Cast" branch, optionally blurred; the render scene
// lets the shadow it chooses write the receivers' constants.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnit.h"
#include "engine/framework/cUnitRef.h"

class uLight;
namespace nDraw {
class FrameBuffer;
class Texture;
}  // namespace nDraw

class uShadow : public cUnit {
  KX_DECLARE_DTI(uShadow)
 public:
  enum : u32 { BUFFER_DEPTH = 0, BUFFER_RGB565 = 1 };
  static constexpr u32 MIN_MAP_SIZE = 8;
  // The upper bound while no device tells its own.
  static constexpr u32 MAX_MAP_SIZE_WITHOUT_DEVICE = 4096;
  static constexpr f32 MIN_DISTANCE = 16.0f;
  static constexpr u32 CAST_PASS = 4;

  uShadow();
  ~uShadow() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;                                // slot 6: creates the buffers
  u64 getFixedUnitGroup() override { return 2; }        // slot 8: "SystemShadow"
  void moveThird() override { updateMatrices(); }       // slot 10
  void draw(cDraw* draw) override;                      // slot 12: the cast pass
  void shiftOrigin(const KxVector3&, const KxVector3&) override {}  // slot 15
  virtual void setupReceiver(cDraw* draw);              // slot 17
  virtual bool isShadow() const { return true; }        // slot 18

  void updateMatrices();

  u32 getMapSize() const { return mMapSize; }
  // Clamped to [8, the device's texture limit]: 0 would divide the border
  // and a size past the limit makes no target.
  void setMapSize(u32 size);
  u32 getBufferType() const { return mBufferType; }
  void setBufferType(u32 type);
  bool getFading() const { return mFading; }
  void setFading(bool on) { mFading = on; }
  static u32 getMaxMapSize();

  uLight* getLight() const { return mpLight.get(); }
  void setLight(uLight* light) { mpLight = light; }
  cUnit* getTarget() const { return mpTarget.get(); }
  void setTarget(cUnit* target) { mpTarget = target; }
  KxObject* getLightObject() const;
  void setLightObject(KxObject* light);
  KxObject* getTargetObject() const;
  void setTargetObject(KxObject* target);
  KxObject* getColorBufferObject() const;

  bool isSetup() const { return mSetup; }
  // Whether the cast pass blurs (an RGB target, mBlur, and a positive dispersion).
  bool isBlurred() const;
  // Border L in pixels and the scale k = (1 - L / W) / 2 of the shadow matrix.
  u32 getBorder() const;
  f32 getScale() const;
  // The cast pass's viewport: a pixels inset on every side.
  KxRect getCastViewport() const;
  // The blur's first four normalised weights and seven offsets; false (no
  // blur) for a dispersion that is not positive.
  bool getBlurKernel(f32 weights[4], f32 offsets[7]) const;

  const KxMatrix& getShadowView() const { return mShadowView; }
  const KxMatrix& getShadowProjection() const { return mShadowProjection; }
  // World to map coordinates, transposed (four column vectors).
  const KxMatrix& getShadowMatrix() const { return mShadowMatrix; }
  nDraw::FrameBuffer* getMapFrameBuffer() const { return mpMapFrameBuffer; }
  nDraw::Texture* getColorBuffer() const { return mpColorBuffer; }
  nDraw::Texture* getDepthTexture() const { return mpDepthTexture; }
  nDraw::Texture* getBlurTexture() const { return mpBlurTexture; }

  u32 mProjectionType = 0;  // 0 orthographic, else perspective
  f32 mDepthBias = 0.0f;
  f32 mNearClipDistance = 16.0f;
  f32 mFarClipDistance = 2000.0f;
  KxVector3 mLightPos{0, 1000, 0};
  KxVector3 mTargetPos;
  f32 mDistanceToTarget = 1000.0f;
  f32 mViewSize = 1000.0f;
  bool mConvexHullTarget = false;
  bool mBlur = true;
  f32 mBlurDispersion = 2.0f;

 private:
  void createBuffers();
  void releaseBuffers();
  void blurPass(cDraw* draw, u32 pass);

  u32 mBufferType = BUFFER_DEPTH;
  u32 mMapSize = 256;
  bool mSetup = false;
  bool mFading = false;
  // Weak: a light or target deleted meanwhile leaves null, and the last
  // positions stay.
  cUnitRef<uLight> mpLight;
  cUnitRef<cUnit> mpTarget;
  KxMatrix mShadowView = KxMatrix::IDENTITY;
  KxMatrix mShadowProjection = KxMatrix::IDENTITY;
  KxMatrix mShadowMatrix = KxMatrix::IDENTITY;
  nDraw::FrameBuffer* mpMapFrameBuffer = nullptr;
  nDraw::FrameBuffer* mpBlurFrameBuffer = nullptr;
  nDraw::FrameBuffer* mpColorFrameBuffer = nullptr;
  nDraw::Texture* mpColorBuffer = nullptr;
  nDraw::Texture* mpDepthTexture = nullptr;
  nDraw::Texture* mpBlurTexture = nullptr;
};
