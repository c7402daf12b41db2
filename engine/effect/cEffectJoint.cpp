/*
 * Sets up and advances one effect joint: it binds the joint to its list record, allocates track
 * buffers, draws its random values, runs its start wait and evaluates its key tracks. Binding
 * comes first, because it rebuilds the state word; allocation then adds the track bits and buffers
 * that loading reads. A reset chooses the random start, loads the record and has the unit build
 * the matrix. The per-frame functions share the joint's flags, wait word and frame counter, and
 * the random helpers share its counter into the effect tables.
 */
#include "engine/effect/cEffectJoint.h"

#include <cmath>

#include "engine/core/KxObject.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"

namespace R = nEffectJointRecord;

namespace {

constexpr u32 kTableMask = EFFECT_RANDOM_TABLE_SIZE - 1;

// The counter moves before the read, so the first value drawn after a start of 10 is entry 11. The
// mask wraps the index, which needs a table size that is a power of two.
f32 nextFloat(cEffectJoint* j) { return gEffectRandomFloatTable[++j->mRandomCounter & kTableMask]; }
u32 nextWord(cEffectJoint* j) { return gEffectRandomTable[++j->mRandomCounter & kTableMask]; }

KxVector3 readVector(const cEffectPayload& p, u32 at) { return KxVector3(p.readF32(at), p.readF32(at + 4), p.readF32(at + 8)); }
KxQuaternion readQuat(const cEffectPayload& p, u32 at) {
  return KxQuaternion(p.readF32(at), p.readF32(at + 4), p.readF32(at + 8), p.readF32(at + 12));
}

// An empty block means that the joint has no random rotation, which is the test its users make.
cEffectPayload randomRotationRecord(const cEffectJoint* j) { return j->mRecord.block(j->mRecord.read16(R::TRACKS + 6)); }

KxQuaternion quatOfAngles(const KxVector3& a, u32 order) {
  KxMatrix m;
  nEffectHelper::makeEulerRotationMatrix(&m, a.x, a.y, a.z, order);
  return uCoord::matrixToQuat(m);
}

}  // namespace

namespace nEffectJoint {

void initJoint(cEffectJoint* joint, uEffect* unit, u32 listJoint, u32 record) {
  const rEffectList* list = unit ? unit->getEffectList() : nullptr;
  joint->mpOwner = unit;
  joint->mRecord = list ? list->getJointRecord(record) : cEffectPayload();
  joint->mRandomCounter = 0;
  joint->mFrame = 0;
  // Bits 0-15 hold the list joint and bits 16-31 the record number. The plain assignment drops the
  // track bits and the order fields, so the tracks have to be allocated after this.
  joint->mState = (listJoint & 0xffff) | u64(record & 0xffff) << 16 | cEffectJoint::ACTIVE;
  if (joint->mRecord.read32(R::FLAGS) & 4) joint->mState |= cEffectJoint::FIXED;
  joint->mFlags &= ~cEffectJoint::WAIT_MASK;
}

void initUnitGeneratorJoint(cEffectJoint* joint, uEffect* unit) {
  const rEffectList* list = unit ? unit->getEffectList() : nullptr;
  joint->mpOwner = unit;
  joint->mRecord = list ? list->getView().block(list->getUnitJointOffset()) : cEffectPayload();
  joint->mRandomCounter = 0;
  joint->mFrame = 0;
  joint->mState = cEffectJoint::ACTIVE;
  if (joint->mRecord.read32(R::FLAGS) & 4) joint->mState |= cEffectJoint::FIXED;
  joint->mFlags &= ~cEffectJoint::WAIT_MASK;
}

// One block serves both purposes: 32 bytes of coefficients if a position or rotation track exists,
// then 48 bytes of random-rotation work, 80 with both. A scale track alone needs no block, since
// its randoms go into mScaleSource. On failure the track bits stay set but the pointers stay null,
// so readers test the pointers.
bool allocateJointTracks(cEffectJoint* joint) {
  freeJointTracks(joint);
  const cEffectPayload& r = joint->mRecord;
  if (r.read16(R::TRACKS)) joint->mState |= cEffectJoint::SCALE_TRACK;
  if (r.read16(R::TRACKS + 2)) joint->mState |= cEffectJoint::POSITION_TRACK;
  if (r.read16(R::TRACKS + 4)) joint->mState |= cEffectJoint::ROTATION_TRACK;
  const bool coefficients = joint->mState & (cEffectJoint::POSITION_TRACK | cEffectJoint::ROTATION_TRACK);
  const bool rotation = !randomRotationRecord(joint).empty();
  const u32 size = (coefficients ? 32 : 0) + (rotation ? 48 : 0);
  if (!size) return true;
  auto* block = static_cast<u8*>(kxClassBlockAlloc(uEffect::DTI, size, true));
  if (!block) return false;
  joint->mpTrackBuffer = block;
  joint->mTrackBufferSize = size;
  if (coefficients) joint->mpTrackCoef = reinterpret_cast<f32*>(block);
  if (rotation) joint->mpRotationWork = reinterpret_cast<f32*>(block + (coefficients ? 32 : 0));
  return true;
}

// The coefficient and rotation pointers point into the one block, so they are cleared with it and
// never freed by themselves.
void freeJointTracks(cEffectJoint* joint) {
  kxClassBlockFree(uEffect::DTI, joint->mpTrackBuffer);
  joint->mpTrackBuffer = nullptr;
  joint->mpTrackCoef = nullptr;
  joint->mpRotationWork = nullptr;
  joint->mTrackBufferSize = 0;
}

// A negative start in the record asks for a random one; any other value is used as given, so the
// joint repeats the same draws. The start is also kept in the upper half of the flags, from where
// resetJoint rewinds the counter.
void chooseJointRandomStart(uEffect* unit, cEffectJoint* joint) {
  s32 s = s32(joint->mRecord.read32(R::RANDOM_START));
  if (s < 0) {
    sEffect* effects = sEffect::get();
    s = s32((effects ? effects->getRandom(unit && unit->getEventMode()) : 0) & kTableMask);
  }
  joint->mFlags = (joint->mFlags & 0xffff) | u32(s & 0xffff) << 16;
  joint->mRandomCounter = u32(s);
}

void loadJoint(uEffect* unit, cEffectJoint* joint) {
  const cEffectPayload& r = joint->mRecord;
  joint->mMatrix = joint->mSecondMatrix = KxMatrix::IDENTITY;
  joint->mOffset = readVector(r, R::OFFSET);
  joint->mParentJoint = s32(r.read32(R::PARENT));
  joint->mSecondOffset = readVector(r, R::SECOND_OFFSET);
  joint->mSecondRotation = readQuat(r, R::SECOND_ROTATION);
  joint->mSecondParentJoint = s32(r.read32(R::SECOND_PARENT));
  const u32 orders = r.read32(R::ORDERS);
  // The low 40 bits stay, including the track bits 36-38. The fields interleave first and second
  // values, so the record's bits 20-23 land at 44, between the first Euler order at 40 and the
  // first parent mode at 48.
  joint->mState = (joint->mState & 0xffffffffffull) | u64((orders >> 8) & 0xf) << 40 |
                  u64((orders >> 20) & 0xf) << 44 | u64((orders >> 12) & 0xf) << 48 |
                  u64((orders >> 16) & 0xf) << 52 | u64((orders >> 24) & 0xf) << 56 | u64((orders >> 28) & 0xf) << 60;
  const u32 f = r.read32(R::FLAGS);
  // The wait state, random start and buffer bits survive a reload; every other flag is rebuilt
  // from the record.
  u32 flags = joint->mFlags & (cEffectJoint::WAIT_MASK | 0xffff0000u | (3u << cEffectJoint::BUFFER_SHIFT));
  if (f & 0x01) flags |= cEffectJoint::MIRROR;
  if (f & 0x02) flags |= cEffectJoint::FROM_LIST;
  if (f & 0x04) joint->mState |= cEffectJoint::FIXED;
  if (f & 0x08) flags |= cEffectJoint::ALWAYS_UPDATE;
  if (f & 0x10) flags |= cEffectJoint::SECOND_FRAME;
  if (f & 0x20) flags |= cEffectJoint::SCALE_OFFSET;
  if (f & 0x10000) flags |= cEffectJoint::CAMERA;
  if (f & 0x20000) flags |= cEffectJoint::CAMERA_FACING;
  joint->mFlags = flags;

  const cEffectPayload rr = randomRotationRecord(joint);
  if (!rr.empty()) {
    s32 s = s32(rr.read32(R::RR_RANDOM_START));
    if (s < 0) {
      sEffect* effects = sEffect::get();
      s = s32((effects ? effects->getRandom(unit && unit->getEventMode()) : 0) & kTableMask);
    }
    // Entries s to s + 5 wrap round the table as every other table read does.
    auto draw = [&](u32 k) {
      const f32 t = gEffectRandomFloatTable[(u32(s) + k) & kTableMask];
      return rr.readF32(R::RR_PAIRS + k * 8) + t * rr.readF32(R::RR_PAIRS + k * 8 + 4);
    };
    const KxVector3 start(draw(0), draw(1), draw(2));
    if (f32* w = joint->mpRotationWork) {
      // Both states get the start angles, so the first step begins from them whichever way the
      // buffer bit points.
      for (u32 b = 0; b < 2; ++b) {
        w[b * 4 + 0] = start.x;
        w[b * 4 + 1] = start.y;
        w[b * 4 + 2] = start.z;
      }
      w[8] = draw(3);
      w[9] = draw(4);
      w[10] = draw(5);
    }
    joint->mRotation = quatOfAngles(start, joint->getEulerOrder());
    joint->mState |= cEffectJoint::FIXED;
  } else {
    joint->mRotation = readQuat(r, R::ROTATION);
  }
  if (joint->mState & cEffectJoint::SCALE_TRACK) {
    joint->mScaleSource = KxVector3(nextFloat(joint), nextFloat(joint), nextFloat(joint));
  } else {
    // Without a track this is the finished scale, base plus random times range: base 1, range 0.5
    // and a draw of 0.5 give 1.25. With a track, the raw draws are kept instead.
    f32 v[3];
    for (u32 a = 0; a < 3; ++a) v[a] = r.readF32(R::SCALE + a * 8) + nextFloat(joint) * r.readF32(R::SCALE + a * 8 + 4);
    joint->mScaleSource = KxVector3(v[0], v[1], v[2]);
  }
  if (f32* c = joint->mpTrackCoef) {
    if (joint->mState & cEffectJoint::POSITION_TRACK)
      for (u32 a = 0; a < 3; ++a) c[a] = nextFloat(joint);
    if (joint->mState & cEffectJoint::ROTATION_TRACK)
      for (u32 a = 0; a < 3; ++a) c[3 + a] = nextFloat(joint);
  }
  const u32 wait = r.read32(R::WAIT), range = wait >> 16;
  u32 frames = wait & 0xffff;
  // The range is inclusive: base 20, range 5 and a word of 13 give 20 + 13 % 6 = 21. The unit's
  // own wait is added next, and the sum is capped at 65,535 to fit the low half of mWait.
  if (range) frames += nextWord(joint) % (range + 1);
  frames += unit ? unit->getWaitFrame() : 0;
  joint->mWait = (joint->mWait & 0xffff0000u) | (frames > 0xffff ? 0xffff : frames);
}

// The start must be chosen before loading, which draws from it, and the previous position taken
// after the matrix update, because loading leaves the matrix at identity. The counter is rewound
// last, so later draws begin at the same entry as the load did.
void resetJoint(uEffect* unit, cEffectJoint* joint) {
  chooseJointRandomStart(unit, joint);
  loadJoint(unit, joint);
  if (unit) unit->updateJointMatrix(joint);
  joint->mPrevPos = joint->getTranslation();
  joint->mVelocity = KxVector3();
  joint->mRandomCounter = joint->getRandomStart();
}

void beginJointStep(cEffectJoint* joint) {
  // The toggled bit names the state written this step; the other one keeps the previous angles.
  joint->mFlags ^= 1u << cEffectJoint::BUFFER_SHIFT;
  f32* w = joint->mpRotationWork;
  if (!w) return;
  const u32 now = (joint->mFlags >> cEffectJoint::BUFFER_SHIFT) & 1, other = now ^ 1;
  const f32 damping = randomRotationRecord(joint).readF32(R::RR_DAMPING);
  for (u32 a = 0; a < 3; ++a) {
    // The speed is damped after it is used: angle 10, speed 4 and damping 0.5 give 14, 16, then
    // 17.
    w[now * 4 + a] = w[other * 4 + a] + w[8 + a];
    w[8 + a] *= damping;
  }
}

// The low half of mWait keeps the full wait and the high half counts down. The start call only
// loads the countdown, so a wait of 2 reaches frame 1 on the third call and a wait of 0 on the
// second.
void advanceJointWait(uEffect* unit, cEffectJoint* joint) {
  u32 countdown = joint->mWait >> 16;
  switch (joint->getWaitState()) {
    case cEffectJoint::WAIT_START: {
      joint->mFrame = 0;
      const f32 coef = unit ? unit->getWaitFrameCoef() : 1.0f;
      countdown = kxSaturate<u16>(f32(joint->mWait & 0xffff) * coef);
      joint->mFlags = (joint->mFlags & ~cEffectJoint::WAIT_MASK) | cEffectJoint::WAIT_WAITING;
      break;
    }
    case cEffectJoint::WAIT_WAITING:
      if (countdown) --countdown;
      if (!countdown) {
        joint->mFlags = (joint->mFlags & ~cEffectJoint::WAIT_MASK) | cEffectJoint::WAIT_RUNNING;
        ++joint->mFrame;
      }
      break;
    default:
      ++joint->mFrame;
      break;
  }
  joint->mWait = (joint->mWait & 0xffff) | countdown << 16;
}

u32 getJointTrackFrame(const uEffect* unit, const cEffectJoint* joint, u32 header) {
  const u32 source = nEffectTrack::timeSource(header);
  u32 counter;
  switch (source) {
    case 4: {
      const sEffect* effects = sEffect::get();
      counter = effects ? effects->getFrameCount() : 0;
      break;
    }
    case 3: {
      const auto* parent = unit ? kxCast<uBaseEffect>(unit->getParent()) : nullptr;
      // Without a parent effect the unit's own timer stands in, and without a unit the counter is
      // 0.
      counter = parent ? parent->getTimer() : unit ? unit->getTimer() : 0;
      break;
    }
    case 2: counter = unit ? unit->getTimer() : 0; break;
    default: counter = joint->mFrame; break;
  }
  // Zero returns early so that the subtraction below cannot wrap. At counter 5, source 1 gives
  // frame 5 and the others give 4.
  if (counter == 0) return 0;
  return source == 1 ? counter : counter - 1;
}

KxVector3 evalJointTrack(const uEffect* unit, const cEffectJoint* joint, u32 offset, const f32* coef) {
  const cEffectPayload::Track t = joint->mRecord.track(offset);
  const u32 header = joint->mRecord.read32(offset);
  const f32 cx = coef ? coef[0] : 0.0f, cy = coef ? coef[1] : 0.0f, cz = coef ? coef[2] : 0.0f;
  const u32 frame = getJointTrackFrame(unit, joint, header);
  // Under timer control the unit's timer is used directly, with no step offset or blending.
  if (nEffectTrack::timeSource(header) == 2 && unit && unit->getTimerControlMode())
    return nEffectTrack::evalKeyTrackVector(t.data, t.size, frame, cx, cy, cz);
  const u32 steps = unit ? unit->getStepCount() : 0;
  // Blends two neighbouring frames: frame 4 with 2 steps and a rate of 0.25 gives three quarters
  // of frame 6 and one quarter of frame 7. Without a unit the rate is 1, so the result is the
  // value at frame + 1.
  const KxVector3 a = nEffectTrack::evalKeyTrackVector(t.data, t.size, frame + steps, cx, cy, cz);
  const KxVector3 b = nEffectTrack::evalKeyTrackVector(t.data, t.size, frame + steps + 1, cx, cy, cz);
  const f32 w = unit ? unit->getTimeInterpolationRate() : 1.0f;
  return a * (1.0f - w) + b * w;
}

}  // namespace nEffectJoint
