/*
 * Keeps a bounding volume tree in step with the enable state and shape boxes of zone layout
 * elements. request only stores a pointer; update reads the element's state as it is at that later
 * moment and inserts, moves or removes its leaf. mLeaves ties an element to its node, so its
 * entries and the tree's leaves change together.
 */
#include "engine/collision/cDynamicBVHMaster.h"

#include "engine/collision/cLayoutElement.h"
#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI_NAMED(cZoneLayout::cDynamicBVHMaster, "cZoneLayout::cDynamicBVHMaster", KxObject, 0);

cZoneLayout::cDynamicBVHMaster::~cDynamicBVHMaster() {
  mDynamicBVH.removeAll();
  mLeaves.clear();
}

void cZoneLayout::cDynamicBVHMaster::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASS>("mDynamicBVH", this, &mDynamicBVH);
}

bool cZoneLayout::cDynamicBVHMaster::request(u32 list, nZone::cLayoutElement* element) {
  if (list >= PENDING_NUM || !element || !mPending[list].push(element)) return false;
  mDirty = 1;
  return true;
}

void cZoneLayout::cDynamicBVHMaster::update() {
  if (!mDirty) return;
  for (KxArray& pending : mPending) {
    for (u32 i = 0; i < pending.length(); ++i) {
      auto* e = static_cast<nZone::cLayoutElement*>(pending.get(i));
      if (!e) continue;
      // The lookup chooses between insert and move, so an element queued in both lists still gets
      // one leaf: the first pass inserts it and the second only updates it.
      auto found = mLeaves.find(e);
      cDynamicBVHCollision::Node* leaf = found != mLeaves.end() ? found->second : nullptr;
      if (e->mIsEnable) {
        if (!e->mpShapeInfo) continue;
        const KxAABB box = e->mpShapeInfo->getAABB();
        if (leaf) mDynamicBVH.update(box, leaf, 2);
        else if (cDynamicBVHCollision::Node* made = mDynamicBVH.insert(box, e)) mLeaves[e] = made;
      } else if (leaf) {
        mDynamicBVH.remove(leaf);
        mLeaves.erase(found);
      }
    }
    pending.clear();
  }
  mDirty = 0;
}

void cZoneLayout::cDynamicBVHMaster::forget(const nZone::cLayoutElement* element) {
  auto found = mLeaves.find(element);
  if (found != mLeaves.end()) {
    mDynamicBVH.remove(found->second);
    mLeaves.erase(found);
  }
  // Going down from the end keeps an erase from moving an unvisited entry past the index. A length
  // of 3 visits 2, 1, 0; an empty list visits nothing.
  for (KxArray& pending : mPending)
    for (u32 i = pending.length(); i-- > 0;)
      if (pending.get(i) == element) pending.erase(i);
}

const cDynamicBVHCollision::Node* cZoneLayout::cDynamicBVHMaster::getLeaf(const nZone::cLayoutElement* element) const {
  auto found = mLeaves.find(element);
  return found != mLeaves.end() ? found->second : nullptr;
}
