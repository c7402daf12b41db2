// The floor of the particles: a horizontal plane at the emitter's height
// plus the collision sub-record's offset. A moving particle that meets it
// bounces while it has bounces left, then stays, flies on or dies by the
// sub-record's response; a contact can start a child effect there.
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cParticleGenerator.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/geometry/nGeometry.h"

namespace {

// Collision word bits.
constexpr u32 WORD_SWEPT_SPHERE = 1u << 12, WORD_BOUNCE_FLAG = 1u << 13;
constexpr u32 RESULT_REMOVE = 0x1, RESULT_TOUCHED = 0x10, RESULT_BOUNCED = 0x20, RESULT_BOUNCE_FLAG = 0x2000;
enum : u32 { RESPONSE_REMOVE = 0, RESPONSE_STAY = 1, RESPONSE_FLY_ON = 2 };
// Spawn record (the list names it by its path first): group mask, material
// mask, two codes.
constexpr u32 SPAWN_GROUP = nEffectList::CHILD_GROUP, SPAWN_MATERIAL = nEffectList::CHILD_MATERIAL,
              SPAWN_CODES = nEffectList::CHILD_WORD;

KxVector3 plain(const KxVector3& v) { return KxVector3(v.x, v.y, v.z); }

}  // namespace

// Returns 0 while nothing is met, otherwise a mask of RESULT bits. The order is growth, delay, hit
// test, then bounce or final response. On a contact it may rewrite the caller's target point, and
// a bounce also rewrites the velocity if one is passed.
u32 cParticleGenerator::testCollision(cParticle*, cParticleMotion* m, const KxVector3& from, const KxVector3& step,
                                      KxVector3& to, KxVector3* velocity) {
  using C = cCollisionRecord;
  if (!m || !mCollision.exists()) return 0;
  // Growth runs ahead of the delay check, so the radius keeps changing while contacts are still
  // being ignored. A radius that shrinks below zero ends the test at once with RESULT_REMOVE and
  // leaves the particle's state word as it was.
  if (m->mState & cParticleMotion::RADIUS_GROWS) {
    m->mCollisionRadius += mCollision.f32at(C::GROWTH);
    if (m->mCollisionRadius < 0.0f) return RESULT_REMOVE;
    const f32 limit = mCollision.f32at(C::RADIUS) + mCollision.f32at(C::GROWTH_RANGE);
    if (m->mCollisionRadius > limit) {
      m->mCollisionRadius = limit;
      m->mState &= ~cParticleMotion::RADIUS_GROWS;
    }
  }
  // Bits 16 to 23 count the calls to skip after birth. A delay of 3 makes three calls return 0,
  // and the fourth tests the floor.
  if (const u32 delay = (m->mState >> 16) & 0xff) {
    m->mState = (m->mState & ~(0xffu << 16)) | (delay - 1) << 16;
    return 0;
  }
  const f32 r = m->mCollisionRadius * mScale;
  // The floor moves with the joint's height. Both hit tests take it negated, as the constant d of
  // the plane y + d = 0.
  const f32 floor = getJointTranslation().y + mCollision.floorHeight();
  const u32 word = mCollision.u32at(C::WORD);
  // A radius of almost nothing uses the segment test even when the word asks for a swept sphere.
  const bool sphere = (word & WORD_SWEPT_SPHERE) && r > 1e-5f;
  KxGeomContact contact;
  bool hit;
  if (sphere) {
    hit = nGeometry::isHitSweptSpherePlaneXZ(from, r, -floor, step, nullptr, &contact, nullptr);
  } else {
    // The segment is stretched by the radius at both ends along the direction of travel, so the
    // particle's edge meets the floor before its centre does.
    const KxVector3 v = (velocity ? *velocity : step).normalized() * r;
    hit = nGeometry::isHitSegmentPlaneXZ(from - v, to + v, -floor, nullptr, &contact, nullptr);
  }
  if (!hit) return 0;
  const KxVector3 n = contact.mNormal;
  u32 result;
  bool bounce = false;
  // Bits 8 to 15 hold the bounces left. The response in the low byte of the word applies once they
  // reach zero.
  if (const u32 bounces = (m->mState >> 8) & 0xff) {
    const f32 length = step.length();
    const KxVector3 d = step.normalized();
    // Mirrors the step about the normal and scales it by the restitution. A step of (3, -4, 0) on
    // an upward normal with restitution 0.5 has length 5 and direction (0.6, -0.8, 0), and gives
    // (1.5, 2, 0).
    const KxVector3 reflected = (d - n * (2.0f * d.dot(n))) * (m->mRestitution * length);
    if (velocity) *velocity = plain(reflected);
    // The segment case lifts the point by r plus 0.1, so that a segment leaving from there and
    // stretched back by the same r still begins clear of the plane.
    to = plain(sphere ? to + n * (r * 0.5f) : contact.mPos + n * (r + 0.1f));
    m->mState = (m->mState & ~(0xffu << 8)) | (bounces - 1) << 8;
    result = RESULT_BOUNCED | ((word & WORD_BOUNCE_FLAG) ? RESULT_BOUNCE_FLAG : 0u);
    bounce = true;
  } else {
    const u32 response = word & 0xff;
    // A response other than fly on or stay kills the particle, unknown values included.
    const u32 next = response == RESPONSE_FLY_ON ? cParticleMotion::STATE_MOVING
                     : response == RESPONSE_STAY ? cParticleMotion::STATE_WAITING
                                                 : cParticleMotion::STATE_DEAD;
    m->mState = (m->mState & ~cParticleMotion::STATE_MASK) | next;
    if (!sphere && response != RESPONSE_FLY_ON) to = plain(contact.mPos + n * r);
    result = 0;
    // The bits do not keep their order: word bit 8 becomes 0x4, bit 9 becomes 0x8 and bit 10
    // becomes 0x2.
    if (word & 0xff00) {
      if (word & (1u << 10)) result |= 0x2;
      if (word & (1u << 8)) result |= 0x4;
      if (word & (1u << 9)) result |= 0x8;
    }
  }
  if (bounce || (word & 0xff) != RESPONSE_FLY_ON) spawnAtFloor(bounce, contact.mPos, n);
  return result | RESULT_TOUCHED;
}

// Child list 0 and the low half of the offset word serve bounces; list 1 and the high half serve
// the final contact. A missing list or a zero offset means no child.
void cParticleGenerator::spawnAtFloor(bool bounce, const KxVector3& point, const KxVector3& normal) {
  using C = cCollisionRecord;
  if (!mpUnit || !mpEntryRecord) return;
  rEffectList* list = mpEntryRecord->mpChildList[bounce ? 0 : 1];
  const u32 offsets = mCollision.u32at(C::SPAWNS);
  const u32 at = bounce ? offsets & 0xffff : offsets >> 16;
  if (!list || !at) return;
  const cEffectPayload record = mCollision.record(at);
  // The level is checked before a unit is added, so a refusal leaves no empty child behind.
  if (record.empty() || !uEffect::checkChildLevel(mpUnit)) return;
  uEffect* owner = mpUnit;
  uEffect* child = owner->addChildUnit();
  if (!child) return;
  // A zero mask in the record means the child inherits the owner's mask.
  const u32 group = record.read32(SPAWN_GROUP) ? record.read32(SPAWN_GROUP) : owner->getGroupFlag();
  const u32 material = record.read32(SPAWN_MATERIAL) ? record.read32(SPAWN_MATERIAL) : owner->getMaterialFlag();
  const u32 codes = record.read8(SPAWN_CODES);
  child->mScale = owner->mScale;
  child->setParticleScale(owner->getParticleScale());
  child->setParticle3DScale(owner->getParticle3DScale());
  child->setDeltaTimeCoef(owner->getDeltaTimeCoef());
  child->setParticleVolume(owner->getParticleVolume());
  child->setFilterVolume(owner->getFilterVolume());
  child->setLifeFrameVolume(owner->getLifeFrameVolume());
  child->setTextureOmitMode(owner->getTextureOmitMode());
  child->setDrawView(owner->getDrawView());
  // The high nibble is the child's axis type, the low one its rotation order.
  child->placeAtFacing(point, codes & 0xf, codes >> 4, normal);
  child->setEffectList(list, group, material);
  uEffect::setChildLevel(child, owner);
}
