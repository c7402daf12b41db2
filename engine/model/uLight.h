#pragma once
// Light units: register with the render scene for their whole life and give
// it a 16-float record for dynamic lighting, or their spherical-harmonics
// projection for the ambient term of a receiver.
#include "engine/core/KxMath.h"
#include "engine/core/KxShape.h"
#include "engine/framework/cUnit.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uCoord.h"

class rTexture;

// Nine coefficients per colour channel.
using KxSHCoef = f32[3][9];
// Adds a directional light of `colour` arriving from `dir` (towards the light).
void projectDirectionalLightSH(const KxVector3& dir, const KxVector3& colour, KxSHCoef& sh);
// Writes a sky colour along `dir` and a ground colour opposite.
void projectHemisphereLightSH(const KxVector3& dir, const KxVector3& sky, const KxVector3& ground, KxSHCoef& sh);

class uLight : public cUnit {
  KX_DECLARE_DTI(uLight)
 public:
  enum Type : u32 { TYPE_INFINITE = 1, TYPE_POINT = 2, TYPE_SPOT = 3, TYPE_AMBIENT = 4, TYPE_HEMISPHERE = 5 };
  enum : u32 {
    ATTR_MASK = 0xff,
    ATTR_AMBIENT_ONLY = 1u << 1,  // feeds the ambient term, never the dynamic lights
    ATTR_NEGATIVE = 1u << 2,      // the record's colour is negated
    ATTR_CAMERA_SPACE = 1u << 4,  // a directional light's mDir is fixed to the camera
    TYPE_SHIFT = 8,
    TYPE_MASK = 0x3fu << TYPE_SHIFT,
    ATTR_LOCAL = 1u << 14,  // has bounds; lights only receivers that touch them
    PRIORITY_SHIFT = 15,
    PRIORITY_MASK = 0xffffu << PRIORITY_SHIFT,
    ATTR_KEPT = 1u << 31,  // left as it was by every constructor
  };
  using SHCoef = KxSHCoef;
  static constexpr f32 DEGREE = 0.017453294f;

  uLight();
  ~uLight() override;

  void registerProperties(KxPropertyList* list) override;
  u64 getFixedUnitGroup() override { return 4; }  // slot 8: "SystemLight"
  // Slot 17: the world sphere of a local light; false for the others.
  virtual bool getBounds(KxSphere* sphere);
  // Slot 18: the light's projection for a receiver at `receiver`.
  virtual void addAmbient(SHCoef& sh, const KxVector3& receiver) = 0;
  // Slot 19: the dynamic-light record; floats 0-2 position or direction, 3
  // positional flag, 4-7 spot direction, 8 cone cosine, 9 cone reciprocal
  // range, 10 falloff, 11 reciprocal range, 12-14 colour, 15 balance + 1.
  virtual void getLightData(f32 record[16], cDraw* draw);

  u32 getAttribute() const { return mAttribute; }
  u32 getAttr() const { return mAttribute & ATTR_MASK; }
  void setAttr(u32 attr) { mAttribute = (mAttribute & ~ATTR_MASK) | (attr & ATTR_MASK); }
  u32 getType() const { return (mAttribute & TYPE_MASK) >> TYPE_SHIFT; }
  bool isLocal() const { return mAttribute & ATTR_LOCAL; }
  u32 getPriority() const { return (mAttribute & PRIORITY_MASK) >> PRIORITY_SHIFT; }
  void setPriority(u32 priority) {
    mAttribute = (mAttribute & ~PRIORITY_MASK) | ((priority << PRIORITY_SHIFT) & PRIORITY_MASK);
  }
  KxVector3 getColor() const { return mColor; }
  void setColor(const KxVector3& color) { mColor = KxVector3(color.x, color.y, color.z); }

  u32 mGroup = 1;  // light-group mask
  f32 mBalance = 0.0f;
  KxVector3 mColor{1, 1, 1};
  KxVector4 mBoundsMin, mBoundsMax;  // world box of a local light
  KxSphere mBoundsSphere;            // world sphere of a local light

 protected:
  // Kind, local flag and default mAttr; the priority and bit 31 stay.
  void setKind(u32 type, bool local, u32 attr) {
    mAttribute = (mAttribute & (PRIORITY_MASK | ATTR_KEPT)) | ((type << TYPE_SHIFT) & TYPE_MASK) |
                 (local ? u32(ATTR_LOCAL) : 0u) | (attr & ATTR_MASK);
  }
  // Zeros, then the colour (negated for a negative light) and balance + 1.
  void fillCommon(f32 record[16]) const;

 private:
  u32 mAttribute = 0;
};

class uInfiniteLight : public uLight {
  KX_DECLARE_DTI(uInfiniteLight)
 public:
  uInfiniteLight() { setKind(TYPE_INFINITE, false, 0); }
  void registerProperties(KxPropertyList* list) override;
  void addAmbient(SHCoef& sh, const KxVector3& receiver) override;
  void getLightData(f32 record[16], cDraw* draw) override;
  KxVector3 mDir{0, 0, 1};  // towards the light
};

// A light with a position, a range and an optional parent joint; the third
// pass turns them into world data and bounds.
class uPointLight : public uLight {
  KX_DECLARE_DTI(uPointLight)
 public:
  uPointLight() { setKind(TYPE_POINT, true, 0x40); }
  void registerProperties(KxPropertyList* list) override;
  void moveThird() override;  // slot 10
  void shiftOrigin(const KxVector3& offset, const KxVector3& origin) override;  // slot 15
  // No bounds for a light whose range reaches nothing.
  bool getBounds(KxSphere* sphere) override;
  void addAmbient(SHCoef& sh, const KxVector3& receiver) override;
  void getLightData(f32 record[16], cDraw* draw) override;

  uCoord* getParent() const { return mpParent.get(); }
  void setParent(uCoord* parent) { mpParent = parent; }
  KxObject* getParentObject() const;
  void setParentObject(KxObject* parent);
  const KxVector3& getWorldPos() const { return mWorldPos; }
  // Whether the range can light anything: 1 / mEnd and |d| / mEnd need a positive end.
  bool hasReach() const { return mEnd > 0.0f; }

  KxVector3 mPos;
  f32 mEnd = 3000.0f;
  s32 mParentNo = -1;

 protected:
  KxVector3 mWorldPos;
  // Weak: a parent deleted before the next third pass leaves null, not a
  // dangling matrix.
  cUnitRef<uCoord> mpParent;
};

class uSpotLight : public uPointLight {
  KX_DECLARE_DTI(uSpotLight)
 public:
  // The smallest cone width (cosine difference) the reciprocal range divides by.
  static constexpr f32 MIN_CONE_WIDTH = 1.0f / 4096.0f;

  uSpotLight() { setKind(TYPE_SPOT, true, 0x40); }
  void registerProperties(KxPropertyList* list) override;
  void moveThird() override;
  void getLightData(f32 record[16], cDraw* draw) override;
  const KxVector3& getWorldDir() const { return mWorldDir; }

  KxVector3 mDir{0, 0, 1};
  f32 mCone = 30.0f;    // full angle, degrees
  f32 mSpread = 10.0f;  // the soft edge inside the cone, degrees
  f32 mFalloff = 1.0f;

 private:
  KxVector3 mWorldDir;
};

// The scene's environment map; it adds no light of its own.
class uAmbientLight : public uLight {
  KX_DECLARE_DTI(uAmbientLight)
 public:
  uAmbientLight() { setKind(TYPE_AMBIENT, false, getAttr()); }
  ~uAmbientLight() override;
  void registerProperties(KxPropertyList* list) override;
  void addAmbient(SHCoef& sh, const KxVector3& receiver) override;
  // Takes its own reference.
  void setEnvMap(rTexture* texture);
  rTexture* getEnvMap() const { return mpEnvMap; }

 private:
  rTexture* mpEnvMap = nullptr;
};

// Sky colour along mDir, ground colour opposite; ambient only by default.
class uHemiSphereLight : public uLight {
  KX_DECLARE_DTI(uHemiSphereLight)
 public:
  uHemiSphereLight() { setKind(TYPE_HEMISPHERE, false, ATTR_AMBIENT_ONLY); }
  void registerProperties(KxPropertyList* list) override;
  void addAmbient(SHCoef& sh, const KxVector3& receiver) override;
  KxVector3 mRevColor;
  KxVector3 mDir{0, 1, 0};
};
