/*
 * Attaches a shape to a model: Geometry keeps the local values, and mpAttachGeometry is an owned
 * copy that holds the world values. On update the getter for the shape's type applies the attach
 * mode, the joint matrices and the model's scale to fill that copy, and the bounding box is then
 * taken from it. The world setters go the other way and store local values, so an edit reaches the
 * copy with its next refresh. Without a model, local and world values are the same. While the
 * object is inactive the copy is not refreshed; setActive catches up on waking.
 */
#include "engine/collision/cGeometryJoint.h"

#include <algorithm>

#include "engine/collision/nCollisionMath.h"
#include "engine/collision/nCollisionObject.h"
#include "engine/core/KxPropertyList.h"
#include "engine/geometry/KxGeometry.h"
#include "engine/model/uModel.h"

KX_DEFINE_DTI_NAMED(nCollision::cGeometryJoint, "nCollision::cGeometryJoint", nCollision::cGeometry, 0);

namespace nCollision {

namespace {

// Below this length a vector is used as it is instead of being divided by its length, so a capsule
// stretched between two joints at the same place causes no division by zero.
constexpr f32 kZeroLength = 1.1920929e-07f;

using nCollisionMath::inverseOf;
using nCollisionMath::maxOf;
using nCollisionMath::minOf;
using nCollisionMath::rowOf;
using nCollisionMath::setRow;
using nCollisionMath::unscale;

}  // namespace

// The world copy and the free object belong to this object whatever LocalAllocate says. Geometry
// is left to the base destructor, which does go by that flag.
cGeometryJoint::~cGeometryJoint() {
  delete mpAttachGeometry;
  delete mpFreeObject;
}

// ------------------------------------------------------------------ properties

void cGeometryJoint::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("ID ", this, &mID, KX_PROP_NO_TABLE);
  // Flagged when the ownership and the geometry disagree.
  const bool odd = (LocalAllocate && !Geometry) || (Geometry && !LocalAllocate);
  list->addAccessor<KX_PROP_U32>("Type", this, &cGeometryJoint::getTypeShown, &cGeometryJoint::setTypeShown,
                                 u16(KX_PROP_NO_SAVE | (odd ? KX_PROP_NO_TABLE : 0)));
  list->addAccessor<KX_PROP_U8>("mAttachMode", this, &cGeometryJoint::getAttachMode, &cGeometryJoint::setDummyU8,
                                KX_PROP_NO_SAVE);
  list->addArray<KX_PROP_U32>("mJointNo", this, &mJointNo[0], 2);
  // The entry depends on the shape held at this moment, so a list fits only the type it was built
  // for. After a change of type the old getter returns a fixed default and the old setter does
  // nothing.
  switch (getGeometryTypeCode()) {
    case KX_GEOM_SPHERE:
      list->addAccessor<KX_PROP_SPHERE>("WorldGeometry[Sphere]", this, &cGeometryJoint::getWorldSphere,
                                        &cGeometryJoint::setWorldSphere, KX_PROP_NO_SAVE);
      break;
    case KX_GEOM_CAPSULE:
      list->addAccessor<KX_PROP_CAPSULE>("WorldGeometry[Capsule]", this, &cGeometryJoint::getWorldCapsule,
                                         &cGeometryJoint::setWorldCapsule, KX_PROP_NO_SAVE);
      break;
    case KX_GEOM_OBB:
      list->addAccessor<KX_PROP_OBB>("WorldGeometry[OBB]", this, &cGeometryJoint::getWorldOBB,
                                     &cGeometryJoint::setWorldOBB, KX_PROP_NO_SAVE);
      break;
    case KX_GEOM_CYLINDER:
      list->addAccessor<KX_PROP_CYLINDER>("WorldGeometry[Cylinder]", this, &cGeometryJoint::getWorldCylinder,
                                          &cGeometryJoint::setWorldCylinder, KX_PROP_NO_SAVE);
      break;
    case KX_GEOM_LINE_SWEPT_SPHERE:
      list->addAccessor<KX_PROP_SPHERE>("WorldGeometry[SweptSphere]", this,
                                        &cGeometryJoint::getWorldSweptSphereAsSphere,
                                        &cGeometryJoint::setWorldSweptSphereAsSphere, KX_PROP_NO_SAVE);
      break;
    default: break;
  }
  list->addAccessor<KX_PROP_VECTOR3>("WorldCenter", this, &cGeometryJoint::getWorldCenter,
                                     &cGeometryJoint::setWorldCenter, KX_PROP_NO_FILE | KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("Free0", this, &Free0);
  list->addField<KX_PROP_U32>("Free1", this, &Free1);
  list->addField<KX_PROP_U32>("Free2", this, &Free2);
  list->addField<KX_PROP_U32>("Free3", this, &Free3);
  list->addAccessor<KX_PROP_CLASSREF>("mpFreeObject", this, &cGeometryJoint::getFreeObjectProperty,
                                      &cGeometryJoint::setFreeObjectProperty);
  registerGeometryProperties(list, KX_PROP_NO_SAVE, 0);
  list->addAccessor<KX_PROP_U8>("mAttachModeIO", this, &cGeometryJoint::getAttachMode,
                                &cGeometryJoint::setAttachMode);
  list->addAccessor<KX_PROP_CLASSREF>("mpAttachGeometry", this, &cGeometryJoint::getAttachGeometryObject, nullptr,
                                      KX_PROP_NO_SAVE);
  list->addField<KX_PROP_VECTOR3>("mBeforeAttachPos0", this, &mBeforeAttachPos0, KX_PROP_NO_FILE);
  list->addAccessor<KX_PROP_U8>("Attach", this, &cGeometryJoint::getAttachMode, &cGeometryJoint::setAttachMode,
                                KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_U32>("Joint0", this, &cGeometryJoint::getJoint0, &cGeometryJoint::setJoint0,
                                 KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_U32>("Joint1", this, &cGeometryJoint::getJoint1, &cGeometryJoint::setJoint1,
                                 KX_PROP_NO_SAVE);
  if (mpFreeObject) {
    // Shown with this object, stored only with the free object itself.
    KxPropertyList own;
    mpFreeObject->registerProperties(&own);
    KxProperty* anchor = list->getNewest();
    // The list named own ends with this block, so its entries are copied over instead of linked.
    // Each copy becomes the anchor for the next, and the first copy that fails ends the loop.
    for (const KxProperty* e = own.getFirst(); e; e = e->getNewer()) {
      KxProperty* copied = list->copyProperty(e, anchor);
      if (!copied) break;
      copied->setFlags(u16(copied->getFlags() | KX_PROP_NO_FILE | KX_PROP_NO_SAVE));
      anchor = copied;
    }
  }
}

KxObject* cGeometryJoint::getAttachGeometryObject() const { return mpAttachGeometry; }

void cGeometryJoint::setFreeObjectProperty(KxObject* object) {
  // Setting the object already held must not reach the delete, which would leave a dead pointer
  // stored. Any other object is taken over and deleted here later.
  if (object == mpFreeObject) return;
  delete mpFreeObject;
  mpFreeObject = object;
}

KxSphere cGeometryJoint::getWorldSweptSphereAsSphere() const {
  // The sphere shown is the sweep's end p1, the newest position. The setter below makes a capsule
  // with both ends at the centre, so it carries no motion.
  const KxCapsule swept = getWorldSweptSphere();
  return KxSphere{swept.p1.x, swept.p1.y, swept.p1.z, swept.r};
}

void cGeometryJoint::setWorldSweptSphereAsSphere(const KxSphere& sphere) {
  const KxVector3 c(sphere.x, sphere.y, sphere.z);
  setWorldSweptSphere(KxCapsule{c, c, sphere.r});
}

// ------------------------------------------------------------------ joints and scale

KxMatrix cGeometryJoint::getJointMatrix(u32 jointNo) const {
  // Identity stands for nothing to follow: no model, a mode above 4, no joint map, no joints or an
  // unknown joint. A position transformed by it stays as it was.
  uModel* model = mpAttachModel.get();
  if (!model || mAttachMode > 4) return KxMatrix::IDENTITY;
  if (mAttachMode == 0 || jointNo == MODEL_JOINT_A || jointNo == MODEL_JOINT_B) {
    // The model's own placement is its rotation plus the position row of its world matrix. The
    // model's scale is left out of the rotation, as the getters apply it to radii and extents
    // themselves.
    KxMatrix m = uCoord::quatToMatrix(model->mQuat);
    setRow(&m, 3, rowOf(model->getWorldMatrix(), 3));
    m.m[3][3] = 1.0f;
    return m;
  }
  // Joint numbers go through the model's table, and only the low byte selects the entry: 0x105
  // reads entry 5.
  const u8* map = model->getJointMap();
  if (!map || model->getJointNum() == 0) return KxMatrix::IDENTITY;
  // An entry past the joint count reads as no joint, like 255.
  const cModelJoint* joint = model->getJoint(map[jointNo & 0xff]);
  return joint ? joint->getWorldMatrix() : KxMatrix::IDENTITY;
}

f32 cGeometryJoint::getScaleFactor() const {
  const uModel* model = mpAttachModel.get();
  if (!model || !mUseModelScale) return 1.0f;
  // One radius cannot follow an uneven scale, so the largest axis counts. A scale of (1, 2, 1.5)
  // turns a radius of 3 into 6.
  return std::max({model->mScale.x, model->mScale.y, model->mScale.z});
}

KxVector3 cGeometryJoint::getScaleVector() const {
  const uModel* model = mpAttachModel.get();
  if (!model || !mUseModelScale) return KxVector3::ONE;
  return KxVector3(model->mScale.x, model->mScale.y, model->mScale.z);
}

// ------------------------------------------------------------------ world getters

KxSphere cGeometryJoint::getWorldSphere() const {
  // A caller always gets a sphere, with radius 0.1 for no geometry and 1 for another type. The
  // result alone does not tell whether there was a sphere, so check the type where that matters.
  if (!Geometry) return KxSphere{0, 0, 0, 0.1f};
  if (Geometry->getType() != KX_GEOM_SPHERE) return KxSphere{0, 0, 0, 1.0f};
  const KxSphere local = static_cast<const KxGeomSphere*>(Geometry)->mSphere;
  if (!mpAttachModel.get()) return local;
  KxVector3 c(local.x, local.y, local.z);
  const KxMatrix m0 = getJointMatrix(mJointNo[0]);
  // For a local centre of (1, 0, 0) and a joint at (10, 0, 0) turned half round about y, modes 0,
  // 2 and 4 give (9, 0, 0), as the offset turns with the joint. Mode 1 adds the offset unturned
  // and gives (11, 0, 0). Mode 3 drops it and gives (10, 0, 0).
  switch (mAttachMode) {
    case 0: case 2: case 4: c = m0.transformCoord(c); break;
    case 1: c = c + rowOf(m0, 3); break;
    case 3: c = rowOf(m0, 3); break;
    default: break;
  }
  return KxSphere{c.x, c.y, c.z, local.r * getScaleFactor()};
}

KxCapsule cGeometryJoint::getWorldCapsule() const {
  if (!Geometry) return KxCapsule{KxVector3(), KxVector3(1, 1, 1), 0.1f};
  if (Geometry->getType() != KX_GEOM_CAPSULE) return KxCapsule{KxVector3(), KxVector3(1, 1, 1), 1.0f};
  KxCapsule c = static_cast<const KxGeomCapsule*>(Geometry)->mCapsule;
  if (!mpAttachModel.get()) return c;
  const KxMatrix m0 = getJointMatrix(mJointNo[0]);
  const KxMatrix m1 = getJointMatrix(mJointNo[1]);
  // Scaled before the switch because mode 4 pulls the ends in by the world radius.
  c.r = c.r * getScaleFactor();
  switch (mAttachMode) {
    case 0: case 2:
      c.p0 = m0.transformCoord(c.p0);
      c.p1 = m1.transformCoord(c.p1);
      break;
    case 1:
      c.p0 = c.p0 + rowOf(m0, 3);
      c.p1 = c.p1 + rowOf(m1, 3);
      break;
    case 3:
      c.p0 = rowOf(m0, 3);
      c.p1 = rowOf(m1, 3);
      break;
    case 4: {
      // Stretched between the joints, pulled in by the radius at both ends.
      const KxVector3 a = rowOf(m0, 3), b = rowOf(m1, 3);
      // With joints at (0, 0, 0) and (0, 10, 0) and a radius of 2, d is (0, 1, 0) and the ends
      // become (0, 2, 0) and (0, 8, 0), so the round caps reach just to the joints.
      const KxVector3 u = b - a;
      const f32 len = u.length();
      const KxVector3 d = len < kZeroLength ? u : u * (1.0f / len);
      c.p0 = a + d * c.r;
      c.p1 = b - d * c.r;
      // Joints closer than two radii make the pulled-in ends cross. With a distance of 3 and a
      // radius of 2 the ends lie at 2 and 1 along d, so they are placed one unit either side of
      // the middle, at 0.5 and 2.5, which restores their order.
      if ((c.p1 - c.p0).dot(d) < 0.0f) {
        const KxVector3 mid = a + u * 0.5f;
        c.p0 = mid - d;
        c.p1 = mid + d;
      }
      break;
    }
    default: break;
  }
  return c;
}

KxOBB cGeometryJoint::getWorldOBB() const {
  KxOBB box;
  box.coord = KxMatrix::IDENTITY;
  if (!Geometry) {
    box.extent = KxVector3(0.1f, 0.1f, 0.1f);
    return box;
  }
  if (Geometry->getType() != KX_GEOM_OBB) {
    box.extent = KxVector3(1, 1, 1);
    return box;
  }
  box = static_cast<const KxGeomOBB*>(Geometry)->mOBB;
  if (!mpAttachModel.get()) return box;
  const KxVector3 sv = getScaleVector();
  // A box can follow an uneven scale, so each extent takes its own axis of the model's scale and
  // not the largest one.
  box.extent = KxVector3(box.extent.x * sv.x, box.extent.y * sv.y, box.extent.z * sv.z);
  const KxMatrix m0 = getJointMatrix(mJointNo[0]);
  switch (mAttachMode) {
    // Positions sit in row 3, so matrices apply from left to right: first the box's local
    // placement, then the joint's. Swapping the factors would turn the joint's offset by the box's
    // rotation.
    case 0: case 2: box.coord = box.coord * m0; break;
    // Modes 1 and 3 change only the position row, so the box keeps its local rotation however the
    // joint turns.
    case 1: setRow(&box.coord, 3, rowOf(box.coord, 3) + rowOf(m0, 3)); break;
    case 3: setRow(&box.coord, 3, rowOf(m0, 3)); break;
    default: break;
  }
  return box;
}

KxCylinder cGeometryJoint::getWorldCylinder() const {
  if (!Geometry) return KxCylinder{KxVector3(), KxVector3(1, 1, 1), 0.1f};
  if (Geometry->getType() != KX_GEOM_CYLINDER) return KxCylinder{KxVector3(), KxVector3(1, 1, 1), 1.0f};
  KxCylinder c = static_cast<const KxGeomCylinder*>(Geometry)->mCylinder;
  if (!mpAttachModel.get()) return c;
  // Both ends follow the first joint, unlike the capsule, whose second end has a joint of its own.
  // In mode 3 the two ends therefore meet at one point.
  const KxMatrix m0 = getJointMatrix(mJointNo[0]);
  c.r = c.r * getScaleFactor();
  switch (mAttachMode) {
    case 0: case 2:
      c.p0 = m0.transformCoord(c.p0);
      c.p1 = m0.transformCoord(c.p1);
      break;
    case 1:
      c.p0 = c.p0 + rowOf(m0, 3);
      c.p1 = c.p1 + rowOf(m0, 3);
      break;
    case 3: c.p0 = c.p1 = rowOf(m0, 3); break;
    default: break;
  }
  return c;
}

KxCapsule cGeometryJoint::getWorldSweptSphere() const {
  if (!Geometry) return KxCapsule{KxVector3(), KxVector3(1, 1, 1), 0.1f};
  if (Geometry->getType() != KX_GEOM_LINE_SWEPT_SPHERE) return KxCapsule{KxVector3(), KxVector3(1, 1, 1), 1.0f};
  KxCapsule c = static_cast<const KxGeomLineSweptSphere*>(Geometry)->mCapsule;
  if (!mpAttachModel.get()) return c;
  const KxMatrix m0 = getJointMatrix(mJointNo[0]);
  c.r = c.r * getScaleFactor();
  // In modes 0 to 3 the start does not come from the shape but from mBeforeAttachPos0, which
  // updateAttachGeometry and resetSweep maintain. Called by itself, this getter sweeps from
  // whatever start was stored last.
  switch (mAttachMode) {
    case 0: case 2:
      c.p0 = mBeforeAttachPos0;
      c.p1 = m0.transformCoord(c.p1);
      break;
    case 1:
      c.p0 = mBeforeAttachPos0;
      c.p1 = c.p1 + rowOf(m0, 3);
      break;
    case 3:
      c.p0 = mBeforeAttachPos0;
      c.p1 = rowOf(m0, 3);
      break;
    default: break;
  }
  return c;
}

KxVector3 cGeometryJoint::getWorldCenter() const {
  // Read from the world copy, so the answer is as old as that copy's last refresh.
  if (!mpAttachGeometry) return KxVector3();
  KxSphere s;
  mpAttachGeometry->getBoundingSphere(&s);
  return KxVector3(s.x, s.y, s.z);
}

// ------------------------------------------------------------------ world setters

void cGeometryJoint::setWorldSphere(const KxSphere& sphere) {
  if (!Geometry || Geometry->getType() != KX_GEOM_SPHERE) return;
  KxSphere& local = static_cast<KxGeomSphere*>(Geometry)->mSphere;
  if (!mpAttachModel.get()) {
    local = sphere;
    return;
  }
  const KxVector3 given(sphere.x, sphere.y, sphere.z);
  KxVector3 c(local.x, local.y, local.z);
  const KxMatrix m0 = getJointMatrix(mJointNo[0]);
  // Each case undoes the one in getWorldSphere. In mode 1, with the joint at (10, 0, 0), a given
  // centre of (11, 0, 0) is stored as (1, 0, 0). Mode 3 ignores the local centre when reading, so
  // zero is stored.
  switch (mAttachMode) {
    case 0: case 2: case 4: c = inverseOf(m0).transformCoord(given); break;
    case 1: c = given - rowOf(m0, 3); break;
    case 3: c = KxVector3(); break;
    default: c = given; break;
  }
  local = KxSphere{c.x, c.y, c.z, unscale(sphere.r, getScaleFactor(), local.r)};
}

void cGeometryJoint::setWorldCapsule(const KxCapsule& capsule) {
  if (!Geometry || Geometry->getType() != KX_GEOM_CAPSULE) return;
  KxCapsule& local = static_cast<KxGeomCapsule*>(Geometry)->mCapsule;
  if (!mpAttachModel.get()) {
    local = capsule;
    return;
  }
  const KxMatrix m0 = getJointMatrix(mJointNo[0]);
  const KxMatrix m1 = getJointMatrix(mJointNo[1]);
  // Each end goes back through the matrix of its own joint. In modes 3 and 4 the getter places the
  // ends from the joints alone, so the given ends cannot be kept; only the radius has an effect.
  switch (mAttachMode) {
    case 0: case 2:
      local.p0 = inverseOf(m0).transformCoord(capsule.p0);
      local.p1 = inverseOf(m1).transformCoord(capsule.p1);
      break;
    case 1:
      local.p0 = capsule.p0 - rowOf(m0, 3);
      local.p1 = capsule.p1 - rowOf(m1, 3);
      break;
    case 3: case 4: local.p0 = local.p1 = KxVector3(); break;
    default: break;
  }
  local.r = unscale(capsule.r, getScaleFactor(), local.r);
}

void cGeometryJoint::setWorldOBB(const KxOBB& box) {
  if (!Geometry || Geometry->getType() != KX_GEOM_OBB) return;
  KxOBB& local = static_cast<KxGeomOBB*>(Geometry)->mOBB;
  if (!mpAttachModel.get()) {
    local = box;
    return;
  }
  const KxMatrix m0 = getJointMatrix(mJointNo[0]);
  switch (mAttachMode) {
    // The getter multiplies by m0 on the right, so the inverse has to stand on the right too for
    // the two to cancel.
    case 0: case 2: local.coord = box.coord * inverseOf(m0); break;
    case 1:
      local.coord = box.coord;
      setRow(&local.coord, 3, rowOf(box.coord, 3) - rowOf(m0, 3));
      break;
    case 3: setRow(&local.coord, 3, KxVector3()); break;
    default: break;
  }
  // Each extent goes back through the scale of its own axis, the counterpart of the product in
  // getWorldOBB.
  const KxVector3 sv = getScaleVector();
  local.extent = KxVector3(unscale(box.extent.x, sv.x, local.extent.x), unscale(box.extent.y, sv.y, local.extent.y),
                           unscale(box.extent.z, sv.z, local.extent.z));
}

void cGeometryJoint::setWorldCylinder(const KxCylinder& cylinder) {
  if (!Geometry || Geometry->getType() != KX_GEOM_CYLINDER) return;
  KxCylinder& local = static_cast<KxGeomCylinder*>(Geometry)->mCylinder;
  if (!mpAttachModel.get()) {
    local = cylinder;
    return;
  }
  const KxMatrix m0 = getJointMatrix(mJointNo[0]);
  switch (mAttachMode) {
    case 0: case 2: {
      // One inverse serves both ends, because getWorldCylinder places both by the first joint.
      const KxMatrix inv = inverseOf(m0);
      local.p0 = inv.transformCoord(cylinder.p0);
      local.p1 = inv.transformCoord(cylinder.p1);
      break;
    }
    case 1:
      local.p0 = cylinder.p0 - rowOf(m0, 3);
      local.p1 = cylinder.p1 - rowOf(m0, 3);
      break;
    case 3: local.p0 = local.p1 = KxVector3(); break;
    default: break;
  }
  local.r = unscale(cylinder.r, getScaleFactor(), local.r);
}

void cGeometryJoint::setWorldSweptSphere(const KxCapsule& swept) {
  if (!Geometry || Geometry->getType() != KX_GEOM_LINE_SWEPT_SPHERE) return;
  KxCapsule& local = static_cast<KxGeomLineSweptSphere*>(Geometry)->mCapsule;
  if (!mpAttachModel.get()) {
    local = swept;
    return;
  }
  const KxMatrix m0 = getJointMatrix(mJointNo[0]);
  // With a model, only p1 and the radius of the given capsule are used; its p0 is ignored.
  KxVector3 p = local.p1;
  switch (mAttachMode) {
    case 0: case 2: p = inverseOf(m0).transformCoord(swept.p1); break;
    case 1: p = swept.p1 - rowOf(m0, 3); break;
    case 3: p = KxVector3(); break;
    default: break;
  }
  if (mAttachMode <= 3) {
    local.p0 = local.p1 = p;
    mBeforeAttachPos0 = p;
  }
  local.r = unscale(swept.r, getScaleFactor(), local.r);
}

void cGeometryJoint::setWorldCenter(const KxVector3& center) {
  if (!Geometry || !mpAttachGeometry) return;
  // Shifts the placed shape by the difference and hands it to the matching world setter, which
  // finds the local values. From a centre of (2, 0, 0) to a wanted (5, 0, 0), both capsule ends
  // move by (3, 0, 0). In mode 3 the centre stays on the joint, since the setters store no offset
  // there.
  const KxVector3 move = center - getWorldCenter();
  switch (mpAttachGeometry->getType()) {
    case KX_GEOM_SPHERE: {
      KxSphere s = static_cast<KxGeomSphere*>(mpAttachGeometry)->mSphere;
      s.x += move.x;
      s.y += move.y;
      s.z += move.z;
      setWorldSphere(s);
      break;
    }
    case KX_GEOM_CAPSULE: {
      KxCapsule c = static_cast<KxGeomCapsule*>(mpAttachGeometry)->mCapsule;
      setWorldCapsule(KxCapsule{c.p0 + move, c.p1 + move, c.r});
      break;
    }
    case KX_GEOM_OBB: {
      KxOBB b = static_cast<KxGeomOBB*>(mpAttachGeometry)->mOBB;
      setRow(&b.coord, 3, rowOf(b.coord, 3) + move);
      setWorldOBB(b);
      break;
    }
    case KX_GEOM_CYLINDER: {
      KxCylinder c = static_cast<KxGeomCylinder*>(mpAttachGeometry)->mCylinder;
      setWorldCylinder(KxCylinder{c.p0 + move, c.p1 + move, c.r});
      break;
    }
    case KX_GEOM_LINE_SWEPT_SPHERE: {
      KxCapsule c = static_cast<KxGeomLineSweptSphere*>(mpAttachGeometry)->mCapsule;
      setWorldSweptSphere(KxCapsule{c.p0 + move, c.p1 + move, c.r});
      break;
    }
    default: break;
  }
}

// ------------------------------------------------------------------ the world copy

void cGeometryJoint::remakeAttachGeometry() {
  // Replaces the world copy with one of the same class as Geometry. It begins with the local
  // values; placing it in the world is left to updateAttachGeometry.
  delete mpAttachGeometry;
  mpAttachGeometry = nullptr;
  if (!Geometry) return;
  mpAttachGeometry = static_cast<KxGeometry*>(Geometry->getDTI()->newInstance());
  if (mpAttachGeometry) mpAttachGeometry->copy(Geometry);
}

void cGeometryJoint::onGeometryChanged() { remakeAttachGeometry(); }

// setGeometry reports a borrowed shape only through this hook, so without it the world copy would
// still describe the previous shape until a later update.
void cGeometryJoint::onGeometryReferenced() { remakeAttachGeometry(); }

// Unlike the base method, this takes nothing from the old shape: the new one is made from the type
// alone, without the old centre or size.
void cGeometryJoint::setGeometryType(u32 type) {
  if (LocalAllocate && Geometry && Geometry->getType() == type) return;
  releaseGeometry();
  Geometry = KxGeometry::createByType(type);
  LocalAllocate = true;
  onGeometryChanged();
}

void cGeometryJoint::updateAttachGeometry() {
  if (!Geometry || !Active) return;
  // The casts below rely on both shapes having the same class, so a missing or different copy is
  // remade first.
  if (!mpAttachGeometry || mpAttachGeometry->getDTI() != Geometry->getDTI()) remakeAttachGeometry();
  if (!mpAttachGeometry) return;
  switch (Geometry->getType()) {
    case KX_GEOM_SPHERE: static_cast<KxGeomSphere*>(mpAttachGeometry)->mSphere = getWorldSphere(); break;
    case KX_GEOM_CAPSULE: static_cast<KxGeomCapsule*>(mpAttachGeometry)->mCapsule = getWorldCapsule(); break;
    case KX_GEOM_OBB: static_cast<KxGeomOBB*>(mpAttachGeometry)->mOBB = getWorldOBB(); break;
    case KX_GEOM_CYLINDER: static_cast<KxGeomCylinder*>(mpAttachGeometry)->mCylinder = getWorldCylinder(); break;
    case KX_GEOM_LINE_SWEPT_SPHERE: {
      // Each update sweeps from the previous world end point to the new one.
      auto* world = static_cast<KxGeomLineSweptSphere*>(mpAttachGeometry);
      // Has to be stored before the getter runs, which uses it as p0. If the end was at (1, 0, 0)
      // and is now at (4, 0, 0), the capsule spans those two points; in the other order it would
      // start from an older position.
      mBeforeAttachPos0 = world->mCapsule.p1;
      world->mCapsule = getWorldSweptSphere();
      break;
    }
    default:
      // Other types do not follow the model: the copy repeats the local values, and the attach
      // mode and joints have no effect.
      mpAttachGeometry->copy(Geometry);
      cGeometry::updateAABB();
      break;
  }
}

void cGeometryJoint::resetSweep() {
  if (!Geometry || Geometry->getType() != KX_GEOM_LINE_SWEPT_SPHERE) return;
  if (!mpAttachGeometry || mpAttachGeometry->getDTI() != Geometry->getDTI()) remakeAttachGeometry();
  if (!mpAttachGeometry) return;
  // Puts both ends at the current position, so the next update sweeps from here. Without it, a
  // model moved in one jump would sweep the whole way from its old place. Works on an inactive
  // object too.
  KxCapsule now = getWorldSweptSphere();
  now.p0 = now.p1;
  static_cast<KxGeomLineSweptSphere*>(mpAttachGeometry)->mCapsule = now;
  mBeforeAttachPos0 = now.p1;
}

void cGeometryJoint::updateAABB() {
  if (!Geometry) return;
  // The world copy is preferred, and the local shape serves until there is one. Round shapes are
  // computed directly, while a box or cylinder answers for itself. Other types are asked through
  // Geometry, as their copy holds nothing more.
  const KxGeometry* world = mpAttachGeometry ? mpAttachGeometry : Geometry;
  KxAABB box;
  if (!roundShapeAABB(world, &box)) {
    const u32 type = world->getType();
    (type == KX_GEOM_OBB || type == KX_GEOM_CYLINDER ? world : Geometry)->getAABB(&box);
  }
  setGeometryAABB(box);
}

void cGeometryJoint::update() {
  if (!Geometry || !Active) return;
  // The order matters: updateAABB reads the world copy, so the other way round the box would lag
  // one update behind the shape.
  updateAttachGeometry();
  updateAABB();
}

void cGeometryJoint::setActive(bool active) {
  const bool waking = active && !Active;
  Active = active;
  // The copy was not refreshed while inactive, so it is brought up to date at once. Active must be
  // set before this call, because updateAttachGeometry returns early without it.
  if (waking) updateAttachGeometry();
}

// ------------------------------------------------------------------ copies

void cGeometryJoint::copyFreeObjectFrom(const cGeometryJoint* other) {
  // The free object is not shared, as both destructors would delete it. A matching class is
  // overwritten in place, another class is replaced by a clone, and a missing one removes ours.
  KxObject* theirs = other->mpFreeObject;
  if (!theirs) {
    delete mpFreeObject;
    mpFreeObject = nullptr;
  } else if (mpFreeObject && mpFreeObject->getDTI() == theirs->getDTI()) {
    copyObject(theirs, mpFreeObject, false, 0);
  } else {
    delete mpFreeObject;
    mpFreeObject = cloneObject(theirs);
  }
}

void cGeometryJoint::copy(const cObjectBase* other) {
  if (!isCopyable(other)) return;
  // This may remake the world copy from the local values through the hooks. The steps below then
  // fill it from the other's placed shape, so this object stands at the same world position before
  // its first update. A sweep carries on from there as well, since the next update takes its start
  // from the copied p1.
  cGeometry::copy(other);
  const auto* o = static_cast<const cGeometryJoint*>(other);
  if (!o->Geometry) {
    delete mpAttachGeometry;
    mpAttachGeometry = nullptr;
  } else {
    const KxDTI* cls = o->Geometry->getDTI();
    if (!mpAttachGeometry || mpAttachGeometry->getDTI() != cls) {
      delete mpAttachGeometry;
      mpAttachGeometry = static_cast<KxGeometry*>(cls->newInstance());
    }
    if (mpAttachGeometry) mpAttachGeometry->copy(o->mpAttachGeometry ? o->mpAttachGeometry : o->Geometry);
  }
  mAttachMode = o->mAttachMode;
  mJointNo[0] = o->mJointNo[0];
  mJointNo[1] = o->mJointNo[1];
  mUseModelScale = o->mUseModelScale;
  copyFreeObjectFrom(o);
  mpAttachModel = o->mpAttachModel;
}

void cGeometryJoint::copyFrom(const cGeometryJoint* other, bool copyFreeWords, bool copyFreeObject) {
  if (!isCopyable(other)) return;
  copy(other);
  // These four words are copied only on request; copy does not transfer them.
  if (copyFreeWords) {
    Free0 = other->Free0;
    Free1 = other->Free1;
    Free2 = other->Free2;
    Free3 = other->Free3;
  }
  if (copyFreeObject) copyFreeObjectFrom(other);
  mpAttachModel = other->mpAttachModel;
}

void cGeometryJoint::setFreeObjectClass(const KxDTI* record) {
  if (!record) {
    delete mpFreeObject;
    mpFreeObject = nullptr;
    return;
  }
  // Asking again for the class already held keeps the object and its contents, so a repeated call
  // does not reset it.
  if (mpFreeObject && mpFreeObject->getDTI()->getId() == record->getId()) return;
  delete mpFreeObject;
  mpFreeObject = record->newInstance();
}

}  // namespace nCollision
