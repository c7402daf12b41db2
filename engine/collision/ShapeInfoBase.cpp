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
  if (!isSameClass(other)) return false;
  mDecay = other->mDecay;
  return true;
}

bool ShapeInfoBase::isHitPoint(const KxVector3&) const { return false; }
bool ShapeInfoBase::isHitLineSegment(const KxLineSegment&) const { return false; }
bool ShapeInfoBase::isHitGeometry(const KxGeometry*) const { return false; }
bool ShapeInfoBase::isHitAABB(const KxAABB&) const { return false; }
bool ShapeInfoBase::isHitContactPoint(const KxVector3&, KxGeomContact*) const { return false; }

bool ShapeInfoBase::readBinary(KxStreamReader* reader) {
  if (!reader || !reader->hasBytes(ShapeRecord::SIZE)) return false;
  u8 raw[ShapeRecord::SIZE];
  reader->read(raw, ShapeRecord::SIZE);
  f32 decay;
  std::memcpy(&decay, raw + ShapeRecord::DECAY, 4);
  // A NaN here would make every weight NaN; 1 is the hard step.
  mDecay = std::isfinite(decay) ? decay : 1.0f;
  mIsNativeData = raw[ShapeRecord::NATIVE_FLAG] == 1;
  return true;
}

void ShapeInfoBase::writeBinary(KxStreamWriter* writer) {
  if (!writer) return;
  u8 raw[ShapeRecord::SIZE];
  std::memcpy(raw + ShapeRecord::DECAY, &mDecay, 4);
  raw[ShapeRecord::NATIVE_FLAG] = mIsNativeData ? 1 : 0;
  writer->write(raw, ShapeRecord::SIZE);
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

KxMatrix ShapeInfoBase::getEulerMatrix(const KxVector3& angles) {
  KxMatrix m;
  m.setRotationXYZ(angles.x, angles.y, angles.z, KxVector3());
  return m;
}

KxMatrix ShapeInfoBase::getQuatMatrix(const KxQuaternion& q, const KxVector3& pos) {
  const f32 x = q.x, y = q.y, z = q.z, w = q.w;
  return KxMatrix(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * z * w, 2 * x * z - 2 * y * w, 0,  //
                  2 * x * y - 2 * z * w, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * x * w, 0,  //
                  2 * x * z + 2 * y * w, 2 * y * z - 2 * x * w, 1 - 2 * x * x - 2 * y * y, 0,  //
                  pos.x, pos.y, pos.z, 1);
}

}  // namespace nZone
