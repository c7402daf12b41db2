/*
 * Holds a working copy of one joint group from an rGeometry3 resource, updates it on each move and
 * mirrors its shapes into an optional collider node. setResource and the two group setters lead to
 * restoreGeometry, which copies the chosen group over mGeometryGroup and so discards changes made
 * to the copy. move updates the group first and mirrors afterwards, so the node gets the shapes of
 * the same move.
 */
#include "engine/collision/uGeometry3.h"

#include <algorithm>

#include "engine/collision/uGeometry2Base.h"
#include "engine/core/KxPropertyList.h"
#include "engine/geometry/KxGeometry.h"
#include "engine/model/uModel.h"

KX_DEFINE_DTI(uGeometry3, cUnit, 0);

using nCollision::cGeometryJointGroup;

uGeometry3::uGeometry3() { mGeometryGroup.setEditDTI(&nCollision::cGeometryJoint::DTI); }

uGeometry3::~uGeometry3() {
  if (mpRGeometry) mpRGeometry->release();
  mpRGeometry = nullptr;
  delete mpColliderNode;
  mpColliderNode = nullptr;
}

void uGeometry3::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  list->addAccessor<KX_PROP_CLASS>("AttachModel", this, &uGeometry3::getAttachModelObject,
                                   &uGeometry3::setAttachModelObject, KX_PROP_NO_SAVE);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpRGeometry", this, "resource", &uGeometry3::getResourceObject, nullptr,
                    &uGeometry3::setResourceObject, nullptr, 0);
  list->addField<KX_PROP_CLASS>("mGeometryGroup", this, &mGeometryGroup);
  list->addAccessor<KX_PROP_CLASSREF>("mpColliderNode", this, &uGeometry3::getColliderNodeObject,
                                      &uGeometry3::setColliderNode);
  list->addField<KX_PROP_BOOL>("mFlgUseGroupID", this, &mFlgUseGroupID);
  list->addField<KX_PROP_U32>("mUserPtrUseMode", this, &mUserPtrUseMode);
  list->addAccessor<KX_PROP_U32>("mUseGroupID", this, &uGeometry3::getUseGroupID, &uGeometry3::setUseGroupID);
  list->addAccessor<KX_PROP_U32>("mUseGroupIndex", this, &uGeometry3::getUseGroupIndex,
                                 &uGeometry3::setUseGroupIndex);
  list->addEvent("RestoreGeometry", this, &uGeometry3::restoreGeometry, KX_PROP_NO_SAVE | KX_PROP_TOOL_0008);
}

bool uGeometry3::setResource(rGeometry3* resource) {
  if (resource == mpRGeometry) return true;
  // The same resource has already returned above, so releasing first cannot drop the one about to
  // be stored.
  if (mpRGeometry) mpRGeometry->release();
  mpRGeometry = resource;
  if (mpRGeometry) mpRGeometry->addRef();
  restoreGeometry();
  return true;
}

// The ID is stored even in index mode, but the group is rebuilt only when the ID is what chooses
// it. An unknown ID leaves the old one in place.
void uGeometry3::setUseGroupID(u32 id) {
  if (!mpRGeometry || !mpRGeometry->getGroupByUniqueID(id)) return;
  mUseGroupID = id;
  if (mFlgUseGroupID) restoreGeometry();
}

void uGeometry3::setUseGroupIndex(u32 index) {
  if (!mpRGeometry || !mpRGeometry->getGroup(index)) return;
  mUseGroupIndex = index;
  if (!mFlgUseGroupID) restoreGeometry();
}

const cGeometryJointGroup* uGeometry3::getChosenGroup() const {
  if (!mpRGeometry) return nullptr;
  return mFlgUseGroupID ? mpRGeometry->getGroupByUniqueID(mUseGroupID) : mpRGeometry->getGroup(mUseGroupIndex);
}

void uGeometry3::restoreGeometry() {
  const cGeometryJointGroup* chosen = getChosenGroup();
  // Without a chosen group the current shapes stay, so a null resource does not empty the group.
  if (!chosen) return;
  // The attached model belongs to this unit, not to the resource, so it is saved across the copy
  // and attached again.
  uModel* model = mGeometryGroup.getAttachModel();
  mGeometryGroup.copyFrom(chosen, true, true, true);
  mGeometryGroup.setAttachModel(model);
}

void uGeometry3::setColliderNode(KxObject* node) {
  if (node == mpColliderNode) return;
  auto* mine = kxCast<nCollision::cCollisionNodeObject>(node);
  // Only an object file hands a node over; nobody else holds what is refused.
  if (!mine) delete node;
  // Reached for a refused node and for null as well: both leave the unit without a node.
  delete mpColliderNode;
  mpColliderNode = mine;
}

void uGeometry3::move() {
  mGeometryGroup.update();
  if (mpColliderNode) mirrorIntoNode();
}

void uGeometry3::mirrorIntoNode() {
  nCollision::cCollisionNodeObject* node = mpColliderNode;
  // Surplus shapes are removed from the end, so the remaining node indices still match the
  // group's.
  const u32 n = mGeometryGroup.getGeometryNum();
  while (node->getGeometryNum() > n) node->removeGeometry(node->getGeometryNum() - 1, true);
  for (u32 i = 0; i < n; ++i) {
    nCollision::cGeometryJoint* record = mGeometryGroup.getJointElement(i);
    if (!record || !record->getGeometry()) continue;
    // The attach shape is preferred when the record has one; the plain shape stands in otherwise.
    KxGeometry* shape = record->getAttachGeometry() ? record->getAttachGeometry() : record->getGeometry();
    // The node gets its own copy, set at the record's index. A negative result means it was not
    // taken, and there is then no element to point back from.
    if (node->setGeometry(shape, i, nCollision::cGeometry::SET_COPY) < 0) continue;
    auto* mirrored = kxCast<nCollision::cGeometryExpansion>(node->getElement(i));
    if (!mirrored) continue;
    // The group keeps its records and objects: the node only points at them.
    if (mUserPtrUseMode == USER_PTR_RECORD) mirrored->shareUserPtr(record);
    else if (mUserPtrUseMode == USER_PTR_FREE_OBJECT) mirrored->shareUserPtr(mGeometryGroup.getElementFreeObject(i));
  }
  // The node's present callback is passed back in, so that changing the owner does not lose it.
  // USER_PTR_KEEP matches neither branch and leaves owner and user pointers alone.
  if (mUserPtrUseMode == USER_PTR_RECORD) node->setOwner(&mGeometryGroup, node->mSetupCallback);
  else if (mUserPtrUseMode == USER_PTR_FREE_OBJECT) node->setOwner(mGeometryGroup.getFreeObject(), node->mSetupCallback);
}

void uGeometry3::shiftOrigin(const KxVector3& v, const KxVector3& base) {
  if (mGeometryGroup.getAttachModel()) return;
  // Without a resource there is nothing to restore from, so even a zero base goes on to the shift
  // by v.
  if (mpRGeometry && base.x == 0 && base.y == 0 && base.z == 0 && base.pad == 0) {
    const cGeometryJointGroup* chosen = getChosenGroup();
    if (!chosen) return;
    // The copy may have been edited to another length than the resource's group, so only the
    // indices both have are visited.
    const u32 n = std::min(chosen->getGeometryNum(), mGeometryGroup.getGeometryNum());
    for (u32 i = 0; i < n; ++i) {
      const KxGeometry* src = chosen->getGeometry(i);
      KxGeometry* dst = mGeometryGroup.getGeometry(i);
      if (src && dst && src->getType() == dst->getType()) dst->copy(src);
    }
    return;
  }
  // The attach shapes are moved along with the plain ones, because mirrorIntoNode may take either.
  for (u32 i = 0; i < mGeometryGroup.getGeometryNum(); ++i) {
    uGeometry2Base::translateShape(mGeometryGroup.getGeometry(i), v);
    uGeometry2Base::translateShape(mGeometryGroup.getElementAttachGeometry(i), v);
  }
}
