#pragma once
// The camera system: the three viewports of the screen, each a screen region
// and a camera unit. Once a frame it takes every viewport's view and
// projection from its camera and builds its frustum; at render time it
// records the "Primary Scene": the clears, every unit once per visible
// viewport, the anti-aliasing and the copies to the screen's targets.
#include <atomic>

#include "engine/core/KxMath.h"
#include "engine/framework/cSystem.h"
#include "engine/framework/cUnitRef.h"

class cDraw;
class uCamera;
namespace nDraw {
class Scene;
}

class sCamera : public cSystem {
  KX_DECLARE_DTI(sCamera)
 public:
  static constexpr u32 VIEWPORT_MAX = 3;
  enum Plane : u32 { PLANE_TOP, PLANE_LEFT, PLANE_BOTTOM, PLANE_RIGHT, PLANE_NEAR, PLANE_FAR, PLANE_MAX };
  // Modes from this one on keep the owner's region; this one also shows
  // the region's part of the virtual rectangle.
  static constexpr u8 MODE_VIRTUAL = 10;

  class Viewport : public KxObject {
    KX_DECLARE_DTI(Viewport)
   public:
    void registerProperties(KxPropertyList* list) override;
    uCamera* getCamera() const;
    // Sets the draw context's view, projection, frustum, fog and shadow
    // constants (and this viewport's screen matrices) from its camera, as the
    // render pass does before the viewport's units draw. 0, and nothing
    // changed, without a camera.
    u32 applyCamera(cDraw* draw);

    // Both weak: a camera unit that dies empties them.
    cUnitRef<cUnit> mpCamera;
    cUnitRef<cUnit> mpTestCamera;  // for the game's camera system; not read here
    bool mVisible = false;
    u8 mIndex = 0;
    u8 mMode = 0;
    KxVector4 mPlane[PLANE_MAX];  // unit normal (pointing inward) and distance
    KxRect mRegion;
    KxMatrix mViewMatrix = KxMatrix::IDENTITY;
    KxMatrix mProjMatrix = KxMatrix::IDENTITY;
    KxMatrix mPrevViewMatrix = KxMatrix::IDENTITY;
    KxMatrix mPrevProjMatrix = KxMatrix::IDENTITY;
    KxMatrix mScreenMatrix = KxMatrix::IDENTITY;  // world to screen pixels
    KxMatrix mInvScreenMatrix = KxMatrix::IDENTITY;

   private:
    friend class sCamera;
    KxObject* getCameraObject() const { return mpCamera.get(); }
    void setCameraObject(KxObject* camera);
    KxObject* getTestCameraObject() const { return mpTestCamera.get(); }
    void setTestCameraObject(KxObject* camera);

    sCamera* mpOwner = nullptr;
  };

  sCamera();
  ~sCamera() override;

  static sCamera* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;
  void reset() override;   // slot 6
  void update() override;  // slot 7
  virtual void render(cDraw* draw, nDraw::Scene* scene);                 // slot 10
  virtual void drawCombineFilter(cDraw* draw, nDraw::Scene* scene);      // slot 11
  // The camera unit the viewer and sample areas control: here it becomes the
  // controlled camera; the game's camera system also shows it in viewport 0.
  virtual void setCamera(cUnit* camera) { setControlCamera(camera); }

  // False without a camera, or when the sphere lies wholly outside a plane.
  bool isVisibleSphere(u32 viewport, const KxVector3& centre, f32 radius) const;
  bool isVisibleBox(u32 viewport, const KxVector3& minimum, const KxVector3& maximum) const;

  bool isViewportEnable(u32 index) const { return index < VIEWPORT_MAX && mViewport[index].mVisible; }
  // Under the lock rule: job threads may be drawing.
  void setViewportEnable(u32 index, bool on);
  // Viewport record 0-2, null beyond.
  Viewport* getViewport(u32 index) { return index < VIEWPORT_MAX ? &mViewport[index] : nullptr; }
  const Viewport* getViewport(u32 index) const { return index < VIEWPORT_MAX ? &mViewport[index] : nullptr; }
  const KxRect& getMainViewport() const { return mViewport[0].mRegion; }
  void setMainViewport(const KxRect& region);
  // The camera a viewport shows (a camera unit or null), under the lock rule.
  void setViewportCamera(u32 index, uCamera* camera);
  void setViewportMode(u32 index, u8 mode);
  void setViewportRegion(u32 index, const KxRect& region);
  const KxRect& getScreenRect() const { return mScreenRect; }
  const KxRect& getVirtualRect() const { return mVirtualRect; }
  cUnit* getControlCamera() const { return mControlCamera.get(); }
  // The clear colour as ARGB.
  u32 getClearColor() const;
  void setClearColor(u32 argb);

  static constexpr KxColor DEFAULT_BG_COLOR{64, 64, 64, 255};
  static constexpr KxColor DEFAULT_BLANK_COLOR{0, 0, 0, 255};
  KxColor mBlankColor = DEFAULT_BLANK_COLOR;
  KxColor mBGColor = DEFAULT_BG_COLOR;
  bool mPause = false;

  // Written by the capture for every sample, 0 outside a capture.
  void setCaptureOffset(f32 x, f32 y) {
    mCaptureOffset[0] = x;
    mCaptureOffset[1] = y;
  }
  void setCaptureBlur(f32 view, f32 world) {
    mCaptureBlur[0] = view;
    mCaptureBlur[1] = world;
  }
  f32 getCaptureOffset(u32 i) const { return i < 2 ? mCaptureOffset[i] : 0.0f; }
  f32 getCaptureBlur(u32 i) const { return i < 2 ? mCaptureBlur[i] : 0.0f; }

 protected:
  void setControlCamera(cUnit* camera) { mControlCamera = camera; }
  // The region of the viewport's mode on the screen rectangle.
  void updateRegion(Viewport& view) const;
  // The draw projection, the context's camera, the fog and shadow
  // constants and the screen matrices of a viewport about to draw; a
  // viewport without a camera draws with identity matrices.
  void setupViewport(cDraw* draw, Viewport& view);

 private:
  KxObject* getViewportObject(u32 index) const { return index < VIEWPORT_MAX ? const_cast<Viewport*>(&mViewport[index]) : nullptr; }
  u32 getViewportNum() const { return VIEWPORT_MAX; }
  void buildFrustum(Viewport& view, const uCamera& camera) const;
  void refreshScreenRect();

  Viewport mViewport[VIEWPORT_MAX];
  KxRect mScreenRect;
  KxRect mVirtualRect;
  cUnitRef<cUnit> mControlCamera;
  f32 mCaptureOffset[2] = {};
  f32 mCaptureBlur[2] = {};  // view, world

  static std::atomic<sCamera*> spInstance;
};
