#pragma once
// The 2D effect unit: plays a 2D effect file with emitters of its own in
// screen space over or among the GUI. Game screens create it, put it into a
// move line and give it its resource with setEffect2D; it builds one emitter
// per enabled entry in one buffer it owns, steps them once per whole effect
// frame and draws their particles on one primitive layer. It ends when no
// emitter moves any more, its life runs out, its kill number falls into the
// effect system's range or its parent dies; it is then killed, or put to
// sleep when a timeline owns it.
#include "engine/core/KxMath.h"
#include "engine/effect/cEffect2DEmitter.h"
#include "engine/framework/uCoord.h"

class rEffect2D;

class uEffect2D : public uCoord {
  KX_DECLARE_DTI(uEffect2D)
 public:
  // State word.
  enum : u32 {
    STATE_RESTART_PENDING = 1u << 0,
    STATE_SLEEP = 1u << 1,
    STATE_SCHEDULER = 1u << 2,
    STATE_EVENT = 1u << 3,
    STATE_RESTART = 1u << 4,
    STATE_END_REQUESTED = 1u << 5,
    STATE_TIMER_CONTROL = 1u << 8,
    STATE_WORLD_POS = 1u << 9,
    STATE_ERROR_SETUP = 1u << 12,
    STATE_ERROR_ALLOC = 1u << 13,
    STATE_ERROR_NO_CONTENT = 1u << 14,
    STATE_LAYER_SHIFT = 16,
    STATE_STEPS_SHIFT = 24,
    // Cleared by a build and a restart.
    STATE_CLEARED_BY_START = STATE_SLEEP | STATE_RESTART | STATE_END_REQUESTED | STATE_ERROR_SETUP |
                             STATE_ERROR_ALLOC | STATE_ERROR_NO_CONTENT,
  };
  // Effect word.
  enum : u32 {
    EFFECT_BUILT = 1u << 28,
    EFFECT_RENDER_TARGET = 1u << 29,
  };
  enum EndType : u32 { END_FINISH = 0, END_NOW = 1, END_KEEP_HOLD_OFF = 2 };
  static constexpr u32 EMITTER_STATE_SIZE = 320;
  // The largest emitter buffer a file may ask for; above it the build fails
  // with the allocation error.
  static constexpr u64 EMITTER_BUFFER_MAX = 64ull << 20;
  static constexpr u32 DEFAULT_LAYER = 5;

  uEffect2D();
  ~uEffect2D() override;

  void registerProperties(KxPropertyList* list) override;                     // slot 4
  u64 getFixedUnitGroup() override { return 16; }                             // slot 8: "SystemEffect"
  void move() override;                                                       // slot 9
  void moveThird() override { updateEffect(); }                              // slot 10
  void draw(cDraw* draw) override;                                            // slot 12
  bool getBoundingSphere(KxVector3* centre, f32* radius) override;            // slot 13
  const char* getName() const override;                                      // slot 14
  void shiftOrigin(const KxVector3& offset, const KxVector3& origin) override;  // slot 15
  void setParent(uCoord* parent, s32 jointNo) override;                       // slot 17
  void updateWorldMatrix() override;                                          // slot 19
  virtual void setWorldParent(uCoord* parent);                                // slot 21
  virtual bool getSleepMode() const { return mState & STATE_SLEEP; }          // slot 22
  virtual void setSleepMode(bool on) { setState(STATE_SLEEP, on); }           // slot 23
  virtual bool getRestartFlag() const { return mState & STATE_RESTART; }      // slot 24
  virtual void setRestartFlag(bool on) { setState(STATE_RESTART, on); }       // slot 25
  virtual bool onParentUpdated() { return true; }                             // slot 26
  virtual bool build();                                                       // slot 27
  virtual void freeEmitters();                                                // slot 28
  // May change a new particle's colour and shade states (`count` colours: 1
  // for sprites, 2 for the line kinds); does nothing here.
  virtual void particleHook(cEffect2DEmitter*, KxColor*, u32, u32*, KxVector2*) {}  // slot 29
  // The start of a particle of motion mode 3: both positions at the origin
  // plus the offset, and (start direction, offset) in its motion area.
  virtual void initCustomPosition(cEffect2DEmitter* emitter, cEffect2DParticle* particle, void* motionArea,
                                  const KxVector2& offset, const KxVector2& startDirection);       // slot 30
  // Each step of such a particle: its position at the origin plus its offset.
  virtual bool updateCustomPosition(cEffect2DEmitter* emitter, cEffect2DParticle* particle);  // slot 31
  virtual void drawRenderTarget(cDraw*) {}                                    // slot 32

  // ---- playing ----
  void setEffect2D(rEffect2D* effect, u32 groupFlag, u32 materialFlag);
  void setResource(rEffect2D* effect);
  // The emitters finish: no new particles, the live ones run out.
  void requestEnd();
  void restart();
  void clear();
  void keepHoldOff();
  bool isEntryEnabled(u32 entry) const;
  // The pool size and the slot size of an entry's particles.
  void getEntryBufferSize(u32 entry, u32* count, u32* size) const;
  void updateEffect();  // the third pass

  // ---- drawing ----
  // 0-256 by mAlphaRate and the distance fade of the header.
  s32 getDrawAlpha(const cDraw* draw) const;
  // Where the particles of an emitter are placed from on the screen.
  // `behind` is set when the anchor lies behind the camera: nothing of the emitter is drawn.
  KxVector2 getScreenOrigin(const cDraw* draw, const cEffect2DEmitter& emitter, bool* behind = nullptr) const;
  // (position x, position y, size, size) scale of the viewport.
  KxVector4 getDrawScale(const cDraw* draw) const;
  u32 getEmitterDrawPriority(u32 k) const { return mDrawPriority + k; }

  // ---- accessors ----
  u32 getStateWord() const { return mState; }
  u32 getEffectWord() const { return mEffect; }
  bool isBuilt() const { return mEffect & EFFECT_BUILT; }
  bool isRenderTargetMode() const { return mEffect & EFFECT_RENDER_TARGET; }
  bool getSchedulerMode() const { return mState & STATE_SCHEDULER; }
  void setSchedulerMode(bool on) { setState(STATE_SCHEDULER, on); }
  bool getEventMode() const { return mState & STATE_EVENT; }
  void setEventMode(bool on) { setState(STATE_EVENT, on); }
  bool getTimerControlMode() const { return mState & STATE_TIMER_CONTROL; }
  void setTimerControlMode(bool on) { setState(STATE_TIMER_CONTROL, on); }
  bool getWorldPosMode() const { return mState & STATE_WORLD_POS; }
  void setWorldPosMode(bool on) { setState(STATE_WORLD_POS, on); }
  u32 getDrawLayer() const { return (mState >> STATE_LAYER_SHIFT) & 0xff; }
  u32 getFrameSteps() const { return mState >> STATE_STEPS_SHIFT; }
  f32 getDeltaTimeCoef() const { return mDeltaTimeCoef; }
  void setDeltaTimeCoef(f32 c) { mDeltaTimeCoef = c; }
  f32 getBaseFps() const { return mBaseFps; }
  f32 getTimeInterpolationRate() const { return mTimeInterpolationRate; }
  s32 getInterpolationWeight() const { return mInterpolationWeight; }
  u32 getEndType() const { return (mEffect >> 20) & 0xf; }
  void setEndType(u32 t) { setEffectField(20, t); }
  u32 getTimer() const { return mTimer; }
  void setTimer(u32 t) {
    if (mState & STATE_TIMER_CONTROL) mTimer = t;
  }
  u32 getLoopFrame() const { return mLoopFrame; }
  void setLoopFrame(u32 frames) {
    if (u16(frames) != mLoopFrame) mLoopFrame = u16(frames);
  }
  u32 getLifeFrame() const { return mLifeFrame; }
  void setLifeFrame(u32 frames);
  u32 getLifeCounter() const { return mLifeCounter; }
  u32 getWaitFrame() const { return mWaitFrame; }
  void setWaitFrame(u32 frames) { mWaitFrame = u16(frames); }
  u32 getKillNo() const { return mEffect & 0xffff; }
  void setKillNo(u32 n) { mEffect = (mEffect & ~0xffffu) | (n & 0xffff); }
  u32 getTargetCount() const { return (mEffect >> 16) & 0xf; }
  u32 getSizeAdjustType() const { return (mEffect >> 24) & 0xf; }
  void setSizeAdjustType(u32 t) { setEffectField(24, t); }
  bool getGroupFlagBit(u32 bit) const { return mGroupFlag >> (bit % 32) & 1; }
  void setGroupFlagBit(bool on, u32 bit) { setBit(&mGroupFlag, bit, on); }
  bool getMaterialFlagBit(u32 bit) const { return mMaterialFlag >> (bit % 32) & 1; }
  void setMaterialFlagBit(bool on, u32 bit) { setBit(&mMaterialFlag, bit, on); }
  u32 getFlagBitNum() const { return 32; }
  void setDummyU32(u32) {}
  rEffect2D* getEffect2D() const { return mpEffect2D; }
  // The "mpEffect2D" property.
  KxObject* getEffect2DObject() const;
  void setEffect2DObject(KxObject* object);
  u32 getGeneratorNum() const { return mGeneratorNum; }
  u32 getGeneratorMoveNum() const { return mGeneratorMoveNum; }
  u32 getGeneratorBuffSize() const { return mGeneratorBuffSize; }
  u32 getRTMaskMapAlpha() const { return mRTMaskMapAlpha; }
  void setRTMaskMapAlpha(u32 a) { mRTMaskMapAlpha = a; }
  u32 getWorkSize() const { return mWorkSize; }
  void growWorkSize(u32 bytes) {
    if (bytes > mWorkSize) mWorkSize = bytes;
  }
  const KxFloat2& getScreenPos() const { return mScreenPos; }
  void setScreenPos(f32 x, f32 y) { mScreenPos = KxFloat2{{x, y}}; }
  cEffect2DEmitter* getEmitter(u32 k) const {
    return k < mGeneratorNum ? reinterpret_cast<cEffect2DEmitter*>(mpEmitters + u64(k) * EMITTER_STATE_SIZE) : nullptr;
  }
  // The position a world-position emitter anchors at: the parent's joint, or mPos.
  KxVector4 getEmitterWorldPos(s32 jointNo);

  KxFloat2 mScreenPos{};
  f32 mEffectScale = 1.0f;
  u32 mDrawPriority = 0;
  f32 mAlphaRate = 1.0f;
  u32 mGroupFlag = 0xffffffffu;
  u32 mMaterialFlag = 0xffffffffu;
  KxColor mRTBaseMapColor{0, 0, 0, 255};
  KxColor mRTNormalMapColor{255, 255, 255, 255};

 private:
  void setState(u32 bit, bool on) { mState = on ? mState | bit : mState & ~bit; }
  void setEffectField(u32 shift, u32 v) { mEffect = (mEffect & ~(0xfu << shift)) | (v & 0xf) << shift; }
  static void setBit(u32* word, u32 bit, bool on) {
    const u32 m = 1u << (bit % 32);
    *word = on ? *word | m : *word & ~m;
  }
  void startTime();
  bool applyHeader();
  // Asleep in SchedulerMode, else killed.
  void endEffect();
  void checkEndType();
  bool parentAlive() const;

  u32 mState = DEFAULT_LAYER << STATE_LAYER_SHIFT;
  f32 mBaseFps = 60.0f;
  f32 mDeltaTimeCoef = 1.0f;
  u32 mTimer = 0;
  f32 mTimeInterpolationRate = 1.0f;
  s32 mInterpolationWeight = 256;
  u32 mWorkSize = 0;
  u16 mLifeCounter = 0;
  u16 mLoopFrame = 0;
  u16 mLifeFrame = 0;
  u16 mWaitFrame = 0;
  u16 mGeneratorNum = 0;
  u16 mGeneratorMoveNum = 0;
  u32 mGeneratorBuffSize = 0;
  u8* mpEmitters = nullptr;
  rEffect2D* mpEffect2D = nullptr;
  u32 mEffect = 1u << 16;
  u32 mRTMaskMapAlpha = 0;
  // A parent was set: its reference turning null means it died unseen.
  bool mHadParent = false;
};
