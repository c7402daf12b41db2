#pragma once
// The base of every material: the technique set it draws with, its own
// copies of its constant buffers, the textures and sampler states it binds,
// its fixed-function render states and up to four running parameter
// animations. A material is updated once a frame and asked to set up every
// draw; the draw context copies what it binds into frame memory, so the main
// thread never reads a material.
// And the null material, which names "TMaterialNull"; the shader system
// keeps one as its default.
#include "engine/core/KxMath.h"
#include "engine/render/nDrawResource.h"

class cDraw;

namespace nDraw {

class Animation;
class Program;
class Texture;

class Material : public Resource {
  KX_DECLARE_DTI(Material)
 public:
  enum EntryKind : u32 { ENTRY_CONSTANT_BUFFER = 0, ENTRY_SAMPLER_STATE = 1, ENTRY_TEXTURE = 2 };

  // One constant entry. Kind 0: the buffer's data (16-byte aligned, the low
  // 4 bits are flags) and a zero word; kinds 1 and 2: the sampler state or
  // texture and the word that goes with it into the draw context's slot.
  struct ConstantEntry {
    u32 word;  // bits 0-3 kind, 20-31 the object index of the entry's handle
    u32 reserved;
    void* value;
    u64 slotWord;
    u32 getKind() const { return word & 0xf; }
    u32 getIndex() const { return word >> 20; }
    void* getData() const { return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(value) & ~uintptr_t(0xf)); }
  };
  static_assert(sizeof(ConstantEntry) == 24);

  struct AnimationSlot {
    u16 number;  // bit 15 set: empty
    f32 frame;
  };
  static constexpr u32 ANIMATION_SLOTS = 4;
  static constexpr u16 EMPTY_SLOT = 0xffff;

  // State word bits.
  static constexpr u32 STATE_ALPHA_MASK_SHIFT = 32, STATE_ALPHA_REF_SHIFT = 33, STATE_LAYER_SHIFT = 41,
                       STATE_FOG_SHIFT = 46, STATE_ENTRY_COUNT_SHIFT = 47, STATE_VALUE_SHIFT = 56;
  static constexpr u32 RENDER_STATE_DEFAULT = 0x220;

  Material() : Material(0) {}
  explicit Material(u32 techniqueSet);
  ~Material() override;

  // ---- operations after the resource's slots
  virtual Material* clone();                                   // slot 8
  virtual void update(f32 frames);                             // slot 9
  virtual void setDiffuseColor(const KxVector4& color);        // slot 10
  virtual KxVector4 getDiffuseColor();                         // slot 11
  virtual void setEmissiveColor(const KxVector4& color);       // slot 12
  virtual KxVector4 getEmissiveColor();                        // slot 13
  virtual void setEdgeHighlightColor(const KxVector4& color);  // slot 14
  virtual KxVector4 getEdgeHighlightColor();                   // slot 15
  virtual bool setAlbedoMap(Texture* texture);                 // slot 16
  virtual Texture* getAlbedoMap();                             // slot 17
  // Prepares one draw; false when nothing is to be drawn.
  virtual bool setupDraw(cDraw* draw);    // slot 18
  virtual void setupDrawExtra(cDraw*) {}  // slot 19
  virtual void onConstantsLoaded() {}     // slot 20: after the constant entries were (re)loaded
  virtual bool setSamplerState(u32 entryHandle, u32 samplerHandle);                // slot 21
  virtual void setConstantInt(u32 bufferHandle, u32 memberHandle, s32 value);      // slot 22
  virtual void setConstantFloat(u32 bufferHandle, u32 memberHandle, f32 value);    // slot 23
  virtual void setConstantVector(u32 bufferHandle, u32 memberHandle, const f32* values);  // slot 24
  // Rows x columns of the member, rows 4 floats apart in `rows`.
  virtual void setConstantMatrix(u32 bufferHandle, u32 memberHandle, const f32* rows);  // slot 25
  virtual bool setTexture(u32 entryHandle, Texture* texture);                      // slot 26

  // ---- constants
  // Copies `count` entries and the buffer data after them (`bytes` in all).
  bool loadConstants(const ConstantEntry* entries, u32 count, u32 bytes);
  const ConstantEntry* getEntries() const { return mpEntries; }
  u32 getEntryCount() const { return u32(mState >> STATE_ENTRY_COUNT_SHIFT) & 0x1ff; }
  u32 getEntryBytes() const { return mEntryBytes; }
  // The data of the material's constant buffer, or null.
  f32* getConstantBuffer(u32 bufferHandle) const;
  Texture* getTexture(u32 entryHandle) const;
  static u32 bufferFloats(u32 bufferHandle);

  // ---- technique
  // The program of "AlphaMask" (alpha-masked, when the set has it) or
  // "Default"; null when that index equals `excluded` (a set without
  // "Default" gives none for -1). The caller gets a reference.
  Program* chooseTechnique(s32 excluded);
  Program* getTechniqueProgram() const { return mpProgram; }
  u32 getTechniqueSet() const { return mTechniqueSet; }

  // ---- state
  u64 getStateWord() const { return mState; }
  u32 getRenderStateWord() const { return mRenderState; }
  u16 getDirty() const { return mDirty; }
  bool getAlphaMask() const { return (mState >> STATE_ALPHA_MASK_SHIFT) & 1; }
  void setAlphaMask(bool on) { setStateBits(STATE_ALPHA_MASK_SHIFT, 1, on); }
  u32 getAlphaReference() const { return u32(mState >> STATE_ALPHA_REF_SHIFT) & 0xff; }
  void setAlphaReference(u32 ref) { setStateBits(STATE_ALPHA_REF_SHIFT, 8, ref); }
  u32 getLayer() const { return u32(mState >> STATE_LAYER_SHIFT) & 0x1f; }
  void setLayer(u32 layer) { setStateBits(STATE_LAYER_SHIFT, 5, layer); }
  bool getFog() const { return (mState >> STATE_FOG_SHIFT) & 1; }
  void setFog(bool on) { setStateBits(STATE_FOG_SHIFT, 1, on); }
  u32 getFileValue() const { return u32(mState >> STATE_VALUE_SHIFT) & 0xff; }
  void setFileValue(u32 value) { setStateBits(STATE_VALUE_SHIFT, 8, value); }
  u32 getBlendPreset() const { return (mRenderState >> 1) & 0xf; }
  void setBlendPreset(u32 v) { setRenderBits(1, v); }
  u32 getCullPreset() const { return (mRenderState >> 5) & 0xf; }
  void setCullPreset(u32 v) { setRenderBits(5, v); }
  u32 getDepthStencilPreset() const { return (mRenderState >> 9) & 0xf; }
  void setDepthStencilPreset(u32 v) { setRenderBits(9, v); }
  u32 getDepthBias() const { return (mRenderState >> 13) & 0xf; }
  void setDepthBias(u32 v) { setRenderBits(13, v); }

  // ---- animation
  void setAnimation(Animation* animation);
  Animation* getAnimation() const { return mpAnimation; }
  void resetAnimationSlots();
  // Plays clip `number` in `slot` from frame 0; a negative number empties the
  // slot. A slot above 3 or a clip the animation does not have is refused.
  bool setAnimationSlot(u32 slot, s32 number);
  s16 getAnimationSlot(u32 slot) const;
  f32 getAnimationFrame(u32 slot) const { return slot < ANIMATION_SLOTS ? mSlots[slot].frame : 0.0f; }
  // Places a slot's clip at a frame; a slot above 3 is ignored.
  void setAnimationFrame(u32 slot, f32 frame) {
    if (slot < ANIMATION_SLOTS) mSlots[slot].frame = frame;
  }
  f32 getAnimationSpeed() const { return mSpeed; }
  void setAnimationSpeed(f32 speed) { mSpeed = speed; }

  // ---- texture coordinates ("fBaseUVOffset", "fBaseUVScale", "fBaseUVRotate")
  void setBaseUVOffset(const KxVector2& offset);
  KxVector2 getBaseUVOffset();
  void setBaseUVScale(const KxVector2& scale);
  KxVector2 getBaseUVScale();
  void setBaseUVRotate(f32 angle);

  void setupShadowCast(cDraw* draw);

 protected:
  ConstantEntry* findEntry(u32 kind, u32 handle) const;
  // The "CBMaterial" data, or null.
  f32* materialBuffer() const;
  void writeNamed(u32 memberHandle, const f32* values);
  KxVector4 readNamed(u32 memberHandle, const KxVector4& fallback, bool fourth = false);
  void writeColor(u32 memberHandle, const KxVector4& color);
  // A colour whose alpha the shaders do not use: it reads back as 1.
  KxVector4 readOpaqueColor(u32 memberHandle);
  // The vertex-colour decals' diffuse colour: "fDiffuseColor" alone.
  void setDiffuseColorOnly(const KxVector4& color);
  KxVector4 getDiffuseColorOnly();
  void releaseTextures();
  void setupTechniqueAndState(cDraw* draw);
  void bindEntries(cDraw* draw);
  // The frame a texture leaving the material must still live for.
  void stampLeaving(Texture* texture) const;
  void setStateBits(u32 shift, u32 width, u64 value) {
    const u64 mask = ((1ull << width) - 1) << shift;
    mState = (mState & ~mask) | ((value << shift) & mask);
  }
  void setRenderBits(u32 shift, u32 value) { mRenderState = (mRenderState & ~(0xfu << shift)) | ((value & 0xf) << shift); }

  Program* mpProgram = nullptr;
  u32 mTechniqueSet;
  u64 mState;
  u32 mRenderState = RENDER_STATE_DEFAULT;  // 24 bits
  ConstantEntry* mpEntries = nullptr;
  u32 mEntryBytes = 0;
  u16 mDirty = 5;
  Animation* mpAnimation = nullptr;
  AnimationSlot mSlots[ANIMATION_SLOTS];
  f32 mSpeed = 1.0f;
};

// The vertex-colour decals of either family: the diffuse colour is
// "fDiffuseColor" alone; transparency is not written.
template <class Base>
class DiffuseOnlyMaterial : public Base {
 public:
  void setDiffuseColor(const KxVector4& color) override { this->setDiffuseColorOnly(color); }
  KxVector4 getDiffuseColor() override { return this->getDiffuseColorOnly(); }

 protected:
  using Base::Base;
};

class MaterialNull : public Material {
  KX_DECLARE_DTI(MaterialNull)
 public:
  MaterialNull();
};

}  // namespace nDraw
