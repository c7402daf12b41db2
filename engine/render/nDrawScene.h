#pragma once
// The frame buffers one frame is drawn into: an off-screen colour and depth
// target of the screen's size, optionally a multisampled pair for the opaque
// layers and a back-buffer pair with stencil for the last layers. Each draw
// layer asks the scene for its frame buffer; none means the view's own.
#include "engine/core/KxMath.h"
#include "engine/render/nDrawResource.h"

class cDraw;

namespace nDraw {

class Texture;
class FrameBuffer;

class Scene : public Resource {
  KX_DECLARE_DTI(Scene)
 public:
  struct Creation {
    s32 width;
    s32 height;
    s32 multisample;  // 0 none, 1 two samples, 2 four, other values one-sample render buffers
    KxColor clearColor;
    u8 combineFilter;
    u8 stencil;
  };
  static constexpr u32 LAYER_COUNT = 32;
  // With combined filters, the multisampled target takes the layers up to this one.
  static constexpr u32 LAST_MULTISAMPLE_LAYER = 5;

  Scene() : Scene(Creation{0, 0, 0, KxColor(0, 0, 0, 0), 1, 0}) {}
  explicit Scene(const Creation& creation);
  ~Scene() override;

  void registerProperties(KxPropertyList* list) override;  // slot 4

  // The frame buffer of draw layer `layer`, or null for the view's own.
  FrameBuffer* getFrameBuffer(u32 layer) const;
  // The multisampled target's colour is a render buffer nothing can sample:
  // when `draw` draws into it, records its resolve into the scene frame
  // buffer at the context's sort position (copy flags: bit 0 lets go of the
  // samples after it). Answers the frame buffer that then holds the picture
  // of the context's target.
  FrameBuffer* resolve(cDraw* draw, u32 flags) const;

  Texture* getTexture() const { return mpTexture; }
  Texture* getDepth() const { return mpDepth; }
  Texture* getMultisampleTexture() const { return mpMsTexture; }
  Texture* getMultisampleDepth() const { return mpMsDepth; }
  FrameBuffer* getSceneFrameBuffer() const { return mpFrameBuffer; }
  FrameBuffer* getMultisampleFrameBuffer() const { return mpMsFrameBuffer; }
  Texture* getBackBufferTexture() const { return mpBackBufferTexture; }
  Texture* getBackBufferDepth() const { return mpBackBufferDepth; }
  FrameBuffer* getBackBufferFrameBuffer() const { return mpBackBufferFrameBuffer; }
  s32 getWidth() const { return mWidth; }
  s32 getHeight() const { return mHeight; }
  const KxColor& getClearColor() const { return mClearColor; }
  void setClearColor(const KxColor& colour) { mClearColor = colour; }
  u32 getMultisample() const { return mMultisample; }
  bool getCombineFilter() const { return mCombineFilter; }
  bool getStencil() const { return mStencil; }

 private:
  Texture* mpTexture = nullptr;
  Texture* mpDepth = nullptr;
  Texture* mpMsTexture = nullptr;
  Texture* mpMsDepth = nullptr;
  FrameBuffer* mpFrameBuffer = nullptr;
  FrameBuffer* mpMsFrameBuffer = nullptr;
  Texture* mpBackBufferTexture = nullptr;
  Texture* mpBackBufferDepth = nullptr;
  FrameBuffer* mpBackBufferFrameBuffer = nullptr;
  s32 mWidth = 0;
  s32 mHeight = 0;
  KxColor mClearColor;
  u32 mMultisample = 0;
  bool mCombineFilter = true;
  bool mStencil = false;
};

}  // namespace nDraw
