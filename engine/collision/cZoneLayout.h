#pragma once
// A zone layout in play: copies of a zone resource's elements, held by the
// zone system, with a world offset. Game thread only.
// Not yet: group managers and the dynamic tree's pending lists; every
// update re-places all dynamic elements in one tree by their shapes' boxes
// and resets the others to the resource's shapes.
#include <vector>

#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/core/KxArray.h"

class rZone;
namespace nZone {
class cLayoutElement;
}

class cZoneLayout : public KxObject {
  KX_DECLARE_DTI(cZoneLayout)
 public:
  cZoneLayout() = default;
  // Holds a reference on the resource and copies its elements (shapes as
  // owned copies, ids and flags; contents stay in the resource's pool).
  explicit cZoneLayout(rZone* resource);
  ~cZoneLayout() override;
  cZoneLayout(const cZoneLayout&) = delete;
  cZoneLayout& operator=(const cZoneLayout&) = delete;

  void registerProperties(KxPropertyList* list) override;

  // Nothing without a resource.
  void update();
  // A zero position adds the displacement; another replaces the offset.
  void setWorldOffset(const KxVector3& offset, const KxVector3& position);

  u32 getElementNum() const { return mLayoutElementArray.length(); }
  nZone::cLayoutElement* getElement(u32 index) const;
  // The element's leaf in the dynamic tree, null when it has none.
  const cDynamicBVHCollision::Node* getLeaf(u32 index) const {
    return index < mLeaves.size() ? mLeaves[index] : nullptr;
  }
  const cDynamicBVHCollision& getDynamicTree() const { return mDynamicTree; }

  u32 mIndex = 0x7FFFFFFF;
  rZone* mpNativeResource = nullptr;
  KxVector3 mWorldOffset;
  KxArray mLayoutElementArray;  // owns its elements
  bool mFlgEnableApplyOffset = false;

 private:
  cDynamicBVHCollision mDynamicTree;
  std::vector<cDynamicBVHCollision::Node*> mLeaves;
};
