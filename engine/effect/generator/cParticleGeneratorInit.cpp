// The birth of a particle: its position on the emitter shape, moved back
// along the emitter's path by the fraction of the frame at which it is
// born, its direction, its strip attachment, its motion record by the
// entry's update mode and its life record. Every random draw comes from one
// counter, in a fixed order, so that a seed gives the same particles again.
#include <bit>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cParticleGenerator.h"
#include "engine/effect/generator/nParticleAttach.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/generator/nParticleLife.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffectStrip.h"
#include "engine/effect/uEffect.h"

namespace {

using nParticleHelper::trackHeader;

namespace R = nGeneratorRandom;
// The first flag says that the motion's direction holds a value, the second that this direction
// needs no turning by the joint. initPinned copies both into the attach word.
constexpr u32 FLAG_DIRECTION = 0x80, FLAG_WORLD_POINT = 0x100;

// A set top bit marks a constant track. Its value is taken once at birth, and no track flag is
// raised for later frames.
bool animated(u32 h) { return !(h & 0x80000000u); }
bool angleTrack(u32 h) { return (h >> 8) & 1; }

KxVector3 scaled(const KxVector3& v, const KxVector3& s) { return KxVector3(v.x * s.x, v.y * s.y, v.z * s.z); }
KxVector3 plain(const KxVector3& v) { return KxVector3(v.x, v.y, v.z); }

// 1 / s per axis; an axis of zero scale gives 0 rather than infinity.
KxVector3 inverseScale(const KxVector3& s) {
  const auto inv = [](f32 v) { return v != 0.0f ? 1.0f / v : 0.0f; };
  return KxVector3(inv(s.x), inv(s.y), inv(s.z));
}

// The strip's counts as the attachment reads them.
class cStripView : public nParticleAttach::cStripCounts {
 public:
  // A null strip is accepted and counts as having no parts, points or triangles.
  explicit cStripView(const rEffectStrip* s) : mpStrip(s) {}
  u32 partNum() const override { return mpStrip ? mpStrip->getPartsNum() : 0; }
  u32 pointNum(u32 part) const override { return mpStrip ? mpStrip->getPartVertexNum(part) : 0; }
  u32 triangleNum(u32 part) const override { return mpStrip ? mpStrip->getPartTriangleNum(part) : 0; }

 private:
  const rEffectStrip* mpStrip;
};

}  // namespace

// Fails only for a null particle. The position comes before the motion because initMotion reads
// the position, flags, direction and attach record left by calcBirthPosition. The life value goes
// back to the caller through the info.
bool cParticleGenerator::initParticle(cParticle* p, cParticleEmitInfo* info) {
  if (!p) return false;
  cParticleEmitInfo none;
  if (!info) info = &none;
  // A unit's carrier number stands in for the generator's counter.
  const u32 own = mRandomIndex;
  // The carrier number is borrowed as the counter for this birth, then written back cut to 16
  // bits, and the generator's own counter is restored. Births with a random source therefore do
  // not disturb the sequence of the others.
  if (info->mpRandomSource) mRandomIndex = info->mpRandomSource->getCarrierNo();
  u8* record = getMotionRecord(p);
  // A record of a particle that died before must not leak into this one.
  if (record) std::memset(record, 0, getMotionRecordSize());
  // Without a motion record the direction still needs somewhere to go, so a head on the stack
  // takes it and is dropped. It is too small for the larger motion types, which is why initMotion
  // is skipped then.
  cParticleMotion head{};
  auto* motion = record ? reinterpret_cast<cParticleMotion*>(record) : &head;
  calcBirthPosition(p, motion, info);
  if (record) initMotion(p, motion, info);
  u8* life = getLifeRecord(p);
  nParticleLife::initLife(this, p, life);
  f32 value = 1.0f;
  const u32 lifeMode = getLifeMode();
  // Modes 1 to 8 keep a float at the start of the life record; otherwise the value stays 1.
  if (life && lifeMode >= 1 && lifeMode <= 8) value = *reinterpret_cast<f32*>(life);
  // Squaring bends the value towards zero, so 0.5 becomes 0.25. The record gets the same number as
  // the info, to keep the two in step.
  if (mMode & MODE_LIFE_CURVE) {
    value *= value;
    if (life) *reinterpret_cast<f32*>(life) = value;
  }
  info->life = value;
  if (info->mpRandomSource) {
    info->mpRandomSource->setCarrierNo(u16(mRandomIndex));
    mRandomIndex = own;
  }
  return true;
}

// Works in emitter space first (shape point, path shift, direction), then goes to the world
// through the strip or the joint. The emit word holds the division count in bits 32 to 47, the
// shape in 48 to 55 and the direction mode in 56 to 63.
void cParticleGenerator::calcBirthPosition(cParticle* p, cParticleMotion* motion, cParticleEmitInfo* info) {
  const u32 serial = p->getSerial();
  u32* c = &mRandomIndex;
  KxVector3 local, dir;
  bool given = false, hasDir = false;
  const u32 shape = u32(mEmitWord >> 48) & 0xff, ring = u32(mEmitWord >> 32) & 0xffff;
  const u32 dirMode = u32(mEmitWord >> 56) & 0xff;
  if (shape) {
    if (mStatus & STATUS_SHAPE_TRACK) {
      local = calcShapePointByTrack(serial, c);
    } else {
      f32 params[6];
      for (u32 k = 0; k < 6; ++k) params[k] = mEmitter.shapeParam(k);
      local = calcShapePoint(serial, shape, ring, params, c);
    }
    given = true;
  }
  if (const u32 interpolation = u32(mOrientWord & 0xff); interpolation && mpJoint) {
    const KxMatrix& m2 = mpJoint->mSecondMatrix;
    const KxVector3 earlier = interpolation == 1 ? mpJoint->mPrevPos : KxVector3(m2.m[3][0], m2.m[3][1], m2.m[3][2]);
    // The world shift is divided by the joint's scale because the point is still local. A joint
    // that went from x = 0 to 10 at scale 2 with fraction 0.25 gives -10 * 0.5 * 0.25 = -1.25.
    const KxVector3 back = scaled(earlier - getJointTranslation(), inverseScale(jointScale())) * info->fraction;
    local = local + back;
    given = true;
  }
  // Taken after the path shift, so the inward and outward modes use the shifted point.
  if (dirMode) {
    dir = calcEmitDirection(local);
    hasDir = true;
  }
  KxVector3 at;
  u32 where = ATTACH_NONE;
  if (mpEntryRecord && mpEntryRecord->mpEmitterStrip) {
    // Must be set before attachToStrip, which adds it to a point in emitter space.
    info->position = plain(local);
    KxVector3 point, normal;
    where = attachToStrip(info, &point, &normal, serial);
    const bool keep = mEmitter.attachFlags() & nParticleAttach::FLAG_KEEP_DIRECTION;
    // A world point skips the joint transform, so a kept direction has to be turned by the joint
    // here. Otherwise the strip's normal replaces it.
    if (where == ATTACH_WORLD) {
      at = point;
      if (keep) {
        if (hasDir) dir = rotateByJoint(dir);
      } else {
        dir = normal;
        hasDir = true;
      }
    } else if (where == ATTACH_EMITTER_SPACE) {
      at = transformByJoint(point);
      if (!keep) {
        dir = normal;
        hasDir = true;
      } else if (dirMode) {
        // The direction found earlier came from the offset alone. It is worked out again from the
        // point on the strip.
        dir = calcEmitDirection(point);
      }
    } else {
      // Nothing to attach to: born at the emitter.
      at = getJointTranslation();
      // Clears the offset so that initPinned does not store one for a particle born at the joint
      // itself.
      info->position = KxVector3();
    }
  } else {
    at = given ? transformByJoint(local) : getJointTranslation();
    info->position = plain(local);
  }
  // Both position slots get the birth point, so the particle has no movement from a stale slot.
  p->mPos[0] = p->mPos[1] = plain(at);
  motion->mDir = plain(dir);
  u32 flags = getDefaultParticleFlags();
  if (hasDir) flags |= FLAG_DIRECTION;
  if (hasDir && where == ATTACH_WORLD) flags |= FLAG_WORLD_POINT;
  p->setFlags(flags);
}

// Types 1 to 3 fill a box, 4 to 6 a tube along x, y or z, 7 a ball and 8 its upper half. The
// parameters are pairs, one per axis: for the round shapes a base and a range, while the box uses
// just the first of each pair. An unknown type returns before drawing a random number.
KxVector3 cParticleGenerator::calcShapePoint(u32 serial, u32 type, u32 d, const f32 q[6], u32* c) const {
  if (type < 1 || type > 8) return KxVector3();
  // A box spreads d divisions over both ends, a round shape leaves out the last. With d = 4,
  // serials 0 to 4 give 0, 0.25, 0.5, 0.75, 1 on a box, but on a tube serial 4 is back at 0, since
  // a full turn would repeat the first point.
  const u32 k = type <= 3 ? d + 1 : d;
  const f32 g = d ? f32(serial % k) / f32(d) : R::nextFloat(c);
  KxVector3 v;
  if (type <= 3) {
    const f32 r1 = R::nextFloat(c), r2 = R::nextFloat(c);
    // Maps 0..1 to -1..1, so the parameters act as half extents: g = 0.25 with q[0] = 8 gives x =
    // -4 for type 1.
    const f32 ring = 2.0f * g - 1.0f, a = 2.0f * r1 - 1.0f, b = 2.0f * r2 - 1.0f;
    if (type == 1) v = KxVector3(ring * q[0], a * q[2], b * q[4]);
    if (type == 2) v = KxVector3(a * q[0], ring * q[2], b * q[4]);
    if (type == 3) v = KxVector3(a * q[0], b * q[2], ring * q[4]);
  } else if (type <= 6) {
    const f32 r1 = R::nextFloat(c), r2 = R::nextFloat(c);
    // The sine crowds the points towards the base radius. A draw of 0.5 gives w = 0.707, so base 2
    // and range 4 yield 2 + 0.293 * 4, about 3.17.
    const f32 w = kxSin(r1 * KX_PI * 0.5f), theta = KX_2PI * g;
    const f32 s = kxSin(theta), co = kxCos(theta);
    if (type == 4) v = KxVector3(q[0] + r2 * q[1], co * (q[2] + (1 - w) * q[3]), s * (q[4] + (1 - w) * q[5]));
    if (type == 5) v = KxVector3(s * (q[0] + (1 - w) * q[1]), q[2] + r2 * q[3], co * (q[4] + (1 - w) * q[5]));
    if (type == 6) v = KxVector3(co * (q[0] + (1 - w) * q[1]), s * (q[2] + (1 - w) * q[3]), q[4] + r2 * q[5]);
  } else {
    const f32 r1 = R::nextFloat(c), r2 = R::nextFloat(c), u = R::nextFloat(c);
    // The polar angle starts at +y and runs to -y for type 7, or to the equator for type 8.
    const f32 phi = (type == 7 ? KX_PI : KX_PI * 0.5f) * g, alpha = KX_2PI * r1, w = kxSin(r2 * KX_PI * 0.5f);
    const f32 sp = kxSin(phi), cp = kxCos(phi), sa = kxSin(alpha), ca = kxCos(alpha);
    v = KxVector3(sp * sa * (q[0] + (1 - w) * q[1]), cp * (q[2] + u * q[3]), sp * ca * (q[4] + (1 - w) * q[5]));
  }
  return scaled(v, mShapeScale);
}

// Draws the same numbers in the same order as calcShapePoint, but takes the sizes from a key
// track. A change to the draws or the division rule in one needs the same change in the other.
KxVector3 cParticleGenerator::calcShapePointByTrack(u32 serial, u32* c) const {
  const u32 type = u32(mEmitWord >> 48) & 0xff, d = u32(mEmitWord >> 32) & 0xffff;
  if (type < 1 || type > 8) return KxVector3();
  const cEffectPayload::Track t = mEmitter.track(mEmitter.shapeTrackOffset());
  const u32 frame = getEmitterTrackFrame(trackHeader(t));
  const auto eval = [&](f32 x, f32 y, f32 z) { return nEffectTrack::evalKeyTrackVector(t.data, t.size, frame, x, y, z); };
  const u32 k = type <= 3 ? d + 1 : d;
  const f32 g = d ? f32(serial % k) / f32(d) : R::nextFloat(c);
  KxVector3 v;
  if (type <= 3) {
    const f32 r1 = R::nextFloat(c), r2 = R::nextFloat(c);
    // The box evaluates the track with zero inputs, because its random spread is applied through a
    // and b.
    const KxVector3 s = eval(0.0f, 0.0f, 0.0f);
    const f32 ring = 2.0f * g - 1.0f, a = 2.0f * r1 - 1.0f, b = 2.0f * r2 - 1.0f;
    if (type == 1) v = KxVector3(ring * s.x, a * s.y, b * s.z);
    if (type == 2) v = KxVector3(a * s.x, ring * s.y, b * s.z);
    if (type == 3) v = KxVector3(a * s.x, b * s.y, ring * s.z);
  } else if (type <= 6) {
    const f32 r1 = R::nextFloat(c), r2 = R::nextFloat(c);
    // Here w is already one minus the sine, so it goes straight in as the track's random input.
    const f32 w = 1.0f - kxSin(r1 * KX_PI * 0.5f), theta = KX_2PI * g;
    const f32 s = kxSin(theta), co = kxCos(theta);
    if (type == 4) {
      const KxVector3 e = eval(r2, w, w);
      v = KxVector3(e.x, co * e.y, s * e.z);
    } else if (type == 5) {
      const KxVector3 e = eval(w, r2, w);
      v = KxVector3(s * e.x, e.y, co * e.z);
    } else {
      const KxVector3 e = eval(w, w, r2);
      v = KxVector3(co * e.x, s * e.y, e.z);
    }
  } else {
    const f32 r1 = R::nextFloat(c), r2 = R::nextFloat(c), u = R::nextFloat(c);
    const f32 phi = (type == 7 ? KX_PI : KX_PI * 0.5f) * g, alpha = KX_2PI * r1, w = 1.0f - kxSin(r2 * KX_PI * 0.5f);
    const f32 sp = kxSin(phi), cp = kxCos(phi), sa = kxSin(alpha), ca = kxCos(alpha);
    const KxVector3 e = eval(w, u, w);
    v = KxVector3(sp * sa * e.x, cp * e.y, sp * ca * e.z);
  }
  return scaled(v, mShapeScale);
}

// Mode 1 points away from the emitter's origin, mode 2 towards it, mode 3 along the unit's
// direction, and other values along z.
KxVector3 cParticleGenerator::calcEmitDirection(const KxVector3& local) const {
  switch (u32(mEmitWord >> 56) & 0xff) {
    case 1: return plain(local).normalized();
    case 2: return plain(local * -1.0f).normalized();
    case 3: return mpUnit ? plain(mpUnit->getDir()) : KxVector3();
    default: return KxVector3::UNIT_Z;
  }
}

// Picks a place on the strip, stores the choice in the info for initPinned and evaluates it. The
// point and normal stay untouched when there is no strip or no choice can be made.
u32 cParticleGenerator::attachToStrip(cParticleEmitInfo* info, KxVector3* point, KxVector3* normal, u32 serial) {
  const rEffectStrip* strip = mpEntryRecord ? mpEntryRecord->mpEmitterStrip : nullptr;
  if (!strip) return ATTACH_NONE;
  const u32 flags = mEmitter.attachFlags();
  nParticleAttach::cAttachChoice choice;
  if (!nParticleAttach::choose(cStripView(strip), mEmitter.attachKind(), flags, mEmitter.stripPart(),
                               u32(mEmitWord >> 32) & 0xffff, serial, &mRandomIndex, &choice))
    return ATTACH_NONE;
  // Skinning needs both the attach flag and a unit whose type has a model parent.
  const bool skinned = (flags & nParticleAttach::FLAG_SKINNED) && mpUnit &&
                       (mpUnit->getTypeWord() & uBaseEffect::TYPE_MODEL_PARENT);
  u64 earlier;
  // The attach record overlays the vector's bytes: the word, then the weights.
  u8* record = reinterpret_cast<u8*>(&info->vector);
  // The old word is read first because the new one is built from it. Copying bytes avoids reading
  // the vector through another type.
  std::memcpy(&earlier, record, sizeof earlier);
  const u64 word = choice.attachWord(earlier, skinned);
  std::memcpy(record, &word, sizeof word);
  std::memcpy(record + 8, choice.weight, sizeof choice.weight);
  const u32 where = evalAttach(word, choice.weight, point, normal);
  // The shape offset is local, so it can be added to a point in emitter space but not to one in
  // world space.
  if (where == ATTACH_EMITTER_SPACE) *point = *point + plain(info->position);
  return where;
}

bool cParticleGenerator::followsEveryFrame() const {
  return (mpJoint && (mpJoint->mFlags & cEffectJoint::ALWAYS_UPDATE)) || (mMode & MODE_EVERY_FRAME);
}

// Fills the head shared by all modes, then the part for the update mode. The state word packs
// bounces in bits 8 to 15, the collision delay in 16 to 23 and a motion byte in 24 to 31, where
// testCollision expects the first two.
void cParticleGenerator::initMotion(cParticle* p, cParticleMotion* m, cParticleEmitInfo* info) {
  u32* c = &mRandomIndex;
  u32 state = m->mState & ~0xf3u;
  if (mCollision.exists()) {
    state |= cParticleMotion::STATE_COLLIDING | mCollision.delayFrames() << 16;
    const u32 bounces = mCollision.drawRange(cCollisionRecord::BOUNCES, c) & 0xff;
    state = (state & ~(0xffu << 8)) | bounces << 8;
    // The restitution is drawn only when there are bounces, so the bounce count also decides which
    // random numbers the later fields receive.
    m->mRestitution = bounces > 0 ? mCollision.drawPair(cCollisionRecord::RESTITUTION, c) : 0.0f;
    m->mCollisionRadius = mCollision.f32at(cCollisionRecord::RADIUS);
    if (mCollision.f32at(cCollisionRecord::GROWTH) != 0.0f) state |= cParticleMotion::RADIUS_GROWS;
  } else {
    state |= cParticleMotion::STATE_MOVING;
    m->mCollisionRadius = m->mRestitution = 0.0f;
  }
  if (!(mMotion.flags() & cMotionBlock::FLAG_GRAVITY_UNSCALED)) state |= cParticleMotion::GRAVITY_SCALED;
  // Clearing the top byte first also cuts off a delay that reached beyond bit 23.
  state = (state & 0x00ffffffu) | (mMotion.u8at(cMotionBlock::WORD) << 24);
  m->mState = state;
  m->mForceInfluence = mMotion.drawPair(cMotionBlock::FORCE, c);
  auto* flight = static_cast<cParticleFlight*>(m);
  switch (getEffectiveUpdateMode()) {
    case 0: initPinned(p, static_cast<cParticlePinned*>(m), info); break;
    case 1: initFlight(p, flight, true); break;
    case 2: initFlight(p, flight, false); break;
    case 3:
    case 4:
    case 5:
    case 6: initShapeBound(p, m, info); break;
    case 8:
      // The orbit comes second: it adds to a finished flight record and then moves the particle
      // from its birth point. Mode 11 needs the same order.
      initFlight(p, flight, false);
      initOrbit(p, static_cast<cParticleOrbit*>(m));
      break;
    case 9: initFlightNoTrack(p, flight, true); break;
    case 10: initFlightNoTrack(p, flight, false); break;
    case 11:
      initFlightNoTrack(p, flight, false);
      initOrbit(p, static_cast<cParticleOrbit*>(m));
      break;
    default: break;
  }
}

void cParticleGenerator::initPinned(cParticle* p, cParticlePinned* m, const cParticleEmitInfo* info) {
  m->mOffset = plain(info->position);
  std::memcpy(&m->mAttachWord, &info->vector, sizeof m->mAttachWord);
  std::memcpy(m->mWeight, reinterpret_cast<const u8*>(&info->vector) + 8, sizeof m->mWeight);
  // The two direction bits are cleared and set again from the particle's flags, so bits carried
  // over in the info's word cannot survive.
  m->mAttachWord &= ~(cParticlePinned::ATTACH_HAS_DIRECTION | cParticlePinned::ATTACH_WORLD_DIRECTION);
  const u32 flags = p->getFlags();
  if (flags & (FLAG_DIRECTION | FLAG_WORLD_POINT)) {
    // The scale is drawn only for a particle with a direction; one without uses no random number
    // here.
    const f32 s = mEmitter.drawPair(cEmitterBlock::DIRECTION_SCALE, &mRandomIndex);
    m->mDir = plain(m->mDir * s);
    if (flags & FLAG_DIRECTION) m->mAttachWord |= cParticlePinned::ATTACH_HAS_DIRECTION;
    if (flags & FLAG_WORLD_POINT) m->mAttachWord |= cParticlePinned::ATTACH_WORLD_DIRECTION;
  }
}

// Builds the direction, speed, gravity and fall speed from tracks or from base and range pairs.
// Animated tracks raise flags and keep their random inputs, so a later evaluation can use the
// particle's own draws.
void cParticleGenerator::initFlight(cParticle* p, cParticleFlight* m, bool acceleration) {
  using F = cParticleFlight;
  using M = cMotionBlock;
  u32* c = &mRandomIndex;
  u32 flags = 0;
  if (followsEveryFrame()) {
    const u32 mf = mMotion.flags();
    // A follow countdown implies following, so either motion flag turns it on.
    flags = (mf & (M::FLAG_FOLLOW | M::FLAG_FOLLOW_COUNTDOWN)) ? F::FLAG_TELEPORT_ONCE | F::FLAG_FOLLOW
                                                                 : F::FLAG_TELEPORT_ONCE;
    if (mf & M::FLAG_FOLLOW_COUNTDOWN) {
      flags |= F::FLAG_FOLLOW_COUNTDOWN;
      m->setCountdown(mMotion.drawRange(M::FOLLOW_COUNTDOWN, c));
    }
  }
  KxVector3 dir;
  const cEffectPayload::Track dt = mMotion.track(mMotion.u16at(M::DIRECTION_TRACK));
  if (dt.data) {
    const u32 h = trackHeader(dt), frame = getTrackFrame(h, p);
    KxVector3 value;
    if (angleTrack(h)) {
      for (u32& in : m->mDirInput) in = R::nextWord(c);
      value = nEffectTrack::evalKeyTrackAngle(dt.data, dt.size, frame, m->mDirInput[0], m->mDirInput[1], m->mDirInput[2]);
      if (animated(h)) flags |= F::FLAG_DIRECTION_TRACK | F::FLAG_DIRECTION_ANGLES;
    } else {
      f32 in[3];
      for (u32 k = 0; k < 3; ++k) {
        in[k] = R::nextFloat(c);
        // Angle tracks keep whole words and vector tracks keep floats in the same fields. The
        // float's bits are stored, and FLAG_DIRECTION_ANGLES tells the two apart.
        m->mDirInput[k] = std::bit_cast<u32>(in[k]);
      }
      value = nEffectTrack::evalKeyTrackVector(dt.data, dt.size, frame, in[0], in[1], in[2]);
      if (animated(h)) flags |= F::FLAG_DIRECTION_TRACK;
    }
    dir = convertDirection(value);
  } else {
    KxVector3 v;
    v.x = mMotion.drawPair(M::DIRECTION, c);
    v.y = mMotion.drawPair(M::DIRECTION + 8, c);
    v.z = mMotion.drawPair(M::DIRECTION + 16, c);
    // Here m->mDir still holds the emit direction from calcBirthPosition, so this call must come
    // before the field is overwritten below.
    dir = convertDirection(v, p->getFlags() & (DIRECTION_BLEND | DIRECTION_SECOND_LOCAL | DIRECTION_WORLD), m->mDir);
  }
  // All three are drawn before the speed track is looked up, so having that track or not does not
  // shift the later draws.
  const f32 o = R::nextFloat(c), mm = R::nextFloat(c), b = R::nextFloat(c);
  const cEffectPayload::Track st = mMotion.track(mMotion.u16at(M::SPEED_TRACK));
  if (st.data) {
    m->mSpeedRandom = o;
    m->mSpeed = nEffectTrack::evalKeyTrackFloat(st.data, st.size, getTrackFrame(trackHeader(st), p), o);
    if (animated(trackHeader(st))) flags |= F::FLAG_SPEED_TRACK;
  } else {
    // Base plus draw times range: base 2, range 3 and a draw of 0.5 give 3.5.
    m->mSpeed = mMotion.f32at(M::SPEED) + o * mMotion.f32at(M::SPEED + 4);
  }
  const f32 change = mMotion.f32at(M::ACCELERATION) + mm * mMotion.f32at(M::ACCELERATION + 4);
  m->mDrag = change;
  m->mGravity = mMotion.f32at(M::GRAVITY) + b * mMotion.f32at(M::GRAVITY + 4);
  if (m->mState & cParticleMotion::GRAVITY_SCALED) m->mGravity *= jointScale().y;
  const cEffectPayload::Track gt = mMotion.track(mMotion.u16at(M::FALL_TRACK));
  if (gt.data) {
    m->mGravityRandom = R::nextFloat(c);
    const u32 frame = getTrackFrame(trackHeader(gt), p);
    m->mFallSpeed = nEffectTrack::evalKeyTrackFloat(gt.data, gt.size, frame, m->mGravityRandom) * jointScale().y;
    if (animated(trackHeader(gt))) flags |= F::FLAG_FALL_TRACK;
  } else {
    m->mFallSpeed = 0.0f;
  }
  // Replaces the low half alone; the upper 16 bits belong to other data and are kept.
  m->mFlags = (m->mFlags & 0xffff0000u) | flags;
  m->mVelocity = plain(dir * m->mSpeed);
  if (acceleration) m->mAcceleration = plain(dir * change);
  m->mDir = plain(dir);
  p->setFlags(p->getFlags() | FLAG_DIRECTION | FLAG_WORLD_POINT);
}

// The trackless form of initFlight: six draws up front, in the order direction x, y, z, speed,
// acceleration, gravity. It sets no follow or track flags.
void cParticleGenerator::initFlightNoTrack(cParticle* p, cParticleFlight* m, bool acceleration) {
  using M = cMotionBlock;
  u32* c = &mRandomIndex;
  m->mFlags = (m->mFlags & 0xffff0000u) | (followsEveryFrame() ? cParticleFlight::FLAG_TELEPORT_ONCE : 0u);
  f32 r[6];
  for (f32& v : r) v = R::nextFloat(c);
  const KxVector3 v(mMotion.f32at(M::DIRECTION) + r[0] * mMotion.f32at(M::DIRECTION + 4),
                    mMotion.f32at(M::DIRECTION + 8) + r[1] * mMotion.f32at(M::DIRECTION + 12),
                    mMotion.f32at(M::DIRECTION + 16) + r[2] * mMotion.f32at(M::DIRECTION + 20));
  const KxVector3 dir =
      convertDirection(v, p->getFlags() & (DIRECTION_BLEND | DIRECTION_SECOND_LOCAL | DIRECTION_WORLD), m->mDir);
  m->mSpeed = mMotion.f32at(M::SPEED) + r[3] * mMotion.f32at(M::SPEED + 4);
  const f32 change = mMotion.f32at(M::ACCELERATION) + r[4] * mMotion.f32at(M::ACCELERATION + 4);
  m->mDrag = change;
  m->mGravity = mMotion.f32at(M::GRAVITY) + r[5] * mMotion.f32at(M::GRAVITY + 4);
  if (m->mState & cParticleMotion::GRAVITY_SCALED) m->mGravity *= jointScale().y;
  m->mFallSpeed = 0.0f;
  m->mVelocity = plain(dir * m->mSpeed);
  if (acceleration) m->mAcceleration = plain(dir * change);
  m->mDir = plain(dir);
  p->setFlags(p->getFlags() | FLAG_DIRECTION | FLAG_WORLD_POINT);
}

// Takes ten floats and one sign word from the counter, then places the particle on its orbit. Each
// quantity is a base and a range, eight bytes from one pair to the next.
void cParticleGenerator::initOrbit(cParticle* p, cParticleOrbit* m) {
  using M = cMotionBlock;
  u32* c = &mRandomIndex;
  f32 r[10];
  for (f32& v : r) v = R::nextFloat(c);
  const u32 s = R::nextWord(c), signs = mMotion.u32at(M::ORBIT_SIGNS);
  const auto pair = [&](u32 at, f32 draw) { return mMotion.f32at(at) + draw * mMotion.f32at(at + 4); };
  // The birth point becomes the centre, so it must be read before the last line overwrites both
  // position slots.
  m->orbitCentre() = plain(p->mPos[p->current()]);
  // A sign flips when its bit is set in both the mask and the random word, so a clear mask bit
  // keeps the authored sense. The three axes share this one turn.
  const f32 turn = (s & signs & 1) ? -1.0f : 1.0f;
  for (u32 k = 0; k < 3; ++k) {
    m->mAngle[k] = pair(M::ORBIT_ANGLE + 8 * k, r[k]);
    m->mAngularVelocity[k] = pair(M::ORBIT_VELOCITY + 8 * k, r[3 + k]) * turn;
  }
  m->mRadius = pair(M::ORBIT_RADIUS, r[6]);
  m->mRadiusRate = pair(M::RADIUS_RATE, r[7]) * ((s & signs & 2) ? -1.0f : 1.0f);
  m->mPhase = pair(M::PHASE, r[8]);
  m->mPhaseRate = pair(M::PHASE_RATE, r[9]) * ((s & signs & 4) ? -1.0f : 1.0f);
  const u32 order = u32(mOrientWord >> 32) & 0xf;
  // Sign bit 3 selects the form with an axis type, from bits 36 to 39 of the orient word; both
  // forms take the rotation order from bits 32 to 35.
  const KxVector3 at = (signs & 8) ? calcOrbitPointAxis(*m, jointScale(), order, u32(mOrientWord >> 36) & 0xf)
                                   : calcOrbitPoint(*m, jointScale(), order);
  p->mPos[0] = p->mPos[1] = plain(at);
}

// initShapeBound lives with the shape laws (cParticleGeneratorShape.cpp).
