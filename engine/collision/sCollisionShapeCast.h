#pragma once
// The record of one sphere or capsule cast: where the shape starts and moves,
// the world and mesh-space copies the tests read, and the kept contact. It
// lives on the caller's stack for one walk.
#include "engine/collision/sCollision.h"
#include "engine/geometry/KxGeomContact.h"
#include "engine/geometry/KxGeometry.h"

class sCollision::ShapeCastRecord : public sCollision::ScrCollisionInfoCastConvex {
 public:
  ShapeCastRecord() = default;
  ShapeCastRecord(const ShapeCastRecord&) = delete;
  ShapeCastRecord& operator=(const ShapeCastRecord&) = delete;

  // The cast of a sphere (type 5) or a capsule (type 6) from start to end
  // with the single casts' margin; false for any other shape.
  bool begin(const KxVector3& start, const KxVector3& end, const KxGeometry& shape, TriangleInfo* out,
             const Param& param);
  // Clears the kept contact before a walk.
  void resetContact();
  bool isSphere() const { return mShapeType == KX_GEOM_SPHERE; }
  // The world box the shape sweeps over its motion.
  KxAABB getWorldSweptBox() const;
  // The shape in use as a primitive (its points offsets from the position in use).
  const KxGeometry* getShapeInUse();

  KxVector3 mLocalStart;
  const KxVector3* mpStartInUse = &mStart;
  const KxVector3* mpMotionInUse = &mWorldVector;
  KxSphere mWorldSphere{}, mLocalSphere{};
  const KxSphere* mpSphereInUse = &mWorldSphere;
  KxCapsule mWorldCapsule{}, mLocalCapsule{};
  const KxCapsule* mpCapsuleInUse = &mWorldCapsule;
  KxGeomContact mContact;
  KxVector3 mSavedStart, mSavedMotion;
  u8 mEdge = 0, mSet = 0, mBehind = 0;
  // The shape box of a sphere cast: its centre ± (radius + margin).
  KxAABB mShapeBox;

 private:
  KxGeomSphere mSphereGeom[2];
  KxGeomCapsule mCapsuleGeom[2];
  u32 mShapeType = 0;
};
