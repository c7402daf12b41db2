/*
 * Holds the plumbing the concrete shapes build on, beside defaults that hit nothing and move
 * nothing. A derived reader passes its record size to readRecord, which fills the buffer and takes
 * the base part, then decodes its own part; a derived writer fills its own part first and lets
 * writeRecord add the base part and send the whole. The Euler and quaternion forms build a matrix
 * and call the virtual rotate or transform, so a class that overrides just the matrix forms gets
 * them too.
 */
#include "engine/collision/ShapeInfoBase.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"

namespace nZone {

void ShapeInfoBase::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("mIsNativeData", this, &mIsNativeData, KX_PROP_NO_TABLE);
  // Computed, so not stored: the getter and setter are the virtual slots.
  list->addAccessor<KX_PROP_VECTOR3>("CenterPos", this, &ShapeInfoBase::getCenterPos, &ShapeInfoBase::setCenterPos,
                                     KX_PROP_NO_SAVE);
  list->addField<KX_PROP_F32>("mDecay", this, &mDecay);
}

bool ShapeInfoBase::copy(const ShapeInfoBase* other) {
  // Overrides call this first and static_cast the source once it returns true, so the class test
  // must stay ahead of the assignment.
  if (!isSameClass(other)) return false;
  mDecay = other->mDecay;
  return true;
}

bool ShapeInfoBase::isHitPoint(const KxVector3&) const { return false; }
bool ShapeInfoBase::isHitLineSegment(const KxLineSegment&) const { return false; }
bool ShapeInfoBase::isHitGeometry(const KxGeometry*) const { return false; }
bool ShapeInfoBase::isHitAABB(const KxAABB&) const { return false; }
bool ShapeInfoBase::isHitContactPoint(const KxVector3&, KxGeomContact*) const { return false; }

bool ShapeInfoBase::readRecord(KxStreamReader* reader, u8* raw, u32 size) {
  // The whole record's length is tested up front, so a short stream fails before raw or a member
  // is written.
  if (!reader || !reader->hasBytes(size)) return false;
  reader->read(raw, size);
  const f32 decay = kxReadF32(raw + ShapeRecord::DECAY);
  // A NaN here would make every weight NaN; 1 is the hard step.
  mDecay = std::isfinite(decay) ? decay : 1.0f;
  mIsNativeData = raw[ShapeRecord::NATIVE_FLAG] == 1;
  return true;
}

void ShapeInfoBase::writeRecord(KxStreamWriter* writer, u8* raw, u32 size) const {
  if (!writer) return;
  // The caller must already have filled raw from ShapeRecord::SIZE up to size; just the first five
  // bytes are set here.
  record::putF32(raw, ShapeRecord::DECAY, mDecay);
  raw[ShapeRecord::NATIVE_FLAG] = mIsNativeData ? 1 : 0;
  writer->write(raw, size);
}

bool ShapeInfoBase::readBinary(KxStreamReader* reader) {
  u8 raw[ShapeRecord::SIZE];
  return readRecord(reader, raw, ShapeRecord::SIZE);
}

void ShapeInfoBase::writeBinary(KxStreamWriter* writer) {
  u8 raw[ShapeRecord::SIZE];
  writeRecord(writer, raw, ShapeRecord::SIZE);
}

KxAABB ShapeInfoBase::getAABB() const { return {}; }
KxSphere ShapeInfoBase::getBoundingSphere() const { return {0, 50, 0, 50}; }
KxVector3 ShapeInfoBase::getCenterPos() const { return {0, 50, 0}; }
void ShapeInfoBase::setCenterPos(const KxVector3&) {}
void ShapeInfoBase::offset(const KxVector3&) {}
void ShapeInfoBase::offsetTo(ShapeInfoBase*, const KxVector3&) const {}
void ShapeInfoBase::rotate(const KxMatrix&) {}
void ShapeInfoBase::rotateTo(ShapeInfoBase*, const KxMatrix&) const {}
void ShapeInfoBase::rotateEuler(const KxVector3& angles) { rotate(getEulerMatrix(angles)); }
void ShapeInfoBase::rotateEulerTo(ShapeInfoBase* target, const KxVector3& angles) const {
  rotateTo(target, getEulerMatrix(angles));
}
void ShapeInfoBase::transform(const KxMatrix&) {}
void ShapeInfoBase::transformTo(ShapeInfoBase*, const KxMatrix&) const {}

void ShapeInfoBase::transformEuler(const KxVector3& angles, const KxVector3& pos) {
  KxMatrix m;
  m.setRotationXYZ(angles.x, angles.y, angles.z, pos);
  transform(m);
}

void ShapeInfoBase::transformEulerTo(ShapeInfoBase* target, const KxVector3& angles, const KxVector3& pos) const {
  KxMatrix m;
  m.setRotationXYZ(angles.x, angles.y, angles.z, pos);
  transformTo(target, m);
}

void ShapeInfoBase::transformQuat(const KxQuaternion& q, const KxVector3& pos) { transform(getQuatMatrix(q, pos)); }
void ShapeInfoBase::transformQuatTo(ShapeInfoBase* target, const KxQuaternion& q, const KxVector3& pos) const {
  transformTo(target, getQuatMatrix(q, pos));
}

f32 ShapeInfoBase::getDecayRate(const KxVector3&) const { return 0; }

bool ShapeInfoBase::isInsideBox(const KxAABB& b, const KxVector3& p) {
  return b.minpos.x <= p.x && p.x <= b.maxpos.x && b.minpos.y <= p.y && p.y <= b.maxpos.y && b.minpos.z <= p.z &&
         p.z <= b.maxpos.z;
}

bool ShapeInfoBase::isBoxOverlap(const KxAABB& a, const KxAABB& b) {
  return !(a.minpos.x > b.maxpos.x) && !(a.maxpos.x < b.minpos.x) && !(a.minpos.y > b.maxpos.y) &&
         !(a.maxpos.y < b.minpos.y) && !(a.minpos.z > b.maxpos.z) && !(a.maxpos.z < b.minpos.z);
}

f32 ShapeInfoBase::getStraightDecay(f32 distSq, f32 spanSq) {
  // Both tests are negated so that a NaN ends here with 0, and they keep a zero span out of the
  // division. For distSq 9 and spanSq 36 the weight is 1 - 3 / 6 = 0.5.
  if (!(distSq < spanSq) || !(spanSq > 0)) return 0.0f;
  const f32 w = 1.0f - std::sqrt(distSq) / std::sqrt(spanSq);
  return w > 0 ? w : 0.0f;
}

f32 ShapeInfoBase::getRadialDecay(f32 dist, f32 inner, f32 outer) {
  // With inner 20, outer 50 and dist 35 this is 1 - 15 / 30 = 0.5. Nearer than inner it exceeds 1
  // and past outer it is negative, hence the two clamps; the first also turns a NaN into 0.
  const f32 w = 1.0f - (dist - inner) / (outer - inner);
  if (!(w > 0)) return 0.0f;
  return w < 1 ? w : 1.0f;
}

KxMatrix ShapeInfoBase::getEulerMatrix(const KxVector3& angles) {
  KxMatrix m;
  m.setRotationXYZ(angles.x, angles.y, angles.z, KxVector3());
  return m;
}

KxMatrix ShapeInfoBase::getQuatMatrix(const KxQuaternion& q, const KxVector3& pos) {
  const f32 x = q.x, y = q.y, z = q.z, w = q.w;
  // Row 0 is where the x axis goes: a quarter turn about z has z = w = 0.7071, which makes that
  // row (0, 1, 0). A quaternion not of unit length gives rows that are not orthonormal.
  return KxMatrix(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * z * w, 2 * x * z - 2 * y * w, 0,  //
                  2 * x * y - 2 * z * w, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * x * w, 0,  //
                  2 * x * z + 2 * y * w, 2 * y * z - 2 * x * w, 1 - 2 * x * x - 2 * y * y, 0,  //
                  pos.x, pos.y, pos.z, 1);
}

}  // namespace nZone
