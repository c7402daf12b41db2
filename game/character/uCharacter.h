#pragma once
// One person on the stage, created by character id through the unit hub.
// Its resource gives the model, the motion list, the parts shown and the
// rotation constraints; the motion controller exposes the model's motion
// layers as properties and the action controller plays the resource's action
// timelines over the character.
// The material, fade, sound, quake and flash controllers have headers of
// their own (uCharacter*Ctrl.h).
// Not yet: placement and the script interface; the character does not yet
// own its controllers or carry them as properties.
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uScheduler.h"
#include "game/character/rCharacter.h"
#include "game/framework/uAppModel.h"

class uCharacter : public uAppModel {
  KX_DECLARE_DTI(uCharacter)
 public:
  static constexpr u32 EVENT_NUM = 10;

  class cMaterialCtrl;
  class cFadeCtrl;
  class cAlphaFadeCtrl;
  class cColorFadeCtrl;
  class cSeCtrl;
  class cStrmSeCtrl;
  class cBgmCtrl;
  class cQuakeCtrl;
  class cFlashCtrl;

  // The model's motion layers as keyable properties: the main motion on
  // layer 0, blends on layers 2 and 1, an event value and the parts shown.
  class cMotionCtrl : public KxObject {
    KX_DECLARE_DTI(cMotionCtrl)
   public:
    static constexpr u32 MAIN_LAYER = 0;
    static constexpr u32 BLEND1_LAYER = 2;
    static constexpr u32 BLEND2_LAYER = 1;
    static constexpr u32 PARTS_NUM = 128;

    void registerProperties(KxPropertyList* list) override;

    void setModel(uModel* model) { mpModel = model; }
    // The layer's frame is kept when it already plays motion n.
    void setMotionNo(u32 n);
    u32 getMotionNo() const;
    f32 getFrame() const { return layerFrame(MAIN_LAYER); }
    void setFrame(f32 f) { setLayerFrame(MAIN_LAYER, f); }
    f32 getSpeed() const { return layerSpeed(MAIN_LAYER); }
    void setSpeed(f32 s) { setLayerSpeed(MAIN_LAYER, s); }
    u32 getBlendNo1() const { return u32(mBlendNo1); }
    u32 getBlendNo2() const { return u32(mBlendNo2); }
    void setBlendNo1(u32 n) { setBlend(BLEND1_LAYER, &mBlendNo1, n); }
    void setBlendNo2(u32 n) { setBlend(BLEND2_LAYER, &mBlendNo2, n); }
    f32 getBlendFrame1() const { return layerFrame(BLEND1_LAYER); }
    void setBlendFrame1(f32 f) { setLayerFrame(BLEND1_LAYER, f); }
    f32 getBlendSpeed1() const { return layerSpeed(BLEND1_LAYER); }
    void setBlendSpeed1(f32 s) { setLayerSpeed(BLEND1_LAYER, s); }
    f32 getBlendFrame2() const { return layerFrame(BLEND2_LAYER); }
    void setBlendFrame2(f32 f) { setLayerFrame(BLEND2_LAYER, f); }
    f32 getBlendSpeed2() const { return layerSpeed(BLEND2_LAYER); }
    void setBlendSpeed2(f32 s) { setLayerSpeed(BLEND2_LAYER, s); }
    // Parts above 127 read hidden and are not written.
    bool isPartsDisp(u32 n) const;
    void setPartsDisp(bool on, u32 n);
    u32 getPartsDispCnt() const { return PARTS_NUM; }
    void setPartsDispCnt(u32) {}
    u8 getEvent() const { return mEvent; }
    // 0 also forgets the recorded event frame.
    void setEvent(u8 value);
    f32 getEventFrame() const { return mEventFrame; }
    bool isEventEnable() const { return mEventEnable; }
    void setEventEnable(bool on) { mEventEnable = on; }
    bool isMotionEnd() const { return mIsMotionEnd; }
    // Whether the main motion loops (the model marks one without a loop frame).
    bool isLoopMotion() const;

    // After the action controller has moved its timelines: records the
    // event frame and whether the main motion ended or wrapped this frame.
    void update();

    bool mIsMotionEnd = false;
    u32 mTagNo = 0xFFFFFFFF;
    bool mEventEnable = false;

   private:
    uModel::Motion* layer(u32 n) const { return mpModel ? mpModel->getMotion(n) : nullptr; }
    f32 layerFrame(u32 n) const;
    void setLayerFrame(u32 n, f32 f);
    f32 layerSpeed(u32 n) const;
    void setLayerSpeed(u32 n, f32 s);
    void setBlend(u32 n, s32* number, u32 motion);

    u32 mWord0 = 3;
    uModel* mpModel = nullptr;
    s32 mWord1 = -1;
    s32 mBlendNo1 = -1;
    s32 mBlendNo2 = -1;
    f32 mEventFrame = -1.0f;
    f32 mLastFrame = 0.0f;
    u8 mEvent = 0;
  };

  // Plays the resource's action timelines: a main player and two blend
  // players, each bound to the character as its unit 0. They are in no move
  // line; the character advances them from its update.
  class cActionCtrl : public KxObject {
    KX_DECLARE_DTI(cActionCtrl)
   public:
    enum : u32 { STATE_IDLE = 0, STATE_PLAY = 1, STATE_STOP = 3 };
    static constexpr u32 PLAYER_LINE = 10;
    static constexpr f32 APPLY_DELTA = 0.001f;

    cActionCtrl();
    ~cActionCtrl() override = default;

    void registerProperties(KxPropertyList* list) override;

    void setParent(uCharacter* parent) { mpParent = parent; }
    // Starts action n; a number outside the list or an entry without a
    // timeline changes nothing.
    void play(s32 n);
    // A negative number ends the blend and applies the main timeline again.
    void setBlendNo1(s32 n);
    void setBlendNo2(s32 n);
    s32 getBlendNo1() const;
    s32 getBlendNo2() const;
    // Every frame, from the character's update.
    void move();
    // From the character's kill: the timelines' own units end with them.
    void stop();

    u32 getState() const { return mState; }
    s32 getActionNo() const { return mActionNo; }
    f32 getFrame() const { return mScheduler.getFrameF(); }
    void setFrame(f32 f) { mScheduler.setFrameF(f); }
    f32 getFrameNum() const { return f32(mScheduler.getFrameNum()); }
    void setBlendFrame1(f32 f) { mBlend1.setFrameF(f); }
    f32 getSpeed() const { return mScheduler.mSpeed; }
    void setSpeed(f32 speed);
    void setPause(bool pause);
    bool isLoop() const { return mScheduler.mLoop; }
    bool isBlend1End() const;

    uScheduler& getMainPlayer() { return mScheduler; }
    uScheduler& getBlendPlayer1() { return mBlend1; }
    uScheduler& getBlendPlayer2() { return mBlend2; }

    f32 mResumeFrame = -1.0f;

   private:
    void setBlend(uScheduler& player, s32* number, s32 n, bool second);
    // Puts the entry's timeline on the player, binds the character (and a
    // kept second unit), moves it once by a tiny step so that the keys of
    // frame 0 take effect, inside line 10 for that move only.
    void start(uScheduler& player, const rCharacter::Motion& entry, cUnit* second);
    // Runs the keys of the player's current frame again (lowered below the
    // end, where the timeline's frame count would be past its keys).
    void reapply(uScheduler& player);
    void resetModel();

    u32 mState = STATE_IDLE;
    uCharacter* mpParent = nullptr;
    uScheduler mScheduler;
    uScheduler mBlend1;
    uScheduler mBlend2;
    s32 mActionNo = -1;
    s32 mBlendNo1 = -1;
    s32 mBlendNo2 = -1;
  };

  uCharacter() : uCharacter(0, 0) {}
  uCharacter(s32 id, s32 resId) : mId(id), mResId(resId) {}
  ~uCharacter() override;

  void setup() override;
  void kill() override;

  // The move line the unit hub puts the character on.
  virtual u32 getDefaultLine() const { return 10; }

  // Drops the model and the held resource; a new resource gives the model,
  // motion list 0, the parts shown and the rotation constraints.
  void setResource(rCharacter* resource);
  rCharacter* getResource() const { return mpResource; }
  // The resource's parts-display bits into the model.
  void copyPartsDisp();
  // Re-creates the model's materials from its material data, keeping those
  // whose first animation slot plays a clip marked as the default one.
  void resetActionMaterials();
  // The action controller and motion controller that the character drives.
  virtual cActionCtrl* getActionCtrl() { return nullptr; }
  virtual cMotionCtrl* getMotionCtrl() { return nullptr; }
  // The sound controllers, which a controlled character's gate on and the
  // BGM controller's stop reach.
  virtual cSeCtrl* getSeCtrl() { return nullptr; }
  virtual cStrmSeCtrl* getStrmSeCtrl() { return nullptr; }

  // Re-applies the face that depends on the gadget GUI.
  void refreshGadgetFace() { ++mFaceRefreshCount; }
  // This frame's events become the previous ones.
  void shiftEventTable();

  s32 mId;
  s32 mResId;
  u32 mEvent[EVENT_NUM] = {};
  u32 mPrevEvent[EVENT_NUM] = {};
  u32 mFaceRefreshCount = 0;
  // Another character whose play flags gate this one's sounds.
  cUnitRef<uCharacter> mpController;

 private:
  rCharacter* mpResource = nullptr;
};
