#pragma once
// The motion record of the shape-bound update modes 3-6. It keeps the
// free-flight record's fields up to the two path distances, so that a
// released particle flies on with the same record read as a mode-1 one
// (its velocity and acceleration then overwrite the attach record and what
// follows). Modes 3, 5 and 6 keep the attach record (base point, attach
// word, weights), then the shape angles; mode 3 adds its segment cursor and
// index pair, mode 5 the random vector of its position track. Mode 4 keeps
// only the base point, with its shape angles right after it.
#include "engine/effect/generator/cParticleMotion.h"

struct cParticleShape : cParticleMotion {
  enum : u32 {
    FLAG_BOUND = 1u << 0,
    FLAG_ROTATED = 1u << 1,
    FLAG_ANGLE_TRACK = 1u << 4,
    FLAG_ANGLES = 1u << 5,
    FLAG_SPEED_TRACK = 1u << 6,
    FLAG_STEP_FORWARD = 1u << 11,
    FLAG_STEP_BACKWARD = 1u << 12,
  };
  f32 mSpeed;
  f32 mSpeedChange;
  f32 mGravity;
  f32 mFallSpeed;
  u32 mAngleInput[3];
  f32 mSpeedRandom;
  f32 mGravityRandom;
  u32 mFlags;  // bits 16-31 the release countdown
  f32 mPathDistance[2];
  KxVector3 mBase;
  u64 mAttachWord;
  f32 mWeight[2];
  f32 mAngle[3];
  union {
    struct {
      f32 mCursor[2];
      u32 mIndexPair;  // low 16 bits the step count, high 16 bits the index
    } path;              // mode 3
    f32 mTrackInput[3];  // mode 5
  };

  u32 getCountdown() const { return mFlags >> 16; }
  void setCountdown(u32 c) { mFlags = (mFlags & 0xffff) | (c & 0xffff) << 16; }
  // Mode 4's shape angles lie where the attach word would.
  f32* polylineAngles() { return reinterpret_cast<f32*>(&mAttachWord); }
};
static_assert(sizeof(cParticleShape) <= 144);
