#pragma once
// Filters that lay something over the finished frame without reading it
// back: a tinted, moved and turned texture over the whole screen, and a
// four-corner colour gradient.
#include "engine/render/uFilter.h"

class rTexture;

class uImagePlaneFilter : public uFilter {
  KX_DECLARE_DTI(uImagePlaneFilter)
 public:
  uImagePlaneFilter() { setCombineType(COMBINE_IMAGE_PLANE); }
  ~uImagePlaneFilter() override;
  void registerProperties(KxPropertyList* list) override;  // slot 4
  void draw(cDraw* draw) override;                          // slot 12
  void setShaderParam(cDraw* draw) override;                // slot 17

  // Takes its own reference; null lets go of the texture.
  void setTexture(rTexture* texture);
  rTexture* getTexture() const { return mpTexture; }
  // Loaded and two-dimensional: the only textures the plane is drawn with.
  bool isTextureReady() const;
  // The texture-space transform of the plane's coordinate (row vector on the left).
  KxMatrix getUVTransform() const;

  KxVector4 mColor{1, 1, 1, 1};  // the fourth component is the plane's opacity
  s32 mBlendType = 1;            // 1 alpha, 2 additive, 3 subtractive, 4 multiply, others opaque
  KxFloat2 mPos{{0, 0}};
  KxFloat2 mScale{{1, 1}};
  f32 mAngle = 0;  // degrees

 private:
  rTexture* mpTexture = nullptr;
};

class uColorFilter : public uFilter {
  KX_DECLARE_DTI(uColorFilter)
 public:
  static constexpr u32 BLEND_MODE_MAX = 4;
  static constexpr u32 VERTEX_SIZE = 12;

  uColorFilter() { setPriority(30000); }
  void registerProperties(KxPropertyList* list) override;  // slot 4
  void draw(cDraw* draw) override;                          // slot 12

  KxColor ColorLt{255, 255, 255, 255};
  KxColor ColorRt{255, 255, 255, 255};
  KxColor ColorLb{255, 255, 255, 255};
  KxColor ColorRb{255, 255, 255, 255};
  u32 mBlendMode = 0;  // 0 alpha, 1 additive, 2 destination colour, 3 subtractive; others opaque
};

// The turn of screen space for the device orientation (1 portrait, 2 and 4
// landscape, 3 upside down), as the first two rows of a matrix.
KxMatrix filterDeviceRotation(u32 orientation);
