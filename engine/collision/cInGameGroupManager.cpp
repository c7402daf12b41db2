/*
 * Runs one zone group's in-game side, whose main duty is owning the group's dynamic tree. The
 * update is passed on to the tree, and the destructor deletes it. A tree arriving through the
 * property list goes by setMasterObject() into setDynamicBvhMaster(), so a loaded tree replaces
 * the old one just as one set from code does.
 */
#include "engine/collision/cInGameGroupManager.h"

#include "engine/collision/cDynamicBVHMaster.h"
#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI_NAMED(cZoneLayout::cInGameGroupManager, "cZoneLayout::cInGameGroupManager", KxObject, 0);

cZoneLayout::cInGameGroupManager::~cInGameGroupManager() {
  delete mpDynamicBvhMaster;
  mpDynamicBvhMaster = nullptr;
}

void cZoneLayout::cInGameGroupManager::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mIndex", this, &mIndex);
  list->addField<KX_PROP_BOOL>("mFlgEnable", this, &mFlgEnable);
  list->addField<KX_PROP_CLASSREF>("mpUserOwner", this, &mpUserOwner, KX_PROP_REFERENCE);
  list->addField<KX_PROP_CLASSREF>("mpSystemOwner", this, &mpSystemOwner, KX_PROP_REFERENCE);
  // The add may return null, so the element class is set only on a property that was really added.
  if (KxProperty* p = list->addAccessor<KX_PROP_CLASSREF>("mpResourceGroupManager", this,
                                                         &cInGameGroupManager::getResourceGroupManagerObject,
                                                         &cInGameGroupManager::setResourceGroupManagerObject,
                                                         KX_PROP_REFERENCE))
    p->setElementClass(&rZone::cGroupManager::DTI);
  list->addAccessor<KX_PROP_CLASSREF>("mpDynamicBvhMaster", this, &cInGameGroupManager::getMasterObject,
                                      &cInGameGroupManager::setMasterObject);
}

void cZoneLayout::cInGameGroupManager::update() {
  if (mpDynamicBvhMaster) mpDynamicBvhMaster->update();
}

void cZoneLayout::cInGameGroupManager::setDynamicBvhMaster(cDynamicBVHMaster* master) {
  // Setting the tree already held must do nothing: the delete below would otherwise free it and
  // leave the member pointing at freed memory.
  if (master == mpDynamicBvhMaster) return;
  delete mpDynamicBvhMaster;
  mpDynamicBvhMaster = master;
}

KxObject* cZoneLayout::cInGameGroupManager::getMasterObject() const { return mpDynamicBvhMaster; }

void cZoneLayout::cInGameGroupManager::setMasterObject(KxObject* object) {
  // Anything but a tree is not adopted, nor deleted: the file may hold it elsewhere.
  if (cDynamicBVHMaster* master = kxCast<cDynamicBVHMaster>(object)) setDynamicBvhMaster(master);
}
