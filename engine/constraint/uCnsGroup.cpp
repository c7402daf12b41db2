/*
 * Spreads one constraint unit over several joints of a model. The unit owns groups, and a group
 * owns nodes that name joints plus one child constraint per node. update attaches child i to the
 * joint of node i; a child then passes its apply and dependency calls back to its group with its
 * index. Groups and nodes are held by pointer and survive a resize, while the children share one
 * block that is rebuilt. A resource set through the property waits until move applies it.
 */
#include "engine/constraint/uCnsGroup.h"

#include <algorithm>
#include <new>

#include "engine/core/KxProperty.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/cResource.h"

KX_DEFINE_DTI(uCnsGroup, uConstraint, KX_DTI_ABSTRACT);
KX_DEFINE_DTI_NAMED(uCnsGroup::cNode, "uCnsGroup::cNode", KxObject, 0);
KX_DEFINE_DTI_NAMED(uCnsGroup::cGroup, "uCnsGroup::cGroup", KxObject, 0);
KX_DEFINE_DTI_NAMED(uCnsGroup::cCnsChild, "uCnsGroup::cCnsChild", uConstraint, 0);

namespace {

// The children's block starts with their count, padded to their alignment.
constexpr u64 kChildHead = std::max<u64>(16, alignof(uCnsGroup::cCnsChild));

template <class T>
T** allocPointers(const KxDTI& owner, u32 n) {
  return n ? static_cast<T**>(kxClassBlockAlloc(owner, u64(n) * sizeof(T*), true)) : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ node

void uCnsGroup::cNode::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addField<KX_PROP_U32>("mJointNo", this, &mJointNo);
}

// ------------------------------------------------------------------ child

u32 uCnsGroup::cCnsChild::getDependNum() const { return mpGroup ? mpGroup->getDependNum(mIndex) : 0; }

uModel::Joint* uCnsGroup::cCnsChild::getDependJoint(u32 i) const {
  return mpGroup ? mpGroup->getDependJoint(mIndex, i) : nullptr;
}

void uCnsGroup::cCnsChild::applyJoint(uModel::Joint* joint, uModel* model) {
  if (mpGroup) mpGroup->applyJoint(mIndex, joint, model);
}

// ------------------------------------------------------------------ group

uCnsGroup::cGroup::~cGroup() {
  destroyChildren();
  for (u32 i = 0; i < mNodeNum; ++i) delete mpNodes[i];
  kxClassBlockFree(DTI, mpNodes);
}

void uCnsGroup::cGroup::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addEvent32("Update", this, &cGroup::updateForProperty, 1);
  list->addEvent32("Remove", this, &cGroup::remove, 1);
  list->addEvent("Depend Reset", this, &cGroup::dependReset);
  // Through the resize, so that the count never leaves its arrays.
  list->addAccessor<KX_PROP_U32>("NodeNum", this, &cGroup::getNodeNum, &cGroup::resizeNodesForProperty);
  list->addArrayAccessor<KX_PROP_CLASSREF>("Nodes", this, &cGroup::getNodeObject, &cGroup::getNodeNum, nullptr,
                                           &cGroup::resizeNodesForProperty);
}

void uCnsGroup::cGroup::setChildPri(u32 pri) {
  for (u32 i = 0; i < mChildNum; ++i) mpChildren[i].setPri(pri);
}

// All or nothing: with three nodes, a failure at index 2 makes remove(0) detach children 0 and 1
// again, and the result is false. An empty group also gives false, as mAttached stays 0.
bool uCnsGroup::cGroup::update(bool notify) {
  mAttached = 0;
  uModel* model = mpOwner ? mpOwner->getModel() : nullptr;
  // A group without nodes has no joint to be attached to.
  if (model && mNodeNum) {
    for (u32 i = 0; i < mNodeNum; ++i) {
      const cNode* node = getNode(i);
      cCnsChild* child = getChild(i);
      if (!node || !child || !child->attachJointNo(model, node->mJointNo)) {
        remove(0);
        return false;
      }
    }
    mAttached = 1;
    onAttached();
  }
  if (notify && mpOwner) mpOwner->onDependReset();
  return mAttached != 0;
}

// Only bit 0 of notify counts. The unit passes 0 when it removes its groups, so the owner is not
// reset once per group.
void uCnsGroup::cGroup::remove(u32 notify) {
  for (u32 i = 0; i < mChildNum; ++i) mpChildren[i].detachJoint();
  mAttached = 0;
  if ((notify & 1) && mpOwner) mpOwner->onDependReset();
}

u32 uCnsGroup::cGroup::getDependNum(u32) const { return mpOwner ? mpOwner->getDependNum() : 0; }

uModel::Joint* uCnsGroup::cGroup::getDependJoint(u32, u32 i) const {
  return mpOwner ? mpOwner->getDependJoint(i) : nullptr;
}

uCnsGroup::cNode* uCnsGroup::cGroup::createNode(u32) { return new cNode; }

void uCnsGroup::cGroup::destroyChildren() {
  if (!mpChildren) return;
  for (u32 i = 0; i < mChildNum; ++i) mpChildren[i].~cCnsChild();
  // The allocation starts kChildHead bytes before the first child, and that address must be freed,
  // not mpChildren.
  kxClassBlockFree(cCnsChild::DTI, reinterpret_cast<u8*>(mpChildren) - kChildHead);
  mpChildren = nullptr;
  mChildNum = 0;
}

bool uCnsGroup::cGroup::resizeNodes(u32 n) {
  if (n == mNodeNum) return true;
  // Both blocks are taken before anything changes, so a false result leaves the group as it was.
  cNode** nodes = allocPointers<cNode>(DTI, n);
  u8* block = n ? static_cast<u8*>(kxClassBlockAlloc(cCnsChild::DTI, kChildHead + u64(n) * sizeof(cCnsChild))) : nullptr;
  if (n && (!nodes || !block)) {
    kxClassBlockFree(DTI, nodes);
    kxClassBlockFree(cCnsChild::DTI, block);
    return false;
  }
  remove(0);
  const u32 kept = std::min(n, mNodeNum);
  // Nodes move by pointer and keep their settings: from 3 to 5, nodes 0-2 are carried over and 3-4
  // made; from 5 to 3, nodes 3-4 are deleted.
  for (u32 i = 0; i < kept; ++i) nodes[i] = mpNodes[i];
  for (u32 i = n; i < mNodeNum; ++i) delete mpNodes[i];
  for (u32 i = kept; i < n; ++i) nodes[i] = createNode(i);
  kxClassBlockFree(DTI, mpNodes);
  mpNodes = nodes;
  mNodeNum = n;

  // The children lie in one block sized for the old count, so the whole set is replaced. The
  // remove(0) above has already detached them.
  destroyChildren();
  if (n) {
    *reinterpret_cast<u32*>(block) = n;
    mpChildren = reinterpret_cast<cCnsChild*>(block + kChildHead);
    const u32 pri = mpOwner ? mpOwner->getChildPri() : DEFAULT_PRI + 1;
    for (u32 i = 0; i < n; ++i) {
      cCnsChild* child = new (&mpChildren[i]) cCnsChild(this, i);
      // Children run after constraints of the unit's own priority.
      child->setPri(pri);
    }
    mChildNum = n;
  }
  onNodesResized();
  return true;
}

// ------------------------------------------------------------------ unit

uCnsGroup::uCnsGroup() = default;

uCnsGroup::~uCnsGroup() {
  for (u32 i = 0; i < mGroupNum; ++i) delete mpGroups[i];
  kxClassBlockFree(DTI, mpGroups);
  mpGroups = nullptr;
  mGroupNum = 0;
  if (mpResource) mpResource->release();
  mpResource = nullptr;
}

void uCnsGroup::registerProperties(KxPropertyList* list) {
  uConstraint::registerProperties(list);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpResource", this, "resource", &uCnsGroup::getPendingResource, nullptr,
                    &uCnsGroup::setResourceForProperty, nullptr, 0);
}

void uCnsGroup::move() {
  uConstraint::move();
  mFrameDone = 0;
  if (!mpResource) return;
  cResource* r = mpResource;
  // The pending pointer is emptied first, so the handover happens once. The reference taken by
  // setResourceForProperty is released only after setResource returns, which keeps the resource
  // alive during the call.
  mpResource = nullptr;
  setResource(r);
  r->release();
  if (mGroupNum && getModel()) update();
}

void uCnsGroup::setPri(u32 priority) {
  uConstraint::setPri(priority);
  // Read after the base call, so that the children's priority follows the new value.
  const u32 child = getChildPri();
  for (u32 i = 0; i < mGroupNum; ++i) mpGroups[i]->setChildPri(child);
}

void uCnsGroup::update() {
  // Detaching first means that the early return below leaves the unit and its children detached,
  // not still on old joints.
  remove();
  uModel* model = getModel();
  if (!model || !mGroupNum || !canAttach()) return;
  for (u32 i = 0; i < mGroupNum; ++i) mpGroups[i]->update(false);
  // A unit sits in one list at a time: it ends in the last attached group's.
  for (u32 i = 0; i < mGroupNum; ++i)
    if (mpGroups[i]->isAttached()) attachJointNo(model, mpGroups[i]->getNode(0)->mJointNo);
  // One notice serves the whole unit; the groups were updated with notify false.
  onDependReset();
}

void uCnsGroup::remove() {
  for (u32 i = 0; i < mGroupNum; ++i) mpGroups[i]->remove(0);
  detachJoint();
}

void uCnsGroup::setModel(uModel* model) {
  changeModel(model);
  if (model && mGroupNum)
    update();
  else
    remove();
}

void uCnsGroup::setResourceForProperty(cResource* resource) {
  if (!resource) {
    setResource(nullptr);
    return;
  }
  // A repeated request for the pending resource stops here, so no second reference is taken.
  if (resource == mpResource) return;
  resource->addRef();
  if (mpResource) mpResource->release();
  mpResource = resource;
}

uCnsGroup::cGroup* uCnsGroup::createGroup(u32) { return new cGroup(this); }

bool uCnsGroup::resizeGroups(u32 n) {
  if (n > GROUP_MAX) return false;
  if (n == mGroupNum) return true;
  cGroup** groups = allocPointers<cGroup>(DTI, n);
  if (n && !groups) return false;
  remove();
  const u32 kept = std::min(n, mGroupNum);
  for (u32 i = 0; i < kept; ++i) groups[i] = mpGroups[i];
  for (u32 i = n; i < mGroupNum; ++i) delete mpGroups[i];
  for (u32 i = kept; i < n; ++i) groups[i] = createGroup(i);
  kxClassBlockFree(DTI, mpGroups);
  mpGroups = groups;
  mGroupNum = n;
  // A group that could not be made is dropped from the end.
  compactGroups();
  onGroupsResized();
  return true;
}

// Closes gaps in place: A, null, B becomes A, B with a count of 2. n never passes i, so no entry
// is overwritten before it is read. The block keeps its size unless no group is left, when it is
// freed.
void uCnsGroup::compactGroups() {
  u32 n = 0;
  for (u32 i = 0; i < mGroupNum; ++i)
    if (mpGroups[i]) mpGroups[n++] = mpGroups[i];
  mGroupNum = n;
  if (n == 0) {
    kxClassBlockFree(DTI, mpGroups);
    mpGroups = nullptr;
  }
}

// An index equal to mGroupNum appends. With three groups and index 1, groups 1 and 2 move to slots
// 2 and 3. The new group is made before the old array is given up, so a failure changes nothing.
bool uCnsGroup::insertGroup(u32 index) {
  if (index > mGroupNum || mGroupNum >= GROUP_MAX) return false;
  cGroup** groups = allocPointers<cGroup>(DTI, mGroupNum + 1);
  if (!groups) return false;
  cGroup* group = createGroup(index);
  if (!group) {
    kxClassBlockFree(DTI, groups);
    return false;
  }
  for (u32 i = 0; i < index; ++i) groups[i] = mpGroups[i];
  groups[index] = group;
  for (u32 i = index; i < mGroupNum; ++i) groups[i + 1] = mpGroups[i];
  kxClassBlockFree(DTI, mpGroups);
  mpGroups = groups;
  ++mGroupNum;
  onGroupsResized();
  return true;
}

bool uCnsGroup::removeGroup(u32 index) {
  if (index >= mGroupNum) return false;
  cGroup* group = mpGroups[index];
  group->remove(0);
  delete group;
  // Removing index 1 of 4 moves groups 2 and 3 down one slot. The block is not reallocated; it is
  // freed with the last group.
  for (u32 i = index; i + 1 < mGroupNum; ++i) mpGroups[i] = mpGroups[i + 1];
  if (--mGroupNum == 0) {
    kxClassBlockFree(DTI, mpGroups);
    mpGroups = nullptr;
  }
  onGroupsResized();
  return true;
}
