#pragma once
// A geometry bound to the joints of a model: Geometry holds the shape in joint
// space, mpAttachGeometry the same shape carried into world space by the
// attach mode. Runs on the game thread, or on a job thread when the collider
// updates nodes; it takes no locks.
#include "engine/collision/cGeometry.h"
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "engine/model/uModel.h"

class KxDTI;

namespace nCollision {

class cGeometryJoint : public cGeometry {
  KX_DECLARE_DTI(cGeometryJoint)
 public:
  // Joint numbers that select the model's own transform.
  static constexpr u32 MODEL_JOINT_A = 0xFFFFFFFE;
  static constexpr u32 MODEL_JOINT_B = 0xFFFFFFFF;

  cGeometryJoint() = default;
  ~cGeometryJoint() override;

  void registerProperties(KxPropertyList* list) override;
  void update() override;
  void copy(const cObjectBase* other) override;
  void setActive(bool active) override;
  void updateAABB() override;
  void onGeometryChanged() override;
  void setGeometryType(u32 type) override;
  // A referenced geometry gets its world copy too, which the world shapes need.
  void onGeometryReferenced() override;
  // copy, then optionally the free words and the free object once more.
  virtual void copyFrom(const cGeometryJoint* other, bool copyFreeWords, bool copyFreeObject);  // slot 15

  // The identity, the model's own transform or a joint's world matrix.
  KxMatrix getJointMatrix(u32 jointNo) const;
  // The largest axis of the model's scale (1 without a model or model scale).
  f32 getScaleFactor() const;
  // The model's scale per axis, (1, 1, 1) without one.
  KxVector3 getScaleVector() const;

  // World shapes: the getters give a default for another type, the setters
  // do nothing then.
  KxSphere getWorldSphere() const;
  void setWorldSphere(const KxSphere& sphere);
  KxCapsule getWorldCapsule() const;
  void setWorldCapsule(const KxCapsule& capsule);
  KxOBB getWorldOBB() const;
  void setWorldOBB(const KxOBB& box);
  KxCylinder getWorldCylinder() const;
  void setWorldCylinder(const KxCylinder& cylinder);
  // p0, p1 and radius of the swept sphere.
  KxCapsule getWorldSweptSphere() const;
  void setWorldSweptSphere(const KxCapsule& swept);
  KxVector3 getWorldCenter() const;
  void setWorldCenter(const KxVector3& center);

  void updateAttachGeometry();
  void resetSweep();
  // Null deletes the free object; the current class keeps it; another class replaces it.
  void setFreeObjectClass(const KxDTI* record);

  void setAttachModel(uModel* model) { mpAttachModel = model; }
  uModel* getAttachModel() const { return mpAttachModel.get(); }
  KxGeometry* getAttachGeometry() const { return mpAttachGeometry; }
  KxObject* getFreeObject() const { return mpFreeObject; }

  KxGeometry* mpAttachGeometry = nullptr;
  u8 mAttachMode = 0;
  u32 mJointNo[2] = {0xFFFFFFFF, 0xFFFFFFFF};
  bool mUseModelScale = true;
  u32 Free0 = 0, Free1 = 0, Free2 = 0, Free3 = 0;
  KxObject* mpFreeObject = nullptr;
  KxVector3 mBeforeAttachPos0;
  // A weak reference: a model the unit system deletes reads as no model.
  cUnitRef<uModel> mpAttachModel;
  u32 mID = 0xFFFFFFFF;

 private:
  // The world copy made anew of the local geometry's class, a copy of it.
  void remakeAttachGeometry();
  // The free object: deleted, kept or replaced to match the other's.
  void copyFreeObjectFrom(const cGeometryJoint* other);

  u8 getAttachMode() const { return mAttachMode; }
  void setAttachMode(u8 mode) { mAttachMode = mode; }
  void setDummyU8(u8) {}
  u32 getJoint0() const { return mJointNo[0]; }
  u32 getJoint1() const { return mJointNo[1]; }
  void setJoint0(u32 no) { mJointNo[0] = no; }
  void setJoint1(u32 no) { mJointNo[1] = no; }
  KxSphere getWorldSweptSphereAsSphere() const;
  void setWorldSweptSphereAsSphere(const KxSphere& sphere);
  KxObject* getFreeObjectProperty() const { return mpFreeObject; }
  void setFreeObjectProperty(KxObject* object);
  KxObject* getAttachGeometryObject() const;
  u32 getTypeShown() const { return getGeometryTypeCode(); }
  void setTypeShown(u32 type) { setGeometryType(type); }
};

}  // namespace nCollision
