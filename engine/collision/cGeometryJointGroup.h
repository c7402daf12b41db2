#pragma once
// A collision node whose elements follow the joints of one model, switched
// on and off by an optional motion-sequence rule. The model is held by a
// weak unit reference: a model the unit system deletes detaches the group.
#include "engine/collision/cCollisionNode.h"
#include "engine/collision/cGeometryJoint.h"
#include "engine/collision/cMotionSequenceSupport.h"

namespace nCollision {

class cGeometryJointGroup : public cCollisionNode {
  KX_DECLARE_DTI(cGeometryJointGroup)
 public:
  cGeometryJointGroup();
  ~cGeometryJointGroup() override;

  void registerProperties(KxPropertyList* list) override;
  // Drops a model that is gone or dying, applies the rule, then the node update.
  void update() override;
  // copyFrom (not deep, with the free words and the free object).
  void copy(const cObjectBase* other) override;
  bool isActive() const override { return Active; }
  // Waking resets the sweeps first, so swept spheres do not sweep from where
  // they were when the group went off.
  void setActive(bool active) override;
  void copyFrom(const cCollisionNode* other, bool keepElementClass, bool deep) override;
  void setupElement(u32 index) override;
  virtual void copyFrom(const cGeometryJointGroup* other, bool deep, bool copyFreeWords,
                        bool copyFreeObject);  // slot 26

  void setAttachModel(uModel* model);
  uModel* getAttachModel() const { return mpAttachModel.get(); }
  // true: the rule, made with its defaults when missing; false deletes it.
  cMotionSequenceSupport* createMotionSequenceSupport(bool create);
  cMotionSequenceSupport* getMotionSequenceSupport() const { return mpMotionSequenceSupport; }
  KxObject* getFreeObject() const { return mpFreeObject; }
  KxObject* getElementFreeObject(u32 index) const;
  KxGeometry* getElementAttachGeometry(u32 index) const;
  cGeometryJoint* getJointElement(u32 index) const { return kxCast<cGeometryJoint>(getElement(index)); }
  void resetSweepAll();
  // New storage for the count, values not kept; a refused allocation leaves none.
  void resizeUniqueID(u32 count);
  u32 getUniqueIDNum() const { return mUniqueIDNum; }
  u32 getUniqueID(u32 index) const { return index < mUniqueIDNum ? mpUniqueID[index] : 0; }
  void setUniqueID(u32 value, u32 index) {
    if (index < mUniqueIDNum) mpUniqueID[index] = value;
  }

  u32 Free0 = 0, Free1 = 0, Free2 = 0, Free3 = 0;
  KxObject* mpFreeObject = nullptr;
  cUnitRef<uModel> mpAttachModel;
  u32 mID = 0xFFFFFFFF;
  u32 mUniqueIDNum = 0;
  u32* mpUniqueID = nullptr;
  cMotionSequenceSupport* mpMotionSequenceSupport = nullptr;
  KxCollisionUtil::KxDtiObject mGeometryFreeObjectDTI;

 private:
  void freeUniqueID();
  KxObject* getMotionSequenceProperty() const { return mpMotionSequenceSupport; }
  void setMotionSequenceProperty(KxObject* object);
  KxObject* getFreeObjectProperty() const { return mpFreeObject; }
  void setFreeObjectProperty(KxObject* object);

  // A model was given: a reference that reads empty later still detaches.
  bool mAttached = false;
};

}  // namespace nCollision
