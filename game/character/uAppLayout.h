#pragma once
// The scene's background layout: the unit named "Layout" in a background's
// timeline. It makes the layout's camera, background, 64 ornaments and colour
// fog (the timeline then drives them through their properties) and three
// sub-cameras; it shows or fades the ornaments by camera cut, starts the
// camera's cuts by camera index or stage point, and answers per stage
// position whether it is shown and which way a character there faces.
#include "engine/framework/cUnitRef.h"
#include "engine/model/uColorFog.h"
#include "engine/model/uMotionCamera.h"
#include "game/framework/cAppParamResource.h"
#include "game/framework/uAppUnit.h"

class cResource;
class rCameraListInfo;
class rLayoutParameter;
class uAppMotionCamera;
class uBg;
class uOrnament;
class uScene;

class uAppLayout : public uAppUnit {
  KX_DECLARE_DTI(uAppLayout)
 public:
  static constexpr u32 ORNAMENT_NUM = 64;
  static constexpr u32 SUB_CAMERA_NUM = 3;
  static constexpr s32 STAGE_POINT_NONE = 255;
  static constexpr u32 STAGE_POINT_NUM = 10;
  static constexpr u32 CAMERA_STATE_SIZE = 184;
  // The layout number whose cuts 2 to 4 follow the sub-cameras.
  static constexpr s32 SUB_CAMERA_LAYOUT_NO = 22;
  // While this system flag is on, a cut change records the cut before it.
  static constexpr u32 SYS_FLAG_SECOND_CUT = 46;
  static constexpr f32 DEFAULT_NEAR_PLANE = 50.0f;

  uAppLayout();
  ~uAppLayout() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void kill() override;

  // ---- cameras; without a camera each does nothing or answers its default
  void setCamera(s32 cameraIndex);
  void startCamera(s32 cut, s32 playType);
  void setCameraByPoint(s32 point, bool transition);
  void resetCamera();
  bool isCameraMoving() const;
  // A camera set's camera: the set's own, and with `fromRemembered` and a
  // set remembered from before, the one the set-to-set table gives; the
  // set is remembered. The layouts carry no set-to-set table yet, so a set's
  // camera is the camera index of the set's number either way.
  void setCameraSet(s32 set, bool fromRemembered);
  // The layout's camera the camera system's current one again, its cut
  // played from the start.
  void activateCamera();
  s32 getCameraCut() const;
  f32 getCameraFrame() const;
  void setCameraFrame(f32 frame);
  f32 getCameraSpeed() const;
  void setCameraSpeed(f32 speed);
  void setCameraCut(s32 cut);
  f32 getNearPlane() const;
  void setNearPlane(f32 value);
  // The camera number of a camera index; 0 without list info or for an
  // index the list lacks.
  u32 getCameraListCamera(s32 cameraIndex) const;
  bool isBigFaceCamera() const { return mType == 0 && mpCamera && (mCameraIndex == 47 || mCameraIndex == 48); }
  bool isCameraIndex47() const { return mCameraIndex == 47; }
  bool isCloseCamera() const {
    if (mType != 0) return false;
    switch (mCameraIndex) {
      case 54: case 55: case 56: case 57: case 104: case 105: return true;
      default: return false;
    }
  }
  // The screen quake's strength for the scene's layout number and the
  // camera index; 1 without a scene and for every shot not listed.
  f32 getQuakeScale() const;
  // In layout 22, the sub-camera that cuts 2, 3 and 4 follow; else null.
  uMotionCamera* getSubCamera() const;
  uMotionCamera* getSubCameraSlot(u32 i) const { return i < SUB_CAMERA_NUM ? mpSubCamera[i] : nullptr; }
  // The 184-byte camera state (CAMERA_STATE_SIZE bytes at `record`).
  void saveCamera(u8* record) const;
  void loadCamera(const u8* record);

  // ---- the rest
  uBg* getBg() const;
  uOrnament* getOrnament(u32 i) const;
  // Layout model n, as scripts number them: the ornament in slot n; null
  // for a number outside the slots (scripts give any value) or an empty slot.
  uOrnament* getModel(s32 n) const { return n >= 0 && n < s32(ORNAMENT_NUM) ? getOrnament(u32(n)) : nullptr; }
  void setBgVisible(bool on);
  bool isBgVisible() const;
  f32 getColorFogDensity() const;
  void setColorFogDensity(f32 value);
  bool isPositionShown(s32 position) const;
  f32 getPositionAngle(s32 position) const;
  // Enables every part of the referenced collision, then switches each hit
  // group by its entry's flag for the hit state (a state past the flags
  // leaves the groups enabled).
  void applyHitInfo(cResource* const* collision, s32 hitState) const;
  // The collision reference that callers hand on.
  cResource* const* getCollision() const { return &mpCollision; }

  rLayoutParameter* getLayoutParameter() const { return mpLayoutParameter; }
  rCameraListInfo* getCameraIndexInfo() const { return mpCameraIndexInfo; }
  cResource* getCollisionResource() const { return mpCollision; }
  // Each keeps a reference of its own; a resource of another class clears it.
  void setLayoutParameter(cResource* resource);
  void setCameraIndexInfo(cResource* resource);
  void setCollisionResource(cResource* resource);
  // The layout's motion camera when it is the game's one, else null.
  uAppMotionCamera* getAppCamera() const;
  // The scene that holds the layouts: the scenario's, else the layout line's.
  static uScene* findScene();

  // Layout type: 0 a camera that cuts; 1 or 2 a camera that moves between
  // cuts and fades the ornaments.
  s32 mType = 0;
  cUnitRef<uMotionCamera> mpCamera;
  cUnitRef<uBg> mpBg;
  cUnitRef<uOrnament> mpOrnament[ORNAMENT_NUM];
  cUnitRef<uColorFog> mpColorFog;
  s32 mCameraPlayType = 0;
  s32 mStagePoint = STAGE_POINT_NONE;
  s32 mCameraIndex = 0;
  f32 mDepthBias = 1.0f;
  static constexpr u32 CAMERA_SET_NONE = 255;
  u32 mCameraSet = CAMERA_SET_NONE;  // the camera set remembered

 private:
  void updateOrnamentByCut(s64 cut);
  void updateOrnamentFade();
  void releaseInvestigationCollision();
  KxObject* getCameraProp() const;
  void setCameraProp(KxObject*) {}
  KxObject* getBgProp() const;
  void setBgProp(KxObject*) {}
  KxObject* getOrnamentProp(u32 i) const;
  void setOrnamentProp(KxObject*, u32) {}
  u32 getOrnamentNum() const { return ORNAMENT_NUM; }
  void setOrnamentNum(u32) {}
  KxObject* getColorFogProp() const;
  void setColorFogProp(KxObject*) {}
  cResource* getLayoutParameterProp() const;
  cResource* getCameraIndexInfoProp() const;
  cResource* getCollisionProp() const { return mpCollision; }

  rLayoutParameter* mpLayoutParameter = nullptr;
  cResource* mpCollision = nullptr;
  rCameraListInfo* mpCameraIndexInfo = nullptr;
  uMotionCamera* mpSubCamera[SUB_CAMERA_NUM] = {};
  cAppParamHolder<APP_PARAM_CHARACTER_POS> mCharacterPos;
};
