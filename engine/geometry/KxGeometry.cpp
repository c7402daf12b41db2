#include "engine/geometry/KxGeometry.h"

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"

KX_DEFINE_DTI(KxGeometry, KxObject, KX_DTI_ABSTRACT);
KX_DEFINE_DTI(KxGeomConvex, KxGeometry, KX_DTI_ABSTRACT);
KX_DEFINE_DTI(KxGeomAABB, KxGeomConvex, 0);
KX_DEFINE_DTI(KxGeomCapsule, KxGeomConvex, 0);
KX_DEFINE_DTI(KxGeomLineSweptSphere, KxGeomCapsule, 0);
KX_DEFINE_DTI(KxGeomCylinder, KxGeomConvex, 0);
KX_DEFINE_DTI(KxGeomLineSegment, KxGeomConvex, 0);
KX_DEFINE_DTI(KxGeomLineSegment4, KxGeomConvex, 0);
KX_DEFINE_DTI(KxGeomOBB, KxGeomConvex, 0);
KX_DEFINE_DTI(KxGeomSphere, KxGeomConvex, 0);
KX_DEFINE_DTI(KxGeomTriangle, KxGeomConvex, 0);
KX_DEFINE_DTI(KxGeomAABB4, KxGeometry, 0);
KX_DEFINE_DTI(KxGeomLine, KxGeometry, 0);
KX_DEFINE_DTI(KxGeomPlane, KxGeometry, 0);
KX_DEFINE_DTI(KxGeomPlaneXZ, KxGeometry, 0);
KX_DEFINE_DTI(KxGeomRay, KxGeometry, 0);
KX_DEFINE_DTI(KxGeomRayY, KxGeometry, 0);

// A KxGeomPlaneXZ is nothing but its code and its one float: the dispatch
// hands partners' values around by these layouts.
static_assert(sizeof(KxGeomPlaneXZ) == 16);

namespace {

// ---- the binary forms ----

f32& lane(KxVector3& v, u32 i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.pad; }
const f32& lane(const KxVector3& v, u32 i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.pad; }
f32& lane(KxVector4& v, u32 i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }
const f32& lane(const KxVector4& v, u32 i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }

// Each lane x, y, z, w in turn, that lane of every vector given.
template <class F, class... V>
void lanes(F& f, V&... v) {
  for (u32 i = 0; i < 4; ++i) (f(lane(v, i)), ...);
}

// Each class's value order; V is the value type, const or not.
struct PointsOrder {  // line, ray, segment and triangle: their vectors lane by lane
  template <class V, class F>
  void operator()(V& v, F& f) const {
    if constexpr (requires { v.p2; }) lanes(f, v.p0, v.p1, v.p2);
    else if constexpr (requires { v.p0; }) lanes(f, v.p0, v.p1);
    else lanes(f, v.from, v.dir);
  }
};
struct AABBOrder {
  template <class V, class F>
  void operator()(V& v, F& f) const { lanes(f, v.minpos, v.maxpos); }
};
struct RoundOrder {  // capsule and cylinder
  template <class V, class F>
  void operator()(V& v, F& f) const {
    lanes(f, v.p0, v.p1);
    f(v.r);
  }
};
struct OBBOrder {  // each matrix row, then the same lane of extent
  template <class V, class F>
  void operator()(V& v, F& f) const {
    for (u32 row = 0; row < 4; ++row) {
      for (u32 i = 0; i < 4; ++i) f(v.coord.m[row][i]);
      f(lane(v.extent, row));
    }
  }
};
struct AABB4Order {  // box by box: min x, y, z, max x, y, z
  template <class V, class F>
  void operator()(V& v, F& f) const {
    for (u32 box = 0; box < 4; ++box)
      for (u32 row = 0; row < 6; ++row) f(lane(v.row[row], box));
  }
};
struct LineSegment4Order {  // component by component: p0, p1 of each segment
  template <class V, class F>
  void operator()(V& v, F& f) const {
    for (u32 c = 0; c < 3; ++c)
      for (u32 seg = 0; seg < 4; ++seg) {
        f(lane(v.row[c], seg));
        f(lane(v.row[c + 3], seg));
      }
  }
};
struct PlaneOrder {
  template <class V, class F>
  void operator()(V& v, F& f) const {
    f(v.nx);
    f(v.ny);
    f(v.nz);
    f(v.dist);
  }
};
struct PlaneXZOrder {
  template <class V, class F>
  void operator()(V& v, F& f) const { f(v.d); }
};
struct SphereOrder {
  template <class V, class F>
  void operator()(V& v, F& f) const {
    f(v.x);
    f(v.y);
    f(v.z);
    f(v.r);
  }
};
struct RayYOrder {  // dir twice: the second read wins
  template <class V, class F>
  void operator()(V& v, F& f) const {
    f(v.x);
    f(v.y);
    f(v.z);
    f(v.dir);
    f(v.dir);
  }
};

// The reader gives 0 past the end, so each value is checked to be there; the
// shape changes only when all were.
template <class T, class Order>
bool readValue(KxStreamReader* reader, T& value, Order order) {
  if (!reader) return false;
  T read = value;
  bool whole = true;
  auto one = [&](f32& x) {
    if (!whole || !reader->hasBytes(4)) {
      whole = false;
      return;
    }
    x = reader->readF32();
  };
  order(read, one);
  if (whole) value = read;
  return whole;
}

template <class T, class Order>
void writeValue(KxStreamWriter* writer, const T& value, Order order) {
  if (!writer) return;
  auto one = [&](const f32& x) { writer->writeF32(x); };
  order(value, one);
}

// "mType" can be read but never written: the dispatch trusts it.
constexpr u16 kTypeFlags = KX_PROP_NO_FILE | KX_PROP_NO_TABLE;
constexpr u16 kComponent = KX_PROP_NO_FILE;

}  // namespace

// ---- creation ----

KxGeometry* KxGeometry::createByType(u32 type) {
  switch (type) {
    case KX_GEOM_LINE:
      if (auto* g = new KxGeomLine) {
        g->mLine.dir = KxVector3(0, 1, 0);
        return g;
      }
      return nullptr;
    case KX_GEOM_LINE_SEGMENT:
      if (auto* g = new KxGeomLineSegment) {
        g->mLineSegment.p1 = KxVector3(100, 0, 0);
        return g;
      }
      return nullptr;
    case KX_GEOM_RAY:
      if (auto* g = new KxGeomRay) {
        g->mRay.dir = KxVector3(0, 1, 0);
        return g;
      }
      return nullptr;
    case KX_GEOM_PLANE:
      if (auto* g = new KxGeomPlane) {
        g->mPlane = {0, 1, 0, 0};  // through the origin
        return g;
      }
      return nullptr;
    case KX_GEOM_SPHERE:
      if (auto* g = new KxGeomSphere) {
        g->mSphere = {0, 0, 0, 100};
        return g;
      }
      return nullptr;
    case KX_GEOM_CAPSULE:
      if (auto* g = new KxGeomCapsule) {
        g->mCapsule = {KxVector3(0, 0, 0), KxVector3(0, 100, 0), 100};
        return g;
      }
      return nullptr;
    case KX_GEOM_AABB:
      if (auto* g = new KxGeomAABB) {
        g->mAABB = {KxVector3(-100, -100, -100), KxVector3(100, 100, 100)};
        return g;
      }
      return nullptr;
    case KX_GEOM_OBB:
      if (auto* g = new KxGeomOBB) {
        g->mOBB.coord = KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        g->mOBB.extent = KxVector3(100, 100, 100);
        return g;
      }
      return nullptr;
    case KX_GEOM_CYLINDER:
      if (auto* g = new KxGeomCylinder) {
        g->mCylinder = {KxVector3(0, 0, 0), KxVector3(0, 100, 0), 100};
        return g;
      }
      return nullptr;
    case KX_GEOM_TRIANGLE:
      if (auto* g = new KxGeomTriangle) {
        g->mTriangle = {KxVector3(0, 0, 0), KxVector3(0, 100, 0), KxVector3(100, 0, 0)};
        return g;
      }
      return nullptr;
    case KX_GEOM_LINE_SEGMENT4: return new KxGeomLineSegment4;
    case KX_GEOM_AABB4: return new KxGeomAABB4;
    case KX_GEOM_LINE_SWEPT_SPHERE:
      if (auto* g = new KxGeomLineSweptSphere) {
        g->mCapsule.r = 100;
        return g;
      }
      return nullptr;
    default: return nullptr;
  }
}

// ---- KxGeometry ----

void KxGeometry::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_U32>("mType", this, &KxGeometry::getType, nullptr, kTypeFlags);
}

bool KxGeometry::readBinary(KxStreamReader*) { return false; }
void KxGeometry::writeBinary(KxStreamWriter*) const {}
void KxGeometry::getAABB(KxAABB*) const {}
void KxGeometry::getBoundingSphere(KxSphere*) const {}
bool KxGeometry::isDegenerate() const { return false; }
void KxGeometry::transform(const KxGeometry*, const KxMatrix&) {}
void KxGeometry::copy(const KxGeometry*) {}

bool KxGeometry::isHit(const KxVector3&) const { return false; }
bool KxGeometry::isHit(const KxLine&) const { return false; }
bool KxGeometry::isHit(const KxRay&) const { return false; }
bool KxGeometry::isHit(const KxLineSegment&) const { return false; }
bool KxGeometry::isHit(const KxSphere&) const { return false; }
bool KxGeometry::isHit(const KxCapsule&) const { return false; }
bool KxGeometry::isHit(const KxAABB&) const { return false; }
bool KxGeometry::isHit(const KxOBB&) const { return false; }
bool KxGeometry::isHit(const KxPlane&) const { return false; }
bool KxGeometry::isHit(const KxPlaneXZ&) const { return false; }
bool KxGeometry::isHit(const KxTriangle&) const { return false; }
bool KxGeometry::isHit(const KxCylinder&) const { return false; }

bool KxGeometry::isHitContact(const KxVector3&, KxGeomContact*) const { return false; }
bool KxGeometry::isHitContact(const KxLine&, KxGeomContact*) const { return false; }
bool KxGeometry::isHitContact(const KxRay&, KxGeomContact*) const { return false; }
bool KxGeometry::isHitContact(const KxLineSegment&, KxGeomContact*) const { return false; }
bool KxGeometry::isHitContact(const KxSphere&, KxGeomContact*) const { return false; }
bool KxGeometry::isHitContact(const KxCapsule&, KxGeomContact*) const { return false; }
bool KxGeometry::isHitContact(const KxAABB&, KxGeomContact*) const { return false; }
bool KxGeometry::isHitContact(const KxOBB&, KxGeomContact*) const { return false; }
bool KxGeometry::isHitContact(const KxPlane&, KxGeomContact*) const { return false; }
bool KxGeometry::isHitContact(const KxPlaneXZ&, KxGeomContact*) const { return false; }
bool KxGeometry::isHitContact(const KxTriangle&, KxGeomContact*) const { return false; }

bool KxGeometry::getPenetration(const KxSphere&, KxGeomContact*) const { return false; }
bool KxGeometry::getPenetration(const KxCapsule&, KxGeomContact*) const { return false; }
bool KxGeometry::getPenetration(const KxAABB&, KxGeomContact*) const { return false; }
bool KxGeometry::getPenetration(const KxOBB&, KxGeomContact*) const { return false; }

bool KxGeometry::getContact(const KxSphere&, const KxVector3&, KxGeomContact*) const { return false; }
bool KxGeometry::getContact(const KxCapsule&, const KxVector3&, KxGeomContact*) const { return false; }
bool KxGeometry::getContact(const KxAABB&, const KxVector3&, KxGeomContact*) const { return false; }
bool KxGeometry::getContact(const KxOBB&, const KxVector3&, KxGeomContact*) const { return false; }
bool KxGeometry::getContact(const KxPlane&, const KxVector3&, KxGeomContact*) const { return false; }
bool KxGeometry::getContact(const KxPlaneXZ&, const KxVector3&, KxGeomContact*) const { return false; }
bool KxGeometry::getContact(const KxTriangle&, const KxVector3&, KxGeomContact*) const { return false; }

bool KxGeometry::sweep(const KxSphere&, const KxVector3&, const KxVector3&, KxGeomContact*, KxGeomContact*) const {
  return false;
}
bool KxGeometry::sweep(const KxCapsule&, const KxVector3&, const KxVector3&, KxGeomContact*, KxGeomContact*) const {
  return false;
}

// ---- KxGeomConvex ----

void KxGeomConvex::registerProperties(KxPropertyList* list) {
  KxGeometry::registerProperties(list);
  list->addField<KX_PROP_F32>("mMargin", this, &mMargin, kComponent);
}

KxVector3 KxGeomConvex::getSupportWithMargin(const KxVector3&) const { return {}; }
KxVector3 KxGeomConvex::getLocalSupportWithMargin(const KxVector3&) const { return {}; }
KxVector3 KxGeomConvex::getSupport(const KxVector3&) const { return {}; }
KxVector3 KxGeomConvex::getLocalSupport(const KxVector3&) const { return {}; }
KxVector3 KxGeomConvex::getCenter() const { return {}; }
void KxGeomConvex::scale(f32) {}
void KxGeomConvex::translate(const KxVector3&) {}

// ---- the classes' lists and binary forms ----

void KxGeomAABB::registerProperties(KxPropertyList* list) {
  KxGeomConvex::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mAABB.minpos", this, &mAABB.minpos, kComponent);
  list->addField<KX_PROP_VECTOR3>("mAABB.maxpos", this, &mAABB.maxpos, kComponent);
  list->addField<KX_PROP_AABB>("mAABB", this, &mAABB);
}
bool KxGeomAABB::readBinary(KxStreamReader* r) { return readValue(r, mAABB, AABBOrder{}); }
void KxGeomAABB::writeBinary(KxStreamWriter* w) const { writeValue(w, mAABB, AABBOrder{}); }

void KxGeomCapsule::registerProperties(KxPropertyList* list) {
  KxGeomConvex::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mCapsule.p0", this, &mCapsule.p0, kComponent);
  list->addField<KX_PROP_VECTOR3>("mCapsule.p1", this, &mCapsule.p1, kComponent);
  list->addField<KX_PROP_F32>("mCapsule.r", this, &mCapsule.r, kComponent);
  list->addField<KX_PROP_CAPSULE>("mCapsule", this, &mCapsule);
}
bool KxGeomCapsule::readBinary(KxStreamReader* r) { return readValue(r, mCapsule, RoundOrder{}); }
void KxGeomCapsule::writeBinary(KxStreamWriter* w) const { writeValue(w, mCapsule, RoundOrder{}); }

void KxGeomCylinder::registerProperties(KxPropertyList* list) {
  KxGeomConvex::registerProperties(list);
  list->addField<KX_PROP_CYLINDER>("mCylinder", this, &mCylinder);
}
bool KxGeomCylinder::readBinary(KxStreamReader* r) { return readValue(r, mCylinder, RoundOrder{}); }
void KxGeomCylinder::writeBinary(KxStreamWriter* w) const { writeValue(w, mCylinder, RoundOrder{}); }

void KxGeomLineSegment::registerProperties(KxPropertyList* list) {
  KxGeomConvex::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mLineSegment.p0", this, &mLineSegment.p0, kComponent);
  list->addField<KX_PROP_VECTOR3>("mLineSegment.p1", this, &mLineSegment.p1, kComponent);
  list->addField<KX_PROP_LINESEGMENT>("mLineSegment", this, &mLineSegment);
}
bool KxGeomLineSegment::readBinary(KxStreamReader* r) { return readValue(r, mLineSegment, PointsOrder{}); }
void KxGeomLineSegment::writeBinary(KxStreamWriter* w) const { writeValue(w, mLineSegment, PointsOrder{}); }

// Lists its value alone: neither "mType" nor "mMargin".
void KxGeomLineSegment4::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_LINESEGMENT4>("mLineSegment4", this, &mLineSegment4);
}
bool KxGeomLineSegment4::readBinary(KxStreamReader* r) { return readValue(r, mLineSegment4, LineSegment4Order{}); }
void KxGeomLineSegment4::writeBinary(KxStreamWriter* w) const { writeValue(w, mLineSegment4, LineSegment4Order{}); }

void KxGeomOBB::registerProperties(KxPropertyList* list) {
  KxGeomConvex::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mOBB.extent", this, &mOBB.extent, kComponent);
  list->addField<KX_PROP_MATRIX44>("mOBB.coord", this, &mOBB.coord, kComponent);
  list->addField<KX_PROP_OBB>("mOBB", this, &mOBB);
}
bool KxGeomOBB::readBinary(KxStreamReader* r) { return readValue(r, mOBB, OBBOrder{}); }
void KxGeomOBB::writeBinary(KxStreamWriter* w) const { writeValue(w, mOBB, OBBOrder{}); }

void KxGeomSphere::registerProperties(KxPropertyList* list) {
  KxGeomConvex::registerProperties(list);
  list->addRaw("mSphere.pos", KX_PROP_FLOAT3, this, &mSphere.x, 0, kComponent);
  list->addField<KX_PROP_F32>("mSphere.r", this, &mSphere.r, kComponent);
  list->addField<KX_PROP_SPHERE>("mSphere", this, &mSphere);
}
bool KxGeomSphere::readBinary(KxStreamReader* r) { return readValue(r, mSphere, SphereOrder{}); }
void KxGeomSphere::writeBinary(KxStreamWriter* w) const { writeValue(w, mSphere, SphereOrder{}); }

void KxGeomTriangle::registerProperties(KxPropertyList* list) {
  KxGeomConvex::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mTriangle.p0", this, &mTriangle.p0, kComponent);
  list->addField<KX_PROP_VECTOR3>("mTriangle.p1", this, &mTriangle.p1, kComponent);
  list->addField<KX_PROP_VECTOR3>("mTriangle.p2", this, &mTriangle.p2, kComponent);
  list->addField<KX_PROP_TRIANGLE>("mTriangle", this, &mTriangle);
}
bool KxGeomTriangle::readBinary(KxStreamReader* r) { return readValue(r, mTriangle, PointsOrder{}); }
void KxGeomTriangle::writeBinary(KxStreamWriter* w) const { writeValue(w, mTriangle, PointsOrder{}); }

void KxGeomAABB4::registerProperties(KxPropertyList* list) {
  KxGeometry::registerProperties(list);
  list->addField<KX_PROP_AABB4>("mAABB4", this, &mAABB4);
}
bool KxGeomAABB4::readBinary(KxStreamReader* r) { return readValue(r, mAABB4, AABB4Order{}); }
void KxGeomAABB4::writeBinary(KxStreamWriter* w) const { writeValue(w, mAABB4, AABB4Order{}); }

void KxGeomLine::registerProperties(KxPropertyList* list) {
  KxGeometry::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mLine.from", this, &mLine.from, kComponent);
  list->addField<KX_PROP_VECTOR3>("mLine.dir", this, &mLine.dir, kComponent);
  list->addField<KX_PROP_LINE>("mLine", this, &mLine);
}
bool KxGeomLine::readBinary(KxStreamReader* r) { return readValue(r, mLine, PointsOrder{}); }
void KxGeomLine::writeBinary(KxStreamWriter* w) const { writeValue(w, mLine, PointsOrder{}); }

void KxGeomPlane::registerProperties(KxPropertyList* list) {
  KxGeometry::registerProperties(list);
  list->addField<KX_PROP_PLANE>("mPlane", this, &mPlane);
}
bool KxGeomPlane::readBinary(KxStreamReader* r) { return readValue(r, mPlane, PlaneOrder{}); }
void KxGeomPlane::writeBinary(KxStreamWriter* w) const { writeValue(w, mPlane, PlaneOrder{}); }

void KxGeomPlaneXZ::registerProperties(KxPropertyList* list) {
  KxGeometry::registerProperties(list);
  list->addField<KX_PROP_PLANE_XZ>("mPlaneXZ", this, &mPlaneXZ);
}
bool KxGeomPlaneXZ::readBinary(KxStreamReader* r) { return readValue(r, mPlaneXZ, PlaneXZOrder{}); }
void KxGeomPlaneXZ::writeBinary(KxStreamWriter* w) const { writeValue(w, mPlaneXZ, PlaneXZOrder{}); }

void KxGeomRay::registerProperties(KxPropertyList* list) {
  KxGeometry::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mRay.from", this, &mRay.from, kComponent);
  list->addField<KX_PROP_VECTOR3>("mRay.dir", this, &mRay.dir, kComponent);
  list->addField<KX_PROP_RAY>("mRay", this, &mRay);
}
bool KxGeomRay::readBinary(KxStreamReader* r) { return readValue(r, mRay, PointsOrder{}); }
void KxGeomRay::writeBinary(KxStreamWriter* w) const { writeValue(w, mRay, PointsOrder{}); }

// No whole-value entry: the two parts are the stored form.
void KxGeomRayY::registerProperties(KxPropertyList* list) {
  KxGeometry::registerProperties(list);
  list->addRaw("from", KX_PROP_FLOAT3, this, &mRayY.x, 0, 0);
  list->addField<KX_PROP_F32>("dir", this, &mRayY.dir);
}
bool KxGeomRayY::readBinary(KxStreamReader* r) { return readValue(r, mRayY, RayYOrder{}); }
void KxGeomRayY::writeBinary(KxStreamWriter* w) const { writeValue(w, mRayY, RayYOrder{}); }
