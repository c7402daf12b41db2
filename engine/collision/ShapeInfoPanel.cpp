/*
 * Treats four corners as two triangles sharing the V1-V3 edge and answers the point, segment and
 * geometry tests by asking both. The corner order is the zone's only state here, and it decides
 * the split, the winding and the centre. Two property events change that order without moving a
 * corner. The To versions write into a target of the same class, and rotate and transform reuse
 * them with this panel as the target.
 */
#include "engine/collision/ShapeInfoPanel.h"

#include <cmath>
#include <utility>

#include "engine/core/KxPropertyList.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeomTriangleContact.h"
#include "engine/geometry/KxGeometry.h"

namespace nZone {

namespace {
constexpr u16 kEventFlags = KX_PROP_NO_SAVE | KX_PROP_TOOL_0008;
}

void ShapeInfoPanel::registerProperties(KxPropertyList* list) {
  ShapeInfoBase::registerProperties(list);
  list->addEvent("Direction reversal", this, &ShapeInfoPanel::reverseDirection, kEventFlags);
  list->addArray<KX_PROP_VECTOR3>("mVertex", this, mVertex, 4);
  list->addEvent("Shift Diagonal", this, &ShapeInfoPanel::shiftDiagonal, kEventFlags);
}

bool ShapeInfoPanel::copy(const ShapeInfoBase* other) {
  if (!ShapeInfoBase::copy(other)) return false;
  const auto& o = static_cast<const ShapeInfoPanel&>(*other);
  for (u32 i = 0; i < 4; ++i) mVertex[i] = o.mVertex[i];
  return true;
}

// Turns A from (V3, V0, V1) into (V1, V0, V3) and B in the same way. The diagonal and the centre
// stay as they are, and a second call restores the order.
void ShapeInfoPanel::reverseDirection() { std::swap(mVertex[1], mVertex[3]); }

// Corners a, b, c, d become d, a, b, c, so the shared edge runs a-c instead of b-d while the
// winding stays. The centre is the middle of that edge, so it can move if the corners form no
// parallelogram. Two calls bring back the first split.
void ShapeInfoPanel::shiftDiagonal() {
  const KxVector3 last = mVertex[3];
  mVertex[3] = mVertex[2];
  mVertex[2] = mVertex[1];
  mVertex[1] = mVertex[0];
  mVertex[0] = last;
}

bool ShapeInfoPanel::isHitPoint(const KxVector3& p) const {
  return isHitTrianglePoint(getTriangleA(), p, true, 0.001f) || isHitTrianglePoint(getTriangleB(), p, true, 0.001f);
}

bool ShapeInfoPanel::isHitLineSegment(const KxLineSegment& s) const {
  return isHitSegmentTriangle(getTriangleA(), s) || isHitSegmentTriangle(getTriangleB(), s);
}

// A null geometry never hits.
bool ShapeInfoPanel::isHitGeometry(const KxGeometry* g) const {
  return g && (g->isHit(getTriangleA()) || g->isHit(getTriangleB()));
}

bool ShapeInfoPanel::isHitContactPoint(const KxVector3& p, KxGeomContact* out) const {
  KxGeomContact a, b;
  // Both tests run before the results are joined, because the comparison below needs both contacts
  // even when A is already hit.
  const bool hitA = isHitTrianglePointContact(getTriangleA(), p, &a);
  const bool hitB = isHitTrianglePointContact(getTriangleB(), p, &b);
  // The nearer contact wins and a tie goes to A. It is handed out on a miss too, and out may be
  // null.
  if (out) *out = a.mDistance > b.mDistance ? b : a;
  return hitA || hitB;
}

bool ShapeInfoPanel::readBinary(KxStreamReader* reader) {
  u8 raw[PanelRecord::SIZE];
  if (!readRecord(reader, raw, PanelRecord::SIZE)) return false;
  // Corners lie 16 bytes apart after the 5 common ones, so V2 starts at 37.
  for (u32 i = 0; i < 4; ++i) mVertex[i] = record::getPoint(raw, PanelRecord::VERTEX + i * ShapeRecord::POINT_SIZE);
  return true;
}

void ShapeInfoPanel::writeBinary(KxStreamWriter* writer) {
  u8 raw[PanelRecord::SIZE];
  for (u32 i = 0; i < 4; ++i) record::putPoint(raw, PanelRecord::VERTEX + i * ShapeRecord::POINT_SIZE, mVertex[i]);
  writeRecord(writer, raw, PanelRecord::SIZE);
}

KxAABB ShapeInfoPanel::getAABB() const {
  // Starting from a corner instead of zero keeps the origin out of the box when the panel lies
  // away from it.
  KxAABB box{mVertex[0], mVertex[0]};
  for (const KxVector3& v : mVertex) {
    box.minpos = {std::fmin(box.minpos.x, v.x), std::fmin(box.minpos.y, v.y), std::fmin(box.minpos.z, v.z)};
    box.maxpos = {std::fmax(box.maxpos.x, v.x), std::fmax(box.maxpos.y, v.y), std::fmax(box.maxpos.z, v.z)};
  }
  return box;
}

KxSphere ShapeInfoPanel::getBoundingSphere() const {
  const KxVector3 c = getCenterPos();
  f32 r2 = 0;
  // Compares squared lengths and takes one root at the end. The default panel has its centre at
  // the origin and r2 = 5000, a radius of about 70.7. As the centre is the diagonal's middle, the
  // sphere need not be the smallest one.
  for (const KxVector3& v : mVertex) r2 = std::fmax(r2, (v - c).dot(v - c));
  return {c.x, c.y, c.z, std::sqrt(r2)};
}

void ShapeInfoPanel::offset(const KxVector3& move) {
  for (KxVector3& v : mVertex) v = v + move;
}

void ShapeInfoPanel::offsetTo(ShapeInfoBase* target, const KxVector3& move) const {
  if (!isSameClass(target)) return;
  auto& t = static_cast<ShapeInfoPanel&>(*target);
  for (u32 i = 0; i < 4; ++i) t.mVertex[i] = mVertex[i] + move;
}

void ShapeInfoPanel::rotateTo(ShapeInfoBase* target, const KxMatrix& m) const {
  if (!isSameClass(target)) return;
  auto& t = static_cast<ShapeInfoPanel&>(*target);
  // Taken once, before any corner is written: when the target is this panel, a centre read later
  // would already have moved.
  const KxVector3 c = getCenterPos();
  KxVector3 v[4];
  for (u32 i = 0; i < 4; ++i) v[i] = c + m.transformNormal(mVertex[i] - c);
  for (u32 i = 0; i < 4; ++i) t.mVertex[i] = v[i];
}

void ShapeInfoPanel::rotate(const KxMatrix& m) { rotateTo(this, m); }

void ShapeInfoPanel::transformTo(ShapeInfoBase* target, const KxMatrix& m) const {
  if (!isSameClass(target)) return;
  auto& t = static_cast<ShapeInfoPanel&>(*target);
  // Each corner depends only on itself, so writing in place is fine when the target is this panel.
  for (u32 i = 0; i < 4; ++i) t.mVertex[i] = m.transformCoord(mVertex[i]);
}

void ShapeInfoPanel::transform(const KxMatrix& m) { transformTo(this, m); }

}  // namespace nZone
