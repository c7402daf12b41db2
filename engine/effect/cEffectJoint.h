#pragma once
// The joints of an effect list inside a 3D effect unit: transform nodes on
// which the generators hang. Each step a joint takes its offset, rotation
// and scale from the list's joint record, optionally animated by key-frame
// tracks or a random rotation with angular velocity, and is placed relative
// to the unit, to a joint of the unit's parent model or to the camera. The
// list's record is read through the payload view, so its tracks and its
// random-rotation record cannot lie outside the list.
#include "engine/core/KxMath.h"
#include "engine/effect/cEffectPayload.h"

class uEffect;

// The list's joint record, offsets from the record.
namespace nEffectJointRecord {
constexpr u32 ORDERS = 0;  // bits 8-11 Euler order, 12-15 parent mode, 16-19 scale mode, 20-31 the second's
constexpr u32 FLAGS = 4;   // bit 0 mirror, 1 (unread), 2 fixed, 3 follows the unit's parent, 4 second frame,
                           // 5 scale the offset, 16-17 camera joint (17 camera facing)
constexpr u32 SCALE = 8;   // 3 x (base f32, range f32)
constexpr u32 OFFSET = 32, PARENT = 44, ROTATION = 48;
constexpr u32 SECOND_OFFSET = 64, SECOND_ROTATION = 76, SECOND_PARENT = 92;
constexpr u32 RANDOM_START = 96;
constexpr u32 WAIT = 100;    // bits 0-15 base frames, 16-31 random range
constexpr u32 TRACKS = 104;  // u16 offsets: scale, position, rotation tracks, random-rotation record
constexpr u32 SIZE = 112;
// Random-rotation record: six (base, range) pairs, start angles x, y, z then
// angular velocities x, y, z; damping; random start.
constexpr u32 RR_PAIRS = 0, RR_DAMPING = 48, RR_RANDOM_START = 52, RR_SIZE = 56;
static_assert(TRACKS + 8 == SIZE && RR_RANDOM_START + 4 == RR_SIZE);
}  // namespace nEffectJointRecord

struct cEffectJoint {
  // State word.
  static constexpr u64 ACTIVE = 1ull << 32, FIXED = 1ull << 33, SCALE_TRACK = 1ull << 36,
                       POSITION_TRACK = 1ull << 37, ROTATION_TRACK = 1ull << 38;
  // Flags.
  enum : u32 {
    WAIT_MASK = 0xf,
    BUFFER_SHIFT = 4,
    SECOND_FRAME = 1u << 6,
    ALWAYS_UPDATE = 1u << 7,
    MIRROR = 1u << 8,
    FROM_LIST = 1u << 9,
    MIRRORED = 1u << 10,
    SCALE_OFFSET = 1u << 11,
    CAMERA = 1u << 12,
    CAMERA_FACING = 1u << 13,
  };
  enum : u32 { WAIT_START = 0, WAIT_WAITING = 1, WAIT_RUNNING = 2 };

  KxMatrix mMatrix = KxMatrix::IDENTITY;
  KxMatrix mSecondMatrix = KxMatrix::IDENTITY;
  KxVector3 mOffset;
  s32 mParentJoint = -1;
  KxQuaternion mRotation = KxQuaternion::IDENTITY;
  KxVector3 mSecondOffset;
  KxQuaternion mSecondRotation = KxQuaternion::IDENTITY;
  s32 mSecondParentJoint = -1;
  KxVector3 mPrevPos;
  KxVector3 mVelocity;
  KxVector3 mScale = KxVector3::ONE;
  KxVector3 mScaleSource = KxVector3::ONE;
  f32 mLargestScale = 1.0f;
  uEffect* mpOwner = nullptr;
  cEffectPayload mRecord;  // the list's joint record, to the payload's end
  u64 mState = 0;
  u32 mFlags = 0;
  u32 mRandomCounter = 0;
  u32 mFrame = 0;
  u32 mWait = 0;
  u32 mTrackBufferSize = 0;
  u8* mpTrackBuffer = nullptr;
  f32* mpTrackCoef = nullptr;     // position coefficients (3), rotation coefficients (3)
  f32* mpRotationWork = nullptr;  // two states of 4 floats, then the angular velocity

  u32 getEulerOrder() const { return u32(mState >> 40) & 0xf; }
  u32 getSecondEulerOrder() const { return u32(mState >> 44) & 0xf; }
  u32 getParentMode() const { return u32(mState >> 48) & 0xf; }
  u32 getScaleMode() const { return u32(mState >> 52) & 0xf; }
  u32 getSecondParentMode() const { return u32(mState >> 56) & 0xf; }
  u32 getSecondScaleMode() const { return u32(mState >> 60) & 0xf; }
  u32 getWaitState() const { return mFlags & WAIT_MASK; }
  u32 getRandomStart() const { return mFlags >> 16; }
  bool isActive() const { return mState & ACTIVE; }
  KxVector3 getTranslation() const { return KxVector3(mMatrix.m[3][0], mMatrix.m[3][1], mMatrix.m[3][2]); }
};

namespace nEffectJoint {

// Owner, the list record from the joint table (record number), counters 0,
// the numbers, active, fixed by record bit 2; wait state 0.
void initJoint(cEffectJoint* joint, uEffect* unit, u32 listJoint, u32 record);
// The single joint of unit-generator mode, on the record the list header names.
void initUnitGeneratorJoint(cEffectJoint* joint, uEffect* unit);
// The track bits from the record; the coefficient and rotation buffers.
bool allocateJointTracks(cEffectJoint* joint);
void freeJointTracks(cEffectJoint* joint);
// The random start, the record's values, the matrix; velocity 0.
void resetJoint(uEffect* unit, cEffectJoint* joint);
void chooseJointRandomStart(uEffect* unit, cEffectJoint* joint);
void loadJoint(uEffect* unit, cEffectJoint* joint);
void beginJointStep(cEffectJoint* joint);
void advanceJointWait(uEffect* unit, cEffectJoint* joint);
// The frame of a track by its time source.
u32 getJointTrackFrame(const uEffect* unit, const cEffectJoint* joint, u32 header);
// A vector-3 track at `offset` from the joint record, with its coefficients.
KxVector3 evalJointTrack(const uEffect* unit, const cEffectJoint* joint, u32 offset, const f32* coef);

}  // namespace nEffectJoint
