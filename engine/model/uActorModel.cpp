#include "engine/model/uActorModel.h"

#include "engine/core/KxPropertyList.h"
#include "engine/model/rMontage.h"

KX_DEFINE_DTI(uActorModel, uModel, 0);
KX_DEFINE_DTI_NAMED(uActorModel::Constraint, "uActorModel::Constraint", uModel::Constraint, 0);

void uActorModel::Constraint::registerProperties(KxPropertyList* list) {
  uModel::Constraint::registerProperties(list);
  list->addField<KX_PROP_U32>("mParentJntNo", this, &mParentJntNo);
  list->addAccessor<KX_PROP_U32>("mJntNo", this, &Constraint::getJointNo, &Constraint::setJointNo);
}

void uActorModel::Constraint::setJointNo(u32 no) {
  if (mpOwner) {
    // Another constraint may hold the joint by now (the model changed): leave it.
    Joint* old = mpOwner->getJointFromNo(s32(mJntNo));
    if (old && old->mpConstraint == this) old->setConstraint(nullptr);
  }
  mJntNo = no;
  if (!mpOwner) return;
  if (Joint* joint = mpOwner->getJointFromNo(s32(no))) joint->setConstraint(this);
}

void uActorModel::Constraint::apply(Joint* joint, uModel* model) {
  if (!joint || !model) return;
  uCoord* parent = model->getParent();
  if (!parent || !parent->isAlive()) return;  // as the unit's own matrix, a parent on its way out counts as none
  joint->mWorldMatrix = parent->getJointMatrix(s32(mParentJntNo));
}

uActorModel::uActorModel() {
  for (Constraint& c : mConstraint) c.mpOwner = this;
  for (u32 i = 0; i < MOTION_LAYER_NUM; ++i)
    getMotion(i)->mAttr = Motion::ATTR_HOLD | Motion::ATTR_ABSOLUTE_ROTATION | Motion::ATTR_ABSOLUTE_ROOT_SCALED;
}

uActorModel::~uActorModel() {
  setMontage(nullptr);
  // The joints outlive the constraints by a moment: let none point at them.
  for (u32 i = 0; i < getJointNum(); ++i) {
    Joint* j = getJoint(i);
    for (const Constraint& c : mConstraint)
      if (j->mpConstraint == &c) j->mpConstraint = nullptr;
  }
}

void uActorModel::registerProperties(KxPropertyList* list) {
  uModel::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mOffsetPos", this, &mOffsetPos);
  list->addField<KX_PROP_VECTOR3>("mOffsetAngle", this, &mOffsetAngle);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpMontage", this, "resource", &uActorModel::getMontage, nullptr, &uActorModel::setMontageProp,
                    nullptr, 0);
  list->addField<KX_PROP_U32>("mMontageNo", this, &mMontageNo);
  list->addArrayAccessor<KX_PROP_CLASS>("mConstraint", this, &uActorModel::getConstraintForProp,
                                        &uActorModel::getConstraintNum, nullptr, nullptr);
}

void uActorModel::setMontage(rMontage* montage) {
  if (montage == mpMontage) return;
  if (montage) montage->addRef();
  if (mpMontage) mpMontage->release();
  mpMontage = montage;
}

void uActorModel::setMontageProp(cResource* resource) {
  setMontage(resource && resource->getDTI()->isKindOf(&rMontage::DTI) ? static_cast<rMontage*>(resource) : nullptr);
}

void uActorModel::move() {
  updateMotion();
  // The stored position and rotation are put back as they were, not
  // recomputed: adding and subtracting again, or the Euler round trip, would
  // let rounding creep into them frame by frame.
  const KxVector3 pos = mPos;
  const KxQuaternion quat = mQuat;
  mPos = mPos + mOffsetPos;
  const KxVector3 angle = getAngle();
  setAngle(angle.x + mOffsetAngle.x, angle.y + mOffsetAngle.y, angle.z + mOffsetAngle.z);
  updateLocalMatrix();
  updateWorldMatrix();
  mPos = pos;
  mQuat = quat;
  if (mpMontage) mpMontage->apply(this, mMontageNo);
}

void uActorModel::kill() { cUnit::kill(); }
