#pragma once
// A skeletal model unit that first renders other units into its own square
// texture ("iconRender": models, then primitive-drawn units into the alpha
// channel) and then draws itself like any model, so that the picture shows
// on its surface. Its draw-view mask keeps the camera system's viewports
// from drawing it: its owner calls its draw.
#include <vector>

#include "engine/framework/cUnitRef.h"
#include "engine/model/uModel.h"

class uCamera;
namespace nDraw {
class FrameBuffer;
class Texture;
}  // namespace nDraw

class uRenderTexture : public uModel {
  KX_DECLARE_DTI(uRenderTexture)
 public:
  static constexpr u32 TEXTURE_SIZE = 512;
  static constexpr u32 DRAW_VIEW = 8;
  static constexpr u32 PASS = 1;

  // The depth texture's format and kind for a device's depth extensions.
  struct DepthChoice {
    u32 format;
    u32 misc;
  };
  static DepthChoice chooseDepth(bool depthTexture, bool depth24, bool depthNonlinear);

  uRenderTexture();
  ~uRenderTexture() override;

  void move() override;              // slot 9
  void draw(cDraw* draw) override;   // slot 12
  void kill() override;              // slot 16

  // Null units are ignored.
  void addModel(cUnit* unit);
  void addPrimitive(cUnit* unit);
  void setCamera(uCamera* camera);
  uCamera* getCamera() const { return mpCamera.get(); }

  // The off-screen pass alone; false when it was skipped (no target or no camera).
  bool drawIconRender(cDraw* draw);

  u32 getModelNum() const { return u32(mModels.size()); }
  u32 getPrimitiveNum() const { return u32(mPrimitives.size()); }
  nDraw::Texture* getColorTexture() const { return mpColorTexture; }
  nDraw::Texture* getDepthTexture() const { return mpDepthTexture; }
  nDraw::FrameBuffer* getFrameBuffer() const { return mpFrameBuffer; }
  u32 getSize() const { return mSize; }

 private:
  void releaseTargets();

  // Weak, both lists: a unit deleted while listed reads null and is never
  // drawn; dead entries are pruned at each move.
  std::vector<cUnitRef<cUnit>> mModels;
  std::vector<cUnitRef<cUnit>> mPrimitives;
  nDraw::Texture* mpColorTexture = nullptr;
  nDraw::Texture* mpDepthTexture = nullptr;
  nDraw::FrameBuffer* mpFrameBuffer = nullptr;
  cUnitRef<uCamera> mpCamera;
  u32 mSize = TEXTURE_SIZE;
};
