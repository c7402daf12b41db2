#pragma once
// A spatial cluster of collision nodes that the collision system rebuilds
// each frame for its broad phase: the members are not owned, only listed.
#include "engine/core/KxArray.h"
#include "engine/core/KxShape.h"

namespace nCollision {

class cCollisionNode;

class cCollisionNodeGroup : public KxObject {
  KX_DECLARE_DTI(cCollisionNodeGroup)
 public:
  cCollisionNodeGroup() = default;
  cCollisionNodeGroup(const cCollisionNodeGroup&) = delete;
  cCollisionNodeGroup& operator=(const cCollisionNodeGroup&) = delete;
  void registerProperties(KxPropertyList* list) override;

  // Empty area, no members.
  void resetGroup();
  // An empty group takes any node; otherwise only one whose box overlaps the
  // area (touching counts), which then grows to hold it.
  bool addNode(cCollisionNode* node);
  const KxAABB& getAreaAABB() const { return mAreaAABB; }
  // The area grown by each node object's box moved by its motion.
  KxAABB getSweptAreaAABB() const;
  u32 getNodeNum() const { return mGroupNodeArray.length(); }
  cCollisionNode* getNode(u32 index) const;
  void setTreeNode(void* treeNode) { mpTreeNode = treeNode; }
  void* getTreeNode() const { return mpTreeNode; }

  KxAABB mAreaAABB{KxVector3(KX_FLT_MAX, KX_FLT_MAX, KX_FLT_MAX), KxVector3(-KX_FLT_MAX, -KX_FLT_MAX, -KX_FLT_MAX)};
  KxArray mGroupNodeArray;
  void* mpTreeNode = nullptr;
};

}  // namespace nCollision
