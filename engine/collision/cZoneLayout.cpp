#include "engine/collision/cZoneLayout.h"

#include "engine/collision/cLayoutElement.h"
#include "engine/collision/rZone.h"
#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cZoneLayout, KxObject, 0);

cZoneLayout::cZoneLayout(rZone* resource) : mpNativeResource(resource) {
  mLayoutElementArray.setAutoDelete(true);
  mLayoutElementArray.setElementClass(&nZone::cLayoutElement::DTI);
  if (!resource) return;
  resource->addRef();
  const u32 n = resource->getElementNum();
  if (!mLayoutElementArray.reserve(n)) return;
  for (u32 i = 0; i < n; ++i) {
    const nZone::cLayoutElement* from = resource->getElement(i);
    auto* e = new nZone::cLayoutElement();
    if (!e) break;
    e->mpOwner = this;
    e->copy(from);
    e->mpContentsPool = &resource->mContentsPool;
    e->mContentsPoolID = from->mContentsPoolID;
    e->GNo = from->GNo;
    e->mIndex = i;
    e->mLayoutGroupIndex = from->mLayoutGroupIndex;
    e->mIndexOfLayoutGroup = from->mIndexOfLayoutGroup;
    e->mUniqueID = from->mUniqueID;
    e->mGroupID = from->mGroupID;
    e->mIsDynamic = from->mIsDynamic;
    mLayoutElementArray.push(e);
  }
  mLeaves.assign(mLayoutElementArray.length(), nullptr);
}

cZoneLayout::~cZoneLayout() {
  mDynamicTree.removeAll();
  mLayoutElementArray.deleteAll();
  if (mpNativeResource) mpNativeResource->release();
}

void cZoneLayout::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mIndex", this, &mIndex);
  list->addField<KX_PROP_VECTOR3>("mWorldOffset", this, &mWorldOffset);
  list->addField<KX_PROP_BOOL>("mFlgEnableApplyOffset", this, &mFlgEnableApplyOffset);
}

nZone::cLayoutElement* cZoneLayout::getElement(u32 index) const {
  return kxCast<nZone::cLayoutElement>(mLayoutElementArray.get(index));
}

void cZoneLayout::update() {
  if (!mpNativeResource) return;
  mLeaves.resize(mLayoutElementArray.length(), nullptr);
  for (u32 i = 0; i < mLayoutElementArray.length(); ++i) {
    nZone::cLayoutElement* e = getElement(i);
    cDynamicBVHCollision::Node*& leaf = mLeaves[i];
    if (e && e->mIsDynamic && e->mIsEnable && e->mpShapeInfo) {
      const KxAABB box = e->mpShapeInfo->getAABB();
      if (leaf) mDynamicTree.update(box, leaf, 2);
      else leaf = mDynamicTree.insert(box, e);
      continue;
    }
    if (leaf) mDynamicTree.remove(leaf);
    leaf = nullptr;
    if (e && !e->mIsDynamic) e->restoreShape();
  }
}

void cZoneLayout::setWorldOffset(const KxVector3& offset, const KxVector3& position) {
  mFlgEnableApplyOffset = true;
  if (position.x == 0 && position.y == 0 && position.z == 0) mWorldOffset = mWorldOffset + offset;
  else mWorldOffset = position;
}
