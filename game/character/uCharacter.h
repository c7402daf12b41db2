#pragma once
// One person on the stage, created by character id through the unit hub.
// Its resource gives the model, the motion list, the parts shown and the
// rotation constraints; the motion controller exposes the model's motion
// layers as properties and the action controller plays the resource's action
// timelines over the character.
// The material, fade, sound, quake and flash controllers have headers of
// their own (uCharacter*Ctrl.h); the character owns all ten by value,
// carries them as properties and advances them from its update.
// Not yet: stage placement and facing, which need the scene's layout.
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uScheduler.h"
#include "game/character/rCharacter.h"
#include "game/character/uCharacterFadeCtrl.h"
#include "game/character/uCharacterMaterialCtrl.h"
#include "game/character/uCharacterQuakeCtrl.h"
#include "game/character/uCharacterSoundCtrl.h"
#include "game/framework/cAppParamResource.h"
#include "game/framework/uAppModel.h"

class uScene;
class uAppLayout;

class uCharacter : public uAppModel {
  KX_DECLARE_DTI(uCharacter)
 public:
  static constexpr u32 EVENT_NUM = 10;

  using cMaterialCtrl = cCharacterMaterialCtrl;
  using cFadeCtrl = cCharacterFadeCtrl;
  using cAlphaFadeCtrl = cCharacterAlphaFadeCtrl;
  using cColorFadeCtrl = cCharacterColorFadeCtrl;
  using cSeCtrl = cCharacterSeCtrl;
  using cStrmSeCtrl = cCharacterStrmSeCtrl;
  using cBgmCtrl = cCharacterBgmCtrl;
  using cQuakeCtrl = cCharacterQuakeCtrl;
  using cFlashCtrl = cCharacterFlashCtrl;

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

    // A script asks the action to stop at its next stop point and waits for
    // that point, or for the motion to stop playing. Nothing in the
    // character itself sets the stop point or the playing byte.
    void requestStop() { mStopRequest = 1; }
    bool isStopRequested() const { return mStopRequest != 0; }
    bool isStopPoint() const { return mStopPoint != 0; }
    bool isPlaying() const { return mIsPlaying != 0; }
    u8 mStopRequest = 0;
    u8 mStopPoint = 0;
    u8 mIsPlaying = 0;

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
    // The entries last given to the blend layers (-1 none).
    s32 getBlendEntry1() const { return mBlendNo1; }
    s32 getBlendEntry2() const { return mBlendNo2; }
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

    // The frame the next action starts at (-1 none): taken by the main
    // timeline at its next start, or at the next move while it holds one.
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
    // A restore's pending frame onto the main timeline, when it holds one.
    void applyResumeFrame();

    u32 mState = STATE_IDLE;
    uCharacter* mpParent = nullptr;
    uScheduler mScheduler;
    uScheduler mBlend1;
    uScheduler mBlend2;
    s32 mActionNo = -1;
    s32 mBlendNo1 = -1;
    s32 mBlendNo2 = -1;
  };

  // mFlags bits.
  enum : u32 {
    FLAG_TALK = 1u << 0,
    FLAG_HOLD_BUSY = 1u << 1,
    FLAG_BUSY = 1u << 2,
    FLAG_ALWAYS_TALK = 1u << 4,
    FLAG_INSIGHT_HOLD = 1u << 5,
    FLAG_POSITION_PENDING = 1u << 6,
    FLAG_LAYOUT_SHOWN = 1u << 7,
    FLAG_FOLLOW = 1u << 8,
    FLAG_DIRECT = 1u << 9,
    FLAG_RESTART = 1u << 10,
    FLAG_SOUND = 1u << 11,
  };
  enum : u32 { STEP_LIVE = 0, STEP_FADE_DELETE = 1 };
  static constexpr u32 DEFAULT_LINE = 10;
  static constexpr u32 ID_NUM = 157;  // character ids 0-156, one row of the character table each
  static constexpr u8 NO_PATTERN = 255;
  static constexpr u32 SYS_FLAG_KEEP_GADGET_PATTERN = 17;
  static constexpr u32 SYS_FLAG_SECOND_ACTION = 113;

  uCharacter() : uCharacter(0) {}
  explicit uCharacter(s32 id) : uCharacter(id, id) {}
  uCharacter(s32 id, s32 resId);
  ~uCharacter() override;

  KxObject* getSubObject() override { return uAppModel::getSubObject(); }
  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void moveSecond() override;
  void moveThird() override;
  void draw(cDraw* draw) override;
  void kill() override;

  // The move line the unit hub puts the character on.
  virtual u32 getDefaultLine() const { return DEFAULT_LINE; }
  // Called before a placement; the plain character changes nothing.
  virtual void adjustPosition(s32 type, KxVector3* offset, KxVector3* scale, f32* tilt) {
    (void)type, (void)offset, (void)scale, (void)tilt;
  }
  // The scene's initial action; action classes start it, the plain character does not.
  virtual void requestAction(s32 action) { (void)action; }
  virtual void restartAction();

  // Drops the model and the held resource; a new resource gives the model,
  // motion list 0, the parts shown and the rotation constraints.
  void setResource(rCharacter* resource);
  rCharacter* getResource() const { return mpResource; }
  // The resource's parts-display bits into the model.
  void copyPartsDisp();
  // Re-creates the model's materials from its material data, keeping those
  // whose first animation slot plays a clip marked as the default one.
  void resetActionMaterials();
  // The controllers that the character drives.
  cActionCtrl* getActionCtrl() { return &mActionCtrl; }
  cMotionCtrl* getMotionCtrl() { return &mMotionCtrl; }
  cSeCtrl* getSeCtrl() { return &mSeCtrl; }
  cStrmSeCtrl* getStrmSeCtrl() { return &mStrmSeCtrl; }
  const cSeCtrl* getSeCtrl() const { return &mSeCtrl; }
  const cStrmSeCtrl* getStrmSeCtrl() const { return &mStrmSeCtrl; }

  // ---- placement (the stage positions need the scene's layout)
  // Places the character at a stage position now: the table row plus the
  // character's own offsets, by the placement mode of its scene's layout.
  void setPosition(s32 type);
  void setPositionNo(s32 type, bool deferred);
  // One placement: normal (tilt in degrees, ang the facing in degrees) or
  // relative to the common camera.
  void place(const KxVector3& position, f32 ang, f32 tilt);
  void updateDirection();
  void updateLayoutVisible();
  static uAppLayout* findLayout();
  // The yaw towards the common camera plus `ang` degrees, with that tilt.
  void faceCommonCamera(f32 ang, f32 tiltRadians);

  // ---- actions
  // Only character 56 maps its five action pairs, by system flag 113.
  s32 remapAction(s32 action) const;
  void setAction(s32 action);
  void setActionFollow(s32 action, bool follow);
  void setActionDirect(s32 action, bool sePlay);
  void requestDirectAction() { mFlags |= FLAG_DIRECT; }
  bool isActionEnd() const;
  bool isActionRequested() const { return mPrevAction != mAction || (mFlags & FLAG_RESTART); }
  bool isMotionEvent() const;
  void setActionWait(bool on);

  // ---- fades and deletion
  void setAlphaFadeIn(f32 time) { mAlphaFadeCtrl.start(cFadeCtrl::FADE_IN, time); }
  void setAlphaFadeOut(f32 time) { mAlphaFadeCtrl.start(cFadeCtrl::FADE_OUT, time); }
  // Over time frames the character fades out and then kills itself (false);
  // a time of 0 or less kills it at once (true).
  bool fadeOutDelete(f32 time);
  u32 getStep() const { return mRno & 0xff; }

  // ---- sound and others
  void setSePlayFlag(bool on) { mSeCtrl.mPlayFlag = on; }
  bool isPlayable() const { return mSeCtrl.mPlayFlag; }
  bool isBgmCtrlEnable() const { return mBgmCtrl.mEnable; }
  void setBgmCtrlEnable(bool on) { mBgmCtrl.mEnable = on; }
  f32 getSeVolumeRate() const;
  bool isVisible() const;
  bool isInView();

  // ---- material patterns
  nDraw::Material* findMaterial(s32 controlId) const;
  // The pattern in force: the script's request, else the class's default; -1 none.
  s32 getPattern() const;
  void applyPattern();
  void applyGadgetPattern();
  void setPatternRow(s32 pattern);
  void setMaterialPattern(s32 controlId, s32 pattern);
  // The material controller's committed changes onto the model's materials.
  void drawMaterial();

  // Re-applies the face that depends on the gadget GUI: its pattern and the
  // commit of its material changes.
  void refreshGadgetFace();
  // This frame's events become the previous ones.
  void shiftEventTable();

  u32 mPlaceFlags = 0;
  s32 mId;
  s32 mResId;
  s32 mInstanceNo = 0;
  cMotionCtrl mMotionCtrl;
  cActionCtrl mActionCtrl;
  cMaterialCtrl mMaterialCtrl;
  cAlphaFadeCtrl mAlphaFadeCtrl;
  cColorFadeCtrl mColorFadeCtrl;
  cSeCtrl mSeCtrl;
  cStrmSeCtrl mStrmSeCtrl;
  cBgmCtrl mBgmCtrl;
  cQuakeCtrl mQuakeCtrl;
  cFlashCtrl mFlashCtrl;
  // Another character whose play flags gate this one's sounds.
  cUnitRef<uCharacter> mpController;
  s32 mAction = -1;
  s32 mStagePos = -1;
  uScene* mpScene = nullptr;
  s32 mPrevAction = 0;
  s32 mOldAction = 0;
  f32 mActionAngle = 0.0f;
  u32 mFlags = 0;
  u8 mPatternNo = NO_PATTERN;
  s8 mPatternCur = -1;
  s8 mPatternReq = -1;
  u8 mFollowTalk = 0;
  bool mUseScissor = false;
  KxRect mScissorRect;
  f32 mMinSeVolRate = 0.0f;
  f32 mSeForceFadeOutRate = 0.0f;
  f32 mSeForceFadeOutSpd = 1.0f;
  bool mIsSeForceFadeOut = false;
  f32 mBoundaryScale = 1.2f;
  cAppParamHolder<APP_PARAM_MATERIAL003> mMaterialParam003;
  cAppParamHolder<APP_PARAM_MATERIAL215> mMaterialParam215;

  u32 mEvent[EVENT_NUM] = {};
  u32 mPrevEvent[EVENT_NUM] = {};
  u32 mFaceRefreshCount = 0;
  // The colour state its gadget shows (character 4 only).
  u32 mGadgetColorIndex = 0;

 private:
  cResource* getResourceProp() const;
  void setResourceProp(cResource* resource);
  KxObject* getControllerProp() const { return mpController.get(); }
  void setControllerProp(KxObject* object);
  void stopSounds();
  // Every model material's animation by this frame's delta time.
  void advanceMaterials();

  rCharacter* mpResource = nullptr;
};
