#pragma once
// The particle slots of a 2D emitter: the common head every slot begins
// with, the state of each particle kind after it, and the point, life and
// motion areas that follow at the emitter's offsets. Every drawn quantity is
// kept in two states (the current one this step writes, the previous one the
// step before); the draw blends them. A quantity whose track animates keeps
// the track's random coefficient where its per-frame speed would be, and is
// marked in the particle's animated flags.
#include "engine/core/KxMath.h"
#include "engine/effect/nEffectTrack.h"

// The common head of every particle slot; the kind's fields follow.
struct cEffect2DParticle {
  enum : u16 { STEP_DEAD = 1u << 0, STEP_LIFE_FADE = 1u << 2, STEP_START_DIRECTION = 1u << 3 };
  enum : u16 { STATE_IN_USE = 1u << 0, STATE_CURRENT = 1u << 1, STATE_PREVIOUS = 1u << 2 };
  // Animated flags: quantities re-evaluated from a track, or changing, every frame.
  enum : u32 {
    ANIM_SCALE_SPEED = 0x10,
    ANIM_SIZE_SPEED = 0x20,
    ANIM_ROTATION_SPEED = 0x40,  // or the point shape's angular speed
    ANIM_LENGTH_SPEED = 0x80,
    ANIM_HEAD_WIDTH_SPEED = 0x400,
    ANIM_TAIL_WIDTH_SPEED = 0x800,
    ANIM_SHADE_TRACK = 0x1000,
    ANIM_COLOR_TRACK = 0x2000,
    ANIM_TAIL_COLOR_TRACK = 0x4000,
    ANIM_ANIM_TRACK = 0x8000,
    ANIM_SCALE_TRACK = 0x10000,
    ANIM_SIZE_TRACK = 0x20000,      // or the figure's size track
    ANIM_ROTATION_TRACK = 0x40000,  // or the point shape's angle track
    ANIM_LENGTH_TRACK = 0x80000,
    ANIM_FADE_TRACK = 0x100000,
    ANIM_ANGLE_TRACK = 0x200000,
    ANIM_SPEED_TRACK = 0x400000,
    ANIM_DRIFT_TRACK = 0x800000,
    ANIM_HEAD_WIDTH_TRACK = 0x4000000,
    ANIM_TAIL_WIDTH_TRACK = 0x8000000,
  };
  cEffect2DParticle* mpPrev;
  cEffect2DParticle* mpNext;
  u16 mSlotIndex;
  u16 mSpawnIndex;
  u16 mStepFlags;
  u16 mStateBits;
  u32 mAnimatedFlags;
  u32 mAge;

  // The state index this step writes, and the one before.
  u32 current() const { return (mStateBits & STATE_CURRENT) ? 1 : 0; }
  u32 previous() const { return (mStateBits & STATE_PREVIOUS) ? 1 : 0; }
};
static_assert(sizeof(cEffect2DParticle) == 32);

namespace nEffect2DParticle {

struct Shade {
  u32 state[2];  // x 256
  u32 base;
  f32 random;
};
struct Anim {
  u16 flags, pattern, frameCount, lastFrame;
  f32 frame[2];
  f32 speed;  // frames per frame, reduced modulo the frame count
  f32 random;
};
struct Color {
  KxColor state[2];
  KxColor base;
};
struct Width {
  f32 state[2];
  f32 base;
  f32 speed;  // or the width track's random
};

// What every kind carries right after the head.
struct Common {
  u32 target[3][2];  // per draw target: low word, high word (the emitter's state word)
  KxVector2 pos[2];
  f32 scale;
  f32 scaleSpeed;  // or the scale track's random
  f32 lifeWeight;
  u16 pointShape, pointCount;  // line kinds
  Shade shade;

  u64 getTarget(u32 t) const { return u64(target[t][0]) | u64(target[t][1]) << 32; }
};

struct Sprite {
  cEffect2DParticle head;
  Common common;
  Anim anim;
  Color color;
  u16 colorRandom, pad;
  f32 width[2], height[2];
  f32 baseWidth, baseHeight;
  f32 widthSpeed, heightSpeed;  // or the size track's randoms
  f32 rotation[2];
  f32 rotationSpeed;  // or the rotation track's random
};
// Head and tail colours of the line kinds.
struct Colors {
  Color head, tail;
  u16 headRandom, tailRandom;
};
struct Ribbon {
  cEffect2DParticle head;
  Common common;
  Anim anim;
  Colors colors;
  Width headWidth, tailWidth;
  u8 colorMode, colorPeak, widthMode, widthPeak;
};
struct Strip {
  cEffect2DParticle head;
  Common common;
  Anim anim;
  Colors colors;
  u8 colorMode, colorPeak;
};
struct Line {
  cEffect2DParticle head;
  Common common;
  Colors colors;
  u8 colorMode, colorPeak;
};
static_assert(sizeof(Sprite) <= 200 && sizeof(Ribbon) <= 200 && sizeof(Strip) <= 168 && sizeof(Line) <= 136,
              "the kinds fit their slot sizes");

// Life areas: modes 1-2 and 5-6 (16 bytes), 3-4 (16), 7-8 (48).
enum Phase : u8 { PHASE_DELAY = 0, PHASE_FADE_IN = 1, PHASE_LIFE = 2, PHASE_FADE_OUT = 3, PHASE_DEAD = 4 };
struct LifePhased {
  u8 phase, held;
  u16 holdLimit;
  u16 counter;
  u16 fadeIn, life, fadeOut;  // frames, at most 65,535
  f32 weight;
};
struct LifeFade {
  u8 phase, pad;
  u16 length;
  u16 countdown, pad2;
  f32 weight;
  f32 random;
};
struct LifeCurve {
  nEffectTrack::UnitCurve curve;
  u16 length, age;
  u16 fadeOut, countdown;
  u8 phase, pad[3];
  f32 weight;
};
static_assert(sizeof(LifePhased) == 16 && sizeof(LifeFade) == 16 && sizeof(LifeCurve) == 48);

// Motion areas: modes 0 and 3 (16 bytes), 1 and 2 (64).
struct MotionStill {
  KxVector2 direction;  // the start direction
  KxVector2 offset;
};
struct MotionFree {
  KxVector2 direction;
  KxVector2 velocity;
  KxVector2 force;
  KxVector2 drift;
  KxVector2 acceleration;  // mode 1: along the direction
  f32 speed;
  f32 factor;  // mode 1: the acceleration; mode 2: the speed factor
  f32 angleRandom, speedRandom;
  f32 driftRandom[2];
};
static_assert(sizeof(MotionStill) == 16 && sizeof(MotionFree) <= 64);

// Point areas of the line kinds, for n points.
struct PointsFigure {  // then 2 x n offsets
  KxVector2 size;
  KxVector2 sizeSpeed;  // or the size track's randoms
  f32 angle;
  f32 angularSpeed;  // or the angle track's random
  f32 pad[2];
};
struct PointsRay {  // then 2 x n offsets
  f32 length;
  f32 lengthSpeed;  // or the length track's random
  f32 angle;
  f32 angularSpeed;  // or the angle track's random
};
static_assert(sizeof(PointsFigure) == 32 && sizeof(PointsRay) == 16);

}  // namespace nEffect2DParticle
