// The particles' motion: each effect step a particle's current state
// becomes its previous one and the law of the entry's update mode computes
// the new current state; between steps the particles are placed again
// without advancing.
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/effect/generator/cParticleGenerator.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/generator/nParticleOrient.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/uEffect.h"

namespace {

using nParticleHelper::trackHeader;

// The first two flags tell the drawing code whether the motion record's mDir can be used for
// facing, and whether it is already in world space or still needs the joint's rotation. The third
// marks a step in which the particle was placed or carried along rather than moved by its law.
constexpr u32 FLAG_DIRECTION = 0x0080, FLAG_WORLD_DIRECTION = 0x0100, FLAG_JUMPED = 0x0800;

f32 lengthSq(const KxVector3& v) { return v.dot(v); }

KxVector3 scaled(const KxVector3& v, const KxVector3& s) { return KxVector3(v.x * s.x, v.y * s.y, v.z * s.z); }

// Component by component: the compiler builds a fresh vector in pieces on
// the stack, and a whole copy of it would wait for those pieces.
void storeParts(KxVector3* to, const KxVector3& v) {
  // The pad is written as 0 because flip and the lane code copy the vector whole, fourth component
  // included.
  to->x = v.x, to->y = v.y, to->z = v.z, to->pad = 0.0f;
}

// Adds to the flags already set, so the step's defaults, written before the law runs, survive.
void addFlags(cParticle* p, u32 f) { p->setFlags(p->getFlags() | f); }

// One whole-vector copy (the pad is 0 in both slots, as every writer keeps
// it): the law reads the vector back whole, which a copy in pieces stalls.
inline void flip(cParticle* p) {
  // Toggling both bits swaps the roles of the slots: current 0 and previous 1 become current 1 and
  // previous 0. This relies on the two bits always differing.
  p->mState ^= cParticle::CURRENT_1 | cParticle::PREVIOUS_1;
  // The laws read the current slot as their starting point, so it has to hold the last position
  // before they run. A law that returns early then leaves the particle where it was.
  std::memcpy(&p->mPos[p->current()], &p->mPos[p->previous()], sizeof(KxVector3));
}

// Four lanes of a padded vector; the flight pass keeps its vectors in
// these, lane by lane the same sums and products as the scalar law.
using Lanes = f32 __attribute__((vector_size(16)));

Lanes loadLanes(const KxVector3& v) {
  Lanes l;
  // A byte copy needs no particular alignment from the vector and breaks no aliasing rule; it does
  // need the vector to fill all four lanes.
  std::memcpy(&l, &v, sizeof l);
  return l;
}

// The pad is stored 0, as a vector built whole stores it, whatever the data
// (an infinite drag or force) made of the fourth lane.
void storeLanes(KxVector3* to, Lanes l) {
  l[3] = 0.0f;
  std::memcpy(static_cast<void*>(to), &l, sizeof l);
}

// A key-frame track of the motion block at a u16 offset.
cEffectPayload::Track motionTrack(const cMotionBlock& m, u32 at) { return m.track(m.u16at(at)); }

// The orbit point from a rotation's three rows.
KxVector3 orbitPoint(const cParticleOrbit& o, const KxVector3& scale, const KxMatrix& m) {
  // The phase accumulates from the data: a huge or broken one gives a wrong angle, nothing worse.
  const u32 i = u32(kxSaturate<s32>(std::nearbyint(o.mPhase * 651.8986f))) & (KX_SIN_TABLE_SIZE - 1);
  // The factor 651.8986 makes 4096 steps per turn, so 1024 entries further on is a quarter turn
  // and gives the cosine. A phase of pi/2 rounds to index 1024: sine 1, cosine 0. The mask wraps
  // negative and large indices, which needs a power-of-two table size.
  const f32 s = gKxSinTable[i], c = gKxSinTable[(i + 1024) & (KX_SIN_TABLE_SIZE - 1)];
  // The circle lies in the local XZ plane, with phase 0 on +Z. Unequal x and z scales make it an
  // ellipse, before any rotation.
  const KxVector3 local(o.mRadius * s * scale.x, 0.0f, o.mRadius * c * scale.z);
  return m.transformNormal(local) + KxVector3(m.m[3][0], m.m[3][1], m.m[3][2]) + o.orbitCentre();
}

}  // namespace

// Rotation alone, without the joint's translation, so it suits directions; with no joint the
// vector comes back as it was.
KxVector3 cParticleGenerator::rotateByJoint(const KxVector3& v) const {
  return mpJoint ? mpJoint->mMatrix.transformNormal(v) : KxVector3(v.x, v.y, v.z);
}

// Scale, then rotation, then translation: the scale therefore acts along the joint's own axes, and
// the offset is not scaled by it.
KxVector3 cParticleGenerator::transformByJoint(const KxVector3& v) const {
  return rotateByJoint(scaled(v, jointScale())) + getJointTranslation();
}

// Tilts the orbit circle by the orbit's three angles alone; the direction in mDir plays no part
// here.
KxVector3 cParticleGenerator::calcOrbitPoint(const cParticleOrbit& orbit, const KxVector3& scale, u32 order) {
  KxMatrix m;
  nEffectHelper::makeEulerRotationMatrix(&m, orbit.mAngle[0], orbit.mAngle[1], orbit.mAngle[2], order);
  return orbitPoint(orbit, scale, m);
}

// Tilts the circle by the orbit's angles and then swings the chosen axis onto mDir, so the whole
// orbit follows the direction of flight.
KxVector3 cParticleGenerator::calcOrbitPointAxis(const cParticleOrbit& orbit, const KxVector3& scale, u32 order,
                                                 u32 axis) {
  KxMatrix m;
  nEffectHelper::makeEulerRotationMatrix(&m, orbit.mAngle[0], orbit.mAngle[1], orbit.mAngle[2], order);
  const KxVector3 code = axis == 6 ? KxVector3::UNIT_Z : nEffectHelper::getAxisVector(axis);
  const KxMatrix r = nParticleOrient::quatToMatrix(nParticleOrient::shortestArc(code, orbit.mDir.normalized()));
  KxMatrix mr = KxMatrix::IDENTITY;
  // Row vectors make this product apply the Euler turn first and the swing second. Row 3 keeps the
  // identity's zeros, so orbitPoint adds no translation besides the centre.
  for (u32 i = 0; i < 3; ++i)
    for (u32 j = 0; j < 3; ++j) mr.m[i][j] = m.m[i][0] * r.m[0][j] + m.m[i][1] * r.m[1][j] + m.m[i][2] * r.m[2][j];
  return orbitPoint(orbit, scale, mr);
}

// Turns Euler angles into a direction, optionally blended with a second vector. The result carries
// the joint's scale, so it need not have unit length, and with DIRECTION_WORLD it skips the
// joint's rotation.
KxVector3 cParticleGenerator::convertDirection(const KxVector3& angles, u32 options, const KxVector3& second) {
  const u32 order = u32(mOrientWord >> 32) & 0xf, axis = u32(mOrientWord >> 36) & 0xf;
  KxVector3 a(angles.x, angles.y, angles.z);
  // Under a mirrored joint the angles are reflected before the axis is computed, and which ones
  // depends on the axis code. For code 0, angles (0.2, 0.5, 0) become (-0.2, 2.64, 0). Codes above
  // 6 are left alone.
  if (mpJoint && (mpJoint->mFlags & cEffectJoint::MIRRORED) && axis <= 6) {
    if (axis >= 4) {
      a.y = -a.y;
    } else if (axis <= 1) {
      a.x = -a.x;
      a.y = KX_PI - a.y;
    } else {
      a.y = -a.y;
      a.z = -a.z;
    }
  }
  const KxVector3 d = nEffectHelper::getEulerAxisVector(a, order, axis);
  const KxVector3 s = jointScale();
  const bool world = options & DIRECTION_WORLD;
  if (!(options & DIRECTION_BLEND)) return world ? scaled(d, s) : rotateByJoint(scaled(d, s));
  const f32 f = mEmitter.drawPair(cEmitterBlock::DIRECTION_SCALE, &mRandomIndex);
  // Here the second vector is taken as already turned: it is scaled but not rotated, and the mix
  // is not normalised, so its length varies with f.
  if (options & DIRECTION_SECOND_LOCAL) {
    const KxVector3 first = world ? scaled(d, s) : rotateByJoint(scaled(d, s));
    return first * (1.0f - f) + scaled(second, s) * f;
  }
  // Mixing before scale and rotation, then normalising, keeps the blend from shortening the
  // direction. With f = 0.25, (1,0,0) and (0,1,0) mix to (0.75, 0.25, 0), which becomes about
  // (0.949, 0.316, 0).
  const KxVector3 b = (d * (1.0f - f) + second * f).normalized();
  return world ? scaled(b, s) : rotateByJoint(scaled(b, s));
}

// One step for a single particle; false tells the caller to end it. The flip, the age and the
// default flags come before the state tests, so a waiting particle ages too but stays in place.
bool cParticleGenerator::updateParticle(cParticle* p, u8* motion) {
  if (!p) return false;
  flip(p);
  ++p->mAge;
  p->setFlags(getDefaultParticleFlags());
  const auto* m = reinterpret_cast<const cParticleMotion*>(motion);
  if (!m) return true;
  if (m->getState() == cParticleMotion::STATE_WAITING) return true;
  if (m->getState() == cParticleMotion::STATE_DEAD) return false;
  return runMotionLaw(getEffectiveUpdateMode(), p, motion);
}

// Maps an update mode to its law and casts the raw record to the type that law expects, so the
// mode must be the one the record was built for. False means the particle ends.
bool cParticleGenerator::runMotionLaw(u32 mode, cParticle* p, u8* motion) {
  if (!motion) return true;
  switch (mode) {
    case 0: return lawPinned(p, reinterpret_cast<cParticlePinned*>(motion), false);
    // The flight modes differ in their form bits alone: 1 and 9 accelerate while 2 and 10 use
    // drag, and 9 and 10 leave out tracks, collision and follow.
    case 1:
      return lawFlight(p, reinterpret_cast<cParticleFlight*>(motion),
                       FLIGHT_ACCELERATION | FLIGHT_TRACKS | FLIGHT_COLLISION | FLIGHT_FOLLOW);
    case 2: return lawFlight(p, reinterpret_cast<cParticleFlight*>(motion), FLIGHT_TRACKS | FLIGHT_COLLISION | FLIGHT_FOLLOW);
    case 3:
    case 4:
    case 5:
    case 6: return lawShape(p, motion, false);
    case 8: return lawOrbit(p, reinterpret_cast<cParticleOrbit*>(motion), false);
    case 9: return lawFlight(p, reinterpret_cast<cParticleFlight*>(motion), FLIGHT_ACCELERATION);
    case 10: return lawFlight(p, reinterpret_cast<cParticleFlight*>(motion), 0);
    case 11: return lawOrbit(p, reinterpret_cast<cParticleOrbit*>(motion), true);
    // A mode without a law keeps the particle, resting at the position the flip copied.
    default: return true;
  }
}

// Computes the position afresh from the emitter or the joint on each call, so nothing accumulates.
// With placement set, the particle is marked as jumped and no collision test is made.
bool cParticleGenerator::lawPinned(cParticle* p, cParticlePinned* m, bool placement) {
  // Read before both slots are overwritten below, because the collision test needs where the
  // particle came from.
  const KxVector3 old = p->mPos[p->current()];
  KxVector3 at;
  u32 flags = 0;
  const bool strip = mpEntryRecord && mpEntryRecord->mpEmitterStrip;
  KxVector3 point, normal;
  bool world = false;
  if (strip && mEmitter.attachKind() > 4) {
    // A kind without an evaluator has no point of its own: the emitter's.
    at = getJointTranslation();
  } else if (strip && attachPoint(m, &point, &normal, &world)) {
    // The surface normal becomes the particle's direction. It stays in the space attachPoint
    // reported, and the world flag set below tells the facing code which one that is.
    m->mDir = KxVector3(normal.x, normal.y, normal.z);
    at = world ? point : transformByJoint(point);
    flags = world ? FLAG_DIRECTION | FLAG_WORLD_DIRECTION : FLAG_DIRECTION;
  } else {
    at = transformByJoint(m->mOffset);
    if (m->mAttachWord & cParticlePinned::ATTACH_HAS_DIRECTION) flags = FLAG_DIRECTION;
  }
  // Both slots get the same point, so the pair shows no movement for this step.
  p->mPos[0] = p->mPos[1] = KxVector3(at.x, at.y, at.z);
  if (placement) {
    flags |= FLAG_JUMPED;
  } else if (m->getState() == cParticleMotion::STATE_COLLIDING) {
    // Tests the path from the old point to the new one. No velocity is passed, as a pinned
    // particle has none to change. Bit 0 of the result ends the particle; otherwise the bits join
    // its flags.
    const u32 hit = testCollision(p, m, old, at - old, at, nullptr);
    if (hit & 1) return false;
    flags |= hit;
  }
  addFlags(p, flags);
  return true;
}

// The rare steps of the flight law apart, by value, so that the common path
// never takes an address of its vectors and keeps them in registers.
cParticleGenerator::FlightStep cParticleGenerator::flightHookForce(u32 channel, KxVector3 next, f32 influence) {
  FlightStep r{next, 0};
  // The hook changes the position in place and its result is passed on as particle flags. The unit
  // must exist, which flightStep checks before calling.
  r.flags = u32(mpUnit->integrateHook(channel, mForce, &r.next, influence));
  return r;
}

// Evaluates the tracks the particle still has switched on. Speed and velocity are written to the
// record, while the fall speed is returned, unchanged when there is no fall track, so that
// flightStep can add gravity to it.
f32 cParticleGenerator::flightTracks(cParticle* p, cParticleFlight* m, f32 fall) {
  if (m->mFlags & cParticleFlight::FLAG_DIRECTION_TRACK) {
    const cEffectPayload::Track t = motionTrack(mMotion, cMotionBlock::DIRECTION_TRACK);
    const u32 frame = getTrackFrame(trackHeader(t), p);
    // The same three words hold integers for an angle track and the bits of floats for a vector
    // track; the angles flag decides how they are read.
    const u32* in = m->mDirInput;
    const KxVector3 angles =
        (m->mFlags & cParticleFlight::FLAG_DIRECTION_ANGLES)
            ? nEffectTrack::evalKeyTrackAngle(t.data, t.size, frame, in[0], in[1], in[2])
            : nEffectTrack::evalKeyTrackVector(t.data, t.size, frame, std::bit_cast<f32>(in[0]),
                                               std::bit_cast<f32>(in[1]), std::bit_cast<f32>(in[2]));
    const KxVector3 dir = convertDirection(angles);
    // The speed is evaluated before the velocity is built, so a new direction and a new speed take
    // effect together. With no speed track the stored speed is used.
    if (m->mFlags & cParticleFlight::FLAG_SPEED_TRACK) {
      const cEffectPayload::Track s = motionTrack(mMotion, cMotionBlock::SPEED_TRACK);
      m->mSpeed = nEffectTrack::evalKeyTrackFloat(s.data, s.size, getTrackFrame(trackHeader(s), p), m->mSpeedRandom);
    }
    m->mVelocity = dir * m->mSpeed;
  } else if (m->mFlags & cParticleFlight::FLAG_SPEED_TRACK) {
    const cEffectPayload::Track s = motionTrack(mMotion, cMotionBlock::SPEED_TRACK);
    m->mSpeed = nEffectTrack::evalKeyTrackFloat(s.data, s.size, getTrackFrame(trackHeader(s), p), m->mSpeedRandom);
    // With a speed track alone the heading is kept and just the length changes: velocity (3, 0, 4)
    // at speed 10 becomes (6, 0, 8).
    m->mVelocity = m->mVelocity.normalized() * m->mSpeed;
  }
  if (m->mFlags & cParticleFlight::FLAG_FALL_TRACK) {
    const cEffectPayload::Track g = motionTrack(mMotion, cMotionBlock::FALL_TRACK);
    // The track's value replaces the accumulated fall speed, and is scaled by the joint's y
    // because the fall acts along y.
    fall = nEffectTrack::evalKeyTrackFloat(g.data, g.size, getTrackFrame(trackHeader(g), p), m->mGravityRandom) *
           jointScale().y;
  }
  return fall;
}

cParticleGenerator::FlightStep cParticleGenerator::flightCollision(cParticle* p, cParticleFlight* m, KxVector3 old,
                                                                  KxVector3 step, KxVector3 next) {
  // The test gets the full velocity with the fall folded in, taken after this step's tracks,
  // acceleration or drag and gravity have been applied.
  KxVector3 velocity(m->mVelocity.x, m->mVelocity.y - m->mFallSpeed, m->mVelocity.z);
  FlightStep r{next, 0};
  r.flags = testCollision(p, m, old, step, r.next, &velocity);
  const u32 hit = r.flags;
  if (hit & 1) return r;
  // With this bit the speed and fall tracks are switched off for good; otherwise they would
  // overwrite the particle's speeds on the next step.
  if (hit & 0x10) m->mFlags &= ~(cParticleFlight::FLAG_SPEED_TRACK | cParticleFlight::FLAG_FALL_TRACK);
  // The returned velocity already includes the fall, so the fall speed restarts at 0. Keeping it
  // would subtract the same fall a second time.
  if (hit & 0x20) {
    m->mVelocity = velocity;
    m->mFallSpeed = 0.0f;
  }
  return r;
}

// Inline into the motion pass's loop, whose particles are mostly in flight.
[[gnu::always_inline]] inline bool cParticleGenerator::flightStep(cParticle* p, cParticleFlight* m, u32 form) {
  const u32 state = m->getState();
  if (state == cParticleMotion::STATE_WAITING) return true;
  if (state == cParticleMotion::STATE_DEAD) return false;
  KxVector3& current = p->mPos[p->current()];
  const KxVector3 old = current;
  // A positive fall speed pulls towards -y: velocity (1, 2, 0) with fall 0.5 gives the step (1,
  // 1.5, 0).
  const KxVector3 step(m->mVelocity.x, m->mVelocity.y - m->mFallSpeed, m->mVelocity.z);
  if ((form & FLIGHT_TRACKS) && (m->mFlags & cParticleFlight::FLAG_FOLLOW_COUNTDOWN)) {
    // A countdown of 2 goes to 1, then 0, and the next step clears the flags. As this comes before
    // the follow test below, the particle no longer follows in that same step.
    if (m->getCountdown() == 0)
      m->mFlags &= ~(cParticleFlight::FLAG_TELEPORT_ONCE | cParticleFlight::FLAG_FOLLOW | cParticleFlight::FLAG_FOLLOW_COUNTDOWN);
    else
      m->setCountdown(m->getCountdown() - 1);
  }
  KxVector3 next = old + step;
  // A particle that hardly moves keeps its last direction instead of taking one from a near-zero
  // step. The limit is compared with the squared length.
  if (lengthSq(step) > KX_FLT_EPSILON) storeParts(&m->mDir, step);
  u32 flags = FLAG_DIRECTION | FLAG_WORLD_DIRECTION;
  // Channel 0 means no force. The force shifts the position alone: mDir and the velocity do not
  // see it.
  if (const u32 channel = m->getForceChannel(); channel && mpUnit) {
    if (form & FLIGHT_PLAIN_FORCE)
      next = uEffect::integratePlain(channel, mForce, next, m->mForceInfluence);
    else {
      const FlightStep r = flightHookForce(channel, next, m->mForceInfluence);
      next = r.next;
      flags |= r.flags;
    }
  }
  f32 fall = m->mFallSpeed;
  constexpr u32 TRACKS = cParticleFlight::FLAG_DIRECTION_TRACK | cParticleFlight::FLAG_SPEED_TRACK |
                         cParticleFlight::FLAG_FALL_TRACK;
  if ((form & FLIGHT_TRACKS) && (m->mFlags & TRACKS)) fall = flightTracks(p, m, fall);
  // The position above used the old velocity, so the change made here counts from the next step. A
  // form has either acceleration or drag, never both.
  if (form & FLIGHT_ACCELERATION) {
    m->mVelocity = m->mVelocity + m->mAcceleration;
  } else {
    m->mSpeed *= m->mDrag;
    m->mVelocity = m->mVelocity * m->mDrag;
  }
  // Gravity accumulates: from 0 with gravity 0.1 the fall speed runs 0.1, 0.2, 0.3, unless a fall
  // track supplies a new base.
  m->mFallSpeed = m->mGravity + fall;
  if ((form & FLIGHT_COLLISION) && state == cParticleMotion::STATE_COLLIDING) {
    const FlightStep r = flightCollision(p, m, old, step, next);
    next = r.next;
    flags |= r.flags;
    if (r.flags & 1) return false;
  }
  current = KxVector3(next.x, next.y, next.z);
  // The one-time teleport takes precedence over following and is spent here, so following starts
  // with the next step at the earliest.
  if (m->mFlags & cParticleFlight::FLAG_TELEPORT_ONCE) {
    m->mFlags &= ~cParticleFlight::FLAG_TELEPORT_ONCE;
    flags |= FLAG_JUMPED;
  } else if ((form & FLIGHT_FOLLOW) && (m->mFlags & cParticleFlight::FLAG_FOLLOW) && mpJoint) {
    // Shifting both slots by the same amount carries the particle with the joint while keeping its
    // own movement between the slots.
    p->mPos[0] = p->mPos[0] + mpJoint->mVelocity;
    p->mPos[1] = p->mPos[1] + mpJoint->mVelocity;
    flags |= FLAG_JUMPED;
  }
  addFlags(p, flags);
  return true;
}

// Steps the whole live list, frees the particles whose law returns false and returns how many
// remain. In the modes without a law it returns at once, with no flip and no ageing.
u32 cParticleGenerator::moveParticles() {
  const u32 mode = getEffectiveUpdateMode();
  if (mode == 7 || mode >= 12) return getLiveNum();
  const u32 defaults = getDefaultParticleFlags();
  // The free-flight modes run their law straight, with the unit's own force
  // hook inline when it is the plain one; the others go through the table.
  u32 form = 0;
  switch (mode) {
    case 1: form = FLIGHT_ACCELERATION | FLIGHT_TRACKS | FLIGHT_COLLISION | FLIGHT_FOLLOW; break;
    case 2: form = FLIGHT_TRACKS | FLIGHT_COLLISION | FLIGHT_FOLLOW; break;
    case 9: form = FLIGHT_ACCELERATION; break;
    case 10: form = 0; break;
    // All bits set marks a mode that is not free flight; 0 cannot serve, being the valid form of
    // mode 10.
    default: form = ~0u; break;
  }
  const bool flight = form != ~0u && getMotionRecordSize();
  // The exact type is compared, so a unit of a derived class, which may have its own hook, still
  // goes through integrateHook.
  if (flight && mpUnit && mpUnit->getDTI() == &uEffect::DTI) form |= FLIGHT_PLAIN_FORCE;
  u32 n = 0;
  if (flight && mpBuffer) {
    // The flight loop reads the head and the motion record alone.
    u8* const motions = static_cast<u8*>(mpBuffer) + mMotionAreaOffset;
    const u64 size = getMotionRecordSize();
    const bool plain = form & FLIGHT_PLAIN_FORCE;
    // The template arguments repeat the forms of the switch above and of runMotionLaw; a change to
    // one has to be made in all three.
    switch (mode) {
      case 1: return moveFlight<FLIGHT_ACCELERATION | FLIGHT_TRACKS | FLIGHT_COLLISION | FLIGHT_FOLLOW>(motions, size, defaults, plain);
      case 2: return moveFlight<FLIGHT_TRACKS | FLIGHT_COLLISION | FLIGHT_FOLLOW>(motions, size, defaults, plain);
      case 9: return moveFlight<FLIGHT_ACCELERATION>(motions, size, defaults, plain);
      default: return moveFlight<0>(motions, size, defaults, plain);
    }
  }
  for (cParticle* p = mpLiveHead; p;) {
    cParticle* next = p->mpNext;
    prefetchRecords(next);
    flip(p);
    p->setFlags(defaults);
    ++p->mAge;
    u8* motion = getMotionRecord(p);
    const bool kept = flight && motion ? lawFlight(p, reinterpret_cast<cParticleFlight*>(motion), form) : runMotionLaw(mode, p, motion);
    // The freed particle's link can no longer be followed, so the walk goes on from what
    // freeParticle returns.
    if (!kept)
      next = freeParticle(p);
    else
      ++n;
    p = next;
  }
  return n;
}

// Flies ordinary particles with lane arithmetic and hands the others to flightStep. Both paths
// must give the same result, because a particle can change from one to the other between steps.
template <u32 FORM>
u32 cParticleGenerator::moveFlight(u8* motions, u64 size, u32 defaults, bool plainForce) {
  const u32 form = FORM | (plainForce ? u32(FLIGHT_PLAIN_FORCE) : 0u);
  // What sends a particle down the whole law: a flag of a step this form
  // takes, a floor test, or a force hook that is not the plain one.
  constexpr u32 FOLLOW = FORM & FLIGHT_FOLLOW ? u32(cParticleFlight::FLAG_FOLLOW) : 0u,
                TRACKS = FORM & FLIGHT_TRACKS ? u32(cParticleFlight::FLAG_FOLLOW_COUNTDOWN | cParticleFlight::FLAG_DIRECTION_TRACK |
                                                    cParticleFlight::FLAG_SPEED_TRACK | cParticleFlight::FLAG_FALL_TRACK)
                                              : 0u,
                RARE = cParticleFlight::FLAG_TELEPORT_ONCE | FOLLOW | TRACKS;
  const bool inlineForce = plainForce && mpUnit;
  const Lanes force = loadLanes(mForce);
  // The 16 flag bits sit at bit 32 of the state word, so shifted defaults can be merged in
  // directly.
  const u64 flagBits = u64(defaults & 0xffff) << 32;
  // Without a floor test a colliding particle flies as a moving one.
  constexpr u32 MOVING = cParticleMotion::STATE_MOVING,
                ALSO_MOVING = FORM & FLIGHT_COLLISION ? MOVING : u32(cParticleMotion::STATE_COLLIDING);
  u32 n = 0;
  for (cParticle* p = mpLiveHead; p;) {
    cParticle* next = p->mpNext;
    prefetchAhead(p);
    // The flip and the frame's default flags in one store.
    u64 s = p->mState ^ (cParticle::CURRENT_1 | cParticle::PREVIOUS_1);
    s = (s & ~(0xffffull << 32)) | flagBits;
    p->mState = s;
    ++p->mAge;
    // The particle's index picks its motion record: index 3 with records of 128 bytes lies 384
    // bytes into the area.
    auto* m = reinterpret_cast<cParticleFlight*>(motions + u32(s & cParticle::INDEX_MASK) * size);
    const u32 word = m->mState, state = word & cParticleMotion::STATE_MASK, channel = word >> 24;
    const bool common = (state == MOVING || state == ALSO_MOVING) && !(m->mFlags & RARE) &&
                        (channel == 0 || inlineForce);
    if (!common) {
      // Completes the flip for the full law, which starts from the current slot. Bit 56 names the
      // current slot and bit 57 the previous one.
      std::memcpy(&p->mPos[(s >> 56) & 1], &p->mPos[(s >> 57) & 1], sizeof(KxVector3));
      if (!flightStep(p, m, form))
        next = freeParticle(p);
      else
        ++n;
      p = next;
      continue;
    }
    // The current slot is written whole below: no copy into it first.
    const Lanes old = loadLanes(p->mPos[(s >> 57) & 1]), velocity = loadLanes(m->mVelocity);
    const Lanes fall = {0.0f, m->mFallSpeed, 0.0f, 0.0f};
    const Lanes step = velocity - fall;
    Lanes at = old + step;
    const Lanes square = step * step;
    // Sums three lanes and leaves the pad out, to match the scalar law's test.
    if (square[0] + square[1] + square[2] > KX_FLT_EPSILON) storeLanes(&m->mDir, step);
    // Among the channels that get this far, channel 1 alone adds the force here.
    if (channel == 1) at = at + force * m->mForceInfluence;
    if constexpr (FORM & FLIGHT_ACCELERATION) {
      storeLanes(&m->mVelocity, velocity + loadLanes(m->mAcceleration));
    } else {
      m->mSpeed *= m->mDrag;
      storeLanes(&m->mVelocity, velocity * m->mDrag);
    }
    // Particles with a fall track never reach this line in a form that takes tracks, so the stored
    // fall speed is the right base.
    m->mFallSpeed = m->mGravity + m->mFallSpeed;
    storeLanes(&p->mPos[(s >> 56) & 1], at);
    // The local s already holds the flipped slots and the defaults, so one store adds the
    // direction flags without reading the word again.
    p->mState = s | u64(FLAG_DIRECTION | FLAG_WORLD_DIRECTION) << 32;
    ++n;
    p = next;
  }
  return n;
}

bool cParticleGenerator::lawFlight(cParticle* p, cParticleFlight* m, u32 form) { return flightStep(p, m, form); }

// The flight law moves the orbit's centre, then angles, radius and phase advance and the particle
// is put on the circle around that centre.
bool cParticleGenerator::lawOrbit(cParticle* p, cParticleOrbit* m, bool plain) {
  KxVector3& current = p->mPos[p->current()];
  // The centre stands in for the position while the flight law runs, and is taken back out
  // afterwards. The previous slot still holds the last point on the orbit.
  current = m->orbitCentre();
  if (!lawFlight(p, m, plain ? 0 : FLIGHT_TRACKS | FLIGHT_FOLLOW)) return false;
  m->orbitCentre() = current;
  // The rates are applied first and damped afterwards. With rate 0.2 and damping 0.5 the angle
  // grows by 0.2, 0.1 and 0.05, so 0.35 after three steps.
  for (u32 k = 0; k < 3; ++k) m->mAngle[k] += m->mAngularVelocity[k];
  const f32 dampXY = mMotion.f32at(cMotionBlock::ORBIT_DAMPING), dampZ = mMotion.f32at(cMotionBlock::ORBIT_DAMPING + 8);
  m->mAngularVelocity[0] *= dampXY;
  m->mAngularVelocity[1] *= dampXY;
  m->mAngularVelocity[2] *= dampZ;
  m->mRadius += m->mRadiusRate;
  m->mRadiusRate *= mMotion.f32at(cMotionBlock::RADIUS_DAMPING);
  m->mPhase += m->mPhaseRate;
  m->mPhaseRate *= mMotion.f32at(cMotionBlock::PHASE_DAMPING);
  const u32 order = u32(mOrientWord >> 32) & 0xf;
  const KxVector3 scale = jointScale();
  KxVector3 point = (mMotion.u32at(cMotionBlock::ORBIT_SIGNS) & 8)
                              ? calcOrbitPointAxis(*m, scale, order, u32(mOrientWord >> 36) & 0xf)
                              : calcOrbitPoint(*m, scale, order);
  // Collision is left out of the form passed to lawFlight because the point on the circle has to
  // be tested, not the centre. The path starts at the previous slot, as the current one holds the
  // centre.
  if (!plain && m->getState() == cParticleMotion::STATE_COLLIDING) {
    const KxVector3& from = p->mPos[p->previous()];
    const u32 hit = testCollision(p, m, from, point - from, point, nullptr);
    if (hit & 1) return false;
    if (hit & 0x10) m->mFlags &= ~(cParticleFlight::FLAG_SPEED_TRACK | cParticleFlight::FLAG_FALL_TRACK);
    addFlags(p, hit);
  }
  current = KxVector3(point.x, point.y, point.z);
  return true;
}

// Refreshes a particle between steps without a flip, ageing or an advance of its velocity. Waiting
// and dead particles get the default flags and nothing more.
void cParticleGenerator::placeParticle(cParticle* p) {
  p->setFlags(getDefaultParticleFlags());
  u8* motion = getMotionRecord(p);
  if (!motion) return;
  const u32 state = reinterpret_cast<const cParticleMotion*>(motion)->getState();
  if (state == cParticleMotion::STATE_WAITING || state == cParticleMotion::STATE_DEAD) return;
  const u32 mode = getUpdateMode();
  switch (mode) {
    case 0: lawPinned(p, reinterpret_cast<cParticlePinned*>(motion), true); return;
    case 3:
    case 4:
    case 5:
    case 6: lawShape(p, motion, true); return;
    case 1:
    case 2:
    case 8: {
      auto* m = reinterpret_cast<cParticleFlight*>(motion);
      // Used for the direction only; the position is not advanced by it.
      const KxVector3 step(m->mVelocity.x, m->mVelocity.y - m->mFallSpeed, m->mVelocity.z);
      if (lengthSq(step) > KX_FLT_EPSILON) m->mDir = step;
      u32 flags = FLAG_DIRECTION | FLAG_WORLD_DIRECTION;
      const KxVector3 moved = mpJoint ? mpJoint->mVelocity : KxVector3();
      if (m->mFlags & cParticleFlight::FLAG_TELEPORT_ONCE) {
        m->mFlags &= ~cParticleFlight::FLAG_TELEPORT_ONCE;
        flags |= FLAG_JUMPED;
      } else if (m->mFlags & cParticleFlight::FLAG_FOLLOW) {
        p->mPos[0] = p->mPos[0] + moved;
        p->mPos[1] = p->mPos[1] + moved;
        flags |= FLAG_JUMPED;
      }
      // The orbit's centre follows as well, the teleport once spent.
      if (mode == 8 && (m->mFlags & cParticleFlight::FLAG_FOLLOW) && !(m->mFlags & cParticleFlight::FLAG_TELEPORT_ONCE))
        m->orbitCentre() = m->orbitCentre() + moved;
      addFlags(p, flags);
      return;
    }
    // The other modes, 9 to 11 among them, keep their positions and do not follow the joint here.
    default: return;
  }
}

// Vector 0 of an extra record is the source in joint space; vectors 1 and 2 are its rotated forms
// for the two position slots. Only the current one is rewritten, so the previous keeps its earlier
// value.
void cParticleGenerator::rotateExtraVectors() {
  if (!mExtraAreaOffset) return;
  const u32 size = getExtraRecordSize();
  for (cParticle* p = mpLiveHead; p; p = p->mpNext) {
    if (cParticle* next = p->mpNext) {
      const u8* ahead = getExtraRecord(next);
      // Purely a hint: a prefetch does not fault, whatever the address.
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 128);
    }
    auto* v = reinterpret_cast<KxVector3*>(getExtraRecord(p));
    if (!v || size < 3 * sizeof(KxVector3)) continue;
    v[1 + p->current()] = rotateByJoint(v[0]);
  }
}
