#pragma once
// The constraint units' joint constraint. A constraint of this class stands
// for its linked nodes: the model's dependency search asks each node which
// joints it reads. The units that drive it (inverse kinematics, chains,
// joint offsets) build on this class.
#include "engine/core/KxArray.h"
#include "engine/model/uModel.h"

namespace uConstraint {

class cConstraint : public uModel::Constraint {
  KX_DECLARE_DTI(cConstraint)
 public:
  // Adjusts nothing here; the constraint units override it.
  void apply(uModel::Joint*, uModel*) override {}  // slot 6
  // The joints that the linked nodes read, node by node.
  u32 getJointNum() const override;             // slot 7
  uModel::Joint* getJoint(u32 i) const override;  // slot 8

  // Linked nodes are not owned.
  bool addLinkedNode(uModel::Constraint* node) { return node && mNodes.push(node); }
  void clearLinkedNodes() { mNodes.clear(); }
  u32 getLinkedNodeNum() const { return mNodes.length(); }
  uModel::Constraint* getLinkedNode(u32 i) const { return static_cast<uModel::Constraint*>(mNodes.get(i)); }

 private:
  KxArray mNodes;
};

}  // namespace uConstraint
