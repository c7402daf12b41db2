/*
 * Treats the zone as a stack of horizontal discs whose radius runs linearly from mBottomRadius to
 * mTopRadius, so the point tests reduce to a height fraction and a distance from the vertical
 * axis. The contact and the weight divide by mHeight, which is why loading and transforming set it
 * through setHeight. Segment and geometry tests and the rotations are not overridden, so the
 * base's false and its empty moves apply.
 */
#include "engine/collision/ShapeInfoCone.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeometry.h"

namespace nZone {

namespace {

// Compared with the squared sine of the side's angle to the vertical, so it marks sides within
// about 1.8 degrees of upright; the line helper gets the same value.
constexpr f32 kParallel = 0.001f;

// The largest basis row's length, as the primitives grow their radii.
f32 radiusScale(const KxMatrix& m) {
  KxGeomSphere g;
  // With a radius of 1 the transformed radius is itself the scale factor.
  g.mSphere = {0, 0, 0, 1};
  g.transform(&g, m);
  return g.mSphere.r;
}

}  // namespace

void ShapeInfoCone::registerProperties(KxPropertyList* list) {
  ShapeInfoBase::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mPos", this, &mPos);
  // Goes through the accessors so that a height set as a property is clamped too.
  list->addAccessor<KX_PROP_F32>("mHeight", this, &ShapeInfoCone::getHeight, &ShapeInfoCone::setHeight);
  list->addField<KX_PROP_F32>("mTopRadius", this, &mTopRadius);
  list->addField<KX_PROP_F32>("mBottomRadius", this, &mBottomRadius);
}

bool ShapeInfoCone::copy(const ShapeInfoBase* other) {
  if (!ShapeInfoBase::copy(other)) return false;
  const auto& o = static_cast<const ShapeInfoCone&>(*other);
  mPos = o.mPos;
  mHeight = o.mHeight;
  mTopRadius = o.mTopRadius;
  mBottomRadius = o.mBottomRadius;
  return true;
}

// A NaN fails the comparison and becomes MIN_HEIGHT, as do zero and negative heights.
void ShapeInfoCone::setHeight(f32 height) { mHeight = height > MIN_HEIGHT ? height : MIN_HEIGHT; }

bool ShapeInfoCone::isHitPoint(const KxVector3& p) const {
  const f32 y0 = mPos.y, h = mHeight;
  if (p.y < y0 || p.y > y0 + h) return false;
  const f32 dx = p.x - mPos.x, dz = p.z - mPos.z, d2 = dx * dx + dz * dz, big = getLargerRadius();
  if (d2 > big * big) return false;
  if (h <= KX_FLT_EPSILON) return true;
  // With radii 50 and 100 and height 100, a point halfway up is tested against 75.
  const f32 r = mBottomRadius + (mTopRadius - mBottomRadius) * (p.y - y0) / h;
  return d2 <= r * r;
}

bool ShapeInfoCone::isHitContactPoint(const KxVector3& q, KxGeomContact* out) const {
  KxGeomContact local;
  // A null out still gets a record to fill, so the code below needs no null checks.
  KxGeomContact& c = out ? *out : local;
  const f32 y0 = mPos.y, y1 = y0 + mHeight, cx = mPos.x, cz = mPos.z, dx = q.x - cx, dz = q.z - cz;
  // s is the chosen surface point. The normal runs from s to q, so it points inward for a point
  // inside, where distance is zero or negative.
  auto finish = [&](const KxVector3& s, f32 distance, bool hit) {
    c.mPos = s;
    c.mNormal = (q - s).normalized();
    c.mDistance = distance;
    c.mTravel = 0;
    c.mHit = hit;
    return hit;
  };
  // Beyond a cap's level the contact is straight onto its disc, or on its rim when q lies farther
  // out. With the base at the origin and the default sizes, q = (130, 140, 0) gets s = (100, 100,
  // 0) and distance 50.
  if (q.y > y1 || q.y < y0) {
    const bool above = q.y > y1;
    const f32 R = above ? mTopRadius : mBottomRadius, cap = above ? y1 : y0;
    const f32 t = std::sqrt(dx * dx + dz * dz);
    KxVector3 s(q.x, cap, q.z);
    if (t > R) {
      // t can be this small here just when R is smaller still; 1 then replaces a reciprocal that
      // could divide by zero.
      const f32 k = t < KX_FLT_EPSILON ? 1.0f : 1.0f / t;
      s = {cx + R * dx * k, cap, cz + R * dz * k};
    }
    return finish(s, (q - s).length(), false);
  }
  const KxVector3 u = KxVector3(dx, 0, dz).normalized();
  const f32 w = std::sqrt(dx * dx + dz * dz), f = (q.y - y0) / mHeight;
  // D is the radius at q's height and o the horizontal gap to the side, negative inside. For the
  // default sizes and q = (70, 50, 0), D is 75, o is -5 and side is (75, 50, 0).
  const f32 D = mBottomRadius + f * (mTopRadius - mBottomRadius), o = w - D;
  const KxVector3 side = q - u * o;
  if (w > D) return finish(side, o, false);
  KxVector3 best = side;
  f32 bestDistance = o;
  // Between the two radii a vertical through q crosses the slanted side once. H is measured
  // downward, so a positive H means the side is below q. In the example above the side has radius
  // 70 at height 40: H is 10, the candidate scores -10, and the side at -5 wins.
  if (w > getSmallerRadius()) {
    // Under or over the slanted side: straight up or down to it, or to a cap.
    const KxVector3 rim = KxVector3(cx, y0, cz) + u * mBottomRadius;
    const KxLine vertical{q, {0, -1, 0}}, slant{rim, (side - rim).normalized()};
    f32 H = 0;
    bool meets = true;
    const f32 along = slant.dir.y;
    if (1 - along * along > kParallel) {
      getDistSqLineLine(vertical, slant, &H, nullptr, kParallel);
    } else {
      // So steep a side lies within the helper's parallel band, where its
      // parameter would put q on the side: meet it in q's radial plane.
      const f32 dr = D - mBottomRadius;
      // With no change of radius up to q's height there is no crossing, and the side contact
      // stands.
      meets = std::fabs(dr) > 0;
      if (meets) H = q.y - (y0 + (q.y - y0) * (w - mBottomRadius) / dr);
    }
    KxVector3 candidate;
    f32 distance = o;
    if (meets && H > 0) {
      if (H < y1 - q.y) candidate = {q.x, q.y - H, q.z}, distance = -H;
      else candidate = {q.x, y1, q.z}, distance = -(y1 - q.y);
    } else if (meets) {
      if (H > y0 - q.y) candidate = {q.x, q.y - H, q.z}, distance = H;
      else candidate = {q.x, y0, q.z}, distance = y0 - q.y;
    }
    // Inside distances are negative, so the larger one is the nearer surface.
    if (distance > o) best = candidate, bestDistance = distance;
  } else if (f <= 0.5f) {
    // Within the smaller radius a vertical leaves through the caps, so the lower half tries the
    // bottom and the upper half the top.
    if (y0 - q.y > o) best = {q.x, y0, q.z}, bestDistance = y0 - q.y;
  } else if (o < -(y1 - q.y)) {
    best = {q.x, y1, q.z}, bestDistance = -(y1 - q.y);
  }
  return finish(best, bestDistance, true);
}

bool ShapeInfoCone::isHitAABB(const KxAABB& box) const { return isBoxOverlap(getAABB(), box); }

bool ShapeInfoCone::readBinary(KxStreamReader* reader) {
  using namespace record;
  u8 raw[ConeRecord::SIZE];
  if (!readRecord(reader, raw, ConeRecord::SIZE)) return false;
  // A height of 0 would divide the contact and the weight by 0.
  setHeight(kxReadF32(raw + ConeRecord::HEIGHT));
  mTopRadius = kxReadF32(raw + ConeRecord::TOP_RADIUS);
  mPos = getPoint(raw, ConeRecord::POS);
  mBottomRadius = kxReadF32(raw + ConeRecord::BOTTOM_RADIUS);
  return true;
}

void ShapeInfoCone::writeBinary(KxStreamWriter* writer) {
  using namespace record;
  // Needs no zeroing: the puts below and the base part together cover all 33 bytes.
  u8 raw[ConeRecord::SIZE];
  putF32(raw, ConeRecord::HEIGHT, mHeight);
  putF32(raw, ConeRecord::TOP_RADIUS, mTopRadius);
  putPoint(raw, ConeRecord::POS, mPos);
  putF32(raw, ConeRecord::BOTTOM_RADIUS, mBottomRadius);
  writeRecord(writer, raw, ConeRecord::SIZE);
}

KxAABB ShapeInfoCone::getAABB() const {
  const f32 R = getLargerRadius();
  return {mPos - KxVector3(R, 0, R), mPos + KxVector3(R, mHeight, R)};
}

KxSphere ShapeInfoCone::getBoundingSphere() const {
  const KxVector3 c = getCenterPos();
  // A bound rather than the tightest sphere: the default sizes give 150, while the farthest rim is
  // about 112 from the centre.
  return {c.x, c.y, c.z, getLargerRadius() + mHeight * 0.5f};
}

void ShapeInfoCone::offsetTo(ShapeInfoBase* target, const KxVector3& move) const {
  if (!isSameClass(target)) return;
  static_cast<ShapeInfoCone&>(*target).mPos = mPos + move;
}

void ShapeInfoCone::transformTo(ShapeInfoBase* target, const KxMatrix& m) const {
  if (!isSameClass(target)) return;
  auto& t = static_cast<ShapeInfoCone&>(*target);
  // Both centres are taken before t is written, since t may be this shape. The new height is their
  // vertical difference alone, so a tilt of 60 degrees halves it.
  const KxVector3 base = m.transformCoord(mPos), top = m.transformCoord(mPos + KxVector3(0, mHeight, 0));
  const f32 s = radiusScale(m);
  t.mPos = base;
  // A flattening matrix would leave no height to divide by.
  t.setHeight(std::fabs(top.y - base.y));
  t.mTopRadius = mTopRadius * s;
  t.mBottomRadius = mBottomRadius * s;
}

void ShapeInfoCone::transform(const KxMatrix& m) { transformTo(this, m); }

f32 ShapeInfoCone::getDecayRate(const KxVector3& p) const {
  const f32 f = (p.y - mPos.y) / mHeight;
  // Core and outer radius are both taken at p's height. Halfway up the default cone with mDecay
  // 0.5 they are 37.5 and 75, so a point 60 from the axis weighs 1 - 22.5 / 37.5 = 0.4.
  const f32 ri = (1 - f) * mDecay * mBottomRadius + f * mDecay * mTopRadius;
  const f32 R = (1 - f) * mBottomRadius + f * mTopRadius;
  // A radius of 0 or less from a record leaves no band to grade.
  if (mDecay >= 1 || !(R - ri > 0)) return isHitPoint(p) ? 1.0f : 0.0f;
  const f32 F = getClosestPointSegment({mPos, mPos + KxVector3(0, mHeight, 0)}, p, nullptr);
  if (F <= ri * ri) return 1.0f;
  // No outer test is needed before this, because the helper returns 0 from R outward.
  return getRadialDecay(std::sqrt(F), ri, R);
}

}  // namespace nZone
