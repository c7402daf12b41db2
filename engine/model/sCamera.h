#pragma once
// The camera and viewport system: three viewports, the camera unit it is
// controlled by, the main viewport's rectangle and the clear colour.
// Each frame it records the 3D frame: the "Primary Scene" branch and, per
// enabled viewport, a "Scene" branch that clears the viewport, draws the
// units of its view, resolves a multisampled scene and copies the scene
// into the screen's target.
// A viewport with a camera unit takes the camera's view and projection into
// the draw context before its units draw, and keeps them for its readers.
// Not yet: fog and shadow from the camera, post filters (the copy is the
// pass used when no filter is combined) and what a reset restores.
#include <atomic>

#include "engine/core/KxMath.h"
#include "engine/framework/cSystem.h"
#include "engine/framework/cUnitRef.h"

class cDraw;
class uCamera;

class sCamera : public cSystem {
  KX_DECLARE_DTI(sCamera)
 public:
  static constexpr u32 VIEWPORT_MAX = 3;
  // The highest priority a sort key keeps.
  static constexpr u32 LAST_PRIORITY = (1u << 26) - 1;

  struct Viewport {
    // The camera's view, projection and frustum into the draw context, kept
    // as the viewport's current matrices; 0 and nothing changed without a
    // camera, 1 otherwise.
    u32 applyCamera(cDraw* draw);
    uCamera* getCamera() const;

    cUnitRef<cUnit> mpCamera;  // empties itself when the camera unit dies
    bool mVisible = false;
    KxRect mRegion;
    KxMatrix mViewMatrix = KxMatrix::IDENTITY;  // row vectors, translation in row 3
    KxMatrix mProjMatrix = KxMatrix::IDENTITY;
  };

  sCamera();
  ~sCamera() override;

  static sCamera* get() { return spInstance.load(std::memory_order_acquire); }

  void reset() override {}                             // slot 6
  virtual void draw(cDraw* draw, void* primaryScene);  // slot 10

  bool isViewportEnable(u32 index) const { return index < VIEWPORT_MAX && mViewport[index].mVisible; }
  void setViewportEnable(u32 index, bool on) {
    if (index < VIEWPORT_MAX) mViewport[index].mVisible = on;
  }
  // Viewport record 0-2, null beyond.
  Viewport* getViewport(u32 index) { return index < VIEWPORT_MAX ? &mViewport[index] : nullptr; }
  const Viewport* getViewport(u32 index) const { return index < VIEWPORT_MAX ? &mViewport[index] : nullptr; }
  const KxRect& getMainViewport() const { return mViewport[0].mRegion; }
  void setMainViewport(const KxRect& region) { mViewport[0].mRegion = region; }
  // The camera a viewport shows (a camera unit or null).
  void setViewportCamera(u32 index, uCamera* camera);
  cUnit* getControlCamera() const { return mControlCamera.get(); }
  // The clear colour as ARGB.
  u32 getClearColor() const;
  void setClearColor(u32 argb);
  KxColor mBGColor{64, 64, 64, 255};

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

 private:
  Viewport mViewport[VIEWPORT_MAX];
  cUnitRef<cUnit> mControlCamera;
  f32 mCaptureOffset[2] = {};
  f32 mCaptureBlur[2] = {};  // view, world

  static std::atomic<sCamera*> spInstance;
};
