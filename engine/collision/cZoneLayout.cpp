/*
 * Runs a zone resource as a live layout: it owns copies of the elements, a manager per group and
 * the trees that index moving elements. The layout is filled either by the constructor from a
 * resource or by property setters from an object file, where the same object may be named more
 * than once. Much of the code therefore settles who owns what, so that teardown deletes each
 * object once. Each update sorts elements into static and moving, then updates the trees.
 */
#include "engine/collision/cZoneLayout.h"

#include <unordered_set>

#include "engine/collision/cDynamicBVHMaster.h"
#include "engine/collision/cInGameGroupManager.h"
#include "engine/collision/cLayoutElement.h"
#include "engine/collision/rZone.h"
#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cZoneLayout, KxObject, 0);

cZoneLayout::cZoneLayout() : mpGroupManagerClass(&cInGameGroupManager::DTI) {
  mLayoutElementArray.setAutoDelete(true);
  mLayoutElementArray.setElementClass(&nZone::cLayoutElement::DTI);
  mGroupManagerArray.setAutoDelete(true);
  mGroupManagerArray.setElementClass(mpGroupManagerClass);
  // Also holds objects that a file made but no other member owns; they live until the destructor.
  mFileMadeArray.setAutoDelete(true);
}

cZoneLayout::cZoneLayout(rZone* resource) : cZoneLayout() {
  if (!resource) return;
  // Takes the reference first, since the elements and managers made below keep pointers into the
  // resource. For a layout of kind 2 it also makes the tree.
  setNativeResource(resource);
  const u32 n = resource->getElementNum();
  if (mLayoutElementArray.reserve(n)) {
    for (u32 i = 0; i < n; ++i) {
      const nZone::cLayoutElement* from = resource->getElement(i);
      auto* e = new nZone::cLayoutElement();
      if (!e) break;
      e->mpOwner = this;
      e->copy(from);
      // Points at the pool inside the resource, which the element must not outlive.
      e->mpContentsPool = &resource->mContentsPool;
      e->mContentsPoolID = from->mContentsPoolID;
      e->GNo = from->GNo;
      e->mIndex = i;
      e->mLayoutGroupIndex = from->mLayoutGroupIndex;
      e->mIndexOfLayoutGroup = from->mIndexOfLayoutGroup;
      e->mUniqueID = from->mUniqueID;
      e->mGroupID = from->mGroupID;
      e->mIsDynamic = from->mIsDynamic;
      // The array owns an element only once the push succeeds, so a failed one is deleted here and
      // the layout keeps those before it.
      if (!mLayoutElementArray.push(e)) {
        delete e;
        break;
      }
    }
  }
  const u32 groups = resource->mGroupManagerNum;
  if (!mGroupManagerArray.reserve(groups)) return;
  for (u32 i = 0; i < groups; ++i) {
    auto* m = new cInGameGroupManager();
    if (!m) break;
    m->mIndex = i;
    m->mpResourceGroupManager = resource->getGroupManager(i);
    // Kind 1 has a tree per manager, in contrast to the one layout tree that setNativeResource
    // makes for kind 2.
    if (resource->mType == KIND_GROUP_TREES) m->setDynamicBvhMaster(new cDynamicBVHMaster());
    if (!mGroupManagerArray.push(m)) {
      delete m;
      break;
    }
  }
}

cZoneLayout::~cZoneLayout() {
  deleteElements();
  deleteManagersAndTrees();
  // The pool and the resource last: the elements' shapes and contents may be theirs.
  const bool resourceOwnsPool = mpNativeResource && (mpNativeResource->getAttr() & 0x1);
  // keepFileMade tested these when they were added, but the pool or resource may have been set
  // later. Clearing such entries keeps deleteAll from deleting what the pool delete or the
  // resource takes care of.
  for (u32 i = 0; i < mFileMadeArray.length(); ++i)
    if (mFileMadeArray.get(i) == mpContentsPool || isResourcePart(mFileMadeArray.get(i)))
      mFileMadeArray.setElement(nullptr, i);  // adopted since, or the real part after all
  mFileMadeArray.deleteAll();
  if (!resourceOwnsPool) delete mpContentsPool;
  mpContentsPool = nullptr;
  // Comes after the loop above, because isResourcePart reads the resource.
  if (mpNativeResource) mpNativeResource->release();
  mpNativeResource = nullptr;
}

void cZoneLayout::deleteElements() {
  mLayoutElementArray.deleteAll();
}

// Takes over the object, so the caller must not delete it, and may not use it after a failed push.
// Null, the layout's pool, parts of the resource and objects already kept are ignored.
void cZoneLayout::keepFileMade(KxObject* object) {
  if (!object || object == mpContentsPool || isResourcePart(object)) return;
  for (u32 i = 0; i < mFileMadeArray.length(); ++i)
    if (mFileMadeArray.get(i) == object) return;
  if (!mFileMadeArray.push(object)) delete object;  // no room to keep it: nothing may use it
}

// Compares addresses only: the pool and the group managers belong to the resource and must not be
// deleted on their own.
bool cZoneLayout::isResourcePart(const KxObject* object) const {
  if (!mpNativeResource) return false;
  if (object == &mpNativeResource->mContentsPool) return true;
  for (u32 i = 0; i < mpNativeResource->mGroupManagerNum; ++i)
    if (object == mpNativeResource->getGroupManager(i)) return true;
  return false;
}

void cZoneLayout::deleteManagersAndTrees() {
  // Holds managers and trees alike. If managers 0 and 1 both name one tree, the first insert
  // succeeds and manager 1 releases its pointer, so the tree is deleted once, with manager 0.
  std::unordered_set<const KxObject*> seen;
  // The descriptions are collected while the managers still exist to name them.
  for (u32 i = 0; i < mGroupManagerArray.length(); ++i)
    if (const auto* m = kxCast<cInGameGroupManager>(mGroupManagerArray.get(i)))
      keepFileMade(m->getGivenDescription());
  for (u32 i = 0; i < mGroupManagerArray.length(); ++i) {
    auto* m = kxCast<cInGameGroupManager>(mGroupManagerArray.get(i));
    if (!m || !seen.insert(m).second) {
      mGroupManagerArray.setElement(nullptr, i);  // named twice: deleted at its first place
      continue;
    }
    cDynamicBVHMaster* tree = m->getDynamicBvhMaster();
    if (tree && !seen.insert(tree).second) {
      // Another manager owns it already: this one only lets go.
      m->releaseDynamicBvhMaster();
    }
  }
  // A tree that a manager owns goes with that manager, so the layout drops its own pointer, and
  // the delete below then does nothing.
  if (mpDynamicBvhMaster && seen.count(mpDynamicBvhMaster)) mpDynamicBvhMaster = nullptr;
  mGroupManagerArray.deleteAll();
  delete mpDynamicBvhMaster;
  mpDynamicBvhMaster = nullptr;
}

void cZoneLayout::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mIndex", this, &mIndex);
  // The handle is just mIndex, and its setter ignores the value.
  list->addAccessor<KX_PROP_U32>("mHandle", this, &cZoneLayout::getHandle, &cZoneLayout::setHandle,
                                 KX_PROP_NO_SAVE);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpNativeResource", this, "resource", &cZoneLayout::getResourceObject, nullptr,
                    &cZoneLayout::setResourceObject, nullptr, 0);
  list->addAccessor<KX_PROP_CLASSREF>("mpContentsPool", this, &cZoneLayout::getContentsPoolObject,
                                      &cZoneLayout::setContentsPool);
  // The count setter makes fresh elements first; the element setter then fills or replaces them
  // one index at a time.
  if (KxProperty* p = list->addArrayAccessor<KX_PROP_CLASSREF>("mLayoutElementArray", this,
                                                               &cZoneLayout::getElementObject,
                                                               &cZoneLayout::getElementNum,
                                                               &cZoneLayout::setElementObject,
                                                               &cZoneLayout::resizeElements))
    p->setElementClass(&nZone::cLayoutElement::DTI);
  list->addField<KX_PROP_CLASS>("mGroupManagerArray", this, &mGroupManagerArray);
  list->addField<KX_PROP_VECTOR3>("mWorldOffset", this, &mWorldOffset);
  list->addField<KX_PROP_BOOL>("mFlgEnableApplyOffset", this, &mFlgEnableApplyOffset);
}

cResource* cZoneLayout::getResourceObject() const { return mpNativeResource; }

// A resource of another class casts to null, which releases the one held.
void cZoneLayout::setResourceObject(cResource* resource) { setNativeResource(kxCast<rZone>(resource)); }

void cZoneLayout::setNativeResource(rZone* resource) {
  if (resource == mpNativeResource) return;
  if (resource) resource->addRef();
  if (mpNativeResource) mpNativeResource->release();
  mpNativeResource = resource;
  // Made once and kept: a later resource of another kind leaves the tree in place, but treeOf no
  // longer returns it.
  if (resource && resource->mType == KIND_LAYOUT_TREE && !mpDynamicBvhMaster)
    mpDynamicBvhMaster = new cDynamicBVHMaster();
}

u32 cZoneLayout::getLayoutKind() const { return mpNativeResource ? mpNativeResource->mType : 0; }

KxObject* cZoneLayout::getContentsPoolObject() const { return mpContentsPool; }

void cZoneLayout::setContentsPool(KxObject* pool) {
  // Anything else is not adopted, nor deleted: the file may hold it elsewhere.
  auto* mine = kxCast<nZone::cContentsPool>(pool);
  // Setting the same pool again must stop here, or the delete below would destroy the pool being
  // set.
  if (!mine || mine == mpContentsPool) return;
  delete mpContentsPool;
  mpContentsPool = mine;
}

void cZoneLayout::adopt(nZone::cLayoutElement* element, u32 index) {
  element->mpOwner = this;
  element->mIndex = index;
}

// Replaces all elements. The trees must forget the old ones before they are deleted, as they refer
// to elements by pointer. If an allocation fails the array stays shorter, and setElementObject
// ignores the indices past its end.
void cZoneLayout::resizeElements(u32 count) {
  // The serializer has checked the count against the file's bytes.
  for (u32 i = 0; i < mLayoutElementArray.length(); ++i)
    if (cDynamicBVHMaster* tree = treeOf(getElement(i))) tree->forget(getElement(i));
  mLayoutElementArray.deleteAll();
  if (!mLayoutElementArray.reserve(count)) return;
  for (u32 i = 0; i < count; ++i) {
    auto* e = new nZone::cLayoutElement();
    if (!e) return;
    adopt(e, i);
    if (!mLayoutElementArray.push(e)) {
      delete e;
      return;
    }
  }
}

void cZoneLayout::setElementObject(KxObject* object, u32 index) {
  auto* e = kxCast<nZone::cLayoutElement>(object);
  if (!e || index >= mLayoutElementArray.length()) return;
  // The element's body is read by now: its pool may be one the file made.
  if (mLayoutElementArray.get(index) == e) return keepFileMade(e->mpContentsPool);
  // An element the array holds already stays where it is: one owner, one delete.
  for (u32 i = 0; i < mLayoutElementArray.length(); ++i)
    if (mLayoutElementArray.get(i) == e) return;
  // The replaced element is deleted here, after the checks above have shown that the new one is
  // not in the array.
  delete mLayoutElementArray.get(index);
  mLayoutElementArray.setElement(e, index);
  adopt(e, index);
  keepFileMade(e->mpContentsPool);
}

nZone::cLayoutElement* cZoneLayout::getElement(u32 index) const {
  return kxCast<nZone::cLayoutElement>(mLayoutElementArray.get(index));
}

cZoneLayout::cInGameGroupManager* cZoneLayout::getGroupManager(u32 index) const {
  return kxCast<cInGameGroupManager>(mGroupManagerArray.get(index));
}

// Finds the tree responsible for an element by the resource's kind. Null is a normal answer, for
// an unknown group index or a layout without trees, and callers must test for it.
cZoneLayout::cDynamicBVHMaster* cZoneLayout::treeOf(const nZone::cLayoutElement* element) const {
  if (!element) return nullptr;
  if (getLayoutKind() == KIND_LAYOUT_TREE) return mpDynamicBvhMaster;
  if (getLayoutKind() != KIND_GROUP_TREES) return nullptr;
  const cInGameGroupManager* m = getGroupManager(element->mLayoutGroupIndex);
  return m ? m->getDynamicBvhMaster() : nullptr;
}

const cDynamicBVHCollision::Node* cZoneLayout::getLeaf(u32 index) const {
  const nZone::cLayoutElement* e = getElement(index);
  const cDynamicBVHMaster* tree = treeOf(e);
  return tree ? tree->getLeaf(e) : nullptr;
}

// For kind 1 the managers' trees are summed: trees of 4 and 3 leaves and a manager without a tree
// give 7. Other kinds than 1 and 2 give 0.
u32 cZoneLayout::getLeafNum() const {
  if (getLayoutKind() == KIND_LAYOUT_TREE) return mpDynamicBvhMaster ? mpDynamicBvhMaster->getTree().getLeafNum() : 0;
  u32 n = 0;
  if (getLayoutKind() == KIND_GROUP_TREES)
    for (u32 i = 0; i < getGroupManagerNum(); ++i)
      if (const cInGameGroupManager* m = getGroupManager(i); m && m->getDynamicBvhMaster())
        n += m->getDynamicBvhMaster()->getTree().getLeafNum();
  return n;
}

void cZoneLayout::update() {
  if (!mpNativeResource) return;
  const u32 kind = getLayoutKind();
  if (kind != KIND_LAYOUT_TREE && kind != KIND_GROUP_TREES) return;
  for (u32 i = 0; i < mLayoutElementArray.length(); ++i) {
    nZone::cLayoutElement* e = getElement(i);
    if (!e) continue;
    // A file may have named anything as the owner; the restore reads it.
    e->mpOwner = this;
    if (!e->mIsDynamic) {
      // A static element leaves the tree before its shape is put back, so an element that has
      // stopped moving keeps no leaf.
      if (cDynamicBVHMaster* tree = treeOf(e)) tree->forget(e);
      e->restoreShape();
    } else if (cDynamicBVHMaster* tree = treeOf(e)) {
      // Only queued here; the tree takes up the requests in the updates after the loop.
      tree->request(cDynamicBVHMaster::PENDING_SHAPE, e);
    }
  }
  if (kind == KIND_LAYOUT_TREE) {
    if (mpDynamicBvhMaster) mpDynamicBvhMaster->update();
    return;
  }
  for (u32 i = 0; i < mGroupManagerArray.length(); ++i)
    if (cInGameGroupManager* m = getGroupManager(i)) m->update();
}

void cZoneLayout::setWorldOffset(const KxVector3& offset, const KxVector3& position) {
  mFlgEnableApplyOffset = true;
  // From an offset of (2, 0, 0), a displacement of (1, 0, 0) with a zero position gives (3, 0, 0).
  // A position of (10, 0, 5) gives exactly that, and the displacement is ignored.
  if (position.x == 0 && position.y == 0 && position.z == 0) mWorldOffset = mWorldOffset + offset;
  else mWorldOffset = position;
}
