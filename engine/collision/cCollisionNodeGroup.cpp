/*
 * Gathers nodes whose boxes touch into one cluster with a common box. A group is emptied with
 * resetGroup and then offered nodes one at a time. Node boxes are read as they stand, so nodes
 * need their update before they are offered.
 */
#include "engine/collision/cCollisionNodeGroup.h"

#include <algorithm>

#include "engine/collision/cCollisionNodeObject.h"
#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI_NAMED(nCollision::cCollisionNodeGroup, "nCollision::cCollisionNodeGroup", KxObject, 0);

namespace nCollision {

namespace {

KxAABB unionOf(const KxAABB& a, const KxAABB& b) {
  return KxAABB{KxVector3(std::min(a.minpos.x, b.minpos.x), std::min(a.minpos.y, b.minpos.y),
                          std::min(a.minpos.z, b.minpos.z)),
                KxVector3(std::max(a.maxpos.x, b.maxpos.x), std::max(a.maxpos.y, b.maxpos.y),
                          std::max(a.maxpos.z, b.maxpos.z))};
}

}  // namespace

void cCollisionNodeGroup::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_AABB>("mAreaAABB", this, &mAreaAABB);
  list->addField<KX_PROP_CLASS>("mGroupNodeArray", this, &mGroupNodeArray);
}

void cCollisionNodeGroup::resetGroup() {
  mAreaAABB = KxAABB{KxVector3(KX_FLT_MAX, KX_FLT_MAX, KX_FLT_MAX), KxVector3(-KX_FLT_MAX, -KX_FLT_MAX, -KX_FLT_MAX)};
  mGroupNodeArray.clear(false);
}

// The result depends on the order of calls. On one axis, with area 0 to 1, a box 3 to 4 is
// refused; had 1 to 3 joined first, the area would be 0 to 3 and 3 to 4 would fit.
bool cCollisionNodeGroup::addNode(cCollisionNode* node) {
  if (!node) return false;
  const KxAABB& box = node->getBoundingAABB();
  if (mGroupNodeArray.length() == 0) {
    mAreaAABB = box;
  } else {
    const KxAABB& a = mAreaAABB;
    if (box.minpos.x > a.maxpos.x || a.minpos.x > box.maxpos.x || box.minpos.y > a.maxpos.y ||
        a.minpos.y > box.maxpos.y || box.minpos.z > a.maxpos.z || a.minpos.z > box.maxpos.z)
      return false;
    mAreaAABB = unionOf(a, box);
  }
  return mGroupNodeArray.push(node);
}

KxAABB cCollisionNodeGroup::getSweptAreaAABB() const {
  KxAABB area = mAreaAABB;
  for (u32 i = 0; i < mGroupNodeArray.length(); ++i) {
    const auto* node = kxCast<cCollisionNodeObject>(mGroupNodeArray.get(i));
    // A plain node has no motion, and its box is already part of the area.
    if (!node) continue;
    const KxAABB& b = node->getBoundingAABB();
    // A box ending at x 5 with a motion of 3 stretches the area to 8; the start position stays
    // covered by mAreaAABB.
    area = unionOf(area, KxAABB{b.minpos + node->mMoveVector, b.maxpos + node->mMoveVector});
  }
  return area;
}

cCollisionNode* cCollisionNodeGroup::getNode(u32 index) const {
  return kxCast<cCollisionNode>(mGroupNodeArray.get(index));
}

}  // namespace nCollision
