/*
 * Keeps a set of joint geometries in step with one model, handing the model and the class for free
 * objects down to the elements. An update first drops a model that is dying or deleted, then lets
 * the motion-sequence rule switch the group on or off, and runs the node update last. The model is
 * a weak reference, while the free object, the rule and the id array are owned here and released
 * when replaced. The copy calls end in the last copyFrom, which copies or clones the owned objects
 * instead of sharing them.
 */
#include "engine/collision/cGeometryJointGroup.h"

#include "engine/collision/nCollisionObject.h"
#include "engine/core/KxPropertyList.h"
#include "engine/model/uModel.h"

KX_DEFINE_DTI_NAMED(nCollision::cGeometryJointGroup, "nCollision::cGeometryJointGroup", nCollision::cCollisionNode,
                    0);

namespace nCollision {

cGeometryJointGroup::cGeometryJointGroup() : cCollisionNode(&cGeometryJoint::DTI) {
  // Free objects are made from this class: data may name only a concrete one.
  mGeometryFreeObjectDTI.setBaseDTI(&KxObject::DTI);
}

cGeometryJointGroup::~cGeometryJointGroup() {
  delete mpFreeObject;
  mpFreeObject = nullptr;
  delete mpMotionSequenceSupport;
  mpMotionSequenceSupport = nullptr;
  freeUniqueID();
}

void cGeometryJointGroup::registerProperties(KxPropertyList* list) {
  if (KxProperty* p = list->addAccessor<KX_PROP_CLASSREF>("mpMotionSequenceSupport", this,
                                                          &cGeometryJointGroup::getMotionSequenceProperty,
                                                          &cGeometryJointGroup::setMotionSequenceProperty,
                                                          KX_PROP_TOOL_0004))
    p->setElementClass(&cMotionSequenceSupport::DTI);
  list->addAccessor<KX_PROP_CLASSREF>("mpFreeObject", this, &cGeometryJointGroup::getFreeObjectProperty,
                                      &cGeometryJointGroup::setFreeObjectProperty, KX_PROP_TOOL_0004);
  list->addField<KX_PROP_U32>("ID ", this, &mID, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_U32>("Free0", this, &Free0);
  list->addField<KX_PROP_U32>("Free1", this, &Free1);
  list->addField<KX_PROP_U32>("Free2", this, &Free2);
  list->addField<KX_PROP_U32>("Free3", this, &Free3);
  list->addArrayAccessor<KX_PROP_U32>("UniqueID", this, &cGeometryJointGroup::getUniqueID,
                                      &cGeometryJointGroup::getUniqueIDNum, &cGeometryJointGroup::setUniqueID,
                                      &cGeometryJointGroup::resizeUniqueID);
  list->addField<KX_PROP_CLASS>("mGeometryFreeObjectDTI", this, &mGeometryFreeObjectDTI);
  cCollisionNode::registerProperties(list);
  if (mpFreeObject) {
    // Shown with the group, stored only with the free object itself.
    KxPropertyList own;
    mpFreeObject->registerProperties(&own);
    // Taken after the base class has registered, so the free object's properties are anchored
    // behind the group's own. Each copy then anchors the next one, which keeps them in their own
    // order.
    KxProperty* anchor = list->getNewest();
    for (const KxProperty* e = own.getFirst(); e; e = e->getNewer()) {
      KxProperty* copied = list->copyProperty(e, anchor);
      if (!copied) break;
      copied->setFlags(u16(copied->getFlags() | KX_PROP_NO_FILE | KX_PROP_NO_SAVE));
      anchor = copied;
    }
  }
}

// Takes ownership of the object. One of another class is refused and the current rule stays; null
// gets through and deletes the rule.
void cGeometryJointGroup::setMotionSequenceProperty(KxObject* object) {
  if (object == mpMotionSequenceSupport) return;
  auto* rule = kxCast<cMotionSequenceSupport>(object);
  if (object && !rule) return;
  delete mpMotionSequenceSupport;
  mpMotionSequenceSupport = rule;
}

void cGeometryJointGroup::setFreeObjectProperty(KxObject* object) {
  // Setting the same object again must do nothing, or the delete below would free the object about
  // to be stored.
  if (object == mpFreeObject) return;
  delete mpFreeObject;
  mpFreeObject = object;
}

// ------------------------------------------------------------------ unique ids

void cGeometryJointGroup::freeUniqueID() {
  kxClassBlockFree(cGeometryJointGroup::DTI, mpUniqueID);
  mpUniqueID = nullptr;
  // The count goes together with the storage, because getUniqueID and setUniqueID test an index
  // against the count alone.
  mUniqueIDNum = 0;
}

void cGeometryJointGroup::resizeUniqueID(u32 count) {
  freeUniqueID();
  if (count == 0) return;
  mpUniqueID = static_cast<u32*>(kxClassBlockAlloc(cGeometryJointGroup::DTI, u64(count) * sizeof(u32), true));
  // A refused allocation leaves the array empty rather than claiming a count it lacks.
  mUniqueIDNum = mpUniqueID ? count : 0;
}

// ------------------------------------------------------------------ the model

void cGeometryJointGroup::setAttachModel(uModel* model) {
  // A null model is a repeat only while mAttached is false. After the unit is deleted the
  // reference already reads null, so comparing pointers alone would return here and leave the
  // elements unaware; mAttached, still true, lets the detach through.
  if (model == mpAttachModel.get() && (model || !mAttached)) return;
  mpAttachModel = model;
  mAttached = model != nullptr;
  const u32 n = GeometryArray.length();
  for (u32 i = 0; i < n; ++i) {
    if (cGeometryJoint* e = getJointElement(i)) {
      e->setAttachModel(model);
      e->updateAttachGeometry();
    }
  }
  resetSweepAll();
}

void cGeometryJointGroup::resetSweepAll() {
  for (u32 i = 0; i < GeometryArray.length(); ++i)
    if (cGeometryJoint* e = getJointElement(i)) e->resetSweep();
}

void cGeometryJointGroup::setupElement(u32 index) {
  cGeometryJoint* e = getJointElement(index);
  if (!e) return;
  e->setAttachModel(mpAttachModel.get());
  // A null target class makes the element delete its free object, so a group without a class
  // leaves its elements without one.
  e->setFreeObjectClass(mGeometryFreeObjectDTI.getTargetDTI());
}

KxObject* cGeometryJointGroup::getElementFreeObject(u32 index) const {
  const cGeometryJoint* e = getJointElement(index);
  return e ? e->getFreeObject() : nullptr;
}

KxGeometry* cGeometryJointGroup::getElementAttachGeometry(u32 index) const {
  const cGeometryJoint* e = getJointElement(index);
  return e ? e->getAttachGeometry() : nullptr;
}

cMotionSequenceSupport* cGeometryJointGroup::createMotionSequenceSupport(bool create) {
  if (!create) {
    delete mpMotionSequenceSupport;
    mpMotionSequenceSupport = nullptr;
    return nullptr;
  }
  // An existing rule is returned untouched, with its settings and running state.
  if (!mpMotionSequenceSupport) mpMotionSequenceSupport = new cMotionSequenceSupport;
  return mpMotionSequenceSupport;
}

void cGeometryJointGroup::update() {
  uModel* model = mpAttachModel.get();
  // A dying model still reads as non-null through the reference, so it has to be asked. A deleted
  // one reads null and is noticed through mAttached.
  if (model && !model->isAlive()) {
    setAttachModel(nullptr);
    model = nullptr;
  } else if (!model && mAttached) {
    // The reference went empty: the unit was deleted.
    setAttachModel(nullptr);
  }
  // The rule decides the state anew on each update and so overrides an earlier setActive. Without
  // a model or a rule the state stays as it was.
  if (model && mpMotionSequenceSupport) setActive(mpMotionSequenceSupport->updateSequence(model));
  cCollisionNode::update();
}

void cGeometryJointGroup::setActive(bool active) {
  // The rule calls this on every update, so an unchanged state must leave before the loop;
  // otherwise the sweeps would be reset each time and swept spheres would lose their path.
  if (Active == active) return;
  if (active) {
    for (u32 i = 0; i < GeometryArray.length(); ++i) {
      if (cGeometryJoint* e = getJointElement(i)) {
        e->resetSweep();
        e->updateAttachGeometry();
      }
    }
  }
  Active = active;
}

// ------------------------------------------------------------------ copies

void cGeometryJointGroup::copy(const cObjectBase* other) {
  if (other && other->getDTI()->isKindOf(&cGeometryJointGroup::DTI))
    copyFrom(static_cast<const cGeometryJointGroup*>(other), false, true, true);
}

void cGeometryJointGroup::copyFrom(const cCollisionNode* other, bool keepElementClass, bool) {
  if (other && other->getDTI()->isKindOf(&cGeometryJointGroup::DTI))
    copyFrom(static_cast<const cGeometryJointGroup*>(other), keepElementClass, true, true);
}

void cGeometryJointGroup::copyFrom(const cGeometryJointGroup* other, bool deep, bool copyFreeWords,
                                   bool copyFreeObject) {
  if (!other || other == this || !other->getDTI()->isKindOf(&cGeometryJointGroup::DTI)) return;
  cCollisionNode::copyFrom(other, true, false);
  mpAttachModel = other->mpAttachModel;
  // Read from the reference and not from the source's flag: a source whose model was deleted since
  // its last update gives a detached copy.
  mAttached = mpAttachModel.get() != nullptr;
  if (copyFreeObject) {
    KxObject* theirs = other->mpFreeObject;
    if (!theirs) {
      delete mpFreeObject;
      mpFreeObject = nullptr;
    } else if (mpFreeObject && mpFreeObject->getDTI() == theirs->getDTI()) {
      // With equal classes the values go into the existing object, so pointers to it stay valid.
      // Any other pairing replaces the object with a clone.
      copyObject(theirs, mpFreeObject, false, 0);
    } else {
      delete mpFreeObject;
      mpFreeObject = cloneObject(theirs);
    }
  }
  if (deep) {
    for (u32 i = 0; i < GeometryArray.length(); ++i) {
      const cGeometryJoint* source = other->getJointElement(i);
      // Where the source has no joint geometry, this group's element is left alone.
      if (!source) continue;
      cGeometryJoint* mine = getJointElement(i);
      if (!mine) {
        cGeometry* made = createElement();
        mine = kxCast<cGeometryJoint>(made);
        if (!mine) {
          delete made;
          continue;
        }
        // The replacement enters the array before the old element is deleted, so the array never
        // holds a freed pointer.
        KxObject* old = GeometryArray.get(i);
        GeometryArray.setElement(mine, i);
        delete old;
      }
      mine->copyFrom(source, copyFreeWords, copyFreeObject);
    }
  }
  // Storage of the right size is reused. The loop below runs on this group's own count: if the
  // source has 5 ids and the allocation is refused, the count is 0 and nothing is copied.
  if (mUniqueIDNum != other->mUniqueIDNum) resizeUniqueID(other->mUniqueIDNum);
  for (u32 i = 0; i < mUniqueIDNum; ++i) mpUniqueID[i] = other->mpUniqueID[i];
  if (const cMotionSequenceSupport* theirs = other->mpMotionSequenceSupport) {
    if (cMotionSequenceSupport* rule = createMotionSequenceSupport(true)) {
      rule->mFlgActive = theirs->mFlgActive;
      rule->Rule = theirs->Rule;
      rule->MotionListNo = theirs->MotionListNo;
      rule->SequencePageNo = theirs->SequencePageNo;
      rule->mTargetSequenceBit = theirs->mTargetSequenceBit;
      // Settings are copied but running state is not, so the copied rule starts its sequence
      // tracking afresh.
      rule->mNowSequenceBit = 0;
      rule->mTargetBeforeMotionNo = 0;
    }
  } else if (mpMotionSequenceSupport) {
    // A source without a rule switches this group's rule off but does not delete it, so its other
    // settings survive.
    mpMotionSequenceSupport->mFlgActive = false;
  }
}

}  // namespace nCollision
