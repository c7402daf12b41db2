#pragma once
// The skeletal model of actors: 64 joint-to-joint constraints that make a
// joint follow a joint of the parent unit, a position and angle offset that
// reaches only the matrices, and a montage handed the model after every update.
#include "engine/model/uModel.h"

class cResource;
class rMontage;

class uActorModel : public uModel {
  KX_DECLARE_DTI(uActorModel)
 public:
  static constexpr u32 CONSTRAINT_NUM = 64;
  static constexpr u32 NO_JOINT = 0xff;

  // Replaces its joint's world matrix by the parent unit's matrix of
  // mParentJntNo; reads no joint of the owner, so it leaves the order alone.
  class Constraint : public uModel::Constraint {
    KX_DECLARE_DTI(Constraint)
   public:
    void registerProperties(KxPropertyList* list) override;
    void apply(Joint* joint, uModel* model) override;  // slot 6

    u32 getJointNo() const { return mJntNo; }
    // Unbinds the joint of the old number (when it is still bound to this
    // constraint) and binds the joint of the new one, when the owner has it.
    void setJointNo(u32 no);

    uActorModel* mpOwner = nullptr;
    u32 mParentJntNo = NO_JOINT;

   private:
    u32 mJntNo = NO_JOINT;
  };

  uActorModel();
  ~uActorModel() override;

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void move() override;                                     // slot 9
  void kill() override;                                     // slot 16

  Constraint* getConstraint(u32 i) { return i < CONSTRAINT_NUM ? &mConstraint[i] : nullptr; }
  KxObject* getConstraintForProp(u32 i) const {
    return i < CONSTRAINT_NUM ? const_cast<Constraint*>(&mConstraint[i]) : nullptr;
  }
  u32 getConstraintNum() const { return CONSTRAINT_NUM; }

  rMontage* getMontage() const { return mpMontage; }
  void setMontage(rMontage* montage);
  // The property setter: only a montage is taken, anything else clears it.
  void setMontageProp(cResource* resource);

  u32 mMontageNo = 0;
  KxVector3 mOffsetPos;
  KxVector3 mOffsetAngle;

 protected:
  Constraint mConstraint[CONSTRAINT_NUM];
  rMontage* mpMontage = nullptr;
};
