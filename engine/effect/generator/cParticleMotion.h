#pragma once
// The motion records of the particles: one per particle in the motion area
// of the generator's particle buffer, laid out by the entry's update mode.
// Every record starts with the same head; the free-flight modes add speed,
// gravity, velocity and acceleration, the orbit modes an orbit around a
// centre that flies, the pinned mode its attach record. A record is never
// longer than its mode's size: mode 2 ends before the acceleration.
#include "engine/core/KxMath.h"

struct cParticleMotion {
  // Motion state word.
  enum : u32 {
    STATE_MASK = 3,
    STATE_WAITING = 0,  // not moved
    STATE_COLLIDING = 1,
    STATE_MOVING = 2,
    STATE_DEAD = 3,  // removed at its next update
    GRAVITY_SCALED = 1u << 2,
    RADIUS_GROWS = 1u << 4,
  };
  KxVector3 mDir;  // the last step that moved, or the attach normal
  u32 mState;      // bits 0-1 state, 8-15 bounces left, 16-23 frames before collision, 24-31 force channel
  f32 mForceInfluence;
  f32 mCollisionRadius;
  f32 mRestitution;

  u32 getState() const { return mState & STATE_MASK; }
  u32 getForceChannel() const { return mState >> 24; }
};
static_assert(sizeof(cParticleMotion) == 32);

// Update mode 0.
struct cParticlePinned : cParticleMotion {
  enum : u64 { ATTACH_HAS_DIRECTION = 1ull << 24, ATTACH_WORLD_DIRECTION = 1ull << 25 };
  KxVector3 mOffset;
  u64 mAttachWord;  // bits 0-15 part, 24 has a direction, 26 skinned, 27 closed, 32-47 index, 48-63 count
  f32 mWeight[2];
};
static_assert(sizeof(cParticlePinned) == 64);

// Update modes 1, 2, 9 and 10 (mode 2 and 10 records end before the acceleration).
struct cParticleFlight : cParticleMotion {
  // Motion flags.
  enum : u32 {
    FLAG_BOUND = 1u << 0,
    FLAG_ROTATED = 1u << 1,
    FLAG_DIRECTION_TRACK = 1u << 4,
    FLAG_DIRECTION_ANGLES = 1u << 5,
    FLAG_SPEED_TRACK = 1u << 6,
    FLAG_FALL_TRACK = 1u << 7,
    FLAG_TELEPORT_ONCE = 1u << 8,
    FLAG_FOLLOW = 1u << 9,
    FLAG_FOLLOW_COUNTDOWN = 1u << 10,
  };
  f32 mSpeed;
  f32 mDrag;  // drag factor (modes 2, 10); the acceleration magnitude after a release
  f32 mGravity;
  f32 mFallSpeed;
  u32 mDirInput[3];  // the direction track's random vector: 32-bit draws, or float bits
  f32 mSpeedRandom;
  f32 mGravityRandom;
  u32 mFlags;  // bits 16-31 the countdown
  f32 mPathDistance[2];
  KxVector3 mVelocity;
  KxVector3 mAcceleration;  // modes 1 and 9; the orbit centre in modes 8 and 11

  u32 getCountdown() const { return mFlags >> 16; }
  void setCountdown(u32 c) { mFlags = (mFlags & 0xffff) | (c & 0xffff) << 16; }
  KxVector3& orbitCentre() { return mAcceleration; }
  const KxVector3& orbitCentre() const { return mAcceleration; }
};
static_assert(sizeof(cParticleFlight) == 112);
// The records of modes 2 and 10 end where the acceleration starts.
constexpr u32 PARTICLE_DRAG_RECORD_SIZE = 96;
static_assert(sizeof(cParticleFlight) - sizeof(KxVector3) == PARTICLE_DRAG_RECORD_SIZE);

// Update modes 8 and 11: the orbit; the record's first vector is its axis.
struct cParticleOrbit : cParticleFlight {
  f32 mAngle[3];
  f32 mAngularVelocity[3];
  f32 mRadius;
  f32 mRadiusRate;
  f32 mPhase;
  f32 mPhaseRate;
};
static_assert(sizeof(cParticleOrbit) == 160);
