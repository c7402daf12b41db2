#pragma once
// The render scene: lights, fogs, post filters and shadows register here
// while they exist. Each frame it keeps them sorted by kind and priority;
// while units draw it fills the per-draw lighting, ambient, fog and shadow
// constants, picks the combined post-filter technique, and holds the default
// textures materials fall back to.
#include <atomic>
#include <bit>
#include <initializer_list>

#include "engine/core/KxShape.h"
#include "engine/framework/cSystem.h"

class cDraw;
class cUnit;
class rTexture;
namespace nDraw {
class Texture;
}

class sScene : public cSystem {
  KX_DECLARE_DTI(sScene)
 public:
  // Kinds in sort order (bits 60-63 of a unit's sort key).
  enum Kind : u32 {
    KIND_LOCAL_LIGHT = 0,  // point and spot lights
    KIND_LIGHT = 1,        // infinite and hemisphere lights
    KIND_AMBIENT_LIGHT = 2,
    KIND_FOG = 3,
    KIND_FILTER = 4,
    KIND_SHADOW = 5,
    KIND_OTHER = 6,  // and every unit that is neither new nor active
    KIND_MAX = 7,
  };
  enum Quality : u32 {
    QUALITY_ENV_MAP = 1u << 1,
    QUALITY_DYNAMIC_PRIMARY = 1u << 2,
    QUALITY_ENV_MAP_SKINNED = 1u << 3,
    QUALITY_SHADOW = 1u << 8,
    QUALITY_BLOOM = 1u << 16,
    QUALITY_RADIAL_BLUR = 1u << 17,
  };
  static constexpr u32 MAX_LIGHTS = 4;
  static constexpr u32 TEXTURE_INFO_MAX = 128;
  static constexpr u32 ZERO_BLOCK_SIZE = 256;
  static constexpr const char* DEFAULT_CUBE_PATH = "system\\texture\\DefaultCube_CM";

  // One texture object of the shader package that materials may name.
  class TextureInfo : public KxObject {
    KX_DECLARE_DTI(TextureInfo)
   public:
    void registerProperties(KxPropertyList* list) override;
    bool mEnable = true;
    const char* mName = nullptr;
    u32 mIndex = 0;
  };

  // A member write of a constant buffer: the packed member handle and rows of four floats.
  struct MemberWrite {
    u32 member;
    const f32* rows;
    u32 rowCount;
  };
  // A bool or int member holds the 32-bit integer itself: the upload hands
  // those uniforms to GL as integers, and variant conditions compare them so.
  static f32 intConstant(s32 value) { return std::bit_cast<f32>(value); }

  explicit sScene(u32 capacity = 2048);
  ~sScene() override;

  static sScene* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void reset() override;                                   // slot 6: forgets every unit
  void update() override { sortUnits(); }                 // slot 7
  virtual void draw(cDraw* draw);                          // slot 10: per draw context
  virtual void combineFilters(cDraw* draw);                // slot 11
  struct LightGroupName {
    const char* name;
    u32 value;
  };
  // The light-group names "GROUP_0" ... "GROUP_31" with the values 1 << n.
  virtual const LightGroupName* getLightGroupTable(u32* count) const;
  // Read by textures loading on the loader thread.
  virtual u32 getTextureDetail() const { return mTextureDetail.load(std::memory_order_acquire); }
  void setTextureDetail(u32 level) { mTextureDetail.store(level, std::memory_order_release); }

  // ---- registration (any thread, under the lock rule)
  void registerUnit(cUnit* unit);
  // A unit that was never registered changes nothing.
  void unregisterUnit(cUnit* unit);
  void sortUnits();
  u32 getUnitNum() const { return mUnitNum; }
  cUnit* getUnit(u32 index) const { return index < mUnitNum ? mppUnit[index] : nullptr; }
  u32 getKindStart(u32 kind) const { return kind < KIND_MAX ? mKind[kind].start : 0; }
  u32 getKindCount(u32 kind) const { return kind < KIND_MAX ? mKind[kind].count : 0; }
  u32 getFilterNum() const { return mFilterNum; }
  u32 getCapacity() const { return mCapacity; }
  static u64 getSortKey(const cUnit* unit);

  // ---- per draw (game thread)
  void setupAmbient(cDraw* draw, u32 lightGroup, const KxSphere& bounds);
  void setupLighting(cDraw* draw, u32 lightGroup, u32 maxLights, const KxSphere& bounds, bool dynamicPrimary);
  void setupFog(cDraw* draw, bool enable) { setupFogMask(draw, enable ? 1u : 0u); }
  // The fog unit's mask must share a bit with `fogMask`.
  void setupFogMask(cDraw* draw, u32 fogMask);
  void setupShadow(cDraw* draw);
  // The combined pass with an explicit FXAA setting.
  void combineFilters(cDraw* draw, bool fxaa);

  // Around the render system's recording pass.
  void selectEnvironmentMap();
  void clearEnvironmentMap() { mpEnvironmentMap = nullptr; }
  nDraw::Texture* getEnvironmentMap() const { return mpEnvironmentMap; }

  // Quality bits: see Quality.
  u32 getVisualQuality() const { return mVisualQuality; }
  void setVisualQuality(u32 bits) { mVisualQuality = bits; }

  // The defaults materials fall back to.
  nDraw::Texture* getWhiteTexture() const { return mpWhite[0]; }
  nDraw::Texture* getWhiteTexture2() const { return mpWhite[1]; }
  nDraw::Texture* getFlatNormalTexture() const { return mpFlatNormal; }
  nDraw::Texture* getBlackTexture() const { return mpBlack; }
  nDraw::Texture* getBlackCubeTexture() const { return mpBlackCube; }
  nDraw::Texture* getDefaultCubeMap() const;
  nDraw::Texture* getDitherTexture() const { return mpDither; }
  // The dissolve noise; none until the game sets one (the package's default binds).
  nDraw::Texture* getNoiseTexture() const { return mpNoise; }
  void setNoiseTexture(nDraw::Texture* texture);  // holds a reference
  const f32* getZeroBlock() const { return mZeroBlock; }

  u32 getTextureInfoNum() const { return mTextureInfoNum; }
  TextureInfo* getTextureInfo(u32 index) { return index < mTextureInfoNum ? &mTextureInfo[index] : nullptr; }

  // Maps `buffer` in the draw's frame memory (with its defaults), writes the
  // members that exist and unmaps it. False when the buffer is not there.
  // With `keep` the buffer starts from what this context holds already.
  static bool writeConstants(cDraw* draw, u32 buffer, std::initializer_list<MemberWrite> writes, bool keep = false);
  // Binds a copy of the zero block to `buffer`.
  void bindZeroBlock(cDraw* draw, u32 buffer) const;

  bool mShowLightTree = false;
  bool mWireFrame = false;
  s32 mDebugView = -1;
  KxVector4 mTestParam;
  KxVector3 mTestPosition;
  KxVector3 mTestDirection{0, 1, 0};
  KxVector4 mTestColor{1, 1, 1, 1};
  f32 mTestType = 0.0f;

 private:
  struct KindRange {
    u32 start;
    u32 count;
  };
  // Whether the unit system would draw the unit now.
  static bool isDrawn(const cUnit* unit);
  void createDefaultTextures();
  void fillTextureInfos();

  u32 mCapacity;
  cUnit** mppUnit = nullptr;
  u32 mUnitNum = 0;
  u32 mFilterSequence = 0;
  u32 mFilterNum = 0;
  KindRange mKind[KIND_MAX] = {};
  bool mNeedsSort = false;

  std::atomic<u32> mTextureDetail{0};  // 0 HIGHEST ... 4 LOWEST
  u32 mVisualQuality = ~0u;
  rTexture* mpTestTexture = nullptr;

  nDraw::Texture* mpWhite[2] = {};
  nDraw::Texture* mpFlatNormal = nullptr;
  nDraw::Texture* mpBlack = nullptr;
  nDraw::Texture* mpBlackCube = nullptr;
  nDraw::Texture* mpDither = nullptr;
  nDraw::Texture* mpNoise = nullptr;
  rTexture* mpDefaultCube = nullptr;
  nDraw::Texture* mpEnvironmentMap = nullptr;
  alignas(16) f32 mZeroBlock[ZERO_BLOCK_SIZE / 4] = {};

  TextureInfo mTextureInfo[TEXTURE_INFO_MAX];
  u32 mTextureInfoNum = 0;

  static std::atomic<sScene*> spInstance;
};
