#pragma once
// Makes the frame look like a poorly tuned analogue television: noise at a
// random offset every frame, scanlines through a tiled mask, occasional
// sync shocks lasting a few frames, and a dark band scrolling over the
// picture. It never combines and draws late in layer 9.
#include "engine/render/uFilter.h"

class uTVNoiseFilter : public uFilter {
  KX_DECLARE_DTI(uTVNoiseFilter)
 public:
  static constexpr const char* NOISE_TEXTURE_PATH = "system\\filter\\TVNoise_LIN";
  static constexpr const char* MASK_TEXTURE_PATH = "system\\filter\\TVMask_LIN";
  // Bytes of a vertex of "IATVNoiseFilter" and of "IATVScanFilter".
  static constexpr u32 VERTEX_SIZE = 28, SCAN_VERTEX_SIZE = 12;

  uTVNoiseFilter();
  ~uTVNoiseFilter() override;
  void registerProperties(KxPropertyList* list) override;  // slot 4
  void move() override;                                     // slot 9
  void draw(cDraw* draw) override;                          // slot 12

  rTexture* getNoiseTexture() const { return mpTVNoiseTexture; }
  rTexture* getMaskTexture() const { return mpTVMaskTexture; }
  // Each keeps its own reference and releases the one it held.
  void setNoiseTexture(rTexture* texture);
  void setMaskTexture(rTexture* texture);
  f32 getBlankPos() const { return mBlankPos; }
  void setBlankPos(f32 p) { mBlankPos = p; }
  u32 getShockCount() const { return mShockCount; }
  // Horizontal offset, vertical offset, detail factor, shock value.
  const f32* getShock() const { return mShock; }

  KxVector3 mNoisyUVOffset;
  bool mRandomUVOffset = true;
  f32 mNoisePower = 0.15f;
  f32 mNoisePowerCroma = 0.25f;
  f32 mScaleY = 1.0f;
  f32 mScaleCrCb = 0.25f;
  u32 mScanlineSize = 1;
  f32 mScanlineAlpha = 0.5f;

 private:
  rTexture* mpTVNoiseTexture = nullptr;
  rTexture* mpTVMaskTexture = nullptr;

 public:
  bool mEnableBlankScan = true;

 private:
  f32 mBlankPos = 0;

 public:
  f32 mBlankSpeed = 144;
  u8 mBlankAlpha = 32;
  f32 mBlankSize = 360;
  f32 mShockNoiseFreq = 0;
  f32 mHSyncNoiseAmplitude = 0;
  f32 mVSyncNoiseAmplitude = 0;
  f32 mShockDetailReduction = 1;
  f32 mHSyncBlankWidth = 0.2f;
  f32 mVSyncBlankWidth = 0.2f;
  KxVector4 mVSyncBlankColor{0, 0, 0, 0};

 private:
  u32 mShockCount = 0;
  f32 mShockAmplitude[2] = {0, 0};
  f32 mShock[4] = {0, 0, 0, 0};
};
