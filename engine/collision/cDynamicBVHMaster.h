#pragma once
// A dynamic tree of zone layout elements, brought up to date only when an
// element was queued as changed. Game thread only.
#include <unordered_map>

#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/collision/cZoneLayout.h"
#include "engine/core/KxArray.h"

class cZoneLayout::cDynamicBVHMaster : public KxObject {
  KX_DECLARE_DTI(cDynamicBVHMaster)
 public:
  // The pending lists: enable state changed, shape changed.
  enum : u32 { PENDING_ENABLE = 0, PENDING_SHAPE = 1, PENDING_NUM = 2 };

  cDynamicBVHMaster() = default;
  ~cDynamicBVHMaster() override;
  cDynamicBVHMaster(const cDynamicBVHMaster&) = delete;
  cDynamicBVHMaster& operator=(const cDynamicBVHMaster&) = delete;

  void registerProperties(KxPropertyList* list) override;

  // Queues the element and marks the tree dirty; false when the list is full.
  bool request(u32 list, nZone::cLayoutElement* element);
  // Only when dirty: every queued element, enabled with a shape, gets its
  // leaf placed at the shape's box; a disabled one loses its leaf.
  void update();
  // Forgets the element (its leaf goes): before the element is deleted.
  void forget(const nZone::cLayoutElement* element);

  const cDynamicBVHCollision::Node* getLeaf(const nZone::cLayoutElement* element) const;
  const cDynamicBVHCollision& getTree() const { return mDynamicBVH; }
  bool isDirty() const { return mDirty != 0; }
  u32 getPendingNum(u32 list) const { return list < PENDING_NUM ? mPending[list].length() : 0; }

 private:
  cDynamicBVHCollision mDynamicBVH;
  u8 mDirty = 0;
  KxArray mPending[PENDING_NUM];  // not owning
  // The elements' leaves: the element class has no field for them.
  std::unordered_map<const nZone::cLayoutElement*, cDynamicBVHCollision::Node*> mLeaves;
};
