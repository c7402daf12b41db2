#pragma once
// The registered primitive classes: each wraps one geometric value behind one
// virtual interface of shape operations and pair tests. The slot order below
// is fixed; collision code and data depend on it.
#include "engine/core/KxObject.h"
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

class KxStreamReader;
class KxStreamWriter;

// The shape type codes (mType).
enum : u32 {
  KX_GEOM_NONE = 0,
  KX_GEOM_LINE = 1,
  KX_GEOM_LINE_SEGMENT = 2,
  KX_GEOM_RAY = 3,
  KX_GEOM_PLANE = 4,
  KX_GEOM_SPHERE = 5,
  KX_GEOM_CAPSULE = 6,
  KX_GEOM_AABB = 7,
  KX_GEOM_OBB = 8,
  KX_GEOM_CYLINDER = 9,
  KX_GEOM_CONVEX = 10,  // generic convex shape: tested through the convex solver only
  KX_GEOM_TRIANGLE = 11,
  KX_GEOM_LINE_SEGMENT4 = 17,
  KX_GEOM_AABB4 = 18,
  KX_GEOM_LINE_SWEPT_SPHERE = 19,
  KX_GEOM_PLANE_XZ = 20,
  KX_GEOM_RAY_Y = 21,
};

class KxGeometry : public KxObject {
  KX_DECLARE_DTI(KxGeometry)
 public:
  // A new primitive of that code with its default shape; null for a code
  // without a class.
  static KxGeometry* createByType(u32 type);

  u32 getType() const { return mType; }

  void registerProperties(KxPropertyList* list) override;  // slot 4

  // The binary form: f32 values in the class's order, no header. A read
  // that finds the stream short answers false and leaves the shape as it was.
  virtual bool readBinary(KxStreamReader* reader);          // slot 6
  virtual void writeBinary(KxStreamWriter* writer) const;   // slot 7

  // Shape operations; without a class's own body they do nothing. The
  // infinite shapes (line, rays, planes) answer the fixed box (-1, -1, -1) to
  // (1, 1, 1) and the unit sphere at the origin. `transform` and `copy` take
  // a source of the same class (a capsule and a swept sphere count as one);
  // any other source, or null, changes nothing. `transform` takes points as
  // row vectors with w = 1; radii grow by the matrix's longest basis row
  // (over four lanes).
  virtual void getAABB(KxAABB* out) const;                            // slot 8
  virtual void getBoundingSphere(KxSphere* out) const;                // slot 9
  virtual bool isDegenerate() const;                                  // slot 10
  virtual void transform(const KxGeometry* source, const KxMatrix& m);  // slot 11
  virtual void copy(const KxGeometry* source);                        // slot 12

  // Pair tests, one slot per partner value; without a body they answer false
  // and write nothing.
  virtual bool isHit(const KxVector3& point) const;        // slot 13
  virtual bool isHit(const KxLine& partner) const;         // 14
  virtual bool isHit(const KxRay& partner) const;          // 15
  virtual bool isHit(const KxLineSegment& partner) const;  // 16
  virtual bool isHit(const KxSphere& partner) const;       // 17
  virtual bool isHit(const KxCapsule& partner) const;      // 18
  virtual bool isHit(const KxAABB& partner) const;         // 19
  virtual bool isHit(const KxOBB& partner) const;          // 20
  virtual bool isHit(const KxPlane& partner) const;        // 21
  virtual bool isHit(const KxPlaneXZ& partner) const;      // 22
  virtual bool isHit(const KxTriangle& partner) const;     // 23
  virtual bool isHit(const KxCylinder& partner) const;     // 24

  virtual bool isHitContact(const KxVector3& point, KxGeomContact* out) const;        // slot 25
  virtual bool isHitContact(const KxLine& partner, KxGeomContact* out) const;         // 26
  virtual bool isHitContact(const KxRay& partner, KxGeomContact* out) const;          // 27
  virtual bool isHitContact(const KxLineSegment& partner, KxGeomContact* out) const;  // 28
  virtual bool isHitContact(const KxSphere& partner, KxGeomContact* out) const;       // 29
  virtual bool isHitContact(const KxCapsule& partner, KxGeomContact* out) const;      // 30
  virtual bool isHitContact(const KxAABB& partner, KxGeomContact* out) const;         // 31
  virtual bool isHitContact(const KxOBB& partner, KxGeomContact* out) const;          // 32
  virtual bool isHitContact(const KxPlane& partner, KxGeomContact* out) const;        // 33
  virtual bool isHitContact(const KxPlaneXZ& partner, KxGeomContact* out) const;      // 34
  virtual bool isHitContact(const KxTriangle& partner, KxGeomContact* out) const;     // 35

  virtual bool getPenetration(const KxSphere& partner, KxGeomContact* out) const;   // slot 36
  virtual bool getPenetration(const KxCapsule& partner, KxGeomContact* out) const;  // 37
  virtual bool getPenetration(const KxAABB& partner, KxGeomContact* out) const;     // 38
  virtual bool getPenetration(const KxOBB& partner, KxGeomContact* out) const;      // 39

  // This shape moves by `motion` against a resting partner.
  virtual bool getContact(const KxSphere& partner, const KxVector3& motion, KxGeomContact* out) const;    // 40
  virtual bool getContact(const KxCapsule& partner, const KxVector3& motion, KxGeomContact* out) const;   // 41
  virtual bool getContact(const KxAABB& partner, const KxVector3& motion, KxGeomContact* out) const;      // 42
  virtual bool getContact(const KxOBB& partner, const KxVector3& motion, KxGeomContact* out) const;       // 43
  virtual bool getContact(const KxPlane& partner, const KxVector3& motion, KxGeomContact* out) const;     // 44
  virtual bool getContact(const KxPlaneXZ& partner, const KxVector3& motion, KxGeomContact* out) const;   // 45
  virtual bool getContact(const KxTriangle& partner, const KxVector3& motion, KxGeomContact* out) const;  // 46

  // Both shapes move.
  virtual bool sweep(const KxSphere& partner, const KxVector3& motion, const KxVector3& partnerMotion,
                     KxGeomContact* out, KxGeomContact* partnerOut) const;  // slot 47
  virtual bool sweep(const KxCapsule& partner, const KxVector3& motion, const KxVector3& partnerMotion,
                     KxGeomContact* out, KxGeomContact* partnerOut) const;  // 48

  // The five dispatchers: the partner's code picks the slot and its value is
  // passed (an XZ plane as its float). A null partner, a code without a slot
  // in that family, or a partner whose class does not hold that code's value
  // answers false. A generic convex partner (code 10) goes to the convex
  // solver when this shape's code is one it can see.
  bool isHit(const KxGeometry* partner) const;
  bool isHitContact(const KxGeometry* partner, KxGeomContact* out) const;
  bool getPenetration(const KxGeometry* partner, KxGeomContact* out) const;
  // A line-like partner (codes 1-3) swaps the pair once, so the record is
  // the line-like shape's view; two line-like shapes answer false.
  bool getContact(const KxGeometry* partner, const KxVector3& motion, KxGeomContact* out) const;
  bool sweep(const KxGeometry* partner, const KxVector3& motion, const KxVector3& partnerMotion, KxGeomContact* out,
             KxGeomContact* partnerOut) const;

 protected:
  explicit KxGeometry(u32 type) : mType(type) {}

  // Set by the constructor only: the pair dispatch reads a partner's value
  // by it, so nothing else may change it.
  u32 mType;
};

// Shapes that the convex solver sees through their support function.
class KxGeomConvex : public KxGeometry {
  KX_DECLARE_DTI(KxGeomConvex)
 public:
  static constexpr f32 DEFAULT_MARGIN = 0.04f;

  void registerProperties(KxPropertyList* list) override;

  // The farthest point along a direction. Callers pass unit directions: a
  // longer one pushes the rounded shapes out by more than their radius. The
  // margin forms add the unit direction times the margin; the local forms
  // are the same as the others in every class.
  virtual KxVector3 getSupportWithMargin(const KxVector3& dir) const;       // slot 49
  virtual KxVector3 getLocalSupportWithMargin(const KxVector3& dir) const;  // 50
  virtual KxVector3 getSupport(const KxVector3& dir) const;                 // 51
  virtual KxVector3 getLocalSupport(const KxVector3& dir) const;            // 52
  virtual KxVector3 getCenter() const;                                      // 53
  virtual void setMargin(f32 margin) { mMargin = margin; }                  // 54
  virtual f32 getMargin() const { return mMargin; }                         // 55
  // About the origin; the segment and the box do not scale, the oriented box
  // scales its extent only.
  virtual void scale(f32 factor);                                           // 56
  virtual void translate(const KxVector3& move);                            // 57

 protected:
  KxGeomConvex(u32 type, f32 margin) : KxGeometry(type), mMargin(margin) {}

  f32 mMargin;
};

// ---- convex shapes ----

class KxGeomAABB : public KxGeomConvex {
  KX_DECLARE_DTI(KxGeomAABB)
 public:
  KxGeomAABB() : KxGeomConvex(KX_GEOM_AABB, DEFAULT_MARGIN) {}
  void registerProperties(KxPropertyList* list) override;
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) const override;
  void getAABB(KxAABB* out) const override;
  void getBoundingSphere(KxSphere* out) const override;
  void copy(const KxGeometry* source) override;
  KxVector3 getSupport(const KxVector3& dir) const override;
  KxVector3 getCenter() const override;
  void translate(const KxVector3& move) override;
  // The box moving against a resting partner (a swept sphere as its capsule).
  using KxGeometry::getContact;
  bool getContact(const KxSphere& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxCapsule& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxAABB& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxOBB& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxPlane& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxPlaneXZ& partner, const KxVector3& motion, KxGeomContact* out) const override;
  // The triangle by the grown difference's cast (tolerances 0.0001, 0.001).
  bool getContact(const KxTriangle& partner, const KxVector3& motion, KxGeomContact* out) const override;

  // The triangle partner's contact slot, this shape's record only.
  using KxGeometry::isHitContact;
  bool isHitContact(const KxTriangle& partner, KxGeomContact* out) const override;

  // The boolean slots forward to the overlap tests.
  using KxGeometry::isHit;
  bool isHit(const KxLine& partner) const override;
  bool isHit(const KxRay& partner) const override;
  bool isHit(const KxLineSegment& partner) const override;
  bool isHit(const KxSphere& partner) const override;
  bool isHit(const KxCapsule& partner) const override;
  bool isHit(const KxOBB& partner) const override;
  bool isHit(const KxPlane& partner) const override;
  bool isHit(const KxTriangle& partner) const override;
  bool isHit(const KxCylinder& partner) const override;
  // Bounds included on every axis: touching counts.
  bool isHit(const KxVector3& point) const override;
  bool isHit(const KxAABB& partner) const override;

  // The horizontal push-out that separates the pair (y = 0).
  using KxGeometry::getPenetration;
  bool getPenetration(const KxSphere& partner, KxGeomContact* out) const override;
  bool getPenetration(const KxCapsule& partner, KxGeomContact* out) const override;

  // The contact tests with this shape's record only.
  bool isHitContact(const KxVector3& point, KxGeomContact* out) const override;
  bool isHitContact(const KxLine& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxRay& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxLineSegment& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxSphere& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxCapsule& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxAABB& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxOBB& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxPlane& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxPlaneXZ& partner, KxGeomContact* out) const override;

  KxAABB mAABB;
};

class KxGeomCapsule : public KxGeomConvex {
  KX_DECLARE_DTI(KxGeomCapsule)
 public:
  KxGeomCapsule() : KxGeomConvex(KX_GEOM_CAPSULE, DEFAULT_MARGIN) {}
  void registerProperties(KxPropertyList* list) override;
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) const override;
  void getAABB(KxAABB* out) const override;
  void getBoundingSphere(KxSphere* out) const override;
  void transform(const KxGeometry* source, const KxMatrix& m) override;
  void copy(const KxGeometry* source) override;
  KxVector3 getSupport(const KxVector3& dir) const override;
  KxVector3 getCenter() const override;
  void scale(f32 factor) override;
  void translate(const KxVector3& move) override;

  // The capsule moving against a resting partner (a swept sphere as its
  // capsule); a plane partner answers false.
  using KxGeometry::getContact;
  bool getContact(const KxSphere& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxCapsule& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxAABB& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxOBB& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxTriangle& partner, const KxVector3& motion, KxGeomContact* out) const override;
  // Both shapes moving over one step (KxGeomSweepBoth.h).
  using KxGeometry::sweep;
  bool sweep(const KxSphere& partner, const KxVector3& motion, const KxVector3& partnerMotion, KxGeomContact* out,
             KxGeomContact* partnerOut) const override;
  bool sweep(const KxCapsule& partner, const KxVector3& motion, const KxVector3& partnerMotion, KxGeomContact* out,
             KxGeomContact* partnerOut) const override;

  // The triangle partner's contact slot, this shape's record only.
  using KxGeometry::isHitContact;
  bool isHitContact(const KxTriangle& partner, KxGeomContact* out) const override;

  // The boolean slots forward to the overlap tests.
  using KxGeometry::isHit;
  bool isHit(const KxVector3& point) const override;
  bool isHit(const KxLine& partner) const override;
  bool isHit(const KxRay& partner) const override;
  bool isHit(const KxLineSegment& partner) const override;
  bool isHit(const KxSphere& partner) const override;
  bool isHit(const KxCapsule& partner) const override;
  bool isHit(const KxAABB& partner) const override;
  bool isHit(const KxOBB& partner) const override;
  bool isHit(const KxPlane& partner) const override;
  bool isHit(const KxTriangle& partner) const override;
  bool isHit(const KxCylinder& partner) const override;

  // The horizontal push-out that separates the pair (y = 0).
  using KxGeometry::getPenetration;
  bool getPenetration(const KxSphere& partner, KxGeomContact* out) const override;
  bool getPenetration(const KxCapsule& partner, KxGeomContact* out) const override;
  bool getPenetration(const KxAABB& partner, KxGeomContact* out) const override;
  bool getPenetration(const KxOBB& partner, KxGeomContact* out) const override;

  // The contact tests with this shape's record only.
  bool isHitContact(const KxVector3& point, KxGeomContact* out) const override;
  bool isHitContact(const KxLine& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxRay& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxLineSegment& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxSphere& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxCapsule& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxAABB& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxOBB& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxPlane& partner, KxGeomContact* out) const override;

  KxCapsule mCapsule;

 protected:
  explicit KxGeomCapsule(u32 type) : KxGeomConvex(type, DEFAULT_MARGIN) {}
};

// A sphere of radius r whose centre moves from p0 to p1.
class KxGeomLineSweptSphere : public KxGeomCapsule {
  KX_DECLARE_DTI(KxGeomLineSweptSphere)
 public:
  KxGeomLineSweptSphere() : KxGeomCapsule(KX_GEOM_LINE_SWEPT_SPHERE) {}
  // The sphere (p0, r) moving by p1 - p0; the motion given is not used.
  using KxGeometry::getContact;
  bool getContact(const KxSphere& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxCapsule& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxAABB& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxOBB& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxPlane& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxPlaneXZ& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxTriangle& partner, const KxVector3& motion, KxGeomContact* out) const override;
  // Both moving: the sphere (p0, r) by p1 - p0, the partner by its own motion.
  using KxGeometry::sweep;
  bool sweep(const KxSphere& partner, const KxVector3& motion, const KxVector3& partnerMotion, KxGeomContact* out,
             KxGeomContact* partnerOut) const override;
  bool sweep(const KxCapsule& partner, const KxVector3& motion, const KxVector3& partnerMotion, KxGeomContact* out,
             KxGeomContact* partnerOut) const override;
};

class KxGeomCylinder : public KxGeomConvex {
  KX_DECLARE_DTI(KxGeomCylinder)
 public:
  KxGeomCylinder() : KxGeomConvex(KX_GEOM_CYLINDER, DEFAULT_MARGIN) {}
  void registerProperties(KxPropertyList* list) override;
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) const override;
  void getAABB(KxAABB* out) const override;
  void getBoundingSphere(KxSphere* out) const override;
  void transform(const KxGeometry* source, const KxMatrix& m) override;
  void copy(const KxGeometry* source) override;
  KxVector3 getSupport(const KxVector3& dir) const override;
  KxVector3 getCenter() const override;
  void scale(f32 factor) override;
  void translate(const KxVector3& move) override;

  // The boolean slots forward to the overlap tests; the cylinder pair runs
  // GJK without records on a solver of its own.
  using KxGeometry::isHit;
  bool isHit(const KxVector3& point) const override;
  bool isHit(const KxLine& partner) const override;
  bool isHit(const KxRay& partner) const override;
  bool isHit(const KxLineSegment& partner) const override;
  bool isHit(const KxSphere& partner) const override;
  bool isHit(const KxCapsule& partner) const override;
  bool isHit(const KxAABB& partner) const override;
  bool isHit(const KxOBB& partner) const override;
  bool isHit(const KxPlane& partner) const override;
  bool isHit(const KxTriangle& partner) const override;
  bool isHit(const KxCylinder& partner) const override;

  // The contact tests with the cylinder's record; the point test fills a
  // fresh record (distance FLT_MAX) first, copied out when asked for.
  using KxGeometry::isHitContact;
  bool isHitContact(const KxVector3& point, KxGeomContact* out) const override;
  bool isHitContact(const KxLine& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxRay& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxLineSegment& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxSphere& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxCapsule& partner, KxGeomContact* out) const override;

  KxCylinder mCylinder;
};

class KxGeomLineSegment : public KxGeomConvex {
  KX_DECLARE_DTI(KxGeomLineSegment)
 public:
  KxGeomLineSegment() : KxGeomConvex(KX_GEOM_LINE_SEGMENT, DEFAULT_MARGIN) {}
  void registerProperties(KxPropertyList* list) override;
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) const override;
  void getAABB(KxAABB* out) const override;
  void getBoundingSphere(KxSphere* out) const override;
  bool isDegenerate() const override;
  void transform(const KxGeometry* source, const KxMatrix& m) override;
  void copy(const KxGeometry* source) override;
  KxVector3 getSupport(const KxVector3& dir) const override;
  // The origin, not the midpoint: the solver measures a segment from there.
  KxVector3 getCenter() const override;
  void translate(const KxVector3& move) override;

  // The boolean slots forward to the overlap tests.
  using KxGeometry::isHit;
  bool isHit(const KxVector3& point) const override;
  bool isHit(const KxLine& partner) const override;
  bool isHit(const KxRay& partner) const override;
  bool isHit(const KxLineSegment& partner) const override;
  bool isHit(const KxSphere& partner) const override;
  bool isHit(const KxCapsule& partner) const override;
  bool isHit(const KxAABB& partner) const override;
  bool isHit(const KxOBB& partner) const override;
  bool isHit(const KxPlane& partner) const override;
  bool isHit(const KxTriangle& partner) const override;
  bool isHit(const KxCylinder& partner) const override;

  // The segment is its own path: the motion is not used, and the record's
  // travel is the length from p0 to the first crossing.
  using KxGeometry::getContact;
  bool getContact(const KxSphere& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxCapsule& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxAABB& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxOBB& partner, const KxVector3& motion, KxGeomContact* out) const override;
  // A crossing within the segment; |n . (p1 - p0)| below 0.00001 never hits.
  bool getContact(const KxPlane& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxPlaneXZ& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxTriangle& partner, const KxVector3& motion, KxGeomContact* out) const override;

  // Records hold the position along this shape's path as travel only; the
  // distance helpers touch below FLT_EPSILON squared.
  using KxGeometry::isHitContact;
  bool isHitContact(const KxVector3& point, KxGeomContact* out) const override;
  bool isHitContact(const KxLine& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxRay& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxLineSegment& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxSphere& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxCapsule& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxAABB& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxOBB& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxPlane& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxPlaneXZ& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxTriangle& partner, KxGeomContact* out) const override;

  KxLineSegment mLineSegment;
};

// Registered among the convex shapes, but it answers only the slots of
// KxGeometry and has no margin of its own (kept at 0).
class KxGeomLineSegment4 : public KxGeomConvex {
  KX_DECLARE_DTI(KxGeomLineSegment4)
 public:
  KxGeomLineSegment4() : KxGeomConvex(KX_GEOM_LINE_SEGMENT4, 0) {}
  void registerProperties(KxPropertyList* list) override;
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) const override;
  void getAABB(KxAABB* out) const override;
  void getBoundingSphere(KxSphere* out) const override;
  void copy(const KxGeometry* source) override;

  KxLineSegment4 mLineSegment4;
};

class KxGeomOBB : public KxGeomConvex {
  KX_DECLARE_DTI(KxGeomOBB)
 public:
  KxGeomOBB() : KxGeomConvex(KX_GEOM_OBB, DEFAULT_MARGIN) {}
  void registerProperties(KxPropertyList* list) override;
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) const override;
  void getAABB(KxAABB* out) const override;
  void getBoundingSphere(KxSphere* out) const override;
  // The matrix's rows 0-2 are made unit before they turn the box and their
  // lengths scale the extent. A row shorter than FLT_EPSILON (a model scale
  // of 0) leaves that axis unturned and its extent 0, never a division by 0.
  void transform(const KxGeometry* source, const KxMatrix& m) override;
  void copy(const KxGeometry* source) override;
  KxVector3 getSupport(const KxVector3& dir) const override;
  KxVector3 getCenter() const override;
  void scale(f32 factor) override;
  void translate(const KxVector3& move) override;
  // The box moving against a resting partner; an oriented box, a plane or an
  // XZ plane partner answers false.
  using KxGeometry::getContact;
  bool getContact(const KxSphere& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxCapsule& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxAABB& partner, const KxVector3& motion, KxGeomContact* out) const override;
  // The triangle by the grown difference's cast (tolerances 0.0001, 0.001).
  bool getContact(const KxTriangle& partner, const KxVector3& motion, KxGeomContact* out) const override;

  // The triangle partner's contact slot, this shape's record only.
  using KxGeometry::isHitContact;
  bool isHitContact(const KxTriangle& partner, KxGeomContact* out) const override;

  // The boolean slots forward to the overlap tests.
  using KxGeometry::isHit;
  bool isHit(const KxVector3& point) const override;
  bool isHit(const KxLine& partner) const override;
  bool isHit(const KxRay& partner) const override;
  bool isHit(const KxLineSegment& partner) const override;
  bool isHit(const KxSphere& partner) const override;
  bool isHit(const KxCapsule& partner) const override;
  bool isHit(const KxAABB& partner) const override;
  bool isHit(const KxOBB& partner) const override;
  bool isHit(const KxPlane& partner) const override;
  bool isHit(const KxTriangle& partner) const override;
  bool isHit(const KxCylinder& partner) const override;

  // The horizontal push-out that separates the pair (y = 0).
  using KxGeometry::getPenetration;
  bool getPenetration(const KxSphere& partner, KxGeomContact* out) const override;
  bool getPenetration(const KxCapsule& partner, KxGeomContact* out) const override;

  // The contact tests with this shape's record only.
  bool isHitContact(const KxVector3& point, KxGeomContact* out) const override;
  bool isHitContact(const KxLine& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxRay& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxLineSegment& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxSphere& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxCapsule& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxAABB& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxOBB& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxPlane& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxPlaneXZ& partner, KxGeomContact* out) const override;

  KxOBB mOBB;
};

class KxGeomSphere : public KxGeomConvex {
  KX_DECLARE_DTI(KxGeomSphere)
 public:
  KxGeomSphere() : KxGeomConvex(KX_GEOM_SPHERE, DEFAULT_MARGIN) {}
  void registerProperties(KxPropertyList* list) override;
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) const override;
  void getAABB(KxAABB* out) const override;
  void getBoundingSphere(KxSphere* out) const override;
  bool isDegenerate() const override;
  void transform(const KxGeometry* source, const KxMatrix& m) override;
  void copy(const KxGeometry* source) override;
  KxVector3 getSupport(const KxVector3& dir) const override;
  KxVector3 getCenter() const override;
  void scale(f32 factor) override;
  void translate(const KxVector3& move) override;

  // The sphere moving against a resting partner (a swept sphere as its
  // capsule); a plane only within the motion (castSpherePlane).
  using KxGeometry::getContact;
  bool getContact(const KxSphere& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxCapsule& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxAABB& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxOBB& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxPlane& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxPlaneXZ& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxTriangle& partner, const KxVector3& motion, KxGeomContact* out) const override;
  // Both shapes moving over one step (KxGeomSweepBoth.h).
  using KxGeometry::sweep;
  bool sweep(const KxSphere& partner, const KxVector3& motion, const KxVector3& partnerMotion, KxGeomContact* out,
             KxGeomContact* partnerOut) const override;
  bool sweep(const KxCapsule& partner, const KxVector3& motion, const KxVector3& partnerMotion, KxGeomContact* out,
             KxGeomContact* partnerOut) const override;

  // The triangle partner's contact slot, this shape's record only.
  using KxGeometry::isHitContact;
  bool isHitContact(const KxTriangle& partner, KxGeomContact* out) const override;

  // The boolean slots forward to the overlap tests.
  using KxGeometry::isHit;
  bool isHit(const KxVector3& point) const override;
  bool isHit(const KxLine& partner) const override;
  bool isHit(const KxRay& partner) const override;
  bool isHit(const KxLineSegment& partner) const override;
  bool isHit(const KxSphere& partner) const override;
  bool isHit(const KxCapsule& partner) const override;
  bool isHit(const KxAABB& partner) const override;
  bool isHit(const KxOBB& partner) const override;
  bool isHit(const KxTriangle& partner) const override;
  bool isHit(const KxCylinder& partner) const override;
  // |n . c + dist| <= r, for the XZ plane |c.y + d| <= r.
  bool isHit(const KxPlane& partner) const override;
  bool isHit(const KxPlaneXZ& partner) const override;

  // The horizontal push-out that separates the pair (y = 0).
  using KxGeometry::getPenetration;
  bool getPenetration(const KxSphere& partner, KxGeomContact* out) const override;
  bool getPenetration(const KxCapsule& partner, KxGeomContact* out) const override;
  bool getPenetration(const KxAABB& partner, KxGeomContact* out) const override;
  bool getPenetration(const KxOBB& partner, KxGeomContact* out) const override;

  // The contact tests with this shape's record only.
  bool isHitContact(const KxVector3& point, KxGeomContact* out) const override;
  bool isHitContact(const KxLine& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxRay& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxLineSegment& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxSphere& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxCapsule& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxAABB& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxOBB& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxPlane& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxPlaneXZ& partner, KxGeomContact* out) const override;

  KxSphere mSphere;
};

class KxGeomTriangle : public KxGeomConvex {
  KX_DECLARE_DTI(KxGeomTriangle)
 public:
  KxGeomTriangle() : KxGeomConvex(KX_GEOM_TRIANGLE, DEFAULT_MARGIN) {}
  void registerProperties(KxPropertyList* list) override;
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) const override;
  void getAABB(KxAABB* out) const override;
  // The smallest enclosing sphere: the circumsphere about
  // getTriangleReferencePoint for an acute triangle, else the sphere on the
  // longest edge (also for triangles without area).
  void getBoundingSphere(KxSphere* out) const override;
  // A zero edge, p0-p1 and p1-p2 parallel, or a twice-area squared below
  // 0.0001; tested in that order.
  bool isDegenerate() const override;
  void transform(const KxGeometry* source, const KxMatrix& m) override;
  void copy(const KxGeometry* source) override;
  KxVector3 getSupport(const KxVector3& dir) const override;
  // The centroid: the circumcentre of an obtuse triangle lies outside it,
  // and the solver starts from the centre.
  KxVector3 getCenter() const override;
  void scale(f32 factor) override;
  void translate(const KxVector3& move) override;

  // The contact slots reach the triangle tests with the triangle's record.
  using KxGeometry::isHitContact;
  bool isHitContact(const KxVector3& point, KxGeomContact* out) const override;
  bool isHitContact(const KxLine& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxRay& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxLineSegment& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxSphere& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxCapsule& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxAABB& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxOBB& partner, KxGeomContact* out) const override;

  // The boolean slots forward to the overlap tests.
  using KxGeometry::isHit;
  bool isHit(const KxVector3& point) const override;
  bool isHit(const KxLine& partner) const override;
  bool isHit(const KxRay& partner) const override;
  bool isHit(const KxLineSegment& partner) const override;
  bool isHit(const KxSphere& partner) const override;
  bool isHit(const KxCapsule& partner) const override;
  bool isHit(const KxAABB& partner) const override;
  bool isHit(const KxOBB& partner) const override;
  bool isHit(const KxTriangle& partner) const override;
  bool isHit(const KxCylinder& partner) const override;

  KxTriangle mTriangle;
};

// ---- shapes without a margin ----

class KxGeomAABB4 : public KxGeometry {
  KX_DECLARE_DTI(KxGeomAABB4)
 public:
  KxGeomAABB4() : KxGeometry(KX_GEOM_AABB4) {}
  void registerProperties(KxPropertyList* list) override;
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) const override;
  void getAABB(KxAABB* out) const override;
  void getBoundingSphere(KxSphere* out) const override;
  void copy(const KxGeometry* source) override;

  KxAABB4 mAABB4;
};

class KxGeomLine : public KxGeometry {
  KX_DECLARE_DTI(KxGeomLine)
 public:
  KxGeomLine() : KxGeometry(KX_GEOM_LINE) {}
  void registerProperties(KxPropertyList* list) override;
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) const override;
  void getAABB(KxAABB* out) const override;
  void getBoundingSphere(KxSphere* out) const override;
  void copy(const KxGeometry* source) override;

  // The boolean slots forward to the overlap tests.
  using KxGeometry::isHit;
  bool isHit(const KxVector3& point) const override;
  bool isHit(const KxLine& partner) const override;
  bool isHit(const KxRay& partner) const override;
  bool isHit(const KxLineSegment& partner) const override;
  bool isHit(const KxSphere& partner) const override;
  bool isHit(const KxCapsule& partner) const override;
  bool isHit(const KxAABB& partner) const override;
  bool isHit(const KxOBB& partner) const override;
  bool isHit(const KxPlane& partner) const override;
  bool isHit(const KxTriangle& partner) const override;
  bool isHit(const KxCylinder& partner) const override;

  // The line is its own path: the motion is not used, travel is along it.
  using KxGeometry::getContact;
  bool getContact(const KxSphere& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxCapsule& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxAABB& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxOBB& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxPlane& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxTriangle& partner, const KxVector3& motion, KxGeomContact* out) const override;

  // Records hold the position along this shape's path as travel only; the
  // distance helpers touch below FLT_EPSILON squared.
  using KxGeometry::isHitContact;
  bool isHitContact(const KxVector3& point, KxGeomContact* out) const override;
  bool isHitContact(const KxLine& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxRay& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxLineSegment& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxSphere& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxCapsule& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxAABB& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxOBB& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxPlane& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxTriangle& partner, KxGeomContact* out) const override;

  KxLine mLine;
};

class KxGeomPlane : public KxGeometry {
  KX_DECLARE_DTI(KxGeomPlane)
 public:
  KxGeomPlane() : KxGeometry(KX_GEOM_PLANE) {}
  void registerProperties(KxPropertyList* list) override;
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) const override;
  void getAABB(KxAABB* out) const override;
  void getBoundingSphere(KxSphere* out) const override;
  void copy(const KxGeometry* source) override;

  KxPlane mPlane;
};

class KxGeomPlaneXZ : public KxGeometry {
  KX_DECLARE_DTI(KxGeomPlaneXZ)
 public:
  KxGeomPlaneXZ() : KxGeometry(KX_GEOM_PLANE_XZ) {}
  void registerProperties(KxPropertyList* list) override;
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) const override;
  void getAABB(KxAABB* out) const override;
  void getBoundingSphere(KxSphere* out) const override;
  void copy(const KxGeometry* source) override;

  KxPlaneXZ mPlaneXZ;
};

class KxGeomRay : public KxGeometry {
  KX_DECLARE_DTI(KxGeomRay)
 public:
  KxGeomRay() : KxGeometry(KX_GEOM_RAY) {}
  void registerProperties(KxPropertyList* list) override;
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) const override;
  void getAABB(KxAABB* out) const override;
  void getBoundingSphere(KxSphere* out) const override;
  void copy(const KxGeometry* source) override;

  // The boolean slots forward to the overlap tests.
  using KxGeometry::isHit;
  bool isHit(const KxVector3& point) const override;
  bool isHit(const KxLine& partner) const override;
  bool isHit(const KxRay& partner) const override;
  bool isHit(const KxLineSegment& partner) const override;
  bool isHit(const KxSphere& partner) const override;
  bool isHit(const KxCapsule& partner) const override;
  bool isHit(const KxAABB& partner) const override;
  bool isHit(const KxOBB& partner) const override;
  bool isHit(const KxPlane& partner) const override;
  bool isHit(const KxTriangle& partner) const override;
  bool isHit(const KxCylinder& partner) const override;

  // The ray is its own path: the motion is not used, travel is along it.
  using KxGeometry::getContact;
  bool getContact(const KxSphere& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxCapsule& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxAABB& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxOBB& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxPlane& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxPlaneXZ& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxTriangle& partner, const KxVector3& motion, KxGeomContact* out) const override;

  // Records hold the position along this shape's path as travel only; the
  // distance helpers touch below FLT_EPSILON squared.
  using KxGeometry::isHitContact;
  bool isHitContact(const KxVector3& point, KxGeomContact* out) const override;
  bool isHitContact(const KxLine& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxRay& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxLineSegment& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxSphere& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxCapsule& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxAABB& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxOBB& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxPlane& partner, KxGeomContact* out) const override;
  bool isHitContact(const KxTriangle& partner, KxGeomContact* out) const override;

  KxRay mRay;
};

class KxGeomRayY : public KxGeometry {
  KX_DECLARE_DTI(KxGeomRayY)
 public:
  KxGeomRayY() : KxGeometry(KX_GEOM_RAY_Y) {}
  void registerProperties(KxPropertyList* list) override;
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) const override;
  void getAABB(KxAABB* out) const override;
  void getBoundingSphere(KxSphere* out) const override;
  void copy(const KxGeometry* source) override;

  // The boolean slots forward to the overlap tests.
  using KxGeometry::isHit;
  bool isHit(const KxPlane& partner) const override;
  bool isHit(const KxTriangle& partner) const override;
  // Inside the box's x and z bounds (included) and not starting beyond it
  // along its direction; the ray has no end.
  bool isHit(const KxAABB& partner) const override;

  // Along the ray itself (the motion unused); the plane by its own crossing,
  // |dir n.y| below 0.00001 never hits.
  using KxGeometry::getContact;
  bool getContact(const KxSphere& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxCapsule& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxAABB& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxOBB& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxPlane& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxPlaneXZ& partner, const KxVector3& motion, KxGeomContact* out) const override;
  bool getContact(const KxTriangle& partner, const KxVector3& motion, KxGeomContact* out) const override;

  KxRayY mRayY;
};
