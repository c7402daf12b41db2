#pragma once
// The drawing state every GUI instance and object draws through, built by
// the GUI unit on top of the frame's draw context for one draw of one GUI:
// the technique choice of "TGUI", a 16-level stack of colour adjustments,
// the world-matrix constants, a static colour, the GUI scissor and a
// 16-level stack of stencil masks.
// A push past either stack's depth is ignored and counted, so that its pop
// only uncounts and the levels below unwind in step.
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"

class cDraw;
namespace nDraw {
class FrameBuffer;
class Texture;
}  // namespace nDraw

namespace nGUI {

struct TextureInfo;

class Draw : public KxObject {
  KX_DECLARE_DTI(Draw)
 public:
  static constexpr u32 STACK_DEPTH = 16;
  static constexpr u32 TECHNIQUE_NONE = 7;
  static constexpr u32 CHANNEL_NONE = 5;

  enum : u32 { FLAG_3D = 1u << 0, FLAG_COLOR_VISIBLE = 1u << 1, FLAG_SCISSOR = 1u << 3 };
  enum MaskMode : u32 { MASK_NONE = 0, MASK_WRITE = 1, MASK_INSIDE = 2, MASK_OUTSIDE = 3, MASK_WRITE_INSIDE = 4 };

  Draw() : Draw(nullptr, false) {}
  Draw(cDraw* draw, bool is3D);

  cDraw* getDraw() const { return mpDraw; }

  void setTechnique(u32 kind);
  void setBlendState(u32 index);
  void setMatrix(const KxMatrix& matrix);
  void setStaticColor(const KxColor& colour, bool use);
  void setTexture(nDraw::Texture* texture, u32 channel);
  // A layout's texture entry: its texture resource's texture, or the entry's own.
  void setTextureEntry(const TextureInfo* entry);
  // The next setTexture or setTextureEntry binds again.
  void forgetTexture() {
    mpFontTexture = nullptr;
    mFontChannel = CHANNEL_NONE;
    mpTextureEntry = nullptr;
  }
  void setSamplerState(u32 state);
  void pushColor(const f32 scale[4], const f32 ambient[4]);
  void popColor();
  void setScissor(const KxRect& rect);
  // Flag bit 3: whether a scissor is in force (the scissor masks nest by it).
  bool isScissorEnable() const { return mFlags & FLAG_SCISSOR; }
  void setScissorEnable(bool on) { mFlags = on ? mFlags | FLAG_SCISSOR : mFlags & ~FLAG_SCISSOR; }
  // A scissor mask over `rect` for what follows: inside an enclosing scissor
  // it only narrows it, also when that one came out empty (an empty rectangle
  // is no "no scissor"). Answers whether a scissor was on, kept with its
  // rectangle in `saved` for `endScissorMask`.
  bool beginScissorMask(const KxRect& rect, KxRect* saved);
  void endScissorMask(bool wasOn, const KxRect& saved);
  void beginMask(u32 type);
  void applyMask();
  void endMask();

  // Set by the GUI unit before the tree draws.
  void setDepthOffset(f32 offset) { mDepthOffset = offset; }
  f32 getDepthOffset() const { return mDepthOffset; }
  void setOffset(f32 x, f32 y) { mOffset[0] = x, mOffset[1] = y; }
  void setScale(f32 x, f32 y) { mScale[0] = x, mScale[1] = y; }
  void setWorldMatrix(const KxMatrix& m) { mWorldMatrix = m; }
  const KxMatrix& getWorldMatrix() const { return mWorldMatrix; }
  void setRenderTarget(nDraw::FrameBuffer* target) { mpRenderTarget = target; }
  // Instances change it with their depth state (0-4).
  void setDepthState(u32 state) { setBits(16, state > 4 ? 1 : state); }
  // The draw pass and layer instances switch to; they stay for the instances drawn after.
  void setPass(u32 pass) { setBits(8, pass); }
  void setLayer(u32 layer) { mLayer = layer; }
  nDraw::FrameBuffer* getRenderTarget() const { return mpRenderTarget; }

  u32 getColorDepth() const { return mState & 0xff; }
  u32 getPass() const { return (mState >> 8) & 0xf; }
  u32 getTechniqueKind() const { return (mState >> 12) & 0xf; }
  u32 getDepthState() const { return (mState >> 16) & 0xf; }
  u32 getMaskMode() const { return (mState >> 20) & 0xf; }
  u32 getFlags() const { return mFlags; }
  u32 getLayer() const { return mLayer; }
  u32 getMaskReference() const { return mMask & 0xff; }
  u32 getMaskCounter() const { return (mMask >> 8) & 0xff; }
  u32 getMaskBase() const { return (mMask >> 16) & 0xff; }
  // Five bits, so that a full stack of 16 fits.
  u32 getMaskDepth() const { return (mMask >> 24) & 0x1f; }
  // What the depth-stencil state is given: the innermost reference over the base.
  u32 getStencilReference() const { return (getMaskReference() + getMaskBase()) & 0xff; }
  const KxRect& getScissor() const { return mScissor; }
  f32 getScreenDepth() const { return mScreenDepth; }
  const f32* getColorScale() const { return getColorDepth() ? mColorScale[getColorDepth() - 1] : nullptr; }

  // cDraw::setDepthStencilMode's preset for a depth state and mask mode.
  static u32 getDepthStencilPreset(u32 depthState, u32 maskMode);
  // The "TGUI" technique of a kind, GUI kind and colour depth.
  static const char* getTechniqueName(u32 kind, bool is3D, bool colourScaled);

 private:
  void setBits(u32 shift, u32 value) { mState = (mState & ~(0xfu << shift)) | ((value & 0xf) << shift); }
  void setMaskMode(u32 mode) { setBits(20, mode); }
  void setReference(u32 r) { mMask = (mMask & ~0xffu) | (r & 0xff); }
  void setCounter(u32 c) { mMask = (mMask & ~0xff00u) | ((c & 0xff) << 8); }
  void setBase(u32 b) { mMask = (mMask & ~0xff0000u) | ((b & 0xff) << 16); }
  void setMaskDepth(u32 n) { mMask = (mMask & ~0x1f000000u) | ((n & 0x1f) << 24); }
  void applyDepthStencil(u32 reference);
  void writeColor(u32 level);
  void resetStencil();

  cDraw* mpDraw = nullptr;
  const TextureInfo* mpTextureEntry = nullptr;
  nDraw::Texture* mpFontTexture = nullptr;
  u32 mFontChannel = CHANNEL_NONE;
  nDraw::FrameBuffer* mpRenderTarget = nullptr;
  u32 mState = 0;
  u32 mFlags = 0;
  u32 mLayer = 10;
  u32 mMask = 0;
  u16 mMaskStack[STACK_DEPTH] = {};
  f32 mDepthOffset = 0.0f;
  f32 mObjectDepth = -1.0f;
  f32 mScreenDepth = 0.0f;
  f32 mOffset[2] = {0.0f, 0.0f};
  f32 mScale[2] = {1.0f, 1.0f};
  KxRect mScissor{0, 0, 0, 0};
  f32 mColorScale[STACK_DEPTH][4] = {};
  f32 mAmbientColor[STACK_DEPTH][4] = {};
  KxMatrix mProjection = KxMatrix::IDENTITY;
  KxMatrix mWorldMatrix = KxMatrix::IDENTITY;
  // Pushes past a full stack, which their pops only uncount.
  u32 mIgnoredColorPushes = 0;
  u32 mIgnoredMaskPushes = 0;
};

}  // namespace nGUI
