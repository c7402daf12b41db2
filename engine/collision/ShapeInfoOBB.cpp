/*
 * Tests points, segments, boxes and other geometry against a box held as one matrix plus half
 * sizes, and moves, turns, scales and stores that box. The hit tests pass mOBB straight to the
 * geometry helpers, while the bounds and transformTo go through a temporary primitive made from
 * it. rotate and transform call their To versions with this zone as the target, so those finish
 * the result before storing it. The decay fields shape the weight from getDecayRate; the hit tests
 * ignore them.
 */
#include "engine/collision/ShapeInfoOBB.h"

#include <cmath>

#include "engine/collision/nCollisionMath.h"
#include "engine/core/KxPropertyList.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomOBBContact.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeometry.h"

namespace nZone {

namespace {

// The box as the primitive, whose bounds and transform are the oriented box's.
KxGeomOBB primitiveOf(const KxOBB& box) {
  // Holds a copy, so transforming the primitive leaves the zone alone until transformTo stores the
  // result.
  KxGeomOBB g;
  g.mOBB = box;
  return g;
}

using nCollisionMath::rowOf;

// The axis rows turned by rows 0-2 of m; the centre row stays.
KxMatrix turned(const KxMatrix& coord, const KxMatrix& m) {
  KxMatrix r = coord;
  for (u32 i = 0; i < 3; ++i) {
    const f32* row = coord.m[i];
    // The axis rows carry 0 in their fourth lane, so row 3 of m, its translation, adds nothing to
    // them.
    for (u32 j = 0; j < 4; ++j)
      r.m[i][j] = row[0] * m.m[0][j] + row[1] * m.m[1][j] + row[2] * m.m[2][j] + row[3] * m.m[3][j];
  }
  return r;
}

}  // namespace

// With the centre at y 50 and half sizes of 50, the default box stands on the origin and spans y 0
// to 100.
ShapeInfoOBB::ShapeInfoOBB() {
  mOBB.coord = KxMatrix::IDENTITY;
  mOBB.coord.m[3][1] = 50;
  mOBB.extent = {50, 50, 50};
}

void ShapeInfoOBB::registerProperties(KxPropertyList* list) {
  ShapeInfoBase::registerProperties(list);
  list->addField<KX_PROP_BOOL>("mIsEnableExtendedDecay", this, &mIsEnableExtendedDecay);
  // The X factor is the inherited mDecay under a second name. The entries marked as not saved here
  // show values that are held elsewhere: Height follows extent.y, and mOBB repeats the extent and
  // coord above it.
  list->addField<KX_PROP_F32>("mDecayX", this, &mDecay, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_F32>("mDecayY", this, &mDecayY);
  list->addField<KX_PROP_F32>("mDecayZ", this, &mDecayZ);
  list->addAccessor<KX_PROP_F32>("Height", this, &ShapeInfoOBB::getHeight, &ShapeInfoOBB::setHeight, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_VECTOR3>("mOBB.extent", this, &mOBB.extent);
  list->addField<KX_PROP_MATRIX44>("mOBB.coord", this, &mOBB.coord);
  list->addField<KX_PROP_OBB>("mOBB", this, &mOBB, KX_PROP_NO_SAVE);
}

bool ShapeInfoOBB::copy(const ShapeInfoBase* other) {
  if (!ShapeInfoBase::copy(other)) return false;
  const auto& o = static_cast<const ShapeInfoOBB&>(*other);
  mOBB = o.mOBB;
  mDecayY = o.mDecayY;
  mDecayZ = o.mDecayZ;
  mIsEnableExtendedDecay = o.mIsEnableExtendedDecay;
  return true;
}

bool ShapeInfoOBB::isHitPoint(const KxVector3& p) const { return isHitOBBPoint(mOBB, p); }
bool ShapeInfoOBB::isHitLineSegment(const KxLineSegment& s) const { return isHitSegmentOBB(mOBB, s); }
bool ShapeInfoOBB::isHitGeometry(const KxGeometry* g) const { return g && g->isHit(mOBB); }
bool ShapeInfoOBB::isHitAABB(const KxAABB& box) const { return isHitOBBAABB(mOBB, box); }
bool ShapeInfoOBB::isHitContactPoint(const KxVector3& p, KxGeomContact* out) const {
  return isHitOBBPointContact(mOBB, p, out);
}

bool ShapeInfoOBB::readBinary(KxStreamReader* reader) {
  using namespace record;
  u8 raw[OBBRecord::SIZE];
  if (!readRecord(reader, raw, OBBRecord::SIZE)) return false;
  // Rows lie 16 bytes apart but only three lanes are read from each. The centre's y, row 3 and
  // lane 1, is at 5 + 48 + 4 = 57.
  for (u32 i = 0; i < 4; ++i)
    for (u32 j = 0; j < 3; ++j) mOBB.coord.m[i][j] = kxReadF32(raw + OBBRecord::COORD + i * 16 + j * 4);
  // The fourth lanes are fixed: 0 on the axes, 1 on the centre.
  for (u32 i = 0; i < 4; ++i) mOBB.coord.m[i][3] = i == 3 ? 1.0f : 0.0f;
  mOBB.extent = getPoint(raw, OBBRecord::EXTENT);
  mDecayY = kxReadF32(raw + OBBRecord::DECAY_Y);
  mDecayZ = kxReadF32(raw + OBBRecord::DECAY_Z);
  // Any byte other than 1 loads as false.
  mIsEnableExtendedDecay = raw[OBBRecord::EXTENDED] == 1;
  return true;
}

void ShapeInfoOBB::writeBinary(KxStreamWriter* writer) {
  using namespace record;
  u8 raw[OBBRecord::SIZE];
  for (u32 i = 0; i < 4; ++i) {
    for (u32 j = 0; j < 3; ++j) putF32(raw, OBBRecord::COORD + i * 16 + j * 4, mOBB.coord.m[i][j]);
    // Writes the fixed lane value instead of the one in memory, so the record does not depend on
    // what a directly set matrix holds there.
    putF32(raw, OBBRecord::COORD + i * 16 + 12, i == 3 ? 1.0f : 0.0f);
  }
  putPoint(raw, OBBRecord::EXTENT, mOBB.extent);
  putF32(raw, OBBRecord::DECAY_Y, mDecayY);
  putF32(raw, OBBRecord::DECAY_Z, mDecayZ);
  raw[OBBRecord::EXTENDED] = mIsEnableExtendedDecay ? 1 : 0;
  writeRecord(writer, raw, OBBRecord::SIZE);
}

KxAABB ShapeInfoOBB::getAABB() const {
  KxAABB box;
  primitiveOf(mOBB).getAABB(&box);
  return box;
}

KxSphere ShapeInfoOBB::getBoundingSphere() const {
  KxSphere s;
  primitiveOf(mOBB).getBoundingSphere(&s);
  return s;
}

KxVector3 ShapeInfoOBB::getCenterPos() const { return rowOf(mOBB.coord, 3); }

void ShapeInfoOBB::setCenterPos(const KxVector3& c) {
  mOBB.coord.m[3][0] = c.x;
  mOBB.coord.m[3][1] = c.y;
  mOBB.coord.m[3][2] = c.z;
}

void ShapeInfoOBB::offset(const KxVector3& move) { setCenterPos(getCenterPos() + move); }

// The target receives the whole box but keeps its own decay fields, as it does in rotateTo and
// transformTo.
void ShapeInfoOBB::offsetTo(ShapeInfoBase* target, const KxVector3& move) const {
  if (!isSameClass(target)) return;
  auto& t = static_cast<ShapeInfoOBB&>(*target);
  t.mOBB = mOBB;
  t.setCenterPos(getCenterPos() + move);
}

void ShapeInfoOBB::rotateTo(ShapeInfoBase* target, const KxMatrix& m) const {
  if (!isSameClass(target)) return;
  auto& t = static_cast<ShapeInfoOBB&>(*target);
  KxMatrix r = turned(mOBB.coord, m);
  for (u32 j = 0; j < 4; ++j) r.m[3][j] = mOBB.coord.m[3][j];
  t.mOBB.coord = r;
  // The half sizes pass through unchanged, so m has to be a pure rotation. A scale in it would end
  // up in the axis rows, which setHeight takes to have unit length.
  t.mOBB.extent = {mOBB.extent.x, mOBB.extent.y, mOBB.extent.z};
}

void ShapeInfoOBB::rotate(const KxMatrix& m) { rotateTo(this, m); }

void ShapeInfoOBB::transformTo(ShapeInfoBase* target, const KxMatrix& m) const {
  if (!isSameClass(target)) return;
  KxGeomOBB g = primitiveOf(mOBB);
  g.transform(&g, m);
  static_cast<ShapeInfoOBB&>(*target).mOBB = g.mOBB;
}

void ShapeInfoOBB::transform(const KxMatrix& m) { transformTo(this, m); }

void ShapeInfoOBB::setHeight(f32 h) {
  // The self-comparison is false only for NaN, which would otherwise spread into the centre. Zero
  // is accepted and flattens the box.
  if (h < 0 || !(h == h)) return;
  const f32 a = h - 2 * mOBB.extent.y;
  const KxVector3 axis = rowOf(mOBB.coord, 1);
  // The centre moves by half the growth along the box's own Y axis, and must do so before extent.y
  // is overwritten. Going from height 100 to 150 on the default box gives a = 50, centre y 75 and
  // extent.y 75, so the lower face stays at y 0.
  setCenterPos(getCenterPos() + axis * (a * 0.5f));
  mOBB.extent.y = h * 0.5f;
}

f32 ShapeInfoOBB::getDecayRate(const KxVector3& p) const {
  // Without a graded band the weight is a plain inside test. Extended decay skips this shortcut
  // even when mDecay is 1, because Y or Z may still have a band.
  if (mDecay >= 1 && !mIsEnableExtendedDecay) return isHitPoint(p) ? 1.0f : 0.0f;
  const f32 ky = mIsEnableExtendedDecay ? mDecayY : mDecay, kz = mIsEnableExtendedDecay ? mDecayZ : mDecay;
  KxOBB core = mOBB;
  // The core is the part with full weight, on the same centre and axes. With half sizes of 50,
  // mDecay 0.5, mDecayY 0.8 and mDecayZ 1, it is 25, 40, 50 in extended mode and 25 on each axis
  // otherwise.
  core.extent = {mOBB.extent.x * mDecay, mOBB.extent.y * ky, mOBB.extent.z * kz};
  KxVector3 q;
  const f32 u = getClosestPointOBB(core, p, q);
  // Inside the core there is no direction to normalise, so the weight is settled here; a NaN
  // distance fails both comparisons and gives 0.
  if (!(u > 0)) return u <= 0 ? 1.0f : 0.0f;
  const KxRay ray{q, (q - p).normalized()};
  f32 t = 0;
  if (!isHitOBBRayContact(mOBB, ray, nullptr, &t)) return 0.0f;
  return getStraightDecay(u, (ray.dir * t).dot(ray.dir * t));
}

}  // namespace nZone
