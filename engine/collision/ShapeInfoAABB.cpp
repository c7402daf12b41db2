/*
 * Implements a collision shape held as the minimum and maximum corner of an axis-aligned box. Hit
 * tests pass that box to the shared geometry helpers, and the editing, moving and binary record
 * methods all read or write the same two corners. Decay rates shrink the box about its centre to a
 * core of full strength, and getDecayRate() fades from there to the outer faces.
 */
#include "engine/collision/ShapeInfoAABB.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/geometry/KxGeomAABBContact.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeometry.h"

namespace nZone {

namespace {
constexpr f32 kCornerGap = 0.001f;
}

void ShapeInfoAABB::registerProperties(KxPropertyList* list) {
  ShapeInfoBase::registerProperties(list);
  list->addField<KX_PROP_BOOL>("mIsEnableExtendedDecay", this, &mIsEnableExtendedDecay);
  // Another name for mDecay, which is the rate of all three axes until extended decay makes it
  // that of x alone.
  list->addField<KX_PROP_F32>("mDecayX", this, &mDecay, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_F32>("mDecayY", this, &mDecayY);
  list->addField<KX_PROP_F32>("mDecayZ", this, &mDecayZ);
  using S = ShapeInfoAABB;
  // The corner properties are views of mAABB for editing. Only mAABB itself is saved, so loading
  // does not depend on the order in which corners are set.
  list->addAccessor<KX_PROP_VECTOR3>("std::minpos", this, &S::getVertex000, &S::setVertex000, KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_VECTOR3>("std::maxpos", this, &S::getVertex111, &S::setVertex111, KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_VECTOR3>("v000", this, &S::getVertex000, &S::setVertex000, KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_VECTOR3>("v100", this, &S::getVertex100, &S::setVertex100, KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_VECTOR3>("v010", this, &S::getVertex010, &S::setVertex010, KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_VECTOR3>("v110", this, &S::getVertex110, &S::setVertex110, KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_VECTOR3>("v001", this, &S::getVertex001, &S::setVertex001, KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_VECTOR3>("v101", this, &S::getVertex101, &S::setVertex101, KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_VECTOR3>("v011", this, &S::getVertex011, &S::setVertex011, KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_VECTOR3>("v111", this, &S::getVertex111, &S::setVertex111, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_AABB>("mAABB", this, &mAABB);
}

bool ShapeInfoAABB::copy(const ShapeInfoBase* other) {
  // The cast below is unchecked, so the base copy has to turn away a null or a shape of another
  // class first.
  if (!ShapeInfoBase::copy(other)) return false;
  const auto& o = static_cast<const ShapeInfoAABB&>(*other);
  mAABB = o.mAABB;
  mDecayY = o.mDecayY;
  mDecayZ = o.mDecayZ;
  mIsEnableExtendedDecay = o.mIsEnableExtendedDecay;
  return true;
}

KxVector3 ShapeInfoAABB::getCorner(u32 x, u32 y, u32 z) const {
  return {x ? mAABB.maxpos.x : mAABB.minpos.x, y ? mAABB.maxpos.y : mAABB.minpos.y,
          z ? mAABB.maxpos.z : mAABB.minpos.z};
}

// Moves the three faces that meet at the corner; the opposite corner stays. A face pushed past its
// opposite stops just short of it, so minimum and maximum never swap: with x from 2 to 5, setting
// the maximum to 1 gives 2.001 and setting the minimum to 7 gives 4.999.
void ShapeInfoAABB::setCorner(const KxVector3& value, u32 x, u32 y, u32 z) {
  auto axis = [](u32 digit, f32 v, f32& lo, f32& hi) {
    if (digit) hi = v < lo ? lo + kCornerGap : v;
    else lo = v > hi ? hi - kCornerGap : v;
  };
  axis(x, value.x, mAABB.minpos.x, mAABB.maxpos.x);
  axis(y, value.y, mAABB.minpos.y, mAABB.maxpos.y);
  axis(z, value.z, mAABB.minpos.z, mAABB.maxpos.z);
}

bool ShapeInfoAABB::isHitPoint(const KxVector3& p) const { return isInsideBox(mAABB, p); }
bool ShapeInfoAABB::isHitLineSegment(const KxLineSegment& s) const { return isHitSegmentAABB(mAABB, s, nullptr); }
bool ShapeInfoAABB::isHitGeometry(const KxGeometry* g) const { return g && g->isHit(mAABB); }
bool ShapeInfoAABB::isHitAABB(const KxAABB& box) const { return isBoxOverlap(mAABB, box); }
bool ShapeInfoAABB::isHitContactPoint(const KxVector3& p, KxGeomContact* out) const {
  return isHitAABBPointContact(mAABB, p, out);
}

bool ShapeInfoAABB::readBinary(KxStreamReader* reader) {
  using namespace record;
  u8 raw[AABBRecord::SIZE];
  // The whole record is read into the buffer first, so a failed read leaves the shape as it was.
  if (!readRecord(reader, raw, AABBRecord::SIZE)) return false;
  mAABB = {getPoint(raw, AABBRecord::MINPOS), getPoint(raw, AABBRecord::MAXPOS)};
  mDecayY = kxReadF32(raw + AABBRecord::DECAY_Y);
  mDecayZ = kxReadF32(raw + AABBRecord::DECAY_Z);
  // Any byte other than 1 reads as false.
  mIsEnableExtendedDecay = raw[AABBRecord::EXTENDED] == 1;
  return true;
}

void ShapeInfoAABB::writeBinary(KxStreamWriter* writer) {
  using namespace record;
  u8 raw[AABBRecord::SIZE];
  putPoint(raw, AABBRecord::MINPOS, mAABB.minpos);
  putPoint(raw, AABBRecord::MAXPOS, mAABB.maxpos);
  putF32(raw, AABBRecord::DECAY_Y, mDecayY);
  putF32(raw, AABBRecord::DECAY_Z, mDecayZ);
  raw[AABBRecord::EXTENDED] = mIsEnableExtendedDecay ? 1 : 0;
  writeRecord(writer, raw, AABBRecord::SIZE);
}

KxSphere ShapeInfoAABB::getBoundingSphere() const {
  const KxVector3 c = getCenterPos();
  // The radius is half the box's diagonal, so half sizes of 1, 2 and 2 give 3.
  return {c.x, c.y, c.z, (mAABB.maxpos - c).length()};
}

KxVector3 ShapeInfoAABB::getCenterPos() const { return (mAABB.minpos + mAABB.maxpos) * 0.5f; }
void ShapeInfoAABB::setCenterPos(const KxVector3& center) { offset(center - getCenterPos()); }

void ShapeInfoAABB::offset(const KxVector3& move) {
  mAABB.minpos = mAABB.minpos + move;
  mAABB.maxpos = mAABB.maxpos + move;
}

// Writes only the target's box; its decay settings stay, and a target of another class is left
// alone.
void ShapeInfoAABB::offsetTo(ShapeInfoBase* target, const KxVector3& move) const {
  if (!isSameClass(target)) return;
  auto& t = static_cast<ShapeInfoAABB&>(*target);
  t.mAABB = {mAABB.minpos + move, mAABB.maxpos + move};
}

void ShapeInfoAABB::transformTo(ShapeInfoBase* target, const KxMatrix& m) const {
  if (!isSameClass(target)) return;
  // Only the centre goes through the matrix. The half sizes are kept, so the result stays
  // axis-aligned and a rotation or scale in m does not change its size. All values are taken
  // before the target is written, which lets transform() pass the shape itself.
  const KxVector3 c = getCenterPos(), half = mAABB.maxpos - c, moved = m.transformCoord(c);
  static_cast<ShapeInfoAABB&>(*target).mAABB = {moved - half, moved + half};
}

void ShapeInfoAABB::transform(const KxMatrix& m) { transformTo(this, m); }

f32 ShapeInfoAABB::getDecayRate(const KxVector3& p) const {
  KxVector3 k(mDecay, mDecay, mDecay);
  // With one rate of 1 or more the core would fill the box and leave no band to fade in, so a
  // plain inside test decides.
  if (mIsEnableExtendedDecay) k = {mDecay, mDecayY, mDecayZ};
  else if (mDecay >= 1) return isHitPoint(p) ? 1.0f : 0.0f;
  const KxVector3 c = getCenterPos(), lo = mAABB.minpos - c, hi = mAABB.maxpos - c;
  // Each corner is scaled as an offset from the centre: an x range of -2 to 2 with a rate of 0.5
  // gives a core from -1 to 1.
  const KxAABB core{c + KxVector3(lo.x * k.x, lo.y * k.y, lo.z * k.z),
                    c + KxVector3(hi.x * k.x, hi.y * k.y, hi.z * k.z)};
  KxVector3 q;
  const f32 u = getClosestPointAABB(core, p, q);
  // Points in the core get full strength. The negated test also catches a NaN distance, which
  // fails both comparisons and gives 0, and it keeps a zero-length vector from being normalized
  // below.
  if (!(u > 0)) return u <= 0 ? 1.0f : 0.0f;
  // Backwards from q through p: the slab entry lies on p's side of the outer box.
  const KxRay ray{q, (q - p).normalized()};
  f32 t = 0;
  if (!isHitAABBRayContact(mAABB, ray, nullptr, &t)) return 0.0f;
  // The dot product is the squared length from q to the outer face. In the example above, a point
  // at x = 1.5 level with the centre has q at 1 and the face at 2, so that length is 1.
  return getStraightDecay(u, (ray.dir * t).dot(ray.dir * t));
}

}  // namespace nZone
