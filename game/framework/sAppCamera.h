#pragma once
// The game's camera system: the cameras every screen shares, which camera
// each viewport shows, and the screen layout: where the fixed 5:3 game
// picture lies on the device screen, the device's layout class and the two
// border bands outside the picture. The layout is made again every frame.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "game/framework/uAppGUICamera.h"
#include "game/framework/uAppSubSceneCamera.h"

class rCameraList;
class uScreenFrameGUI;
class uSubPanelCtrlGUI;

class sAppCamera : public sCamera {
  KX_DECLARE_DTI(sAppCamera)
 public:
  static constexpr const char* COMMON_CAMERA_LIST = "BG\\COMMON\\COMMON_cam_OBJ";

  sAppCamera() = default;
  ~sAppCamera() override;

  static sAppCamera* get() { return kxCast<sAppCamera>(sCamera::get()); }

  void update() override;  // slot 7

  // Once, after the main system has made every system: the shared cameras,
  // the common camera list and the first layout.
  void initCameras();
  void setup() { initCameras(); }  // the main system's name for it
  // Releases the held list and makes the sub-scene camera on a new one.
  void loadCommonCameraList();
  // The default camera back in viewport 0 and the GUI cameras reset; the
  // current camera is kept (screens set none after this).
  void resetCamera();
  // Viewport 0 shows the camera, or the default camera with none; viewport 1
  // shows the sub-scene camera. Both are made visible. A unit that is no
  // camera counts as none.
  void setCamera(cUnit* camera) override;
  // Portrait and flipped from the main system's orientation, the logo
  // screen from the current area, then the layout.
  void updateOrientation(bool fromReset);
  void calcLayout(bool fromReset, bool portraitChanged);
  s32 getSafeAreaInset() const { return mSafeAreaInset; }

  // The second camera, made on first use, back at its fixed view and shown
  // only in viewport 0. Null without a unit system.
  uFreeCamera* resetSecondCamera();
  // Viewport 0 shows the camera (null: none), the current camera kept;
  // under the lock rule.
  void setMainViewCamera(uCamera* camera) { setViewportCamera(0, camera); }

  uCamera* getCurrentCamera() const { return mpCurrentCamera.get(); }
  uFreeCamera* getSecondCamera() const { return mpSecondCamera.get(); }
  uFreeCamera* getDefaultCamera() const { return mpDefaultCamera.get(); }
  uAppTopGUICamera* getGUICamera() const { return mpGUICamera.get(); }
  uAppBottomGUICamera* getBottomGUICamera() const { return mpBottomGUICamera.get(); }
  uAppSubSceneCamera* getSubSceneCamera() const { return mpSubSceneCamera.get(); }
  rCameraList* getCommonCameraList() const { return mpCommonCameraList; }
  // The game picture's rectangle of the last layout (every viewport's region).
  const KxRect& getGameRect() const { return getMainViewport(); }

  // The device's bottom safe-area length in points: the device system's by
  // default, or a source that tests set (null: none, 0).
  using SafeAreaSource = s32 (*)();
  static void setSafeAreaSource(SafeAreaSource source);
  static SafeAreaSource getSafeAreaSource();

  // Who follows a new layout: the screen frame (hidden, or refreshed with
  // the snap flag), the start-up-done byte that keeps it hidden, and the
  // sub-panel controller's court-record button after a portrait change.
  // The frame's two default to its own hideAll and refresh; null entries
  // do nothing; without a start-up source it counts as done.
  struct LayoutFollowers {
    void (*hideFrame)(uScreenFrameGUI* frame) = nullptr;
    void (*refreshFrame)(uScreenFrameGUI* frame, bool snap) = nullptr;
    bool (*isStartupDone)() = nullptr;
    void (*updateCourtRecordButton)(uSubPanelCtrlGUI* panel) = nullptr;
  };
  static void setLayoutFollowers(const LayoutFollowers& followers);
  // The followers in place, for a test that puts them back.
  static LayoutFollowers getLayoutFollowers();

  // Read directly by the screen frame, the sub-panel controller, the
  // message window and the play GUIs.
  cUnitRef<uCamera> mpCurrentCamera;
  cUnitRef<uFreeCamera> mpDefaultCamera;
  cUnitRef<uAppTopGUICamera> mpGUICamera;
  cUnitRef<uAppBottomGUICamera> mpBottomGUICamera;
  cUnitRef<uAppSubSceneCamera> mpSubSceneCamera;
  cUnitRef<uFreeCamera> mpSecondCamera;
  rCameraList* mpCommonCameraList = nullptr;
  s32 mFitMode = 1;
  s32 mScreenWidth = 0;
  s32 mScreenHeight = 0;
  s32 mGameWidth = 0;
  s32 mGameHeight = 0;
  s32 mLayoutClass = 3;  // 0-4
  bool mPortrait = false;
  bool mFlipped = false;
  bool mLogoScreen = false;
  s32 mSafeAreaInset = 0;  // minus the bottom safe-area length in pixels
  // Band A then band B, four corners each in triangle-strip order.
  KxVector2 mBorderCorner[2][4] = {};
  // The evidence modes copy their two cameras from these: lens, position, up
  // and target; the position and target gain the evidence's offsets.
  struct EvidenceCamera {
    f32 nearPlane = 1.0f, aspect = 1.0f, fov = 40.0f;
    KxVector3 pos{0.0f, 0.0f, -200.0f}, up{0.0f, 1.0f, 0.0f}, target{0.0f, 0.0f, 0.0f};
  };
  EvidenceCamera mEvidenceTemplate[2];

 private:
  void releaseCameraList();
};
