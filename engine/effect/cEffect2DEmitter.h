#pragma once
// One enabled entry of a 2D effect brought to life inside its unit: a plain
// record in the unit's emitter buffer (not a unit, not a generator) that owns
// a pool of particle slots with a free and a live list, and decides each
// effect frame how many particles to emit.
//
// Each step runs the emission states (start delay, periods, pauses, the
// repeat count), takes free slots for the frame's particles and gives them
// their birth state (nEffect2DBirth), then advances every live particle by
// one frame (nEffect2DUpdate); the draw hands the live list to the kind's
// draw (nEffect2DDraw).
#include "engine/core/KxMath.h"
#include "engine/effect/cEffect2DParticle.h"
#include "engine/effect/rEffect2D.h"

class cDraw;
class cPrim;
class uEffect2D;

struct cEffect2DEmitter {
  // Emitter flags.
  enum : u32 {
    FLAG_ACTIVE = 1u << 0,
    FLAG_VISIBLE = 1u << 1,
    FLAG_COUNT_TRACK = 1u << 4,
    FLAG_SPAWN_AREA_TRACK = 1u << 5,
    FLAG_FINISHING = 1u << 15,
    SLOT_SIZE_SHIFT = 16,
  };
  // Control bits.
  enum : u8 { CONTROL_HOOK_MASK = 0xf, CONTROL_SPAWN_EVENTS = 1u << 6, CONTROL_HOLD = 1u << 7 };
  enum EmissionState : u8 { EMIT_START, EMIT_DELAY, EMIT_PERIOD_START, EMIT_EMITTING, EMIT_PAUSE, EMIT_FINISHED };
  // A particle kind that draws nothing until the setup gives the entry's.
  static constexpr u8 KIND_NONE = 0xff;

  uEffect2D* mpOwner;
  u16 mEmitterIndex;
  u16 mEntryIndex;
  u32 mFlags;
  u16 mCapacity;
  u16 mUpdatedCount;
  KxMatrix mRotation;
  KxVector4 mWorldPos;
  KxVector2 mOrigin;
  const rEffect2D::cEntryResource* mpEntryResource;
  u8 mEmissionKind, mParticleKind, mLifeMode, mMotionMode;
  const u8* mpEmitterBlock;
  const u8* mpParticleBlock;
  const u8* mpLifeBlock;
  const u8* mpMotionBlock;
  u32 mRandom;
  u16 mSeed;
  u16 mStartDelay;
  u16 mPointAreaOffset;
  u16 mLifeAreaOffset;
  u16 mMotionAreaOffset;
  u8 mEmissionState;
  u8 mControl;
  cEffect2DParticle* mpLiveHead;
  cEffect2DParticle* mpLiveTail;
  cEffect2DParticle* mpFreeHead;
  cEffect2DParticle* mpFreeTail;
  u8* mpStorage;
  u32 mTargetState[3];
  u32 mFrameCounter;
  u16 mCountdown;
  u16 mPeriodsLeft;
  u32 mEmitted;
  u32 mEmissionEvents;
  f32 mPeriodAccumulator;
  f32 mPauseAccumulator;
  u32 mCountRandom;
  u8 mColorMode;
  KxColor mColor[2];
  KxColor mTailColor[2];
  const u8* mpColors;
  const u8* mpTailColors;
  u32 mWrapFlags;

  u32 getSlotSize() const { return mFlags >> SLOT_SIZE_SHIFT; }
  bool isActive() const { return mFlags & FLAG_ACTIVE; }
  bool isVisible() const { return mFlags & FLAG_VISIBLE; }
  bool isFinishing() const { return mFlags & FLAG_FINISHING; }
  bool isHolding() const { return mControl & CONTROL_HOLD; }
  void setHold(bool on) { mControl = on ? u8(mControl | CONTROL_HOLD) : u8(mControl & ~CONTROL_HOLD); }

  // The slots in storage order as the free list; n at least 1.
  void initialise(uEffect2D* owner, u8* storage, u32 count, u32 slotSize);
  // From entry j of the owner's resource as emitter k; false when the entry's
  // resources are not ready or it lacks its emitter or particle block.
  bool setup(u32 entry, u32 index);
  // One effect frame; false once the emitter stopped.
  bool step();
  void restart();
  void finish();
  void returnAll();
  // The live particles of the kind; reads the emitter only.
  void draw(cDraw* draw, cPrim* prim, u32 alpha, u32 textureIndex, void* work) const;
  // Particles to emit this frame by the emission state; advances the state.
  u32 emissionCount();

  // The next word and float of the effect random tables.
  u32 nextRandom();
  f32 nextRandomFloat();

  // A free slot moved to the live tail; null when the pool is empty.
  cEffect2DParticle* takeSlot(u32 spawnIndex);
  // Back to the free list; the live particle after it.
  cEffect2DParticle* returnSlot(cEffect2DParticle* p);
  u32 getLiveCount() const;

 private:
  void resetRuntime();
  void endPeriod();
  u16 periodLength(u32 ranged, f32 step, f32* accumulator);
};

static_assert(sizeof(cEffect2DEmitter) <= 320, "an emitter state takes 320 bytes of the unit's buffer");
