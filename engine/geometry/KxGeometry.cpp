/*
 * Registers the geometry classes with the DTI system and supplies their factory, property lists,
 * binary forms, shape operations and pair tests. A query enters through a KxGeometry method that
 * takes a partner pointer: the partner's type code and class select a typed value, and that
 * value's type picks a virtual slot of the receiving shape. Most slots are thin forwards that hand
 * both values to a free test or sweep function and ask for this shape's record. The base slots
 * answer false, so an unsupported pair reads the same as a miss. The value member of a shape is
 * its shared state: readBinary, copy, transform, scale and translate change it, and later queries
 * compute from it afresh.
 */
#include "engine/geometry/KxGeometry.h"

#include <cmath>
#include <type_traits>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxCollisionEpa.h"
#include "engine/geometry/KxGeomAABBContact.h"
#include "engine/geometry/KxGeomAABBPairContact.h"
#include "engine/geometry/KxGeomBoxSweep.h"
#include "engine/geometry/KxGeomBoxTriangleSweep.h"
#include "engine/geometry/KxGeomCapsuleContact.h"
#include "engine/geometry/KxGeomCapsuleSweep.h"
#include "engine/geometry/KxGeomContactXZ.h"
#include "engine/geometry/KxGeomCylinderContact.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomLineHit.h"
#include "engine/geometry/KxGeomOBBContact.h"
#include "engine/geometry/KxGeomOBBPairContact.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeomPlaneContact.h"
#include "engine/geometry/KxGeomRayYHit.h"
#include "engine/geometry/KxGeomSegmentHit.h"
#include "engine/geometry/KxGeomSphereContact.h"
#include "engine/geometry/KxGeomSphereSweep.h"
#include "engine/geometry/KxGeomSweepBoth.h"
#include "engine/geometry/KxGeomTriangleContact.h"

// The parent named here is what isKindOf walks. sameClass and partnerAs do a static_cast on the
// strength of that answer, so these parents have to agree with the C++ base classes.
KX_DEFINE_DTI(KxGeometry, KxObject, KX_DTI_ABSTRACT);
KX_DEFINE_DTI(KxGeomConvex, KxGeometry, KX_DTI_ABSTRACT);
KX_DEFINE_DTI(KxGeomAABB, KxGeomConvex, 0);
KX_DEFINE_DTI(KxGeomCapsule, KxGeomConvex, 0);
// Being registered under KxGeomCapsule lets a swept sphere be copied, transformed and dispatched
// wherever a capsule is accepted, since both hold their value in mCapsule.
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
// The const and non-const overloads let one order functor serve both reading and writing. Index 3
// is the padding lane, which therefore takes part in the binary forms of the vector shapes.
const f32& lane(const KxVector3& v, u32 i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.pad; }
f32& lane(KxVector4& v, u32 i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }
const f32& lane(const KxVector4& v, u32 i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }

// Each lane x, y, z, w in turn, that lane of every vector given.
template <class F, class... V>
void lanes(F& f, V&... v) {
  // The comma fold runs left to right, so the vectors interleave: two points a and b come out as
  // a.x, b.x, a.y, b.y, a.z, b.z, then the two fourth lanes. Changing this order breaks stored
  // data.
  for (u32 i = 0; i < 4; ++i) (f(lane(v, i)), ...);
}

// Each class's value order; V is the value type, const or not.
struct PointsOrder {  // line, ray, segment and triangle: their vectors lane by lane
  template <class V, class F>
  void operator()(V& v, F& f) const {
    // The requires checks pick the shape by its members, so p2 has to be tested before p0: a
    // triangle has both and would otherwise lose its third point. A triangle takes 12 floats (48
    // bytes), a segment, line or ray 8 floats (32 bytes).
    if constexpr (requires { v.p2; }) lanes(f, v.p0, v.p1, v.p2);
    else if constexpr (requires { v.p0; }) lanes(f, v.p0, v.p1);
    else lanes(f, v.from, v.dir);
  }
};
// Eight floats, min and max interleaved: min.x, max.x, min.y, max.y and so on, 32 bytes with the
// two fourth lanes.
struct AABBOrder {
  template <class V, class F>
  void operator()(V& v, F& f) const { lanes(f, v.minpos, v.maxpos); }
};
struct RoundOrder {  // capsule and cylinder
  template <class V, class F>
  void operator()(V& v, F& f) const {
    // The radius follows all eight lanes of the end points, so it is the ninth float, at byte
    // offset 32 of 36.
    lanes(f, v.p0, v.p1);
    f(v.r);
  }
};
struct OBBOrder {  // each matrix row, then the same lane of extent
  template <class V, class F>
  void operator()(V& v, F& f) const {
    // Twenty floats in all: four of row 0, extent.x, four of row 1, extent.y, and so on. The last
    // one is the fourth lane of extent, paired with the translation row.
    for (u32 row = 0; row < 4; ++row) {
      for (u32 i = 0; i < 4; ++i) f(v.coord.m[row][i]);
      f(lane(v.extent, row));
    }
  }
};
struct AABB4Order {  // box by box: min x, y, z, max x, y, z
  template <class V, class F>
  void operator()(V& v, F& f) const {
    // The value is stored in memory as six rows with one lane per box, but goes to the stream
    // turned round: the first six floats are box 0, taken from lane 0 of rows 0 to 5. The total is
    // 24 floats, 96 bytes.
    for (u32 box = 0; box < 4; ++box)
      for (u32 row = 0; row < 6; ++row) f(lane(v.row[row], box));
  }
};
struct LineSegment4Order {  // component by component: p0, p1 of each segment
  template <class V, class F>
  void operator()(V& v, F& f) const {
    // Rows 0 to 2 hold p0 and rows 3 to 5 hold p1, hence the c + 3. The stream starts p0.x and
    // p1.x of segment 0, then p0.x and p1.x of segment 1; the y values begin after eight floats.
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
// A single float, so this form is 4 bytes long, against 16 for the general plane.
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
    // Writing emits the same direction in both places, which keeps the form at five floats (20
    // bytes). Dropping one of the calls would shift whatever follows in the stream.
    f(v.dir);
    f(v.dir);
  }
};

// The reader gives 0 past the end, so each value is checked to be there; the
// shape changes only when all were.
template <class T, class Order>
bool readValue(KxStreamReader* reader, T& value, Order order) {
  if (!reader) return false;
  // Reading goes into a copy, so a stream that ends halfway leaves the shape as it was instead of
  // half overwritten.
  T read = value;
  bool whole = true;
  auto one = [&](f32& x) {
    // Once one value is missing, the remaining calls do nothing, because the order functor has no
    // way to stop early. Bytes consumed before that point stay consumed; the reader is not wound
    // back.
    if (!whole || !reader->hasBytes(4)) {
      whole = false;
      return;
    }
    x = reader->readF32();
  };
  order(read, one);
  // The single place where the shape changes. The return value tells the caller whether this
  // assignment happened.
  if (whole) value = read;
  return whole;
}

template <class T, class Order>
void writeValue(KxStreamWriter* writer, const T& value, Order order) {
  if (!writer) return;
  // Takes its argument by const reference, so the order functors get a const value and pick the
  // const lane overloads. The layout is the one readValue expects because both are given the same
  // functor.
  auto one = [&](const f32& x) { writer->writeF32(x); };
  order(value, one);
}

// "mType" can be read but never written: the dispatch trusts it.
constexpr u16 kTypeFlags = KX_PROP_NO_FILE | KX_PROP_NO_TABLE;
// Marks the parts of a value that is also listed whole, so a file holds the whole entry and not
// its parts as well. "mMargin" uses it too, although no whole entry covers it.
constexpr u16 kComponent = KX_PROP_NO_FILE;

}  // namespace

// ---- creation ----

KxGeometry* KxGeometry::createByType(u32 type) {
  // Builds a shape with a usable default value; the caller owns the result. Codes without a case,
  // among them KX_GEOM_PLANE_XZ and KX_GEOM_CONVEX, give null, so the result has to be checked.
  switch (type) {
    case KX_GEOM_LINE:
      if (auto* g = new KxGeomLine) {
        // Only the direction is set, since a line needs one that is not zero; its origin stays as
        // the constructor left it.
        g->mLine.dir = KxVector3(0, 1, 0);
        return g;
      }
      return nullptr;
    case KX_GEOM_LINE_SEGMENT:
      if (auto* g = new KxGeomLineSegment) {
        // Moves one end away from the constructor's p0, so that the default segment has a length.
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
        // Normal (0, 1, 0) and dist 0 describe the level plane y = 0, because a point p lies on
        // the plane when n . p + dist is 0.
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
        // The axis runs 100 units up from the origin and the radius adds 100 on every side, so the
        // default capsule spans y from -100 to 200.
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
        // The identity places the box at the origin with its axes along the world's; the extents
        // are half sizes, so the box is 200 units wide on each axis.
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
        // With this winding (p1 - p0) x (p2 - p0) is (0, 0, -10000), so the default triangle faces
        // towards -z.
        g->mTriangle = {KxVector3(0, 0, 0), KxVector3(0, 100, 0), KxVector3(100, 0, 0)};
        return g;
      }
      return nullptr;
    // The two packed shapes get no default here; their values are what their constructors leave.
    case KX_GEOM_LINE_SEGMENT4: return new KxGeomLineSegment4;
    case KX_GEOM_AABB4: return new KxGeomAABB4;
    case KX_GEOM_LINE_SWEPT_SPHERE:
      if (auto* g = new KxGeomLineSweptSphere) {
        // The value is the inherited capsule. Only its radius is set, and the path from p0 to p1
        // stays as constructed.
        g->mCapsule.r = 100;
        return g;
      }
      return nullptr;
    default: return nullptr;
  }
}

// ---- KxGeometry ----

void KxGeometry::registerProperties(KxPropertyList* list) {
  // The null setter makes this entry read-only. The derived lists that call up to this one show
  // the type code first.
  list->addAccessor<KX_PROP_U32>("mType", this, &KxGeometry::getType, nullptr, kTypeFlags);
}

// Answers false without touching the reader, which a caller cannot tell apart from a stream that
// was too short.
bool KxGeometry::readBinary(KxStreamReader*) { return false; }
void KxGeometry::writeBinary(KxStreamWriter*) const {}
// The two bounds defaults leave the output unwritten. A caller that may meet a class without its
// own version has to initialise the output first.
void KxGeometry::getAABB(KxAABB*) const {}
void KxGeometry::getBoundingSphere(KxSphere*) const {}
bool KxGeometry::isDegenerate() const { return false; }
// Together with copy below this changes nothing by default, the same outcome as when a derived
// class is given a source of another class.
void KxGeometry::transform(const KxGeometry*, const KxMatrix&) {}
void KxGeometry::copy(const KxGeometry*) {}

// The defaults for pairs a class does not support. They are real slots and not pure ones, so a
// derived class overrides just the partners it can test.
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

// These defaults leave the record unwritten, so a caller must look at the result before reading
// it.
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

// Push-outs exist for four partner types; the dispatcher below filters its partners down to the
// same four.
bool KxGeometry::getPenetration(const KxSphere&, KxGeomContact*) const { return false; }
bool KxGeometry::getPenetration(const KxCapsule&, KxGeomContact*) const { return false; }
bool KxGeometry::getPenetration(const KxAABB&, KxGeomContact*) const { return false; }
bool KxGeometry::getPenetration(const KxOBB&, KxGeomContact*) const { return false; }

// The vector is the motion of this shape relative to the partner. The line-like classes and the
// swept sphere ignore it and use their own path.
bool KxGeometry::getContact(const KxSphere&, const KxVector3&, KxGeomContact*) const { return false; }
bool KxGeometry::getContact(const KxCapsule&, const KxVector3&, KxGeomContact*) const { return false; }
bool KxGeometry::getContact(const KxAABB&, const KxVector3&, KxGeomContact*) const { return false; }
bool KxGeometry::getContact(const KxOBB&, const KxVector3&, KxGeomContact*) const { return false; }
bool KxGeometry::getContact(const KxPlane&, const KxVector3&, KxGeomContact*) const { return false; }
bool KxGeometry::getContact(const KxPlaneXZ&, const KxVector3&, KxGeomContact*) const { return false; }
bool KxGeometry::getContact(const KxTriangle&, const KxVector3&, KxGeomContact*) const { return false; }

// In this family both shapes move and both may receive a record, which is why it takes two motions
// and two outputs.
bool KxGeometry::sweep(const KxSphere&, const KxVector3&, const KxVector3&, KxGeomContact*, KxGeomContact*) const {
  return false;
}
bool KxGeometry::sweep(const KxCapsule&, const KxVector3&, const KxVector3&, KxGeomContact*, KxGeomContact*) const {
  return false;
}

// ---- the triangle tests' slots ----

bool KxGeomTriangle::isHitContact(const KxVector3& p, KxGeomContact* out) const {
  // The triangle slots keep the triangle's own record. The thresholds and the treatment of
  // triangles without area come from the free functions, so nothing is checked again here.
  return isHitTrianglePointContact(mTriangle, p, out);
}
bool KxGeomTriangle::isHitContact(const KxLine& l, KxGeomContact* out) const {
  // The null is the plane parameter t, which this slot does not return. KxGeomLine asks the same
  // function for t and passes null for the record.
  return isHitTriangleLineContact(mTriangle, l, out, nullptr);
}
bool KxGeomTriangle::isHitContact(const KxRay& r, KxGeomContact* out) const {
  return isHitTriangleRayContact(mTriangle, r, out, nullptr);
}
bool KxGeomTriangle::isHitContact(const KxLineSegment& s, KxGeomContact* out) const {
  return isHitTriangleSegmentContact(mTriangle, s, out, nullptr);
}
bool KxGeomTriangle::isHitContact(const KxSphere& s, KxGeomContact* out) const {
  // The last argument would receive the sphere's record; KxGeomSphere uses that position when it
  // is the receiving shape.
  return isHitTriangleSphereContact(mTriangle, s, out, nullptr);
}
bool KxGeomTriangle::isHitContact(const KxCapsule& c, KxGeomContact* out) const {
  return isHitTriangleCapsuleContact(mTriangle, c, out, nullptr);
}
bool KxGeomTriangle::isHitContact(const KxAABB& b, KxGeomContact* out) const {
  return isHitTriangleAABBContact(mTriangle, b, out, nullptr);
}
bool KxGeomTriangle::isHitContact(const KxOBB& b, KxGeomContact* out) const {
  return isHitTriangleOBBContact(mTriangle, b, out, nullptr);
}
bool KxGeomAABB::isHitContact(const KxTriangle& t, KxGeomContact* out) const {
  // The triangle comes first in the free function, so the box's record is the second one.
  // Exchanging the null and out would hand the caller the triangle's normal instead of the box's.
  return isHitTriangleAABBContact(t, mAABB, nullptr, out);
}
bool KxGeomCapsule::isHitContact(const KxTriangle& t, KxGeomContact* out) const {
  return isHitTriangleCapsuleContact(t, mCapsule, nullptr, out);
}
bool KxGeomOBB::isHitContact(const KxTriangle& t, KxGeomContact* out) const {
  return isHitTriangleOBBContact(t, mOBB, nullptr, out);
}
bool KxGeomSphere::isHitContact(const KxTriangle& t, KxGeomContact* out) const {
  return isHitTriangleSphereContact(t, mSphere, nullptr, out);
}

// ---- the boolean slots: one-line forwards to the overlap tests ----

bool KxGeomAABB::isHit(const KxLine& p) const { return isHitLineAABB(mAABB, p, nullptr); }
bool KxGeomAABB::isHit(const KxRay& p) const { return isHitRayAABB(mAABB, p, nullptr); }
bool KxGeomAABB::isHit(const KxLineSegment& p) const { return isHitSegmentAABB(mAABB, p, nullptr); }
bool KxGeomAABB::isHit(const KxSphere& p) const { return isHitSphereAABB(mAABB, p); }
// The free tests fix the order of their arguments by type, and not by which shape was asked. That
// is why the member comes second here and first in the neighbouring lines.
bool KxGeomAABB::isHit(const KxCapsule& p) const { return isHitCapsuleAABB(p, mAABB); }
bool KxGeomAABB::isHit(const KxOBB& p) const { return isHitAABBOBB(mAABB, p); }
bool KxGeomAABB::isHit(const KxPlane& p) const { return isHitAABBPlane(mAABB, p); }
bool KxGeomAABB::isHit(const KxTriangle& p) const { return isHitTriangleAABB(p, mAABB); }
bool KxGeomAABB::isHit(const KxCylinder& p) const { return isHitCylinderAABB(p, mAABB); }
bool KxGeomAABB::isHit(const KxVector3& p) const {
  const KxAABB& b = mAABB;
  // Both bounds are inclusive, so a point on a face counts as inside. A NaN coordinate fails its
  // comparisons and gives false.
  return b.minpos.x <= p.x && p.x <= b.maxpos.x && b.minpos.y <= p.y && p.y <= b.maxpos.y && b.minpos.z <= p.z &&
         p.z <= b.maxpos.z;
}
bool KxGeomAABB::isHit(const KxAABB& p) const {
  const KxAABB& b = mAABB;
  // Interval overlap on all three axes with inclusive comparisons: boxes that merely share a face
  // hit. One box with max.x = 10 and another with min.x = 10 overlap if y and z do.
  return b.minpos.x <= p.maxpos.x && b.maxpos.x >= p.minpos.x && b.minpos.y <= p.maxpos.y &&
         b.maxpos.y >= p.minpos.y && b.minpos.z <= p.maxpos.z && b.maxpos.z >= p.minpos.z;
}

bool KxGeomCapsule::isHit(const KxVector3& p) const { return isHitCapsulePoint(mCapsule, p); }
bool KxGeomCapsule::isHit(const KxLine& p) const { return isHitCapsuleLine(mCapsule, p); }
bool KxGeomCapsule::isHit(const KxRay& p) const { return isHitCapsuleRay(mCapsule, p); }
bool KxGeomCapsule::isHit(const KxLineSegment& p) const { return isHitCapsuleSegment(mCapsule, p); }
bool KxGeomCapsule::isHit(const KxSphere& p) const { return isHitCapsuleSphere(mCapsule, p); }
bool KxGeomCapsule::isHit(const KxCapsule& p) const { return isHitCapsuleCapsule(mCapsule, p); }
bool KxGeomCapsule::isHit(const KxAABB& p) const { return isHitCapsuleAABB(mCapsule, p); }
bool KxGeomCapsule::isHit(const KxOBB& p) const { return isHitCapsuleOBB(mCapsule, p); }
bool KxGeomCapsule::isHit(const KxPlane& p) const { return isHitCapsulePlane(mCapsule, p); }
bool KxGeomCapsule::isHit(const KxTriangle& p) const { return isHitTriangleCapsule(p, mCapsule); }
bool KxGeomCapsule::isHit(const KxCylinder& p) const { return isHitCylinderCapsule(p, mCapsule); }

bool KxGeomCylinder::isHit(const KxVector3& p) const { return isHitCylinderPoint(mCylinder, p); }
bool KxGeomCylinder::isHit(const KxLine& p) const { return isHitCylinderLine(mCylinder, p); }
bool KxGeomCylinder::isHit(const KxRay& p) const { return isHitCylinderRay(mCylinder, p); }
bool KxGeomCylinder::isHit(const KxLineSegment& p) const { return isHitCylinderSegment(mCylinder, p); }
bool KxGeomCylinder::isHit(const KxSphere& p) const { return isHitCylinderSphere(mCylinder, p); }
bool KxGeomCylinder::isHit(const KxCapsule& p) const { return isHitCylinderCapsule(mCylinder, p); }
bool KxGeomCylinder::isHit(const KxAABB& p) const { return isHitCylinderAABB(mCylinder, p); }
bool KxGeomCylinder::isHit(const KxOBB& p) const { return isHitCylinderOBB(mCylinder, p); }
bool KxGeomCylinder::isHit(const KxPlane& p) const { return isHitCylinderPlane(mCylinder, p); }
bool KxGeomCylinder::isHit(const KxTriangle& p) const { return isHitCylinderTriangle(mCylinder, p); }
bool KxGeomCylinder::isHit(const KxCylinder& p) const { return isHitCylinderCylinder(mCylinder, p); }

// Line-like shapes have no thickness, so exact contact would almost never occur. KX_FLT_EPSILON is
// the constant the contact slots further down also compare their squared distances with.
bool KxGeomLine::isHit(const KxVector3& p) const { return isHitLinePoint(mLine, p, KX_FLT_EPSILON); }
bool KxGeomLine::isHit(const KxLine& p) const { return isHitLineLine(mLine, p, KX_FLT_EPSILON); }
bool KxGeomLine::isHit(const KxRay& p) const { return isHitLineRay(mLine, p, KX_FLT_EPSILON); }
bool KxGeomLine::isHit(const KxLineSegment& p) const { return isHitLineSegment(mLine, p, KX_FLT_EPSILON); }
bool KxGeomLine::isHit(const KxSphere& p) const { return isHitSphereLine(p, mLine); }
bool KxGeomLine::isHit(const KxCapsule& p) const { return isHitCapsuleLine(p, mLine); }
bool KxGeomLine::isHit(const KxAABB& p) const { return isHitLineAABB(p, mLine, nullptr); }
bool KxGeomLine::isHit(const KxOBB& p) const { return isHitLineOBB(p, mLine); }
bool KxGeomLine::isHit(const KxPlane& p) const { return isHitLinePlane(mLine, p); }
bool KxGeomLine::isHit(const KxTriangle& p) const { return isHitLineTriangle(p, mLine); }
bool KxGeomLine::isHit(const KxCylinder& p) const { return isHitCylinderLine(p, mLine); }

bool KxGeomLineSegment::isHit(const KxVector3& p) const { return isHitSegmentPoint(mLineSegment, p, KX_FLT_EPSILON); }
bool KxGeomLineSegment::isHit(const KxLine& p) const { return isHitSegmentLine(mLineSegment, p, KX_FLT_EPSILON); }
bool KxGeomLineSegment::isHit(const KxRay& p) const { return isHitSegmentRay(mLineSegment, p); }
// Both values have the same type, so either could come first; the receiving shape's value is put
// first throughout.
bool KxGeomLineSegment::isHit(const KxLineSegment& p) const {
  return isHitSegmentSegment(mLineSegment, p, KX_FLT_EPSILON);
}
bool KxGeomLineSegment::isHit(const KxSphere& p) const { return isHitSphereSegment(p, mLineSegment); }
bool KxGeomLineSegment::isHit(const KxCapsule& p) const { return isHitCapsuleSegment(p, mLineSegment); }
bool KxGeomLineSegment::isHit(const KxAABB& p) const { return isHitSegmentAABB(p, mLineSegment, nullptr); }
bool KxGeomLineSegment::isHit(const KxOBB& p) const { return isHitSegmentOBB(p, mLineSegment); }
bool KxGeomLineSegment::isHit(const KxPlane& p) const {
  return isHitSegmentPlane(mLineSegment, p, nullptr, KX_FLT_EPSILON);
}
bool KxGeomLineSegment::isHit(const KxTriangle& p) const { return isHitSegmentTriangle(p, mLineSegment); }
bool KxGeomLineSegment::isHit(const KxCylinder& p) const { return isHitCylinderSegment(p, mLineSegment); }

bool KxGeomOBB::isHit(const KxVector3& p) const { return isHitOBBPoint(mOBB, p); }
bool KxGeomOBB::isHit(const KxLine& p) const { return isHitLineOBB(mOBB, p); }
bool KxGeomOBB::isHit(const KxRay& p) const { return isHitRayOBB(mOBB, p); }
bool KxGeomOBB::isHit(const KxLineSegment& p) const { return isHitSegmentOBB(mOBB, p); }
bool KxGeomOBB::isHit(const KxSphere& p) const { return isHitSphereOBB(mOBB, p); }
bool KxGeomOBB::isHit(const KxCapsule& p) const { return isHitCapsuleOBB(mOBB, p); }
bool KxGeomOBB::isHit(const KxAABB& p) const { return isHitOBBAABB(mOBB, p); }
bool KxGeomOBB::isHit(const KxOBB& p) const { return isHitOBBOBB(mOBB, p); }
bool KxGeomOBB::isHit(const KxPlane& p) const { return isHitOBBPlane(mOBB, p); }
bool KxGeomOBB::isHit(const KxTriangle& p) const { return isHitTriangleOBB(p, mOBB); }
bool KxGeomOBB::isHit(const KxCylinder& p) const { return isHitCylinderOBB(p, mOBB); }

bool KxGeomRay::isHit(const KxVector3& p) const { return isHitRayPoint(mRay, p, KX_FLT_EPSILON); }
bool KxGeomRay::isHit(const KxLine& p) const { return isHitRayLine(mRay, p, KX_FLT_EPSILON); }
bool KxGeomRay::isHit(const KxRay& p) const { return isHitRayRay(mRay, p, KX_FLT_EPSILON); }
bool KxGeomRay::isHit(const KxLineSegment& p) const { return isHitRaySegment(mRay, p, KX_FLT_EPSILON); }
bool KxGeomRay::isHit(const KxSphere& p) const { return isHitSphereRay(p, mRay); }
bool KxGeomRay::isHit(const KxCapsule& p) const { return isHitCapsuleRay(p, mRay); }
bool KxGeomRay::isHit(const KxAABB& p) const { return isHitRayAABB(p, mRay, nullptr); }
bool KxGeomRay::isHit(const KxOBB& p) const { return isHitRayOBB(p, mRay); }
bool KxGeomRay::isHit(const KxPlane& p) const { return isHitRayPlane(mRay, p, nullptr); }
bool KxGeomRay::isHit(const KxTriangle& p) const { return isHitRayTriangle(p, mRay); }
bool KxGeomRay::isHit(const KxCylinder& p) const { return isHitCylinderRay(p, mRay); }

bool KxGeomSphere::isHit(const KxVector3& p) const { return isHitSpherePoint(mSphere, p); }
bool KxGeomSphere::isHit(const KxLine& p) const { return isHitSphereLine(mSphere, p); }
bool KxGeomSphere::isHit(const KxRay& p) const { return isHitSphereRay(mSphere, p); }
bool KxGeomSphere::isHit(const KxLineSegment& p) const { return isHitSphereSegment(mSphere, p); }
bool KxGeomSphere::isHit(const KxSphere& p) const { return isHitSphereSphere(mSphere, p); }
bool KxGeomSphere::isHit(const KxCapsule& p) const { return isHitCapsuleSphere(p, mSphere); }
bool KxGeomSphere::isHit(const KxAABB& p) const { return isHitSphereAABB(p, mSphere); }
bool KxGeomSphere::isHit(const KxOBB& p) const { return isHitSphereOBB(mSphere, p); }
bool KxGeomSphere::isHit(const KxTriangle& p) const { return isHitTriangleSphere(p, mSphere); }
bool KxGeomSphere::isHit(const KxCylinder& p) const { return isHitCylinderSphere(p, mSphere); }
bool KxGeomSphere::isHit(const KxPlane& p) const {
  const KxSphere& s = mSphere;
  // The plane is a surface and not a half space: a sphere wholly behind it does not hit. The left
  // side is a distance only when (nx, ny, nz) has unit length; a longer normal would make the
  // sphere seem farther away.
  return std::fabs(p.nx * s.x + p.ny * s.y + p.nz * s.z + p.dist) <= s.r;
}
// The plane is y = -d, so y + d is the signed height over it. With d = -10, a sphere at y = 3 with
// radius 5 is 7 away and misses.
bool KxGeomSphere::isHit(const KxPlaneXZ& p) const { return std::fabs(mSphere.y + p.d) <= mSphere.r; }

bool KxGeomTriangle::isHit(const KxVector3& p) const { return isHitTrianglePoint(mTriangle, p, true, 0.001f); }
bool KxGeomTriangle::isHit(const KxLine& p) const { return isHitLineTriangle(mTriangle, p); }
bool KxGeomTriangle::isHit(const KxRay& p) const { return isHitRayTriangle(mTriangle, p); }
bool KxGeomTriangle::isHit(const KxLineSegment& p) const { return isHitSegmentTriangle(mTriangle, p); }
bool KxGeomTriangle::isHit(const KxSphere& p) const { return isHitTriangleSphere(mTriangle, p); }
bool KxGeomTriangle::isHit(const KxCapsule& p) const { return isHitTriangleCapsule(mTriangle, p); }
bool KxGeomTriangle::isHit(const KxAABB& p) const { return isHitTriangleAABB(mTriangle, p); }
bool KxGeomTriangle::isHit(const KxOBB& p) const { return isHitTriangleOBB(mTriangle, p); }
bool KxGeomTriangle::isHit(const KxTriangle& p) const { return isHitTriangleTriangle(mTriangle, p); }
bool KxGeomTriangle::isHit(const KxCylinder& p) const { return isHitCylinderTriangle(p, mTriangle); }

bool KxGeomRayY::isHit(const KxPlane& p) const { return isHitRayYPlane(mRayY, p); }
bool KxGeomRayY::isHit(const KxTriangle& p) const { return isHitRayYTriangle(mRayY, p); }
bool KxGeomRayY::isHit(const KxAABB& b) const {
  const KxRayY& r = mRayY;
  // A vertical ray keeps its x and z, so leaving the box's footprint on either axis settles the
  // matter. The edges of the footprint count as inside.
  if (r.x < b.minpos.x || r.x > b.maxpos.x || r.z < b.minpos.z || r.z > b.maxpos.z) return false;
  // Downwards the origin has to be at or above the floor, upwards at or below the ceiling; an
  // origin inside satisfies both. For a box from y = -100 to 100 and an origin at y = 500, a
  // negative dir hits and a positive one misses. A dir of 0 is handled as upward.
  return r.dir < 0 ? r.y >= b.minpos.y : r.y <= b.maxpos.y;
}


// ---- KxGeomConvex ----

void KxGeomConvex::registerProperties(KxPropertyList* list) {
  // Calling the parent first puts "mType" ahead of "mMargin" in the list, and the shape's own
  // entries after both.
  KxGeometry::registerProperties(list);
  list->addField<KX_PROP_F32>("mMargin", this, &mMargin, kComponent);
}

// A zero direction adds no margin rather than a NaN.
KxVector3 KxGeomConvex::getSupportWithMargin(const KxVector3& d) const {
  // The direction is made unit for the margin term only; getSupport receives d as given. The
  // margin thus has the same thickness whatever the length of d.
  return getSupport(d) + d.normalized() * getMargin();
}
KxVector3 KxGeomConvex::getLocalSupportWithMargin(const KxVector3& d) const {
  // The counterpart for directions in the shape's own frame. Both the point and the margin offset
  // stay in that frame.
  return getLocalSupport(d) + d.normalized() * getMargin();
}
KxVector3 KxGeomConvex::getSupport(const KxVector3&) const { return {}; }
// Without an override the local frame and the world frame are treated as one, so a shape that
// stores its own placement has to supply this itself.
KxVector3 KxGeomConvex::getLocalSupport(const KxVector3& d) const { return getSupport(d); }
// The defaults here give the zero vector and do nothing on scale and translate, so a convex class
// that relies on them behaves as a fixed point at the origin.
KxVector3 KxGeomConvex::getCenter() const { return {}; }
void KxGeomConvex::scale(f32) {}
void KxGeomConvex::translate(const KxVector3&) {}

// ---- the classes' lists and binary forms ----

void KxGeomAABB::registerProperties(KxPropertyList* list) {
  KxGeomConvex::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mAABB.minpos", this, &mAABB.minpos, kComponent);
  list->addField<KX_PROP_VECTOR3>("mAABB.maxpos", this, &mAABB.maxpos, kComponent);
  // The whole-value entry carries no flag, which makes it the one that is stored. The entries
  // above point into the same memory, so an edit through either is seen by both.
  list->addField<KX_PROP_AABB>("mAABB", this, &mAABB);
}
// Reading and writing name the same order functor. They have to change together, or stored boxes
// would come back with their floats misplaced.
bool KxGeomAABB::readBinary(KxStreamReader* r) { return readValue(r, mAABB, AABBOrder{}); }
void KxGeomAABB::writeBinary(KxStreamWriter* w) const { writeValue(w, mAABB, AABBOrder{}); }

void KxGeomCapsule::registerProperties(KxPropertyList* list) {
  KxGeomConvex::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mCapsule.p0", this, &mCapsule.p0, kComponent);
  list->addField<KX_PROP_VECTOR3>("mCapsule.p1", this, &mCapsule.p1, kComponent);
  list->addField<KX_PROP_F32>("mCapsule.r", this, &mCapsule.r, kComponent);
  list->addField<KX_PROP_CAPSULE>("mCapsule", this, &mCapsule);
}
// A swept sphere keeps its value in the same member, so the capsule's nine floats serve it as
// well.
bool KxGeomCapsule::readBinary(KxStreamReader* r) { return readValue(r, mCapsule, RoundOrder{}); }
void KxGeomCapsule::writeBinary(KxStreamWriter* w) const { writeValue(w, mCapsule, RoundOrder{}); }

void KxGeomCylinder::registerProperties(KxPropertyList* list) {
  KxGeomConvex::registerProperties(list);
  // The cylinder lists its value whole, without separate entries for its ends and radius.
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
  // A sphere stores loose floats and not a KxVector3, so its centre is listed by the address of x.
  // This depends on y and z following x directly in memory.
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
// Success means all twelve floats were present. The values themselves are not examined, so a
// triangle without area loads as well; isDegenerate is the test for that.
bool KxGeomTriangle::readBinary(KxStreamReader* r) { return readValue(r, mTriangle, PointsOrder{}); }
void KxGeomTriangle::writeBinary(KxStreamWriter* w) const { writeValue(w, mTriangle, PointsOrder{}); }

void KxGeomAABB4::registerProperties(KxPropertyList* list) {
  KxGeometry::registerProperties(list);
  // The packed boxes derive from KxGeometry directly, so their list has "mType" but no "mMargin".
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
  // Only the whole plane is listed; the normal and dist go together, since changing one alone
  // moves the plane.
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
  // Three floats starting at x, which requires y and z to follow it directly. Flags 0 make this
  // entry, together with "dir", part of what is stored.
  list->addRaw("from", KX_PROP_FLOAT3, this, &mRayY.x, 0, 0);
  list->addField<KX_PROP_F32>("dir", this, &mRayY.dir);
}
bool KxGeomRayY::readBinary(KxStreamReader* r) { return readValue(r, mRayY, RayYOrder{}); }
void KxGeomRayY::writeBinary(KxStreamWriter* w) const { writeValue(w, mRayY, RayYOrder{}); }

// ---- shape operations ----

namespace {

// A source the slot may read: the same class or one sharing its value.
template <class T>
const T* sameClass(const KxGeometry* g) {
  // A null source and a source of an unrelated class both give null, which is how copy and
  // transform come to leave the shape alone. Derived classes pass, so a capsule accepts a swept
  // sphere.
  return g && g->getDTI()->isKindOf(&T::DTI) ? static_cast<const T*>(g) : nullptr;
}

KxVector3 minOf(const KxVector3& a, const KxVector3& b) {
  // fmin and fmax return the other operand when one is NaN, so a single bad coordinate does not
  // spread into the whole box.
  return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
}
KxVector3 maxOf(const KxVector3& a, const KxVector3& b) {
  return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
}
// Folds the four lanes of a packed row into one number, giving the extreme over four boxes or
// segments.
f32 minOf(const KxVector4& v) { return std::fmin(std::fmin(v.x, v.y), std::fmin(v.z, v.w)); }
f32 maxOf(const KxVector4& v) { return std::fmax(std::fmax(v.x, v.y), std::fmax(v.z, v.w)); }

void putSphere(KxSphere* out, const KxVector3& c, f32 r) { *out = {c.x, c.y, c.z, r}; }
void boxSphere(const KxVector3& lo, const KxVector3& hi, KxSphere* out) {
  // The centre is the middle of the diagonal and the radius half its length, so the corners lie on
  // the sphere. The default box from -100 to 100 gets a radius of about 173.2.
  const KxVector3 c = (lo + hi) * 0.5f;
  putSphere(out, c, (hi - c).length());
}

// The infinite shapes have no box of their own.
void unitBox(KxAABB* out) { *out = {KxVector3(-1, -1, -1), KxVector3(1, 1, 1)}; }
void unitSphere(KxSphere* out) { *out = {0, 0, 0, 1}; }

f32 rowLengthSq(const KxMatrix& m, u32 row) {
  const f32* r = m.m[row];
  // The fourth lane is counted too. It adds nothing for an ordinary transform, whose basis rows
  // end in 0.
  return r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3];
}
// How much the matrix stretches a radius: its longest basis row, over four lanes.
f32 largestRowLength(const KxMatrix& m) {
  // One number has to stand for the scale in every direction, so the largest is taken: with scales
  // 2, 1 and 1, a radius of 5 becomes 10. For perpendicular rows the result covers the stretched
  // shape, loosely where the scale is uneven.
  return std::sqrt(std::fmax(std::fmax(rowLengthSq(m, 0), rowLengthSq(m, 1)), rowLengthSq(m, 2)));
}

// The end with the larger d.p; p1 on a tie.
const KxVector3& endAlong(const KxVector3& p0, const KxVector3& p1, const KxVector3& d) {
  // Returns a reference to one of its arguments, so the points passed in must outlive the result.
  // The tie rule also decides the answer for a zero or NaN direction: p1.
  return d.dot(p0) > d.dot(p1) ? p0 : p1;
}

// A stored point's fourth lane may hold anything; results carry 0 there.
KxVector3 xyz(const KxVector3& p) { return {p.x, p.y, p.z}; }

// Moves x, y and z; the fourth lane stays as the value has it.
void moveKeepingLane(KxVector3& p, const KxVector3& v) {
  // Adding the vectors whole would also add their fourth lanes, and that lane is part of the
  // binary forms, so a mere move would change stored bytes.
  p.x += v.x;
  p.y += v.y;
  p.z += v.z;
}

// The ends may come in any order, so the smaller coordinate is picked on each axis before the
// radius is taken off.
KxVector3 roundedBoxMin(const KxVector3& p0, const KxVector3& p1, f32 r) { return minOf(p0, p1) - KxVector3(r, r, r); }
KxVector3 roundedBoxMax(const KxVector3& p0, const KxVector3& p1, f32 r) { return maxOf(p0, p1) + KxVector3(r, r, r); }
void roundedSphere(const KxVector3& p0, const KxVector3& p1, f32 r, KxSphere* out) {
  // The centre is the middle of the axis and the radius half its length plus r. For the default
  // capsule this gives centre (0, 50, 0) and radius 100 + 50 = 150. With r = 0 it is the sphere
  // over a segment.
  putSphere(out, (p0 + p1) * 0.5f, r + (p1 - p0).length() * 0.5f);
}

}  // namespace

// -- the axis-aligned boxes --

void KxGeomAABB::getAABB(KxAABB* out) const { *out = mAABB; }
void KxGeomAABB::getBoundingSphere(KxSphere* out) const { boxSphere(mAABB.minpos, mAABB.maxpos, out); }
void KxGeomAABB::copy(const KxGeometry* source) {
  // With a null or unrelated source this does nothing and reports nothing; the old box stays.
  if (auto* s = sameClass<KxGeomAABB>(source)) mAABB = s->mAABB;
}
KxVector3 KxGeomAABB::getSupport(const KxVector3& d) const {
  // Each axis chooses independently, and a component of 0 takes the minimum side. For the default
  // box, d = (1, 0, -1) gives (100, -100, -100).
  return {d.x > 0 ? mAABB.maxpos.x : mAABB.minpos.x, d.y > 0 ? mAABB.maxpos.y : mAABB.minpos.y,
          d.z > 0 ? mAABB.maxpos.z : mAABB.minpos.z};
}
KxVector3 KxGeomAABB::getCenter() const { return (mAABB.minpos + mAABB.maxpos) * 0.5f; }
void KxGeomAABB::translate(const KxVector3& v) {
  // Both corners move by the same vector, so the size is kept and min stays below max.
  moveKeepingLane(mAABB.minpos, v);
  moveKeepingLane(mAABB.maxpos, v);
}
bool KxGeomAABB::getContact(const KxSphere& b, const KxVector3& v, KxGeomContact* out) const {
  // A cast of this box along v against a resting partner. The null arguments are results this slot
  // does not return, and out is this box's record.
  return sweepAABBSphere(mAABB, b, v, nullptr, out, nullptr);
}
bool KxGeomAABB::getContact(const KxCapsule& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepAABBCapsule(mAABB, b, v, nullptr, out, nullptr);
}
bool KxGeomAABB::getContact(const KxAABB& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepAABBAABB(mAABB, b, v, nullptr, out, nullptr);
}
bool KxGeomAABB::getContact(const KxOBB& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepAABBOBB(mAABB, b, v, nullptr, out, nullptr);
}
bool KxGeomAABB::getContact(const KxPlane& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepAABBPlane(mAABB, b, v, nullptr, out, nullptr);
}
bool KxGeomAABB::getContact(const KxPlaneXZ& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepAABBPlaneXZ(mAABB, b, v, nullptr, out, nullptr);
}
bool KxGeomAABB::getContact(const KxTriangle& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepAABBTriangle(mAABB, b, v, nullptr, out, nullptr, 0.0001f, 0.001f);
}

void KxGeomAABB4::getAABB(KxAABB* out) const {
  // Rows 0 to 2 hold the minima in x, y and z, rows 3 to 5 the maxima, with one box per lane. The
  // result encloses all four boxes, so a lane holding leftover values widens it.
  const KxVector4* r = mAABB4.row;
  *out = {KxVector3(minOf(r[0]), minOf(r[1]), minOf(r[2])), KxVector3(maxOf(r[3]), maxOf(r[4]), maxOf(r[5]))};
}
void KxGeomAABB4::getBoundingSphere(KxSphere* out) const {
  KxAABB box;
  getAABB(&box);
  // Built from the common box and not from the four boxes separately, so it encloses them but may
  // be larger than necessary.
  boxSphere(box.minpos, box.maxpos, out);
}
void KxGeomAABB4::copy(const KxGeometry* source) {
  if (auto* s = sameClass<KxGeomAABB4>(source)) mAABB4 = s->mAABB4;
}

// -- the capsule and the swept sphere --

void KxGeomCapsule::getAABB(KxAABB* out) const {
  *out = {roundedBoxMin(mCapsule.p0, mCapsule.p1, mCapsule.r), roundedBoxMax(mCapsule.p0, mCapsule.p1, mCapsule.r)};
}
void KxGeomCapsule::getBoundingSphere(KxSphere* out) const {
  roundedSphere(mCapsule.p0, mCapsule.p1, mCapsule.r, out);
}
void KxGeomCapsule::transform(const KxGeometry* source, const KxMatrix& m) {
  // The new value is complete before it is assigned, so the source may be this very capsule. The
  // ends take the full transform, while the radius can only grow evenly and takes the largest
  // scale.
  if (auto* s = sameClass<KxGeomCapsule>(source))
    mCapsule = {m.transformCoord(s->mCapsule.p0), m.transformCoord(s->mCapsule.p1), s->mCapsule.r * largestRowLength(m)};
}
void KxGeomCapsule::copy(const KxGeometry* source) {
  if (auto* s = sameClass<KxGeomCapsule>(source)) mCapsule = s->mCapsule;
}
KxVector3 KxGeomCapsule::getSupport(const KxVector3& d) const {
  // d is not made unit here: the point lies on the capsule's surface when d has length 1, and a d
  // of length 2 would push it out by twice the radius. On a tie the result is based on p1.
  return endAlong(mCapsule.p0, mCapsule.p1, d) + d * mCapsule.r;
}
KxVector3 KxGeomCapsule::getCenter() const { return (mCapsule.p0 + mCapsule.p1) * 0.5f; }
void KxGeomCapsule::scale(f32 s) {
  // The ends are scaled about the world's origin, so a capsule away from it also moves: an end at
  // (10, 0, 0) scaled by 2 goes to (20, 0, 0).
  mCapsule.p0 = mCapsule.p0 * s;
  mCapsule.p1 = mCapsule.p1 * s;
  mCapsule.r *= s;
}
void KxGeomCapsule::translate(const KxVector3& v) {
  moveKeepingLane(mCapsule.p0, v);
  moveKeepingLane(mCapsule.p1, v);
}

// -- the cylinder --

void KxGeomCylinder::getAABB(KxAABB* out) const {
  *out = {roundedBoxMin(mCylinder.p0, mCylinder.p1, mCylinder.r),
          roundedBoxMax(mCylinder.p0, mCylinder.p1, mCylinder.r)};
}
void KxGeomCylinder::getBoundingSphere(KxSphere* out) const {
  // This is the sphere of a capsule with the same axis and radius. It encloses the cylinder with
  // room to spare: the default one gets radius 150, although its rims are only about 111.8 from
  // the centre.
  roundedSphere(mCylinder.p0, mCylinder.p1, mCylinder.r, out);
}
void KxGeomCylinder::transform(const KxGeometry* source, const KxMatrix& m) {
  // Works as the capsule does: the ends go through the matrix as points and the radius takes the
  // largest scale, so an uneven scale gives a round cylinder and not an elliptic one.
  if (auto* s = sameClass<KxGeomCylinder>(source))
    mCylinder = {m.transformCoord(s->mCylinder.p0), m.transformCoord(s->mCylinder.p1),
                 s->mCylinder.r * largestRowLength(m)};
}
void KxGeomCylinder::copy(const KxGeometry* source) {
  if (auto* s = sameClass<KxGeomCylinder>(source)) mCylinder = s->mCylinder;
}
// The end cap along d, then out along the part of d across the axis.
KxVector3 KxGeomCylinder::getSupport(const KxVector3& d) const {
  // Picks the cap first. A direction straight across the axis ties and takes the cap at p1.
  const KxVector3& end = d.dot(mCylinder.p0) > d.dot(mCylinder.p1) ? mCylinder.p0 : mCylinder.p1;
  const KxVector3 axis = (mCylinder.p1 - mCylinder.p0).normalized();
  // Subtracting the part along the axis leaves what points sideways. Making that unit puts the
  // result on the rim whatever the length of d. For a d along the axis nothing remains, and the
  // cap's centre is returned.
  const KxVector3 radial = (d - axis * d.dot(axis)).normalized();
  return end + radial * mCylinder.r;
}
KxVector3 KxGeomCylinder::getCenter() const { return (mCylinder.p0 + mCylinder.p1) * 0.5f; }
void KxGeomCylinder::scale(f32 s) {
  mCylinder.p0 = mCylinder.p0 * s;
  mCylinder.p1 = mCylinder.p1 * s;
  mCylinder.r *= s;
}
void KxGeomCylinder::translate(const KxVector3& v) {
  mCylinder.p0 = mCylinder.p0 + v;
  mCylinder.p1 = mCylinder.p1 + v;
}

// -- the segments --

void KxGeomLineSegment::getAABB(KxAABB* out) const {
  *out = {minOf(mLineSegment.p0, mLineSegment.p1), maxOf(mLineSegment.p0, mLineSegment.p1)};
}
// A segment is a capsule of radius 0 here, so both ends lie exactly on the sphere.
void KxGeomLineSegment::getBoundingSphere(KxSphere* out) const { roundedSphere(mLineSegment.p0, mLineSegment.p1, 0, out); }
bool KxGeomLineSegment::isDegenerate() const {
  const KxVector3 e = mLineSegment.p1 - mLineSegment.p0;
  // Compares the squared length, which saves a root. The negated form makes a NaN length count as
  // degenerate, where a plain less-than would let it pass.
  return !(e.dot(e) >= KX_FLT_EPSILON);
}
void KxGeomLineSegment::transform(const KxGeometry* source, const KxMatrix& m) {
  if (auto* s = sameClass<KxGeomLineSegment>(source))
    mLineSegment = {m.transformCoord(s->mLineSegment.p0), m.transformCoord(s->mLineSegment.p1)};
}
void KxGeomLineSegment::copy(const KxGeometry* source) {
  if (auto* s = sameClass<KxGeomLineSegment>(source)) mLineSegment = s->mLineSegment;
}
KxVector3 KxGeomLineSegment::getSupport(const KxVector3& d) const {
  // xyz drops the stored fourth lane, so a support point can go into dot products and differences
  // without carrying that value along.
  return xyz(endAlong(mLineSegment.p0, mLineSegment.p1, d));
}
KxVector3 KxGeomLineSegment::getCenter() const { return {}; }
void KxGeomLineSegment::translate(const KxVector3& v) {
  moveKeepingLane(mLineSegment.p0, v);
  moveKeepingLane(mLineSegment.p1, v);
}

void KxGeomLineSegment4::getAABB(KxAABB* out) const {
  // Rows 0 to 2 are the first ends and rows 3 to 5 the second ones. Neither is known to be the
  // smaller, so each bound has to look at both rows of its axis.
  const KxVector4* r = mLineSegment4.row;
  *out = {KxVector3(std::fmin(minOf(r[0]), minOf(r[3])), std::fmin(minOf(r[1]), minOf(r[4])),
                    std::fmin(minOf(r[2]), minOf(r[5]))),
          KxVector3(std::fmax(maxOf(r[0]), maxOf(r[3])), std::fmax(maxOf(r[1]), maxOf(r[4])),
                    std::fmax(maxOf(r[2]), maxOf(r[5])))};
}
void KxGeomLineSegment4::getBoundingSphere(KxSphere* out) const {
  KxAABB box;
  getAABB(&box);
  boxSphere(box.minpos, box.maxpos, out);
}
void KxGeomLineSegment4::copy(const KxGeometry* source) {
  if (auto* s = sameClass<KxGeomLineSegment4>(source)) mLineSegment4 = s->mLineSegment4;
}

// -- the oriented box --

void KxGeomOBB::getAABB(KxAABB* out) const {
  const KxVector3& e = mOBB.extent;
  // The bounds start inside out, so the first corner replaces both and no special case is needed
  // for it.
  KxVector3 lo = KxVector3::MAX, hi = KxVector3::MIN;
  for (u32 i = 0; i < 8; ++i) {
    // The three low bits of i choose the signs of the extents: i = 5, binary 101, is the corner
    // (+x, -y, +z). All eight are needed because a rotation can make any of them the outermost on
    // an axis.
    const KxVector3 corner = mOBB.coord.transformCoord({i & 1 ? e.x : -e.x, i & 2 ? e.y : -e.y, i & 4 ? e.z : -e.z});
    lo = minOf(lo, corner);
    hi = maxOf(hi, corner);
  }
  *out = {lo, hi};
}
void KxGeomOBB::getBoundingSphere(KxSphere* out) const {
  // Row 3 of coord is the translation, which is the box's centre, so no corner has to be
  // transformed.
  const f32* c = mOBB.coord.m[3];
  // Rebuilt from three components, so that the fourth lane of extent, which may hold anything,
  // cannot enter the length.
  const KxVector3 e(mOBB.extent.x, mOBB.extent.y, mOBB.extent.z);
  putSphere(out, {c[0], c[1], c[2]}, e.length() * largestRowLength(mOBB.coord));
}
void KxGeomOBB::transform(const KxGeometry* source, const KxMatrix& m) {
  auto* s = sameClass<KxGeomOBB>(source);
  if (!s) return;
  const KxOBB src = s->mOBB;  // the source may be this box
  f32 unit[3][4], length[3];
  // Splits the rows of m into unit directions and lengths. The directions go into coord and the
  // lengths into extent, so coord takes on no scale from the matrix.
  for (u32 i = 0; i < 3; ++i) {
    length[i] = std::sqrt(rowLengthSq(m, i));
    // A row too short to divide by, or one with a NaN length, is replaced by the matching identity
    // row with length 0. The box becomes flat on that axis, and no division by zero gets into
    // coord.
    const bool keep = !(length[i] >= KX_FLT_EPSILON);
    if (keep) length[i] = 0;
    for (u32 j = 0; j < 4; ++j) unit[i][j] = keep ? (i == j ? 1.0f : 0.0f) : m.m[i][j] / length[i];
  }
  for (u32 r = 0; r < 4; ++r) {
    const f32* row = src.coord.m[r];
    // A matrix product of the box's coord with the unit rows. The translation of m enters through
    // row[3], which is 1 in an ordinary position row and 0 in the axis rows, so only the position
    // shifts.
    for (u32 j = 0; j < 4; ++j)
      mOBB.coord.m[r][j] = row[0] * unit[0][j] + row[1] * unit[1][j] + row[2] * unit[2][j] + row[3] * m.m[3][j];
  }
  mOBB.extent = src.extent;
  // The lengths belong to the matrix's axes and are applied to the box's extents by index. A
  // length of 0 from a replaced row collapses that extent.
  mOBB.extent.x *= length[0];
  mOBB.extent.y *= length[1];
  mOBB.extent.z *= length[2];
}
void KxGeomOBB::copy(const KxGeometry* source) {
  if (auto* s = sameClass<KxGeomOBB>(source)) mOBB = s->mOBB;
}
// The direction taken into the box's frame picks a corner; 0 takes the minus side.
KxVector3 KxGeomOBB::getSupport(const KxVector3& dir) const {
  KxMatrix inv;
  // The inverse is computed on each call and not kept, so changes to coord need no further step,
  // at the price of an inversion for every support query.
  inv.inverse(mOBB.coord);
  return getOBBSupportCorner(mOBB, inv, dir);
}
KxVector3 KxGeomOBB::getCenter() const {
  const f32* c = mOBB.coord.m[3];
  return {c[0], c[1], c[2]};
}
void KxGeomOBB::scale(f32 s) {
  // Only the half sizes change; coord is untouched, so the box grows about its own centre. The
  // capsule and the sphere scale their positions as well.
  mOBB.extent.x *= s;
  mOBB.extent.y *= s;
  mOBB.extent.z *= s;
}
void KxGeomOBB::translate(const KxVector3& v) {
  // Writes the translation row directly. The three axis rows are not read, so the move is in world
  // units whatever the box's rotation.
  mOBB.coord.m[3][0] += v.x;
  mOBB.coord.m[3][1] += v.y;
  mOBB.coord.m[3][2] += v.z;
}
bool KxGeomOBB::getContact(const KxSphere& b, const KxVector3& v, KxGeomContact* out) const {
  // The same cast as for the axis-aligned box, with the box in its own frame given by coord. The
  // record returned is this box's.
  return sweepOBBSphere(mOBB, b, v, nullptr, out, nullptr);
}
bool KxGeomOBB::getContact(const KxCapsule& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepOBBCapsule(mOBB, b, v, nullptr, out, nullptr);
}
bool KxGeomOBB::getContact(const KxAABB& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepOBBAABB(mOBB, b, v, nullptr, out, nullptr);
}
bool KxGeomOBB::getContact(const KxTriangle& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepOBBTriangle(mOBB, b, v, nullptr, out, nullptr, 0.0001f, 0.001f);
}

// -- the capsule --

bool KxGeomCapsule::getContact(const KxSphere& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepCapsuleSphere(mCapsule, b, v, nullptr, out, nullptr);
}
bool KxGeomCapsule::getContact(const KxCapsule& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepCapsuleCapsule(mCapsule, b, v, nullptr, out, nullptr);
}
bool KxGeomCapsule::getContact(const KxAABB& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepCapsuleAABB(mCapsule, b, v, nullptr, out, nullptr);
}
bool KxGeomCapsule::getContact(const KxOBB& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepCapsuleOBB(mCapsule, b, v, nullptr, out, nullptr);
}
bool KxGeomCapsule::getContact(const KxTriangle& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepCapsuleTriangle(mCapsule, b, v, nullptr, out, nullptr);
}
bool KxGeomCapsule::sweep(const KxSphere& b, const KxVector3& m, const KxVector3& pm, KxGeomContact* out,
                          KxGeomContact* partnerOut) const {
  // The two motions keep their order: m belongs to this capsule, pm to the partner, and the
  // records follow in the same order. Exchanging one pair without the other would attach a normal
  // to the wrong shape.
  return sweepCapsuleSphereBoth(mCapsule, b, m, pm, nullptr, out, partnerOut);
}
bool KxGeomCapsule::sweep(const KxCapsule& b, const KxVector3& m, const KxVector3& pm, KxGeomContact* out,
                          KxGeomContact* partnerOut) const {
  return sweepCapsuleCapsuleBoth(mCapsule, b, m, pm, nullptr, out, partnerOut);
}

// -- the sphere --

bool KxGeomSphere::getContact(const KxSphere& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepSphereSphere(mSphere, b, v, nullptr, out, nullptr);
}
bool KxGeomSphere::getContact(const KxCapsule& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepSphereCapsule(mSphere, b, v, nullptr, out, nullptr);
}
bool KxGeomSphere::getContact(const KxAABB& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepSphereAABB(mSphere, b, v, nullptr, out, nullptr);
}
bool KxGeomSphere::getContact(const KxOBB& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepSphereOBB(mSphere, b, v, nullptr, out, nullptr);
}
bool KxGeomSphere::getContact(const KxPlane& b, const KxVector3& v, KxGeomContact* out) const {
  // The sphere is the moving part and the plane rests. The result answers whether the path v
  // reaches the plane and out describes the sphere's side of that contact.
  return castSpherePlane(mSphere, b, v, nullptr, out, nullptr);
}
bool KxGeomSphere::getContact(const KxPlaneXZ& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepSpherePlaneXZ(mSphere, b, v, nullptr, out, nullptr);
}
bool KxGeomSphere::getContact(const KxTriangle& b, const KxVector3& v, KxGeomContact* out) const {
  return sweepSphereTriangle(mSphere, b, v, nullptr, out, nullptr);
}
bool KxGeomSphere::sweep(const KxSphere& b, const KxVector3& m, const KxVector3& pm, KxGeomContact* out,
                         KxGeomContact* partnerOut) const {
  return sweepSphereSphereBoth(mSphere, b, m, pm, nullptr, out, partnerOut);
}
bool KxGeomSphere::sweep(const KxCapsule& b, const KxVector3& m, const KxVector3& pm, KxGeomContact* out,
                         KxGeomContact* partnerOut) const {
  return sweepSphereCapsuleBoth(mSphere, b, m, pm, nullptr, out, partnerOut);
}

// -- the swept sphere: its start sphere along its own path --

namespace {
// The inherited capsule is read as a path: p0 with radius r is where the sphere starts, and p1 is
// where its centre ends.
KxSphere startSphere(const KxCapsule& c) { return {c.p0.x, c.p0.y, c.p0.z, c.r}; }
}  // namespace

bool KxGeomLineSweptSphere::getContact(const KxSphere& b, const KxVector3&, KxGeomContact* out) const {
  // The motion parameter has no name because the path p1 - p0 replaces it. With p0 = (0, 0, 0) and
  // p1 = (0, 100, 0) the sphere moves 100 units up, whatever the caller passes.
  return sweepSphereSphere(startSphere(mCapsule), b, mCapsule.p1 - mCapsule.p0, nullptr, out, nullptr);
}
bool KxGeomLineSweptSphere::getContact(const KxCapsule& b, const KxVector3&, KxGeomContact* out) const {
  return sweepSphereCapsule(startSphere(mCapsule), b, mCapsule.p1 - mCapsule.p0, nullptr, out, nullptr);
}
bool KxGeomLineSweptSphere::getContact(const KxAABB& b, const KxVector3&, KxGeomContact* out) const {
  return sweepSphereAABB(startSphere(mCapsule), b, mCapsule.p1 - mCapsule.p0, nullptr, out, nullptr);
}
bool KxGeomLineSweptSphere::getContact(const KxOBB& b, const KxVector3&, KxGeomContact* out) const {
  return sweepSphereOBB(startSphere(mCapsule), b, mCapsule.p1 - mCapsule.p0, nullptr, out, nullptr);
}
bool KxGeomLineSweptSphere::getContact(const KxPlane& b, const KxVector3&, KxGeomContact* out) const {
  // Goes through the sphere's own cast, so a swept sphere gives the answer of a plain sphere at p0
  // moved by p1 - p0.
  return castSpherePlane(startSphere(mCapsule), b, mCapsule.p1 - mCapsule.p0, nullptr, out, nullptr);
}
bool KxGeomLineSweptSphere::getContact(const KxPlaneXZ& b, const KxVector3&, KxGeomContact* out) const {
  return sweepSpherePlaneXZ(startSphere(mCapsule), b, mCapsule.p1 - mCapsule.p0, nullptr, out, nullptr);
}
bool KxGeomLineSweptSphere::getContact(const KxTriangle& b, const KxVector3&, KxGeomContact* out) const {
  return sweepSphereTriangle(startSphere(mCapsule), b, mCapsule.p1 - mCapsule.p0, nullptr, out, nullptr);
}
bool KxGeomLineSweptSphere::sweep(const KxSphere& b, const KxVector3&, const KxVector3& pm, KxGeomContact* out,
                                  KxGeomContact* partnerOut) const {
  // Only this shape's motion is replaced by its path; the partner still moves by pm.
  return sweepSphereSphereBoth(startSphere(mCapsule), b, mCapsule.p1 - mCapsule.p0, pm, nullptr, out, partnerOut);
}
bool KxGeomLineSweptSphere::sweep(const KxCapsule& b, const KxVector3&, const KxVector3& pm, KxGeomContact* out,
                                  KxGeomContact* partnerOut) const {
  return sweepSphereCapsuleBoth(startSphere(mCapsule), b, mCapsule.p1 - mCapsule.p0, pm, nullptr, out, partnerOut);
}

void KxGeomSphere::getAABB(KxAABB* out) const {
  const f32 r = mSphere.r;
  *out = {KxVector3(mSphere.x - r, mSphere.y - r, mSphere.z - r), KxVector3(mSphere.x + r, mSphere.y + r, mSphere.z + r)};
}
void KxGeomSphere::getBoundingSphere(KxSphere* out) const { *out = mSphere; }
// The negated comparison also catches a negative or NaN radius, not just a tiny one.
bool KxGeomSphere::isDegenerate() const { return !(mSphere.r >= KX_FLT_EPSILON); }
void KxGeomSphere::transform(const KxGeometry* source, const KxMatrix& m) {
  if (auto* s = sameClass<KxGeomSphere>(source)) {
    // The centre goes through the matrix as a point, including the translation. The radius cannot
    // stretch unevenly, so it takes the largest scale.
    const KxVector3 p = m.transformCoord({s->mSphere.x, s->mSphere.y, s->mSphere.z});
    mSphere = {p.x, p.y, p.z, s->mSphere.r * largestRowLength(m)};
  }
}
void KxGeomSphere::copy(const KxGeometry* source) {
  if (auto* s = sameClass<KxGeomSphere>(source)) mSphere = s->mSphere;
}
// Like the capsule's, this needs a unit d: the offset is d times the radius and is not normalised.
KxVector3 KxGeomSphere::getSupport(const KxVector3& d) const { return getCenter() + d * mSphere.r; }
KxVector3 KxGeomSphere::getCenter() const { return {mSphere.x, mSphere.y, mSphere.z}; }
// The centre scales about the world's origin along with the radius: a sphere at (10, 0, 0) with
// radius 5 scaled by 2 becomes one at (20, 0, 0) with radius 10.
void KxGeomSphere::scale(f32 s) { mSphere = {mSphere.x * s, mSphere.y * s, mSphere.z * s, mSphere.r * s}; }
void KxGeomSphere::translate(const KxVector3& v) {
  mSphere.x += v.x;
  mSphere.y += v.y;
  mSphere.z += v.z;
}

// -- the triangle --

void KxGeomTriangle::getAABB(KxAABB* out) const {
  const KxTriangle& t = mTriangle;
  *out = {minOf(minOf(t.p0, t.p1), t.p2), maxOf(maxOf(t.p0, t.p1), t.p2)};
}
void KxGeomTriangle::getBoundingSphere(KxSphere* out) const {
  const KxVector3 &a = mTriangle.p0, &b = mTriangle.p1, &c = mTriangle.p2;
  const KxVector3 ab = b - a, ac = c - a, bc = c - b;
  // The three products are the cosines' signs at a, b and c. All must be positive, because for a
  // right or obtuse corner the circumscribed sphere is no smaller than the one over the longest
  // edge.
  if (ab.dot(ac) > 0 && bc.dot(a - b) > 0 && ac.dot(bc) > 0) {
    // Acute: the circumcentre, where the edges' perpendicular bisectors meet.
    const KxVector3 n = ab.cross(ac);
    // n is twice the area long, so den is eight times the squared area. It can still come out as 0
    // for tiny edges whose products underflow, which the check below catches before the division.
    const f32 den = 2 * n.dot(n);
    if (den > 0) {
      // For a = (0, 0, 0), b = (4, 0, 0) and c = (2, 3, 0): n = (0, 0, 12) and den = 288, the sum
      // is (576, 240, 0), and the centre is (2, 0.833, 0), about 2.167 from each corner.
      const KxVector3 centre = a + (n.cross(ab) * ac.dot(ac) + ac.cross(n) * ab.dot(ab)) * (1 / den);
      // Every vertex counts, so rounding never leaves one outside.
      const f32 r = std::fmax(std::fmax((a - centre).length(), (b - centre).length()), (c - centre).length());
      // Very large coordinates can overflow the products above. The longest-edge sphere below is
      // then used in place of an infinite or NaN one.
      if (std::isfinite(r)) {
        putSphere(out, centre, r);
        return;
      }
    }
  }
  // Right, obtuse or without area: the longest edge's sphere is the smallest.
  const f32 lab = ab.dot(ab), lbc = bc.dot(bc), lca = ac.dot(ac);
  // p and q repeat the same conditions so that they name the two ends of one edge. The default
  // triangle has its right angle at p0, so its longest edge runs from p1 to p2: centre (50, 50,
  // 0), radius about 70.7.
  const KxVector3 &p = lab >= lbc && lab >= lca ? a : lbc >= lca ? b : c;
  const KxVector3 &q = lab >= lbc && lab >= lca ? b : lbc >= lca ? c : a;
  roundedSphere(p, q, 0, out);
}
bool KxGeomTriangle::isDegenerate() const {
  const KxVector3 e01 = mTriangle.p1 - mTriangle.p0, e12 = mTriangle.p2 - mTriangle.p1,
                  e20 = mTriangle.p0 - mTriangle.p2;
  const f32 l01 = e01.dot(e01), l12 = e12.dot(e12);
  // The edge lengths are tested first because the cosine below divides by two of them. As
  // elsewhere, the negated comparison counts NaN as degenerate.
  if (!(l01 >= KX_FLT_EPSILON)) return true;
  if (!(l12 >= KX_FLT_EPSILON) || !(e20.dot(e20) >= KX_FLT_EPSILON)) return true;
  // The cosine between two successive edges: this close to 1 or -1 they differ from a straight
  // line by about 0.03 degrees. One corner is enough, since three points in a line are in a line
  // seen from each of them.
  if (std::fabs(e01.dot(e12)) / std::sqrt(l01 * l12) >= 0.99999988f) return true;
  const KxVector3 n = e01.cross(mTriangle.p2 - mTriangle.p0);
  // The length of n is twice the area, so the limit 0.0001 on its square means an area of at least
  // 0.005. A small but well-shaped triangle with legs of 0.05 gives 0.00000625 and counts as
  // degenerate.
  return !(n.dot(n) >= 0.0001f);
}
void KxGeomTriangle::transform(const KxGeometry* source, const KxMatrix& m) {
  if (auto* s = sameClass<KxGeomTriangle>(source))
    mTriangle = {m.transformCoord(s->mTriangle.p0), m.transformCoord(s->mTriangle.p1),
                 m.transformCoord(s->mTriangle.p2)};
}
void KxGeomTriangle::copy(const KxGeometry* source) {
  if (auto* s = sameClass<KxGeomTriangle>(source)) mTriangle = s->mTriangle;
}
KxVector3 KxGeomTriangle::getSupport(const KxVector3& dir) const {
  // A zero direction would tie at all three corners, so a fixed diagonal stands in for it. On the
  // default triangle that scores 0, 100 and 100, and the tie goes to p1.
  const KxVector3 d = dir.x == 0 && dir.y == 0 && dir.z == 0 ? KxVector3(1, 1, 1) : dir;
  const KxVector3& best = endAlong(mTriangle.p0, mTriangle.p1, d);
  // p2 has to be strictly farther to win, so among equal corners p1 comes before p2, and p2 before
  // p0.
  return xyz(d.dot(mTriangle.p2) > d.dot(best) ? mTriangle.p2 : best);
}
// The mean of the corners. This centroid generally differs from the centre of the bounding sphere.
KxVector3 KxGeomTriangle::getCenter() const { return (mTriangle.p0 + mTriangle.p1 + mTriangle.p2) * (1.0f / 3.0f); }
void KxGeomTriangle::scale(f32 s) {
  mTriangle.p0 = mTriangle.p0 * s;
  mTriangle.p1 = mTriangle.p1 * s;
  mTriangle.p2 = mTriangle.p2 * s;
}
void KxGeomTriangle::translate(const KxVector3& v) {
  moveKeepingLane(mTriangle.p0, v);
  moveKeepingLane(mTriangle.p1, v);
  moveKeepingLane(mTriangle.p2, v);
}

// -- the infinite shapes --

void KxGeomLine::getAABB(KxAABB* out) const { unitBox(out); }
// The unit bounds sit at the origin and do not follow the line's position. They are a placeholder
// and cannot be used to rule a partner out.
void KxGeomLine::getBoundingSphere(KxSphere* out) const { unitSphere(out); }
void KxGeomLine::copy(const KxGeometry* source) {
  // A line and a ray have the same two members, but neither class is registered under the other,
  // so copying between them does nothing.
  if (auto* s = sameClass<KxGeomLine>(source)) mLine = s->mLine;
}
void KxGeomRay::getAABB(KxAABB* out) const { unitBox(out); }
void KxGeomRay::getBoundingSphere(KxSphere* out) const { unitSphere(out); }
void KxGeomRay::copy(const KxGeometry* source) {
  if (auto* s = sameClass<KxGeomRay>(source)) mRay = s->mRay;
}
void KxGeomRayY::getAABB(KxAABB* out) const { unitBox(out); }
void KxGeomRayY::getBoundingSphere(KxSphere* out) const { unitSphere(out); }
void KxGeomRayY::copy(const KxGeometry* source) {
  if (auto* s = sameClass<KxGeomRayY>(source)) mRayY = s->mRayY;
}
void KxGeomPlane::getAABB(KxAABB* out) const { unitBox(out); }
void KxGeomPlane::getBoundingSphere(KxSphere* out) const { unitSphere(out); }
void KxGeomPlane::copy(const KxGeometry* source) {
  // Replaces the normal and dist together, so the plane cannot end up with one from each.
  if (auto* s = sameClass<KxGeomPlane>(source)) mPlane = s->mPlane;
}
void KxGeomPlaneXZ::getAABB(KxAABB* out) const { unitBox(out); }
void KxGeomPlaneXZ::getBoundingSphere(KxSphere* out) const { unitSphere(out); }
void KxGeomPlaneXZ::copy(const KxGeometry* source) {
  if (auto* s = sameClass<KxGeomPlaneXZ>(source)) mPlaneXZ = s->mPlaneXZ;
}

// ---- the contact slots of the solid shapes, this shape's record only ----

bool KxGeomAABB::isHitContact(const KxVector3& p, KxGeomContact* out) const { return isHitAABBPointContact(mAABB, p, out); }
// The null is the path parameter. KxGeomLine calls the same function with its own value and asks
// for just that parameter.
bool KxGeomAABB::isHitContact(const KxLine& p, KxGeomContact* out) const { return isHitAABBLineContact(mAABB, p, out, nullptr); }
bool KxGeomAABB::isHitContact(const KxRay& p, KxGeomContact* out) const { return isHitAABBRayContact(mAABB, p, out, nullptr); }
bool KxGeomAABB::isHitContact(const KxLineSegment& p, KxGeomContact* out) const { return isHitAABBSegmentContact(mAABB, p, out, nullptr); }
// The sphere is the first shape in this test, so its record comes first and is declined; the box's
// is the second. The position of null and out in these forwards always follows the order of the
// shapes in the free function.
bool KxGeomAABB::isHitContact(const KxSphere& p, KxGeomContact* out) const { return isHitSphereAABBContact(p, mAABB, nullptr, out); }
bool KxGeomAABB::isHitContact(const KxCapsule& p, KxGeomContact* out) const { return isHitAABBCapsuleContact(mAABB, p, out, nullptr); }
bool KxGeomAABB::isHitContact(const KxAABB& p, KxGeomContact* out) const { return isHitAABBAABBContact(mAABB, p, out, nullptr); }
bool KxGeomAABB::isHitContact(const KxOBB& p, KxGeomContact* out) const { return isHitAABBOBBContact(mAABB, p, out, nullptr); }
bool KxGeomAABB::isHitContact(const KxPlane& p, KxGeomContact* out) const { return isHitAABBPlaneContact(mAABB, p, out, nullptr); }
bool KxGeomAABB::isHitContact(const KxPlaneXZ& p, KxGeomContact* out) const { return isHitAABBPlaneXZContact(mAABB, p, out, nullptr); }

bool KxGeomCapsule::isHitContact(const KxVector3& p, KxGeomContact* out) const { return isHitCapsulePointContact(mCapsule, p, out); }
bool KxGeomCapsule::isHitContact(const KxLine& p, KxGeomContact* out) const { return isHitCapsuleLineContact(mCapsule, p, out, nullptr); }
bool KxGeomCapsule::isHitContact(const KxRay& p, KxGeomContact* out) const { return isHitCapsuleRayContact(mCapsule, p, out, nullptr); }
bool KxGeomCapsule::isHitContact(const KxLineSegment& p, KxGeomContact* out) const { return isHitCapsuleSegmentContact(mCapsule, p, out, nullptr); }
bool KxGeomCapsule::isHitContact(const KxSphere& p, KxGeomContact* out) const { return isHitCapsuleSphereContact(mCapsule, p, out, nullptr); }
bool KxGeomCapsule::isHitContact(const KxCapsule& p, KxGeomContact* out) const { return isHitCapsuleCapsuleContact(mCapsule, p, out, nullptr); }
// The box leads in this function although the capsule was asked, so the capsule's record is in the
// last position.
bool KxGeomCapsule::isHitContact(const KxAABB& p, KxGeomContact* out) const { return isHitAABBCapsuleContact(p, mCapsule, nullptr, out); }
bool KxGeomCapsule::isHitContact(const KxOBB& p, KxGeomContact* out) const { return isHitOBBCapsuleContact(p, mCapsule, nullptr, out); }
bool KxGeomCapsule::isHitContact(const KxPlane& p, KxGeomContact* out) const { return isHitCapsulePlaneContact(mCapsule, p, out, nullptr); }

bool KxGeomOBB::isHitContact(const KxVector3& p, KxGeomContact* out) const { return isHitOBBPointContact(mOBB, p, out); }
bool KxGeomOBB::isHitContact(const KxLine& p, KxGeomContact* out) const { return isHitOBBLineContact(mOBB, p, out, nullptr); }
bool KxGeomOBB::isHitContact(const KxRay& p, KxGeomContact* out) const { return isHitOBBRayContact(mOBB, p, out, nullptr); }
bool KxGeomOBB::isHitContact(const KxLineSegment& p, KxGeomContact* out) const { return isHitOBBSegmentContact(mOBB, p, out, nullptr); }
bool KxGeomOBB::isHitContact(const KxSphere& p, KxGeomContact* out) const { return isHitOBBSphereContact(mOBB, p, out, nullptr); }
bool KxGeomOBB::isHitContact(const KxCapsule& p, KxGeomContact* out) const { return isHitOBBCapsuleContact(mOBB, p, out, nullptr); }
bool KxGeomOBB::isHitContact(const KxAABB& p, KxGeomContact* out) const { return isHitAABBOBBContact(p, mOBB, nullptr, out); }
bool KxGeomOBB::isHitContact(const KxOBB& p, KxGeomContact* out) const { return isHitOBBOBBContact(mOBB, p, out, nullptr); }
bool KxGeomOBB::isHitContact(const KxPlane& p, KxGeomContact* out) const { return isHitOBBPlaneContact(mOBB, p, out, nullptr); }
bool KxGeomOBB::isHitContact(const KxPlaneXZ& p, KxGeomContact* out) const { return isHitOBBPlaneXZContact(mOBB, p, out, nullptr); }

bool KxGeomSphere::isHitContact(const KxVector3& p, KxGeomContact* out) const { return isHitSpherePointContact(mSphere, p, out); }
bool KxGeomSphere::isHitContact(const KxLine& p, KxGeomContact* out) const { return isHitSphereLineContact(mSphere, p, out, nullptr); }
bool KxGeomSphere::isHitContact(const KxRay& p, KxGeomContact* out) const { return isHitSphereRayContact(mSphere, p, out, nullptr); }
bool KxGeomSphere::isHitContact(const KxLineSegment& p, KxGeomContact* out) const { return isHitSphereSegmentContact(mSphere, p, out, nullptr); }
bool KxGeomSphere::isHitContact(const KxSphere& p, KxGeomContact* out) const { return isHitSphereSphereContact(mSphere, p, out, nullptr); }
bool KxGeomSphere::isHitContact(const KxCapsule& p, KxGeomContact* out) const { return isHitCapsuleSphereContact(p, mSphere, nullptr, out); }
bool KxGeomSphere::isHitContact(const KxAABB& p, KxGeomContact* out) const { return isHitSphereAABBContact(mSphere, p, out, nullptr); }
// The same swap as for the capsule partner two lines up: the sphere is the second shape, so its
// record is the second output.
bool KxGeomSphere::isHitContact(const KxOBB& p, KxGeomContact* out) const { return isHitOBBSphereContact(p, mSphere, nullptr, out); }
bool KxGeomSphere::isHitContact(const KxPlane& p, KxGeomContact* out) const { return isHitSpherePlaneContact(mSphere, p, out, nullptr); }
bool KxGeomSphere::isHitContact(const KxPlaneXZ& p, KxGeomContact* out) const { return isHitSpherePlaneXZContact(mSphere, p, out, nullptr); }

// ---- the line-like shapes' contact records: the path parameter only ----

namespace {

bool pathRecord(bool hit, f32 t, KxGeomContact* out) {
  // The position, normal and distance are written as zeros, not left alone, so a record reused
  // from another query carries nothing over. On a miss the parameter is still written, with the
  // hit flag false.
  fillContact(out, KxVector3(), KxVector3(), 0, hit, t);
  return hit;
}

}  // namespace

bool KxGeomLine::isHitContact(const KxVector3& p, KxGeomContact* out) const {
  f32 t = 0;
  // The distance function returns a square, so the limit is one on the squared distance. t comes
  // back for the nearest point on the line even when the result is a miss.
  const bool hit = getDistSqLinePoint(mLine, p, &t) < KX_FLT_EPSILON;
  return pathRecord(hit, t, out);
}
bool KxGeomLine::isHitContact(const KxLine& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = getDistSqLineLine(mLine, p, &t, nullptr, 0.001f) < KX_FLT_EPSILON;
  return pathRecord(hit, t, out);
}
bool KxGeomLine::isHitContact(const KxRay& p, KxGeomContact* out) const {
  f32 t = 0;
  // The ray comes first in this function, so the line's parameter is the second output. Taking the
  // first would give the position along the partner.
  const bool hit = getDistSqRayLine(p, mLine, nullptr, &t, 0.001f) < KX_FLT_EPSILON;
  return pathRecord(hit, t, out);
}
bool KxGeomLine::isHitContact(const KxLineSegment& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = getDistSqSegmentLine(p, mLine, nullptr, &t, 0.001f) < KX_FLT_EPSILON;
  return pathRecord(hit, t, out);
}
bool KxGeomLine::isHitContact(const KxSphere& p, KxGeomContact* out) const {
  f32 t = 0;
  // The sphere's record is declined with null, and t is the position along this line, which is
  // what pathRecord keeps.
  const bool hit = isHitSphereLineContact(p, mLine, nullptr, &t);
  return pathRecord(hit, t, out);
}
bool KxGeomLine::isHitContact(const KxCapsule& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = isHitCapsuleLineContact(p, mLine, nullptr, &t);
  return pathRecord(hit, t, out);
}
bool KxGeomLine::isHitContact(const KxAABB& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = isHitAABBLineContact(p, mLine, nullptr, &t);
  return pathRecord(hit, t, out);
}
bool KxGeomLine::isHitContact(const KxOBB& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = isHitOBBLineContact(p, mLine, nullptr, &t);
  return pathRecord(hit, t, out);
}
bool KxGeomLine::isHitContact(const KxPlane& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = isHitLinePlaneContact(mLine, p, &t, nullptr);
  return pathRecord(hit, t, out);
}
bool KxGeomLine::isHitContact(const KxTriangle& p, KxGeomContact* out) const {
  f32 t = 0;
  // t is the parameter on the triangle's plane. It is 0 when the line runs parallel to that plane,
  // since the test then uses the line's origin.
  const bool hit = isHitTriangleLineContact(p, mLine, nullptr, &t);
  return pathRecord(hit, t, out);
}

bool KxGeomRay::isHitContact(const KxVector3& p, KxGeomContact* out) const {
  f32 t = 0;
  // Uses the ray's distance and not the line's, so a point behind the origin is measured with the
  // ray's limit in force.
  const bool hit = getDistSqRayPoint(mRay, p, &t) < KX_FLT_EPSILON;
  return pathRecord(hit, t, out);
}
bool KxGeomRay::isHitContact(const KxLine& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = getDistSqRayLine(mRay, p, &t, nullptr, 0.001f) < KX_FLT_EPSILON;
  return pathRecord(hit, t, out);
}
bool KxGeomRay::isHitContact(const KxRay& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = getDistSqRayRay(mRay, p, &t, nullptr, 0.001f) < KX_FLT_EPSILON;
  return pathRecord(hit, t, out);
}
bool KxGeomRay::isHitContact(const KxLineSegment& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = getDistSqRaySegment(mRay, p, &t, nullptr, 0.001f) < KX_FLT_EPSILON;
  return pathRecord(hit, t, out);
}
bool KxGeomRay::isHitContact(const KxSphere& p, KxGeomContact* out) const {
  f32 t = 0;
  // Here too the partner's record is not requested. The caller of a ray gets the position along
  // the ray and has to compute the point from it.
  const bool hit = isHitSphereRayContact(p, mRay, nullptr, &t);
  return pathRecord(hit, t, out);
}
bool KxGeomRay::isHitContact(const KxCapsule& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = isHitCapsuleRayContact(p, mRay, nullptr, &t);
  return pathRecord(hit, t, out);
}
bool KxGeomRay::isHitContact(const KxAABB& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = isHitAABBRayContact(p, mRay, nullptr, &t);
  return pathRecord(hit, t, out);
}
bool KxGeomRay::isHitContact(const KxOBB& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = isHitOBBRayContact(p, mRay, nullptr, &t);
  return pathRecord(hit, t, out);
}
bool KxGeomRay::isHitContact(const KxPlane& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = isHitRayPlaneContact(mRay, p, &t, nullptr);
  return pathRecord(hit, t, out);
}
bool KxGeomRay::isHitContact(const KxTriangle& p, KxGeomContact* out) const {
  f32 t = 0;
  // A ray pointing away from the triangle's plane is judged by its origin and reports t as 0.
  const bool hit = isHitTriangleRayContact(p, mRay, nullptr, &t);
  return pathRecord(hit, t, out);
}

bool KxGeomLineSegment::isHitContact(const KxVector3& p, KxGeomContact* out) const {
  f32 t = 0;
  // This function returns the squared distance and puts the nearest point's place on the segment
  // into t, so one call supplies both parts of the answer.
  const bool hit = getClosestPointSegment(mLineSegment, p, &t) < KX_FLT_EPSILON;
  return pathRecord(hit, t, out);
}
bool KxGeomLineSegment::isHitContact(const KxLine& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = getDistSqSegmentLine(mLineSegment, p, &t, nullptr, 0.001f) < KX_FLT_EPSILON;
  return pathRecord(hit, t, out);
}
bool KxGeomLineSegment::isHitContact(const KxRay& p, KxGeomContact* out) const {
  f32 t = 0;
  // The partner ray is the first argument, so this segment's parameter is the second output.
  const bool hit = getDistSqRaySegment(p, mLineSegment, nullptr, &t, 0.001f) < KX_FLT_EPSILON;
  return pathRecord(hit, t, out);
}
bool KxGeomLineSegment::isHitContact(const KxLineSegment& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = getDistSqSegmentSegment(mLineSegment, p, &t, nullptr, 0.001f) < KX_FLT_EPSILON;
  return pathRecord(hit, t, out);
}
bool KxGeomLineSegment::isHitContact(const KxSphere& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = isHitSphereSegmentContact(p, mLineSegment, nullptr, &t);
  return pathRecord(hit, t, out);
}
bool KxGeomLineSegment::isHitContact(const KxCapsule& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = isHitCapsuleSegmentContact(p, mLineSegment, nullptr, &t);
  return pathRecord(hit, t, out);
}
bool KxGeomLineSegment::isHitContact(const KxAABB& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = isHitAABBSegmentContact(p, mLineSegment, nullptr, &t);
  return pathRecord(hit, t, out);
}
bool KxGeomLineSegment::isHitContact(const KxOBB& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = isHitOBBSegmentContact(p, mLineSegment, nullptr, &t);
  return pathRecord(hit, t, out);
}
bool KxGeomLineSegment::isHitContact(const KxPlane& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = isHitPlaneSegmentContact(p, mLineSegment, nullptr, nullptr, nullptr, &t, true);
  return pathRecord(hit, t, out);
}
bool KxGeomLineSegment::isHitContact(const KxPlaneXZ& p, KxGeomContact* out) const {
  f32 t = 0;
  const bool hit = isHitSegmentPlaneXZContact(mLineSegment, p, &t, nullptr);
  return pathRecord(hit, t, out);
}
bool KxGeomLineSegment::isHitContact(const KxTriangle& p, KxGeomContact* out) const {
  f32 t = 0;
  // For this partner t is the distance from p0 along the segment, as the triangle test defines it,
  // and not a fraction of its length.
  const bool hit = isHitTriangleSegmentContact(p, mLineSegment, nullptr, &t);
  return pathRecord(hit, t, out);
}

// ---- the cylinder's contact slots ----

bool KxGeomCylinder::isHitContact(const KxVector3& p, KxGeomContact* out) const {
  // The point test takes its record by reference and so needs one to write to. The local record
  // makes a null out possible here.
  KxGeomContact rec;
  const bool hit = isHitCylinderPointContact(mCylinder, p, rec);
  if (out) *out = rec;
  return hit;
}
bool KxGeomCylinder::isHitContact(const KxLine& p, KxGeomContact* out) const {
  return isHitCylinderLineContact(mCylinder, p, out, nullptr);
}
bool KxGeomCylinder::isHitContact(const KxRay& p, KxGeomContact* out) const {
  return isHitCylinderRayContact(mCylinder, p, out, nullptr);
}
bool KxGeomCylinder::isHitContact(const KxLineSegment& p, KxGeomContact* out) const {
  return isHitCylinderSegmentContact(mCylinder, p, out, nullptr);
}
bool KxGeomCylinder::isHitContact(const KxSphere& p, KxGeomContact* out) const {
  return isHitCylinderSphereContact(mCylinder, p, out, nullptr);
}
bool KxGeomCylinder::isHitContact(const KxCapsule& p, KxGeomContact* out) const {
  // The cylinder's record is the first output and the partner's is declined, as in the other
  // cylinder slots.
  return isHitCylinderCapsuleContact(mCylinder, p, out, nullptr);
}

// ---- the horizontal push-outs ----

bool KxGeomAABB::getPenetration(const KxSphere& p, KxGeomContact* out) const {
  // These slots push the shapes apart horizontally, where isHitContact may choose any direction.
  // This box is the first shape of the test, so its record is the first output.
  return isHitAABBSphereContactXZ(mAABB, p, out, nullptr);
}
bool KxGeomAABB::getPenetration(const KxCapsule& p, KxGeomContact* out) const {
  // The capsule leads in this test, so the box's record comes last.
  return isHitCapsuleAABBContactXZ(p, mAABB, nullptr, out);
}
bool KxGeomCapsule::getPenetration(const KxSphere& p, KxGeomContact* out) const {
  return isHitCapsuleSphereContactXZ(mCapsule, p, out, nullptr);
}
bool KxGeomCapsule::getPenetration(const KxCapsule& p, KxGeomContact* out) const {
  return isHitCapsuleCapsuleContactXZ(mCapsule, p, out, nullptr);
}
bool KxGeomCapsule::getPenetration(const KxAABB& p, KxGeomContact* out) const {
  return isHitCapsuleAABBContactXZ(mCapsule, p, out, nullptr);
}
bool KxGeomCapsule::getPenetration(const KxOBB& p, KxGeomContact* out) const {
  return isHitCapsuleOBBContactXZ(mCapsule, p, out, nullptr);
}
bool KxGeomOBB::getPenetration(const KxSphere& p, KxGeomContact* out) const {
  return isHitOBBSphereContactXZ(mOBB, p, out, nullptr);
}
bool KxGeomOBB::getPenetration(const KxCapsule& p, KxGeomContact* out) const {
  return isHitCapsuleOBBContactXZ(p, mOBB, nullptr, out);
}
bool KxGeomSphere::getPenetration(const KxSphere& p, KxGeomContact* out) const {
  return isHitSphereSphereContactXZ(mSphere, p, out, nullptr);
}
bool KxGeomSphere::getPenetration(const KxCapsule& p, KxGeomContact* out) const {
  return isHitCapsuleSphereContactXZ(p, mSphere, nullptr, out);
}
bool KxGeomSphere::getPenetration(const KxAABB& p, KxGeomContact* out) const {
  return isHitAABBSphereContactXZ(p, mSphere, nullptr, out);
}
bool KxGeomSphere::getPenetration(const KxOBB& p, KxGeomContact* out) const {
  // The box leads here, and the sphere's own record is the second output.
  return isHitOBBSphereContactXZ(p, mSphere, nullptr, out);
}

// ---- the line and rays cast along themselves ----

bool KxGeomLine::getContact(const KxSphere& p, const KxVector3&, KxGeomContact* out) const {
  // The motion parameter is unnamed because a line is cast along its own direction. That is why
  // the dispatcher can pass on any motion when it turns a pair round.
  return getHitLineSphere(mLine, p, nullptr, out, nullptr);
}
bool KxGeomLine::getContact(const KxCapsule& p, const KxVector3&, KxGeomContact* out) const {
  return getHitLineCapsule(mLine, p, nullptr, out, nullptr);
}
bool KxGeomLine::getContact(const KxAABB& p, const KxVector3&, KxGeomContact* out) const {
  return getHitLineAABB(mLine, p, nullptr, out, nullptr);
}
bool KxGeomLine::getContact(const KxOBB& p, const KxVector3&, KxGeomContact* out) const {
  return getHitLineOBB(mLine, p, nullptr, out, nullptr);
}
bool KxGeomLine::getContact(const KxPlane& p, const KxVector3&, KxGeomContact* out) const {
  return getHitLinePlane(mLine, p, nullptr, out, nullptr);
}
bool KxGeomLine::getContact(const KxTriangle& p, const KxVector3&, KxGeomContact* out) const {
  return getHitLineTriangle(mLine, p, nullptr, out, nullptr);
}
bool KxGeomRay::getContact(const KxSphere& p, const KxVector3&, KxGeomContact* out) const {
  // As with the line, the ray's own direction is the path, and the record is the ray's.
  return getHitRaySphere(mRay, p, nullptr, out, nullptr);
}
bool KxGeomRay::getContact(const KxCapsule& p, const KxVector3&, KxGeomContact* out) const {
  return getHitRayCapsule(mRay, p, nullptr, out, nullptr);
}
bool KxGeomRay::getContact(const KxAABB& p, const KxVector3&, KxGeomContact* out) const {
  return getHitRayAABB(mRay, p, nullptr, out, nullptr);
}
bool KxGeomRay::getContact(const KxOBB& p, const KxVector3&, KxGeomContact* out) const {
  return getHitRayOBB(mRay, p, nullptr, out, nullptr);
}
bool KxGeomRay::getContact(const KxPlane& p, const KxVector3&, KxGeomContact* out) const {
  return getHitRayPlane(mRay, p, nullptr, out, nullptr);
}
bool KxGeomRay::getContact(const KxPlaneXZ& p, const KxVector3&, KxGeomContact* out) const {
  return getHitRayPlaneXZ(mRay, p, nullptr, out, nullptr);
}
bool KxGeomRay::getContact(const KxTriangle& p, const KxVector3&, KxGeomContact* out) const {
  return getHitRayTriangle(mRay, p, nullptr, out, nullptr);
}
bool KxGeomRayY::getContact(const KxSphere& p, const KxVector3&, KxGeomContact* out) const {
  // The vertical ray has its own set of tests, which take its value with the scalar direction as
  // it is.
  return getHitRayYSphere(mRayY, p, nullptr, out, nullptr);
}
bool KxGeomRayY::getContact(const KxCapsule& p, const KxVector3&, KxGeomContact* out) const {
  return getHitRayYCapsule(mRayY, p, nullptr, out, nullptr);
}
bool KxGeomRayY::getContact(const KxAABB& p, const KxVector3&, KxGeomContact* out) const {
  return getHitRayYAABB(mRayY, p, nullptr, out, nullptr);
}
bool KxGeomRayY::getContact(const KxOBB& p, const KxVector3&, KxGeomContact* out) const {
  return getHitRayYOBB(mRayY, p, nullptr, out, nullptr);
}
bool KxGeomRayY::getContact(const KxPlaneXZ& p, const KxVector3&, KxGeomContact* out) const {
  return getHitRayYPlaneXZ(mRayY, p, nullptr, out, nullptr);
}
bool KxGeomRayY::getContact(const KxTriangle& p, const KxVector3&, KxGeomContact* out) const {
  return isHitRayYTriangle(mRayY, p, nullptr, out, nullptr);
}
bool KxGeomRayY::getContact(const KxPlane& p, const KxVector3&, KxGeomContact* out) const {
  const KxRayY& r = mRayY;
  // The plane equation for the point (x, y + dir * t, z) is s + den * t = 0. The ray changes
  // height only, so of the normal just ny matters.
  const f32 den = r.dir * p.ny;
  // The plane is nearly vertical or the ray has no direction. Without this check the division
  // below would give a huge or infinite t.
  if (std::fabs(den) < 0.00001f) return false;
  const f32 s = p.nx * r.x + p.ny * r.y + p.nz * r.z + p.dist;
  // Example: an origin at y = 10 with dir = -1 over the plane y = 0 has den = -1 and s = 10, so t
  // = 10 and the hit is at y = 0. t counts multiples of dir.
  const f32 t = -s / den;
  // A negative t lies behind the origin. An origin on the plane gives 0 and is a hit without
  // travel.
  if (t < 0) return false;
  const KxVector3 n(p.nx, p.ny, p.nz);
  // The normal is turned to point from the origin's side towards the plane: above a level plane it
  // is (0, -1, 0). An origin exactly on the plane takes the negated normal as well.
  fillContact(out, KxVector3(r.x, r.y + r.dir * t, r.z), s >= 0 ? -n : n, 0, true, t);
  return true;
}

// ---- the segment's casts along itself ----

bool KxGeomLineSegment::getContact(const KxSphere& p, const KxVector3&, KxGeomContact* out) const {
  return getHitSegmentSphere(mLineSegment, p, nullptr, out, nullptr);
}
bool KxGeomLineSegment::getContact(const KxCapsule& p, const KxVector3&, KxGeomContact* out) const {
  return getHitSegmentCapsule(mLineSegment, p, nullptr, out, nullptr);
}
bool KxGeomLineSegment::getContact(const KxAABB& p, const KxVector3&, KxGeomContact* out) const {
  return getHitSegmentAABB(mLineSegment, p, nullptr, out, nullptr);
}
bool KxGeomLineSegment::getContact(const KxOBB& p, const KxVector3&, KxGeomContact* out) const {
  return getHitSegmentOBB(mLineSegment, p, nullptr, out, nullptr);
}
bool KxGeomLineSegment::getContact(const KxPlane& p, const KxVector3&, KxGeomContact* out) const {
  const KxVector3 n(p.nx, p.ny, p.nz);
  const KxVector3 dir = mLineSegment.p1 - mLineSegment.p0;
  const f32 den = n.dot(dir);
  // den is the change of height over the plane from p0 to p1. It is 0 for a parallel segment and
  // for one without length, so neither reaches the division.
  if (std::fabs(den) < 0.00001f) return false;
  const f32 s = n.dot(mLineSegment.p0) + p.dist;
  const f32 t = -s / den;
  // t is a fraction of the segment here, so both ends belong to it and a touching end counts as a
  // hit.
  if (t < 0 || t > 1) return false;
  // The travel is a distance: the fraction times the length. From (0, 10, 0) to (0, -30, 0)
  // against y = 0, den = -40 and s = 10, so t = 0.25 and the travel is 10. As for the vertical
  // ray, the normal points away from the start's side.
  fillContact(out, mLineSegment.p0 + dir * t, s >= 0 ? -n : n, 0, true, dir.length() * t);
  return true;
}
bool KxGeomLineSegment::getContact(const KxPlaneXZ& p, const KxVector3&, KxGeomContact* out) const {
  return getHitSegmentPlaneXZ(mLineSegment, p, nullptr, out, nullptr);
}
bool KxGeomLineSegment::getContact(const KxTriangle& p, const KxVector3&, KxGeomContact* out) const {
  return getHitSegmentTriangle(mLineSegment, p, nullptr, out, nullptr);
}

// ---- the dispatchers ----

namespace {

// The partner as the class that holds its code's value; null when its class
// and code disagree, so a value is never read from the wrong layout.
template <class T>
const T* partnerAs(const KxGeometry* partner) {
  // The same check as for copy: the code has chosen T, and the registered class has to confirm it
  // before the cast.
  return sameClass<T>(partner);
}

// Depends on no other shape's code lying between KX_GEOM_LINE and KX_GEOM_RAY. A new code put in
// there would be treated as line-like by getContact.
bool isLineLike(u32 type) { return type >= KX_GEOM_LINE && type <= KX_GEOM_RAY; }

// The codes the convex solver can see through their support function.
const KxGeomConvex* convexSelf(const KxGeometry* self) {
  // Shapes missing from this list, such as planes, lines and the cylinder, get no answer against a
  // KX_GEOM_CONVEX partner.
  switch (self->getType()) {
    case KX_GEOM_LINE_SEGMENT:
    case KX_GEOM_SPHERE:
    case KX_GEOM_CAPSULE:
    case KX_GEOM_AABB:
    case KX_GEOM_OBB:
    case KX_GEOM_CONVEX:
    case KX_GEOM_TRIANGLE:
    // The derived classes are accepted as their common base, because the solver needs only the
    // support interface and not the stored value.
    case KX_GEOM_LINE_SWEPT_SPHERE: return partnerAs<KxGeomConvex>(self);
    default: return nullptr;
  }
}

// Calls f with the partner's value for the codes whose value every family
// reads the same way; false for the others and for a class that disagrees.
template <class F>
bool withValue(const KxGeometry* partner, F&& f) {
  // f must return bool for every value type listed, since a generic lambda is compiled once for
  // each, whichever partner turns up at run time.
  switch (partner->getType()) {
    case KX_GEOM_LINE:
      if (auto* p = partnerAs<KxGeomLine>(partner)) return f(p->mLine);
      return false;
    case KX_GEOM_LINE_SEGMENT:
      if (auto* p = partnerAs<KxGeomLineSegment>(partner)) return f(p->mLineSegment);
      return false;
    case KX_GEOM_RAY:
      if (auto* p = partnerAs<KxGeomRay>(partner)) return f(p->mRay);
      return false;
    case KX_GEOM_PLANE:
      if (auto* p = partnerAs<KxGeomPlane>(partner)) return f(p->mPlane);
      return false;
    case KX_GEOM_SPHERE:
      if (auto* p = partnerAs<KxGeomSphere>(partner)) return f(p->mSphere);
      return false;
    case KX_GEOM_CAPSULE:
    case KX_GEOM_LINE_SWEPT_SPHERE:
      // A swept sphere answers the static families as the capsule it spans.
      if (auto* p = partnerAs<KxGeomCapsule>(partner)) return f(p->mCapsule);
      return false;
    case KX_GEOM_AABB:
      if (auto* p = partnerAs<KxGeomAABB>(partner)) return f(p->mAABB);
      return false;
    case KX_GEOM_OBB:
      if (auto* p = partnerAs<KxGeomOBB>(partner)) return f(p->mOBB);
      return false;
    case KX_GEOM_TRIANGLE:
      if (auto* p = partnerAs<KxGeomTriangle>(partner)) return f(p->mTriangle);
      return false;
    case KX_GEOM_PLANE_XZ:
      if (auto* p = partnerAs<KxGeomPlaneXZ>(partner)) return f(p->mPlaneXZ);
      return false;
    // Codes without a case, such as KX_GEOM_CYLINDER and KX_GEOM_AABB4, end here, so such a
    // partner gets false whatever the receiving shape is. KX_GEOM_CONVEX has no value to pass
    // either and is handled before this function is called.
    default: return false;
  }
}

const KxGeomConvex* convexPartner(const KxGeometry* partner) {
  // The code says the partner has nothing but a support function; the class check confirms that it
  // really is a KxGeomConvex.
  return partner->getType() == KX_GEOM_CONVEX ? partnerAs<KxGeomConvex>(partner) : nullptr;
}

}  // namespace

bool KxGeometry::isHit(const KxGeometry* partner) const {
  if (!partner) return false;
  // The partner's code alone decides on the solver. A KX_GEOM_CONVEX shape asked about a sphere
  // goes to its own typed slot, which answers false unless overridden, so the order of such a pair
  // matters.
  if (partner->getType() == KX_GEOM_CONVEX) {
    const KxGeomConvex* self = convexSelf(this);
    const KxGeomConvex* other = convexPartner(partner);
    if (!self || !other) return false;
    // The solver is local to the call, so queries share no state through it. The four dispatchers
    // that build one pass the same settings; changing them in one place can make the families
    // disagree about a pair.
    KxCollisionGjk solver(64, 0.002f, 0.001f, 0.001f);
    return solver.calcPenetration(self, other, nullptr, nullptr);
  }
  // The value's static type selects the overload and the virtual call then selects the receiving
  // class. A box asked about a sphere partner thus ends in KxGeomAABB::isHit(const KxSphere&).
  return withValue(partner, [&](const auto& value) { return isHit(value); });
}

bool KxGeometry::isHitContact(const KxGeometry* partner, KxGeomContact* out) const {
  if (!partner) return false;
  if (partner->getType() == KX_GEOM_CONVEX) {
    const KxGeomConvex* self = convexSelf(this);
    const KxGeomConvex* other = convexPartner(partner);
    if (!self || !other) return false;
    KxCollisionGjk solver(64, 0.002f, 0.001f, 0.001f);
    // The same solver call as in isHit, this time with out, so the boolean and the contact query
    // agree on a convex pair. The partner's record is declined.
    return solver.calcPenetration(self, other, out, nullptr);
  }
  // The record in out describes this shape, not the partner. Asking the partner instead gives the
  // other side of the contact.
  return withValue(partner, [&](const auto& value) { return isHitContact(value, out); });
}

bool KxGeometry::getPenetration(const KxGeometry* partner, KxGeomContact* out) const {
  if (!partner) return false;
  // Filters the partner before its value is fetched, and changes out for one of them, which
  // withValue could not do: it hands on a swept sphere as an ordinary capsule.
  switch (partner->getType()) {
    case KX_GEOM_SPHERE:
    case KX_GEOM_CAPSULE:
    case KX_GEOM_AABB:
    case KX_GEOM_OBB: break;
    // The capsule a swept sphere spans, as a boolean: its record is left alone.
    case KX_GEOM_LINE_SWEPT_SPHERE: out = nullptr; break;
    default: return false;
  }
  return withValue(partner, [&](const auto& value) {
    using T = std::decay_t<decltype(value)>;
    // The lambda is compiled for every value type withValue knows, lines and planes included, and
    // no getPenetration overload takes those. if constexpr drops the call for them, so the code
    // compiles; the switch above keeps them from arriving at run time.
    if constexpr (std::is_same_v<T, KxSphere> || std::is_same_v<T, KxCapsule> || std::is_same_v<T, KxAABB> ||
                  std::is_same_v<T, KxOBB>)
      return getPenetration(value, out);
    else
      return false;
  });
}

bool KxGeometry::getContact(const KxGeometry* partner, const KxVector3& motion, KxGeomContact* out) const {
  if (!partner) return false;
  const u32 type = partner->getType();
  // Example: a box asked about a ray calls the ray's getContact with the box as partner, which
  // reaches getHitRayAABB. The record in out is then the ray's, and the box's motion has no part
  // in it.
  if (isLineLike(type)) {
    // The line-like shape's slot runs, its path instead of the motion; once
    // only, since a line-like pair would swap back for ever.
    if (isLineLike(mType)) return false;
    return partner->getContact(this, motion, out);
  }
  if (type == KX_GEOM_CONVEX) {
    const KxGeomConvex* self = convexSelf(this);
    const KxGeomConvex* other = convexPartner(partner);
    if (!self || !other) return false;
    KxCollisionGjk solver(64, 0.002f, 0.001f, 0.001f);
    // Here the motion is used, since neither shape supplies a path of its own to the solver. A
    // swept sphere is seen through its support function, as the whole capsule.
    return solver.castGeometry(self, other, motion, out, nullptr, true);
  }
  return withValue(partner, [&](const auto& value) {
    using T = std::decay_t<decltype(value)>;
    // Lists the partner types that have a getContact overload. Line-like partners were dealt with
    // above, but the lambda is compiled for their values too, so the other branch has to exist.
    if constexpr (std::is_same_v<T, KxSphere> || std::is_same_v<T, KxCapsule> || std::is_same_v<T, KxAABB> ||
                  std::is_same_v<T, KxOBB> || std::is_same_v<T, KxPlane> || std::is_same_v<T, KxPlaneXZ> ||
                  std::is_same_v<T, KxTriangle>)
      return getContact(value, motion, out);
    else
      return false;
  });
}

bool KxGeometry::sweep(const KxGeometry* partner, const KxVector3& motion, const KxVector3& partnerMotion,
                       KxGeomContact* out, KxGeomContact* partnerOut) const {
  if (!partner) return false;
  // Does not use withValue, because a swept sphere partner means a moving sphere here and not the
  // capsule it spans. Boxes, planes and triangles have no slot in this family and give false.
  switch (partner->getType()) {
    case KX_GEOM_SPHERE:
      // The typed overload is virtual, so a swept sphere receiving this call replaces motion with
      // its own path, while partnerMotion goes through unchanged.
      if (auto* p = partnerAs<KxGeomSphere>(partner)) return sweep(p->mSphere, motion, partnerMotion, out, partnerOut);
      return false;
    case KX_GEOM_CAPSULE:
      if (auto* p = partnerAs<KxGeomCapsule>(partner))
        return sweep(p->mCapsule, motion, partnerMotion, out, partnerOut);
      return false;
    case KX_GEOM_LINE_SWEPT_SPHERE:
      // The sphere at p0 moving along its own segment; the motion passed for
      // the partner is not its path.
      if (auto* p = partnerAs<KxGeomLineSweptSphere>(partner)) {
        const KxCapsule& c = p->mCapsule;
        // With two swept spheres both passed motions drop out: the partner's path is put in here,
        // and the receiving slot puts in its own.
        return sweep(KxSphere{c.p0.x, c.p0.y, c.p0.z, c.r}, motion, c.p1 - c.p0, out, partnerOut);
      }
      return false;
    case KX_GEOM_CONVEX: {
      const KxGeomConvex* self = convexSelf(this);
      const KxGeomConvex* other = convexPartner(partner);
      if (!self || !other) return false;
      KxCollisionGjk solver(64, 0.002f, 0.001f, 0.001f);
      // Both motions and both records go to the solver, so in this branch the partner's record
      // comes from the same calculation as this shape's.
      return solver.sweepGeometry(self, other, motion, partnerMotion, out, partnerOut);
    }
    default: return false;
  }
}
