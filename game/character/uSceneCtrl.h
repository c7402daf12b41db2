#pragma once
// A unit a layout timeline creates by class name beside the scene's layout:
// property objects through which the timeline's tracks animate the scene of
// the moment (the layout camera, up to four stage characters, the background
// and its ornaments, two values of the scene). None keeps values of its own:
// each getter reads and each setter writes the current scene, and without a
// scene, layout or addressed object a setter does nothing and a getter gives
// its default. Each frame it also moves the mouth of one character while the
// running script player prints that character's line.
#include "engine/framework/cUnitRef.h"
#include "engine/model/sCamera.h"
#include "game/framework/uAppUnit.h"

class uAppLayout;
class uAppMotionCamera;
class uCharacter;
class uScene;

class uSceneCtrl : public uAppUnit {
  KX_DECLARE_DTI(uSceneCtrl)
 public:
  static constexpr u32 CAMERA_NUM = 2;
  static constexpr u32 CHARACTER_NUM = 4;
  static constexpr u32 ORNAMENT_NUM = 64;
  static constexpr u32 MOUTH_LAYER = 3;
  static constexpr f32 MOUTH_INTER_FRAMES = 10.0f;
  // No character motion list holds this number: setting it empties the layer.
  static constexpr u32 MOUTH_STOP_MOTION = 999;

  class cCamera : public KxObject {
    KX_DECLARE_DTI(cCamera)
   public:
    void registerProperties(KxPropertyList* list) override;
    uSceneCtrl* mpOwner = nullptr;

   private:
    uAppLayout* layout() const;
    uAppMotionCamera* camera() const;
    u32 getMotionNo() const;
    void setMotionNo(u32 v);
    f32 getMotionFrame() const;
    void setMotionFrame(f32 v);
    f32 getMotionSpeed() const;
    void setMotionSpeed(f32 v);
    f32 getNearPlane() const;
    void setNearPlane(f32 v);
    bool getAutoUpdateDepth() const;
    void setAutoUpdateDepth(bool v);
    bool getAutoUpdateNear() const;
    void setAutoUpdateNear(bool v);
    bool getAutoUpdateFar() const;
    void setAutoUpdateFar(bool v);
    f32 getAutoUpdateOffset() const;
    void setAutoUpdateOffset(f32 v);
    bool getOtherCameraUpdate() const;
    void setOtherCameraUpdate(bool v);
    f32 getOtherCameraDepthOffset() const;
    void setOtherCameraDepthOffset(f32 v);
    void reset();
  };

  class cCharacter : public KxObject {
    KX_DECLARE_DTI(cCharacter)
   public:
    void registerProperties(KxPropertyList* list) override;
    // The scene's character this part addresses (instance 0), or null.
    uCharacter* getCharacter() const;
    uSceneCtrl* mpOwner = nullptr;
    s32 mCharacter = 1;

   private:
    f32 getRotY() const { return 0.0f; }
    void setRotY(f32) {}
    u32 getActionNo() const;
    void setActionNo(u32 v);
  };

  class cBG : public KxObject {
    KX_DECLARE_DTI(cBG)
   public:
    void registerProperties(KxPropertyList* list) override;
    uSceneCtrl* mpOwner = nullptr;

   private:
    uAppLayout* layout() const;
    bool getVisible() const;
    void setVisible(bool v);
    bool getOrnamentDisp(u32 i) const;
    void setOrnamentDisp(bool v, u32 i);
    bool getOrnamentForce(u32 i) const;
    void setOrnamentForce(bool v, u32 i);
    u32 getOrnamentNum() const { return ORNAMENT_NUM; }
    void setOrnamentNum(u32) {}
    bool getBGModelVisible() const;
    void setBGModelVisible(bool v);
  };

  class cView : public KxObject {
    KX_DECLARE_DTI(cView)
   public:
    void registerProperties(KxPropertyList* list) override;
    uSceneCtrl* mpOwner = nullptr;
    sCamera::Viewport* mpView = nullptr;

   private:
    f32 getZero() const { return 0.0f; }
    void setIgnored(f32) {}
  };

  // The handler the four events call with 0 to 3.
  using EventHandler = void (KxObject::*)(u32);

  uSceneCtrl();

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;

  uScene* getScene() const;
  uAppLayout* getLayout() const;
  void setEventHandler(KxObject* object, EventHandler handler) {
    mpEventObject = object;
    mEventHandler = handler;
  }
  void callEvent(u32 no);

  cCamera mCamera[CAMERA_NUM];
  cCharacter mCharacter[CHARACTER_NUM];
  cBG mBG[1];
  cView mView[1];
  sCamera::Viewport* mpMainView = nullptr;
  // The character whose mouth is moved; none: no lip-sync.
  cUnitRef<uCharacter> mpMouthCtrlChar;
  s32 mMouthBlendMotionNo = -1;  // -1: no mouth motion is started

 private:
  void updateLipSync();
  void event0() { callEvent(0); }
  void event1() { callEvent(1); }
  void event2() { callEvent(2); }
  void event3() { callEvent(3); }
  s32 getOverwriteLayout() const;
  void setOverwriteLayout(s32 v);
  bool getLODEnable() const;
  void setLODEnable(bool v);
  KxObject* getMouthCtrlCharProp() const;
  void setMouthCtrlCharProp(KxObject* object);

  cUnitRef<cUnit> mpScene;
  KxObject* mpEventObject = nullptr;
  EventHandler mEventHandler = nullptr;
};
