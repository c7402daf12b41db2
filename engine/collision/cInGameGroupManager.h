#pragma once
// The in-game side of one group of a zone layout: its owners, its enable
// flag, the resource's description of the group and the group's own tree
// (layouts of resource kind 1). Game thread only.
#include "engine/collision/cZoneLayout.h"
#include "engine/collision/rZone.h"

class cZoneLayout::cInGameGroupManager : public KxObject {
  KX_DECLARE_DTI(cInGameGroupManager)
 public:
  cInGameGroupManager() = default;
  // Deletes the tree it owns.
  ~cInGameGroupManager() override;
  cInGameGroupManager(const cInGameGroupManager&) = delete;
  cInGameGroupManager& operator=(const cInGameGroupManager&) = delete;

  void registerProperties(KxPropertyList* list) override;
  // The tree's update, when there is one.
  virtual void update();  // slot 6
  virtual void reserved() {}  // slot 7

  cDynamicBVHMaster* getDynamicBvhMaster() const { return mpDynamicBvhMaster; }
  // Owned; the old one is deleted.
  void setDynamicBvhMaster(cDynamicBVHMaster* master);
  // Gives the tree up without deleting it.
  cDynamicBVHMaster* releaseDynamicBvhMaster() {
    cDynamicBVHMaster* tree = mpDynamicBvhMaster;
    mpDynamicBvhMaster = nullptr;
    return tree;
  }

  u32 mIndex = 0x7FFFFFFF;
  KxObject* mpUserOwner = nullptr;
  KxObject* mpSystemOwner = nullptr;
  rZone::cGroupManager* mpResourceGroupManager = nullptr;
  bool mFlgEnable = true;

  // What the property was last given: an object file makes its own object
  // for the reference, which its layout deletes (once, even if shared)
  // unless it is its resource's.
  rZone::cGroupManager* getGivenDescription() const { return mpGivenDescription; }

 private:
  KxObject* getResourceGroupManagerObject() const { return mpResourceGroupManager; }
  // The description lives in the resource: only one of its class is taken
  // (a file naming another class is refused whole).
  void setResourceGroupManagerObject(KxObject* object) {
    mpResourceGroupManager = kxCast<rZone::cGroupManager>(object);
    if (mpResourceGroupManager) mpGivenDescription = mpResourceGroupManager;
  }
  KxObject* getMasterObject() const;
  void setMasterObject(KxObject* object);

  cDynamicBVHMaster* mpDynamicBvhMaster = nullptr;
  rZone::cGroupManager* mpGivenDescription = nullptr;
};
