#pragma once
// The drawable transform unit over a model resource: one material instance
// per model material, visibility by the world sphere and box, level of
// detail, parts display, lighting, sort keys, flat transparency and dissolve.
// The draw only reads the unit and its resources and writes the draw
// context, so it may run on a job slice.
#include "engine/core/KxShape.h"
#include "engine/framework/uCoord.h"

class cDraw;
class rMaterial;
class rModel;
namespace nDraw {
class Material;
}

class uBaseModel : public uCoord {
  KX_DECLARE_DTI(uBaseModel)
 public:
  using VFCULL_LEVEL = s32;
  using LOD_TYPE = s32;

  static constexpr u32 PARTS_MAX = 512;
  static constexpr u32 PASS_FLAT_TRANSPARENCY = 8;

  // Called for each primitive that passed the filters, before its material
  // and constants; false leaves the primitive out.
  struct PrimitiveHook {
    virtual bool bind(cDraw* draw, const void* primitive) = 0;  // an rModel::Primitive

   protected:
    ~PrimitiveHook() = default;
  };

  uBaseModel();
  ~uBaseModel() override;

  void registerProperties(KxPropertyList* list) override;

  void move() override;                                            // slot 9
  void moveThird() override { updateMaterial(); }                  // slot 10
  void draw(cDraw* draw) override;                                 // slot 12
  bool getBoundingSphere(KxVector3* centre, f32* radius) override;  // slot 13
  const char* getName() const override;                           // slot 14
  void updateWorldMatrix() override;                              // slot 19
  virtual void setModel(rModel* model);                            // slot 21
  virtual void setupDrawConstants(cDraw* draw);                    // slot 22
  virtual void drawPrimitives(cDraw* draw, rModel* model, nDraw::Material** materials, const KxVector3& position,
                              s32 mask);                            // slot 23
  virtual void setupDrawPriority(cDraw* draw, const void* primitive, u32 opaqueKey, u32 transparentBase);  // slot 24
  virtual void onDrawPrimitive(cDraw*, nDraw::Material*, const void*) {}                                 // slot 25
  virtual u32 getPrimitivePriority(const void*) { return 0; }                                            // slot 26

  void updateMaterial();
  rModel* getModel() const { return mpModel; }
  rMaterial* getMaterialData() const { return mpMaterialData; }
  void setMaterialData(rMaterial* data);
  void createMaterial(u32 index);
  void resetAllMaterials();
  // Null outside the table.
  nDraw::Material* getMaterial(u32 index) const;
  void setMaterial(nDraw::Material* material, u32 index);
  u32 getMaterialNum() const { return mMaterialNum; }
  // The "mpMaterials" property's element accessors.
  KxObject* getMaterialObject(u32 index) const;
  void setMaterialObject(KxObject* object, u32 index);
  void setMaterialNum(u32) {}

  // Parts numbers 512 and above are always hidden and cannot be shown.
  void setPartsDispAll(u32 on);
  bool isPartsDisp(u32 n) const;
  void setPartsDisp(bool on, u32 n);
  u32 getPartsNum() const { return 128; }
  void setPartsNum(u32) {}
  u32 getPartsMaskSize() const { return mPartsMaskSize; }

  u32 getLightAttr() const { return mModelFlags & 0xf; }
  void setLightAttr(u32 v) { setFlagBits(0, 4, v); }
  s32 getVFCullLevel() const { return signedBits(4, 6); }
  void setVFCullLevel(s32 v) { setFlagBits(4, 6, u32(v)); }
  s32 getLODType() const { return signedBits(13, 4); }
  void setLODType(s32 v) { setFlagBits(13, 4, u32(v)); }
  u32 getLightNum() const { return (mModelFlags >> 17) & 0xf; }
  void setLightNum(u32 v) { setFlagBits(17, 4, v); }
  bool isRotated() const { return (mModelFlags >> 10) & 3; }
  bool isTranslated() const { return (mModelFlags >> 12) & 1; }
  u32 getDrawPriority() const { return mDrawPriority; }
  void setDrawPriority(u32 v) { mDrawPriority = v; }
  bool isFlatTransparency() const { return (mFlagHalf >> 8) & 1; }
  void setFlatTransparency(bool on) { mFlagHalf = u16(on ? mFlagHalf | 0x100 : mFlagHalf & ~0x100); }
  bool getDissolveEnable() const { return (mFlagHalf >> 9) & 1; }
  void setDissolveEnable(bool on) { mFlagHalf = u16(on ? mFlagHalf | 0x200 : mFlagHalf & ~0x200); }
  u32 getDebugFlags() const { return u32(s32(s8(mFlagHalf & 0xff))); }
  void setDebugFlags(u32 v) { mFlagHalf = u16((mFlagHalf & 0xff00) | (v & 0xff)); }
  s32 getDepthOffset() const { return mDepthOffset; }
  void setDepthOffset(s32 v) { mDepthOffset = v; }

  // -1 culled, else the mask of frustum planes that hold the model wholly.
  s32 testVisibility(const cDraw* draw) const;
  KxVector3 getSortPosition();
  const KxSphere& getWorldSphere() const { return mWorldSphere; }
  const KxMatrix& getWorldBox() const { return mWorldBox; }
  const KxVector3& getWorldBoxExtent() const { return mWorldBoxExtent; }
  const KxSphere& getLightReceiver() const { return mLightReceiver; }
  // The LOD mask a draw from that camera position picks.
  u32 chooseLODMask(const KxVector3& camera, const KxVector3& position) const;

  u32 mLightGroup = 1;
  f32 mTransparency = 1.0f;

 protected:
  // The primitive loop of the draw, in every pass (the caller decides which).
  void recordPrimitives(cDraw* draw, rModel* model, nDraw::Material** materials, const KxVector3& position,
                        PrimitiveHook* hook);
  void releaseMaterials();
  void setFlagBits(u32 shift, u32 width, u32 v) {
    const u32 mask = ((1u << width) - 1) << shift;
    mModelFlags = (mModelFlags & ~mask) | ((v << shift) & mask);
  }
  s32 signedBits(u32 shift, u32 width) const {
    return s32(mModelFlags << (32 - shift - width)) >> (32 - width);
  }
  // Lighting of one sphere with this unit's group, count and dynamic setting.
  void setupLighting(cDraw* draw, const KxSphere& sphere) const;

  rModel* mpModel = nullptr;
  rMaterial* mpMaterialData = nullptr;
  nDraw::Material** mpMaterials = nullptr;
  u32 mMaterialNum = 0;
  u32 mModelFlags = (3u << 4) | (0xfu << 13) | (4u << 17);
  s32 mDepthOffset = 0;
  u32 mDrawPriority = 3;
  u32 mPartsMask[PARTS_MAX / 32];
  u32 mPartsMaskSize = 0;
  KxSphere mWorldSphere{0, 0, 0, 100};
  KxMatrix mWorldBox = KxMatrix::IDENTITY;  // rows 0-2 the axes, row 3 the centre
  KxVector3 mWorldBoxExtent{1, 1, 1};
  KxSphere mLightReceiver{0, 0, 0, 100};
  u16 mFlagHalf = 0;
};
